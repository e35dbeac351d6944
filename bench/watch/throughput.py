#!/usr/bin/env python3
"""Many small files dropped into a watched folder: each is sent exactly once, and what the
watcher costs per file against a bare spawn loop of the same processor.

usage: python3 bench/watch/throughput.py [--build build-bench] [--files 10000] [--rounds 3]

Run from the repository root after building dresk-hatch, fake-kelto and watch-timing (see
bench/README.md, "Watched folders"). Each round times both sides, in alternating order, so
that load from other work on the machine hits both alike:

  watcher  `dresk-hatch --watch` with one rule (settle=0, delete=1, every file) and the
           stand-in processor (fake-kelto, recording each run). Once it watches, the files
           (a few bytes each, written beforehand in a folder beside the watched one) are
           moved in by rename(), as fast as the script can. The time runs from the first
           rename to the moment the log holds a "sent" line for every file (the log is
           looked at every 50 ms).
  loop     `watch-timing loop`: the same processor with the same words, one posix_spawn +
           waitpid per file of a folder holding the same number of files, as a whole process.

Processor time (user + system, the children's included) comes from wait4 on each side, and
what the disk did meanwhile (all the machine's writes) from /proc/diskstats. The
watcher's run is checked: the processor's record holds every file exactly once, the journal
holds exactly one `started` and one `sent` line (deleted) per file and nothing else, the log
one `settled` and one `sent` line per file, and the folder is empty at the end.

Target: the watcher's time per file at most 1.25x the loop's, judged on the median of the
rounds' ratios. Exit status 1 when it is missed, 2 when a check or a run fails.
"""

import argparse
import collections
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import watchbench as wb

TARGET = 1.25



def kelto_records(path):
    """The argv of every run fake-kelto recorded (tests/support/FakeKelto.h's format)."""
    runs = []
    with open(path, "rb") as f:
        data = f.read()
    at = 0

    def counted():
        nonlocal at
        colon = data.index(b":", at)
        length = int(data[at:colon])
        word = data[colon + 1:colon + 1 + length]
        at = colon + 1 + length + 1
        return word

    while at < len(data):
        end = data.index(b"\n", at)
        argc = int(data[at + len(b"argc "):end])
        at = end + 1
        argv = [counted() for _ in range(argc)]
        at += len(b"cwd ")
        counted()
        runs.append(argv)
    return runs


def check_watch_round(profile, record, names, watcher):
    expected = {profile.path_of(name).encode() for name in names}
    runs = collections.Counter(argv[5] for argv in kelto_records(record))
    if set(runs) != expected or any(n != 1 for n in runs.values()):
        twice = sum(1 for n in runs.values() if n > 1)
        raise wb.BenchError("the processor's record: {} files, {} of them more than once, "
                            "{} missing, {} not ours".format(len(runs), twice,
                                                             len(expected - set(runs)),
                                                             len(set(runs) - expected)))
    lines = collections.Counter()
    with open(profile.journal, "rb") as journal:
        for line in journal:
            fields = line.rstrip(b"\n").split(b"\t")
            lines[(fields[2], fields[5], fields[8])] += 1
    deleted = profile.keys.get("delete") == "1"
    want = collections.Counter()
    for path in expected:
        want[(b"started", path, b"no")] = 1
        want[(b"sent", path, b"yes" if deleted else b"no")] = 1
    if lines != want:
        raise wb.BenchError("the journal does not hold one started and one sent line per file: "
                            "{} lines, {} expected".format(sum(lines.values()),
                                                           sum(want.values())))
    counts = {word: watcher.count(word) for word in ("settled", "sent", "failed", "held back")}
    if counts != {"settled": len(names), "sent": len(names), "failed": 0, "held back": 0}:
        raise wb.BenchError("the log's lines: {}".format(counts))
    left = len(os.listdir(profile.folder))
    if left != (0 if deleted else len(names)):
        raise wb.BenchError("{} files left in the watched folder".format(left))


def cpu_of(usage):
    return usage.ru_utime + usage.ru_stime


def watch_round(tools, profile, stage, count, env=None, tracer=None):
    """One watcher's run over `count` files; env: more of its environment; tracer: a
    command to start on the watcher's pid (its words, "-p", pid) once it watches, and to
    stop with SIGINT once every file is sent."""
    record = os.path.join(profile.root, "record-watch")
    for leftover in (profile.journal, record):
        if os.path.exists(leftover):
            os.unlink(leftover)
    shutil.rmtree(profile.folder)
    os.makedirs(profile.folder)
    names = wb.write_files(stage, count, "nodediff.{:05d}.zip")
    watcher = wb.Watcher(tools["hatch"], profile, env=dict(env or {}, FAKE_KELTO_RECORD=record),
                         poll=0.05)
    traced = None
    try:
        if tracer:
            traced = subprocess.Popen(tracer + ["-p", str(watcher.pid)])
            time.sleep(2)  # until it is attached
        disk = wb.disk_counters(profile.folder)
        start = time.monotonic()
        for name in names:
            os.rename(os.path.join(stage, name), profile.path_of(name))
        moved = time.monotonic()

        def all_sent():
            if watcher.count("failed") or watcher.count("held back"):
                raise wb.BenchError("a file failed or was held back:\n" + watcher.log_tail())
            return watcher.count("sent") >= count

        end = watcher.wait_for(all_sent, 30 + count, "every file sent")
        disk = wb.disk_text(disk, wb.disk_counters(profile.folder))
        peak = wb.kib(wb.status_fields("/proc/{}/status".format(watcher.pid))["VmHWM"])
        own = wb.cpu_seconds(watcher.pid)
    finally:
        if traced:
            traced.send_signal(signal.SIGINT)
            traced.wait()
        status, usage = watcher.stop()
    if status != 0:
        raise wb.BenchError("the watcher ended with status {} on SIGTERM".format(status))
    check_watch_round(profile, record, names, watcher)
    return {"seconds": end - start, "cpu": cpu_of(usage), "own": own, "moved": moved - start,
            "peak_kib": peak, "disk": disk}


def loop_round(tools, profile, folder, count):
    record = os.path.join(profile.root, "record-loop")
    if os.path.exists(record):
        os.unlink(record)
    shutil.rmtree(folder, ignore_errors=True)
    wb.write_files(folder, count, "nodediff.{:05d}.zip")
    environment = dict(os.environ, FAKE_KELTO_RECORD=record)
    disk = wb.disk_counters(folder)
    start = time.monotonic()
    pid = os.posix_spawn(tools["timing"], [tools["timing"], "loop", tools["kelto"],
                                           profile.config, wb.ECHO, folder], environment,
                         file_actions=[(os.POSIX_SPAWN_OPEN, 1, os.devnull, os.O_WRONLY, 0)])
    _, status, usage = os.wait4(pid, 0)
    seconds = time.monotonic() - start
    disk = wb.disk_text(disk, wb.disk_counters(folder))
    if os.waitstatus_to_exitcode(status) != 0:
        raise wb.BenchError("watch-timing loop failed")
    if len(kelto_records(record)) != count:
        raise wb.BenchError("the loop's record does not hold {} runs".format(count))
    return {"seconds": seconds, "cpu": cpu_of(usage), "disk": disk}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=wb.default_build())
    parser.add_argument("--files", type=int, default=10000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    tools = wb.programs(args.build, "hatch", "kelto", "timing")

    scratch = tempfile.mkdtemp(prefix="dresk-watch-throughput-")
    try:
        profile = wb.Profile(scratch, tools["kelto"], settle=0, delete=1)
        stage = os.path.join(scratch, "stage")
        bare = os.path.join(scratch, "bare")
        n = args.files
        wb.say("{} files a round, {} rounds; processor {}; load average {}"
               .format(n, args.rounds, tools["kelto"], wb.load_average()))
        rows = []
        for r in range(args.rounds):
            if r % 2 == 0:
                loop = loop_round(tools, profile, bare, n)
                watch = watch_round(tools, profile, stage, n)
            else:
                watch = watch_round(tools, profile, stage, n)
                loop = loop_round(tools, profile, bare, n)
            rows.append((loop, watch))
            wb.say("round {}: loop {:.2f} s = {:.0f} us a file (cpu {:.0f} us); watcher {:.2f} s "
                   "= {:.0f} us a file (cpu {:.0f} us, of it {:.0f} us its own; files moved in "
                   "within {:.2f} s; VmHWM {:.1f} MiB); ratio {:.3f}, cpu ratio {:.3f}; load "
                   "average {}".format(
                       r + 1, loop["seconds"], loop["seconds"] / n * 1e6, loop["cpu"] / n * 1e6,
                       watch["seconds"], watch["seconds"] / n * 1e6, watch["cpu"] / n * 1e6,
                       watch["own"] / n * 1e6,
                       watch["moved"], watch["peak_kib"] / 1024,
                       watch["seconds"] / loop["seconds"], watch["cpu"] / loop["cpu"],
                       wb.load_average()))
            wb.say("         loop's {}; watcher's {}".format(loop["disk"], watch["disk"]))
        ratios = [w["seconds"] / l["seconds"] for l, w in rows]
        cpu_ratios = [w["cpu"] / l["cpu"] for l, w in rows]
        loop_median = statistics.median(l["seconds"] for l, _ in rows)
        watch_median = statistics.median(w["seconds"] for _, w in rows)
        wb.say("every round: each of the {} files run once, one started and one sent line "
               "each, the folder emptied".format(n))
        wb.say("medians: loop {:.0f} us a file, watcher {:.0f} us a file; ratio of medians "
               "{:.3f}; paired ratio median {:.3f} (min {:.3f}, max {:.3f}); cpu ratio median "
               "{:.3f}".format(loop_median / n * 1e6, watch_median / n * 1e6,
                               watch_median / loop_median, statistics.median(ratios),
                               min(ratios), max(ratios), statistics.median(cpu_ratios)))
        met = statistics.median(ratios) <= TARGET
        wb.say("target (at most {}x): {}".format(TARGET, "met" if met else "MISSED"))
        return 0 if met else 1
    except wb.BenchError as error:
        wb.fail(str(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
