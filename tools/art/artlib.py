"""Drawing helpers shared by the picture generator: noise, lighting, gloss,
shadows, quantising and the 8-bit BMP writer.

Everything is drawn at S times the final size and reduced at the end, so
edges come out anti-aliased. All randomness comes from random.Random objects
with fixed seeds, so every run draws the same pixels.
"""
import math
import random
import struct

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont, ImageOps

S = 4            # supersampling factor
T = 40 * S       # one tile at drawing scale

FONT_DIR = '/usr/share/fonts/truetype'


def font(name, size):
    return ImageFont.truetype(f'{FONT_DIR}/{name}', int(size))


def clamp(v):
    return 0 if v < 0 else 255 if v > 255 else int(round(v))


def scale_col(c, f):
    return tuple(clamp(x * f) for x in c)


def mix(a, b, t):
    return tuple(clamp(a[i] + (b[i] - a[i]) * t) for i in range(3))


def rng_for(*key):
    """A random generator whose seed is derived from a readable key."""
    seed = 0
    for part in key:
        for ch in str(part):
            seed = (seed * 131 + ord(ch)) % (2 ** 61 - 1)
        seed = (seed * 1000003 + 7) % (2 ** 61 - 1)
    return random.Random(seed)


# ---------------------------------------------------------------- noise

def value_noise(rng, size, cell):
    """Smooth noise: a random grid of one value per `cell` pixels, bicubic."""
    w, h = size
    gw, gh = w // cell + 4, h // cell + 4
    grid = Image.frombytes('L', (gw, gh), rng.randbytes(gw * gh))
    big = grid.resize((gw * cell, gh * cell), Image.BICUBIC)
    return big.crop((cell, cell, cell + w, cell + h))


def fractal_noise(rng, size, cells=(48, 24, 12, 6), weights=None):
    weights = weights or [1.0 / len(cells)] * len(cells)
    acc = Image.new('L', size, 0)
    for cell, wt in zip(cells, weights):
        n = value_noise(rng, size, cell).point(lambda v, wt=wt: v * wt)
        acc = ImageChops.add(acc, n)
    return ImageOps.autocontrast(acc, cutoff=1)


def speckle(rng, size, grain, density):
    """A mask of scattered square specks `grain` pixels wide."""
    w, h = size
    gw, gh = (w + grain - 1) // grain, (h + grain - 1) // grain
    raw = Image.frombytes('L', (gw, gh), rng.randbytes(gw * gh))
    cut = 255 - int(255 * density)
    dots = raw.point(lambda v: 255 if v > cut else 0)
    return dots.resize((gw * grain, gh * grain), Image.NEAREST).crop((0, 0, w, h))


def tone(base, noise, amount):
    """Colour `base` modulated by a noise image around its middle grey."""
    chans = []
    for c in base:
        lut = [clamp(c * (1 + amount * (v - 128) / 128.0)) for v in range(256)]
        chans.append(noise.point(lut))
    return Image.merge('RGB', chans)


def ramp(values, stops):
    """Map an L image through a colour ramp [(position 0..1, colour), ...]."""
    lut = [[], [], []]
    for v in range(256):
        t = v / 255.0
        for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
            if t <= p1 or (p1, c1) == stops[-1]:
                f = 0.0 if p1 == p0 else min(1.0, max(0.0, (t - p0) / (p1 - p0)))
                col = mix(c0, c1, f)
                break
        for i in range(3):
            lut[i].append(col[i])
    return Image.merge('RGB', [values.point(lut[i]) for i in range(3)])


def speckled(rng, base, size, grain=S, dark=0.75, light=1.22, density=0.10,
             mottle=0.10):
    """A surface of `base` colour, lightly mottled, with light and dark specks."""
    img = tone(base, fractal_noise(rng, size, (32, 12, 6)), mottle)
    img.paste(scale_col(base, dark), (0, 0), speckle(rng, size, grain, density))
    img.paste(scale_col(base, light), (0, 0), speckle(rng, size, grain, density * 0.8))
    img.paste(scale_col(base, dark * 0.85), (0, 0),
              speckle(rng, size, grain * 2, density * 0.25))
    return img


# ---------------------------------------------------------------- lighting

def paint(img, amount, colour, strength=1.0):
    """Blend `colour` into `img` by the L image `amount` (times strength)."""
    if strength != 1.0:
        amount = amount.point(lambda v: clamp(v * strength))
    return Image.composite(Image.new('RGB', img.size, colour), img, amount)


def shift(img, dx, dy):
    """The image moved by (dx, dy), without wrapping round."""
    out = Image.new(img.mode, img.size, 0)
    out.paste(img, (int(dx), int(dy)))
    return out


def relief(mask, blur, d):
    """Highlight and shade of a raised shape lit from the top left."""
    b = mask.filter(ImageFilter.GaussianBlur(blur))
    fwd = shift(b, -d, -d)
    back = shift(b, d, d)
    return ImageChops.subtract(fwd, back), ImageChops.subtract(back, fwd)


def lit(img, mask, blur=5, d=3, light=2.0, dark=2.0):
    hl, sh = relief(mask, blur, d)
    img = paint(img, hl, (255, 255, 255), light)
    return paint(img, sh, (0, 0, 0), dark)


_RADIAL = Image.radial_gradient('L')


def glow(size, cx, cy, rx, ry=None, power=1.0, peak=255):
    """An L image with a soft elliptical spot of `peak` fading to 0."""
    ry = rx if ry is None else ry
    lut = [clamp(peak * max(0.0, 1 - v / 128.0) ** power) for v in range(256)]
    spot = _RADIAL.point(lut).resize((max(1, int(2 * rx)), max(1, int(2 * ry))),
                                     Image.BICUBIC)
    out = Image.new('L', size, 0)
    out.paste(spot, (int(round(cx - rx)), int(round(cy - ry))))
    return out


def masked(a, mask):
    return ImageChops.multiply(a, mask)


def edge(mask, width):
    """The inner rim of a mask, `width` pixels wide (odd)."""
    return ImageChops.subtract(mask, mask.filter(ImageFilter.MinFilter(width)))


def outline(img, mask, colour, width=5, strength=0.8):
    return paint(img, edge(mask, width), colour, strength)


def shadow_on(ground, mask, dx, dy, blur, opacity, colour=(0, 0, 0)):
    sh = shift(mask, dx, dy).filter(ImageFilter.GaussianBlur(blur))
    return paint(ground, sh, colour, opacity)


def new_mask(size=(T, T)):
    m = Image.new('L', size, 0)
    return m, ImageDraw.Draw(m)


def poly_mask(points, size=(T, T)):
    m, d = new_mask(size)
    d.polygon([(float(x), float(y)) for x, y in points], fill=255)
    return m


def rotate_points(points, angle_deg, cx, cy):
    a = math.radians(angle_deg)
    ca, sa = math.cos(a), math.sin(a)
    return [(cx + (x - cx) * ca - (y - cy) * sa, cy + (x - cx) * sa + (y - cy) * ca)
            for x, y in points]


def bezier(p0, p1, p2, n=16):
    pts = []
    for i in range(n + 1):
        t = i / n
        u = 1 - t
        pts.append((u * u * p0[0] + 2 * u * t * p1[0] + t * t * p2[0],
                    u * u * p0[1] + 2 * u * t * p1[1] + t * t * p2[1]))
    return pts


def stroke_poly(path, w0, w1):
    """A tapered stroke along a path: width w0 at its start, w1 at its end."""
    left, right = [], []
    n = len(path)
    for i, (x, y) in enumerate(path):
        a = path[max(0, i - 1)]
        b = path[min(n - 1, i + 1)]
        dx, dy = b[0] - a[0], b[1] - a[1]
        ln = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / ln, dx / ln
        w = (w0 + (w1 - w0) * i / (n - 1)) / 2
        left.append((x + nx * w, y + ny * w))
        right.append((x - nx * w, y - ny * w))
    return left + right[::-1]


def reduce(img):
    """From drawing scale to final size."""
    w, h = img.size
    return img.resize((w // S, h // S), Image.LANCZOS)


# ---------------------------------------------------------------- output

def quantise(img, accents=()):
    """The picture as 256 palette indices plus its own 256-colour palette.

    Median cut with a few k-means passes, no dithering: identical source tiles
    come out as identical indices. Small but important details (`accents`:
    colours covering few pixels, such as a glowing dot) are given weight by
    quantising the picture together with a strip of those colours, then
    mapping the picture alone to the palette found.
    """
    img = img.convert('RGB')
    sample = img
    if accents:
        block = max(8, int(math.sqrt(img.width * img.height * 0.01)))
        sample = Image.new('RGB', (img.width, img.height + block), (0, 0, 0))
        sample.paste(img, (0, 0))
        for i, col in enumerate(accents):
            sample.paste(col, (i * block, img.height, (i + 1) * block, img.height + block))
        sample = sample.crop((0, 0, max(img.width, len(accents) * block), img.height + block))
    pal_img = sample.quantize(colors=256, method=Image.Quantize.MEDIANCUT, kmeans=3,
                              dither=Image.Dither.NONE)
    q = img.quantize(palette=pal_img, dither=Image.Dither.NONE) if accents else pal_img
    pal = pal_img.getpalette()[:768]
    pal += [0] * (768 - len(pal))
    return q, [tuple(pal[i:i + 3]) for i in range(0, 768, 3)]


def write_bmp8(path, indices, palette):
    """An uncompressed 8-bit BMP, bottom-up, with a 256-entry colour table."""
    w, h = indices.size
    assert len(palette) == 256
    stride = (w + 3) & ~3
    data = indices.tobytes()
    rows = []
    for y in range(h - 1, -1, -1):
        rows.append(data[y * w:(y + 1) * w] + b'\0' * (stride - w))
    pixels = b''.join(rows)
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    offset = 14 + 40 + len(table)
    header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(pixels),
                       2835, 2835, 256, 0)
    with open(path, 'wb') as f:
        f.write(header + info + table + pixels)
