#!/usr/bin/env bash
# Times dresk-hatch as whole processes (see bench/README.md, "dresk-hatch"):
#   1. a send of FILES files by dresk-hatch against a bare posix_spawn loop of the same
#      stand-in processor, in ROUNDS alternating rounds;
#   2. the start-up of dresk-hatch --dry-run for one file with a configuration of 10,000
#      echoes (bench/catalogue/generate.py), RUNS times.
#
#   bench/cli/run.sh [BUILD_DIR] [FILES] [ROUNDS] [RUNS]
# BUILD_DIR defaults to build-bench (cmake --preset bench; targets dresk-hatch, hatch-timing).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${1:-$root/build-bench}" && pwd)
files=${2:-1000}
rounds=${3:-11}
runs=${4:-51}

hatch=$build/cli/dresk-hatch
timing=$build/bench/cli/hatch-timing
kelto=$(find "$build" -name fake-kelto -type f -perm -u+x | head -n 1)
for program in "$hatch" "$timing" "$kelto"; do
    [ -x "$program" ] || { echo "missing: $program (build dresk-hatch and hatch-timing)" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$root/bench/catalogue/generate.py" "$tmp/olvane" 10000 >/dev/null
config=$tmp/olvane/olvane.cfg
# The configuration includes its other files by relative paths, which are taken from where
# the command runs: there.
cd "$tmp/olvane"
mkdir -p "$tmp/profile" "$tmp/out"
printf '[path]\nconfig=%s\nkelto=%s\n' "$config" "$kelto" >"$tmp/profile/dresk.ini"
echo=$("$hatch" -C "$tmp/profile" --list-echoes | sed -n 5000p)
echo "configuration: $("$hatch" -C "$tmp/profile" --list-echoes | wc -l) echoes offered; sending into $echo"
for i in $(seq -w 1 "$files"); do
    printf 'file %s\n' "$i" >"$tmp/out/file$i.zip"
done

echo "== send of $files files"
HATCH_TIMING_KELTO=$kelto HATCH_TIMING_CONFIG=$config \
    "$timing" send "$rounds" "$hatch" "$tmp/profile" "$echo" "$tmp"/out/file*.zip
echo "== start-up of a dry run"
"$timing" startup "$runs" "$hatch" "$tmp/profile" "$echo" "$tmp/out/file$(seq -w 1 "$files" | head -n 1).zip"
