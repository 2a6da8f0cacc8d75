// 68000 core: BTST, BCHG, BCLR and BSET, dynamic (bit number in Dn) and
// static (bit number in the first extension word). A data register is a
// 32-bit operand, memory one byte. Only Z changes: the tested bit before
// any change.
#include "cpu/m68000/m68kops.h"

namespace {

enum { BIT_TST, BIT_CHG, BIT_CLR, BIT_SET };

template <int Op> inline UINT32 m68k_bit_apply(UINT32 v, UINT32 mask)
{
    m68k_regs.flag_not_Z = v & mask;
    if constexpr (Op == BIT_CHG) return v ^ mask;
    else if constexpr (Op == BIT_CLR) return v & ~mask;
    else return v | mask;
}

template <int Op, bool Static, int M> void m68k_op_bit()
{
    UINT32 bit = Static ? m68k_fetch_imm16() : m68k_dreg(m68k_ir_rx());
    int reg = m68k_ir_ry();
    if constexpr (M == M68K_EA_DN) {
        UINT32 mask = 1u << (bit & 31);
        if constexpr (Op == BIT_TST) m68k_regs.flag_not_Z = m68k_dreg(reg) & mask;
        else m68k_dreg(reg) = m68k_bit_apply<Op>(m68k_dreg(reg), mask);
    } else if constexpr (Op == BIT_TST) {
        m68k_regs.flag_not_Z = m68k_ea_read<M, 1>(reg) & (1u << (bit & 7));
    } else {
        UINT32 a = m68k_ea_address<M, 1>(reg);
        m68k_write8(a, m68k_bit_apply<Op>(m68k_read8(a), 1u << (bit & 7)));
    }
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(bit) = {
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_DN>), 0xF1F8, 0x0100, 6, 6, 4),  // btst Dn Dn
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_AI>), 0xF1F8, 0x0110, 8, 8, 8),  // btst Dn (An)
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_PI>), 0xF1F8, 0x0118, 8, 8, 8),  // btst Dn (An)+
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_PI7>), 0xF1FF, 0x011F, 8, 8, 8),  // btst Dn (A7)+
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_PD>), 0xF1F8, 0x0120, 10, 10, 9),  // btst Dn -(An)
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_PD7>), 0xF1FF, 0x0127, 10, 10, 9),  // btst Dn -(A7)
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_DI>), 0xF1F8, 0x0128, 12, 12, 9),  // btst Dn (d16,An)
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_IX>), 0xF1F8, 0x0130, 14, 14, 11),  // btst Dn (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_AW>), 0xF1FF, 0x0138, 12, 12, 8),  // btst Dn abs.w
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_AL>), 0xF1FF, 0x0139, 16, 16, 8),  // btst Dn abs.l
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_PCDI>), 0xF1FF, 0x013A, 12, 12, 9),  // btst Dn (d16,PC)
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_PCIX>), 0xF1FF, 0x013B, 14, 14, 11),  // btst Dn (d8,PC,Xn)
    M68K_ROW((m68k_op_bit<BIT_TST, false, M68K_EA_IMM>), 0xF1FF, 0x013C, 8, 8, 6),  // btst Dn #imm
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_DN>), 0xF1F8, 0x0140, 8, 8, 4),  // bchg Dn Dn
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_AI>), 0xF1F8, 0x0150, 12, 12, 8),  // bchg Dn (An)
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_PI>), 0xF1F8, 0x0158, 12, 12, 8),  // bchg Dn (An)+
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_PI7>), 0xF1FF, 0x015F, 12, 12, 8),  // bchg Dn (A7)+
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_PD>), 0xF1F8, 0x0160, 14, 14, 9),  // bchg Dn -(An)
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_PD7>), 0xF1FF, 0x0167, 14, 14, 9),  // bchg Dn -(A7)
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_DI>), 0xF1F8, 0x0168, 16, 16, 9),  // bchg Dn (d16,An)
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_IX>), 0xF1F8, 0x0170, 18, 18, 11),  // bchg Dn (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_AW>), 0xF1FF, 0x0178, 16, 16, 8),  // bchg Dn abs.w
    M68K_ROW((m68k_op_bit<BIT_CHG, false, M68K_EA_AL>), 0xF1FF, 0x0179, 20, 20, 8),  // bchg Dn abs.l
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_DN>), 0xF1F8, 0x0180, 10, 10, 4),  // bclr Dn Dn
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_AI>), 0xF1F8, 0x0190, 12, 14, 8),  // bclr Dn (An)
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_PI>), 0xF1F8, 0x0198, 12, 14, 8),  // bclr Dn (An)+
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_PI7>), 0xF1FF, 0x019F, 12, 14, 8),  // bclr Dn (A7)+
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_PD>), 0xF1F8, 0x01A0, 14, 16, 9),  // bclr Dn -(An)
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_PD7>), 0xF1FF, 0x01A7, 14, 16, 9),  // bclr Dn -(A7)
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_DI>), 0xF1F8, 0x01A8, 16, 18, 9),  // bclr Dn (d16,An)
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_IX>), 0xF1F8, 0x01B0, 18, 20, 11),  // bclr Dn (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_AW>), 0xF1FF, 0x01B8, 16, 18, 8),  // bclr Dn abs.w
    M68K_ROW((m68k_op_bit<BIT_CLR, false, M68K_EA_AL>), 0xF1FF, 0x01B9, 20, 22, 8),  // bclr Dn abs.l
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_DN>), 0xF1F8, 0x01C0, 8, 8, 4),  // bset Dn Dn
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_AI>), 0xF1F8, 0x01D0, 12, 12, 8),  // bset Dn (An)
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_PI>), 0xF1F8, 0x01D8, 12, 12, 8),  // bset Dn (An)+
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_PI7>), 0xF1FF, 0x01DF, 12, 12, 8),  // bset Dn (A7)+
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_PD>), 0xF1F8, 0x01E0, 14, 14, 9),  // bset Dn -(An)
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_PD7>), 0xF1FF, 0x01E7, 14, 14, 9),  // bset Dn -(A7)
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_DI>), 0xF1F8, 0x01E8, 16, 16, 9),  // bset Dn (d16,An)
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_IX>), 0xF1F8, 0x01F0, 18, 18, 11),  // bset Dn (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_AW>), 0xF1FF, 0x01F8, 16, 16, 8),  // bset Dn abs.w
    M68K_ROW((m68k_op_bit<BIT_SET, false, M68K_EA_AL>), 0xF1FF, 0x01F9, 20, 20, 8),  // bset Dn abs.l
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_DN>), 0xFFF8, 0x0800, 10, 10, 4),  // btst #n Dn
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_AI>), 0xFFF8, 0x0810, 12, 12, 8),  // btst #n (An)
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_PI>), 0xFFF8, 0x0818, 12, 12, 8),  // btst #n (An)+
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_PI7>), 0xFFFF, 0x081F, 12, 12, 8),  // btst #n (A7)+
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_PD>), 0xFFF8, 0x0820, 14, 14, 9),  // btst #n -(An)
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_PD7>), 0xFFFF, 0x0827, 14, 14, 9),  // btst #n -(A7)
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_DI>), 0xFFF8, 0x0828, 16, 16, 9),  // btst #n (d16,An)
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_IX>), 0xFFF8, 0x0830, 18, 18, 11),  // btst #n (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_AW>), 0xFFFF, 0x0838, 16, 16, 8),  // btst #n abs.w
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_AL>), 0xFFFF, 0x0839, 20, 20, 8),  // btst #n abs.l
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_PCDI>), 0xFFFF, 0x083A, 16, 16, 9),  // btst #n (d16,PC)
    M68K_ROW((m68k_op_bit<BIT_TST, true, M68K_EA_PCIX>), 0xFFFF, 0x083B, 18, 18, 11),  // btst #n (d8,PC,Xn)
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_DN>), 0xFFF8, 0x0840, 12, 12, 4),  // bchg #n Dn
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_AI>), 0xFFF8, 0x0850, 16, 16, 8),  // bchg #n (An)
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_PI>), 0xFFF8, 0x0858, 16, 16, 8),  // bchg #n (An)+
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_PI7>), 0xFFFF, 0x085F, 16, 16, 8),  // bchg #n (A7)+
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_PD>), 0xFFF8, 0x0860, 18, 18, 9),  // bchg #n -(An)
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_PD7>), 0xFFFF, 0x0867, 18, 18, 9),  // bchg #n -(A7)
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_DI>), 0xFFF8, 0x0868, 20, 20, 9),  // bchg #n (d16,An)
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_IX>), 0xFFF8, 0x0870, 22, 22, 11),  // bchg #n (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_AW>), 0xFFFF, 0x0878, 20, 20, 8),  // bchg #n abs.w
    M68K_ROW((m68k_op_bit<BIT_CHG, true, M68K_EA_AL>), 0xFFFF, 0x0879, 24, 24, 8),  // bchg #n abs.l
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_DN>), 0xFFF8, 0x0880, 14, 14, 4),  // bclr #n Dn
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_AI>), 0xFFF8, 0x0890, 16, 16, 8),  // bclr #n (An)
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_PI>), 0xFFF8, 0x0898, 16, 16, 8),  // bclr #n (An)+
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_PI7>), 0xFFFF, 0x089F, 16, 16, 8),  // bclr #n (A7)+
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_PD>), 0xFFF8, 0x08A0, 18, 18, 9),  // bclr #n -(An)
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_PD7>), 0xFFFF, 0x08A7, 18, 18, 9),  // bclr #n -(A7)
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_DI>), 0xFFF8, 0x08A8, 20, 20, 9),  // bclr #n (d16,An)
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_IX>), 0xFFF8, 0x08B0, 22, 22, 11),  // bclr #n (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_AW>), 0xFFFF, 0x08B8, 20, 20, 8),  // bclr #n abs.w
    M68K_ROW((m68k_op_bit<BIT_CLR, true, M68K_EA_AL>), 0xFFFF, 0x08B9, 24, 24, 8),  // bclr #n abs.l
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_DN>), 0xFFF8, 0x08C0, 12, 12, 4),  // bset #n Dn
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_AI>), 0xFFF8, 0x08D0, 16, 16, 8),  // bset #n (An)
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_PI>), 0xFFF8, 0x08D8, 16, 16, 8),  // bset #n (An)+
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_PI7>), 0xFFFF, 0x08DF, 16, 16, 8),  // bset #n (A7)+
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_PD>), 0xFFF8, 0x08E0, 18, 18, 9),  // bset #n -(An)
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_PD7>), 0xFFFF, 0x08E7, 18, 18, 9),  // bset #n -(A7)
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_DI>), 0xFFF8, 0x08E8, 20, 20, 9),  // bset #n (d16,An)
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_IX>), 0xFFF8, 0x08F0, 22, 22, 11),  // bset #n (d8,An,Xn)
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_AW>), 0xFFFF, 0x08F8, 20, 20, 8),  // bset #n abs.w
    M68K_ROW((m68k_op_bit<BIT_SET, true, M68K_EA_AL>), 0xFFFF, 0x08F9, 24, 24, 8),  // bset #n abs.l
    M68K_ROWS_END
};
