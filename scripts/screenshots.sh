#!/usr/bin/env bash
# Regenerates the screenshots of the documentation: runs the appearance
# end-to-end test alone (so no other test's window shares the display) and
# copies the destination page of each page style to docs/images/.
#   scripts/screenshots.sh        (after scripts/build.sh)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BRISOLT_BUILD_DIR:-$root/build}
rm -f "$build"/screenshots/e2e.appearance.win32-*.png
ctest --test-dir "$build" -R '^e2e\.appearance\.win32$' --output-on-failure
mkdir -p "$root/docs/images"
for style in plain side_image banner; do
  shot=$build/screenshots/e2e.appearance.win32-$style-destination.png
  # The page and a margin of the installer window around it, cut from the
  # middle of the screen (the screenshots are unfiltered RGB PNGs).
  python3 - "$shot" "$root/docs/images/style-$style.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
width, height = struct.unpack(">II", data[16:24])
idat, at = b"", 8
while at < len(data):
    length, kind = struct.unpack(">I4s", data[at:at + 8])
    if kind == b"IDAT":
        idat += data[at + 8:at + 8 + length]
    at += 12 + length
raw = zlib.decompress(idat)
stride = 1 + 3 * width
w, h = 640, 420
left, top = (width - w) // 2, (height - h) // 2
rows = b"".join(b"\0" + raw[(top + y) * stride + 1 + 3 * left:(top + y) * stride + 1 + 3 * (left + w)] for y in range(h))
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
open(sys.argv[2], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                              chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
PY
done
echo "screenshots: docs/images/style-{plain,side_image,banner}.png"
