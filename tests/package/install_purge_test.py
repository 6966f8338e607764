"""The Debian packages installed and purged for real, as root: `apt-get install ./…deb` of both, the
installed game's version, the installed script runner through a stage's solution, the installed
server started as its unit says (by systemd when systemd runs this machine, else by this test with
the unit's command line, as an unprivileged user), a room opened and played through it by two
scripted games, then `apt-get purge` of both, after which the machine holds exactly what it held
before (but for what apt and dpkg keep of their own, and the packages apt brought in as needed)."""
import argparse
import hashlib
import os
import re
import shlex
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, '..', 'meet'))
import online_test  # noqa: E402  (its Run plays one game through a server with two scripted sides)

PACKAGES = ('vorlix', 'vorlix-server')
UNIT = '/lib/systemd/system/vorlix-server.service'
# Compared before and after: the system's folders, less the package managers' own records, caches and logs.
ROOTS = ('/etc', '/usr', '/var/lib', '/opt', '/srv')
KEPT = ('/var/lib/dpkg', '/var/lib/apt', '/var/lib/ucf')
# Files that the triggers of a desktop entry, icons and manual pages write anew: compared by content.
REWRITTEN = re.compile(r'^/etc/mailcap$|^/etc/ld\.so\.cache$|/mimeinfo\.cache$|/icon-theme\.cache$|/index\.db$')


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(argv, **kw):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=kw.pop('timeout', 600), **kw)
    check(r.returncode == 0, f'{shlex.join(argv)}: status {r.returncode}\n{r.stdout[-3000:]}{r.stderr[-3000:]}')
    return r.stdout


def apt(*args):
    return run(['apt-get', '-y', '-q', *args], env=dict(os.environ, DEBIAN_FRONTEND='noninteractive'))


def installed(package):
    r = subprocess.run(['dpkg-query', '-W', '-f=${db:Status-Status}', package], capture_output=True, text=True)
    return r.returncode == 0 and r.stdout not in ('', 'not-installed')


def installed_packages():
    return set(run(['dpkg-query', '-W', '-f=${Package}:${Architecture} ${db:Status-Status}\n']).split('\n'))


def snapshot():
    """Every file, link and folder under ROOTS: a file by its size and time, a link by its target."""
    out = {}
    for root in ROOTS:
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if os.path.join(folder, d) not in KEPT]
            out[folder] = 'folder'
            for name in files + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
                path = os.path.join(folder, name)
                try:
                    st = os.lstat(path)
                except FileNotFoundError:
                    continue
                if os.path.islink(path):
                    out[path] = os.readlink(path)
                elif REWRITTEN.search(path):
                    with open(path, 'rb') as f:
                        out[path] = hashlib.sha256(f.read()).hexdigest()
                else:
                    out[path] = (st.st_size, st.st_mtime_ns)
    return out


def systemd_runs():
    return os.path.isdir('/run/systemd/system')


def exposure(unit):
    text = run(['systemd-analyze', 'security', '--offline=true', '--no-pager', unit])
    m = re.search(r'Overall exposure level for \S+: ([0-9.]+)', text)
    check(m, 'no exposure level from systemd-analyze security:\n' + text)
    return float(m.group(1))


class Server:
    """The installed server, started as its unit says; its log read back from wherever it went."""

    def __init__(self, folder):
        self.folder, self.process, self.since = folder, None, time.time()
        text = open(UNIT).read()
        m = re.search(r'^ExecStart=(.*)$', text, re.M)
        check(m, f'{UNIT} has no ExecStart')
        self.argv = shlex.split(m.group(1))
        port = self.argv[self.argv.index('--port') + 1] if '--port' in self.argv else '47732'
        self.address = f'127.0.0.1:{port}'

    def start(self):
        if systemd_runs():
            run(['systemctl', 'restart', 'vorlix-server.service'])
            print('server: vorlix-server.service started by systemd')
        else:
            # As DynamicUser= would: a user of no account, no groups, no way to gain privileges.
            log = open(os.path.join(self.folder, 'server.log'), 'w')
            self.process = subprocess.Popen(['setpriv', '--reuid=65534', '--regid=65534', '--clear-groups',
                                             '--no-new-privs', *self.argv], stdout=log, stderr=subprocess.STDOUT)
            print(f'server: no systemd on this machine; the unit\'s command line as user 65534: {shlex.join(self.argv)}')
        for _ in range(100):
            if 'serving on UDP port' in self.log():
                return
            check(self.process is None or self.process.poll() is None, 'the server ended:\n' + self.log())
            time.sleep(0.1)
        raise Failure('the server did not start:\n' + self.log())

    def log(self):
        if self.process is None:
            return subprocess.run(['journalctl', '-u', 'vorlix-server.service', '-o', 'cat', '--no-pager',
                                   '--since', f'@{int(self.since)}'], capture_output=True, text=True).stdout
        with open(os.path.join(self.folder, 'server.log')) as f:
            return f.read()

    def stop(self):
        if self.process is None:
            subprocess.run(['systemctl', 'stop', 'vorlix-server.service'], capture_output=True)
        elif self.process.poll() is None:
            self.process.terminate()
            self.process.wait(timeout=10)


def play_installed(a, folder):
    out = run(['vorlix', '--version'], env=dict(os.environ, PATH='/usr/games:/usr/bin:/bin'))
    check(out == f'vorlix {a.version}\n', f'installed vorlix --version says {out!r}, expected vorlix {a.version}')
    print(f'/usr/games/vorlix --version: {out.strip()}')
    stage = os.path.join(a.source, 'tests/scenarios/stages/stage01.vsc')
    out = run(['/usr/bin/python3', '-B', os.path.join(a.source, 'tests/scenarios/run_scenario.py'),
               '/usr/games/vorlix-script', stage, os.path.join(a.source, 'assets')], cwd=folder)
    print('/usr/games/vorlix-script on stage 1\'s solution: ' + (out.strip().splitlines() or ['passes'])[-1])


def open_room(a, folder):
    score = exposure(UNIT)
    check(score <= 2.0, f'systemd-analyze security rates the installed unit {score}, above 2.0')
    print(f'systemd-analyze security {UNIT}: {score}')
    server = Server(folder)
    server.start()
    try:
        peers = argparse.Namespace(peer=a.peer, host_script=os.path.join(a.source, 'tests/net/wall_host.vsc'),
                                   guest_script=os.path.join(a.source, 'tests/net/wall_guest.vsc'))
        game = online_test.Run(peers, folder)
        try:
            code, ways = game.game(server.address, 'room')
        finally:
            game.stop_all()
        log = server.log()
        check(f'room {code}: opened by' in log and f'room {code}:' in log.split('opened by', 1)[1],
              f'the server\'s log does not tell of room {code}:\n{log}')
        print(f'room {code} through the installed server, played {ways}; its log:')
        print('\n'.join('  ' + l for l in log.splitlines() if code in l or 'serving' in l))
    finally:
        server.stop()


def purge_and_compare(before, brought_in):
    files = [p for p in run(['dpkg-query', '-L', *PACKAGES]).splitlines() if p and not os.path.isdir(p)]
    apt('purge', *PACKAGES)
    for p in PACKAGES:
        check(not installed(p), f'{p} is still known to dpkg after the purge')
    left = [p for p in files if os.path.lexists(p)]
    check(not left, f'files of the packages left after the purge: {left}')
    after = snapshot()
    # What the packages apt brought in for them put there stays: apt removes no dependency by itself.
    theirs = set()
    for p in brought_in:
        theirs |= set(run(['dpkg-query', '-L', p.split(' ')[0]]).splitlines())
    added = sorted(p for p in set(after) - set(before) if p not in theirs)
    removed = sorted(set(before) - set(after))
    changed = sorted(p for p in set(before) & set(after) if before[p] != after[p] and p not in theirs)
    rebuilt = [p for p in before if REWRITTEN.search(p) and p in after]
    check(not (added or removed or changed), f'the purge left the machine changed: added {added[:20]}, '
          f'removed {removed[:20]}, changed {changed[:20]}')
    print(f'purged: {len(files)} files of the packages gone; nothing else added, removed or changed under '
          f'{", ".join(ROOTS)} (of them {len(rebuilt)} written anew by triggers, to the same bytes: {", ".join(rebuilt) or "none"}; '
          f'{len(brought_in)} packages brought in as dependencies stay)')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--source', required=True)
    ap.add_argument('--peer', required=True, help='vorlix-meetpeer, the scripted game')
    ap.add_argument('--version', required=True)
    ap.add_argument('debs', nargs=2)
    a = ap.parse_args()
    a.source, a.peer = os.path.abspath(a.source), os.path.abspath(a.peer)
    if os.geteuid() != 0:
        print('SKIP: installing packages needs root')
        return 77
    failures = []
    try:
        for p in PACKAGES:
            check(not installed(p), f'{p} is installed already; purge it first (apt-get purge {p})')
        before, packages_before = snapshot(), installed_packages()
    except Failure as f:
        print('FAIL:', f)
        return 1
    brought_in = []
    with tempfile.TemporaryDirectory() as folder:
        os.chmod(folder, 0o755)
        try:
            apt('install', *[os.path.abspath(d) for d in a.debs])
            brought_in = sorted(p for p in installed_packages() - packages_before
                                if p.split(':')[0] not in PACKAGES and p.endswith(' installed'))
            print(f'installed: {", ".join(os.path.basename(d) for d in a.debs)}'
                  f' (brought in: {", ".join(brought_in) or "nothing"})')
            play_installed(a, folder)
            open_room(a, folder)
        except Failure as f:
            print('FAIL:', f)
            failures.append(f)
        # Purged whatever happened, so that a failed run leaves the machine as it found it.
        try:
            if any(installed(p) for p in PACKAGES):
                purge_and_compare(before, brought_in)
        except Failure as f:
            print('FAIL:', f)
            failures.append(f)
    if failures:
        return 1
    print('install/purge test: passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
