// Z80 core: the CB-prefixed opcodes, and the DD CB / FD CB forms on
// effective_address, with their handler tables.
#include "cpu/z80/z80_core.h"

namespace z80core {
namespace {


template <int OP> void cb_handler()
{
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    constexpr UINT8 bit = 1 << y;
    if constexpr (z == 6) {
        UINT32 a = ZHL;
        UINT8 v = rd(a);
        if constexpr (x == 0) wr(a, rot<y>(v));
        else if constexpr (x == 1) ZF = (ZF & FC) | FH | flags_sz_bit[v & bit];
        else if constexpr (x == 2) wr(a, v & (UINT8)~bit);
        else wr(a, v | bit);
    } else {
        UINT8 &r = r8<z, 0>();
        if constexpr (x == 0) r = rot<y>(r);
        else if constexpr (x == 1) ZF = (ZF & FC) | FH | flags_sz_bit[r & bit];
        else if constexpr (x == 2) r &= (UINT8)~bit;
        else r |= bit;
    }
}

template <int OP> void xycb_handler()
{
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7;
    constexpr UINT8 bit = 1 << y;
    UINT32 a = effective_address;
    UINT8 v = rd(a);
    if constexpr (x == 1) {
        ZF = (ZF & FC) | FH | (flags_sz_bit[v & bit] & ~(F5 | F3)) | ((a >> 8) & (F5 | F3));
    } else {
        UINT8 r;
        if constexpr (x == 0) r = rot<y>(v);
        else if constexpr (x == 2) r = v & (UINT8)~bit;
        else r = v | bit;
        if constexpr (z != 6) r8<z, 0>() = r;
        wr(a, r);
    }
}

// DD CB d op / FD CB d op: d and op both come from the operand base.
struct CbFamily { template <int N> static void fn() { cb_handler<N>(); } };
struct XycbFamily { template <int N> static void fn() { xycb_handler<N>(); } };

} // namespace

const std::array<z80_handler, 256> Tables::cb = handler_table<CbFamily>(all_opcodes);
const std::array<z80_handler, 256> Tables::xycb = handler_table<XycbFamily>(all_opcodes);

} // namespace z80core
