#!/usr/bin/env python3
"""From a file's settling to its processor's start: how late the watcher starts a run.

usage: python3 bench/watch/latency.py [--build build-bench] [--files 60] [--settle 1]
                                      [--seed 1]

Run from the repository root after building dresk-hatch, watch-timing and watch-stamp (see
bench/README.md, "Watched folders"). The processor is watch-stamp, whose first act is to
read CLOCK_MONOTONIC, the clock this script reads too (one clock for every process of the
machine); it appends that moment and its file to a record.

One rule (settle=--settle seconds, delete=1). The files are dropped one at a time: each is
written beside the watched folder and moved in by rename(), and the script notes the moment
rename() returned. As the rename is the file's last change, it settles at that moment +
settle; no watcher can see it settled earlier. The next file is dropped once the processor has
run for this one and its "sent" line is logged, after a pause of 0-300 ms (random, --seed),
so that drops fall at no particular moment of anything else. For each file:

  latency     processor's start - (rename + settle)        the figure judged
  timer       "settled" line read - (rename + settle)      the watcher's own timer, plus the
                                                            moment the line reaches the script
  send        processor's start - "settled" line read      checksum, guard, journal line
                                                            synced, spawn

The watcher's standard error is read through a pipe by a thread that notes the moment each
line arrives. As a floor, `watch-timing floor` runs watch-stamp as often by posix_spawn and
gives the time from just before posix_spawn to the processor's first instruction.

Target: median latency at most 50 ms. Exit status 1 when it is missed, 2 when a run fails.
"""

import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import watchbench as wb

TARGET_MS = 50.0


def read_stamps(path):
    stamps = {}
    if not os.path.exists(path):
        return stamps
    with open(path, "rb") as record:
        for line in record:
            moment, _, file = line.rstrip(b"\n").partition(b" ")
            if file in stamps:
                raise wb.BenchError("the processor ran twice for {}".format(file))
            stamps[file] = int(moment)
    return stamps


def describe(values):
    ordered = sorted(values)
    return "median {:.2f} ms, p90 {:.2f} ms, min {:.2f} ms, max {:.2f} ms".format(
        statistics.median(ordered), ordered[int(0.9 * (len(ordered) - 1))], ordered[0],
        ordered[-1])


def floor(tools, config, runs, scratch):
    record = os.path.join(scratch, "floor-record")
    result = subprocess.run([tools["timing"], "floor", str(runs), tools["stamp"], config, wb.ECHO],
                            env=dict(os.environ, WATCH_STAMP_RECORD=record), check=True,
                            stdout=subprocess.PIPE)
    stamps = read_stamps(record)
    delays = []
    for line in result.stdout.decode().splitlines():
        file, moment = line.split()
        delays.append((stamps[file.encode()] - int(moment)) / 1e6)
    return delays


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=wb.default_build())
    parser.add_argument("--files", type=int, default=60)
    parser.add_argument("--settle", type=int, default=1)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    tools = wb.programs(args.build, "hatch", "timing", "stamp")
    pauses = random.Random(args.seed)

    scratch = tempfile.mkdtemp(prefix="dresk-watch-latency-")
    try:
        profile = wb.Profile(scratch, tools["stamp"], settle=args.settle, delete=1)
        stage = os.path.join(scratch, "stage")
        os.makedirs(stage)
        record = os.path.join(scratch, "record")
        wb.say("{} files dropped one at a time, settle={} s; load average {}"
               .format(args.files, args.settle, wb.load_average()))
        watcher = wb.Watcher(tools["hatch"], profile, env={"WATCH_STAMP_RECORD": record},
                             poll=0.005, stamped=True)
        dropped = {}
        try:
            for i in range(args.files):
                name = "nodediff.{:03d}.zip".format(i)
                with open(os.path.join(stage, name), "w", encoding="ascii") as f:
                    f.write("file {}\n".format(i))
                os.rename(os.path.join(stage, name), profile.path_of(name))
                dropped[profile.path_of(name).encode()] = time.monotonic_ns()
                watcher.wait_for(lambda: watcher.count("sent") == i + 1, 30 + args.settle,
                                 "{} sent".format(name))
                time.sleep(pauses.uniform(0, 0.3))
        finally:
            status, _ = watcher.stop()
        if status != 0:
            raise wb.BenchError("the watcher ended with status {} on SIGTERM".format(status))
        if watcher.count("settled") != args.files or watcher.count("failed") or \
                watcher.count("held back"):
            raise wb.BenchError("the log does not show every file settled and sent once")
        stamps = read_stamps(record)
        if set(stamps) != set(dropped):
            raise wb.BenchError("the processor's record does not name every file once")
        settled_lines = {}
        for moment, line in watcher.lines:
            prefix = b"dresk-hatch: settled [watch.bench] "
            if line.startswith(prefix):
                settled_lines[line[len(prefix):]] = moment
        settle_ns = args.settle * 1_000_000_000
        latency, timer, send = [], [], []
        for path, moment in dropped.items():
            settles = moment + settle_ns
            latency.append((stamps[path] - settles) / 1e6)
            timer.append((settled_lines[path] - settles) / 1e6)
            send.append((stamps[path] - settled_lines[path]) / 1e6)
        spawn = floor(tools, profile.config, args.files, scratch)
        wb.say("latency (processor's start - settle moment): " + describe(latency))
        wb.say("  timer (settled line read - settle moment): " + describe(timer))
        wb.say("  send (processor's start - settled line read): " + describe(send))
        wb.say("floor (posix_spawn of the same processor to its start): " + describe(spawn))
        wb.say("load average {}".format(wb.load_average()))
        met = statistics.median(latency) <= TARGET_MS
        wb.say("target (median at most {:.0f} ms): {}".format(TARGET_MS,
                                                              "met" if met else "MISSED"))
        return 0 if met else 1
    except wb.BenchError as error:
        wb.fail(str(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
