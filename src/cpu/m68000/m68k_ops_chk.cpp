// 68000 core: CHK.W, and the 32-bit CHK.L forms, which log a line and take
// the illegal-instruction exception on every model.
#include "cpu/m68000/m68kops.h"

#include "base/errorlog.h"

namespace {

// Traps (vector 6) when the low word of Dn is negative or above the bound;
// only N is written, and only when it traps.
template <int M> void m68k_op_chk_w()
{
    INT32 value = (INT16)(m68k_dreg(m68k_ir_rx()) & 0xFFFF);
    INT32 bound = (INT16)m68k_ea_read<M, 2>(m68k_ir_ry());
    if (value >= 0 && value <= bound) return;
    m68k_regs.flag_N = value < 0 ? 0x80 : 0;
    m68k_raise_trap(6);
}

template <int M> void m68k_op_chk_l()
{
    errorlog_printf(M == M68K_EA_DN ? "%08x: Chk 32d\n" : "%08x: Chk 32\n", m68k_regs.pc);
    m68k_raise_illegal_instruction();
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(chk) = {
    M68K_ROW((m68k_op_chk_w<M68K_EA_DN>), 0xF1F8, 0x4180, 10, 8, 8),  // chk.w Dn
    M68K_ROW((m68k_op_chk_w<M68K_EA_AI>), 0xF1F8, 0x4190, 14, 12, 12),  // chk.w (An)
    M68K_ROW((m68k_op_chk_w<M68K_EA_PI>), 0xF1F8, 0x4198, 14, 12, 12),  // chk.w (An)+
    M68K_ROW((m68k_op_chk_w<M68K_EA_PD>), 0xF1F8, 0x41A0, 16, 14, 13),  // chk.w -(An)
    M68K_ROW((m68k_op_chk_w<M68K_EA_DI>), 0xF1F8, 0x41A8, 18, 16, 13),  // chk.w (d16,An)
    M68K_ROW((m68k_op_chk_w<M68K_EA_IX>), 0xF1F8, 0x41B0, 20, 18, 15),  // chk.w (d8,An,Xn)
    M68K_ROW((m68k_op_chk_w<M68K_EA_AW>), 0xF1FF, 0x41B8, 18, 16, 12),  // chk.w abs.w
    M68K_ROW((m68k_op_chk_w<M68K_EA_AL>), 0xF1FF, 0x41B9, 22, 20, 12),  // chk.w abs.l
    M68K_ROW((m68k_op_chk_w<M68K_EA_PCDI>), 0xF1FF, 0x41BA, 18, 16, 13),  // chk.w (d16,PC)
    M68K_ROW((m68k_op_chk_w<M68K_EA_PCIX>), 0xF1FF, 0x41BB, 20, 18, 15),  // chk.w (d8,PC,Xn)
    M68K_ROW((m68k_op_chk_w<M68K_EA_IMM>), 0xF1FF, 0x41BC, 14, 12, 10),  // chk.w #imm
    M68K_ROW((m68k_op_chk_l<M68K_EA_DN>), 0xF1F8, 0x4100, 0, 0, 8),  // chk.l Dn
    M68K_ROW((m68k_op_chk_l<M68K_EA_AI>), 0xF1F8, 0x4110, 0, 0, 12),  // chk.l (An)
    M68K_ROW((m68k_op_chk_l<M68K_EA_PI>), 0xF1F8, 0x4118, 0, 0, 12),  // chk.l (An)+
    M68K_ROW((m68k_op_chk_l<M68K_EA_PD>), 0xF1F8, 0x4120, 0, 0, 13),  // chk.l -(An)
    M68K_ROW((m68k_op_chk_l<M68K_EA_DI>), 0xF1F8, 0x4128, 0, 0, 13),  // chk.l (d16,An)
    M68K_ROW((m68k_op_chk_l<M68K_EA_IX>), 0xF1F8, 0x4130, 0, 0, 15),  // chk.l (d8,An,Xn)
    M68K_ROW((m68k_op_chk_l<M68K_EA_AW>), 0xF1FF, 0x4138, 0, 0, 12),  // chk.l abs.w
    M68K_ROW((m68k_op_chk_l<M68K_EA_AL>), 0xF1FF, 0x4139, 0, 0, 12),  // chk.l abs.l
    M68K_ROW((m68k_op_chk_l<M68K_EA_PCDI>), 0xF1FF, 0x413A, 0, 0, 13),  // chk.l (d16,PC)
    M68K_ROW((m68k_op_chk_l<M68K_EA_PCIX>), 0xF1FF, 0x413B, 0, 0, 15),  // chk.l (d8,PC,Xn)
    M68K_ROW((m68k_op_chk_l<M68K_EA_IMM>), 0xF1FF, 0x413C, 0, 0, 12),  // chk.l #imm
    M68K_ROWS_END
};
