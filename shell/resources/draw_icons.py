#!/usr/bin/env python3
"""Draws the toolbar icons (16 x 16, RGBA PNG) into this folder.

The pictures are plain pixel art made here; run the script again after changing one.
Only the standard library is used, so it runs wherever Python 3 does.
"""
import math
import os
import struct
import zlib

SIZE = 16
HERE = os.path.dirname(os.path.abspath(__file__))


class Canvas:
    def __init__(self):
        self.px = [[(0, 0, 0, 0)] * SIZE for _ in range(SIZE)]

    def put(self, x, y, c):
        if 0 <= x < SIZE and 0 <= y < SIZE:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def disc(self, cx, cy, r, c):
        for y in range(SIZE):
            for x in range(SIZE):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.put(x, y, c)

    def ring(self, cx, cy, r0, r1, c, start=0.0, end=360.0):
        for y in range(SIZE):
            for x in range(SIZE):
                dx, dy = x + 0.5 - cx, y + 0.5 - cy
                d = math.hypot(dx, dy)
                a = math.degrees(math.atan2(-dy, dx)) % 360
                inside = start <= a <= end if start <= end else (a >= start or a <= end)
                if r0 <= d <= r1 and inside:
                    self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        steps = max(abs(x1 - x0), abs(y1 - y0)) or 1
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), c)

    def tri(self, pts, c):
        (ax, ay), (bx, by), (cx, cy) = pts

        def side(px, py, qx, qy, rx, ry):
            return (px - rx) * (qy - ry) - (qx - rx) * (py - ry)

        for y in range(SIZE):
            for x in range(SIZE):
                px, py = x + 0.5, y + 0.5
                d1 = side(px, py, ax, ay, bx, by)
                d2 = side(px, py, bx, by, cx, cy)
                d3 = side(px, py, cx, cy, ax, ay)
                if not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0)):
                    self.put(x, y, c)

    def save(self, name):
        raw = b"".join(b"\0" + b"".join(bytes(p) for p in row) for row in self.px)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        png = b"\x89PNG\r\n\x1a\n"
        png += chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0))
        png += chunk(b"IDAT", zlib.compress(raw, 9))
        png += chunk(b"IEND", b"")
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(png)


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


def console():
    # The signal console: a desk with three signal lamps and a keypad strip.
    c = Canvas()
    c.rect(1, 2, 14, 13, STEEL)
    c.frame(1, 2, 14, 13, BLACK)
    c.rect(3, 4, 12, 8, BLACK)
    c.disc(5, 6.5, 1.3, RED)
    c.disc(8, 6.5, 1.3, AMBER)
    c.disc(11, 6.5, 1.3, GREEN)
    for x in (3, 6, 9, 12):
        c.rect(x, 10, x + 1, 11, LIGHT)
    c.rect(4, 14, 11, 14, GREY)
    c.save("console.png")


def timer():
    # The annual-plan timer: a clock face.
    c = Canvas()
    c.disc(8, 8, 7.5, BLACK)
    c.disc(8, 8, 6.3, PAPER)
    for x, y in ((7, 2), (8, 2), (13, 7), (13, 8), (7, 13), (8, 13), (2, 7), (2, 8)):
        c.put(x, y, GREY)
    c.line(8, 8, 8, 4, BLACK)
    c.line(8, 8, 11, 10, BLUE)
    c.put(7, 7, RED)
    c.put(8, 7, RED)
    c.put(7, 8, RED)
    c.save("timer.png")


def settings():
    # A gear.
    c = Canvas()
    for k in range(8):
        a = math.radians(k * 45)
        cx, cy = 8 + 5.6 * math.cos(a), 8 + 5.6 * math.sin(a)
        c.disc(cx, cy, 1.6, GREY)
    c.disc(8, 8, 5.2, GREY)
    c.ring(8, 8, 4.2, 5.2, BLACK)
    c.disc(8, 8, 2.0, (0, 0, 0, 0))
    c.ring(8, 8, 2.0, 2.8, BLACK)
    c.save("settings.png")


def refresh():
    # Two arrows chasing each other round a circle.
    c = Canvas()
    c.ring(8, 8, 4.3, 6.0, GREEN, 20, 160)
    c.ring(8, 8, 4.3, 6.0, GREEN, 200, 340)
    c.tri(((0.5, 8.5), (6.5, 8.5), (3.5, 12.5)), GREEN)
    c.tri(((9.5, 7.5), (15.5, 7.5), (12.5, 3.5)), GREEN)
    c.save("refresh.png")


def write_program():
    # A chip with an arrow going into it.
    c = Canvas()
    c.rect(3, 7, 12, 14, BLACK)
    c.rect(4, 8, 11, 13, (60, 60, 60, 255))
    for x in (4, 6, 8, 10):
        c.put(x + 1, 6, GREY)
        c.put(x + 1, 15, GREY)
    c.put(5, 9, LIGHT)
    c.rect(7, 0, 8, 4, BLUE)
    c.tri(((4.0, 4.0), (12.0, 4.0), (8.0, 8.0)), BLUE)
    c.save("write_program.png")


def clear():
    # A wastebasket: everything goes.
    c = Canvas()
    c.rect(2, 2, 13, 3, GREY)
    c.rect(6, 1, 9, 1, GREY)
    c.tri(((3.0, 4.0), (13.0, 4.0), (11.5, 15.0)), LIGHT)
    c.tri(((3.0, 4.0), (4.5, 15.0), (11.5, 15.0)), LIGHT)
    for x0 in (5, 8, 10):
        c.line(x0, 6, x0, 13, GREY)
    c.line(4, 4, 5, 14, BLACK)
    c.line(12, 4, 11, 14, BLACK)
    c.line(5, 14, 11, 14, BLACK)
    c.save("clear.png")


def add_file():
    # A sheet of paper with a plus.
    c = Canvas()
    c.rect(2, 1, 10, 14, PAPER)
    c.frame(2, 1, 10, 14, GREY)
    for y in (4, 6, 8):
        c.line(4, y, 8, y, LIGHT)
    c.rect(8, 9, 15, 12, GREEN)
    c.rect(10, 7, 13, 14, GREEN)
    c.rect(9, 10, 14, 11, WHITE)
    c.rect(11, 8, 12, 13, WHITE)
    c.save("add_file.png")


if __name__ == "__main__":
    for draw in (console, timer, settings, refresh, write_program, clear, add_file):
        draw()
