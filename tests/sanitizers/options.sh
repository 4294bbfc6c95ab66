# The sanitizers' run-time options for a build configured with -DQUILLMERE_SANITIZE=ON; scripts/sanitize
# sources this file, and so can a shell that runs one suite of that build by hand:
#   source tests/sanitizers/options.sh; build-sanitize/tests/quillmere_tests --gtest_filter='Suite.*'
# Every report stops the process with a failing exit code. Processes the tests start inherit these
# options; only our own binaries read them (pwsh, node and the agents are not instrumented).
# Leaks are not checked: Debian's Qt, fontconfig and GL libraries are built without frame pointers, so
# a leak's stack ends at the first frame inside them (a walk's exit listed Qt's images, textures and
# paint engines held in a cycle, with no caller) and cannot be told apart from ours; a suppression
# by library would match nearly every stack of ours too, since they all pass through Qt's event loop.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=0:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:report_error_type=1"
