"""The title picture behind the menu: warm dark ground with a faint circular
glow, the name in widely spaced typewriter letters, the hooded figure with a
white halo, two glowing dots and a line of small olive text."""
from PIL import Image, ImageChops, ImageDraw, ImageFilter

from artlib import S, font, fractal_noise, glow, lit, masked, paint, ramp, rng_for, tone
from figure import FACE, robe_points

W, H = 340 * S, 360 * S
GROUND = (73, 67, 53)
LETTERS = (180, 254, 157)
SMALL = (118, 116, 47)
# colours of small details that the palette must keep
ACCENTS = [(255, 170, 30), (255, 220, 120), (40, 120, 255), (150, 200, 255), LETTERS, SMALL,
           (150, 112, 48), (190, 135, 40), (64, 92, 140), (50, 105, 200),
           (255, 255, 250)]
# Where to find out more. The front ends lay a line of their own over the frame's bottom 19 rows,
# which name the keys of each screen: the picture's line and its shade lie wholly in those rows, so
# that nothing of them shows above it.
TAGLINE = 'F1 shows how to play  \u00b7  Space starts a game'
# The menu's line names, RGB(0, 128, 0), need a dark ground: a soft shade of the ground's own
# warm grey-brown lies across the band of the six menu lines, and another under the key line.
SHADE = (18, 16, 12)
MENU_BAND = (-20, 136, 360, 305, 9, 0.84)     # left, top, right, bottom, softness (blur), strength
KEY_BAND = (30, 346, 310, 380, 2, 0.96)


def shade(img, band):
    """The picture darkened softly over a rectangle."""
    left, top, right, bottom, soft, strength = band
    u = S
    m = Image.new('L', (W, H), 0)
    ImageDraw.Draw(m).rectangle((left * u, top * u, right * u, bottom * u), fill=255)
    return paint(img, m.filter(ImageFilter.GaussianBlur(soft * u)), SHADE, strength)


def draw():
    u = S
    rng = rng_for('title')
    img = tone(GROUND, fractal_noise(rng, (W, H), (160, 60, 20, 6)), 0.07)
    # the faint large circular glow
    img = paint(img, glow((W, H), 170 * u, 190 * u, 150 * u, power=1.4), (116, 108, 86), 0.7)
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
    body = ramp(Image.linear_gradient('L').resize((W, H)), [(0, (28, 32, 58)), (0.5, (14, 17, 32)), (1, (7, 8, 16))])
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
    rim = face.filter(ImageFilter.MaxFilter(4 * u + 1))
    img = paint(img, ImageChops.subtract(rim, face).filter(ImageFilter.GaussianBlur(u)), (60, 70, 110), 0.8)
    img.paste((4, 4, 8), (0, 0), face.filter(ImageFilter.GaussianBlur(u)))
    # sleeve folds
    sf = Image.new('L', (W, H), 0)
    sd = ImageDraw.Draw(sf)
    for sgn in (-1, 1):
        for k in range(3):
            x0 = hx + sgn * (40 + 22 * k) * u
            sd.line([(x0, 140 * u), (x0 + sgn * 8 * u, 165 * u + k * 4 * u)], fill=255, width=2 * u)
    img = paint(img, masked(sf.filter(ImageFilter.GaussianBlur(1.5 * u)), robe), (55, 65, 105), 0.6)

    img = shade(img, MENU_BAND)

    # two small glowing dots below the robe: amber above blue
    for y, col, core in ((299, (255, 170, 30), (255, 220, 120)), (316, (40, 120, 255), (150, 200, 255))):
        img = paint(img, glow((W, H), 170 * u, y * u, 14 * u, power=1.8), col, 0.9)
        img = paint(img, glow((W, H), 170 * u, y * u, 4.5 * u, power=0.5), col, 1.0)
        img = paint(img, glow((W, H), 170 * u, y * u, 2 * u, power=0.6), core, 0.9)

    # one line of small olive text near the bottom edge
    img = shade(img, KEY_BAND)
    small = font('dejavu/DejaVuSans.ttf', 9 * u)
    t = Image.new('L', (W, H), 0)
    ImageDraw.Draw(t).text((170 * u, 350 * u), TAGLINE, font=small, fill=255, anchor='mm')
    img.paste(SMALL, (0, 0), t)
    return img
