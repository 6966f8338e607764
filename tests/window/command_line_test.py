"""The desktop program's command line, and its start without any display."""
import os
import re
import subprocess
import sys
import tempfile

USAGE = re.compile(r'^Usage: vorlix \[--zoom N\] \[--fullscreen\]\n', re.M)
NO_WINDOW = re.compile(r'^vorlix: cannot open a window: \S.*\n$')


def no_display_env(runtime_dir):
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
    env.pop('XDG_RUNTIME_DIR', None)
    if runtime_dir is not None:
        env['XDG_RUNTIME_DIR'] = runtime_dir
    return env


def run(binary, args, env):
    return subprocess.run([binary] + args, env=env, capture_output=True, text=True, timeout=60)


def complaint(line):
    """One line naming what is wrong, then the usage."""
    return re.compile('^' + re.escape(f'vorlix: {line}') + r'\nUsage: vorlix ')


def option_cases(version):
    """(arguments, status, what stdout must match, what stderr must match). Every run has no
    display, so an accepted zoom shows as the window error, status 1."""
    bad = (2, re.compile(r'^$'), USAGE)
    no_window = (1, re.compile(r'^$'), NO_WINDOW)
    return [
        (['--help'], 0, USAGE, re.compile(r'^$')),
        (['--help', '--no-such-option'], 0, USAGE, re.compile(r'^$')),
        (['--version'], 0, re.compile('^' + re.escape(f'vorlix {version}') + r'\n$'), re.compile(r'^$')),
        (['--zoom', '2', '--version'], 0, re.compile(r'^vorlix '), re.compile(r'^$')),
        *[(['--zoom', n], *no_window) for n in ('1', '2', '3', '4')],
        (['--zoom', '3', '--zoom', '4'], *no_window),
        *[(args, *no_window) for args in (['--fullscreen'], ['--fullscreen', '--zoom', '2'], ['--zoom', '4', '--fullscreen'])],
        *[(args, *no_window) for args in (
            ['--computer', 'left'], ['--computer', 'right'], ['--computer', 'both', '--level', '5'],
            ['--level', '1'], ['--zoom', '2', '--computer', 'left', '--level', '3'])],
        # Network play: the options are checked before anything else; with no display, an accepted
        # set ends at the window.
        *[(args, *no_window) for args in (
            ['--host', '47990'], ['--host', '47991', '--delay', '0', '--side', 'right'],
            ['--join', '127.0.0.1:47992'], ['--join', '[::1]:47993'], ['--zoom', '2', '--join', 'localhost'])],
        *[(args, *bad) for args in (
            ['--host', '0'], ['--host', '65536'], ['--host', '47731x'], ['--join'], ['--join', '[::1'],
            ['--join', '::1'], ['--join', 'localhost:'], ['--join', 'localhost:99999'], ['--join', ':47731'],
            ['--host', '--delay', '501'], ['--host', '--delay', '-1'], ['--host', '--delay'], ['--delay', '100'],
            ['--join', 'localhost', '--side', 'left'], ['--host', '--side', 'up'], ['--host', '--side'],
            ['--join', 'localhost', '--replay', 'x.vsc'], ['--host', '--computer', 'left'],
            ['--join', 'localhost', '--demo', '3'])],
        *[(args, *bad) for args in (
            ['--zoom'], ['--zoom', '0'], ['--zoom', '5'], ['--zoom', '-1'], ['--zoom', '02'], ['--zoom', '2.0'],
            ['--zoom', 'two'], ['--zoom', ''], ['--zoom=2'], ['-h'], ['-v'], ['help'], ['--no-such-option'],
            ['--no-such-option', '--help'], ['--zoom', '2', 'extra'], [''],
            ['--record'], ['--replay'], ['--state-on-exit'], ['--record', ''], ['--zoom', '2', '--replay'],
            ['--fullscreen=yes'], ['--fullscreen', 'yes'], ['-f'],
            ['--computer'], ['--computer', 'none'], ['--computer', 'Left'], ['--level'], ['--level', '0'],
            ['--level', '6'], ['--level', '03'], ['--level', 'three'], ['--computer', 'left', '--level'])],
        # A demo is a stage number 1..20 as typed; it neither replays another file nor seats the computer.
        *[(args, *no_window) for args in (
            ['--demo', '1'], ['--demo', '3', '--zoom', '2', '--fullscreen'], ['--demo', '3', '--level', '2'],
            ['--demo', '5', '--demo', '3'])],
        (['--help', '--demo', '99'], 0, USAGE, re.compile(r'^$')),
        *[(args, 2, re.compile(r'^$'), complaint(line)) for args, line in (
            (['--demo'], '--demo needs a stage number from 1 to 20'),
            (['--zoom', '2', '--demo'], '--demo needs a stage number from 1 to 20'),
            *[(['--demo', n], f"bad stage '{n}' for --demo: give a number from 1 to 20")
              for n in ('0', '21', '100', '-1', '+3', '03', '3x', 'three', '', ' 3', '2.0')],
            (['--demo', '3', '--replay', 'x.vsc'], '--demo and --replay cannot be used together'),
            (['--replay', 'x.vsc', '--demo', '3'], '--demo and --replay cannot be used together'),
            (['--demo', '3', '--computer', 'left'], '--demo and --computer cannot be used together'),
            (['--computer', 'both', '--level', '5', '--demo', '1'], '--demo and --computer cannot be used together'))],
    ]


def no_display_cases(scratch):
    """Runtime folders: none at all, and one without any Wayland socket in it."""
    empty = os.path.join(scratch, 'runtime')
    os.makedirs(empty, mode=0o700, exist_ok=True)
    return [(None, 'no XDG_RUNTIME_DIR'), (empty, 'an XDG_RUNTIME_DIR without a Wayland socket')]


def main():
    mode, binary = sys.argv[1], sys.argv[2]
    failures = []
    if mode == 'options':
        version = sys.argv[3]
        for args, status, out, err in option_cases(version):
            r = run(binary, args, no_display_env(None))
            if r.returncode != status or not out.search(r.stdout) or not err.search(r.stderr):
                failures.append(f'{args}: status {r.returncode} (expected {status}), stdout {r.stdout!r}, '
                                f'stderr {r.stderr!r}')
    else:
        with tempfile.TemporaryDirectory() as scratch:
            for runtime, what in no_display_cases(scratch):
                r = run(binary, [], no_display_env(runtime))
                if r.returncode != 1 or r.stdout or not NO_WINDOW.match(r.stderr):
                    failures.append(f'{what}: status {r.returncode}, stdout {r.stdout!r}, stderr {r.stderr!r}')
                else:
                    print(f'{what}: {r.stderr.strip()}')
    for f in failures:
        print('FAIL:', f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
