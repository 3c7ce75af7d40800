#!/usr/bin/env python3
"""Writes the publisher's pictures of the appearance test: a 24-bit side
image (212 x 424), a 24-bit banner (600 x 64), a side image of the wrong
size, an icon file with a 16 x 16 and a 32 x 32 image, and PNG forms: an
interlaced palette side image, an RGBA banner whose left end fades out, one
cut short, and a window background of orange and transparent squares (a
2-bit palette whose second entry is transparent).

    make_pictures.py FOLDER
"""
import os
import struct
import sys
import zlib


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


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png(path, width, height, colour_type, rows, palette=b"", interlace=0, depth=8, transparency=b""):
    """rows: the filtered scanlines, each with its filter byte."""
    data = b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, interlace))
    if palette:
        data += png_chunk(b"PLTE", palette)
    if transparency:
        data += png_chunk(b"tRNS", transparency)
    data += png_chunk(b"IDAT", zlib.compress(rows, 9)) + png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)
    return data


def adam7_rows(width, height, index_of):
    out = b""
    for x0, y0, dx, dy in [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]:
        xs = range(x0, width, dx)
        if xs:
            for y in range(y0, height, dy):
                out += b"\0" + bytes(index_of(x, y) for x in xs)
    return out


folder = sys.argv[1]
# Orange stripes on the side image, a green banner with a dark bar: easy to
# tell from the engine's own blue pictures.
bmp(os.path.join(folder, "side.bmp"), 212, 424, lambda x, y: (240, 140, 20) if (y // 32) % 2 else (250, 200, 90))
bmp(os.path.join(folder, "banner.bmp"), 600, 64, lambda x, y: (20, 90, 40) if x < 40 else (200, 240, 200))
bmp(os.path.join(folder, "small.bmp"), 100, 100, lambda x, y: (0, 0, 0))
ico(os.path.join(folder, "product.ico"))
# Purple and lilac diagonal stripes (palette, interlaced) and a blue banner
# whose first 200 columns fade in from the page colour.
png(os.path.join(folder, "side.png"), 212, 424, 3, adam7_rows(212, 424, lambda x, y: ((x + y) // 24) % 2),
    palette=bytes((110, 40, 150, 200, 170, 230)), interlace=1)
banner_rows = b"".join(
    b"\0" + b"".join(bytes((30, 80, 200, min(255, x * 255 // 200))) for x in range(600)) for y in range(64))
whole = png(os.path.join(folder, "banner.png"), 600, 64, 6, banner_rows)
with open(os.path.join(folder, "cut.png"), "wb") as f:
    f.write(whole[:len(whole) // 2])
# 64 x 64, 2 bits per pixel: four pixels a byte, squares of 16 pixels.
square_rows = b""
for y in range(64):
    row = bytearray(b"\0")
    for x in range(0, 64, 4):
        entry = ((x // 16) + (y // 16)) % 2
        row.append(entry * 0x55)
    square_rows += bytes(row)
png(os.path.join(folder, "background.png"), 64, 64, 3, square_rows, palette=bytes((240, 140, 20, 0, 0, 0)), depth=2,
    transparency=bytes((255, 0)))
