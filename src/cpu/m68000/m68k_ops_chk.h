// 68000 core: CHK.W, and the 32-bit CHK.L forms, which log a line and take
// the illegal-instruction exception on every model.
#include "cpu/m68000/m68krows.h"

#include "base/errorlog.h"

namespace {

// Traps (vector 6) when the low word of Dn is negative or above the bound;
// only N is written, and only when it traps.
template <int M> M68K_ALWAYS_INLINE void m68k_op_chk_w(M68kHot &h)
{
    INT32 value = (INT16)(m68k_dreg(m68k_ir_rx(h)) & 0xFFFF);
    INT32 bound = (INT16)m68k_ea_read<M, 2>(h, m68k_ir_ry(h));
    if (value >= 0 && value <= bound) return;
    h.flag_N = value < 0 ? 0x80 : 0;
    m68k_outside<m68k_raise_trap>(h, 6);
}

template <int M> M68K_ALWAYS_INLINE void m68k_op_chk_l(M68kHot &h)
{
    errorlog_printf(M == M68K_EA_DN ? "%08x: Chk 32d\n" : "%08x: Chk 32\n", m68k_pc(h));
    m68k_outside<m68k_raise_illegal_instruction>(h);
}

struct M68kChk {
    template <int S, int M> static constexpr auto handler()
    {
        if constexpr (S == 2) return m68k_op_chk_w<M>;
        else return m68k_op_chk_l<M>;
    }
};

// CHK.W (bits 7-8 = 11), and CHK.L (10), which costs only on the 68020.
constexpr M68kSizeShape m68k_shape_chk = {
    {M68K_NO_SIZE, 0x180, 0x100}, {{}, {10, 8, 8}, {0, 0, 8}}, {{}, {10, 8, 8}, {0, 0, 8}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(chk, M68kSizedForm<M68kChk, 0x4000, 0xF1C0, M68K_MODES_DATA, m68k_shape_chk>);
