// 68000 core: MOVEP, a data register to or from every second byte at
// (d16,An), most significant byte first. One byte access per byte.
#include "cpu/m68000/m68kops.h"

namespace {

template <int S, bool ToMem> M68K_ALWAYS_INLINE void m68k_op_movep(M68kHot &h)
{
    UINT32 a = m68k_ea_address<M68K_EA_DI, S>(h, m68k_ir_ry(h));
    int dn = m68k_ir_rx(h);
    if constexpr (ToMem) {
        UINT32 v = m68k_dreg(dn);
        for (int i = S - 1; i >= 0; i--, a += 2) m68k_write8(h, a, v >> (8 * i));
    } else {
        UINT32 v = 0;
        for (int i = 0; i < S; i++, a += 2) v = (v << 8) | m68k_read8(h, a);
        m68k_dreg_store<S>(dn, v);
    }
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(movep,
    M68K_ROW((m68k_op_movep<2, false>), 0xF1F8, 0x0108, 16, 16, 12),  // movep.w (d16,an),dn
    M68K_ROW((m68k_op_movep<4, false>), 0xF1F8, 0x0148, 24, 24, 18),  // movep.l (d16,an),dn
    M68K_ROW((m68k_op_movep<2, true>), 0xF1F8, 0x0188, 16, 16, 11),  // movep.w dn,(d16,an)
    M68K_ROW((m68k_op_movep<4, true>), 0xF1F8, 0x01C8, 24, 24, 17),  // movep.l dn,(d16,an)
    M68K_ROWS_END
);
