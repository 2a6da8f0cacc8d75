// 68000 core: Bcc, BRA and BSR with an 8-bit or a 16-bit displacement.
// The low byte selects the form through the row order: 0x00 is the word
// form, 0xFF the rejected long form. The base is always PPC + 2.
#include "cpu/m68000/m68kops.h"

namespace {

// BRA to its own address is an idle loop: the slice ends after it.
inline void m68k_bra_to(UINT32 target)
{
    m68k_branch(target);
    if (target == m68k_regs.ppc) m68k_remaining_cycles = 0;
}

template <int CC> void m68k_op_bcc8()
{
    M68kRegisterFile &r = m68k_regs;
    UINT32 target = r.pc + m68k_sext8(r.ir);
    if constexpr (CC == 0) {
        m68k_bra_to(target);
    } else if constexpr (CC == 1) {
        m68k_push32(r.pc);
        m68k_branch(target);
    } else if (m68k_cond<CC>()) {
        m68k_branch(target);
    } else {
        m68k_remaining_cycles -= r.adj_short_branch_fallthrough;
    }
}

template <int CC> void m68k_op_bcc16()
{
    M68kRegisterFile &r = m68k_regs;
    UINT32 base = r.pc;
    if constexpr (CC >= 2) {
        if (!m68k_cond<CC>()) {
            r.pc += 2;   // the displacement is skipped unread
            m68k_remaining_cycles -= r.adj_word_branch_fallthrough;
            return;
        }
    }
    UINT32 target = base + m68k_sext16(m68k_fetch_imm16());
    if constexpr (CC == 0) {
        m68k_bra_to(target);
    } else {
        if constexpr (CC == 1) m68k_push32(r.pc);
        m68k_branch(target);
    }
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(bcc) = {
    M68K_ROW((m68k_op_bcc8<0>), 0xFF00, 0x6000, 10, 10, 10),  // bra.b
    M68K_ROW((m68k_op_bcc8<1>), 0xFF00, 0x6100, 18, 18, 7),  // bsr.b
    M68K_ROW((m68k_op_bcc8<2>), 0xFF00, 0x6200, 8, 8, 6),  // bhi.b
    M68K_ROW((m68k_op_bcc8<3>), 0xFF00, 0x6300, 8, 8, 6),  // bls.b
    M68K_ROW((m68k_op_bcc8<4>), 0xFF00, 0x6400, 8, 8, 6),  // bcc.b
    M68K_ROW((m68k_op_bcc8<5>), 0xFF00, 0x6500, 8, 8, 6),  // bcs.b
    M68K_ROW((m68k_op_bcc8<6>), 0xFF00, 0x6600, 8, 8, 6),  // bne.b
    M68K_ROW((m68k_op_bcc8<7>), 0xFF00, 0x6700, 8, 8, 6),  // beq.b
    M68K_ROW((m68k_op_bcc8<8>), 0xFF00, 0x6800, 8, 8, 6),  // bvc.b
    M68K_ROW((m68k_op_bcc8<9>), 0xFF00, 0x6900, 8, 8, 6),  // bvs.b
    M68K_ROW((m68k_op_bcc8<10>), 0xFF00, 0x6A00, 8, 8, 6),  // bpl.b
    M68K_ROW((m68k_op_bcc8<11>), 0xFF00, 0x6B00, 8, 8, 6),  // bmi.b
    M68K_ROW((m68k_op_bcc8<12>), 0xFF00, 0x6C00, 8, 8, 6),  // bge.b
    M68K_ROW((m68k_op_bcc8<13>), 0xFF00, 0x6D00, 8, 8, 6),  // blt.b
    M68K_ROW((m68k_op_bcc8<14>), 0xFF00, 0x6E00, 8, 8, 6),  // bgt.b
    M68K_ROW((m68k_op_bcc8<15>), 0xFF00, 0x6F00, 8, 8, 6),  // ble.b
    M68K_ROW((m68k_op_bcc16<0>), 0xFFFF, 0x6000, 10, 10, 10),  // bra.w
    M68K_ROW((m68k_op_bcc16<1>), 0xFFFF, 0x6100, 18, 18, 7),  // bsr.w
    M68K_ROW((m68k_op_bcc16<2>), 0xFFFF, 0x6200, 10, 10, 6),  // bhi.w
    M68K_ROW((m68k_op_bcc16<3>), 0xFFFF, 0x6300, 10, 10, 6),  // bls.w
    M68K_ROW((m68k_op_bcc16<4>), 0xFFFF, 0x6400, 10, 10, 6),  // bcc.w
    M68K_ROW((m68k_op_bcc16<5>), 0xFFFF, 0x6500, 10, 10, 6),  // bcs.w
    M68K_ROW((m68k_op_bcc16<6>), 0xFFFF, 0x6600, 10, 10, 6),  // bne.w
    M68K_ROW((m68k_op_bcc16<7>), 0xFFFF, 0x6700, 10, 10, 6),  // beq.w
    M68K_ROW((m68k_op_bcc16<8>), 0xFFFF, 0x6800, 10, 10, 6),  // bvc.w
    M68K_ROW((m68k_op_bcc16<9>), 0xFFFF, 0x6900, 10, 10, 6),  // bvs.w
    M68K_ROW((m68k_op_bcc16<10>), 0xFFFF, 0x6A00, 10, 10, 6),  // bpl.w
    M68K_ROW((m68k_op_bcc16<11>), 0xFFFF, 0x6B00, 10, 10, 6),  // bmi.w
    M68K_ROW((m68k_op_bcc16<12>), 0xFFFF, 0x6C00, 10, 10, 6),  // bge.w
    M68K_ROW((m68k_op_bcc16<13>), 0xFFFF, 0x6D00, 10, 10, 6),  // blt.w
    M68K_ROW((m68k_op_bcc16<14>), 0xFFFF, 0x6E00, 10, 10, 6),  // bgt.w
    M68K_ROW((m68k_op_bcc16<15>), 0xFFFF, 0x6F00, 10, 10, 6),  // ble.w
    M68K_ROWS_END
};
