"""The window icon: the robed figure as a flat dark green silhouette with a thin
olive outline. The left half shows the green figure on a transparent ground,
the right half the reverse: green ground, the figure cut out transparent.

icon.bmp is 32 x 32, 8 bits per pixel; palette index 0 is the colour key for
transparency (stored as magenta, 255 0 255). PNG sizes for the desktop entry
are drawn at each size, with real alpha.
"""
import os

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import write_bmp8
from figure import robe_points

GREEN = (0, 96, 64)
OLIVE = (96, 96, 64)
KEY = (255, 0, 255)      # palette index 0: transparent
SIZES = (16, 32, 48, 64, 128, 256)
SS = 8                   # supersampling for the coverage masks


def coverage(n):
    """Figure coverage and outline coverage at n x n, as L images."""
    big = n * SS
    m = Image.new('L', (big, big), 0)
    margin = 0.04 * big
    ImageDraw.Draw(m).polygon(robe_points(margin, margin * 0.5, big - 2 * margin, big - margin),
                              fill=255)
    width = max(SS, int(round(big / 32.0))) | 1      # about one final pixel
    grown = m.filter(ImageFilter.MaxFilter(width))
    shrunk = m.filter(ImageFilter.MinFilter(width))
    ring = ImageChops.subtract(grown, shrunk)
    return m.resize((n, n), Image.BOX), ring.resize((n, n), Image.BOX)


def colour_layers(n):
    """(green coverage, outline coverage) of the split design at n x n."""
    fig, ring = coverage(n)
    half = Image.new('L', (n, n), 0)
    ImageDraw.Draw(half).rectangle((n // 2, 0, n, n), fill=255)
    inv = ImageChops.invert(fig)
    # left: the figure is green; right: the ground is green
    green = Image.composite(inv, fig, half)
    # the outline follows the figure's edge on both halves, and the split line
    # gets no outline of its own
    return green, ring


def rgba(n):
    green, ring = colour_layers(n)
    img = Image.new('RGBA', (n, n), GREEN + (0,))
    img.putalpha(green)
    out = Image.new('RGBA', (n, n), (0, 0, 0, 0))
    out.alpha_composite(img)
    line = Image.new('RGBA', (n, n), OLIVE + (0,))
    line.putalpha(ring)
    out.alpha_composite(line)
    return out


def indexed32():
    """The 32 x 32 icon with hard edges: index 0 key, 1 green, 2 olive."""
    green, ring = colour_layers(32)
    idx = Image.new('P', (32, 32), 0)
    gp, rp, ip = green.load(), ring.load(), idx.load()
    for y in range(32):
        for x in range(32):
            if rp[x, y] >= 110:
                ip[x, y] = 2
            elif gp[x, y] >= 128:
                ip[x, y] = 1
    palette = [KEY, GREEN, OLIVE] + [(0, 0, 0)] * 253
    idx.putpalette([c for col in palette for c in col])
    return idx, palette


def make(assets, preview=None):
    idx, palette = indexed32()
    write_bmp8(os.path.join(assets, 'icon.bmp'), idx, palette)
    os.makedirs(os.path.join(assets, 'icons'), exist_ok=True)
    for n in SIZES:
        rgba(n).save(os.path.join(assets, 'icons', f'vorlix-{n}.png'), optimize=False)
    if preview:
        idx.convert('RGB').resize((32 * 8, 32 * 8), Image.NEAREST).save(
            os.path.join(preview, 'icon.png'))
        big = Image.new('RGBA', (256, 256), (200, 200, 200, 255))
        big.alpha_composite(rgba(256))
        big.save(os.path.join(preview, 'icon-256.png'))
