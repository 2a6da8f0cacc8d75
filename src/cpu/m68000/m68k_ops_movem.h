// 68000 core: MOVEM, registers to memory and memory to registers, word
// and long. Mask bit i is register i (D0-D7, A0-A7), reversed for -(An).
// The per-register cost is charged once, after the transfer.
#include "cpu/m68000/m68krows.h"

namespace {

template <int S> M68K_ALWAYS_INLINE void m68k_movem_charge(M68kHot &h, int count)
{
    M68kRegisterFile &r = m68k_regs();
    int shift = S == 2 ? r.movem_word_cycle_shift : r.movem_long_cycle_shift;
    h.cycles -= count << shift;
}

// Registers to memory. -(An): An is written back only after the list,
// so An in the list is stored as it was.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_movem_to_mem(M68kHot &h)
{
    UINT32 mask = m68k_fetch_imm16(h);
    int count = 0;
    if constexpr (M == M68K_EA_PD) {
        int an = m68k_ir_ry(h);
        UINT32 a = m68k_areg(an);
        for (int i = 0; i < 16; i++)
            if (mask & (1u << i)) {
                a -= S;
                m68k_write<S>(h, a, m68k_regs().dar[15 - i]);
                count++;
            }
        m68k_areg(an) = a;
    } else {
        UINT32 a = m68k_ea_address<M, S>(h, m68k_ir_ry(h));
        for (int i = 0; i < 16; i++)
            if (mask & (1u << i)) {
                m68k_write<S>(h, a, m68k_regs().dar[i]);
                a += S;
                count++;
            }
    }
    m68k_movem_charge<S>(h, count);
}

// Memory to registers; a word fills the whole register, sign-extended.
// (An)+: the final address replaces An, also when An is in the list.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_movem_to_reg(M68kHot &h)
{
    UINT32 mask = m68k_fetch_imm16(h);
    int an = m68k_ir_ry(h);
    UINT32 a;
    if constexpr (M == M68K_EA_PI) a = m68k_areg(an);
    else a = m68k_ea_address<M, S>(h, an);
    int count = 0;
    for (int i = 0; i < 16; i++)
        if (mask & (1u << i)) {
            m68k_regs().dar[i] = m68k_sext<S>(m68k_ea_read_at<M, S>(h, a));
            a += S;
            count++;
        }
    if constexpr (M == M68K_EA_PI) m68k_areg(an) = a;
    m68k_movem_charge<S>(h, count);
}

// MOVEM to memory (0x4880) and to registers (0x4C80), word (bit 6 clear)
// and long: the table holds the cost of no register, m68k_movem_charge
// adds the registers. -(An), (An)+ and the PC-relative forms cost no more
// than the base.
constexpr M68kRowException m68k_movem_exceptions[] = {
    {2, M68K_EA_PD, {8, 8, 4}},    {4, M68K_EA_PD, {8, 8, 4}},    {3, M68K_EA_PI, {12, 12, 8}},
    {5, M68K_EA_PI, {12, 12, 8}},  {3, M68K_EA_PCDI, {16, 16, 9}}, {5, M68K_EA_PCDI, {20, 20, 9}},
    {3, M68K_EA_PCIX, {18, 18, 11}}, {5, M68K_EA_PCIX, {22, 22, 11}}};

// Variants: 2 and 4 to memory, 3 (word) and 5 (long) to registers.
template <bool ToMemory> struct M68kMovem {
    template <int P, int M> static constexpr auto handler()
    {
        if constexpr (P == 2 || P == 4) return m68k_op_movem_to_mem<P, M>;
        else return m68k_op_movem_to_reg<P == 3 ? 2 : 4, M>;
    }
    static constexpr UINT32 modes =
        ToMemory ? (M68K_MODES_CONTROL & ~M68K_MODES_PC) | m68k_mode<M68K_EA_PD>
                 : M68K_MODES_CONTROL | m68k_mode<M68K_EA_PI>;
    static constexpr M68kVariant variants[] = {
        ToMemory ? M68kVariant{2, 0x4880, 0xFFC0, 2, {}, {8, 8, 4}} : M68kVariant{3, 0x4C80, 0xFFC0, 2, {}, {12, 12, 8}},
        ToMemory ? M68kVariant{4, 0x48C0, 0xFFC0, 4, {}, {8, 8, 4}} : M68kVariant{5, 0x4CC0, 0xFFC0, 4, {}, {12, 12, 8}}};
    static constexpr const auto &exceptions = m68k_movem_exceptions;
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(movem, M68kMovem<true>, M68kMovem<false>);
