// 68000 core: JMP, JSR and LEA on the control addressing modes.
#include "cpu/m68000/m68kops.h"

namespace {

// A JMP to its own address ends the slice after this instruction.
template <int M> void m68k_op_jmp()
{
    m68k_jump(m68k_ea_address<M, 4>(m68k_ir_ry()));
    if (m68k_regs.pc == m68k_regs.ppc) m68k_remaining_cycles = 0;
}

// The target is formed before A7 moves; the return address is PC after
// the last extension word.
template <int M> void m68k_op_jsr()
{
    UINT32 target = m68k_ea_address<M, 4>(m68k_ir_ry());
    m68k_push32(m68k_regs.pc);
    m68k_jump(target);
}

template <int M> void m68k_op_lea() { m68k_areg(m68k_ir_rx()) = m68k_ea_address<M, 4>(m68k_ir_ry()); }

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(jmp_lea) = {
    M68K_ROW((m68k_op_jmp<M68K_EA_AI>), 0xFFF8, 0x4ED0, 8, 8, 4),  // jmp (An)
    M68K_ROW((m68k_op_jmp<M68K_EA_DI>), 0xFFF8, 0x4EE8, 10, 10, 5),  // jmp (d16,An)
    M68K_ROW((m68k_op_jmp<M68K_EA_IX>), 0xFFF8, 0x4EF0, 12, 12, 7),  // jmp (d8,An,Xn)
    M68K_ROW((m68k_op_jmp<M68K_EA_AW>), 0xFFFF, 0x4EF8, 10, 10, 4),  // jmp abs.w
    M68K_ROW((m68k_op_jmp<M68K_EA_AL>), 0xFFFF, 0x4EF9, 12, 12, 4),  // jmp abs.l
    M68K_ROW((m68k_op_jmp<M68K_EA_PCDI>), 0xFFFF, 0x4EFA, 10, 10, 5),  // jmp (d16,PC)
    M68K_ROW((m68k_op_jmp<M68K_EA_PCIX>), 0xFFFF, 0x4EFB, 14, 14, 7),  // jmp (d8,PC,Xn)
    M68K_ROW((m68k_op_jsr<M68K_EA_AI>), 0xFFF8, 0x4E90, 16, 16, 4),  // jsr (An)
    M68K_ROW((m68k_op_jsr<M68K_EA_DI>), 0xFFF8, 0x4EA8, 18, 18, 5),  // jsr (d16,An)
    M68K_ROW((m68k_op_jsr<M68K_EA_IX>), 0xFFF8, 0x4EB0, 22, 22, 7),  // jsr (d8,An,Xn)
    M68K_ROW((m68k_op_jsr<M68K_EA_AW>), 0xFFFF, 0x4EB8, 18, 18, 4),  // jsr abs.w
    M68K_ROW((m68k_op_jsr<M68K_EA_AL>), 0xFFFF, 0x4EB9, 20, 20, 4),  // jsr abs.l
    M68K_ROW((m68k_op_jsr<M68K_EA_PCDI>), 0xFFFF, 0x4EBA, 18, 18, 5),  // jsr (d16,PC)
    M68K_ROW((m68k_op_jsr<M68K_EA_PCIX>), 0xFFFF, 0x4EBB, 22, 22, 7),  // jsr (d8,PC,Xn)
    M68K_ROW((m68k_op_lea<M68K_EA_AI>), 0xF1F8, 0x41D0, 4, 4, 6),  // lea (An)
    M68K_ROW((m68k_op_lea<M68K_EA_DI>), 0xF1F8, 0x41E8, 8, 8, 7),  // lea (d16,An)
    M68K_ROW((m68k_op_lea<M68K_EA_IX>), 0xF1F8, 0x41F0, 12, 12, 9),  // lea (d8,An,Xn)
    M68K_ROW((m68k_op_lea<M68K_EA_AW>), 0xF1FF, 0x41F8, 8, 8, 6),  // lea abs.w
    M68K_ROW((m68k_op_lea<M68K_EA_AL>), 0xF1FF, 0x41F9, 12, 12, 6),  // lea abs.l
    M68K_ROW((m68k_op_lea<M68K_EA_PCDI>), 0xF1FF, 0x41FA, 8, 8, 7),  // lea (d16,PC)
    M68K_ROW((m68k_op_lea<M68K_EA_PCIX>), 0xF1FF, 0x41FB, 12, 12, 9),  // lea (d8,PC,Xn)
    M68K_ROWS_END
};
