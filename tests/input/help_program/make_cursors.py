#!/usr/bin/env python3
"""Writes the two cursors of the stand-in help program (winhlp32.exe, a test fixture).

32 x 32 monochrome cursors. hand.cur (resource 106): a black hand with its finger pointing up,
white inside, hot spot (9, 3) at the finger's tip. decoy.cur (resource 105): a black square with
hot spot (1, 1), so that a test can tell which resource it got.
"""
import struct
import sys

TRANSPARENT, BLACK, WHITE = 0, 1, 2


def hand(x, y):
    finger = 6 <= x <= 12 and 2 <= y <= 16
    palm = 6 <= x <= 22 and 12 <= y <= 28
    if not (finger or palm):
        return TRANSPARENT
    inner_finger = 7 <= x <= 11 and 3 <= y <= 15
    inner_palm = 7 <= x <= 21 and 13 <= y <= 27
    return WHITE if inner_finger or inner_palm else BLACK


def decoy(x, y):
    return BLACK if 1 <= x <= 10 and 1 <= y <= 10 else TRANSPARENT


def cursor(pixel, hotspot):
    size = 32
    xor_rows, and_rows = bytearray(), bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up
        xor_bits = and_bits = 0
        for x in range(size):
            kind = pixel(x, y)
            bit = 1 << (31 - x)
            if kind == TRANSPARENT:
                and_bits |= bit
            elif kind == WHITE:
                xor_bits |= bit
        xor_rows += struct.pack(">I", xor_bits)
        and_rows += struct.pack(">I", and_bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 0, 0)
    palette = bytes((0, 0, 0, 0, 255, 255, 255, 0))
    image = header + palette + bytes(xor_rows) + bytes(and_rows)
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 2, 0, hotspot[0], hotspot[1], len(image), 6 + 16)
    return directory + entry + image


def main(folder):
    with open(f"{folder}/hand.cur", "wb") as f:
        f.write(cursor(hand, (9, 3)))
    with open(f"{folder}/decoy.cur", "wb") as f:
        f.write(cursor(decoy, (1, 1)))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
