#!/usr/bin/python3
"""Draws vorlix's pictures: the four tile sheets, the title picture and the
window icon, into assets/. Run it from anywhere; see README.md.

    tools/art/generate.py [--preview DIR] [--only NAME ...]
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

import artlib  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ASSETS = os.path.join(ROOT, 'assets')

# name -> (module, picture size); sheets are drawn as 320 x 200 grids and get
# their white margin here.
PICTURES = {
    'typ0': ('sheet_stone', (321, 201)),
    'typ1': ('sheet_eyes', (322, 201)),
    'typ2': ('sheet_things', (321, 201)),
    'typ3': ('sheet_water', (321, 201)),
    'titl': ('title', (340, 360)),
}


def make(name, preview):
    module, size = PICTURES[name]
    big = __import__(module).draw()
    if name.startswith('typ'):
        # tile by tile, so that no filter reaches across a tile's edge and
        # tiles drawn alike stay exactly alike
        drawn = Image.new('RGB', (big.width // artlib.S, big.height // artlib.S))
        t = artlib.T
        for y in range(0, big.height, t):
            for x in range(0, big.width, t):
                drawn.paste(artlib.reduce(big.crop((x, y, x + t, y + t))),
                            (x // artlib.S, y // artlib.S))
    else:
        drawn = artlib.reduce(big)
    if drawn.size != size:
        pic = Image.new('RGB', size, (255, 255, 255))
        pic.paste(drawn, (0, 0))
    else:
        pic = drawn
    indices, palette = artlib.quantise(pic, getattr(__import__(module), 'ACCENTS', ()))
    artlib.write_bmp8(os.path.join(ASSETS, name + '.bmp'), indices, palette)
    if preview:
        shown = indices.convert('RGB')
        shown.resize((size[0] * 3, size[1] * 3), Image.NEAREST).save(
            os.path.join(preview, name + '.png'))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--preview', help='also write three-times enlarged PNGs here')
    ap.add_argument('--only', nargs='*', help='draw only these pictures')
    args = ap.parse_args()
    if args.preview:
        os.makedirs(args.preview, exist_ok=True)
    os.makedirs(ASSETS, exist_ok=True)
    names = args.only or list(PICTURES) + ['icon']
    for name in names:
        if name == 'icon':
            import icon
            icon.make(ASSETS, args.preview)
        else:
            make(name, args.preview)


if __name__ == '__main__':
    main()
