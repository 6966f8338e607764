"""The computer player in the real window: the caption names the choice that --computer and
--level make and that the menu keys C and L change, the menu is not touched by those keys, and a
demonstration between two computers runs under the window until Escape returns to the menu. The
session is recorded; vorlix-script replays the recording without any computer to the same state,
and one of its frames is the picture captured from the window in the middle of the game."""
import os
import subprocess
import sys
import time

from xsession import (FOOTER, MARKERS, PATIENCE, XSession, check, differences, parse_window_arguments, read_bmp24, run_test,
                      wait_exit, window_test_arguments, write_png)

TAP = 0.04  # shorter than a tick: a tap acts once
MARKER_TEXT = 0xFFFF8C  # the markers' words (src/guide/overlay.h, kKey)


def runner_frames(script_binary, work):
    lines = ['wait 100', 'frame menu.bmp',
             'down D', 'up D', 'wait 200', 'down Space', 'up Space', 'wait 4000',
             'down Escape', 'up Escape', 'wait 500', 'frame back.bmp']
    r = subprocess.run([script_binary], input='\n'.join(lines) + '\n', cwd=work, capture_output=True, text=True,
                       timeout=PATIENCE)
    check(r.returncode == 0, 'vorlix-script failed: ' + r.stderr)
    return {n: read_bmp24(os.path.join(work, n + '.bmp')) for n in ('menu', 'back')}


def bmp_pixels(picture):
    """The pixel bytes a 24-bit bottom-up BMP of the picture holds, to compare with files fast."""
    stride = (picture.width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(picture.height)):
        row = bytearray()
        for p in picture.pixels[y * picture.width:(y + 1) * picture.width]:
            row += bytes((p & 0xFF, (p >> 8) & 0xFF, p >> 16))
        rows.append(bytes(row) + bytes(stride - len(row)))
    return b''.join(rows)


def replay_frames(script_binary, recording, lo, hi, step, work):
    """The recording as a script with a frame every `step` ms from lo to hi ms, and the state at its
    end: (paths by time, state line)."""
    out, frames, now, at = [], {}, 0, lo
    for line in open(recording).read().splitlines():
        words = line.split()
        if words and words[0] == 'wait':
            target = now + int(words[1])
            while at <= min(target, hi):
                if at > now:
                    out.append(f'wait {at - now}')
                    now = at
                if at >= lo:
                    frames[at] = os.path.join(work, f'replay-{at}.bmp')
                    out.append(f'frame {frames[at]}')
                at += step
            if target > now:
                out.append(f'wait {target - now}')
            now = target
        else:
            out.append(line)
    out.append('state')
    r = subprocess.run([script_binary], input='\n'.join(out) + '\n', capture_output=True, text=True, timeout=PATIENCE)
    check(r.returncode == 0, 'vorlix-script failed on the recording: ' + r.stderr)
    return frames, r.stdout.strip().splitlines()[-1]


def expect(session, window, name, frame, work):
    deadline = time.monotonic() + PATIENCE
    while True:
        seen = session.capture(window)
        if not differences(seen, frame):
            print(f'{name}: the window shows the runner\'s frame')
            return
        if time.monotonic() > deadline:
            write_png(seen, os.path.join(work, name + '-window.png'))
            write_png(frame, os.path.join(work, name + '-runner.png'))
            check(False, f'{name}: the window does not show the runner\'s frame (pictures in {work})')
        time.sleep(0.2)


def main():
    ap = window_test_arguments()
    a = parse_window_arguments(ap)
    frames = runner_frames(a.script, a.work)
    with XSession() as session:
        log = open(os.path.join(a.work, 'vorlix.log'), 'w')
        recording, state = os.path.join(a.work, 'session.vsc'), os.path.join(a.work, 'state.json')
        game = session.start([a.vorlix, '--computer', 'left', '--level', '3', '--record', recording,
                              '--state-on-exit', state], log, log)
        window = session.find_window('vorlix Ver.0.99 - computer: left, level 3')
        session.focus(window)
        expect(session, window, 'menu', frames['menu'], a.work)
        # Each key changes the caption, and find_window waits for the new one.
        for key, caption in (('c', 'right, level 3'), ('l', 'right, level 4'), ('c', 'both, level 4'),
                             ('l', 'both, level 5'), ('l', 'both, level 1'), ('c', None), ('c', 'left, level 1'),
                             ('c', 'right, level 1'), ('c', 'both, level 1')):
            session.hold(key, TAP)
            name = 'vorlix Ver.0.99' + (' - computer: ' + caption if caption else '')
            check(session.find_window(name) == window, f'the caption "{name}" is on another window')
            print(f'{key}: caption "{name}"')
        # The keys went to the computer's choice alone: the menu is as the runner shows it untouched.
        expect(session, window, 'menu after C and L', frames['menu'], a.work)
        session.hold('d', TAP)
        time.sleep(0.2)
        session.hold('space', TAP)
        started = time.monotonic()
        time.sleep(2.5)
        playing = session.capture(window)
        seen_after = time.monotonic() - started
        time.sleep(1.5)
        # Held past the result screen's next tick: should a computer lose on the very tick that
        # reads Escape, the result comes first and the held Escape then leaves it for the menu.
        session.hold('Escape', 0.3)
        expect(session, window, 'back after the demonstration', frames['back'], a.work)
        check(game.poll() is None, 'the game ended by itself')
        session.close(window)
        check(wait_exit(game) == 0, 'the game did not end cleanly')
    # The replay: no computer, the recorded keys alone. Space went down at the recording's time of
    # its `down Space`; the capture came some 2.5 s later.
    space_at, now = None, 0
    for line in open(recording).read().splitlines():
        w = line.split()
        if w and w[0] == 'wait': now += int(w[1])
        if w == ['down', 'Space'] and space_at is None: space_at = now
    check(space_at is not None, 'the recording has no Space')
    around = space_at + int(seen_after * 1000)
    frames, replayed = replay_frames(a.script, recording, around - 1000, around + 1000, 10, a.work)
    check(replayed == open(state).read().strip(), 'the replay does not end in the state the window ended in')
    print('replay: the recording, played without a computer, ends in the window\'s state')
    # The wells' rows, below the markers and above the footer, which the window draws over the frame.
    stride = (playing.width * 3 + 3) & ~3
    rows = slice((playing.height - 1 - FOOTER[1] + 1) * stride, (playing.height - MARKERS[0][3] - 1) * stride)
    wanted = bmp_pixels(playing)[rows]
    hits = [t for t, path in frames.items()
            if open(path, 'rb').read()[-len(bmp_pixels(playing)):][rows] == wanted and not differences(playing, read_bmp24(path))]
    if not hits:
        write_png(playing, os.path.join(a.work, 'playing-window.png'))
        check(False, f'none of the replay\'s frames {around - 1000}..{around + 1000} ms shows the captured game')
    print(f'replay: the frame at {hits[0]} ms is the window captured {seen_after:.2f} s after Space')
    # Both wells played by the computer at level 1: "CPU 1" over each, in the markers' colour.
    for well, box in enumerate(MARKERS):
        text = [(x, y) for y in range(box[1], box[3] + 1) for x in range(box[0], box[2] + 1) if playing.at(x, y) == MARKER_TEXT]
        check(len(text) > 20, f'no marker over well {well} while the computer plays it')
    print('markers: over both wells while the computer played them')
    for t, path in frames.items():
        os.remove(path)
    print('computer window test: passed')


if __name__ == '__main__':
    sys.exit(run_test(main))
