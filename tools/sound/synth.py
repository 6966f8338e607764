"""The building blocks of vorlix's sounds: oscillators, noise, filters and envelopes on plain
lists of floats at RATE samples a second. Deterministic: the noise is a fixed xorshift."""
import math

RATE = 22050


def n_of(ms):
    return int(round(ms * RATE / 1000.0))


def silence(ms):
    return [0.0] * n_of(ms)


def mix_into(dst, src, at_ms=0.0, gain=1.0):
    """Adds src into dst from at_ms on, growing dst when src runs past its end."""
    start = n_of(at_ms)
    need = start + len(src)
    if need > len(dst):
        dst.extend([0.0] * (need - len(dst)))
    for i, v in enumerate(src):
        dst[start + i] += gain * v
    return dst


def decay(ms, tau_ms, attack_ms=1.0):
    """An envelope: a linear attack, then an exponential decay with time constant tau_ms."""
    n = n_of(ms)
    a = max(1, n_of(attack_ms))
    out = []
    for i in range(n):
        t = i * 1000.0 / RATE
        env = (i / a) if i < a else math.exp(-(t - attack_ms) / tau_ms)
        out.append(env)
    return out


def sine(ms, freq, phase=0.0):
    """A sine whose frequency may be a function of time in ms."""
    n = n_of(ms)
    out = []
    ph = phase
    for i in range(n):
        f = freq(i * 1000.0 / RATE) if callable(freq) else freq
        out.append(math.sin(ph))
        ph += 2 * math.pi * f / RATE
    return out


def glide(f0, f1, ms):
    """An exponential glide of the frequency from f0 to f1 over ms, then held."""
    def f(t):
        x = min(1.0, t / ms)
        return f0 * (f1 / f0) ** x
    return f


def times(a, b):
    return [x * y for x, y in zip(a, b)]


def modal(ms, f0, ratios, taus, gains, attack_ms=0.5):
    """A struck body: decaying sines at f0 times each ratio (stone, wood, glass by their ratios)."""
    out = silence(ms)
    for r, tau, g in zip(ratios, taus, gains):
        # partials near or past the Nyquist frequency would fold back as harsh whistles
        if f0 * r > 0.4 * RATE:
            continue
        part = times(sine(ms, f0 * r), decay(ms, tau, attack_ms))
        mix_into(out, part, 0, g)
    return out


class Noise:
    """White noise from a 32-bit xorshift, the same on every run and machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0

    def samples(self, ms):
        return [self.next() for _ in range(n_of(ms))]


def biquad(xs, b, a):
    b0, b1, b2 = b
    _, a1, a2 = a
    out = []
    x1 = x2 = y1 = y2 = 0.0
    for x in xs:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, x
        y2, y1 = y1, y
        out.append(y)
    return out


def _rbj(kind, f0, q, gain_db=0.0, rate=RATE):
    w = 2 * math.pi * f0 / rate
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2 * q)
    A = 10 ** (gain_db / 40.0)
    if kind == 'lowpass':
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == 'highpass':
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == 'bandpass':
        b = [alpha, 0.0, -alpha]
        a = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == 'highshelf':
        s = 2 * math.sqrt(A) * alpha
        b = [A * ((A + 1) + (A - 1) * cw + s), -2 * A * ((A - 1) + (A + 1) * cw), A * ((A + 1) + (A - 1) * cw - s)]
        a = [(A + 1) - (A - 1) * cw + s, 2 * ((A - 1) - (A + 1) * cw), (A + 1) - (A - 1) * cw - s]
    else:
        raise ValueError(kind)
    return [x / a[0] for x in b], [1.0] + [x / a[0] for x in a[1:]]


def lowpass(xs, f0, q=0.707):
    return biquad(xs, *_rbj('lowpass', f0, q))


def highpass(xs, f0, q=0.707):
    return biquad(xs, *_rbj('highpass', f0, q))


def bandpass(xs, f0, q):
    return biquad(xs, *_rbj('bandpass', f0, q))


def k_weighted(xs, rate=RATE):
    """The K-weighting of loudness meters (a high shelf of +4 dB above ~1.7 kHz and a high-pass
    at ~38 Hz), so that a low thud and a high chime of the same level count as equally loud."""
    shelf = biquad(xs, *_rbj('highshelf', 1681.97, 0.7071752, 3.99984, rate))
    return biquad(shelf, *_rbj('highpass', 38.1355, 0.5003270, 0.0, rate))


def fade(xs, in_ms=1.0, out_ms=6.0):
    """Short linear fades at both ends, so that no sound starts or stops with a click."""
    n_in, n_out = max(1, n_of(in_ms)), max(1, n_of(out_ms))
    out = list(xs)
    for i in range(min(n_in, len(out))):
        out[i] *= i / n_in
    for i in range(min(n_out, len(out))):
        out[len(out) - 1 - i] *= i / n_out
    return out


def loudness_db(xs, window_ms=100.0, hop_ms=10.0):
    """The loudest K-weighted RMS over any window of window_ms, in dB of full scale: how loud a
    short sound is heard, whatever its length or its tail."""
    k = k_weighted(xs)
    w, h = n_of(window_ms), n_of(hop_ms)
    squares = [v * v for v in k]
    best = 0.0
    if len(squares) <= w:
        best = sum(squares) / w
    else:
        acc = sum(squares[:w])
        best = acc
        for start in range(h, len(squares) - w + 1, h):
            acc = sum(squares[start:start + w])
            best = max(best, acc)
        best /= w
    return 10 * math.log10(best) if best > 0 else -200.0
