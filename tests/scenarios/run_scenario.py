#!/usr/bin/python3
"""Runs one scenario through vorlix-script and checks its expectations.

A scenario (NAME.vsc) is a vorlix-script script. Lines that begin with `#>` are comments to
vorlix-script and expectations to this checker; each is checked against the state printed by
the last `state` command above it, or against the frame written by the last `frame` command
above it. `frame` may name any file: the checker writes every frame into a folder of its own.

Expectations about the state are Python expressions over the fields of the printed state:

    #> gameState == 5
    #> board[12][2] == 41
    #> labels["Label3(1)"].text == "CLEAR!"        (objects also allow attribute access)
    #> timers.Timer2 == 50 and timers.Timer1 == 0
    #> win(1, 2, 4) == 41                          (player, column, window row -> cell code)
    #> rows(1, 16) == stage("88888/.../88888", hole=True)

Helpers: win(p, c, r), rows(first, last), stage(map, hole=True), key codes as names
(Space, Left, A, ... as src/model/key_codes.h names them). A comparison that fails prints both of its sides.

Expectations about the frame (559 x 359, client coordinates):

    #> pixel(X, Y) == [r, g, b]
    #> count(X, Y, W, H, [r, g, b]) >= 3           (pixels of exactly that colour in the area)
    #> frame-tile X Y == sheet typN code C [rows A B] [cols A B]
         the 40 x 40 area at (X, Y) shows the tile of code C of sheet typN (only tile rows
         A .. B-1, tile columns A .. B-1 when given); `!=` for "does not show"
    #> frame-half X Y == sheet typN code C      the 20 x 20 area shows the tile AND-shrunk
    #> cell-tile P C R == sheet typN code V     cell (C, R) of player P's well, placed by
         scrollPos and clipped to the part between the bars (y 41 .. 319)
    #> wells == sheet typN                       every cell of every shown well that lies
         between the bars shows the tile of its board code
    #> overview == sheet typN                    the overview panel shows the board
         (as drawn at game start: ring rows from ringTop 16)
    #> bar B == sheet typN                       bar B shows the frame tile over its whole
         width, stretched from 40 to 41 rows (where Label1 and the overview leave it visible)
    #> label NAME "TEXT" [in COLOUR]              the label shows TEXT where and how the layout
         places it (layout.py), in its own colour or a named one (winner, loser, clear, draw,
         name, selected, value)
X, Y and the other numbers may be expressions without blanks over the state fields.

Sheets come from the asset folder: typ2's free-block tiles are put through the start-up
shuffle given by the state's tileOrder; typ0 reads as the bonus sheet (typ3) once the state's
bonusState is 9.

Usage: run_scenario.py VORLIX_SCRIPT SCENARIO ASSET_DIR
Exit status 0 when every expectation holds, 1 when one fails, 2 on a bad scenario.
"""

import ast
import json
import os
import re
import struct
import subprocess
import sys
import tempfile

import layout

KEY_TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "model", "key_codes.h")


def read_keys(path):
    """The key names and codes of the game's key table (kKeyNames in key_codes.h), those that are
    names in an expression (Escape, Left, A, ...; not the digits)."""
    with open(path) as f:
        text = f.read()
    start = text.find("kKeyNames[] = {")
    end = text.find("};", start)
    pairs = re.findall(r'\{"([^"]+)",\s*(\d+)\}', text[start:end]) if start >= 0 and end >= 0 else []
    if not pairs:
        raise SystemExit("run_scenario.py: no key table in " + path)
    return {name: int(code) for name, code in pairs if name.isidentifier()}


KEYS = read_keys(KEY_TABLE)


class ScenarioError(Exception):
    pass


# ---------------------------------------------------------------- pictures

class Picture:
    """An RGB picture, rows top-down, each row a bytes object of r, g, b triples."""

    def __init__(self, width, height, rows):
        self.width, self.height, self.rows = width, height, rows

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise ScenarioError("pixel (%d, %d) lies outside the %d x %d picture" % (x, y, self.width, self.height))
        row = self.rows[y]
        return [row[3 * x], row[3 * x + 1], row[3 * x + 2]]

    def span(self, x, y, w):
        return self.rows[y][3 * x:3 * (x + w)]


def read_bmp(path):
    with open(path, "rb") as f:
        b = f.read()
    if b[:2] != b"BM":
        raise ScenarioError("%s is no BMP file" % path)
    offset = struct.unpack_from("<I", b, 10)[0]
    header = struct.unpack_from("<I", b, 14)[0]
    width, height = struct.unpack_from("<ii", b, 18)
    bits = struct.unpack_from("<H", b, 28)[0]
    compression = struct.unpack_from("<I", b, 30)[0]
    if compression != 0 or bits not in (8, 24):
        raise ScenarioError("%s: only uncompressed 8- and 24-bit BMP files are read" % path)
    bottom_up = height > 0
    height = abs(height)
    stride = (width * bits // 8 + 3) & ~3
    palette = []
    if bits == 8:
        colours = struct.unpack_from("<I", b, 46)[0] or 256
        at = 14 + header
        for i in range(colours):
            blue, green, red = b[at + 4 * i], b[at + 4 * i + 1], b[at + 4 * i + 2]
            palette.append(bytes((red, green, blue)))
    rows = []
    for y in range(height):
        start = offset + stride * ((height - 1 - y) if bottom_up else y)
        if bits == 8:
            rows.append(b"".join(palette[i] for i in b[start:start + width]))
        else:
            raw = b[start:start + 3 * width]
            row = bytearray(3 * width)
            row[0::3], row[1::3], row[2::3] = raw[2::3], raw[1::3], raw[0::3]
            rows.append(bytes(row))
    return Picture(width, height, rows)


class Sheets:
    def __init__(self, folder):
        self.folder = folder
        self.cache = {}

    def load(self, name):
        if name not in self.cache:
            path = os.path.join(self.folder, name + ".bmp")
            if not os.path.exists(path):
                raise ScenarioError("no sheet %s" % path)
            self.cache[name] = read_bmp(path)
        return self.cache[name]

    def tile(self, name, code, state):
        """The 40 rows (bytes of 40 pixels) of the tile of `code` in sheet `name`, as the game
        holds that sheet in the state given."""
        if name not in ("typ0", "typ1", "typ2", "typ3"):
            raise ScenarioError("unknown sheet '%s'" % name)
        if not (0 <= code <= 47 and code % 10 <= 7):
            raise ScenarioError("no tile for code %r" % code)
        if name == "typ0" and state is not None and state.get("bonusState") == 9:
            name = "typ3"
        sheet = self.load(name)
        x, y = 40 * (code % 10), 40 * (code // 10)
        if name == "typ2" and (code < 8 or 20 <= code < 28):
            if state is None:
                raise ScenarioError("typ2's free-block tiles need a state printed first (tileOrder)")
            place = code if code < 8 else code - 20 + 8
            source = state["tileOrder"][place]
            x, y = 40 * (source % 8), 80 * (source // 8)
        return [sheet.span(x, y + j, 40) for j in range(40)]


def shrink_half(tile):
    """The 40 x 40 tile AND-shrunk to 20 x 20: each kept pixel combined with the dropped ones
    that fall on it, a 2 x 2 block per destination pixel."""
    out = []
    for j in range(20):
        a, b = tile[2 * j], tile[2 * j + 1]
        row = bytearray(60)
        for i in range(20):
            for k in range(3):
                row[3 * i + k] = a[6 * i + k] & a[6 * i + 3 + k] & b[6 * i + k] & b[6 * i + 3 + k]
        out.append(bytes(row))
    return out


# ---------------------------------------------------------------- state access

class Obj(dict):
    """A JSON object that also allows attribute access."""

    def __getattr__(self, name):
        try:
            return self[name]
        except KeyError:
            raise AttributeError(name)


def wrap(value):
    if isinstance(value, dict):
        return Obj((k, wrap(v)) for k, v in value.items())
    if isinstance(value, list):
        return [wrap(v) for v in value]
    return value


DIGIT_CODES = {"0": 42, "8": 44, "9": 10}
DIGIT_CODES.update({str(d): 20 + d for d in range(1, 8)})


def stage_rows(text, hole=True):
    """Board rows 1..16 of a stage map: group g is board row g, digits to cell codes; with
    hole, the loader's 41 at row 12, column 2."""
    if len(text) != 95:
        raise ScenarioError("a stage map is 95 characters, not %d" % len(text))
    rows = [[DIGIT_CODES[text[6 * i + c]] for c in range(5)] for i in range(16)]
    if hole:
        rows[11][2] = 41
    return rows


# ---------------------------------------------------------------- the checks

class Checker:
    def __init__(self, sheets):
        self.sheets = sheets
        self.state = None
        self.frame = None
        self.frame_name = None

    def names(self):
        s = self.state or {}
        ns = {"__builtins__": {}}
        ns.update(KEYS)
        ns.update(s)
        ns.update({
            "win": self.win, "rows": self.rows, "stage": stage_rows,
            "pixel": self.pixel, "count": self.count, "len": len, "all": all, "any": any,
            "range": range, "sorted": sorted, "list": list, "set": set, "sum": sum,
            "min": min, "max": max, "abs": abs,
        })
        return ns

    def need_state(self):
        if self.state is None:
            raise ScenarioError("no state printed before this expectation")
        return self.state

    def need_frame(self):
        if self.frame is None:
            raise ScenarioError("no frame written before this expectation")
        return self.frame

    def win(self, p, c, r):
        s = self.need_state()
        return s["board"][s["rowMap"][8 * p + s["ringTop"] + r]][c]

    def rows(self, first, last):
        s = self.need_state()
        return [s["board"][r][:5] for r in range(first, last + 1)]

    def pixel(self, x, y):
        return self.need_frame().pixel(x, y)

    def count(self, x, y, w, h, colour):
        f = self.need_frame()
        want = bytes(colour)
        n = 0
        for j in range(y, y + h):
            row = f.span(x, j, w)
            n += sum(1 for i in range(w) if row[3 * i:3 * i + 3] == want)
        return n

    def value(self, text):
        return self.evaluate(text)

    def evaluate(self, text):
        try:
            return eval(compile(text, "<expectation>", "eval"), self.names())
        except ScenarioError:
            raise
        except NameError as e:
            if self.state is None:
                raise ScenarioError("no state printed before this expectation")
            raise ScenarioError("cannot evaluate '%s': %s" % (text, e))
        except Exception as e:
            raise ScenarioError("cannot evaluate '%s': %s: %s" % (text, type(e).__name__, e))

    # Frame areas: a list of (x, y, expected row bytes) to compare; None means the area holds.
    def compare_area(self, x, y, expected, what, first_row=0, last_row=None):
        f = self.need_frame()
        width = len(expected[0]) // 3
        last_row = len(expected) if last_row is None else last_row
        bad = []
        for j in range(first_row, last_row):
            if not (0 <= y + j < f.height):
                continue
            got = f.span(x, y + j, width)
            if got != expected[j]:
                for i in range(width):
                    if got[3 * i:3 * i + 3] != expected[j][3 * i:3 * i + 3]:
                        bad.append((x + i, y + j, list(got[3 * i:3 * i + 3]), list(expected[j][3 * i:3 * i + 3])))
        if bad:
            x0, y0, g, e = bad[0]
            return "%s: %d pixels differ, first at (%d, %d): frame %s, tile %s" % (what, len(bad), x0, y0, g, e)
        return None

    def check_frame_form(self, text):
        """Handles the frame expectations that are not Python; returns None when `text` is none
        of them, else a list of failure messages (empty when the expectation holds)."""
        m = re.fullmatch(r"frame-(tile|half)\s+(\S+)\s+(\S+)\s+(==|!=)\s+sheet\s+(\w+)\s+code\s+(\S+)(?:\s+rows\s+(\S+)\s+(\S+))?(?:\s+cols\s+(\S+)\s+(\S+))?", text)
        if m:
            kind, xs, ys, op, sheet, code = m.group(1, 2, 3, 4, 5, 6)
            x, y, code = self.value(xs), self.value(ys), self.value(code)
            tile = self.sheets.tile(sheet, code, self.state)
            if kind == "half":
                tile = shrink_half(tile)
            first = self.value(m.group(7)) if m.group(7) else 0
            last = self.value(m.group(8)) if m.group(8) else None
            if m.group(9):
                c0, c1 = self.value(m.group(9)), self.value(m.group(10))
                tile = [row[3 * c0:3 * c1] for row in tile]
                x += c0
            msg = self.compare_area(x, y, tile, "tile of code %d of %s at (%d, %d)" % (code, sheet, x, y), first, last)
            if op == "==":
                return [msg] if msg else []
            return [] if msg else ["the area at (%d, %d) does show the tile of code %d of %s" % (x, y, code, sheet)]
        m = re.fullmatch(r"cell-tile\s+(\S+)\s+(\S+)\s+(\S+)\s+(==|!=)\s+sheet\s+(\w+)\s+code\s+(\S+)", text)
        if m:
            p, c, r = (self.value(g) for g in m.group(1, 2, 3))
            op, sheet, code = m.group(4), m.group(5), self.value(m.group(6))
            msg = self.cell(p, c, r, sheet, code)
            if op == "==":
                return [msg] if msg else []
            return [] if msg else ["cell (%d, %d) of well %d does show the tile of code %d" % (c, r, p, code)]
        m = re.fullmatch(r"wells\s+==\s+sheet\s+(\w+)", text)
        if m:
            s = self.need_state()
            failures = []
            for p in (0, 1):
                if not s["panels"]["feed(%d)" % p]:
                    continue
                for r in range(9):
                    for c in range(5):
                        msg = self.cell(p, c, r, m.group(1), self.win(p, c, r))
                        if msg:
                            failures.append(msg)
            return failures
        m = re.fullmatch(r"overview\s+==\s+sheet\s+(\w+)", text)
        if m:
            s = self.need_state()
            failures = []
            for k in range(17):
                for c in range(5):
                    code = s["board"][s["rowMap"][16 + k]][c]
                    tile = shrink_half(self.sheets.tile(m.group(1), code, s))
                    x, y = 96 + 20 * c, 16 + 20 * k
                    msg = self.compare_area(x, y, tile, "overview cell (%d, %d), code %d" % (c, k, code), 0, 20 if k < 16 else 1)
                    if msg:
                        failures.append(msg)
            return failures
        m = re.fullmatch(r"bar\s+(\S+)\s+==\s+sheet\s+(\w+)", text)
        if m:
            return self.bar(self.value(m.group(1)), m.group(2))
        m = re.fullmatch(r'label\s+(\S+)\s+"([^"]*)"(?:\s+in\s+(\w+))?', text)
        if m:
            name, caption, colour = m.groups()
            if name not in layout.LABELS:
                raise ScenarioError("no label %s in the layout" % name)
            label = layout.LABELS[name]
            if colour is not None and colour not in layout.COLOURS:
                raise ScenarioError("no colour named %s" % colour)
            return layout.check_label(self.need_frame(), self.sheets.load("titl"), label, caption,
                                      layout.COLOURS[colour] if colour else label.colour)
        return None

    def bar(self, b, sheet):
        """Every visible pixel row of bar b, over its whole width, is one row of the frame tile
        repeated every 40 pixels; the rows follow the tile's rows in order, one of them twice."""
        s = self.need_state()
        if s["panels"]["menu(0)"]:
            raise ScenarioError("the bars lie beneath the menu")
        tile = self.sheets.tile(sheet, 43, s)
        f = self.need_frame()
        top = 0 if b == 0 else 320
        hidden = []
        if s["labels"]["Label1"]["visible"] and b == 0:
            hidden.append((224, 8, 113, 25))
        if s["panels"]["Picture2"]:
            hidden.append((96, 16, 100, 321))
        # The tile's rows repeated over the bar's 481 columns.
        repeated = [(tile[k] * 13)[:3 * 481] for k in range(40)]
        sources = []
        for j in range(41):
            y = top + j
            if y >= f.height:
                break
            spans, x = [], 40
            for hx, hy, hw, hh in sorted(h for h in hidden if h[1] <= y < h[1] + h[3]):
                if hx > x:
                    spans.append((x, hx))
                x = max(x, hx + hw)
            if x < 521:
                spans.append((x, 521))
            row = f.span(0, y, 559)
            match = [k for k in range(40) if all(row[3 * a:3 * e] == repeated[k][3 * (a - 40):3 * (e - 40)] for a, e in spans)]
            if not match:
                return ["bar %d: pixel row %d is no row of the frame tile repeated over x = 40..520" % (b, y)]
            sources.append(match)
        # Some non-decreasing choice of rows that starts at the tile's first and never skips one.
        reach = {k for k in sources[0] if k == 0}
        for options in sources[1:]:
            reach = {k for k in options if k in reach or (k - 1) in reach}
        if not reach:
            return ["bar %d: the rows are not the frame tile stretched" % b]
        return []

    def cell(self, p, c, r, sheet, code):
        s = self.need_state()
        x, y = 40 + 280 * p + 40 * c, 40 * r + s["scrollPos"]
        first, last = max(0, 41 - y), min(40, 320 - y)
        if first >= last:
            return None
        tile = self.sheets.tile(sheet, code, s)
        return self.compare_area(x, y, tile, "well %d cell (%d, %d), code %d" % (p, c, r, code), first, last)

    def check(self, text):
        """Returns a list of failure messages for one expectation."""
        frame_form = self.check_frame_form(text)
        if frame_form is not None:
            return [m for m in frame_form if m]
        try:
            tree = ast.parse(text, mode="eval")
        except SyntaxError as e:
            raise ScenarioError("bad expectation '%s': %s" % (text, e.msg))
        if self.evaluate(text):
            return []
        return self.explain(text, tree.body)

    def explain(self, text, node):
        """Why the expression `node` of `text` is false: the sides of a failing comparison, or
        the false parts of a conjunction."""
        if isinstance(node, ast.BoolOp) and isinstance(node.op, ast.And):
            for part in node.values:
                if not self.evaluate(ast.get_source_segment(text, part)):
                    return ["%s is false" % ast.get_source_segment(text, part)] + self.explain(text, part)
        if isinstance(node, ast.Compare) and len(node.ops) == 1:
            left = self.evaluate(ast.get_source_segment(text, node.left))
            right = self.evaluate(ast.get_source_segment(text, node.comparators[0]))
            return ["left side is %s, right side is %s" % (short(left), short(right))]
        return [] if isinstance(node, ast.BoolOp) else ["it is false"]


def short(value):
    text = json.dumps(value)
    return text if len(text) < 400 else text[:400] + "..."


# ---------------------------------------------------------------- running a scenario

def main(argv):
    if len(argv) != 4:
        print("usage: run_scenario.py VORLIX_SCRIPT SCENARIO ASSET_DIR", file=sys.stderr)
        return 2
    program, scenario, assets = argv[1:]
    name = os.path.basename(scenario)
    with open(scenario) as f:
        lines = f.read().split("\n")

    with tempfile.TemporaryDirectory(prefix="vorlix-scenario-") as tmp:
        # The script as vorlix-script reads it, with every frame written into our folder, and
        # for every expectation the number of states and frames written before it.
        script = []
        expectations = []
        states = frames = 0
        for number, line in enumerate(lines, 1):
            words = line.split()
            if line.startswith("#>"):
                expectations.append((number, line[2:].strip(), states, frames))
            elif words and words[0] == "state":
                states += 1
            elif words and words[0] == "frame":
                frames += 1
                line = "frame %s" % os.path.join(tmp, "frame%d.bmp" % frames)
            script.append(line)
        run = subprocess.run([program], input="\n".join(script) + "\n", capture_output=True, text=True)
        if run.returncode != 0:
            print("%s: vorlix-script exited with status %d: %s" % (name, run.returncode, run.stderr.strip()))
            return 1
        outputs = [json.loads(l) for l in run.stdout.splitlines() if l.strip()]
        if len(outputs) != states:
            print("%s: %d states printed, %d expected" % (name, len(outputs), states))
            return 1

        checker = Checker(Sheets(assets))
        failed = 0
        for number, text, state_count, frame_count in expectations:
            checker.state = wrap(outputs[state_count - 1]) if state_count else None
            if frame_count and checker.frame_name != frame_count:
                checker.frame = read_bmp(os.path.join(tmp, "frame%d.bmp" % frame_count))
                checker.frame_name = frame_count
            try:
                failures = checker.check(text)
            except ScenarioError as e:
                print("%s:%d: %s" % (name, number, e))
                return 2
            if failures:
                failed += 1
                print("%s:%d: FAILED: %s" % (name, number, text))
                for msg in failures[:6]:
                    print("    " + msg)
                if len(failures) > 6:
                    print("    ... and %d more" % (len(failures) - 6))
        print("%s: %d expectations, %d failed" % (name, len(expectations), failed))
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
