#!/usr/bin/env python3
"""Reads X window dumps (xwd, true-colour ZPixmap) for the end-to-end tests.

  xwd_tool.py png DUMP OUT.png          writes the dump as a PNG
  xwd_tool.py colours DUMP X Y W H      prints how many colours the box holds
"""
import struct
import sys
import zlib


def read_dump(path):
    data = open(path, 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, _, pixmap_format, _, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    masks, ncolors = fields[14:17], fields[19]
    if pixmap_format != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit('only true-colour ZPixmap dumps are read')
    offset = header_size + 12 * ncolors
    order = '<' if byte_order == 0 else '>'
    step = bits_per_pixel // 8

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [shift(m) for m in masks]
    rows = []
    for y in range(height):
        line = data[offset + y * bytes_per_line: offset + y * bytes_per_line + width * step]
        row = bytearray()
        for x in range(width):
            chunk = line[x * step: x * step + step]
            value = struct.unpack(order + 'I', chunk + b'\0' * (4 - step) if order == '<'
                                  else b'\0' * (4 - step) + chunk)[0]
            for m, s in zip(masks, shifts):
                row.append(((value & m) >> s) & 0xFF)
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    raw = b''.join(b'\0' + r for r in rows)

    def chunk(kind, body):
        c = struct.pack('>I', len(body)) + kind + body
        return c + struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 6)) + chunk(b'IEND', b'')
    open(path, 'wb').write(png)


def main(argv):
    if len(argv) >= 3 and argv[0] == 'png':
        write_png(argv[2], *read_dump(argv[1]))
    elif len(argv) == 6 and argv[0] == 'colours':
        width, height, rows = read_dump(argv[1])
        x, y, w, h = (int(v) for v in argv[2:])
        seen = set()
        for yy in range(max(0, y), min(height, y + h)):
            for xx in range(max(0, x), min(width, x + w)):
                seen.add(rows[yy][3 * xx: 3 * xx + 3])
        print(len(seen))
    else:
        raise SystemExit(__doc__)


if __name__ == '__main__':
    main(sys.argv[1:])
