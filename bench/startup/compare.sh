#!/usr/bin/env bash
# Times dresk's start-up on a virtual X server of its own against a bare window (one label,
# shown), from the process's start to the window shown ("mapped") and to its file list and
# echo selector filled ("filled"), and checks the targets; see measure.py for the parts and
# the targets, and bench/README.md for the figures.
#
# usage: compare.sh [PROFILEDIR]
#   PROFILEDIR  where the profiles are written and kept for the next run (default:
#               BUILD/bench/startup/profiles; not under a busy /tmp: the directory tree
#               watches every directory on the way to the one shown)
# environment:
#   BUILD       build directory holding bench/startup and bench/catalogue (default:
#               build-bench in the tree, made by `cmake --preset bench`)
#   RUNS        rounds of the target comparisons (default 11), WARMUP untimed rounds before
#               each part (default 2), SCALE_RUNS rounds of the scaling table (default 5)
#   SIZES       files and echoes of the scaling table's profiles (default
#               1000,10000,100000,1000000)
#   PARTS       which parts to run (default targets,million,scale)
#
# Build first:
#   cmake --preset bench
#   cmake --build build-bench --target dresk-startup bare-window echolist-dump -j1
#
# Exit status 1 when a target is missed, 2 when something is missing or a run goes wrong.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-bench}
build=$(cd "$build" && pwd)
profiles=${1:-$build/bench/startup/profiles}

for program in bench/startup/dresk-startup bench/startup/bare-window bench/catalogue/echolist-dump; do
    [[ -x $build/$program ]] || {
        echo "no $build/$program: build dresk-startup, bare-window and echolist-dump first" >&2
        exit 2
    }
done
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

source "$here/../support/xvfb.sh"
scratch=$(mktemp -d)
trap 'stop_xvfb; rm -rf "$scratch"' EXIT
start_xvfb "$scratch" || exit 2
echo "Xvfb on $DISPLAY"

status=0
python3 "$here/measure.py" --build "$build" --profiles "$profiles" \
    --runs "${RUNS:-11}" --warmup "${WARMUP:-2}" --scale-runs "${SCALE_RUNS:-5}" \
    --sizes "${SIZES:-1000,10000,100000,1000000}" --parts "${PARTS:-targets,million,scale}" ||
    status=$?
exit $status
