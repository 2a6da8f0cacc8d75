// 68000 core: CLR. A memory operand is written once and never read.
#include "cpu/m68000/m68kops.h"

namespace {

template <int S, int M> void m68k_op_clr()
{
    m68k_ea_write<M, S>(m68k_ir_ry(), 0);
    M68kRegisterFile &r = m68k_regs;
    r.flag_N = r.flag_not_Z = r.flag_V = r.flag_C = 0;
}

} // namespace

// Rows of this family (see m68kops.h).
M68K_ROW_SET(clr) = {
    M68K_ROW((m68k_op_clr<1, M68K_EA_DN>), 0xFFF8, 0x4200, 4, 4, 2),  // clr.b Dn
    M68K_ROW((m68k_op_clr<1, M68K_EA_AI>), 0xFFF8, 0x4210, 12, 8, 8),  // clr.b (An)
    M68K_ROW((m68k_op_clr<1, M68K_EA_PI>), 0xFFF8, 0x4218, 12, 8, 8),  // clr.b (An)+
    M68K_ROW((m68k_op_clr<1, M68K_EA_PI7>), 0xFFFF, 0x421F, 12, 8, 8),  // clr.b (A7)+
    M68K_ROW((m68k_op_clr<1, M68K_EA_PD>), 0xFFF8, 0x4220, 14, 10, 9),  // clr.b -(An)
    M68K_ROW((m68k_op_clr<1, M68K_EA_PD7>), 0xFFFF, 0x4227, 14, 10, 9),  // clr.b -(A7)
    M68K_ROW((m68k_op_clr<1, M68K_EA_DI>), 0xFFF8, 0x4228, 16, 12, 9),  // clr.b (d16,An)
    M68K_ROW((m68k_op_clr<1, M68K_EA_IX>), 0xFFF8, 0x4230, 18, 14, 11),  // clr.b (d8,An,Xn)
    M68K_ROW((m68k_op_clr<1, M68K_EA_AW>), 0xFFFF, 0x4238, 16, 12, 8),  // clr.b abs.w
    M68K_ROW((m68k_op_clr<1, M68K_EA_AL>), 0xFFFF, 0x4239, 20, 14, 8),  // clr.b abs.l
    M68K_ROW((m68k_op_clr<2, M68K_EA_DN>), 0xFFF8, 0x4240, 4, 4, 2),  // clr.w Dn
    M68K_ROW((m68k_op_clr<2, M68K_EA_AI>), 0xFFF8, 0x4250, 12, 8, 8),  // clr.w (An)
    M68K_ROW((m68k_op_clr<2, M68K_EA_PI>), 0xFFF8, 0x4258, 12, 8, 8),  // clr.w (An)+
    M68K_ROW((m68k_op_clr<2, M68K_EA_PD>), 0xFFF8, 0x4260, 14, 10, 9),  // clr.w -(An)
    M68K_ROW((m68k_op_clr<2, M68K_EA_DI>), 0xFFF8, 0x4268, 16, 12, 9),  // clr.w (d16,An)
    M68K_ROW((m68k_op_clr<2, M68K_EA_IX>), 0xFFF8, 0x4270, 18, 14, 11),  // clr.w (d8,An,Xn)
    M68K_ROW((m68k_op_clr<2, M68K_EA_AW>), 0xFFFF, 0x4278, 16, 12, 8),  // clr.w abs.w
    M68K_ROW((m68k_op_clr<2, M68K_EA_AL>), 0xFFFF, 0x4279, 20, 14, 8),  // clr.w abs.l
    M68K_ROW((m68k_op_clr<4, M68K_EA_DN>), 0xFFF8, 0x4280, 6, 6, 2),  // clr.l Dn
    M68K_ROW((m68k_op_clr<4, M68K_EA_AI>), 0xFFF8, 0x4290, 20, 12, 8),  // clr.l (An)
    M68K_ROW((m68k_op_clr<4, M68K_EA_PI>), 0xFFF8, 0x4298, 20, 12, 8),  // clr.l (An)+
    M68K_ROW((m68k_op_clr<4, M68K_EA_PD>), 0xFFF8, 0x42A0, 22, 14, 9),  // clr.l -(An)
    M68K_ROW((m68k_op_clr<4, M68K_EA_DI>), 0xFFF8, 0x42A8, 24, 16, 9),  // clr.l (d16,An)
    M68K_ROW((m68k_op_clr<4, M68K_EA_IX>), 0xFFF8, 0x42B0, 26, 20, 11),  // clr.l (d8,An,Xn)
    M68K_ROW((m68k_op_clr<4, M68K_EA_AW>), 0xFFFF, 0x42B8, 24, 16, 8),  // clr.l abs.w
    M68K_ROW((m68k_op_clr<4, M68K_EA_AL>), 0xFFFF, 0x42B9, 28, 20, 8),  // clr.l abs.l
    M68K_ROWS_END
};
