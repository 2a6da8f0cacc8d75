// 68000 core: MOVE.B, MOVE.W and MOVE.L. The source is addressed
// and read completely before the destination's extension words and
// register are touched. The forms are shared here; the rows are families
// of their own (m68k_ops_move_b.h and _bx.h, _w.h, _l.h with MOVEQ), so
// that no one unit compiles many of their handlers.
#pragma once

#include "cpu/m68000/m68krows.h"

namespace {

// The store and the flags of a memory destination when the write cannot
// be made in place at once.
template <int S> M68K_ALWAYS_INLINE void m68k_move_store_held(M68kHot &h, UINT32 a, UINT32 v)
{
    m68k_write<S>(h, a, v);
    m68k_flags_logic<S>(h, v);
}

template <int S, int MS, int MD> M68K_ALWAYS_INLINE void m68k_op_move(M68kHot &h)
{
    if constexpr (m68k_ea_is_memory<MD>) {
        // A Dn source is read after the destination is addressed: that
        // touches no data register, and nothing stays live across a call.
        UINT32 v = 0;
        if constexpr (MS != M68K_EA_DN) v = m68k_ea_read<MS, S>(h, m68k_ir_ry(h));
        UINT32 a;
        if constexpr (MD == M68K_EA_DI) {
            // The register field is read after the displacement's fetch.
            UINT32 d = m68k_sext16(m68k_fetch_imm16(h));
            a = m68k_areg(m68k_ir_rx(h)) + d;
        } else {
            a = m68k_ea_address<MD, S>(h, m68k_ir_rx(h));
        }
        if constexpr (MS == M68K_EA_DN) v = m68k_ea_read<MS, S>(h, m68k_ir_ry(h));
        UINT8 *p;
        if (m68k_adapter_write_place<S>(a, &p, h.pref_host)) [[likely]] {
            m68k_host_store<S>(p, v);
            m68k_flags_logic<S>(h, v);
        } else {
            m68k_held<m68k_move_store_held<S>>(h, a, v);
        }
    } else {
        UINT32 v = m68k_ea_read<MS, S>(h, m68k_ir_ry(h));
        m68k_ea_write<MD, S>(h, m68k_ir_rx(h), v);
        m68k_flags_logic<S>(h, v);
    }
}

// What the destination adds, by mode, for byte and word, then long; a Dn
// or An source costs it alone. -(An) is 2 dearer for a long on the 68010.
constexpr M68kCost m68k_move_dest_cost[2][14] = {
    {{4, 4, 2}, {}, {8, 8, 4}, {8, 8, 4}, {8, 8, 4}, {8, 8, 5}, {8, 8, 5},
     {12, 12, 5}, {14, 14, 7}, {12, 12, 4}, {16, 16, 6}},
    {{4, 4, 2}, {}, {12, 12, 4}, {12, 12, 4}, {12, 12, 4}, {12, 14, 5}, {12, 14, 5},
     {16, 16, 5}, {18, 18, 7}, {16, 16, 4}, {20, 20, 6}},
};

// MOVE.B (0x1000), MOVE.W (0x3000), MOVE.L (0x2000): one variant per
// destination mode (bits 6-11: mode, then register), every source mode;
// Count destinations from the First of m68k_move_dests.
constexpr int m68k_move_dests[] = {M68K_EA_DN, M68K_EA_AI, M68K_EA_PI, M68K_EA_PI7, M68K_EA_PD,
                                   M68K_EA_PD7, M68K_EA_DI, M68K_EA_IX, M68K_EA_AW, M68K_EA_AL};

template <int S, UINT16 Line, int First = 0, int Count = 10> struct M68kMoveForm {
    template <int D, int M> static constexpr auto handler() { return m68k_op_move<S, M, D>; }
    static constexpr UINT32 modes = M68K_MODES_ALL;
    static constexpr M68kVariant dest(int d)
    {
        if (S != 1 && (d == M68K_EA_PI7 || d == M68K_EA_PD7)) return {d, 0, 0, S, {}, {}};
        UINT32 ea = m68k_mode_bits[d];
        UINT16 bits = (UINT16)(((ea & 0x38) << 3) | ((ea & 7) << 9));
        M68kCost c = m68k_move_dest_cost[S == 4][d];
        return {d, (UINT16)(Line | bits), (UINT16)(m68k_mode_fixed(d) ? 0xFFC0 : 0xF1C0), S, c, c};
    }
    static constexpr std::array<M68kVariant, Count> make()
    {
        std::array<M68kVariant, Count> v{};
        for (int i = 0; i < Count; i++) v[i] = dest(m68k_move_dests[First + i]);
        return v;
    }
    static constexpr std::array<M68kVariant, Count> variants = make();
};

} // namespace
