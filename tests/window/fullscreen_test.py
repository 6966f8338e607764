"""The window on today's screens: without --zoom it takes the largest zoom that fits two thirds of
the desktop; F11 and Alt+Enter switch to a fullscreen picture scaled by the largest whole number,
centred on black, with the pointer hidden, and back to the window at its zoom; in a networked game's
window too."""
import os
import socket
import subprocess
import sys
import time

from xsession import (Failure, PATIENCE, Picture, XSession, check, close_and_check, differences, parse_window_arguments,
                     pointer_visible, read_bmp24, run_test, wait_exit, window_test_arguments, write_png)

CAPTION = 'vorlix Ver.0.99'


def runner_first_frame(script_binary, work):
    """The menu as it stands after its first tick, and stays while no key is held."""
    r = subprocess.run([script_binary], input='wait 100\nframe first.bmp\n', cwd=work, capture_output=True, text=True,
                       timeout=PATIENCE)
    check(r.returncode == 0, 'vorlix-script failed: ' + r.stderr)
    return read_bmp24(os.path.join(work, 'first.bmp'))


def on_black(frame, scale, x0, y0, width, height):
    """The frame scaled `scale` times with its top-left corner at (x0, y0) of a black area."""
    zoomed = frame.zoomed(scale)
    pixels = [0] * (width * height)
    for y in range(zoomed.height):
        start = (y0 + y) * width + x0
        pixels[start:start + zoomed.width] = zoomed.pixels[y * zoomed.width:(y + 1) * zoomed.width]
    return Picture(width, height, pixels)


class Game:
    """One run of the program on a session, with the window's size and picture awaited."""

    def __init__(self, session, argv, work, name, caption=CAPTION):
        self.session, self.work, self.name = session, work, name
        self.err = open(os.path.join(work, name + '-stderr.txt'), 'w+')
        self.process = session.start(argv, subprocess.DEVNULL, self.err)
        self.window = session.find_window(caption)

    def expect_size(self, size, what):
        deadline = time.monotonic() + PATIENCE
        while True:
            seen = self.session.geometry(self.window)[2:]
            if seen == size:
                print(f'{self.name}: {what}: {size[0]} x {size[1]}')
                return
            if time.monotonic() > deadline:
                raise Failure(f'{self.name}: {what}: the window is {seen[0]} x {seen[1]}, expected {size[0]} x {size[1]}')
            time.sleep(0.1)

    def expect_picture(self, expected, what):
        deadline = time.monotonic() + PATIENCE
        while True:
            seen = self.session.capture(self.window)
            diff = differences(seen, expected)
            if not diff:
                print(f'{self.name}: {what}: the window shows it pixel for pixel')
                return
            if time.monotonic() > deadline:
                stem = os.path.join(self.work, f'{self.name}-{what.replace(" ", "_")}')
                write_png(seen, stem + '-window.png')
                write_png(expected, stem + '-expected.png')
                raise Failure(f'{self.name}: {what}: {len(diff)} pixels differ, first {diff[:3]}; pictures at {stem}-*')
            time.sleep(0.1)

    def expect_pointer(self, visible, what):
        # The pointer is put over the window first: elsewhere it shows the desktop's own pointer.
        x, y, width, height = self.session.geometry(self.window)
        self.session.run('xdotool', 'mousemove', str(x + width // 2), str(y + height // 2))
        deadline = time.monotonic() + PATIENCE
        while pointer_visible(self.session.display) != visible:
            check(time.monotonic() < deadline, f'{self.name}: {what}: the pointer is ' + ('hidden' if visible else 'shown'))
            time.sleep(0.1)
        print(f'{self.name}: {what}: the pointer is ' + ('shown' if visible else 'hidden'))

    def close(self):
        try:
            close_and_check(self.session, self.window, self.process, self.err, self.name)
        finally:
            self.err.close()


def large_screen(vorlix, first, work):
    """1920 x 1080: a window at zoom 2, and fullscreen at scale 3."""
    screen = (1920, 1080)
    windowed = first.zoomed(2)
    fullscreen = on_black(first, 3, 121, 1, *screen)
    with XSession(*screen, window_manager=True) as session:
        game = Game(session, [vorlix], work, 'default')
        game.expect_size((1118, 718), 'without --zoom')
        game.expect_picture(windowed, 'the frame at zoom 2')
        game.expect_pointer(True, 'in the window')
        session.focus(game.window)
        for key in ('F11', 'alt+Return'):
            session.key(key)
            game.expect_size(screen, key + ' enters fullscreen')
            game.expect_picture(fullscreen, key + ' shows the frame x3 on black')
            game.expect_pointer(False, 'in fullscreen')
            session.key(key)
            game.expect_size((1118, 718), key + ' leaves fullscreen')
            # Also says that neither key reached the game: the menu is as it was.
            game.expect_picture(windowed, key + ' gives back the frame at zoom 2')
            game.expect_pointer(True, 'back in the window')
        game.close()

        game = Game(session, [vorlix, '--fullscreen', '--zoom', '1'], work, 'fullscreen-zoom1')
        game.expect_size(screen, '--fullscreen')
        game.expect_picture(fullscreen, 'the frame x3 on black')
        game.expect_pointer(False, 'in fullscreen')
        session.focus(game.window)
        session.key('F11')
        game.expect_size((559, 359), 'F11 leaves fullscreen for the zoom asked for')
        game.expect_picture(first, 'the frame at zoom 1')
        game.close()

        # A networked game's window switches alike, even while it waits for its player.
        port = free_udp_port()
        game = Game(session, [vorlix, '--host', str(port), '--zoom', '1'], work, 'network',
                    f'{CAPTION} - waiting for a player on port {port}')
        game.expect_size((559, 359), '--host --zoom 1')
        session.focus(game.window)
        for key in ('F11', 'alt+Return'):
            session.key(key)
            game.expect_size(screen, key + ' enters fullscreen in a networked game')
            session.key(key)
            game.expect_size((559, 359), key + ' leaves fullscreen in a networked game')
        game.close()


def free_udp_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def small_screen(vorlix, first, work):
    """1366 x 768: zoom 2 would take more than two thirds of the height; the game's own size. A
    zoom of 4 does not fit the screen at all: it is lowered to 2, the largest that does, with one
    line on stderr."""
    with XSession(1366, 768) as session:
        game = Game(session, [vorlix], work, 'small')
        game.expect_size((559, 359), 'without --zoom on 1366 x 768')
        game.expect_picture(first, 'the frame at zoom 1')
        game.close()
        game = Game(session, [vorlix, '--zoom', '4'], work, 'zoom4-small')
        game.expect_size((1118, 718), '--zoom 4 on 1366 x 768')
        game.expect_picture(first.zoomed(2), 'the frame at zoom 2')
        session.close(game.window)
        check(wait_exit(game.process) == 0, '--zoom 4 on a small screen: the program failed')
        game.err.seek(0)
        lines = game.err.read().splitlines()
        check(lines == ['vorlix: zoom 4 makes a window of 2236 x 1436, larger than the 1366 x 768 this desktop has '
                        'room for; zoom 2 is used'], f'--zoom 4 on a small screen said {lines}')
        print(f'zoom4-small: {lines[0]}')


def frame_extents(session, window):
    """The window manager's frame round the window: left, right, top and bottom, in pixels."""
    deadline = time.monotonic() + PATIENCE
    while True:
        out = session.run('xprop', '-id', str(window), '_NET_FRAME_EXTENTS')
        if '=' in out:
            return tuple(int(v) for v in out.split('=')[1].split(','))
        check(time.monotonic() < deadline, 'the window manager gave the window no frame extents')
        time.sleep(0.1)


def work_area(vorlix, first, work):
    """1920 x 1080 under a window manager: zoom 3 is 1077 lines, which with a title bar does not fit
    1080; --zoom 3 and --zoom 4 both give zoom 2 with one line on stderr, and the whole window,
    title bar and borders included, is on the screen."""
    screen = (1920, 1080)
    with XSession(*screen, window_manager=True) as session:
        for zoom in ('3', '4'):
            game = Game(session, [vorlix, '--zoom', zoom], work, f'zoom{zoom}-framed')
            game.expect_size((1118, 718), f'--zoom {zoom} on 1920 x 1080 with a title bar')
            game.expect_picture(first.zoomed(2), 'the frame at zoom 2')
            left, right, top, bottom = frame_extents(session, game.window)
            check(top > 0, f'no title bar: frame extents {left, right, top, bottom}')
            deadline = time.monotonic() + PATIENCE
            while True:
                x, y, width, height = session.geometry(game.window)
                outer = (x - left, y - top, x + width + right, y + height + bottom)
                if outer[0] >= 0 and outer[1] >= 0 and outer[2] <= screen[0] and outer[3] <= screen[1]:
                    break
                check(time.monotonic() < deadline, f'--zoom {zoom}: the framed window spans {outer}, off the screen')
                time.sleep(0.1)
            print(f'--zoom {zoom}: zoom 2, the framed window from {outer[:2]} to {outer[2:]} on the screen')
            session.close(game.window)
            check(wait_exit(game.process) == 0, f'--zoom {zoom}: the program failed')
            game.err.seek(0)
            lines = game.err.read().splitlines()
            # --zoom 4 is lowered to 3 at once (the screen's size), then to 2 once the frame is known.
            check(1 <= len(lines) <= 2 and lines[-1].endswith('zoom 2 is used') and 'with its title bar' in lines[-1]
                  and f'zoom {zoom} makes a window' in lines[0], f'--zoom {zoom} on 1920 x 1080 said {lines}')
            print(f'zoom{zoom}-framed: ' + ' / '.join(lines))


def resized(vorlix, first, work):
    """A window made larger, as a window manager's edge drag does: the frame at the largest whole
    scale that fits, centred on black; made smaller again, the frame alone."""
    with XSession(1920, 1080, window_manager=True) as session:
        game = Game(session, [vorlix, '--zoom', '1'], work, 'resized')
        for size in ((1200, 800), (1700, 1000), (559, 359)):
            session.run('xdotool', 'windowsize', '--sync', str(game.window), str(size[0]), str(size[1]))
            game.expect_size(size, 'resized')
            scale = min(size[0] // 559, size[1] // 359)
            game.expect_picture(on_black(first, scale, (size[0] - 559 * scale) // 2, (size[1] - 359 * scale) // 2, *size),
                                f'{size[0]} x {size[1]}: the frame x{scale} centred')
        game.close()


def main():
    ap = window_test_arguments()
    a = parse_window_arguments(ap)
    first = runner_first_frame(a.script, a.work)
    large_screen(a.vorlix, first, a.work)
    small_screen(a.vorlix, first, a.work)
    work_area(a.vorlix, first, a.work)
    resized(a.vorlix, first, a.work)


if __name__ == '__main__':
    sys.exit(run_test(main))
