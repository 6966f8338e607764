"""One WALL game of a scripted person (right well, arrow keys) against the computer at level 3
(left well), in the real window under Xvfb. The person cannot see the board: it keeps its hole
high by holding Down and sweeps blocks sideways between, the way a beginner mashes keys toward
the blocks above. Prints how long the game lasted and who won.

Usage: python3 bench/human_vs_computer.py tests/window build/vorlix [PICTURE.png]"""
import subprocess
import sys
import time

sys.path.insert(0, sys.argv[1])
import xsession  # noqa: E402

vorlix = sys.argv[2]
picture = sys.argv[3] if len(sys.argv) > 3 else 'human_vs_computer.png'
WIN, LOSE, DRAW = 0x00FFFF, 0xFF0000, 0xFFFF80

def caption_colours(pic, x0):
    seen = {WIN: 0, LOSE: 0, DRAW: 0}
    for y in range(168, 193):
        for x in range(x0, x0 + 153):
            p = pic.at(x, y)
            if p in seen: seen[p] += 1
    return seen

with xsession.XSession() as x:
    game = x.start([vorlix, '--computer', 'left', '--level', '3'], subprocess.DEVNULL, subprocess.DEVNULL)
    w = x.find_window('vorlix Ver.0.99 - computer: left, level 3')
    x.focus(w)
    time.sleep(0.5)
    x.hold('d', 0.04)          # GAME MODE: WALL (a tap acts once)
    time.sleep(0.3)
    x.hold('space', 0.04)
    start = time.time()
    pattern = [('Down', 0.6), ('Left', 0.5), ('Down', 0.6), ('Right', 0.5), ('Down', 0.6), ('Up', 0.25)]
    result = None
    i = 0
    while result is None and time.time() - start < 900:
        key, secs = pattern[i % len(pattern)]
        i += 1
        x.hold(key, secs)
        pic = x.capture(w)
        left, right = caption_colours(pic, 64), caption_colours(pic, 344)
        if left[WIN] > 20 or right[LOSE] > 20: result = 'the computer (left well, level 3) won'
        elif right[WIN] > 20 or left[LOSE] > 20: result = 'the scripted person (right well) won'
        elif left[DRAW] > 20: result = 'a draw'
    took = time.time() - start
    print(f'{result or "no result after 15 minutes"}; the game lasted about {took:.0f} s')
    xsession.write_png(x.capture(w), picture)
