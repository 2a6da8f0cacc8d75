// 68000 core: ADDX and ABCD, register and -(Ay),-(Ax) forms.
#include "cpu/m68000/m68krows.h"

namespace {

// Z is only ever cleared by these two (multi-precision sums).
struct M68kAddx {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        UINT32 res = src + dst + m68k_x_bit(h);
        m68k_flags_addx<S>(h, src, dst, res);
        return res;
    }
};

// Packed-decimal sum of two bytes and X; V is left as it was.
struct M68kAbcd {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        UINT32 low = (src & 0x0F) + (dst & 0x0F) + m68k_x_bit(h);
        if (low > 9) low += 6;
        UINT32 sum = low + (src & 0xF0) + (dst & 0xF0);
        if (sum > 0x99) {
            h.flag_C = h.flag_X = 0x100;
            sum -= 0xA0;
        } else {
            h.flag_C = h.flag_X = 0;
        }
        h.flag_N = sum;
        h.flag_not_Z |= sum & 0xFF;
        return sum;
    }
};

// Dy,Dx.
template <class Op, int S> M68K_ALWAYS_INLINE void m68k_op_rr(M68kHot &h)
{
    int dx = m68k_ir_rx(h);
    UINT32 res = Op::template run<S>(h, m68k_mask<S>(m68k_dreg(m68k_ir_ry(h))), m68k_mask<S>(m68k_dreg(dx)));
    m68k_dreg_store<S>(dx, res);
}

template <class Op> struct M68kRr {
    template <int S, int M> static constexpr auto handler() { return m68k_op_rr<Op, S>; }
};

} // namespace

// Rows of this family (see m68kops.h).
M68K_GENERATED_ROW_SET(abcd_addx,
    M68kPairForm<M68kAbcd, 0xC000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_decimal, M68kRr<M68kAbcd>>,
    M68kPairForm<M68kAddx, 0xD000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_extend, M68kRr<M68kAddx>>);
