// 68000 core: ROL, ROR, ROXL and ROXR, of a data register and of a memory
// word.
#include "cpu/m68000/m68krows.h"

namespace {

enum M68kRotateKind { M68K_ROR, M68K_ROL, M68K_ROXR, M68K_ROXL };

// s (masked to the size) rotated by a count k of 1 or more: ROL and ROR
// within the operand, ROXL and ROXR within X and the operand. Sets N, Z
// and V = 0; C is the last bit rotated out, and the X forms copy it to X.
template <int Kind, int S> M68K_ALWAYS_INLINE UINT32 m68k_rotate(M68kHot &h, UINT32 s, UINT32 k)
{
    constexpr UINT32 n = S * 8;
    UINT32 res = s;
    if constexpr (Kind == M68K_ROL || Kind == M68K_ROR) {
        // A right turn by k is a left turn by n - k.
        UINT32 left = (Kind == M68K_ROL ? k : n - (k & (n - 1))) & (n - 1);
        if (left) res = m68k_mask<S>((s << left) | (s >> (n - left)));
        h.flag_C = Kind == M68K_ROL ? (res & 1) << 8 : m68k_msb<S>(res) ? 0x100 : 0;
    } else {
        UINT32 turn = k % (n + 1);
        if (turn) {
            UINT64 v = ((UINT64)m68k_x_bit(h) << n) | s;
            UINT32 left = Kind == M68K_ROXL ? turn : n + 1 - turn;
            v = (v << left) | (v >> (n + 1 - left));
            res = m68k_mask<S>((UINT32)v);
            h.flag_X = (UINT32)((v >> n) & 1) << 8;
        }
        h.flag_C = h.flag_X;
    }
    h.flag_N = m68k_high8<S>(res);
    h.flag_not_Z = res;
    h.flag_V = 0;
    return res;
}

// Dn (bits 0-2) by an immediate count 1-8 or by Dx (bits 9-11) modulo 64.
// A register count costs extra cycles per count; a count of 0 changes
// nothing but the flags (C cleared, or C = X for the X forms).
template <int Kind, int S, bool RegisterCount> M68K_ALWAYS_INLINE void m68k_op_rotate_dn(M68kHot &h)
{
    UINT32 k;
    if constexpr (RegisterCount) {
        k = m68k_dreg(m68k_ir_rx(h)) & 63;
        if (k) h.cycles -= (INT32)(k << m68k_regs().shift_count_cycle_shift);
    } else {
        k = m68k_quick_data(h);
    }
    int dn = m68k_ir_ry(h);
    UINT32 s = m68k_mask<S>(m68k_dreg(dn));
    if (RegisterCount && k == 0) {
        h.flag_C = (Kind == M68K_ROXL || Kind == M68K_ROXR) ? h.flag_X : 0;
        h.flag_N = m68k_high8<S>(s);
        h.flag_not_Z = s;
        h.flag_V = 0;
        return;
    }
    m68k_dreg_store<S>(dn, m68k_rotate<Kind, S>(h, s, k));
}

// A memory word rotated by one bit.
template <int Kind> struct M68kOpRotateOne {
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 v) { return m68k_rotate<Kind, S>(h, v, 1); }
};

template <int Kind> struct M68kRotateOf {
    template <int S, bool RegisterCount> static constexpr auto reg_handler()
    {
        return m68k_op_rotate_dn<Kind, S, RegisterCount>;
    }
    template <int P, int M> static constexpr auto handler()
    {
        return m68k_op_unary<M68kOpRotateOne<Kind>, 2, M>;
    }
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(rotate,
    M68kShiftRegForm<M68kRotateOf<M68K_ROR>, 0xE018, 8, 8>,
    M68kShiftRegForm<M68kRotateOf<M68K_ROL>, 0xE118, 8, 8>,
    M68kShiftRegForm<M68kRotateOf<M68K_ROXR>, 0xE010, 12, 12>,
    M68kShiftRegForm<M68kRotateOf<M68K_ROXL>, 0xE110, 12, 12>,
    M68kShiftMemForm<M68kRotateOf<M68K_ROXR>, 0xE4C0, 5>,
    M68kShiftMemForm<M68kRotateOf<M68K_ROXL>, 0xE5C0, 5>,
    M68kShiftMemForm<M68kRotateOf<M68K_ROR>, 0xE6C0, 7>,
    M68kShiftMemForm<M68kRotateOf<M68K_ROL>, 0xE7C0, 7>);
