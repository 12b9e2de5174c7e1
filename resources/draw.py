#!/usr/bin/env python3
"""Draws the programs' bitmaps and writes them as 24-bit BMP files together with a
C++ source that carries them as named resources.

    draw.py OUT_DIR      -> OUT_DIR/<NAME>.bmp for each bitmap, OUT_DIR/bitmaps.cpp

The drawings are simple on purpose: a tick, a cross, two arrows, a calendar leaf,
a plus sign, the program's name as a logo and its first letter as the windows' icon. A two-glyph bitmap holds the normal
glyph on the left and the greyed one on the right."""
import os
import struct
import sys

WHITE, SILVER, GREY, BLACK = (255, 255, 255), (192, 192, 192), (128, 128, 128), (0, 0, 0)
GREEN, RED, NAVY, BLUE = (0, 128, 0), (200, 0, 0), (0, 0, 128), (0, 64, 192)


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [[colour] * w for _ in range(h)]

    def dot(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def rect(self, x0, y0, x1, y1, colour):  # inclusive corners
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, colour)

    def line(self, x0, y0, x1, y1, colour, width=1):
        n = max(abs(x1 - x0), abs(y1 - y0))
        for i in range(n + 1):
            x = x0 + (x1 - x0) * i // n
            y = y0 + (y1 - y0) * i // n
            self.rect(x, y, x + width - 1, y + width - 1, colour)

    def greyed(self, background):
        """A copy with every drawn pixel but white ones grey, for the disabled glyph."""
        c = Canvas(self.w, self.h, background)
        for y in range(self.h):
            for x in range(self.w):
                if self.px[y][x] not in (background, WHITE):
                    c.px[y][x] = GREY
                elif self.px[y][x] == WHITE:
                    c.px[y][x] = WHITE
        return c

    def beside(self, other):
        c = Canvas(self.w + other.w, self.h, BLACK)
        for y in range(self.h):
            c.px[y] = self.px[y] + other.px[y]
        return c

    def bmp(self):
        stride = (self.w * 3 + 3) & ~3
        rows = b""
        for y in range(self.h - 1, -1, -1):  # bottom-up
            row = b"".join(bytes((b, g, r)) for (r, g, b) in self.px[y])
            rows += row + b"\0" * (stride - len(row))
        head = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
        info = struct.pack("<IiiHHIIiiII", 40, self.w, self.h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
        return head + info + rows


def tick():
    c = Canvas(16, 16, WHITE)
    c.line(2, 8, 6, 12, GREEN, 2)
    c.line(6, 12, 13, 3, GREEN, 2)
    return c


def cross():
    c = Canvas(16, 16, WHITE)
    c.line(3, 3, 12, 12, RED, 2)
    c.line(12, 3, 3, 12, RED, 2)
    return c


def arrow(down):
    c = Canvas(16, 16, SILVER)
    for i in range(5):  # a triangle five rows high
        y = 5 + i if down else 10 - i
        c.rect(3 + i, y, 12 - i, y, BLACK)
    return c


def day():
    c = Canvas(16, 16, SILVER)
    c.rect(2, 3, 13, 14, WHITE)
    c.rect(2, 3, 13, 5, RED)
    for x in (2, 13):
        c.line(x, 3, x, 14, BLACK)
    c.line(2, 14, 13, 14, BLACK)
    for y in (8, 11):
        for x in (4, 7, 10):
            c.rect(x, y, x + 1, y + 1, NAVY)
    return c.beside(c.greyed(SILVER))


def plus():
    c = Canvas(16, 16, SILVER)
    c.rect(7, 3, 8, 12, BLACK)
    c.rect(3, 7, 12, 8, BLACK)
    return c.beside(c.greyed(SILVER))


FONT = {  # 5 x 7 capitals
    "B": ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
}


def logo():
    c = Canvas(500, 128, WHITE)
    text, scale, gap = "BRENMOOR", 8, 8
    width = len(text) * (5 * scale + gap) - gap
    x0, y0 = (500 - width) // 2, 20
    for k, ch in enumerate(text):
        for gy, row in enumerate(FONT[ch]):
            for gx, bit in enumerate(row):
                if bit == "1":
                    x = x0 + k * (5 * scale + gap) + gx * scale
                    c.rect(x, y0 + gy * scale, x + scale - 1, y0 + gy * scale + scale - 1, NAVY)
    c.rect(x0, 92, x0 + width - 1, 97, BLUE)
    return c


def icon():
    """A white capital on navy in a blue edge: what every window shows in its title bar."""
    c = Canvas(32, 32, NAVY)
    for k in range(2):
        c.rect(k, k, 31 - k, k, BLUE)
        c.rect(k, 31 - k, 31 - k, 31 - k, BLUE)
        c.rect(k, k, k, 31 - k, BLUE)
        c.rect(31 - k, k, 31 - k, 31 - k, BLUE)
    scale, x0, y0 = 3, 9, 5
    for gy, row in enumerate(FONT["B"]):
        for gx, bit in enumerate(row):
            if bit == "1":
                x, y = x0 + gx * scale, y0 + gy * scale
                c.rect(x, y, x + scale - 1, y + scale - 1, WHITE)
    return c


BITMAPS = {
    "ACTION_CHECK_BMP": tick,
    "ACTION_DELETE_BMP": cross,
    "DOWNB_BMP": lambda: arrow(True),
    "UPB_BMP": lambda: arrow(False),
    "DAY_BMP": day,
    "PLUS_BMP": plus,
    "LOGO_BMP": logo,
    "MAINICON_BMP": icon,
}


def main(out):
    os.makedirs(out, exist_ok=True)
    src = ["// Generated by resources/draw.py: the bitmaps as named resources.",
           '#include "resources/resources.h"', "", "namespace {", ""]
    table = []
    for name, draw in sorted(BITMAPS.items()):
        data = draw().bmp()
        with open(os.path.join(out, name + ".bmp"), "wb") as f:
            f.write(data)
        src.append("const unsigned char k%s[] = {" % name)
        for i in range(0, len(data), 24):
            src.append("    " + ",".join(str(b) for b in data[i:i + 24]) + ",")
        src.append("};")
        table.append('    {"%s", {reinterpret_cast<const char*>(k%s), sizeof k%s}},' % (name, name, name))
    src += ["", "}  // namespace", "", "const std::pair<std::string_view, std::string_view> kBitmapResources[] = {"]
    src += table + ["};", "const std::size_t kBitmapResourceCount = %d;" % len(table), ""]
    text = "\n".join(src)
    path = os.path.join(out, "bitmaps.cpp")
    if not os.path.exists(path) or open(path).read() != text:
        with open(path, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main(sys.argv[1])
