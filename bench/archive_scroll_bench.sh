#!/usr/bin/env bash
# Frame times of the cold-archive sheet scrolling through 20,000 archived todos, against a bare
# ListView in the same run; under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" -j3 --target quillmere_archive_scroll_bench >/dev/null
exec xvfb-run -a -s "-screen 0 1400x900x24" "$build/bench/quillmere_archive_scroll_bench"
