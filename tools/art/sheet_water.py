"""The bonus sheet: glossy glyphs on light rippled water, and two wide pictures
(a golden figure with outstretched arms and a name) sliced into eight tiles."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import (S, T, bezier, fractal_noise, font, glow, lit, masked, paint, ramp,
                    rng_for, scale_col, shadow_on, stroke_poly)
from glyphs import glyph
from sheet_stone import marbled, mottled

WATER = (60, 132, 196)
u = S
C = T / 2
NAMES = ('ODELIA VRANSKE', 'TAMMO KELLWIRTH')


def ripples(w, h, key):
    """Light on water: a net of bright wavering lines over mid blue."""
    rng = rng_for('ripples', key)
    half = (w // 2, h // 2)
    n1 = fractal_noise(rng, half, (80, 40, 20)).load()
    n2 = fractal_noise(rng, half, (60, 30, 15)).load()
    out = Image.new('L', half)
    po = out.load()
    for y in range(half[1]):
        for x in range(half[0]):
            a = math.sin(x * 0.11 + y * 0.03 + 5.0 * n1[x, y] / 255.0)
            b = math.sin(y * 0.13 - x * 0.05 + 5.0 * n2[x, y] / 255.0)
            v = max(0.0, 1.0 - abs(a + b) * 1.3) ** 2.2
            po[x, y] = int(v * 255)
    lines = out.resize((w, h), Image.BICUBIC)
    # fine enough that every tile holds about the same water, none lighter than the rest
    depth = fractal_noise(rng, (w, h), (40, 16))
    # a little below the water's middle tone, so that the pale glyphs stand out
    base = ramp(depth, [(0, (32, 98, 164)), (0.5, (44, 110, 176)), (1, (58, 126, 190))])
    return paint(base, lines, (170, 220, 250), 0.4)


def glossy_glyph(ground, mask, top, bottom, dark=1.8, rim_dark=0.8, grow=3):
    """A glyph in a glossy colour over its own crisp, dark drop shadow."""
    mask = mask.filter(ImageFilter.MaxFilter(grow))
    img = shadow_on(ground, mask, 3 * u, 3 * u, 0.8 * u, 1.0, (2, 8, 24))
    grad = Image.linear_gradient('L').resize((T, T))
    body = ramp(grad, [(0, top), (1, bottom)])
    body = lit(body, mask, blur=2 * u, d=int(1.2 * u), light=2.4, dark=dark)
    upper = Image.new('L', (T, T), 0)
    ImageDraw.Draw(upper).ellipse((-T * 0.3, -T * 0.8, T * 1.1, T * 0.48), fill=255)
    gloss = masked(upper.filter(ImageFilter.GaussianBlur(2 * u)), mask.filter(ImageFilter.MinFilter(5)))
    body = paint(body, gloss, (255, 255, 255), 0.45)
    rim = ImageChops.subtract(mask, mask.filter(ImageFilter.MinFilter(3)))
    body = paint(body, rim, scale_col(bottom, 0.35), rim_dark)
    img.paste(body, (0, 0), mask)
    return img


def hair_shape(hx, hy, r, length, sway):
    """Long hair round a head at (hx, hy): over the crown, falling past the shoulders."""
    pts = bezier((hx - r * 1.5, hy + length), (hx - r * 1.9, hy), (hx - r * 0.9, hy - r * 1.05), 10)
    pts += bezier((hx - r * 0.9, hy - r * 1.05), (hx, hy - r * 1.6), (hx + r * 1.0, hy - r * 0.95), 10)[1:]
    pts += bezier((hx + r * 1.0, hy - r * 0.95), (hx + r * 1.9 + sway * 0.3, hy + length * 0.4),
                  (hx + r * 1.6 + sway, hy + length), 10)[1:]
    pts += bezier((hx + r * 1.6 + sway, hy + length), (hx + r * 0.6, hy + length * 0.7),
                  (hx, hy + r * 1.2), 8)[1:]
    pts += bezier((hx, hy + r * 1.2), (hx - r * 0.6, hy + length * 0.7), (hx - r * 1.5, hy + length), 8)[1:]
    return pts


def golden_figure(gd, hd, x, y, h):
    """A standing figure with long dark hair and arms stretched wide, height h."""
    r = h * 0.105
    hx, hy = x, y + r * 1.3
    hd.polygon(hair_shape(hx, hy, r, h * 0.42, r * 0.8), fill=255)
    gd.ellipse((hx - r, hy - r * 1.1, hx + r, hy + r * 1.1), fill=255)
    gd.rectangle((hx - r * 0.4, hy + r, hx + r * 0.4, hy + r * 1.8), fill=255)
    arm_y = hy + r * 2.1
    for sgn in (-1, 1):
        path = bezier((hx + sgn * r * 0.9, arm_y + r * 0.2), (hx + sgn * h * 0.34, arm_y - r * 0.5),
                      (hx + sgn * h * 0.70, arm_y - r * 1.4), 12)
        gd.polygon(stroke_poly(path, r * 1.1, r * 0.5), fill=255)
        ex, ey = path[-1]
        gd.ellipse((ex - r * 0.45, ey - r * 0.4, ex + r * 0.45, ey + r * 0.4), fill=255)
    # a gown, narrow at the waist and flaring to the hem
    waist = arm_y + r * 3.2
    gown = [(hx - r * 1.2, arm_y - r * 0.3), (hx + r * 1.2, arm_y - r * 0.3), (hx + r * 0.75, waist)]
    gown += bezier((hx + r * 0.75, waist), (hx + r * 1.4, y + h * 0.85), (hx + r * 2.6, y + h), 8)[1:]
    gown += [(hx - r * 2.2, y + h)]
    gown += bezier((hx - r * 2.2, y + h), (hx - r * 1.3, y + h * 0.85), (hx - r * 0.75, waist), 8)[1:]
    gd.polygon(gown, fill=255)


def reaching_figure(gd, hd, u_):
    """At the right end: a second golden figure, head turned left, one arm
    reaching out to the left with an open hand."""
    hx, hy, r = 298 * u_, 11 * u_, 4.4 * u_
    hd.polygon(hair_shape(hx, hy, r, 22 * u_, 6 * u_), fill=255)
    gd.ellipse((hx - r, hy - r * 1.1, hx + r, hy + r * 1.1), fill=255)
    gd.polygon([(hx - r * 1.1, hy + r * 0.2), (hx - r * 1.6, hy + r * 0.5), (hx - r * 1.0, hy + r * 0.8)],
               fill=255)                                                       # nose, in profile
    gd.polygon([(hx - r * 1.3, hy + r * 2.0), (hx + r * 1.6, hy + r * 1.8), (hx + r * 3.2, 40 * u_),
                (hx - r * 2.0, 40 * u_)], fill=255)                            # shoulders and body
    arm = bezier((hx - r * 0.8, hy + r * 2.4), (276 * u_, 26 * u_), (258 * u_, 20 * u_), 16)
    gd.polygon(stroke_poly(arm, 4.2 * u_, 2.4 * u_), fill=255)
    ex, ey = arm[-1]
    gd.ellipse((ex - 2.4 * u_, ey - 2 * u_, ex + 2 * u_, ey + 2 * u_), fill=255)
    for fx, fy in ((-5.5, -3.5), (-6.5, -1), (-6, 1.5), (-4.5, 3.5), (-1, -4.5)):
        gd.line([(ex, ey), (ex + fx * u_, ey + fy * u_)], fill=255, width=int(1.2 * u_))


def wide_picture(palette_stops, name, key):
    """One 320 x 40 picture: graded sky, light flares, golden figures, a name."""
    W, H = 320 * u, 40 * u
    rng = rng_for('wide', key)
    hgrad = Image.linear_gradient('L').rotate(90).resize((W, H))
    vgrad = Image.linear_gradient('L').resize((W, H))
    bg = ramp(hgrad, palette_stops)
    bg = paint(bg, vgrad, scale_col(palette_stops[0][1], 0.6), 0.35)
    swirl = fractal_noise(rng, (W, H), (90, 40, 16))
    bg = paint(bg, swirl.point(lambda v: max(0, v - 140) * 2), palette_stops[-1][1], 0.5)
    # soft light flares
    for fx, fy, fr in ((56, 10, 26), (150, 30, 18), (236, 12, 22), (300, 26, 16), (104, 6, 10)):
        bg = paint(bg, glow((W, H), fx * u, fy * u, fr * u, power=1.8), (255, 255, 250), 0.75)
        star = Image.new('L', (W, H), 0)
        sd = ImageDraw.Draw(star)
        sd.line([(fx * u - fr * 1.4 * u, fy * u), (fx * u + fr * 1.4 * u, fy * u)], fill=200, width=int(0.7 * u))
        sd.line([(fx * u, fy * u - fr * 0.8 * u), (fx * u, fy * u + fr * 0.8 * u)], fill=160, width=int(0.6 * u))
        bg = paint(bg, star.filter(ImageFilter.GaussianBlur(0.6 * u)), (255, 255, 255), 0.7)
    gold_m = Image.new('L', (W, H), 0)
    hair_m = Image.new('L', (W, H), 0)
    gd, hd = ImageDraw.Draw(gold_m), ImageDraw.Draw(hair_m)
    golden_figure(gd, hd, 40 * u, 1 * u, 39 * u)
    reaching_figure(gd, hd, u)
    ribbon = bezier((66 * u, 34 * u), (160 * u, 44 * u), (250 * u, 32 * u), 30)
    gd.polygon(stroke_poly(ribbon, 1.4 * u, 0.4 * u), fill=255)
    hair = ramp(vgrad, [(0, (56, 34, 20)), (1, (24, 14, 10))])
    hair = lit(hair, hair_m, blur=u, d=int(0.8 * u), light=0.8, dark=1.0)
    img = shadow_on(bg, ImageChops.lighter(gold_m, hair_m), 2 * u, 2 * u, 1.5 * u, 0.4)
    img.paste(hair, (0, 0), hair_m)
    gold = ramp(vgrad, [(0, (255, 236, 150)), (0.5, (236, 180, 60)), (1, (170, 110, 20))])
    gold = lit(gold, gold_m, blur=1.2 * u, d=int(0.8 * u), light=2.2, dark=1.6)
    img.paste(gold, (0, 0), gold_m)
    img = paint(img, masked(glow((W, H), 40 * u, 6 * u, 26 * u, 10 * u, power=1.5), gold_m), (255, 255, 240), 0.6)
    # the name, grey capitals across the middle tiles
    f = font('dejavu/DejaVuSans-Bold.ttf', 12 * u)
    txt = Image.new('L', (W, H), 0)
    ImageDraw.Draw(txt).text((165 * u, 21 * u), name, font=f, fill=255, anchor='mm')
    img = shadow_on(img, txt, u, u, 0.8 * u, 0.6, (10, 10, 30))
    grey = ramp(vgrad, [(0, (214, 214, 218)), (1, (140, 140, 148))])
    img.paste(grey, (0, 0), txt)
    return img


def treeline(key):
    rng = rng_for('trees', key)
    sky = ramp(Image.linear_gradient('L').resize((T, T)), [(0, (40, 100, 190)), (0.5, (20, 50, 120)),
                                                         (1, (6, 16, 50))])
    pts = [(0, T)]
    x = -2 * u
    while x < T + 2 * u:
        top = rng.uniform(6, 16) * u
        w = rng.uniform(3, 6) * u
        pts += [(x, top + rng.uniform(6, 10) * u), (x + w / 2, top), (x + w, top + rng.uniform(6, 10) * u)]
        x += w * 0.8
    pts += [(T, T)]
    m = Image.new('L', (T, T), 0)
    ImageDraw.Draw(m).polygon(pts, fill=255)
    sky.paste((2, 4, 10), (0, 0), m)
    return sky


def sparkle(img, x, y, r):
    m = Image.new('L', (T, T), 0)
    d = ImageDraw.Draw(m)
    d.polygon([(x - r, y), (x, y - r * 0.18), (x + r, y), (x, y + r * 0.18)], fill=255)
    d.polygon([(x, y - r), (x + r * 0.18, y), (x, y + r), (x - r * 0.18, y)], fill=255)
    img = paint(img, glow((T, T), x, y, r * 0.6, power=1.2), (255, 255, 255), 0.9)
    return paint(img, m.filter(ImageFilter.GaussianBlur(0.4 * u)), (255, 255, 255), 1.0)


def draw():
    sheet = Image.new('RGB', (320 * S, 200 * S), (255, 255, 255))
    water = ripples(320 * S, 200 * S, 'sheet')

    def put(code, tile):
        sheet.paste(tile, ((code % 10) * T, (code // 10) * T))

    def ground_of(code):
        x, y = (code % 10) * T, (code // 10) * T
        return water.crop((x, y, x + T, y + T))

    for k in range(8):
        # pale enough to stand 4.5 : 1 against the water, shaded only lightly
        # on a touch deeper water than the empty cells, where the thinnest glyphs still need it
        deeper = paint(ground_of(k), Image.new('L', (T, T), 255), (16, 50, 100), 0.18)
        put(k, glossy_glyph(deeper, glyph(k), (200, 255, 255), (178, 250, 255), dark=0.3, rim_dark=0.0, grow=5))
        put(20 + k, glossy_glyph(ground_of(20 + k), glyph(7 - k), (255, 170, 100), (216, 56, 10)))
    blue = wide_picture([(0, (20, 44, 120)), (0.5, (44, 100, 190)), (1, (110, 170, 230))], NAMES[0], 'blue')
    peach = wide_picture([(0, (200, 90, 40)), (0.5, (246, 150, 90)), (1, (255, 204, 160))], NAMES[1], 'peach')
    sheet.paste(blue, (0, T))
    sheet.paste(peach, (0, 3 * T))
    put(40, treeline(40))
    put(41, treeline(41))
    put(42, ground_of(42))
    put(43, marbled([(0, (4, 12, 60)), (0.5, (14, 40, 130)), (1, (60, 100, 200))], 'deep blue'))
    violet = marbled([(0, (40, 10, 70)), (0.5, (96, 40, 150)), (1, (170, 110, 220))], 'violet')
    put(44, sparkle(violet, 14 * u, 13 * u, 11 * u))
    put(45, sparkle(violet, 24 * u, 15 * u, 10 * u))
    put(46, mottled([(0, (6, 10, 34)), (0.5, (18, 26, 70)), (1, (38, 48, 104))], 'navy3'))
    put(47, mottled([(0, (40, 4, 6)), (0.5, (96, 20, 20)), (1, (150, 44, 40))], 'red3'))
    return sheet
