// 68000 core: Scc, a byte of 0xFF when the condition holds, else 0x00.
#include "cpu/m68000/m68kops.h"

namespace {

// Dn takes the byte in its low 8 bits. A true condition on a register
// costs the model's extra cycles, except ST, whose row holds its cost.
// A memory destination is addressed, then written once and never read.
template <int CC, int M> void m68k_op_scc()
{
    if constexpr (M == M68K_EA_DN) {
        bool holds = m68k_cond<CC>();
        m68k_dreg_store<1>(m68k_ir_ry(), holds ? 0xFF : 0);
        if constexpr (CC >= 2)
            if (holds) m68k_remaining_cycles -= m68k_regs.adj_scc_true;
    } else {
        UINT32 a = m68k_ea_address<M, 1>(m68k_ir_ry());
        m68k_write8(a, m68k_cond<CC>() ? 0xFF : 0);
    }
}

} // namespace

#define SCC(CC, M, mask, low, c0, c1, c2) \
    M68K_ROW((m68k_op_scc<CC, M68K_EA_##M>), mask, 0x50C0 + 0x100 * CC + low, c0, c1, c2)

// The ten destination forms of one condition.
#define SCC_ROWS(CC)                                  \
    SCC(CC, DN, 0xFFF8, 0x00, CC == 0 ? 6 : 4, 4, 4), \
    SCC(CC, AI, 0xFFF8, 0x10, 12, 12, 10),            \
    SCC(CC, PI, 0xFFF8, 0x18, 12, 12, 10),            \
    SCC(CC, PI7, 0xFFFF, 0x1F, 12, 12, 10),           \
    SCC(CC, PD, 0xFFF8, 0x20, 14, 14, 11),            \
    SCC(CC, PD7, 0xFFFF, 0x27, 14, 14, 11),           \
    SCC(CC, DI, 0xFFF8, 0x28, 16, 16, 11),            \
    SCC(CC, IX, 0xFFF8, 0x30, 18, 18, 13),            \
    SCC(CC, AW, 0xFFFF, 0x38, 16, 16, 10),            \
    SCC(CC, AL, 0xFFFF, 0x39, 20, 20, 10)

// Rows of this family; the builder applies them in mask-group order.
M68K_ROW_SET(scc) = {
    SCC_ROWS(0), SCC_ROWS(1), SCC_ROWS(2), SCC_ROWS(3),
    SCC_ROWS(4), SCC_ROWS(5), SCC_ROWS(6), SCC_ROWS(7),
    SCC_ROWS(8), SCC_ROWS(9), SCC_ROWS(10), SCC_ROWS(11),
    SCC_ROWS(12), SCC_ROWS(13), SCC_ROWS(14), SCC_ROWS(15),
    M68K_ROWS_END
};
