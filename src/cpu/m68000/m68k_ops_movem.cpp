// 68000 core: MOVEM, registers to memory and memory to registers, word
// and long. Mask bit i is register i (D0-D7, A0-A7), reversed for -(An).
// The per-register cost is charged once, after the transfer.
#include "cpu/m68000/m68kops.h"

namespace {

template <int S> inline void m68k_movem_charge(int count)
{
    M68kRegisterFile &r = m68k_regs;
    int shift = S == 2 ? r.movem_word_cycle_shift : r.movem_long_cycle_shift;
    m68k_remaining_cycles -= count << shift;
}

// Registers to memory. -(An): An is written back only after the list,
// so An in the list is stored as it was.
template <int S, int M> void m68k_op_movem_to_mem()
{
    UINT32 mask = m68k_fetch_imm16();
    int count = 0;
    if constexpr (M == M68K_EA_PD) {
        int an = m68k_ir_ry();
        UINT32 a = m68k_areg(an);
        for (int i = 0; i < 16; i++)
            if (mask & (1u << i)) {
                a -= S;
                m68k_write<S>(a, m68k_regs.dar[15 - i]);
                count++;
            }
        m68k_areg(an) = a;
    } else {
        UINT32 a = m68k_ea_address<M, S>(m68k_ir_ry());
        for (int i = 0; i < 16; i++)
            if (mask & (1u << i)) {
                m68k_write<S>(a, m68k_regs.dar[i]);
                a += S;
                count++;
            }
    }
    m68k_movem_charge<S>(count);
}

// Memory to registers; a word fills the whole register, sign-extended.
// (An)+: the final address replaces An, also when An is in the list.
template <int S, int M> void m68k_op_movem_to_reg()
{
    UINT32 mask = m68k_fetch_imm16();
    int an = m68k_ir_ry();
    UINT32 a;
    if constexpr (M == M68K_EA_PI) a = m68k_areg(an);
    else a = m68k_ea_address<M, S>(an);
    int count = 0;
    for (int i = 0; i < 16; i++)
        if (mask & (1u << i)) {
            m68k_regs.dar[i] = m68k_sext<S>(m68k_read<S>(a));
            a += S;
            count++;
        }
    if constexpr (M == M68K_EA_PI) m68k_areg(an) = a;
    m68k_movem_charge<S>(count);
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(movem) = {
    M68K_ROW((m68k_op_movem_to_mem<2, M68K_EA_AI>), 0xFFF8, 0x4890, 12, 12, 8),  // movem.w list,(an)
    M68K_ROW((m68k_op_movem_to_mem<2, M68K_EA_PD>), 0xFFF8, 0x48A0, 8, 8, 4),  // movem.w list,-(an)
    M68K_ROW((m68k_op_movem_to_mem<2, M68K_EA_DI>), 0xFFF8, 0x48A8, 16, 16, 9),  // movem.w list,(d16,an)
    M68K_ROW((m68k_op_movem_to_mem<2, M68K_EA_IX>), 0xFFF8, 0x48B0, 18, 18, 11),  // movem.w list,(d8,an,xn)
    M68K_ROW((m68k_op_movem_to_mem<2, M68K_EA_AW>), 0xFFFF, 0x48B8, 16, 16, 8),  // movem.w list,abs.w
    M68K_ROW((m68k_op_movem_to_mem<2, M68K_EA_AL>), 0xFFFF, 0x48B9, 20, 20, 8),  // movem.w list,abs.l
    M68K_ROW((m68k_op_movem_to_mem<4, M68K_EA_AI>), 0xFFF8, 0x48D0, 16, 16, 8),  // movem.l list,(an)
    M68K_ROW((m68k_op_movem_to_mem<4, M68K_EA_PD>), 0xFFF8, 0x48E0, 8, 8, 4),  // movem.l list,-(an)
    M68K_ROW((m68k_op_movem_to_mem<4, M68K_EA_DI>), 0xFFF8, 0x48E8, 20, 20, 9),  // movem.l list,(d16,an)
    M68K_ROW((m68k_op_movem_to_mem<4, M68K_EA_IX>), 0xFFF8, 0x48F0, 22, 22, 11),  // movem.l list,(d8,an,xn)
    M68K_ROW((m68k_op_movem_to_mem<4, M68K_EA_AW>), 0xFFFF, 0x48F8, 20, 20, 8),  // movem.l list,abs.w
    M68K_ROW((m68k_op_movem_to_mem<4, M68K_EA_AL>), 0xFFFF, 0x48F9, 24, 24, 8),  // movem.l list,abs.l
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_AI>), 0xFFF8, 0x4C90, 16, 16, 12),  // movem.w (an),list
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_PI>), 0xFFF8, 0x4C98, 12, 12, 8),  // movem.w (an)+,list
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_DI>), 0xFFF8, 0x4CA8, 20, 20, 13),  // movem.w (d16,an),list
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_IX>), 0xFFF8, 0x4CB0, 22, 22, 15),  // movem.w (d8,an,xn),list
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_AW>), 0xFFFF, 0x4CB8, 20, 20, 12),  // movem.w abs.w,list
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_AL>), 0xFFFF, 0x4CB9, 24, 24, 12),  // movem.w abs.l,list
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_PCDI>), 0xFFFF, 0x4CBA, 16, 16, 9),  // movem.w (d16,pc),list
    M68K_ROW((m68k_op_movem_to_reg<2, M68K_EA_PCIX>), 0xFFFF, 0x4CBB, 18, 18, 11),  // movem.w (d8,pc,xn),list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_AI>), 0xFFF8, 0x4CD0, 20, 20, 12),  // movem.l (an),list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_PI>), 0xFFF8, 0x4CD8, 12, 12, 8),  // movem.l (an)+,list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_DI>), 0xFFF8, 0x4CE8, 24, 24, 13),  // movem.l (d16,an),list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_IX>), 0xFFF8, 0x4CF0, 26, 26, 15),  // movem.l (d8,an,xn),list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_AW>), 0xFFFF, 0x4CF8, 24, 24, 12),  // movem.l abs.w,list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_AL>), 0xFFFF, 0x4CF9, 28, 28, 12),  // movem.l abs.l,list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_PCDI>), 0xFFFF, 0x4CFA, 20, 20, 9),  // movem.l (d16,pc),list
    M68K_ROW((m68k_op_movem_to_reg<4, M68K_EA_PCIX>), 0xFFFF, 0x4CFB, 22, 22, 11),  // movem.l (d8,pc,xn),list
    M68K_ROWS_END
};
