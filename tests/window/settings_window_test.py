"""Saved settings and keys by place, through the real window: the left player's keys on a French
layout by their place, with the labels that layout prints; a key changed on the controls screen
driving a game before and after a restart; saved progress in the title's ring; --fresh on a
read-only, empty home, and the one warning without it."""
import os
import re
import shutil
import stat
import subprocess
import tempfile
import time

from xsession import (XSession, check, close_and_check, parse_window_arguments, played_before, read_bmp24, run_test, wait_exit,
                      window_test_arguments, write_png)

CAPTION = 'vorlix Ver.0.99'
# X key codes (evdev) of the letters' places on the keyboard, whatever the layout prints on them; the
# other keys by name, the same on every layout (xdotool would read a one-digit code as a digit key).
PLACE = {'W': '25', 'A': '38', 'D': '40', 'X': '53', 'I': '31', 'Space': 'space', 'Escape': 'Escape',
         'Return': 'Return', 'F2': 'F2'}
KEY_COLOUR = 0x80FF80  # the controls screen's labels


def tap(session, *places, pause=0.25):
    """Presses and releases keys by their key codes, each long enough for a tick to see it."""
    for p in places:
        session.run('xdotool', 'keydown', PLACE[p], 'sleep', '0.08', 'keyup', PLACE[p])
        time.sleep(pause)


def downs(recording):
    """The keys a recording pressed, in order."""
    return [line.split()[1] for line in open(recording) if line.startswith('down ')]


def start(session, a, name, xdg, *extra, env=None):
    err = open(os.path.join(a.work, name + '.err'), 'w+')
    argv = [a.vorlix, '--zoom', '1', *extra]
    game = session.start(argv, subprocess.DEVNULL, err, xdg=xdg, env=env)
    window = session.find_window(CAPTION)
    session.focus(window)
    time.sleep(0.3)
    return game, window, err


def label_pixels(picture):
    """Where the controls screen shows its keys' labels: the pixels of their colour in their column."""
    return {(x, y) for y in range(40, 250) for x in range(290, picture.width) if picture.at(x, y) == KEY_COLOUR}


def layout(a):
    xdg = os.path.join(a.work, 'xdg')
    shutil.rmtree(xdg, ignore_errors=True)
    played_before(xdg)
    recording = os.path.join(a.work, 'fr.vsc')
    with XSession() as session:
        session.run('setxkbmap', 'fr')
        game, window, err = start(session, a, 'fr', xdg, '--record', recording)
        # The labels first, on the controls screen: the French keyboard prints Z Q D X on those places.
        tap(session, 'F2')
        seen = session.capture(window)
        expected_bmp = os.path.join(a.work, 'fr-labels.bmp')
        subprocess.run([a.controls_frame, expected_bmp, 'Z', 'X', 'Q', 'D', 'T', 'Up', 'Down', 'Left', 'Right', 'P'],
                       check=True, timeout=60)
        expected = read_bmp24(expected_bmp)
        if label_pixels(seen) != label_pixels(expected):
            write_png(seen, os.path.join(a.work, 'fr-labels-seen.png'))
            write_png(expected, os.path.join(a.work, 'fr-labels-expected.png'))
            check(False, 'the controls screen does not label the keys Z X Q D T Up Down Left Right P on a French '
                         'layout (pictures in ' + a.work + ')')
        tap(session, 'Escape')
        # WALL with the key in the D place, a game with Space, then the four places in turn.
        tap(session, 'D', 'Space')
        tap(session, 'W', 'A', 'D', 'X', pause=0.4)
        close_and_check(session, window, game, err, 'French layout')
    keys = downs(recording)
    check('Space' in keys, f'the game did not start: {keys}')
    played = [k for k in keys[keys.index('Space') + 1:] if k != 'Q']
    check(played == ['W', 'A', 'D', 'X'], f'the W A D X places pressed up, left, right, down as {played} '
                                          f'(all keys: {keys})')
    check('Z' not in keys, 'the letter Z reached the game')
    print('French layout: the places of W A D X moved up, left, right, down; labelled Z Q D X')


def remap(a):
    xdg = os.path.join(a.work, 'xdg')
    shutil.rmtree(xdg, ignore_errors=True)
    played_before(xdg)
    with XSession() as session:
        for run in ('first', 'restarted'):
            recording = os.path.join(a.work, run + '.vsc')
            game, window, err = start(session, a, run, xdg, '--record', recording)
            if run == 'first':
                # The left player's up (the first line) becomes I.
                tap(session, 'F2', 'Return', 'I', 'Escape')
            tap(session, 'D', 'Space')
            tap(session, 'I', 'W', pause=0.4)
            close_and_check(session, window, game, err, run)
            keys = downs(recording)
            check(keys[-3:] == ['D', 'Space', 'W'], f'{run}: I should be the left player\'s up and W nobody\'s: {keys}')
    settings = open(os.path.join(xdg, 'config', 'vorlix', 'settings.ini')).read()
    check(re.search(r'^left\.up = I$', settings, re.M), 'the settings do not say left.up = I:\n' + settings)
    print('remapped: I moved the left block up in a game, and again after a restart; W did nothing')


def count(picture, colour):
    return sum(1 for p in picture.pixels if p == colour)


def progress(a):
    """Stages 1 and 3 saved as cleared: the title's ring shows their numbers in their colours from
    the first frame (RGB(30, 90, 210) and RGB(50, 90, 190) by the rules; stage 2's RGB(40, 90, 200)
    not at all), and with --fresh neither."""
    xdg = os.path.join(a.work, 'xdg')
    shutil.rmtree(xdg, ignore_errors=True)
    os.makedirs(os.path.join(xdg, 'state', 'vorlix'))
    played_before(xdg)
    with open(os.path.join(xdg, 'state', 'vorlix', 'progress.ini'), 'w') as f:
        f.write('cleared = 1 3\n')
    stage1, stage2, stage3 = 0x1E5AD2, 0x285AC8, 0x325ABE
    with XSession() as session:
        for options, shown in (([], True), (['--fresh'], False)):
            name = 'progress' + ''.join(options)
            game, window, err = start(session, a, name, xdg, *options)
            time.sleep(0.3)
            seen = session.capture(window)
            close_and_check(session, window, game, err, name)
            counts = [count(seen, c) for c in (stage1, stage2, stage3)]
            ring = counts[0] > 10 and counts[1] == 0 and counts[2] > 10
            if ring != shown or (not shown and any(counts)):
                write_png(seen, os.path.join(a.work, name + '.png'))
                check(False, f'{name}: pixels of stages 1, 2, 3 in the ring: {counts}')
            print(f'{name}: pixels of stages 1, 2, 3 in the ring: {counts}')
    check(open(os.path.join(xdg, 'state', 'vorlix', 'progress.ini')).read() == 'cleared = 1 3\n',
          'the progress file was rewritten without a stage cleared')


def fresh(a):
    """As nobody when run by root, who could write anywhere: the read-only home must really be one."""
    root = tempfile.mkdtemp(prefix='vorlix-home-')
    os.chmod(root, 0o755)
    empty, saved = os.path.join(root, 'empty'), os.path.join(root, 'saved')
    os.makedirs(empty)
    os.makedirs(os.path.join(saved, '.config', 'vorlix'))
    os.makedirs(os.path.join(saved, '.local', 'state', 'vorlix'))
    open(os.path.join(saved, '.config', 'vorlix', 'settings.ini'), 'w').write('zoom = 9\n')
    open(os.path.join(saved, '.local', 'state', 'vorlix', 'progress.ini'), 'w').write('cleared = 99\n')
    for folder, _, files in os.walk(root):
        os.chmod(folder, 0o555)
        for f in files:
            os.chmod(os.path.join(folder, f), 0o444)
    before = sorted(os.walk(root))
    as_user = ['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups'] if os.geteuid() == 0 else []
    try:
        with XSession() as session:
            for home, options, warnings in ((empty, ['--fresh'], 0), (saved, ['--fresh'], 0), (empty, [], 1)):
                env = session.env()
                env.pop('XDG_CONFIG_HOME', None)
                env.pop('XDG_STATE_HOME', None)
                env['HOME'] = home
                name = os.path.basename(home) + ''.join(options)
                err = open(os.path.join(a.work, name + '.err'), 'w+')
                game = session.start(as_user + [a.vorlix, '--zoom', '1'] + options, subprocess.DEVNULL, err, env=env)
                window = session.find_window(CAPTION)
                session.focus(window)
                time.sleep(0.3)
                # A game started and left: the moment the menu's values are saved.
                tap(session, 'Space', 'Escape', 'Space')
                session.close(window)
                check(wait_exit(game) == 0, f'{name}: the program failed')
                err.seek(0)
                lines = err.read().splitlines()
                check(len(lines) == warnings, f'{name}: expected {warnings} lines on stderr, got {lines}')
                if warnings:
                    check('cannot save' in lines[0] and 'the game goes on' in lines[0], f'{name}: {lines[0]}')
                print(f'{name}: {lines[0] if lines else "nothing on stderr"}')
        check(sorted(os.walk(root)) == before, 'the homes changed')
    finally:
        for folder, _, _ in os.walk(root):
            os.chmod(folder, 0o755)
        shutil.rmtree(root, ignore_errors=True)
    print('--fresh read and wrote nothing; without it a read-only home gave one warning and the game went on')


def command_line(a):
    """Options given on the command line rule their run only: a run with --zoom 1 --computer both
    --level 4 that starts a game leaves the settings at their defaults; C and L pressed on the menu
    of the next run are kept."""
    xdg = os.path.join(a.work, 'xdg')
    shutil.rmtree(xdg, ignore_errors=True)
    played_before(xdg)
    path = os.path.join(xdg, 'config', 'vorlix', 'settings.ini')
    with XSession() as session:
        err = open(os.path.join(a.work, 'given.err'), 'w+')
        game = session.start([a.vorlix, '--zoom', '1', '--computer', 'both', '--level', '4'], subprocess.DEVNULL, err, xdg=xdg)
        window = session.find_window(CAPTION + ' - computer: both, level 4')
        session.focus(window)
        time.sleep(0.3)
        tap(session, 'Space')
        time.sleep(0.5)
        close_and_check(session, window, game, err, 'given')
        saved = open(path).read()
        for line in ('zoom = fit', 'computer = none', 'level = 3'):
            check(f'\n{line}\n' in '\n' + saved, f'after a run with options the settings do not say "{line}":\n{saved}')
        print('a run with --zoom 1 --computer both --level 4 left zoom, computer and level as they were')
        game, window, err = start(session, a, 'chosen', xdg)
        session.run('xdotool', 'key', 'c')
        time.sleep(0.3)
        session.run('xdotool', 'key', 'l')
        time.sleep(0.3)
        tap(session, 'Space')
        time.sleep(0.5)
        close_and_check(session, window, game, err, 'chosen')
        saved = open(path).read()
        for line in ('computer = left', 'level = 4'):
            check(f'\n{line}\n' in '\n' + saved, f'C and L on the menu were not kept ("{line}"):\n{saved}')
        print('C and L pressed on the menu: kept as computer = left, level = 4')


def main():
    ap = window_test_arguments()
    ap.add_argument('mode', choices=('layout', 'remap', 'progress', 'fresh', 'command-line'))
    ap.add_argument('--controls-frame')
    a = parse_window_arguments(ap)
    {'layout': layout, 'remap': remap, 'progress': progress, 'fresh': fresh, 'command-line': command_line}[a.mode](a)


if __name__ == '__main__':
    raise SystemExit(run_test(main))
