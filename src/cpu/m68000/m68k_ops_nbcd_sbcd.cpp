// 68000 core: NBCD and SBCD, packed decimal bytes with the X borrow.
#include "cpu/m68000/m68kops.h"

namespace {

// 0 - operand - X in decimal. Without a borrow (operand + X is 0 mod 256)
// nothing is written, C and X are cleared and N is set; otherwise the
// result is written and C = X = 1. Z is only ever cleared; V is kept.
template <int M> void m68k_op_nbcd()
{
    M68kRegisterFile &r = m68k_regs;
    M68kOperand<M, 1> o = m68k_ea_operand<M, 1>(m68k_ir_ry());
    UINT32 res = 0x9Au - m68k_x_bit() - o.read();
    if ((res & 0xFF) == 0x9A) {
        r.flag_C = r.flag_X = 0;
        r.flag_N = 0x9A;
        return;
    }
    if ((res & 0x0F) == 0x0A) res = (res & 0xF0) + 0x10;
    res &= 0xFF;
    o.write(res);
    r.flag_not_Z |= res;
    r.flag_C = r.flag_X = 0x100;
    r.flag_N = res;
}

// Destination - source - X in decimal; C and X the decimal borrow, Z only
// ever cleared, V kept.
struct M68kOpSbcd {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        static_assert(S == 1, "SBCD is byte-sized");
        M68kRegisterFile &r = m68k_regs;
        UINT32 lo = (dst & 0x0F) - (src & 0x0F) - m68k_x_bit();
        if (lo > 9) lo -= 6;
        UINT32 res = lo + (dst & 0xF0) - (src & 0xF0);
        r.flag_C = 0;
        if (res > 0x99) {
            r.flag_C = 0x100;
            res += 0xA0;
        }
        r.flag_X = r.flag_C;
        res &= 0xFF;
        r.flag_N = res;
        r.flag_not_Z |= res;
        return res;
    }
};

} // namespace

#define NBCD(M, mask, match, c0, c1, c2) M68K_ROW((m68k_op_nbcd<M68K_EA_##M>), mask, match, c0, c1, c2)

// Rows of this family; the rows with A7 in a register field replace the
// general ones for register 7, where a byte access steps A7 by 2.
M68K_ROW_SET(nbcd_sbcd) = {
    NBCD(DN, 0xFFF8, 0x4800, 6, 6, 6),
    NBCD(AI, 0xFFF8, 0x4810, 12, 12, 10),
    NBCD(PI, 0xFFF8, 0x4818, 12, 12, 10),
    NBCD(PI7, 0xFFFF, 0x481F, 12, 12, 10),
    NBCD(PD, 0xFFF8, 0x4820, 14, 14, 11),
    NBCD(PD7, 0xFFFF, 0x4827, 14, 14, 11),
    NBCD(DI, 0xFFF8, 0x4828, 16, 16, 11),
    NBCD(IX, 0xFFF8, 0x4830, 18, 18, 13),
    NBCD(AW, 0xFFFF, 0x4838, 16, 16, 10),
    NBCD(AL, 0xFFFF, 0x4839, 20, 20, 10),
    M68K_ROW((m68k_op_ea_dn<M68kOpSbcd, 1, M68K_EA_DN>), 0xF1F8, 0x8100, 6, 6, 4),
    M68K_ROW((m68k_op_mem_mem<M68kOpSbcd, 1, M68K_EA_PD, M68K_EA_PD>), 0xF1F8, 0x8108, 18, 18, 16),
    M68K_ROW((m68k_op_mem_mem<M68kOpSbcd, 1, M68K_EA_PD7, M68K_EA_PD>), 0xF1FF, 0x810F, 18, 18, 16),
    M68K_ROW((m68k_op_mem_mem<M68kOpSbcd, 1, M68K_EA_PD, M68K_EA_PD7>), 0xFFF8, 0x8F08, 18, 18, 16),
    M68K_ROW((m68k_op_mem_mem<M68kOpSbcd, 1, M68K_EA_PD7, M68K_EA_PD7>), 0xFFFF, 0x8F0F, 18, 18, 16),
    M68K_ROWS_END
};
