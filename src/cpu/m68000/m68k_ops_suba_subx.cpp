// 68000 core: SUBA and SUBX.
#include "cpu/m68000/m68krows.h"

namespace {

// SUBA: the whole An less the source, a word source sign-extended; no flags.
template <int S, int M> void m68k_op_suba()
{
    UINT32 src = m68k_sext<S>(m68k_ea_read<M, S>(m68k_ir_ry()));
    m68k_areg(m68k_ir_rx()) -= src;
}

// R = D - S - X; Z only ever cleared, X = C.
struct M68kOpSubx {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = dst - src - m68k_x_bit();
        m68k_flags_subx<S>(src, dst, res);
        return res;
    }
};

struct M68kSuba {
    template <int S, int M> static constexpr m68k_handler handler() { return m68k_op_suba<S, M>; }
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(suba_subx,
    M68kSizedForm<M68kSuba, 0x9000, 0xF1C0, M68K_MODES_ALL, m68k_shape_ea_an, m68k_ea_an_imm_exceptions>,
    M68kPairForm<M68kOpSubx, 0x9000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_extend, M68kEaDn<M68kOpSubx>>);
