// 68000 core: BTST, BCHG, BCLR and BSET, dynamic (bit number in Dn) and
// static (bit number in the first extension word). A data register is a
// 32-bit operand, memory one byte. Only Z changes: the tested bit before
// any change.
#include "cpu/m68000/m68krows.h"

namespace {

enum { BIT_TST, BIT_CHG, BIT_CLR, BIT_SET };

template <int Op> M68K_ALWAYS_INLINE UINT32 m68k_bit_apply(M68kHot &h, UINT32 v, UINT32 mask)
{
    h.flag_not_Z = v & mask;
    if constexpr (Op == BIT_CHG) return v ^ mask;
    else if constexpr (Op == BIT_CLR) return v & ~mask;
    else return v | mask;
}

template <int Op, bool Static, int M> M68K_ALWAYS_INLINE void m68k_op_bit(M68kHot &h)
{
    UINT32 bit = Static ? m68k_fetch_imm16(h) : m68k_dreg(m68k_ir_rx(h));
    int reg = m68k_ir_ry(h);
    if constexpr (M == M68K_EA_DN) {
        UINT32 mask = 1u << (bit & 31);
        if constexpr (Op == BIT_TST) h.flag_not_Z = m68k_dreg(reg) & mask;
        else m68k_dreg(reg) = m68k_bit_apply<Op>(h, m68k_dreg(reg), mask);
    } else if constexpr (Op == BIT_TST) {
        h.flag_not_Z = m68k_ea_read<M, 1>(h, reg) & (1u << (bit & 7));
    } else {
        UINT32 a = m68k_ea_address<M, 1>(h, reg);
        m68k_write8(h, a, m68k_bit_apply<Op>(h, m68k_read8(h, a), 1u << (bit & 7)));
    }
}

// Register and memory costs of each operation, dynamic then static; memory
// is a byte operand. BCLR to memory costs 2 more on the 68010.
constexpr M68kCost m68k_bit_cost[2][4][2] = {
    {{{6, 6, 4}, {4, 4, 4}}, {{8, 8, 4}, {8, 8, 4}}, {{10, 10, 4}, {8, 10, 4}}, {{8, 8, 4}, {8, 8, 4}}},
    {{{10, 10, 4}, {8, 8, 4}}, {{12, 12, 4}, {12, 12, 4}}, {{14, 14, 4}, {12, 12, 4}}, {{12, 12, 4}, {12, 12, 4}}},
};

constexpr M68kVariant m68k_bit_variant(bool imm, int op)
{
    UINT16 match = imm ? (UINT16)(0x0800 | op << 6) : (UINT16)(0x0100 | op << 6);
    return {op, match, (UINT16)(imm ? 0xFFC0 : 0xF1C0), 1, m68k_bit_cost[imm][op][0], m68k_bit_cost[imm][op][1]};
}

// BTST (op 0) reads any data operand, the others alter it; the bit number
// in Dn (bits 9-11) or in an extension word.
template <bool Static, bool Test> struct M68kBitForm {
    template <int Op, int M> static constexpr auto handler() { return m68k_op_bit<Op, Static, M>; }
    static constexpr UINT32 modes = !Test ? M68K_MODES_DATA_ALTERABLE
                                    : Static ? M68K_MODES_DATA & ~m68k_mode<M68K_EA_IMM>
                                             : M68K_MODES_DATA;
    static constexpr M68kVariant variants[] = {
        Test ? m68k_bit_variant(Static, BIT_TST) : m68k_bit_variant(Static, BIT_CHG),
        Test ? M68kVariant{} : m68k_bit_variant(Static, BIT_CLR),
        Test ? M68kVariant{} : m68k_bit_variant(Static, BIT_SET)};
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(bit, M68kBitForm<false, true>, M68kBitForm<false, false>, M68kBitForm<true, true>,
                       M68kBitForm<true, false>);
