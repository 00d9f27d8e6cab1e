#!/usr/bin/env python3
"""Draws the wizard's pictures as Windows bitmaps in resources/:

  BrandImage.bmp   64x64, 8 bits per pixel: the product emblem beside the title;
                   its palette holds only the colours used
  CancelGlyph.bmp  36x18, 16 colours: two 18x18 images, normal and disabled
  NextGlyph.bmp    16x16, 16 colours: an arrow, drawn right of the caption

The colour of each picture's bottom-left pixel is its transparent colour (the
wizard leaves it out), so every picture keeps its outer pixels in that colour.
The emblem keeps its lowest rows clear, where the settings group overlaps it.
Run it again after changing a drawing; the bitmaps are kept in the repository.
"""
import math
import os
import struct
import sys

# The standard 16-colour palette.
VGA = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255),
    (255, 255, 255),
]
BLACK, MAROON, GREEN, OLIVE, GREY, SILVER, RED, LIME, WHITE = 0, 1, 2, 3, 8, 7, 9, 10, 15
KEY16 = OLIVE  # transparent colour of the glyphs

FACE = (240, 240, 240)   # the window face colour the emblem's edges blend into
KEY256 = (255, 0, 255)   # transparent colour of the emblem


def write_bmp(path, width, height, bits, palette, rows):
    """rows: height lists of palette indices, top row first."""
    row_bytes = ((width * bits + 31) // 32) * 4
    data = b""
    for row in reversed(rows):  # bottom-up
        if bits == 8:
            raw = bytes(row)
        else:
            raw = bytes((row[i] << 4) | (row[i + 1] if i + 1 < width else 0) for i in range(0, width, 2))
        data += raw + b"\0" * (row_bytes - len(raw))
    colours = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, len(palette), 0)
    offset = 14 + len(header) + len(colours)
    file_header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(file_header + header + colours + data)


# ---- The emblem: a blue rounded square with a white "Q" ring and a gold tail ----

def emblem_pixel(x, y):
    """Colour (r, g, b) and coverage 0..1 of the emblem at the pixel centre."""
    cx, cy, half, radius = 31.5, 29.5, 27.0, 10.0
    dx = max(abs(x - cx) - (half - radius), 0.0)
    dy = max(abs(y - cy) - (half - radius), 0.0)
    edge = radius - math.hypot(dx, dy)  # > 0 inside the square
    if edge <= -0.5:
        return None, 0.0
    cover = min(1.0, edge + 0.5)
    t = (y - (cy - half)) / (2 * half)
    colour = (int(30 + 40 * t), int(80 + 50 * t), int(200 - 40 * t))
    # a soft light in the upper left
    light = max(0.0, 1.0 - math.hypot(x - 18, y - 14) / 30.0) * 0.35
    colour = tuple(int(c + (255 - c) * light) for c in colour)
    d = math.hypot(x - cx, y - (cy - 1))
    ring = min(d - 11.5, 19.0 - d)  # > 0 inside the ring
    if ring > -0.5:
        a = min(1.0, ring + 0.5)
        colour = tuple(int(c * (1 - a) + 250 * a) for c in colour)
    # the tail: a thick gold stroke toward the lower right
    u = ((x - cx) + (y - cy)) / math.sqrt(2)
    v = abs((x - cx) - (y - cy)) / math.sqrt(2)
    tail = min(u - 9.0, 24.0 - u, 3.6 - v)
    if tail > -0.5:
        a = min(1.0, tail + 0.5)
        colour = tuple(int(c * (1 - a) + g * a) for c, g in zip(colour, (255, 190, 30)))
    return colour, cover


def quantize(colour, step):
    return tuple(min(255, int(round(c / step) * step)) for c in colour)


def draw_emblem(path):
    size = 64
    pixels = []
    for y in range(size):
        row = []
        for x in range(size):
            colour, cover = emblem_pixel(x, y)
            if cover <= 0.0 or y >= 58:
                row.append(None)
            else:
                row.append(tuple(int(c * cover + f * (1 - cover)) for c, f in zip(colour, FACE)))
        pixels.append(row)
    # a palette of at most 255 colours besides the transparent one
    step = 4
    while True:
        used = sorted({quantize(p, step) for row in pixels for p in row if p is not None})
        if len(used) <= 255:
            break
        step += 2
    palette = [KEY256] + used
    index = {c: i for i, c in enumerate(palette)}
    rows = [[0 if p is None else index[quantize(p, step)] for p in row] for row in pixels]
    assert rows[size - 1][0] == 0, "the bottom-left pixel must be transparent"
    write_bmp(path, size, size, 8, palette, rows)


# ---- The glyphs: pixel art in the 16 colours ----

def cancel_image(disabled):
    """18x18: a red disc with a white cross; the disabled one in greys."""
    n = 18
    img = [[KEY16] * n for _ in range(n)]
    c = 8.5
    for y in range(n):
        for x in range(n):
            d = math.hypot(x - c, y - c)
            if d <= 7.6:
                img[y][x] = (GREY if disabled else MAROON) if d > 6.6 else (SILVER if disabled else RED)
            # the cross
            if d <= 6.0 and (abs((x - c) - (y - c)) <= 1.0 or abs((x - c) + (y - c)) <= 1.0):
                if max(abs(x - c), abs(y - c)) <= 4.0:
                    img[y][x] = WHITE
    if disabled:
        # the embossed look: a white edge below and right of the dark rim
        for y in range(n - 1, 0, -1):
            for x in range(n - 1, 0, -1):
                if img[y][x] == KEY16 and img[y - 1][x - 1] == GREY:
                    img[y][x] = WHITE
    return img


def next_image():
    """16x16: a green arrow to the right with a dark outline."""
    n = 16
    img = [[KEY16] * n for _ in range(n)]
    inside = set()
    for y in range(n):
        for x in range(n):
            shaft = 3 <= x <= 8 and 6 <= y <= 9
            head = 8 <= x <= 13 and abs(y - 7.5) <= (13 - x) + 0.5
            if shaft or head:
                inside.add((x, y))
    for (x, y) in inside:
        border = any((x + dx, y + dy) not in inside for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        img[y][x] = GREEN if border else LIME
    # a darker outline around the arrow
    for (x, y) in list(inside):
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            p = (x + dx, y + dy)
            if p not in inside and 0 <= p[0] < n and 0 <= p[1] < n:
                img[p[1]][p[0]] = BLACK if dx > 0 or dy > 0 else GREEN
    return img


def draw_glyphs(folder):
    normal, disabled = cancel_image(False), cancel_image(True)
    strip = [normal[y] + disabled[y] for y in range(18)]
    assert strip[17][0] == KEY16
    write_bmp(os.path.join(folder, "CancelGlyph.bmp"), 36, 18, 4, VGA, strip)
    arrow = next_image()
    assert arrow[15][0] == KEY16
    write_bmp(os.path.join(folder, "NextGlyph.bmp"), 16, 16, 4, VGA, arrow)


def main(folder):
    draw_emblem(os.path.join(folder, "BrandImage.bmp"))
    draw_glyphs(folder)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "resources"))
