#!/usr/bin/env python3
"""Draws the program icon, a lightning bolt under a cloud in a night sky, as
32-bit RGBA PNG files app/res/mainicon-<size>.png: the eight sizes the
program carries as its icon resource, and 256 pixels for the desktop's
icon theme only.

The picture is made of shapes in a unit square, sampled several times per
pixel at each size, so every size is sharp rather than a scaled copy. Small
sizes get a bolder bolt and no stars so that the bolt still reads.

Run from anywhere: python3 tools/make_icon.py
The build uses the committed PNG files; this script is only for redrawing.
"""

import math
import os
import struct
import zlib

SIZES = (16, 24, 32, 48, 64, 72, 96, 128, 256)
OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "res")

SKY_TOP = (8, 12, 40)
SKY_BOTTOM = (30, 62, 130)
RIM = (4, 6, 20)
CLOUD_TOP = (150, 160, 190)
CLOUD_BOTTOM = (72, 82, 112)
BOLT_EDGE = (255, 214, 60)
BOLT_CORE = (255, 255, 235)
GLOW = (255, 220, 90)
STAR = (220, 230, 255)

# The bolt: a zigzag from under the cloud to a point near the bottom.
BOLT = [(0.56, 0.30), (0.33, 0.62), (0.48, 0.62), (0.36, 0.95),
        (0.72, 0.50), (0.56, 0.50), (0.70, 0.30)]
# Bolder and straighter for 16 and 24 pixels.
BOLT_SMALL = [(0.52, 0.30), (0.26, 0.64), (0.46, 0.64), (0.32, 0.98),
              (0.78, 0.48), (0.58, 0.48), (0.76, 0.30)]

# At 16 pixels a bolt from shapes blurs into a blob, so it is laid out pixel
# by pixel on that grid instead ('#' edge, '@' core).
BOLT_16 = [
    "................",
    "................",
    "................",
    "................",
    "................",
    ".........###....",
    "........#@#.....",
    ".......#@#......",
    "......#@@####...",
    ".....#####@#....",
    "........#@#.....",
    ".......#@#......",
    ".......##.......",
    "......##........",
    "......#.........",
    "................",
]

# The cloud: overlapping puffs and a flat underside.
CLOUD_PUFFS = [(0.30, 0.30, 0.13), (0.47, 0.22, 0.16), (0.66, 0.25, 0.14), (0.80, 0.33, 0.10)]
CLOUD_PUFFS_SMALL = [(0.28, 0.28, 0.15), (0.50, 0.20, 0.19), (0.74, 0.28, 0.16)]
CLOUD_FLAT = (0.17, 0.90, 0.28, 0.40)  # left, right, top, bottom of the underside slab

STARS = [(0.14, 0.55, 0.018), (0.86, 0.62, 0.015), (0.20, 0.82, 0.012), (0.84, 0.86, 0.014), (0.90, 0.10, 0.012)]


def inside_polygon(x, y, poly):
    inside = False
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y):
            if x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
                inside = not inside
    return inside


def distance_to_polygon(x, y, poly):
    best = float("inf")
    n = len(poly)
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        dx, dy = x2 - x1, y2 - y1
        t = max(0.0, min(1.0, ((x - x1) * dx + (y - y1) * dy) / (dx * dx + dy * dy)))
        best = min(best, math.hypot(x - (x1 + t * dx), y - (y1 + t * dy)))
    return best


def inside_rounded_square(x, y, radius, inset=0.0):
    lo, hi = inset + radius, 1 - inset - radius
    cx = min(max(x, lo), hi)
    cy = min(max(y, lo), hi)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def inside_cloud(x, y, puffs):
    left, right, top, bottom = CLOUD_FLAT
    if left <= x <= right and top <= y <= bottom:
        return True
    return any((x - cx) ** 2 + (y - cy) ** 2 <= r * r for cx, cy, r in puffs)


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def over(dst, src, alpha):
    """Source colour with `alpha` over an opaque destination colour."""
    return tuple(dst[i] + (src[i] - dst[i]) * alpha for i in range(3))


def sample(x, y, size):
    """Colour and coverage (0 or 1) of one point of the icon."""
    small = size <= 24
    pixel = 1.0 / size
    radius = 0.12 if small else 0.16
    if not inside_rounded_square(x, y, radius):
        return (0, 0, 0), 0.0
    # A dark rim keeps the edge visible on a dark background too.
    rim = max(pixel, 0.02)
    if not inside_rounded_square(x, y, radius - rim, rim):
        return RIM, 1.0

    colour = mix(SKY_TOP, SKY_BOTTOM, y)
    if not small:
        for sx, sy, sr in STARS:
            r = max(sr, 0.6 * pixel)
            if (x - sx) ** 2 + (y - sy) ** 2 <= r * r:
                colour = STAR

    if size == 16:
        mark = BOLT_16[min(15, int(y * 16))][min(15, int(x * 16))]
        if mark != ".":
            colour = BOLT_CORE if mark == "@" else BOLT_EDGE
        return with_cloud(colour, x, y, small), 1.0

    bolt = BOLT_SMALL if small else BOLT
    in_bolt = inside_polygon(x, y, bolt)
    if in_bolt:
        # White core, yellow towards the edges.
        edge = distance_to_polygon(x, y, bolt)
        colour = mix(BOLT_EDGE, BOLT_CORE, min(1.0, edge / (0.035 if not small else 0.06)))
    else:
        # A halo, narrower when pixels are few so the bolt's edge stays sharp.
        glow_reach = 0.10 if size > 32 else 0.06
        d = distance_to_polygon(x, y, bolt)
        if d < glow_reach:
            colour = over(colour, GLOW, (0.55 if size > 32 else 0.4) * (1 - d / glow_reach) ** 2)

    return with_cloud(colour, x, y, small), 1.0


def with_cloud(colour, x, y, small):
    puffs = CLOUD_PUFFS_SMALL if small else CLOUD_PUFFS
    if inside_cloud(x, y, puffs):
        colour = mix(CLOUD_TOP, CLOUD_BOTTOM, min(1.0, max(0.0, (y - 0.06) / 0.34)))
        # A lit underside where the bolt leaves the cloud.
        if not small:
            d = math.hypot(x - 0.62, y - 0.40)
            if d < 0.16:
                colour = over(colour, (230, 225, 200), 0.6 * (1 - d / 0.16))
    return colour


def render(size):
    samples = 8 if size <= 32 else 4
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) / size
                    y = (py + (sy + 0.5) / samples) / size
                    colour, coverage = sample(x, y, size)
                    r += colour[0] * coverage
                    g += colour[1] * coverage
                    b += colour[2] * coverage
                    a += coverage
            n = samples * samples
            if a > 0:
                row += bytes((round(r / a), round(g / a), round(b / a), round(255 * a / n)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for size in SIZES:
        path = os.path.join(OUT_DIR, "mainicon-%d.png" % size)
        with open(path, "wb") as f:
            f.write(png(size, size, render(size)))
        print(os.path.normpath(path))


if __name__ == "__main__":
    main()
