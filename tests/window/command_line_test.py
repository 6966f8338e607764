"""The desktop program's command line, and its start without any display."""
import os
import re
import subprocess
import sys
import tempfile

from xsession import private_xdg

USAGE = re.compile(r'^Usage: vorlix \[--zoom N\] \[--fullscreen\] \[--mute\] \[--fresh\]\n', re.M)
NO_WINDOW = re.compile(r'^vorlix: cannot open a window: \S.*\n$')


def no_display_env(runtime_dir):
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'SDL_VIDEODRIVER')}
    env.pop('XDG_RUNTIME_DIR', None)
    if runtime_dir is not None:
        env['XDG_RUNTIME_DIR'] = runtime_dir
    return env


def run(binary, args, env):
    return subprocess.run([binary] + args, env=private_xdg(dict(env)), capture_output=True, text=True, timeout=60)


def complaint(line):
    """The one line naming what is wrong, then where to look: never the whole usage."""
    return re.compile('^' + re.escape(f"vorlix: {line}\ntry 'vorlix --help'\n") + '$')


# Every mistake on the command line with the exact line it earns (status 2).
MISTAKES = [
    (['--zoom'], '--zoom needs a number from 1 to 4'),
    *[(['--zoom', n], f"bad zoom '{n}': give a number from 1 to 4") for n in ('0', '5', '-1', '02', '2.0', 'two', '')],
    (['--zoom=2'], "unknown argument '--zoom=2'"),
    (['-v'], "unknown argument '-v'"),
    (['help'], "unknown argument 'help'"),
    (['--no-such-option'], "unknown argument '--no-such-option'"),
    (['--no-such-option', '--help'], "unknown argument '--no-such-option'"),
    (['--zoom', '2', 'extra'], "unknown argument 'extra'"),
    ([''], "unknown argument ''"),
    (['--fullscreen=yes'], "unknown argument '--fullscreen=yes'"),
    (['--fullscreen', 'yes'], "unknown argument 'yes'"),
    (['-f'], "unknown argument '-f'"),
    *[([option], f'{option} needs a file name') for option in ('--record', '--replay', '--state-on-exit')],
    (['--record', ''], '--record needs a file name'),
    (['--zoom', '2', '--replay'], '--replay needs a file name'),
    (['--computer'], '--computer needs left, right or both'),
    *[(['--computer', v], f"bad wells '{v}' for --computer: give left, right or both") for v in ('none', 'Left')],
    (['--level'], '--level needs a number from 1 to 5'),
    (['--computer', 'left', '--level'], '--level needs a number from 1 to 5'),
    *[(['--level', v], f"bad level '{v}': give a number from 1 to 5") for v in ('0', '6', '03', 'three')],
    (['--demo'], '--demo needs a stage number from 1 to 20'),
    (['--zoom', '2', '--demo'], '--demo needs a stage number from 1 to 20'),
    *[(['--demo', n], f"bad stage '{n}' for --demo: give a number from 1 to 20")
      for n in ('0', '21', '100', '-1', '+3', '03', '3x', 'three', '', ' 3', '2.0')],
    (['--demo', '3', '--replay', 'x.vsc'], '--demo and --replay cannot be used together'),
    (['--replay', 'x.vsc', '--demo', '3'], '--demo and --replay cannot be used together'),
    (['--demo', '3', '--computer', 'left'], '--demo and --computer cannot be used together'),
    (['--computer', 'both', '--level', '5', '--demo', '1'], '--demo and --computer cannot be used together'),
    # Network play.
    *[(['--host', p], f"bad port '{p}': give a number from 1 to 65535") for p in ('0', '65536', '47731x')],
    (['--join'], '--join needs HOST or HOST:PORT'),
    (['--join', '[::1'], "'[::1' opens a bracket it does not close"),
    (['--join', '::1'], 'write an IPv6 address in brackets: [::1]'),
    (['--join', 'localhost:'], "bad port in 'localhost:': give a number from 1 to 65535"),
    (['--join', 'localhost:99999'], "bad port in 'localhost:99999': give a number from 1 to 65535"),
    (['--join', ':47731'], "':47731' names no host"),
    (['--host', '--delay', '501'], "bad delay '501': give milliseconds from 0 to 500"),
    (['--host', '--delay', '-1'], "bad delay '-1': give milliseconds from 0 to 500"),
    (['--host', '--delay'], '--delay needs milliseconds from 0 to 500'),
    (['--delay', '100'], "--delay is for the host: the one who joins plays with the host's delay"),
    (['--join', 'localhost', '--side', 'left'], '--side is for the host: the one who joins plays the well the host leaves'),
    (['--host', '--side', 'up'], "bad side 'up': give left or right"),
    (['--host', '--side'], '--side needs left or right'),
    (['--join', 'localhost', '--replay', 'x.vsc'], '--replay is for a game on one machine, not with --host or --join'),
    (['--host', '--computer', 'left'], '--computer is for a game on one machine, not with --host or --join'),
    (['--join', 'localhost', '--demo', '3'], '--demo is for a game on one machine, not with --host or --join'),
    # Online play.
    (['--room', 'BAKE-MIRO-ZATI'], '--room is for --online: vorlix --online SERVER --room CODE joins the room of that code'),
    (['--online', '--room'], "--room needs the room's code, such as BAKE-MIRO-ZATI"),
    *[(['--online', 'localhost', '--room', c], f"bad room code '{c}': give the six syllables the other player was shown, "
       'such as BAKE-MIRO-ZATI') for c in ('BAKE-MIRO-ZAT1', 'BAKE-MIRO', 'CAKE-MIRO-ZATI', 'BAKE-MIRO-ZATIBA')],
    (['--online', 'localhost', '--room', 'bake-miro-zati', '--delay', '50'],
     "--delay is for the host: the one who joins plays with the host's delay"),
    (['--online', 'localhost:0'], "bad port in 'localhost:0': give a number from 1 to 65535"),
    (['--watch', 'BAKE-MIRO-ZATI'], '--watch is for --online: vorlix --online SERVER --watch CODE watches the game of that room'),
    (['--online', '--watch'], "--watch needs the room's code, such as BAKE-MIRO-ZATI"),
    (['--online', '--room', 'bake-miro-zati', '--watch', 'bake-miro-zati'],
     'give one room: --room CODE to play in it, or --watch CODE to watch its game'),
    (['--online', 'localhost', '--watch', 'bake-miro-zati', '--side', 'left'],
     '--side is for the host: the one who joins plays the well the host leaves'),
]


def option_cases(version):
    """(arguments, status, what stdout must match, what stderr must match). Every run has no
    display, so an accepted set of options shows as the window error, status 1."""
    no_window = (1, re.compile(r'^$'), NO_WINDOW)
    return [
        *[([h], 0, USAGE, re.compile(r'^$')) for h in ('--help', '-h')],
        (['--help', '--no-such-option'], 0, USAGE, re.compile(r'^$')),
        (['-h', '--zoom', '9'], 0, USAGE, re.compile(r'^$')),
        (['--version'], 0, re.compile('^' + re.escape(f'vorlix {version}') + r'\n$'), re.compile(r'^$')),
        (['--zoom', '2', '--version'], 0, re.compile(r'^vorlix '), re.compile(r'^$')),
        *[(['--zoom', n], *no_window) for n in ('1', '2', '3', '4')],
        (['--zoom', '3', '--zoom', '4'], *no_window),
        *[(args, *no_window) for args in (['--fullscreen'], ['--fullscreen', '--zoom', '2'], ['--zoom', '4', '--fullscreen'])],
        *[(args, *no_window) for args in (['--mute'], ['--zoom', '2', '--mute', '--fresh'])],
        *[(args, *no_window) for args in (
            ['--computer', 'left'], ['--computer', 'right'], ['--computer', 'both', '--level', '5'],
            ['--level', '1'], ['--zoom', '2', '--computer', 'left', '--level', '3'])],
        # Network play: the options are checked before anything else; with no display, an accepted
        # set ends at the window.
        *[(args, *no_window) for args in (
            ['--host', '47990'], ['--host', '47991', '--delay', '0', '--side', 'right'],
            ['--join', '127.0.0.1:47992'], ['--join', '[::1]:47993'], ['--zoom', '2', '--join', 'localhost'],
            ['--fullscreen', '--host'], ['--fullscreen', '--join', 'localhost'], ['--online'],
            ['--online', '127.0.0.1:47994', '--room', 'bake miro zati'], ['--online', 'localhost', '--watch', 'BAKE-MIRO-ZATI'],
            ['--online', 'localhost', '--delay', '0', '--side', 'right'])],
        # A demo is a stage number 1..20 as typed; it neither replays another file nor seats the computer.
        *[(args, *no_window) for args in (
            ['--demo', '1'], ['--demo', '3', '--zoom', '2', '--fullscreen'], ['--demo', '3', '--level', '2'],
            ['--demo', '5', '--demo', '3'])],
        (['--help', '--demo', '99'], 0, USAGE, re.compile(r'^$')),
        *[(args, 2, re.compile(r'^$'), complaint(line)) for args, line in MISTAKES],
    ]


def manual_text(path):
    r = subprocess.run(['groff', '-man', '-Tutf8', '-ww', '-rHY=0', '-P', '-cbou', path], capture_output=True, text=True,
                       env=dict(os.environ, LC_ALL='C.UTF-8', MANWIDTH='200'), timeout=60)
    if r.returncode != 0:
        return None, f'groff failed: {r.stderr}'
    # Hyphens and minus signs as typed on the command line.
    return r.stdout.replace('\u2212', '-').replace('\u2010', '-'), ''


def section(text, name):
    """The lines of a manual section, up to the next heading at the left margin."""
    lines = text.splitlines()
    start = lines.index(name) + 1
    end = next((i for i in range(start, len(lines)) if lines[i] and not lines[i][0].isspace()), len(lines))
    return lines[start:end]


def manual_failures(binary, page):
    """The manual's SYNOPSIS is the usage's forms word for word, and its EXIT STATUS names 0, 1
    and 2 and the causes of 1."""
    text, why = manual_text(page)
    if text is None:
        return [why]
    words = lambda s: ' '.join(s.split())
    usage = subprocess.run([binary, '--help'], capture_output=True, text=True, timeout=60).stdout
    forms = []
    for line in usage.split('\n\n')[0].splitlines()[:-1]:
        body = line[len('Usage: '):] if line.startswith('Usage: ') else line
        if body.startswith(' ' * 7 + 'vorlix') or body.startswith('vorlix'):
            forms.append(body.strip())
        else:
            forms[-1] += ' ' + body.strip()
    synopsis = ' '.join(section(text, 'SYNOPSIS'))
    seen = [words('vorlix' + f) for f in words(synopsis).split('vorlix')[1:]]
    failures = []
    if seen != [words(f) for f in forms]:
        failures.append(f'the manual\'s SYNOPSIS {seen} differs from the usage {forms}')
    status = words(' '.join(section(text, 'EXIT STATUS')))
    for needed in ('0 ', '1 ', '2 ', 'no window', 'UDP port', 'host', 'refuse', 'memory'):
        if needed not in status:
            failures.append(f'the manual\'s EXIT STATUS does not mention {needed!r}: {status}')
    return failures


def no_display_cases(scratch):
    """Runtime folders: none at all, and one without any Wayland socket in it."""
    empty = os.path.join(scratch, 'runtime')
    os.makedirs(empty, mode=0o700, exist_ok=True)
    return [(None, 'no XDG_RUNTIME_DIR'), (empty, 'an XDG_RUNTIME_DIR without a Wayland socket')]


def main():
    mode, binary = sys.argv[1], sys.argv[2]
    failures = []
    if mode == 'manual':
        failures = manual_failures(binary, sys.argv[3])
    elif mode == 'options':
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
