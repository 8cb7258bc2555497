#!/usr/bin/env python3
"""Writes an X window dump (xwd of a TrueColor 24/32-bit screen, as Xvfb gives) as a PNG, cut
to its top-left W x H when those are given: xwd2png.py DUMP PNG [W H]."""
import struct
import sys
import zlib


def shift_of(mask):
    s = 0
    while mask and not mask & 1:
        mask >>= 1
        s += 1
    return s


def main(src, dst, cut_w=None, cut_h=None):
    b = open(src, 'rb').read()
    f = struct.unpack('>25I', b[:100])
    header, version, fmt, width, height = f[0], f[1], f[2], f[4], f[5]
    order, bpp, stride = f[7], f[11], f[12]
    rmask, gmask, bmask, colors = f[14], f[15], f[16], f[19]
    if version != 7 or fmt != 2 or bpp not in (24, 32):
        sys.exit('xwd2png: unsupported dump')
    if cut_w:
        width, height = min(width, int(cut_w)), min(height, int(cut_h))
    start = header + colors * 12
    step = bpp // 8
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        line = b[start + y * stride:start + y * stride + width * step]
        for x in range(width):
            px = line[x * step:(x + 1) * step]
            v = int.from_bytes(px, 'little' if order == 0 else 'big')
            rows += bytes(((v & m) >> shift_of(m)) for m in (rmask, gmask, bmask))

    def chunk(kind, data):
        c = kind + data
        return struct.pack('>I', len(data)) + c + struct.pack('>I', zlib.crc32(c) & 0xffffffff)

    png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(bytes(rows), 9)) + chunk(b'IEND', b'')
    open(dst, 'wb').write(png)


if __name__ == '__main__':
    main(*sys.argv[1:5])
