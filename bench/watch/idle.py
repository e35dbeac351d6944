#!/usr/bin/env python3
"""What an idle watcher costs: processor time and wake-ups of `dresk-hatch --watch` while
nothing arrives, over ten minutes.

usage: python3 bench/watch/idle.py [--build build-bench] [--minutes 10] [--every 60]
                                   [--resting 100]

Run from the repository root after building dresk-hatch and fake-kelto (see bench/README.md,
"Watched folders"). It makes a profile in a temporary folder with one rule (settle=0,
delete=0), puts --resting files in the watched folder, starts the watcher and waits until
it has sent them all (kept: they rest in its memory, as the files a sysop leaves in place
do) and has used no processor time for two seconds. From then on it reads, every --every
seconds for --minutes minutes:
  - utime + stime of /proc/PID/stat (the whole process, at the clock tick's resolution);
  - voluntary_ctxt_switches + nonvoluntary_ctxt_switches of /proc/PID/status (the process's
    main thread), and the same summed over /proc/PID/task/*/status (every thread).
Each context switch of a sleeping process is a wake-up. Target: near zero over the whole
time. Exit status 1 when the watcher woke up or used processor time, 2 when the run failed.
"""

import argparse
import os
import shutil
import sys
import tempfile
import time

import watchbench as wb


def snapshot(pid):
    figures = wb.switches(pid)
    figures["cpu"] = wb.cpu_seconds(pid)
    figures["wchan"] = open("/proc/{}/wchan".format(pid), encoding="ascii").read().strip()
    return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=wb.default_build())
    parser.add_argument("--minutes", type=float, default=10)
    parser.add_argument("--every", type=float, default=60)
    parser.add_argument("--resting", type=int, default=100)
    args = parser.parse_args()
    tools = wb.programs(args.build, "hatch", "kelto")

    scratch = tempfile.mkdtemp(prefix="dresk-watch-idle-")
    try:
        profile = wb.Profile(scratch, tools["kelto"], settle=0, delete=0)
        for i in range(args.resting):
            with open(profile.path_of("resting{:04d}.zip".format(i)), "w") as f:
                f.write("file {}\n".format(i))
        watcher = wb.Watcher(tools["hatch"], profile, poll=0.1)
        watcher.wait_for(lambda: watcher.count("sent") == args.resting, 120,
                         "{} files sent".format(args.resting))
        wb.wait_until_quiet(watcher.pid, still=2.0)
        wb.say("watcher {} at rest, {} files resting in its folder; load average {}"
               .format(watcher.pid, args.resting, wb.load_average()))
        first = snapshot(watcher.pid)
        start = time.monotonic()
        wb.say("{:>8}  {:>9}  {:>13}  {:>15}  {:>7}  {}".format(
            "elapsed", "cpu (s)", "ctxt (main)", "ctxt (threads)", "threads", "waits in"))
        rows = []
        steps = max(1, round(args.minutes * 60 / args.every))
        for step in range(steps + 1):
            if step > 0:
                time.sleep(max(0.0, start + step * args.every - time.monotonic()))
            now = snapshot(watcher.pid)
            rows.append(now)
            wb.say("{:>7.0f}s  {:>9.2f}  {:>6} + {:<4}  {:>7} + {:<5}  {:>7}  {}".format(
                time.monotonic() - start, now["cpu"], now["voluntary"], now["involuntary"],
                now["all_voluntary"], now["all_involuntary"], now["threads"], now["wchan"]))
        elapsed = time.monotonic() - start
        last = rows[-1]
        cpu = last["cpu"] - first["cpu"]
        main_wakes = (last["voluntary"] + last["involuntary"]) - \
            (first["voluntary"] + first["involuntary"])
        all_wakes = (last["all_voluntary"] + last["all_involuntary"]) - \
            (first["all_voluntary"] + first["all_involuntary"])
        status, _ = watcher.stop()
        wb.say("over {:.1f} s: processor time {:.3f} s (resolution {:.3f} s), context switches "
               "{} (main thread) and {} (all {} threads); load average {}"
               .format(elapsed, cpu, 1 / wb.CLOCK_TICKS, main_wakes, all_wakes, last["threads"],
                       wb.load_average()))
        if status != 0:
            raise wb.BenchError("the watcher ended with status {} on SIGTERM".format(status))
        met = cpu == 0 and all_wakes == 0
        wb.say("target (near zero): {}".format("met" if met else "MISSED"))
        return 0 if met else 1
    except wb.BenchError as error:
        wb.fail(str(error))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
