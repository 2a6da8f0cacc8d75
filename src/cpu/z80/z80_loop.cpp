// Z80 core: the execute loop.
#include "cpu/z80/z80_core.h"

using namespace z80core;

namespace {

// ---------------------------------------------------------------------------
// The inline dispatch of the execute loop: one label per opcode, each ending
// in its own fetch and jump, so the host predicts every opcode's successor
// from the opcode that ran.

#define Z80_OPS16(X, h) \
    X(h, 0) X(h, 1) X(h, 2) X(h, 3) X(h, 4) X(h, 5) X(h, 6) X(h, 7) \
    X(h, 8) X(h, 9) X(h, A) X(h, B) X(h, C) X(h, D) X(h, E) X(h, F)
#define Z80_OPS256(X) \
    Z80_OPS16(X, 0) Z80_OPS16(X, 1) Z80_OPS16(X, 2) Z80_OPS16(X, 3) \
    Z80_OPS16(X, 4) Z80_OPS16(X, 5) Z80_OPS16(X, 6) Z80_OPS16(X, 7) \
    Z80_OPS16(X, 8) Z80_OPS16(X, 9) Z80_OPS16(X, A) Z80_OPS16(X, B) \
    Z80_OPS16(X, C) Z80_OPS16(X, D) Z80_OPS16(X, E) Z80_OPS16(X, F)

} // namespace

int z80_cpu_execute(int cycles)
{
#define Z80_LABEL_ADDRESS(h, l) &&op_##h##l,
    static const void *const dispatch[256] = {Z80_OPS256(Z80_LABEL_ADDRESS)};
#undef Z80_LABEL_ADDRESS
    z80_cycles_left = cycles - Z.extra_cycles;
    Z.extra_cycles = 0;
    Live s;
    s.fill();
    // Each opcode's label ends in its own test, fetch and jump: one
    // instruction at least, and the count tested after each.
#define Z80_DISPATCH() \
    do { \
        s.prev() = s.pc(); \
        s.r()++; \
        if (s.pc() >= s.run_end()) [[unlikely]] \
            goto edge; \
        UINT32 op = fetch_opcode(s); \
        s.left() -= s.cc_op()[op]; \
        goto *dispatch[op]; \
    } while (0)
    Z80_DISPATCH();
edge:
    call_out(s, edge_instruction);
    if (s.left() > 0) Z80_DISPATCH();
    goto done;
#define Z80_LABEL_BODY(h, l) \
    op_##h##l: \
    op_body<0, 0x##h##l>(s); \
    if (s.left() > 0) Z80_DISPATCH(); \
    goto done;
    Z80_OPS256(Z80_LABEL_BODY)
#undef Z80_LABEL_BODY
#undef Z80_DISPATCH
done:
    s.spill();
    z80_cycles_left -= Z.extra_cycles;
    Z.extra_cycles = 0;
    return cycles - z80_cycles_left;
}

