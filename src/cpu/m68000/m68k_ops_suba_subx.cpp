// 68000 core: SUBA and SUBX.
#include "cpu/m68000/m68kops.h"

namespace {

// SUBA: the whole An less the source, a word source sign-extended; no flags.
template <int S, int M> void m68k_op_suba()
{
    UINT32 src = m68k_sext<S>(m68k_ea_read<M, S>(m68k_ir_ry()));
    m68k_areg(m68k_ir_rx()) -= src;
}

// R = D - S - X; Z only ever cleared, X = C.
struct M68kOpSubx {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = dst - src - m68k_x_bit();
        m68k_flags_subx<S>(src, dst, res);
        return res;
    }
};

} // namespace

#define SUBA(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_suba<S, M68K_EA_##M>), mask, match, c0, c1, c2)
#define SUBX_DN(S, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_ea_dn<M68kOpSubx, S, M68K_EA_DN>), mask, match, c0, c1, c2)
#define SUBX_PD(S, MY, MX, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_mem_mem<M68kOpSubx, S, M68K_EA_##MY, M68K_EA_##MX>), mask, match, c0, c1, c2)

// Rows of this family; the builder applies them in mask-group order, so
// the byte rows with A7 in a register field replace the general ones.
M68K_ROW_SET(suba_subx) = {
    SUBA(2, DN, 0xF1F8, 0x90C0, 8, 8, 2),
    SUBA(4, DN, 0xF1F8, 0x91C0, 6, 6, 2),
    SUBA(2, AN, 0xF1F8, 0x90C8, 8, 8, 2),
    SUBA(4, AN, 0xF1F8, 0x91C8, 6, 6, 2),
    SUBA(2, AI, 0xF1F8, 0x90D0, 12, 12, 6),
    SUBA(4, AI, 0xF1F8, 0x91D0, 14, 14, 6),
    SUBA(2, PI, 0xF1F8, 0x90D8, 12, 12, 6),
    SUBA(4, PI, 0xF1F8, 0x91D8, 14, 14, 6),
    SUBA(2, PD, 0xF1F8, 0x90E0, 14, 14, 7),
    SUBA(4, PD, 0xF1F8, 0x91E0, 16, 16, 7),
    SUBA(2, DI, 0xF1F8, 0x90E8, 16, 16, 7),
    SUBA(4, DI, 0xF1F8, 0x91E8, 18, 18, 7),
    SUBA(2, IX, 0xF1F8, 0x90F0, 18, 18, 9),
    SUBA(4, IX, 0xF1F8, 0x91F0, 20, 20, 9),
    SUBA(2, AW, 0xF1FF, 0x90F8, 16, 16, 6),
    SUBA(4, AW, 0xF1FF, 0x91F8, 18, 18, 6),
    SUBA(2, AL, 0xF1FF, 0x90F9, 20, 20, 6),
    SUBA(4, AL, 0xF1FF, 0x91F9, 22, 22, 6),
    SUBA(2, PCDI, 0xF1FF, 0x90FA, 16, 16, 7),
    SUBA(4, PCDI, 0xF1FF, 0x91FA, 18, 18, 7),
    SUBA(2, PCIX, 0xF1FF, 0x90FB, 18, 18, 9),
    SUBA(4, PCIX, 0xF1FF, 0x91FB, 20, 20, 9),
    SUBA(2, IMM, 0xF1FF, 0x90FC, 14, 12, 4),
    SUBA(4, IMM, 0xF1FF, 0x91FC, 16, 14, 6),
    SUBX_DN(1, 0xF1F8, 0x9100, 4, 4, 2),
    SUBX_DN(2, 0xF1F8, 0x9140, 4, 4, 2),
    SUBX_DN(4, 0xF1F8, 0x9180, 8, 6, 2),
    SUBX_PD(1, PD, PD, 0xF1F8, 0x9108, 18, 18, 12),
    SUBX_PD(2, PD, PD, 0xF1F8, 0x9148, 18, 18, 12),
    SUBX_PD(4, PD, PD, 0xF1F8, 0x9188, 30, 30, 12),
    SUBX_PD(1, PD7, PD, 0xF1FF, 0x910F, 18, 18, 12),
    SUBX_PD(1, PD, PD7, 0xFFF8, 0x9F08, 18, 18, 12),
    SUBX_PD(1, PD7, PD7, 0xFFFF, 0x9F0F, 18, 18, 12),
    M68K_ROWS_END
};
