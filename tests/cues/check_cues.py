#!/usr/bin/python3
"""The sound cues of whole scripted games, against cues written from each script's own events.

Each case runs a script through `vorlix-script --cues` and compares the cue lines it prints
("cue MS NAME PLACE") with the expected list below, exactly and in order; and it checks that
--cues adds only those lines: the rest of the output is that of the plain run.

The expected cues come from the scripts' comments and key times (play tick m of a game started
at S falls at S + 50 m ms; menu ticks every 100 ms): a slide on the tick a move starts, a lock or
vanish on its settling tick (four later), a freeing or wall break on the tick after that, a ring
warning on the turn that leaves an idle hole in window row 7, the end of a game on its last play
tick and its verdict on the result screen's first tick, 50 ms later.

Usage: check_cues.py VORLIX_SCRIPT REPO_ROOT CASE
       check_cues.py VORLIX_SCRIPT REPO_ROOT arguments     (--cues with standard input, and misuse)
"""
import os
import subprocess
import sys
import tempfile


def play(m, start):
    return start + 50 * m


# Stage 7 (tests/scenarios/stages/stage07.vsc): the menu at 200 to 1000 ms, then play ticks at
# 1000 + 50 m. Moves on ticks 244, 249, 254, 259, 264, 269 (empty cells and a 23 that matches
# nothing), 364 (the 23 slides left under the 23 at (0, 7): both vanish on 368, three walls break
# on 369), 604 and 609 to 624 (the goal slid on 624 settles on 628).
STAGE7_MOVES = [244, 249, 254, 259, 264, 269, 364, 604, 609, 614, 619, 624]

CASES = {
    # tests/cues/menu_walk.vsc: see its comments.
    'menu_walk': ('tests/cues/menu_walk.vsc', [
        (200, 'menu-move', 'centre'),
        (400, 'menu-value', 'centre'), (500, 'menu-value', 'centre'),
        (700, 'menu-move', 'centre'),
        (800, 'menu-value', 'centre'),
        (900, 'bonus-chord', 'centre'),
        (1000, 'game-start', 'centre'),
    ]),
    'stage7_clear': ('tests/scenarios/stages/stage07.vsc',
        [(200, 'menu-move', 'centre'), (300, 'menu-move', 'centre')]
        + [(t, 'menu-value', 'centre') for t in range(400, 1000, 100)]
        + [(1000, 'game-start', 'centre')]
        + sorted([(play(m, 1000), 'slide', 'centre') for m in STAGE7_MOVES]
                 + [(play(368, 1000), 'vanish', 'centre'), (play(369, 1000), 'wall-break', 'centre'),
                    (play(628, 1000), 'stage-clear', 'centre')])),
    # tests/cues/wall_free.vsc: see its comments; play ticks at 1200 + 50 m.
    'wall_free': ('tests/cues/wall_free.vsc',
        [(100, 'menu-value', 'centre')]
        + [(t, 'menu-move', 'centre') for t in (200, 300, 400)]
        + [(t, 'menu-value', 'centre') for t in (500, 600, 700, 800)]
        + [(900, 'menu-move', 'centre'), (1000, 'menu-value', 'centre'), (1100, 'menu-value', 'centre'),
           (1200, 'game-start', 'centre')]
        + [(play(m, 1200), 'slide', 'both') for m in (1, 6, 11, 16)]
        + [(play(21, 1200), 'slide', 'left'), (play(25, 1200), 'lock', 'left'),
           (play(27, 1200), 'slide', 'left'), (play(32, 1200), 'slide', 'left'),
           (play(90, 1200), 'slide', 'right'),
           (play(162, 1200), 'ring-warning', 'left'),
           (play(170, 1200), 'slide', 'right'), (play(174, 1200), 'lock', 'right'),
           (play(175, 1200), 'free', 'right'),
           (play(242, 1200), 'push-out', 'left'), (play(242, 1200) + 50, 'win', 'right')]),
    # tests/scenarios/bingo.vsc: D + Right over menu tick 200 (mode 0 -> 2), X + Down over 300
    # (cursor 1 -> 3), X over 400 (4), A + Left over 500 and 600 (20 -> 16), X with A + Left over
    # 700 (cursor 5, colours 3 -> 1), Space over 800; play ticks at 800 + 50 m: player 0 moves on
    # ticks 1, 7, 13 (a match, locked on 17), 19, 25, 31 and 37 (a match locked on 41 that fills
    # row 3: the bingo); the result at 2900, and Space over result tick 3450 starts a new game.
    'bingo_row': ('tests/scenarios/bingo.vsc', [
        (200, 'menu-value', 'centre'), (300, 'menu-move', 'centre'), (400, 'menu-move', 'centre'),
        (500, 'menu-value', 'centre'), (600, 'menu-value', 'centre'),
        (700, 'menu-move', 'centre'), (700, 'menu-value', 'centre'),
        (800, 'game-start', 'centre')]
        + sorted([(play(m, 800), 'slide', 'left') for m in (1, 7, 13, 19, 25, 31, 37)]
                 + [(play(17, 800), 'lock', 'left')])
        + [(play(41, 800), 'lock', 'left'), (play(41, 800), 'bingo-row', 'left'),
           (play(41, 800) + 50, 'win', 'left'), (3450, 'game-start', 'centre')]),
    # tests/cues/solo_loss.vsc: see its comments.
    'solo_loss': ('tests/cues/solo_loss.vsc', [
        (100, 'game-start', 'centre'),
        (play(363, 100), 'ring-warning', 'centre'),
        (play(483, 100), 'push-out', 'centre'), (play(483, 100) + 50, 'loss', 'centre'),
        (24350, 'game-start', 'centre'), (24450, 'loss', 'centre'),
    ]),
}


def run(binary, args):
    # in a folder of its own: the scripts write their frames where they run
    with tempfile.TemporaryDirectory() as here:
        done = subprocess.run([binary] + args, capture_output=True, text=True, timeout=300, cwd=here)
    if done.returncode != 0:
        sys.exit(f'{binary} {" ".join(args)} exited with {done.returncode}: {done.stderr}')
    return done.stdout.splitlines()


def arguments(binary, root):
    """--cues reads standard input as it reads a file; a second script is a usage error."""
    path = os.path.join(root, CASES['menu_walk'][0])
    from_file = run(binary, ['--cues', path])
    with open(path) as script:
        from_stdin = subprocess.run([binary, '--cues'], stdin=script, capture_output=True, text=True, timeout=300)
    ok = from_stdin.returncode == 0 and from_stdin.stdout.splitlines() == from_file
    if not ok:
        print(f'--cues from standard input: status {from_stdin.returncode}, output differs from the file\'s')
    twice = subprocess.run([binary, '--cues', path, path], capture_output=True, text=True, timeout=60)
    if twice.returncode != 2 or twice.stderr != 'usage: vorlix-script [--cues] [SCRIPT]\n' or twice.stdout:
        print(f'two scripts: status {twice.returncode}, stderr {twice.stderr!r}')
        ok = False
    print('arguments' + (': as expected' if ok else ''))
    return 0 if ok else 1


def main():
    binary, root, case = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    if case == 'arguments':
        return arguments(binary, root)
    script, expected = CASES[case]
    path = os.path.join(root, script)
    with_cues = run(binary, ['--cues', path])
    plain = run(binary, [path])
    heard = []
    rest = []
    for line in with_cues:
        if line.startswith('cue '):
            _, ms, name, place = line.split()
            heard.append((int(ms), name, place))
        else:
            rest.append(line)
    ok = True
    if rest != plain:
        print('--cues changed the rest of the output')
        ok = False
    if heard != expected:
        ok = False
        print('cues heard != cues expected')
        width = max(len(heard), len(expected))
        for i in range(width):
            h = heard[i] if i < len(heard) else None
            e = expected[i] if i < len(expected) else None
            print(f'{"  " if h == e else "!!"} heard {h}   expected {e}')
    print(f'{case}: {len(heard)} cues' + (' as expected' if ok else ''))
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
