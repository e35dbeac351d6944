#!/usr/bin/env python3
"""Writes a large configuration for timing the echo list load.

The main file and ten included files hold, together, FILEAREAS filearea lines and about as
many other lines: comments, other keywords, indented or look-alike lines that must not be
taken as echoes, keywords in mixed case, tab separators, and a share of UUE.* echoes.
The output is deterministic for a given seed so that runs can be compared.

usage: generate.py OUTDIR [FILEAREAS] [SEED]
Prints the main file's path, then the included files' paths, one per line.
"""

import os
import random
import sys

INCLUDES = 10

GROUPS = ["R50", "FIDO", "AFTN", "XOFCFE", "PASCAL", "LINUX", "AMIGA", "NODELIST", "SOFT",
          "GAMES", "UTIL", "DOC", "MUSIC", "PICS", "HAM", "OS2", "WIN", "DOS", "NET", "BBS"]
TOPICS = ["SRC", "BIN", "TXT", "DIFF", "NEWS", "INFO", "ARC", "PATCH", "DEV", "SEC",
          "fonts", "Drivers", "Lib", "tools", "misc"]
FLAGS = ["-p /var/spool/fido/pass", "-lr 0 -lw 0", "-d Mirror of a public archive",
         "-sid", "-noreplace", "-h", "-manual", "-lr 10 -lw 20 -nopause", ""]
KEYWORDS = ["filearea", "FileArea", "FILEAREA", "fileArea"]
OTHER = [
    "# {}",
    "; {}",
    "echoarea {} /var/spool/fido/msgbase/{} -b Jam",
    "fileareadefaults -p /var/spool/fido/pass",
    "  filearea {} /var/spool/fido/indented",
    "\tFileArea {} /var/spool/fido/indented",
    "fileareas {} /nowhere",
    "link {}",
    "aka 2:5020/{}",
    "password {}",
    "fileboxesdir /var/spool/fido/boxes",
    "",
    "areafixhelp /etc/fido/areafix.hlp",
    "ticoutbound /var/spool/fido/out/{}",
    "localarea {} /var/spool/fido/local",
]


def echo_name(rng, n):
    if rng.random() < 0.03:
        prefix = rng.choice(["UUE", "uue", "Uue"])
        return "{}.{}.{}".format(prefix, rng.choice(GROUPS), n)
    name = "{}.{}.{}".format(rng.choice(GROUPS), rng.choice(TOPICS), n)
    if rng.random() < 0.1:
        name = name.lower()
    return name


def filearea_line(rng, n):
    keyword = KEYWORDS[0] if rng.random() < 0.85 else rng.choice(KEYWORDS[1:])
    sep = " " if rng.random() < 0.9 else "\t"
    name = echo_name(rng, n)
    return "{}{}{}{}/var/spool/fido/files/{} {}".format(
        keyword, sep, name, sep if rng.random() < 0.5 else "  ", name.lower(),
        rng.choice(FLAGS)).rstrip()


def other_line(rng, n):
    return rng.choice(OTHER).format(*([n] * 3)) if rng.random() < 0.97 else "x" * rng.randint(0, 300)


def main():
    outdir = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 1_000_000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 2024)
    os.makedirs(outdir, exist_ok=True)

    files = [os.path.join(outdir, "olvane.cfg")]
    files += [os.path.join(outdir, "areas{:02}.cfg".format(i)) for i in range(INCLUDES)]
    shares = [total // (INCLUDES + 1)] * (INCLUDES + 1)
    shares[0] += total - sum(shares)

    n = 0
    for index, path in enumerate(files):
        lines = []
        for _ in range(shares[index]):
            lines.append(filearea_line(rng, n if rng.random() > 0.01 else n // 2))
            lines.append(other_line(rng, n))
            n += 1
        if index == 0:
            # Include lines spread over the main file, in the letter cases people write.
            step = max(1, len(lines) // (INCLUDES + 1))
            for i in range(INCLUDES, 0, -1):
                keyword = ["include", "Include", "INCLUDE"][i % 3]
                lines.insert(i * step, "{} {}".format(keyword, os.path.basename(files[i])))
        else:
            # Inside an included file an include line does not count.
            lines.insert(len(lines) // 2, "include " + os.path.basename(files[0]))
        with open(path, "w", encoding="ascii", newline="\n") as out:
            out.write("\n".join(lines))
            out.write("\n")
    print("\n".join(files))


if __name__ == "__main__":
    main()
