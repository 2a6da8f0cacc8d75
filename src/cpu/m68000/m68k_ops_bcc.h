// 68000 core: Bcc, BRA and BSR with an 8-bit or a 16-bit displacement.
// The low byte selects the form through the row order: 0x00 is the word
// form, 0xFF the rejected long form. The base is always PPC + 2.
#include "cpu/m68000/m68krows.h"

namespace {

// BRA to its own address is an idle loop: the slice ends after it.
M68K_ALWAYS_INLINE void m68k_bra_by(M68kHot &h, uintptr_t from, UINT32 disp)
{
    m68k_branch_by(h, from, disp);
    if (m68k_pc(h) == m68k_ppc(h)) h.cycles = 0;
}

// BSR pushes PC before the target is formed (the push may take the
// register file's way, after which PC's host address is taken anew).
template <int CC> M68K_ALWAYS_INLINE void m68k_op_bcc8(M68kHot &h)
{
    M68kRegisterFile &r = m68k_regs();
    UINT32 disp = m68k_sext8(h.ir);
    if constexpr (CC == 0) {
        m68k_bra_by(h, h.pc_host, disp);
    } else if constexpr (CC == 1) {
        m68k_push32(h, m68k_pc(h));
        m68k_branch_by(h, h.pc_host, disp);
    } else if (m68k_cond<CC>(h)) {
        m68k_branch_by(h, h.pc_host, disp);
    } else {
        h.cycles -= r.adj_short_branch_fallthrough;
    }
}

template <int CC> M68K_ALWAYS_INLINE void m68k_op_bcc16(M68kHot &h)
{
    M68kRegisterFile &r = m68k_regs();
    if constexpr (CC >= 2) {
        if (!m68k_cond<CC>(h)) {
            h.pc_host += 2;   // the displacement is skipped unread
            h.cycles -= r.adj_word_branch_fallthrough;
            return;
        }
    }
    // The base is PC before the fetch, read back after it (the fetch
    // steps PC by 2) so that nothing is kept across its cold call.
    UINT32 disp = m68k_sext16(m68k_fetch_imm16(h));
    if constexpr (CC == 0) {
        m68k_bra_by(h, h.pc_host - 2, disp);
    } else {
        if constexpr (CC == 1) m68k_push32(h, m68k_pc(h));
        m68k_branch_by(h, h.pc_host - 2, disp);
    }
}

M68K_CONDITION_HANDLER(M68kBcc8, m68k_op_bcc8);
M68K_CONDITION_HANDLER(M68kBcc16, m68k_op_bcc16);

// BRA and BSR cost the same with either displacement; the conditional
// branches share one cost (the handler adjusts a branch not taken).
constexpr M68kRowException m68k_bra_bsr[] = {{0, 0, {10, 10, 10}}, {1, 0, {18, 18, 7}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(bcc,
    M68kConditionForm<M68kBcc8, 0x6000, 0xFF00, M68kCost{8, 8, 6}, m68k_bra_bsr>,
    M68kConditionForm<M68kBcc16, 0x6000, 0xFFFF, M68kCost{10, 10, 6}, m68k_bra_bsr>);
