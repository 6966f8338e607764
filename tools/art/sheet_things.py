"""Block type 3: small pictures of things and creatures with a soft shadow on a
bright orange speckled ground, flames, fireballs, pits and planks."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import (S, T, bezier, fractal_noise, glow, lit, masked, new_mask, paint,
                    ramp, rng_for, rotate_points, scale_col, shadow_on, speckled,
                    stroke_poly, tone)

ORANGE = (252, 180, 4)
OLIVE = (140, 90, 4)
COOL_RIM = (90, 70, 230)   # player 0's ordinary tiles: the blue-violet of its flames
WARM_RIM = (215, 40, 10)   # player 1's: the red of its flames
C = T / 2
u = S  # one final pixel


def ground():
    return speckled(rng_for('orange ground'), ORANGE, (T, T), grain=S, dark=0.84,
                    light=1.1, density=0.14, mottle=0.05)


class Sprite:
    """A picture built from shaded parts; its silhouette casts the shadow."""

    def __init__(self, key):
        self.img = Image.new('RGB', (T, T))
        self.sil = Image.new('L', (T, T), 0)
        self.rng = rng_for('sprite', key)

    def part(self, mask, colour, light=1.6, dark=1.6, blur=2.5 * u, line=0.75,
             texture=0.0, gloss=0.0):
        if texture:
            fill = tone(colour, fractal_noise(self.rng, (T, T), (12, 6, 3)), texture)
        else:
            fill = Image.new('RGB', (T, T), colour)
        fill = lit(fill, mask, blur=blur, d=int(1.2 * u), light=light, dark=dark)
        if gloss:
            box = mask.getbbox()
            if box:
                x0, y0, x1, y1 = box
                g = glow((T, T), x0 + (x1 - x0) * 0.32, y0 + (y1 - y0) * 0.28,
                         (x1 - x0) * 0.28, (y1 - y0) * 0.22, power=1.4)
                fill = paint(fill, masked(g, mask), (255, 255, 255), gloss)
        if line:
            rim = ImageChops.subtract(mask, mask.filter(ImageFilter.MinFilter(3)))
            fill = paint(fill, rim, scale_col(colour, 0.25), line)
        self.img.paste(fill, (0, 0), mask)
        self.sil = ImageChops.lighter(self.sil, mask)

    def detail(self, mask, colour, strength=1.0):
        self.img = paint(self.img, masked(mask, self.sil), colour, strength)

    def on(self, base, dx=2.5 * u, dy=2.5 * u, blur=1.6 * u, opacity=0.6, fit=0.88):
        # shrink a little about the centre, leaving room for the shadow
        n = int(T * fit)
        off = (T - n) // 2 - int(u)
        pic, sil = Image.new('RGB', (T, T)), Image.new('L', (T, T), 0)
        pic.paste(self.img.resize((n, n), Image.LANCZOS), (off, off))
        sil.paste(self.sil.resize((n, n), Image.LANCZOS), (off, off))
        img = shadow_on(base, sil, int(dx), int(dy), blur, opacity, (90, 40, 0))
        img.paste(pic, (0, 0), sil)
        return img


def M(fn):
    m, d = new_mask()
    fn(d)
    return m


def ell(cx, cy, rx, ry):
    return lambda d: d.ellipse((cx - rx, cy - ry, cx + rx, cy + ry), fill=255)


def poly(pts):
    return lambda d: d.polygon(pts, fill=255)


def rect(x0, y0, x1, y1, r=0):
    return lambda d: d.rounded_rectangle((x0, y0, x1, y1), radius=r, fill=255)


def lines(paths, width):
    def f(d):
        for p in paths:
            d.line(p, fill=255, width=int(width), joint='curve')
    return f


# ------------------------------------------------------------- things

def armour(s):
    steel = (160, 166, 178)
    s.part(M(rect(C - 13 * u, C + 4 * u, C - 3 * u, C + 17 * u, 2 * u)), steel, gloss=0.4)   # legs
    s.part(M(rect(C + 3 * u, C + 4 * u, C + 13 * u, C + 17 * u, 2 * u)), steel, gloss=0.4)
    s.part(M(rect(C - 15 * u, C + 14 * u, C - 2 * u, C + 18 * u, 2 * u)), (110, 114, 124))
    s.part(M(rect(C + 2 * u, C + 14 * u, C + 15 * u, C + 18 * u, 2 * u)), (110, 114, 124))
    s.part(M(rect(C - 17 * u, C - 7 * u, C - 12 * u, C + 9 * u, 2 * u)), steel)                # arms
    s.part(M(rect(C + 12 * u, C - 7 * u, C + 17 * u, C + 9 * u, 2 * u)), steel)
    s.part(M(poly([(C - 12 * u, C - 9 * u), (C + 12 * u, C - 9 * u), (C + 9 * u, C + 6 * u),
                   (C - 9 * u, C + 6 * u)])), steel, gloss=0.7)                             # breastplate
    s.part(M(rect(C - 10 * u, C + 3 * u, C + 10 * u, C + 7 * u, u)), (120, 90, 60))           # belt
    s.part(M(ell(C - 13 * u, C - 8 * u, 6 * u, 4.5 * u)), steel, gloss=0.6)                  # pauldrons
    s.part(M(ell(C + 13 * u, C - 8 * u, 6 * u, 4.5 * u)), steel, gloss=0.6)
    s.part(M(rect(C - 6 * u, C - 19 * u, C + 6 * u, C - 8 * u, 5 * u)), steel, gloss=0.8)     # helmet
    s.detail(M(rect(C - 5 * u, C - 15 * u, C + 5 * u, C - 13 * u)), (20, 20, 30))
    s.detail(M(rect(C - 0.5 * u, C - 13 * u, C + 0.5 * u, C - 10 * u)), (20, 20, 30))
    s.part(M(poly([(C - 1.5 * u, C - 19 * u), (C + 1.5 * u, C - 19 * u), (C, C - 23 * u)])), (200, 40, 40))


def crystal_rock(s):
    s.part(M(poly([(C - 17 * u, C + 15 * u), (C - 15 * u, C + 2 * u), (C - 6 * u, C - 4 * u),
                   (C + 8 * u, C - 2 * u), (C + 17 * u, C + 6 * u), (C + 16 * u, C + 15 * u)])),
           (140, 126, 110), texture=0.25)
    for (x, y, h, w, a) in [(C - 2 * u, C + 2 * u, 20 * u, 4.5 * u, -12),
                            (C + 6 * u, C + 4 * u, 14 * u, 3.5 * u, 22),
                            (C - 9 * u, C + 5 * u, 11 * u, 3 * u, -36)]:
        pts = [(x - w, y), (x - w, y - h + w), (x, y - h), (x + w, y - h + w), (x + w, y)]
        pts = rotate_points(pts, a, x, y)
        m = M(poly(pts))
        s.part(m, (150, 70, 220), light=2.2, gloss=0.5)
        half = M(poly(rotate_points([(x, y), (x, y - h), (x + w, y - h + w), (x + w, y)], a, x, y)))
        s.detail(ImageChops.multiply(half, m), (60, 10, 110), 0.45)


def log(s):
    body = M(rect(C - 16 * u, C - 7 * u, C + 17 * u, C + 9 * u, 8 * u))
    s.part(body, (120, 72, 36), texture=0.35)
    grain = M(lines([[(C - 8 * u, y), (C + 15 * u, y + u)] for y in
                     (C - 4 * u, C, C + 4 * u, C + 7 * u)], u))
    s.detail(grain, (60, 30, 10), 0.6)
    end = M(ell(C - 14 * u, C + u, 6 * u, 8 * u))
    s.part(end, (214, 170, 110), light=1.0)
    rings = Image.new('L', (T, T), 0)
    rd = ImageDraw.Draw(rings)
    for r in (2.2, 4.4, 6.6):
        rd.ellipse((C - 14 * u - r * 0.75 * u, C + u - r * u, C - 14 * u + r * 0.75 * u, C + u + r * u),
                   outline=255, width=int(0.8 * u))
    s.detail(rings, (120, 70, 30), 1.0)
    s.part(M(poly([(C + 2 * u, C - 7 * u), (C + 6 * u, C - 12 * u), (C + 8 * u, C - 11 * u),
                   (C + 6 * u, C - 6 * u)])), (100, 62, 30))


def well(s):
    stone = (84, 120, 196)
    s.part(M(rect(C - 15 * u, C - 15 * u, C - 12 * u, C + 4 * u)), (120, 80, 40))   # posts
    s.part(M(rect(C + 12 * u, C - 15 * u, C + 15 * u, C + 4 * u)), (120, 80, 40))
    s.part(M(poly([(C - 19 * u, C - 14 * u), (C, C - 19.5 * u), (C + 19 * u, C - 14 * u)])), (150, 60, 40))
    s.part(M(rect(C - 12 * u, C - 12 * u, C + 12 * u, C - 11 * u)), (90, 60, 30), line=0)
    body = M(lambda d: (d.rectangle((C - 16 * u, C + 2 * u, C + 16 * u, C + 14 * u), fill=255),
                        d.ellipse((C - 16 * u, C + 9 * u, C + 16 * u, C + 19 * u), fill=255)))
    s.part(body, stone, texture=0.2)
    bricks = Image.new('L', (T, T), 0)
    bd = ImageDraw.Draw(bricks)
    for row, y in enumerate((C + 7 * u, C + 12 * u)):
        bd.line([(C - 16 * u, y), (C + 16 * u, y)], fill=255, width=int(0.7 * u))
    for row, (y0, y1) in enumerate([(C + 2 * u, C + 7 * u), (C + 7 * u, C + 12 * u), (C + 12 * u, C + 18 * u)]):
        for x in range(-14 + 4 * (row % 2), 16, 8):
            bd.line([(C + x * u, y0), (C + x * u, y1)], fill=255, width=int(0.7 * u))
    s.detail(bricks, (30, 40, 80), 0.8)
    top = M(ell(C, C + 2 * u, 16 * u, 5 * u))
    s.part(top, (120, 150, 220))
    s.detail(M(ell(C, C + 2 * u, 12 * u, 3 * u)), (10, 14, 30), 1.0)


def barrel(s):
    body = M(lambda d: d.polygon(
        [(C - 11 * u, C - 15 * u)] + [(C - 11 * u - 4 * u * math.sin(math.pi * t / 10), C - 15 * u + 3.2 * u * t)
                                      for t in range(11)]
        + [(C + 11 * u + 4 * u * math.sin(math.pi * t / 10), C + 17 * u - 3.2 * u * t) for t in range(11)],
        fill=255))
    s.part(body, (164, 104, 50), texture=0.3, gloss=0.3)
    staves = M(lines([[(C + x * u, C - 14 * u), (C + x * 1.25 * u, C), (C + x * u, C + 16 * u)]
                      for x in (-6, 0, 6)], 0.7 * u))
    s.detail(staves, (80, 40, 10), 0.7)
    for y in (C - 9 * u, C + 10 * u):
        s.detail(M(rect(C - 16 * u, y - 1.5 * u, C + 16 * u, y + 1.5 * u)), (70, 70, 80), 0.95)
        s.detail(M(rect(C - 16 * u, y - 1.5 * u, C + 16 * u, y - 0.7 * u)), (170, 170, 180), 0.8)
    s.part(M(ell(C, C - 15 * u, 11 * u, 3.5 * u)), (190, 130, 70))


def gravestone(s):
    s.part(M(ell(C, C + 15 * u, 17 * u, 4 * u)), (110, 140, 50), texture=0.3)
    stone = M(lambda d: (d.rectangle((C - 11 * u, C - 6 * u, C + 11 * u, C + 14 * u), fill=255),
                         d.ellipse((C - 11 * u, C - 17 * u, C + 11 * u, C + 5 * u), fill=255)))
    s.part(stone, (56, 150, 146), texture=0.25, gloss=0.35)
    cross = M(lambda d: (d.rectangle((C - 1.8 * u, C - 12 * u, C + 1.8 * u, C + 8 * u), fill=255),
                         d.rectangle((C - 7 * u, C - 7 * u, C + 7 * u, C - 3.5 * u), fill=255)))
    s.detail(cross, (14, 60, 58), 0.9)
    s.detail(ImageChops.subtract(ImageChops.offset(cross, int(0.6 * u), int(0.6 * u)), cross),
             (170, 230, 220), 0.8)


def green_crystals(s):
    s.part(M(ell(C, C + 14 * u, 15 * u, 4 * u)), (90, 80, 60), texture=0.3)
    for (x, y, h, w, a) in [(C - 8 * u, C + 14 * u, 22 * u, 4 * u, -28), (C + 9 * u, C + 14 * u, 20 * u, 4 * u, 26),
                            (C, C + 14 * u, 30 * u, 5.5 * u, 0), (C - 3 * u, C + 15 * u, 13 * u, 3.5 * u, -55),
                            (C + 5 * u, C + 15 * u, 14 * u, 3.5 * u, 50)]:
        pts = rotate_points([(x - w, y), (x - w, y - h + w * 1.4), (x, y - h), (x + w, y - h + w * 1.4), (x + w, y)],
                            a, x, y)
        m = M(poly(pts))
        s.part(m, (70, 210, 96), light=2.2, gloss=0.5)
        half = M(poly(rotate_points([(x, y), (x, y - h), (x + w, y - h + w * 1.4), (x + w, y)], a, x, y)))
        s.detail(ImageChops.multiply(half, m), (0, 70, 20), 0.4)


def sword(s):
    s.part(M(poly([(C - 3 * u, C + 4 * u), (C - 3 * u, C - 14 * u), (C, C - 20 * u), (C + 3 * u, C - 14 * u),
                   (C + 3 * u, C + 4 * u)])), (200, 208, 222), light=2.0, gloss=0.6)
    s.detail(M(rect(C - 0.4 * u, C - 15 * u, C + 0.4 * u, C + 3 * u)), (110, 120, 140), 0.8)
    s.part(M(rect(C - 10 * u, C + 3 * u, C + 10 * u, C + 6 * u, 1.5 * u)), (210, 160, 50), gloss=0.5)
    s.part(M(rect(C - 2 * u, C + 6 * u, C + 2 * u, C + 15 * u)), (110, 60, 30))
    s.detail(M(lines([[(C - 2 * u, y), (C + 2 * u, y + u)] for y in (C + 8 * u, C + 10.5 * u, C + 13 * u)],
                     0.6 * u)), (50, 20, 5), 0.8)
    s.part(M(ell(C, C + 17 * u, 3.5 * u, 3 * u)), (210, 160, 50), gloss=0.6)


# ------------------------------------------------------------- creatures

def slime(s):
    drop = M(lambda d: (d.ellipse((C - 15 * u, C - 6 * u, C + 15 * u, C + 17 * u), fill=255),
                        d.polygon([(C - 12 * u, C), (C, C - 20 * u), (C + 12 * u, C)], fill=255)))
    s.part(drop, (50, 110, 230), light=1.8, gloss=1.0)
    for x in (C - 5 * u, C + 5 * u):
        s.detail(M(ell(x, C + 4 * u, 2.6 * u, 3.4 * u)), (255, 255, 255))
        s.detail(M(ell(x + 0.6 * u, C + 4.8 * u, 1.4 * u, 2 * u)), (0, 0, 30))
    s.detail(M(lines([bezier((C - 4 * u, C + 11 * u), (C, C + 14 * u), (C + 4 * u, C + 11 * u))], 0.8 * u)),
             (10, 30, 90))


def bat_eye(s):
    wing = (70, 40, 80)
    for sign in (-1, 1):
        pts = [(C, C - 10 * u), (C + sign * 10 * u, C - 17 * u), (C + sign * 19 * u, C - 14 * u),
               (C + sign * 18 * u, C - 4 * u), (C + sign * 14 * u, C - 7 * u), (C + sign * 11 * u, C - 2 * u),
               (C + sign * 7 * u, C - 5 * u), (C + sign * 3 * u, C)]
        s.part(M(poly(pts)), wing, light=1.2)
    s.part(M(ell(C, C - 7 * u, 4.5 * u, 5.5 * u)), (50, 30, 60))
    s.part(M(poly([(C - 4 * u, C - 11 * u), (C - 3 * u, C - 16 * u), (C - 1 * u, C - 12 * u)])), (50, 30, 60))
    s.part(M(poly([(C + 4 * u, C - 11 * u), (C + 3 * u, C - 16 * u), (C + 1 * u, C - 12 * u)])), (50, 30, 60))
    s.detail(M(ell(C - 1.8 * u, C - 8 * u, 0.9 * u, 0.9 * u)), (255, 60, 40))
    s.detail(M(ell(C + 1.8 * u, C - 8 * u, 0.9 * u, 0.9 * u)), (255, 60, 40))
    s.part(M(lines([[(C - 2 * u, C - 2 * u), (C - 3 * u, C + 3 * u)], [(C + 2 * u, C - 2 * u), (C + 3 * u, C + 3 * u)]],
                   u)), (40, 20, 30))
    s.part(M(ell(C, C + 10 * u, 9 * u, 9 * u)), (244, 240, 236), gloss=0.8)
    s.detail(M(lines([[(C - 8 * u, C + 8 * u), (C - 5 * u, C + 10 * u)], [(C + 7 * u, C + 14 * u), (C + 4 * u, C + 12 * u)]],
                     int(0.5 * u))), (200, 30, 40))
    s.detail(M(ell(C + u, C + 11 * u, 4.5 * u, 4.5 * u)), (40, 150, 80))
    s.detail(M(ell(C + u, C + 11 * u, 2 * u, 2 * u)), (0, 0, 0))
    s.detail(M(ell(C - 0.5 * u, C + 9.5 * u, 0.8 * u, 0.8 * u)), (255, 255, 255))


def worm(s):
    path = [(C - 15 * u + t * 2.4 * u, C + 7 * u - 7 * u * math.sin(t * 0.55)) for t in range(11)]
    for i, (x, y) in enumerate(path):
        r = (3.6 + 0.25 * i) * u
        s.part(M(ell(x, y, r, r)), (236, 110, 30), light=1.5, line=0.9)
    hx, hy = path[-1]
    s.part(M(ell(hx + u, hy - 2 * u, 7 * u, 6.5 * u)), (240, 120, 36), gloss=0.5)
    s.detail(M(ell(hx + 2 * u, hy - 3 * u, 3.6 * u, 3.6 * u)), (255, 255, 250))
    s.detail(M(ell(hx + 2.8 * u, hy - 3 * u, 1.8 * u, 2.2 * u)), (0, 0, 0))
    s.detail(M(lines([bezier((hx - 2 * u, hy + 2 * u), (hx + 2 * u, hy + 4 * u), (hx + 5 * u, hy + 1.5 * u))],
                     0.8 * u)), (90, 20, 0))


def golem(s):
    gold = (222, 170, 40)
    s.part(M(rect(C - 10 * u, C + 6 * u, C - 3 * u, C + 18 * u, 2 * u)), gold, gloss=0.4)
    s.part(M(rect(C + 3 * u, C + 6 * u, C + 10 * u, C + 18 * u, 2 * u)), gold, gloss=0.4)
    s.part(M(rect(C - 19 * u, C - 8 * u, C - 12 * u, C + 10 * u, 3 * u)), gold, gloss=0.4)
    s.part(M(rect(C + 12 * u, C - 8 * u, C + 19 * u, C + 10 * u, 3 * u)), gold, gloss=0.4)
    s.part(M(rect(C - 13 * u, C - 11 * u, C + 13 * u, C + 8 * u, 4 * u)), gold, gloss=0.7)
    s.detail(M(lines([[(C - 13 * u, C - 2 * u), (C + 13 * u, C - 2 * u)], [(C, C - 11 * u), (C, C + 8 * u)]],
                     0.7 * u)), (100, 60, 0), 0.8)
    for x, y in ((C - 8 * u, C - 6 * u), (C + 8 * u, C - 6 * u), (C - 8 * u, C + 4 * u), (C + 8 * u, C + 4 * u)):
        s.detail(M(ell(x, y, u, u)), (120, 80, 0))
    s.part(M(rect(C - 6 * u, C - 20 * u, C + 6 * u, C - 10 * u, 2 * u)), gold, gloss=0.8)
    s.detail(M(rect(C - 4.5 * u, C - 16 * u, C + 4.5 * u, C - 14 * u)), (30, 10, 0))
    s.detail(M(ell(C - 2.5 * u, C - 15 * u, 1.2 * u, 0.8 * u)), (120, 255, 255))
    s.detail(M(ell(C + 2.5 * u, C - 15 * u, 1.2 * u, 0.8 * u)), (120, 255, 255))


def skeleton(s):
    bone = (238, 232, 214)
    w = 1.8 * u
    s.part(M(lines([[(C, C - 8 * u), (C, C + 5 * u)]], w)), bone, line=0.9)
    ribs = [bezier((C, C - 6 * u + k * 2.6 * u), (C + sgn * 8 * u, C - 8 * u + k * 2.6 * u),
                   (C + sgn * 6 * u, C - 3 * u + k * 2.6 * u), 6) for k in range(4) for sgn in (-1, 1)]
    s.part(M(lines(ribs, 1.2 * u)), bone, line=0.9)
    s.part(M(lines([[(C - 7 * u, C - 9 * u), (C + 7 * u, C - 9 * u)],
                    [(C - 7 * u, C - 9 * u), (C - 11 * u, C + u), (C - 13 * u, C + 8 * u)],
                    [(C + 7 * u, C - 9 * u), (C + 11 * u, C + u), (C + 14 * u, C + 7 * u)]], w)), bone, line=0.9)
    s.part(M(ell(C, C + 6 * u, 5 * u, 2.6 * u)), bone, line=0.9)
    s.part(M(lines([[(C - 3 * u, C + 7 * u), (C - 5 * u, C + 12 * u), (C - 5 * u, C + 18 * u)],
                    [(C + 3 * u, C + 7 * u), (C + 5 * u, C + 12 * u), (C + 6 * u, C + 18 * u)]], w)),
           bone, line=0.9)
    skull = M(lambda d: (d.ellipse((C - 6 * u, C - 21 * u, C + 6 * u, C - 10 * u), fill=255),
                         d.rectangle((C - 3.5 * u, C - 13 * u, C + 3.5 * u, C - 9 * u), fill=255)))
    s.part(skull, bone, gloss=0.5, line=0.9)
    s.detail(M(ell(C - 2.6 * u, C - 15.5 * u, 1.8 * u, 2 * u)), (20, 10, 10))
    s.detail(M(ell(C + 2.6 * u, C - 15.5 * u, 1.8 * u, 2 * u)), (20, 10, 10))
    s.detail(M(poly([(C, C - 13.5 * u), (C - u, C - 12 * u), (C + u, C - 12 * u)])), (20, 10, 10))


def spider(s):
    legs = []
    for sgn in (-1, 1):
        for k in range(4):
            a = -50 + k * 28
            kx = C + sgn * (9 + k * 0.5) * u
            ky = C + (-6 + k * 4) * u
            ex = C + sgn * 19 * u
            ey = C + (-12 + k * 9) * u
            legs.append([(C + sgn * 4 * u, C + (k - 1.5) * 2 * u), (kx, ky - 5 * u), (ex, ey)])
            del a
    s.part(M(lines(legs, 1.4 * u)), (24, 22, 28), line=0.5, light=2.4)
    s.part(M(ell(C, C + 4 * u, 10 * u, 9 * u)), (26, 24, 30), light=2.2, gloss=0.35)
    s.part(M(ell(C, C - 6 * u, 6.5 * u, 5.5 * u)), (30, 28, 34), light=2.2, gloss=0.3)
    s.detail(M(ell(C, C - 6 * u, 3.8 * u, 3.8 * u)), (250, 250, 240))
    s.detail(M(ell(C, C - 5.5 * u, 2 * u, 2.2 * u)), (220, 20, 30))
    s.detail(M(ell(C, C - 5.5 * u, 0.8 * u, 1.2 * u)), (0, 0, 0))
    s.detail(M(ell(C - 1.4 * u, C - 7.4 * u, 0.7 * u, 0.7 * u)), (255, 255, 255))


def lizard(s):
    """A lizard seen from above, head up, tail curling away to the right."""
    green = (76, 178, 58)
    spine = bezier((C - 2 * u, C - 13 * u), (C - 4 * u, C - 2 * u), (C + 1 * u, C + 6 * u), 12)
    tail = bezier((C + 1 * u, C + 6 * u), (C + 6 * u, C + 18 * u), (C + 17 * u, C + 12 * u), 14)
    legs = []
    for (x0, y0, sgn) in ((C - 3 * u, C - 8 * u, -1), (C - 3 * u, C - 8 * u, 1),
                          (C, C + 3 * u, -1), (C, C + 3 * u, 1)):
        kx, ky = x0 + sgn * 7 * u, y0 - 2 * u if y0 < C else y0 + 1 * u
        fx, fy = kx + sgn * 2 * u, ky + (-5 * u if y0 < C else 5 * u)
        legs.append([(x0, y0), (kx, ky), (fx, fy)])
        for a in (-0.6, 0, 0.6):        # toes
            legs.append([(fx, fy), (fx + sgn * 2 * u * math.cos(a) , fy + 2 * u * math.sin(a) * (-1 if y0 < C else 1)
                                    + (-1.2 * u if y0 < C else 1.2 * u))])
    s.part(M(lines(legs, 1.8 * u)), green, line=0.8)
    s.part(M(poly(stroke_poly(tail, 6 * u, 0.8 * u))), green, texture=0.2)
    s.part(M(poly(stroke_poly(spine, 8 * u, 10 * u))), green, gloss=0.4, texture=0.2)
    head = M(lambda d: d.ellipse((C - 8 * u, C - 20 * u, C + 4 * u, C - 8 * u), fill=255))
    s.part(head, green, gloss=0.6)
    for x in (C - 6 * u, C + 2 * u):
        s.detail(M(ell(x, C - 15 * u, 1.8 * u, 1.8 * u)), (250, 230, 60))
        s.detail(M(ell(x, C - 15 * u, 0.6 * u, 1.4 * u)), (0, 0, 0))
    spots = M(lambda d: [d.ellipse((x - 1.1 * u, y - 1.1 * u, x + 1.1 * u, y + 1.1 * u), fill=255)
                         for x, y in ((C - 3 * u, C - 6 * u), (C - 2 * u, C - 1 * u), (C - 4 * u, C + 3 * u),
                                      (C + 4 * u, C + 12 * u), (C + 9 * u, C + 14 * u))])
    s.detail(spots, (24, 90, 20), 0.8)


def wraith(s):
    robe = [(C, C - 20 * u), (C + 8 * u, C - 14 * u), (C + 10 * u, C - 4 * u), (C + 18 * u, C + 2 * u),
            (C + 12 * u, C + 4 * u), (C + 11 * u, C + 18 * u), (C + 7 * u, C + 13 * u), (C + 3 * u, C + 18 * u),
            (C - u, C + 13 * u), (C - 5 * u, C + 18 * u), (C - 8 * u, C + 12 * u), (C - 12 * u, C + 17 * u),
            (C - 11 * u, C + 4 * u), (C - 18 * u, C + 2 * u), (C - 10 * u, C - 4 * u), (C - 8 * u, C - 14 * u)]
    s.part(M(poly(robe)), (126, 140, 168), light=1.8, texture=0.15)
    folds = M(lines([[(C - 4 * u, C), (C - 5 * u, C + 14 * u)], [(C + 4 * u, C), (C + 5 * u, C + 14 * u)]], 0.8 * u))
    s.detail(folds, (60, 70, 100), 0.6)
    s.detail(M(ell(C, C - 10 * u, 5 * u, 6 * u)), (16, 18, 30))
    s.detail(M(ell(C - 2 * u, C - 10 * u, 1.1 * u, 0.8 * u)), (160, 255, 230))
    s.detail(M(ell(C + 2 * u, C - 10 * u, 1.1 * u, 0.8 * u)), (160, 255, 230))


THINGS = [armour, crystal_rock, log, well, barrel, gravestone, green_crystals, sword]
CREATURES = [slime, bat_eye, worm, golem, skeleton, spider, lizard, wraith]


# ------------------------------------------------------------- fire, pits, planks

def teardrop(d, cx, by, r, h, lean):
    """An upward flame tongue: round at the bottom (at by), pointed at the top."""
    right, left = [], []
    n = 24
    for i in range(n + 1):
        yy = by - 2 * r * i / n                 # the round bottom, up to its widest
        k = i / n
        w = r * math.sqrt(max(0.0, 1 - (1 - 2 * min(k, 0.5)) ** 2)) if k < 0.5 else r
        right.append((cx + w, yy))
        left.append((cx - w, yy))
    right = right[: n // 2 + 1]
    left = left[: n // 2 + 1]
    top = by - r
    for i in range(1, n + 1):
        q = i / n
        y = top - (h - r) * q
        w = r * (1 - q) ** 1.5
        x = cx + lean * q * q
        right.append((x + w, y))
        left.append((x - w, y))
    d.polygon(right + left[::-1], fill=255)


def flame(base, stops):
    img = base.copy()
    img = paint(img, glow((T, T), C, C + 4 * u, 18 * u, 19 * u, power=1.6, peak=200),
                stops[1][1], 0.55)
    tongues = [(0, 11, 35, 3), (-7, 6.5, 24, -5), (7.5, 7, 27, 5), (-2, 5, 17, -7), (3, 4.5, 30, 8)]
    by = C + 18 * u
    for scale, col in ((1.0, stops[0][1]), (0.74, stops[1][1]), (0.5, stops[2][1]),
                       (0.28, stops[3][1])):
        m, d = new_mask()
        for dx, r, h, lean in tongues:
            teardrop(d, C + dx * u * scale, by, r * u * scale, h * u * (0.45 + 0.55 * scale),
                     lean * u * scale)
        img.paste(col, (0, 0), m.filter(ImageFilter.GaussianBlur(0.5 * u)))
    return img


def fireball(base, stops, key):
    """A swirling ball of fire: spiral arms round a white-hot core."""
    img = paint(base.copy(), glow((T, T), C + 2 * u, C + 3 * u, 19 * u, power=1.2), (90, 30, 0), 0.45)
    img = paint(img, glow((T, T), C, C, 17 * u, power=1.1), stops[0], 0.9)
    for width, col, turn in ((8 * u, stops[1], 0.0), (4.5 * u, stops[2], 0.12)):
        arms = Image.new('L', (T, T), 0)
        d = ImageDraw.Draw(arms)
        for k in range(5):
            path = []
            for i in range(40):
                t = i / 39
                a = k * 2 * math.pi / 5 + t * 3.4 + turn
                r = (2 + 16 * t) * u
                path.append((C + math.cos(a) * r, C + math.sin(a) * r))
            d.polygon(stroke_poly(path, width, 0.5 * u), fill=255)
        img = paint(img, arms.filter(ImageFilter.GaussianBlur(0.7 * u)), col, 1.0)
    img = paint(img, glow((T, T), C, C, 9 * u, power=0.9), stops[3], 1.0)
    img = paint(img, glow((T, T), C, C, 4 * u, power=0.6), (255, 255, 255), 1.0)
    del key
    return img


def pit(base, key):
    rng = rng_for('pit', key)
    pts = [(0, T)]
    x = 0.0
    while x < T:
        pts.append((x, (7 + rng.uniform(-3, 3)) * u))
        x += rng.uniform(2, 5) * u
    pts += [(T, (7 + rng.uniform(-3, 3)) * u), (T, T)]
    hole = M(poly(pts))
    inner = ramp(Image.linear_gradient('L').resize((T, T)), [(0, (70, 30, 0)), (0.3, (8, 4, 2)), (1, (0, 0, 0))])
    img = base.copy()
    img = shadow_on(img, hole, -int(u), -int(u), u, 0.6, (120, 50, 0))
    img.paste(inner, (0, 0), hole)
    lip = ImageChops.subtract(hole, ImageChops.offset(hole, 0, int(1.5 * u)))
    return paint(img, lip, (255, 220, 120), 0.8)


def planks():
    rng = rng_for('planks')
    img = Image.new('RGB', (T, T))
    for k in range(4):
        y0, y1 = k * 10 * u, (k + 1) * 10 * u
        wood = tone(scale_col((150, 92, 44), rng.uniform(0.85, 1.1)),
                    fractal_noise(rng, (T, T), (64, 8, 3)).resize((T, T)), 0.25)
        grain = Image.new('L', (T, T), 0)
        gd = ImageDraw.Draw(grain)
        for _ in range(6):
            yy = rng.uniform(y0 + u, y1 - u)
            gd.line([(0, yy), (T / 2, yy + rng.uniform(-u, u)), (T, yy + rng.uniform(-u, u))],
                    fill=150, width=int(0.5 * u))
        wood = paint(wood, grain, (70, 36, 10), 0.6)
        m = M(rect(0, y0, T, y1 - 0.8 * u))
        wood = lit(wood, m, blur=u, d=int(0.8 * u), light=1.3, dark=1.6)
        img.paste(wood, (0, 0), m)
        for nx in (4 * u, T - 4 * u):
            ImageDraw.Draw(img).ellipse((nx - u, y0 + 4 * u, nx + u, y0 + 6 * u), fill=(60, 50, 45))
    return img


def rimmed(base, colour):
    """The ground with a band round its edge in the owner's colour: player 0's ordinary tiles cool
    blue-violet, player 1's warm red, the colours of their flames, so that whose a tile is shows
    at a glance as on the other sheets."""
    img = base.copy()
    d = ImageDraw.Draw(img)
    d.rectangle((0, 0, T - 1, T - 1), outline=scale_col(colour, 0.55), width=int(u))
    d.rectangle((int(u), int(u), T - 1 - int(u), T - 1 - int(u)), outline=colour, width=int(2 * u))
    inner = Image.new('L', (T, T), 0)
    ImageDraw.Draw(inner).rectangle((int(3 * u), int(3 * u), T - 1 - int(3 * u), T - 1 - int(3 * u)),
                                    outline=255, width=int(u))
    return paint(img, inner, colour, 0.45)


def olive(key):
    rng = rng_for('olive', key)
    return tone(OLIVE, fractal_noise(rng, (T, T), (40, 20)), 0.05)


def draw():
    sheet = Image.new('RGB', (320 * S, 200 * S), (255, 255, 255))
    base = ground()

    def put(code, tile):
        sheet.paste(tile, ((code % 10) * T, (code // 10) * T))

    owners = {0: rimmed(base, COOL_RIM), 2: rimmed(base, WARM_RIM)}
    for k in range(8):
        for row, pics in ((0, THINGS), (2, CREATURES)):
            sp = Sprite((row, k))
            pics[k](sp)
            put(row * 10 + k, sp.on(owners[row]))
    blue = flame(base, [(0, (40, 30, 160)), (0.3, (110, 70, 230)), (0.7, (150, 170, 255)), (1, (235, 240, 255))])
    red = flame(base, [(0, (170, 30, 0)), (0.3, (230, 70, 10)), (0.7, (255, 170, 40)), (1, (255, 250, 200))])
    for k in range(8):
        put(10 + k, blue)
        put(30 + k, red)
    put(40, pit(base, 40))
    put(41, pit(base, 41))
    put(42, base)
    put(43, planks())
    put(44, fireball(base, [(70, 10, 120), (120, 40, 210), (190, 110, 255), (235, 200, 255)], 44))
    put(45, fireball(base, [(150, 16, 0), (214, 40, 4), (255, 120, 20), (255, 226, 130)], 45))
    put(46, olive(46))
    put(47, olive(47))
    return sheet
