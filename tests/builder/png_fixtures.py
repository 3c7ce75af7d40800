#!/usr/bin/env python3
"""Writes the PNG fixtures of png_image_test into a folder.

Every good picture comes with the pixels a reader must find (<name>.rgba:
8-bit red, green, blue, alpha, rows from the top), computed here from the
samples before they are packed, filtered and compressed, so the test checks
the decoder against an independent encoder (Python's zlib). manifest.txt
lists each file with "ok" or with a piece of the error it must give.

  png_fixtures.py OUTPUT_FOLDER
"""
import os
import struct
import sys
import zlib

ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def to8(sample, depth):
    if depth == 16:
        return (sample * 255 + 32767) // 65535
    if depth == 8:
        return sample
    return sample * 255 // ((1 << depth) - 1)


def sample_at(x, y, c, depth):
    """Samples that reach every value of the depth, smooth runs (which the
    row filters predict well) beside scattered values (which they do not)."""
    top = (1 << depth) - 1
    if (x // 4 + y) % 2:
        return (x * 7 + y * 13 + c * 5) % (top + 1)
    h = (x * 73856093) ^ (y * 19349663) ^ (c * 83492791)
    h = (h ^ (h >> 13)) * 0x5BD1E995 & 0xFFFFFFFF
    return (h >> 8) % (top + 1)


def pack_row(samples, depth):
    if depth == 8:
        return bytes(samples)
    if depth == 16:
        return b"".join(struct.pack(">H", s) for s in samples)
    out, acc, bits = bytearray(), 0, 0
    for s in samples:
        acc = (acc << depth) | s
        bits += depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filter_rows(rows, pixel_bytes, first_filter):
    out, prior = bytearray(), bytes(len(rows[0])) if rows else b""
    for i, row in enumerate(rows):
        kind = (first_filter + i) % 5
        out.append(kind)
        for j, value in enumerate(row):
            a = row[j - pixel_bytes] if j >= pixel_bytes else 0
            b = prior[j]
            c = prior[j - pixel_bytes] if j >= pixel_bytes else 0
            predicted = [0, a, b, (a + b) // 2, paeth(a, b, c)][kind]
            out.append((value - predicted) & 0xFF)
        prior = row
    return bytes(out)


def make(width, height, colour, depth, interlace=0, key=False, palette_alpha=False, clear=None, level=9,
         strategy=zlib.Z_DEFAULT_STRATEGY, first_filter=0):
    channels = CHANNELS[colour]
    palette = []
    if colour == 3:
        palette = [((i * 37) % 256, (i * 91) % 256, (255 - i * 11) % 256) for i in range(1 << depth)]
    alphas = [(i * 53) % 256 for i in range(len(palette))] if palette_alpha else []
    if clear is not None:  # one fully transparent entry, the others opaque
        alphas = [255] * clear + [0]

    def samples(x, y):
        return [sample_at(x, y, c, depth) for c in range(channels)]

    if key:  # the colour of pixel (1, 1) is the transparent one
        key = samples(1, 1)

    def rgba(x, y):
        s = samples(x, y)
        if colour == 3:
            r, g, b = palette[s[0]]
            return (r, g, b, alphas[s[0]] if s[0] < len(alphas) else 255)
        if colour in (0, 4):
            g = to8(s[0], depth)
            a = to8(s[1], depth) if colour == 4 else 255
            if key and colour == 0 and s[0] == key[0]:
                a = 0
            return (g, g, g, a)
        r, g, b = (to8(v, depth) for v in s[:3])
        a = to8(s[3], depth) if colour == 6 else 255
        if key and colour == 2 and tuple(s[:3]) == tuple(key):
            a = 0
        return (r, g, b, a)

    bits = channels * depth
    pixel_bytes = max(1, bits // 8)
    passes = ADAM7 if interlace else [(0, 0, 1, 1)]
    raw = bytearray()
    for x0, y0, dx, dy in passes:
        xs, ys = range(x0, width, dx), range(y0, height, dy)
        if not xs or not ys:
            continue
        rows = [pack_row([v for x in xs for v in samples(x, y)], depth) for y in ys]
        raw += filter_rows(rows, pixel_bytes, first_filter)
    compressor = zlib.compressobj(level, zlib.DEFLATED, 15, 9, strategy)
    data = compressor.compress(bytes(raw)) + compressor.flush()
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour, 0, 0, interlace))
    png += chunk(b"gAMA", struct.pack(">I", 45455))
    if palette:
        png += chunk(b"PLTE", b"".join(bytes(p) for p in palette))
    if alphas:
        png += chunk(b"tRNS", bytes(alphas))
    if key:
        png += chunk(b"tRNS", b"".join(struct.pack(">H", k) for k in key))
    # The data in two chunks, as writers that stream it do.
    half = len(data) // 2
    png += chunk(b"IDAT", data[:half]) + chunk(b"IDAT", data[half:]) + chunk(b"IEND", b"")
    expected = b"".join(bytes(rgba(x, y)) for y in range(height) for x in range(width))
    return png, expected


GOOD = {
    "grey1": dict(width=13, height=5, colour=0, depth=1),
    "grey2": dict(width=11, height=6, colour=0, depth=2),
    "grey4": dict(width=9, height=7, colour=0, depth=4, key=True),
    "grey8": dict(width=17, height=9, colour=0, depth=8),
    "grey16": dict(width=6, height=5, colour=0, depth=16),
    "rgb8": dict(width=212, height=24, colour=2, depth=8),
    "rgb8-key": dict(width=20, height=8, colour=2, depth=8, key=True),
    "rgb16-key": dict(width=6, height=4, colour=2, depth=16, key=True),
    "rgb16": dict(width=10, height=6, colour=2, depth=16),
    "palette1": dict(width=19, height=3, colour=3, depth=1),
    "palette4-alpha": dict(width=15, height=9, colour=3, depth=4, palette_alpha=True),
    "palette8": dict(width=33, height=12, colour=3, depth=8),
    "palette2-clear": dict(width=10, height=5, colour=3, depth=2, clear=1),
    "grey-alpha8": dict(width=8, height=8, colour=4, depth=8),
    "grey-alpha16": dict(width=7, height=3, colour=4, depth=16),
    "rgba8": dict(width=64, height=64, colour=6, depth=8),
    "rgba16": dict(width=5, height=9, colour=6, depth=16),
    "interlaced-rgb8": dict(width=37, height=23, colour=2, depth=8, interlace=1),
    "interlaced-palette2": dict(width=3, height=2, colour=3, depth=2, interlace=1),
    "interlaced-rgba16": dict(width=9, height=10, colour=6, depth=16, interlace=1, first_filter=3),
    "stored-blocks": dict(width=40, height=10, colour=2, depth=8, level=0),
    "fixed-codes": dict(width=40, height=10, colour=2, depth=8, strategy=zlib.Z_FIXED),
    "codes-only": dict(width=30, height=9, colour=6, depth=8, strategy=zlib.Z_HUFFMAN_ONLY),
    "runs": dict(width=600, height=16, colour=2, depth=8, strategy=zlib.Z_RLE, first_filter=2),
    "side-image": dict(width=212, height=424, colour=4, depth=8, first_filter=1),
}


def damaged(good):
    """Broken variants of one good RGB file, each with the error it must give."""
    signature, rest = good[:8], good[8:]
    chunks, pos = [], 0
    while pos < len(rest):
        (n,) = struct.unpack(">I", rest[pos:pos + 4])
        chunks.append((rest[pos + 4:pos + 8], rest[pos + 8:pos + 8 + n]))
        pos += 12 + n
    kinds = [k for k, _ in chunks]
    ihdr = chunks[0][1]
    idat = b"".join(body for kind, body in chunks if kind == b"IDAT")

    def build(parts):
        return signature + b"".join(chunk(k, b) for k, b in parts)

    def with_header(header):
        return build([(b"IHDR", header)] + chunks[1:])

    def with_data(data):
        return build([c for c in chunks if c[0] not in (b"IDAT", b"IEND")] + [(b"IDAT", data), (b"IEND", b"")])

    raw = zlib.decompress(idat)
    bad_filter = bytes([7]) + raw[1:]
    flipped = bytearray(good)
    flipped[8 + 8 + 3] ^= 0x40  # a byte of the header chunk's body
    return {
        "not-png": (b"BM" + good[2:], "is not a PNG file"),
        "cut-short": (good[: len(good) - 30], "cut short"),
        "no-end": (build(chunks[:-1]), "no end chunk"),
        "wrong-crc": (bytes(flipped), "wrong checksum"),
        "depth-3": (with_header(ihdr[:8] + bytes([3]) + ihdr[9:]), "3 bits per sample"),
        "colour-type-5": (with_header(ihdr[:9] + bytes([5]) + ihdr[10:]), "colour type 5"),
        "zero-width": (with_header(b"\0\0\0\0" + ihdr[4:]), "width or height of 0"),
        "interlace-2": (with_header(ihdr[:12] + bytes([2])), "interlace method"),
        "critical-chunk": (build(chunks[:1] + [(b"ZZZZ", b"x")] + chunks[1:]), "chunk 'ZZZZ'"),
        "no-data": (build([c for c in chunks if c[0] != b"IDAT"]), "no image data"),
        "filter-7": (with_data(zlib.compress(bad_filter)), "filter type 7"),
        "short-data": (with_data(zlib.compress(raw[:-5])), "less than the image needs"),
        "long-data": (with_data(zlib.compress(raw + b"\0" * 9)), "more than the image needs"),
        "adler": (with_data(zlib.compress(raw)[:-1] + bytes([zlib.compress(raw)[-1] ^ 1])), "checksum does not match"),
        "dictionary": (with_data(bytes([0x78, 0xBB]) + zlib.compress(raw)[2:]), "preset dictionary"),
        "truncated-stream": (with_data(zlib.compress(raw)[:-12]), "cut short"),
        "block-type-3": (with_data(bytes([0x78, 0x9C, 0x07, 0, 0])), "reserved type 3"),
        "far-distance": (with_data(bytes([0x78, 0x9C]) + bytes([0x03, 0x02])), "before the start"),
        "header-not-first": (build(chunks[1:2] + chunks[:1] + chunks[2:]), "does not start with a header"),
        "too-big": (with_header(struct.pack(">II", 100000, 100000) + ihdr[8:]), "more than the builder reads"),
    }, kinds


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    manifest = []
    for name, spec in GOOD.items():
        png, expected = make(**spec)
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(png)
        with open(os.path.join(out, name + ".rgba"), "wb") as f:
            f.write(expected)
        manifest.append(f"{name}\tok")
    base, _ = make(width=12, height=4, colour=2, depth=8)
    bad, _ = damaged(base)
    for name, (data, error) in bad.items():
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(data)
        manifest.append(f"{name}\t{error}")
    # A palette picture whose pixels name a colour beyond its palette.
    png, _ = make(width=4, height=2, colour=3, depth=4)
    (n,) = struct.unpack(">I", png[33:37])
    assert png[37:41] == b"gAMA"
    plte_at = 33 + 12 + n
    short_palette = chunk(b"PLTE", bytes(9))
    (plte_len,) = struct.unpack(">I", png[plte_at:plte_at + 4])
    with open(os.path.join(out, "palette-index.png"), "wb") as f:
        f.write(png[:plte_at] + short_palette + png[plte_at + 12 + plte_len:])
    manifest.append("palette-index\twhich the palette does not have")
    with open(os.path.join(out, "manifest.txt"), "w") as f:
        f.write("\n".join(manifest) + "\n")


if __name__ == "__main__":
    main()
