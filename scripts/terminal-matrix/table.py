#!/usr/bin/python3
"""The comparison's table, as Markdown, from a run of terminal-matrix.sh.

    table.py RUN [SET...]    (SET: a directory name under RUN, e.g. readme-80x25; all by
                             default)
    table.py --by-size RUN   one row per terminal and settings, a column per size

For each stage, ✔ when every cell is as in xterm's screenshot (xterm's own with the
README's settings: as in the screen expected), else ✘ and how many cells differ; then the
differing cells, stage by stage.
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cells  # noqa: E402

STAGES = ["intro", "prompt", "result", "after"]
# The differing cells of one stage are cut after this many characters (cells.txt in the
# run directory has them all).
LONGEST = 240


def outcome(d):
    path = os.path.join(d, "outcome")
    if not os.path.exists(path):
        return "timed out"
    with open(path, encoding="utf-8") as f:
        return f.read().strip()


def row(d):
    path = os.path.join(d, "cells.json")
    if not os.path.exists(path):
        return ["–"] * len(STAGES), "no comparison: " + outcome(d)
    with open(path, encoding="utf-8") as f:
        result = json.load(f)["stages"]
    marks, notes = [], []
    for stage in STAGES:
        entry = result.get(stage)
        if entry is None or entry.get("missing"):
            marks.append("–")
            notes.append("%s: no screenshot" % stage)
            continue
        n = cells.differing(entry)
        marks.append("✔" if n == 0 else "✘ %d" % n)
        if n:
            text = cells.describe(entry).split(": ", 1)[1]
            notes.append("%s: %s" % (stage, text if len(text) <= LONGEST else text[:LONGEST] + " …"))
        if entry.get("cursor_seen") is False and "cursor" in entry:
            notes.append("%s: cursor hardly seen (%s on %s, or caught blinking)" % (
                stage, entry["cursor"][0], entry["cursor"][1]))
    return marks, "; ".join(notes)


NAMES = {"xterm": "xterm", "gnome-terminal": "GNOME Terminal", "xfce4-terminal": "xfce4-terminal",
         "sakura": "Sakura", "lxterminal": "LXTerminal", "konsole": "Konsole", "kitty": "kitty",
         "alacritty": "Alacritty", "mlterm": "mlterm", "urxvt": "rxvt-unicode", "st": "st",
         "qterminal": "QTerminal", "terminology": "Terminology", "foot": "foot",
         "tmux": "tmux in xterm", "tmux-vte": "tmux in GNOME Terminal", "screen": "screen in xterm",
         "screen-vte": "screen in GNOME Terminal", "xterm-latin1": "xterm in the C locale, no -u8",
         "xterm.js-canvas": "xterm.js, canvas", "xterm.js-webgl": "xterm.js, WebGL",
         "xterm.js-dom": "xterm.js, DOM"}


def by_size(run):
    sets = sorted(d for d in os.listdir(run) if os.path.isdir(os.path.join(run, d)) and "-" in d)
    sizes = sorted({d.split("-", 1)[1] for d in sets}, key=lambda z: int(z.split("x")[0]))
    print("| Terminal | Settings | " + " | ".join("%s: %s" % (z.replace("x", "×"), " ".join(STAGES)) for z in sizes)
          + " | Cells that differ |")
    print("|---|---|" + "---|" * len(sizes) + "---|")
    for settings in ("readme", "default"):
        names = set()
        for z in sizes:
            d = os.path.join(run, "%s-%s" % (settings, z))
            if os.path.isdir(d):
                names.update(n for n in os.listdir(d) if os.path.isdir(os.path.join(d, n)))
        order = list(NAMES)
        for name in sorted(names, key=lambda n: order.index(n) if n in order else len(order)):
            marks, notes = [], []
            for z in sizes:
                d = os.path.join(run, "%s-%s" % (settings, z), name)
                if not os.path.isdir(d):
                    marks.append("–")
                    continue
                m, n = row(d)
                marks.append(" ".join(m))
                if n:
                    notes.append("%s: %s" % (z.replace("x", "×"), n))
            label = "README's" if settings == "readme" else "as shipped"
            print("| %s | %s | %s | %s |" % (NAMES.get(name, name), label, " | ".join(marks), "; ".join(notes) or "–"))


def main():
    if sys.argv[1] == "--by-size":
        by_size(sys.argv[2])
        return
    run = sys.argv[1]
    sets = sys.argv[2:] or sorted(d for d in os.listdir(run) if os.path.isdir(os.path.join(run, d)))
    print("| Terminal | Set | " + " | ".join(STAGES) + " | Cells that differ |")
    print("|---|---|" + "---|" * len(STAGES) + "---|")
    for s in sets:
        for name in sorted(os.listdir(os.path.join(run, s))):
            d = os.path.join(run, s, name)
            if not os.path.isdir(d):
                continue
            marks, notes = row(d)
            print("| %s | %s | %s | %s |" % (name, s, " | ".join(marks), notes or "–"))


if __name__ == "__main__":
    main()
