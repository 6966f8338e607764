"""Recording and replay in the desktop program: a session played with real keys and recorded
runs in vorlix-script to the window's last picture and state; a committed scenario replayed in the
window ends on the runner's frame and hands over to the keyboard; a killed session leaves a script
that runs; and every file that cannot be read or written is one line and status 2 before any window.
A demo plays a stage's committed solution in the window to the runner's result frame, hands the
result screen to the keyboard, and is recorded with what is played after it."""
import json
import os
import re
import signal
import subprocess
import sys
import time

from real_window_test import Run
from xsession import (MARKERS, PATIENCE, XSession, check, close_and_check, differences, parse_window_arguments, private_xdg, run_script,
                     run_test, wait_exit, window_test_arguments)

CAPTION = 'vorlix Ver.0.99'
TAP = 0.03  # shorter than any tick: a tap acts exactly once


def expect_frame(session, window, frame, work, name):
    """Captures the window until it shows `frame`, or fails with both pictures kept."""
    Run(session, window, 1, work).expect(name, frame)


def tap(session, key):
    session.hold(key, TAP)
    time.sleep(0.25)


def recorded_session(session, a, work):
    record, state = os.path.join(work, 'session.vsc'), os.path.join(work, 'session-state.json')
    with open(os.path.join(work, 'session-stderr.txt'), 'w+') as err:
        game = session.start([a.vorlix, '--record', record, '--state-on-exit', state], subprocess.DEVNULL, err)
        window = session.find_window(CAPTION)
        session.focus(window)
        # The menu: block type one step up, back to the mode line, WALL.
        for key in ('Down', 'Right', 'Up', 'Right'):
            tap(session, key)
        tap(session, 'space')
        # Both players' keys held together, let go of one after the other.
        session.press('a')
        session.press('Left')
        time.sleep(0.4)
        session.release('a')
        session.press('w')
        time.sleep(0.3)
        session.release('Left')
        session.release('w')
        tap(session, 'p')  # player 2 gives up
        time.sleep(0.3)
        tap(session, 'Escape')
        tap(session, 'Left')  # mode back to VORLIX
        tap(session, 'space')
        # Right held while the window loses the keyboard, let go of elsewhere.
        session.press('Right')
        time.sleep(0.4)
        session.unfocus()
        session.release('Right')
        time.sleep(0.5)  # SDL on X takes a focus change about 200 ms late
        session.focus(window)
        session.hold('Up', 0.3)
        time.sleep(0.3)
        tap(session, 'Escape')
        time.sleep(0.5)
        last = session.capture(window)
        close_and_check(session, window, game, err)
    text = open(record).read()
    lines = text.splitlines()
    check(re.match(r'^# vorlix \S+ session recorded \d{4}-\d\d-\d\d \d\d:\d\d:\d\d UTC$', lines[0]), f'header {lines[0]!r}')
    seed = re.match(r'^seed (\d+)$', lines[1])
    check(seed and abs(int(seed.group(1)) - time.time() * 1000) < 600000, f'seed line {lines[1]!r}: not the clock')
    for needed in ('down A', 'down Left', 'up A', 'up Left', 'down W', 'down P', 'down Escape', 'down Space',
                   'down Right', 'up Right', 'down Up'):
        check(needed in lines, f'the recording lacks "{needed}"')
    check(lines[-1].startswith('wait '), 'the recording does not end with the wait up to the close')
    final_state, frame = run_script(a.script, text, work, 'session-replayed')
    check(differences(last, frame) == [], 'vorlix-script on the recording ends on another picture than the window')
    check(open(state).read().strip() == final_state, 'vorlix-script on the recording ends in another state')
    print(f'recorded session: {len(lines)} lines; vorlix-script reaches the window\'s last picture and state')


def caption(session, window):
    return session.run('xdotool', 'getwindowname', str(window)).strip()


def replayed_scenario(session, a, work):
    scenario = open(a.scenario).read()
    length = sum(int(l.split()[1]) for l in scenario.splitlines() if l.startswith('wait '))
    _, end = run_script(a.script, scenario, work, 'scenario-end')
    # A tap of X after the hand-over moves the menu cursor down one line.
    _, after = run_script(a.script, scenario + '\ndown X\nwait 20\nup X\nwait 300', work, 'scenario-after')
    check(differences(after, end), 'X changes nothing at the end of the scenario: no proof of the hand-over')
    record, state = os.path.join(work, 'handover.vsc'), os.path.join(work, 'handover-state.json')
    with open(os.path.join(work, 'scenario-stderr.txt'), 'w+') as err:
        started = time.monotonic()
        game = session.start([a.vorlix, '--replay', a.scenario, '--record', record, '--state-on-exit', state],
                             subprocess.DEVNULL, err)
        window = session.find_window(CAPTION)
        session.focus(window)
        # The keyboard is ignored while the replay plays: Escape and X held would change the menu,
        # C the wells the computer plays, which the caption would name.
        session.hold('x', 0.5)
        tap(session, 'c')
        time.sleep(0.3)
        check(caption(session, window) == CAPTION, f'C during the replay changed the caption to "{caption(session, window)}"')
        remaining = length / 1000 - (time.monotonic() - started)
        check(remaining > 0.5, 'the replay ended before the keyboard could be tried')
        time.sleep(remaining + 0.5)
        expect_frame(session, window, end, work, 'scenario end')
        tap(session, 'x')
        expect_frame(session, window, after, work, 'after the hand-over')
        tap(session, 'c')
        deadline = time.monotonic() + PATIENCE
        while caption(session, window) == CAPTION:
            check(time.monotonic() < deadline, 'C after the hand-over leaves the caption as it was')
            time.sleep(0.1)
        tap(session, 'c')  # and back, so that the recording's game is the keyboard's alone
        tap(session, 'c')
        tap(session, 'c')
        close_and_check(session, window, game, err)
    recorded = open(record).read()
    final_state, _ = run_script(a.script, recorded, work, 'handover-replayed')
    check(open(state).read().strip() == final_state, '--record during --replay does not reproduce the session')
    print('replayed scenario: ends on the runner\'s frame, then the keyboard plays; its recording reproduces both')


def killed_session(session, a, work):
    record = os.path.join(work, 'killed.vsc')
    game = session.start([a.vorlix, '--record', record], subprocess.DEVNULL, subprocess.DEVNULL)
    window = session.find_window(CAPTION)
    session.focus(window)
    tap(session, 'space')
    session.press('Left')
    time.sleep(0.5)
    game.send_signal(signal.SIGKILL)
    game.wait(timeout=PATIENCE)
    session.release('Left')
    text = open(record).read()
    check(text.endswith('\n'), 'the killed session left a line half written')
    check('down Left' in text.splitlines(), 'the killed session lost what was played')
    r = subprocess.run([a.script, record], capture_output=True, text=True, timeout=PATIENCE)
    check(r.returncode == 0 and r.stderr == '', f'vorlix-script on the killed session: {r.returncode} {r.stderr}')
    print(f'killed session: {len(text.splitlines())} lines run cleanly in vorlix-script')


def full_disk(session, a, work):
    with open(os.path.join(work, 'full-stderr.txt'), 'w+') as err:
        game = session.start([a.vorlix, '--record', '/dev/full'], subprocess.DEVNULL, err)
        window = session.find_window(CAPTION)
        session.focus(window)
        before = session.capture(window)
        tap(session, 'x')
        deadline = time.monotonic() + PATIENCE
        while not differences(session.capture(window), before):
            check(time.monotonic() < deadline, 'the game stopped when the recording could not be written')
            time.sleep(0.1)
        session.close(window)
        status = wait_exit(game)
        err.seek(0)
        lines = err.read().splitlines()
    check(status == 0, f'status {status}')
    check(len(lines) == 1 and re.match(r'^vorlix: cannot write /dev/full: .+', lines[0]), f'stderr {lines}')
    print(f'full disk: one warning ({lines[0]}), the game went on')


def key_lines(text):
    return [l for l in text.splitlines() if l.startswith(('down ', 'up '))]


def demo(session, a, work):
    solution = open(a.stage_file).read()
    stage = int(re.search(r'stage(\d\d)\.vsc$', a.stage_file).group(1))
    length = sum(int(l.split()[1]) for l in solution.splitlines() if l.startswith('wait '))
    _, cleared = run_script(a.script, solution, work, 'demo-cleared')
    # Space on the result screen starts the next stage, Escape abandons it: the menu shows the stage
    # cleared in its ring and the next stage chosen, however long the next stage was played.
    _, menu = run_script(a.script, solution + '\ndown Space\nwait 20\nup Space\nwait 1000\ndown Escape\nwait 20\n'
                         'up Escape\nwait 300', work, 'demo-menu')
    record, state = os.path.join(work, 'demo.vsc'), os.path.join(work, 'demo-state.json')
    with open(os.path.join(work, 'demo-stderr.txt'), 'w+') as err:
        started = time.monotonic()
        game = session.start([a.vorlix, '--demo', str(stage), '--record', record, '--state-on-exit', state],
                             subprocess.DEVNULL, err)
        window = session.find_window(CAPTION)
        session.focus(window)
        # Ignored while the demo plays: Escape would abandon the stage, P give it up.
        time.sleep(2)
        # Marked as a demo over the one well it plays.
        playing = session.capture(window)
        marks = [sum(1 for y in range(m[1], m[3] + 1) for x in range(m[0], m[2] + 1) if playing.at(x, y) == 0xFFFF8C)
                 for m in MARKERS]
        check(marks[0] == 0 and marks[1] > 20, f'the demo is not marked over its well alone: {marks} marker pixels')
        tap(session, 'Escape')
        tap(session, 'p')
        time.sleep(max(0, length / 1000 - (time.monotonic() - started) - 1))
        expect_frame(session, window, cleared, work, f'stage {stage} cleared by the demo')
        tap(session, 'space')
        deadline = time.monotonic() + PATIENCE
        while not differences(session.capture(window), cleared):
            check(time.monotonic() < deadline, 'Space on the result screen changes nothing in the window')
            time.sleep(0.1)
        time.sleep(1)
        tap(session, 'Escape')
        expect_frame(session, window, menu, work, 'the menu after the next stage')
        last = session.capture(window)
        close_and_check(session, window, game, err)
    recorded = open(record).read()
    check(key_lines(recorded)[:len(key_lines(solution))] == key_lines(solution),
          'the recording does not begin with the demo\'s keys')
    check(key_lines(recorded)[len(key_lines(solution)):] == ['down Space', 'up Space', 'down Escape', 'up Escape'],
          f'after the demo the recording holds {key_lines(recorded)[len(key_lines(solution)):]}')
    final_state, frame = run_script(a.script, recorded, work, 'demo-replayed')
    check(open(state).read().strip() == final_state, '--record during --demo does not reproduce the session')
    check(differences(last, frame) == [], 'vorlix-script on the recording ends on another picture than the window')
    s = json.loads(final_state)
    check(s['stageClear'][stage] == 9 and s['optValue'][3] == stage + 1, f'stage {stage} not cleared in the end')
    print(f'demo of stage {stage}: cleared on the runner\'s frame, then Space and Escape played; '
          'its recording reproduces both')


def error_cases(a, work):
    """(arguments, the one line of stderr). Run without a display: an attempt at a window would be
    its own error, status 1."""
    def script(name, text):
        path = os.path.join(work, name)
        with open(path, 'w') as f:
            f.write(text)
        return path
    good = script('good.vsc', 'wait 100\ndown Space\nwait 50\nup Space\n')
    empty = script('empty.vsc', '')
    keyless = script('keyless.vsc', '# only time passes\nseed 7\nwait 5000\nup Space\nstate\n')
    missing = os.path.join(work, 'no-such.vsc')
    unknown = script('unknown.vsc', '# a comment\nwait 100\njump 3\n')
    bad_key = script('bad-key.vsc', 'down F1\n')
    bad_wait = script('bad-wait.vsc', '\n\nwait -5\n')
    no_dir = os.path.join(work, 'no-such-folder', 'out.vsc')
    return [
        (['--replay', unknown], f'vorlix: {unknown}: line 3: unknown command \'jump\''),
        (['--replay', bad_key], f'vorlix: {bad_key}: line 1: unknown key \'F1\''),
        (['--replay', bad_wait], f'vorlix: {bad_wait}: line 3: wait wants milliseconds from 0 to 86400000, not \'-5\''),
        (['--replay', empty], f'vorlix: {empty}: the file is empty, so there is nothing to replay'),
        (['--replay', keyless], f'vorlix: {keyless}: no key is pressed in it, so there is nothing to replay'),
        (['--replay', missing], f'vorlix: cannot read {missing}: No such file or directory'),
        (['--replay', work], f'vorlix: cannot read {work}: Is a directory'),
        (['--record', no_dir], f'vorlix: cannot write {no_dir}: No such file or directory'),
        (['--record', work], f'vorlix: cannot write {work}: Is a directory'),
        (['--replay', good, '--record', no_dir], f'vorlix: cannot write {no_dir}: No such file or directory'),
        (['--replay', bad_key, '--record', no_dir], f'vorlix: {bad_key}: line 1: unknown key \'F1\''),
        (['--state-on-exit', no_dir], f'vorlix: cannot write {no_dir}: No such file or directory'),
        (['--demo', '3', '--record', no_dir], f'vorlix: cannot write {no_dir}: No such file or directory'),
    ]


def demo_cases(a):
    """Every stage: with its solution committed the demo is found and only the window is missing
    (status 1); without, one line and status 2. So the build's embedding follows the folder."""
    present = {int(m.group(1)) for m in (re.match(r'^stage(\d\d)\.vsc$', f) for f in os.listdir(a.stages)) if m}
    check(present, f'no stage solutions in {a.stages}')
    return [(['--demo', str(n)], 1, 'vorlix: cannot open a window: ') if n in present else
            (['--demo', str(n)], 2, f'vorlix: no demo for stage {n}\n') for n in range(1, 21)]


def main():
    ap = window_test_arguments()
    ap.add_argument('mode', choices=('errors', 'window', 'demo'))
    ap.add_argument('--scenario')
    ap.add_argument('--stage-file')
    ap.add_argument('--stages')
    a = parse_window_arguments(ap)
    if a.mode == 'errors':
        env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
        failures = []
        cases = [(args, 2, line + '\n') for args, line in error_cases(a, a.work)] + demo_cases(a)
        for args, status, start in cases:
            r = subprocess.run([a.vorlix] + args, env=private_xdg(dict(env)), capture_output=True, text=True,
                               timeout=PATIENCE)
            one_line = r.stderr.count('\n') == 1 and r.stderr.startswith(start)
            if r.returncode != status or r.stdout or not one_line or (status == 2 and r.stderr != start):
                failures.append(f'{args}: status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}, '
                                f'expected status {status} and {start!r}')
            else:
                print(f'{args}: {r.stderr.strip()}')
        check(not failures, '\n'.join(failures))
    elif a.mode == 'demo':
        with XSession() as session:
            demo(session, a, a.work)
    else:
        with XSession() as session:
            recorded_session(session, a, a.work)
            replayed_scenario(session, a, a.work)
            killed_session(session, a, a.work)
            full_disk(session, a, a.work)


if __name__ == '__main__':
    sys.exit(run_test(main))
