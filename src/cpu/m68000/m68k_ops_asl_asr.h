// 68000 core: ASL and ASR, of a data register by a count and of a memory
// word by one. Each result is formed in one step whatever the count.
#include "cpu/m68000/m68krows.h"

namespace {

// The top n bits of an S-byte value set (all of them for n >= width).
template <int S> M68K_ALWAYS_INLINE UINT32 m68k_high_bits(M68kHot &, UINT32 n)
{
    if (n >= (UINT32)m68k_size_bits<S>) return m68k_size_mask<S>;
    return m68k_size_mask<S> & ~(m68k_size_mask<S> >> n);
}

// Shift of src (the low S bits) by n, 1 <= n <= 63; flags set, X = C.
template <int S, bool Left> M68K_ALWAYS_INLINE UINT32 m68k_arith_shift(M68kHot &h, UINT32 src, UINT32 n)
{
    constexpr UINT32 bits = m68k_size_bits<S>;
    UINT32 res, c;
    if constexpr (Left) {
        if (n < bits) {
            res = m68k_mask<S>(src << n);
            c = (src >> (bits - n)) << 8;
            UINT32 m = m68k_high_bits<S>(h, n + 1);
            h.flag_V = ((src & m) != 0 && (src & m) != m) ? 0x80 : 0;
        } else {
            res = 0;
            c = n == bits ? (src & 1) << 8 : 0;
            h.flag_V = src ? 0x80 : 0;
        }
    } else {
        UINT32 neg = m68k_msb<S>(src);
        if (n < bits) {
            res = (src >> n) | (neg ? m68k_high_bits<S>(h, n) : 0);
            c = (src >> (n - 1)) << 8;
        } else {
            res = neg ? m68k_size_mask<S> : 0;
            c = neg ? 0x100 : 0;
        }
        h.flag_V = 0;
    }
    h.flag_C = h.flag_X = c;
    h.flag_N = m68k_high8<S>(res);
    h.flag_not_Z = res;
    return res;
}

// The shift as the policy of the shared shift shapes.
template <bool Left> struct M68kOpArithShift {
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 n) { return m68k_arith_shift<S, Left>(h, src, n); }
};


} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(asl_asr,
    M68kShiftRegForm<M68kShiftOf<M68kOpArithShift<false>>, 0xE000, 6, 6>,
    M68kShiftMemForm<M68kShiftOf<M68kOpArithShift<false>>, 0xE0C0, 5>,
    M68kShiftRegForm<M68kShiftOf<M68kOpArithShift<true>>, 0xE100, 8, 8>,
    M68kShiftMemForm<M68kShiftOf<M68kOpArithShift<true>>, 0xE1C0, 6>);
