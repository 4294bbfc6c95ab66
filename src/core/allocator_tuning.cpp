#include "core/allocator_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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
#endif
}
