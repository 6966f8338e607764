#!/usr/bin/python3
"""Synthesises vorlix's sound effects from code into data/sounds/, one WAV file per cue of
src/cues/cue_table.cpp. Run it from anywhere; see README.md.

    tools/sound/generate.py [--out DIR]
"""
import argparse
import math
import os
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from synth import (RATE, Noise, bandpass, decay, fade, glide, highpass, loudness_db, lowpass,  # noqa: E402
                   mix_into, modal, silence, sine, times)

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OUT = os.path.join(ROOT, 'data', 'sounds')

# Every effect is brought to the same loudness (the loudest 100 ms, K-weighted) of TARGET_DB plus
# its trim; the frequent ones (a slide, the menu) sit below it, so that an hour of them does not
# tire. No effect's peak may pass PEAK_CEILING: eight of them at their peaks together stay below
# full scale, so the mixer never clips.
TARGET_DB = -30.0
PEAK_CEILING = 0.124

# Stone: struck stone rings at inharmonic ratios, dies fast. Glass (the eyes' gloss, water
# chimes): ratios of a free bar, long decay. Marimba: a bar tuned to 1 : 4 : 10.
STONE = ([1.0, 2.32, 4.25, 6.63], [1.0, 0.55, 0.3, 0.18])
GLASS = ([1.0, 2.76, 5.40], [1.0, 0.35, 0.12])
MARIMBA = ([1.0, 3.93, 9.7], [1.0, 0.25, 0.06])


def note(f, ms, tau, kind=MARIMBA, attack_ms=4.0):
    ratios, gains = kind
    taus = [tau / (1 + 0.8 * i) for i in range(len(ratios))]
    return modal(ms, f, ratios, taus, gains, attack_ms)


def pebble(f, ms=45, tau=9.0):
    return note(f, ms, tau, STONE, 0.3)


def menu_move():
    return pebble(1250)


def menu_value():
    out = pebble(1150, 40)
    return mix_into(out, pebble(1550, 45), 28)


def bonus_chord():
    out = silence(650)
    for i, f in enumerate((880.0, 1108.7, 1318.5, 1760.0)):
        mix_into(out, note(f, 650 - 60 * i, 260.0, GLASS, 4.0), 60 * i, 0.8)
    return out


def drop(f0, f1, ms, tau):
    return times(sine(ms, glide(f0, f1, ms * 0.35)), decay(ms, tau, 2.0))


def game_start():
    out = drop(520, 1250, 120, 22)
    return mix_into(out, drop(700, 1500, 100, 20), 110, 0.5)


def slide():
    noise = Noise(7).samples(140)
    body = bandpass(lowpass(noise, 1400), 420, 1.2)
    # pushed: a quick start (the move is already on its way), a rub that dies, a soft knock as the
    # slab comes to rest
    out = times(body, decay(140, 45.0, 3.0))
    return mix_into(out, note(180, 60, 14.0, STONE), 85, 0.35)


def vanish():
    ms = 210
    rise = times(sine(ms, glide(320, 1150, 150)), decay(ms, 70.0, 5.0))
    pop = highpass(Noise(11).samples(12), 2500)
    pop = times(pop, decay(12, 3.0, 0.2))
    return mix_into(rise, pop, 150, 0.4)


def lock():
    out = note(150, 170, 45.0, STONE, 0.8)
    thud = times(lowpass(Noise(3).samples(40), 300), decay(40, 8.0, 0.5))
    return mix_into(out, thud, 0, 1.6)


def free():
    ms = 180
    glint = times(sine(ms, glide(900, 1800, 45)), decay(ms, 45.0, 6.0))
    return mix_into(glint, note(1800, 140, 55.0, GLASS, 2.0), 40, 0.5)


def wall_break():
    out = silence(300)
    noise = Noise(5)
    for at, gain, f in ((0, 1.0, 260), (45, 0.7, 330), (100, 0.5, 410), (170, 0.3, 520)):
        crack = times(bandpass(noise.samples(60), 1800, 0.9), decay(60, 10.0, 0.3))
        mix_into(out, crack, at, 0.8 * gain)
        mix_into(out, note(f, 110, 22.0, STONE, 0.5), at, gain)
    return out


def ring_warning():
    out = silence(300)
    for at, gain in ((0, 1.0), (150, 0.75)):
        beat = mix_into(note(95, 140, 40.0, ([1.0, 2.0], [1.0, 0.5]), 4.0), note(190, 80, 20.0, STONE, 2.0), 0, 0.3)
        mix_into(out, beat, at, gain)
    return out


def push_out():
    ms = 420
    tone = sine(ms, glide(700, 170, 340))
    wobble = [0.75 + 0.25 * math.sin(2 * math.pi * 17 * i / RATE) for i in range(len(tone))]
    env = decay(ms, 160.0, 8.0)
    return times(times(tone, wobble), env)


def arpeggio(freqs, step_ms, total_ms, tau, kind=MARIMBA, last_tau=None):
    out = silence(total_ms)
    for i, f in enumerate(freqs):
        at = step_ms * i
        t = last_tau if (last_tau and i == len(freqs) - 1) else tau
        mix_into(out, note(f, total_ms - at, t, kind), at)
    return out


def bingo_row():
    # five chimes, one a cell of the row, on a pentatonic scale
    return arpeggio([784.0, 880.0, 1046.5, 1174.7, 1318.5], 60, 450, 70.0, STONE, 160.0)


def stage_clear():
    return arpeggio([1046.5, 1318.5, 1568.0, 2093.0], 90, 700, 120.0, GLASS, 260.0)


def win():
    return arpeggio([784.0, 987.8, 1174.7], 110, 600, 110.0, MARIMBA, 200.0)


def draw():
    return arpeggio([659.3, 659.3], 160, 450, 110.0)


def loss():
    out = arpeggio([659.3, 523.3], 180, 600, 150.0, ([1.0, 3.93], [1.0, 0.08]), 220.0)
    return lowpass(out, 1500)


# Cue name (src/cues/cue_table.cpp) -> (maker, trim in dB against TARGET_DB).
EFFECTS = {
    'menu-move': (menu_move, -6.0),
    'menu-value': (menu_value, -6.0),
    'bonus-chord': (bonus_chord, 0.0),
    'game-start': (game_start, -2.0),
    'slide': (slide, -7.0),
    'vanish': (vanish, -3.0),
    'lock': (lock, -3.0),
    'free': (free, -4.0),
    'wall-break': (wall_break, -2.0),
    'ring-warning': (ring_warning, 0.0),
    'push-out': (push_out, 0.0),
    'bingo-row': (bingo_row, 0.0),
    'stage-clear': (stage_clear, 0.0),
    'win': (win, 0.0),
    'draw': (draw, -1.0),
    'loss': (loss, -1.0),
}


def level(xs, trim_db):
    """The effect brought to TARGET_DB + trim, or lower where its peak would pass the ceiling."""
    gain = 10 ** ((TARGET_DB + trim_db - loudness_db(xs)) / 20.0)
    peak = max(abs(v) for v in xs)
    capped = peak * gain > PEAK_CEILING
    if capped:
        gain = PEAK_CEILING / peak
    return [v * gain for v in xs], capped


def write_wav(path, xs):
    frames = b''.join(struct.pack('<h', max(-32767, min(32767, int(round(v * 32767))))) for v in xs)
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--out', default=OUT, help='folder for the WAV files (default data/sounds)')
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, (make, trim) in EFFECTS.items():
        xs, capped = level(fade(make()), trim)
        write_wav(os.path.join(args.out, name + '.wav'), xs)
        note_ = ' (held at the peak ceiling)' if capped else ''
        print(f'{name:13s} {len(xs) * 1000 // RATE:4d} ms  loudness {loudness_db(xs):6.1f} dB  '
              f'peak {20 * math.log10(max(abs(v) for v in xs)):6.1f} dBFS{note_}')


if __name__ == '__main__':
    main()
