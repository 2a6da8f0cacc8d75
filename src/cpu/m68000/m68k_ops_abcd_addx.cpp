// 68000 core: ADDX and ABCD, register and -(Ay),-(Ax) forms.
#include "cpu/m68000/m68krows.h"

namespace {

// Z is only ever cleared by these two (multi-precision sums).
struct M68kAddx {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = src + dst + m68k_x_bit();
        m68k_flags_addx<S>(src, dst, res);
        return res;
    }
};

// Packed-decimal sum of two bytes and X; V is left as it was.
struct M68kAbcd {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        M68kRegisterFile &r = m68k_regs();
        UINT32 low = (src & 0x0F) + (dst & 0x0F) + m68k_x_bit();
        if (low > 9) low += 6;
        UINT32 sum = low + (src & 0xF0) + (dst & 0xF0);
        if (sum > 0x99) {
            r.flag_C = r.flag_X = 0x100;
            sum -= 0xA0;
        } else {
            r.flag_C = r.flag_X = 0;
        }
        r.flag_N = sum;
        r.flag_not_Z |= sum & 0xFF;
        return sum;
    }
};

// Dy,Dx.
template <class Op, int S> void m68k_op_rr()
{
    int dx = m68k_ir_rx();
    UINT32 res = Op::template run<S>(m68k_mask<S>(m68k_dreg(m68k_ir_ry())), m68k_mask<S>(m68k_dreg(dx)));
    m68k_dreg_store<S>(dx, res);
}

template <class Op> struct M68kRr {
    template <int S, int M> static constexpr m68k_handler handler() { return m68k_op_rr<Op, S>; }
};

} // namespace

// Rows of this family (see m68kops.h).
M68K_GENERATED_ROW_SET(abcd_addx,
    M68kPairForm<M68kAbcd, 0xC000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_decimal, M68kRr<M68kAbcd>>,
    M68kPairForm<M68kAddx, 0xD000, M68K_EA_PD, M68K_EA_PD7, m68k_shape_extend, M68kRr<M68kAddx>>);
