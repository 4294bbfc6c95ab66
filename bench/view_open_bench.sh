#!/usr/bin/env bash
# Opening the largest list and searching in the app's window, then the list page (Recently updated)
# and the daily report in windows of their own, over a heavy user's 10,000 todos on the English and
# the Chinese user's store, against one frame and a bare page in the same run; then the search over
# 50,000 todos; under Xvfb. Arguments run one part instead (see bench/view_open/view_open_bench.cpp).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" -j2 --target quillmere_view_open_bench >/dev/null
run() { xvfb-run -a -s "-screen 0 1400x900x24" "$build/bench/quillmere_view_open_bench" "$@"; }
if [ $# -gt 0 ]; then
    run "$@"
else
    run 10000
    run 50000 search
fi
