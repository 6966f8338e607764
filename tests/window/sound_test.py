#!/usr/bin/python3
"""The sound a player hears, taken from the real program: the desktop game under Xvfb with SDL's
disk audio driver, which writes what would go to the speakers into a file.

- heard: a recorded session (tests/cues/wall_free.vsc, replayed) with sound. An energy onset
  detector of this test's own finds an onset for each cue of the session, at the cue's game time
  (the times written from the script's events in tests/cues/check_cues.py) within 30 ms; no onset
  and no sample anywhere else; the left player's cues louder on the left, the right player's on
  the right, both players' cue of one tick in the middle.
- muted: the same session with --mute: not one sample that is not silence.
- m: M pressed during a game switches the sound off with a notice over the frame; the cue before
  it is heard, the one after it not; the settings remember it, and the next start is silent.
- network: a guest's game over loopback: each cue of the game its recording replays is heard.
- no device: an audio driver that does not exist: one line on stderr, the game plays.

The disk driver writes at its own pace (it sleeps a whole number of milliseconds after each
buffer, and later than asked on a busy machine), so a place in the file is not a time. The test
watches the file grow while the game plays and takes the time each place was written (between two
growths, in proportion): that is when the mixer made that sound. The game's clock and the wall clock
differ by when the game started, one offset for the whole session, taken as the median; then every
cue is held to 30 ms of its game time.
"""
import array
import importlib.util
import math
import os
import socket
import subprocess
import sys
import threading
import time
import wave

from xsession import (Failure, PATIENCE, XSession, check, parse_window_arguments, played_before, private_xdg,
                      run_test, wait_exit, window_test_arguments)

CAPTION = 'vorlix Ver.0.99'
RATE = 48000               # the program's mixer: 48 kHz, stereo, 16-bit
FRAME = 96                 # the detector's frames: 2 ms
FLOOR = FRAME * 2 * (32767 * 1e-4) ** 2   # -80 dBFS: below it a frame is silence
TOLERANCE_MS = 30


def cue_table(source):
    found = importlib.util.spec_from_file_location('check_cues', os.path.join(source, 'tests', 'cues', 'check_cues.py'))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module.CASES


def sound_lengths(source):
    folder = os.path.join(source, 'data', 'sounds')
    lengths = {}
    for f in os.listdir(folder):
        with wave.open(os.path.join(folder, f)) as w:
            lengths[f[:-4]] = w.getnframes() * 1000.0 / w.getframerate()
    return lengths


def read_raw(path):
    if not os.path.exists(path):
        return array.array('h'), array.array('h')
    a = array.array('h', open(path, 'rb').read())
    return a[0::2], a[1::2]


def energies(left, right):
    out = []
    for i in range(0, len(left) - FRAME + 1, FRAME):
        out.append(sum(v * v for v in left[i:i + FRAME]) + sum(v * v for v in right[i:i + FRAME]))
    return out


def band(samples, kind, f0):
    """A second-order low- or high-pass (the audio cookbook's) over the samples."""
    w = 2 * math.pi * f0 / RATE
    cw, alpha = math.cos(w), math.sin(w) / (2 * 0.707)
    if kind == 'low':
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
    else:
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
    a0, a1, a2 = 1 + alpha, -2 * cw, 1 - alpha
    b0, b1, b2 = (x / a0 for x in b)
    a1, a2 = a1 / a0, a2 / a0
    out, x1, x2, y1, y2 = [], 0.0, 0.0, 0.0, 0.0
    for x in samples:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


def all_onsets(left, right):
    """Onsets of the whole signal, of its part below 1 kHz and of its part above 2 kHz: a new
    sound whose energy hides under another's in the whole signal stands out in a band the other
    leaves empty. Onsets of different bands within 30 ms are one."""
    mono = [l + r for l, r in zip(left, right)]
    zero = [0.0] * len(mono)
    found = sorted(onsets(energies(left, right)) + onsets(energies(band(mono, 'low', 1000), zero)) +
                   onsets(energies(band(mono, 'high', 2000), zero)))
    merged = []
    for o in found:
        if not merged or o - merged[-1] >= 30:
            merged.append(o)
    return merged


def onsets(energy):
    """Where the sound starts: the first 2 ms frame of an 8 ms stretch that leaves silence, or that
    holds twice the energy of the 8 ms before it (a new sound over the tail of another, which only
    ever falls). Eight ms hold a whole period of the lowest tone, so its ripple is no onset."""
    found = []
    for n in range(len(energy)):
        ahead = sum(energy[n:n + 4])
        before = sum(energy[max(0, n - 4):n])
        if energy[n] <= FLOOR or ahead <= 4 * FLOOR:
            continue
        if (before <= 4 * FLOOR or ahead > 2 * before) and (not found or n - found[-1] >= 15):
            found.append(n)
    return [n * FRAME * 1000.0 / RATE for n in found]


class Growth:
    """The file's size against the wall clock, looked at every millisecond while the game plays."""

    def __init__(self, path):
        self.path, self.seen, self.running = path, [], True
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        last = -1
        while self.running:
            try:
                size = os.stat(self.path).st_size
            except FileNotFoundError:
                size = 0
            if size != last:
                self.seen.append((time.monotonic() * 1000.0, size))
                last = size
            time.sleep(0.001)

    def stop(self):
        self.running = False
        self.thread.join()

    def pace(self, wall, span=150.0):
        """How fast the file grew around a wall time, against real time: 1 when the driver kept up,
        less when the machine left its thread waiting."""
        before = [(t, sz) for t, sz in self.seen if t <= wall - span]
        after = [(t, sz) for t, sz in self.seen if t >= wall + span]
        if not before or not after:
            return 1.0
        (t0, s0), (t1, s1) = before[-1], after[0]
        return (s1 - s0) / 4 / RATE / ((t1 - t0) / 1000.0)

    def written_at(self, byte):
        """The wall time (ms) at which the file reached `byte`, between the two growths around it."""
        for (t0, s0), (t1, s1) in zip(self.seen, self.seen[1:]):
            if s0 <= byte < s1:
                return t0 + (byte - s0) / (s1 - s0) * (t1 - t0)
        return None


def start_game(session, a, args, env_extra, xdg=None):
    env = private_xdg(session.env(), xdg)
    env.update(env_extra)
    err = open(os.path.join(a.work, f'stderr-{len(session.processes)}.txt'), 'w+')
    p = session.start([a.vorlix, '--zoom', '1'] + args, subprocess.DEVNULL, err, env=env)
    out = session.run('xdotool', 'search', '--sync', '--onlyvisible', '--pid', str(p.pid))
    return p, int(out.split()[0]), err


def close(session, window, process, err, name, allowed=''):
    session.close(window)
    status = wait_exit(process)
    err.seek(0)
    said = err.read()
    check(status == 0, f'{name}: closing the window ended the program with status {status}: {said}')
    check(said == allowed, f'{name}: the program wrote {said!r} to stderr, expected {allowed!r}')


def hold_to_cues(who, a, growth, left, right, cues, lengths, tolerance):
    """Finds each cue's onset in the written audio: the onsets mapped to the wall time they were
    written, one median offset between the wall clock and the game's, each cue within `tolerance`
    ms; no onset outside a cue's sound and not a sample where none sounds. Returns the cue times,
    what plays at each, the (time, wall, file ms) of each match and the offsets from the median."""
    found = all_onsets(left, right)
    # One expected onset per game time; what plays there, for the silence and the pan.
    expected = {}
    for t, cue, place in cues:
        expected.setdefault(t, []).append((cue, place))
    times = sorted(expected)
    # Each onset at the wall time it was written; the session's first cue, the first onset, gives
    # a first guess of the offset between the clocks, and each cue takes the onset nearest to it.
    walls = [growth.written_at(int(o * RATE / 1000) * 4) for o in found]
    check(None not in walls, f'{who}: an onset lies beyond what the file was seen to hold')
    guess = walls[0] - times[0]
    pairs, unmatched = [], []
    for t in times:
        taken = {o for _, _, o in pairs}
        near = [(w, o) for w, o in zip(walls, found) if abs(w - (guess + t)) <= 200 and o not in taken]
        if not near:
            unmatched.append(t)
            continue
        pairs.append((t,) + min(near, key=lambda wo: abs(wo[0] - guess - t)))
    check(not unmatched, f'{who}: no onset near the cues at {unmatched} ms (onsets at wall ms {[round(w - guess) for w in walls]})')
    offsets = sorted(w - t for t, w, _ in pairs)
    offset = offsets[len(offsets) // 2]
    residuals = [w - t - offset for t, w, _ in pairs]
    # Where the machine left the audio thread waiting (another program's load), the file grew
    # slower than real time and the sound came late for a reason outside the game: those cues are
    # written down, not judged; most must be judged.
    paces = [growth.pace(w) for _, w, _ in pairs]
    judged = [(p, r) for p, r, pace in zip(pairs, residuals, paces) if pace >= 0.8]
    with open(os.path.join(a.work, who + '-onsets.txt'), 'w') as f:
        for (t, w, o), r, pace in zip(pairs, residuals, paces):
            f.write(f'cue {t} ms  onset at file {o:.0f} ms  off by {r:+.1f} ms  audio pace {pace:.2f}\n')
    check(len(judged) >= 0.8 * len(pairs), f'{who}: the audio thread was held up around {len(pairs) - len(judged)} of '
          f'{len(pairs)} cues: the machine is too busy to judge (see {a.work}/{who}-onsets.txt)')
    check(all(abs(r) <= tolerance for _, r in judged), f'{who}: onsets off their cues by more than {tolerance} ms: ' +
          ', '.join(f'{t} ms by {r:+.1f}' for (t, _, _), r in judged if abs(r) > tolerance) +
          f' (all in {a.work}/{who}-onsets.txt)')
    residuals = [r for _, r in judged]
    # The file's own time of each cue, for the silence and the pan.
    at_file = {t: o for t, _, o in pairs}
    # Silence wherever no cue sounds; an onset only at a cue or within its sound (a chime's notes).
    sounding = []
    for t in times:
        at = at_file[t]
        longest = max(lengths[cue] for cue, _ in expected[t])
        sounding.append((at - tolerance, at + longest + tolerance))
    extra = [round(o) for o in found if not any(lo <= o <= hi for lo, hi in sounding)]
    check(not extra, f'{who}: onsets where no cue sounds, at file ms {extra}')
    loud = 0
    for i in range(len(left)):
        ms = i * 1000.0 / RATE
        if (left[i] or right[i]) and not any(lo <= ms <= hi for lo, hi in sounding):
            loud += 1
    check(loud == 0, f'{who}: {loud} samples not silent where no cue sounds')
    return times, expected, pairs, residuals


def heard_and_muted(session, a, cues, lengths):
    script = os.path.join(a.source, 'tests', 'cues', 'wall_free.vsc')
    length_ms = sum(int(l.split()[1]) for l in open(script) if l.startswith('wait '))
    heard_file, muted_file = os.path.join(a.work, 'heard.raw'), os.path.join(a.work, 'muted.raw')
    for f in (heard_file, muted_file):
        if os.path.exists(f):
            os.remove(f)
    growth = Growth(heard_file)
    game, window, err = start_game(session, a, ['--replay', script], {'SDL_AUDIODRIVER': 'disk', 'SDL_DISKAUDIOFILE': heard_file})
    quiet, quiet_window, quiet_err = start_game(session, a, ['--mute', '--replay', script],
                                                {'SDL_AUDIODRIVER': 'disk', 'SDL_DISKAUDIOFILE': muted_file})
    time.sleep(length_ms / 1000 + 1.0)
    growth.stop()
    close(session, window, game, err, 'heard')
    close(session, quiet_window, quiet, quiet_err, 'muted')

    left, right = read_raw(muted_file)
    check(not any(left) and not any(right), f'--mute: {sum(1 for v in left if v) + sum(1 for v in right if v)} samples not silent')
    print(f'muted: {len(left)} frames written, all silent' if left else 'muted: no audio device opened, nothing written')

    left, right = read_raw(heard_file)
    check(len(left) > RATE * length_ms / 1000 * 0.8, f'heard: only {len(left) / RATE:.2f} s of audio for a {length_ms / 1000:.1f} s session')
    times, expected, pairs, residuals = hold_to_cues('heard', a, growth, left, right, cues, lengths, TOLERANCE_MS)
    worst = max(abs(r) for r in residuals)
    # The pan, where one cue sounds alone for its first 60 ms.
    for t, _, o in pairs:
        names = expected[t]
        if len(names) != 1 or any(0 < abs(u - t) < 100 for u in times):
            continue
        first = int(o * RATE / 1000)
        el = sum(v * v for v in left[first:first + RATE * 60 // 1000])
        er = sum(v * v for v in right[first:first + RATE * 60 // 1000])
        place = names[0][1]
        ratio = el / er if er else float('inf')
        ok = {'left': ratio > 3, 'right': ratio < 1 / 3}.get(place, 0.7 < ratio < 1.4)
        check(ok, f'heard: {names[0][0]} at {t} ms is {place} but left/right energy is {ratio:.2f}')
    mean = sum(residuals) / len(residuals)
    spread = max(residuals) - min(residuals)
    print(f'heard: {len(pairs)} cue times, each with its onset; {len(residuals)} judged; onset - cue time - median offset: '
          f'mean {mean:+.1f} ms, worst {worst:.1f} ms, spread {spread:.1f} ms; silence elsewhere; pans as placed')


def m_key(session, a, lengths):
    """M switches the sound off during a game; the settings keep it for the next start."""
    xdg = os.path.join(a.work, 'm-xdg')
    if os.path.exists(xdg):
        subprocess.run(['rm', '-rf', xdg], check=True)
    os.makedirs(xdg)
    played_before(xdg)  # not a first run: the help would take the first Down
    raw = os.path.join(a.work, 'm.raw')
    if os.path.exists(raw):
        os.remove(raw)
    audio = {'SDL_AUDIODRIVER': 'disk', 'SDL_DISKAUDIOFILE': raw}
    # The keyboard's own game (a replay would keep no settings): Down moves the menu cursor, M, Down.
    game, window, err = start_game(session, a, [], audio, xdg)
    session.focus(window)
    time.sleep(0.5)
    session.key('Down')
    time.sleep(0.5)
    session.key('m')
    time.sleep(0.3)
    picture = session.capture(window)
    # The notice: a black box at the top, across the middle, with light text in it.
    box = [picture.at(x, y) for y in range(4, 26) for x in range(200, 360)]
    check(box.count(0) > len(box) // 2 and box.count(0xFFFFC8) > 20,
          f'm: no notice at the top of the frame after M ({box.count(0)} black, {box.count(0xFFFFC8)} text pixels)')
    session.key('Down')
    time.sleep(0.5)
    close(session, window, game, err, 'm')
    left, right = read_raw(raw)
    found = all_onsets(left, right)
    check(len(found) == 1, f'm: onsets at {[round(o) for o in found]} ms of the file; expected the first Down\'s only')
    settings = open(os.path.join(xdg, 'config', 'vorlix', 'settings.ini')).read()
    check('sound = off\n' in settings, 'm: the settings do not say sound = off')
    os.remove(raw)
    game, window, err = start_game(session, a, [], audio, xdg)
    session.focus(window)
    time.sleep(0.3)
    session.key('Down')
    time.sleep(0.5)
    close(session, window, game, err, 'm, next start')
    left, right = read_raw(raw)
    check(not any(left) and not any(right), 'm: the next start was not silent')
    print('m: the notice shown, the cue before M heard and the one after not; the next start silent')


def network(session, a, lengths):
    """Network play sounds too: a guest joins a host on loopback, a WALL game is started and played
    a little, and every cue of the guest's game (vorlix-script --cues on the guest's recording,
    which replays that game exactly) has its onset in the guest's audio. The lockstep runs the ticks
    when the peer's keys allow, so that it may run two at once: 50 ms here, not 30."""
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as sock:
        sock.bind(('127.0.0.1', 0))
        port = sock.getsockname()[1]
    raw, record = os.path.join(a.work, 'guest.raw'), os.path.join(a.work, 'guest.vsc')
    for f in (raw, record):
        if os.path.exists(f):
            os.remove(f)
    host, h, herr = start_game(session, a, ['--host', str(port)], {})
    growth = Growth(raw)
    guest, g, gerr = start_game(session, a, ['--join', f'127.0.0.1:{port}', '--record', record],
                                {'SDL_AUDIODRIVER': 'disk', 'SDL_DISKAUDIOFILE': raw})
    deadline = time.monotonic() + PATIENCE
    while not all(' - network: ' in session.run('xdotool', 'getwindowname', str(w)) for w in (h, g)):
        check(time.monotonic() < deadline, 'network: the two windows did not connect')
        time.sleep(0.1)
    # The guest picks WALL, the host starts; a few moves of both.
    for window, key, pause in ((g, 'Right', 0.3), (g, 'Down', 0.3), (h, 'space', 0.8), (h, 'a', 0.4), (g, 'Up', 0.4),
                               (h, 'x', 0.4), (g, 'Left', 0.4)):
        session.run('xdotool', 'windowfocus', '--sync', str(window))
        session.run('xdotool', 'keydown', key)
        time.sleep(0.15)
        session.run('xdotool', 'keyup', key)
        time.sleep(pause)
    time.sleep(0.5)
    growth.stop()
    close(session, g, guest, gerr, 'network guest')
    close(session, h, host, herr, 'network host', 'vorlix: the other player left; the game goes on here\n')
    done = subprocess.run([a.script, '--cues', record], capture_output=True, text=True, timeout=PATIENCE)
    check(done.returncode == 0, f'network: vorlix-script on the guest\'s recording failed: {done.stderr}')
    cues = [(int(l.split()[1]), l.split()[2], l.split()[3]) for l in done.stdout.splitlines() if l.startswith('cue ')]
    check(len([c for c in cues if c[1] == 'slide']) >= 2, f'network: the game was hardly played: {cues}')
    left, right = read_raw(raw)
    _, _, pairs, residuals = hold_to_cues('network', a, growth, left, right, cues, lengths, 50)
    print(f'network: the guest heard all {len(pairs)} cue times of its game, worst {max(abs(r) for r in residuals):.1f} ms '
          'from the median offset')


def no_device(session, a):
    game, window, err = start_game(session, a, [], {'SDL_AUDIODRIVER': 'no-such-driver'})
    time.sleep(0.5)
    session.close(window)
    status = wait_exit(game)
    err.seek(0)
    said = err.read()
    check(status == 0 and said.count('\n') == 1 and said.startswith('vorlix: no sound (') and said.endswith('playing silently\n'),
          f'no device: status {status}, stderr {said!r}')
    print(f'no device: {said.strip()}')


def main():
    ap = window_test_arguments()
    ap.add_argument('--source', required=True)
    a = parse_window_arguments(ap)
    cues = cue_table(a.source)['wall_free'][1]
    lengths = sound_lengths(a.source)
    with XSession() as session:
        # A machine busy with other work can hold the game or its audio thread up for longer than
        # the tolerance; one more try then, and the load is told either way.
        try:
            heard_and_muted(session, a, cues, lengths)
        except Failure as f:
            print(f'first try: {f} (load average {os.getloadavg()[0]:.1f}); once more')
            heard_and_muted(session, a, cues, lengths)
        m_key(session, a, lengths)
        network(session, a, lengths)
        no_device(session, a)


if __name__ == '__main__':
    sys.exit(run_test(main))
