// Z80 core: the execute loop, in two forms compiled in units of their own:
// on a fetch run over the whole 64 KB space (z80_loop_whole.cpp) every
// instruction lies inside the run and no bound is tested; on any other run
// (z80_loop_bounded.cpp) each instruction is tested against the run's bound
// first, and one that may reach past it runs through the register file
// (edge_instruction). z80_cpu_execute picks the form at the start of the
// slice; the whole form hands the rest of the slice to the bounded one when
// a call out leaves the bases on another run.
//
// The dispatch: one label per opcode, each ending in its own fetch and
// jump, so the host predicts every opcode's successor from the opcode that
// ran. Built with the sanitizers (Z80_LOOP_CALLS), each label calls its
// opcode's body as a function of its own instead of holding it inline: the
// same steps, without one function of 256 inlined bodies that those builds
// are slow to compile.
#pragma once

#include "cpu/z80/z80_core.h"

#define Z80_OPS16(X, h) \
    X(h, 0) X(h, 1) X(h, 2) X(h, 3) X(h, 4) X(h, 5) X(h, 6) X(h, 7) \
    X(h, 8) X(h, 9) X(h, A) X(h, B) X(h, C) X(h, D) X(h, E) X(h, F)
#define Z80_OPS256(X) \
    Z80_OPS16(X, 0) Z80_OPS16(X, 1) Z80_OPS16(X, 2) Z80_OPS16(X, 3) \
    Z80_OPS16(X, 4) Z80_OPS16(X, 5) Z80_OPS16(X, 6) Z80_OPS16(X, 7) \
    Z80_OPS16(X, 8) Z80_OPS16(X, 9) Z80_OPS16(X, A) Z80_OPS16(X, B) \
    Z80_OPS16(X, C) Z80_OPS16(X, D) Z80_OPS16(X, E) Z80_OPS16(X, F)

namespace z80core {

#if defined(Z80_LOOP_CALLS)
template <int OP, bool Whole> __attribute__((noinline)) void loop_body(Live<Whole> &s)
{
    op_body<0, OP>(s);
}
#else
template <int OP, bool Whole> Z80_INLINE void loop_body(Live<Whole> &s) { op_body<0, OP>(s); }
#endif

template <bool Whole> bool loop_run()
{
#define Z80_LABEL_ADDRESS(h, l) &&op_##h##l,
    static const void *const dispatch[256] = {Z80_OPS256(Z80_LABEL_ADDRESS)};
#undef Z80_LABEL_ADDRESS
    Live<Whole> s;
    s.fill();
    bool left_the_run = false;
    // Each opcode's label ends in its own tests, fetch and jump: the count
    // tested after each instruction; in the whole form, whether the run is
    // still whole (a call out may have moved the bases).
#define Z80_DISPATCH() \
    do { \
        s.prev() = s.pc(); \
        s.r()++; \
        if constexpr (!Whole) \
            if (s.pc() >= s.run_end()) [[unlikely]] \
                goto edge; \
        UINT32 op = fetch_opcode(s); \
        s.left() -= s.cc_op()[op]; \
        goto *dispatch[op]; \
    } while (0)
#define Z80_NEXT() \
    do { \
        if (s.left() <= 0) goto done; \
        if constexpr (Whole) \
            if (!zf.whole) [[unlikely]] \
                goto leave; \
        Z80_DISPATCH(); \
    } while (0)
    Z80_DISPATCH();
edge: __attribute__((unused));   // the bounded form's
    call_out(s, edge_instruction);
    Z80_NEXT();
leave: __attribute__((unused));  // the whole form's
    left_the_run = true;
    goto done;
#define Z80_LABEL_BODY(h, l) \
    op_##h##l: \
    loop_body<0x##h##l>(s); \
    Z80_NEXT();
    Z80_OPS256(Z80_LABEL_BODY)
#undef Z80_LABEL_BODY
#undef Z80_NEXT
#undef Z80_DISPATCH
done:
    s.spill();
    return left_the_run;
}

} // namespace z80core
