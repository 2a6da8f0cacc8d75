// 68000 core: ASL and ASR, of a data register by a count and of a memory
// word by one. Each result is formed in one step whatever the count.
#include "cpu/m68000/m68kshapes.h"

namespace {

// The top n bits of an S-byte value set (all of them for n >= width).
template <int S> inline UINT32 m68k_high_bits(UINT32 n)
{
    if (n >= (UINT32)m68k_size_bits<S>) return m68k_size_mask<S>;
    return m68k_size_mask<S> & ~(m68k_size_mask<S> >> n);
}

// Shift of src (the low S bits) by n, 1 <= n <= 63; flags set, X = C.
template <int S, bool Left> inline UINT32 m68k_arith_shift(UINT32 src, UINT32 n)
{
    M68kRegisterFile &r = m68k_regs;
    constexpr UINT32 bits = m68k_size_bits<S>;
    UINT32 res, c;
    if constexpr (Left) {
        if (n < bits) {
            res = m68k_mask<S>(src << n);
            c = (src >> (bits - n)) << 8;
            UINT32 m = m68k_high_bits<S>(n + 1);
            r.flag_V = ((src & m) != 0 && (src & m) != m) ? 0x80 : 0;
        } else {
            res = 0;
            c = n == bits ? (src & 1) << 8 : 0;
            r.flag_V = src ? 0x80 : 0;
        }
    } else {
        UINT32 neg = m68k_msb<S>(src);
        if (n < bits) {
            res = (src >> n) | (neg ? m68k_high_bits<S>(n) : 0);
            c = (src >> (n - 1)) << 8;
        } else {
            res = neg ? m68k_size_mask<S> : 0;
            c = neg ? 0x100 : 0;
        }
        r.flag_V = 0;
    }
    r.flag_C = r.flag_X = c;
    r.flag_N = m68k_high8<S>(res);
    r.flag_not_Z = res;
    return res;
}

// The shift as the policy of the shared shift shapes.
template <bool Left> struct M68kOpArithShift {
    template <int S> static UINT32 run(UINT32 src, UINT32 n) { return m68k_arith_shift<S, Left>(src, n); }
};

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(asl_asr) = {
    M68K_ROW((m68k_op_shift_imm<M68kOpArithShift<false>, 1>), 0xF1F8, 0xE000, 6, 6, 6),  // asr.b #q,Dy
    M68K_ROW((m68k_op_shift_reg<M68kOpArithShift<false>, 1>), 0xF1F8, 0xE020, 6, 6, 6),  // asr.b Dx,Dy
    M68K_ROW((m68k_op_shift_imm<M68kOpArithShift<false>, 2>), 0xF1F8, 0xE040, 6, 6, 6),  // asr.w #q,Dy
    M68K_ROW((m68k_op_shift_reg<M68kOpArithShift<false>, 2>), 0xF1F8, 0xE060, 6, 6, 6),  // asr.w Dx,Dy
    M68K_ROW((m68k_op_shift_imm<M68kOpArithShift<false>, 4>), 0xF1F8, 0xE080, 8, 8, 6),  // asr.l #q,Dy
    M68K_ROW((m68k_op_shift_reg<M68kOpArithShift<false>, 4>), 0xF1F8, 0xE0A0, 8, 8, 6),  // asr.l Dx,Dy
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<false>, M68K_EA_AI>), 0xFFF8, 0xE0D0, 12, 12, 9),  // asr.w (An)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<false>, M68K_EA_PI>), 0xFFF8, 0xE0D8, 12, 12, 9),  // asr.w (An)+
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<false>, M68K_EA_PD>), 0xFFF8, 0xE0E0, 14, 14, 10),  // asr.w -(An)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<false>, M68K_EA_DI>), 0xFFF8, 0xE0E8, 16, 16, 10),  // asr.w (d16,An)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<false>, M68K_EA_IX>), 0xFFF8, 0xE0F0, 18, 18, 12),  // asr.w (d8,An,Xn)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<false>, M68K_EA_AW>), 0xFFFF, 0xE0F8, 16, 16, 9),  // asr.w abs.w
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<false>, M68K_EA_AL>), 0xFFFF, 0xE0F9, 20, 20, 9),  // asr.w abs.l
    M68K_ROW((m68k_op_shift_imm<M68kOpArithShift<true>, 1>), 0xF1F8, 0xE100, 6, 6, 8),  // asl.b #q,Dy
    M68K_ROW((m68k_op_shift_reg<M68kOpArithShift<true>, 1>), 0xF1F8, 0xE120, 6, 6, 8),  // asl.b Dx,Dy
    M68K_ROW((m68k_op_shift_imm<M68kOpArithShift<true>, 2>), 0xF1F8, 0xE140, 6, 6, 8),  // asl.w #q,Dy
    M68K_ROW((m68k_op_shift_reg<M68kOpArithShift<true>, 2>), 0xF1F8, 0xE160, 6, 6, 8),  // asl.w Dx,Dy
    M68K_ROW((m68k_op_shift_imm<M68kOpArithShift<true>, 4>), 0xF1F8, 0xE180, 8, 8, 8),  // asl.l #q,Dy
    M68K_ROW((m68k_op_shift_reg<M68kOpArithShift<true>, 4>), 0xF1F8, 0xE1A0, 8, 8, 8),  // asl.l Dx,Dy
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<true>, M68K_EA_AI>), 0xFFF8, 0xE1D0, 12, 12, 10),  // asl.w (An)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<true>, M68K_EA_PI>), 0xFFF8, 0xE1D8, 12, 12, 10),  // asl.w (An)+
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<true>, M68K_EA_PD>), 0xFFF8, 0xE1E0, 14, 14, 11),  // asl.w -(An)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<true>, M68K_EA_DI>), 0xFFF8, 0xE1E8, 16, 16, 11),  // asl.w (d16,An)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<true>, M68K_EA_IX>), 0xFFF8, 0xE1F0, 18, 18, 13),  // asl.w (d8,An,Xn)
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<true>, M68K_EA_AW>), 0xFFFF, 0xE1F8, 16, 16, 10),  // asl.w abs.w
    M68K_ROW((m68k_op_shift_mem<M68kOpArithShift<true>, M68K_EA_AL>), 0xFFFF, 0xE1F9, 20, 20, 10),  // asl.w abs.l
    M68K_ROWS_END
};
