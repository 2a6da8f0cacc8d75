// 68000 core: line A, line F and ILLEGAL, whose whole behaviour is their
// exception (m68kcore.cpp).
#include "cpu/m68000/m68kops.h"

M68K_ROW_SET(control,
    M68K_ROW(m68k_raise_line_a, 0xF000, 0xA000, 4, 4, 4),
    M68K_ROW(m68k_raise_line_f, 0xF000, 0xF000, 4, 4, 4),
    M68K_ROW(m68k_raise_illegal_instruction, 0xFFFF, 0x4AFC, 4, 4, 4),
    M68K_ROWS_END
);
