// 68000 core: DIVS.W and DIVU.W, 32 by 16 bits into a 16-bit quotient
// (bits 0-15) and remainder (bits 16-31).
#include "cpu/m68000/m68krows.h"

namespace {

M68K_ALWAYS_INLINE void m68k_div_store(M68kHot &h, int dn, UINT32 quotient, UINT32 remainder)
{
    m68k_dreg(dn) = (remainder << 16) | (quotient & 0xFFFF);
    h.flag_N = quotient >> 8;
    h.flag_not_Z = quotient;
    h.flag_V = 0;
    h.flag_C = 0;
}

// A zero divisor traps (vector 5) with nothing changed; a quotient that
// does not fit sets V and changes nothing else.
template <int M> M68K_ALWAYS_INLINE void m68k_op_divs(M68kHot &h)
{
    UINT32 src = m68k_ea_read<M, 2>(h, m68k_ir_ry(h));
    if (src == 0) {
        m68k_outside<m68k_raise_trap>(h, 5);
        return;
    }
    int dn = m68k_ir_rx(h);
    INT64 dividend = (INT32)m68k_dreg(dn);
    INT64 divisor = (INT16)src;
    INT64 quotient = dividend / divisor;
    INT64 remainder = dividend % divisor;
    if (quotient < -32768 || quotient > 32767) {
        // 0x80000000 / -1 is the one pair whose 64-bit quotient does not
        // fit either, and it gives 0 and 0.
        if (dividend == INT32_MIN && divisor == -1) {
            m68k_div_store(h, dn, 0, 0);
            return;
        }
        h.flag_V = 0x80;
        return;
    }
    m68k_div_store(h, dn, (UINT32)quotient, (UINT32)remainder);
}

template <int M> M68K_ALWAYS_INLINE void m68k_op_divu(M68kHot &h)
{
    UINT32 src = m68k_ea_read<M, 2>(h, m68k_ir_ry(h));
    if (src == 0) {
        m68k_outside<m68k_raise_trap>(h, 5);
        return;
    }
    int dn = m68k_ir_rx(h);
    UINT32 dividend = m68k_dreg(dn);
    UINT32 quotient = dividend / src;
    if (quotient > 0xFFFF) {
        h.flag_V = 0x80;
        return;
    }
    m68k_div_store(h, dn, quotient, dividend % src);
}

// DIVU (0x80C0) and DIVS (0x81C0): a word source; the cost of the divide
// itself is fixed.
struct M68kDiv {
    template <int P, int M> static constexpr auto handler()
    {
        if constexpr (P) return m68k_op_divs<M>;
        else return m68k_op_divu<M>;
    }
    static constexpr UINT32 modes = M68K_MODES_DATA;
    static constexpr M68kVariant variants[] = {{0, 0x80C0, 0xF1C0, 2, {140, 108, 44}, {140, 108, 44}},
                                               {1, 0x81C0, 0xF1C0, 2, {158, 122, 56}, {158, 122, 56}}};
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(div, M68kDiv);
