#!/usr/bin/env bash
# Times echolist-dump against the Unix pipeline that yields the same list, on a generated
# configuration of a million filearea lines (main file and ten includes) mixed with a million
# other lines.
#
# usage: compare.sh [DATADIR]
#   DATADIR  where the configuration is written (kept); a temporary directory otherwise
# environment:
#   DUMP       the driver (default: build-bench/bench/catalogue/echolist-dump in the tree)
#   RUNS       timed runs of each side (default 11); the runs alternate so that both sides see
#              the same load on a shared machine
#   FILEAREAS  filearea lines to generate (default 1000000)
#
# Both sides are timed as whole processes from this shell (wall clock, microseconds), and the
# driver's peak resident memory is taken from /usr/bin/time. Exit status 1 when the outputs
# differ or a target is missed.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dump=${DUMP:-$root/build-bench/bench/catalogue/echolist-dump}
runs=${RUNS:-11}
fileareas=${FILEAREAS:-1000000}

[[ -x $dump ]] || { echo "no driver at $dump: build the echolist-dump target first" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is needed (apt-get install time)" >&2; exit 2; }

if [[ $# -ge 1 ]]; then
    data=$1
    mkdir -p "$data"
else
    data=$(mktemp -d)
    trap 'rm -rf "$data"' EXIT
fi
data=$(cd "$data" && pwd)

mapfile -t files < <(python3 "$here/generate.py" "$data" "$fileareas")
main=${files[0]}
: >"$data/empty.cfg"

pipeline() {
    grep -hi '^filearea[[:blank:]]' "${files[@]}" | awk '{print $2}' | grep -vi '^uue\.' | LC_ALL=C sort
}

# Same output, byte for byte.
pipeline >"$data/pipeline.out"
"$dump" "$main" "$data" >"$data/driver.out"
if ! cmp -s "$data/pipeline.out" "$data/driver.out"; then
    echo "FAIL: the driver's output differs from the pipeline's" >&2
    cmp "$data/pipeline.out" "$data/driver.out" >&2 || true
    exit 1
fi

microseconds() { echo "${EPOCHREALTIME/./}"; }

pipeline_us=()
driver_us=()
driver_kib=()
for ((i = 0; i < runs; i++)); do
    start=$(microseconds)
    pipeline >/dev/null
    pipeline_us+=($(($(microseconds) - start)))

    start=$(microseconds)
    /usr/bin/time -o "$data/rss" -f '%M' "$dump" "$main" "$data" >/dev/null
    driver_us+=($(($(microseconds) - start)))
    driver_kib+=("$(tail -n 1 "$data/rss")")
done
baseline_kib=$(/usr/bin/time -f '%M' "$dump" "$data/empty.cfg" "$data" 2>&1 >/dev/null | tail -n 1)

sorted() { printf '%s\n' "$@" | sort -n; }
best() { sorted "$@" | head -n 1; }
median() { sorted "$@" | sed -n "$((($# + 1) / 2))p"; }
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }

name_bytes=$(grep -hi '^filearea[[:blank:]]' "${files[@]}" | awk '{ n++; b += length($2) } END { print b }')
name_count=$(grep -hi '^filearea[[:blank:]]' "${files[@]}" | wc -l)
input_bytes=$(cat "${files[@]}" | wc -c)

pipe_best=$(best "${pipeline_us[@]}")
pipe_median=$(median "${pipeline_us[@]}")
drv_best=$(best "${driver_us[@]}")
drv_median=$(median "${driver_us[@]}")
peak_kib=$(sorted "${driver_kib[@]}" | tail -n 1)

echo "input: ${#files[@]} files, $input_bytes bytes; $name_count filearea lines, $name_bytes bytes of names"
echo "runs: $runs of each side, alternating"
printf '%-10s %10s %10s\n' "" best median
printf '%-10s %9ss %9ss\n' pipeline "$(seconds "$pipe_best")" "$(seconds "$pipe_median")"
printf '%-10s %9ss %9ss\n' driver "$(seconds "$drv_best")" "$(seconds "$drv_median")"
speedup_median=$(awk -v p="$pipe_median" -v d="$drv_median" 'BEGIN { printf "%.2f", p / d }')
speedup_best=$(awk -v p="$pipe_best" -v d="$drv_best" 'BEGIN { printf "%.2f", p / d }')
echo "speed-up: ${speedup_median}x on medians, ${speedup_best}x on bests (target: at least 3x)"

above=$(((peak_kib - baseline_kib) * 1024))
ratio=$(awk -v a="$above" -v n="$name_bytes" 'BEGIN { printf "%.2f", a / n }')
echo "driver peak RSS: $peak_kib KiB; baseline on an empty configuration: $baseline_kib KiB"
echo "peak above baseline: $above bytes = ${ratio}x the names' bytes (target: at most 2x)"

status=0
awk -v s="$speedup_median" 'BEGIN { exit !(s >= 3) }' || { echo "MISSED: speed target" >&2; status=1; }
awk -v r="$ratio" 'BEGIN { exit !(r <= 2) }' || { echo "MISSED: memory target" >&2; status=1; }
exit $status
