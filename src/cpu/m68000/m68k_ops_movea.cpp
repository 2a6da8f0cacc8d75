// 68000 core: MOVEA.W and MOVEA.L. A word is sign-extended; the whole An
// is written after the source's own register step; no flags.
#include "cpu/m68000/m68kops.h"

namespace {

template <int S, int M> void m68k_op_movea()
{
    UINT32 v = m68k_sext<S>(m68k_ea_read<M, S>(m68k_ir_ry()));
    m68k_areg(m68k_ir_rx()) = v;
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(movea) = {
    M68K_ROW((m68k_op_movea<2, M68K_EA_DN>), 0xF1F8, 0x3040, 4, 4, 2),  // movea.w Dn
    M68K_ROW((m68k_op_movea<2, M68K_EA_AN>), 0xF1F8, 0x3048, 4, 4, 2),  // movea.w An
    M68K_ROW((m68k_op_movea<2, M68K_EA_AI>), 0xF1F8, 0x3050, 8, 8, 6),  // movea.w (An)
    M68K_ROW((m68k_op_movea<2, M68K_EA_PI>), 0xF1F8, 0x3058, 8, 8, 6),  // movea.w (An)+
    M68K_ROW((m68k_op_movea<2, M68K_EA_PD>), 0xF1F8, 0x3060, 10, 10, 7),  // movea.w -(An)
    M68K_ROW((m68k_op_movea<2, M68K_EA_DI>), 0xF1F8, 0x3068, 12, 12, 7),  // movea.w (d16,An)
    M68K_ROW((m68k_op_movea<2, M68K_EA_IX>), 0xF1F8, 0x3070, 14, 14, 9),  // movea.w (d8,An,Xn)
    M68K_ROW((m68k_op_movea<2, M68K_EA_AW>), 0xF1FF, 0x3078, 12, 12, 6),  // movea.w abs.w
    M68K_ROW((m68k_op_movea<2, M68K_EA_AL>), 0xF1FF, 0x3079, 16, 16, 6),  // movea.w abs.l
    M68K_ROW((m68k_op_movea<2, M68K_EA_PCDI>), 0xF1FF, 0x307A, 12, 12, 7),  // movea.w (d16,PC)
    M68K_ROW((m68k_op_movea<2, M68K_EA_PCIX>), 0xF1FF, 0x307B, 14, 14, 9),  // movea.w (d8,PC,Xn)
    M68K_ROW((m68k_op_movea<2, M68K_EA_IMM>), 0xF1FF, 0x307C, 8, 8, 4),  // movea.w #imm
    M68K_ROW((m68k_op_movea<4, M68K_EA_DN>), 0xF1F8, 0x2040, 4, 4, 2),  // movea.l Dn
    M68K_ROW((m68k_op_movea<4, M68K_EA_AN>), 0xF1F8, 0x2048, 4, 4, 2),  // movea.l An
    M68K_ROW((m68k_op_movea<4, M68K_EA_AI>), 0xF1F8, 0x2050, 12, 12, 6),  // movea.l (An)
    M68K_ROW((m68k_op_movea<4, M68K_EA_PI>), 0xF1F8, 0x2058, 12, 12, 6),  // movea.l (An)+
    M68K_ROW((m68k_op_movea<4, M68K_EA_PD>), 0xF1F8, 0x2060, 14, 14, 7),  // movea.l -(An)
    M68K_ROW((m68k_op_movea<4, M68K_EA_DI>), 0xF1F8, 0x2068, 16, 16, 7),  // movea.l (d16,An)
    M68K_ROW((m68k_op_movea<4, M68K_EA_IX>), 0xF1F8, 0x2070, 18, 18, 9),  // movea.l (d8,An,Xn)
    M68K_ROW((m68k_op_movea<4, M68K_EA_AW>), 0xF1FF, 0x2078, 16, 16, 6),  // movea.l abs.w
    M68K_ROW((m68k_op_movea<4, M68K_EA_AL>), 0xF1FF, 0x2079, 20, 20, 6),  // movea.l abs.l
    M68K_ROW((m68k_op_movea<4, M68K_EA_PCDI>), 0xF1FF, 0x207A, 16, 16, 7),  // movea.l (d16,PC)
    M68K_ROW((m68k_op_movea<4, M68K_EA_PCIX>), 0xF1FF, 0x207B, 18, 18, 9),  // movea.l (d8,PC,Xn)
    M68K_ROW((m68k_op_movea<4, M68K_EA_IMM>), 0xF1FF, 0x207C, 12, 12, 6),  // movea.l #imm
    M68K_ROWS_END
};
