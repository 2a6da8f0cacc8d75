// 68000 core: LSL and LSR, of a data register by a count and of a memory
// word by one.
#include "cpu/m68000/m68kshapes.h"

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

// The shift as the policy of the shared shift shapes.
template <bool Left> struct M68kOpLogicShift {
    template <int S> static UINT32 run(UINT32 src, UINT32 n) { return m68k_logic_shift<S, Left>(src, n); }
};

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(lsl_lsr) = {
    M68K_ROW((m68k_op_shift_imm<M68kOpLogicShift<false>, 1>), 0xF1F8, 0xE008, 6, 6, 4),  // lsr.b #q,dy
    M68K_ROW((m68k_op_shift_reg<M68kOpLogicShift<false>, 1>), 0xF1F8, 0xE028, 6, 6, 6),  // lsr.b dx,dy
    M68K_ROW((m68k_op_shift_imm<M68kOpLogicShift<false>, 2>), 0xF1F8, 0xE048, 6, 6, 4),  // lsr.w #q,dy
    M68K_ROW((m68k_op_shift_reg<M68kOpLogicShift<false>, 2>), 0xF1F8, 0xE068, 6, 6, 6),  // lsr.w dx,dy
    M68K_ROW((m68k_op_shift_imm<M68kOpLogicShift<false>, 4>), 0xF1F8, 0xE088, 8, 8, 4),  // lsr.l #q,dy
    M68K_ROW((m68k_op_shift_reg<M68kOpLogicShift<false>, 4>), 0xF1F8, 0xE0A8, 8, 8, 6),  // lsr.l dx,dy
    M68K_ROW((m68k_op_shift_imm<M68kOpLogicShift<true>, 1>), 0xF1F8, 0xE108, 6, 6, 4),  // lsl.b #q,dy
    M68K_ROW((m68k_op_shift_reg<M68kOpLogicShift<true>, 1>), 0xF1F8, 0xE128, 6, 6, 6),  // lsl.b dx,dy
    M68K_ROW((m68k_op_shift_imm<M68kOpLogicShift<true>, 2>), 0xF1F8, 0xE148, 6, 6, 4),  // lsl.w #q,dy
    M68K_ROW((m68k_op_shift_reg<M68kOpLogicShift<true>, 2>), 0xF1F8, 0xE168, 6, 6, 6),  // lsl.w dx,dy
    M68K_ROW((m68k_op_shift_imm<M68kOpLogicShift<true>, 4>), 0xF1F8, 0xE188, 8, 8, 4),  // lsl.l #q,dy
    M68K_ROW((m68k_op_shift_reg<M68kOpLogicShift<true>, 4>), 0xF1F8, 0xE1A8, 8, 8, 6),  // lsl.l dx,dy
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<false>, M68K_EA_AI>), 0xFFF8, 0xE2D0, 12, 12, 9),  // lsr.w (An)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<false>, M68K_EA_PI>), 0xFFF8, 0xE2D8, 12, 12, 9),  // lsr.w (An)+
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<false>, M68K_EA_PD>), 0xFFF8, 0xE2E0, 14, 14, 10),  // lsr.w -(An)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<false>, M68K_EA_DI>), 0xFFF8, 0xE2E8, 16, 16, 10),  // lsr.w (d16,An)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<false>, M68K_EA_IX>), 0xFFF8, 0xE2F0, 18, 18, 12),  // lsr.w (d8,An,Xn)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<false>, M68K_EA_AW>), 0xFFFF, 0xE2F8, 16, 16, 9),  // lsr.w abs.w
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<false>, M68K_EA_AL>), 0xFFFF, 0xE2F9, 20, 20, 9),  // lsr.w abs.l
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<true>, M68K_EA_AI>), 0xFFF8, 0xE3D0, 12, 12, 9),  // lsl.w (An)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<true>, M68K_EA_PI>), 0xFFF8, 0xE3D8, 12, 12, 9),  // lsl.w (An)+
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<true>, M68K_EA_PD>), 0xFFF8, 0xE3E0, 14, 14, 10),  // lsl.w -(An)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<true>, M68K_EA_DI>), 0xFFF8, 0xE3E8, 16, 16, 10),  // lsl.w (d16,An)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<true>, M68K_EA_IX>), 0xFFF8, 0xE3F0, 18, 18, 12),  // lsl.w (d8,An,Xn)
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<true>, M68K_EA_AW>), 0xFFFF, 0xE3F8, 16, 16, 9),  // lsl.w abs.w
    M68K_ROW((m68k_op_shift_mem<M68kOpLogicShift<true>, M68K_EA_AL>), 0xFFFF, 0xE3F9, 20, 20, 9),  // lsl.w abs.l
    M68K_ROWS_END
};
