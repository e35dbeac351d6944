#!/usr/bin/env bash
# Runs latency-bench several times on a virtual X server of its own and prints the figures of
# each run and of all runs together.
#
# usage: run.sh BUILDDIR [-- LATENCY-BENCH OPTIONS...]
#   BUILDDIR  a build tree holding bench/latency; nothing is built here. Build it with
#               cmake --preset bench && cmake --build --preset bench --target latency-bench sleeper
#             (BUILDDIR is then build-bench in the source tree)
#   options after -- go to every run of latency-bench (e.g. --every-ms 0, --send-ms 5000)
# environment:
#   RUNS   runs of latency-bench (default 5)
#   KEEP   a directory to keep each run's trace in (run-N.txt); a temporary one otherwise
#   PROFILE_IN  where each run makes its temporary profile (default: BUILDDIR/bench/latency).
#          The window's directory tree watches every directory on the way to the one it
#          shows; under a busy one (a /tmp that compilers write to) the window is kept at work
#          by others, at rest as during a send, and the figures say more about the machine
#
# The runs take place on the xcb platform, as on a desktop, on an Xvfb started on a free
# display with an authorisation cookie of its own, and stopped at the end.
#
# Target: during a send, the 99th percentile of the zero-timer delay is at most 2 ms above
# the window's at rest, judged on the samples of all runs together. Exit status 1 when it is
# missed, 2 when something is missing or a run fails.
set -euo pipefail

[[ $# -ge 1 ]] || { sed -n '2,17p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
[[ ${1:-} != -- ]] || shift
runs=${RUNS:-5}
profile_in=${PROFILE_IN:-$build/bench/latency}

program=$build/bench/latency/latency-bench
for needed in "$program" "$build/bench/latency/sleeper"; do
    [[ -x $needed ]] || { echo "no $needed: build latency-bench and sleeper first" >&2; exit 2; }
done
for tool in Xvfb xauth python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (tools/dev installs it)" >&2; exit 2; }
done

source "$(dirname "${BASH_SOURCE[0]}")/../support/xvfb.sh"
scratch=$(mktemp -d)
cleanup() {
    stop_xvfb
    rm -rf "$scratch"
}
trap cleanup EXIT
traces=${KEEP:-$scratch}
mkdir -p "$traces"

start_xvfb "$scratch" || exit 2
echo "Xvfb on $DISPLAY; $runs runs of latency-bench $*; profiles in $profile_in"

for ((run = 1; run <= runs; run++)); do
    status=0
    "$program" --profile-in "$profile_in" --trace "$traces/run-$run.txt" "$@" >"$scratch/out" 2>"$scratch/err" || status=$?
    if [[ $status -ge 2 ]]; then
        cat "$scratch/out" "$scratch/err" >&2
        echo "run.sh: run $run failed" >&2
        exit 2
    fi
    echo "run $run:"
    sed 's/^/  /' "$scratch/out"
done

# All runs together: the samples of each phase pooled, nearest-rank percentiles.
python3 - "$traces" "$runs" <<'PY'
import math, sys
directory, runs = sys.argv[1], int(sys.argv[2])
delays = {"idle": [], "send": [], "after": []}
for run in range(1, runs + 1):
    with open(f"{directory}/run-{run}.txt") as trace:
        for line in trace:
            _, delay, _, phase = line.split()
            if phase in delays:
                delays[phase].append(float(delay))
def rank(values, share):
    return values[max(1, math.ceil(share * len(values))) - 1]
figures = {}
print(f"all {runs} runs together:")
for phase, values in delays.items():
    values.sort()
    figures[phase] = rank(values, 0.99)
    print(f"  {phase:<5} samples {len(values):7d}  median {rank(values, 0.5):8.3f} ms  "
          f"p99 {figures[phase]:8.3f} ms  max {values[-1]:9.3f} ms")
difference = figures["send"] - figures["idle"]
met = difference <= 2.0
print(f"  p99 difference {difference:+.3f} ms (target: at most 2 ms): {'met' if met else 'MISSED'}")
sys.exit(0 if met else 1)
PY
