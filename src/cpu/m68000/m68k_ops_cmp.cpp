// 68000 core: CMP, CMPA, CMPI and CMPM. Flags only; X is never written.
#include "cpu/m68000/m68kops.h"

namespace {

struct M68kCmp {
    static constexpr bool stores = false;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = dst - src;
        m68k_flags_cmp<S>(src, dst, res);
        return res;
    }
};

// CMPA: a long compare with the whole An; a word source sign-extended.
template <int S, int M> void m68k_op_cmpa()
{
    UINT32 src = m68k_sext<S>(m68k_ea_read<M, S>(m68k_ir_ry()));
    M68kCmp::run<4>(src, m68k_areg(m68k_ir_rx()));
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(cmp) = {
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_DN>), 0xF1F8, 0xB000, 4, 4, 2),  // cmp.b Dn
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_AI>), 0xF1F8, 0xB010, 8, 8, 6),  // cmp.b (An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_PI>), 0xF1F8, 0xB018, 8, 8, 6),  // cmp.b (An)+
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_PD>), 0xF1F8, 0xB020, 10, 10, 7),  // cmp.b -(An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_DI>), 0xF1F8, 0xB028, 12, 12, 7),  // cmp.b (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_IX>), 0xF1F8, 0xB030, 14, 14, 9),  // cmp.b (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_AW>), 0xF1FF, 0xB038, 12, 12, 6),  // cmp.b abs.w
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_AL>), 0xF1FF, 0xB039, 16, 16, 6),  // cmp.b abs.l
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_PCDI>), 0xF1FF, 0xB03A, 12, 12, 7),  // cmp.b (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_PCIX>), 0xF1FF, 0xB03B, 14, 14, 9),  // cmp.b (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_IMM>), 0xF1FF, 0xB03C, 8, 8, 4),  // cmp.b #imm
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_PI7>), 0xF1FF, 0xB01F, 8, 8, 6),  // cmp.b (A7)+
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 1, M68K_EA_PD7>), 0xF1FF, 0xB027, 10, 10, 7),  // cmp.b -(A7)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_DN>), 0xFFF8, 0x0C00, 8, 8, 2),  // cmpi.b Dn
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_AI>), 0xFFF8, 0x0C10, 12, 12, 6),  // cmpi.b (An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_PI>), 0xFFF8, 0x0C18, 12, 12, 6),  // cmpi.b (An)+
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_PD>), 0xFFF8, 0x0C20, 14, 14, 7),  // cmpi.b -(An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_DI>), 0xFFF8, 0x0C28, 16, 16, 7),  // cmpi.b (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_IX>), 0xFFF8, 0x0C30, 18, 18, 9),  // cmpi.b (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_AW>), 0xFFFF, 0x0C38, 16, 16, 6),  // cmpi.b abs.w
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_AL>), 0xFFFF, 0x0C39, 20, 20, 6),  // cmpi.b abs.l
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_PI7>), 0xFFFF, 0x0C1F, 12, 12, 6),  // cmpi.b (A7)+
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 1, M68K_EA_PD7>), 0xFFFF, 0x0C27, 14, 14, 7),  // cmpi.b -(A7)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_DN>), 0xF1F8, 0xB040, 4, 4, 2),  // cmp.w Dn
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_AN>), 0xF1F8, 0xB048, 4, 4, 2),  // cmp.w An
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_AI>), 0xF1F8, 0xB050, 8, 8, 6),  // cmp.w (An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_PI>), 0xF1F8, 0xB058, 8, 8, 6),  // cmp.w (An)+
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_PD>), 0xF1F8, 0xB060, 10, 10, 7),  // cmp.w -(An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_DI>), 0xF1F8, 0xB068, 12, 12, 7),  // cmp.w (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_IX>), 0xF1F8, 0xB070, 14, 14, 9),  // cmp.w (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_AW>), 0xF1FF, 0xB078, 12, 12, 6),  // cmp.w abs.w
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_AL>), 0xF1FF, 0xB079, 16, 16, 6),  // cmp.w abs.l
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_PCDI>), 0xF1FF, 0xB07A, 12, 12, 7),  // cmp.w (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_PCIX>), 0xF1FF, 0xB07B, 14, 14, 9),  // cmp.w (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 2, M68K_EA_IMM>), 0xF1FF, 0xB07C, 8, 8, 4),  // cmp.w #imm
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_DN>), 0xFFF8, 0x0C40, 8, 8, 2),  // cmpi.w Dn
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_AI>), 0xFFF8, 0x0C50, 12, 12, 6),  // cmpi.w (An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_PI>), 0xFFF8, 0x0C58, 12, 12, 6),  // cmpi.w (An)+
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_PD>), 0xFFF8, 0x0C60, 14, 14, 7),  // cmpi.w -(An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_DI>), 0xFFF8, 0x0C68, 16, 16, 7),  // cmpi.w (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_IX>), 0xFFF8, 0x0C70, 18, 18, 9),  // cmpi.w (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_AW>), 0xFFFF, 0x0C78, 16, 16, 6),  // cmpi.w abs.w
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 2, M68K_EA_AL>), 0xFFFF, 0x0C79, 20, 20, 6),  // cmpi.w abs.l
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_DN>), 0xF1F8, 0xB080, 6, 6, 2),  // cmp.l Dn
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_AN>), 0xF1F8, 0xB088, 6, 6, 2),  // cmp.l An
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_AI>), 0xF1F8, 0xB090, 14, 14, 6),  // cmp.l (An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_PI>), 0xF1F8, 0xB098, 14, 14, 6),  // cmp.l (An)+
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_PD>), 0xF1F8, 0xB0A0, 16, 16, 7),  // cmp.l -(An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_DI>), 0xF1F8, 0xB0A8, 18, 18, 7),  // cmp.l (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_IX>), 0xF1F8, 0xB0B0, 20, 20, 9),  // cmp.l (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_AW>), 0xF1FF, 0xB0B8, 18, 18, 6),  // cmp.l abs.w
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_AL>), 0xF1FF, 0xB0B9, 22, 22, 6),  // cmp.l abs.l
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_PCDI>), 0xF1FF, 0xB0BA, 18, 18, 7),  // cmp.l (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_PCIX>), 0xF1FF, 0xB0BB, 20, 20, 9),  // cmp.l (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kCmp, 4, M68K_EA_IMM>), 0xF1FF, 0xB0BC, 14, 14, 6),  // cmp.l #imm
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_DN>), 0xFFF8, 0x0C80, 14, 12, 2),  // cmpi.l Dn
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_AI>), 0xFFF8, 0x0C90, 20, 20, 6),  // cmpi.l (An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_PI>), 0xFFF8, 0x0C98, 20, 20, 6),  // cmpi.l (An)+
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_PD>), 0xFFF8, 0x0CA0, 22, 22, 7),  // cmpi.l -(An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_DI>), 0xFFF8, 0x0CA8, 24, 24, 7),  // cmpi.l (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_IX>), 0xFFF8, 0x0CB0, 26, 26, 9),  // cmpi.l (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_AW>), 0xFFFF, 0x0CB8, 24, 24, 6),  // cmpi.l abs.w
    M68K_ROW((m68k_op_imm_ea<M68kCmp, 4, M68K_EA_AL>), 0xFFFF, 0x0CB9, 28, 28, 6),  // cmpi.l abs.l
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_DN>), 0xF1F8, 0xB0C0, 6, 6, 4),  // cmpa.w Dn
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_AN>), 0xF1F8, 0xB0C8, 6, 6, 4),  // cmpa.w An
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_AI>), 0xF1F8, 0xB0D0, 10, 10, 8),  // cmpa.w (An)
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_PI>), 0xF1F8, 0xB0D8, 10, 10, 8),  // cmpa.w (An)+
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_PD>), 0xF1F8, 0xB0E0, 12, 12, 9),  // cmpa.w -(An)
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_DI>), 0xF1F8, 0xB0E8, 14, 14, 9),  // cmpa.w (d16,An)
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_IX>), 0xF1F8, 0xB0F0, 16, 16, 11),  // cmpa.w (d8,An,Xn)
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_AW>), 0xF1FF, 0xB0F8, 14, 14, 8),  // cmpa.w abs.w
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_AL>), 0xF1FF, 0xB0F9, 18, 18, 8),  // cmpa.w abs.l
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_PCDI>), 0xF1FF, 0xB0FA, 14, 14, 9),  // cmpa.w (d16,PC)
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_PCIX>), 0xF1FF, 0xB0FB, 16, 16, 11),  // cmpa.w (d8,PC,Xn)
    M68K_ROW((m68k_op_cmpa<2, M68K_EA_IMM>), 0xF1FF, 0xB0FC, 10, 10, 6),  // cmpa.w #imm
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_DN>), 0xF1F8, 0xB1C0, 6, 6, 4),  // cmpa.l Dn
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_AN>), 0xF1F8, 0xB1C8, 6, 6, 4),  // cmpa.l An
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_AI>), 0xF1F8, 0xB1D0, 14, 14, 8),  // cmpa.l (An)
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_PI>), 0xF1F8, 0xB1D8, 14, 14, 8),  // cmpa.l (An)+
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_PD>), 0xF1F8, 0xB1E0, 16, 16, 9),  // cmpa.l -(An)
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_DI>), 0xF1F8, 0xB1E8, 18, 18, 9),  // cmpa.l (d16,An)
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_IX>), 0xF1F8, 0xB1F0, 20, 20, 11),  // cmpa.l (d8,An,Xn)
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_AW>), 0xF1FF, 0xB1F8, 18, 18, 8),  // cmpa.l abs.w
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_AL>), 0xF1FF, 0xB1F9, 22, 22, 8),  // cmpa.l abs.l
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_PCDI>), 0xF1FF, 0xB1FA, 18, 18, 9),  // cmpa.l (d16,PC)
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_PCIX>), 0xF1FF, 0xB1FB, 20, 20, 11),  // cmpa.l (d8,PC,Xn)
    M68K_ROW((m68k_op_cmpa<4, M68K_EA_IMM>), 0xF1FF, 0xB1FC, 14, 14, 8),  // cmpa.l #imm
    M68K_ROW((m68k_op_mem_mem<M68kCmp, 1, M68K_EA_PI, M68K_EA_PI>), 0xF1F8, 0xB108, 12, 12, 9),  // cmpm.b
    M68K_ROW((m68k_op_mem_mem<M68kCmp, 1, M68K_EA_PI7, M68K_EA_PI>), 0xF1FF, 0xB10F, 12, 12, 9),  // cmpm.b (A7)+,(Ax)+
    M68K_ROW((m68k_op_mem_mem<M68kCmp, 1, M68K_EA_PI, M68K_EA_PI7>), 0xFFF8, 0xBF08, 12, 12, 9),  // cmpm.b (Ay)+,(A7)+
    M68K_ROW((m68k_op_mem_mem<M68kCmp, 1, M68K_EA_PI7, M68K_EA_PI7>), 0xFFFF, 0xBF0F, 12, 12, 9),  // cmpm.b (A7)+,(A7)+
    M68K_ROW((m68k_op_mem_mem<M68kCmp, 2, M68K_EA_PI, M68K_EA_PI>), 0xF1F8, 0xB148, 12, 12, 9),  // cmpm.w
    M68K_ROW((m68k_op_mem_mem<M68kCmp, 4, M68K_EA_PI, M68K_EA_PI>), 0xF1F8, 0xB188, 20, 20, 9),  // cmpm.l
    M68K_ROWS_END
};
