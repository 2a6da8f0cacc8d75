// 68000 core: DBcc. While the condition is false, the low word of Dn is
// counted down and the branch taken until it wraps to 0xFFFF.
#include "cpu/m68000/m68krows.h"

namespace {

template <int CC> M68K_ALWAYS_INLINE void m68k_op_dbcc(M68kHot &h)
{
    M68kRegisterFile &r = m68k_regs();
    if constexpr (CC == 0) {
        h.pc_host += 2;
        return;
    } else {
        if constexpr (CC != 1) {
            if (m68k_cond<CC>(h)) {
                h.pc_host += 2;
                return;
            }
        }
        UINT32 &d = m68k_dreg(m68k_ir_ry(h));
        UINT32 count = (d - 1) & 0xFFFF;
        d = (d & 0xFFFF0000u) | count;
        // DBF costs its row in both outcomes.
        if (count == 0xFFFF) {
            h.pc_host += 2;
            if constexpr (CC != 1) h.cycles -= r.adj_dbcc_exhausted;
        } else {
            // The base is PC before the fetch (see the word Bcc).
            UINT32 disp = m68k_sext16(m68k_fetch_imm16(h));
            m68k_branch_by(h, h.pc_host - 2, disp);
            if constexpr (CC != 1) h.cycles -= r.adj_dbcc_branch;
        }
    }
}

M68K_CONDITION_HANDLER(M68kDbcc, m68k_op_dbcc);

// DBF (DBRA) costs 2 more.
constexpr M68kRowException m68k_dbf[] = {{1, 0, {14, 14, 6}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(dbcc, M68kConditionForm<M68kDbcc, 0x50C8, 0xFFF8, M68kCost{12, 12, 6}, m68k_dbf>);
