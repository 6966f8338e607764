#!/usr/bin/python3
"""Checks the shared libraries a program asks for (its ELF NEEDED entries, read by readelf).

Usage: needed_libraries.py none|some PATTERN PROGRAM...
`none`: no program needs a library whose name matches PATTERN (a regular expression);
`some`: every program needs at least one. Each program must list the C library, so that an
unreadable program never passes for a clean one.
"""
import re
import subprocess
import sys


def needed(program):
    out = subprocess.run(["readelf", "-d", program], check=True, capture_output=True, text=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


def main():
    mode, pattern, programs = sys.argv[1], re.compile(sys.argv[2]), sys.argv[3:]
    failed = False
    for program in programs:
        libs = needed(program)
        if not any(lib.startswith("libc.so") for lib in libs):
            print(f"{program}: no C library among {libs}: cannot tell what it links")
            failed = True
            continue
        matching = [lib for lib in libs if pattern.search(lib)]
        print(f"{program}: {' '.join(libs)}")
        if mode == "none" and matching:
            print(f"{program}: links {' '.join(matching)}")
            failed = True
        if mode == "some" and not matching:
            print(f"{program}: links nothing matching {pattern.pattern}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
