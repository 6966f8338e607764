"""The eight glyphs of the stone and water sheets, as masks at drawing scale.

Glyph k belongs to colour k: 0 a cross with flared arms, 1 a disc inside a
crescent, 2 a swept X like a flying blade, 3 a barbed arrow pointing up and
left, 4 a ring crossed by a bar with a diamond at its centre, 5 a horned V with
a short stroke inside, 6 three slanting claw strokes, 7 a skull in profile.
"""
import math

from artlib import T, bezier, new_mask, rotate_points, stroke_poly

C = T / 2  # centre of a tile


def _flared_cross(d):
    for rot in (0, 90, 180, 270):
        arm = []
        arm += bezier((C - 9, C), (C - 10, C - 36), (C - 27, C - 52), 10)
        arm += [(C - 24, C - 56), (C, C - 50), (C + 24, C - 56)]
        arm += bezier((C + 27, C - 52), (C + 10, C - 36), (C + 9, C), 10)
        d.polygon(rotate_points(arm, rot, C, C), fill=255)
    d.rectangle((C - 12, C - 12, C + 12, C + 12), fill=255)


def _disc_in_crescent(d):
    d.ellipse((C - 56, C - 56, C + 56, C + 56), fill=255)
    d.ellipse((C - 34, C - 50, C + 62, C + 46), fill=0)
    d.ellipse((C - 8, C - 24, C + 38, C + 22), fill=255)


def _swept_x(d):
    for k in range(4):
        ang = math.radians(45 + 90 * k)
        ux, uy = math.cos(ang), math.sin(ang)
        px, py = -uy, ux            # sideways, for the sweep
        tip = (C + ux * 60 + px * 14, C + uy * 60 + py * 14)
        ctrl = (C + ux * 30 - px * 14, C + uy * 30 - py * 14)
        path = bezier((C, C), ctrl, tip, 14)
        d.polygon(stroke_poly(path, 30, 2), fill=255)
    d.ellipse((C - 14, C - 14, C + 14, C + 14), fill=255)


def _barbed_arrow(d):
    up = []
    # shaft along the vertical, drawn pointing up, then turned to point up-left
    up.append([(C - 5, C - 30), (C + 5, C - 30), (C + 5, C + 50), (C - 5, C + 50)])
    up.append([(C, C - 66), (C + 20, C - 26), (C + 8, C - 30), (C, C - 22),
               (C - 8, C - 30), (C - 20, C - 26)])
    for y in (C - 2, C + 20):     # barbs pointing back along the shaft
        up.append([(C + 4, y - 6), (C + 22, y + 14), (C + 14, y + 12), (C + 4, y + 4)])
        up.append([(C - 4, y - 6), (C - 22, y + 14), (C - 14, y + 12), (C - 4, y + 4)])
    up.append([(C - 4, C + 38), (C - 18, C + 60), (C - 10, C + 62), (C - 2, C + 50)])
    up.append([(C + 4, C + 38), (C + 18, C + 60), (C + 10, C + 62), (C + 2, C + 50)])
    for part in up:
        d.polygon(rotate_points(part, -45, C, C), fill=255)


def _ring_bar_diamond(d):
    d.ellipse((C - 44, C - 44, C + 44, C + 44), fill=255)
    d.ellipse((C - 31, C - 31, C + 31, C + 31), fill=0)
    d.rectangle((C - 62, C - 5, C + 62, C + 5), fill=255)
    # the diamond stands free of the bar, with a narrow gap round it
    d.polygon([(C, C - 26), (C + 22, C), (C, C + 26), (C - 22, C)], fill=0)
    d.polygon([(C, C - 19), (C + 15, C), (C, C + 19), (C - 15, C)], fill=255)
    d.polygon([(C - 62, C - 12), (C - 54, C), (C - 62, C + 12), (C - 68, C)], fill=255)
    d.polygon([(C + 62, C - 12), (C + 54, C), (C + 62, C + 12), (C + 68, C)], fill=255)


def _horned_v(d):
    # each arm runs up from the point of the V and curls outward into a horn
    left = bezier((C - 2, C + 50), (C - 16, C + 14), (C - 26, C - 20), 14)
    left += bezier((C - 26, C - 20), (C - 32, C - 48), (C - 58, C - 52), 10)[1:]
    d.polygon(stroke_poly(left, 22, 3), fill=255)
    right = [(2 * C - x, y) for x, y in left]
    d.polygon(stroke_poly(right, 22, 3), fill=255)
    d.ellipse((C - 12, C + 38, C + 12, C + 60), fill=255)
    d.polygon(stroke_poly([(C, C - 34), (C, C - 6)], 10, 7), fill=255)


def _claws(d):
    for k in (-1, 0, 1):
        ox = k * 27
        path = bezier((C + ox + 34, C - 56), (C + ox + 6, C - 16), (C + ox - 24, C + 58), 18)
        d.polygon(stroke_poly(path, 4, 17), fill=255)


def _skull(d):
    # a skull seen from the side, facing left
    d.ellipse((C - 42, C - 58, C + 58, C + 22), fill=255)          # cranium, long to the back
    d.polygon([(C - 40, C - 26), (C - 56, C + 4), (C - 50, C + 10), (C - 54, C + 16),
               (C - 46, C + 30), (C + 4, C + 30), (C + 30, C + 8)], fill=255)   # face
    d.polygon([(C - 44, C + 36), (C - 42, C + 52), (C - 4, C + 56), (C + 14, C + 50),
               (C + 22, C + 20), (C + 8, C + 30), (C - 38, C + 34)], fill=255)  # lower jaw
    d.ellipse((C - 40, C - 24, C - 12, C + 2), fill=0)              # eye socket, at the front
    d.polygon([(C - 56, C + 6), (C - 44, C + 2), (C - 44, C + 14)], fill=0)    # nose hole
    d.polygon([(C - 6, C + 8), (C + 26, C + 4), (C + 8, C + 22)], fill=0)      # cheek hollow
    d.rectangle((C - 48, C + 29, C + 6, C + 34), fill=0)            # the bite
    for x in (C - 40, C - 28, C - 16):                              # teeth
        d.rectangle((x, C + 22, x + 3, C + 42), fill=0)


_DRAW = [_flared_cross, _disc_in_crescent, _swept_x, _barbed_arrow,
         _ring_bar_diamond, _horned_v, _claws, _skull]


def glyph(k):
    m, d = new_mask()
    _DRAW[k](d)
    return m

