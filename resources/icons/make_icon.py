#!/usr/bin/env python3
"""Draws Quillet's application icon and writes it as quillet.ico and PNGs.

The icon is a page with two lines of text and a picture below them: a text
page that becomes an image. Each size is drawn for its own pixel grid, so
the outline stays one pixel wide at 16, 32 and 48 pixels, and grows with
the larger sizes in whole pixels.

The .ico holds the sizes up to 48 twice: in 16 colours for old displays and
in 32-bit colour with alpha. The PNGs are the 32-bit images, for Linux, in
every size up to 256 pixels for large icon views and menus.

Run it from anywhere: python3 make_icon.py [output folder]
"""
import math
import os
import struct
import sys
import zlib

SIZES = (48, 32, 16)
LARGE_SIZES = (64, 128, 256)
SUPERSAMPLING = 4

# The 16 colours of the classic display palette; the 16-colour images
# index into it.
PALETTE = (
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
)

# Every part of the drawing: its true colour and its palette entry.
OUTLINE = ((40, 40, 48), 0)
PAPER = ((255, 255, 255), 15)
FOLD = ((200, 200, 208), 7)
TEXT = ((120, 120, 128), 8)
SKY = ((96, 176, 240), 14)
SUN = ((255, 208, 32), 11)
HILL = ((48, 152, 64), 2)

PAGE_LEFT, PAGE_RIGHT, PAGE_TOP, PAGE_BOTTOM = 0.14, 0.86, 0.04, 0.96
FOLD_SIZE = 0.24
PICTURE_LEFT, PICTURE_RIGHT = 0.26, 0.74
PICTURE_TOP, PICTURE_BOTTOM = 0.44, 0.84


def part_at(x, y, pixel):
    """The part of the drawing at (x, y) in the unit square, or None.

    `pixel` is the width of one pixel in the unit square; lines are that
    thick so that they stay crisp at every size.
    """
    if not (PAGE_LEFT <= x <= PAGE_RIGHT and PAGE_TOP <= y <= PAGE_BOTTOM):
        return None
    fold_x = x - (PAGE_RIGHT - FOLD_SIZE)
    fold_y = y - PAGE_TOP
    in_corner = fold_x > 0 and fold_y < FOLD_SIZE
    if in_corner and fold_x > fold_y:
        return None
    edge = min(x - PAGE_LEFT, PAGE_RIGHT - x, y - PAGE_TOP, PAGE_BOTTOM - y)
    if in_corner:
        edge = min(edge, (fold_y - fold_x) / math.sqrt(2))
    if edge < pixel:
        return OUTLINE
    if in_corner:
        crease = min(fold_x, FOLD_SIZE - fold_y)
        return OUTLINE if crease < pixel else FOLD
    return picture_part(x, y, pixel) or text_part(x, y, pixel) or PAPER


def text_part(x, y, pixel):
    lines = ((0.18, PAGE_RIGHT - FOLD_SIZE - 0.06), (0.30, PAGE_RIGHT - 0.10))
    for line_y, line_end in lines:
        if PAGE_LEFT + 0.10 <= x <= line_end and line_y <= y < line_y + pixel * 1.5:
            return TEXT
    return None


def picture_part(x, y, pixel):
    if not (PICTURE_LEFT <= x <= PICTURE_RIGHT and PICTURE_TOP <= y <= PICTURE_BOTTOM):
        return None
    edge = min(x - PICTURE_LEFT, PICTURE_RIGHT - x, y - PICTURE_TOP, PICTURE_BOTTOM - y)
    if edge < pixel:
        return OUTLINE
    if (x - 0.64) ** 2 / 0.30 ** 2 + (y - 0.90) ** 2 / 0.26 ** 2 <= 1:
        return HILL
    if (x - 0.38) ** 2 + (y - 0.56) ** 2 <= 0.07 ** 2:
        return SUN
    return SKY


def line_width(size):
    """The width of a line in the unit square: whole pixels, one up to 48."""
    return max(1, round(size / 48)) / size


def draw_true_colour(size):
    """Rows of (r, g, b, a), top row first.

    Straight edges fall on whole pixels and stay sharp; only the sun and
    the hill are smoothed, by averaging samples inside each pixel.
    """
    pixel = 1.0 / size
    line = line_width(size)
    rows = []
    for row in range(size):
        pixels = []
        for column in range(size):
            part = part_at((column + 0.5) * pixel, (row + 0.5) * pixel, line)
            if part is None:
                pixels.append((0, 0, 0, 0))
            elif part in (SKY, SUN, HILL):
                pixels.append(smoothed_scene(column, row, pixel) + (255,))
            else:
                pixels.append(part[0] + (255,))
        rows.append(pixels)
    return rows


def smoothed_scene(column, row, pixel):
    sums = [0, 0, 0]
    for sub_y in range(SUPERSAMPLING):
        for sub_x in range(SUPERSAMPLING):
            x = (column + (sub_x + 0.5) / SUPERSAMPLING) * pixel
            y = (row + (sub_y + 0.5) / SUPERSAMPLING) * pixel
            part = picture_part(x, y, 0)
            colour = part[0] if part in (SKY, SUN, HILL) else SKY[0]
            for i in range(3):
                sums[i] += colour[i]
    return tuple(round(s / SUPERSAMPLING ** 2) for s in sums)


def draw_sixteen_colours(size):
    """Rows of palette indices, None where the icon is transparent."""
    pixel = 1.0 / size
    rows = []
    for row in range(size):
        line = []
        for column in range(size):
            part = part_at((column + 0.5) * pixel, (row + 0.5) * pixel, pixel)
            line.append(part[1] if part else None)
        rows.append(line)
    return rows


def png_bytes(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    raw = b"".join(b"\0" + bytes(v for pixel in line for v in pixel) for line in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def mask_bytes(transparent_rows):
    """The 1-bit mask, bottom row first: a set bit lets the screen through."""
    out = b""
    for line in reversed(transparent_rows):
        bits = bytearray((len(line) + 7) // 8)
        for column, transparent in enumerate(line):
            if transparent:
                bits[column // 8] |= 0x80 >> (column % 8)
        out += padded(bytes(bits))
    return out


def bitmap_info(size, bit_count, image_size, colours):
    # The height counts the colour image and the mask stacked on each other.
    return struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, bit_count, 0,
                       image_size, 0, 0, colours, 0)


def ico_image_sixteen(rows):
    size = len(rows)
    pixels = b""
    for line in reversed(rows):
        indices = [index or 0 for index in line]
        pairs = bytes(indices[i] << 4 | indices[i + 1] for i in range(0, size, 2))
        pixels += padded(pairs)
    mask = mask_bytes([[index is None for index in line] for line in rows])
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return bitmap_info(size, 4, len(pixels) + len(mask), 16) + palette + pixels + mask


def ico_image_true_colour(rows):
    size = len(rows)
    pixels = b"".join(bytes(v for r, g, b, a in line for v in (b, g, r, a))
                      for line in reversed(rows))
    mask = mask_bytes([[pixel[3] == 0 for pixel in line] for line in rows])
    return bitmap_info(size, 32, len(pixels) + len(mask), 0) + pixels + mask


def ico_bytes(images):
    """images: (size, palette colours or 0, bit count, image bytes)."""
    offset = 6 + 16 * len(images)
    directory = struct.pack("<HHH", 0, 1, len(images))
    data = b""
    for size, colours, bit_count, image in images:
        directory += struct.pack("<BBBBHHII", size, size, colours, 0, 1, bit_count,
                                 len(image), offset + len(data))
        data += image
    return directory + data


def write_png(folder, size, rows):
    with open(os.path.join(folder, f"quillet-{size}.png"), "wb") as png:
        png.write(png_bytes(rows))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for size in LARGE_SIZES:
        write_png(folder, size, draw_true_colour(size))
    sixteen, true_colour = [], []
    for size in SIZES:
        rows = draw_true_colour(size)
        write_png(folder, size, rows)
        true_colour.append((size, 0, 32, ico_image_true_colour(rows)))
        sixteen.append((size, 16, 4, ico_image_sixteen(draw_sixteen_colours(size))))
    with open(os.path.join(folder, "quillet.ico"), "wb") as ico:
        ico.write(ico_bytes(sixteen + true_colour))


if __name__ == "__main__":
    main()
