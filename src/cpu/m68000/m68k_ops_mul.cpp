// 68000 core: MULS.W and MULU.W, 16 x 16 into the whole data register.
// The cost does not depend on the operands.
#include "cpu/m68000/m68kops.h"

namespace {

template <bool Signed, int M> void m68k_op_mul()
{
    UINT32 src = m68k_ea_read<M, 2>(m68k_ir_ry());
    int dn = m68k_ir_rx();
    UINT32 dst = m68k_dreg(dn) & 0xFFFF;
    UINT32 p = Signed ? (UINT32)((INT32)(INT16)src * (INT32)(INT16)dst) : src * dst;
    m68k_dreg(dn) = p;
    m68k_flags_logic<4>(p);
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(mul) = {
    M68K_ROW((m68k_op_mul<false, M68K_EA_DN>), 0xF1F8, 0xC0C0, 54, 30, 27),  // mulu.w dn,dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_AI>), 0xF1F8, 0xC0D0, 58, 34, 31),  // mulu.w (an),dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_PI>), 0xF1F8, 0xC0D8, 58, 34, 31),  // mulu.w (an)+,dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_PD>), 0xF1F8, 0xC0E0, 60, 36, 32),  // mulu.w -(an),dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_DI>), 0xF1F8, 0xC0E8, 62, 38, 32),  // mulu.w (d16,an),dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_IX>), 0xF1F8, 0xC0F0, 64, 40, 34),  // mulu.w (d8,an,xn),dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_AW>), 0xF1FF, 0xC0F8, 62, 38, 31),  // mulu.w abs.w,dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_AL>), 0xF1FF, 0xC0F9, 66, 42, 31),  // mulu.w abs.l,dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_PCDI>), 0xF1FF, 0xC0FA, 62, 38, 32),  // mulu.w (d16,pc),dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_PCIX>), 0xF1FF, 0xC0FB, 64, 40, 34),  // mulu.w (d8,pc,xn),dn
    M68K_ROW((m68k_op_mul<false, M68K_EA_IMM>), 0xF1FF, 0xC0FC, 58, 34, 29),  // mulu.w #imm,dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_DN>), 0xF1F8, 0xC1C0, 54, 32, 27),  // muls.w dn,dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_AI>), 0xF1F8, 0xC1D0, 58, 36, 31),  // muls.w (an),dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_PI>), 0xF1F8, 0xC1D8, 58, 36, 31),  // muls.w (an)+,dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_PD>), 0xF1F8, 0xC1E0, 60, 38, 32),  // muls.w -(an),dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_DI>), 0xF1F8, 0xC1E8, 62, 40, 32),  // muls.w (d16,an),dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_IX>), 0xF1F8, 0xC1F0, 64, 42, 34),  // muls.w (d8,an,xn),dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_AW>), 0xF1FF, 0xC1F8, 62, 40, 31),  // muls.w abs.w,dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_AL>), 0xF1FF, 0xC1F9, 66, 44, 31),  // muls.w abs.l,dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_PCDI>), 0xF1FF, 0xC1FA, 62, 40, 32),  // muls.w (d16,pc),dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_PCIX>), 0xF1FF, 0xC1FB, 64, 42, 34),  // muls.w (d8,pc,xn),dn
    M68K_ROW((m68k_op_mul<true, M68K_EA_IMM>), 0xF1FF, 0xC1FC, 58, 36, 29),  // muls.w #imm,dn
    M68K_ROWS_END
};
