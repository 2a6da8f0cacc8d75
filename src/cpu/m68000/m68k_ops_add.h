// 68000 core: ADD, ADDA, ADDI and ADDQ.
#include "cpu/m68000/m68krows.h"

namespace {

struct M68kAdd {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        return m68k_add_flagged<S>(h, src, dst);
    }
};

// ADDA: the source (a word sign-extended) added to the whole An; no flags.
// The sum is formed after the source's own step of a register.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_adda(M68kHot &h)
{
    UINT32 src = m68k_sext<S>(m68k_ea_read<M, S>(h, m68k_ir_ry(h)));
    m68k_areg(m68k_ir_rx(h)) += src;
}

// ADDQ: data 1-8 from bits 9-11; to An over all 32 bits without flags.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_addq(M68kHot &h)
{
    if constexpr (M == M68K_EA_AN)
        m68k_areg(m68k_ir_ry(h)) += m68k_quick_data(h);
    else
        m68k_op_quick_ea<M68kAdd, S, M>(h);
}

struct M68kAdda {
    template <int S, int M> static constexpr auto handler() { return m68k_op_adda<S, M>; }
};
struct M68kAddq {
    template <int S, int M> static constexpr auto handler() { return m68k_op_addq<S, M>; }
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(add,
    M68kEaDnForm<M68kAdd, 0xD000, M68K_MODES_ALL>, M68kDnEaForm<M68kAdd, 0xD000>, M68kImmForm<M68kAdd, 0x0600>,
    M68kSizedForm<M68kAdda, 0xD000, 0xF1C0, M68K_MODES_ALL, m68k_shape_ea_an, m68k_ea_an_imm_exceptions>,
    M68kSizedForm<M68kAddq, 0x5000, 0xF1C0, M68K_MODES_ALTERABLE, m68k_shape_quick>);
