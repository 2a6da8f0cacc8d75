// 68000 core: MOVEC and MOVES, from the 68010 on and privileged there; the
// 68000 takes the illegal-instruction exception in either mode. MOVES
// uses the ordinary data slots: the function codes are not applied.
#include "cpu/m68000/m68kops.h"

namespace {

inline bool m68k_control_allowed() { return m68k_check_68010() && m68k_check_supervisor(); }

// The control register of a MOVEC code, or null for a code not served.
inline UINT32 *m68k_control_register(UINT32 code)
{
    M68kRegisterFile &r = m68k_regs;
    switch (code) {
    case 0x000: return &r.sfc;
    case 0x001: return &r.dfc;
    case 0x800: return &r.stack_bank[0];
    case 0x801: return &r.vbr;
    default: return nullptr;
    }
}

// Direction: false control register to Rn (0x4E7A), true Rn to it (0x4E7B).
template <bool ToControl> void m68k_op_movec()
{
    if (!m68k_control_allowed()) return;
    UINT32 w = m68k_fetch_imm16();
    UINT32 code = w & 0xFFF;
    UINT32 *cr = m68k_control_register(code);
    if (!cr) {
        m68k_raise_illegal_instruction();
        return;
    }
    UINT32 &rn = m68k_regs.dar[w >> 12];
    if constexpr (ToControl) *cr = code <= 0x001 ? rn & 7 : rn;
    else rn = *cr;
}

// The register is taken after the mode's own step of An.
template <int S, int M> void m68k_op_moves()
{
    if (!m68k_control_allowed()) return;
    UINT32 w = m68k_fetch_imm16();
    UINT32 a = m68k_ea_address<M, S>(m68k_ir_ry());
    int rn = (int)(w >> 12);
    if (w & 0x800) {
        m68k_write<S>(a, m68k_regs.dar[rn]);
    } else {
        UINT32 v = m68k_read<S>(a);
        if (rn >= 8) m68k_regs.dar[rn] = m68k_sext<S>(v);
        else m68k_dreg_store<S>(rn, v);
    }
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(movec_moves) = {
    M68K_ROW((m68k_op_movec<false>), 0xFFFF, 0x4E7A, 0, 12, 6),  // movec control register to rn
    M68K_ROW((m68k_op_movec<true>), 0xFFFF, 0x4E7B, 0, 10, 12),  // movec rn to control register
    M68K_ROW((m68k_op_moves<1, M68K_EA_AI>), 0xFFF8, 0x0E10, 0, 18, 9),  // moves.b (an)
    M68K_ROW((m68k_op_moves<1, M68K_EA_PI>), 0xFFF8, 0x0E18, 0, 18, 9),  // moves.b (an)+
    M68K_ROW((m68k_op_moves<1, M68K_EA_PI7>), 0xFFFF, 0x0E1F, 0, 18, 9),  // moves.b (a7)+
    M68K_ROW((m68k_op_moves<1, M68K_EA_PD>), 0xFFF8, 0x0E20, 0, 20, 10),  // moves.b -(an)
    M68K_ROW((m68k_op_moves<1, M68K_EA_PD7>), 0xFFFF, 0x0E27, 0, 20, 10),  // moves.b -(a7)
    M68K_ROW((m68k_op_moves<1, M68K_EA_DI>), 0xFFF8, 0x0E28, 0, 26, 10),  // moves.b (d16,an)
    M68K_ROW((m68k_op_moves<1, M68K_EA_IX>), 0xFFF8, 0x0E30, 0, 30, 12),  // moves.b (d8,an,xn)
    M68K_ROW((m68k_op_moves<1, M68K_EA_AW>), 0xFFFF, 0x0E38, 0, 26, 9),  // moves.b abs.w
    M68K_ROW((m68k_op_moves<1, M68K_EA_AL>), 0xFFFF, 0x0E39, 0, 30, 9),  // moves.b abs.l
    M68K_ROW((m68k_op_moves<2, M68K_EA_AI>), 0xFFF8, 0x0E50, 0, 18, 9),  // moves.w (an)
    M68K_ROW((m68k_op_moves<2, M68K_EA_PI>), 0xFFF8, 0x0E58, 0, 18, 9),  // moves.w (an)+
    M68K_ROW((m68k_op_moves<2, M68K_EA_PD>), 0xFFF8, 0x0E60, 0, 20, 10),  // moves.w -(an)
    M68K_ROW((m68k_op_moves<2, M68K_EA_DI>), 0xFFF8, 0x0E68, 0, 26, 10),  // moves.w (d16,an)
    M68K_ROW((m68k_op_moves<2, M68K_EA_IX>), 0xFFF8, 0x0E70, 0, 30, 12),  // moves.w (d8,an,xn)
    M68K_ROW((m68k_op_moves<2, M68K_EA_AW>), 0xFFFF, 0x0E78, 0, 26, 9),  // moves.w abs.w
    M68K_ROW((m68k_op_moves<2, M68K_EA_AL>), 0xFFFF, 0x0E79, 0, 30, 9),  // moves.w abs.l
    M68K_ROW((m68k_op_moves<4, M68K_EA_AI>), 0xFFF8, 0x0E90, 0, 22, 9),  // moves.l (an)
    M68K_ROW((m68k_op_moves<4, M68K_EA_PI>), 0xFFF8, 0x0E98, 0, 22, 9),  // moves.l (an)+
    M68K_ROW((m68k_op_moves<4, M68K_EA_PD>), 0xFFF8, 0x0EA0, 0, 28, 10),  // moves.l -(an)
    M68K_ROW((m68k_op_moves<4, M68K_EA_DI>), 0xFFF8, 0x0EA8, 0, 32, 10),  // moves.l (d16,an)
    M68K_ROW((m68k_op_moves<4, M68K_EA_IX>), 0xFFF8, 0x0EB0, 0, 36, 12),  // moves.l (d8,an,xn)
    M68K_ROW((m68k_op_moves<4, M68K_EA_AW>), 0xFFFF, 0x0EB8, 0, 32, 9),  // moves.l abs.w
    M68K_ROW((m68k_op_moves<4, M68K_EA_AL>), 0xFFFF, 0x0EB9, 0, 36, 9),  // moves.l abs.l
    M68K_ROWS_END
};
