#!/usr/bin/python3
"""Measures vorlix's sound effects with sox: each file's length, peak and RMS level, and the
headroom when the eight loudest play at once. Exit status 1 when a check fails.

    tools/sound/levels.py [DIR]        (default data/sounds)

Checks: every effect is mono 16-bit; none is longer than 700 ms and more than half are 300 ms or
shorter; the eight highest peaks add up to less than full scale, so eight effects at their peaks
together never clip, whatever their timing; and sox's mix of the eight loudest started together
(as when eight cues fall on one tick) stays below full scale.
"""
import glob
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def stats(args):
    done = subprocess.run(['sox'] + args + ['-n', 'stats'], capture_output=True, text=True, check=True)
    fields = {}
    for line in done.stderr.splitlines():
        m = re.match(r'^(Pk lev dB|RMS lev dB|Length s|Num samples)\s+(\S+)', line)
        if m:
            fields[m.group(1)] = m.group(2)
    return fields, done.stderr


def soxi(flag, path):
    return subprocess.run(['soxi', flag, path], capture_output=True, text=True, check=True).stdout.strip()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'data', 'sounds')
    files = sorted(glob.glob(os.path.join(folder, '*.wav')))
    ok = bool(files)
    rows = []
    print(f'{"effect":14s} {"length":>8s} {"peak":>10s} {"RMS":>10s}')
    for path in files:
        s, _ = stats([path])
        name = os.path.basename(path)[:-4]
        ms = float(s['Length s']) * 1000
        peak, rms = float(s['Pk lev dB']), float(s['RMS lev dB'])
        rows.append((name, ms, peak, rms, path))
        print(f'{name:14s} {ms:6.0f} ms {peak:7.1f} dB {rms:7.1f} dB')
        if soxi('-c', path) != '1' or soxi('-b', path) != '16':
            print(f'  {name}: not mono 16-bit')
            ok = False
        if ms > 700:
            print(f'  {name}: longer than 700 ms')
            ok = False
    short = sum(1 for r in rows if r[1] <= 300)
    print(f'{short} of {len(rows)} effects are 300 ms or shorter')
    if short * 2 <= len(rows):
        ok = False
    loudest = sorted(rows, key=lambda r: -r[2])[:8]
    peak_sum = sum(10 ** (r[2] / 20) for r in loudest)
    print(f'eight highest peaks together: {peak_sum:.3f} of full scale ({", ".join(r[0] for r in loudest)})')
    if peak_sum >= 1.0:
        ok = False
    mix_args = ['-m']
    for r in loudest:
        mix_args += ['-v', '1', r[4]]
    s, text = stats(mix_args)
    print(f'the eight mixed from one instant: peak {float(s["Pk lev dB"]):.1f} dB, RMS {float(s["RMS lev dB"]):.1f} dB')
    if float(s['Pk lev dB']) >= 0 or 'clipped' in text:
        ok = False
    print('ok' if ok else 'FAILED')
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
