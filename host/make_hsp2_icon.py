#!/usr/bin/env python3
"""Writes hsp2.ico, the stand-in host's program icon (resource "HSP2").

16 x 16 and 32 x 32 images, 24 bits a pixel with an all-opaque mask, so that systems without
alpha icons show them the same: an orange square with a navy border and a white bar across the
middle. Tests look for the orange.
"""
import struct
import sys

ORANGE = (255, 128, 0)
NAVY = (0, 0, 128)
WHITE = (255, 255, 255)


def pixel(size, x, y):
    if x == 0 or y == 0 or x == size - 1 or y == size - 1:
        return NAVY
    if size // 2 - 1 <= y <= size // 2 and 2 <= x < size - 2:
        return WHITE
    return ORANGE


def image(size):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, 0, 0, 0, 0, 0)
    xor_stride = (size * 3 + 3) // 4 * 4
    and_stride = (size + 31) // 32 * 4
    rows = bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up
        row = bytearray()
        for x in range(size):
            r, g, b = pixel(size, x, y)
            row += bytes((b, g, r))
        rows += row + bytes(xor_stride - len(row))
    mask = bytes(and_stride * size)  # 0 = opaque
    return header + bytes(rows) + mask


def main(path):
    images = [image(16), image(32)]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 24, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "hsp2.ico")
