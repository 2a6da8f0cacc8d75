// 68000 core: TST and TAS. The 68020-only TST forms (An, PC-relative,
// immediate) are rows of the rejected forms.
#include "cpu/m68000/m68krows.h"

namespace {

// N and Z from the operand, V and C cleared; nothing written.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_tst(M68kHot &h) { m68k_flags_logic<S>(h, m68k_ea_read<M, S>(h, m68k_ir_ry(h))); }

// Test, then set bit 7: one read and one write, the write always made.
struct M68kOpTas {
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 v)
    {
        m68k_flags_logic<S>(h, v);
        return v | 0x80;
    }
};

struct M68kTst {
    template <int S, int M> static constexpr auto handler() { return m68k_op_tst<S, M>; }
};
struct M68kTas {
    template <int S, int M> static constexpr auto handler() { return m68k_op_unary<M68kOpTas, S, M>; }
};

constexpr M68kSizeShape m68k_shape_tst = {
    {0x00, 0x40, 0x80}, {{4, 4, 2}, {4, 4, 2}, {4, 4, 2}}, {{4, 4, 2}, {4, 4, 2}, {4, 4, 2}}};
constexpr M68kSizeShape m68k_shape_tas = {
    {0xC0, M68K_NO_SIZE, M68K_NO_SIZE}, {{4, 4, 4}, {}, {}}, {{14, 14, 12}, {}, {}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(tst_tas,
    M68kSizedForm<M68kTst, 0x4A00, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_tst>,
    M68kSizedForm<M68kTas, 0x4A00, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_tas>);
