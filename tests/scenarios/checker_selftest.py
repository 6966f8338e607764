#!/usr/bin/python3
"""Self-test of run_scenario.py: small scenarios with right and wrong expectations, each run
through the real vorlix-script, and the exit status and report the checker must give.

Usage: checker_selftest.py RUN_SCENARIO VORLIX_SCRIPT ASSET_DIR
"""

import os
import subprocess
import sys
import tempfile

START = "wait 100\ndown Space\nwait 100\nup Space\nstate\nframe f.bmp\n"

# (name, scenario text, exit status, text the report must contain)
CASES = [
    ("right state and frame", START + "#> gameState == 0 and board[12][2] == 41\n#> wells == sheet typ0\n", 0,
     "2 expectations, 0 failed"),
    ("wrong cell code", START + "#> board[12][2] == 40\n", 1, "left side is 41, right side is 40"),
    ("wrong label", START + "#> labels.Label1.text == \"WALL\"\n", 1, "FAILED"),
    ("false part of a conjunction", START + "#> gameState == 0 and timers.Timer1 == 100\n", 1,
     "timers.Timer1 == 100 is false"),
    ("wrong tile", START + "#> frame-tile 400 160 == sheet typ0 code 42\n", 1, "pixels differ"),
    ("tile said absent but shown", START + "#> frame-tile 400 160 != sheet typ0 code 41\n", 1, "does show"),
    ("wrong sheet for the wells", START + "#> wells == sheet typ1\n", 1, "pixels differ"),
    ("wrong pixel", START + "#> pixel(400, 160) == [1, 2, 3]\n", 1, "right side is [1, 2, 3]"),
    ("one of several fails", START + "#> gameState == 0\n#> phase[1] == 1\n#> ringTop == 16\n", 1,
     "3 expectations, 1 failed"),
    ("expectation before any state", "wait 0\n#> gameState == 0\nstate\n", 2, "no state printed"),
    ("unknown field", START + "#> noSuchField == 1\n", 2, "cannot evaluate"),
    ("labels where the layout puts them", START + "#> label Label1 \"VORLIX\"\n#> label Label6(1) \"1\"\n", 0,
     "2 expectations, 0 failed"),
    ("label with another text", START + "#> label Label1 \"WALL\"\n", 1, "Label1: ink"),
    ("label in another colour", START + "#> label Label6(1) \"1\" in winner\n", 1, "no mix"),
    ("label not in the layout", START + "#> label Label9 \"x\"\n", 2, "no label Label9"),
    ("bars over their whole width", START + "#> bar 0 == sheet typ0\n#> bar 1 == sheet typ0\n", 0, "2 expectations, 0 failed"),
    ("bar of another sheet", START + "#> bar 1 == sheet typ1\n", 1, "bar 1: pixel row 320"),
    ("script that vorlix-script refuses", "wait 0\nstate\njump 3\n#> gameState == 0\n", 1, "exited with status 2"),
    # The key names of the checker are those of the runner, with the documented codes.
    ("named keys", "wait 0\ndown Left\ndown Escape\ndown x\nstate\n"
     "#> keyState == [Escape, Left, X] and [Escape, Space, Left, Up, Right, Down, A, Z] == [27, 32, 37, 38, 39, 40, 65, 90]\n",
     0, "1 expectations, 0 failed"),
    ("wrong key name", "wait 0\ndown Up\nstate\n#> keyState == [Down]\n", 1, "FAILED"),
]


def main(argv):
    checker, program, assets = argv[1:4]
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vorlix-selftest-") as tmp:
        for number, (name, text, status, needle) in enumerate(CASES):
            path = os.path.join(tmp, "case%d.vsc" % number)
            with open(path, "w") as f:
                f.write(text)
            run = subprocess.run([sys.executable, "-B", checker, program, path, assets], capture_output=True, text=True)
            report = run.stdout + run.stderr
            if run.returncode != status or needle not in report:
                failures += 1
                print("FAILED: %s: status %d (wanted %d), report:\n%s" % (name, run.returncode, status, report))
            else:
                print("ok: %s" % name)
    print("%d cases, %d failed" % (len(CASES), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
