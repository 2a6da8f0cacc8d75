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
inline UINT32 m68k_quick_data() { return (((m68k_regs.ir >> 9) - 1) & 7) + 1; }

// #q,<ea>: the effective address = op(q, itself).
template <class Op, int S, int M> inline void m68k_op_quick_ea()
{
    UINT32 q = m68k_quick_data();
    M68kOperand<M, S> dst = m68k_ea_operand<M, S>(m68k_ir_ry());
    dst.write(Op::template run<S>(q, dst.read()));
}

// A single operand replaced by op(itself).
template <class Op, int S, int M> inline void m68k_op_unary()
{
    M68kOperand<M, S> o = m68k_ea_operand<M, S>(m68k_ir_ry());
    o.write(Op::template run<S>(o.read()));
}
