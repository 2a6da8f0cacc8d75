// 68000 core: CLR. A memory operand is written once and never read.
#include "cpu/m68000/m68krows.h"

namespace {

template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_clr(M68kHot &h)
{
    m68k_ea_write<M, S>(h, m68k_ir_ry(h), 0);
    h.flag_N = h.flag_not_Z = h.flag_V = h.flag_C = 0;
}

struct M68kClr {
    template <int S, int M> static constexpr auto handler() { return m68k_op_clr<S, M>; }
};

// CLR writes without a read: memory costs 4 less on the 68010.
constexpr M68kSizeShape m68k_shape_clr = {
    {0x00, 0x40, 0x80}, {{4, 4, 2}, {4, 4, 2}, {6, 6, 2}}, {{8, 4, 4}, {8, 4, 4}, {12, 4, 4}}};
constexpr M68kRowException m68k_clr_exceptions[] = {
    {1, M68K_EA_AL, {20, 14, 8}}, {2, M68K_EA_AL, {20, 14, 8}}, {4, M68K_EA_IX, {26, 20, 11}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(clr,
    M68kSizedForm<M68kClr, 0x4200, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_clr, m68k_clr_exceptions>);
