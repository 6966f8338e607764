"""The icons: the launcher icons of the desktop entry, and the window icon, which is the
launcher icon at 32 x 32.

icon.bmp is 32 x 32, 8 bits per pixel; palette index 0 is the colour key for
transparency (stored as magenta, 255 0 255), where the launcher icon is less than
half opaque; the other entries are the launcher icon's colours.

The launcher icons of the desktop entry (PNG at each size, with real alpha, and
one SVG) show the figure on a ground of their own: a rounded green tile whose
tone lies between a dark and a light panel, so that its silhouette stands at
least 3 : 1 against both; the dark figure and its white halo stand on it. The
small sizes are drawn with hard edges and a bolder figure.
"""
import os

from PIL import Image, ImageDraw, ImageFilter

from artlib import write_bmp8
from figure import robe_points

KEY = (255, 0, 255)      # palette index 0: transparent
SIZES = (16, 24, 32, 48, 64, 128, 256)
# launcher tile: top and bottom of its gradient (relative luminance 0.24 and 0.20, between
# the 0.19 and 0.26 that keep 3 : 1 against panels of #303030 and #f0f0f0 alike)
TILE_TOP, TILE_BOTTOM = (50, 152, 108), (42, 138, 98)
ROBE = (8, 30, 24)
HALO = (255, 255, 246)
SMALL = 24               # up to this size: hard edges, a bolder figure
SS = 8                   # supersampling for the coverage masks


def tile_geometry(n):
    """Margin, corner radius, and the figure's box (x, y, w, h) on an n x n launcher icon."""
    margin = max(1, n // 16) if n > 16 else 0
    radius = 0.2 * (n - 2 * margin)
    inner = n - 2 * margin
    fig = (margin + 0.06 * inner, margin + 0.10 * inner, 0.88 * inner, 0.86 * inner)
    return margin, radius, fig


def launcher(n):
    """The launcher icon at n x n: green tile, white halo, dark robed figure."""
    big = n * SS
    margin, radius, (fx, fy, fw, fh) = tile_geometry(n)
    s = SS
    tile = Image.new('L', (big, big), 0)
    ImageDraw.Draw(tile).rounded_rectangle((margin * s, margin * s, big - margin * s - 1, big - margin * s - 1),
                                           radius=radius * s, fill=255)
    fig = Image.new('L', (big, big), 0)
    ImageDraw.Draw(fig).polygon(robe_points(fx * s, fy * s, fw * s, fh * s), fill=255)
    # on the small sizes the halo stands wider, clear of the bolder hood
    hx, hy, hr = (fx + 0.5 * fw) * s, (fy + 0.17 * fh) * s, (0.22 if n <= SMALL else 0.15) * fw * s
    halo = Image.new('L', (big, big), 0)
    width = max(s, int(0.035 * fw * s))
    ImageDraw.Draw(halo).ellipse((hx - hr, hy - hr, hx + hr, hy + hr), outline=255, width=width)
    if n <= SMALL:
        # a bolder figure that survives the reduction: its arms and hem a pixel thick at least
        fig = fig.filter(ImageFilter.MaxFilter(s // 2 + 1))
    cover = [m.resize((n, n), Image.BOX) for m in (tile, halo, fig)]
    if n <= SMALL:
        cover = [m.point(lambda v: 255 if v >= 100 else 0) for m in cover]
    tile_c, halo_c, fig_c = cover
    ground = Image.linear_gradient('L').resize((n, n))
    colour = Image.merge('RGB', [ground.point(lambda v, a=a, b=b: round(a + (b - a) * v / 255))
                                 for a, b in zip(TILE_TOP, TILE_BOTTOM)])
    colour.paste(HALO, (0, 0), halo_c)
    colour.paste(ROBE, (0, 0), fig_c)
    out = colour.convert('RGBA')
    out.putalpha(tile_c)
    return out


def svg():
    """The launcher icon as a scalable picture, on a 256-unit square."""
    n = 256
    margin, radius, (fx, fy, fw, fh) = tile_geometry(n)
    side = n - 2 * margin
    hx, hy, hr = fx + 0.5 * fw, fy + 0.17 * fh, 0.15 * fw
    points = ' '.join(f'{x:.1f},{y:.1f}' for x, y in robe_points(fx, fy, fw, fh))
    hex_ = lambda c: '#%02x%02x%02x' % c
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="{n}" height="{n}" viewBox="0 0 {n} {n}">
  <defs>
    <linearGradient id="ground" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{hex_(TILE_TOP)}"/>
      <stop offset="1" stop-color="{hex_(TILE_BOTTOM)}"/>
    </linearGradient>
  </defs>
  <rect x="{margin}" y="{margin}" width="{side}" height="{side}" rx="{radius:.1f}" fill="url(#ground)"/>
  <circle cx="{hx:.1f}" cy="{hy:.1f}" r="{hr - 0.0175 * fw:.1f}" fill="none" stroke="{hex_(HALO)}" stroke-width="{0.035 * fw:.1f}"/>
  <polygon points="{points}" fill="{hex_(ROBE)}"/>
</svg>
'''


def indexed32():
    """The window icon: the launcher icon at 32 x 32, so that the window shows what the launcher
    shows. Its colours go into the palette as they are; index 0 is the colour key where the
    launcher icon is less than half opaque."""
    rgba = launcher(32)
    opaque = lambda px: px[3] >= 128
    colours = sorted({px[:3] for px in rgba.getdata() if opaque(px)})
    assert len(colours) <= 255, f'{len(colours)} colours do not fit the palette'
    index = {c: i + 1 for i, c in enumerate(colours)}
    idx = Image.new('P', (32, 32), 0)
    idx.putdata([index[px[:3]] if opaque(px) else 0 for px in rgba.getdata()])
    palette = [KEY] + colours + [(0, 0, 0)] * (255 - len(colours))
    idx.putpalette([c for col in palette for c in col])
    return idx, palette


def make(assets, preview=None):
    idx, palette = indexed32()
    write_bmp8(os.path.join(assets, 'icon.bmp'), idx, palette)
    os.makedirs(os.path.join(assets, 'icons'), exist_ok=True)
    for n in SIZES:
        launcher(n).save(os.path.join(assets, 'icons', f'vorlix-{n}.png'), optimize=False)
    with open(os.path.join(assets, 'icons', 'vorlix.svg'), 'w') as f:
        f.write(svg())
    if preview:
        idx.convert('RGB').resize((32 * 8, 32 * 8), Image.NEAREST).save(
            os.path.join(preview, 'icon.png'))
        # every size on a dark and a light panel, enlarged four times
        zoom = {n: max(1, 256 // n // 2) for n in SIZES}
        sheet = Image.new('RGBA', (sum(n * zoom[n] + 8 for n in SIZES), 2 * 264), (0, 0, 0, 255))
        x = 0
        for n in SIZES:
            for row, panel in enumerate(((48, 48, 48), (240, 240, 240))):
                cell = Image.new('RGBA', (n, n), panel + (255,))
                cell.alpha_composite(launcher(n))
                sheet.paste(Image.new('RGBA', (n * zoom[n] + 8, 264), panel + (255,)), (x, row * 264))
                sheet.paste(cell.resize((n * zoom[n], n * zoom[n]), Image.NEAREST), (x + 4, row * 264 + 4))
            x += n * zoom[n] + 8
        sheet.save(os.path.join(preview, 'icon-launcher.png'))
