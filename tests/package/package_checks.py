"""The quick checks of the packaging, which the package build itself (scripts/package.sh) is too slow
to be: `version` (every place that states the version states CMakeLists.txt's), `debian` (debian/
is well formed, and its two packages take every file the CMake installation makes, each once),
`unit` (the server's systemd unit keeps its hardening and systemd-analyze rates it 2.0 at most),
`bundle` (the page's bundle is the same bytes from the same files whenever and wherever made)."""
import argparse
import gzip
import hashlib
import io
import os
import re
import shlex
import shutil
import subprocess
import sys
import tarfile
import tempfile
import time
import xml.etree.ElementTree as ET


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def read(source, path):
    with open(os.path.join(source, path)) as f:
        return f.read()


def changelog_top(text):
    """(package, version, distribution, date line) of debian/changelog's newest entry."""
    m = re.match(r'(\S+) \(([^)]+)\) (\S+); urgency=\S+\n', text)
    check(m, 'debian/changelog does not open with "PACKAGE (VERSION) DISTRIBUTION; urgency=..."')
    trailer = re.search(r'^ -- (.+ <[^>]+>)  (.+)$', text, re.M)
    check(trailer, 'debian/changelog\'s first entry has no " -- NAME <ADDRESS>  DATE" line')
    return m.group(1), m.group(2), m.group(3), trailer.group(2)


def version(a):
    """Every statement of the version agrees with CMakeLists.txt's."""
    want = a.version
    found = {'scripts/version.sh': subprocess.run([os.path.join(a.source, 'scripts/version.sh')], capture_output=True,
                                                  text=True, timeout=30).stdout.strip()}
    package, debian_version, _, _ = changelog_top(read(a.source, 'debian/changelog'))
    check(package == 'vorlix', f'debian/changelog is of {package}')
    check(re.fullmatch(r'[0-9][0-9.]*-[0-9]+', debian_version), f'debian/changelog\'s version {debian_version} is not UPSTREAM-REVISION')
    found['debian/changelog'] = debian_version.rsplit('-', 1)[0]
    m = re.search(r'^vorlix ([0-9][0-9.]*)\b', read(a.source, 'NEWS'), re.M)
    check(m, 'NEWS has no "vorlix VERSION" heading')
    found['NEWS (newest)'] = m.group(1)
    releases = ET.parse(os.path.join(a.source, 'data/io.github.vorlix.Vorlix.metainfo.xml')).getroot().iter('release')
    found['metainfo (newest release)'] = next(releases).get('version')
    m = re.search(r'^\.TH VORLIX 6 \S+ "vorlix ([^"]+)"', read(a.source, 'data/vorlix.6'), re.M)
    found['data/vorlix.6'] = m.group(1) if m else None
    # The README's names of the packages and the bundle.
    for n, v in enumerate(re.findall(r'vorlix(?:-server)?_([0-9][0-9.]*)-[0-9]+_|vorlix-page-([0-9][0-9.]*[0-9])',
                                     read(a.source, 'README.md'))):
        found[f'README.md (file name {n + 1})'] = v[0] or v[1]
    wrong = {where: v for where, v in found.items() if v != want}
    check(not wrong, f'CMakeLists.txt says {want}, but ' + ', '.join(f'{w} says {v}' for w, v in wrong.items()))
    print(f'version {want} in CMakeLists.txt, ' + ', '.join(w for w in found if 'file name' not in w) +
          f' and {sum("file name" in w for w in found)} file names in README.md')


def control_paragraphs(text):
    paragraphs = []
    for block in re.split(r'\n\s*\n', text.strip()):
        fields, key = {}, None
        for line in block.splitlines():
            if line[:1] in (' ', '\t') and key:
                fields[key] += '\n' + line.strip()
            else:
                key, _, value = line.partition(':')
                fields[key] = value.strip()
        paragraphs.append(fields)
    return paragraphs


def cmake_install(a, component):
    """The files `cmake --install` makes under /usr: the game's default set, or the server's component.
    The package build puts the game's programs in games/; this build in VORLIX_INSTALL_BINDIR."""
    with tempfile.TemporaryDirectory() as destdir:
        extra = ['--component', component] if component else []
        r = subprocess.run(['cmake', '--install', a.build, '--prefix', '/usr', *extra], capture_output=True, text=True,
                           env=dict(os.environ, DESTDIR=destdir), timeout=300)
        check(r.returncode == 0, f'cmake --install {" ".join(extra)} failed:\n{r.stdout}{r.stderr}')
        out = set()
        for folder, _, files in os.walk(destdir):
            out |= {os.path.relpath(os.path.join(folder, f), destdir) for f in files}
    if component:
        return out
    games = f'usr/{a.bindir}/'
    return {'usr/games/' + p[len(games):] if p.startswith(games) else p for p in out}


def debian(a):
    d = os.path.join(a.source, 'debian')
    source, *binaries = control_paragraphs(read(d, 'control'))
    check(re.search(r'\bdebhelper-compat \(= 13\)', source.get('Build-Depends', '')), 'Build-Depends lacks debhelper-compat (= 13)')
    check(source.get('Rules-Requires-Root') == 'no', 'the build needs no root: Rules-Requires-Root: no')
    names = [b.get('Package') for b in binaries]
    check(names == ['vorlix', 'vorlix-server'], f'debian/control builds {names}')
    for b in binaries:
        depends = {x.strip() for x in b.get('Depends', '').split(',')}
        check(depends == {'${misc:Depends}', '${shlibs:Depends}'}, f'{b["Package"]} depends on {depends}, not only on what dpkg-shlibdeps finds')
    check(read(d, 'source/format').strip() in ('3.0 (quilt)', '3.0 (native)'), 'debian/source/format')
    check(os.access(os.path.join(d, 'rules'), os.X_OK), 'debian/rules is not executable')
    r = subprocess.run(['dpkg-parsechangelog', '-l', os.path.join(d, 'changelog'), '-STimestamp'], capture_output=True, text=True)
    check(r.returncode == 0 and not r.stderr and r.stdout.strip().isdigit(), f'dpkg-parsechangelog: {r.stderr}')
    copyright_text = read(d, 'copyright')
    check(copyright_text.startswith('Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/'), 'debian/copyright is not machine-readable')
    for p in control_paragraphs(copyright_text)[1:]:
        short, _, text = p.get('License', '').partition('\n')
        check(text.strip() or any(q.get('License', '').partition('\n')[0] == short and '\n' in q.get('License', '')
                                  for q in control_paragraphs(copyright_text)), f'the licence {short!r} has no text')
    # What the installation makes, as the package build makes it, and what each package takes of it.
    made = cmake_install(a, None) | cmake_install(a, 'server')
    taken = {}
    for name in names:
        for pattern in read(d, f'{name}.install').split():
            hits = {p for p in made if p == pattern or p.startswith(pattern.rstrip('/') + '/')}
            check(hits, f'debian/{name}.install takes {pattern}, which the installation does not make')
            for p in hits:
                check(p not in taken, f'{p} goes into both {taken.get(p)} and {name}')
                taken[p] = name
    check(set(taken) == made, f'made but in no package: {sorted(made - set(taken))}')
    print(f'debian/: compat 13, {", ".join(names)}; the installation\'s {len(made)} files each in one package '
          f'({sum(v == "vorlix" for v in taken.values())} vorlix, {sum(v == "vorlix-server" for v in taken.values())} vorlix-server)')


# The options that keep the server's unit hardened; systemd-analyze weighs them and more.
HARDENING = ('DynamicUser=yes', 'NoNewPrivileges=yes', 'CapabilityBoundingSet=', 'ProtectSystem=strict', 'ProtectHome=yes',
             'PrivateTmp=yes', 'PrivateDevices=yes', 'PrivateUsers=yes', 'ProtectKernelTunables=yes', 'ProtectKernelModules=yes',
             'ProtectKernelLogs=yes', 'ProtectControlGroups=yes', 'ProtectClock=yes', 'ProtectHostname=yes',
             'ProtectProc=invisible', 'RestrictAddressFamilies=AF_INET', 'RestrictNamespaces=yes', 'RestrictRealtime=yes',
             'LockPersonality=yes', 'MemoryDenyWriteExecute=yes', 'SystemCallArchitectures=native',
             'SystemCallFilter=@system-service')


def unit(a):
    text = read(a.source, 'data/vorlix-server.service')
    lines = set(text.splitlines())
    missing = [o for o in HARDENING if o not in lines]
    check(not missing, f'the unit lacks {missing}')
    analyze = shutil.which('systemd-analyze')
    check(analyze, 'no systemd-analyze (Debian\'s systemd) to rate the unit with')
    m = re.search(r'^ExecStart=(\S+)(.*)$', text, re.M)
    with tempfile.TemporaryDirectory() as folder:
        copy = os.path.join(folder, 'vorlix-server.service')
        with open(copy, 'w') as f:
            f.write(text.replace(m.group(0), 'ExecStart=' + shlex.join([os.path.abspath(a.server)] + shlex.split(m.group(2)))))
        r = subprocess.run([analyze, 'security', '--offline=true', '--no-pager', copy], capture_output=True, text=True, timeout=60)
    score = re.search(r'Overall exposure level for \S+: ([0-9.]+)', r.stdout)
    check(score, f'systemd-analyze security said no level:\n{r.stdout}{r.stderr}')
    check(float(score.group(1)) <= 2.0, f'systemd-analyze security rates the unit {score.group(1)}, above 2.0:\n' +
          '\n'.join(l for l in r.stdout.splitlines() if l.startswith('✗')))
    print(f'unit: {len(HARDENING)} hardening options; systemd-analyze security: {score.group(1)}')


def bundle_bytes(a, page, out, epoch, umask):
    old = os.umask(umask)
    try:
        r = subprocess.run([os.path.join(a.source, 'scripts/page-bundle.sh'), page, '9.8', out, str(epoch)],
                           capture_output=True, text=True, timeout=120)
    finally:
        os.umask(old)
    check(r.returncode == 0, f'page-bundle.sh: status {r.returncode}: {r.stderr}')
    with open(os.path.join(out, 'vorlix-page-9.8.tar.gz'), 'rb') as f:
        return f.read()


def bundle(a):
    with tempfile.TemporaryDirectory() as top:
        page = os.path.join(top, 'a', 'page')
        files = {'index.html': b'<!doctype html>', 'vorlix.js': b'js', 'vorlix.wasm': b'\0asm', 'sw.js': b'worker',
                 'icons/icon-192.png': b'png', 'manifest.webmanifest': b'{}'}
        for name, body in files.items():
            os.makedirs(os.path.dirname(os.path.join(page, name)), exist_ok=True)
            with open(os.path.join(page, name), 'wb') as f:
                f.write(body)
        first = bundle_bytes(a, page, os.path.join(top, 'out1'), 1700000000, 0o022)
        # The same files copied elsewhere, touched later, with other modes, bundled under another umask.
        moved = os.path.join(top, 'somewhere', 'else', 'page')
        shutil.copytree(page, moved)
        for folder, _, names in os.walk(moved):
            for n in names:
                os.utime(os.path.join(folder, n), (time.time() + 3600, time.time() + 3600))
                os.chmod(os.path.join(folder, n), 0o664)
        second = bundle_bytes(a, moved, os.path.join(top, 'out2'), 1700000000, 0o002)
        check(first == second, 'two bundles of the same files differ')
        with tarfile.open(fileobj=io.BytesIO(first)) as t:
            members = t.getmembers()
            names = [m.name for m in members]
            check(names == sorted(names), f'the bundle\'s names are not sorted: {names}')
            check(all(m.uid == 0 and m.gid == 0 and m.mtime == 1700000000 for m in members), 'owner or time not fixed')
            check(all(m.mode == (0o755 if m.isdir() else 0o644) for m in members), 'modes not fixed')
            inside = {m.name.split('/', 1)[1]: t.extractfile(m).read() for m in members if m.isfile()}
        sums = dict(reversed(l.split('  ', 1)) for l in inside.pop('SHA256SUMS').decode().splitlines())
        check(set(inside) == set(files), f'the bundle holds {sorted(inside)}, the page {sorted(files)}')
        check(all(hashlib.sha256(inside[n]).hexdigest() == sums.get(n) for n in files), 'SHA256SUMS does not match the files')
        check(gzip.decompress(first) and first[4:8] == b'\0\0\0\0', 'the gzip header holds a time')
        with open(os.path.join(moved, 'sw.js'), 'wb') as f:
            f.write(b'worker 2')
        check(bundle_bytes(a, moved, os.path.join(top, 'out3'), 1700000000, 0o022) != first, 'a changed file gave the same bundle')
        empty = os.path.join(top, 'empty')
        os.makedirs(empty)
        r = subprocess.run([os.path.join(a.source, 'scripts/page-bundle.sh'), empty, '9.8', os.path.join(top, 'out4'), '1'],
                           capture_output=True, text=True, timeout=60)
        check(r.returncode != 0 and 'no built page' in r.stderr, 'a folder without a page was bundled')
    print(f'bundle: {len(files)} files and SHA256SUMS, sorted, owner 0, fixed time and modes, the same bytes from '
          'another folder, time and umask; a changed file changes it; a folder without a page refused')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('check', choices=['version', 'debian', 'unit', 'bundle'])
    ap.add_argument('--source', required=True)
    ap.add_argument('--version')
    ap.add_argument('--build')
    ap.add_argument('--bindir', default='bin')
    ap.add_argument('--server')
    a = ap.parse_args()
    try:
        globals()[a.check](a)
    except Failure as f:
        print('FAIL:', f)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
