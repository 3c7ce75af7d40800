#!/usr/bin/env python3
"""Writes the publisher's pictures of the appearance test: a 24-bit side
image (212 x 424), a 24-bit banner (600 x 64), a side image of the wrong
size, and an icon file with a 16 x 16 and a 32 x 32 image.

    make_pictures.py FOLDER
"""
import os
import struct
import sys


def bmp(path, width, height, colour_of):
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = colour_of(x, y)
            row += bytes((b, g, r))
        rows += row + b"\0" * (stride - len(row))
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(b"BM" + struct.pack("<IHHI", 54 + len(rows), 0, 0, 54) + header + rows)


def icon_image(size, rgb):
    pixels = bytes((rgb[2], rgb[1], rgb[0], 255)) * (size * size)
    mask = b"\0" * ((size + 31) // 32 * 4 * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + pixels + mask


def ico(path):
    images = [icon_image(16, (200, 30, 30)), icon_image(32, (30, 160, 60))]
    offset = 6 + 16 * len(images)
    out = struct.pack("<HHH", 0, 1, len(images))
    for size, image in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(path, "wb") as f:
        f.write(out + b"".join(images))


folder = sys.argv[1]
# Orange stripes on the side image, a green banner with a dark bar: easy to
# tell from the engine's own blue pictures.
bmp(os.path.join(folder, "side.bmp"), 212, 424, lambda x, y: (240, 140, 20) if (y // 32) % 2 else (250, 200, 90))
bmp(os.path.join(folder, "banner.bmp"), 600, 64, lambda x, y: (20, 90, 40) if x < 40 else (200, 240, 200))
bmp(os.path.join(folder, "small.bmp"), 100, 100, lambda x, y: (0, 0, 0))
ico(os.path.join(folder, "product.ico"))
