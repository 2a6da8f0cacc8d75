// Z80 core: the execute loop, in two forms compiled in units of their own:
// on a fetch run over the whole 64 KB space (z80_loop_whole.cpp) every
// instruction lies inside the run and no bound is tested; on any other run
// (z80_loop_bounded.cpp) each instruction is tested against the run's bound
// first, and one that may reach past it runs through the register file
// (edge_instruction). z80_cpu_execute picks the form at the start of the
// slice; the whole form hands the rest of the slice to the bounded one when
// a call out leaves the bases on another run.
//
// The dispatch: one label per opcode holding its body inline, each ending
// in its own fetch and jump, so the host predicts every opcode's successor
// from the opcode that ran. The sanitizer builds (Z80_LOOP_CALLS) are slow
// to compile that function (256 labels, each jumping to any of them): they
// take the same steps in a plain loop that calls each opcode's body, the
// same template, through a table.
#pragma once

#include "cpu/z80/z80_core.h"

namespace z80core {

// Unprefixed opcodes whose body calls nothing out (call_out) on the loop's
// record: register and immediate operands only, so the bases cannot move
// and the whole form need not look at the run after them. Every other one
// (memory and port operands, jumps, calls and returns, the prefixes, EI,
// HALT) may move them.
constexpr bool keeps_the_bases(int op)
{
    const int x = op >> 6, y = (op >> 3) & 7, z = op & 7;
    if (x == 1) return op != 0x76 && y != 6 && z != 6;        // LD r,r'
    if (x == 2) return z != 6;                                // ALU A,r
    if (x == 0)                                               // NOP, EX AF,AF', LD rr,nn, ADD HL,rr,
        return (z == 0 && y < 2) || z == 1 || z == 3 || z == 7 ||  // INC/DEC rr, the A rotates, DAA,
               ((z == 4 || z == 5 || z == 6) && y != 6);      // CPL, SCF, CCF, INC/DEC r, LD r,n
    return z == 6 || op == 0xD9 || op == 0xEB || op == 0xF3 || op == 0xF9;  // ALU A,n, EXX, EX DE,HL, DI, LD SP,HL
}

#if defined(Z80_LOOP_CALLS)

template <int OP, bool Whole> void loop_body(Live<Whole> &s) { op_body<0, OP>(s); }

template <bool Whole, int... N>
constexpr std::array<void (*)(Live<Whole> &), 256> loop_bodies(std::integer_sequence<int, N...>)
{
    return {{&loop_body<N, Whole>...}};
}

template <bool Whole> bool loop_run()
{
    static constexpr std::array<void (*)(Live<Whole> &), 256> bodies = loop_bodies<Whole>(all_opcodes);
    Live<Whole> s;
    s.fill();
    for (;;) {
        s.prev() = s.pc();
        s.r()++;
        bool edge = false;
        if constexpr (!Whole) edge = s.pc() >= s.run_end();
        int op = -1;
        if (edge) [[unlikely]] {
            call_out(s, edge_instruction);
        } else {
            op = fetch_opcode(s);
            s.left() -= s.cc_op()[op];
            bodies[op](s);
        }
        if (s.left() <= 0) break;
        if (Whole && !keeps_the_bases(op) && !zf.whole) [[unlikely]] {
            s.spill();
            return true;
        }
    }
    s.spill();
    return false;
}

#else

#define Z80_OPS16(X, h) \
    X(h, 0) X(h, 1) X(h, 2) X(h, 3) X(h, 4) X(h, 5) X(h, 6) X(h, 7) \
    X(h, 8) X(h, 9) X(h, A) X(h, B) X(h, C) X(h, D) X(h, E) X(h, F)
#define Z80_OPS256(X) \
    Z80_OPS16(X, 0) Z80_OPS16(X, 1) Z80_OPS16(X, 2) Z80_OPS16(X, 3) \
    Z80_OPS16(X, 4) Z80_OPS16(X, 5) Z80_OPS16(X, 6) Z80_OPS16(X, 7) \
    Z80_OPS16(X, 8) Z80_OPS16(X, 9) Z80_OPS16(X, A) Z80_OPS16(X, B) \
    Z80_OPS16(X, C) Z80_OPS16(X, D) Z80_OPS16(X, E) Z80_OPS16(X, F)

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
#define Z80_NEXT(op) \
    do { \
        if (s.left() <= 0) goto done; \
        if constexpr (Whole && !keeps_the_bases(op)) \
            if (!zf.whole) [[unlikely]] \
                goto leave; \
        Z80_DISPATCH(); \
    } while (0)
    Z80_DISPATCH();
edge: __attribute__((unused));   // the bounded form's
    call_out(s, edge_instruction);
    Z80_NEXT(-1);
leave: __attribute__((unused));  // the whole form's
    left_the_run = true;
    goto done;
#define Z80_LABEL_BODY(h, l) \
    op_##h##l: \
    op_body<0, 0x##h##l>(s); \
    Z80_NEXT(0x##h##l);
    Z80_OPS256(Z80_LABEL_BODY)
#undef Z80_LABEL_BODY
#undef Z80_NEXT
#undef Z80_DISPATCH
#undef Z80_OPS256
#undef Z80_OPS16
done:
    s.spill();
    return left_the_run;
}

#endif

} // namespace z80core
