#!/usr/bin/env bash
# Opening the worker log viewer and the execution report on 10 rounds of 20 KB and on one
# unrecognised 2 MB log, against a bare page of the same size in the same run; under Xvfb.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
cmake --build "$build" -j3 --target quillmere_log_views_bench >/dev/null
exec xvfb-run -a -s "-screen 0 1400x900x24" "$build/bench/quillmere_log_views_bench"
