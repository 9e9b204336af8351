#!/usr/bin/env python3
"""Writes the stub's pictures: glyph.bmp (the folder button's 17 x 15, 24-bit glyph: a yellow
folder with a bent arrow on white), glyph2x.bmp (the same drawn at 34 x 30 for dense screens) and icon.ico (the installer's icon: a folder in a box, 32 x 32
and 16 x 16, 16 colours). Our own drawings, kept as character maps below; run it again after editing one."""
import struct
from pathlib import Path

PALETTE = {
    '.': (255, 255, 255),  # white
    'o': (128, 128, 0),    # folder outline, dark yellow
    'y': (255, 255, 0),    # folder, yellow
    'l': (255, 255, 160),  # folder front, light yellow
    'g': (0, 128, 0),      # arrow, green
    'b': (0, 0, 128),      # box, navy
    's': (210, 218, 221),  # dialog colour
}

GLYPH = """
.......ggggggg...
......g.......g..
..............g..
............ggggg
.ooooo.......ggg.
oyyyyyo.......g..
oyyyyyyoooooooo..
oyyyyyyyyyyyyyo..
oyoooooooooooooo.
oyollllllllllllo.
ooollllllllllo...
oolllllllllllo...
ollllllllllllo...
ooooooooooooo....
.................
"""

ICON = """
................
.bbbbbbbbbbbbbb.
.bssssssssgggsb.
.bsssssssgsssgb.
.bsssssssssgggb.
.bsoooosssssgsb.
.boyyyyoooooosb.
.boyyyyyyyyyosb.
.boooooooooooob.
.bolllllllllosb.
.bolllllllllosb.
.bolllllllllosb.
.booooooooooosb.
.bssssssssssssb.
.bbbbbbbbbbbbbb.
................
"""


def double_glyph():
    """The glyph drawn again at 34 x 30 for screens of 150% and more: the same folder and arrow
    with outlines one pixel wide, not the small picture's pixels doubled."""
    w, h = 34, 30
    px = [['.'] * w for _ in range(h)]

    def put(x, y, c):
        if 0 <= x < w and 0 <= y < h:
            px[y][x] = c

    # The folder's back with its tab.
    for y in range(9, 28):
        for x in range(1, 29):
            put(x, y, 'y')
    for x in range(1, 12):
        put(x, 8, 'o')
    put(0, 9, 'o'); put(12, 9, 'o')
    for x in range(13, 29):
        put(x, 12, 'o')
    for x in range(2, 12):
        put(x, 9, 'y')
    for y in range(9, 29):
        put(0, y, 'o')
    for y in range(12, 20):
        put(29, y, 'o')
    for x in range(13, 29):
        for y in range(9, 12):
            put(x, y, '.')
    # The front flap, leaning right, light yellow.
    top, bottom = 16, 28
    for y in range(top, bottom + 1):
        shift = (y - top) * 5 // (bottom - top)
        left, right = 6 - shift, 32 - shift
        for x in range(left, right + 1):
            put(x, y, 'o' if y in (top, bottom) or x in (left, right) else 'l')
    for y in range(top + 1, bottom):
        put(0, y, 'o')
    # The bent arrow over the folder, pointing down into it.
    for x in range(15, 28):
        put(x, 1, 'g'); put(x, 2, 'g')
    for y in range(2, 6):
        put(13, y, 'g'); put(14, y, 'g')
    for y in range(2, 8):
        put(27, y, 'g'); put(28, y, 'g')
    for i, y in enumerate(range(7, 12)):
        for x in range(23 + i, 33 - i):
            put(x, y, 'g')
    return [''.join(r) for r in px]


def rows_of(picture):
    rows = [r for r in picture.strip('\n').split('\n')]
    width = max(len(r) for r in rows)
    return [r.ljust(width, '.') for r in rows]


def scaled(rows, factor):
    return [''.join(c * factor for c in r) for r in rows for _ in range(factor)]


def dib_pixels(rows):
    """24-bit bottom-up pixel rows, each padded to 4 bytes."""
    out = bytearray()
    for r in reversed(rows):
        line = bytearray()
        for c in r:
            red, green, blue = PALETTE[c]
            line += bytes((blue, green, red))
        line += b'\0' * (-len(line) % 4)
        out += line
    return bytes(out)


def info_header(width, height, image_size):
    return struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, image_size, 2835, 2835, 0, 0)


def bitmap_file(rows):
    pixels = dib_pixels(rows)
    header = info_header(len(rows[0]), len(rows), len(pixels))
    file_header = struct.pack('<2sIHHI', b'BM', 14 + len(header) + len(pixels), 0, 0, 14 + len(header))
    return file_header + header + pixels


def dib_16_colours(rows, colours):
    """4-bit bottom-up pixel rows of indices into colours, each padded to 4 bytes."""
    pixels = bytearray()
    for r in reversed(rows):
        indices = [colours.index(c) for c in r] + [0]
        line = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(r), 2))
        pixels += line + b'\0' * (-len(line) % 4)
    return bytes(pixels)


def palette_of(colours, entries):
    """The colours as RGBQUADs, padded with black to entries."""
    palette = b''.join(bytes((PALETTE[c][2], PALETTE[c][1], PALETTE[c][0], 0)) for c in colours)
    return palette + b'\0' * (4 * (entries - len(colours)))


def bitmap_file_16_colours(rows):
    """A 4-bit bitmap with a palette of the colours used: a quarter of the 24-bit one's bytes,
    which the installer stub counts."""
    colours = sorted(set(''.join(rows)))
    assert len(colours) <= 16
    palette = palette_of(colours, len(colours))
    pixels = dib_16_colours(rows, colours)
    width, height = len(rows[0]), len(rows)
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, len(colours), 0)
    offset = 14 + len(header) + len(palette)
    file_header = struct.pack('<2sIHHI', b'BM', offset + len(pixels), 0, 0, offset)
    return file_header + header + palette + pixels


def icon_image(rows):
    """A 16-colour image (the icon uses seven): a quarter of a 24-bit one's bytes in the stub. Its
    palette has all 16 entries, the form every icon reader takes for 4 bits per pixel."""
    colours = sorted(set(''.join(rows)))
    assert len(colours) <= 16
    width, height = len(rows[0]), len(rows)
    pixels = dib_16_colours(rows, colours)
    mask_stride = ((width + 31) // 32) * 4
    mask = b'\0' * (mask_stride * height)  # every pixel opaque
    header = struct.pack('<IiiHHIIiiII', 40, width, height * 2, 1, 4, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return header + palette_of(colours, 16) + pixels + mask


def icon_file(images):
    directory = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b'', b''
    for rows, image in images:
        width, height = len(rows[0]), len(rows)
        entries += struct.pack('<BBBBHHII', width % 256, height % 256, 16, 0, 1, 4, len(image), offset + len(data))
        data += image
    return directory + entries + data


def main():
    here = Path(__file__).resolve().parent
    glyph = rows_of(GLYPH)
    assert (len(glyph[0]), len(glyph)) == (17, 15)
    (here / 'glyph.bmp').write_bytes(bitmap_file(glyph))
    double = double_glyph()
    assert (len(double[0]), len(double)) == (34, 30) and double[-1][0] == '.'
    (here / 'glyph2x.bmp').write_bytes(bitmap_file_16_colours(double))
    small = rows_of(ICON)
    large = scaled(small, 2)
    (here / 'icon.ico').write_bytes(icon_file([(large, icon_image(large)), (small, icon_image(small))]))


if __name__ == '__main__':
    main()
