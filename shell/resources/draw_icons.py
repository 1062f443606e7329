#!/usr/bin/env python3
"""Draws the toolbar icons (RGBA PNG, <name>-<size>.png) into this folder.

The pictures are plain pixel art made here, each one list of shapes on a 16-unit grid and
drawn anew at every size the window may need: 16 pixels at normal scaling, 24, 32 and 48
for 150 %, 200 % and 300 %. Shapes are set by the pixel's centre, never smoothed, so every
size keeps the hard pixel look and the 16 is the grid itself. Lines and frames get a pen
of the unit's width at that size; a single unit is a block.

Only the standard library is used, so it runs wherever Python 3 does; the drawn files are
kept in the tree. Run it again after changing a picture; `--check` only compares the
pictures it would draw with the files there and fails on any difference.
"""
import math
import os
import struct
import sys
import zlib

GRID = 16
SIZES = (16, 24, 32, 48)
HERE = os.path.dirname(os.path.abspath(__file__))


def half_up(v):
    return math.floor(v + 0.5)


class Canvas:
    def __init__(self, size):
        self.size = size
        self.scale = size / GRID
        self.pen = max(1, half_up(self.scale))  # the width of one unit's line
        self.px = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def _set(self, x, y, c):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.px[y][x] = c

    def _edge(self, v):
        # A grid line, in pixels.
        return half_up(v * self.scale)

    def _centres(self):
        # Every pixel with its centre on the grid.
        for y in range(self.size):
            for x in range(self.size):
                yield x, y, (x + 0.5) / self.scale, (y + 0.5) / self.scale

    def put(self, x, y, c):
        self.rect(x, y, x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        # The grid cells x0..x1, y0..y1, both ends included.
        for y in range(self._edge(y0), self._edge(y1 + 1)):
            for x in range(self._edge(x0), self._edge(x1 + 1)):
                self._set(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        left, top = self._edge(x0), self._edge(y0)
        right, bottom = self._edge(x1 + 1) - 1, self._edge(y1 + 1) - 1
        for k in range(self.pen):
            for x in range(left, right + 1):
                self._set(x, top + k, c)
                self._set(x, bottom - k, c)
            for y in range(top, bottom + 1):
                self._set(left + k, y, c)
                self._set(right - k, y, c)

    def disc(self, cx, cy, r, c):
        for x, y, gx, gy in self._centres():
            if (gx - cx) ** 2 + (gy - cy) ** 2 <= r * r:
                self._set(x, y, c)

    def ring(self, cx, cy, r0, r1, c, start=0.0, end=360.0):
        for x, y, gx, gy in self._centres():
            dx, dy = gx - cx, gy - cy
            d = math.hypot(dx, dy)
            a = math.degrees(math.atan2(-dy, dx)) % 360
            inside = start <= a <= end if start <= end else (a >= start or a <= end)
            if r0 <= d <= r1 and inside:
                self._set(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        # From the centre of cell (x0, y0) to that of (x1, y1), one pixel step at a time,
        # with a square pen.
        s = self.scale
        ax, ay = (x0 + 0.5) * s - 0.5, (y0 + 0.5) * s - 0.5
        bx, by = (x1 + 0.5) * s - 0.5, (y1 + 0.5) * s - 0.5
        steps = math.ceil(max(abs(bx - ax), abs(by - ay))) or 1
        back = (self.pen - 1) / 2
        for i in range(steps + 1):
            px = round(ax + (bx - ax) * i / steps - back)
            py = round(ay + (by - ay) * i / steps - back)
            for dy in range(self.pen):
                for dx in range(self.pen):
                    self._set(px + dx, py + dy, c)

    def tri(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts

        def side(px, py, qx, qy, rx, ry):
            return (px - rx) * (qy - ry) - (qx - rx) * (py - ry)

        for x, y, px, py in self._centres():
            d1 = side(px, py, ax, ay, bx, by)
            d2 = side(px, py, bx, by, cx, cy)
            d3 = side(px, py, cx, cy, ax, ay)
            if not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0)):
                self._set(x, y, c)

    def rows(self):
        # The PNG's filtered scan lines: filter 0 ahead of each row.
        return b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)

    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(self.rows(), 9))
        png += chunk(b"IEND", b"")
        return png


BLACK = (32, 32, 32, 255)
GREY = (128, 128, 128, 255)
LIGHT = (200, 200, 200, 255)
WHITE = (255, 255, 255, 255)
RED = (220, 30, 30, 255)
AMBER = (250, 190, 20, 255)
GREEN = (30, 170, 50, 255)
BLUE = (40, 80, 200, 255)
NAVY = (20, 40, 120, 255)
STEEL = (90, 110, 140, 255)
PAPER = (250, 250, 240, 255)


def console(c):
    # The signal console: a desk with three signal lamps and a keypad strip.
    c.rect(1, 2, 14, 13, STEEL)
    c.frame(1, 2, 14, 13, BLACK)
    c.rect(3, 4, 12, 8, BLACK)
    c.disc(5, 6.5, 1.3, RED)
    c.disc(8, 6.5, 1.3, AMBER)
    c.disc(11, 6.5, 1.3, GREEN)
    for x in (3, 6, 9, 12):
        c.rect(x, 10, x + 1, 11, LIGHT)
    c.rect(4, 14, 11, 14, GREY)


def timer(c):
    # The annual-plan timer: a clock face.
    c.disc(8, 8, 7.5, BLACK)
    c.disc(8, 8, 6.3, PAPER)
    for x, y in ((7, 2), (8, 2), (13, 7), (13, 8), (7, 13), (8, 13), (2, 7), (2, 8)):
        c.put(x, y, GREY)
    c.line(8, 8, 8, 4, BLACK)
    c.line(8, 8, 11, 10, BLUE)
    c.put(7, 7, RED)
    c.put(8, 7, RED)
    c.put(7, 8, RED)


def settings(c):
    # A gear.
    for k in range(8):
        a = math.radians(k * 45)
        cx, cy = 8 + 5.6 * math.cos(a), 8 + 5.6 * math.sin(a)
        c.disc(cx, cy, 1.6, GREY)
    c.disc(8, 8, 5.2, GREY)
    c.ring(8, 8, 4.2, 5.2, BLACK)
    c.disc(8, 8, 2.0, (0, 0, 0, 0))
    c.ring(8, 8, 2.0, 2.8, BLACK)


def refresh(c):
    # Two arrows chasing each other round a circle.
    c.ring(8, 8, 4.3, 6.0, GREEN, 20, 160)
    c.ring(8, 8, 4.3, 6.0, GREEN, 200, 340)
    c.tri(((0.5, 8.5), (6.5, 8.5), (3.5, 12.5)), GREEN)
    c.tri(((9.5, 7.5), (15.5, 7.5), (12.5, 3.5)), GREEN)


def write_program(c):
    # A chip with an arrow going into it.
    c.rect(3, 7, 12, 14, BLACK)
    c.rect(4, 8, 11, 13, (60, 60, 60, 255))
    for x in (4, 6, 8, 10):
        c.put(x + 1, 6, GREY)
        c.put(x + 1, 15, GREY)
    c.put(5, 9, LIGHT)
    c.rect(7, 0, 8, 4, BLUE)
    c.tri(((4.0, 4.0), (12.0, 4.0), (8.0, 8.0)), BLUE)


def clear(c):
    # A wastebasket: everything goes.
    c.rect(2, 2, 13, 3, GREY)
    c.rect(6, 1, 9, 1, GREY)
    c.tri(((3.0, 4.0), (13.0, 4.0), (11.5, 15.0)), LIGHT)
    c.tri(((3.0, 4.0), (4.5, 15.0), (11.5, 15.0)), LIGHT)
    for x0 in (5, 8, 10):
        c.line(x0, 6, x0, 13, GREY)
    c.line(4, 4, 5, 14, BLACK)
    c.line(12, 4, 11, 14, BLACK)
    c.line(5, 14, 11, 14, BLACK)


def add_file(c):
    # A sheet of paper with a plus.
    c.rect(2, 1, 10, 14, PAPER)
    c.frame(2, 1, 10, 14, GREY)
    for y in (4, 6, 8):
        c.line(4, y, 8, y, LIGHT)
    c.rect(8, 9, 15, 12, GREEN)
    c.rect(10, 7, 13, 14, GREEN)
    c.rect(9, 10, 14, 11, WHITE)
    c.rect(11, 8, 12, 13, WHITE)


DRAWINGS = (console, timer, settings, refresh, write_program, clear, add_file)


def stored_rows(path):
    # The scan lines of a PNG this script wrote (one IDAT), or None when it is not one.
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError:
        return None
    at, idat = 8, b""
    while at + 8 <= len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind = data[at + 4:at + 8]
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    try:
        return data[:8 + 25], zlib.decompress(idat)
    except zlib.error:
        return None


def main(argv):
    check = argv[1:] == ["--check"]
    if argv[1:] and not check:
        sys.exit("usage: draw_icons.py [--check]")
    differ = []
    for draw in DRAWINGS:
        for size in SIZES:
            c = Canvas(size)
            draw(c)
            name = "%s-%d.png" % (draw.__name__, size)
            path = os.path.join(HERE, name)
            png = c.png()
            if not check:
                with open(path, "wb") as f:
                    f.write(png)
            elif stored_rows(path) != (png[:8 + 25], c.rows()):
                # The pixels and the header, not the compressed bytes: another zlib may
                # pack the same picture differently.
                differ.append(name)
    if differ:
        sys.exit("drawn differently from the file (run draw_icons.py): " + " ".join(differ))


if __name__ == "__main__":
    main(sys.argv)
