"""Block type 1: bevelled, speckled stone slabs with black glyphs, pyramid
studs, and the mottled squares of the special row."""
import math

from PIL import Image, ImageDraw

from artlib import (S, T, fractal_noise, paint, ramp, rng_for, scale_col,
                    speckled, tone)
from glyphs import glyph

TEAL = (154, 178, 174)
BLUE_STUD = (106, 142, 193)
ROSE = (182, 98, 122)
ROSE_STUD = (192, 106, 134)
BEIGE = (214, 200, 170)
# The goal must stand apart from the wall (the blue stud) also in the half-size overview: a
# deep turquoise, well darker than the blue stud.
TURQUOISE = (0, 40, 38)
PALE_YELLOW = (236, 226, 140)

RIM = 4 * S


def slab(base, key):
    """A square slab: coarsely speckled face, bevelled rim lit from the top left."""
    rng = rng_for('slab', key)
    img = speckled(rng, base, (T, T), grain=S, dark=0.72, light=1.2, density=0.13,
                   mottle=0.12)
    d = ImageDraw.Draw(img)
    r = RIM
    # rim faces: top lightest, left light, bottom dark, right darkest
    faces = [
        ([(0, 0), (T, 0), (T - r, r), (r, r)], 1.42),
        ([(0, 0), (r, r), (r, T - r), (0, T)], 1.22),
        ([(0, T), (r, T - r), (T - r, T - r), (T, T)], 0.62),
        ([(T, 0), (T, T), (T - r, T - r), (T - r, r)], 0.50),
    ]
    face_noise = speckled(rng, base, (T, T), grain=S, density=0.08, mottle=0.05)
    for pts, f in faces:
        m = Image.new('L', (T, T), 0)
        ImageDraw.Draw(m).polygon(pts, fill=255)
        img.paste(tone(scale_col(base, f), face_noise.convert('L'), 0.35), (0, 0), m)
    # a thin dark seam round the slab, and a crisp light line inside the top rim
    d.rectangle((0, 0, T - 1, T - 1), outline=scale_col(base, 0.35), width=S // 2)
    d.line([(S, S), (T - S, S)], fill=scale_col(base, 1.6), width=S // 2)
    return img


def engraved(img, mask):
    """A solid black glyph, with a faint light lip below and right of it."""
    from PIL import ImageChops
    lip = ImageChops.subtract(ImageChops.offset(mask, S // 2, S // 2), mask)
    img = paint(img, lip, (255, 255, 255), 0.35)
    img.paste((0, 0, 0), (0, 0), mask)
    return img


def stud(base, key):
    """A square pyramid: cut by its diagonals into four facets, lit from above. The facets are
    smooth: the overview's AND-shrink keeps a flat colour, where a grain would lose whole bits
    and darken the stud unevenly."""
    rng = rng_for('stud', key)
    img = Image.new('RGB', (T, T))
    c = T / 2
    facets = [
        ([(0, 0), (T, 0), (c, c)], 1.32),      # upper, lightest
        ([(0, 0), (c, c), (0, T)], 1.12),      # left
        ([(0, T), (c, c), (T, T)], 0.90),      # lower
        ([(T, 0), (T, T), (c, c)], 0.70),      # right, darkest
    ]
    n = fractal_noise(rng, (T, T), (24, 8, 4))
    for pts, f in facets:
        m = Image.new('L', (T, T), 0)
        ImageDraw.Draw(m).polygon(pts, fill=255)
        img.paste(tone(scale_col(base, f), n, 0.0), (0, 0), m)
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, T - 1, T - 1), outline=scale_col(base, 0.4), width=S // 2)
    return img


def mottled(stops, key, cells=(40, 16, 6)):
    rng = rng_for('mottle', key)
    return ramp(fractal_noise(rng, (T, T), cells), stops)


def marbled(stops, key, freq=0.045, swirl=7.0):
    rng = rng_for('marble', key)
    n = fractal_noise(rng, (T, T), (96, 48, 24))
    body = fractal_noise(rng, (T, T), (48, 24, 12))
    px, pb = n.load(), body.load()
    out = Image.new('L', (T, T))
    po = out.load()
    for y in range(T):
        for x in range(T):
            v = math.sin((x * 0.8 + y) * freq + swirl * px[x, y] / 255.0)
            vein = (1 - abs(v)) ** 3          # bright veins winding through
            po[x, y] = min(255, int(255 * (0.5 * pb[x, y] / 255.0 + 0.7 * vein)))
    return ramp(out, stops)


def hole_square(img):
    """A soft inner shadow: these squares lie lower than the slabs around them."""
    from PIL import ImageFilter
    m = Image.new('L', (T, T), 255)
    ImageDraw.Draw(m).rectangle((3 * S, 3 * S, T - 1, T - 1), fill=0)
    return paint(img, m.filter(ImageFilter.GaussianBlur(2 * S)), (0, 0, 0), 0.7)


def draw():
    sheet = Image.new('RGB', (320 * S, 200 * S), (255, 255, 255))

    def put(code, tile):
        sheet.paste(tile, ((code % 10) * T, (code // 10) * T))

    for k in range(8):
        put(k, engraved(slab(TEAL, ('teal', k)), glyph(k)))
        put(20 + k, engraved(slab(ROSE, ('rose', k)), glyph(7 - k)))
    blue, rose = stud(BLUE_STUD, 'blue'), stud(ROSE_STUD, 'rose')
    for k in range(8):
        put(10 + k, blue)
        put(30 + k, rose)
    put(40, hole_square(mottled([(0, (8, 30, 30)), (0.5, (22, 64, 60)), (1, (42, 96, 88))], 40)))
    put(41, hole_square(mottled([(0, (44, 18, 12)), (0.5, (86, 44, 30)), (1, (122, 70, 48))], 41)))
    put(42, slab(BEIGE, 'beige'))
    put(43, mottled([(0, (6, 20, 10)), (0.5, (18, 42, 24)), (1, (34, 64, 38))], 43))
    put(44, stud(TURQUOISE, 'turquoise'))
    put(45, stud(PALE_YELLOW, 'yellow'))
    put(46, mottled([(0, (8, 12, 36)), (0.5, (22, 30, 74)), (1, (42, 52, 108))], 46))
    put(47, marbled([(0, (6, 0, 0)), (0.3, (64, 8, 10)), (0.6, (150, 24, 26)), (1, (214, 64, 52))], 47))
    return sheet
