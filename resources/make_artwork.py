#!/usr/bin/env python3
"""Draw the installer's artwork as 16-colour (4 bits per pixel) BMP files.

Rerun from the repository root with

    python3 resources/make_artwork.py [output folder, resources/ by default]

It writes MainPicture.bmp (512 x 463), PanelPicture.bmp (327 x 107),
PlatePicture.bmp (69 x 22), Icon.bmp (32 x 32), and the folder list's 16 x 16
icons FolderClosed.bmp, FolderOpen.bmp and FolderCurrent.bmp, whose top-left
pixel gives the colour that stands for "transparent".  Only the Python
standard library is used and the output is the same on every run: there is no
randomness beyond a fixed-seed generator, and no timestamps are written.
"""

import math
import os
import struct
import sys

# --------------------------------------------------------------------------
# Canvas and file writers
# --------------------------------------------------------------------------


class Canvas:
    """A width x height grid of palette indices (0..15), row 0 at the top."""

    def __init__(self, width, height, fill=0):
        self.w = width
        self.h = height
        self.px = [[fill] * width for _ in range(height)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        """Fill the inclusive rectangle x0..x1, y0..y1."""
        for y in range(max(0, y0), min(self.h - 1, y1) + 1):
            row = self.px[y]
            for x in range(max(0, x0), min(self.w - 1, x1) + 1):
                row[x] = c

    def hline(self, x0, x1, y, c):
        self.rect(x0, y, x1, y, c)

    def vline(self, x, y0, y1, c):
        self.rect(x, y0, x, y1, c)

    def frame(self, x0, y0, x1, y1, c):
        self.hline(x0, x1, y0, c)
        self.hline(x0, x1, y1, c)
        self.vline(x0, y0, y1, c)
        self.vline(x1, y0, y1, c)


def bmp_bytes(canvas, palette):
    """Encode a canvas as an uncompressed 4-bpp BMP with a 16-entry palette.

    BITMAPFILEHEADER + BITMAPINFOHEADER, rows stored bottom-up, two pixels
    per byte (high nibble first), each row padded to a multiple of 4 bytes.
    """
    assert len(palette) == 16
    w, h = canvas.w, canvas.h
    pixels = pixel_rows_4bpp(canvas)
    header_size = 14 + 40 + 16 * 4
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 4, 0, len(pixels),
                       3780, 3780, 16, 16)  # 3780 px/m = 96 dpi
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in palette)
    head = struct.pack('<2sIHHI', b'BM', header_size + len(pixels), 0, 0,
                       header_size)
    return head + info + pal + pixels


def pixel_rows_4bpp(canvas):
    stride = ((canvas.w * 4 + 31) // 32) * 4
    out = bytearray()
    for y in range(canvas.h - 1, -1, -1):
        row = canvas.px[y]
        line = bytearray(stride)
        for x in range(0, canvas.w, 2):
            hi = row[x] & 15
            lo = row[x + 1] & 15 if x + 1 < canvas.w else 0
            line[x // 2] = (hi << 4) | lo
        out += line
    return bytes(out)


# --------------------------------------------------------------------------
# Dithering and shapes
# --------------------------------------------------------------------------

BAYER4 = [[0, 8, 2, 10],
          [12, 4, 14, 6],
          [3, 11, 1, 9],
          [15, 7, 13, 5]]

FOUR_NEIGHBOURS = ((1, 0), (-1, 0), (0, 1), (0, -1))
ABOVE = ((0, -1),)
LEFT = ((-1, 0),)


def bayer_threshold(x, y):
    """The ordered-dither threshold (0..1) of pixel (x, y)."""
    return (BAYER4[y & 3][x & 3] + 0.5) / 16.0


def dither(ramp, v, x, y):
    """Pick an entry of ramp for the continuous position v (0..len-1).

    Ordered 4x4 Bayer dithering between the two neighbouring entries, so
    smooth gradients come out as regular, calm patterns.
    """
    v = max(0.0, min(len(ramp) - 1.0, v))
    lo = int(math.floor(v))
    if lo >= len(ramp) - 1:
        return ramp[-1]
    frac = v - lo
    return ramp[lo + 1] if frac > bayer_threshold(x, y) else ramp[lo]


def box(x0, y0, x1, y1):
    """The pixels of the inclusive rectangle x0..x1, y0..y1, row by row."""
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            yield x, y


def shade(canvas, pixels, ramp, level_at):
    """Paint each (x, y) of pixels with ramp dithered at level_at(x, y)."""
    for x, y in pixels:
        canvas.set(x, y, dither(ramp, level_at(x, y), x, y))


def inside_set(pixels):
    """The inside test of a set of (x, y) pixels."""
    return lambda x, y: (x, y) in pixels


def is_edge(inside, x, y, towards=FOUR_NEIGHBOURS):
    """True if (x, y) is inside and its neighbour in one of the directions
    towards is not: outlines take all four, highlights one side."""
    return inside(x, y) and any(not inside(x + dx, y + dy)
                                for dx, dy in towards)


def in_round_rect(px, py, x0, y0, x1, y1, r):
    """True if point (px, py) lies inside the rounded rectangle x0..x1, y0..y1
    (continuous coordinates) with corner radius r."""
    if px < x0 or px > x1 or py < y0 or py > y1:
        return False
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def in_polygon(px, py, pts):
    """Even-odd point-in-polygon test."""
    inside = False
    n = len(pts)
    j = n - 1
    for i in range(n):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > py) != (yj > py):
            xc = xi + (py - yi) * (xj - xi) / (yj - yi)
            if px < xc:
                inside = not inside
        j = i
    return inside


def pill_mask(width, height):
    """Inside test of a pill (radius = half the height) covering a
    width x height block of pixels, sampled at pixel centres."""
    r = height / 2.0

    def inside(x, y):
        return in_round_rect(x + 0.5, y + 0.5, 0, 0, width, height, r)
    return inside


def draw_pill(canvas, x0, y0, width, height, outline, fill):
    """A pill-shaped plate: 1-px outline on the pill's edge, solid interior.

    The outline is every inside pixel with a 4-neighbour outside the pill,
    which gives a clean, unbroken, one-pixel line without anti-aliasing.
    """
    inside = pill_mask(width, height)
    for x, y in box(0, 0, width - 1, height - 1):
        if inside(x, y):
            edge = is_edge(inside, x, y)
            canvas.set(x0 + x, y0 + y, outline if edge else fill)


def line(canvas, x0, y0, x1, y1, colour_at):
    """Bresenham line; colour_at(x, y) gives the index (or None to skip)."""
    dx = abs(x1 - x0)
    dy = -abs(y1 - y0)
    sx = 1 if x0 < x1 else -1
    sy = 1 if y0 < y1 else -1
    err = dx + dy
    while True:
        c = colour_at(x0, y0)
        if c is not None:
            canvas.set(x0, y0, c)
        if x0 == x1 and y0 == y1:
            break
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


# --------------------------------------------------------------------------
# A tiny 5 x 7 bitmap font for the small lettering
# --------------------------------------------------------------------------

FONT5x7 = {
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'E': ['11111', '10000', '10000', '11110', '10000', '10000', '11111'],
    'I': ['11111', '00100', '00100', '00100', '00100', '00100', '11111'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'N': ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
    'Q': ['01110', '10001', '10001', '10001', '10101', '10010', '01101'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'V': ['10001', '10001', '10001', '10001', '10001', '01010', '00100'],
    'X': ['10001', '10001', '01010', '00100', '01010', '10001', '10001'],
    '0': ['01110', '10001', '10011', '10101', '11001', '10001', '01110'],
    '1': ['00100', '01100', '00100', '00100', '00100', '00100', '01110'],
    '.': ['00000', '00000', '00000', '00000', '00000', '01100', '01100'],
    '-': ['00000', '00000', '00000', '01110', '00000', '00000', '00000'],
    ' ': ['00000'] * 7,
}


def text_width(text, scale, spacing):
    return len(text) * 5 * scale + (len(text) - 1) * spacing


def draw_text(canvas, x, y, text, scale, spacing, colour_at):
    """Draw text in the 5x7 font; colour_at(x, y, row) gives the index for
    a lit pixel, row being the glyph row 0..6 (for vertical shading)."""
    for ch in text:
        glyph = FONT5x7[ch]
        for gy, bits in enumerate(glyph):
            for gx, bit in enumerate(bits):
                if bit != '1':
                    continue
                for sy in range(scale):
                    for sx in range(scale):
                        px = x + gx * scale + sx
                        py = y + gy * scale + sy
                        canvas.set(px, py, colour_at(px, py, gy))
        x += 5 * scale + spacing


def draw_raised_text(canvas, x, y, text, scale, spacing, colour_at):
    """Text over its black shadow one pixel down and right."""
    draw_text(canvas, x + 1, y + 1, text, scale, spacing, lambda *_: BLACK)
    draw_text(canvas, x, y, text, scale, spacing, colour_at)


# --------------------------------------------------------------------------
# Palette shared in spirit by all pictures (each file carries its own copy)
# --------------------------------------------------------------------------

BLACK, NIGHT1, NIGHT2, NIGHT3, BLUE4, BLUE5, BLUE6, ICE, WHITE, \
    PAPER, SILVER, STEEL, SLATE, ROSE, PLUM, GREY = range(16)

PALETTE = [
    (0, 0, 0),          # BLACK   plates, lower field
    (8, 11, 28),        # NIGHT1  darkest night blue
    (14, 21, 50),       # NIGHT2
    (22, 35, 80),       # NIGHT3
    (36, 60, 124),      # BLUE4
    (62, 98, 176),      # BLUE5
    (116, 156, 224),    # BLUE6
    (186, 210, 244),    # ICE     chrome highlights
    (255, 255, 255),    # WHITE
    (234, 236, 242),    # PAPER   title panel fill
    (192, 192, 192),    # SILVER  frame and plate outlines
    (140, 145, 160),    # STEEL   bevel shadows
    (70, 74, 88),       # SLATE   small print
    (232, 112, 164),    # ROSE    horizon line
    (96, 34, 84),       # PLUM    horizon glow
    (128, 128, 128),    # GREY
]

NIGHT_RAMP = [BLACK, NIGHT1, NIGHT2, NIGHT3, BLUE4, BLUE5]
CHROME_RAMP = [NIGHT3, BLUE4, BLUE5, BLUE6, ICE, WHITE]


class Rng:
    """Small fixed-seed linear congruential generator (deterministic)."""

    def __init__(self, seed):
        self.s = seed

    def next(self):
        self.s = (self.s * 1103515245 + 12345) & 0x7FFFFFFF
        return self.s / 0x7FFFFFFF


# --------------------------------------------------------------------------
# Pieces shared by several pictures
# --------------------------------------------------------------------------

# Chrome lettering's brightness down the letters, as (top, fall, seam, rise):
# it falls from top towards mid-height, drops to seam, and rises again by
# rise towards the bottom, the look of polished metal reflecting a horizon.
WORD_CHROME = (4.6, 2.8, 0.4, 2.6)
ICON_CHROME = (4.6, 2.6, 0.6, 2.4)


def chrome_level(t, top, fall, seam, rise):
    """Brightness on the CHROME_RAMP scale at t (0 top .. 1 bottom)."""
    if t < 0.5:
        return top - fall * (t / 0.5)
    return seam + rise * ((t - 0.5) / 0.5)


def drop_shadow(canvas, cover, depths):
    """Black copies of cover shifted down and right by each depth; draw the
    shape over them afterwards."""
    for d in depths:
        for x, y in cover:
            canvas.set(x + d, y + d, BLACK)


def draw_chrome(canvas, cover, top, height, levels):
    """Fill the pixel set cover with chrome graded over the rows top ..
    top + height, and light its upper edges white."""
    shade(canvas, cover, CHROME_RAMP,
          lambda x, y: chrome_level((y - top) / height, *levels))
    inside = inside_set(cover)
    for x, y in cover:
        if is_edge(inside, x, y, ABOVE):
            canvas.set(x, y, WHITE)


def draw_paper_panel(canvas, x0, y0, x1, y1):
    """A light panel raised by a one-pixel bevel: white on the top and left
    edges, steel on the bottom and right."""
    canvas.rect(x0, y0, x1, y1, PAPER)
    canvas.hline(x0, x1 - 1, y0, WHITE)
    canvas.vline(x0, y0, y1 - 1, WHITE)
    canvas.hline(x0 + 1, x1, y1, STEEL)
    canvas.vline(x1, y0 + 1, y1, STEEL)


# --------------------------------------------------------------------------
# MainPicture, 512 x 463
# --------------------------------------------------------------------------

MAIN_W, MAIN_H = 512, 463
VIS_W, VIS_H = 511, 462            # the window shows only this much
HORIZON = 292                      # horizon line of the grid floor
FLOOR_END = 404                    # the grid fades out above this row
PLATE_Y = 432                      # plates occupy rows 432..453
PLATE_XS = (114, 212, 310, 408)    # plates are 96 px wide
TITLE_BOX = (110, 2, 508, 32)      # light area behind the two title lines
EMBLEM_BOX = (2, 2, 106, 32)

WORD_TOP = 92                      # wordmark letters: 110 px high
WORD_H = 110
WORD_SLANT = 0.16                  # italic shear, x shift per px of height


def letter_shapes():
    """Inside tests of the three wordmark letters in letter space
    (each 100 x 110, origin at the letter's top left)."""
    def q(x, y):
        ring = (in_round_rect(x, y, 0, 0, 100, 110, 36)
                and not in_round_rect(x, y, 21, 21, 79, 89, 15))
        tail = in_polygon(x, y, [(50, 70), (72, 70), (112, 118), (90, 118)])
        return ring or tail

    def v(x, y):
        return in_polygon(x, y, [(0, 0), (23, 0), (50, 80), (77, 0),
                                 (100, 0), (62, 110), (38, 110)])

    def xx(x, y):
        a = in_polygon(x, y, [(0, 0), (25, 0), (100, 110), (75, 110)])
        b = in_polygon(x, y, [(75, 0), (100, 0), (25, 110), (0, 110)])
        return a or b
    return [q, v, xx]


def wordmark_mask():
    """Set of (x, y) pixels covered by the slanted "QVX" wordmark."""
    shapes = letter_shapes()
    advance = 118
    total = 2 * advance + 112 + WORD_H * WORD_SLANT
    left = int(round(256 - total / 2))
    covered = set()
    for i, shape in enumerate(shapes):
        lx = left + i * advance
        for y in range(WORD_TOP - 2, WORD_TOP + WORD_H + 12):
            for x in range(lx - 4, lx + 140):
                # undo the shear: rows nearer the top are shifted right
                ly = y + 0.5 - WORD_TOP
                sx = x + 0.5 - lx - (WORD_H - ly) * WORD_SLANT
                if shape(sx, ly):
                    covered.add((x, y))
    return covered


def sky_value(x, y):
    """Night-sky brightness on the NIGHT_RAMP scale: dark at the top,
    lighter towards the horizon, with a soft glow behind the wordmark."""
    t = (y - 34) / float(HORIZON - 34)
    v = 0.9 + 1.5 * max(0.0, t) ** 1.6
    gx, gy = (x - 256) / 210.0, (y - 150) / 120.0
    v += 1.15 * math.exp(-(gx * gx + gy * gy) * 1.6)
    return v


def draw_sky(c):
    shade(c, box(1, 34, VIS_W - 2, HORIZON - 1), NIGHT_RAMP, sky_value)


def draw_stars(c, word):
    """Sparse stars, kept off the wordmark and the horizon haze."""
    rng = Rng(20240601)
    for _ in range(70):
        x = int(4 + rng.next() * (VIS_W - 8))
        y = int(40 + rng.next() * (HORIZON - 70))
        b = rng.next()
        near_word = any((x + dx, y + dy) in word
                        for dx in (-6, 0, 6) for dy in (-6, 0, 6))
        if near_word:
            continue
        if b > 0.9:
            c.set(x, y, ICE)
            for dx, dy in FOUR_NEIGHBOURS:
                c.set(x + dx, y + dy, BLUE5)
        else:
            c.set(x, y, BLUE6 if b > 0.45 else BLUE5)


def draw_horizon(c):
    """Plum haze dithered into the sky, densest at the horizon and in the
    middle, over the rose horizon line."""
    for y in range(HORIZON - 10, HORIZON):
        density = (y - (HORIZON - 10)) / 10.0
        for x in range(1, VIS_W - 1):
            spread = 1.0 - abs(x - 256) / 300.0
            if density * spread > bayer_threshold(x, y):
                c.set(x, y, PLUM)
    c.hline(1, VIS_W - 2, HORIZON, ROSE)


def draw_floor_glow(c):
    """A faint glow on the ground just below the horizon."""
    shade(c, box(1, HORIZON + 1, VIS_W - 2, HORIZON + 39), NIGHT_RAMP,
          lambda x, y: 2.2 * (1.0 - (y - HORIZON) / 40.0) ** 1.5)


def floor_colour(y):
    """Grid line colour, stepping down with distance from the horizon so
    that the floor fades out well above the plates (None: not drawn)."""
    t = (y - HORIZON) / float(FLOOR_END - HORIZON)
    if t < 0.3:
        return BLUE4
    if t < 0.62:
        return NIGHT3
    if t < 0.92:
        return NIGHT2
    return None


def cross_line_rows():
    """Rows of the floor's cross lines, from the nearest towards the
    horizon, spaced in perspective; they stop where they would crowd."""
    rows = []
    last = FLOOR_END
    for k in range(1, 40):
        y = HORIZON + int(round((FLOOR_END - HORIZON) / (1 + 0.55 * k)))
        if last - y < 3:
            break
        rows.append(y)
        last = y
    return rows


def draw_floor_grid(c):
    """One-pixel cross lines, and lines from the vanishing point that start
    at the farthest cross line, so the crowded far end stays clear."""
    rows = cross_line_rows()
    for y in rows:
        c.hline(1, VIS_W - 2, y, floor_colour(y))
    farthest = rows[-1]
    vp = 256
    for j in range(-10, 11):
        line(c, vp, HORIZON, vp + j * 56, FLOOR_END,
             lambda x, y: floor_colour(y) if y >= farthest else None)


def draw_wordmark(c, word):
    """The chrome "QVX" over a deep shadow, with light on the left edges of
    its upper half and a dark seam where the two halves meet."""
    drop_shadow(c, word, (5, 4))
    draw_chrome(c, word, WORD_TOP - 0.5, WORD_H, WORD_CHROME)
    in_word = inside_set(word)
    for x, y in word:
        upper = (y - WORD_TOP) < WORD_H * 0.5
        if (upper and is_edge(in_word, x, y, LEFT)
                and not is_edge(in_word, x, y, ABOVE)):
            c.set(x, y, ICE)
    seam = WORD_TOP + WORD_H // 2
    for x, y in word:
        if y == seam:
            c.set(x, y, NIGHT3)


def draw_installer_label(c):
    """"INSTALLER" beneath the wordmark, flanked by two thin rules."""
    label = 'INSTALLER'
    scale, spacing = 2, 9
    tw = text_width(label, scale, spacing)
    tx = 256 - tw // 2 + 9
    ty = WORD_TOP + WORD_H + 24
    draw_raised_text(c, tx, ty, label, scale, spacing,
                     lambda x, y, r: ICE if r < 4 else BLUE6)
    rule_y = ty + 6
    c.hline(tx - 70, tx - 14, rule_y, BLUE5)
    c.hline(tx + tw + 14, tx + tw + 70, rule_y, BLUE5)
    c.set(tx - 14, rule_y, ICE)
    c.set(tx + tw + 14, rule_y, ICE)


def draw_emblem(c):
    """A small framed night-blue box with "QVX" in it."""
    x0, y0, x1, y1 = EMBLEM_BOX
    shade(c, box(x0, y0, x1, y1), NIGHT_RAMP,
          lambda x, y: 2.6 - 1.6 * (y - y0) / float(y1 - y0))
    c.frame(x0, y0, x1, y1, SILVER)
    mark = 'QVX'
    mw = text_width(mark, 3, 4)
    mx = (x0 + x1 + 1) // 2 - mw // 2
    draw_raised_text(c, mx, y0 + 5, mark, 3, 4,
                     lambda x, y, r: WHITE if r < 3 else ICE)


def draw_header(c):
    """Emblem on the left, the title lines' panel on the right, a rule."""
    draw_emblem(c)
    draw_paper_panel(c, *TITLE_BOX)
    c.hline(2, VIS_W - 3, 36, NIGHT3)


def draw_bottom_band(c):
    """A rule above the plates of the four captions, the plates, small
    print."""
    c.hline(2, VIS_W - 3, 421, NIGHT3)
    for x in PLATE_XS:
        draw_pill(c, x, PLATE_Y, 96, 22, SILVER, BLACK)
    draw_text(c, 24, 440, 'V1.0', 1, 2, lambda x, y, r: SLATE)


def draw_main():
    """The layers from back to front."""
    c = Canvas(MAIN_W, MAIN_H, BLACK)
    word = wordmark_mask()
    draw_sky(c)
    draw_stars(c, word)
    draw_horizon(c)
    draw_floor_glow(c)
    draw_floor_grid(c)
    draw_wordmark(c, word)
    draw_installer_label(c)
    draw_header(c)
    draw_bottom_band(c)
    # Outer frame on the visible edge of the window; the picture's last
    # column and row lie outside the window and stay black.
    c.frame(0, 0, VIS_W - 1, VIS_H - 1, SILVER)
    return c


# --------------------------------------------------------------------------
# PanelPicture, 327 x 107
# --------------------------------------------------------------------------

def draw_panel():
    w, h = 327, 107
    c = Canvas(w, h, BLACK)
    # near-black field with a faint night-blue tint at the top
    shade(c, box(1, 24, w - 2, h - 2), NIGHT_RAMP,
          lambda x, y: 1.35 - 1.3 * (y - 24) / 40.0)
    c.frame(0, 0, w - 1, h - 1, SILVER)
    draw_paper_panel(c, 2, 2, 324, 23)  # the title strip
    # a short accent under the strip
    c.hline(2, 324, 25, NIGHT3)
    c.hline(2, 60, 25, BLUE5)
    # the plate behind the right-hand caption
    draw_pill(c, 254, 81, 69, 22, SILVER, BLACK)
    return c


# --------------------------------------------------------------------------
# PlatePicture, 69 x 22
# --------------------------------------------------------------------------

def draw_plate():
    c = Canvas(69, 22, BLACK)
    draw_pill(c, 0, 0, 69, 22, SILVER, BLACK)
    return c


# --------------------------------------------------------------------------
# Icon, 32 x 32
# --------------------------------------------------------------------------

def icon_inside(x, y):
    return in_round_rect(x + 0.5, y + 0.5, 0, 0, 32, 32, 6)


def icon_letter(px, py):
    """The icon's "Q", ring plus tail, in continuous coordinates."""
    ring = (in_round_rect(px, py, 6, 5, 26, 27, 8)
            and not in_round_rect(px, py, 10.5, 9.5, 21.5, 22.5, 4))
    tail = in_polygon(px, py, [(16, 20), (20.5, 20), (27, 28), (22.5, 28)])
    return ring or tail


def draw_icon():
    """A rounded night-blue tile, outlined in silver, with a chrome "Q"."""
    c = Canvas(32, 32, BLACK)
    tile = [(x, y) for x, y in box(0, 0, 31, 31) if icon_inside(x, y)]
    shade(c, tile, NIGHT_RAMP, lambda x, y: 3.2 - 2.4 * y / 31.0)
    for x, y in tile:
        if is_edge(icon_inside, x, y):
            c.set(x, y, SILVER)
    cover = {(x, y) for x, y in box(0, 0, 31, 31)
             if icon_letter(x + 0.5, y + 0.5)}
    drop_shadow(c, cover, (1,))  # lifts the letter off the tile
    draw_chrome(c, cover, 5, 22.0, ICON_CHROME)
    return c


# --------------------------------------------------------------------------
# Folder list icons, 16 x 16
# --------------------------------------------------------------------------

# One letter per pixel. '.' is the transparent background: a colour the
# icons use nowhere else, and the colour of the top-left pixel.
ICON_LEGEND = {
    '.': PLUM, 'k': NIGHT3, '4': BLUE4, '5': BLUE5, '6': BLUE6, '7': ICE,
    'w': WHITE, 'r': ROSE,
}

# A closed folder: one solid mid-blue body under its tab.
FOLDER_CLOSED = [
    '................',
    '................',
    '.kkkkk..........',
    'k66666k.........',
    'k666666kkkkkkkk.',
    'k77777777777777k',
    'k55555555555555k',
    'k55555555555555k',
    'k55555555555555k',
    'k55555555555555k',
    'k55555555555555k',
    'k55555555555555k',
    'k44444444444444k',
    '.kkkkkkkkkkkkkk.',
    '................',
    '................',
]

# An open folder: the dark inside shows above a light front flap that leans
# out to the right.
FOLDER_OPEN = [
    '................',
    '................',
    '.kkkkk..........',
    'k44444k.........',
    'k444444kkkkkkk..',
    'k4kkkkkkkkkkk4k.',
    'k4kkkkkkkkkkkkkk',
    'k4kwwwwwwwwwwwwk',
    'k4k77777777777k.',
    'kk777777777777k.',
    'kk77777777777k..',
    'k777777777777k..',
    'k66666666666k...',
    'kkkkkkkkkkkkk...',
    '................',
    '................',
]


def current_folder_rows():
    """The open folder with a rose flap and a white arrow pointing into it:
    the folder the list has opened."""
    rows = [row.replace('7', 'r').replace('6', 'r') for row in FOLDER_OPEN]
    arrow = {(8, 8), (7, 9), (8, 9), (9, 9), (6, 10), (7, 10), (8, 10), (9, 10), (10, 10)}
    return [''.join('w' if (x, y) in arrow else ch for x, ch in enumerate(row))
            for y, row in enumerate(rows)]


def draw_pixel_art(rows):
    assert len(rows) == 16 and all(len(row) == 16 for row in rows), rows
    c = Canvas(16, 16, ICON_LEGEND['.'])
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            c.set(x, y, ICON_LEGEND[ch])
    return c


# --------------------------------------------------------------------------

def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = os.path.join(root, 'resources')
    if len(sys.argv) > 1:
        out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    pictures = {
        'MainPicture.bmp': draw_main,
        'PanelPicture.bmp': draw_panel,
        'PlatePicture.bmp': draw_plate,
        'Icon.bmp': draw_icon,
        'FolderClosed.bmp': lambda: draw_pixel_art(FOLDER_CLOSED),
        'FolderOpen.bmp': lambda: draw_pixel_art(FOLDER_OPEN),
        'FolderCurrent.bmp': lambda: draw_pixel_art(current_folder_rows()),
    }
    for name, draw in pictures.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(bmp_bytes(draw(), PALETTE))


if __name__ == '__main__':
    main()
