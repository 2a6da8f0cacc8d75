// 68000 core: PEA, SWAP, UNLK and NOP.
#include "cpu/m68000/m68kops.h"

namespace {

// The address, whole and unmasked, formed before A7 moves.
template <int M> void m68k_op_pea() { m68k_push32(m68k_ea_address<M, 4>(m68k_ir_ry())); }

void m68k_op_swap()
{
    UINT32 &d = m68k_dreg(m68k_ir_ry());
    d = (d << 16) | (d >> 16);
    m68k_flags_logic<4>(d);
}

// A7 = An + 4, then An = the long at the old An. For A7 itself the long
// read is the final A7.
void m68k_op_unlk()
{
    int n = m68k_ir_ry();
    UINT32 frame = m68k_areg(n);
    m68k_areg(7) = frame + 4;
    m68k_areg(n) = m68k_read32(frame);
}

void m68k_op_nop() {}

} // namespace

#define PEA(M, mask, match, c0, c1, c2) M68K_ROW((m68k_op_pea<M68K_EA_##M>), mask, match, c0, c1, c2)

// Rows of this family; UNLK A7 replaces the general row for register 7.
M68K_ROW_SET(pea_swap_unlk_nop) = {
    PEA(AI, 0xFFF8, 0x4850, 10, 10, 9),
    PEA(DI, 0xFFF8, 0x4868, 16, 16, 10),
    PEA(IX, 0xFFF8, 0x4870, 20, 20, 12),
    PEA(AW, 0xFFFF, 0x4878, 16, 16, 9),
    PEA(AL, 0xFFFF, 0x4879, 20, 20, 9),
    PEA(PCDI, 0xFFFF, 0x487A, 16, 16, 10),
    PEA(PCIX, 0xFFFF, 0x487B, 20, 20, 12),
    M68K_ROW(m68k_op_swap, 0xFFF8, 0x4840, 4, 4, 4),
    M68K_ROW(m68k_op_unlk, 0xFFF8, 0x4E58, 12, 12, 6),
    M68K_ROW(m68k_op_unlk, 0xFFFF, 0x4E5F, 12, 12, 6),
    M68K_ROW(m68k_op_nop, 0xFFFF, 0x4E71, 4, 4, 2),
    M68K_ROWS_END
};
