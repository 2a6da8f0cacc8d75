// 68000 core: handler shapes beyond the two-operand ones of m68kops.h, in
// the same manner: the shape is the operand traffic of a form, the policy
// struct Op computes the result and sets the flag words.
//
//     struct M68kOpSub {                       // binary (m68kops.h shapes)
//         static constexpr bool stores = true;
//         template <int S> static UINT32 run(UINT32 src, UINT32 dst);
//     };
//     struct M68kOpNot {                       // unary
//         template <int S> static UINT32 run(UINT32 operand);
//     };
//
// Operands reach run masked to the size; the shapes store the result at
// the size. A memory operand is addressed once, read once, written once.
#pragma once

#include "cpu/m68000/m68kops.h"

// Quick data 1-8 from bits 9-11 (0 stands for 8).
M68K_ALWAYS_INLINE UINT32 m68k_quick_data(M68kHot &h) { return (((h.ir >> 9) - 1) & 7) + 1; }

// #q,<ea>: the effective address = op(q, itself).
template <class Op, int S, int M> M68K_ALWAYS_INLINE void m68k_op_quick_ea(M68kHot &h)
{
    UINT32 q = m68k_quick_data(h);
    M68kOperand<M, S> dst = m68k_ea_operand<M, S>(h, m68k_ir_ry(h));
    dst.write(h, Op::template run<S>(h, q, dst.read(h)));
}

// Shifts: Op::run<S>(value, n) shifts the low S bits of value by n (1-63)
// and sets the flag words.
// #q,Dy: the count 1-8 from bits 9-11; the cycle table holds its cost.
template <class Op, int S> M68K_ALWAYS_INLINE void m68k_op_shift_imm(M68kHot &h)
{
    int dy = m68k_ir_ry(h);
    m68k_dreg_store<S>(dy, Op::template run<S>(h, m68k_mask<S>(m68k_dreg(dy)), m68k_quick_data(h)));
}

// Dx,Dy: the count is Dx mod 64, charged per count; 0 only sets N and Z.
template <class Op, int S> M68K_ALWAYS_INLINE void m68k_op_shift_reg(M68kHot &h)
{
    int dy = m68k_ir_ry(h);
    UINT32 n = m68k_dreg(m68k_ir_rx(h)) & 63;
    UINT32 src = m68k_mask<S>(m68k_dreg(dy));
    if (n == 0) {
        m68k_flags_logic<S>(h, src);
        return;
    }
    h.cycles -= (INT32)(n << m68k_regs().shift_count_cycle_shift);
    m68k_dreg_store<S>(dy, Op::template run<S>(h, src, n));
}

// A memory word shifted by one.
template <class Op, int M> M68K_ALWAYS_INLINE void m68k_op_shift_mem(M68kHot &h)
{
    M68kOperand<M, 2> op = m68k_ea_operand<M, 2>(h, m68k_ir_ry(h));
    op.write(h, Op::template run<2>(h, op.read(h), 1));
}

// A single operand replaced by op(itself).
template <class Op, int S, int M> M68K_ALWAYS_INLINE void m68k_op_unary(M68kHot &h)
{
    M68kOperand<M, S> o = m68k_ea_operand<M, S>(h, m68k_ir_ry(h));
    o.write(h, Op::template run<S>(h, o.read(h)));
}
