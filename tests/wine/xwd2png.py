#!/usr/bin/env python3
"""Converts the XWD screen file of Xvfb (-fbdir) to a PNG, for screenshots
of end-to-end tests. Handles the 32-bit true-colour screens that Xvfb writes.

usage: xwd2png.py SCREEN_FILE OUT.png
"""
import struct
import sys
import zlib


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    data = open(sys.argv[1], "rb").read()
    h = struct.unpack(">25I", data[:100])
    header_size, width, height = h[0], h[4], h[5]
    byte_order, bits_per_pixel, bytes_per_line = h[7], h[11], h[12]
    masks = (h[14], h[15], h[16])
    ncolors = h[19]
    if bits_per_pixel != 32:
        sys.exit("xwd2png: only 32 bits per pixel are supported, not %d" % bits_per_pixel)
    pixels = header_size + ncolors * 12
    endian = "<" if byte_order == 0 else ">"
    shifts = [shift_of(m) for m in masks]
    rows = []
    for y in range(height):
        start = pixels + y * bytes_per_line
        values = struct.unpack_from("%s%dI" % (endian, width), data, start)
        row = bytearray(b"\x00")
        for v in values:
            row += bytes(((v & m) >> s) & 0xFF for m, s in zip(masks, shifts))
        rows.append(bytes(row))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    png = (b"\x89PNG\r\n\x1a\n" +
           chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) +
           chunk(b"IEND", b""))
    with open(sys.argv[2], "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
