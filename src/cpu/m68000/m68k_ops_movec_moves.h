// 68000 core: MOVEC and MOVES, from the 68010 on and privileged there; the
// 68000 takes the illegal-instruction exception in either mode. MOVES
// uses the ordinary data slots: the function codes are not applied.
#include "cpu/m68000/m68krows.h"

namespace {

M68K_ALWAYS_INLINE bool m68k_control_allowed(M68kHot &h) { return m68k_check_68010(h) && m68k_check_supervisor(h); }

// The control register of a MOVEC code, or null for a code not served.
inline UINT32 *m68k_control_register(UINT32 code)
{
    M68kRegisterFile &r = m68k_regs();
    switch (code) {
    case 0x000: return &r.sfc;
    case 0x001: return &r.dfc;
    case 0x800: return &r.stack_bank[0];
    case 0x801: return &r.vbr;
    default: return nullptr;
    }
}

// Direction: false control register to Rn (0x4E7A), true Rn to it (0x4E7B).
template <bool ToControl> M68K_ALWAYS_INLINE void m68k_op_movec(M68kHot &h)
{
    if (!m68k_control_allowed(h)) return;
    UINT32 w = m68k_fetch_imm16(h);
    UINT32 code = w & 0xFFF;
    UINT32 *cr = m68k_control_register(code);
    if (!cr) {
        m68k_outside<m68k_raise_illegal_instruction>(h);
        return;
    }
    UINT32 &rn = m68k_regs().dar[w >> 12];
    if constexpr (ToControl) *cr = code <= 0x001 ? rn & 7 : rn;
    else rn = *cr;
}

// The register is taken after the mode's own step of An.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_moves(M68kHot &h)
{
    if (!m68k_control_allowed(h)) return;
    UINT32 w = m68k_fetch_imm16(h);
    UINT32 a = m68k_ea_address<M, S>(h, m68k_ir_ry(h));
    int rn = (int)(w >> 12);
    if (w & 0x800) {
        m68k_write<S>(h, a, m68k_regs().dar[rn]);
    } else {
        UINT32 v = m68k_read<S>(h, a);
        if (rn >= 8) m68k_regs().dar[rn] = m68k_sext<S>(v);
        else m68k_dreg_store<S>(rn, v);
    }
}

struct M68kMovec {
    static constexpr M68kOpcodeEntry rows[] = {
        M68K_ROW((m68k_op_movec<false>), 0xFFFF, 0x4E7A, 0, 12, 6),
        M68K_ROW((m68k_op_movec<true>), 0xFFFF, 0x4E7B, 0, 10, 12),
    };
};

// MOVES (0x0E00, sizes in bits 6-7): 68010 and later; what each memory
// mode adds on the 68010, for byte and word, then long.
constexpr UINT8 m68k_moves_ea_010[2][14] = {{0, 0, 4, 4, 4, 6, 6, 12, 16, 12, 16},
                                            {0, 0, 8, 8, 8, 14, 14, 18, 22, 18, 22}};
struct M68kMoves {
    template <int S, int M> static constexpr auto handler() { return m68k_op_moves<S, M>; }
    static constexpr UINT32 modes = M68K_MODES_MEMORY_ALTERABLE;
    static constexpr M68kVariant variants[] = {{1, 0x0E00, 0xFFC0, 1, {}, {}},
                                               {2, 0x0E40, 0xFFC0, 2, {}, {}},
                                               {4, 0x0E80, 0xFFC0, 4, {}, {}}};
    static constexpr M68kCost cost(int s, int m)
    {
        return {0, (UINT8)(14 + m68k_moves_ea_010[s == 4][m]), (UINT8)(5 + m68k_ea_cost_020[0][m])};
    }
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(movec_moves, M68kMovec, M68kMoves);
