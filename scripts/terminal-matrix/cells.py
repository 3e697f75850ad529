#!/usr/bin/python3
"""The terminal matrix's eyes: screenshots, the terminal's cell grid, and each cell's
background colour and ink, compared with a reference screenshot cell by cell.

    cells.py shot OUT.png -- GRAB...
        GRAB (e.g. xwd -silent -id WINDOW, or grim -) writes one picture, XWD or PNG, to
        its standard output; OUT.png gets it.
    cells.py settle OUT.png [--changed-from PREVIOUS.png] [--timeout SECONDS] -- GRAB...
        Grabs until the picture differs from PREVIOUS (if given) and then stays the same
        for a second; OUT.png gets the last grab. Exits 1 when the time is up.
    cells.py small IN.png OUT.png
        The half-size, 16-colour copy the repository keeps.
    cells.py glyph-screen MODELS OUT
        The bytes of the second calibration screen: each letter the expected screens of
        MODELS (record.py's *.json) hold, alone, in the terminal's default colours.
    cells.py compare RUN REFERENCE MODELS
        RUN and REFERENCE are run directories of one terminal (calib.png, glyphs.png,
        the stage pictures, size); MODELS holds the expected screens; prints one line per
        stage and writes RUN/cells.json. The reference given as RUN is compared with the
        expected screens themselves: each cell's colour, and a glyph where one is.

The grid comes from the calibration picture: every cell a space, its background red or
green as a checkerboard. A letter is another form when its shape is not the one the same
terminal gives that character alone (the second calibration picture: fonts and sizes
differ from terminal to terminal, a terminal's glyph for one character does not); in a
terminal that reshapes letters itself, and so the calibration's too, when it is far from
the reference's. Each cell is then read from its own rectangle: its background is
the colour most of its edge shows, sorted into the nearest of the 16 VGA colours; it has ink when
enough of its inner part (its edges left out, where joined letters and box lines of the
neighbours may reach) is far from that colour. A cell differs when its colour or its ink
is not the reference's; the cursor's cell is left out (each terminal draws its own
cursor), and is reported by itself.
"""

import json
import os
import struct
import subprocess
import sys
import time
import unicodedata

import numpy as np
from PIL import Image

VGA = np.array([
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)], float)
VGA_NAMES = ["black", "blue", "green", "cyan", "red", "magenta", "brown", "grey",
             "dark grey", "light blue", "light green", "light cyan", "light red",
             "light magenta", "yellow", "white"]
# A colour further than this from every VGA colour is none of them (the 256-colour
# cube's nearest, e.g. #AF5F00 for brown, is within it).
VGA_REACH = 40.0
# A pixel is ink when its channels differ from the background's by this much together.
INK_DISTANCE = 120
# A cell has ink when this share of its inner part is ink (a pixel at least: a full stop
# in a small font is one).
INK_SHARE = 0.02
# A cell's ink is compared as a shape on a grid of this many columns and rows, whatever
# the cell's size in pixels.
SHAPE = (8, 16)
# A letter whose shape is this far (the mean of the grid's differences) from the same
# terminal's glyph for it alone is another form, or another letter: the same glyph in a
# word and alone stays within 0.08.
OWN_FORM_REACH = 0.15
# Where the terminal's own glyphs are not to be had, the reference's: a letter drawn in
# DejaVu Sans Mono at another size or by another renderer stays within about 0.20.
FORM_REACH = 0.24
# A block cursor of less contrast than this with the cell under it is hardly seen (kitty's
# #CCCCCC on the grey #AAAAAA is 1.5).
CURSOR_CONTRAST = 2.0
# Two cells of one picture that hold the same character in the same colours look alike
# (within this) unless the terminal drew one of them otherwise.
LIKE_REACH = 0.06


# --- pictures -------------------------------------------------------------------------

def read_xwd(data):
    """A ZPixmap XWD of 24 or 32 bits per pixel (what xwd writes of a TrueColor window)."""
    header = struct.unpack(">25I", data[:100])
    size, width, height = header[0], header[4], header[5]
    byte_order, bpp, stride, ncolors = header[7], header[11], header[12], header[19]
    masks = header[14:17]
    start = size + ncolors * 12
    raw = np.frombuffer(data, np.uint8, stride * height, start).reshape(height, stride)
    step = bpp // 8
    pixels = raw[:, :width * step].reshape(height, width, step).astype(np.uint32)
    if byte_order == 0:  # least significant byte first
        value = sum(pixels[:, :, i] << (8 * i) for i in range(step))
    else:
        value = sum(pixels[:, :, i] << (8 * (step - 1 - i)) for i in range(step))
    channels = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        channels.append(((value & mask) >> shift).astype(np.uint8))
    return Image.fromarray(np.dstack(channels), "RGB")


def grab(command):
    data = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                          check=False).stdout
    if len(data) < 100:
        return None
    if data[:8] == b"\x89PNG\r\n\x1a\n":
        from io import BytesIO
        return Image.open(BytesIO(data)).convert("RGB")
    return read_xwd(data)


def load(path):
    return np.asarray(Image.open(path).convert("RGB")).astype(np.int16)


def changed_share(a, b):
    """The share of pixels that differ, a cursor's cell being a small one."""
    if a is None or b is None or a.shape != b.shape:
        return 1.0
    return float(np.any(a != b, axis=2).mean())


# A blinking cursor, or one cell typed, changes less than this share of a window.
STILL = 0.002


def settle(out, previous, timeout, command):
    before = load(previous) if previous and os.path.exists(previous) else None
    until = time.monotonic() + timeout
    last, still_since, image = None, None, None
    changed = before is None
    while time.monotonic() < until:
        image = grab(command)
        if image is not None:
            now = np.asarray(image).astype(np.int16)
            changed = changed or changed_share(now, before) > STILL
            if last is not None and changed_share(now, last) <= STILL:
                still_since = still_since or time.monotonic()
                if changed and time.monotonic() - still_since >= 1.0:
                    image.save(out)
                    return 0
            else:
                still_since = None
            last = now
        time.sleep(0.15)
    if image is not None:
        image.save(out)
    return 1


def small(src, dst):
    image = Image.open(src).convert("RGB")
    image = image.resize((image.width // 2, image.height // 2), Image.LANCZOS)
    image.quantize(16, dither=Image.Dither.NONE).save(dst, optimize=True)


# --- the grid -------------------------------------------------------------------------

def find_grid(calib, cols, rows):
    """(x0, y0, cell width, cell height) from the checkerboard picture: of the picture's
    commonest colours, the two whose cells alternate on a cols x rows grid."""
    pixels = load(calib).astype(np.int32)
    codes = (pixels[:, :, 0] << 16) | (pixels[:, :, 1] << 8) | pixels[:, :, 2]
    values, counts = np.unique(codes, return_counts=True)
    common = values[np.argsort(counts)[::-1][:6]]
    best = None
    for i, a in enumerate(common):
        for b in common[i + 1:]:
            grid, wrong = checkerboard(codes, a, b, cols, rows)
            if grid and (best is None or wrong < best[1]):
                best = grid, wrong
    if best is None or best[1] > cols * rows // 100:
        raise ValueError("%s: no %dx%d checkerboard" % (calib, cols, rows))
    return best[0]


def checkerboard(codes, a, b, cols, rows):
    mask = (codes == a) | (codes == b)
    xs = np.nonzero(mask.sum(axis=0) > 0.5 * mask.sum(axis=0).max())[0]
    ys = np.nonzero(mask.sum(axis=1) > 0.5 * mask.sum(axis=1).max())[0]
    if len(xs) < cols or len(ys) < rows:
        return None, None
    x0, x1, y0, y1 = xs[0], xs[-1] + 1, ys[0], ys[-1] + 1
    cw, ch = (x1 - x0) / cols, (y1 - y0) / rows
    # Every cell's centre in its colour of the checkerboard, the top-left one's first.
    first = codes[int(y0 + ch / 2), int(x0 + cw / 2)]
    if first not in (a, b):
        return None, None
    other = b if first == a else a
    wrong = 0
    for r in range(rows):
        for c in range(cols):
            want = first if (r + c) % 2 == 0 else other
            wrong += codes[int(y0 + (r + 0.5) * ch), int(x0 + (c + 0.5) * cw)] != want
    return (float(x0), float(y0), cw, ch), wrong


def commonest(pixels):
    c32 = pixels.astype(np.int32)
    codes = (c32[:, 0] << 16) | (c32[:, 1] << 8) | c32[:, 2]
    values, counts = np.unique(codes, return_counts=True)
    mode = values[counts.argmax()]
    return np.array([(mode >> 16) & 255, (mode >> 8) & 255, mode & 255], np.int16)


class Cells:
    """One picture read in its grid: per cell its background (RGB), whether it has ink,
    and its ink's shape, scaled to SHAPE cells of a fixed grid: as a shape whatever the
    colours (shape), and as drawn (solid)."""

    def __init__(self, path, grid, cols, rows):
        pixels = load(path)
        x0, y0, cw, ch = grid
        self.bg = np.zeros((rows, cols, 3), np.int16)
        self.whole = np.zeros((rows, cols, 3), np.int16)
        self.ink = np.zeros((rows, cols), bool)
        self.shape = np.zeros((rows, cols) + SHAPE[::-1])
        self.solid = np.zeros((rows, cols) + SHAPE[::-1])
        mx, my = max(1, round(cw * 0.15)), max(1, round(ch * 0.1))
        for r in range(rows):
            top, bottom = round(y0 + r * ch), round(y0 + (r + 1) * ch)
            for c in range(cols):
                left, right = round(x0 + c * cw), round(x0 + (c + 1) * cw)
                cell = pixels[top:bottom, left:right]
                # The background is the colour most of the cell's edge shows: a box
                # line or a glyph may cover most of a small cell, never most of its edge.
                edge = np.concatenate([cell[0], cell[-1], cell[1:-1, 0], cell[1:-1, -1]])
                colour = commonest(edge)
                self.bg[r, c] = colour
                self.whole[r, c] = commonest(cell.reshape(-1, 3))
                distance = np.abs(cell - colour).sum(axis=2)
                inner = distance[my:-my, mx:-mx] >= INK_DISTANCE
                self.ink[r, c] = inner.sum() >= max(1, INK_SHARE * inner.size)
                # The shape: the pixels at least half as far from the background as the
                # glyph's own colour, whatever the two colours are.
                strongest = distance.max()
                shape = distance >= strongest / 2 if strongest >= INK_DISTANCE else distance < 0
                image = Image.fromarray(shape.astype(np.uint8) * 255)
                self.shape[r, c] = np.asarray(image.resize(SHAPE, Image.BOX)) / 255.0
                # Its ink as it is, a lighter or fainter drawing included.
                image = Image.fromarray((distance >= INK_DISTANCE).astype(np.uint8) * 255)
                self.solid[r, c] = np.asarray(image.resize(SHAPE, Image.BOX)) / 255.0


def shape_distance(a, b):
    return float(np.abs(a - b).mean())


def vga_index(rgb):
    d = np.sqrt(((VGA - np.asarray(rgb, float)) ** 2).sum(axis=1))
    i = int(d.argmin())
    return i if d[i] <= VGA_REACH else None


def colour_name(rgb, default=None):
    if default is not None and tuple(rgb) == tuple(default):
        return "default"
    i = vga_index(rgb)
    return VGA_NAMES[i] if i is not None else "#%02X%02X%02X" % tuple(int(v) for v in rgb)


# --- comparison -----------------------------------------------------------------------

def stages(run):
    return sorted(f[:-4] for f in os.listdir(run) if f[:2].isdigit() and f.endswith(".png"))


def expected(models, stage):
    path = os.path.join(models, stage + ".json")
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def size_of(run):
    with open(os.path.join(run, "size"), encoding="utf-8") as f:
        rows, cols = f.read().split()
    return int(cols), int(rows)


def background(picture):
    """Each cell's background: the colour most of its edge shows, unless that colour is
    none of its neighbours' and the colour most of the whole cell shows is theirs (a box
    line drawn thick enough in a small cell covers most of the cell's edge)."""
    bg = picture.bg.copy()
    rows, cols, _ = bg.shape
    for r in range(rows):
        for c in range(cols):
            if tuple(picture.whole[r, c]) == tuple(bg[r, c]):
                continue
            around = [tuple(picture.bg[y, x]) for y, x in ((r - 1, c), (r + 1, c), (r, c - 1), (r, c + 1))
                      if 0 <= y < rows and 0 <= x < cols]
            if tuple(bg[r, c]) not in around and tuple(picture.whole[r, c]) in around:
                bg[r, c] = picture.whole[r, c]
    return bg


def classes(bg, after):
    """Each cell's colour as compared: a VGA colour on the program's screens; on the shell's
    screen after the program, the terminal's own background (the colour most cells show)
    or not."""
    rows, cols, _ = bg.shape
    if after:
        codes = [tuple(v) for v in bg.reshape(-1, 3).tolist()]
        common = max(set(codes), key=codes.count)
        return [["default" if tuple(bg[r, c].tolist()) == common else colour_name(bg[r, c])
                 for c in range(cols)] for r in range(rows)], common
    return [[colour_name(bg[r, c]) for c in range(cols)] for r in range(rows)], None


def ranges(cells):
    """"rows 3-5: 81-120; row 12: 3-7, 9" from [(12, 3), ...] (1-based): rows one after the
    other with the same columns together."""
    by_row = {}
    for r, c in sorted(cells):
        by_row.setdefault(r, []).append(c)
    spans_of = {}
    for r, columns in by_row.items():
        spans, start = [], columns[0]
        for a, b in zip(columns, columns[1:] + [None]):
            if b != a + 1:
                spans.append(str(start) if start == a else "%d-%d" % (start, a))
                start = b
        spans_of[r] = ", ".join(spans)
    parts, rows = [], sorted(spans_of)
    i = 0
    while i < len(rows):
        j = i
        while j + 1 < len(rows) and rows[j + 1] == rows[j] + 1 and spans_of[rows[j + 1]] == spans_of[rows[i]]:
            j += 1
        which = "row %d" % rows[i] if i == j else "rows %d-%d" % (rows[i], rows[j])
        parts.append("%s: %s" % (which, spans_of[rows[i]]))
        i = j + 1
    return "; ".join(parts)


def is_letter(text):
    """A glyph whose shape is compared: anything drawn but box drawing and blocks (which
    terminals draw their own way): letters, digits, signs."""
    return bool(text.strip()) and not 0x2500 <= ord(text[0]) <= 0x259F


def contrast_ratio(a, b):
    """WCAG's contrast ratio of two colours (1 to 21)."""
    def luminance(rgb):
        c = np.asarray(rgb, float) / 255
        c = np.where(c <= 0.03928, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
        return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def model_colour(cell):
    """The VGA name of an expected cell's background (pyte's names or RRGGBB)."""
    text, fg, bg, reverse = cell
    value = fg if reverse else bg
    names = {"black": "000000", "red": "aa0000", "green": "00aa00", "brown": "aa5500",
             "blue": "0000aa", "magenta": "aa00aa", "cyan": "00aaaa", "white": "aaaaaa",
             "default": "000000"}
    value = names.get(value, value)
    return colour_name([int(value[i:i + 2], 16) for i in (0, 2, 4)])


def glyphs(model, rows, cols):
    """From the expected screen: which cells show a glyph (a character other than a space,
    its colours apart), and what each holds (character and colours)."""
    shown = np.zeros((rows, cols), bool)
    holds = {}
    if model is None:
        return None, holds
    for r in range(rows):
        for c in range(cols):
            text, fg, bg, reverse = model["cells"][r][c]
            shown[r, c] = bool(text.strip()) and fg != bg
            holds[(r, c)] = (text, fg, bg, reverse)
    return shown, holds


def unlike(picture, ref, holds, skip):
    """Cells drawn unlike every other cell that holds the same (character and colours),
    where in the reference they look like some of them."""
    groups = {}
    for cell, what in holds.items():
        if what[0].strip() and cell not in skip:
            groups.setdefault(what, []).append(cell)
    odd = []
    for cells in groups.values():
        if len(cells) < 3:
            continue
        for cell in cells:
            others = [o for o in cells if o != cell]
            if all(shape_distance(picture.solid[cell], picture.solid[o]) > LIKE_REACH for o in others) and \
                    any(shape_distance(ref.solid[cell], ref.solid[o]) <= LIKE_REACH for o in others):
                odd.append(cell)
    return odd


def letters(models):
    found = set()
    for f in sorted(os.listdir(models)):
        if f.endswith(".json"):
            with open(os.path.join(models, f), encoding="utf-8") as m:
                for row in json.load(m)["cells"]:
                    found.update(cell[0] for cell in row if is_letter(cell[0]))
    return sorted(found)


def glyph_places(models, cols=80):
    """Where the second calibration screen puts each letter: an x on its left, a blank on
    its right. Each letter is thus a right-to-left run of its own, which no terminal that
    reorders such runs can move, and which kitty (which reorders what it draws in one
    font) takes for left-to-right, as the x starts it."""
    per_row = cols // 3
    return {ch: (i // per_row, 1 + 3 * (i % per_row)) for i, ch in enumerate(letters(models))}


def glyph_screen(models, out):
    data = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J"
    for ch, (r, c) in glyph_places(models).items():
        data += "\x1b[%d;%dHx%s" % (r + 1, c, ch)
    with open(out, "wb") as f:
        f.write(data.encode("utf-8"))


def own_glyphs(run, grid, models, cols, rows):
    """Each letter's shape as the terminal draws it alone; none when the terminal shapes
    the letters itself (it then draws the forms of one letter alike: Konsole gives ICU
    the whole line, which makes every lone letter isolated)."""
    path = os.path.join(run, "glyphs.png")
    if not os.path.exists(path):
        return None
    picture = Cells(path, grid, cols, rows)
    own = {ch: picture.shape[place] for ch, place in glyph_places(models).items()
           if place[0] < rows and picture.ink[place]}
    by_letter = {}
    for ch in own:
        parts = unicodedata.decomposition(ch).split()
        if len(parts) == 2 and parts[0].startswith("<"):
            by_letter.setdefault(parts[1], []).append(ch)
    pairs = [(a, b) for forms in by_letter.values() for i, a in enumerate(forms) for b in forms[i + 1:]]
    alike = sum(shape_distance(own[a], own[b]) <= LIKE_REACH for a, b in pairs)
    return None if pairs and alike * 2 >= len(pairs) else own


def compare(run, reference, models):
    cols, rows = size_of(run)
    grid = find_grid(os.path.join(run, "calib.png"), cols, rows)
    ref_grid = find_grid(os.path.join(reference, "calib.png"), cols, rows)
    own = own_glyphs(run, grid, models, cols, rows)
    result = {"grid": grid, "stages": {}}
    for stage in stages(reference):
        name = stage.split("-", 1)[1]
        mine = os.path.join(run, stage + ".png")
        if not os.path.exists(mine):
            result["stages"][name] = {"missing": True}
            print("%s: no screenshot" % name)
            continue
        after = name == "after"
        picture = Cells(mine, grid, cols, rows)
        ref = Cells(os.path.join(reference, stage + ".png"), ref_grid, cols, rows)
        mine_c, _ = classes(background(picture), after)
        ref_c, _ = classes(background(ref), after)
        model = None if after else expected(models, stage)
        shown, holds = glyphs(model, rows, cols)
        ref_ink = ref.ink
        itself = os.path.realpath(run) == os.path.realpath(reference)
        if itself and model:
            # The reference is judged against the screen expected: each cell's colour
            # (none where the program leaves the terminal's own) and a glyph where one is.
            ref_c = [[model_colour(model["cells"][r][c]) if model["cells"][r][c][2] != "default"
                      else mine_c[r][c] for c in range(cols)] for r in range(rows)]
            ref_ink = shown
        cursor = None
        if after:
            cursor = (1, 0)  # the shell's line printed, its prompt on the next
        elif model and not model["cursor_hidden"]:
            cursor = tuple(model["cursor"])
        colour, inked, forms = [], [], []
        for r in range(rows):
            for c in range(cols):
                if (r, c) == cursor:
                    continue
                if mine_c[r][c] != ref_c[r][c]:
                    colour.append(((r + 1, c + 1), ref_c[r][c], mine_c[r][c]))
                    continue
                # A blank beside a glyph may take some of the glyph's ink, as the
                # terminal clips glyphs to their cells or not.
                if shown is not None and not shown[r, c] and (
                        (c > 0 and shown[r, c - 1]) or (c + 1 < cols and shown[r, c + 1])):
                    continue
                if picture.ink[r, c] != ref_ink[r, c]:
                    inked.append(((r + 1, c + 1), bool(ref_ink[r, c])))
                elif not itself and shown is not None and shown[r, c] and is_letter(holds[(r, c)][0]):
                    # Another form: unlike the terminal's own glyph for the letter (the
                    # calibration: its font, its size), or where the terminal reshapes
                    # the calibration too, unlike the reference's letter.
                    text = holds[(r, c)][0]
                    alone = own.get(text) if own is not None else None
                    if alone is not None:
                        far = shape_distance(picture.shape[r, c], alone) > OWN_FORM_REACH
                    else:
                        far = shape_distance(picture.shape[r, c], ref.shape[r, c]) > FORM_REACH
                    if far:
                        forms.append(((r + 1, c + 1), text))
        skip = {cell for cell, _, _ in colour} | {(r - 1, c - 1) for (r, c), _ in inked + forms}
        if cursor:
            skip.add(cursor)
        odd = [(r + 1, c + 1) for r, c in unlike(picture, ref, holds, skip)] if model and not itself else []
        entry = {"colour": colour, "ink": inked, "form": forms, "unlike": odd}
        if cursor and model and cursor[0] < rows and cursor[1] < cols:
            # The cursor is seen where its cell is not the colour the cell has under it
            # (a block), or has ink (a bar, an underline); a blinking one may be caught
            # off.
            r, c = cursor
            under = model_colour(model["cells"][r][c])
            entry["cursor"] = [colour_name(picture.bg[r, c]), under]
            contrast = contrast_ratio(picture.bg[r, c], VGA[VGA_NAMES.index(under)] if under in VGA_NAMES
                                      else picture.bg[r, c])
            entry["cursor_seen"] = bool(picture.ink[r, c] or contrast >= CURSOR_CONTRAST)
        result["stages"][name] = entry
        print("%s: %s" % (name, describe(entry)))
    with open(os.path.join(run, "cells.json"), "w", encoding="utf-8") as f:
        json.dump(result, f)
    return result


def differing(entry):
    return sum(len(entry.get(k, [])) for k in ("colour", "ink", "form", "unlike"))


def describe(entry):
    if entry.get("missing"):
        return "no screenshot"
    if not differing(entry):
        return "every cell as the reference's"
    parts = []
    if entry["colour"]:
        kinds = {}
        for cell, want, got in entry["colour"]:
            kinds.setdefault((want, got), []).append(cell)
        parts += ["%s for %s at %s" % (got, want, ranges(cells)) for (want, got), cells in kinds.items()]
    missing = [cell for cell, want in entry["ink"] if want]
    extra = [cell for cell, want in entry["ink"] if not want]
    if missing:
        parts.append("no glyph at " + ranges(missing))
    if extra:
        parts.append("ink where none is at " + ranges(extra))
    if entry["form"]:
        parts.append("another form at " + ranges([cell for cell, _ in entry["form"]]))
    if entry["unlike"]:
        parts.append("drawn unlike the same character elsewhere at " + ranges(entry["unlike"]))
    return "%d cells differ: %s" % (differing(entry), "; ".join(parts))


def main():
    args = sys.argv[1:]
    if not args:
        sys.exit(__doc__)
    verb, args = args[0], args[1:]
    if verb == "shot":
        image = grab(args[args.index("--") + 1:])
        if image is None:
            sys.exit(1)
        image.save(args[0])
    elif verb == "settle":
        out, previous, timeout = args[0], None, 15.0
        options = args[1:args.index("--")]
        while options:
            if options[0] == "--changed-from":
                previous = options[1]
            elif options[0] == "--timeout":
                timeout = float(options[1])
            options = options[2:]
        sys.exit(settle(out, previous, timeout, args[args.index("--") + 1:]))
    elif verb == "small":
        small(args[0], args[1])
    elif verb == "glyph-screen":
        glyph_screen(args[0], args[1])
    elif verb == "compare":
        compare(args[0], args[1], args[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
