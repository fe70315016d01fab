#!/usr/bin/env python3
"""Checks the pixels of a screenshot (PNG) of a window of the Windows build.

Usage: check-pixels.py painted|labels PNG
  painted  the window has drawn itself: more than two colours show.
  labels   the main window's five labels are drawn in their places, the four
           links blue and the other dark, and each whole: no ink in the last
           columns, where a label cut by the window's edge would end. Prints
           where each label's text lies.
Exits with 0 when the check passes, 1 when it does not. scripts/test-windows-app.sh
shoots again until it passes, since a window under load draws late.
"""
import subprocess
import sys

mode, path = sys.argv[1:3]
ppm = subprocess.run(["pngtopnm", path], capture_output=True, check=True).stdout
header = ppm.split(b"\n", 3)
width, height = map(int, header[1].split())
pixels = header[3]


def rgb(x, y):
    i = 3 * (y * width + x)
    return pixels[i], pixels[i + 1], pixels[i + 2]


if mode == "painted":
    sys.exit(0 if len({pixels[i:i + 3] for i in range(0, len(pixels), 3)}) > 2 else 1)


def blue(p):
    return p[2] > 150 and p[2] > p[0] + 60 and p[2] > p[1] + 60


def dark(p):
    return max(p) < 110


# Each label's name, the left and top of its text in the window, its ink.
labels = [("Label1", 64, 16, blue), ("Label3", 8, 40, blue), ("Label5", 136, 72, dark),
          ("Label2", 8, 96, blue), ("Label4", 8, 120, blue)]
ok = True
for name, left, top, ink in labels:
    columns = [x for x in range(left, width) for y in range(top, top + 13) if ink(rgb(x, y))]
    if not columns:
        print(f"{name}: no text drawn")
        ok = False
    elif max(columns) >= width - 4:
        print(f"{name}: the text reaches the window's edge (column {max(columns)})")
        ok = False
    else:
        print(f"{name}: text from column {min(columns)} to {max(columns)} of {width}")
sys.exit(0 if ok else 1)
