#!/usr/bin/python3
"""Writes the seed inputs of fuzz_m68k_paths (the input layout is described
at the top of fuzz_m68k_paths.cpp) into the folder given:

    /usr/bin/python3 tests/fuzz/make_m68k_paths_seeds.py tests/fuzz/corpus/m68k_paths
"""
import os
import struct
import sys

HEADER = 58
# Where slices 0-15 stand in the header.
SLICE_AT = [4, 10, 11, 12] + list(range(46, 58))


def machine(two=False, size=5, bank=False, split=False, start_kind=0, detail=0, extra=0,
            stack=0, vectors=0, irq0=0, irq1=0, d0=0, slices=(), actions=(), low_words=0,
            words=()):
    """One input: the header fields by name, then the program words."""
    data = bytearray(HEADER)
    data[0] = (1 if two else 0) | size << 1 | (0x30 if bank else 0) | (0x80 if split else 0)
    data[1] = start_kind | len(actions) << 3
    data[2] = stack | vectors << 3
    data[3] = irq0 | irq1 << 3
    data[9] = len(slices) - 1
    for i, (cpu, cycles) in enumerate(slices):
        data[SLICE_AT[i]] = cpu << 7 | cycles // 8
    for i, (kind, p, w) in enumerate(actions):
        at = 5 if i == 0 else 18 + 4 * (i - 1)
        data[at:at + 4] = struct.pack(">BBH", kind, p, w)
    data[13] = extra
    data[14] = detail
    data[15] = low_words
    data[16:18] = struct.pack(">H", d0)
    for w in words:
        data += struct.pack(">H", w)
    return bytes(data)


SEEDS = {
    # A 64 KB region; at $FFDC NOP, ADDI.W #1,D0, ADDQ.W #1,D1, ADDQ.W #2,D2,
    # JMP $400; $400 holds JMP $FFDC; slices of 200 cycles. The extension
    # word and the last longs lie in the top margin of the fetch window.
    "window_top": machine(size=5, start_kind=1, detail=0x1C, slices=[(0, 200)] * 4, low_words=3,
                          words=[0x4EF9, 0x0000, 0xFFDC,
                                 0x4E71, 0x0640, 0x0001, 0x5241, 0x5442, 0x4EF9, 0x0000, 0x0400]),
    # BRA.S *+3 at $400 (PC $403), ADDQ.W #1,D1 at $402, ADDQ.W #2,D2 at
    # $404, ADDQ.W #3,D3 at $406, BRA * at $408: an odd PC in the window.
    "odd_pc": machine(size=5, start_kind=0, slices=[(0, 200)] * 2,
                      words=[0x6001, 0x5241, 0x5442, 0x5643, 0x60FE]),
    # CPU 0's MOVE.W D0,(A0) reaches the handler, which resets CPU 1; the
    # next word is ADDQ.L #1,D1 in CPU 0's region and ADDQ.L #7,D1 in
    # CPU 1's, at the same address.
    "reset_other": machine(two=True, split=True, size=5, slices=[(0, 200), (1, 200), (0, 200)],
                           actions=[(3, 0, 0)],
                           words=[0x3080, 0x5281, 0x60FE,
                                  0x4E71, 0x5E81, 0x60FE]),
    # CPU 1 has level 2 pending under SR $2700; CPU 0's write reaches the
    # handler, which sets CPU 1's SR to $2000: CPU 1 takes the interrupt
    # by its own vector, into its own RAM.
    "interrupt_other": machine(two=True, split=True, size=5, irq1=2, slices=[(0, 200), (1, 200)],
                               actions=[(5, 0, 0x2000)],
                               words=[0x3080, 0x60FE,
                                      0x60FE, 0x60FE]),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_m68k_paths_seeds.py <folder>")
    os.makedirs(sys.argv[1], exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(sys.argv[1], name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
