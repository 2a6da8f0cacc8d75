// 68000 core: RTS, RTR, RTD, RTE, TRAP #n, TRAPV, RESET and STOP.
#include "cpu/m68000/m68kops.h"

namespace {

// A 68020 RTE follows throwaway frames at most this far; a longer chain is
// taken as a bad frame (format error) instead of a loop over the stack.
constexpr int M68K_RTE_THROWAWAY_LIMIT = 8;

void m68k_op_rts() { m68k_jump(m68k_pull32()); }

// CCR from the low five bits of the word popped; the system byte is kept.
void m68k_op_rtr()
{
    m68k_put_ccr(m68k_pull16());
    m68k_jump(m68k_pull32());
}

// 68010 and later: return, then drop the displacement's bytes. The 68000
// lacks it.
void m68k_op_rtd()
{
    if (!m68k_check_68010()) return;
    UINT32 pc = m68k_pull32();
    m68k_areg(7) += m68k_sext16(m68k_fetch_imm16());
    m68k_jump(pc);
}

// Pops SR and PC, skips `drop` more bytes of the frame, jumps, then writes
// SR (stack switch and pending-interrupt service).
void m68k_rte_return(UINT32 drop)
{
    UINT32 sr = m68k_pull16();
    UINT32 pc = m68k_pull32();
    m68k_areg(7) += drop;
    m68k_jump(pc);
    m68k_set_sr(sr);
}

// The 68000 pops a short frame; the 68010 takes format 0 only; the 68020
// models take formats 0 and 2 and step over throwaway frames (format 1),
// whose SR selects the stack the next frame is read from.
void m68k_op_rte()
{
    if (!m68k_check_supervisor()) return;
    UINT32 model = m68k_regs().cpu_model;
    if (model == M68K_MODEL_68000) {
        m68k_rte_return(0);
        return;
    }
    for (int throwaway = 0;; throwaway++) {
        UINT32 format = m68k_read16(m68k_areg(7) + 6) >> 12;
        if (format == 0) {
            m68k_rte_return(2);
            return;
        }
        if (model == M68K_MODEL_68010) break;
        if (format == 2) {
            m68k_rte_return(6);
            return;
        }
        if (format != 1 || throwaway == M68K_RTE_THROWAWAY_LIMIT) break;
        UINT32 sr = m68k_pull16();
        m68k_areg(7) += 6;
        m68k_set_sr_no_service(sr);
    }
    m68k_raise_format_error();
}

void m68k_op_trap() { m68k_raise_trap(32 + (int)(m68k_regs().ir & 15)); }

void m68k_op_trapv()
{
    if (m68k_regs().flag_V & 0x80) m68k_raise_trap(7);
}

// Privileged: the callback, then the model's whole cost (the row holds 0).
void m68k_op_reset()
{
    if (!m68k_check_supervisor()) return;
    m68k_prefetch_hold();   // the callback may write anywhere
    m68k_regs().reset_instruction_callback();
    m68k_remaining_cycles -= m68k_regs().reset_instruction_cycles;
}

// Privileged: loads SR, stops, serves an interrupt already due above the
// new mask (which clears the stop again), and ends the time slice.
void m68k_op_stop()
{
    if (!m68k_check_supervisor()) return;
    UINT32 sr = m68k_fetch_imm16();
    m68k_regs().stop_bits |= M68K_STOP_STOPPED;
    m68k_set_sr_no_service(sr);
    m68k_service_interrupts();
    m68k_remaining_cycles = 0;
}

} // namespace

// Rows of this family.
M68K_ROW_SET(returns_traps) = {
    M68K_ROW(m68k_op_trap, 0xFFF0, 0x4E40, 4, 4, 4),
    M68K_ROW(m68k_op_reset, 0xFFFF, 0x4E70, 0, 0, 0),
    M68K_ROW(m68k_op_stop, 0xFFFF, 0x4E72, 4, 4, 8),
    M68K_ROW(m68k_op_rte, 0xFFFF, 0x4E73, 20, 24, 20),
    M68K_ROW(m68k_op_rtd, 0xFFFF, 0x4E74, 0, 16, 10),
    M68K_ROW(m68k_op_rts, 0xFFFF, 0x4E75, 16, 16, 10),
    M68K_ROW(m68k_op_trapv, 0xFFFF, 0x4E76, 4, 4, 4),
    M68K_ROW(m68k_op_rtr, 0xFFFF, 0x4E77, 20, 20, 14),
    M68K_ROWS_END
};
