"""The window's labels as the layout gives them, and the check of a shown label in a frame.

Every value here is typed from the window layout and from where the menu and result screens set
captions and colours; none is read from the game. Glyph measures come from Pillow rendering the
system's Liberation Sans, a rasteriser the game does not use.

A label is checked in a frame by its ink: the pixels of its visible rectangle that differ from
what lies beneath (black for an opaque label, the title picture for the transparent ones on
`titl`).
  - colour: every ink pixel is a mix of the background and the label's colour (anti-aliased
    edges), and the glyphs' fully covered pixels show the colour exactly;
  - height: the ink's top and bottom rows are those of the text in the label's font and size,
    with the text starting at the label's top;
  - width: the ink is as wide as the text in that font, kerned or not, give or take a pixel;
  - alignment: the text's box (its first glyph's left bearing, the ink, its last glyph's right
    bearing) starts at the label's left edge, ends at its right edge, or is centred with the
    odd pixel on the right.
"""

FONT_DIR = "/usr/share/fonts/truetype/liberation2"

# Parents: where the panel that holds a label lies in the client area.
PARENTS = {"window": (0, 0), "Picture1(0)": (40, 0), "feed(0)": (40, 0), "feed(1)": (320, 0), "titl": (112, 0)}


class Label:
    def __init__(self, name, parent, x, y, w, h, colour, opaque, points, bold, align):
        self.name, self.parent = name, parent
        px, py = PARENTS[parent]
        self.x, self.y, self.w, self.h = px + x, py + y, w, h
        self.colour, self.opaque, self.bold, self.align = colour, opaque, bold, align
        # Points at 96 pixels per inch.
        self.pixels = round(points * 96 / 72)


def _labels():
    table = [
        Label("Label1", "Picture1(0)", 184, 8, 113, 25, (128, 255, 128), True, 15.75, False, "centre"),
        Label("Label3(0)", "feed(0)", 24, 168, 153, 25, (255, 255, 128), True, 15.75, True, "centre"),
        Label("Label3(1)", "feed(1)", 24, 168, 153, 25, (0, 255, 0), True, 15.75, True, "centre"),
        Label("Label6(0)", "window", 240, 168, 33, 25, (128, 255, 255), True, 14.25, True, "centre"),
        Label("Label6(1)", "window", 288, 168, 33, 25, (255, 192, 192), True, 14.25, True, "centre"),
    ]
    names = [(56, 105), (48, 113), (48, 113), (16, 145), (24, 137), (24, 137)]
    for i, (x, w) in enumerate(names):
        table.append(Label("Label4(%d)" % i, "titl", x, 152 + 24 * i, w, 17, (0, 128, 0), False, 9.75, True, "right"))
    for i, w in enumerate([145, 121, 121, 105, 73, 73]):
        table.append(Label("Label5(%d)" % i, "titl", 184, 152 + 24 * i, w, 17, (192, 192, 0), False, 9.75, True, "left"))
    return {l.name: l for l in table}


LABELS = _labels()

# Colours the screens give the labels.
COLOURS = {
    "winner": (0, 255, 255),
    "loser": (255, 0, 0),      # also every "GIVE UP" and "GAME OVER"
    "clear": (0, 255, 0),
    "draw": (255, 255, 128),
    "name": (0, 128, 0),       # a menu line that is not selected
    "selected": (128, 255, 128),
    "value": (192, 192, 0),
}

# Panels over a label's parent that hide part of it: the wells over the score labels' outer columns.
COVERS = {"Label6(0)": [(40, 0, 201, 361)], "Label6(1)": [(320, 0, 201, 361)]}

_fonts = {}


def font(pixels, bold, kerned=False):
    """The font with whole-pixel advances and no kerning, or kerned with fractional advances."""
    from PIL import ImageFont  # only the label checks need Pillow
    key = (pixels, bold, kerned)
    if key not in _fonts:
        path = "%s/LiberationSans-%s.ttf" % (FONT_DIR, "Bold" if bold else "Regular")
        engine = ImageFont.Layout.RAQM if kerned else ImageFont.Layout.BASIC
        _fonts[key] = ImageFont.truetype(path, pixels, layout_engine=engine)
    return _fonts[key]


def _ink_columns(f, text):
    """Pillow's coverage of `text` drawn with its origin at (0, 0) of a roomy canvas: the ink's
    columns and rows relative to the origin, and the coverage per pixel."""
    from PIL import Image, ImageDraw
    pad = 8
    width = int(f.getlength(text)) + 4 * pad
    image = Image.new("L", (width, 4 * f.size))
    ImageDraw.Draw(image).text((pad, 0), text, font=f, fill=255)
    box = image.getbbox()
    if box is None:
        return None
    return (box[0] - pad, box[1], box[2] - pad, box[3]), image, pad


def text_measures(label, text):
    """The layout's expectations for `text` in `label`: the ink's top and bottom rows relative to
    the text's top, its narrowest and widest width (with and without kerning), the first glyph's
    left bearing, the last glyph's right bearing."""
    f = font(label.pixels, label.bold)
    whole = _ink_columns(f, text)
    if whole is None:
        return None
    (left, top, right, bottom), _, _ = whole
    kerned = _ink_columns(font(label.pixels, label.bold, kerned=True), text)[0]
    widths = (right - left, kerned[2] - kerned[0])
    first = _ink_columns(f, text[0])
    last_char = text.rstrip()[-1] if label.align != "left" else text[-1]
    last = _ink_columns(f, last_char)
    first_bearing = first[0][0] if first else 0
    last_bearing = max(0, int(f.getlength(last_char)) - last[0][2]) if last else 0
    return {"top": top, "bottom": bottom - 1, "widths": widths, "lead": first_bearing, "trail": last_bearing,
            "image": whole}


def _visible(label, x, y):
    return not any(cx <= x < cx + cw and cy <= y < cy + ch for cx, cy, cw, ch in COVERS.get(label.name, []))


def check_label(frame, titl, label, text, colour):
    """Failure messages for `label` showing `text` in `colour` in the frame (a Picture)."""
    colour = tuple(colour)
    m = text_measures(label, text)
    if m is None:
        return ["%s: no glyphs in %r" % (label.name, text)]

    def beneath(x, y):
        return (0, 0, 0) if label.opaque else tuple(titl.pixel(x - PARENTS["titl"][0], y - PARENTS["titl"][1]))

    ink = []
    for y in range(label.y, label.y + label.h):
        for x in range(label.x, label.x + label.w):
            if _visible(label, x, y) and tuple(frame.pixel(x, y)) != beneath(x, y):
                ink.append((x, y))
    if not ink:
        return ["%s: shows no text, %r expected" % (label.name, text)]
    failures = []
    # Colour: each ink pixel mixes background and colour, in one proportion for the channels where
    # they differ enough to tell (rounding moves a channel by one at most).
    exact = 0
    unmixed = None
    for x, y in ink:
        got, bg = tuple(frame.pixel(x, y)), beneath(x, y)
        if got == colour:
            exact += 1
            continue
        shares = [(g - b) / (c - b) for g, b, c in zip(got, bg, colour) if abs(c - b) >= 24]
        inside = all(min(b, c) - 1 <= g <= max(b, c) + 1 for g, b, c in zip(got, bg, colour))
        if not inside or (shares and max(shares) - min(shares) > 0.1):
            unmixed = unmixed or "%s: pixel (%d, %d) is %s, no mix of %s and the colour %s" % (
                label.name, x, y, list(got), list(bg), list(colour))
    if unmixed:
        failures.append(unmixed)
    # The glyphs' fully covered pixels show the colour exactly: about as many as Pillow covers fully
    # (its anti-aliasing differs from the game's at some edges).
    image = m["image"][1]
    full = sum(1 for j in range(image.height) for i in range(image.width) if image.getpixel((i, j)) == 255)
    if exact < full // 2:
        failures.append("%s: %d pixels show the colour %s, the text covers about %d fully" % (
            label.name, exact, list(colour), full))
    x0, y0 = min(x for x, _ in ink), min(y for _, y in ink)
    left, right = x0, max(x for x, _ in ink)
    top, bottom = y0, max(y for _, y in ink)
    # Height: the text starts at the label's top.
    if top != label.y + m["top"] or bottom != label.y + m["bottom"]:
        failures.append("%s: ink rows %d..%d, the text's are %d..%d in %d px %s" % (
            label.name, top, bottom, label.y + m["top"], label.y + m["bottom"], label.pixels,
            "bold" if label.bold else "regular"))
    width = right - left + 1
    if not min(m["widths"]) - 1 <= width <= max(m["widths"]) + 1:
        failures.append("%s: ink %d px wide, %r is %d to %d px wide in %d px" % (
            label.name, width, text, min(m["widths"]), max(m["widths"]), label.pixels))
    # Alignment of the text's box, measured from its ink.
    box_width = m["lead"] + width + m["trail"]
    if label.align == "left":
        want_left = label.x + m["lead"]
    elif label.align == "right":
        want_left = label.x + label.w - m["trail"] - width
    else:
        want_left = label.x + (label.w - box_width) // 2 + m["lead"]
    if left != want_left:
        failures.append("%s: ink starts at x = %d, %s alignment in %d..%d puts it at %d" % (
            label.name, left, label.align, label.x, label.x + label.w - 1, want_left))
    return failures
