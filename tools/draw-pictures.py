#!/usr/bin/env python3
"""Draws the update check's and the about box's pictures as XPM files in resources/:
the new-version tool (16x16, normal and disabled) and the about box's logo (64x64)."""
import math
import os

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")


def write_xpm(name, pixels, palette):
    """pixels: rows of palette keys; palette: key -> colour text ("None" for transparent)."""
    height, width = len(pixels), len(pixels[0])
    lines = ["/* XPM */", "static const char* const %s_xpm[] = {" % name,
             '"%d %d %d 1",' % (width, height, len(palette))]
    for key, colour in palette.items():
        lines.append('"%s c %s",' % (key, colour))
    for i, row in enumerate(pixels):
        lines.append('"%s"%s' % ("".join(row), "," if i + 1 < height else ""))
    lines.append("};")
    with open(os.path.join(HERE, name + ".xpm"), "w") as out:
        out.write("\n".join(lines) + "\n")


def new_version(disabled):
    """A round badge with an upward arrow: a newer release is waiting."""
    size = 16
    rows = [[" "] * size for _ in range(size)]
    c = (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            d = math.hypot(x - c, y - c)
            if d <= 7.4:
                rows[y][x] = "o" if d > 6.2 else "g"
    # Arrow: a triangle head over a shaft.
    for y in range(3, 8):
        half = y - 3
        for x in range(int(c - half + 0.5), int(c + half + 0.5) + 1):
            rows[y][x] = "w"
    for y in range(8, 13):
        for x in (6, 7, 8, 9):
            rows[y][x] = "w"
    if disabled:
        palette = {" ": "None", "o": "#7A7A7A", "g": "#B4B4B4", "w": "#E8E8E8"}
    else:
        palette = {" ": "None", "o": "#1E7A32", "g": "#36B24E", "w": "#FFFFFF"}
    return rows, palette


def logo():
    """A rounded tile with a 'V' between two braces: Java source coming back from bytes."""
    size = 64
    rows = [[" "] * size for _ in range(size)]
    r = 12
    for y in range(size):
        for x in range(size):
            dx = max(r - x, 0, x - (size - 1 - r))
            dy = max(r - y, 0, y - (size - 1 - r))
            d = math.hypot(dx, dy)
            if d <= r:
                rows[y][x] = "e" if d > r - 2 else ("b" if y < 32 else "d")

    def stroke(x0, y0, x1, y1, width, key):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 4) + 1
        for i in range(steps + 1):
            t = i / steps
            px, py = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for y in range(int(py - width), int(py + width) + 2):
                for x in range(int(px - width), int(px + width) + 2):
                    if 0 <= x < size and 0 <= y < size and math.hypot(x - px, y - py) <= width:
                        rows[y][x] = key

    # The V.
    stroke(22, 16, 32, 48, 3.2, "w")
    stroke(42, 16, 32, 48, 3.2, "w")
    # Braces on both sides.
    for side in (-1, 1):
        bx = 32 + side * 21
        stroke(bx, 14, bx - side * 3, 17, 1.4, "y")
        stroke(bx - side * 3, 17, bx - side * 3, 29, 1.4, "y")
        stroke(bx - side * 3, 29, bx - side * 6, 32, 1.4, "y")
        stroke(bx - side * 6, 32, bx - side * 3, 35, 1.4, "y")
        stroke(bx - side * 3, 35, bx - side * 3, 47, 1.4, "y")
        stroke(bx - side * 3, 47, bx, 50, 1.4, "y")
    palette = {" ": "None", "e": "#1B3A6B", "b": "#2F5FA8", "d": "#264F8F", "w": "#FFFFFF", "y": "#F2B632"}
    return rows, palette


if __name__ == "__main__":
    write_xpm("newversion16", *new_version(False))
    write_xpm("newversion16_disabled", *new_version(True))
    write_xpm("vorlek64", *logo())
