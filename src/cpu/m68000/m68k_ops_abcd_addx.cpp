// 68000 core: ADDX and ABCD, register and -(Ay),-(Ax) forms.
#include "cpu/m68000/m68kops.h"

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
        M68kRegisterFile &r = m68k_regs;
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

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(abcd_addx) = {
    M68K_ROW((m68k_op_rr<M68kAbcd, 1>), 0xF1F8, 0xC100, 6, 6, 4),  // abcd dy,dx
    M68K_ROW((m68k_op_mem_mem<M68kAbcd, 1, M68K_EA_PD, M68K_EA_PD>), 0xF1F8, 0xC108, 18, 18, 16),  // abcd -(ay),-(ax)
    M68K_ROW((m68k_op_mem_mem<M68kAbcd, 1, M68K_EA_PD7, M68K_EA_PD>), 0xF1FF, 0xC10F, 18, 18, 16),  // abcd -(a7),-(ax)
    M68K_ROW((m68k_op_mem_mem<M68kAbcd, 1, M68K_EA_PD, M68K_EA_PD7>), 0xFFF8, 0xCF08, 18, 18, 16),  // abcd -(ay),-(a7)
    M68K_ROW((m68k_op_mem_mem<M68kAbcd, 1, M68K_EA_PD7, M68K_EA_PD7>), 0xFFFF, 0xCF0F, 18, 18, 16),  // abcd -(a7),-(a7)
    M68K_ROW((m68k_op_rr<M68kAddx, 1>), 0xF1F8, 0xD100, 4, 4, 2),  // addx.b dy,dx
    M68K_ROW((m68k_op_rr<M68kAddx, 2>), 0xF1F8, 0xD140, 4, 4, 2),  // addx.w dy,dx
    M68K_ROW((m68k_op_rr<M68kAddx, 4>), 0xF1F8, 0xD180, 8, 6, 2),  // addx.l dy,dx
    M68K_ROW((m68k_op_mem_mem<M68kAddx, 1, M68K_EA_PD, M68K_EA_PD>), 0xF1F8, 0xD108, 18, 18, 12),  // addx.b -(ay),-(ax)
    M68K_ROW((m68k_op_mem_mem<M68kAddx, 1, M68K_EA_PD7, M68K_EA_PD>), 0xF1FF, 0xD10F, 18, 18, 12),  // addx.b -(a7),-(ax)
    M68K_ROW((m68k_op_mem_mem<M68kAddx, 1, M68K_EA_PD, M68K_EA_PD7>), 0xFFF8, 0xDF08, 18, 18, 12),  // addx.b -(ay),-(a7)
    M68K_ROW((m68k_op_mem_mem<M68kAddx, 1, M68K_EA_PD7, M68K_EA_PD7>), 0xFFFF, 0xDF0F, 18, 18, 12),  // addx.b -(a7),-(a7)
    M68K_ROW((m68k_op_mem_mem<M68kAddx, 2, M68K_EA_PD, M68K_EA_PD>), 0xF1F8, 0xD148, 18, 18, 12),  // addx.w -(ay),-(ax)
    M68K_ROW((m68k_op_mem_mem<M68kAddx, 4, M68K_EA_PD, M68K_EA_PD>), 0xF1F8, 0xD188, 30, 30, 12),  // addx.l -(ay),-(ax)
    M68K_ROWS_END
};
