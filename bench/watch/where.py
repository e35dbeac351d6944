#!/usr/bin/env python3
"""Where a watcher's time per file goes, beyond the processor's spawn (throughput.py gives
the figure judged; this one takes it to pieces).

usage: python3 bench/watch/where.py [--build build-bench] [--files 2000] [--rounds 3]
                                    [--steps variants,trace,sync]

Run from the repository root after building dresk-hatch, fake-kelto, watch-timing and
watch-nosync (see bench/README.md, "Watched folders"). The files are dropped as in
throughput.py.

  variants  in each round, in an order that turns by one each round: the bare loop; the
            watcher as it is (delete=1); the same with fdatasync and fsync made to return at
            once (watch-nosync loaded with LD_PRELOAD: a measuring aid that takes the
            journal's promise away, never a way to run); the watcher with delete=0 (no file
            deleted between two syncs); both (delete=0 and fdatasync a no-op). For each
            watcher: its time per file against the loop's of the same round, its own
            processor time (without its children's), and the processor time of it and its
            children against the loop's.
  trace     one watcher run (delete=1) under `perf trace -s` (perf must be installed), and
            one run of the loop: the system calls each makes itself (not the processor's), per
            file, by the time spent in them.
  sync      the file system alone, from this script: 500 times a line appended to a file and
            fdatasync'd; then the same with a small file written and deleted before each.
Nothing is judged here; the exit status is 0 unless a run fails (2).
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import throughput
import watchbench as wb


def variants(tools, scratch, files, rounds):
    nosync = wb.find_program(tools["build"], "watch-nosync.so", ["bench/watch"])
    kinds = [("loop", None, None),
             ("as it is", {"delete": 1}, {}),
             ("fdatasync no-op", {"delete": 1}, {"LD_PRELOAD": nosync}),
             ("delete=0", {"delete": 0}, {}),
             ("both", {"delete": 0}, {"LD_PRELOAD": nosync})]
    table = {kind: [] for kind, _, _ in kinds[1:]}
    for r in range(rounds):
        order = kinds[r % len(kinds):] + kinds[:r % len(kinds)]
        seen = {}
        for kind, keys, env in order:
            root = os.path.join(scratch, "run")
            shutil.rmtree(root, ignore_errors=True)
            if keys is None:
                seen[kind] = throughput.loop_round(tools, wb.Profile(root, tools["kelto"]),
                                                   os.path.join(root, "bare"), files)
            else:
                profile = wb.Profile(root, tools["kelto"], settle=0, **keys)
                seen[kind] = throughput.watch_round(tools, profile, os.path.join(root, "stage"),
                                                    files, env=env)
        loop = seen["loop"]
        words = ["round {}: loop {:.0f} us".format(r + 1, loop["seconds"] / files * 1e6)]
        for kind, _, _ in kinds[1:]:
            watch = seen[kind]
            row = (watch["seconds"] / loop["seconds"], watch["own"] / files * 1e6,
                   watch["cpu"] / loop["cpu"])
            table[kind].append(row)
            words.append("{} {:.0f} us ({:.2f}x, own cpu {:.0f} us, cpu {:.2f}x)".format(
                kind, watch["seconds"] / files * 1e6, *row))
        wb.say("; ".join(words) + "; load average " + wb.load_average())
    for kind, rows in table.items():
        wb.say("{:16} time to the loop's: median {:.3f} (min {:.3f}, max {:.3f}); own cpu median "
               "{:.0f} us a file; cpu to the loop's: median {:.3f}".format(
                   kind, statistics.median(r[0] for r in rows), min(r[0] for r in rows),
                   max(r[0] for r in rows), statistics.median(r[1] for r in rows),
                   statistics.median(r[2] for r in rows)))


def perf_summary(path, files):
    """The per-file rows of a `perf trace -s` summary, by the time spent."""
    rows = []
    with open(path, encoding="utf-8", errors="replace") as summary:
        for line in summary:
            match = re.match(r"\s+(\w+)\s+(\d+)\s+(\d+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+"
                             r"([\d.]+)", line)
            if match:
                name, calls, _, total, _, average, longest = match.groups()
                rows.append((float(total), name, int(calls), float(average), float(longest)))
    rows.sort(reverse=True)
    return rows


def trace(tools, scratch, files):
    perf = shutil.which("perf")
    if perf is None:
        wb.say("trace: perf is not installed; skipped")
        return
    root = os.path.join(scratch, "trace")
    profile = wb.Profile(root, tools["kelto"], settle=0, delete=1)
    watched = os.path.join(scratch, "perf-watch.txt")
    watch = throughput.watch_round(tools, profile, os.path.join(root, "stage"), files,
                                   tracer=[perf, "trace", "-s", "-o", watched])
    # The loop's own calls (--no-inherit: not its children's).
    bare = os.path.join(scratch, "bare")
    shutil.rmtree(bare, ignore_errors=True)
    wb.write_files(bare, files, "nodediff.{:05d}.zip")
    looped = os.path.join(scratch, "perf-loop.txt")
    start = time.monotonic()
    subprocess.run([perf, "trace", "-s", "--no-inherit", "-o", looped, tools["timing"], "loop",
                    tools["kelto"], profile.config, wb.ECHO, bare], check=True,
                   env=dict(os.environ, FAKE_KELTO_RECORD=os.path.join(scratch, "record-loop")),
                   stdout=subprocess.DEVNULL)
    loop_seconds = time.monotonic() - start
    wb.say("trace: under perf trace, the watcher {:.0f} us a file, the loop {:.0f} us a file; "
           "the system calls of each (not of the processor), a file:".format(
               watch["seconds"] / files * 1e6, loop_seconds / files * 1e6))
    loop_rows = {name: (calls, total, average) for total, name, calls, average, _ in
                 perf_summary(looped, files)}
    wb.say("  {:16} {:>7} {:>10} {:>8} {:>8}   {:>7} {:>10} {:>8}".format(
        "call", "calls", "us a file", "avg us", "max ms", "loop:", "us a file", "avg us"))
    for total, name, calls, average, longest in perf_summary(watched, files):
        loop_calls, loop_total, loop_average = loop_rows.get(name, (0, 0.0, 0.0))
        wb.say("  {:16} {:>7.2f} {:>10.0f} {:>8.0f} {:>8.1f}   {:>7.2f} {:>10.0f} {:>8.0f}".format(
            name, calls / files, total * 1e3 / files, average * 1e3, longest,
            loop_calls / files, loop_total * 1e3 / files, loop_average * 1e3))


def sync(scratch):
    def probe(with_file):
        fd = os.open(os.path.join(scratch, "journal"), os.O_WRONLY | os.O_APPEND | os.O_CREAT,
                     0o644)
        times = []
        for i in range(500):
            other = os.path.join(scratch, "other{}".format(i))
            if with_file:
                with open(other, "w", encoding="ascii") as f:
                    f.write("file {}\n".format(i))
            os.write(fd, "a line of the journal, number {}, about as long as one\n"
                     .format(i).encode())
            start = time.perf_counter()
            os.fdatasync(fd)
            times.append((time.perf_counter() - start) * 1e6)
            if with_file:
                os.unlink(other)
        os.close(fd)
        times.sort()
        return "median {:.0f} us, mean {:.0f} us, p90 {:.0f} us".format(
            statistics.median(times), statistics.mean(times), times[int(0.9 * len(times))])

    wb.say("sync: append + fdatasync: " + probe(False))
    wb.say("sync: a small file written and deleted, then append + fdatasync: " + probe(True))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=wb.default_build())
    parser.add_argument("--files", type=int, default=2000)
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--steps", default="variants,trace,sync")
    args = parser.parse_args()
    tools = wb.programs(args.build, "hatch", "kelto", "timing")
    tools["build"] = args.build
    steps = args.steps.split(",")
    scratch = tempfile.mkdtemp(prefix="dresk-watch-where-")
    try:
        wb.say("{} files a run; load average {}".format(args.files, wb.load_average()))
        with open("/proc/mounts", encoding="utf-8") as mounts:
            mount = max((line.split() for line in mounts
                         if scratch.startswith(line.split()[1].rstrip("/") + "/")),
                        key=lambda fields: len(fields[1]))
        wb.say("file system of the runs: {} on {} ({})".format(mount[2], mount[1], mount[3]))
        if "variants" in steps:
            variants(tools, scratch, args.files, args.rounds)
        if "trace" in steps:
            trace(tools, scratch, args.files)
        if "sync" in steps:
            sync(scratch)
        return 0
    except wb.BenchError as error:
        wb.fail(str(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
