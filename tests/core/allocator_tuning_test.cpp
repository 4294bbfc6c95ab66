#include "core/allocator_tuning.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string firstLineOf(const char *path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Whether some part of the main heap carries the flag ("hg": asks for huge pages, "nh": refuses them).
bool mainHeapFlagged(const std::string &flag) {
    std::ifstream smaps("/proc/self/smaps");
    bool inHeap = false;
    for (std::string line; std::getline(smaps, line);) {
        if (line.find("[heap]") != std::string::npos) inHeap = true;
        else if (line.rfind("VmFlags:", 0) == 0) {
            if (inHeap && (line + ' ').find(' ' + flag + ' ') != std::string::npos) return true;
            inHeap = false;
        }
    }
    return false;
}

}  // namespace

// The advice must land on the heap the allocator hands out from: a block given by its own mapping
// instead (a lower mapping threshold) would take the advice with it as it went back. And once the
// first frame is in, the heap stops asking.
TEST(AllocatorTuning, TheMainHeapAsksForHugePagesUntilTold) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator has no glibc heap to advise";
#endif
    if (firstLineOf("/sys/kernel/mm/transparent_hugepage/enabled").find("[madvise]") == std::string::npos)
        GTEST_SKIP() << "this system gives huge pages always or never, without being asked";
    // In a process of its own: the tuning stays with the process that makes it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            tuneAllocatorForLargeDocuments();
            const bool asked = mainHeapFlagged("hg");
            stopHugePagesForMainHeap();
            const bool stopped = !mainHeapFlagged("hg") && mainHeapFlagged("nh");
            std::fprintf(stderr, "%s, %s\n", asked ? "asked" : "never asked", stopped ? "stopped" : "still asking");
            std::exit(asked && stopped ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "asked, stopped");
}
