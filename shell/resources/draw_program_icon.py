#!/usr/bin/env python3
"""Draws the program's icon: brimsel.svg, brimsel-<N>.png for the hicolor sizes, brimsel.ico.

The picture: a signal head with its red, amber and green lamps beside a stored file with a
serial plug, on a blue tile: the console's files over its RS-232 line. It is one list of
shapes on a 256-unit grid, written out as SVG and rasterised here with 4 x 4 (8 x 8 below
48 px) samples a pixel, so every size comes from the same drawing. Below 32 px the file's
text lines and the plug's pins are left out: they would only blur.

Only the standard library is used; the generated files are kept in the tree, so building
needs no drawing tool. Run this again after changing the drawing.
"""
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
PNG_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
ICO_SIZES = (16, 24, 32, 48, 256)
GRID = 256


def hex_colour(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


TILE_EDGE = "#1c3250"
TILE = "#2f5d8f"
HOUSING = "#17191c"
RED = "#e53935"
AMBER = "#ffb300"
GREEN = "#43a047"
PAPER = "#f7f7ef"
FOLD = "#c5ccd8"
INK = "#8a94a6"
PLUG = "#3a4a5c"
PIN = "#e0e4ea"


# Shapes: ("rect", x0, y0, x1, y1, radius, colour), ("circle", cx, cy, r, colour),
# ("poly", [(x, y), ...], colour). `detail` marks what small sizes leave out.
def shapes(detail):
    s = [
        ("rect", 12, 12, 244, 244, 46, TILE_EDGE),
        ("rect", 20, 20, 236, 236, 38, TILE),
        # The signal head and its lamps.
        ("rect", 38, 34, 118, 222, 24, HOUSING),
        ("circle", 78, 77, 22, RED),
        ("circle", 78, 128, 22, AMBER),
        ("circle", 78, 179, 22, GREEN),
        # The stored file, its corner folded.
        ("poly", [(136, 44), (198, 44), (228, 74), (228, 212), (136, 212)], PAPER),
        ("poly", [(198, 44), (198, 74), (228, 74)], FOLD),
        # The serial plug (a D-sub shell) at the file's foot.
        ("poly", [(146, 164), (218, 164), (208, 198), (156, 198)], PLUG),
    ]
    if detail:
        s += [
            ("rect", 150, 92, 212, 103, 5, INK),
            ("rect", 150, 116, 212, 127, 5, INK),
            ("rect", 150, 140, 192, 151, 5, INK),
        ]
        s += [("circle", 160 + 11 * i, 175, 3.5, PIN) for i in range(5)]
        s += [("circle", 165.5 + 11 * i, 187, 3.5, PIN) for i in range(4)]
    return s


def inside_rect(x, y, x0, y0, x1, y1, r):
    if x < x0 or x > x1 or y < y0 or y > y1:
        return False
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def inside_poly(x, y, pts):
    hit = False
    n = len(pts)
    for i in range(n):
        (ax, ay), (bx, by) = pts[i], pts[(i + 1) % n]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def bounds(shape):
    kind = shape[0]
    if kind == "rect":
        return shape[1:5]
    if kind == "circle":
        _, cx, cy, r, _ = shape
        return cx - r, cy - r, cx + r, cy + r
    xs = [p[0] for p in shape[1]]
    ys = [p[1] for p in shape[1]]
    return min(xs), min(ys), max(xs), max(ys)


def test(shape):
    kind = shape[0]
    if kind == "rect":
        _, x0, y0, x1, y1, r, _ = shape
        return lambda x, y: inside_rect(x, y, x0, y0, x1, y1, r)
    if kind == "circle":
        _, cx, cy, r, _ = shape
        return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    pts = shape[1]
    return lambda x, y: inside_poly(x, y, pts)


def rasterise(size):
    """RGBA rows, straight (not premultiplied) alpha."""
    samples = 8 if size < 48 else 4
    scale = GRID / size
    px = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]
    offsets = [(i + 0.5) / samples for i in range(samples)]
    for shape in shapes(detail=size >= 32):
        colour = hex_colour(shape[-1])
        inside = test(shape)
        bx0, by0, bx1, by1 = bounds(shape)
        for py in range(max(0, int(by0 / scale)), min(size, int(by1 / scale) + 1)):
            row = px[py]
            for pxi in range(max(0, int(bx0 / scale)), min(size, int(bx1 / scale) + 1)):
                hits = sum(1 for oy in offsets for ox in offsets
                           if inside((pxi + ox) * scale, (py + oy) * scale))
                if not hits:
                    continue
                a = hits / (samples * samples)
                r0, g0, b0, a0 = row[pxi]
                out = a + a0 * (1 - a)
                mix = [(c * a + c0 * a0 * (1 - a)) / out for c, c0 in zip(colour, (r0, g0, b0))]
                row[pxi] = (mix[0], mix[1], mix[2], out)
    return [[tuple(round(v) for v in p[:3]) + (round(p[3] * 255),) for p in row] for row in px]


def png_bytes(pixels):
    size = len(pixels)
    raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def dib_bytes(pixels):
    """A 32-bit icon bitmap: header, BGRA rows bottom-up, then an all-clear AND mask."""
    size = len(pixels)
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         size * size * 4 + mask_row * size, 0, 0, 0, 0)
    body = b"".join(bytes((b, g, r, a)) for row in reversed(pixels) for (r, g, b, a) in row)
    return header + body + b"\0" * (mask_row * size)


def ico_bytes(images):
    """Windows icon: PNG for 256 px (as Windows expects it there), bitmaps below."""
    entries, blobs = b"", b""
    offset = 6 + 16 * len(images)
    for size, pixels in images:
        blob = png_bytes(pixels) if size >= 256 else dib_bytes(pixels)
        side = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(blob), offset)
        blobs += blob
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + entries + blobs


def svg_text():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '  <title>Brimsel</title>']
    for shape in shapes(detail=True):
        kind = shape[0]
        if kind == "rect":
            _, x0, y0, x1, y1, r, c = shape
            out.append(f'  <rect x="{x0:g}" y="{y0:g}" width="{x1 - x0:g}" height="{y1 - y0:g}" '
                       f'rx="{r:g}" fill="{c}"/>')
        elif kind == "circle":
            _, cx, cy, r, c = shape
            out.append(f'  <circle cx="{cx:g}" cy="{cy:g}" r="{r:g}" fill="{c}"/>')
        else:
            pts = " ".join(f"{x:g},{y:g}" for x, y in shape[1])
            out.append(f'  <polygon points="{pts}" fill="{shape[2]}"/>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    with open(os.path.join(HERE, "brimsel.svg"), "w", encoding="utf-8") as f:
        f.write(svg_text())
    drawn = {}
    for size in PNG_SIZES:
        drawn[size] = rasterise(size)
        with open(os.path.join(HERE, f"brimsel-{size}.png"), "wb") as f:
            f.write(png_bytes(drawn[size]))
    with open(os.path.join(HERE, "brimsel.ico"), "wb") as f:
        f.write(ico_bytes([(size, drawn[size]) for size in ICO_SIZES]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
