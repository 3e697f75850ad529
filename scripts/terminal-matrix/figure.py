#!/usr/bin/python3
"""One figure of cells from several terminals' runs, each crop under its label.

    figure.py OUT.png "LABEL|RUNDIR|STAGE|ROWS|COLUMNS" ...

ROWS and COLUMNS are 1-based cell ranges such as 9-16 and 10-40, read in the run's own
grid (its calibration picture); every crop is scaled to the same cell height.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import cells  # noqa: E402

CELL_HEIGHT = 24
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def crop(run, stage, rows, columns):
    cols, nrows = cells.size_of(run)
    x0, y0, cw, ch = cells.find_grid(os.path.join(run, "calib.png"), cols, nrows)
    (r0, r1), (c0, c1) = [tuple(int(v) for v in part.split("-")) for part in (rows, columns)]
    picture = Image.open(os.path.join(run, stage + ".png")).convert("RGB")
    box = (round(x0 + (c0 - 1) * cw), round(y0 + (r0 - 1) * ch), round(x0 + c1 * cw), round(y0 + r1 * ch))
    part = picture.crop(box)
    scale = CELL_HEIGHT / ch
    return part.resize((round(part.width * scale), round(part.height * scale)), Image.LANCZOS)


def main():
    out, crops = sys.argv[1], sys.argv[2:]
    font = ImageFont.truetype(FONT, 15)
    parts = []
    for wanted in crops:
        label, run, stage, rows, columns = wanted.split("|")
        parts.append((label, crop(run, stage, rows, columns)))
    width = max(max(p.width, round(font.getlength(label))) for label, p in parts) + 20
    height = sum(p.height + 34 for _, p in parts) + 10
    figure = Image.new("RGB", (width, height), (255, 255, 255))
    draw = ImageDraw.Draw(figure)
    y = 10
    for label, part in parts:
        draw.text((10, y), label, fill=(0, 0, 0), font=font)
        figure.paste(part, (10, y + 22))
        y += part.height + 34
    figure.quantize(64, dither=Image.Dither.NONE).save(out, optimize=True)


if __name__ == "__main__":
    main()
