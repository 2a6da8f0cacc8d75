// 68000 core: RTS, RTR, RTD, RTE, TRAP #n, TRAPV, RESET and STOP.
#include "cpu/m68000/m68kops.h"

namespace {

// A 68020 RTE follows throwaway frames at most this far; a longer chain is
// taken as a bad frame (format error) instead of a loop over the stack.
constexpr int M68K_RTE_THROWAWAY_LIMIT = 8;

M68K_ALWAYS_INLINE void m68k_op_rts(M68kHot &h) { m68k_outside<m68k_jump>(h, m68k_pull32(h)); }

// CCR from the low five bits of the word popped; the system byte is kept.
M68K_ALWAYS_INLINE void m68k_op_rtr(M68kHot &h)
{
    m68k_put_ccr(h, m68k_pull16(h));
    m68k_outside<m68k_jump>(h, m68k_pull32(h));
}

// 68010 and later: return, then drop the displacement's bytes. The 68000
// lacks it.
M68K_ALWAYS_INLINE void m68k_op_rtd(M68kHot &h)
{
    if (!m68k_check_68010(h)) return;
    UINT32 pc = m68k_pull32(h);
    m68k_areg(7) += m68k_sext16(m68k_fetch_imm16(h));
    m68k_outside<m68k_jump>(h, pc);
}

// Pops SR and PC, skips `drop` more bytes of the frame, jumps, then writes
// SR (stack switch and pending-interrupt service).
M68K_ALWAYS_INLINE void m68k_rte_return(M68kHot &h, UINT32 drop)
{
    UINT32 sr = m68k_pull16(h);
    UINT32 pc = m68k_pull32(h);
    m68k_areg(7) += drop;
    m68k_outside<m68k_jump>(h, pc);
    m68k_outside<m68k_set_sr>(h, sr);
}

// The 68000 pops a short frame; the 68010 takes format 0 only; the 68020
// models take formats 0 and 2 and step over throwaway frames (format 1),
// whose SR selects the stack the next frame is read from.
M68K_ALWAYS_INLINE void m68k_op_rte(M68kHot &h)
{
    if (!m68k_check_supervisor(h)) return;
    UINT32 model = m68k_regs().cpu_model;
    if (model == M68K_MODEL_68000) {
        m68k_rte_return(h, 0);
        return;
    }
    for (int throwaway = 0;; throwaway++) {
        UINT32 format = m68k_read16(h, m68k_areg(7) + 6) >> 12;
        if (format == 0) {
            m68k_rte_return(h, 2);
            return;
        }
        if (model == M68K_MODEL_68010) break;
        if (format == 2) {
            m68k_rte_return(h, 6);
            return;
        }
        if (format != 1 || throwaway == M68K_RTE_THROWAWAY_LIMIT) break;
        UINT32 sr = m68k_pull16(h);
        m68k_areg(7) += 6;
        m68k_outside<m68k_set_sr_no_service>(h, sr);
    }
    m68k_outside<m68k_raise_format_error>(h);
}

M68K_ALWAYS_INLINE void m68k_op_trap(M68kHot &h) { m68k_outside<m68k_raise_trap>(h, 32 + (int)(h.ir & 15)); }

M68K_ALWAYS_INLINE void m68k_op_trapv(M68kHot &h)
{
    if (h.flag_V & 0x80) m68k_outside<m68k_raise_trap>(h, 7);
}

void m68k_call_reset_callback()
{
    m68k_prefetch_hold();   // the callback may write anywhere
    m68k_regs().reset_instruction_callback();
}

// Privileged: the callback, then the model's whole cost (the row holds 0).
M68K_ALWAYS_INLINE void m68k_op_reset(M68kHot &h)
{
    if (!m68k_check_supervisor(h)) return;
    m68k_outside<m68k_call_reset_callback>(h);
    h.cycles -= m68k_regs().reset_instruction_cycles;
}

// Privileged: loads SR, stops, serves an interrupt already due above the
// new mask (which clears the stop again), and ends the time slice.
M68K_ALWAYS_INLINE void m68k_op_stop(M68kHot &h)
{
    if (!m68k_check_supervisor(h)) return;
    UINT32 sr = m68k_fetch_imm16(h);
    m68k_regs().stop_bits |= M68K_STOP_STOPPED;
    m68k_outside<m68k_set_sr_no_service>(h, sr);
    m68k_service_interrupts(h);
    h.cycles = 0;
}

} // namespace

// Rows of this family.
M68K_ROW_SET(returns_traps,
    M68K_ROW(m68k_op_trap, 0xFFF0, 0x4E40, 4, 4, 4),
    M68K_ROW(m68k_op_reset, 0xFFFF, 0x4E70, 0, 0, 0),
    M68K_ROW(m68k_op_stop, 0xFFFF, 0x4E72, 4, 4, 8),
    M68K_ROW(m68k_op_rte, 0xFFFF, 0x4E73, 20, 24, 20),
    M68K_ROW(m68k_op_rtd, 0xFFFF, 0x4E74, 0, 16, 10),
    M68K_ROW(m68k_op_rts, 0xFFFF, 0x4E75, 16, 16, 10),
    M68K_ROW(m68k_op_trapv, 0xFFFF, 0x4E76, 4, 4, 4),
    M68K_ROW(m68k_op_rtr, 0xFFFF, 0x4E77, 20, 20, 14),
    M68K_ROWS_END
);
