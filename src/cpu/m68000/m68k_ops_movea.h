// 68000 core: MOVEA.W and MOVEA.L. A word is sign-extended; the whole An
// is written after the source's own register step; no flags.
#include "cpu/m68000/m68krows.h"

namespace {

template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_movea(M68kHot &h)
{
    UINT32 v = m68k_sext<S>(m68k_ea_read<M, S>(h, m68k_ir_ry(h)));
    m68k_areg(m68k_ir_rx(h)) = v;
}

struct M68kMovea {
    template <int S, int M> static constexpr auto handler() { return m68k_op_movea<S, M>; }
};

// MOVEA.W (0x3040) and MOVEA.L (0x2040).
constexpr M68kSizeShape m68k_shape_movea = {
    {M68K_NO_SIZE, 0x1000, 0x0000}, {{}, {4, 4, 2}, {4, 4, 2}}, {{}, {4, 4, 2}, {4, 4, 2}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(movea, M68kSizedForm<M68kMovea, 0x2040, 0xF1C0, M68K_MODES_ALL, m68k_shape_movea>);
