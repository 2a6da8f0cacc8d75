// 68000 core: MULS.W and MULU.W, 16 x 16 into the whole data register.
// The cost does not depend on the operands.
#include "cpu/m68000/m68krows.h"

namespace {

template <bool Signed, int M> M68K_ALWAYS_INLINE void m68k_op_mul(M68kHot &h)
{
    UINT32 src = m68k_ea_read<M, 2>(h, m68k_ir_ry(h));
    int dn = m68k_ir_rx(h);
    UINT32 dst = m68k_dreg(dn) & 0xFFFF;
    UINT32 p = Signed ? (UINT32)((INT32)(INT16)src * (INT32)(INT16)dst) : src * dst;
    m68k_dreg(dn) = p;
    m68k_flags_logic<4>(h, p);
}

// MULU (0xC0C0) and MULS (0xC1C0): a word source.
struct M68kMul {
    template <int P, int M> static constexpr auto handler() { return m68k_op_mul<P != 0, M>; }
    static constexpr UINT32 modes = M68K_MODES_DATA;
    static constexpr M68kVariant variants[] = {{0, 0xC0C0, 0xF1C0, 2, {54, 30, 27}, {54, 30, 27}},
                                               {1, 0xC1C0, 0xF1C0, 2, {54, 32, 27}, {54, 32, 27}}};
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(mul, M68kMul);
