// 68000 core: LINK.W. For A7 the value pushed is A7 after the decrement.
#include "cpu/m68000/m68kops.h"

namespace {

template <bool A7> M68K_ALWAYS_INLINE void m68k_op_link(M68kHot &h)
{
    if constexpr (A7) {
        m68k_push32(h, m68k_areg(7) - 4);
    } else {
        int an = m68k_ir_ry(h);
        m68k_push32(h, m68k_areg(an));
        m68k_areg(an) = m68k_areg(7);
    }
    m68k_areg(7) += m68k_sext16(m68k_fetch_imm16(h));
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(link,
    M68K_ROW((m68k_op_link<false>), 0xFFF8, 0x4E50, 16, 16, 5),  // link.w an,#d16
    M68K_ROW((m68k_op_link<true>), 0xFFFF, 0x4E57, 16, 16, 5),  // link.w a7,#d16
    M68K_ROWS_END
);
