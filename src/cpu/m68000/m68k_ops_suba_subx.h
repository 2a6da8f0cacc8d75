// 68000 core: SUBA and SUBX.
#include "cpu/m68000/m68krows.h"

namespace {

// SUBA: the whole An less the source, a word source sign-extended; no flags.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_suba(M68kHot &h)
{
    UINT32 src = m68k_sext<S>(m68k_ea_read<M, S>(h, m68k_ir_ry(h)));
    m68k_areg(m68k_ir_rx(h)) -= src;
}

// R = D - S - X; Z only ever cleared, X = C.
struct M68kOpSubx {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        UINT32 res = dst - src - m68k_x_bit(h);
        m68k_flags_subx<S>(h, src, dst, res);
        return res;
    }
};

struct M68kSuba {
    template <int S, int M> static constexpr auto handler() { return m68k_op_suba<S, M>; }
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(suba_subx,
    M68kSizedForm<M68kSuba, 0x9000, 0xF1C0, M68K_MODES_ALL, m68k_shape_ea_an, m68k_ea_an_imm_exceptions>,
    M68kPairForm<M68kOpSubx, 0x9000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_extend, M68kEaDn<M68kOpSubx>>);
