#!/usr/bin/env bash
# Runs selector_typing_bench on a virtual X server of its own.
#
# usage: run.sh BUILDDIR [-- OPTIONS...]
#   BUILDDIR  a build tree holding bench/selector; nothing is built here. Build it with
#               cmake --preset bench && cmake --build build-bench --target selector_typing_bench -j1
#   options after -- go to the benchmark (e.g. --profile DIR, --benchmark_filter=TypeOneMore)
# environment:
#   REPETITIONS  keystrokes timed for each case (default 21); the median is the figure
#
# Target: the median of BM_TypeOneMore is at most 50 ms in every case. Exit status 1 when it
# is missed, 2 when something is missing or the run fails.
set -euo pipefail

[[ $# -ge 1 ]] || { sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
build=$(cd "$1" && pwd)
shift
[[ ${1:-} != -- ]] || shift
here=$(cd "$(dirname "$0")" && pwd)
program=$build/bench/selector/selector_typing_bench
[[ -x $program ]] || { echo "no $program: build selector_typing_bench first" >&2; exit 2; }

source "$here/../support/xvfb.sh"
scratch=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$scratch"' EXIT
start_xvfb "$scratch" || exit 2
echo "Xvfb on $DISPLAY; load average $(cut -d' ' -f1-3 /proc/loadavg)"

"$program" --benchmark_repetitions="${REPETITIONS:-21}" --benchmark_out="$scratch/out.json" \
    --benchmark_out_format=json "$@" || exit 2

python3 - "$scratch/out.json" <<'PY'
import json, sys
runs = json.load(open(sys.argv[1]))["benchmarks"]
met = True
for run in runs:
    if run["name"].startswith("BM_TypeOneMore") and run.get("aggregate_name") == "median":
        ms = run["real_time"]  # milliseconds, the benchmark's unit
        ok = ms <= 50
        met &= ok
        print("{} ({}): median {:.1f} ms, target <= 50 ms: {}".format(
            run["run_name"], run.get("label", ""), ms, "met" if ok else "MISSED"))
sys.exit(0 if met else 1)
PY
