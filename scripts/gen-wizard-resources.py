#!/usr/bin/env python3
"""Draws the engine's own wizard bitmaps and writes the wizard's dialog
templates. Run it after changing a layout or a picture; both outputs are
committed so the build needs no Python:

    scripts/gen-wizard-resources.py

Outputs: installer/win/art/*.bmp (side image 212x424, banner 600x64, button
images 64x64), installer/win/Wizard.rc (the first variant of each page) and
tests/installer/win/wizard_variants.rc (every variant, for the test of the
variants the engine builds at run time).

The pictures are 8-bit run-length-encoded bitmaps: they are made of smooth
bands and plain shapes, which compress to a few KB, while the same pictures
at 24 or 32 bits per pixel would add over 300 KB to the engine. A
publisher's own side image and banner (24-bit) replace them in the built
installer. The button images use palette index 0 (magenta) as transparent.
"""
import math
import os
import struct

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ART = os.path.join(ROOT, "installer", "win", "art")


# ---- bitmaps -----------------------------------------------------------------

class Picture:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.palette = []  # (r, g, b)
        self.index = {}
        self.pixels = [[0] * width for _ in range(height)]  # top row first

    def colour(self, rgb):
        rgb = tuple(max(0, min(255, int(round(c)))) for c in rgb)
        if rgb not in self.index:
            if len(self.palette) == 256:
                # Nearest existing entry once the palette is full.
                best = min(range(256), key=lambda i: sum((a - b) ** 2 for a, b in zip(self.palette[i], rgb)))
                return best
            self.index[rgb] = len(self.palette)
            self.palette.append(rgb)
        return self.index[rgb]

    def set(self, x, y, rgb):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = self.colour(rgb)

    def fill(self, predicate, rgb):
        c = self.colour(rgb)
        for y in range(self.height):
            row = self.pixels[y]
            for x in range(self.width):
                if predicate(x, y):
                    row[x] = c

    def write_rle8(self, path):
        data = bytearray()
        for y in range(self.height - 1, -1, -1):  # bottom-up
            row = self.pixels[y]
            x = 0
            while x < self.width:
                run = 1
                while x + run < self.width and run < 255 and row[x + run] == row[x]:
                    run += 1
                data += bytes([run, row[x]])
                x += run
            data += b"\x00\x00"  # end of line
        data += b"\x00\x01"  # end of bitmap
        colours = len(self.palette)
        palette = b"".join(bytes([b, g, r, 0]) for (r, g, b) in self.palette)
        header = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, 8, 1, len(data), 2835, 2835,
                             colours, colours)
        offset = 14 + len(header) + len(palette)
        file_header = b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset)
        with open(path, "wb") as out:
            out.write(file_header + header + palette + data)


def lerp(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def quantise(t, steps):
    return math.floor(t * steps) / steps


DEEP = (10, 52, 84)
LIGHT = (46, 132, 170)
GLOW = (120, 196, 222)


def side_image():
    p = Picture(212, 424)
    for y in range(p.height):
        rgb = lerp(DEEP, LIGHT, quantise(y / (p.height - 1), 32))
        c = p.colour(rgb)
        p.pixels[y] = [c] * p.width
    # A closed box with a lid: the thing being installed.
    box = (56, 190, 156, 270)
    p.fill(lambda x, y: box[0] <= x < box[2] and box[1] <= y < box[3], (236, 226, 196))
    p.fill(lambda x, y: box[0] - 6 <= x < box[2] + 6 and box[1] - 14 <= y < box[1], (250, 244, 224))
    p.fill(lambda x, y: 100 <= x < 112 and box[1] - 14 <= y < box[3], (200, 120, 60))
    p.fill(lambda x, y: box[0] <= x < box[2] and box[3] - 4 <= y < box[3], (196, 184, 150))
    return p


def banner():
    p = Picture(600, 64)
    for y in range(p.height):
        c = p.colour(lerp((250, 252, 255), (226, 236, 246), quantise(y / 63, 16)))
        p.pixels[y] = [c] * p.width
    # The same box, small, on the right.
    p.fill(lambda x, y: 536 <= x < 580 and 22 <= y < 54, (236, 226, 196))
    p.fill(lambda x, y: 532 <= x < 584 and 15 <= y < 22, (250, 244, 224))
    p.fill(lambda x, y: 555 <= x < 561 and 15 <= y < 54, (200, 120, 60))
    p.fill(lambda x, y: 536 <= x < 580 and 51 <= y < 54, (196, 184, 150))
    p.fill(lambda x, y: y == 63, (160, 176, 196))
    return p


TRANSPARENT = (255, 0, 255)


def button(draw):
    p = Picture(64, 64)
    p.colour(TRANSPARENT)  # index 0
    draw(p)
    return p


def next_arrow(p):
    green = (40, 150, 70)
    p.fill(lambda x, y: 8 <= x < 36 and 24 <= y < 40, green)
    p.fill(lambda x, y: 36 <= x < 58 and abs(y - 32) <= (58 - x), green)


def cancel_cross(p):
    red = (200, 50, 40)
    p.fill(lambda x, y: 8 <= x < 56 and 8 <= y < 56 and (abs(x - y) < 7 or abs(x + y - 63) < 7), red)


def browse_folder(p):
    p.fill(lambda x, y: 6 <= x < 28 and 12 <= y < 20, (214, 160, 40))
    p.fill(lambda x, y: 6 <= x < 58 and 18 <= y < 52, (240, 190, 60))
    p.fill(lambda x, y: 6 <= x < 58 and 48 <= y < 52, (200, 150, 40))


def retry_ring(p):
    blue = (40, 100, 190)
    p.fill(lambda x, y: 15 <= math.hypot(x - 32, y - 34) < 24 and not (x > 32 and y < 30), blue)
    p.fill(lambda x, y: 30 <= x < 50 and 4 <= y < 24 and (x - 30) >= abs(y - 14) * 1.0 - 0 and x < 30 + (10 - abs(y - 14)) * 2, blue)


def write_bitmaps():
    os.makedirs(ART, exist_ok=True)
    side_image().write_rle8(os.path.join(ART, "side.bmp"))
    banner().write_rle8(os.path.join(ART, "banner.bmp"))
    for name, draw in (("next", next_arrow), ("cancel", cancel_cross), ("browse", browse_folder), ("retry", retry_ring)):
        button(draw).write_rle8(os.path.join(ART, name + ".bmp"))


# ---- dialog templates --------------------------------------------------------------

HEIGHT = 190
SEPARATOR_Y = HEIGHT - 27
BUTTON_Y = HEIGHT - 21

# Page area of each variant: (width, content left, content top, content right).
VARIANTS = {
    "2": (280, 4, 4, 275),     # plain
    "": (290, 102, 8, 282),    # side image
    "3": (295, 20, 36, 275),   # banner
}

STYLE = "DS_SHELLFONT | DS_MODALFRAME | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU"
FONT = 'FONT 8, "MS Shell Dlg", 0, 0, 0x1'


def dialog(name, width, height, controls, style=STYLE):
    lines = [f"{name} DIALOGEX 0, 0, {width}, {height}", f"STYLE {style}", 'CAPTION ""', FONT, "BEGIN"]
    lines += ["  " + c for c in controls]
    lines += ["END", ""]
    return "\n".join(lines)


def decorations(suffix, width):
    if suffix == "":
        return ['CONTROL "", 1021, "Static", SS_OWNERDRAW, 0, 0, 96, %d' % SEPARATOR_Y]
    if suffix == "3":
        return ['LTEXT "", 1034, 8, 4, %d, 10, NOT WS_VISIBLE' % (width - 16),
                'LTEXT "", 1035, 16, 15, %d, 10, NOT WS_VISIBLE' % (width - 24),
                'CONTROL "", 1032, "Static", SS_OWNERDRAW, 0, 0, %d, 30' % width,
                'CONTROL "", -1, "Static", SS_ETCHEDHORZ, 0, 30, %d, 1' % width]
    return []


def buttons(width, next_text="&Next >", cancel=True, next_id=1001):
    out = ['CONTROL "", 66, "Static", SS_ETCHEDHORZ, 0, %d, %d, 1' % (SEPARATOR_Y, width)]
    if cancel:
        out.append('DEFPUSHBUTTON "%s", %d, %d, %d, 54, 14' % (next_text, next_id, width - 118, BUTTON_Y))
        out.append('PUSHBUTTON "Cancel", 1003, %d, %d, 54, 14' % (width - 60, BUTTON_Y))
    else:
        out.append('DEFPUSHBUTTON "%s", %d, %d, %d, 54, 14' % (next_text, next_id, width - 60, BUTTON_Y))
    return out


def page_body(kind, left, top, right):
    w = right - left
    bottom = SEPARATOR_Y - 6
    if kind == "Greeting":
        return ['LTEXT "", 1009, %d, %d, %d, %d' % (left, top, w, bottom - top)]
    if kind == "Language":
        return ['LTEXT "", 1009, %d, %d, %d, 20' % (left, top, w),
                'LISTBOX 1017, %d, %d, %d, %d, LBS_NOTIFY | WS_VSCROLL | WS_TABSTOP' % (left, top + 24, w, bottom - top - 24)]
    if kind in ("License", "Readme"):
        return ['EDITTEXT 1005, %d, %d, %d, %d, ES_MULTILINE | ES_READONLY | WS_VSCROLL | WS_TABSTOP' % (left, top, w, bottom - top)]
    if kind in ("ChooseDir", "StartMenu"):
        out = ['LTEXT "", 1009, %d, %d, %d, 26' % (left, top, w),
               'EDITTEXT 1015, %d, %d, %d, 13, ES_AUTOHSCROLL' % (left, top + 30, w - 60),
               'PUSHBUTTON "B&rowse...", 1013, %d, %d, 54, 14' % (right - 54, top + 29)]
        if kind == "ChooseDir":
            out += ['LTEXT "", 1036, %d, %d, %d, 9' % (left, top + 52, w),
                    'LTEXT "", 1037, %d, %d, %d, 9' % (left, top + 63, w)]
        return out
    if kind == "Summary":
        # The check boxes are placed at run time: their places depend on how
        # many are shown.
        out = ['LTEXT "", 1009, %d, %d, %d, 24' % (left, top, w)]
        for ident in (1025, 1023, 1029, 1027):
            out.append('AUTOCHECKBOX "", %d, %d, %d, %d, 9, NOT WS_VISIBLE | WS_TABSTOP' % (ident, left, top + 30, w))
        return out
    if kind == "Progress":
        return ['LTEXT "", 1009, %d, %d, %d, 20' % (left, top, w),
                'CONTROL "", 1007, "msctls_progress32", PBS_SMOOTH | WS_BORDER, %d, %d, %d, 10' % (left, top + 26, w),
                'LTEXT "", 1011, %d, %d, %d, 20, SS_NOPREFIX' % (left, top + 40, w)]
    raise ValueError(kind)


PAGES = [
    # (template stem, suffixes, Next text, with Cancel)
    ("Language", ("", "3"), "&Next >", True),
    ("Greeting", ("", "3"), "&Next >", True),
    ("License", ("2", "", "3"), "&Next >", True),
    ("Readme", ("2", "", "3"), "&Next >", True),
    ("ChooseDir", ("2", "", "3"), "&Next >", True),
    ("StartMenu", ("2", "", "3"), "&Install", True),
    ("Summary", ("2", "", "3"), "OK", False),
    ("Progress", ("2", "", "3"), None, True),
]


HEADER = """// Dialog templates and pictures of the wizard. Written by
// scripts/gen-wizard-resources.py: change the script, not this file.
//
// Every page has a plain variant (name ending in "2"), one with a side image
// (no suffix) and one with a top banner (suffix "3"). Only the first variant
// of each page is stored: the plain one, or the side-image one for the pages
// that have no plain variant (language, greeting). The engine builds the
// others from it when a page is shown (installer/PageVariants.cpp), which
// keeps some 6 KB of nearly identical templates out of every installer; a
// template of a variant's own name in the file is used as it is. The texts
// here are only placeholders: the pages take theirs from the message table.
#include <windows.h>
#include <commctrl.h>
"""


def page_templates(every_variant):
    parts = []
    for stem, suffixes, next_text, cancel in PAGES:
        for suffix in suffixes if every_variant else suffixes[:1]:
            width, left, top, right = VARIANTS[suffix]
            controls = page_body(stem, left, top, right) + decorations(suffix, width)
            if next_text is None:
                controls += ['CONTROL "", 66, "Static", SS_ETCHEDHORZ, 0, %d, %d, 1' % (SEPARATOR_Y, width),
                             'PUSHBUTTON "Cancel", 1003, %d, %d, 54, 14' % (width - 60, BUTTON_Y)]
            else:
                controls += buttons(width, next_text, cancel)
            parts.append(dialog(stem + "Dlg" + suffix, width, HEIGHT, controls))
    return parts


def write_rc():
    parts = [HEADER + """
2 BITMAP "art/side.bmp"
3 BITMAP "art/banner.bmp"
4 BITMAP "art/next.bmp"
5 BITMAP "art/cancel.bmp"
6 BITMAP "art/browse.bmp"
7 BITMAP "art/retry.bmp"
"""]
    parts += page_templates(every_variant=False)
    parts.append(dialog("EnterPassword", 230, 86, [
        'LTEXT "", 1009, 8, 8, 214, 20',
        'EDITTEXT 1019, 8, 32, 214, 13, ES_PASSWORD | ES_AUTOHSCROLL',
        'DEFPUSHBUTTON "OK", 1001, 112, 64, 54, 14',
        'PUSHBUTTON "Cancel", 1003, 170, 64, 54, 14',
    ]))
    parts.append(dialog("MustUninstall", 250, 96, [
        'LTEXT "An earlier version must be removed before this one can be installed. Click Uninstall to remove it; '
        'the setup then starts again by itself.", 1009, 8, 8, 234, 56',
        'DEFPUSHBUTTON "Uninstall", 1001, 132, 74, 54, 14',
        'PUSHBUTTON "Cancel", 1003, 190, 74, 54, 14',
    ]))
    with open(os.path.join(ROOT, "installer", "win", "Wizard.rc"), "w", newline="\n") as out:
        out.write("\n".join(parts))
    # Every variant as the resource compiler writes it: what the engine's
    # variants built at run time are compared with, byte for byte.
    fixture = ["""// Every variant of every wizard page, as the engine stored them before it
// built the variants at run time. Written by scripts/gen-wizard-resources.py.
// Linked into installer_win_tests only (tests/installer/win/page_variants_test.cpp).
#include <windows.h>
#include <commctrl.h>
"""] + page_templates(every_variant=True)
    with open(os.path.join(ROOT, "tests", "installer", "win", "wizard_variants.rc"), "w", newline="\n") as out:
        out.write("\n".join(fixture))


if __name__ == "__main__":
    write_bitmaps()
    write_rc()
