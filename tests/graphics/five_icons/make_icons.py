#!/usr/bin/env python3
"""Writes icon1.ico .. icon5.ico, the icons of the test module five_icons.dll.

Each file holds one image, 24 bits a pixel: a square of the icon's own colour whose top-left
quarter is transparent (mask bit set over black), so that a test can tell the icons apart by
colour and see the mask at work. The sizes are 16, 32, 48, 32 and 16 pixels.
"""
import struct
import sys

ICONS = [  # (size, (red, green, blue))
    (16, (220, 0, 0)),
    (32, (0, 160, 0)),
    (48, (0, 0, 200)),
    (32, (255, 140, 0)),
    (16, (128, 0, 128)),
]


def transparent(size, x, y):
    return x < size // 2 and y < size // 2


def image(size, colour):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 24, 0, 0, 0, 0, 0, 0)
    xor_stride = (size * 3 + 3) // 4 * 4
    and_stride = (size + 31) // 32 * 4
    pixels = bytearray()
    mask = bytearray()
    for y in range(size - 1, -1, -1):  # bottom-up
        row = bytearray()
        bits = [0] * (and_stride * 8)
        for x in range(size):
            if transparent(size, x, y):
                row += bytes(3)
                bits[x] = 1
            else:
                red, green, blue = colour
                row += bytes((blue, green, red))
        pixels += row + bytes(xor_stride - len(row))
        for byte in range(and_stride):
            value = 0
            for bit in range(8):
                value = value << 1 | bits[byte * 8 + bit]
            mask.append(value)
    return header + bytes(pixels) + bytes(mask)


def ico(size, colour):
    data = image(size, colour)
    return struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 24, len(data), 22) + data


def main(folder):
    for number, (size, colour) in enumerate(ICONS, start=1):
        with open(f"{folder}/icon{number}.ico", "wb") as f:
            f.write(ico(size, colour))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
