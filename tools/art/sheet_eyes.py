"""Block type 2: glossy balls and bloodshot eyeballs on dark granite."""
import math

from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import (S, T, font, glow, masked, mix, paint, ramp, relief,
                    rng_for, scale_col, shadow_on, speckled)

GRANITE = (75, 75, 83)
C = T / 2
R = 18.5 * S     # ball radius: the balls fill the tile

# irises: (colour, gaze dx, gaze dy) with gaze in units of the ball radius
UP_RIGHT = (0.30, -0.30)
EYES_P0 = [((58, 110, 200), (0, 0)), ((122, 72, 32), (0, 0)), ((64, 150, 62), (0, 0)),
           ((112, 98, 38), (0, 0)), ((128, 74, 30), UP_RIGHT), ((104, 58, 24), (0, 0)),
           ((80, 166, 80), (0, 0)), ((140, 88, 40), UP_RIGHT)]
EYES_P1 = [((118, 66, 28), (0, 0)), ((200, 40, 160), (0, 0)), ((130, 70, 200), (0, 0)),
           ((96, 56, 26), (0, 0)), ((60, 110, 210), (0, -0.36)), ((134, 84, 36), (0, 0)),
           ((30, 140, 140), (0, 0)), ((110, 64, 30), UP_RIGHT)]
GREEK = 'αβγδεζηθ'
# Whose eye a locked block is shows at a glance: player 0's eyes are a cool blue-white in a
# violet-blue rim, player 1's a warm rose-white in a red rim, the colours of their balls.
LOCKED_P0 = dict(white=((232, 238, 255), (196, 206, 236)), rim=(92, 78, 236), rim_w=4.2 * S)
LOCKED_P1 = dict(white=((255, 236, 232), (236, 206, 204)), rim=(228, 40, 70), rim_w=4.2 * S)


def granite():
    rng = rng_for('granite')
    g = speckled(rng, GRANITE, (T, T), grain=S, dark=0.55, light=1.45, density=0.16,
                 mottle=0.10)
    return g


def circle(cx, cy, r):
    m = Image.new('L', (T, T), 0)
    ImageDraw.Draw(m).ellipse((cx - r, cy - r, cx + r, cy + r), fill=255)
    return m


def sphere(ground, mask, top, bottom, rim_dark=0.5, shine=255):
    """A glossy ball: colour ramp, diffuse light from the top left, specular spot."""
    img = shadow_on(ground, mask, 2 * S, 3 * S, 2.5 * S, 0.8)
    grad = Image.linear_gradient('L').resize((T, T))
    body = ramp(grad, [(0, top), (1, bottom)])
    diffuse = glow((T, T), C - 0.45 * R, C - 0.45 * R, 2.1 * R, power=1.2)
    body = paint(body, ImageChops.invert(diffuse), (0, 0, 0), 1.0 - rim_dark)
    # reflected light at the lower right rim
    body = paint(body, masked(glow((T, T), C + 0.55 * R, C + 0.6 * R, 0.7 * R, power=2),
                              mask), mix(bottom, (255, 255, 255), 0.4), 0.5)
    hl = glow((T, T), C - 0.38 * R, C - 0.42 * R, 0.62 * R, 0.48 * R, power=1.3, peak=shine)
    body = paint(body, hl, (255, 255, 255), 0.75)
    spot = glow((T, T), C - 0.42 * R, C - 0.46 * R, 0.2 * R, 0.15 * R, power=0.6, peak=shine)
    body = paint(body, spot, (255, 255, 255), 1.0)
    img.paste(body, (0, 0), mask)
    return img


def ball(ground, top, bottom, text=None, fnt=None, key=0):
    mask = circle(C, C, R)
    img = sphere(ground, mask, top, bottom, rim_dark=0.62)
    if text:
        layer = Image.new('L', (T, T), 0)
        ImageDraw.Draw(layer).text((C, C + 1 * S), text, font=fnt, fill=255, anchor='mm')
        img.paste((0, 0, 0), (0, 0), layer)
        # the gloss lies over the print
        spot = glow((T, T), C - 0.42 * R, C - 0.48 * R, 0.28 * R, 0.2 * R, power=1.5)
        img = paint(img, masked(spot, layer), (255, 255, 255), 0.8)
    return img


def eye(ground, iris_col, gaze, key, rim=None, white=((246, 244, 240), (218, 216, 222)), rim_w=3.2 * S):
    rng = rng_for('eye', key)
    mask = circle(C, C, R)
    img = sphere(ground, mask, white[0], white[1], rim_dark=0.74, shine=0)
    # bloodshot: red veins creeping in from the rim
    veins = Image.new('L', (T, T), 0)
    vd = ImageDraw.Draw(veins)
    for _ in range(rng.randint(7, 10)):
        a = rng.uniform(0, 2 * math.pi)
        x, y = C + math.cos(a) * R, C + math.sin(a) * R
        w = rng.uniform(1.6, 2.6) * S / 4 * 1.6
        for _seg in range(rng.randint(4, 7)):
            a2 = math.atan2(C - y, C - x) + rng.uniform(-0.9, 0.9)
            step = rng.uniform(3, 6) * S
            nx, ny = x + math.cos(a2) * step, y + math.sin(a2) * step
            vd.line([(x, y), (nx, ny)], fill=255, width=max(1, int(w)))
            if rng.random() < 0.4:
                b = a2 + rng.choice((-1, 1)) * rng.uniform(0.6, 1.2)
                vd.line([(nx, ny), (nx + math.cos(b) * step * 0.7, ny + math.sin(b) * step * 0.7)],
                        fill=200, width=max(1, int(w * 0.6)))
            x, y = nx, ny
            w *= 0.8
    rim_red = ImageChops.invert(glow((T, T), C, C, 1.05 * R, power=0.6))
    veins = ImageChops.lighter(masked(veins, mask), masked(rim_red.point(lambda v: v * 0.12), mask))
    img = paint(img, veins.filter(ImageFilter.GaussianBlur(0.35 * S)), (200, 20, 30), 0.9)
    # iris, foreshortened when it looks aside
    gx, gy = gaze
    ix, iy = C + gx * R, C + gy * R
    ir = rng.uniform(0.46, 0.52) * R
    squash = 1 - 0.35 * math.hypot(gx, gy)
    ang = math.degrees(math.atan2(gy, gx)) if (gx or gy) else 0
    irl = Image.new('L', (T, T), 0)
    ImageDraw.Draw(irl).ellipse((ix - ir * squash, iy - ir, ix + ir * squash, iy + ir), fill=255)
    if gx or gy:
        irl = irl.rotate(-ang, resample=Image.BICUBIC, center=(ix, iy))
    iris = Image.new('RGB', (T, T), iris_col)
    # radial fibres and a dark limbal ring
    fib = Image.new('L', (T, T), 0)
    fd = ImageDraw.Draw(fib)
    for k in range(40):
        a = 2 * math.pi * k / 40 + rng.uniform(-0.05, 0.05)
        fd.line([(ix, iy), (ix + math.cos(a) * ir, iy + math.sin(a) * ir)],
                fill=rng.randint(80, 255), width=S // 2)
    iris = paint(iris, fib, mix(iris_col, (255, 255, 255), 0.45), 0.55)
    ring = ImageChops.invert(glow((T, T), ix, iy, ir * 1.05, power=0.35))
    iris = paint(iris, ring, scale_col(iris_col, 0.25), 1.0)
    img.paste(iris, (0, 0), irl)
    pr = ir * rng.uniform(0.38, 0.46)
    pupil = Image.new('L', (T, T), 0)
    ImageDraw.Draw(pupil).ellipse((ix - pr * squash, iy - pr, ix + pr * squash, iy + pr), fill=255)
    if gx or gy:
        pupil = pupil.rotate(-ang, resample=Image.BICUBIC, center=(ix, iy))
    img.paste((6, 4, 6), (0, 0), pupil)
    if rim:
        ring_mask = ImageChops.subtract(mask, circle(C, C, R - rim_w))
        img.paste(rim, (0, 0), ring_mask)
        img = paint(img, masked(glow((T, T), C - 0.7 * R, C - 0.7 * R, 0.6 * R), ring_mask),
                    (255, 255, 255), 0.7)
    # the wet highlight
    hl = glow((T, T), C - 0.3 * R, C - 0.36 * R, 0.22 * R, 0.16 * R, power=1.2)
    img = paint(img, hl, (255, 255, 255), 1.0)
    return img


def crumpled_rock(key):
    """Dark grey rock broken into lit facets."""
    rng = rng_for('rock', key)
    pts = [(rng.uniform(-10, T + 10), rng.uniform(-10, T + 10)) for _ in range(30)]
    shades = [rng.uniform(0.45, 1.6) for _ in pts]
    img = Image.new('RGB', (T, T))
    px = img.load()
    base = (62, 62, 66)
    for y in range(T):
        for x in range(T):
            best, second, bi = 1e9, 1e9, 0
            for i, (qx, qy) in enumerate(pts):
                dd = (qx - x) ** 2 + (qy - y) ** 2
                if dd < best:
                    second, best, bi = best, dd, i
                elif dd < second:
                    second = dd
            f = shades[bi]
            if math.sqrt(second) - math.sqrt(best) < 2.5:
                f = 0.32
            px[x, y] = scale_col(base, f)
    # each facet a little raised or sunk: light and shade along the creases
    pad = 2 * S
    height = Image.new('L', (T + 2 * pad, T + 2 * pad))
    ph = height.load()
    heights = [rng.randint(40, 215) for _ in pts]
    for y in range(T + 2 * pad):
        for x in range(T + 2 * pad):
            bi = min(range(len(pts)),
                     key=lambda i: (pts[i][0] - x + pad) ** 2 + (pts[i][1] - y + pad) ** 2)
            ph[x, y] = heights[bi]
    hl, sh = (m.crop((pad, pad, pad + T, pad + T)) for m in relief(height, 0.8 * S, int(0.8 * S)))
    img = paint(img, hl, (190, 190, 196), 1.6)
    img = paint(img, sh, (0, 0, 0), 1.6)
    noise = speckled(rng, (128, 128, 128), (T, T), density=0.12)
    return ImageChops.multiply(img, noise.point(lambda v: min(255, v * 1.9)))


def draw():
    sheet = Image.new('RGB', (320 * S, 200 * S), (255, 255, 255))
    ground = granite()

    def put(code, tile):
        sheet.paste(tile, ((code % 10) * T, (code // 10) * T))

    digits = font('dejavu/DejaVuSans-Bold.ttf', 21 * S)
    greek = font('dejavu/DejaVuSans-Bold.ttf', 22 * S)
    for k in range(8):
        t = k / 7.0
        put(k, ball(ground, mix((206, 110, 255), (120, 120, 255), t), mix((80, 60, 220), (30, 110, 236), t),
                    str(k + 1), digits))
        put(20 + k, ball(ground, mix((236, 30, 40), (240, 70, 110), t),
                         mix((255, 150, 196), (255, 190, 220), t), GREEK[k], greek))
        put(10 + k, eye(ground, EYES_P0[k][0], EYES_P0[k][1], ('p0', k), **LOCKED_P0))
        put(30 + k, eye(ground, EYES_P1[k][0], EYES_P1[k][1], ('p1', k), **LOCKED_P1))
    black = Image.new('RGB', (T, T), (0, 0, 0))
    put(40, black)
    put(41, black)
    put(42, ground)
    put(43, crumpled_rock(43))
    put(44, eye(ground, (30, 150, 150), (0, 0), 'marker0', rim=(140, 200, 250)))
    put(45, eye(ground, (200, 40, 160), (0, 0), 'marker1', rim=(210, 30, 40)))
    put(46, ball(ground, (88, 88, 96), (30, 30, 34)))
    put(47, ball(ground, (92, 88, 90), (34, 30, 30)))
    return sheet
