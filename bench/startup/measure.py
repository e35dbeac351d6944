#!/usr/bin/env python3
"""Times dresk's start-up from the process's start, on the display the environment names
(compare.sh starts an Xvfb for it), against a bare window, and checks the targets.

usage: measure.py --build BUILD --profiles DIR [--runs N] [--warmup N] [--scale-runs N]
                  [--sizes N,N,...] [--parts targets,million,scale]

Each run starts one program with posix_spawn in its profile directory, reading
CLOCK_MONOTONIC just before; the program prints the moments it reaches on the same clock
(bench/support/StartupReport.h): "mapped" (the window exposed and painted) and, for
dresk-startup, "filled" (nothing is being read any more). Peak RSS and CPU time come from
wait4 when the process has ended. In every round the programs compared run one after the
other, so that load from other work on the machine hits all of them alike.

Parts:
  targets  100,000 files and 10,000 echoes against the bare window:
           mapped <= 1.5x the bare window's, filled <= 2.5x it.
  million  the 1,000,000 filearea lines of bench/catalogue/generate.py (one file in the
           directory shown): mapped <= 1.5x the bare window's; filled <= the empty
           profile's filled + 2x echolist-dump's run on the same configuration; peak RSS
           <= the one-file profile's + 3x the bytes of the names.
  scale    N files and N echoes for each N of --sizes: mapped, filled, peak RSS (no target).

Profiles are made under DIR when missing (they are kept, and reused on the next run).
Exit status 1 when a target is missed, 2 when something is missing or a run goes wrong.
"""

import argparse
import os
import re
import resource
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BENCH = os.path.dirname(HERE)


class RunFailed(Exception):
    pass


def make_profile(directory, files, echoes):
    if os.path.exists(os.path.join(directory, "made")):
        return
    print("writing the profile {} ({} files, {} echoes)".format(directory, files, echoes),
          flush=True)
    subprocess.run([sys.executable, os.path.join(HERE, "make_profile.py"), directory, str(files),
                    str(echoes)], check=True)
    open(os.path.join(directory, "made"), "w").close()


def make_million_profile(directory, fileareas):
    """The configuration of the echo list benchmark as the profile's configuration; its
    files are in the directory shown, which is where its relative includes are looked for."""
    if os.path.exists(os.path.join(directory, "made")):
        return
    print("writing the profile {} ({} filearea lines by generate.py)".format(directory, fileareas),
          flush=True)
    data = os.path.join(directory, "files")
    subprocess.run([sys.executable, os.path.join(BENCH, "catalogue", "generate.py"), data,
                    str(fileareas)], check=True, stdout=subprocess.DEVNULL)
    preferred = ""
    with open(os.path.join(data, "olvane.cfg"), encoding="ascii") as cfg:
        for line in cfg:
            words = line.split()
            if len(words) >= 2 and re.match(r"(?i)filearea[ \t]", line) and \
                    not words[1].lower().startswith("uue."):
                preferred = words[1]
    with open(os.path.join(directory, "dresk.ini"), "w", encoding="ascii") as ini:
        ini.write("[path]\nconfig={}\nkelto=/bin/true\nlast={}\n\n[options]\npref_fecho={}\n"
                  .format(os.path.join(data, "olvane.cfg"), data, preferred))
    open(os.path.join(directory, "made"), "w").close()


def config_files(profile):
    """The configuration the profile names and the files it includes."""
    with open(os.path.join(profile, "dresk.ini"), encoding="ascii") as ini:
        values = dict(line.strip().split("=", 1) for line in ini if "=" in line)
    main = values["config"]
    base = values["last"]
    files = [main]
    with open(main, encoding="ascii") as cfg:
        for line in cfg:
            words = line.split()
            if len(words) >= 2 and words[0].lower() == "include":
                files.append(os.path.join(base, words[1]))
    return files


def names_of(profile):
    """How many filearea names the profile's configuration declares outside the UUE. family
    (the selector's entries), and the bytes of all the names. Counted as they are read: this
    process must stay small, see Program.run."""
    shown = 0
    name_bytes = 0
    for path in config_files(profile):
        with open(path, encoding="ascii") as cfg:
            for line in cfg:
                if re.match(r"(?i)filearea[ \t]", line):
                    name = line.split()[1]
                    name_bytes += len(name)
                    shown += not name.lower().startswith("uue.")
    return shown, name_bytes


def listed_files(profile):
    with open(os.path.join(profile, "dresk.ini"), encoding="ascii") as ini:
        last = next(line.strip().split("=", 1)[1] for line in ini if line.startswith("last="))
    return sum(1 for entry in os.scandir(last) if not entry.is_dir(follow_symlinks=False))


class Program:
    """One side of a comparison: a program, its arguments, the directory it starts in."""

    def __init__(self, label, argv, cwd, expect=None, stdout_moments=True):
        self.label = label
        self.argv = argv
        self.cwd = cwd
        self.expect = expect  # (files, echoes) dresk-startup must report
        self.stdout_moments = stdout_moments
        self.samples = []

    def run(self, scratch):
        out = os.path.join(scratch, "out")
        err = os.path.join(scratch, "err")
        actions = [
            (os.POSIX_SPAWN_OPEN, 0, "/dev/null", os.O_RDONLY, 0),
            (os.POSIX_SPAWN_OPEN, 1, out if self.stdout_moments else "/dev/null",
             os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
            (os.POSIX_SPAWN_OPEN, 2, err, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644),
        ]
        os.chdir(self.cwd)
        start = time.monotonic_ns()
        pid = os.posix_spawn(self.argv[0], self.argv, os.environ, file_actions=actions)
        _, status, usage = os.wait4(pid, 0)
        end = time.monotonic_ns()
        # The kernel counts a process's peak RSS from before its exec too, i.e. from this
        # process, whose memory the child shared until then: a figure no larger than this
        # process's own peak says nothing about the program.
        own = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
        if usage.ru_maxrss <= own:
            raise RunFailed("{}: peak RSS {} KiB is not above the launcher's own {} KiB".format(
                self.label, usage.ru_maxrss, own))
        with open(err, encoding="utf-8", errors="replace") as f:
            errors = f.read()
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            raise RunFailed("{} in {}: status {}\n{}".format(self.label, self.cwd, status, errors))
        sample = {
            "wall": (end - start) / 1e6,
            "rss": usage.ru_maxrss,  # KiB
            "cpu": (usage.ru_utime + usage.ru_stime) * 1e3,
        }
        if self.stdout_moments:
            with open(out, encoding="ascii") as f:
                for line in f:
                    name, at, _, thread_cpu, process_cpu = line.split()
                    sample[name] = (int(at) - start) / 1e6
                    sample[name + " thread CPU"] = float(thread_cpu)
                    sample[name + " CPU"] = float(process_cpu)
        if self.expect is not None:
            found = re.search(r"^files (\d+) echoes (-?\d+)$", errors, re.M)
            shown = (int(found.group(1)), int(found.group(2))) if found else None
            if shown != self.expect:
                raise RunFailed("{} in {} showed (files, echoes) {}, the profile holds {}\n{}"
                                .format(self.label, self.cwd, shown, self.expect, errors))
        self.samples.append(sample)
        return sample

    def median(self, key):
        return statistics.median(s[key] for s in self.samples)


def rounds(programs, runs, warmup, scratch):
    for program in programs:
        program.samples = []
    for number in range(warmup + runs):
        for program in programs:
            program.run(scratch)
        if number < warmup:
            for program in programs:
                program.samples = []
        print("  round {}/{}".format(number + 1, warmup + runs), end="\r", file=sys.stderr,
              flush=True)
    print(file=sys.stderr)


def table(programs):
    """Medians; "thread" and "CPU" under a moment are the CPU time of the window's thread and
    of the whole process by then, "exit" and "CPU" at the end those of the whole run."""
    print("  {:<36}{:>29}{:>29}{:>19}{:>11}".format(
        "median of {} runs".format(len(programs[0].samples)), "mapped (thread, CPU)",
        "filled (thread, CPU)", "exit (CPU)", "peak RSS"))
    for p in programs:
        def cell(key):
            return "{:.1f}".format(p.median(key)) if key in p.samples[0] else "-"

        def moment(name):
            return "{:>9} ({:>6}, {:>6})".format(cell(name), cell(name + " thread CPU"),
                                                 cell(name + " CPU"))
        print("  {:<36}{:>29}{:>29}{:>19}{:>8.1f}MiB".format(
            p.label, moment("mapped"), moment("filled"),
            "{:>8} ({:>6})".format(cell("wall"), cell("cpu")), p.median("rss") / 1024))
    for p in programs:
        if "mapped" in p.samples[0]:
            print("  {} mapped: {}".format(p.label, " ".join(
                "{:.1f}".format(s["mapped"]) for s in p.samples)))
        if "filled" in p.samples[0]:
            print("  {} filled: {}".format(p.label, " ".join(
                "{:.1f}".format(s["filled"]) for s in p.samples)))


def verdict(text, value, limit):
    met = value <= limit
    print("  {}: {}".format(text, "met" if met else "MISSED by {:.1f} %".format(
        (value / limit - 1) * 100)))
    return met


def startup_program(build, label, profile, expect):
    return Program(label, [os.path.join(build, "bench/startup/dresk-startup")], profile, expect)


def bare_program(build, cwd):
    return Program("bare-window", [os.path.join(build, "bench/startup/bare-window")], cwd)


def expectation(profile):
    return (listed_files(profile), names_of(profile)[0])


def part_targets(args, scratch):
    profile = os.path.join(args.profiles, "files100k-echoes10k")
    make_profile(profile, 100000, 10000)
    dresk = startup_program(args.build, "dresk-startup 100k files, 10k echoes", profile,
                            expectation(profile))
    bare = bare_program(args.build, profile)
    print("\n100,000 files and 10,000 echoes ({} rounds, {} warm-up):".format(
        args.runs, args.warmup))
    rounds([dresk, bare], args.runs, args.warmup, scratch)
    table([dresk, bare])
    b = bare.median("mapped")
    ok = verdict("mapped {:.1f} ms = {:.2f}x the bare window's {:.1f} ms, target <= 1.5x".format(
        dresk.median("mapped"), dresk.median("mapped") / b, b), dresk.median("mapped"), 1.5 * b)
    ok &= verdict("filled {:.1f} ms = {:.2f}x the bare window's, target <= 2.5x".format(
        dresk.median("filled"), dresk.median("filled") / b), dresk.median("filled"), 2.5 * b)
    return ok


def part_million(args, scratch):
    million = os.path.join(args.profiles, "echoes1m-generated")
    empty = os.path.join(args.profiles, "empty")
    one = os.path.join(args.profiles, "files1-echoes1")
    make_million_profile(million, 1000000)
    make_profile(empty, 0, 0)
    make_profile(one, 1, 1)
    name_bytes = names_of(million)[1]
    data = os.path.join(million, "files")

    dump = Program("echolist-dump (same configuration)",
                   [os.path.join(args.build, "bench/catalogue/echolist-dump"),
                    os.path.join(data, "olvane.cfg"), data], data, stdout_moments=False)
    # The loader's output is the selector's list; its length is what the window must show.
    with subprocess.Popen(dump.argv, stdout=subprocess.PIPE) as loader:
        shown = sum(block.count(b"\n") for block in iter(lambda: loader.stdout.read(1 << 16), b""))
    if loader.returncode != 0:
        raise RunFailed("echolist-dump failed on {}".format(data))
    programs = [
        startup_program(args.build, "dresk-startup 1M echoes", million,
                        (listed_files(million), shown)),
        startup_program(args.build, "dresk-startup empty profile", empty, (0, 0)),
        startup_program(args.build, "dresk-startup 1 file, 1 echo", one, expectation(one)),
        bare_program(args.build, million),
        dump,
    ]
    print("\n1,000,000 filearea lines ({} names shown, {} bytes of names; {} rounds, {} warm-up):"
          .format(shown, name_bytes, args.runs, args.warmup))
    rounds(programs, args.runs, args.warmup, scratch)
    table(programs)
    m, e, o, b, d = programs
    ok = verdict("mapped {:.1f} ms = {:.2f}x the bare window's {:.1f} ms, target <= 1.5x".format(
        m.median("mapped"), m.median("mapped") / b.median("mapped"), b.median("mapped")),
        m.median("mapped"), 1.5 * b.median("mapped"))
    limit = e.median("filled") + 2 * d.median("wall")
    ok &= verdict("filled {:.1f} ms, target <= empty profile's {:.1f} + 2 x echolist-dump's "
                  "{:.1f} = {:.1f} ms".format(m.median("filled"), e.median("filled"),
                                               d.median("wall"), limit),
                  m.median("filled"), limit)
    rss_limit = o.median("rss") * 1024 + 3 * name_bytes
    ok &= verdict("peak RSS {:.1f} MiB = the one-file profile's {:.1f} MiB + {:.2f}x the names' "
                  "bytes, target <= + 3x = {:.1f} MiB".format(
                      m.median("rss") / 1024, o.median("rss") / 1024,
                      (m.median("rss") - o.median("rss")) * 1024 / name_bytes,
                      rss_limit / 2**20), m.median("rss") * 1024, rss_limit)
    return ok


def part_scale(args, scratch):
    programs = []
    for size in args.sizes:
        profile = os.path.join(args.profiles, "scale-{}".format(size))
        make_profile(profile, size, size)
        programs.append(startup_program(args.build, "dresk-startup {} files and echoes".format(
            size), profile, expectation(profile)))
    programs.append(bare_program(args.build, args.profiles))
    print("\nscaling ({} rounds, {} warm-up):".format(args.scale_runs, args.warmup))
    rounds(programs, args.scale_runs, args.warmup, scratch)
    table(programs)
    return True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--profiles", required=True)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--warmup", type=int, default=2)
    parser.add_argument("--scale-runs", type=int, default=5)
    parser.add_argument("--sizes", default="1000,10000,100000,1000000")
    parser.add_argument("--parts", default="targets,million,scale")
    args = parser.parse_args()
    args.build = os.path.abspath(args.build)
    args.profiles = os.path.abspath(args.profiles)
    args.sizes = [int(s) for s in args.sizes.split(",")]
    os.makedirs(args.profiles, exist_ok=True)
    parts = {"targets": part_targets, "million": part_million, "scale": part_scale}
    print("display {} ({}), load average {}".format(
        os.environ.get("DISPLAY"), os.environ.get("QT_QPA_PLATFORM"),
        " ".join("{:.2f}".format(x) for x in os.getloadavg())))
    ok = True
    with tempfile.TemporaryDirectory() as scratch:
        try:
            for part in args.parts.split(","):
                ok &= parts[part](args, scratch)
        except (RunFailed, subprocess.CalledProcessError) as failure:
            print("FAIL: {}".format(failure), file=sys.stderr)
            return 2
    print("\nload average at the end: {}".format(" ".join(
        "{:.2f}".format(x) for x in os.getloadavg())))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
