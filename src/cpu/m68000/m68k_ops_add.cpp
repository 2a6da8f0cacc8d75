// 68000 core: ADD, ADDA, ADDI and ADDQ.
#include "cpu/m68000/m68kshapes.h"

namespace {

struct M68kAdd {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = src + dst;
        m68k_flags_add<S>(src, dst, res);
        return res;
    }
};

// ADDA: the source (a word sign-extended) added to the whole An; no flags.
// The sum is formed after the source's own step of a register.
template <int S, int M> void m68k_op_adda()
{
    UINT32 src = m68k_sext<S>(m68k_ea_read<M, S>(m68k_ir_ry()));
    m68k_areg(m68k_ir_rx()) += src;
}

// ADDQ: data 1-8 from bits 9-11; to An over all 32 bits without flags.
template <int S, int M> void m68k_op_addq()
{
    if constexpr (M == M68K_EA_AN)
        m68k_areg(m68k_ir_ry()) += m68k_quick_data();
    else
        m68k_op_quick_ea<M68kAdd, S, M>();
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(add) = {
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_DN>), 0xF1F8, 0xD000, 4, 4, 2),  // add.b ea,Dn Dn
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_AI>), 0xF1F8, 0xD010, 8, 8, 6),  // add.b ea,Dn (An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_PI>), 0xF1F8, 0xD018, 8, 8, 6),  // add.b ea,Dn (An)+
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_PI7>), 0xF1FF, 0xD01F, 8, 8, 6),  // add.b ea,Dn (A7)+
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_PD>), 0xF1F8, 0xD020, 10, 10, 7),  // add.b ea,Dn -(An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_PD7>), 0xF1FF, 0xD027, 10, 10, 7),  // add.b ea,Dn -(A7)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_DI>), 0xF1F8, 0xD028, 12, 12, 7),  // add.b ea,Dn (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_IX>), 0xF1F8, 0xD030, 14, 14, 9),  // add.b ea,Dn (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_AW>), 0xF1FF, 0xD038, 12, 12, 6),  // add.b ea,Dn abs.w
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_AL>), 0xF1FF, 0xD039, 16, 16, 6),  // add.b ea,Dn abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_PCDI>), 0xF1FF, 0xD03A, 12, 12, 7),  // add.b ea,Dn (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_PCIX>), 0xF1FF, 0xD03B, 14, 14, 9),  // add.b ea,Dn (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 1, M68K_EA_IMM>), 0xF1FF, 0xD03C, 10, 8, 4),  // add.b ea,Dn #imm
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_AI>), 0xF1F8, 0xD110, 12, 12, 8),  // add.b Dn,ea (An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_PI>), 0xF1F8, 0xD118, 12, 12, 8),  // add.b Dn,ea (An)+
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_PI7>), 0xF1FF, 0xD11F, 12, 12, 8),  // add.b Dn,ea (A7)+
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_PD>), 0xF1F8, 0xD120, 14, 14, 9),  // add.b Dn,ea -(An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_PD7>), 0xF1FF, 0xD127, 14, 14, 9),  // add.b Dn,ea -(A7)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_DI>), 0xF1F8, 0xD128, 16, 16, 9),  // add.b Dn,ea (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_IX>), 0xF1F8, 0xD130, 18, 18, 11),  // add.b Dn,ea (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_AW>), 0xF1FF, 0xD138, 16, 16, 8),  // add.b Dn,ea abs.w
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 1, M68K_EA_AL>), 0xF1FF, 0xD139, 20, 20, 8),  // add.b Dn,ea abs.l
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_DN>), 0xFFF8, 0x0600, 8, 8, 2),  // addi.b Dn
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_AI>), 0xFFF8, 0x0610, 16, 16, 8),  // addi.b (An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_PI>), 0xFFF8, 0x0618, 16, 16, 8),  // addi.b (An)+
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_PI7>), 0xFFFF, 0x061F, 16, 16, 8),  // addi.b (A7)+
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_PD>), 0xFFF8, 0x0620, 18, 18, 9),  // addi.b -(An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_PD7>), 0xFFFF, 0x0627, 18, 18, 9),  // addi.b -(A7)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_DI>), 0xFFF8, 0x0628, 20, 20, 9),  // addi.b (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_IX>), 0xFFF8, 0x0630, 22, 22, 11),  // addi.b (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_AW>), 0xFFFF, 0x0638, 20, 20, 8),  // addi.b abs.w
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 1, M68K_EA_AL>), 0xFFFF, 0x0639, 24, 24, 8),  // addi.b abs.l
    M68K_ROW((m68k_op_addq<1, M68K_EA_DN>), 0xF1F8, 0x5000, 4, 4, 2),  // addq.b Dn
    M68K_ROW((m68k_op_addq<1, M68K_EA_AI>), 0xF1F8, 0x5010, 12, 12, 8),  // addq.b (An)
    M68K_ROW((m68k_op_addq<1, M68K_EA_PI>), 0xF1F8, 0x5018, 12, 12, 8),  // addq.b (An)+
    M68K_ROW((m68k_op_addq<1, M68K_EA_PI7>), 0xF1FF, 0x501F, 12, 12, 8),  // addq.b (A7)+
    M68K_ROW((m68k_op_addq<1, M68K_EA_PD>), 0xF1F8, 0x5020, 14, 14, 9),  // addq.b -(An)
    M68K_ROW((m68k_op_addq<1, M68K_EA_PD7>), 0xF1FF, 0x5027, 14, 14, 9),  // addq.b -(A7)
    M68K_ROW((m68k_op_addq<1, M68K_EA_DI>), 0xF1F8, 0x5028, 16, 16, 9),  // addq.b (d16,An)
    M68K_ROW((m68k_op_addq<1, M68K_EA_IX>), 0xF1F8, 0x5030, 18, 18, 11),  // addq.b (d8,An,Xn)
    M68K_ROW((m68k_op_addq<1, M68K_EA_AW>), 0xF1FF, 0x5038, 16, 16, 8),  // addq.b abs.w
    M68K_ROW((m68k_op_addq<1, M68K_EA_AL>), 0xF1FF, 0x5039, 20, 20, 8),  // addq.b abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_DN>), 0xF1F8, 0xD040, 4, 4, 2),  // add.w ea,Dn Dn
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_AN>), 0xF1F8, 0xD048, 4, 4, 2),  // add.w ea,Dn An
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_AI>), 0xF1F8, 0xD050, 8, 8, 6),  // add.w ea,Dn (An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_PI>), 0xF1F8, 0xD058, 8, 8, 6),  // add.w ea,Dn (An)+
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_PD>), 0xF1F8, 0xD060, 10, 10, 7),  // add.w ea,Dn -(An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_DI>), 0xF1F8, 0xD068, 12, 12, 7),  // add.w ea,Dn (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_IX>), 0xF1F8, 0xD070, 14, 14, 9),  // add.w ea,Dn (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_AW>), 0xF1FF, 0xD078, 12, 12, 6),  // add.w ea,Dn abs.w
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_AL>), 0xF1FF, 0xD079, 16, 16, 6),  // add.w ea,Dn abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_PCDI>), 0xF1FF, 0xD07A, 12, 12, 7),  // add.w ea,Dn (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_PCIX>), 0xF1FF, 0xD07B, 14, 14, 9),  // add.w ea,Dn (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 2, M68K_EA_IMM>), 0xF1FF, 0xD07C, 10, 8, 4),  // add.w ea,Dn #imm
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 2, M68K_EA_AI>), 0xF1F8, 0xD150, 12, 12, 8),  // add.w Dn,ea (An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 2, M68K_EA_PI>), 0xF1F8, 0xD158, 12, 12, 8),  // add.w Dn,ea (An)+
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 2, M68K_EA_PD>), 0xF1F8, 0xD160, 14, 14, 9),  // add.w Dn,ea -(An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 2, M68K_EA_DI>), 0xF1F8, 0xD168, 16, 16, 9),  // add.w Dn,ea (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 2, M68K_EA_IX>), 0xF1F8, 0xD170, 18, 18, 11),  // add.w Dn,ea (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 2, M68K_EA_AW>), 0xF1FF, 0xD178, 16, 16, 8),  // add.w Dn,ea abs.w
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 2, M68K_EA_AL>), 0xF1FF, 0xD179, 20, 20, 8),  // add.w Dn,ea abs.l
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_DN>), 0xFFF8, 0x0640, 8, 8, 2),  // addi.w Dn
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_AI>), 0xFFF8, 0x0650, 16, 16, 8),  // addi.w (An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_PI>), 0xFFF8, 0x0658, 16, 16, 8),  // addi.w (An)+
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_PD>), 0xFFF8, 0x0660, 18, 18, 9),  // addi.w -(An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_DI>), 0xFFF8, 0x0668, 20, 20, 9),  // addi.w (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_IX>), 0xFFF8, 0x0670, 22, 22, 11),  // addi.w (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_AW>), 0xFFFF, 0x0678, 20, 20, 8),  // addi.w abs.w
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 2, M68K_EA_AL>), 0xFFFF, 0x0679, 24, 24, 8),  // addi.w abs.l
    M68K_ROW((m68k_op_addq<2, M68K_EA_DN>), 0xF1F8, 0x5040, 4, 4, 2),  // addq.w Dn
    M68K_ROW((m68k_op_addq<2, M68K_EA_AN>), 0xF1F8, 0x5048, 4, 4, 2),  // addq.w An
    M68K_ROW((m68k_op_addq<2, M68K_EA_AI>), 0xF1F8, 0x5050, 12, 12, 8),  // addq.w (An)
    M68K_ROW((m68k_op_addq<2, M68K_EA_PI>), 0xF1F8, 0x5058, 12, 12, 8),  // addq.w (An)+
    M68K_ROW((m68k_op_addq<2, M68K_EA_PD>), 0xF1F8, 0x5060, 14, 14, 9),  // addq.w -(An)
    M68K_ROW((m68k_op_addq<2, M68K_EA_DI>), 0xF1F8, 0x5068, 16, 16, 9),  // addq.w (d16,An)
    M68K_ROW((m68k_op_addq<2, M68K_EA_IX>), 0xF1F8, 0x5070, 18, 18, 11),  // addq.w (d8,An,Xn)
    M68K_ROW((m68k_op_addq<2, M68K_EA_AW>), 0xF1FF, 0x5078, 16, 16, 8),  // addq.w abs.w
    M68K_ROW((m68k_op_addq<2, M68K_EA_AL>), 0xF1FF, 0x5079, 20, 20, 8),  // addq.w abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_DN>), 0xF1F8, 0xD080, 6, 6, 2),  // add.l ea,Dn Dn
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_AN>), 0xF1F8, 0xD088, 6, 6, 2),  // add.l ea,Dn An
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_AI>), 0xF1F8, 0xD090, 14, 14, 6),  // add.l ea,Dn (An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_PI>), 0xF1F8, 0xD098, 14, 14, 6),  // add.l ea,Dn (An)+
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_PD>), 0xF1F8, 0xD0A0, 16, 16, 7),  // add.l ea,Dn -(An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_DI>), 0xF1F8, 0xD0A8, 18, 18, 7),  // add.l ea,Dn (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_IX>), 0xF1F8, 0xD0B0, 20, 20, 9),  // add.l ea,Dn (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_AW>), 0xF1FF, 0xD0B8, 18, 18, 6),  // add.l ea,Dn abs.w
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_AL>), 0xF1FF, 0xD0B9, 22, 22, 6),  // add.l ea,Dn abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_PCDI>), 0xF1FF, 0xD0BA, 18, 18, 7),  // add.l ea,Dn (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_PCIX>), 0xF1FF, 0xD0BB, 20, 20, 9),  // add.l ea,Dn (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAdd, 4, M68K_EA_IMM>), 0xF1FF, 0xD0BC, 16, 14, 6),  // add.l ea,Dn #imm
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 4, M68K_EA_AI>), 0xF1F8, 0xD190, 20, 20, 8),  // add.l Dn,ea (An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 4, M68K_EA_PI>), 0xF1F8, 0xD198, 20, 20, 8),  // add.l Dn,ea (An)+
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 4, M68K_EA_PD>), 0xF1F8, 0xD1A0, 22, 22, 9),  // add.l Dn,ea -(An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 4, M68K_EA_DI>), 0xF1F8, 0xD1A8, 24, 24, 9),  // add.l Dn,ea (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 4, M68K_EA_IX>), 0xF1F8, 0xD1B0, 26, 26, 11),  // add.l Dn,ea (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 4, M68K_EA_AW>), 0xF1FF, 0xD1B8, 24, 24, 8),  // add.l Dn,ea abs.w
    M68K_ROW((m68k_op_dn_ea<M68kAdd, 4, M68K_EA_AL>), 0xF1FF, 0xD1B9, 28, 28, 8),  // add.l Dn,ea abs.l
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_DN>), 0xFFF8, 0x0680, 16, 14, 2),  // addi.l Dn
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_AI>), 0xFFF8, 0x0690, 28, 28, 8),  // addi.l (An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_PI>), 0xFFF8, 0x0698, 28, 28, 8),  // addi.l (An)+
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_PD>), 0xFFF8, 0x06A0, 30, 30, 9),  // addi.l -(An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_DI>), 0xFFF8, 0x06A8, 32, 32, 9),  // addi.l (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_IX>), 0xFFF8, 0x06B0, 34, 34, 11),  // addi.l (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_AW>), 0xFFFF, 0x06B8, 32, 32, 8),  // addi.l abs.w
    M68K_ROW((m68k_op_imm_ea<M68kAdd, 4, M68K_EA_AL>), 0xFFFF, 0x06B9, 36, 36, 8),  // addi.l abs.l
    M68K_ROW((m68k_op_addq<4, M68K_EA_DN>), 0xF1F8, 0x5080, 8, 8, 2),  // addq.l Dn
    M68K_ROW((m68k_op_addq<4, M68K_EA_AN>), 0xF1F8, 0x5088, 8, 8, 2),  // addq.l An
    M68K_ROW((m68k_op_addq<4, M68K_EA_AI>), 0xF1F8, 0x5090, 20, 20, 8),  // addq.l (An)
    M68K_ROW((m68k_op_addq<4, M68K_EA_PI>), 0xF1F8, 0x5098, 20, 20, 8),  // addq.l (An)+
    M68K_ROW((m68k_op_addq<4, M68K_EA_PD>), 0xF1F8, 0x50A0, 22, 22, 9),  // addq.l -(An)
    M68K_ROW((m68k_op_addq<4, M68K_EA_DI>), 0xF1F8, 0x50A8, 24, 24, 9),  // addq.l (d16,An)
    M68K_ROW((m68k_op_addq<4, M68K_EA_IX>), 0xF1F8, 0x50B0, 26, 26, 11),  // addq.l (d8,An,Xn)
    M68K_ROW((m68k_op_addq<4, M68K_EA_AW>), 0xF1FF, 0x50B8, 24, 24, 8),  // addq.l abs.w
    M68K_ROW((m68k_op_addq<4, M68K_EA_AL>), 0xF1FF, 0x50B9, 28, 28, 8),  // addq.l abs.l
    M68K_ROW((m68k_op_adda<2, M68K_EA_DN>), 0xF1F8, 0xD0C0, 8, 8, 2),  // adda.w Dn
    M68K_ROW((m68k_op_adda<2, M68K_EA_AN>), 0xF1F8, 0xD0C8, 8, 8, 2),  // adda.w An
    M68K_ROW((m68k_op_adda<2, M68K_EA_AI>), 0xF1F8, 0xD0D0, 12, 12, 6),  // adda.w (An)
    M68K_ROW((m68k_op_adda<2, M68K_EA_PI>), 0xF1F8, 0xD0D8, 12, 12, 6),  // adda.w (An)+
    M68K_ROW((m68k_op_adda<2, M68K_EA_PD>), 0xF1F8, 0xD0E0, 14, 14, 7),  // adda.w -(An)
    M68K_ROW((m68k_op_adda<2, M68K_EA_DI>), 0xF1F8, 0xD0E8, 16, 16, 7),  // adda.w (d16,An)
    M68K_ROW((m68k_op_adda<2, M68K_EA_IX>), 0xF1F8, 0xD0F0, 18, 18, 9),  // adda.w (d8,An,Xn)
    M68K_ROW((m68k_op_adda<2, M68K_EA_AW>), 0xF1FF, 0xD0F8, 16, 16, 6),  // adda.w abs.w
    M68K_ROW((m68k_op_adda<2, M68K_EA_AL>), 0xF1FF, 0xD0F9, 20, 20, 6),  // adda.w abs.l
    M68K_ROW((m68k_op_adda<2, M68K_EA_PCDI>), 0xF1FF, 0xD0FA, 16, 16, 7),  // adda.w (d16,PC)
    M68K_ROW((m68k_op_adda<2, M68K_EA_PCIX>), 0xF1FF, 0xD0FB, 18, 18, 9),  // adda.w (d8,PC,Xn)
    M68K_ROW((m68k_op_adda<2, M68K_EA_IMM>), 0xF1FF, 0xD0FC, 14, 12, 4),  // adda.w #imm
    M68K_ROW((m68k_op_adda<4, M68K_EA_DN>), 0xF1F8, 0xD1C0, 6, 6, 2),  // adda.l Dn
    M68K_ROW((m68k_op_adda<4, M68K_EA_AN>), 0xF1F8, 0xD1C8, 6, 6, 2),  // adda.l An
    M68K_ROW((m68k_op_adda<4, M68K_EA_AI>), 0xF1F8, 0xD1D0, 14, 14, 6),  // adda.l (An)
    M68K_ROW((m68k_op_adda<4, M68K_EA_PI>), 0xF1F8, 0xD1D8, 14, 14, 6),  // adda.l (An)+
    M68K_ROW((m68k_op_adda<4, M68K_EA_PD>), 0xF1F8, 0xD1E0, 16, 16, 7),  // adda.l -(An)
    M68K_ROW((m68k_op_adda<4, M68K_EA_DI>), 0xF1F8, 0xD1E8, 18, 18, 7),  // adda.l (d16,An)
    M68K_ROW((m68k_op_adda<4, M68K_EA_IX>), 0xF1F8, 0xD1F0, 20, 20, 9),  // adda.l (d8,An,Xn)
    M68K_ROW((m68k_op_adda<4, M68K_EA_AW>), 0xF1FF, 0xD1F8, 18, 18, 6),  // adda.l abs.w
    M68K_ROW((m68k_op_adda<4, M68K_EA_AL>), 0xF1FF, 0xD1F9, 22, 22, 6),  // adda.l abs.l
    M68K_ROW((m68k_op_adda<4, M68K_EA_PCDI>), 0xF1FF, 0xD1FA, 18, 18, 7),  // adda.l (d16,PC)
    M68K_ROW((m68k_op_adda<4, M68K_EA_PCIX>), 0xF1FF, 0xD1FB, 20, 20, 9),  // adda.l (d8,PC,Xn)
    M68K_ROW((m68k_op_adda<4, M68K_EA_IMM>), 0xF1FF, 0xD1FC, 16, 14, 6),  // adda.l #imm
    M68K_ROWS_END
};
