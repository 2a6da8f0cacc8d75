// 68000 core: PEA, SWAP, UNLK and NOP.
#include "cpu/m68000/m68krows.h"

namespace {

// The address, whole and unmasked, formed before A7 moves.
template <int M> M68K_ALWAYS_INLINE void m68k_op_pea(M68kHot &h) { m68k_push32(h, m68k_ea_address<M, 4>(h, m68k_ir_ry(h))); }

M68K_ALWAYS_INLINE void m68k_op_swap(M68kHot &h)
{
    UINT32 &d = m68k_dreg(m68k_ir_ry(h));
    d = (d << 16) | (d >> 16);
    m68k_flags_logic<4>(h, d);
}

// A7 = An + 4, then An = the long at the old An. For A7 itself the long
// read is the final A7.
M68K_ALWAYS_INLINE void m68k_op_unlk(M68kHot &h)
{
    int n = m68k_ir_ry(h);
    UINT32 frame = m68k_areg(n);
    m68k_areg(7) = frame + 4;
    m68k_areg(n) = m68k_read32(h, frame);
}

M68K_ALWAYS_INLINE void m68k_op_nop(M68kHot &) {}

constexpr M68kCost m68k_pea_cost[14] = {{}, {}, {10, 10, 9}, {}, {}, {}, {}, {16, 16, 10}, {20, 20, 12},
                                        {16, 16, 9}, {20, 20, 9}, {16, 16, 10}, {20, 20, 12}};
M68K_MODE_HANDLER(M68kPea, m68k_op_pea);

// SWAP, UNLK (A7 replaces the general row for register 7) and NOP.
struct M68kSwapUnlkNop {
    static constexpr M68kOpcodeEntry rows[] = {
        M68K_ROW(m68k_op_swap, 0xFFF8, 0x4840, 4, 4, 4),
        M68K_ROW(m68k_op_unlk, 0xFFF8, 0x4E58, 12, 12, 6),
        M68K_ROW(m68k_op_unlk, 0xFFFF, 0x4E5F, 12, 12, 6),
        M68K_ROW(m68k_op_nop, 0xFFFF, 0x4E71, 4, 4, 2),
    };
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(pea_swap_unlk_nop, M68kControlForm<M68kPea, 0x4840, 0xFFC0, m68k_pea_cost>, M68kSwapUnlkNop);
