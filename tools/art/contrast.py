#!/usr/bin/python3
"""Prints the contrasts that make the pictures readable, measured on the files
in assets/ (or another folder): the menu lines and the key line on the title
picture, the two players' locked blocks, goal against wall, the glyphs of the
bonus sheet, and the launcher icons on a dark and a light panel.

    tools/art/contrast.py [ASSET_DIR]

Contrast is the ratio (L1 + 0.05) / (L2 + 0.05) of relative luminances of
sRGB colours, lighter over darker. The tests in tests/assets hold the same
figures to their limits; this prints them for a reader.
"""
import math
import os
import sys

from PIL import Image

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

# Menu line names and values on the title picture (x, y, w, h) and their colours.
NAME, SELECTED, VALUE = (0, 128, 0), (128, 255, 128), (192, 192, 0)
NAMES = [(56, 152, 105, 17), (48, 176, 113, 17), (48, 200, 113, 17), (16, 224, 145, 17),
         (24, 248, 137, 17), (24, 272, 137, 17)]
VALUES = [(184, 152, 145, 17), (184, 176, 121, 17), (184, 200, 121, 17), (184, 224, 105, 17),
          (184, 248, 73, 17), (184, 272, 73, 17)]
OLIVE = (118, 116, 47)
KEY_LINE = (44, 343, 252, 14)   # where the text of the key line lies
PANELS = {'dark': (48, 48, 48), 'light': (240, 240, 240)}


def linear(c):
    c /= 255.0
    return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4


def lum(rgb):
    r, g, b = rgb[:3]
    return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b)


def ratio(la, lb):
    hi, lo = max(la, lb), min(la, lb)
    return (hi + 0.05) / (lo + 0.05)


def lighter_quarter(pixels):
    """Mean relative luminance of the lightest quarter of the pixels."""
    ls = sorted(lum(p) for p in pixels)
    top = ls[len(ls) * 3 // 4:]
    return sum(top) / len(top)


def region(img, x, y, w, h):
    return [img.getpixel((i, j)) for j in range(y, y + h) for i in range(x, x + w)]


def mean(pixels):
    n = len(pixels)
    return tuple(sum(p[i] for p in pixels) / n for i in range(3))


def tile(img, code):
    return img.crop((code % 10 * 40, code // 10 * 40, code % 10 * 40 + 40, code // 10 * 40 + 40))


def and_shrink(t):
    """The 2:1 shrink of the overview: each kept pixel ANDed with the dropped ones it falls on."""
    out = Image.new('RGB', (t.width // 2, t.height // 2))
    for y in range(out.height):
        for x in range(out.width):
            v = [255, 255, 255]
            for dy in (0, 1):
                for dx in (0, 1):
                    p = t.getpixel((2 * x + dx, 2 * y + dy))
                    v = [v[i] & p[i] for i in range(3)]
            out.putpixel((x, y), tuple(v))
    return out


def title(assets):
    img = Image.open(os.path.join(assets, 'titl.bmp')).convert('RGB')
    print('title picture: menu lines against the lighter quarter under each label')
    worst = 99.0
    for i, (n, v) in enumerate(zip(NAMES, VALUES)):
        ln, lv = lighter_quarter(region(img, *n)), lighter_quarter(region(img, *v))
        cn, cs, cv = ratio(lum(NAME), ln), ratio(lum(SELECTED), ln), ratio(lum(VALUE), lv)
        worst = min(worst, cn, cs, cv)
        print(f'  line {i + 1}: name {cn:.2f} (selected {cs:.2f}), value {cv:.2f}')
    print(f'  lowest {worst:.2f}')
    x, y, w, h = KEY_LINE
    ground = [p for p in region(img, x, y, w, h) if math.dist(p, OLIVE) > 60]
    print(f'  key line: olive against the lighter quarter of its ground {ratio(lum(OLIVE), lighter_quarter(ground)):.2f}')


def sheets(assets):
    print('tile sheets')
    for s in range(4):
        img = Image.open(os.path.join(assets, f'typ{s}.bmp')).convert('RGB')
        m0 = mean([p for c in range(10, 18) for p in tile(img, c).getdata()])
        m1 = mean([p for c in range(30, 38) for p in tile(img, c).getdata()])
        print(f'  typ{s}: mean of locked blocks, player 0 {tuple(round(v) for v in m0)}, '
              f'player 1 {tuple(round(v) for v in m1)}, distance {math.dist(m0, m1):.1f}')
    img = Image.open(os.path.join(assets, 'typ0.bmp')).convert('RGB')
    for label, shrink in (('full size', False), ('2:1 AND-shrunk', True)):
        g, w = tile(img, 44), tile(img, 10)
        if shrink:
            g, w = and_shrink(g), and_shrink(w)
        print(f'  typ0 goal 44 against wall 10, {label}: {ratio(lum(mean(list(g.getdata()))), lum(mean(list(w.getdata())))):.2f}')
    water = Image.open(os.path.join(assets, 'typ3.bmp')).convert('RGB')
    ratios, shadows = [], []
    for code in range(8):
        glyph, ground, shadow = glyph_parts(tile(img, code), tile(water, code))
        ratios.append(ratio(lum(mean(glyph)), median_lum(ground)))
        shadows.append(median_lum(shadow))
    print('  typ3 row 0 glyphs against their water: ' + ' '.join(f'{r:.2f}' for r in ratios) +
          f' (lowest {min(ratios):.2f})')
    print('  typ3 row 0 median luminance of the shadows: ' + ' '.join(f'{v:.3f}' for v in shadows) +
          f' (highest {max(shadows):.3f})')


def median_lum(pixels):
    ls = sorted(lum(p) for p in pixels)
    return ls[len(ls) // 2]


def glyph_parts(stone, water):
    """Pixels of the water tile inside the glyph (the black pixels of the stone tile, one pixel
    in from the edge), on open water (over four pixels from the glyph), and three pixels below and
    right of the glyph, clear of it, where its shadow falls."""
    ink = [[sum(stone.getpixel((x, y))) < 120 for x in range(40)] for y in range(40)]

    def near(x, y, r):
        return any(ink[j][i] for j in range(max(0, y - r), min(40, y + r + 1))
                   for i in range(max(0, x - r), min(40, x + r + 1)))

    def inside(x, y):
        return all(ink[j][i] for j in range(max(0, y - 1), min(40, y + 2)) for i in range(max(0, x - 1), min(40, x + 2)))

    glyph, ground, shadow = [], [], []
    for y in range(40):
        for x in range(40):
            p = water.getpixel((x, y))
            if inside(x, y):
                glyph.append(p)
            elif not near(x, y, 4):
                ground.append(p)
            if y >= 3 and x >= 3 and ink[y - 3][x - 3] and not near(x, y, 1):
                shadow.append(p)
    return glyph, ground, shadow


def icons(assets):
    print('launcher icons: outer band of the silhouette against the panel')
    folder = os.path.join(assets, 'icons')
    sizes = sorted(int(f[7:-4]) for f in os.listdir(folder) if f.startswith('vorlix-') and f.endswith('.png'))
    for n in sizes:
        icon = Image.open(os.path.join(folder, f'vorlix-{n}.png')).convert('RGBA')
        out = []
        for name, panel in PANELS.items():
            band = silhouette_band(icon, panel)
            out.append(f'{name} {ratio(lum(mean(band)), lum(panel)):.2f}')
        print(f'  {n:3d} px: ' + ', '.join(out))


def silhouette_band(icon, panel):
    """The icon over the panel: the opaque pixels within max(1, n/16) pixels of a transparent one."""
    n = icon.width
    alpha = icon.getchannel('A')
    shown = Image.new('RGBA', icon.size, panel + (255,))
    shown.alpha_composite(icon)
    k = max(1, n // 16)
    band = []
    for y in range(n):
        for x in range(n):
            if alpha.getpixel((x, y)) < 128:
                continue
            edge = any(not (0 <= x + dx < n and 0 <= y + dy < n) or alpha.getpixel((x + dx, y + dy)) < 128
                       for dy in range(-k, k + 1) for dx in range(-k, k + 1))
            if edge:
                band.append(shown.getpixel((x, y))[:3])
    return band


def main():
    assets = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, 'assets')
    title(assets)
    sheets(assets)
    icons(assets)


if __name__ == '__main__':
    main()
