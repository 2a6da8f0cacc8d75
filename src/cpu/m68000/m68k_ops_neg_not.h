// 68000 core: NEG, NEGX and NOT.
#include "cpu/m68000/m68krows.h"

namespace {

// R = 0 - S; all five flags, X = C.
struct M68kOpNeg {
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 v)
    {
        UINT32 res = 0u - v;
        m68k_flags_sub<S>(h, v, 0, res);
        return res;
    }
};

// R = 0 - S - X; Z only ever cleared, X = C.
struct M68kOpNegx {
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 v)
    {
        UINT32 res = 0u - v - m68k_x_bit(h);
        m68k_flags_subx<S>(h, v, 0, res);
        return res;
    }
};

// R = ~S; N and Z from R, V and C cleared, X kept.
struct M68kOpNot {
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 v)
    {
        UINT32 res = m68k_mask<S>(~v);
        m68k_flags_logic<S>(h, res);
        return res;
    }
};

template <class Op> struct M68kUnary {
    template <int S, int M> static constexpr auto handler() { return m68k_op_unary<Op, S, M>; }
};

// NEGX, NEG and NOT: the operand read and written in place.
constexpr M68kSizeShape m68k_shape_unary = {
    {0x00, 0x40, 0x80}, {{4, 4, 2}, {4, 4, 2}, {6, 6, 2}}, {{8, 8, 4}, {8, 8, 4}, {12, 12, 4}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(neg_not,
    M68kSizedForm<M68kUnary<M68kOpNegx>, 0x4000, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_unary>,
    M68kSizedForm<M68kUnary<M68kOpNeg>, 0x4400, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_unary>,
    M68kSizedForm<M68kUnary<M68kOpNot>, 0x4600, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_unary>);
