#include "core/allocator_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#endif

// A sanitizer brings its own allocator: the heap below is not glibc's then.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLMERE_FOREIGN_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define QUILLMERE_FOREIGN_MALLOC 1
#endif
#endif

namespace {

#if defined(__GLIBC__) && !defined(QUILLMERE_FOREIGN_MALLOC) && defined(MADV_HUGEPAGE)

// The range the main heap asked over, until it stops asking.
std::pair<std::uintptr_t, std::uintptr_t> g_advised{0, 0};

bool hugePagesOnRequest() {
    FILE *mode = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re");
    if (!mode) return false;
    char text[128] = {};
    const bool read = std::fgets(text, sizeof text, mode) != nullptr;
    std::fclose(mode);
    return read && std::strstr(text, "[madvise]") != nullptr;
}

// Where the system hands out huge pages only to memory that asks, the main heap asks until the
// first frame. Its first half second faults in tens of MB of fresh heap (the window's objects, the
// glyph caches the first frame fills, the driver's buffers), a fault every 4 KB and each dearer
// still in a virtual machine, on the threads the first frame waits for: 2 MB at a time, the first
// frame came some 40 ms sooner over 10,000 todos. Grown now by a block that goes straight back, the
// heap keeps the room (the trim threshold is above it) and the advice with it.
void adviseHugePagesForMainHeap() {
    constexpr std::size_t kRoom = 64 * 1024 * 1024;
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    void *block = std::malloc(kRoom);
    if (!block) return;
    const auto at = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (at + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (at + kRoom) & ~(kHugePage - 1);
    if (end > begin && madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE) == 0)
        g_advised = {begin, end};
    std::free(block);
}

#endif

}  // namespace

void tuneAllocatorForLargeDocuments() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    // With blocks kept, every thread's own arena (glibc makes up to eight per core) keeps what that
    // thread ever freed: the render thread alone held about 45 MB after start-up, and
    // malloc_trim never gives back the top of a thread's arena. Two arenas let threads reuse each
    // other's freed blocks. One would hold a few MB less, but at start-up the loader, decoding and
    // UI threads then wait on one another's allocations: the first frame came about 50 ms later.
    mallopt(M_ARENA_MAX, 2);
#if !defined(QUILLMERE_FOREIGN_MALLOC) && defined(MADV_HUGEPAGE)
    if (hugePagesOnRequest()) adviseHugePagesForMainHeap();
#endif
#endif
}

void stopHugePagesForMainHeap() {
#if defined(__GLIBC__) && !defined(QUILLMERE_FOREIGN_MALLOC) && defined(MADV_HUGEPAGE)
    const auto [begin, end] = std::exchange(g_advised, {0, 0});
    if (end > begin) madvise(reinterpret_cast<void *>(begin), end - begin, MADV_NOHUGEPAGE);
#endif
}
