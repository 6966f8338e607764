"""The meeting server kept in the settings, on the real road: a real vorlix-server on loopback; a
window started with `--online 127.0.0.1:PORT` keeps that server in its settings file beside what
the file held; windows whose settings name the server open a room there with a bare `--online`
and join it with `--online --room CODE`; under `--fresh` nothing is written."""
import os
import re
import subprocess
import sys
import tempfile

from net_window_test import CAPTION, free_udp_port, room_code, wait_caption, window_of
from xsession import XSession, check, parse_window_arguments, run_test, wait_exit, window_test_arguments


def settings_folder(work, name, text):
    """A folder for XDG_CONFIG_HOME and XDG_STATE_HOME whose settings file holds `text` (None: no file)."""
    folder = tempfile.mkdtemp(prefix=name + '-', dir=work)
    if text is not None:
        os.makedirs(os.path.join(folder, 'config', 'vorlix'))
        with open(settings_path(folder), 'w') as f:
            f.write(text)
    return folder


def settings_path(folder):
    return os.path.join(folder, 'config', 'vorlix', 'settings.ini')


def read(path):
    with open(path) as f:
        return f.read()


def opened_line(code, server):
    return f'vorlix: room {code} is open; the other player starts: vorlix --online {server} --room {code}\n'


def close(session, process):
    session.close(window_of(session, process))
    check(wait_exit(process) == 0, 'the window did not end cleanly')


def main():
    ap = window_test_arguments()
    ap.add_argument('--server', required=True, help='the meeting server program')
    a = parse_window_arguments(ap)
    port = free_udp_port()
    server = f'127.0.0.1:{port}'
    meeting = subprocess.Popen([a.server, '--port', str(port), '--bind', '127.0.0.1'], stdout=subprocess.DEVNULL)
    try:
        with XSession() as session:
            play(session, a, server)
    finally:
        meeting.kill()
        meeting.wait()


def play(session, a, server):
    def start(argv, folder, name):
        err = open(os.path.join(a.work, name + '.err'), 'w+')
        return session.start([a.vorlix] + argv, subprocess.DEVNULL, err, xdg=folder), err

    # Named on the command line: kept in the settings, the other lines as they were.
    named = settings_folder(a.work, 'named', 'level = 5\n')
    p, err = start(['--online', server], named, 'named')
    code = room_code(err, p)
    saved = read(settings_path(named))
    check(f'\nserver = {server}\n' in saved and '\nlevel = 5\n' in saved,
          f'--online {server} left the settings file as {saved!r}')
    close(session, p)
    err.seek(0)
    check(err.read() == opened_line(code, server), 'the window named on the command line said more than its room')
    print(f'--online {server}: room {code} opened there; the settings now name it, level 5 kept')

    # Named in the settings alone: a bare --online opens a room there, --online --room joins it.
    text = f'# written by hand\nserver = {server}\n'
    host, herr = start(['--online'], settings_folder(a.work, 'host', text), 'host')
    code = room_code(herr, host)
    guest, gerr = start(['--online', '--room', code], settings_folder(a.work, 'guest', text), 'guest')
    h, g = window_of(session, host), window_of(session, guest)
    for w in (h, g):
        wait_caption(session, w, re.escape(CAPTION) + r' - network: \d+ ms \(direct\)')
    print(f'--online with the server in the settings: room {code} opened there, and --online --room joined it')
    close(session, guest)
    close(session, host)
    herr.seek(0)
    check(herr.read().startswith(opened_line(code, server)), 'the host did not name the server of its settings')

    # --fresh reads and writes nothing: not even a server named on the command line is kept.
    fresh = settings_folder(a.work, 'fresh', None)
    p, err = start(['--fresh', '--online', server], fresh, 'fresh')
    room_code(err, p)
    close(session, p)
    check(os.listdir(fresh) == [], f'--fresh left {os.listdir(fresh)} in its settings folder')
    print('--fresh --online: the room opened, nothing written')


if __name__ == '__main__':
    sys.exit(run_test(main))
