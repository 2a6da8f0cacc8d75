// 68000 core: DBcc. While the condition is false, the low word of Dn is
// counted down and the branch taken until it wraps to 0xFFFF.
#include "cpu/m68000/m68kops.h"

namespace {

template <int CC> void m68k_op_dbcc()
{
    M68kRegisterFile &r = m68k_regs;
    if constexpr (CC == 0) {
        r.pc += 2;
        return;
    } else {
        if constexpr (CC != 1) {
            if (m68k_cond<CC>()) {
                r.pc += 2;
                return;
            }
        }
        UINT32 &d = m68k_dreg(m68k_ir_ry());
        UINT32 count = (d - 1) & 0xFFFF;
        d = (d & 0xFFFF0000u) | count;
        // DBF costs its row in both outcomes.
        if (count == 0xFFFF) {
            r.pc += 2;
            if constexpr (CC != 1) m68k_remaining_cycles -= r.adj_dbcc_exhausted;
        } else {
            UINT32 base = r.pc;
            m68k_branch(base + m68k_sext16(m68k_fetch_imm16()));
            if constexpr (CC != 1) m68k_remaining_cycles -= r.adj_dbcc_branch;
        }
    }
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(dbcc) = {
    M68K_ROW((m68k_op_dbcc<0>), 0xFFF8, 0x50C8, 12, 12, 6),  // dbt
    M68K_ROW((m68k_op_dbcc<1>), 0xFFF8, 0x51C8, 14, 14, 6),  // dbf
    M68K_ROW((m68k_op_dbcc<2>), 0xFFF8, 0x52C8, 12, 12, 6),  // dbhi
    M68K_ROW((m68k_op_dbcc<3>), 0xFFF8, 0x53C8, 12, 12, 6),  // dbls
    M68K_ROW((m68k_op_dbcc<4>), 0xFFF8, 0x54C8, 12, 12, 6),  // dbcc
    M68K_ROW((m68k_op_dbcc<5>), 0xFFF8, 0x55C8, 12, 12, 6),  // dbcs
    M68K_ROW((m68k_op_dbcc<6>), 0xFFF8, 0x56C8, 12, 12, 6),  // dbne
    M68K_ROW((m68k_op_dbcc<7>), 0xFFF8, 0x57C8, 12, 12, 6),  // dbeq
    M68K_ROW((m68k_op_dbcc<8>), 0xFFF8, 0x58C8, 12, 12, 6),  // dbvc
    M68K_ROW((m68k_op_dbcc<9>), 0xFFF8, 0x59C8, 12, 12, 6),  // dbvs
    M68K_ROW((m68k_op_dbcc<10>), 0xFFF8, 0x5AC8, 12, 12, 6),  // dbpl
    M68K_ROW((m68k_op_dbcc<11>), 0xFFF8, 0x5BC8, 12, 12, 6),  // dbmi
    M68K_ROW((m68k_op_dbcc<12>), 0xFFF8, 0x5CC8, 12, 12, 6),  // dbge
    M68K_ROW((m68k_op_dbcc<13>), 0xFFF8, 0x5DC8, 12, 12, 6),  // dblt
    M68K_ROW((m68k_op_dbcc<14>), 0xFFF8, 0x5EC8, 12, 12, 6),  // dbgt
    M68K_ROW((m68k_op_dbcc<15>), 0xFFF8, 0x5FC8, 12, 12, 6),  // dble
    M68K_ROWS_END
};
