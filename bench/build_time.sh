#!/usr/bin/env bash
# A clean build and test on two cores, as CI runs it: clones the repository (HEAD, or REV=<commit>)
# into a temporary folder and runs `.ci/run` there, pinned to two cores (CPUS=0,1) with an empty
# ccache, so nothing comes from an earlier build. Prints the wall-clock minutes of the build and of
# the tests, the CPU minutes the whole run took (user + system), and the wall-clock time against the
# goal of 20 minutes. The machine's load is printed before and after: on a shared machine the wall
# clock moves with it, the CPU minutes far less. KEEP=1 keeps the clone (its build/.ninja_log has the
# time of every unit).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cpus="${CPUS:-0,1}"
goal_min=20

work="$(mktemp -d)"
if [ -z "${KEEP:-}" ]; then trap 'rm -rf "$work"' EXIT; fi
git clone -q "$root" "$work/repo"
git -C "$work/repo" checkout -q "${REV:-$(git -C "$root" rev-parse HEAD)}"
# The test command installs the tests' npm packages when they are missing; reuse ours so the
# figure is the build and the tests, not the network.
if [ -d "$root/tests/js/node_modules" ]; then cp -a "$root/tests/js/node_modules" "$work/repo/tests/js/"; fi
mkdir -p "$work/ccache"

echo "commit: $(git -C "$work/repo" log -1 --format='%h %s')"
echo "cores: $cpus (nproc inside: $(taskset -c "$cpus" nproc)); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
start=$(date +%s.%N)
tests_start=""
status=0
# Times the run as a whole (user + system of every child) and notes when CTest starts.
exec 3< <(
    cd "$work/repo"
    CCACHE_DIR="$work/ccache" /usr/bin/time -f 'cpu %U %S' -o "$work/cpu" \
        taskset -c "$cpus" .ci/run 2>&1
    echo "exit $?"
)
while IFS= read -r line <&3; do
    printf '%s\n' "$line" >>"$work/run.log"
    case "$line" in
        "Test project "*) tests_start=$(date +%s.%N) ;;
        "exit "*) status=${line#exit } ;;
    esac
done
end=$(date +%s.%N)
tail -n 5 "$work/run.log" | sed 's/^/  /'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
# time(1) puts a line about a failed command's status before its figures.
read -r _ user sys < <(tail -n 1 "$work/cpu")
python3 - "$start" "${tests_start:-$end}" "$end" "$user" "$sys" "$goal_min" "$status" <<'EOF'
import sys
start, tests, end, user, sys_, goal, status = (float(a) for a in sys.argv[1:])
wall = (end - start) / 60
print(f"build {(tests - start) / 60:.1f} min, tests {(end - tests) / 60:.1f} min, wall {wall:.1f} min")
print(f"CPU {(user + sys_) / 60:.1f} min (user {user / 60:.1f}, system {sys_ / 60:.1f})")
print(f"wall / goal of {goal:.0f} min: x{wall / goal:.2f}" + ("" if status == 0 else f"  (.ci/run failed: exit {status:.0f})"))
EOF
if [ -n "${KEEP:-}" ]; then echo "clone kept in $work/repo"; fi
exit "$status"
