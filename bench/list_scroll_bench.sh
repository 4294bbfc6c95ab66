#!/usr/bin/env bash
# Frame times of the list page scrolling through 10,000 todos, against a bare ListView in the same
# run, and the UI-thread time of completing a todo; under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" -j3 --target quillmere_list_scroll_bench >/dev/null
exec xvfb-run -a -s "-screen 0 1400x900x24" "$build/bench/quillmere_list_scroll_bench"
