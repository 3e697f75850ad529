#!/usr/bin/python3
"""Bytes that paint record.py's expected screens whole, cell by cell, for experiments on
the order a terminal draws cells in.

    repaint.py MODELS OUT [--order as-sent|kitty|qterminal|override-first]

For each MODELS/NN-STAGE.json, OUT/NN-STAGE.bin paints every cell of the screen (24-bit
colours, one cursor move to a row) and puts the cursor where the model has it; the .json
is copied beside it. --order puts each row's characters in other cells, those from which
the terminal's own reordering should bring them back where the screen has them (the
colours stay in their cells):
  kitty      each run of cells kitty shapes together (neither blank nor box drawing)
             whose first letter is Arabic is sent reversed, brackets mirrored: kitty
             gives HarfBuzz each such run with the direction its first letter's script
             has
  override-first  as sent, with a LEFT-TO-RIGHT OVERRIDE after the first cell of each row
             that holds Arabic (a blank on every screen), where it changes no glyph
  qterminal  each run of cells of one colour (box drawing apart) is sent in the
             order that the Unicode bidirectional algorithm (FriBidi's, with a
             left-to-right paragraph) turns into the cells wanted, mirrored characters
             mirrored back: QTerminal draws each such run as one string, which Qt lays out
"""

import ctypes
import json
import os
import shutil
import sys


def colour(value, default):
    if value == "default":
        return default
    names = {"black": "000000", "red": "aa0000", "green": "00aa00", "brown": "aa5500",
             "blue": "0000aa", "magenta": "aa00aa", "cyan": "00aaaa", "white": "aaaaaa"}
    return names.get(value, value)


def sgr(fg, bg):
    f, b = colour(fg, "aaaaaa"), colour(bg, "000000")
    return "\x1b[38;2;%d;%d;%d;48;2;%d;%d;%dm" % tuple(
        [int(f[i:i + 2], 16) for i in (0, 2, 4)] + [int(b[i:i + 2], 16) for i in (0, 2, 4)])


def is_box(text):
    return bool(text) and 0x2500 <= ord(text[0]) <= 0x259F


def is_arabic(text):
    return bool(text) and (0x600 <= ord(text[0]) <= 0x6FF or 0xFB50 <= ord(text[0]) <= 0xFEFF)


def runs(row, same):
    """Maximal runs [start, end) of cells for which same(a, b) holds pairwise."""
    out, start = [], 0
    for i in range(1, len(row) + 1):
        if i == len(row) or not same(row[start], row[i]):
            out.append((start, i))
            start = i
    return out


def kitty_cells(row):
    """The cells to send so that kitty's reversal of each run gives the row wanted: the
    characters of each run reversed, the colours (which stay with their cells) kept."""
    sent = [list(cell) for cell in row]
    shaped = lambda cell: cell[0].strip() != "" and not is_box(cell[0])
    for start, end in runs(row, lambda a, b: shaped(a) == shaped(b)):
        cells = row[start:end]
        if not shaped(cells[0]):
            continue
        first = next((c[0] for c in cells if is_arabic(c[0]) or c[0].isalpha()), "")
        if is_arabic(first):
            # HarfBuzz mirrors what it shapes right to left: a bracket is sent mirrored.
            for i, cell in enumerate(reversed(cells)):
                sent[start + i][0] = MIRROR.get(cell[0], cell[0])
    return sent


# The characters that a right-to-left run shows mirrored (Unicode's Bidi_Mirroring_Glyph
# pairs among those the screens hold).
MIRROR = dict(zip("()[]{}<>\u00ab\u00bb", ")(][}{><\u00bb\u00ab"))


class FriBidi:
    def __init__(self):
        self.lib = ctypes.CDLL("libfribidi.so.0")

    def visual(self, text):
        """For each visual position, the logical index shown there, and whether that
        character is in a right-to-left run (FriBidi's log2vis, left-to-right paragraph)."""
        n = len(text)
        buf = (ctypes.c_uint32 * n)(*[ord(c) for c in text])
        out = (ctypes.c_uint32 * n)()
        l2v = (ctypes.c_int * n)()
        v2l = (ctypes.c_int * n)()
        levels = (ctypes.c_int8 * n)()
        base = ctypes.c_uint32(0x00000110)  # FRIBIDI_PAR_LTR
        self.lib.fribidi_log2vis(buf, n, ctypes.byref(base), out, l2v, v2l, levels)
        return [v2l[i] for i in range(n)], [levels[v2l[i]] % 2 == 1 for i in range(n)]


def qterminal_cells(row, fribidi):
    """The cells to send so that laying out each colour run gives the row wanted: the run
    as the layout shows it, mirrored characters mirrored back. Laying out is its own
    inverse here: runs reversed twice stand as they were."""
    sent = [list(cell) for cell in row]
    for start, end in runs(row, lambda a, b: a[1:] == b[1:] and is_box(a[0]) == is_box(b[0])):
        wanted = [c[0] or " " for c in row[start:end]]
        if not any(is_arabic(t) for t in wanted):
            continue
        v2l, rtl = fribidi.visual("".join(wanted))
        for v, l in enumerate(v2l):
            text = wanted[l]
            sent[start + v][0] = MIRROR.get(text, text) if rtl[v] else text
    return sent


def paint(model, order):
    data = "\x1b[?25l"
    fribidi = FriBidi() if order == "qterminal" else None
    for r, row in enumerate(model["cells"]):
        cells = {"qterminal": lambda: qterminal_cells(row, fribidi),
                 "kitty": lambda: kitty_cells(row)}.get(order, lambda: row)()
        data += "\x1b[%d;1H" % (r + 1)
        for c, (text, fg, bg, reverse) in enumerate(cells):
            if reverse:
                fg, bg = bg, fg
            data += sgr(fg, bg) + (text or " ")
            if c == 0 and order == "override-first" and any(is_arabic(cell[0]) for cell in row):
                data += "\u202d"
    y, x = model["cursor"]
    data += "\x1b[0m\x1b[%d;%dH" % (y + 1, x + 1)
    if not model["cursor_hidden"]:
        data += "\x1b[?25h"
    return data


def main():
    models, out = sys.argv[1], sys.argv[2]
    order = sys.argv[4] if len(sys.argv) > 4 and sys.argv[3] == "--order" else "as-sent"
    os.makedirs(out, exist_ok=True)
    for f in sorted(os.listdir(models)):
        if not (f[:2].isdigit() and f.endswith(".json")):
            continue
        with open(os.path.join(models, f), encoding="utf-8") as m:
            model = json.load(m)
        stage = f[:-5]
        if stage.endswith("-after"):
            data = "\x1b[0m\x1b[H\x1b[2J\x1b[?25h"
        else:
            data = paint(model, order)
        with open(os.path.join(out, stage + ".bin"), "wb") as b:
            b.write(data.encode("utf-8"))
        shutil.copy(os.path.join(models, f), os.path.join(out, f))


if __name__ == "__main__":
    main()
