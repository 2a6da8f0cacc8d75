// 68000 core: LSL and LSR, of a data register by a count and of a memory
// word by one.
#include "cpu/m68000/m68krows.h"

namespace {

// Shift of src (the low S bits) by n, 1 <= n <= 63; flags set, X = C.
template <int S, bool Left> M68K_ALWAYS_INLINE UINT32 m68k_logic_shift(M68kHot &h, UINT32 src, UINT32 n)
{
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
    h.flag_C = h.flag_X = c;
    h.flag_N = m68k_high8<S>(res);
    h.flag_not_Z = res;
    h.flag_V = 0;
    return res;
}

// The shift as the policy of the shared shift shapes.
template <bool Left> struct M68kOpLogicShift {
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 n) { return m68k_logic_shift<S, Left>(h, src, n); }
};


} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(lsl_lsr,
    M68kShiftRegForm<M68kShiftOf<M68kOpLogicShift<false>>, 0xE008, 4, 6>,
    M68kShiftMemForm<M68kShiftOf<M68kOpLogicShift<false>>, 0xE2C0, 5>,
    M68kShiftRegForm<M68kShiftOf<M68kOpLogicShift<true>>, 0xE108, 4, 6>,
    M68kShiftMemForm<M68kShiftOf<M68kOpLogicShift<true>>, 0xE3C0, 5>);
