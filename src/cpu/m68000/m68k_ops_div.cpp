// 68000 core: DIVS.W and DIVU.W, 32 by 16 bits into a 16-bit quotient
// (bits 0-15) and remainder (bits 16-31).
#include "cpu/m68000/m68kops.h"

namespace {

inline void m68k_div_store(int dn, UINT32 quotient, UINT32 remainder)
{
    m68k_dreg(dn) = (remainder << 16) | (quotient & 0xFFFF);
    M68kRegisterFile &r = m68k_regs;
    r.flag_N = quotient >> 8;
    r.flag_not_Z = quotient;
    r.flag_V = 0;
    r.flag_C = 0;
}

// A zero divisor traps (vector 5) with nothing changed; a quotient that
// does not fit sets V and changes nothing else.
template <int M> void m68k_op_divs()
{
    UINT32 src = m68k_ea_read<M, 2>(m68k_ir_ry());
    if (src == 0) {
        m68k_raise_trap(5);
        return;
    }
    int dn = m68k_ir_rx();
    INT64 dividend = (INT32)m68k_dreg(dn);
    INT64 divisor = (INT16)src;
    INT64 quotient = dividend / divisor;
    INT64 remainder = dividend % divisor;
    if (quotient < -32768 || quotient > 32767) {
        // 0x80000000 / -1 is the one pair whose 64-bit quotient does not
        // fit either, and it gives 0 and 0.
        if (dividend == INT32_MIN && divisor == -1) {
            m68k_div_store(dn, 0, 0);
            return;
        }
        m68k_regs.flag_V = 0x80;
        return;
    }
    m68k_div_store(dn, (UINT32)quotient, (UINT32)remainder);
}

template <int M> void m68k_op_divu()
{
    UINT32 src = m68k_ea_read<M, 2>(m68k_ir_ry());
    if (src == 0) {
        m68k_raise_trap(5);
        return;
    }
    int dn = m68k_ir_rx();
    UINT32 dividend = m68k_dreg(dn);
    UINT32 quotient = dividend / src;
    if (quotient > 0xFFFF) {
        m68k_regs.flag_V = 0x80;
        return;
    }
    m68k_div_store(dn, quotient, dividend % src);
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(div) = {
    M68K_ROW((m68k_op_divu<M68K_EA_DN>), 0xF1F8, 0x80C0, 140, 108, 44),  // divu.w Dn
    M68K_ROW((m68k_op_divu<M68K_EA_AI>), 0xF1F8, 0x80D0, 144, 112, 48),  // divu.w (An)
    M68K_ROW((m68k_op_divu<M68K_EA_PI>), 0xF1F8, 0x80D8, 144, 112, 48),  // divu.w (An)+
    M68K_ROW((m68k_op_divu<M68K_EA_PD>), 0xF1F8, 0x80E0, 146, 114, 49),  // divu.w -(An)
    M68K_ROW((m68k_op_divu<M68K_EA_DI>), 0xF1F8, 0x80E8, 148, 116, 49),  // divu.w (d16,An)
    M68K_ROW((m68k_op_divu<M68K_EA_IX>), 0xF1F8, 0x80F0, 150, 118, 51),  // divu.w (d8,An,Xn)
    M68K_ROW((m68k_op_divu<M68K_EA_AW>), 0xF1FF, 0x80F8, 148, 116, 48),  // divu.w abs.w
    M68K_ROW((m68k_op_divu<M68K_EA_AL>), 0xF1FF, 0x80F9, 152, 120, 48),  // divu.w abs.l
    M68K_ROW((m68k_op_divu<M68K_EA_PCDI>), 0xF1FF, 0x80FA, 148, 116, 49),  // divu.w (d16,PC)
    M68K_ROW((m68k_op_divu<M68K_EA_PCIX>), 0xF1FF, 0x80FB, 150, 118, 51),  // divu.w (d8,PC,Xn)
    M68K_ROW((m68k_op_divu<M68K_EA_IMM>), 0xF1FF, 0x80FC, 144, 112, 46),  // divu.w #imm
    M68K_ROW((m68k_op_divs<M68K_EA_DN>), 0xF1F8, 0x81C0, 158, 122, 56),  // divs.w Dn
    M68K_ROW((m68k_op_divs<M68K_EA_AI>), 0xF1F8, 0x81D0, 162, 126, 60),  // divs.w (An)
    M68K_ROW((m68k_op_divs<M68K_EA_PI>), 0xF1F8, 0x81D8, 162, 126, 60),  // divs.w (An)+
    M68K_ROW((m68k_op_divs<M68K_EA_PD>), 0xF1F8, 0x81E0, 164, 128, 61),  // divs.w -(An)
    M68K_ROW((m68k_op_divs<M68K_EA_DI>), 0xF1F8, 0x81E8, 166, 130, 61),  // divs.w (d16,An)
    M68K_ROW((m68k_op_divs<M68K_EA_IX>), 0xF1F8, 0x81F0, 168, 132, 63),  // divs.w (d8,An,Xn)
    M68K_ROW((m68k_op_divs<M68K_EA_AW>), 0xF1FF, 0x81F8, 166, 130, 60),  // divs.w abs.w
    M68K_ROW((m68k_op_divs<M68K_EA_AL>), 0xF1FF, 0x81F9, 170, 134, 60),  // divs.w abs.l
    M68K_ROW((m68k_op_divs<M68K_EA_PCDI>), 0xF1FF, 0x81FA, 166, 130, 61),  // divs.w (d16,PC)
    M68K_ROW((m68k_op_divs<M68K_EA_PCIX>), 0xF1FF, 0x81FB, 168, 132, 63),  // divs.w (d8,PC,Xn)
    M68K_ROW((m68k_op_divs<M68K_EA_IMM>), 0xF1FF, 0x81FC, 162, 126, 58),  // divs.w #imm
    M68K_ROWS_END
};
