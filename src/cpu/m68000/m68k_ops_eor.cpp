// 68000 core: EOR, EORI, EORI to CCR and EORI to SR.
#include "cpu/m68000/m68kops.h"

namespace {

struct M68kEor {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = src ^ dst;
        m68k_flags_logic<S>(res);
        return res;
    }
};

void m68k_op_eori_ccr() { m68k_set_ccr(m68k_get_ccr() ^ m68k_fetch_imm16()); }

// Privileged: in user mode the word is left unread.
void m68k_op_eori_sr()
{
    if (!m68k_check_supervisor()) return;
    m68k_set_sr(m68k_get_sr() ^ m68k_fetch_imm16());
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(eor) = {
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_DN>), 0xF1F8, 0xB100, 4, 4, 2),  // eor.b Dn
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_AI>), 0xF1F8, 0xB110, 12, 12, 8),  // eor.b (An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_PI>), 0xF1F8, 0xB118, 12, 12, 8),  // eor.b (An)+
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_PI7>), 0xF1FF, 0xB11F, 12, 12, 8),  // eor.b (A7)+
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_PD>), 0xF1F8, 0xB120, 14, 14, 9),  // eor.b -(An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_PD7>), 0xF1FF, 0xB127, 14, 14, 9),  // eor.b -(A7)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_DI>), 0xF1F8, 0xB128, 16, 16, 9),  // eor.b (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_IX>), 0xF1F8, 0xB130, 18, 18, 11),  // eor.b (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_AW>), 0xF1FF, 0xB138, 16, 16, 8),  // eor.b abs.w
    M68K_ROW((m68k_op_dn_ea<M68kEor, 1, M68K_EA_AL>), 0xF1FF, 0xB139, 20, 20, 8),  // eor.b abs.l
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_DN>), 0xFFF8, 0x0A00, 8, 8, 2),  // eori.b Dn
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_AI>), 0xFFF8, 0x0A10, 16, 16, 8),  // eori.b (An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_PI>), 0xFFF8, 0x0A18, 16, 16, 8),  // eori.b (An)+
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_PI7>), 0xFFFF, 0x0A1F, 16, 16, 8),  // eori.b (A7)+
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_PD>), 0xFFF8, 0x0A20, 18, 18, 9),  // eori.b -(An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_PD7>), 0xFFFF, 0x0A27, 18, 18, 9),  // eori.b -(A7)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_DI>), 0xFFF8, 0x0A28, 20, 20, 9),  // eori.b (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_IX>), 0xFFF8, 0x0A30, 22, 22, 11),  // eori.b (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_AW>), 0xFFFF, 0x0A38, 20, 20, 8),  // eori.b abs.w
    M68K_ROW((m68k_op_imm_ea<M68kEor, 1, M68K_EA_AL>), 0xFFFF, 0x0A39, 24, 24, 8),  // eori.b abs.l
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_DN>), 0xF1F8, 0xB140, 4, 4, 2),  // eor.w Dn
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_AI>), 0xF1F8, 0xB150, 12, 12, 8),  // eor.w (An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_PI>), 0xF1F8, 0xB158, 12, 12, 8),  // eor.w (An)+
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_PD>), 0xF1F8, 0xB160, 14, 14, 9),  // eor.w -(An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_DI>), 0xF1F8, 0xB168, 16, 16, 9),  // eor.w (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_IX>), 0xF1F8, 0xB170, 18, 18, 11),  // eor.w (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_AW>), 0xF1FF, 0xB178, 16, 16, 8),  // eor.w abs.w
    M68K_ROW((m68k_op_dn_ea<M68kEor, 2, M68K_EA_AL>), 0xF1FF, 0xB179, 20, 20, 8),  // eor.w abs.l
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_DN>), 0xFFF8, 0x0A40, 8, 8, 2),  // eori.w Dn
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_AI>), 0xFFF8, 0x0A50, 16, 16, 8),  // eori.w (An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_PI>), 0xFFF8, 0x0A58, 16, 16, 8),  // eori.w (An)+
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_PD>), 0xFFF8, 0x0A60, 18, 18, 9),  // eori.w -(An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_DI>), 0xFFF8, 0x0A68, 20, 20, 9),  // eori.w (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_IX>), 0xFFF8, 0x0A70, 22, 22, 11),  // eori.w (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_AW>), 0xFFFF, 0x0A78, 20, 20, 8),  // eori.w abs.w
    M68K_ROW((m68k_op_imm_ea<M68kEor, 2, M68K_EA_AL>), 0xFFFF, 0x0A79, 24, 24, 8),  // eori.w abs.l
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_DN>), 0xF1F8, 0xB180, 8, 6, 2),  // eor.l Dn
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_AI>), 0xF1F8, 0xB190, 20, 20, 8),  // eor.l (An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_PI>), 0xF1F8, 0xB198, 20, 20, 8),  // eor.l (An)+
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_PD>), 0xF1F8, 0xB1A0, 22, 22, 9),  // eor.l -(An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_DI>), 0xF1F8, 0xB1A8, 24, 24, 9),  // eor.l (d16,An)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_IX>), 0xF1F8, 0xB1B0, 26, 26, 11),  // eor.l (d8,An,Xn)
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_AW>), 0xF1FF, 0xB1B8, 24, 24, 8),  // eor.l abs.w
    M68K_ROW((m68k_op_dn_ea<M68kEor, 4, M68K_EA_AL>), 0xF1FF, 0xB1B9, 28, 28, 8),  // eor.l abs.l
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_DN>), 0xFFF8, 0x0A80, 16, 14, 2),  // eori.l Dn
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_AI>), 0xFFF8, 0x0A90, 28, 28, 8),  // eori.l (An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_PI>), 0xFFF8, 0x0A98, 28, 28, 8),  // eori.l (An)+
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_PD>), 0xFFF8, 0x0AA0, 30, 30, 9),  // eori.l -(An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_DI>), 0xFFF8, 0x0AA8, 32, 32, 9),  // eori.l (d16,An)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_IX>), 0xFFF8, 0x0AB0, 34, 34, 11),  // eori.l (d8,An,Xn)
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_AW>), 0xFFFF, 0x0AB8, 32, 32, 8),  // eori.l abs.w
    M68K_ROW((m68k_op_imm_ea<M68kEor, 4, M68K_EA_AL>), 0xFFFF, 0x0AB9, 36, 36, 8),  // eori.l abs.l
    M68K_ROW((m68k_op_eori_ccr), 0xFFFF, 0x0A3C, 20, 16, 12),  // eori to ccr
    M68K_ROW((m68k_op_eori_sr), 0xFFFF, 0x0A7C, 20, 16, 12),  // eori to sr
    M68K_ROWS_END
};
