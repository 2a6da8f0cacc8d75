// 68000 core: AND, ANDI, ANDI to CCR and ANDI to SR.
#include "cpu/m68000/m68kops.h"

namespace {

struct M68kAnd {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = src & dst;
        m68k_flags_logic<S>(res);
        return res;
    }
};

void m68k_op_andi_ccr() { m68k_set_ccr(m68k_get_ccr() & m68k_fetch_imm16()); }

// Privileged: in user mode the word is left unread.
void m68k_op_andi_sr()
{
    if (!m68k_check_supervisor()) return;
    m68k_set_sr(m68k_get_sr() & m68k_fetch_imm16());
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(and) = {
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_DN>), 0xF1F8, 0xC000, 4, 4, 2),  // and.b ea,Dn Dn
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_AI>), 0xF1F8, 0xC010, 8, 8, 6),  // and.b ea,Dn (An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_PI>), 0xF1F8, 0xC018, 8, 8, 6),  // and.b ea,Dn (An)+
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_PI7>), 0xF1FF, 0xC01F, 8, 8, 6),  // and.b ea,Dn (A7)+
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_PD>), 0xF1F8, 0xC020, 10, 10, 7),  // and.b ea,Dn -(An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_PD7>), 0xF1FF, 0xC027, 10, 10, 7),  // and.b ea,Dn -(A7)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_DI>), 0xF1F8, 0xC028, 12, 12, 7),  // and.b ea,Dn (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_IX>), 0xF1F8, 0xC030, 14, 14, 9),  // and.b ea,Dn (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_AW>), 0xF1FF, 0xC038, 12, 12, 6),  // and.b ea,Dn abs.w
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_AL>), 0xF1FF, 0xC039, 16, 16, 6),  // and.b ea,Dn abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_PCDI>), 0xF1FF, 0xC03A, 12, 12, 7),  // and.b ea,Dn (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_PCIX>), 0xF1FF, 0xC03B, 14, 14, 9),  // and.b ea,Dn (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 1, M68K_EA_IMM>), 0xF1FF, 0xC03C, 10, 8, 4),  // and.b ea,Dn #imm
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_AI>), 0xF1F8, 0xC110, 12, 12, 8),  // and.b Dn,ea (An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_PI>), 0xF1F8, 0xC118, 12, 12, 8),  // and.b Dn,ea (An)+
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_PI7>), 0xF1FF, 0xC11F, 12, 12, 8),  // and.b Dn,ea (A7)+
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_PD>), 0xF1F8, 0xC120, 14, 14, 9),  // and.b Dn,ea -(An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_PD7>), 0xF1FF, 0xC127, 14, 14, 9),  // and.b Dn,ea -(A7)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_DI>), 0xF1F8, 0xC128, 16, 16, 9),  // and.b Dn,ea (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_IX>), 0xF1F8, 0xC130, 18, 18, 11),  // and.b Dn,ea (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_AW>), 0xF1FF, 0xC138, 16, 16, 8),  // and.b Dn,ea abs.w
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 1, M68K_EA_AL>), 0xF1FF, 0xC139, 20, 20, 8),  // and.b Dn,ea abs.l
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_DN>), 0xFFF8, 0x0200, 8, 8, 2),  // andi.b Dn
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_AI>), 0xFFF8, 0x0210, 16, 16, 8),  // andi.b (An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_PI>), 0xFFF8, 0x0218, 16, 16, 8),  // andi.b (An)+
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_PI7>), 0xFFFF, 0x021F, 16, 16, 8),  // andi.b (A7)+
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_PD>), 0xFFF8, 0x0220, 18, 18, 9),  // andi.b -(An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_PD7>), 0xFFFF, 0x0227, 18, 18, 9),  // andi.b -(A7)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_DI>), 0xFFF8, 0x0228, 20, 20, 9),  // andi.b (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_IX>), 0xFFF8, 0x0230, 22, 22, 11),  // andi.b (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_AW>), 0xFFFF, 0x0238, 20, 20, 8),  // andi.b abs.w
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 1, M68K_EA_AL>), 0xFFFF, 0x0239, 24, 24, 8),  // andi.b abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_DN>), 0xF1F8, 0xC040, 4, 4, 2),  // and.w ea,Dn Dn
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_AI>), 0xF1F8, 0xC050, 8, 8, 6),  // and.w ea,Dn (An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_PI>), 0xF1F8, 0xC058, 8, 8, 6),  // and.w ea,Dn (An)+
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_PD>), 0xF1F8, 0xC060, 10, 10, 7),  // and.w ea,Dn -(An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_DI>), 0xF1F8, 0xC068, 12, 12, 7),  // and.w ea,Dn (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_IX>), 0xF1F8, 0xC070, 14, 14, 9),  // and.w ea,Dn (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_AW>), 0xF1FF, 0xC078, 12, 12, 6),  // and.w ea,Dn abs.w
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_AL>), 0xF1FF, 0xC079, 16, 16, 6),  // and.w ea,Dn abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_PCDI>), 0xF1FF, 0xC07A, 12, 12, 7),  // and.w ea,Dn (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_PCIX>), 0xF1FF, 0xC07B, 14, 14, 9),  // and.w ea,Dn (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 2, M68K_EA_IMM>), 0xF1FF, 0xC07C, 10, 8, 4),  // and.w ea,Dn #imm
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 2, M68K_EA_AI>), 0xF1F8, 0xC150, 12, 12, 8),  // and.w Dn,ea (An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 2, M68K_EA_PI>), 0xF1F8, 0xC158, 12, 12, 8),  // and.w Dn,ea (An)+
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 2, M68K_EA_PD>), 0xF1F8, 0xC160, 14, 14, 9),  // and.w Dn,ea -(An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 2, M68K_EA_DI>), 0xF1F8, 0xC168, 16, 16, 9),  // and.w Dn,ea (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 2, M68K_EA_IX>), 0xF1F8, 0xC170, 18, 18, 11),  // and.w Dn,ea (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 2, M68K_EA_AW>), 0xF1FF, 0xC178, 16, 16, 8),  // and.w Dn,ea abs.w
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 2, M68K_EA_AL>), 0xF1FF, 0xC179, 20, 20, 8),  // and.w Dn,ea abs.l
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_DN>), 0xFFF8, 0x0240, 8, 8, 2),  // andi.w Dn
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_AI>), 0xFFF8, 0x0250, 16, 16, 8),  // andi.w (An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_PI>), 0xFFF8, 0x0258, 16, 16, 8),  // andi.w (An)+
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_PD>), 0xFFF8, 0x0260, 18, 18, 9),  // andi.w -(An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_DI>), 0xFFF8, 0x0268, 20, 20, 9),  // andi.w (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_IX>), 0xFFF8, 0x0270, 22, 22, 11),  // andi.w (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_AW>), 0xFFFF, 0x0278, 20, 20, 8),  // andi.w abs.w
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 2, M68K_EA_AL>), 0xFFFF, 0x0279, 24, 24, 8),  // andi.w abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_DN>), 0xF1F8, 0xC080, 6, 6, 2),  // and.l ea,Dn Dn
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_AI>), 0xF1F8, 0xC090, 14, 14, 6),  // and.l ea,Dn (An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_PI>), 0xF1F8, 0xC098, 14, 14, 6),  // and.l ea,Dn (An)+
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_PD>), 0xF1F8, 0xC0A0, 16, 16, 7),  // and.l ea,Dn -(An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_DI>), 0xF1F8, 0xC0A8, 18, 18, 7),  // and.l ea,Dn (d16,An)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_IX>), 0xF1F8, 0xC0B0, 20, 20, 9),  // and.l ea,Dn (d8,An,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_AW>), 0xF1FF, 0xC0B8, 18, 18, 6),  // and.l ea,Dn abs.w
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_AL>), 0xF1FF, 0xC0B9, 22, 22, 6),  // and.l ea,Dn abs.l
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_PCDI>), 0xF1FF, 0xC0BA, 18, 18, 7),  // and.l ea,Dn (d16,PC)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_PCIX>), 0xF1FF, 0xC0BB, 20, 20, 9),  // and.l ea,Dn (d8,PC,Xn)
    M68K_ROW((m68k_op_ea_dn<M68kAnd, 4, M68K_EA_IMM>), 0xF1FF, 0xC0BC, 16, 14, 6),  // and.l ea,Dn #imm
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 4, M68K_EA_AI>), 0xF1F8, 0xC190, 20, 20, 8),  // and.l Dn,ea (An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 4, M68K_EA_PI>), 0xF1F8, 0xC198, 20, 20, 8),  // and.l Dn,ea (An)+
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 4, M68K_EA_PD>), 0xF1F8, 0xC1A0, 22, 22, 9),  // and.l Dn,ea -(An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 4, M68K_EA_DI>), 0xF1F8, 0xC1A8, 24, 24, 9),  // and.l Dn,ea (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 4, M68K_EA_IX>), 0xF1F8, 0xC1B0, 26, 26, 11),  // and.l Dn,ea (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 4, M68K_EA_AW>), 0xF1FF, 0xC1B8, 24, 24, 8),  // and.l Dn,ea abs.w
    M68K_ROW((m68k_op_dn_ea<M68kAnd, 4, M68K_EA_AL>), 0xF1FF, 0xC1B9, 28, 28, 8),  // and.l Dn,ea abs.l
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_DN>), 0xFFF8, 0x0280, 14, 14, 2),  // andi.l Dn
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_AI>), 0xFFF8, 0x0290, 28, 28, 8),  // andi.l (An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_PI>), 0xFFF8, 0x0298, 28, 28, 8),  // andi.l (An)+
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_PD>), 0xFFF8, 0x02A0, 30, 30, 9),  // andi.l -(An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_DI>), 0xFFF8, 0x02A8, 32, 32, 9),  // andi.l (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_IX>), 0xFFF8, 0x02B0, 34, 34, 11),  // andi.l (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_AW>), 0xFFFF, 0x02B8, 32, 32, 8),  // andi.l abs.w
    M68K_ROW((m68k_op_imm_ea<M68kAnd, 4, M68K_EA_AL>), 0xFFFF, 0x02B9, 36, 36, 8),  // andi.l abs.l
    M68K_ROW((m68k_op_andi_ccr), 0xFFFF, 0x023C, 20, 16, 12),  // andi to ccr
    M68K_ROW((m68k_op_andi_sr), 0xFFFF, 0x027C, 20, 16, 12),  // andi to sr
    M68K_ROWS_END
};
