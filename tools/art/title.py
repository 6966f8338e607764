"""The title picture behind the menu: warm dark ground with a faint circular
glow, the name in widely spaced typewriter letters, the hooded figure with a
white halo, two glowing dots and a line of small olive text."""
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import S, font, fractal_noise, glow, lit, paint, ramp, rng_for, tone
from figure import FACE, robe_points

W, H = 340 * S, 360 * S
GROUND = (73, 67, 53)
LETTERS = (180, 254, 157)
SMALL = (118, 116, 47)
TAGLINE = 'slide the stones  \u00b7  free the light  \u00b7  version 0.99'


def draw():
    u = S
    rng = rng_for('title')
    img = tone(GROUND, fractal_noise(rng, (W, H), (160, 60, 20, 6)), 0.07)
    # the faint large circular glow
    img = paint(img, glow((W, H), 170 * u, 190 * u, 150 * u, power=1.6), (112, 104, 84), 0.55)
    ring = Image.new('L', (W, H), 0)
    ImageDraw.Draw(ring).ellipse((34 * u, 54 * u, 306 * u, 326 * u), outline=255, width=2 * u)
    img = paint(img, ring.filter(ImageFilter.GaussianBlur(5 * u)), (120, 112, 90), 0.35)

    # the name across the top
    f = font('liberation2/LiberationMono-Regular.ttf', 46 * u)
    name = Image.new('L', (W, H), 0)
    nd = ImageDraw.Draw(name)
    for i, ch in enumerate('vorlix'):
        nd.text(((45 + 50 * i) * u, 36 * u), ch, font=f, fill=255, anchor='mm')
    img = paint(img, name.filter(ImageFilter.GaussianBlur(3 * u)), (120, 200, 100), 0.45)
    img.paste(LETTERS, (0, 0), name)

    # the halo behind the hood
    fx, fy, fw, fh = 50 * u, 78 * u, 240 * u, 210 * u
    hx, hy = fx + 0.5 * fw, fy + 0.16 * fh
    img = paint(img, glow((W, H), hx, hy, 44 * u, power=1.2), (255, 255, 250), 0.6)
    halo = Image.new('L', (W, H), 0)
    ImageDraw.Draw(halo).ellipse((hx - 30 * u, hy - 30 * u, hx + 30 * u, hy + 30 * u), outline=255, width=4 * u)
    img = paint(img, halo.filter(ImageFilter.GaussianBlur(1.5 * u)), (255, 255, 255), 1.0)
    img = paint(img, glow((W, H), hx, hy, 30 * u, power=0.8), (255, 255, 245), 0.5)

    # the hooded figure in a dark blue-black robe
    robe = Image.new('L', (W, H), 0)
    ImageDraw.Draw(robe).polygon(robe_points(fx, fy, fw, fh), fill=255)
    img = paint(img, ImageChops.offset(robe, 4 * u, 5 * u).filter(ImageFilter.GaussianBlur(6 * u)), (20, 16, 10), 0.6)
    body = ramp(Image.linear_gradient('L').resize((W, H)), [(0, (34, 40, 70)), (0.5, (18, 22, 40)), (1, (10, 12, 22))])
    folds = Image.new('L', (W, H), 0)
    fd = ImageDraw.Draw(folds)
    for x0, x1 in ((150, 140), (170, 172), (190, 202), (160, 150), (180, 190)):
        fd.line([(x0 * u, 120 * u), (x1 * u, 280 * u)], fill=255, width=2 * u)
    body = paint(body, folds.filter(ImageFilter.GaussianBlur(2 * u)), (50, 60, 100), 0.5)
    body = lit(body, robe, blur=3 * u, d=2 * u, light=0.9, dark=1.0)
    img.paste(body, (0, 0), robe)
    fcx, fcy, frx, fry = FACE
    face = Image.new('L', (W, H), 0)
    ImageDraw.Draw(face).ellipse((fx + (fcx - frx) * fw, fy + (fcy - fry) * fh,
                                  fx + (fcx + frx) * fw, fy + (fcy + fry) * fh), fill=255)
    img.paste((4, 4, 8), (0, 0), face.filter(ImageFilter.GaussianBlur(u)))

    # two small glowing dots below the robe: amber above blue
    for y, col in ((300, (255, 176, 40)), (316, (70, 150, 255))):
        img = paint(img, glow((W, H), 170 * u, y * u, 12 * u, power=1.6), col, 0.8)
        img = paint(img, glow((W, H), 170 * u, y * u, 3.5 * u, power=0.5), col, 1.0)
        img = paint(img, glow((W, H), 170 * u, y * u, 1.6 * u, power=0.5), (255, 255, 240), 0.9)

    # one line of small olive text near the bottom edge
    small = font('dejavu/DejaVuSans.ttf', 9 * u)
    t = Image.new('L', (W, H), 0)
    ImageDraw.Draw(t).text((170 * u, 346 * u), TAGLINE, font=small, fill=255, anchor='mm')
    img.paste(SMALL, (0, 0), t)
    return img
