"""The systemd unit of the meeting server: systemd-analyze finds nothing wrong with it (run on a
copy whose ExecStart names the program just built), and the server takes every option its
ExecStart gives."""
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile


def main():
    unit, server = sys.argv[1], sys.argv[2]
    text = open(unit).read()
    m = re.search(r'^ExecStart=(\S+)(.*)$', text, re.M)
    if not m:
        print('FAIL: no ExecStart in ' + unit)
        return 1
    args = shlex.split(m.group(2))
    # Every option of ExecStart is the server's: it parses them all before --help ends it.
    r = subprocess.run([server] + args + ['--help'], capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        print(f'FAIL: vorlix-server refuses the unit\'s options {args}: {r.stderr.strip()}')
        return 1
    print(f'vorlix-server takes {" ".join(args)}')
    analyze = shutil.which('systemd-analyze')
    if not analyze:
        print('SKIP: no systemd-analyze on this machine to check the unit with')
        return 77
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, 'vorlix-server.service')
        with open(copy, 'w') as f:
            f.write(text.replace(m.group(0), 'ExecStart=' + shlex.join([os.path.abspath(server)] + args)))
        r = subprocess.run([analyze, 'verify', copy], capture_output=True, text=True, timeout=60)
    complaints = [l for l in (r.stdout + r.stderr).splitlines() if 'vorlix-server.service' in l]
    if r.returncode != 0 or complaints:
        print('FAIL: systemd-analyze verify:\n' + r.stdout + r.stderr)
        return 1
    print('systemd-analyze verify: no complaint')
    return 0


if __name__ == '__main__':
    sys.exit(main())
