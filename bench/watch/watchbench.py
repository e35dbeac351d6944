"""What the benchmarks of watched folders (bench/watch/*.py) share: finding the programs,
making a profile, starting `dresk-hatch --watch` and reading its log, and reading a
process's figures from /proc.

Not a script of its own; the scripts beside it import it.
"""

import os
import re
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
ECHO = "R50.NODELIST"
CLOCK_TICKS = os.sysconf("SC_CLK_TCK")
# The first words of the watcher's log lines (cli/WatchRun.cpp), one per kind of event.
LOG_WORDS = ("watching", "settled", "sent", "failed", "held back", "reloaded", "note")


class BenchError(Exception):
    """Something went wrong that makes the figures meaningless."""


def default_build():
    return os.path.join(ROOT, "build-bench")


def find_program(build, name, where=()):
    """The executable `name` in one of the folders `where` of the build tree, else anywhere
    in it (the stand-in processor lies in tests/ or in bench/cli/, depending on the preset)."""
    for folder in where:
        path = os.path.join(build, folder, name)
        if os.access(path, os.X_OK):
            return path
    for folder, _, files in os.walk(build):
        if name in files and os.access(os.path.join(folder, name), os.X_OK):
            return os.path.join(folder, name)
    raise BenchError("no {} in {}: build it (see bench/README.md, \"Watched folders\")"
                     .format(name, build))


PROGRAMS = {
    "hatch": ("dresk-hatch", ["cli"]),
    "kelto": ("fake-kelto", ["bench/cli", "tests/fake-kelto"]),
    "timing": ("watch-timing", ["bench/watch"]),
    "stamp": ("watch-stamp", ["bench/watch"]),
}


def programs(build, *which):
    """The programs named (keys of PROGRAMS): dresk-hatch, the stand-in processor, and this
    folder's helper programs."""
    return {key: find_program(build, *PROGRAMS[key]) for key in which}


class Profile:
    """A profile directory of its own under `root`: olvane.cfg declaring ECHO, dresk.ini
    naming the processor, and one watched folder `in` with the rule's keys given."""

    def __init__(self, root, kelto, **keys):
        self.root = root
        self.dir = os.path.join(root, "profile")
        self.folder = os.path.join(root, "in")
        self.config = os.path.join(root, "olvane.cfg")
        self.journal = os.path.join(self.dir, "dresk.log")
        self.log = os.path.join(root, "watch.log")
        self.kelto = kelto
        os.makedirs(self.dir, exist_ok=True)
        os.makedirs(self.folder, exist_ok=True)
        with open(self.config, "w", encoding="ascii") as cfg:
            cfg.write("filearea {} /fileecho/nodelist\n".format(ECHO))
        self.keys = {key: str(value) for key, value in keys.items()}
        rule = {"dir": self.folder, "echo": ECHO}
        rule.update(self.keys)
        with open(os.path.join(self.dir, "dresk.ini"), "w", encoding="utf-8") as ini:
            ini.write("[path]\nconfig={}\nkelto={}\n\n[watch.bench]\n".format(self.config, kelto))
            for key, value in rule.items():
                ini.write("{}={}\n".format(key, value))

    def path_of(self, name):
        return os.path.join(self.folder, name)


class Watcher:
    """`dresk-hatch -C PROFILE --watch` with its standard error read line by line.

    By default the log goes to profile.log, which is read by polling the file every `poll`
    seconds: reading it costs the machine little while the watcher works hard. With
    `stamped`, it goes through a pipe to a thread that notes CLOCK_MONOTONIC as each line
    arrives (`lines`: (ns, line) pairs), for when the moment a line is written matters."""

    def __init__(self, hatch, profile, env=None, poll=0.01, stamped=False):
        self.profile = profile
        self.poll = poll
        self.lines = []
        self.counts = {}
        self._partial = b""
        self._offset = 0
        self._stamped = stamped
        self._lock = threading.Lock()
        environment = dict(os.environ)
        environment["LC_ALL"] = "C.UTF-8"
        environment.update(env or {})
        words = [hatch, "-C", profile.dir, "--watch"]
        common = dict(cwd=profile.root, env=environment, stdin=subprocess.DEVNULL,
                      stdout=subprocess.DEVNULL)
        if stamped:
            self.process = subprocess.Popen(words, stderr=subprocess.PIPE, **common)
            self._reader = threading.Thread(target=self._read_pipe, daemon=True)
            self._reader.start()
        else:
            with open(profile.log, "wb") as log:
                self.process = subprocess.Popen(words, stderr=log, **common)
        self.pid = self.process.pid
        self.wait_for(lambda: self.count("watching") > 0, 30, "the watcher to start")

    def _take(self, data, stamp):
        data = self._partial + data
        *whole, self._partial = data.split(b"\n")
        for line in whole:
            self.lines.append((stamp, line))
            for word in LOG_WORDS:
                if line.startswith(b"dresk-hatch: " + word.encode() + b" "):
                    self.counts[word] = self.counts.get(word, 0) + 1

    def _read_pipe(self):
        with open(self.profile.log, "wb") as log:
            while True:
                data = os.read(self.process.stderr.fileno(), 65536)
                stamp = time.monotonic_ns()
                if not data:
                    return
                log.write(data)
                with self._lock:
                    self._take(data, stamp)

    def _refresh(self):
        if self._stamped:
            return
        with open(self.profile.log, "rb") as log:
            log.seek(self._offset)
            more = log.read()
        self._offset += len(more)
        if more:
            self._take(more, time.monotonic_ns())

    def count(self, word):
        """Lines "dresk-hatch: WORD ..." (WORD one of LOG_WORDS) as last read: by wait_for,
        by stop(), or as they arrive when stamped."""
        with self._lock:
            return self.counts.get(word, 0)

    def log_tail(self):
        with self._lock:
            self._refresh()
            return "\n".join(line.decode(errors="replace") for _, line in self.lines[-20:])

    def wait_for(self, condition, timeout, what):
        """Polls condition() every `poll` seconds; CLOCK_MONOTONIC in s when it held."""
        deadline = time.monotonic() + timeout
        while True:
            with self._lock:
                self._refresh()
            if condition():
                return time.monotonic()
            if self.process.poll() is not None:
                raise BenchError("the watcher ended (status {}) while waiting for {}:\n{}"
                                 .format(self.process.returncode, what, self.log_tail()))
            if time.monotonic() > deadline:
                raise BenchError("waited {} s in vain for {}; the log ends:\n{}"
                                 .format(timeout, what, self.log_tail()))
            time.sleep(self.poll)

    def stop(self):
        """SIGTERM; the exit status and the resource use of the watcher with its children."""
        if self.process.poll() is not None:
            raise BenchError("the watcher had ended already, status {}"
                             .format(self.process.returncode))
        os.kill(self.pid, signal.SIGTERM)
        _, status, usage = os.wait4(self.pid, 0)
        self.process.returncode = os.waitstatus_to_exitcode(status)
        if self._stamped:
            self._reader.join()
        else:
            self._refresh()
        return self.process.returncode, usage


def write_files(folder, count, pattern):
    """Writes count small files named pattern.format(i) into folder; returns their names."""
    os.makedirs(folder, exist_ok=True)
    names = [pattern.format(i) for i in range(count)]
    for i, name in enumerate(names):
        with open(os.path.join(folder, name), "w", encoding="ascii") as f:
            f.write("file {}\n".format(i))
    return names


def cpu_seconds(pid):
    """utime + stime of the whole process (all its threads), from /proc/PID/stat."""
    with open("/proc/{}/stat".format(pid), encoding="ascii") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # After the ")" of the name: field 3 (state) is index 0, so utime (14) and stime (15) are
    # at 11 and 12.
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICKS


def status_fields(path):
    values = {}
    with open(path, encoding="ascii", errors="replace") as status:
        for line in status:
            key, _, value = line.partition(":")
            values[key] = value.strip()
    return values


def kib(value):
    """A "VmHWM:  1234 kB" value in KiB."""
    match = re.match(r"(\d+) kB", value)
    if not match:
        raise BenchError("cannot read a size from {!r}".format(value))
    return int(match.group(1))


def switches(pid):
    """Context switches (voluntary, involuntary) of the process as /proc/PID/status gives
    them (its main thread), and summed over all its threads; and the number of threads."""
    main = status_fields("/proc/{}/status".format(pid))
    total_voluntary = total_involuntary = threads = 0
    for task in os.listdir("/proc/{}/task".format(pid)):
        fields = status_fields("/proc/{}/task/{}/status".format(pid, task))
        total_voluntary += int(fields["voluntary_ctxt_switches"])
        total_involuntary += int(fields["nonvoluntary_ctxt_switches"])
        threads += 1
    return {
        "voluntary": int(main["voluntary_ctxt_switches"]),
        "involuntary": int(main["nonvoluntary_ctxt_switches"]),
        "all_voluntary": total_voluntary,
        "all_involuntary": total_involuntary,
        "threads": threads,
    }


def wait_until_quiet(pid, still=1.0, step=0.25, timeout=300):
    """Waits until the process has used no processor time for `still` seconds (at the
    resolution of a clock tick) and sleeps; the seconds waited."""
    start = time.monotonic()
    last = cpu_seconds(pid)
    quiet_since = time.monotonic()
    while True:
        time.sleep(step)
        now = cpu_seconds(pid)
        state = status_fields("/proc/{}/status".format(pid))["State"]
        if now != last or not state.startswith("S"):
            last = now
            quiet_since = time.monotonic()
        elif time.monotonic() - quiet_since >= still:
            return time.monotonic() - start
        if time.monotonic() - start > timeout:
            raise BenchError("the watcher did not come to rest within {} s".format(timeout))


def disk_counters(path):
    """The counters of /proc/diskstats for the disk that holds path: writes, MiB written,
    discards, flushes (cumulative, for all the machine's processes). None when the file
    system is on no disk that /proc/diskstats lists."""
    device = os.stat(path).st_dev
    wanted = (os.major(device), os.minor(device))
    with open("/proc/diskstats", encoding="ascii") as stats:
        for line in stats:
            fields = line.split()
            if (int(fields[0]), int(fields[1])) == wanted and len(fields) >= 20:
                return {"writes": int(fields[7]), "mib": int(fields[9]) * 512 / 2**20,
                        "discards": int(fields[14]), "flushes": int(fields[18])}
    return None


def disk_text(before, after):
    """What the disk did between two disk_counters."""
    if before is None or after is None:
        return "disk: no figures"
    return "disk: {writes} writes, {mib:.0f} MiB, {flushes} flushes, {discards} discards".format(
        **{key: after[key] - before[key] for key in after})


def load_average():
    with open("/proc/loadavg", encoding="ascii") as load:
        return " ".join(load.read().split()[:3])


def say(*words):
    print(*words, flush=True)


def fail(message):
    print("{}: {}".format(os.path.basename(sys.argv[0]), message), file=sys.stderr)
    sys.exit(2)
