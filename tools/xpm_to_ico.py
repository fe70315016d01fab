#!/usr/bin/env python3
"""Derives MAINICON.ico (Windows resource) from MAINICON.xpm, the drawing.

Run after editing the drawing: python3 tools/xpm_to_ico.py
The icon is one 32 x 32 image in 16 colours with a transparency mask.
"""
import pathlib
import re
import struct

here = pathlib.Path(__file__).resolve().parent.parent / "ui" / "icons"
strings = re.findall(r'"([^"]*)"', (here / "MAINICON.xpm").read_text())
width, height, ncolors, cpp = map(int, strings[0].split())
assert (width, height, cpp) == (32, 32, 1) and ncolors <= 16

palette = []  # (key, rgb or None)
for line in strings[1:1 + ncolors]:
    key, _, value = line[0], line[1:].split()[0], line[1:].split()[1]
    palette.append((key, None if value == "None" else int(value[1:], 16)))
index = {key: i for i, (key, _) in enumerate(palette)}
rows = strings[1 + ncolors:1 + ncolors + height]

colour_table = b"".join(
    struct.pack("<BBBB", rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16, 0) if rgb is not None
    else b"\0\0\0\0" for _, rgb in palette)
colour_table += b"\0\0\0\0" * (16 - len(palette))

pixels = b""
mask = b""
for row in reversed(rows):  # bitmaps are stored bottom-up
    nibbles = [index[c] for c in row]
    pixels += bytes((nibbles[x] << 4) | nibbles[x + 1] for x in range(0, width, 2))
    bits = [1 if palette[index[c]][1] is None else 0 for c in row]
    mask += bytes(sum(bit << (7 - i) for i, bit in enumerate(bits[x:x + 8]))
                  for x in range(0, width, 8))

header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 4, 0,
                     len(pixels) + len(mask), 0, 0, 16, 0)
image = header + colour_table + pixels + mask
icon = struct.pack("<HHH", 0, 1, 1)
icon += struct.pack("<BBBBHHII", width, height, 16, 0, 1, 4, len(image), 6 + 16)
(here / "MAINICON.ico").write_bytes(icon + image)
