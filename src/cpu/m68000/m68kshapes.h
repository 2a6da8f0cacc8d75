// 68000 core: handler shapes shared by several instruction families. A
// shape is the operand traffic of a form (where the source comes from,
// where the result goes); the operation is a policy struct whose apply
// computes the result and sets the flag words:
//
//     struct M68kOpSub {
//         template <int S> static UINT32 apply(UINT32 src, UINT32 dst);  // binary
//     };
//     struct M68kOpNot {
//         template <int S> static UINT32 apply(UINT32 operand);          // unary
//     };
//
// Operands reach apply masked to the size; the shapes store the result at
// the size. A memory operand is addressed once, read once, written once.
#pragma once

#include "cpu/m68000/m68kops.h"

// Where the source of a binary form comes from.
enum M68kSource {
    M68K_SRC_DN,      // the data register of bits 9-11
    M68K_SRC_IMM,     // an immediate, before the destination's extension words
    M68K_SRC_QUICK,   // 1-8 from bits 9-11 (0 stands for 8)
};

inline UINT32 m68k_quick_data() { return (((m68k_regs.ir >> 9) - 1) & 7) + 1; }

// <ea>,Dn: Dn (bits 9-11) = op(source at the effective address, Dn).
template <typename Op, int S, int M> void m68k_shape_to_dn()
{
    UINT32 src = m68k_ea_read<M, S>(m68k_ir_ry());
    int dn = m68k_ir_rx();
    m68k_dreg_store<S>(dn, Op::template apply<S>(src, m68k_mask<S>(m68k_dreg(dn))));
}

// Dn,<ea> / #imm,<ea> / #q,<ea>: the effective address = op(source, itself).
template <typename Op, int Src, int S, int M> void m68k_shape_to_ea()
{
    UINT32 src;
    if constexpr (Src == M68K_SRC_DN) src = m68k_mask<S>(m68k_dreg(m68k_ir_rx()));
    else if constexpr (Src == M68K_SRC_IMM) src = m68k_fetch_imm<S>();
    else src = m68k_quick_data();
    M68kOperand<M, S> dst = m68k_ea_operand<M, S>(m68k_ir_ry());
    dst.write(Op::template apply<S>(src, dst.read()));
}

// A single operand replaced by op(itself).
template <typename Op, int S, int M> void m68k_shape_unary()
{
    M68kOperand<M, S> o = m68k_ea_operand<M, S>(m68k_ir_ry());
    o.write(Op::template apply<S>(o.read()));
}

// The extended pair forms (SUBX, SBCD ...): Dy,Dx.
template <typename Op, int S> void m68k_shape_pair_dn()
{
    int dx = m68k_ir_rx();
    m68k_dreg_store<S>(dx, Op::template apply<S>(m68k_mask<S>(m68k_dreg(m68k_ir_ry())),
                                                 m68k_mask<S>(m68k_dreg(dx))));
}

// -(Ay),-(Ax): the source first, then the destination; MY and MX are
// M68K_EA_PD or M68K_EA_PD7 (A7 steps 2 for a byte).
template <typename Op, int S, int MY, int MX> void m68k_shape_pair_pd()
{
    UINT32 src = m68k_read<S>(m68k_ea_address<MY, S>(m68k_ir_ry()));
    UINT32 ax = m68k_ea_address<MX, S>(m68k_ir_rx());
    m68k_write<S>(ax, Op::template apply<S>(src, m68k_read<S>(ax)));
}
