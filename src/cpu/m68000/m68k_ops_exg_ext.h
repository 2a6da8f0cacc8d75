// 68000 core: EXG and EXT.
#include "cpu/m68000/m68kops.h"

namespace {

// Register numbers into D0-D7/A0-A7: Dx,Dy; Ax,Ay; Dx,Ay.
template <int X, int Y> M68K_ALWAYS_INLINE void m68k_op_exg(M68kHot &h)
{
    UINT32 &a = m68k_regs().dar[X + m68k_ir_rx(h)];
    UINT32 &b = m68k_regs().dar[Y + m68k_ir_ry(h)];
    UINT32 t = a;
    a = b;
    b = t;
}

// EXT.W: byte to word; EXT.L: word to long.
template <int S> M68K_ALWAYS_INLINE void m68k_op_ext(M68kHot &h)
{
    int dn = m68k_ir_ry(h);
    UINT32 v = m68k_sext<S / 2>(m68k_dreg(dn));
    m68k_dreg_store<S>(dn, v);
    m68k_flags_logic<S>(h, v);
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(exg_ext,
    M68K_ROW((m68k_op_exg<0, 0>), 0xF1F8, 0xC140, 6, 6, 2),  // exg dx,dy
    M68K_ROW((m68k_op_exg<8, 8>), 0xF1F8, 0xC148, 6, 6, 2),  // exg ax,ay
    M68K_ROW((m68k_op_exg<0, 8>), 0xF1F8, 0xC188, 6, 6, 2),  // exg dx,ay
    M68K_ROW((m68k_op_ext<2>), 0xFFF8, 0x4880, 4, 4, 4),  // ext.w dn
    M68K_ROW((m68k_op_ext<4>), 0xFFF8, 0x48C0, 4, 4, 4),  // ext.l dn
    M68K_ROWS_END
);
