// 68000 core: LSL and LSR, of a data register by a count and of a memory
// word by one.
#include "cpu/m68000/m68kops.h"

namespace {

// Shift of src (the low S bits) by n, 1 <= n <= 63; flags set, X = C.
template <int S, bool Left> inline UINT32 m68k_logic_shift(UINT32 src, UINT32 n)
{
    M68kRegisterFile &r = m68k_regs;
    constexpr UINT32 bits = m68k_size_bits<S>;
    UINT32 res = 0, c = 0;
    if (n <= bits) {
        if constexpr (Left) {
            res = n < bits ? m68k_mask<S>(src << n) : 0;
            c = (src >> (bits - n)) << 8;
        } else {
            res = n < bits ? src >> n : 0;
            c = (src >> (n - 1)) << 8;
        }
    }
    r.flag_C = r.flag_X = c;
    r.flag_N = m68k_high8<S>(res);
    r.flag_not_Z = res;
    r.flag_V = 0;
    return res;
}

// #q,Dy: count 1-8 from bits 9-11; the cycle table holds its cost.
template <int S, bool Left> void m68k_op_ls_imm()
{
    int dy = m68k_ir_ry();
    UINT32 n = (((m68k_regs.ir >> 9) - 1) & 7) + 1;
    m68k_dreg_store<S>(dy, m68k_logic_shift<S, Left>(m68k_mask<S>(m68k_dreg(dy)), n));
}

// Dx,Dy: count Dx mod 64, charged per count; 0 only sets N and Z.
template <int S, bool Left> void m68k_op_ls_reg()
{
    int dy = m68k_ir_ry();
    UINT32 n = m68k_dreg(m68k_ir_rx()) & 63;
    UINT32 src = m68k_mask<S>(m68k_dreg(dy));
    if (n == 0) {
        m68k_flags_logic<S>(src);
        return;
    }
    m68k_remaining_cycles -= (INT32)(n << m68k_regs.shift_count_cycle_shift);
    m68k_dreg_store<S>(dy, m68k_logic_shift<S, Left>(src, n));
}

// A memory word by one.
template <int M, bool Left> void m68k_op_ls_mem()
{
    M68kOperand<M, 2> op = m68k_ea_operand<M, 2>(m68k_ir_ry());
    op.write(m68k_logic_shift<2, Left>(op.read(), 1));
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(lsl_lsr) = {
    M68K_ROW((m68k_op_ls_imm<1, false>), 0xF1F8, 0xE008, 6, 6, 4),  // lsr.b #q,dy
    M68K_ROW((m68k_op_ls_reg<1, false>), 0xF1F8, 0xE028, 6, 6, 6),  // lsr.b dx,dy
    M68K_ROW((m68k_op_ls_imm<2, false>), 0xF1F8, 0xE048, 6, 6, 4),  // lsr.w #q,dy
    M68K_ROW((m68k_op_ls_reg<2, false>), 0xF1F8, 0xE068, 6, 6, 6),  // lsr.w dx,dy
    M68K_ROW((m68k_op_ls_imm<4, false>), 0xF1F8, 0xE088, 8, 8, 4),  // lsr.l #q,dy
    M68K_ROW((m68k_op_ls_reg<4, false>), 0xF1F8, 0xE0A8, 8, 8, 6),  // lsr.l dx,dy
    M68K_ROW((m68k_op_ls_imm<1, true>), 0xF1F8, 0xE108, 6, 6, 4),  // lsl.b #q,dy
    M68K_ROW((m68k_op_ls_reg<1, true>), 0xF1F8, 0xE128, 6, 6, 6),  // lsl.b dx,dy
    M68K_ROW((m68k_op_ls_imm<2, true>), 0xF1F8, 0xE148, 6, 6, 4),  // lsl.w #q,dy
    M68K_ROW((m68k_op_ls_reg<2, true>), 0xF1F8, 0xE168, 6, 6, 6),  // lsl.w dx,dy
    M68K_ROW((m68k_op_ls_imm<4, true>), 0xF1F8, 0xE188, 8, 8, 4),  // lsl.l #q,dy
    M68K_ROW((m68k_op_ls_reg<4, true>), 0xF1F8, 0xE1A8, 8, 8, 6),  // lsl.l dx,dy
    M68K_ROW((m68k_op_ls_mem<M68K_EA_AI, false>), 0xFFF8, 0xE2D0, 12, 12, 9),  // lsr.w (An)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_PI, false>), 0xFFF8, 0xE2D8, 12, 12, 9),  // lsr.w (An)+
    M68K_ROW((m68k_op_ls_mem<M68K_EA_PD, false>), 0xFFF8, 0xE2E0, 14, 14, 10),  // lsr.w -(An)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_DI, false>), 0xFFF8, 0xE2E8, 16, 16, 10),  // lsr.w (d16,An)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_IX, false>), 0xFFF8, 0xE2F0, 18, 18, 12),  // lsr.w (d8,An,Xn)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_AW, false>), 0xFFFF, 0xE2F8, 16, 16, 9),  // lsr.w abs.w
    M68K_ROW((m68k_op_ls_mem<M68K_EA_AL, false>), 0xFFFF, 0xE2F9, 20, 20, 9),  // lsr.w abs.l
    M68K_ROW((m68k_op_ls_mem<M68K_EA_AI, true>), 0xFFF8, 0xE3D0, 12, 12, 9),  // lsl.w (An)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_PI, true>), 0xFFF8, 0xE3D8, 12, 12, 9),  // lsl.w (An)+
    M68K_ROW((m68k_op_ls_mem<M68K_EA_PD, true>), 0xFFF8, 0xE3E0, 14, 14, 10),  // lsl.w -(An)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_DI, true>), 0xFFF8, 0xE3E8, 16, 16, 10),  // lsl.w (d16,An)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_IX, true>), 0xFFF8, 0xE3F0, 18, 18, 12),  // lsl.w (d8,An,Xn)
    M68K_ROW((m68k_op_ls_mem<M68K_EA_AW, true>), 0xFFFF, 0xE3F8, 16, 16, 9),  // lsl.w abs.w
    M68K_ROW((m68k_op_ls_mem<M68K_EA_AL, true>), 0xFFFF, 0xE3F9, 20, 20, 9),  // lsl.w abs.l
    M68K_ROWS_END
};
