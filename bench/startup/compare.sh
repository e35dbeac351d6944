#!/usr/bin/env bash
# Times dresk's start-up against a bare window (one label, shown), both as whole processes,
# on a profile with a large remembered directory and a large echo list.
#
# usage: compare.sh [PROFILEDIR]
#   PROFILEDIR  where the profile is written (kept, and reused when it already holds
#               dresk.ini); a temporary directory otherwise
# environment:
#   BUILD    build directory holding bench/startup (default: build-bench-start in the tree)
#   RUNS     timed runs of each program under hyperfine (default 15)
#   WARMUP   untimed runs before them (default 3)
#   MEMRUNS  runs of each program under /usr/bin/time for the peak memory (default 7);
#            the two programs alternate
#   FILES    files in the remembered directory (default 100000)
#   ECHOES   filearea lines in the configuration (default 10000)
#
# Targets: dresk-startup takes at most 1.5x the bare window's wall time (medians), and its
# peak resident memory is at most the bare window's plus 40 MB (medians). Exit status 1 when
# a target is missed, 2 when something is missing or a run fails.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD:-$root/build-bench-start}
runs=${RUNS:-15}
warmup=${WARMUP:-3}
memruns=${MEMRUNS:-7}
files=${FILES:-100000}
echoes=${ECHOES:-10000}

startup=$build/bench/startup/dresk-startup
bare=$build/bench/startup/bare-window
for program in "$startup" "$bare"; do
    [[ -x $program ]] || { echo "no $program: build dresk-startup and bare-window first" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }

if [[ $# -ge 1 ]]; then
    profile=$1
    mkdir -p "$profile"
else
    profile=$(mktemp -d)
    trap 'rm -rf "$profile"' EXIT
fi
profile=$(cd "$profile" && pwd)
if [[ ! -f $profile/dresk.ini ]]; then
    echo "writing the profile to $profile ($files files, $echoes echoes)" >&2
    python3 "$here/make_profile.py" "$profile" "$files" "$echoes"
fi

export QT_QPA_PLATFORM=offscreen
cd "$profile"

# The run must have loaded what the profile holds, or the timings mean nothing.
expected=$(find files -mindepth 1 -maxdepth 1 ! -type d | wc -l)
report=$("$startup" 2>&1 >/dev/null | grep '^files ' || true)
read -r _ shown _ echoes_shown <<<"$report"
if [[ ${shown:-0} != "$expected" || ${echoes_shown:-0} -le 0 ]]; then
    echo "FAIL: dresk-startup reported '${report}', the directory holds $expected files" >&2
    exit 2
fi
echo "dresk-startup shows $shown files and $echoes_shown echoes"

# Wall time: both programs in one hyperfine run, no shell in between.
json=$(mktemp)
hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-json "$json" \
    "$startup" "$bare"
summary=$(python3 - "$json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
for r in results:
    print("{:<14} median {:7.1f} ms  mean {:7.1f} ms  sd {:6.1f} ms  min {:7.1f} ms  "
          "user {:6.1f} ms  sys {:6.1f} ms".format(
              r["command"].rsplit("/", 1)[-1], r["median"] * 1e3, r["mean"] * 1e3,
              r["stddev"] * 1e3, r["min"] * 1e3, r["user"] * 1e3, r["system"] * 1e3))
print("{:.1f} {:.1f}".format(results[0]["median"] * 1e3, results[1]["median"] * 1e3))
PY
)
rm -f "$json"
sed '$d' <<<"$summary"
read -r startup_ms bare_ms < <(tail -n 1 <<<"$summary")

# Peak resident memory: the runs alternate so that both see the same state of the machine.
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
out=$(mktemp)
startup_kb=() bare_kb=() startup_s=() bare_s=()
for ((i = 0; i < memruns; i++)); do
    /usr/bin/time -f '%e %M' -o "$out" "$startup" 2>/dev/null
    read -r s kb <"$out"; startup_s+=("$s"); startup_kb+=("$kb")
    /usr/bin/time -f '%e %M' -o "$out" "$bare" 2>/dev/null
    read -r s kb <"$out"; bare_s+=("$s"); bare_kb+=("$kb")
done
rm -f "$out"
startup_rss=$(printf '%s\n' "${startup_kb[@]}" | median)
bare_rss=$(printf '%s\n' "${bare_kb[@]}" | median)
echo "peak RSS (KB) dresk-startup: ${startup_kb[*]}; bare-window: ${bare_kb[*]}"
echo "wall (s) under time   dresk-startup: ${startup_s[*]}; bare-window: ${bare_s[*]}"

verdicts=$(awk -v s="$startup_ms" -v b="$bare_ms" -v sr="$startup_rss" -v br="$bare_rss" 'BEGIN {
    ratio = s / b; extra = (sr - br) / 1024
    printf "wall time: dresk-startup %.1f ms, bare-window %.1f ms (medians): %.2fx, target <= 1.50x: %s\n",
        s, b, ratio, ratio <= 1.5 ? "met" : "MISSED"
    printf "peak RSS:  dresk-startup %.1f MB, bare-window %.1f MB (medians): +%.1f MB, target <= +40 MB: %s\n",
        sr / 1024, br / 1024, extra, extra <= 40 ? "met" : "MISSED"
}')
echo "$verdicts"
! grep -q MISSED <<<"$verdicts"
