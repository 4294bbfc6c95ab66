#!/usr/bin/env bash
# Opening the list page (largest list, Recently updated) and the daily report over a heavy store of
# 10,000 todos (or the count given), against one frame and a bare page in the same run; under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" -j2 --target quillmere_view_open_bench >/dev/null
exec xvfb-run -a -s "-screen 0 1400x900x24" "$build/bench/quillmere_view_open_bench" "$@"
