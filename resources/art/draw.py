#!/usr/bin/env python3
"""Draws the program's pictures and icons into resources/images/.

Everything here is original artwork made for Cantaro Pro from simple shapes: the splash
picture (KRD95.GIF, 300 x 186), its small version for the about box (KRD95S.GIF, 276 x 63),
the trumpet beside the browse list (TRUMPET.GIF), the frame's icon (WINPYR.ICO), the close
button's icon (EXIT.ICO) and the built-in icon set (32512..32533, 32640..32646).

The GIF and ICO encoders are written out here so that the script needs nothing beyond
Python 3. Run it from anywhere; the output is committed, so the build does not need Python.
"""
import math
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "images")


class Canvas:
    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.px[y][x] = c

    def disc(self, cx, cy, r, c, r_inner=0.0):
        for y in range(int(cy - r) - 1, int(cy + r) + 2):
            for x in range(int(cx - r) - 1, int(cx + r) + 2):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                if r_inner <= d <= r:
                    self.set(x, y, c)

    def polygon(self, pts, c):
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            yc = y + 0.5
            xs = []
            for i in range(len(pts)):
                (x0, y0), (x1, y1) = pts[i], pts[(i + 1) % len(pts)]
                if (y0 <= yc < y1) or (y1 <= yc < y0):
                    xs.append(x0 + (yc - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        n = int(max(abs(x1 - x0), abs(y1 - y0))) + 1
        for i in range(n + 1):
            t = i / n
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            for dy in range(width):
                for dx in range(width):
                    self.set(int(x) + dx - width // 2, int(y) + dy - width // 2, c)


# A 5 x 7 pixel font for the few capitals the pictures use.
FONT = {
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "C": ["01111", "10000", "10000", "10000", "10000", "10000", "01111"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "G": ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "P": ["11110", "10001", "10001", "11110", "10000", "10000", "10000"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    " ": ["00000"] * 7,
}


def text(cv, x, y, s, scale, c, shadow=None):
    for ch in s:
        glyph = FONT[ch]
        for gy, row in enumerate(glyph):
            for gx, bit in enumerate(row):
                if bit == "1":
                    if shadow:
                        cv.rect(x + gx * scale + 1, y + gy * scale + 1,
                                x + (gx + 1) * scale + 1, y + (gy + 1) * scale + 1, shadow)
                    cv.rect(x + gx * scale, y + gy * scale,
                            x + (gx + 1) * scale, y + (gy + 1) * scale, c)
        x += 6 * scale
    return x


def text_width(s, scale):
    return len(s) * 6 * scale - scale


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def record(cv, cx, cy, r):
    """A vinyl record: black disc, grooves, red label, spindle hole."""
    cv.disc(cx, cy, r, (16, 16, 20))
    k = 0
    rr = r - 3
    while rr > r * 0.42:
        cv.disc(cx, cy, rr, (44, 44, 52) if k % 2 == 0 else (24, 24, 30), rr - 1)
        rr -= 3
        k += 1
    cv.disc(cx, cy, r * 0.36, (190, 30, 40))
    cv.disc(cx, cy, r * 0.36, (230, 200, 80), r * 0.33)
    cv.disc(cx, cy, max(2, r * 0.05), (250, 250, 250))
    # a highlight across the grooves
    for i in range(int(r * 0.9)):
        t = i / (r * 0.9)
        a = -0.9 + t * 0.5
        x = cx + math.cos(a) * (r * 0.45 + t * r * 0.5)
        y = cy + math.sin(a) * (r * 0.45 + t * r * 0.5)
        cv.set(int(x), int(y), (120, 120, 140))


def note(cv, x, y, h, c):
    """An eighth note: head at (x, y), stem of height h, flag."""
    cv.disc(x, y, h * 0.18, c)
    sx = int(x + h * 0.15)
    cv.rect(sx, int(y - h), sx + max(2, int(h * 0.07)), int(y), c)
    cv.polygon([(sx, y - h), (sx + h * 0.35, y - h * 0.7), (sx + h * 0.3, y - h * 0.55),
                (sx, y - h * 0.8)], c)


def splash():
    cv = Canvas(300, 186, (0, 0, 0))
    top, bottom = (18, 30, 86), (70, 24, 96)
    for y in range(186):
        c = mix(top, bottom, round(y / 185 * 24) / 24)
        cv.rect(0, y, 300, y + 1, c)
    # stage light
    for i in range(12):
        cv.disc(70, 93, 76 - i * 2, mix((40, 52, 120), (90, 90, 160), i / 11), 74 - i * 2)
    record(cv, 70, 93, 62)
    note(cv, 182, 64, 34, (250, 214, 90))
    note(cv, 206, 52, 26, (250, 190, 70))
    note(cv, 226, 70, 20, (240, 160, 60))
    x = 300 - text_width("CANTARO", 4) - 10
    text(cv, x, 100, "CANTARO", 4, (255, 236, 160), (10, 10, 30))
    text(cv, 300 - text_width("PRO", 4) - 10, 134, "PRO", 4, (255, 200, 90), (10, 10, 30))
    text(cv, 300 - text_width("SONG CATALOGUE", 1) - 14, 176 - 7, "SONG CATALOGUE", 1,
         (200, 200, 240))
    cv.rect(0, 0, 300, 2, (250, 214, 90))
    cv.rect(0, 184, 300, 186, (250, 214, 90))
    return cv


def banner():
    cv = Canvas(276, 63, (0, 0, 0))
    for x in range(276):
        c = mix((18, 30, 86), (70, 24, 96), round(x / 275 * 20) / 20)
        cv.rect(x, 0, x + 1, 63, c)
    record(cv, 32, 31, 27)
    note(cv, 76, 40, 22, (250, 214, 90))
    text(cv, 104, 16, "CANTARO PRO", 2, (255, 236, 160), (10, 10, 30))
    text(cv, 104, 40, "SONG CATALOGUE", 1, (200, 200, 240))
    return cv


def trumpet():
    grey = (192, 192, 192)
    cv = Canvas(40, 72, grey)
    gold, dark, light = (214, 168, 40), (150, 108, 20), (250, 226, 130)
    # bell at the top, flaring out
    cv.polygon([(8, 2), (32, 2), (23, 20), (17, 20)], gold)
    cv.polygon([(8, 2), (32, 2), (31, 4), (9, 4)], light)
    cv.rect(17, 20, 23, 60, gold)          # lead pipe
    cv.rect(18, 20, 19, 60, light)
    cv.rect(11, 28, 17, 52, gold)          # valve loop
    cv.rect(12, 31, 16, 49, grey)
    for i, y in enumerate((30, 37, 44)):   # three valves with caps
        cv.rect(24, y, 31, y + 5, dark)
        cv.rect(25, y - 2, 30, y, light)
    cv.rect(16, 60, 24, 63, dark)          # mouthpiece
    cv.rect(18, 63, 22, 70, gold)
    return cv


def icon_canvas():
    return Canvas(32, 32, None)


def pyramid_icon():
    cv = icon_canvas()
    cv.polygon([(16, 3), (30, 27), (16, 30)], (230, 180, 60))
    cv.polygon([(16, 3), (16, 30), (2, 27)], (170, 120, 30))
    for y in range(8, 28, 5):
        cv.line(16 - (y - 3) * 14 // 24, y, 16 + (y - 3) * 14 // 24, y, (120, 84, 20))
    note(cv, 22, 14, 9, (40, 40, 120))
    return cv


def glyph_icon(kind, hue):
    cv = icon_canvas()
    base = hue
    edge = mix(hue, (0, 0, 0), 0.45)
    if kind == "plus":
        cv.rect(13, 4, 19, 28, edge)
        cv.rect(4, 13, 28, 19, edge)
        cv.rect(14, 5, 18, 27, base)
        cv.rect(5, 14, 27, 18, base)
    elif kind == "cross":
        cv.line(6, 6, 26, 26, edge, 5)
        cv.line(26, 6, 6, 26, edge, 5)
        cv.line(6, 6, 26, 26, base, 3)
        cv.line(26, 6, 6, 26, base, 3)
    elif kind == "pencil":
        cv.polygon([(22, 3), (29, 10), (11, 28), (4, 21)], base)
        cv.polygon([(4, 21), (11, 28), (3, 30), (2, 29)], (240, 210, 160))
        cv.line(22, 3, 29, 10, edge, 2)
    elif kind == "copy":
        for off, c in ((0, (255, 255, 255)), (7, (255, 255, 230))):
            cv.rect(4 + off, 3 + off, 20 + off, 23 + off, edge)
            cv.rect(5 + off, 4 + off, 19 + off, 22 + off, c)
            for y in range(8 + off, 20 + off, 3):
                cv.rect(7 + off, y, 17 + off, y + 1, base)
    elif kind == "check":
        cv.line(4, 17, 12, 26, edge, 5)
        cv.line(12, 26, 28, 6, edge, 5)
        cv.line(4, 17, 12, 26, base, 3)
        cv.line(12, 26, 28, 6, base, 3)
    elif kind == "cancel":
        cv.disc(16, 16, 13, edge)
        cv.disc(16, 16, 11, base)
        cv.disc(16, 16, 7, (255, 255, 255))
        cv.line(9, 9, 23, 23, base, 4)
    elif kind == "printer":
        cv.rect(8, 3, 24, 13, (255, 255, 255))
        cv.rect(3, 12, 29, 24, edge)
        cv.rect(4, 13, 28, 23, base)
        cv.rect(8, 20, 24, 30, (255, 255, 255))
        cv.rect(10, 23, 22, 24, edge)
        cv.rect(10, 26, 20, 27, edge)
        cv.rect(24, 15, 27, 17, (80, 220, 80))
    elif kind == "door":
        cv.rect(6, 3, 20, 30, edge)
        cv.rect(7, 4, 19, 29, base)
        cv.rect(16, 16, 18, 18, (250, 220, 90))
        cv.polygon([(20, 13), (26, 13), (26, 9), (31, 16), (26, 23), (26, 19), (20, 19)],
                   (40, 170, 60))
    elif kind == "zoom":
        cv.disc(13, 13, 10, edge)
        cv.disc(13, 13, 8, (220, 240, 255))
        cv.line(20, 20, 29, 29, edge, 5)
        cv.rect(9, 12, 18, 14, base)
        cv.rect(12, 9, 14, 18, base)
    else:  # a plain tile
        cv.rect(4, 4, 28, 28, edge)
        cv.rect(5, 5, 27, 27, base)
        cv.disc(16, 16, 6, mix(base, (255, 255, 255), 0.6))
    return cv


# The built-in icon set; definitions name these by identifier + 1 (0x7F06 = 32517 = Add).
GLYPHS = {
    32514: "printer",  # print
    32516: "pencil",   # change
    32517: "plus",     # add
    32519: "cross",    # delete
    32520: "copy",     # copy
    32524: "door",     # exit
    32525: "zoom",     # zoom
    32530: "check",    # OK
    32531: "cancel",   # cancel
}
HUES = {"printer": (120, 120, 130), "pencil": (230, 170, 40), "plus": (40, 170, 60),
        "cross": (210, 40, 40), "copy": (60, 90, 200), "door": (150, 100, 50),
        "zoom": (60, 90, 200), "check": (40, 170, 60), "cancel": (210, 40, 40)}


def palette_of(cv):
    colours = []
    index = {}
    for row in cv.px:
        for c in row:
            if c not in index:
                index[c] = len(colours)
                colours.append(c)
    assert len(colours) <= 256, len(colours)
    return colours, index


def lzw(indices, min_size):
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    out, acc, nbits = bytearray(), 0, 0

    def emit(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    def reset():
        return {(i,): i for i in range(clear)}, eoi + 1, min_size + 1

    table, next_code, width = reset()
    emit(clear, width)
    w = ()
    for k in indices:
        wk = w + (k,)
        if wk in table:
            w = wk
            continue
        emit(table[w], width)
        if next_code < 4095:
            table[wk] = next_code
            next_code += 1
            if next_code > (1 << width) and width < 12:
                width += 1
        else:
            emit(clear, width)
            table, next_code, width = reset()
        w = (k,)
    if w:
        emit(table[w], width)
    emit(eoi, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def unlzw(data, min_size, count):
    """Decoder used only to check the encoder's output."""
    clear, eoi = 1 << min_size, (1 << min_size) + 1
    pos, acc, nbits = 0, 0, 0
    width = min_size + 1
    table = [(i,) for i in range(clear)] + [None, None]
    prev, out = None, []
    while True:
        while nbits < width:
            acc |= data[pos] << nbits
            pos += 1
            nbits += 8
        code = acc & ((1 << width) - 1)
        acc >>= width
        nbits -= width
        if code == clear:
            table = [(i,) for i in range(clear)] + [None, None]
            width, prev = min_size + 1, None
            continue
        if code == eoi:
            break
        if code < len(table):
            entry = table[code]
            if prev is not None:
                table.append(prev + (entry[0],))
        else:
            entry = prev + (prev[0],)
            table.append(entry)
        out.extend(entry)
        prev = entry
        if len(table) == (1 << width) and width < 12:
            width += 1
    assert len(out) == count
    return out


def write_gif(cv, name):
    colours, index = palette_of(cv)
    bits = max(1, (len(colours) - 1).bit_length())
    size = 1 << bits
    min_size = max(2, bits)
    pixels = [index[c] for row in cv.px for c in row]
    data = lzw(pixels, min_size)
    assert unlzw(data, min_size, len(pixels)) == pixels
    out = bytearray(b"GIF89a")
    out += struct.pack("<HHBBB", cv.w, cv.h, 0x80 | (bits - 1), 0, 0)
    for c in colours + [(0, 0, 0)] * (size - len(colours)):
        out += bytes(c)
    out += struct.pack("<BHHHHB", 0x2C, 0, 0, cv.w, cv.h, 0)
    out.append(min_size)
    for i in range(0, len(data), 255):
        chunk = data[i:i + 255]
        out.append(len(chunk))
        out += chunk
    out += b"\x00\x3b"
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(out)


def write_ico(cv, name):
    """One 32 x 32 image, 32-bit BGRA with an AND mask; None pixels are transparent."""
    w, h = cv.w, cv.h
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(h)):
        bits = 0
        row = bytearray()
        for x in range(w):
            c = cv.get(x, y)
            if c is None:
                xor += b"\x00\x00\x00\x00"
                bits = (bits << 1) | 1
            else:
                xor += bytes((c[2], c[1], c[0], 255))
                bits <<= 1
            if x % 8 == 7:
                row.append(bits)
                bits = 0
        while len(row) % 4:
            row.append(0)
        mask += row
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, len(xor) + len(mask), 0, 0,
                         0, 0)
    image = header + xor + mask
    out = struct.pack("<HHH", 0, 1, 1)
    out += struct.pack("<BBBBHHII", w, h, 0, 0, 1, 32, len(image), 6 + 16)
    out += image
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(out)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_gif(splash(), "krd95.gif")
    write_gif(banner(), "krd95s.gif")
    write_gif(trumpet(), "trumpet.gif")
    write_ico(pyramid_icon(), "winpyr.ico")
    write_ico(glyph_icon("door", HUES["door"]), "exit.ico")
    ids = list(range(32512, 32534)) + list(range(32640, 32647))
    for n in ids:
        kind = GLYPHS.get(n, "tile")
        hue = HUES.get(kind, mix((60, 90, 200), (200, 60, 140), (n % 29) / 28))
        write_ico(glyph_icon(kind, hue), f"{n}.ico")


if __name__ == "__main__":
    main()
