#!/usr/bin/env python3
"""Draws the uploader's busy animation, a ring of eight dots whose bright dot
runs round, as a looping 16 x 16 GIF with a transparent background.

usage: make_loader_gif.py OUTPUT.gif
The GIF is written with 8-bit literal codes and a clear code before the code
width would grow, so no LZW compressor is needed.
"""

import math
import struct
import sys

SIZE = 16
FRAMES = 8
DELAY_CS = 10  # hundredths of a second per frame
# index 0 transparent; 1..8 from faint to full accent colour
BASE = (0x00, 0xB0, 0xEA)
PALETTE = [(0xFF, 0xFF, 0xFF)]
for level in range(1, 9):
    mix = 0.25 + 0.75 * (level - 1) / 7
    PALETTE.append(tuple(round(255 + (c - 255) * mix) for c in BASE))
while len(PALETTE) < 16:
    PALETTE.append((0, 0, 0))
MIN_CODE_SIZE = 4  # 16 palette entries


def frame_pixels(step):
    pixels = [0] * (SIZE * SIZE)
    centre = (SIZE - 1) / 2
    for dot in range(FRAMES):
        angle = 2 * math.pi * dot / FRAMES - math.pi / 2
        cx = centre + 5.4 * math.cos(angle)
        cy = centre + 5.4 * math.sin(angle)
        age = (step - dot) % FRAMES
        level = 8 - age
        for y in range(SIZE):
            for x in range(SIZE):
                if (x - cx) ** 2 + (y - cy) ** 2 <= 1.9 ** 2:
                    pixels[y * SIZE + x] = max(pixels[y * SIZE + x], level)
    return pixels


def lzw_literal(pixels):
    clear = 1 << MIN_CODE_SIZE
    end = clear + 1
    width = MIN_CODE_SIZE + 1
    codes = [clear]
    # The table grows by one entry per code after the first; clear before
    # it would need a wider code.
    room = (1 << width) - (clear + 2)
    run = 0
    for p in pixels:
        if run == room - 1:
            codes.append(clear)
            run = 0
        codes.append(p)
        run += 1
    codes.append(end)
    out = bytearray()
    acc = bits = 0
    for code in codes:
        acc |= code << bits
        bits += width
        while bits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            bits -= 8
    if bits:
        out.append(acc & 0xFF)
    blocks = bytearray()
    for i in range(0, len(out), 255):
        chunk = out[i:i + 255]
        blocks.append(len(chunk))
        blocks += chunk
    blocks.append(0)
    return bytes([MIN_CODE_SIZE]) + bytes(blocks)


def main():
    gif = bytearray(b"GIF89a")
    gif += struct.pack("<HHBBB", SIZE, SIZE, 0xF0 | (MIN_CODE_SIZE - 1), 0, 0)
    for colour in PALETTE:
        gif += bytes(colour)
    gif += b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"  # loop for ever
    for step in range(FRAMES):
        # graphic control: dispose to background, transparent index 0
        gif += b"\x21\xF9\x04" + struct.pack("<BHBB", 0x09, DELAY_CS, 0, 0)
        gif += b"\x2C" + struct.pack("<HHHHB", 0, 0, SIZE, SIZE, 0)
        gif += lzw_literal(frame_pixels(step))
    gif += b"\x3B"
    with open(sys.argv[1], "wb") as f:
        f.write(gif)


if __name__ == "__main__":
    main()
