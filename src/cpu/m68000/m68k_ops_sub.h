// 68000 core: SUB, SUBI and SUBQ.
#include "cpu/m68000/m68krows.h"

namespace {

// R = D - S; all five flags, X = C.
struct M68kOpSub {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        return m68k_subtract_flagged<S>(h, src, dst);
    }
};

// SUBQ to an address register: all 32 bits, no flags, for both sizes.
M68K_ALWAYS_INLINE void m68k_op_subq_an(M68kHot &h) { m68k_areg(m68k_ir_ry(h)) -= m68k_quick_data(h); }

struct M68kSubq {
    template <int S, int M> static constexpr auto handler()
    {
        if constexpr (M == M68K_EA_AN) return m68k_op_subq_an;
        else return m68k_op_quick_ea<M68kOpSub, S, M>;
    }
};

// SUBQ.W to An costs 8 on the 68000 (ADDQ.W: 4).
constexpr M68kRowException m68k_subq_exceptions[] = {{2, M68K_EA_AN, {8, 4, 2}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(sub,
    M68kEaDnForm<M68kOpSub, 0x9000, M68K_MODES_ALL>, M68kDnEaForm<M68kOpSub, 0x9000>, M68kImmForm<M68kOpSub, 0x0400>,
    M68kSizedForm<M68kSubq, 0x5100, 0xF1C0, M68K_MODES_ALTERABLE, m68k_shape_quick, m68k_subq_exceptions>);
