"""The desktop program in a real X window: its frame and hints, and that what the window shows is,
pixel for pixel, the frame the headless runner composes for the same moment of the game."""
import os
import subprocess
import sys
import time

from xsession import (Failure, PATIENCE, XSession, check, close_and_check, differences, parse_window_arguments,
                     read_bmp24, read_png_rgba, run_test, window_test_arguments, write_png)

CAPTION = 'vorlix Ver.0.99'
CLIENT = (559, 359)
# Inside the two wells the board is drawn from the clock's seed and keeps scrolling; everything
# else on the play screen follows from the options alone.
WELLS = ((40, 41, 240, 319), (320, 41, 520, 319))

# Each key is held for many menu ticks (one every 100 ms) and the values it moves stop at their
# limits, so the screen after it does not depend on how many ticks a hold lasted.
HOLD = 1.5
SETTINGS = [('Right', 'Right'),   # game mode up to its last value
            ('Down', 'Down'),     # cursor down to the last line, Speed
            ('Right', 'Right')]   # speed up to 9


def runner_frames(script_binary, work):
    """Frames of the headless runner: name -> picture."""
    lines = ['wait 100', 'frame first.bmp']
    for name, _ in SETTINGS:
        lines += [f'down {name}', 'wait 1500', f'up {name}']
    lines += ['wait 500', 'frame settings.bmp',
              'down Space', 'wait 500', 'up Space', 'wait 500', 'frame play.bmp',
              'down Escape', 'wait 500', 'up Escape', 'wait 500', 'frame back.bmp',
              # Left lowers the speed to 1 and is let go of while another window has the
              # keyboard; Up then takes the cursor to the first line without touching any value.
              'down Left', 'wait 1500', 'up Left', 'down Up', 'wait 1500', 'up Up', 'wait 500',
              'frame refocused.bmp']
    r = subprocess.run([script_binary], input='\n'.join(lines) + '\n', cwd=work, capture_output=True, text=True,
                       timeout=PATIENCE)
    check(r.returncode == 0, 'vorlix-script failed: ' + r.stderr)
    return {n: read_bmp24(os.path.join(work, n + '.bmp')) for n in ('first', 'settings', 'play', 'back', 'refocused')}


class Run:
    def __init__(self, session, window, zoom, work):
        self.session, self.window, self.zoom, self.work = session, window, zoom, work

    def expect(self, name, frame, ignore=()):
        """Captures the window until it shows `frame` (the program may still be drawing), or fails
        with both pictures kept in the work folder."""
        expected = frame.zoomed(self.zoom) if self.zoom > 1 else frame
        ignore = [tuple(v * self.zoom + (self.zoom - 1 if i >= 2 else 0) for i, v in enumerate(r)) for r in ignore]
        deadline = time.monotonic() + PATIENCE
        while True:
            seen = self.session.capture(self.window)
            diff = differences(seen, expected, ignore)
            if not diff:
                print(f'{name}: the window shows the runner\'s frame' + (' outside the wells' if ignore else ''))
                return
            if time.monotonic() > deadline:
                write_png(seen, os.path.join(self.work, name + '-window.png'))
                write_png(expected, os.path.join(self.work, name + '-expected.png'))
                raise Failure(f'{name}: {len(diff)} pixels differ from the runner\'s frame, first {diff[:3]}; '
                              f'pictures in {self.work}')
            time.sleep(0.1)


def check_icon(session, window, png):
    """The window's icon is the launcher icon at 32 x 32: its colour where the launcher icon is at
    least half opaque, transparent elsewhere."""
    out = session.run('xprop', '-id', str(window), '-f', '_NET_WM_ICON', '32c', '_NET_WM_ICON')
    values = [int(v) for v in out.split('=', 1)[1].replace(',', ' ').split()]
    check(values[:2] == [32, 32], f'the window icon is {values[:2]}, not 32 x 32')
    launcher = read_png_rgba(png)
    check((launcher.width, launcher.height) == (32, 32), f'{png} is not 32 x 32')
    wrong = []
    for i, (argb, rgba) in enumerate(zip(values[2:2 + 32 * 32], launcher.pixels)):
        opaque = (rgba & 255) >= 128
        want = (0xFF000000 | rgba >> 8) if opaque else 0
        seen = argb if argb >> 24 else 0
        if seen != want:
            wrong.append((i % 32, i // 32, hex(seen), hex(want)))
    check(not wrong, f'{len(wrong)} pixels of the window icon differ from {png}, first {wrong[:3]}')


def check_window(session, window, zoom, icon):
    x, y, width, height = session.geometry(window)
    size = (CLIENT[0] * zoom, CLIENT[1] * zoom)
    check((width, height) == size, f'client area {width} x {height}, expected {size[0]} x {size[1]}')
    centre = ((session.screen[0] - size[0]) // 2, (session.screen[1] - size[1]) // 2)
    check((x, y) == centre, f'window at {x}, {y}, expected centred at {centre}')
    props = session.properties(window)
    # Resizable as desktop windows are: no smaller than the frame, no largest size; in the task bar,
    # and no Motif hints that would take the minimise or maximise box away.
    hint = f'program specified minimum size: {CLIENT[0]} by {CLIENT[1]}'
    check(hint in props, f'size hints lack "{hint}":\n{props}')
    check('program specified maximum size' not in props, f'a largest size is set:\n{props}')
    state = next((l for l in props.splitlines() if l.startswith('_NET_WM_STATE(ATOM)')), '')
    check('_NET_WM_STATE_SKIP_TASKBAR' not in state, f'the window asks to be left out of the task bar: {state!r}')
    check('_MOTIF_WM_HINTS' not in props, 'Motif hints restrict the window')
    check_icon(session, window, icon)
    print(f'window: {width} x {height} at {x}, {y}, resizable down to the frame, in the task bar, the launcher icon')


def main():
    ap = window_test_arguments()
    ap.add_argument('--zoom', type=int, default=1)
    ap.add_argument('--icon', required=True, help='the launcher icon at 32 x 32 (PNG)')
    ap.add_argument('--keys', action='store_true', help='also drive the menu and a game with real keys')
    a = parse_window_arguments(ap)
    screen = (max(1280, CLIENT[0] * a.zoom + 100), max(1024, CLIENT[1] * a.zoom + 100))
    argv = [a.vorlix] + (['--zoom', str(a.zoom)] if a.zoom != 1 else [])
    frames = runner_frames(a.script, a.work)
    # Each step must change the screen, or a window that ignored the keys would pass.
    check(frames['settings'].pixels != frames['first'].pixels, 'the held keys change nothing on the menu')
    check(differences(frames['play'], frames['settings'], WELLS), 'Space does not leave the menu')
    check(frames['refocused'].pixels != frames['back'].pixels, 'Left and Up change nothing on the menu')
    with XSession(*screen) as session, open(os.path.join(a.work, 'stderr.txt'), 'w+') as err:
        game = session.start(argv, subprocess.DEVNULL, err)
        window = session.find_window(CAPTION)
        check_window(session, window, a.zoom, a.icon)
        run = Run(session, window, a.zoom, a.work)
        run.expect('first', frames['first'])
        if a.keys:
            session.focus(window)
            for _, key in SETTINGS:
                session.hold(key, HOLD)
            run.expect('settings', frames['settings'])
            session.hold('space', 0.5)
            run.expect('play', frames['play'], ignore=WELLS)
            session.hold('Escape', 0.5)
            run.expect('back', frames['back'])
            # A key released where the window cannot see it must not stay held: had Left
            # stayed held, Up would lower every value it passes.
            session.press('Left')
            time.sleep(HOLD)
            session.unfocus()
            session.release('Left')
            # SDL takes a focus change on X only after about 200 ms; focus given back sooner is
            # no loss to it, and its late check of the keys would let Left go after Up began.
            time.sleep(0.5)
            session.focus(window)
            session.hold('Up', HOLD)
            run.expect('refocused', frames['refocused'])
        close_and_check(session, window, game, err)
        print('closed: status 0')


if __name__ == '__main__':
    sys.exit(run_test(main))
