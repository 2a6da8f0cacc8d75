// 68000 core: ROL, ROR, ROXL and ROXR, of a data register and of a memory
// word.
#include "cpu/m68000/m68kshapes.h"

namespace {

enum M68kRotateKind { M68K_ROR, M68K_ROL, M68K_ROXR, M68K_ROXL };

// s (masked to the size) rotated by a count k of 1 or more: ROL and ROR
// within the operand, ROXL and ROXR within X and the operand. Sets N, Z
// and V = 0; C is the last bit rotated out, and the X forms copy it to X.
template <int Kind, int S> UINT32 m68k_rotate(UINT32 s, UINT32 k)
{
    constexpr UINT32 n = S * 8;
    M68kRegisterFile &r = m68k_regs;
    UINT32 res = s;
    if constexpr (Kind == M68K_ROL || Kind == M68K_ROR) {
        // A right turn by k is a left turn by n - k.
        UINT32 left = (Kind == M68K_ROL ? k : n - (k & (n - 1))) & (n - 1);
        if (left) res = m68k_mask<S>((s << left) | (s >> (n - left)));
        r.flag_C = Kind == M68K_ROL ? (res & 1) << 8 : m68k_msb<S>(res) ? 0x100 : 0;
    } else {
        UINT32 turn = k % (n + 1);
        if (turn) {
            UINT64 v = ((UINT64)m68k_x_bit() << n) | s;
            UINT32 left = Kind == M68K_ROXL ? turn : n + 1 - turn;
            v = (v << left) | (v >> (n + 1 - left));
            res = m68k_mask<S>((UINT32)v);
            r.flag_X = (UINT32)((v >> n) & 1) << 8;
        }
        r.flag_C = r.flag_X;
    }
    r.flag_N = m68k_high8<S>(res);
    r.flag_not_Z = res;
    r.flag_V = 0;
    return res;
}

// Dn (bits 0-2) by an immediate count 1-8 or by Dx (bits 9-11) modulo 64.
// A register count costs extra cycles per count; a count of 0 changes
// nothing but the flags (C cleared, or C = X for the X forms).
template <int Kind, int S, bool RegisterCount> void m68k_op_rotate_dn()
{
    UINT32 k;
    if constexpr (RegisterCount) {
        k = m68k_dreg(m68k_ir_rx()) & 63;
        if (k) m68k_remaining_cycles -= (INT32)(k << m68k_regs.shift_count_cycle_shift);
    } else {
        k = m68k_quick_data();
    }
    int dn = m68k_ir_ry();
    UINT32 s = m68k_mask<S>(m68k_dreg(dn));
    if (RegisterCount && k == 0) {
        m68k_regs.flag_C = (Kind == M68K_ROXL || Kind == M68K_ROXR) ? m68k_regs.flag_X : 0;
        m68k_regs.flag_N = m68k_high8<S>(s);
        m68k_regs.flag_not_Z = s;
        m68k_regs.flag_V = 0;
        return;
    }
    m68k_dreg_store<S>(dn, m68k_rotate<Kind, S>(s, k));
}

// A memory word rotated by one bit.
template <int Kind> struct M68kOpRotateOne {
    template <int S> static UINT32 run(UINT32 v) { return m68k_rotate<Kind, S>(v, 1); }
};

} // namespace

#define ROT_REG(K, S, REG, match, c0, c1, c2) \
    M68K_ROW((m68k_op_rotate_dn<M68K_##K, S, REG>), 0xF1F8, match, c0, c1, c2)
#define ROT_MEM(K, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_unary<M68kOpRotateOne<M68K_##K>, 2, M68K_EA_##M>), mask, match, c0, c1, c2)

// Rows of this family. The builder adds the per-count cycles of the
// immediate-count register forms to the 68000 and 68010 tables.
M68K_ROW_SET(rotate) = {
    ROT_REG(ROR, 1, false, 0xE018, 6, 6, 8),
    ROT_REG(ROR, 2, false, 0xE058, 6, 6, 8),
    ROT_REG(ROR, 4, false, 0xE098, 8, 8, 8),
    ROT_REG(ROR, 1, true, 0xE038, 6, 6, 8),
    ROT_REG(ROR, 2, true, 0xE078, 6, 6, 8),
    ROT_REG(ROR, 4, true, 0xE0B8, 8, 8, 8),
    ROT_REG(ROL, 1, false, 0xE118, 6, 6, 8),
    ROT_REG(ROL, 2, false, 0xE158, 6, 6, 8),
    ROT_REG(ROL, 4, false, 0xE198, 8, 8, 8),
    ROT_REG(ROL, 1, true, 0xE138, 6, 6, 8),
    ROT_REG(ROL, 2, true, 0xE178, 6, 6, 8),
    ROT_REG(ROL, 4, true, 0xE1B8, 8, 8, 8),
    ROT_REG(ROXR, 1, false, 0xE010, 6, 6, 12),
    ROT_REG(ROXR, 2, false, 0xE050, 6, 6, 12),
    ROT_REG(ROXR, 4, false, 0xE090, 8, 8, 12),
    ROT_REG(ROXR, 1, true, 0xE030, 6, 6, 12),
    ROT_REG(ROXR, 2, true, 0xE070, 6, 6, 12),
    ROT_REG(ROXR, 4, true, 0xE0B0, 8, 8, 12),
    ROT_REG(ROXL, 1, false, 0xE110, 6, 6, 12),
    ROT_REG(ROXL, 2, false, 0xE150, 6, 6, 12),
    ROT_REG(ROXL, 4, false, 0xE190, 8, 8, 12),
    ROT_REG(ROXL, 1, true, 0xE130, 6, 6, 12),
    ROT_REG(ROXL, 2, true, 0xE170, 6, 6, 12),
    ROT_REG(ROXL, 4, true, 0xE1B0, 8, 8, 12),
    ROT_MEM(ROXR, AI, 0xFFF8, 0xE4D0, 12, 12, 9),
    ROT_MEM(ROXL, AI, 0xFFF8, 0xE5D0, 12, 12, 9),
    ROT_MEM(ROR, AI, 0xFFF8, 0xE6D0, 12, 12, 11),
    ROT_MEM(ROL, AI, 0xFFF8, 0xE7D0, 12, 12, 11),
    ROT_MEM(ROXR, PI, 0xFFF8, 0xE4D8, 12, 12, 9),
    ROT_MEM(ROXL, PI, 0xFFF8, 0xE5D8, 12, 12, 9),
    ROT_MEM(ROR, PI, 0xFFF8, 0xE6D8, 12, 12, 11),
    ROT_MEM(ROL, PI, 0xFFF8, 0xE7D8, 12, 12, 11),
    ROT_MEM(ROXR, PD, 0xFFF8, 0xE4E0, 14, 14, 10),
    ROT_MEM(ROXL, PD, 0xFFF8, 0xE5E0, 14, 14, 10),
    ROT_MEM(ROR, PD, 0xFFF8, 0xE6E0, 14, 14, 12),
    ROT_MEM(ROL, PD, 0xFFF8, 0xE7E0, 14, 14, 12),
    ROT_MEM(ROXR, DI, 0xFFF8, 0xE4E8, 16, 16, 10),
    ROT_MEM(ROXL, DI, 0xFFF8, 0xE5E8, 16, 16, 10),
    ROT_MEM(ROR, DI, 0xFFF8, 0xE6E8, 16, 16, 12),
    ROT_MEM(ROL, DI, 0xFFF8, 0xE7E8, 16, 16, 12),
    ROT_MEM(ROXR, IX, 0xFFF8, 0xE4F0, 18, 18, 12),
    ROT_MEM(ROXL, IX, 0xFFF8, 0xE5F0, 18, 18, 12),
    ROT_MEM(ROR, IX, 0xFFF8, 0xE6F0, 18, 18, 14),
    ROT_MEM(ROL, IX, 0xFFF8, 0xE7F0, 18, 18, 14),
    ROT_MEM(ROXR, AW, 0xFFFF, 0xE4F8, 16, 16, 9),
    ROT_MEM(ROXL, AW, 0xFFFF, 0xE5F8, 16, 16, 9),
    ROT_MEM(ROR, AW, 0xFFFF, 0xE6F8, 16, 16, 11),
    ROT_MEM(ROL, AW, 0xFFFF, 0xE7F8, 16, 16, 11),
    ROT_MEM(ROXR, AL, 0xFFFF, 0xE4F9, 20, 20, 9),
    ROT_MEM(ROXL, AL, 0xFFFF, 0xE5F9, 20, 20, 9),
    ROT_MEM(ROR, AL, 0xFFFF, 0xE6F9, 20, 20, 11),
    ROT_MEM(ROL, AL, 0xFFFF, 0xE7F9, 20, 20, 11),
    M68K_ROWS_END
};
