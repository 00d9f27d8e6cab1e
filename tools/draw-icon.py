#!/usr/bin/env python3
"""Draws the installer's icon (32x32 and 16x16, 32-bit colour) as resources/VQSetup.ico.

The emblem: a blue rounded square with a white "Q" ring and a gold tail.
Run it again after changing the drawing; the .ico is kept in the repository.
"""
import math
import struct
import sys


def pixel(size, x, y):
    s = size
    cx = cy = (s - 1) / 2.0
    # rounded square background
    r = s * 0.18
    dx = max(abs(x - cx) - (s / 2.0 - r), 0)
    dy = max(abs(y - cy) - (s / 2.0 - r), 0)
    if math.hypot(dx, dy) > r:
        return (0, 0, 0, 0)
    bg = (40 + int(60 * y / s), 70 + int(50 * y / s), 170 + int(60 * y / s), 255)
    d = math.hypot(x - cx, y - cy)
    ring_out, ring_in = s * 0.36, s * 0.24
    if ring_in <= d <= ring_out:
        return (250, 250, 255, 255)
    # tail of the Q: a thick stroke toward the lower right
    t = ((x - cx) + (y - cy)) / math.sqrt(2)
    n = abs((x - cx) - (y - cy)) / math.sqrt(2)
    if s * 0.18 <= t <= s * 0.48 and n <= s * 0.07:
        return (255, 196, 40, 255)
    return bg


def bitmap(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        row = b""
        for x in range(size):
            r, g, b, a = pixel(size, x, y)
            row += bytes((b, g, r, a))
        rows.append(row)
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    andmask = b"\0" * (mask_row * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(andmask), 0, 0, 0, 0)
    return header + xor + andmask


def main(out):
    sizes = [32, 16]
    images = [bitmap(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/VQSetup.ico")
