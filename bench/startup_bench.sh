#!/usr/bin/env bash
# Start-up of the app with 10,000 todos and 20,000 archived todos in its store, side by side with a
# bare Qt Quick window in the Material style, in one run under Xvfb. Bare and app starts strictly
# alternate (bare, app, bare, app, ...; with two stores bare, English, Chinese, bare, ...), so all
# meet the same load. Prints, per program, the median time from process start to the window's first
# frame, the longest UI-thread stall from that frame until 8 s after the start (at least 4 s after
# the frame; the todos arrive and the deferred screens are made meanwhile) with the most CPU time
# the UI thread spent in one stall (a loaded machine lengthens a stall by waits, hardly its CPU
# time), the resident memory then and the CPU time the UI thread, the QML loader thread and the
# render thread spent until the first frame (it moves far less than wall-clock time when other
# programs load the machine), and the most CPU time the render thread spent on one frame after the
# first (the UI thread waits for such a frame at its next sync); then each store's differences and ratios to the bare window against
# the goals (+150 ms, +40 MB, stall <= 16 ms), as the median of each pair's difference (an app start
# and the bare start of its round) and as the difference of the medians; the load before and after.
# APP=<binary> measures another build of the app (an older one, to compare) against the same bare
# window.
#
# SEED=heavy seeds a heavy user's store (100 lists, workers, mails; bench/heavy_store.h) instead of
# the plain sample, and runs both heavy stores, an English user's and a Chinese user's (every text
# Chinese and varied, the app in Chinese); STORES=english or STORES=chinese runs one. TODOS and
# ARCHIVED set the counts (10000 and 20000). OPEN_LIST=1 leaves the list with the most todos open
# (the split layout shows it beside the lists). FIRST_START=1 measures every start on a fresh copy
# of the seeded store, as an earlier version left it (the todo list and the workspace's copy of it
# stored as text), instead of starts after a first one.
set -euo pipefail
if [ -z "${QUILLMERE_UNDER_XVFB:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" env QUILLMERE_UNDER_XVFB=1 bash "$0" "$@"
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
runs="${RUNS:-11}"
cmake --build "$build" -j3 --target quillmere_app quillmere_bare_window quillmere_seed_store >/dev/null

data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
if [ "${SEED:-}" = heavy ]; then stores=(${STORES:-english chinese}); else stores=(sample); fi

# Each store in folders of its own: store -> the environment a program started on it gets.
store_env() {
    local dir="$data/$1"
    echo "HOME=$dir/home XDG_DATA_HOME=$dir/share XDG_CONFIG_HOME=$dir/config XDG_RUNTIME_DIR=$dir/run"
}
for store in "${stores[@]}"; do
    dir="$data/$store"
    mkdir -p "$dir/home" "$dir/share" "$dir/config" "$dir/run"
    chmod 700 "$dir/run"
    seed_args=("${TODOS:-10000}" "${ARCHIVED:-20000}")
    if [ "$store" != sample ]; then seed_args=(--heavy "${seed_args[@]}"); fi
    if [ "$store" = chinese ]; then seed_args=(--chinese "${seed_args[@]}"); fi
    if [ -n "${OPEN_LIST:-}" ]; then seed_args=(--open-list "${seed_args[@]}"); fi
    env $(store_env "$store") "$build/bench/quillmere_seed_store" "${seed_args[@]}"
    # The seeded store, for FIRST_START to start every run from.
    mkdir -p "$dir/seeded"
    cp -a "$dir/home" "$dir/share" "$dir/config" "$dir/seeded/"
done
echo "stores: ${stores[*]} (${SEED:-sample} seed), ${TODOS:-10000} todos, ${ARCHIVED:-20000} archived$([ -n "${OPEN_LIST:-}" ] && echo ", a list left open"), $([ -n "${FIRST_START:-}" ] && echo "first starts" || echo "later starts"); load before: $(cut -d' ' -f1-3 /proc/loadavg)"

fresh_store() {
    local dir="$data/$1"
    rm -rf "$dir/home" "$dir/share" "$dir/config"
    cp -a "$dir/seeded/home" "$dir/seeded/share" "$dir/seeded/config" "$dir/"
}

once() {  # program store -> "first_frame_ms stall_ms rss_mb ui_cpu_ms stall_cpu_ms loader_cpu_ms render_cpu_ms render_frame_cpu_ms"
    local program="$1" store="$2"
    if [ -n "${FIRST_START:-}" ]; then fresh_store "$store"; fi
    local start line
    start=$(date +%s%3N)
    line=$(env $(store_env "$store") QUILLMERE_STARTUP_PROBE=1 "$program" 2>/dev/null | grep first_frame_epoch_ms)
    local frame stall rss cpu
    frame=$(sed -E 's/.*first_frame_epoch_ms=([0-9]+).*/\1/' <<<"$line")
    stall=$(sed -E 's/.*max_ui_stall_ms=([0-9-]+).*/\1/' <<<"$line")
    rss=$(sed -E 's/.*rss_mb=([0-9-]+).*/\1/' <<<"$line")
    cpu=$(grep -oE 'ui_cpu_to_first_frame_ms=[0-9-]+' <<<"$line" | cut -d= -f2 || true)
    cpu=${cpu:--1}  # an older build does not print it
    local stall_cpu loader render
    stall_cpu=$(grep -oE 'max_ui_stall_cpu_ms=[0-9-]+' <<<"$line" | cut -d= -f2 || true)
    loader=$(grep -oE 'loader_cpu_to_first_frame_ms=[0-9-]+' <<<"$line" | cut -d= -f2 || true)
    render=$(grep -oE 'render_cpu_to_first_frame_ms=[0-9-]+' <<<"$line" | cut -d= -f2 || true)
    render_frame=$(grep -oE 'max_render_frame_cpu_ms=[0-9-]+' <<<"$line" | cut -d= -f2 || true)
    echo "$((frame - start)) $stall $rss $cpu ${stall_cpu:--1} ${loader:--1} ${render:--1} ${render_frame:--1}"
}
app="${APP:-$build/quillmere}"
bare="$build/bench/quillmere_bare_window"
# One start first on each store, not measured: the first start on a seeded store binds it to its
# owner once and rewrites its todo list as a blob, as any earlier start of a real installation did.
if [ -z "${FIRST_START:-}" ]; then
    for store in "${stores[@]}"; do env $(store_env "$store") QUILLMERE_STARTUP_PROBE=1 "$app" >/dev/null 2>&1 || true; done
fi
for _ in $(seq "$runs"); do
    echo "bare $(once "$bare" "${stores[0]}")"
    for store in "${stores[@]}"; do echo "$store $(once "$app" "$store")"; done
done | python3 -c '
import statistics, sys
stores = sys.argv[1:]
rows = {name: [] for name in ["bare"] + stores}
for line in sys.stdin:
    parts = line.split()
    if len(parts) == 9: rows[parts[0]].append([int(p) for p in parts[1:]])
def med(name, i): return statistics.median(r[i] for r in rows[name])
for name in ["bare"] + stores:
    print(f"{name:7} first frame {med(name,0):7.0f} ms   max UI stall {max(r[1] for r in rows[name]):4d} ms "
          f"(most UI CPU in one {max(r[4] for r in rows[name]):3d} ms)   memory {med(name,2):5.0f} MB   "
          f"CPU to first frame: UI thread {med(name,3):4.0f} ms, QML loader {med(name,5):4.0f} ms, "
          f"render {med(name,6):4.0f} ms   most render CPU in one later frame {max(r[7] for r in rows[name]):3d} ms   ({len(rows[name])} runs)")
for store in stores:
    pairs = list(zip(rows["bare"], rows[store]))
    frame = sorted(a[0] - b[0] for b, a in pairs)
    memory = sorted(a[2] - b[2] for b, a in pairs)
    render = sorted(a[6] - b[6] for b, a in pairs)
    stalls = sorted(r[1] for r in rows[store])
    stall_cpu = max(r[4] for r in rows[store])
    over = sum(1 for s in stalls if s > 16)
    print(f"{store}: app - bare, median of the pairs: first frame {statistics.median(frame):+.0f} ms ({frame[0]:+d} to {frame[-1]:+d}; goal <= +150), "
          f"render CPU to it {statistics.median(render):+.0f} ms, memory {statistics.median(memory):+.0f} MB ({memory[0]:+d} to {memory[-1]:+d}; goal <= +40), "
          f"longest UI stall median {statistics.median(stalls):.0f} ms, max {stalls[-1]} ms, {over} of {len(stalls)} starts over 16 ms (goal <= 16), "
          f"most UI-thread CPU time in one stall {stall_cpu} ms")
    dt, dm = med(store,0) - med("bare",0), med(store,2) - med("bare",2)
    frame_ratio, memory_ratio = med(store,0) / med("bare",0), med(store,2) / med("bare",2)
    print(f"{store}: app - bare, medians: first frame {dt:+.0f} ms, memory {dm:+.0f} MB; "
          f"app / bare: first frame x{frame_ratio:.2f}, memory x{memory_ratio:.2f}")
' "${stores[@]}"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
