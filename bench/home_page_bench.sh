#!/usr/bin/env bash
# The home page's first frame and a drawer count refresh with 10,000 todos in 100 lists, against a
# bare page of the same rows in view in the same run; under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" -j2 --target quillmere_home_frame_bench >/dev/null
exec xvfb-run -a -s "-screen 0 1400x900x24" "$build/bench/quillmere_home_frame_bench"
