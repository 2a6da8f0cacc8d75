// Z80 core: the DD- and FD-prefixed opcodes and their handler tables.
#include "cpu/z80/z80_core.h"

#include "base/errorlog.h"

namespace z80core {
namespace {

template <int X> void xycb_dispatch()
{
    Z.R++;
    effective_address = (xy<X>().w.l + (INT8)arg()) & 0xFFFF;
    UINT8 op = arg();
    z80_cycles_left -= cycle_tables[Z80_TABLE_XYCB][op];
    Tables::xycb[op]();
}

// ---------------------------------------------------------------------------
// DD- and FD-prefixed opcodes: the index form of an HL instruction, or a
// logged fall-back to the unprefixed one.

template <int X, int OP> void xy_handler()
{
    if constexpr (OP == 0xCB) {
        xycb_dispatch<X>();
    } else if constexpr (has_index_form(OP)) {
        Z.R++;
        op_body<X, OP>();
    } else {
        errorlog_printf("Z80 #%d ill. opcode $%02x $%02x\n", cpu_getactivecpu(),
                        opcode_at((ZPC - 1) & 0xFFFF), opcode_at(ZPC));
        Tables::op[OP]();
    }
}

struct DdFamily { template <int N> static void fn() { xy_handler<1, N>(); } };
struct FdFamily { template <int N> static void fn() { xy_handler<2, N>(); } };

} // namespace

const std::array<z80_handler, 256> Tables::dd = handler_table<DdFamily>(all_opcodes);
const std::array<z80_handler, 256> Tables::fd = handler_table<FdFamily>(all_opcodes);

} // namespace z80core
