// Konami custom CPU core.
//
// One live register file at module level; the CPU interface swaps it per CPU
// through get_context and set_context. Every opcode reaches its handler
// through four 256-entry tables indexed by the main opcode: main, and for the
// memory instructions the indexed, direct and extended forms that the
// post-byte decoder selects. The tables are built at compile time from one
// opcode list below; each family of instructions is one template over its
// register, operation and operand source.
#include "cpu/konami/konami.h"

#include "cpu/fetch_bounds.h"
#include "cpuintrf.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "memory.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

int konami_icount;
bool konami_whole_space_loop = true;
void (*konami_output_line_callback)(int value);

namespace {

typedef void (*konami_handler)();

// The core's state: the live register file, the effective address of the
// running instruction, where the op-code bases are read in place
// (fetch_bounds.h) and the ring of info texts; back to its start-up values
// by konami_reset_state.
struct KonamiState {
    KonamiRegisterFile r;
    UINT32 ea;
    FetchBounds fetch_run;
    UINT32 fetch_span4; // where all 4 bytes of an instruction lie inside the run
    bool fetch_whole;   // the run is the whole 16-bit space: every instruction lies inside
    bool fetch_edge;    // the running instruction may reach past the run
    char info_ring[16][48];
    unsigned info_index;
};
KonamiState ks;

constexpr UINT8 CC_E = KONAMI_CC_E, CC_F = KONAMI_CC_F, CC_H = KONAMI_CC_H, CC_I = KONAMI_CC_I,
                CC_N = KONAMI_CC_N, CC_Z = KONAMI_CC_Z, CC_V = KONAMI_CC_V, CC_C = KONAMI_CC_C;

// ---------------------------------------------------------------------------
// Bus access: op-code and operand bytes from the memory system's bases inside
// the fetch run of the bases loaded (fetch_bounds.h), through the bus outside
// it; data through its byte accessors, 16-bit data big-endian.
//
// An instruction is at most 4 bytes (op-code, post-byte, two more), and every
// handler fetches all its operand bytes before it reaches memory or a
// callback: when the op-code fetch finds all 4 inside the run, the operand
// fetches need no test. Otherwise fetch_edge is set for the instruction and
// each operand byte is tested.
//
// The run is kept in step with the bases: they move only in the op-code base
// update, in memory handlers and in callbacks, and the core takes the run up
// again after each (fetch_run_sync), and at the start of a slice.

// Where all 4 bytes of an instruction at PC lie inside the run: PC - lo
// below fetch_span4. Only under the 16-bit address mask, where a PC is its
// own masked address; under any other every byte is tested. A run over the
// whole space holds every instruction, its bytes wrapping round with PC.
inline void fetch_span_take()
{
    ks.fetch_span4 = mem_address_mask == 0xFFFF && ks.fetch_run.span > 3 ? ks.fetch_run.span - 3 : 0;
    ks.fetch_whole = mem_address_mask == 0xFFFF && ks.fetch_run.lo == 0 && ks.fetch_run.span == 0x10000;
}
__attribute__((noinline, cold)) void fetch_run_take()
{
    ks.fetch_run = fetch_bounds_a16d8(ks.r.pc & mem_address_mask);
    fetch_span_take();
}
inline void fetch_run_sync()
{
    if (mem_opcode_arg_base != ks.fetch_run.key) [[unlikely]] fetch_run_take();
}
// A byte outside the run (worked out again first when the bases moved).
__attribute__((noinline, cold)) UINT8 fetch_outside(UINT32 m, bool opcode)
{
    if (mem_opcode_arg_base != ks.fetch_run.key) {
        ks.fetch_run = fetch_bounds_a16d8(m);
        fetch_span_take();
    }
    if (m - ks.fetch_run.lo < ks.fetch_run.span) return (opcode ? mem_opcode_base : mem_opcode_arg_base)[m];
    UINT8 v = mem_read_byte_a16d8(m);
    fetch_run_sync();
    return v;
}
// Any byte, tested.
inline UINT8 fetch_at(UINT32 a, bool opcode)
{
    UINT32 m = a & mem_address_mask;
    if (mem_opcode_arg_base == ks.fetch_run.key && m - ks.fetch_run.lo < ks.fetch_run.span) [[likely]]
        return (opcode ? mem_opcode_base : mem_opcode_arg_base)[m];
    return fetch_outside(m, opcode);
}
inline UINT8 opcode_at(UINT32 a) { return fetch_at(a, true); }
// Whether the instruction at PC lies wholly inside the run (in step).
inline __attribute__((always_inline)) bool instruction_inside(UINT16 pc)
{
    return pc - ks.fetch_run.lo < ks.fetch_span4;
}
inline __attribute__((always_inline)) UINT32 arg8()
{
    UINT32 v = ks.fetch_edge ? fetch_at(ks.r.pc, false) : mem_opcode_arg_base[ks.r.pc];
    ks.r.pc++;
    return v;
}
// Both bytes in place with one test, PC wrapping at 16 bits between them.
inline __attribute__((always_inline)) UINT32 arg16()
{
    if (!ks.fetch_edge) [[likely]] {
        const UINT16 pc = ks.r.pc;
        const UINT32 v = ((UINT32)mem_opcode_arg_base[pc] << 8) | mem_opcode_arg_base[(UINT16)(pc + 1)];
        ks.r.pc = (UINT16)(pc + 2);
        return v;
    }
    UINT32 hi = arg8();
    return (hi << 8) | arg8();
}
// Data: memory the accessors serve in place first (their own first step),
// anything else through them, with the run taken up after the handler.
constexpr int page_shift = mem_level1_shift(16, 8);
__attribute__((noinline)) UINT32 rd_call(UINT32 a)
{
    UINT32 v = mem_read_byte_a16d8(a);
    fetch_run_sync();
    return v;
}
__attribute__((noinline)) void wr_call(UINT32 a, UINT32 v)
{
    mem_write_byte_a16d8(a, (UINT8)v);
    fetch_run_sync();
}
inline __attribute__((always_inline)) UINT32 rd(UINT32 a)
{
    UINT32 m = a & 0xFFFF & mem_address_mask;
    if (uintptr_t base = active_memory.memory_read_page[m >> page_shift]) [[likely]]
        return *reinterpret_cast<const UINT8 *>(base + m);
    return rd_call(a & 0xFFFF);
}
inline __attribute__((always_inline)) void wr(UINT32 a, UINT32 v)
{
    UINT32 m = a & 0xFFFF & mem_address_mask;
    if (uintptr_t base = active_memory.memory_write_page[m >> page_shift]) [[likely]] {
        *reinterpret_cast<UINT8 *>(base + m) = (UINT8)v;
        return;
    }
    wr_call(a & 0xFFFF, v);
}
inline __attribute__((always_inline)) UINT32 rd16(UINT32 a)
{
    UINT32 hi = rd(a);
    return (hi << 8) | rd(a + 1);
}
inline __attribute__((always_inline)) void wr16(UINT32 a, UINT32 v)
{
    wr(a, v >> 8);
    wr(a + 1, v);
}
// Pushes pre-decrement and store the low byte of a word first; pulls
// post-increment and take the high byte first.
inline void push8(UINT16 &sp, UINT32 v)
{
    sp--;
    wr(sp, v);
}
inline void push16(UINT16 &sp, UINT32 v)
{
    push8(sp, v);
    push8(sp, v >> 8);
}
inline UINT32 pull8(UINT16 &sp)
{
    UINT32 v = rd(sp);
    sp++;
    return v;
}
inline UINT32 pull16(UINT16 &sp)
{
    UINT32 hi = pull8(sp);
    return (hi << 8) | pull8(sp);
}
// After a jump: a new op-code base only when PC's 16-byte block maps
// elsewhere (the test of mem_change_pc_a16d8), and the run taken up after
// the update.
inline void reselect_opcode_base()
{
    constexpr int shift = mem_level1_shift(16, 8);
    if (active_memory.memory_read_table[(ks.r.pc & mem_address_mask) >> shift] !=
        active_memory.last_opcode_entry) [[unlikely]] {
        mem_set_opcode_base_a16d8(ks.r.pc);
        fetch_run_sync();
    }
}

// ---------------------------------------------------------------------------
// Registers by code. The 8-bit ones are the halves of D.

enum Reg { RA, RB, RD, RX, RY, RU, RS, RMEM8, RMEM16 };

template <int r> constexpr int width() { return r == RA || r == RB || r == RMEM8 ? 8 : 16; }

template <int r> inline UINT32 get()
{
    if constexpr (r == RA) return ks.r.d >> 8;
    else if constexpr (r == RB) return ks.r.d & 0xFF;
    else if constexpr (r == RD) return ks.r.d;
    else if constexpr (r == RX) return ks.r.x;
    else if constexpr (r == RY) return ks.r.y;
    else if constexpr (r == RU) return ks.r.u;
    else if constexpr (r == RS) return ks.r.s;
    else if constexpr (r == RMEM8) return rd(ks.ea);
    else return rd16(ks.ea);
}
template <int r> inline void put(UINT32 v)
{
    if constexpr (r == RA) ks.r.d = (UINT16)((ks.r.d & 0x00FF) | ((v & 0xFF) << 8));
    else if constexpr (r == RB) ks.r.d = (UINT16)((ks.r.d & 0xFF00) | (v & 0xFF));
    else if constexpr (r == RD) ks.r.d = (UINT16)v;
    else if constexpr (r == RX) ks.r.x = (UINT16)v;
    else if constexpr (r == RY) ks.r.y = (UINT16)v;
    else if constexpr (r == RU) ks.r.u = (UINT16)v;
    else if constexpr (r == RS) ks.r.s = (UINT16)v;
    else if constexpr (r == RMEM8) wr(ks.ea, v);
    else wr16(ks.ea, v);
}

// Operand sources: the immediate bytes after the opcode, or memory at the effective address.
enum Src { IMM, MEM };

template <int bits, int s> inline __attribute__((always_inline)) UINT32 operand()
{
    if constexpr (s == IMM) return bits == 8 ? arg8() : arg16();
    else return bits == 8 ? rd(ks.ea) : rd16(ks.ea);
}

// ---------------------------------------------------------------------------
// Flag rules. R is the result before it is cut to the width; bit `bits` of
// it is the carry (or borrow) and (R >> 1) brings that carry next to the sign
// for the overflow test.

inline void set_cc(UINT8 clear, UINT32 set) { ks.r.cc = (UINT8)((ks.r.cc & ~clear) | set); }

template <int bits> constexpr UINT32 msb() { return 1u << (bits - 1); }
template <int bits> constexpr UINT32 mask() { return (1u << bits) - 1; }

template <int bits> inline UINT32 nz(UINT32 r)
{
    return ((r & msb<bits>()) ? CC_N : 0) | ((r & mask<bits>()) ? 0 : CC_Z);
}
template <int bits> inline void flags_nz(UINT32 r) { set_cc(CC_N | CC_Z | CC_V, nz<bits>(r)); }
template <int bits> inline void flags_arith(UINT32 o, UINT32 m, UINT32 r)
{
    set_cc(CC_N | CC_Z | CC_V | CC_C, nz<bits>(r) | (((o ^ m ^ r ^ (r >> 1)) & msb<bits>()) ? CC_V : 0) |
                                          ((r >> bits) & 1));
}
inline void flags_half(UINT32 o, UINT32 m, UINT32 r) { set_cc(CC_H, ((o ^ m ^ r) & 0x10) << 1); }

// N, Z and V of the 8-bit INC and DEC, indexed by the result.
constexpr std::array<UINT8, 256> make_incdec_flags(bool inc)
{
    std::array<UINT8, 256> t{};
    for (int i = 0; i < 256; i++) {
        t[i] = (UINT8)((i == 0 ? CC_Z : 0) | (i & 0x80 ? CC_N : 0));
        if ((inc && i == 0x80) || (!inc && i == 0x7F)) t[i] |= CC_V;
    }
    return t;
}
constexpr std::array<UINT8, 256> inc_flags = make_incdec_flags(true);
constexpr std::array<UINT8, 256> dec_flags = make_incdec_flags(false);

// ---------------------------------------------------------------------------
// Interrupts.

inline void push_entire_state()
{
    push16(ks.r.s, ks.r.pc);
    push16(ks.r.s, ks.r.u);
    push16(ks.r.s, ks.r.y);
    push16(ks.r.s, ks.r.x);
    push8(ks.r.s, ks.r.dp >> 8);
    push8(ks.r.s, get<RB>());
    push8(ks.r.s, get<RA>());
    push8(ks.r.s, ks.r.cc);
}

inline void take_vector(UINT32 vector)
{
    ks.r.pc = (UINT16)rd16(vector);
    reselect_opcode_base();
}

inline void acknowledge(int line)
{
    if (ks.r.ack_callback) {
        ks.r.ack_callback(line);
        fetch_run_sync();
    }
}

// IRQ and NMI entry: E set, the entire state on S, 19 cycles.
inline void enter_with_entire_state(UINT8 mask_bits, UINT32 vector)
{
    ks.r.cc |= CC_E;
    push_entire_state();
    ks.r.pending_cycles += 19;
    ks.r.cc |= mask_bits;
    take_vector(vector);
}

// Takes at most one pending unmasked interrupt; FIRQ before IRQ.
void check_irq_lines()
{
    if (ks.r.line_state[KONAMI_FIRQ_LINE] && !(ks.r.cc & CC_F)) {
        ks.r.cc &= (UINT8)~CC_E;
        push16(ks.r.s, ks.r.pc);
        push8(ks.r.s, ks.r.cc);
        ks.r.pending_cycles += 10;
        ks.r.cc |= CC_F | CC_I;
        take_vector(0xFFF6);
        acknowledge(KONAMI_FIRQ_LINE);
    } else if (ks.r.line_state[KONAMI_IRQ_LINE] && !(ks.r.cc & CC_I)) {
        enter_with_entire_state(CC_I, 0xFFF8);
        acknowledge(KONAMI_IRQ_LINE);
    }
}

void set_nmi_line(int state)
{
    if ((UINT8)state == ks.r.nmi_line) return;
    ks.r.nmi_line = (UINT8)state;
    if (state && (ks.r.int_flags & KONAMI_NMI_ARMED)) enter_with_entire_state(CC_F | CC_I, 0xFFFC);
}

// ---------------------------------------------------------------------------
// The handlers. Declared here, the dispatch tables follow the opcode list.

void konami_illegal_opcode() { errorlog_printf("KONAMI: illegal opcode at %04x\n", ks.r.pc); }
void konami_postbyte_decode();

// Loads, arithmetic and logic on a register: register r, operation op,
// operand from s.
enum AluOp { LD, ADD, ADC, SUB, SBC, CMP, AND, OR, EOR, BIT };

template <int r, int op, int s> void alu()
{
    constexpr int bits = width<r>();
    UINT32 m = operand<bits, s>();
    if constexpr (op == LD) {
        put<r>(m);
        flags_nz<bits>(m);
        if constexpr (r == RS) ks.r.int_flags |= KONAMI_NMI_ARMED;
    } else if constexpr (op == AND || op == BIT || op == OR || op == EOR) {
        UINT32 o = get<r>();
        UINT32 res = op == OR ? o | m : op == EOR ? o ^ m : o & m;
        flags_nz<bits>(res);
        if constexpr (op != BIT) put<r>(res);
    } else {
        UINT32 o = get<r>(), c = ks.r.cc & CC_C;
        UINT32 res = op == ADD ? o + m : op == ADC ? o + m + c : op == SBC ? o - m - c : o - m;
        flags_arith<bits>(o, m, res);
        if constexpr (bits == 8 && (op == ADD || op == ADC)) flags_half(o, m, res);
        if constexpr (op != CMP) put<r>(res);
    }
}

template <int r> void store()
{
    UINT32 v = get<r>();
    if constexpr (width<r>() == 8) wr(ks.ea, v);
    else wr16(ks.ea, v);
    flags_nz<width<r>()>(v);
}

// Single-operand operations on A, B, D, a memory byte or a memory word.
// ROLD is the D-only rotation that does not pass through C.
enum UnOp { CLR, COM, NEG, INC, DEC, TST, LSR, ROR, ASR, ASL, ROL, ROLD };

template <int op, int bits> inline UINT32 unary_step(UINT32 o)
{
    UINT32 r;
    UINT32 c = ks.r.cc & CC_C;
    if constexpr (op == COM) {
        r = ~o & mask<bits>();
        set_cc(CC_N | CC_Z | CC_V | CC_C, nz<bits>(r) | CC_C);
    } else if constexpr (op == NEG) {
        r = 0u - o;
        flags_arith<bits>(0, o, r);
    } else if constexpr (op == INC || op == DEC) {
        r = op == INC ? o + 1 : o - 1;
        if constexpr (bits == 8)
            set_cc(CC_N | CC_Z | CC_V, (op == INC ? inc_flags : dec_flags)[r & 0xFF]);
        else
            set_cc(CC_N | CC_Z | CC_V,
                   nz<16>(r) | (((r ^ (r >> 1)) & 0x8000) ? CC_V : 0) | ((r >> 16) & 1));
    } else if constexpr (op == TST) {
        r = o;
        flags_nz<bits>(o);
    } else if constexpr (op == LSR || op == ROR || op == ASR) {
        r = o >> 1;
        if constexpr (op == ROR) r |= c << (bits - 1);
        if constexpr (op == ASR) r |= o & msb<bits>();
        set_cc(CC_N | CC_Z | CC_C, nz<bits>(r) | (o & 1));
    } else if constexpr (op == ASL || op == ROL) {
        r = (o << 1) | (op == ROL ? c : 0);
        flags_arith<bits>(o, o, r);
    } else {
        static_assert(op == ROLD);
        UINT32 top = (o >> 15) & 1;
        r = (o << 1) | top;
        set_cc(CC_N | CC_Z | CC_C, nz<16>(r) | top);
    }
    return r & mask<bits>();
}

template <int op, int t> void unary()
{
    constexpr int bits = width<t>();
    if constexpr (op == CLR) {
        set_cc(CC_N | CC_Z | CC_V | CC_C, CC_Z);
        put<t>(0);   // a memory CLR writes without reading
    } else {
        UINT32 r = unary_step<op, bits>(get<t>());
        if constexpr (op != TST) put<t>(r);
    }
}

// Shifts and rotations of D by a count; a count of 0 changes nothing.
template <int op, int s> void shift_d()
{
    for (UINT32 n = operand<8, s>(); n; n--) ks.r.d = (UINT16)unary_step<op, 16>(ks.r.d);
}

template <int r> void abs_op()
{
    constexpr int bits = width<r>();
    UINT32 o = get<r>();
    UINT32 res = (o & msb<bits>()) ? 0u - o : o;
    flags_arith<bits>(o, 0, res);
    put<r>(res);
}

// Address loads.
template <int r> void lea()
{
    put<r>(ks.ea);
    if constexpr (r == RX || r == RY) set_cc(CC_Z, ks.ea ? 0 : CC_Z);
    if constexpr (r == RS) ks.r.int_flags |= KONAMI_NMI_ARMED;
}

// Branches. Condition k of the 0x60 row (0 always, 1 HI, 2 CC, 3 NE, 4 VC,
// 5 PL, 6 GE, 7 GT); the 0x70 row is the negation.
template <int k, bool negate> inline bool condition()
{
    UINT32 cc = ks.r.cc;
    bool n = cc & CC_N, z = cc & CC_Z, v = cc & CC_V, c = cc & CC_C;
    bool t;
    if constexpr (k == 0) t = true;
    else if constexpr (k == 1) t = !c && !z;
    else if constexpr (k == 2) t = !c;
    else if constexpr (k == 3) t = !z;
    else if constexpr (k == 4) t = !v;
    else if constexpr (k == 5) t = !n;
    else if constexpr (k == 6) t = n == v;
    else t = n == v && !z;
    return t != negate;
}

inline void jump(UINT32 target)
{
    ks.r.pc = (UINT16)target;
    reselect_opcode_base();
}

// A branch to itself is an idle loop: it ends the time slice.
inline void end_slice() { if (konami_icount > 0) konami_icount = 0; }

template <int k, bool negate> void branch()
{
    UINT32 offset = arg8();
    if (!condition<k, negate>()) return;
    if (k == 0 && offset == 0xFE) end_slice();
    jump(ks.r.pc + (UINT32)(INT32)(INT8)offset);
}

template <int k, bool negate> void long_branch()
{
    UINT32 offset = arg16();
    if (!condition<k, negate>()) return;
    if constexpr (k != 0) konami_icount -= 1;
    else if (offset == 0xFFFD) end_slice();
    jump(ks.r.pc + offset);
}

template <int bits> void call_relative()
{
    UINT32 offset = bits == 8 ? (UINT32)(INT32)(INT8)arg8() : arg16();
    push16(ks.r.s, ks.r.pc);
    jump(ks.r.pc + offset);
}

void jmp() { jump(ks.ea); }
void jsr()
{
    push16(ks.r.s, ks.r.pc);
    jump(ks.ea);
}
void rts() { jump(pull16(ks.r.s)); }
void rti()
{
    ks.r.cc = (UINT8)pull8(ks.r.s);
    if (ks.r.cc & CC_E) {
        konami_icount -= 9;
        put<RA>(pull8(ks.r.s));
        put<RB>(pull8(ks.r.s));
        ks.r.dp = (UINT16)(pull8(ks.r.s) << 8);
        ks.r.x = (UINT16)pull16(ks.r.s);
        ks.r.y = (UINT16)pull16(ks.r.s);
        ks.r.u = (UINT16)pull16(ks.r.s);
    }
    jump(pull16(ks.r.s));
    check_irq_lines();
}

// Stack instructions: S true for PSHS and PULS (the other stack is U).
template <bool S> inline UINT16 &stack_reg() { return S ? ks.r.s : ks.r.u; }
template <bool S> inline UINT16 &other_stack() { return S ? ks.r.u : ks.r.s; }

template <bool S> void push_regs()
{
    UINT32 m = arg8();
    UINT16 &sp = stack_reg<S>();
    int cost = 0;
    if (m & 0x80) { push16(sp, ks.r.pc); cost += 2; }
    if (m & 0x40) { push16(sp, other_stack<S>()); cost += 2; }
    if (m & 0x20) { push16(sp, ks.r.y); cost += 2; }
    if (m & 0x10) { push16(sp, ks.r.x); cost += 2; }
    if (m & 0x08) { push8(sp, ks.r.dp >> 8); cost += 1; }
    if (m & 0x04) { push8(sp, get<RB>()); cost += 1; }
    if (m & 0x02) { push8(sp, get<RA>()); cost += 1; }
    if (m & 0x01) { push8(sp, ks.r.cc); cost += 1; }
    konami_icount -= cost;
}

template <bool S> void pull_regs()
{
    UINT32 m = arg8();
    UINT16 &sp = stack_reg<S>();
    int cost = 0;
    if (m & 0x01) { ks.r.cc = (UINT8)pull8(sp); cost += 1; }
    if (m & 0x02) { put<RA>(pull8(sp)); cost += 1; }
    if (m & 0x04) { put<RB>(pull8(sp)); cost += 1; }
    if (m & 0x08) { ks.r.dp = (UINT16)(pull8(sp) << 8); cost += 1; }
    if (m & 0x10) { ks.r.x = (UINT16)pull16(sp); cost += 2; }
    if (m & 0x20) { ks.r.y = (UINT16)pull16(sp); cost += 2; }
    if (m & 0x40) { other_stack<S>() = (UINT16)pull16(sp); cost += 2; }
    if (m & 0x80) { jump(pull16(sp)); cost += 2; }
    konami_icount -= cost;
    if (m & 0x01) check_irq_lines();
}

// Condition codes and register transfers.
template <bool is_and> void cc_immediate()
{
    UINT32 m = arg8();
    ks.r.cc = (UINT8)(is_and ? ks.r.cc & m : ks.r.cc | m);
    check_irq_lines();
}

// EXG/TFR register codes: 0 A, 1 B, 2 X, 3 Y, 4 S, 5 U.
UINT32 transfer_read(UINT32 code)
{
    switch (code) {
    case 0: return get<RA>();
    case 1: return get<RB>();
    case 2: return ks.r.x;
    case 3: return ks.r.y;
    case 4: return ks.r.s;
    case 5: return ks.r.u;
    }
    errorlog_printf("Unknown TFR/EXG idx at PC:%04x\n", ks.r.pc);
    return 0x00FF;
}
void transfer_write(UINT32 code, UINT32 v)
{
    switch (code) {
    case 0: put<RA>(v); return;
    case 1: put<RB>(v); return;
    case 2: ks.r.x = (UINT16)v; return;
    case 3: ks.r.y = (UINT16)v; return;
    case 4: ks.r.s = (UINT16)v; return;
    case 5: ks.r.u = (UINT16)v; return;
    }
    errorlog_printf("Unknown TFR/EXG idx at PC:%04x\n", ks.r.pc);
}
void exg()
{
    UINT32 m = arg8();
    UINT32 hi = transfer_read(m >> 4), lo = transfer_read(m & 15);
    transfer_write(m >> 4, lo);
    transfer_write(m & 15, hi);
}
// The source is the low nibble, the destination the high nibble without bit 3.
void tfr()
{
    UINT32 m = arg8();
    transfer_write((m >> 4) & 7, transfer_read(m & 15));
}

void abx() { ks.r.x = (UINT16)(ks.r.x + get<RB>()); }
void sex()
{
    UINT32 b = get<RB>();
    ks.r.d = (UINT16)(b & 0x80 ? 0xFF00 | b : b);
    flags_nz<8>(b);
}
void nop() {}
void mul()
{
    ks.r.d = (UINT16)(get<RA>() * get<RB>());
    set_cc(CC_Z | CC_C, (ks.r.d ? 0 : CC_Z) | ((ks.r.d >> 7) & 1));
}
void daa()
{
    UINT32 a = get<RA>(), lsn = a & 0x0F, msn = a & 0xF0, corr = 0;
    if (lsn > 9 || (ks.r.cc & CC_H)) corr |= 0x06;
    if ((msn > 0x80 && lsn > 9) || msn > 0x90 || (ks.r.cc & CC_C)) corr |= 0x60;
    UINT32 sum = a + corr;
    put<RA>(sum);
    set_cc(CC_N | CC_Z | CC_V, nz<8>(sum) | ((sum >> 8) & 1));
}
void mulxy()
{
    UINT32 p = (UINT32)ks.r.x * ks.r.y;
    ks.r.x = (UINT16)(p >> 16);
    ks.r.y = (UINT16)p;
    set_cc(CC_Z | CC_C, (p ? 0 : CC_Z) | ((p >> 15) & 1));
}
// Division by zero gives quotient and remainder 0.
void divxb()
{
    UINT32 b = get<RB>(), q = 0, rem = 0;
    if (b) {
        q = ks.r.x / b;
        rem = ks.r.x % b;
    }
    ks.r.x = (UINT16)q;
    put<RB>(rem);
    set_cc(CC_Z | CC_C, (q ? 0 : CC_Z) | ((q >> 7) & 1));
}

// Block operations with U as the count; block_step moves one byte (one word
// for FILLD) and counts U down, block_loop repeats it until U is 0.
enum BlockOp { COPY, FILL8, FILL16 };
template <int op> inline void block_step()
{
    if constexpr (op == COPY) {
        wr(ks.r.x, rd(ks.r.y));
        ks.r.y++;
        ks.r.x++;
    } else if constexpr (op == FILL8) {
        wr(ks.r.x, get<RA>());
        ks.r.x++;
    } else {
        wr(ks.r.x, get<RA>());
        wr(ks.r.x + 1, get<RB>());
        ks.r.x = (UINT16)(ks.r.x + 2);
    }
    ks.r.u--;
}
template <int op, int cost> void block_loop()
{
    while (ks.r.u) {
        block_step<op>();
        konami_icount -= cost;
    }
}
void copy1() { block_step<COPY>(); }

void dbnzb()
{
    UINT32 offset = arg8();
    UINT32 b = (get<RB>() - 1) & 0xFF;
    put<RB>(b);
    set_cc(CC_N | CC_Z | CC_V, dec_flags[b]);
    if (b) jump(ks.r.pc + (UINT32)(INT32)(INT8)offset);
}
void dbnzx()
{
    UINT32 offset = arg8();
    ks.r.x--;
    set_cc(CC_N | CC_Z | CC_V, nz<16>(ks.r.x));
    if (ks.r.x) jump(ks.r.pc + (UINT32)(INT32)(INT8)offset);
}

template <int s> void outl()
{
    UINT32 v = operand<8, s>();
    if (konami_output_line_callback) {
        konami_output_line_callback((int)v);
        fetch_run_sync();
    }
}

// The direct and extended forms of a memory instruction fetch their address
// and then do the indexed form's work.
template <konami_handler H> void direct_form()
{
    ks.ea = ks.r.dp | arg8();
    H();
}
template <konami_handler H> void extended_form()
{
    ks.ea = arg16();
    H();
}

// ---------------------------------------------------------------------------
// The opcode map. Undefined opcodes run konami_illegal_opcode and cost 1.

struct OpcodeTables {
    konami_handler main[256], indexed[256], direct[256], extended[256];
    UINT8 cycles[256];
};

constexpr void op_plain(OpcodeTables &t, int op, int cycles, konami_handler h)
{
    t.main[op] = h;
    t.cycles[op] = (UINT8)cycles;
}
// A memory instruction: all three post-byte forms, or the indexed one only.
template <konami_handler H, bool indexed_only = false>
constexpr void op_memory(OpcodeTables &t, int op, int cycles)
{
    t.main[op] = konami_postbyte_decode;
    t.indexed[op] = H;
    if (!indexed_only) {
        t.direct[op] = direct_form<H>;
        t.extended[op] = extended_form<H>;
    }
    t.cycles[op] = (UINT8)cycles;
}

// The four 8-bit ALU rows: immediate A, immediate B, memory A, memory B.
template <int op> constexpr void op_alu8_row(OpcodeTables &t, int first, int cycles)
{
    op_plain(t, first, cycles, alu<RA, op, IMM>);
    op_plain(t, first + 1, cycles, alu<RB, op, IMM>);
    op_memory<alu<RA, op, MEM>>(t, first + 2, cycles);
    op_memory<alu<RB, op, MEM>>(t, first + 3, cycles);
}
// A 16-bit register operation: immediate form, then memory form.
template <int r, int op> constexpr void op_alu16_pair(OpcodeTables &t, int first, int cycles)
{
    op_plain(t, first, cycles, alu<r, op, IMM>);
    op_memory<alu<r, op, MEM>>(t, first + 1, cycles);
}
// A single-operand operation on A, B and a memory byte.
template <int op> constexpr void op_unary8_row(OpcodeTables &t, int first)
{
    op_plain(t, first, 2, unary<op, RA>);
    op_plain(t, first + 1, 2, unary<op, RB>);
    op_memory<unary<op, RMEM8>>(t, first + 2, 2);
}
// A 16-bit single-operand operation on D and a memory word.
template <int op> constexpr void op_unary16_pair(OpcodeTables &t, int first)
{
    op_plain(t, first, 3, unary<op, RD>);
    op_memory<unary<op, RMEM16>>(t, first + 1, 3);
}
template <int op> constexpr void op_shift_d_pair(OpcodeTables &t, int first)
{
    op_plain(t, first, 3, shift_d<op, IMM>);
    op_memory<shift_d<op, MEM>>(t, first + 1, 3);
}
// Short and long branches of condition k in row 0x60 (negate false) or 0x70.
template <int k, bool negate> constexpr void op_branches(OpcodeTables &t)
{
    int row = negate ? 0x70 : 0x60;
    op_plain(t, row + k, 3, branch<k, negate>);
    op_plain(t, row + 8 + k, 5, long_branch<k, negate>);
}
template <bool negate, int... k>
constexpr void op_branch_row(OpcodeTables &t, std::integer_sequence<int, k...>)
{
    (op_branches<k, negate>(t), ...);
}

constexpr OpcodeTables make_opcode_tables()
{
    OpcodeTables t{};
    for (int i = 0; i < 256; i++) {
        t.main[i] = t.indexed[i] = t.direct[i] = t.extended[i] = konami_illegal_opcode;
        t.cycles[i] = 1;
    }
    op_memory<lea<RX>, true>(t, 0x08, 4);
    op_memory<lea<RY>, true>(t, 0x09, 4);
    op_memory<lea<RU>, true>(t, 0x0A, 4);
    op_memory<lea<RS>, true>(t, 0x0B, 4);
    op_plain(t, 0x0C, 5, push_regs<true>);
    op_plain(t, 0x0D, 5, push_regs<false>);
    op_plain(t, 0x0E, 5, pull_regs<true>);
    op_plain(t, 0x0F, 5, pull_regs<false>);

    op_alu8_row<LD>(t, 0x10, 2);
    op_alu8_row<ADD>(t, 0x14, 2);
    op_alu8_row<ADC>(t, 0x18, 2);
    op_alu8_row<SUB>(t, 0x1C, 2);
    op_alu8_row<SBC>(t, 0x20, 2);
    op_alu8_row<AND>(t, 0x24, 2);
    op_alu8_row<BIT>(t, 0x28, 2);
    op_alu8_row<EOR>(t, 0x2C, 2);
    op_alu8_row<OR>(t, 0x30, 2);
    op_alu8_row<CMP>(t, 0x34, 2);
    op_plain(t, 0x38, 2, outl<IMM>);
    op_memory<outl<MEM>>(t, 0x39, 2);
    op_memory<store<RA>>(t, 0x3A, 2);
    op_memory<store<RB>>(t, 0x3B, 2);
    op_plain(t, 0x3C, 3, cc_immediate<true>);
    op_plain(t, 0x3D, 3, cc_immediate<false>);
    op_plain(t, 0x3E, 7, exg);
    op_plain(t, 0x3F, 6, tfr);

    op_alu16_pair<RD, LD>(t, 0x40, 3);
    op_alu16_pair<RX, LD>(t, 0x42, 3);
    op_alu16_pair<RY, LD>(t, 0x44, 3);
    op_alu16_pair<RU, LD>(t, 0x46, 3);
    op_alu16_pair<RS, LD>(t, 0x48, 3);
    op_alu16_pair<RD, CMP>(t, 0x4A, 4);
    op_alu16_pair<RX, CMP>(t, 0x4C, 3);
    op_alu16_pair<RY, CMP>(t, 0x4E, 4);
    op_alu16_pair<RU, CMP>(t, 0x50, 4);
    op_alu16_pair<RS, CMP>(t, 0x52, 4);
    op_alu16_pair<RD, ADD>(t, 0x54, 4);
    op_alu16_pair<RD, SUB>(t, 0x56, 4);
    op_memory<store<RD>>(t, 0x58, 3);
    op_memory<store<RX>>(t, 0x59, 3);
    op_memory<store<RY>>(t, 0x5A, 3);
    op_memory<store<RU>>(t, 0x5B, 3);
    op_memory<store<RS>>(t, 0x5C, 3);

    op_branch_row<false>(t, std::make_integer_sequence<int, 8>());
    op_branch_row<true>(t, std::make_integer_sequence<int, 8>());

    op_unary8_row<CLR>(t, 0x80);
    op_unary8_row<COM>(t, 0x83);
    op_unary8_row<NEG>(t, 0x86);
    op_unary8_row<INC>(t, 0x89);
    op_unary8_row<DEC>(t, 0x8C);
    op_plain(t, 0x8F, 5, rts);
    op_unary8_row<TST>(t, 0x90);
    op_unary8_row<LSR>(t, 0x93);
    op_unary8_row<ROR>(t, 0x96);
    op_unary8_row<ASR>(t, 0x99);
    op_unary8_row<ASL>(t, 0x9C);
    op_plain(t, 0x9F, 6, rti);
    op_unary8_row<ROL>(t, 0xA0);
    op_memory<unary<LSR, RMEM16>>(t, 0xA3, 4);
    op_memory<unary<ROR, RMEM16>>(t, 0xA4, 4);
    op_memory<unary<ASR, RMEM16>>(t, 0xA5, 4);
    op_memory<unary<ASL, RMEM16>>(t, 0xA6, 4);
    op_memory<unary<ROL, RMEM16>>(t, 0xA7, 4);
    op_memory<jmp>(t, 0xA8, 2);
    op_memory<jsr>(t, 0xA9, 2);
    op_plain(t, 0xAA, 2, call_relative<8>);
    op_plain(t, 0xAB, 2, call_relative<16>);
    op_plain(t, 0xAC, 3, dbnzb);
    op_plain(t, 0xAD, 3, dbnzx);
    op_plain(t, 0xAE, 2, nop);

    op_plain(t, 0xB0, 3, abx);
    op_plain(t, 0xB1, 2, daa);
    op_plain(t, 0xB2, 2, sex);
    op_plain(t, 0xB3, 11, mul);
    op_plain(t, 0xB4, 22, mulxy);
    op_plain(t, 0xB5, 11, divxb);
    op_plain(t, 0xB6, 2, block_loop<COPY, 2>);
    op_plain(t, 0xB7, 4, copy1);
    op_shift_d_pair<LSR>(t, 0xB8);
    op_shift_d_pair<ROR>(t, 0xBA);
    op_shift_d_pair<ASR>(t, 0xBC);
    op_shift_d_pair<ASL>(t, 0xBE);

    op_shift_d_pair<ROLD>(t, 0xC0);
    op_unary16_pair<CLR>(t, 0xC2);
    op_unary16_pair<NEG>(t, 0xC4);
    op_unary16_pair<INC>(t, 0xC6);
    op_unary16_pair<DEC>(t, 0xC8);
    op_unary16_pair<TST>(t, 0xCA);
    op_plain(t, 0xCC, 2, abs_op<RA>);
    op_plain(t, 0xCD, 2, abs_op<RB>);
    op_plain(t, 0xCE, 3, abs_op<RD>);
    op_plain(t, 0xCF, 2, block_loop<FILL8, 2>);
    op_plain(t, 0xD0, 2, block_loop<FILL16, 3>);
    return t;
}

constexpr OpcodeTables opcodes = make_opcode_tables();

// ---------------------------------------------------------------------------
// The post-byte decoder. The high nibble picks the register (or an absolute
// form), the low nibble the mode; one table entry per post-byte.

enum PostbyteKind : UINT8 {
    PB_INVALID, PB_POST_INC1, PB_POST_INC2, PB_PRE_DEC1, PB_PRE_DEC2, PB_OFFSET8, PB_OFFSET16,
    PB_NO_OFFSET, PB_ACC_A, PB_ACC_B, PB_ACC_D, PB_EXTENDED, PB_DIRECT, PB_ABS16, PB_DIRECT_PTR
};

struct PostbyteMode {
    UINT8 kind;
    UINT8 reg;       // 0 X, 1 Y, 2 U, 3 S, 4 PC
    UINT8 indirect;  // the effective address is the word at the computed address
    UINT8 cycles;
};

constexpr std::array<PostbyteMode, 256> make_postbyte_table()
{
    std::array<PostbyteMode, 256> t{};
    constexpr UINT8 reg_group[5] = {0x2, 0x3, 0x5, 0x6, 0x7};
    constexpr UINT8 acc_group[5] = {0xA, 0xB, 0xD, 0xE, 0xF};
    constexpr UINT8 reg_kinds[7] = {PB_POST_INC1, PB_POST_INC2, PB_PRE_DEC1, PB_PRE_DEC2,
                                    PB_OFFSET8, PB_OFFSET16, PB_NO_OFFSET};
    constexpr UINT8 reg_cycles[7] = {2, 3, 2, 3, 2, 4, 0};
    constexpr UINT8 reg_indirect_cycles[7] = {5, 6, 5, 6, 4, 7, 3};
    for (UINT8 r = 0; r < 5; r++) {
        for (int m = 0; m < 7; m++) {
            t[reg_group[r] << 4 | m] = {reg_kinds[m], r, 0, reg_cycles[m]};
            t[reg_group[r] << 4 | (m + 8)] = {reg_kinds[m], r, 1, reg_indirect_cycles[m]};
        }
        int g = acc_group[r] << 4;
        t[g | 0x0] = {PB_ACC_A, r, 0, 1};
        t[g | 0x1] = {PB_ACC_B, r, 0, 1};
        t[g | 0x7] = {PB_ACC_D, r, 0, 4};
        t[g | 0x8] = {PB_ACC_A, r, 1, 4};
        t[g | 0x9] = {PB_ACC_B, r, 1, 4};
        t[g | 0xF] = {PB_ACC_D, r, 1, 7};
    }
    t[0x07] = {PB_EXTENDED, 0, 0, 2};
    t[0x0F] = {PB_ABS16, 0, 1, 4};
    t[0xC4] = {PB_DIRECT, 0, 0, 1};
    t[0xCC] = {PB_DIRECT_PTR, 0, 1, 4};
    return t;
}

constexpr std::array<PostbyteMode, 256> postbytes = make_postbyte_table();

inline UINT16 &index_reg(int code)
{
    switch (code) {
    case 0: return ks.r.x;
    case 1: return ks.r.y;
    case 2: return ks.r.u;
    case 3: return ks.r.s;
    default: return ks.r.pc;
    }
}

void konami_postbyte_decode()
{
    const PostbyteMode mode = postbytes[arg8()];
    switch (mode.kind) {
    case PB_EXTENDED:
        ks.ea = 0;
        opcodes.extended[ks.r.opcode]();
        konami_icount -= mode.cycles;
        return;
    case PB_DIRECT:
        ks.ea = 0;
        opcodes.direct[ks.r.opcode]();
        konami_icount -= mode.cycles;
        return;
    case PB_INVALID:
        errorlog_printf("KONAMI: Unknown/Invalid postbyte at PC = %04x\n", (UINT16)(ks.r.pc - 1));
        ks.ea = 0;
        opcodes.indexed[ks.r.opcode]();
        return;
    }
    // For the PC group, the register is PC just after the post-byte: a
    // PC-relative offset counts from its own first byte.
    UINT16 &r = index_reg(mode.reg);
    UINT32 base = r;
    switch (mode.kind) {
    case PB_POST_INC1: ks.ea = base; r = (UINT16)(r + 1); break;
    case PB_POST_INC2: ks.ea = base; r = (UINT16)(r + 2); break;
    case PB_PRE_DEC1: r = (UINT16)(r - 1); ks.ea = r; break;
    case PB_PRE_DEC2: r = (UINT16)(r - 2); ks.ea = r; break;
    case PB_OFFSET8: ks.ea = base + (UINT32)(INT32)(INT8)arg8(); break;
    case PB_OFFSET16: ks.ea = base + arg16(); break;
    case PB_NO_OFFSET: ks.ea = base; break;
    case PB_ACC_A: ks.ea = base + (UINT32)(INT32)(INT8)get<RA>(); break;
    case PB_ACC_B: ks.ea = base + (UINT32)(INT32)(INT8)get<RB>(); break;
    case PB_ACC_D: ks.ea = base + ks.r.d; break;
    case PB_ABS16: ks.ea = arg16(); break;
    case PB_DIRECT_PTR: ks.ea = ks.r.dp | arg8(); break;
    }
    ks.ea &= 0xFFFF;
    if (mode.indirect) ks.ea = rd16(ks.ea);
    konami_icount -= mode.cycles;
    opcodes.indexed[ks.r.opcode]();
}

// ---------------------------------------------------------------------------
// Info texts.

const UINT8 reg_layout[] = {KONAMI_PC, KONAMI_S, KONAMI_CC, KONAMI_A, KONAMI_B, KONAMI_X, 255,
                            KONAMI_Y, KONAMI_U, KONAMI_DP, KONAMI_NMI_STATE, KONAMI_IRQ_STATE,
                            KONAMI_FIRQ_STATE, 0};
const UINT8 win_layout[] = {27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1};

} // namespace

// ---------------------------------------------------------------------------
// The CPU type record's operations.

UINT8 konami_base_cycles(UINT8 opcode) { return opcodes.cycles[opcode]; }

void konami_cpu_init()
{
    ks.fetch_run = {};
    ks.fetch_span4 = 0;
    ks.fetch_whole = false;
}

// The exported cycle counter and output-line callback start over with it.
static void konami_reset_state()
{
    ks = {};
    konami_icount = 0;
    konami_output_line_callback = nullptr;
    konami_whole_space_loop = true;
}
MODULE_RESET(konami_reset_state);

void konami_cpu_reset(void *param)
{
    (void)param;
    ks.fetch_run = {};   // a new machine: its blocks may lie where the last one's did
    ks.fetch_span4 = 0;
    ks.fetch_whole = false;
    ks.r.int_flags = 0;
    ks.r.nmi_line = 0;
    ks.r.line_state[KONAMI_IRQ_LINE] = 0;
    ks.r.dp = 0;
    ks.r.cc |= CC_I | CC_F;
    take_vector(0xFFFE);
}

void konami_cpu_exit() { konami_output_line_callback = nullptr; }

int konami_cpu_execute(int cycles)
{
    konami_icount = cycles - ks.r.pending_cycles;
    ks.r.pending_cycles = 0;
    fetch_run_sync();
    const bool whole_form = konami_whole_space_loop;
    do {
        // On a whole run no instruction is tested, until a call out leaves
        // the bases on another run.
        if (whole_form && ks.fetch_whole) {
            do {
                ks.r.prev_pc = ks.r.pc;
                ks.r.opcode = mem_opcode_base[ks.r.pc];
                ks.r.pc++;
                opcodes.main[ks.r.opcode]();
                konami_icount -= opcodes.cycles[ks.r.opcode];
            } while (konami_icount > 0 && ks.fetch_whole);
            if (konami_icount <= 0) break;
        }
        ks.r.prev_pc = ks.r.pc;
        if (instruction_inside(ks.r.pc)) [[likely]] {
            ks.r.opcode = mem_opcode_base[ks.r.pc];
            ks.r.pc++;
            opcodes.main[ks.r.opcode]();
        } else {
            ks.fetch_edge = true;
            ks.r.opcode = opcode_at(ks.r.pc);
            ks.r.pc++;
            opcodes.main[ks.r.opcode]();
            ks.fetch_edge = false;
        }
        konami_icount -= opcodes.cycles[ks.r.opcode];
    } while (konami_icount > 0);
    konami_icount -= ks.r.pending_cycles;
    ks.r.pending_cycles = 0;
    return cycles - konami_icount;
}

int konami_cpu_get_context(void *buffer)
{
    if (buffer) std::memcpy(buffer, &ks.r, sizeof ks.r);
    return (int)sizeof ks.r;
}

void konami_cpu_set_context(void *buffer)
{
    if (buffer) std::memcpy(&ks.r, buffer, sizeof ks.r);
    ks.fetch_run = {};   // another CPU's bases may be loaded
    ks.fetch_span4 = 0;
    ks.fetch_whole = false;
    if (!mem_read_lookup) return;   // no memory system yet
    reselect_opcode_base();
    check_irq_lines();
}

UINT32 konami_cpu_get_reg(int id)
{
    switch (id) {
    case KONAMI_PC: case REG_PC: return ks.r.pc;
    case KONAMI_S: case REG_SP: return ks.r.s;
    case KONAMI_CC: return ks.r.cc;
    case KONAMI_A: return get<RA>();
    case KONAMI_B: return get<RB>();
    case KONAMI_U: return ks.r.u;
    case KONAMI_X: return ks.r.x;
    case KONAMI_Y: return ks.r.y;
    case KONAMI_DP: return ks.r.dp >> 8;
    case KONAMI_NMI_STATE: return ks.r.nmi_line;
    case KONAMI_IRQ_STATE: return ks.r.line_state[KONAMI_IRQ_LINE];
    case KONAMI_FIRQ_STATE: return ks.r.line_state[KONAMI_FIRQ_LINE];
    case REG_PREVIOUSPC: return ks.r.prev_pc;
    }
    if (id <= REG_SP_CONTENTS) {
        INT64 a = ks.r.s + 2 * ((INT64)REG_SP_CONTENTS - id);
        return a > 0xFFFE ? 0 : rd16((UINT32)a);
    }
    return 0;
}

void konami_cpu_set_reg(int id, UINT32 value)
{
    switch (id) {
    case KONAMI_PC: case REG_PC: jump(value); return;
    case KONAMI_S: case REG_SP: ks.r.s = (UINT16)value; return;
    case KONAMI_CC: ks.r.cc = (UINT8)value; check_irq_lines(); return;
    case KONAMI_A: put<RA>(value); return;
    case KONAMI_B: put<RB>(value); return;
    case KONAMI_U: ks.r.u = (UINT16)value; return;
    case KONAMI_X: ks.r.x = (UINT16)value; return;
    case KONAMI_Y: ks.r.y = (UINT16)value; return;
    case KONAMI_DP: ks.r.dp = (UINT16)((value & 0xFF) << 8); return;
    case KONAMI_NMI_STATE: ks.r.nmi_line = (UINT8)value; return;
    case KONAMI_IRQ_STATE: ks.r.line_state[KONAMI_IRQ_LINE] = (UINT8)value; return;
    case KONAMI_FIRQ_STATE: ks.r.line_state[KONAMI_FIRQ_LINE] = (UINT8)value; return;
    }
    if (id <= REG_SP_CONTENTS) {
        INT64 a = ks.r.s + 2 * ((INT64)REG_SP_CONTENTS - id);
        if (a <= 0xFFFE) wr16((UINT32)a, value);
    }
}

void konami_cpu_set_irq_line(int line, int state)
{
    if (line == IRQ_LINE_NMI) {
        set_nmi_line(state);
        return;
    }
    if (line != KONAMI_IRQ_LINE && line != KONAMI_FIRQ_LINE) return;
    ks.r.line_state[line] = (UINT8)state;
    if (state) check_irq_lines();
}

void konami_cpu_set_irq_ack_callback(int (*callback)(int line)) { ks.r.ack_callback = callback; }

const char *konami_cpu_info(void *context, int which)
{
    const KonamiRegisterFile *r = context ? static_cast<const KonamiRegisterFile *>(context) : &ks.r;
    ks.info_index = (ks.info_index + 1) % 16;
    char *buf = ks.info_ring[ks.info_index];
    buf[0] = 0;
    const size_t n = sizeof ks.info_ring[0];
    switch (which) {
    case KONAMI_PC: std::snprintf(buf, n, "PC:%04X", r->pc); break;
    case KONAMI_S: std::snprintf(buf, n, "S:%04X", r->s); break;
    case KONAMI_CC: std::snprintf(buf, n, "CC:%02X", r->cc); break;
    case KONAMI_A: std::snprintf(buf, n, "A:%02X", r->d >> 8); break;
    case KONAMI_B: std::snprintf(buf, n, "B:%02X", r->d & 0xFF); break;
    case KONAMI_U: std::snprintf(buf, n, "U:%04X", r->u); break;
    case KONAMI_X: std::snprintf(buf, n, "X:%04X", r->x); break;
    case KONAMI_Y: std::snprintf(buf, n, "Y:%04X", r->y); break;
    case KONAMI_DP: std::snprintf(buf, n, "DP:%02X", r->dp >> 8); break;
    case KONAMI_NMI_STATE: std::snprintf(buf, n, "NMI:%X", r->nmi_line); break;
    case KONAMI_IRQ_STATE: std::snprintf(buf, n, "IRQ:%X", r->line_state[KONAMI_IRQ_LINE]); break;
    case KONAMI_FIRQ_STATE: std::snprintf(buf, n, "FIRQ:%X", r->line_state[KONAMI_FIRQ_LINE]); break;
    case CPU_INFO_FLAGS: {
        static const char letters[] = "EFHINZVC";
        for (int i = 0; i < 8; i++) buf[i] = (r->cc & (0x80 >> i)) ? letters[i] : '.';
        buf[8] = 0;
        break;
    }
    case CPU_INFO_NAME: return "KONAMI";
    case CPU_INFO_FAMILY: return "KONAMI 5000x";
    case CPU_INFO_VERSION: return "1.0";
    case CPU_INFO_FILE: return "src/cpu/konami/konami";
    case CPU_INFO_CREDITS: return "Konami custom CPU core of the ZYLA emulator";
    case CPU_INFO_REG_LAYOUT: return reinterpret_cast<const char *>(reg_layout);
    case CPU_INFO_WIN_LAYOUT: return reinterpret_cast<const char *>(win_layout);
    }
    return buf;
}

int konami_cpu_dasm(char *buffer, UINT32 pc)
{
    std::snprintf(buffer, 8, "$%02X", opcode_at(pc));
    return 1;
}

const CpuTypeRecord konami_cpu_type = {
    .id = CPU_TYPE_KONAMI,
    .init = konami_cpu_init,
    .reset = konami_cpu_reset,
    .exit = konami_cpu_exit,
    .execute = konami_cpu_execute,
    .burn_cycles = nullptr,          // none
    .get_context = konami_cpu_get_context,
    .set_context = konami_cpu_set_context,
    .get_cycle_table = nullptr,      // no cycle tables
    .set_cycle_tbl = nullptr,
    .get_reg = konami_cpu_get_reg,
    .set_reg = konami_cpu_set_reg,
    .set_irq_line = konami_cpu_set_irq_line,
    .set_irq_ack_callback = konami_cpu_set_irq_ack_callback,
    .info = konami_cpu_info,
    .dasm = konami_cpu_dasm,
    .irq_line_count = 2,
    .default_irq_vector = 0,
    .icount = &konami_icount,
    .clock_scale = 1.0,
    .databus_width = 8,
    .memory_read = mem_read_byte_a16d8,
    .memory_write = mem_write_byte_a16d8,
    .onchip_read = nullptr,          // no on-chip memory
    .onchip_write = nullptr,
    .pc_byte_offset = 0,
    .set_op_base = mem_set_opcode_base_a16d8,
    .address_shift = 0,
    .address_bits = 16,
    .endianess = 1,                  // big-endian
    .align_unit = 1,
    .max_inst_len = 4,
};
