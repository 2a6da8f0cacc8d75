// 68000 core: TST and TAS. The 68020-only TST forms (An, PC-relative,
// immediate) are rows of the rejected forms.
#include "cpu/m68000/m68kshapes.h"

namespace {

// N and Z from the operand, V and C cleared; nothing written.
template <int S, int M> void m68k_op_tst() { m68k_flags_logic<S>(m68k_ea_read<M, S>(m68k_ir_ry())); }

// Test, then set bit 7: one read and one write, the write always made.
struct M68kOpTas {
    template <int S> static UINT32 run(UINT32 v)
    {
        m68k_flags_logic<S>(v);
        return v | 0x80;
    }
};

} // namespace

#define TST(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_tst<S, M68K_EA_##M>), mask, match, c0, c1, c2)
#define TAS(M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_unary<M68kOpTas, 1, M68K_EA_##M>), mask, match, c0, c1, c2)

// Rows of this family; the builder applies them in mask-group order.
M68K_ROW_SET(tst_tas) = {
    TST(1, DN, 0xFFF8, 0x4A00, 4, 4, 2),
    TST(2, DN, 0xFFF8, 0x4A40, 4, 4, 2),
    TST(4, DN, 0xFFF8, 0x4A80, 4, 4, 2),
    TST(1, AI, 0xFFF8, 0x4A10, 8, 8, 6),
    TST(2, AI, 0xFFF8, 0x4A50, 8, 8, 6),
    TST(4, AI, 0xFFF8, 0x4A90, 12, 12, 6),
    TST(1, PI, 0xFFF8, 0x4A18, 8, 8, 6),
    TST(2, PI, 0xFFF8, 0x4A58, 8, 8, 6),
    TST(4, PI, 0xFFF8, 0x4A98, 12, 12, 6),
    TST(1, PI7, 0xFFFF, 0x4A1F, 8, 8, 6),
    TST(1, PD, 0xFFF8, 0x4A20, 10, 10, 7),
    TST(2, PD, 0xFFF8, 0x4A60, 10, 10, 7),
    TST(4, PD, 0xFFF8, 0x4AA0, 14, 14, 7),
    TST(1, PD7, 0xFFFF, 0x4A27, 10, 10, 7),
    TST(1, DI, 0xFFF8, 0x4A28, 12, 12, 7),
    TST(2, DI, 0xFFF8, 0x4A68, 12, 12, 7),
    TST(4, DI, 0xFFF8, 0x4AA8, 16, 16, 7),
    TST(1, IX, 0xFFF8, 0x4A30, 14, 14, 9),
    TST(2, IX, 0xFFF8, 0x4A70, 14, 14, 9),
    TST(4, IX, 0xFFF8, 0x4AB0, 18, 18, 9),
    TST(1, AW, 0xFFFF, 0x4A38, 12, 12, 6),
    TST(2, AW, 0xFFFF, 0x4A78, 12, 12, 6),
    TST(4, AW, 0xFFFF, 0x4AB8, 16, 16, 6),
    TST(1, AL, 0xFFFF, 0x4A39, 16, 16, 6),
    TST(2, AL, 0xFFFF, 0x4A79, 16, 16, 6),
    TST(4, AL, 0xFFFF, 0x4AB9, 20, 20, 6),
    TAS(DN, 0xFFF8, 0x4AC0, 4, 4, 4),
    TAS(AI, 0xFFF8, 0x4AD0, 18, 18, 16),
    TAS(PI, 0xFFF8, 0x4AD8, 18, 18, 16),
    TAS(PI7, 0xFFFF, 0x4ADF, 18, 18, 16),
    TAS(PD, 0xFFF8, 0x4AE0, 20, 20, 17),
    TAS(PD7, 0xFFFF, 0x4AE7, 20, 20, 17),
    TAS(DI, 0xFFF8, 0x4AE8, 22, 22, 17),
    TAS(IX, 0xFFF8, 0x4AF0, 24, 24, 19),
    TAS(AW, 0xFFFF, 0x4AF8, 22, 22, 16),
    TAS(AL, 0xFFFF, 0x4AF9, 26, 26, 16),
    M68K_ROWS_END
};
