// 68000 core: the rows of MOVE.L and MOVEQ (forms in m68k_ops_move.h).
#include "cpu/m68000/m68k_ops_move.h"

namespace {

M68K_ALWAYS_INLINE void m68k_op_moveq(M68kHot &h)
{
    UINT32 v = m68k_sext8(h.ir);
    m68k_dreg(m68k_ir_rx(h)) = v;
    m68k_flags_logic<4>(h, v);
}

struct M68kMoveq {
    static constexpr M68kOpcodeEntry rows[] = {M68K_ROW(m68k_op_moveq, 0xF100, 0x7000, 4, 4, 2)};
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(move_l, M68kMoveForm<4, 0x2000>, M68kMoveq);
