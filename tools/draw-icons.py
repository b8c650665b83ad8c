#!/usr/bin/env python3
"""Draws the program's icon as PNG files at the hicolor theme's sizes in resources/icons/:
the logo of tools/draw-pictures.py (a rounded tile with a 'V' between two braces) drawn from
its geometry at each size, anti-aliased, so no size is a blurred copy of another. Below 32
pixels the braces are left out and the V drawn bolder, so the small icons stay legible."""
import math
import os
import struct
import zlib

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "icons")
SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SAMPLES = 4  # per axis and pixel

EDGE = (0x1B, 0x3A, 0x6B)
TOP = (0x2F, 0x5F, 0xA8)
BOTTOM = (0x26, 0x4F, 0x8F)
WHITE = (0xFF, 0xFF, 0xFF)
YELLOW = (0xF2, 0xB6, 0x32)


def segment_distance(px, py, x0, y0, x1, y1):
    dx, dy = x1 - x0, y1 - y0
    t = max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / (dx * dx + dy * dy or 1)))
    return math.hypot(px - (x0 + t * dx), py - (y0 + t * dy))


def shapes(size):
    """Strokes (segments, half width, colour) in the 64-unit square of the logo."""
    small = size < 32
    v_width = 5.0 if small else 3.2
    strokes = [([(22, 16, 32, 48), (42, 16, 32, 48)], v_width, WHITE)]
    if not small:
        for side in (-1, 1):
            bx = 32 + side * 21
            points = [(bx, 14), (bx - side * 3, 17), (bx - side * 3, 29), (bx - side * 6, 32),
                      (bx - side * 3, 35), (bx - side * 3, 47), (bx, 50)]
            segments = [points[i] + points[i + 1] for i in range(len(points) - 1)]
            strokes.append((segments, 1.6, YELLOW))
    return strokes


def colour_at(x, y, strokes):
    """The colour and opacity of the logo at (x, y), in 64-unit coordinates."""
    r = 12.0
    dx = max(r - x, 0.0, x - (64 - r))
    dy = max(r - y, 0.0, y - (64 - r))
    d = math.hypot(dx, dy)
    if d > r:
        return None
    colour = EDGE if d > r - 2 or x < 1.5 or y < 1.5 or x > 62.5 or y > 62.5 else (TOP if y < 32 else BOTTOM)
    for segments, width, stroke_colour in strokes:
        if any(segment_distance(x, y, *s) <= width for s in segments):
            colour = stroke_colour
    return colour


def render(size):
    strokes = shapes(size)
    rows = []
    scale = 64.0 / size
    for py in range(size):
        row = bytearray([0])  # PNG filter type: none
        for px in range(size):
            total = [0, 0, 0]
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = (px + (sx + 0.5) / SAMPLES) * scale
                    y = (py + (sy + 0.5) / SAMPLES) * scale
                    c = colour_at(x, y, strokes)
                    if c is not None:
                        covered += 1
                        for i in range(3):
                            total[i] += c[i]
            n = SAMPLES * SAMPLES
            if covered:
                row += bytes([total[0] // covered, total[1] // covered, total[2] // covered, 255 * covered // n])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    data = zlib.compress(b"".join(rows), 9)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b""))


if __name__ == "__main__":
    os.makedirs(HERE, exist_ok=True)
    for size in SIZES:
        write_png(os.path.join(HERE, "vorlek-%d.png" % size), size, render(size))
