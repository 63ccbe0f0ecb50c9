#!/usr/bin/env python3
# Draws the installer's own pictures into resources/: the wizard's background
# (background.png) and the window icon (quil18.png). Both are plain drawings
# of a chip made here, written as PNG with the standard library only; run it
# again after changing a drawing and commit the files it writes.
#   make_pictures.py [<resources folder>]
import os
import struct
import sys
import zlib


def png(path, width, height, pixel, alpha=False):
    """Writes a PNG whose pixel(x, y) gives (r, g, b) or (r, g, b, a)."""
    channels = 4 if alpha else 3
    rows, previous = [], bytes(width * channels)
    for y in range(height):
        row = bytearray()
        for x in range(width):
            row.extend(pixel(x, y)[:channels])
        # Filter "Up": each byte less the one above it.
        rows.append(b"\x02" + bytes((a - b) & 0xFF for a, b in zip(row, previous)))
        previous = bytes(row)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


def mix(a, b, t):
    return tuple(int(round(p + (q - p) * t)) for p, q in zip(a, b))


def chip(x, y, left, top, width, height, pins, pin_length):
    """The colour of a chip drawing at (x, y), or None outside it: a dark body
    with a notch, and pins on its two long sides."""
    body = (34, 38, 46)
    if left <= x < left + width and top <= y < top + height:
        notch_r = width // 7
        cx, cy = left + width // 2, top
        if (x - cx) ** 2 + (y - cy) ** 2 < notch_r ** 2:
            return (200, 206, 214)
        dot = width // 9
        if (x - (left + width // 5)) ** 2 + (y - (top + height - width // 5)) ** 2 < dot ** 2:
            return (255, 64, 0)
        return body
    step = height / pins
    for side in (left - pin_length, left + width):
        if side <= x < side + pin_length:
            k = int((y - top) // step)
            if 0 <= k < pins and (y - top) - k * step > step * 0.3 and (y - top) - k * step < step * 0.75:
                return (176, 182, 190)
    return None


def background(x, y):
    width, band = 1200, 130
    if y < band:
        colour = mix((27, 58, 92), (47, 111, 168), x / (width - 1))
        c = chip(x, y, width - 140, 24, 64, 84, 7, 12)
        return c if c else colour
    if y < band + 4:
        return (255, 64, 0)
    return mix((236, 240, 245), (255, 255, 255), min(1.0, (y - band) / 300))


def icon(x, y):
    c = chip(x, y, 14, 6, 20, 36, 5, 6)
    return c + (255,) if c else (0, 0, 0, 0)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")
    png(os.path.join(folder, "background.png"), 1200, 900, background)
    png(os.path.join(folder, "quil18.png"), 48, 48, icon, alpha=True)


if __name__ == "__main__":
    main()
