"""Installation into a fresh prefix: the exact set of installed files, the desktop entry and the
AppStream file through their validators, icons drawn at every size, and the manual page."""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def read_png(path):
    """(width, height, rows of pixel tuples) of an 8-bit grey, RGB, grey-alpha or RGBA PNG."""
    data = open(path, 'rb').read()
    check(data[:8] == b'\x89PNG\r\n\x1a\n', f'{path}: not a PNG file')
    pos, idat, header = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack_from('>I4s', data, pos)
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 4: 2, 6: 4}.get(colour)
    check(depth == 8 and channels and interlace == 0, f'{path}: unsupported PNG layout {header}')
    raw, stride, rows, previous = zlib.decompress(idat), width * channels, [], bytearray(width * channels)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b, c = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x:x + channels]) for x in range(0, stride, channels)])
        previous = line
    return width, height, rows


def blocky(rows, k):
    """Whether the picture is made of uniform k x k blocks, as an enlargement by k would be."""
    n = len(rows)
    return all(rows[y][x] == rows[y - y % k][x - x % k] for y in range(n) for x in range(n))


def expected_paths(a):
    icon = lambda n: f'{a.datadir}/icons/hicolor/{n}x{n}/apps/{a.id}.png'
    return {f'{a.bindir}/vorlix', f'{a.bindir}/vorlix-script', f'{a.datadir}/applications/{a.id}.desktop',
            f'{a.datadir}/metainfo/{a.id}.metainfo.xml', f'{a.mandir}/man6/vorlix.6', f'{a.mandir}/man6/vorlix-script.6',
            f'{a.datadir}/icons/hicolor/scalable/apps/{a.id}.svg'} | {icon(n) for n in a.sizes}


def installed_paths(prefix):
    out = set()
    for folder, _, files in os.walk(prefix):
        out |= {os.path.relpath(os.path.join(folder, f), prefix) for f in files}
    return out


def validate(*argv):
    r = subprocess.run(argv, capture_output=True, text=True, timeout=120)
    check(r.returncode == 0, f'{" ".join(argv)}: status {r.returncode}\n{r.stdout}{r.stderr}')
    print(f'{os.path.basename(argv[0])}: passes')


def check_desktop_entry(path, a):
    validate('desktop-file-validate', path)
    entry = dict(l.split('=', 1) for l in open(path).read().splitlines() if '=' in l)
    check(entry.get('Icon') == a.id, f'desktop entry Icon={entry.get("Icon")}, expected {a.id}')
    check(entry.get('Exec', '').split()[0] == 'vorlix', f'desktop entry Exec={entry.get("Exec")}')
    categories = entry.get('Categories', '').split(';')
    check('Game' in categories and 'BlocksGame' in categories, f'Categories={entry.get("Categories")}')


def check_metainfo(path, a):
    validate('appstreamcli', 'validate', '--no-net', path)
    root = ET.parse(path).getroot()
    check(root.findtext('id') == a.id, f'AppStream id {root.findtext("id")}, expected {a.id}')
    check(root.findtext('launchable') == a.id + '.desktop', 'AppStream launchable is not the desktop entry')
    check(root.find('content_rating') is not None, 'no content rating')
    releases = [r.get('version') for r in root.iter('release')]
    check(a.version in releases, f'no release {a.version} among {releases}')
    for image in root.iter('image'):
        # The screenshot's address ends in the path of the picture in this repository.
        local = re.sub(r'^https://[^/]+/[^/]+/[^/]+/[^/]+/', '', image.text.strip())
        check(os.path.isfile(os.path.join(a.source, local)), f'screenshot {image.text} is not {local} in the sources')


def luminance(rgb):
    lin = [c / 255 / 12.92 if c <= 10 else ((c / 255 + 0.055) / 1.055) ** 2.4 for c in rgb]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def silhouette_contrast(rows, panel):
    """The icon shown on a panel of one colour: the contrast between the panel and the mean of
    the icon's outer band (its opaque pixels within max(1, n/16) pixels of a transparent one)."""
    n, k = len(rows), max(1, len(rows) // 16)
    alpha = lambda x, y: rows[y][x][3] if 0 <= x < n and 0 <= y < n else 0
    band = []
    for y in range(n):
        for x in range(n):
            if alpha(x, y) >= 128 and any(alpha(x + i, y + j) < 128 for j in range(-k, k + 1) for i in range(-k, k + 1)):
                a = alpha(x, y) / 255
                band.append([c * a + p * (1 - a) for c, p in zip(rows[y][x][:3], panel)])
    check(band, 'an icon without an opaque pixel')
    shown = luminance([sum(c[i] for c in band) / len(band) for i in range(3)])
    ground = luminance(panel)
    return (max(shown, ground) + 0.05) / (min(shown, ground) + 0.05)


# Panels of a dark and a light desktop theme.
PANELS = {'dark': (0x30, 0x30, 0x30), 'light': (0xf0, 0xf0, 0xf0)}


def check_icons(prefix, a):
    pictures = {}
    for n in a.sizes:
        path = os.path.join(prefix, f'{a.datadir}/icons/hicolor/{n}x{n}/apps/{a.id}.png')
        width, height, rows = read_png(path)
        check((width, height) == (n, n), f'icon {n}x{n} is {width} x {height}')
        check(len(rows[0][0]) == 4, f'icon {n}x{n} has no alpha')
        pictures[n] = rows
    for n, rows in pictures.items():
        for m in a.sizes:
            if m < n and n % m == 0:
                check(not blocky(rows, n // m), f'the {n}x{n} icon is the {m}x{m} one enlarged')
        for name, panel in PANELS.items():
            c = silhouette_contrast(rows, panel)
            check(c >= 3.0, f'the {n}x{n} icon stands only {c:.2f} : 1 against a {name} panel')
    print(f'icons: {", ".join(f"{n}x{n}" for n in a.sizes)}, each drawn at its size, 3 : 1 on dark and light panels')
    svg = ET.parse(os.path.join(prefix, f'{a.datadir}/icons/hicolor/scalable/apps/{a.id}.svg')).getroot()
    check(svg.tag == '{http://www.w3.org/2000/svg}svg' and svg.get('viewBox'), 'the scalable icon is no SVG picture')
    print('scalable icon: an SVG picture')


def formats_cleanly(path):
    r = subprocess.run(['groff', '-man', '-Tutf8', '-ww', '-z', path], capture_output=True, text=True,
                       env=dict(os.environ, LC_ALL='C.UTF-8'), timeout=60)
    check(r.returncode == 0 and not r.stderr, f'groff complains about {os.path.basename(path)}: {r.stderr}')


def check_manual(path):
    formats_cleanly(path)
    text = open(path).read()
    check(re.search(r'^\.TH VORLIX 6 ', text, re.M), 'the manual page is not in section 6')
    # Every key the game reads appears in the page.
    for key in ('W', 'X', 'A', 'D', 'Up', 'Down', 'Left', 'Right', 'T', 'P', 'Space', 'Escape', 'K', 'Q', 'J'):
        check(re.search(r'^\.(B|BR) .*\b' + key + r'\b', text, re.M), f'the manual page does not name the key {key}')
    print('manual page: section 6, formats cleanly, names every key')


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--build', required=True)
    ap.add_argument('--source', required=True)
    ap.add_argument('--id', required=True)
    ap.add_argument('--version', required=True)
    ap.add_argument('--bindir', required=True)
    ap.add_argument('--datadir', required=True)
    ap.add_argument('--mandir', required=True)
    ap.add_argument('--sizes', required=True, type=lambda s: [int(v) for v in s.split(',')])
    a = ap.parse_args()
    try:
        with tempfile.TemporaryDirectory() as prefix:
            r = subprocess.run(['cmake', '--install', a.build, '--prefix', prefix], capture_output=True, text=True,
                               timeout=300)
            check(r.returncode == 0, 'cmake --install failed:\n' + r.stdout + r.stderr)
            got, want = installed_paths(prefix), expected_paths(a)
            check(got == want, f'installed paths differ: extra {sorted(got - want)}, missing {sorted(want - got)}')
            print(f'installed: {len(got)} files, as expected')
            r = subprocess.run([os.path.join(prefix, a.bindir, 'vorlix'), '--version'], capture_output=True,
                               text=True, timeout=60)
            check(r.returncode == 0 and r.stdout == f'vorlix {a.version}\n', f'installed vorlix --version: {r}')
            check_desktop_entry(os.path.join(prefix, f'{a.datadir}/applications/{a.id}.desktop'), a)
            check_metainfo(os.path.join(prefix, f'{a.datadir}/metainfo/{a.id}.metainfo.xml'), a)
            check_icons(prefix, a)
            check_manual(os.path.join(prefix, f'{a.mandir}/man6/vorlix.6'))
            formats_cleanly(os.path.join(prefix, f'{a.mandir}/man6/vorlix-script.6'))
            print('manual page of vorlix-script: formats cleanly')
    except Failure as f:
        print('FAIL:', f, file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
