#!/usr/bin/env python3
"""Peak memory of a watcher with many files lying in its folder.

usage: python3 bench/watch/memory.py [--build build-bench] [--files 100000]
                                     [--cases empty,scan,arrivals]

Run from the repository root after building dresk-hatch and fake-kelto (see bench/README.md,
"Watched folders"). One rule with settle=86400 (a day), so that no file is sent while the
figures are read; the files are a few bytes each, named `upload-NNNNNN.zip` (17 bytes). For
each case a watcher is started, and once it has used no processor time for two seconds (the
start-up scan, or the handling of the arrivals, is over) VmHWM and VmRSS are read from
/proc/PID/status:

  empty     an empty folder: the watcher's own baseline.
  scan      --files files in the folder before the start: the start-up scan takes them all.
  arrivals  an empty folder at the start; then --files files are moved in by rename() as fast
            as the script can: more events than inotify's queue holds
            (/proc/sys/fs/inotify/max_queued_events) should the watcher fall behind, which it
            then meets by scanning the folder again.

Target: VmHWM at most 64 MiB with the files in the folder (scan and arrivals). Exit status 1
when it is missed, 2 when a run fails.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

import watchbench as wb

TARGET_MIB = 64



def measure(tools, scratch, case, count):
    root = os.path.join(scratch, case)
    profile = wb.Profile(root, tools["kelto"], settle=86400, delete=0)
    stage = os.path.join(root, "stage")
    if case == "scan":
        wb.write_files(profile.folder, count, "upload-{:06d}.zip")
    elif case == "arrivals":
        names = wb.write_files(stage, count, "upload-{:06d}.zip")
    started = time.monotonic()
    watcher = wb.Watcher(tools["hatch"], profile, poll=0.05)
    try:
        if case == "arrivals":
            for name in names:
                os.rename(os.path.join(stage, name), profile.path_of(name))
        busy = time.monotonic() - started
        busy += wb.wait_until_quiet(watcher.pid, still=2.0) - 2.0
        fields = wb.status_fields("/proc/{}/status".format(watcher.pid))
        cpu = wb.cpu_seconds(watcher.pid)
    finally:
        status, _ = watcher.stop()
    if status != 0:
        raise wb.BenchError("the watcher ended with status {} on SIGTERM".format(status))
    if watcher.count("settled") or watcher.count("sent"):
        raise wb.BenchError("a file was sent while the figures were read")
    problems = watcher.count("note")
    shutil.rmtree(root, ignore_errors=True)
    return {"hwm": wb.kib(fields["VmHWM"]), "rss": wb.kib(fields["VmRSS"]), "cpu": cpu,
            "busy": busy, "notes": problems}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=wb.default_build())
    parser.add_argument("--files", type=int, default=100000)
    parser.add_argument("--cases", default="empty,scan,arrivals")
    args = parser.parse_args()
    tools = wb.programs(args.build, "hatch", "kelto")
    cases = args.cases.split(",")

    scratch = tempfile.mkdtemp(prefix="dresk-watch-memory-")
    try:
        wb.say("{} files; max_queued_events {}; load average {}".format(
            args.files, open("/proc/sys/fs/inotify/max_queued_events").read().strip(),
            wb.load_average()))
        results = {}
        for case in cases:
            results[case] = figures = measure(tools, scratch, case, args.files)
            wb.say("{:9} VmHWM {:7.1f} MiB, VmRSS {:7.1f} MiB, processor time {:.2f} s, "
                   "busy for about {:.1f} s, {} notes in the log".format(
                       case, figures["hwm"] / 1024, figures["rss"] / 1024, figures["cpu"],
                       figures["busy"], figures["notes"]))
        if "empty" in results:
            for case in ("scan", "arrivals"):
                if case in results:
                    extra = (results[case]["hwm"] - results["empty"]["hwm"]) * 1024
                    wb.say("{}: {:.0f} bytes a file above the empty folder's peak".format(
                        case, extra / args.files))
        peaks = [results[c]["hwm"] for c in ("scan", "arrivals") if c in results]
        met = all(peak <= TARGET_MIB * 1024 for peak in peaks)
        wb.say("target (VmHWM at most {} MiB): {}".format(TARGET_MIB, "met" if met else "MISSED"))
        return 0 if met else 1
    except wb.BenchError as error:
        wb.fail(str(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
