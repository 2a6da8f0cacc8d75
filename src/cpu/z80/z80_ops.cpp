// Z80 core: the handler table of the unprefixed opcodes, on the register
// file, for what runs one of them outside the execute loop.
#include "cpu/z80/z80_core.h"

namespace z80core {


// An instruction that may reach past the fetch run, on Global: prev_pc and
// R are already counted.
Z80_COLD void edge_instruction()
{
    UINT8 op = fetch_opcode();
    z80_cycles_left -= CC_OP[op];
    Tables::op[op]();
}

struct OpFamily { template <int N> static void fn() { op_handler<N>(); } };
const std::array<z80_handler, 256> Tables::op = handler_table<OpFamily>(all_opcodes);

} // namespace z80core
