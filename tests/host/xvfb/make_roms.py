#!/usr/bin/env python3
"""Writes a home-made gradius2 ROM set into the given folder: every file has
the size and checksum the game list expects (the last four bytes are chosen
so), the sound and graphics ROMs are empty, and the main 68000's program
fills the whole palette with green and waits, so that every frame shows a
green picture over the full visible area."""
import os
import sys
import zlib

TABLE = []
for i in range(256):
    c = i
    for _ in range(8):
        c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
    TABLE.append(c)
TOP = {TABLE[i] >> 24: i for i in range(256)}


def with_crc(data, crc):
    """data with its last four bytes replaced so that its CRC-32 is crc."""
    prefix = bytes(data[:-4])
    reg = crc ^ 0xFFFFFFFF
    for _ in range(4):   # undo four zero bytes
        j = TOP[reg >> 24]
        reg = (((reg ^ TABLE[j]) << 8) | j) & 0xFFFFFFFF
    word = reg ^ (zlib.crc32(prefix) ^ 0xFFFFFFFF)
    out = prefix + word.to_bytes(4, "little")
    assert zlib.crc32(out) == crc
    return out


FILES = [  # name, size, CRC-32
    ("785_g03.10a", 0x8000, 0x67A3B50D), ("785_p07.10n", 0x10000, 0x686D549D),
    ("785_p06.8n", 0x10000, 0x70C94BEE), ("785_p13.10s", 0x10000, 0x478FDB0A),
    ("785_p12.8s", 0x10000, 0x38EA402A), ("785_x05.6n", 0x10000, 0x8A23A7B8),
    ("785_x04.4n", 0x10000, 0x88E466CE), ("785_x09.6r", 0x10000, 0x3F3D7D7A),
    ("785_x08.4r", 0x10000, 0xC39C8EFD), ("785_g14.d8", 0x4000, 0x9DCDAD9D),
    ("785f17.p16", 0x80000, 0x8FBEC1A4), ("785f18.p18", 0x80000, 0x50D61E38),
    ("785f15.p13", 0x80000, 0xAF96AEF3), ("785f16.p15", 0x80000, 0xB858DF1F),
    ("785_f01.5a", 0x20000, 0xA0D8D69E), ("785_f02.7c", 0x20000, 0xC39F5CA4),
]

# Main 68000: stack at the top of work RAM, start at 0x100:
#   lea $80000,a0 / move.w #1023,d0 / loop: move.w #$03,(a0)+ /
#   move.w #$e0,(a0)+ / dbra d0,loop / bra *      (colour 0x03e0: green)
PROGRAM = bytearray(0x20000)
PROGRAM[0:8] = bytes.fromhex("0006400000000100")
CODE = bytes.fromhex("41F900080000303C03FF30FC000330FC00E051C8FFF660FE")
PROGRAM[0x100:0x100 + len(CODE)] = CODE


def main():
    folder = os.path.join(sys.argv[1], "gradius2")
    os.makedirs(folder, exist_ok=True)
    for name, size, crc in FILES:
        data = bytearray(size)
        if name == "785_x05.6n":
            data = PROGRAM[0::2]
        elif name == "785_x04.4n":
            data = PROGRAM[1::2]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(with_crc(data, crc))


if __name__ == "__main__":
    main()
