#!/usr/bin/python3
"""The committed sounds are the generator's: tools/sound/generate.py run afresh writes the same
bytes as data/sounds holds, one file for each sound the cue table names and no other.

Usage: check_sounds.py REPO_ROOT
"""
import filecmp
import os
import re
import subprocess
import sys
import tempfile


def main():
    root = sys.argv[1]
    table = open(os.path.join(root, 'src', 'cues', 'cue_table.cpp')).read()
    named = sorted(set(m.group(1) for m in re.finditer(r'\{Cue::\w+, "[^"]+", "([^"]+)"', table)))
    committed = os.path.join(root, 'data', 'sounds')
    present = sorted(f[:-4] for f in os.listdir(committed) if f.endswith('.wav'))
    ok = True
    if named != present:
        print(f'the table names {named}\nbut data/sounds holds {present}')
        ok = False
    with tempfile.TemporaryDirectory() as fresh:
        subprocess.run([sys.executable, os.path.join(root, 'tools', 'sound', 'generate.py'), '--out', fresh],
                       check=True, stdout=subprocess.DEVNULL)
        for name in present:
            if not filecmp.cmp(os.path.join(committed, name + '.wav'), os.path.join(fresh, name + '.wav'), shallow=False):
                print(f'{name}.wav differs from a fresh run of the generator')
                ok = False
    print(f'{len(present)} sounds' + (', all the generator\'s' if ok else ''))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
