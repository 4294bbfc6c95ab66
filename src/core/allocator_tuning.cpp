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
    // malloc_trim never gives back the top of a thread's arena. One arena lets threads reuse each
    // other's freed blocks: with two, which threads shared one changed from start to start, and the
    // resident memory 4 s after the first frame with it (185 to 202 MB with 10,000 todos, against
    // 183-184 MB with one), while the longest pause of the window stayed the same.
    mallopt(M_ARENA_MAX, 1);
#endif
}
