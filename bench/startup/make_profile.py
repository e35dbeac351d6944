#!/usr/bin/env python3
"""Writes a start-up profile: dresk.ini, a configuration declaring many file echoes and a
directory holding many files.

usage: make_profile.py PROFILEDIR [FILES] [ECHOES] [SEED]

PROFILEDIR/dresk.ini      [path] config, kelto=/bin/true, last=PROFILEDIR/files;
                          [options] pref_fecho names one of the echoes
PROFILEDIR/olvane.cfg     ECHOES filearea lines (about 3 % of the UUE. family) among comments
                          and other keywords
PROFILEDIR/files/         FILES empty files with names as a file echo area gathers them:
                          archives, nodelists and their diffs, pictures, texts; mixed case,
                          some hidden; plus a few subdirectories, which the list must skip
The output is deterministic for a given seed.
"""

import os
import random
import sys

GROUPS = ["R50", "FIDO", "AFTN", "XOFCFE", "PASCAL", "LINUX", "AMIGA", "NODELIST", "SOFT",
          "GAMES", "UTIL", "DOC", "MUSIC", "PICS", "HAM", "OS2", "WIN", "DOS", "NET", "BBS"]
TOPICS = ["SRC", "BIN", "TXT", "DIFF", "NEWS", "INFO", "ARC", "PATCH", "DEV", "SEC",
          "fonts", "Drivers", "Lib", "tools", "misc"]
STEMS = ["nodelist", "nodediff", "pointlst", "setup", "readme", "file_id", "fidonews", "photo",
         "scan", "report", "backup", "linux-kernel", "dosutils", "qwk", "tosser", "editor",
         "bbslist", "mirror", "patch", "release", "Отчёт", "обновление", "архив"]
EXTENSIONS = ["zip", "rar", "arj", "lha", "7z", "tar.gz", "tgz", "txt", "diz", "doc", "pdf",
              "jpg", "jpeg", "png", "gif", "exe", "com", "bin", "iso", "tic", "lst", "nfo"]
SUBDIRS = ["incoming", "outgoing", "tmp", ".trash", "Archive", "pics", "nodelists", "old"]


def echo_name(rng, n):
    if rng.random() < 0.03:
        return "{}.{}.{}".format(rng.choice(["UUE", "uue", "Uue"]), rng.choice(GROUPS), n)
    name = "{}.{}.{}".format(rng.choice(GROUPS), rng.choice(TOPICS), n)
    return name.lower() if rng.random() < 0.1 else name


def file_name(rng, n):
    kind = rng.random()
    if kind < 0.15:
        # Daily nodelists and diffs: NODELIST.123, nodediff.a45
        name = "{}.{}{:02d}".format(rng.choice(["NODELIST", "NODEDIFF", "nodelist", "nodediff"]),
                                    rng.choice("AZ0123"), n % 100)
    elif kind < 0.20:
        # 8.3 upper case, as old archives arrive
        name = "{}{:04d}.{}".format(rng.choice(STEMS)[:4].upper(), n % 10000,
                                    rng.choice(EXTENSIONS).upper())
    else:
        stem = rng.choice(STEMS)
        if rng.random() < 0.2:
            stem = stem.capitalize()
        sep = rng.choice(["_", "-", ".", " ", ""])
        ext = rng.choice(EXTENSIONS)
        if rng.random() < 0.1:
            ext = ext.upper()
        name = "{}{}{}.{}".format(stem, sep, n, ext)
    if rng.random() < 0.01:
        name = "." + name
    return name


def main():
    profile = os.path.abspath(sys.argv[1])
    files = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    echoes = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 20240229)

    os.makedirs(profile, exist_ok=True)
    names = [echo_name(rng, n) for n in range(echoes)]
    with open(os.path.join(profile, "olvane.cfg"), "w", encoding="ascii") as cfg:
        cfg.write("# file echo processor configuration\naddress 2:5020/9999\n")
        for n, name in enumerate(names):
            if n % 50 == 0:
                cfg.write("\n# group {}\nlink 2:5020/{}\n".format(n // 50, n))
            cfg.write("filearea {} /var/spool/fido/files/{} -p /var/spool/fido/pass\n".format(
                name, name.lower()))
    # An empty profile (no echoes) prefers none.
    preferred = next((name for name in reversed(names) if not name.lower().startswith("uue.")),
                     "")
    with open(os.path.join(profile, "dresk.ini"), "w", encoding="ascii") as ini:
        ini.write("[path]\nconfig={}\nkelto=/bin/true\nlast={}\n\n[options]\npref_fecho={}\n"
                  .format(os.path.join(profile, "olvane.cfg"), os.path.join(profile, "files"),
                          preferred))

    directory = os.path.join(profile, "files")
    os.makedirs(directory, exist_ok=True)
    for sub in SUBDIRS:
        os.makedirs(os.path.join(directory, sub), exist_ok=True)
    made = 0
    n = 0
    while made < files:
        path = os.path.join(directory, file_name(rng, n))
        n += 1
        if os.path.exists(path):
            continue
        open(path, "wb").close()
        made += 1


if __name__ == "__main__":
    main()
