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
inline UINT32 m68k_quick_data() { return (((m68k_regs().ir >> 9) - 1) & 7) + 1; }

// #q,<ea>: the effective address = op(q, itself).
template <class Op, int S, int M> inline void m68k_op_quick_ea()
{
    UINT32 q = m68k_quick_data();
    M68kOperand<M, S> dst = m68k_ea_operand<M, S>(m68k_ir_ry());
    dst.write(Op::template run<S>(q, dst.read()));
}

// Shifts: Op::run<S>(value, n) shifts the low S bits of value by n (1-63)
// and sets the flag words.
// #q,Dy: the count 1-8 from bits 9-11; the cycle table holds its cost.
template <class Op, int S> inline void m68k_op_shift_imm()
{
    int dy = m68k_ir_ry();
    m68k_dreg_store<S>(dy, Op::template run<S>(m68k_mask<S>(m68k_dreg(dy)), m68k_quick_data()));
}

// Dx,Dy: the count is Dx mod 64, charged per count; 0 only sets N and Z.
template <class Op, int S> inline void m68k_op_shift_reg()
{
    int dy = m68k_ir_ry();
    UINT32 n = m68k_dreg(m68k_ir_rx()) & 63;
    UINT32 src = m68k_mask<S>(m68k_dreg(dy));
    if (n == 0) {
        m68k_flags_logic<S>(src);
        return;
    }
    m68k_remaining_cycles -= (INT32)(n << m68k_regs().shift_count_cycle_shift);
    m68k_dreg_store<S>(dy, Op::template run<S>(src, n));
}

// A memory word shifted by one.
template <class Op, int M> inline void m68k_op_shift_mem()
{
    M68kOperand<M, 2> op = m68k_ea_operand<M, 2>(m68k_ir_ry());
    op.write(Op::template run<2>(op.read(), 1));
}

// A single operand replaced by op(itself).
template <class Op, int S, int M> inline void m68k_op_unary()
{
    M68kOperand<M, S> o = m68k_ea_operand<M, S>(m68k_ir_ry());
    o.write(Op::template run<S>(o.read()));
}
