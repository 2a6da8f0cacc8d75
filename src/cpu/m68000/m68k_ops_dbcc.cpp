// 68000 core: DBcc. While the condition is false, the low word of Dn is
// counted down and the branch taken until it wraps to 0xFFFF.
#include "cpu/m68000/m68krows.h"

namespace {

template <int CC> void m68k_op_dbcc()
{
    M68kRegisterFile &r = m68k_regs();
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
            // The base is PC before the fetch (see the word Bcc).
            UINT32 disp = m68k_sext16(m68k_fetch_imm16());
            m68k_branch(r.pc - 2 + disp);
            if constexpr (CC != 1) m68k_remaining_cycles -= r.adj_dbcc_branch;
        }
    }
}

M68K_CONDITION_HANDLER(M68kDbcc, m68k_op_dbcc);

// DBF (DBRA) costs 2 more.
constexpr M68kRowException m68k_dbf[] = {{1, 0, {14, 14, 6}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(dbcc, M68kConditionForm<M68kDbcc, 0x50C8, 0xFFF8, M68kCost{12, 12, 6}, m68k_dbf>);
