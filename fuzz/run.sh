#!/usr/bin/env bash
# Builds the fuzzers with clang (libFuzzer, ASan, UBSan) in build-fuzz/ and runs each for
# the given number of seconds, one after the other, or all at once with --parallel (one
# core each). Crashes land in build-fuzz/artifacts/, the grown corpus in build-fuzz/corpus/,
# each run's output in build-fuzz/logs/.
#
#   fuzz/run.sh [--parallel] SECONDS [FUZZER...]
#
# Fuzzers: describe_archive_fuzzer, describe_lists_fuzzer (the default is both).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-fuzz

parallel=0
if [ "${1:-}" = "--parallel" ]; then
    parallel=1
    shift
fi
seconds=${1:-}
if ! [[ "$seconds" =~ ^[0-9]+$ ]]; then
    sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
shift
fuzzers=("$@")
[ ${#fuzzers[@]} -gt 0 ] || fuzzers=(describe_archive_fuzzer describe_lists_fuzzer)

for tool in clang clang++; do
    command -v "$tool" >/dev/null || {
        echo "fuzz: $tool is missing (Debian package clang)" >&2
        exit 1
    }
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDRESK_FUZZ=ON -DDRESK_SANITIZE=ON -DDRESK_TESTS=OFF >/dev/null
cmake --build "$build" --target "${fuzzers[@]}" describe_fuzz_seeds -j1

# First corpora: archives written by libarchive, the tests' ARJ archives, and a few lists.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds/describe_archive_fuzzer" "$seeds/describe_lists_fuzzer"
"$build/fuzz/describe_fuzz_seeds" "$seeds/describe_archive_fuzzer"
cp "$root"/tests/describe/fixtures/*.arj "$seeds/describe_archive_fuzzer/"
# The first byte: code page in the top three bits, name length in the low five.
printf '\x07FOO.ZIPREADME.TXT  Read me\r\nFOO.ZIP  Foo tool\r\n   | more\r\n\t+and more\r\n\x1a' \
    >"$seeds/describe_lists_fuzzer/files-bbs"
printf '\x2bMy File.zip"My File.zip" Long one\\nsecond\x04\xc2\r\nfoo.zip Foo\x04data\r\n' \
    >"$seeds/describe_lists_fuzzer/descript-ion"
printf '\x07FOO.ZIP\x1b[1;33m\xc9\xcd\xbb\x1b[0m \xff text \xff\r\n\r\n\x8f\xe0\xa8\r\n' \
    >"$seeds/describe_lists_fuzzer/art"

mkdir -p "$build/logs" "$build/artifacts"
# libarchive's 7-Zip reader trusts counts in the header and asks for one block of several
# gigabytes (see README.md), which the kernel maps lazily; so a single allocation may be
# larger than the memory limit, while the memory actually used is still held to 2 GB.
run() {
    local fuzzer=$1
    mkdir -p "$build/corpus/$fuzzer"
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -malloc_limit_mb=4096 \
        -print_final_stats=1 -artifact_prefix="$build/artifacts/$fuzzer-" \
        "$build/corpus/$fuzzer" "$seeds/$fuzzer" >"$build/logs/$fuzzer.log" 2>&1
}

status=0
if [ $parallel -eq 1 ]; then
    pids=()
    for fuzzer in "${fuzzers[@]}"; do
        run "$fuzzer" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || status=1
    done
else
    for fuzzer in "${fuzzers[@]}"; do
        run "$fuzzer" || status=1
    done
fi

for fuzzer in "${fuzzers[@]}"; do
    echo "== $fuzzer"
    grep -E '^(#[0-9]+ +DONE|stat::|Done [0-9]+ runs)|ERROR|SUMMARY' "$build/logs/$fuzzer.log" || true
    ls "$build/artifacts" | grep "^$fuzzer-" || echo "no crashes"
done
exit $status
