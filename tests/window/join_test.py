"""A join that meets nobody: --join to a loopback UDP port where no game listens. Within 10 s the
program says "nobody answered at 127.0.0.1:PORT (is the game there started with --host?)" and ends
with status 1 (the connection's own time-out would have been some 30 s and said nothing useful)."""
import os
import socket
import subprocess
import sys
import time

from xsession import XSession, check, parse_window_arguments, run_test, wait_exit, window_test_arguments

# The 10 s the program gives a join, and as much again for its start and end on a busy machine.
BOUND_S = 20.0


def main():
    a = parse_window_arguments(window_test_arguments())
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.bind(('127.0.0.1', 0))
        port = s.getsockname()[1]
    with XSession() as session, open(os.path.join(a.work, 'stderr.txt'), 'w+') as err:
        started = time.monotonic()
        game = session.start([a.vorlix, '--join', f'127.0.0.1:{port}', '--zoom', '1'], subprocess.DEVNULL, err)
        status = wait_exit(game)
        took = time.monotonic() - started
        err.seek(0)
        lines = err.read().splitlines()
    expected = f'vorlix: nobody answered at 127.0.0.1:{port} (is the game there started with --host?)'
    check(status == 1, f'status {status}, expected 1; stderr {lines}')
    check(expected in lines, f'stderr {lines} lacks "{expected}"')
    check(took < BOUND_S, f'the program ended after {took:.1f} s')
    print(f'--join with nobody there: status 1 after {took:.1f} s: {expected}')


if __name__ == '__main__':
    sys.exit(run_test(main))
