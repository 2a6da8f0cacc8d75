// 68000 core: JMP, JSR and LEA on the control addressing modes.
#include "cpu/m68000/m68krows.h"

namespace {

// A JMP to its own address ends the slice after this instruction.
template <int M> M68K_ALWAYS_INLINE void m68k_op_jmp(M68kHot &h)
{
    m68k_outside<m68k_jump>(h, m68k_ea_address<M, 4>(h, m68k_ir_ry(h)));
    if (m68k_pc(h) == m68k_ppc(h)) h.cycles = 0;
}

// The target is formed before A7 moves; the return address is PC after
// the last extension word.
template <int M> M68K_ALWAYS_INLINE void m68k_op_jsr(M68kHot &h)
{
    UINT32 target = m68k_ea_address<M, 4>(h, m68k_ir_ry(h));
    m68k_push32(h, m68k_pc(h));
    m68k_outside<m68k_jump>(h, target);
}

template <int M> M68K_ALWAYS_INLINE void m68k_op_lea(M68kHot &h) { m68k_areg(m68k_ir_rx(h)) = m68k_ea_address<M, 4>(h, m68k_ir_ry(h)); }

M68K_MODE_HANDLER(M68kJmp, m68k_op_jmp);
M68K_MODE_HANDLER(M68kJsr, m68k_op_jsr);
M68K_MODE_HANDLER(M68kLea, m68k_op_lea);

// JMP 0x4EC0, JSR 0x4E80, LEA 0x41C0 (An in bits 9-11).
constexpr M68kCost m68k_jmp_cost[14] = {{}, {}, {8, 8, 4}, {}, {}, {}, {}, {10, 10, 5}, {12, 12, 7},
                                        {10, 10, 4}, {12, 12, 4}, {10, 10, 5}, {14, 14, 7}};
constexpr M68kCost m68k_jsr_cost[14] = {{}, {}, {16, 16, 4}, {}, {}, {}, {}, {18, 18, 5}, {22, 22, 7},
                                        {18, 18, 4}, {20, 20, 4}, {18, 18, 5}, {22, 22, 7}};
constexpr M68kCost m68k_lea_cost[14] = {{}, {}, {4, 4, 6}, {}, {}, {}, {}, {8, 8, 7}, {12, 12, 9},
                                        {8, 8, 6}, {12, 12, 6}, {8, 8, 7}, {12, 12, 9}};


} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(jmp_lea,
    M68kControlForm<M68kJmp, 0x4EC0, 0xFFC0, m68k_jmp_cost>,
    M68kControlForm<M68kJsr, 0x4E80, 0xFFC0, m68k_jsr_cost>,
    M68kControlForm<M68kLea, 0x41C0, 0xF1C0, m68k_lea_cost>);
