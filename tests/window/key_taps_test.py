"""Quick taps in the real window: keys held for 10 ms, far shorter than a tick, each act once, on
the menu (cursor and values, compared with the runner's frames) and in a game (one move per tap,
read off the hole's place in the captured well). Two taps 10, 30, 60 and 120 ms apart both act: on
the menu though both fall within one tick, in a game though the second comes while the first
tap's block still slides."""
import os
import subprocess
import sys
import time

from xsession import (PATIENCE, XSession, check, parse_window_arguments, read_bmp24, run_test, wait_exit,
                     window_test_arguments)
from real_window_test import CAPTION, Run

HOLD_MS = 10
APART_MS = 150            # more than one menu tick (100 ms) from one tap to the next
MOVE_APART_MS = 400       # more than the five play ticks (250 ms) that one move takes
# Stage 1: the hole starts at column 2 of window row 4 with empty cells on both sides; Left moves
# the hole right, Right moves it left. Every tap moves it, and a lost or doubled tap shows in the
# column after it.
MOVES = ['Left', 'Left', 'Right', 'Right', 'Right', 'Right', 'Left', 'Right', 'Left', 'Left']
GAPS_MS = (10, 30, 60, 120)   # from the first tap's release to the second's press
WELL_X, WELL_TOP, WELL_BOTTOM = 320, 41, 319


def tap_script(key, count, apart_ms):
    """xdotool arguments for `count` taps of `key`, each held HOLD_MS, starting apart_ms apart."""
    out = []
    for _ in range(count):
        out += ['keydown', key, 'sleep', f'{HOLD_MS / 1000:.3f}', 'keyup', key,
                'sleep', f'{(apart_ms - HOLD_MS) / 1000:.3f}']
    return out


def double_tap(key, gap_ms):
    """xdotool arguments for two taps of `key`, gap_ms from the first's release to the second's press."""
    tap = ['keydown', key, 'sleep', f'{HOLD_MS / 1000:.3f}', 'keyup', key]
    return tap + ['sleep', f'{gap_ms / 1000:.3f}'] + tap


def runner_lines(key, count, apart_ms):
    lines = []
    for _ in range(count):
        lines += [f'down {key}', f'wait {HOLD_MS}', f'up {key}', f'wait {apart_ms - HOLD_MS}']
    return lines


def runner_frames(script_binary, work):
    lines = ['wait 100', 'frame first.bmp']
    lines += runner_lines('Down', 5, APART_MS) + ['wait 300', 'frame down5.bmp']
    lines += runner_lines('Up', 2, APART_MS) + runner_lines('Right', 5, APART_MS) + ['wait 300', 'frame right5.bmp']
    lines += runner_lines('Up', 3, APART_MS) + ['wait 300', 'frame line1.bmp']
    lines += runner_lines('Down', 2, APART_MS) + ['wait 300', 'frame line3.bmp'] + runner_lines('Up', 2, APART_MS)
    lines += ['down Space', f'wait {HOLD_MS}', 'up Space', 'wait 100', 'frame play.bmp', 'state']
    r = subprocess.run([script_binary], input='\n'.join(lines) + '\n', cwd=work, capture_output=True, text=True,
                       timeout=PATIENCE)
    check(r.returncode == 0, 'vorlix-script failed: ' + r.stderr)
    return {n: read_bmp24(os.path.join(work, n + '.bmp')) for n in ('first', 'down5', 'right5', 'line1', 'line3', 'play')}


def hole_tile(play):
    """The 40 x 40 hole tile as the runner drew it at the start of stage 1: column 2, window row 4."""
    x0, y0 = WELL_X + 80, 160
    return [play.pixels[(y0 + j) * play.width + x0:(y0 + j) * play.width + x0 + 40] for j in range(40)]


def hole_column(capture, tile):
    """The well column whose cells show the whole hole tile somewhere between the bars, or None."""
    found = []
    for c in range(5):
        x0 = WELL_X + 40 * c
        rows = [capture.pixels[y * capture.width + x0:y * capture.width + x0 + 40] for y in range(capture.height)]
        for y in range(WELL_TOP, WELL_BOTTOM - 40 + 2):
            if rows[y] == tile[0] and all(rows[y + j] == tile[j] for j in range(1, 40)):
                found.append(c)
                break
    return found[0] if len(found) == 1 else None


def main():
    ap = window_test_arguments()
    a = parse_window_arguments(ap)
    frames = runner_frames(a.script, a.work)
    # Each step must change the menu, or a window that ignored the taps would pass.
    for before, after in (('first', 'down5'), ('down5', 'right5'), ('right5', 'line1')):
        check(frames[before].pixels != frames[after].pixels, f'the taps change nothing from {before} to {after}')
    tile = hole_tile(frames['play'])
    check(hole_column(frames['play'], tile) == 2, 'the runner\'s first play frame has no hole at column 2')
    with XSession() as session, open(os.path.join(a.work, 'stderr.txt'), 'w+') as err:
        game = session.start([a.vorlix], subprocess.DEVNULL, err)
        window = session.find_window(CAPTION)
        run = Run(session, window, 1, a.work)
        run.expect('first', frames['first'])
        session.focus(window)
        session.run('xdotool', *tap_script('Down', 5, APART_MS))
        run.expect('down5', frames['down5'])
        print('five taps of Down: cursor from line 1 to line 6')
        session.run('xdotool', *tap_script('Up', 2, APART_MS), *tap_script('Right', 5, APART_MS))
        run.expect('right5', frames['right5'])
        print('five taps of Right on line 4: Setting 20 -> 25')
        session.run('xdotool', *tap_script('Up', 3, APART_MS))
        run.expect('line1', frames['line1'])
        for gap in GAPS_MS:
            session.run('xdotool', *double_tap('Down', gap))
            run.expect('line3', frames['line3'])
            session.run('xdotool', *double_tap('Up', gap))
            run.expect('line1', frames['line1'])
        print(f'two taps {", ".join(map(str, GAPS_MS))} ms apart on the menu: two lines each time')
        session.run('xdotool', *tap_script('space', 1, 200))
        column = 2
        deadline = time.monotonic() + PATIENCE
        while hole_column(session.capture(window), tile) != column:
            check(time.monotonic() < deadline, 'the tapped Space started no game with the hole at column 2')
            time.sleep(0.1)
        for n, key in enumerate(MOVES, 1):
            session.run('xdotool', *tap_script(key, 1, MOVE_APART_MS))
            column += 1 if key == 'Left' else -1
            seen = hole_column(session.capture(window), tile)
            check(seen == column, f'tap {n} ({key}): the hole is at column {seen}, expected {column}')
        print(f'{len(MOVES)} taps of the arrows in a game: {len(MOVES)} moves')
        # One pair for each gap, the directions in turn: the game is short before its hole is carried
        # below the place where the capture can see it whole.
        for gap, key in zip(GAPS_MS, ('Left', 'Right', 'Left', 'Right')):
            session.run('xdotool', *double_tap(key, gap))
            column += 2 if key == 'Left' else -2
            deadline = time.monotonic() + 3.0
            seen = None
            while seen != column and time.monotonic() < deadline:
                time.sleep(0.1)
                seen = hole_column(session.capture(window), tile)
            check(seen == column, f'two taps of {key} {gap} ms apart: the hole is at column {seen}, expected {column}')
        print(f'two taps {", ".join(map(str, GAPS_MS))} ms apart in a game: two moves each time')
        session.close(window)
        status = wait_exit(game)
        err.seek(0)
        complaint = err.read()
        check(status == 0 and complaint == '', f'the program ended with status {status}: {complaint}')


if __name__ == '__main__':
    sys.exit(run_test(main))
