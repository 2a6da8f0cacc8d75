// 68000 core: NBCD and SBCD, packed decimal bytes with the X borrow.
#include "cpu/m68000/m68krows.h"

namespace {

// 0 - operand - X in decimal. Without a borrow (operand + X is 0 mod 256)
// nothing is written, C and X are cleared and N is set; otherwise the
// result is written and C = X = 1. Z is only ever cleared; V is kept.
template <int M> M68K_ALWAYS_INLINE void m68k_op_nbcd(M68kHot &h)
{
    M68kOperand<M, 1> o = m68k_ea_operand<M, 1>(h, m68k_ir_ry(h));
    UINT32 res = 0x9Au - m68k_x_bit(h) - o.read(h);
    if ((res & 0xFF) == 0x9A) {
        h.flag_C = h.flag_X = 0;
        h.flag_N = 0x9A;
        return;
    }
    if ((res & 0x0F) == 0x0A) res = (res & 0xF0) + 0x10;
    res &= 0xFF;
    o.write(h, res);
    h.flag_not_Z |= res;
    h.flag_C = h.flag_X = 0x100;
    h.flag_N = res;
}

// Destination - source - X in decimal; C and X the decimal borrow, Z only
// ever cleared, V kept.
struct M68kOpSbcd {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        static_assert(S == 1, "SBCD is byte-sized");
        UINT32 lo = (dst & 0x0F) - (src & 0x0F) - m68k_x_bit(h);
        if (lo > 9) lo -= 6;
        UINT32 res = lo + (dst & 0xF0) - (src & 0xF0);
        h.flag_C = 0;
        if (res > 0x99) {
            h.flag_C = 0x100;
            res += 0xA0;
        }
        h.flag_X = h.flag_C;
        res &= 0xFF;
        h.flag_N = res;
        h.flag_not_Z |= res;
        return res;
    }
};

struct M68kNbcd {
    template <int S, int M> static constexpr auto handler() { return m68k_op_nbcd<M>; }
};

constexpr M68kSizeShape m68k_shape_nbcd = {{0x00, M68K_NO_SIZE, M68K_NO_SIZE}, {{6, 6, 6}, {}, {}}, {{8, 8, 6}, {}, {}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(nbcd_sbcd,
    M68kSizedForm<M68kNbcd, 0x4800, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_nbcd>,
    M68kPairForm<M68kOpSbcd, 0x8000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_decimal, M68kEaDn<M68kOpSbcd>>);
