// 68000 core: MOVE from SR, MOVE from CCR, MOVE to CCR, MOVE to SR and
// MOVE USP. The model and privilege tests come before any extension word.
#include "cpu/m68000/m68kops.h"

namespace {

// Privileged from the 68010 on; the 68000 lets user mode read SR.
template <int M> void m68k_op_move_from_sr()
{
    if (m68k_regs.cpu_model != M68K_MODEL_68000 && !m68k_check_supervisor()) return;
    m68k_ea_write<M, 2>(m68k_ir_ry(), m68k_get_sr());
}

// From the 68010 on, in either mode.
template <int M> void m68k_op_move_from_ccr()
{
    if (!m68k_check_68010()) return;
    m68k_ea_write<M, 2>(m68k_ir_ry(), m68k_get_ccr());
}

template <int M> void m68k_op_move_to_ccr() { m68k_set_ccr(m68k_ea_read<M, 2>(m68k_ir_ry())); }

// The SR write ends with the pending-interrupt check.
template <int M> void m68k_op_move_to_sr()
{
    if (!m68k_check_supervisor()) return;
    m68k_set_sr(m68k_ea_read<M, 2>(m68k_ir_ry()));
}

// In supervisor mode the user stack pointer is bank slot 0.
template <bool ToUsp> void m68k_op_move_usp()
{
    if (!m68k_check_supervisor()) return;
    if constexpr (ToUsp) m68k_regs.stack_bank[0] = m68k_areg(m68k_ir_ry());
    else m68k_areg(m68k_ir_ry()) = m68k_regs.stack_bank[0];
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(move_sr) = {
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_DN>), 0xFFF8, 0x40C0, 6, 4, 8),  // move sr,dn
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_AI>), 0xFFF8, 0x40D0, 12, 12, 12),  // move sr,(an)
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_PI>), 0xFFF8, 0x40D8, 12, 12, 12),  // move sr,(an)+
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_PD>), 0xFFF8, 0x40E0, 14, 14, 13),  // move sr,-(an)
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_DI>), 0xFFF8, 0x40E8, 16, 16, 13),  // move sr,(d16,an)
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_IX>), 0xFFF8, 0x40F0, 18, 18, 15),  // move sr,(d8,an,xn)
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_AW>), 0xFFFF, 0x40F8, 16, 16, 12),  // move sr,abs.w
    M68K_ROW((m68k_op_move_from_sr<M68K_EA_AL>), 0xFFFF, 0x40F9, 20, 20, 12),  // move sr,abs.l
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_DN>), 0xFFF8, 0x42C0, 0, 4, 4),  // move ccr,dn
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_AI>), 0xFFF8, 0x42D0, 0, 12, 8),  // move ccr,(an)
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_PI>), 0xFFF8, 0x42D8, 0, 12, 8),  // move ccr,(an)+
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_PD>), 0xFFF8, 0x42E0, 0, 14, 9),  // move ccr,-(an)
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_DI>), 0xFFF8, 0x42E8, 0, 16, 9),  // move ccr,(d16,an)
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_IX>), 0xFFF8, 0x42F0, 0, 18, 11),  // move ccr,(d8,an,xn)
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_AW>), 0xFFFF, 0x42F8, 0, 16, 8),  // move ccr,abs.w
    M68K_ROW((m68k_op_move_from_ccr<M68K_EA_AL>), 0xFFFF, 0x42F9, 0, 20, 8),  // move ccr,abs.l
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_DN>), 0xFFF8, 0x44C0, 12, 12, 4),  // move dn,ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_AI>), 0xFFF8, 0x44D0, 16, 16, 8),  // move (an),ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_PI>), 0xFFF8, 0x44D8, 16, 16, 8),  // move (an)+,ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_PD>), 0xFFF8, 0x44E0, 18, 18, 9),  // move -(an),ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_DI>), 0xFFF8, 0x44E8, 20, 20, 9),  // move (d16,an),ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_IX>), 0xFFF8, 0x44F0, 22, 22, 11),  // move (d8,an,xn),ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_AW>), 0xFFFF, 0x44F8, 20, 20, 8),  // move abs.w,ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_AL>), 0xFFFF, 0x44F9, 24, 24, 8),  // move abs.l,ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_PCDI>), 0xFFFF, 0x44FA, 20, 20, 9),  // move (d16,pc),ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_PCIX>), 0xFFFF, 0x44FB, 22, 22, 11),  // move (d8,pc,xn),ccr
    M68K_ROW((m68k_op_move_to_ccr<M68K_EA_IMM>), 0xFFFF, 0x44FC, 16, 16, 6),  // move #imm16,ccr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_DN>), 0xFFF8, 0x46C0, 12, 12, 8),  // move dn,sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_AI>), 0xFFF8, 0x46D0, 16, 16, 12),  // move (an),sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_PI>), 0xFFF8, 0x46D8, 16, 16, 12),  // move (an)+,sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_PD>), 0xFFF8, 0x46E0, 18, 18, 13),  // move -(an),sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_DI>), 0xFFF8, 0x46E8, 20, 20, 13),  // move (d16,an),sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_IX>), 0xFFF8, 0x46F0, 22, 22, 15),  // move (d8,an,xn),sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_AW>), 0xFFFF, 0x46F8, 20, 20, 12),  // move abs.w,sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_AL>), 0xFFFF, 0x46F9, 24, 24, 12),  // move abs.l,sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_PCDI>), 0xFFFF, 0x46FA, 20, 20, 13),  // move (d16,pc),sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_PCIX>), 0xFFFF, 0x46FB, 22, 22, 15),  // move (d8,pc,xn),sr
    M68K_ROW((m68k_op_move_to_sr<M68K_EA_IMM>), 0xFFFF, 0x46FC, 16, 16, 10),  // move #imm16,sr
    M68K_ROW((m68k_op_move_usp<true>), 0xFFF8, 0x4E60, 4, 6, 2),  // move an,usp
    M68K_ROW((m68k_op_move_usp<false>), 0xFFF8, 0x4E68, 4, 6, 2),  // move usp,an
    M68K_ROWS_END
};
