// 68000 core: Scc, a byte of 0xFF when the condition holds, else 0x00.
#include "cpu/m68000/m68krows.h"

namespace {

// Dn takes the byte in its low 8 bits. A true condition on a register
// costs the model's extra cycles, except ST, whose row holds its cost.
// A memory destination is addressed, then written once and never read.
template <int CC, int M> M68K_ALWAYS_INLINE void m68k_op_scc(M68kHot &h)
{
    if constexpr (M == M68K_EA_DN) {
        bool holds = m68k_cond<CC>(h);
        m68k_dreg_store<1>(m68k_ir_ry(h), holds ? 0xFF : 0);
        if constexpr (CC >= 2)
            if (holds) h.cycles -= m68k_regs().adj_scc_true;
    } else {
        UINT32 a = m68k_ea_address<M, 1>(h, m68k_ir_ry(h));
        m68k_write8(h, a, m68k_cond<CC>(h) ? 0xFF : 0);
    }
}

constexpr M68kVariant condition(int cc) { return {cc, (UINT16)(0x50C0 | cc << 8), 0xFFC0, 1, {4, 4, 4}, {8, 8, 6}}; }

// One variant per condition (bits 8-11); ST to a register costs 6 on the
// 68000.
struct M68kScc {
    template <int CC, int M> static constexpr auto handler() { return m68k_op_scc<CC, M>; }
    static constexpr UINT32 modes = M68K_MODES_DATA_ALTERABLE;
    static constexpr M68kVariant variants[] = {
        condition(0), condition(1), condition(2),  condition(3),  condition(4),  condition(5),
        condition(6), condition(7), condition(8),  condition(9),  condition(10), condition(11),
        condition(12), condition(13), condition(14), condition(15)};
    static constexpr M68kRowException exceptions[] = {{0, M68K_EA_DN, {6, 4, 4}}};
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(scc, M68kScc);
