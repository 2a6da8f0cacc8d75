// Zilog Z80 CPU core.
//
// One live register file at module level; the CPU interface swaps it per CPU
// through get_context and set_context. The unprefixed opcodes run inline in
// the execute loop's 256-way switch; the same bodies also fill op_handlers.
// Every opcode body is one instantiation of a template over its opcode byte
// (and, for the DD/FD forms, the index register), so each family of opcodes
// is written once and nothing decodes opcode fields at run time.
#include "cpu/z80/z80.h"

#include "cpu/fetch_bounds.h"
#include "cpuintrf.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "memory.h"
#include "memory_opbase.h"
#include "state.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <utility>

#if defined(__GNUC__)
#define Z80_INLINE inline __attribute__((always_inline))
#define Z80_COLD __attribute__((noinline, cold))
#else
#define Z80_INLINE inline
#define Z80_COLD
#endif

// The byte views of Z80Pair put the low byte first.
static_assert(std::endian::native == std::endian::little,
              "the Z80 register pairs need a little-endian host");

int z80_cycles_left;

namespace {

typedef void (*z80_handler)();

Z80RegisterFile Z;
UINT32 effective_address;
int ei_follow_on;

// Where the op-code and operand bases are read in place (fetch_bounds.h),
// for the operand base it was worked out for; pair_span is where both bytes
// of a 16-bit operand are inside (span - 1, 0 for an empty run). The
// execute loop runs an instruction on its register copies only on a run
// from address 0 (the region, or bases a hook placed), where PC cannot drop
// below the run and one bound serves: an instruction at a PC below
// live_end lies wholly inside the run. Code on a bank's run goes through
// Global.
struct Z80FetchRun {
    FetchBounds run;
    UINT32 pair_span;
    UINT32 live_end;
};
Z80FetchRun zf;
void z80_fetch_run_reset() { zf = {}; }
MODULE_RESET(z80_fetch_run_reset);

// Works the run out again for the bases now loaded (a: the PC they serve).
Z80_COLD void fetch_run_take(UINT32 a)
{
    zf.run = fetch_bounds_a16d8(a);
    zf.pair_span = zf.run.span ? zf.run.span - 1 : 0;
    zf.live_end = zf.run.lo == 0 && zf.run.span > 3 ? zf.run.span - 3 : 0;
}
Z80_INLINE void fetch_run_sync(UINT32 a)
{
    if (mem_opcode_arg_base != zf.run.key) [[unlikely]] fetch_run_take(a);
}
// n bytes from masked address m on lie inside the run [lo, lo + span).
Z80_INLINE bool fetch_run_holds(UINT32 lo, UINT32 span, UINT32 m, UINT32 n)
{
    UINT32 d = m - lo;
    return d < span && span - d >= n;
}
// A byte outside the run: what the bus gives there (after the bases have
// moved, possibly inside the new run).
Z80_COLD UINT8 fetch_outside(UINT32 m, bool opcode)
{
    fetch_run_sync(m);
    if (m - zf.run.lo < zf.run.span) return (opcode ? mem_opcode_base : mem_opcode_arg_base)[m];
    return mem_read_byte_a16d8(m);
}

// Register views of the live file.
#define ZPC Z.PC.w.l
#define ZSP Z.SP.w.l
#define ZAF Z.AF.w.l
#define ZBC Z.BC.w.l
#define ZDE Z.DE.w.l
#define ZHL Z.HL.w.l
#define ZA Z.AF.b.h
#define ZF Z.AF.b.l
#define ZB Z.BC.b.h
#define ZC Z.BC.b.l

constexpr UINT8 FS = Z80_FLAG_S, FZ = Z80_FLAG_Z, F5 = Z80_FLAG_5, FH = Z80_FLAG_H,
                F3 = Z80_FLAG_3, FPV = Z80_FLAG_PV, FN = Z80_FLAG_N, FC = Z80_FLAG_C;

// ---------------------------------------------------------------------------
// Cycle tables.

// Zilog's counts; conditional branches hold their not-taken time, the four
// prefixes 0 (their dispatchers charge the second table).
constexpr UINT8 cycles_op[256] = {
     4,10, 7, 6, 4, 4, 7, 4,  4,11, 7, 6, 4, 4, 7, 4,
     8,10, 7, 6, 4, 4, 7, 4, 12,11, 7, 6, 4, 4, 7, 4,
     7,10,16, 6, 4, 4, 7, 4,  7,11,16, 6, 4, 4, 7, 4,
     7,10,13, 6,11,11,10, 4,  7,11,13, 6, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     7, 7, 7, 7, 7, 7, 4, 7,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     5,10,10,10,10,11, 7,11,  5,10,10, 0,10,17, 7,11,
     5,10,10,11,10,11, 7,11,  5, 4,10,11,10, 0, 7,11,
     5,10,10,19,10,11, 7,11,  5, 4,10, 4,10, 0, 7,11,
     5,10,10, 4,10,11, 7,11,  5, 6,10, 4,10, 0, 7,11,
};

// A 256-entry table built by a rule over the opcode byte.
template <typename Rule>
constexpr std::array<UINT8, 256> cycle_table(Rule rule)
{
    std::array<UINT8, 256> t{};
    for (int op = 0; op < 256; op++)
        t[op] = rule(op);
    return t;
}

// Whole CB instruction: 8 on a register, 12 for BIT n,(HL), 15 otherwise.
constexpr auto cycles_cb = cycle_table([](int op) -> UINT8 {
    if ((op & 7) != 6) return 8;
    return (op & 0xC0) == 0x40 ? 12 : 15;
});

// Whole ED instruction; RETN/RETI 8, every undefined opcode 8.
constexpr auto cycles_ed = cycle_table([](int op) -> UINT8 {
    if (op >= 0x40 && op < 0x80) {
        switch (op & 7) {
        case 0: case 1: return 12;                 // IN r,(C) / OUT (C),r
        case 2: return 15;                         // SBC/ADC HL,rr
        case 3: return 20;                         // LD (nn),rr / LD rr,(nn)
        case 7: return op == 0x67 || op == 0x6F ? 18 : op < 0x60 ? 9 : 8;
        default: return 8;                         // NEG, RETN/RETI, IM
        }
    }
    if (op >= 0xA0 && (op & 0x04) == 0 && op < 0xC0) return 16;  // block forms
    return 8;
});

// Opcodes that have an index form after DD or FD.
constexpr bool has_index_form(int op)
{
    switch (op) {
    case 0x09: case 0x19: case 0x29: case 0x39: case 0x21: case 0x22: case 0x2A:
    case 0x23: case 0x2B: case 0x24: case 0x25: case 0x26: case 0x2C: case 0x2D:
    case 0x2E: case 0x34: case 0x35: case 0x36: case 0xCB: case 0xE1: case 0xE3:
    case 0xE5: case 0xE9: case 0xF9:
        return true;
    }
    if (op >= 0x40 && op < 0x80 && op != 0x76) {
        int y = (op >> 3) & 7, z = op & 7;
        if (y == 6 || z == 6) return true;           // (XY+d) forms
        return y == 4 || y == 5 || z == 4 || z == 5; // forms on XYh / XYl
    }
    if (op >= 0x80 && op < 0xC0) {
        int z = op & 7;
        return z == 4 || z == 5 || z == 6;
    }
    return false;
}

// Whole DD/FD instruction; 4 for the opcodes without an index form.
constexpr auto cycles_xy = cycle_table([](int op) -> UINT8 {
    if (!has_index_form(op)) return 4;
    switch (op) {
    case 0xCB: return 0;
    case 0xE9: return 8;
    case 0x23: case 0x2B: case 0xF9: return 10;
    case 0x21: case 0xE1: return 14;
    case 0x09: case 0x19: case 0x29: case 0x39: case 0xE5: return 15;
    case 0x36: return 19;
    case 0x22: case 0x2A: return 20;
    case 0x34: case 0x35: case 0xE3: return 23;
    }
    if (op >= 0x40 && op < 0xC0 && ((op & 7) == 6 || (op >= 0x70 && op < 0x78))) return 19;
    return 9;  // the undocumented forms on XYh / XYl
});

// Whole DD CB d op / FD CB d op instruction.
constexpr auto cycles_xycb =
    cycle_table([](int op) -> UINT8 { return (op & 0xC0) == 0x40 ? 20 : 23; });

// What a taken branch, a repeating block instruction or an interrupt adds.
constexpr auto cycles_extra = cycle_table([](int op) -> UINT8 {
    if (op == 0x10 || op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38) return 5;
    if ((op & 0xC7) == 0xC0) return 6;   // RET cc
    if ((op & 0xC7) == 0xC4) return 7;   // CALL cc
    if ((op & 0xC7) == 0xC7) return 2;   // RST, interrupt acceptance only
    if ((op & 0xF4) == 0xB0) return 5;   // LDIR CPIR INIR OTIR LDDR CPDR INDR OTDR
    return 0;
});

const UINT8 *const builtin_tables[6] = {
    cycles_op, cycles_cb.data(), cycles_ed.data(), cycles_xy.data(), cycles_xycb.data(),
    cycles_extra.data(),
};
const UINT8 *cycle_tables[6] = {
    builtin_tables[0], builtin_tables[1], builtin_tables[2],
    builtin_tables[3], builtin_tables[4], builtin_tables[5],
};

#define CC_OP cycle_tables[Z80_TABLE_OP]
#define CC_EX cycle_tables[Z80_TABLE_EX]

// ---------------------------------------------------------------------------
// Flag tables (built by init) and the DAA table.

UINT8 flags_sz[256], flags_sz_bit[256], flags_szp[256], flags_inc[256], flags_dec[256];
UINT16 daa_table[2048];

void build_flag_tables()
{
    for (int v = 0; v < 256; v++) {
        int sz = (v & 0x80) | (v == 0 ? FZ : 0) | (v & (F5 | F3));
        int ones = __builtin_popcount(v);
        flags_sz[v] = sz;
        flags_sz_bit[v] = v == 0 ? (FZ | FPV) : (v & (FS | F5 | F3));
        flags_szp[v] = sz | ((ones & 1) ? 0 : FPV);
        flags_inc[v] = sz | (v == 0x80 ? FPV : 0) | ((v & 0x0F) == 0 ? FH : 0);
        flags_dec[v] = sz | FN | (v == 0x7F ? FPV : 0) | ((v & 0x0F) == 0x0F ? FH : 0);
    }
    // DAA: entry A + 256 C + 512 H + 1024 N gives A' << 8 | F'.
    for (int i = 0; i < (int)std::size(daa_table); i++) {
        int a = i & 0xFF, c = (i >> 8) & 1, h = (i >> 9) & 1, n = (i >> 10) & 1;
        int corr = 0, c2 = c;
        if (h || (a & 0x0F) > 9) corr += 0x06;
        if (c || a > 0x99) { corr += 0x60; c2 = 1; }
        int a2 = (n ? a - corr : a + corr) & 0xFF;
        int h2 = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
        daa_table[i] = (UINT16)((a2 << 8) | flags_szp[a2] | (n ? FN : 0) | (h2 ? FH : 0) | c2);
    }
}

// Parity helpers of the block input and output instructions.
constexpr UINT8 blockio_inc_table[16] = {0,0,1,0, 0,1,0,1, 1,0,1,1, 0,1,1,0};
constexpr UINT8 blockio_dec_table[16] = {0,1,0,0, 1,0,0,1, 0,0,1,0, 0,1,0,1};
// Indexed by B after its decrement, 16 values of B per row.
constexpr UINT8 blockio_b_table[256] = {
    0,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
    0,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,1,0,0,1,0,1,1,0,0,1,1,0,1,0,0,
    1,0,1,1,0,1,0,0,1,1,0,0,1,0,1,1,
};

// ---------------------------------------------------------------------------
// Where the hot state lives. PC, the cycle counter, R, the previous PC and
// the main pairs (AF, BC, DE, HL, SP) are the state nearly every instruction
// touches, and the op-code bases, the address mask, the memory tables, the
// RAM base, the level-1 byte the op-code base was chosen for and the cycle
// table are read by nearly every one: the execute loop keeps copies of them
// in a Live record of its own (registers of the host, out of reach of the
// stores into emulated memory). It stores the registers back, and takes
// everything up again, around every call that may look at or change them
// (memory and port handlers, the prefix tables, interrupt entry); all else
// runs on the register file and the memory system's copies through Global.
struct Global {
    static constexpr bool live = false;
    Z80_INLINE UINT16 &pc() { return Z.PC.w.l; }
    Z80_INLINE int &left() { return z80_cycles_left; }
    Z80_INLINE UINT8 &r() { return Z.R; }
    Z80_INLINE UINT32 &prev() { return Z.prev_pc; }
    Z80_INLINE const UINT8 *op_base() const { return mem_opcode_base; }
    Z80_INLINE const UINT8 *arg_base() const { return mem_opcode_arg_base; }
    Z80_INLINE UINT32 mask() const { return mem_address_mask; }
    Z80_INLINE const UINT8 *read_table() const { return active_memory.memory_read_table; }
    Z80_INLINE const UINT8 *write_table() const { return active_memory.memory_write_table; }
    Z80_INLINE UINT8 *ram() const { return active_memory.bank_base[MH_RAM]; }
    Z80_INLINE const UINT8 *cc_op() const { return cycle_tables[Z80_TABLE_OP]; }
    Z80_INLINE UINT32 opcode_entry() const { return mem_opcode_entry; }
    // The fetch run, in step with the bases: they move only inside calls
    // out (call_out), after which fill takes the run up again; the entries
    // from outside (dasm, the idle slice) bring it in step first.
    Z80_INLINE UINT32 run_lo() const { return zf.run.lo; }
    Z80_INLINE UINT32 run_span() const { return zf.run.span; }
    Z80_INLINE UINT32 run_pair_span() const { return zf.pair_span; }
    // The main pairs by number: 0 BC, 1 DE, 2 HL, 3 SP, 4 AF.
    template <int P> static Z80_INLINE Z80Pair &pair()
    {
        if constexpr (P == 0) return Z.BC;
        else if constexpr (P == 1) return Z.DE;
        else if constexpr (P == 2) return Z.HL;
        else if constexpr (P == 3) return Z.SP;
        else return Z.AF;
    }
    template <int P> Z80_INLINE UINT16 &w() { return pair<P>().w.l; }
    template <int P> Z80_INLINE UINT32 hi() { return pair<P>().b.h; }
    template <int P> Z80_INLINE UINT32 lo() { return pair<P>().b.l; }
    template <int P> Z80_INLINE void set_hi(UINT32 v) { pair<P>().b.h = (UINT8)v; }
    template <int P> Z80_INLINE void set_lo(UINT32 v) { pair<P>().b.l = (UINT8)v; }
    Z80_INLINE void spill() {}
    Z80_INLINE void fill() { fetch_run_sync(Z.PC.w.l & mem_address_mask); }
};
struct Live {
    static constexpr bool live = true;
    UINT16 pc_;
    int left_;
    UINT8 r_;
    UINT32 prev_;
    const UINT8 *op_base_, *arg_base_, *read_table_, *write_table_, *cc_op_;
    UINT8 *ram_;
    UINT32 mask_, opcode_entry_;
    UINT32 run_end_;
    UINT16 bc_, de_, hl_, sp_, af_;
    Z80_INLINE UINT16 &pc() { return pc_; }
    Z80_INLINE int &left() { return left_; }
    Z80_INLINE UINT8 &r() { return r_; }
    Z80_INLINE UINT32 &prev() { return prev_; }
    Z80_INLINE const UINT8 *op_base() const { return op_base_; }
    Z80_INLINE const UINT8 *arg_base() const { return arg_base_; }
    Z80_INLINE UINT32 mask() const { return mask_; }
    Z80_INLINE const UINT8 *read_table() const { return read_table_; }
    Z80_INLINE const UINT8 *write_table() const { return write_table_; }
    Z80_INLINE UINT8 *ram() const { return ram_; }
    Z80_INLINE const UINT8 *cc_op() const { return cc_op_; }
    Z80_INLINE UINT32 opcode_entry() const { return opcode_entry_; }
    Z80_INLINE UINT32 run_lo() const { return zf.run.lo; }
    Z80_INLINE UINT32 run_span() const { return zf.run.span; }
    // Below it, an instruction at PC lies wholly inside the run (zf).
    Z80_INLINE UINT32 run_end() const { return run_end_; }
    template <int P> Z80_INLINE UINT16 &w()
    {
        if constexpr (P == 0) return bc_;
        else if constexpr (P == 1) return de_;
        else if constexpr (P == 2) return hl_;
        else if constexpr (P == 3) return sp_;
        else return af_;
    }
    template <int P> Z80_INLINE UINT32 hi() { return (UINT32)w<P>() >> 8; }
    template <int P> Z80_INLINE UINT32 lo() { return w<P>() & 0xFFu; }
    template <int P> Z80_INLINE void set_hi(UINT32 v)
    {
        w<P>() = (UINT16)((w<P>() & 0xFFu) | ((v & 0xFFu) << 8));
    }
    template <int P> Z80_INLINE void set_lo(UINT32 v)
    {
        w<P>() = (UINT16)((w<P>() & 0xFF00u) | (v & 0xFFu));
    }
    Z80_INLINE void spill()
    {
        Z.BC.w.l = bc_;
        Z.DE.w.l = de_;
        Z.HL.w.l = hl_;
        Z.SP.w.l = sp_;
        Z.AF.w.l = af_;
        Z.PC.w.l = pc_;
        z80_cycles_left = left_;
        Z.R = r_;
        Z.prev_pc = prev_;
    }
    Z80_INLINE void fill()
    {
        pc_ = Z.PC.w.l;
        left_ = z80_cycles_left;
        r_ = Z.R;
        prev_ = Z.prev_pc;
        bc_ = Z.BC.w.l;
        de_ = Z.DE.w.l;
        hl_ = Z.HL.w.l;
        sp_ = Z.SP.w.l;
        af_ = Z.AF.w.l;
        op_base_ = mem_opcode_base;
        arg_base_ = mem_opcode_arg_base;
        mask_ = mem_address_mask;
        opcode_entry_ = mem_opcode_entry;
        read_table_ = active_memory.memory_read_table;
        write_table_ = active_memory.memory_write_table;
        ram_ = active_memory.bank_base[MH_RAM];
        cc_op_ = cycle_tables[Z80_TABLE_OP];
        fetch_run_sync(pc_ & mask_);
        run_end_ = zf.live_end;
    }
};
Global G;

// Runs a call with the state stored back, and takes up what it changed.
template <class S, class Fn> Z80_INLINE auto call_out(S &s, Fn fn)
{
    s.spill();
    if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        s.fill();
    } else {
        auto v = fn();
        s.fill();
        return v;
    }
}

// ---------------------------------------------------------------------------
// Bus access: op-code and operand bytes straight from the memory system's
// bases inside the fetch run, through the bus outside it; data and ports
// through its accessors (RAM inline).
//
// The execute loop runs an instruction on the Live record only when all of
// its bytes (at most 4, prefixes included) lie inside the run: its fetches
// need no test (and come before anything the instruction calls out to), and
// no mask, as the run lies below the address mask. Any other instruction
// runs on Global, whose fetches test each byte.

template <class S> Z80_INLINE bool run_holds(UINT32 m, UINT32 n, S &s)
{
    return fetch_run_holds(s.run_lo(), s.run_span(), m, n);
}
template <class S> Z80_INLINE UINT8 opcode_at(UINT32 a, S &s)
{
    if constexpr (S::live) return s.op_base()[a & 0xFFFF];
    UINT32 m = a & s.mask();
    if (m - s.run_lo() < s.run_span()) [[likely]]
        return s.op_base()[m];
    return call_out(s, [m] { return fetch_outside(m, true); });
}
template <class S> Z80_INLINE UINT8 operand_at(UINT32 a, S &s)
{
    if constexpr (S::live) return s.arg_base()[a & 0xFFFF];
    UINT32 m = a & s.mask();
    if (m - s.run_lo() < s.run_span()) [[likely]]
        return s.arg_base()[m];
    return call_out(s, [m] { return fetch_outside(m, false); });
}
Z80_INLINE UINT8 opcode_at(UINT32 a) { return opcode_at(a, G); }
template <class S = Global> Z80_INLINE UINT8 fetch_opcode(S &s = G)
{
    UINT8 op = opcode_at(s.pc(), s);
    s.pc()++;
    return op;
}
template <class S = Global> Z80_INLINE UINT8 arg(S &s = G)
{
    UINT8 v = operand_at(s.pc(), s);
    s.pc()++;
    return v;
}
// Two operand bytes: one host load when both lie inside the fetch run
// (which ends at the address mask, 2^n - 1 with n <= 16, at the latest: the
// second byte does not wrap round it).
template <class S = Global> Z80_INLINE UINT32 arg16(S &s = G)
{
    UINT32 m;
    bool inside;
    if constexpr (S::live) {
        m = s.pc();
        inside = true;
    } else {
        m = s.pc() & s.mask();
        inside = m - s.run_lo() < s.run_pair_span();
    }
    if (inside) [[likely]] {
        UINT16 v;
        std::memcpy(&v, s.arg_base() + m, sizeof v);
        s.pc() += 2;
        return v;
    }
    UINT32 lo = arg(s);
    return lo | ((UINT32)arg(s) << 8);
}
// Data bytes: RAM (the level-1 byte, tested first, or a subtable's byte)
// in place, everything else through the accessor.
template <class S = Global> Z80_INLINE UINT8 rd(UINT32 address, S &s = G)
{
    UINT32 a = address & s.mask();
    constexpr int l2 = 16 - mem_level1_bits(16);
    UINT32 code = s.read_table()[a >> l2];
    if (code == MH_RAM) [[likely]]
        return s.ram()[a];
    if (code >= MH_SUBTABLE && mem_a16d8_code(s.read_table(), a) == MH_RAM)
        return s.ram()[a];
    return call_out(s, [address] { return mem_read_byte_a16d8(address); });
}
template <class S = Global> Z80_INLINE void wr(UINT32 address, UINT32 v, S &s = G)
{
    UINT32 a = address & s.mask();
    constexpr int l2 = 16 - mem_level1_bits(16);
    UINT32 code = s.write_table()[a >> l2];
    if (code == MH_RAM) [[likely]]
        s.ram()[a] = (UINT8)v;
    else if (code >= MH_SUBTABLE && mem_a16d8_code(s.write_table(), a) == MH_RAM)
        s.ram()[a] = (UINT8)v;
    else
        call_out(s, [address, v] { mem_write_byte_a16d8(address, (UINT8)v); });
}
// Words: when both bytes fall in one 16-byte block of RAM, one table look-up
// serves both; otherwise byte by byte, low byte first.
// (The address mask is 2^n - 1 with n <= 16: below it, the next address is
// the next byte.)
template <class S = Global> Z80_INLINE UINT32 rd16(UINT32 a, S &s = G)
{
    constexpr int l2 = 16 - mem_level1_bits(16);
    UINT32 m = a & 0xFFFF & s.mask();
    if ((m & ((1u << l2) - 1)) != (1u << l2) - 1 && m != s.mask() &&
        s.read_table()[m >> l2] == MH_RAM) [[likely]] {
        const UINT8 *p = s.ram() + m;
        return p[0] | ((UINT32)p[1] << 8);
    }
    UINT32 lo = rd(a, s);
    return lo | ((UINT32)rd((a + 1) & 0xFFFF, s) << 8);
}
template <class S = Global> Z80_INLINE void wr16(UINT32 a, UINT32 v, S &s = G)
{
    constexpr int l2 = 16 - mem_level1_bits(16);
    UINT32 m = a & 0xFFFF & s.mask();
    if ((m & ((1u << l2) - 1)) != (1u << l2) - 1 && m != s.mask() &&
        s.write_table()[m >> l2] == MH_RAM) [[likely]] {
        UINT8 *p = s.ram() + m;
        p[0] = (UINT8)v;
        p[1] = (UINT8)(v >> 8);
        return;
    }
    wr(a, v & 0xFF, s);
    wr((a + 1) & 0xFFFF, (v >> 8) & 0xFF, s);
}
template <class S = Global> Z80_INLINE UINT8 in(UINT32 port, S &s = G)
{
    return call_out(s, [port] { return port_read_byte_a16d8(port); });
}
template <class S = Global> Z80_INLINE void out(UINT32 port, UINT32 v, S &s = G)
{
    call_out(s, [port, v] { port_write_byte_a16d8(port, (UINT8)v); });
}
template <class S = Global> Z80_INLINE void push(UINT32 v, S &s = G)
{
    UINT16 &sp = s.template w<3>();
    sp -= 2;
    wr16(sp, v, s);
}
template <class S = Global> Z80_INLINE UINT32 pop(S &s = G)
{
    UINT16 &sp = s.template w<3>();
    UINT32 v = rd16(sp, s);
    sp += 2;
    return v;
}
// After a jump: a new op-code base only when PC's 16-byte block maps
// elsewhere.
template <class S = Global> Z80_INLINE void recheck_opcode_base(S &s = G)
{
    constexpr int shift = mem_level1_shift(16, 8);
    if (s.read_table()[(s.pc() & s.mask()) >> shift] != s.opcode_entry())
        call_out(s, [] { mem_set_opcode_base_a16d8(Z.PC.w.l); });
}

// ---------------------------------------------------------------------------
// Operand selection. X picks what stands for HL: 0 HL, 1 IX, 2 IY.

template <int X> Z80_INLINE Z80Pair &xy()
{
    if constexpr (X == 0) return Z.HL;
    else if constexpr (X == 1) return Z.IX;
    else return Z.IY;
}
// 8-bit register by its encoding (0 B, 1 C, 2 D, 3 E, 4 H, 5 L, 7 A).
template <int r, int X> Z80_INLINE UINT8 &r8()
{
    static_assert(r != 6, "(HL) is not a register");
    if constexpr (r == 0) return Z.BC.b.h;
    else if constexpr (r == 1) return Z.BC.b.l;
    else if constexpr (r == 2) return Z.DE.b.h;
    else if constexpr (r == 3) return Z.DE.b.l;
    else if constexpr (r == 4) return xy<X>().b.h;
    else if constexpr (r == 5) return xy<X>().b.l;
    else return Z.AF.b.h;
}
// Register pair by its encoding: 0 BC, 1 DE, 2 HL, 3 SP (AF for PUSH and POP).
template <int p, int X, bool AF = false> Z80_INLINE Z80Pair &rp()
{
    if constexpr (p == 0) return Z.BC;
    else if constexpr (p == 1) return Z.DE;
    else if constexpr (p == 2) return xy<X>();
    else if constexpr (AF) return Z.AF;
    else return Z.SP;
}
// The same through the hot-state record: A and F, the 16-bit value of what
// stands for HL, a pair by encoding, and an 8-bit register read and written.
template <class S> Z80_INLINE UINT32 get_a(S &s) { return s.template hi<4>(); }
template <class S> Z80_INLINE UINT32 get_f(S &s) { return s.template lo<4>(); }
template <class S> Z80_INLINE void set_a(S &s, UINT32 v) { s.template set_hi<4>(v); }
template <class S> Z80_INLINE void set_f(S &s, UINT32 v) { s.template set_lo<4>(v); }
template <int X, class S> Z80_INLINE UINT16 &xyw(S &s)
{
    if constexpr (X == 0) return s.template w<2>();
    else return xy<X>().w.l;
}
template <int p, int X, bool AF = false, class S> Z80_INLINE UINT16 &rp16(S &s)
{
    if constexpr (p == 2) return xyw<X>(s);
    else if constexpr (p == 3 && AF) return s.template w<4>();
    else return s.template w<p>();
}
template <int r, int X, class S> Z80_INLINE UINT32 get8(S &s)
{
    static_assert(r != 6, "(HL) is not a register");
    if constexpr (r == 0) return s.template hi<0>();
    else if constexpr (r == 1) return s.template lo<0>();
    else if constexpr (r == 2) return s.template hi<1>();
    else if constexpr (r == 3) return s.template lo<1>();
    else if constexpr (r == 4) { if constexpr (X == 0) return s.template hi<2>(); else return xy<X>().b.h; }
    else if constexpr (r == 5) { if constexpr (X == 0) return s.template lo<2>(); else return xy<X>().b.l; }
    else return s.template hi<4>();
}
template <int r, int X, class S> Z80_INLINE void set8(S &s, UINT32 v)
{
    static_assert(r != 6, "(HL) is not a register");
    if constexpr (r == 0) s.template set_hi<0>(v);
    else if constexpr (r == 1) s.template set_lo<0>(v);
    else if constexpr (r == 2) s.template set_hi<1>(v);
    else if constexpr (r == 3) s.template set_lo<1>(v);
    else if constexpr (r == 4) { if constexpr (X == 0) s.template set_hi<2>(v); else xy<X>().b.h = (UINT8)v; }
    else if constexpr (r == 5) { if constexpr (X == 0) s.template set_lo<2>(v); else xy<X>().b.l = (UINT8)v; }
    else s.template set_hi<4>(v);
}
// The address of the (HL) operand: HL itself, or XY + d with d read now.
template <int X, class S = Global> Z80_INLINE UINT32 hl_address(S &s = G)
{
    if constexpr (X == 0) {
        return s.template w<2>();
    } else {
        UINT32 a = (xy<X>().w.l + (INT8)arg(s)) & 0xFFFF;
        effective_address = a;
        return a;
    }
}
// Conditions by their encoding: NZ Z NC C PO PE P M.
template <int cc, class S = Global> Z80_INLINE bool cond(S &s = G)
{
    constexpr UINT8 mask[4] = {FZ, FC, FPV, FS};
    bool set = (get_f(s) & mask[cc >> 1]) != 0;
    return (cc & 1) ? set : !set;
}

// ---------------------------------------------------------------------------
// Shared operations.

// ADD ADC SUB SBC AND XOR OR CP by their encoding.
template <int y, class S = Global> Z80_INLINE void alu(UINT32 v, S &s = G)
{
    UINT32 a = get_a(s);
    if constexpr (y == 0 || y == 1) {
        UINT32 r = a + v + (y == 1 ? (get_f(s) & FC) : 0);
        set_f(s, flags_sz[r & 0xFF] | ((a ^ v ^ r) & FH) | (((a ^ r) & (v ^ r) & 0x80) >> 5) |
                     ((r >> 8) & FC));
        set_a(s, r);
    } else if constexpr (y == 2 || y == 3 || y == 7) {
        UINT32 r = a - v - (y == 3 ? (get_f(s) & FC) : 0);
        UINT8 sz = y == 7 ? (UINT8)((flags_sz[r & 0xFF] & ~(F5 | F3)) | (v & (F5 | F3)))
                          : flags_sz[r & 0xFF];
        set_f(s, sz | ((a ^ v ^ r) & FH) | (((a ^ v) & (a ^ r) & 0x80) >> 5) | FN |
                     ((r >> 8) & FC));
        if constexpr (y != 7) set_a(s, r);
    } else {
        UINT32 r = y == 4 ? (a & v) : y == 5 ? (a ^ v) : (a | v);
        r &= 0xFF;
        set_a(s, r);
        set_f(s, flags_szp[r] | (y == 4 ? FH : 0));
    }
}

template <class S = Global> Z80_INLINE UINT8 inc8(UINT8 v, S &s = G)
{
    UINT8 r = (UINT8)(v + 1);
    set_f(s, (get_f(s) & FC) | flags_inc[r]);
    return r;
}
template <class S = Global> Z80_INLINE UINT8 dec8(UINT8 v, S &s = G)
{
    UINT8 r = (UINT8)(v - 1);
    set_f(s, (get_f(s) & FC) | flags_dec[r]);
    return r;
}

// ADD HL,rr (and ADD IX/IY,rr): S, Z, PV kept.
template <int X, class S = Global> Z80_INLINE void add16(UINT32 v, S &s = G)
{
    UINT16 &d = xyw<X>(s);
    UINT32 a = d, r = a + v;
    set_f(s, (get_f(s) & (FS | FZ | FPV)) | (((a ^ v ^ r) >> 8) & FH) | ((r >> 16) & FC) |
                 ((r >> 8) & (F5 | F3)));
    d = (UINT16)r;
}

// The eight rotates and shifts of the CB family.
template <int y> Z80_INLINE UINT8 rot(UINT32 v)
{
    UINT32 r, c;
    if constexpr (y == 0) { r = (v << 1) | (v >> 7); c = v >> 7; }
    else if constexpr (y == 1) { r = (v >> 1) | (v << 7); c = v & 1; }
    else if constexpr (y == 2) { r = (v << 1) | (ZF & FC); c = v >> 7; }
    else if constexpr (y == 3) { r = (v >> 1) | ((ZF & FC) << 7); c = v & 1; }
    else if constexpr (y == 4) { r = v << 1; c = v >> 7; }
    else if constexpr (y == 5) { r = (v >> 1) | (v & 0x80); c = v & 1; }
    else if constexpr (y == 6) { r = (v << 1) | 1; c = v >> 7; }
    else { r = v >> 1; c = v & 1; }
    r &= 0xFF;
    ZF = flags_szp[r] | (UINT8)c;
    return (UINT8)r;
}

void z80_take_interrupt();

// Idle-loop skipping after JR e / JP nn from the opcode at j: a jump to
// itself, or to a NOP, EI or LD SP,nn right before it, uses up the slice.
template <class S> Z80_INLINE void idle_jump(UINT32 j, int t, S &s)
{
    UINT32 target = s.pc();
    if (target != j && target != ((j - 1) & 0xFFFF) && target != ((j - 3) & 0xFFFF)) return;
    if (ei_follow_on) return;
    INT32 k = s.left();
    if (target == j) {
        if (k > 0 && t > 0) {
            INT32 n = k / t;
            s.r() = (UINT8)(s.r() + n);
            s.left() = k - n * t;
        }
        return;
    }
    // The byte before the jump is looked at only in place.
    if (!run_holds(S::live ? target : target & s.mask(), 1, s)) return;
    int c;
    if (target == ((j - 1) & 0xFFFF) &&
        (opcode_at(target, s) == 0x00 || opcode_at(target, s) == 0xFB))
        c = s.cc_op()[0x00];
    else if (target == ((j - 3) & 0xFFFF) && opcode_at(target, s) == 0x31)
        c = s.cc_op()[0x31];
    else
        return;
    if (k - c > 0 && c + t > 0) {
        INT32 n = (k - c) / (c + t);
        s.r() = (UINT8)(s.r() + 2 * n);
        s.left() = k - n * (c + t);
    }
}

// Idle-loop skipping after DEC BC/DE/HL (p = 0, 1, 2) followed by
// LD A,hi; OR lo; JR NZ / JP NZ back to the DEC: runs the passes that fit.
template <int p, class S> Z80_INLINE void idle_dec(S &s)
{
    UINT16 &pair = rp16<p, 0>(s);
    UINT32 rr = pair, pc = s.pc();
    if (rr <= 1 || pc > 0xFFFB) return;
    constexpr UINT8 ld1 = 0x78 + 2 * p, or1 = 0xB1 + 2 * p;   // LD A,hi; OR lo
    constexpr UINT8 ld2 = 0x79 + 2 * p, or2 = 0xB0 + 2 * p;   // LD A,lo; OR hi
    // The loop is looked at only in place.
    const UINT32 m = S::live ? pc : pc & s.mask();
    if (!run_holds(m, 4, s)) return;
    UINT8 b0 = opcode_at(pc, s), b1 = opcode_at(pc + 1, s);
    if (!((b0 == ld1 && b1 == or1) || (b0 == ld2 && b1 == or2))) return;
    int jump;
    if (opcode_at(pc + 2, s) == 0x20 && opcode_at(pc + 3, s) == 0xFB)
        jump = 0x20;
    else if (opcode_at(pc + 2, s) == 0xC2 && run_holds(m, 5, s) &&
             (operand_at(pc + 3, s) | ((UINT32)operand_at(pc + 4, s) << 8)) == pc - 1)
        jump = 0xC2;
    else
        return;
    INT32 cost = s.cc_op()[ld1] + s.cc_op()[or1] + s.cc_op()[jump] + CC_EX[jump];
    if (cost <= 0 || s.left() <= cost) return;
    // Passes while more than one pass' worth is left, at most down to 0.
    INT32 n = (s.left() - 1) / cost;
    if ((UINT32)n > rr) n = (INT32)rr;
    s.r() = (UINT8)(s.r() + 4 * n);
    s.left() -= n * cost;
    pair = (UINT16)(rr - n);
}

void op_ei();
void op_halt();
void edge_instruction();

// The six handler tables (defined at the end, once every family exists):
// unprefixed, CB, ED, DD, FD and DD CB / FD CB.
struct Tables {
    static const std::array<z80_handler, 256> op, cb, ed, dd, fd, xycb;
};

// ---------------------------------------------------------------------------
// Prefix dispatch: the byte after the prefix is an op-code fetch.

template <int P, class S> Z80_INLINE void prefix(S &s)
{
    s.r()++;
    UINT8 op = fetch_opcode(s);
    constexpr int table = P == 0xCB ? Z80_TABLE_CB : P == 0xED ? Z80_TABLE_ED : Z80_TABLE_XY;
    s.left() -= cycle_tables[table][op];
    const std::array<z80_handler, 256> &handlers =
        P == 0xCB ? Tables::cb : P == 0xED ? Tables::ed : P == 0xDD ? Tables::dd : Tables::fd;
    call_out(s, [&handlers, op] { handlers[op](); });
}

// ---------------------------------------------------------------------------
// The unprefixed opcodes. With X = 1 or 2 the same body is the DD/FD index
// form: HL becomes XY, (HL) becomes (XY+d), H and L become XYh and XYl
// except beside an (XY+d) operand.

template <int X, int OP, class S = Global> Z80_INLINE void op_body(S &s = G)
{
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;

    if constexpr (x == 1) {                                  // LD r,r' and HALT
        if constexpr (OP == 0x76) call_out(s, op_halt);
        else if constexpr (y == 6) { UINT32 a = hl_address<X>(s); wr(a, get8<z, 0>(s), s); }
        else if constexpr (z == 6) set8<y, 0>(s, rd(hl_address<X>(s), s));
        else if constexpr (y != z) set8<y, X>(s, get8<z, X>(s));
    } else if constexpr (x == 2) {                           // ALU A,r
        if constexpr (z == 6) alu<y>(rd(hl_address<X>(s), s), s);
        else alu<y>(get8<z, X>(s), s);
    } else if constexpr (x == 0) {
        if constexpr (z == 0) {
            if constexpr (y == 0) {                          // NOP
            } else if constexpr (y == 1) {                   // EX AF,AF'
                UINT16 t = s.template w<4>();
                s.template w<4>() = Z.AF2.w.l;
                Z.AF2.w.l = t;
            } else if constexpr (y == 2) {                   // DJNZ e
                UINT32 b = (get8<0, 0>(s) - 1) & 0xFF;
                set8<0, 0>(s, b);
                if (b) {
                    INT8 e = (INT8)arg(s);
                    s.pc() += e;
                    s.left() -= CC_EX[OP];
                    recheck_opcode_base(s);
                } else {
                    s.pc()++;
                }
            } else if constexpr (y == 3) {                   // JR e
                UINT32 j = (s.pc() - 1) & 0xFFFF;
                INT8 e = (INT8)arg(s);
                s.pc() += e;
                recheck_opcode_base(s);
                idle_jump(j, s.cc_op()[0x18], s);
            } else {                                         // JR cc,e
                if (cond<y - 4>(s)) {
                    INT8 e = (INT8)arg(s);
                    s.pc() += e;
                    s.left() -= CC_EX[OP];
                    recheck_opcode_base(s);
                } else {
                    s.pc()++;
                }
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) rp16<p, X>(s) = (UINT16)arg16(s);   // LD rr,nn
            else add16<X>(rp16<p, X>(s), s);                          // ADD HL,rr
        } else if constexpr (z == 2) {
            if constexpr (p < 2) {
                UINT32 ea = rp16<p, 0>(s);
                if constexpr (q) set_a(s, rd(ea, s));
                else wr(ea, get_a(s), s);
            }
            else {
                UINT32 ea = arg16(s);
                effective_address = ea;
                if constexpr (p == 2 && q == 0) wr16(ea, xyw<X>(s), s);
                else if constexpr (p == 2) xyw<X>(s) = (UINT16)rd16(ea, s);
                else if constexpr (q == 0) wr(ea, get_a(s), s);
                else set_a(s, rd(ea, s));
            }
        } else if constexpr (z == 3) {                       // INC rr / DEC rr
            if constexpr (q == 0) {
                rp16<p, X>(s)++;
            } else {
                rp16<p, X>(s)--;
                if constexpr (X == 0 && p < 3) idle_dec<p>(s);
            }
        } else if constexpr (z == 4 || z == 5) {             // INC r / DEC r
            if constexpr (y == 6) {
                UINT32 a = hl_address<X>(s);
                UINT8 v = rd(a, s);
                wr(a, z == 4 ? inc8(v, s) : dec8(v, s), s);
            } else {
                UINT8 r = (UINT8)get8<y, X>(s);
                set8<y, X>(s, z == 4 ? inc8(r, s) : dec8(r, s));
            }
        } else if constexpr (z == 6) {                       // LD r,n
            if constexpr (y == 6) {
                UINT32 a = hl_address<X>(s);
                wr(a, arg(s), s);
            } else {
                set8<y, X>(s, arg(s));
            }
        } else {
            UINT32 a = get_a(s), f = get_f(s);
            constexpr UINT8 keep = FS | FZ | FPV;
            if constexpr (y == 0) {                          // RLCA
                UINT32 r = ((a << 1) | (a >> 7)) & 0xFF;
                set_a(s, r);
                set_f(s, (f & keep) | (r & (F5 | F3)) | (a >> 7));
            } else if constexpr (y == 1) {                   // RRCA
                UINT32 r = ((a >> 1) | (a << 7)) & 0xFF;
                set_a(s, r);
                set_f(s, (f & keep) | (r & (F5 | F3)) | (a & FC));
            } else if constexpr (y == 2) {                   // RLA
                UINT32 r = ((a << 1) | (f & FC)) & 0xFF;
                set_a(s, r);
                set_f(s, (f & keep) | (r & (F5 | F3)) | (a >> 7));
            } else if constexpr (y == 3) {                   // RRA
                UINT32 r = ((a >> 1) | ((f & FC) << 7)) & 0xFF;
                set_a(s, r);
                set_f(s, (f & keep) | (r & (F5 | F3)) | (a & FC));
            } else if constexpr (y == 4) {                   // DAA
                s.template w<4>() = daa_table[a | ((f & FC) << 8) | ((f & FH) << 5) | ((f & FN) << 9)];
            } else if constexpr (y == 5) {                   // CPL
                UINT32 r = ~a & 0xFF;
                set_a(s, r);
                set_f(s, (f & (keep | FC)) | FH | FN | (r & (F5 | F3)));
            } else if constexpr (y == 6) {                   // SCF
                set_f(s, (f & keep) | FC | (a & (F5 | F3)));
            } else {                                         // CCF
                set_f(s, ((f & (keep | FC)) | ((f & FC) << 4) | (a & (F5 | F3))) ^ FC);
            }
        }
    } else {
        if constexpr (z == 0) {                              // RET cc
            if (cond<y>(s)) {
                s.pc() = (UINT16)pop(s);
                recheck_opcode_base(s);
                s.left() -= CC_EX[OP];
            }
        } else if constexpr (z == 1) {
            if constexpr (q == 0) rp16<p, X, true>(s) = (UINT16)pop(s);   // POP rr
            else if constexpr (p == 0) { s.pc() = (UINT16)pop(s); recheck_opcode_base(s); }  // RET
            else if constexpr (p == 1) {                                  // EXX
                std::swap(s.template w<0>(), Z.BC2.w.l);
                std::swap(s.template w<1>(), Z.DE2.w.l);
                std::swap(s.template w<2>(), Z.HL2.w.l);
            } else if constexpr (p == 2) { s.pc() = xyw<X>(s); recheck_opcode_base(s); }  // JP (HL)
            else s.template w<3>() = xyw<X>(s);                          // LD SP,HL
        } else if constexpr (z == 2) {                       // JP cc,nn
            UINT32 nn = arg16(s);
            if (cond<y>(s)) {
                s.pc() = (UINT16)nn;
                recheck_opcode_base(s);
            }
        } else if constexpr (z == 3) {
            if constexpr (y == 0) {                          // JP nn
                UINT32 j = (s.pc() - 1) & 0xFFFF;
                s.pc() = (UINT16)arg16(s);
                recheck_opcode_base(s);
                idle_jump(j, s.cc_op()[0xC3], s);
            } else if constexpr (y == 1) {
                prefix<0xCB>(s);
            } else if constexpr (y == 2) {                   // OUT (n),A
                UINT32 n = arg(s);
                out(n | (get_a(s) << 8), get_a(s), s);
            } else if constexpr (y == 3) {                   // IN A,(n)
                UINT32 n = arg(s);
                set_a(s, in(n | (get_a(s) << 8), s));
            } else if constexpr (y == 4) {                   // EX (SP),HL
                UINT32 sp = s.template w<3>();
                UINT32 v = rd16(sp, s);
                wr16(sp, xyw<X>(s), s);
                xyw<X>(s) = (UINT16)v;
            } else if constexpr (y == 5) {                   // EX DE,HL
                std::swap(s.template w<1>(), s.template w<2>());
            } else if constexpr (y == 6) {                   // DI
                Z.IFF1 = Z.IFF2 = 0;
            } else {
                call_out(s, op_ei);
            }
        } else if constexpr (z == 4) {                       // CALL cc,nn
            UINT32 ea = arg16(s);
            effective_address = ea;
            if (cond<y>(s)) {
                push(s.pc(), s);
                s.pc() = (UINT16)ea;
                s.left() -= CC_EX[OP];
                recheck_opcode_base(s);
            }
        } else if constexpr (z == 5) {
            if constexpr (q == 0) push(rp16<p, X, true>(s), s);   // PUSH rr
            else if constexpr (p == 0) {                        // CALL nn
                UINT32 ea = arg16(s);
                effective_address = ea;
                push(s.pc(), s);
                s.pc() = (UINT16)ea;
                recheck_opcode_base(s);
            } else if constexpr (p == 1) prefix<0xDD>(s);
            else if constexpr (p == 2) prefix<0xED>(s);
            else prefix<0xFD>(s);
        } else if constexpr (z == 6) {                       // ALU A,n
            alu<y>(arg(s), s);
        } else {                                             // RST
            push(s.pc(), s);
            s.pc() = y * 8;
            recheck_opcode_base(s);
        }
    }
}

template <int OP> void op_handler() { op_body<0, OP>(); }

// An instruction that may reach past the fetch run, on Global: prev_pc and
// R are already counted.
Z80_COLD void edge_instruction()
{
    UINT8 op = fetch_opcode();
    z80_cycles_left -= CC_OP[op];
    Tables::op[op]();
}

// ---------------------------------------------------------------------------
// EI, DI and HALT.

void op_ei()
{
    if (Z.IFF1) {
        Z.IFF2 = 1;
        return;
    }
    Z.IFF1 = Z.IFF2 = 1;
    Z.prev_pc = ZPC;
    Z.R++;
    // A run of EIs executes as one; bounded by one pass over the address
    // space, so memory full of EIs cannot hang the host. Each byte is
    // fetched once.
    UINT8 op = fetch_opcode();
    for (int n = 0; op == 0xFB && n < 0x10000; n++) {
        z80_cycles_left -= CC_OP[0xFB];
        Z.prev_pc = (ZPC - 1) & 0xFFFF;
        Z.R++;
        op = fetch_opcode();
    }
    z80_cycles_left -= CC_OP[op];
    if (Z.irq_state || Z.request_irq >= 0) {
        ei_follow_on = 1;
        Tables::op[op]();
        ei_follow_on = 0;
        z80_take_interrupt();
    } else {
        Tables::op[op]();
    }
}

void op_halt()
{
    ZPC--;
    Z.HALT = 1;
    if (!ei_follow_on) z80_cpu_burn_cycles(z80_cycles_left);
}

// ---------------------------------------------------------------------------
// ED-prefixed opcodes.

int active_cpu_number() { return cpu_getactivecpu(); }

void op_retn_reti(bool reti)
{
    int serving = Z.service_irq;
    ZPC = (UINT16)pop();
    recheck_opcode_base();
    if (reti) {
        if (serving >= 0 && serving < Z.irq_max && Z.daisy[serving].return_from_interrupt)
            Z.daisy[serving].return_from_interrupt(Z.daisy[serving].param);
    } else if (!Z.IFF1 && Z.IFF2) {
        Z.IFF1 = 1;
        if (Z.irq_state || Z.request_irq >= 0) z80_take_interrupt();
    } else {
        Z.IFF1 = Z.IFF2;
    }
}

// Flags of the block input and output instructions; cdelta is +1 or -1.
template <int cdelta> Z80_INLINE void blockio_flags(UINT32 v)
{
    UINT32 c = ZC;
    UINT8 f = flags_sz[ZB] | (UINT8)((v >> 6) & FN);
    if (((c + cdelta) & 0xFF) + v > 0xFF) f |= FH | FC;
    const UINT8 *t = cdelta > 0 ? blockio_inc_table : blockio_dec_table;
    if ((t[(c & 3) * 4 + (v & 3)] ^ blockio_b_table[ZB] ^ (c >> 2) ^ (v >> 2)) & 1) f |= FPV;
    ZF = f;
}

// LDI LDD LDIR LDDR, CPI ..., INI ..., OUTI ...: y 4 inc, 5 dec, 6 inc
// repeat, 7 dec repeat; z 0 LD, 1 CP, 2 IN, 3 OUT.
template <int y, int z> Z80_INLINE void block()
{
    constexpr int step = (y & 1) ? -1 : 1;
    constexpr bool repeat = y >= 6;
    constexpr int op = 0x80 | (y << 3) | z;
    bool again;
    if constexpr (z == 0) {
        UINT8 v = rd(ZHL);
        wr(ZDE, v);
        UINT32 n = ZA + v;
        ZHL += step;
        ZDE += step;
        ZBC--;
        ZF = (ZF & (FS | FZ | FC)) | ((n << 4) & F5) | (n & F3) | (ZBC ? FPV : 0);
        again = ZBC != 0;
    } else if constexpr (z == 1) {
        UINT32 v = rd(ZHL), r = (ZA - v) & 0xFF;
        ZHL += step;
        ZBC--;
        UINT8 f = (ZF & FC) | (flags_sz[r] & ~(F5 | F3)) | ((ZA ^ v ^ r) & FH) | FN;
        UINT32 n = r - ((f & FH) >> 4);
        ZF = f | ((n << 4) & F5) | (n & F3) | (ZBC ? FPV : 0);
        again = ZBC != 0 && !(f & FZ);
    } else if constexpr (z == 2) {
        UINT32 v = in(ZBC);
        ZB--;
        wr(ZHL, v);
        ZHL += step;
        blockio_flags<step>(v);
        again = ZB != 0;
    } else {
        UINT32 v = rd(ZHL);
        ZB--;
        out(ZBC, v);
        ZHL += step;
        blockio_flags<step>(v);
        again = ZB != 0;
    }
    if (repeat && again) {
        ZPC -= 2;
        z80_cycles_left -= CC_EX[op];
    }
}

template <int OP> void ed_handler()
{
    constexpr int x = OP >> 6, y = (OP >> 3) & 7, z = OP & 7, p = y >> 1, q = y & 1;
    if constexpr (x == 1 && z == 0) {                        // IN r,(C) / IN (C)
        UINT8 v = in(ZBC);
        ZF = (ZF & FC) | flags_szp[v];
        if constexpr (y != 6) r8<y, 0>() = v;
    } else if constexpr (x == 1 && z == 1) {                 // OUT (C),r / OUT (C),0
        if constexpr (y == 6) out(ZBC, 0);
        else out(ZBC, r8<y, 0>());
    } else if constexpr (x == 1 && z == 2) {                 // SBC HL,rr / ADC HL,rr
        UINT32 a = ZHL, v = rp<p, 0>().w.l, c = ZF & FC;
        UINT32 r = q ? a + v + c : a - v - c;
        UINT32 ov = q ? (a ^ r) & (v ^ r) : (a ^ v) & (a ^ r);
        ZF = (UINT8)(((r >> 8) & (FS | F5 | F3)) | ((r & 0xFFFF) ? 0 : FZ) |
                     (((a ^ v ^ r) >> 8) & FH) | ((ov >> 13) & FPV) | (q ? 0 : FN) |
                     ((r >> 16) & FC));
        ZHL = (UINT16)r;
    } else if constexpr (x == 1 && z == 3) {                 // LD (nn),rr / LD rr,(nn)
        effective_address = arg16();
        if constexpr (q == 0) wr16(effective_address, rp<p, 0>().w.l);
        else rp<p, 0>().w.l = (UINT16)rd16(effective_address);
    } else if constexpr (x == 1 && z == 4) {                 // NEG
        UINT32 v = ZA;
        ZA = 0;
        alu<2>(v);
    } else if constexpr (x == 1 && z == 5) {                 // RETN / RETI
        op_retn_reti(q == 1);
    } else if constexpr (x == 1 && z == 6) {                 // IM 0 / 1 / 2
        constexpr UINT8 mode[8] = {0, 0, 1, 2, 0, 0, 1, 2};
        Z.IM = mode[y];
    } else if constexpr (OP == 0x47) {                       // LD I,A
        Z.I = ZA;
    } else if constexpr (OP == 0x4F) {                       // LD R,A
        Z.R = ZA;
        Z.R2 = ZA & 0x80;
    } else if constexpr (OP == 0x57 || OP == 0x5F) {         // LD A,I / LD A,R
        ZA = OP == 0x57 ? Z.I : (UINT8)((Z.R & 0x7F) | (Z.R2 & 0x80));
        ZF = (ZF & FC) | flags_sz[ZA] | (Z.IFF2 ? FPV : 0);
    } else if constexpr (OP == 0x67 || OP == 0x6F) {         // RRD / RLD
        UINT32 v = rd(ZHL), a = ZA;
        if constexpr (OP == 0x67) {
            wr(ZHL, ((v >> 4) | (a << 4)) & 0xFF);
            ZA = (UINT8)((a & 0xF0) | (v & 0x0F));
        } else {
            wr(ZHL, ((v << 4) | (a & 0x0F)) & 0xFF);
            ZA = (UINT8)((a & 0xF0) | (v >> 4));
        }
        ZF = (ZF & FC) | flags_szp[ZA];
    } else if constexpr (x == 2 && y >= 4 && z <= 3) {
        block<y, z>();
    } else {
        errorlog_printf("Z80 #%d ill. opcode $ed $%02x\n", active_cpu_number(), OP);
    }
}

// ---------------------------------------------------------------------------
// CB-prefixed opcodes, and the DD CB / FD CB forms on effective_address.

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
        errorlog_printf("Z80 #%d ill. opcode $%02x $%02x\n", active_cpu_number(),
                        opcode_at((ZPC - 1) & 0xFFFF), opcode_at(ZPC));
        Tables::op[OP]();
    }
}

// ---------------------------------------------------------------------------
// The six handler tables, each one template instantiated 256 times.

struct OpFamily { template <int N> static void fn() { op_handler<N>(); } };
struct CbFamily { template <int N> static void fn() { cb_handler<N>(); } };
struct EdFamily { template <int N> static void fn() { ed_handler<N>(); } };
struct DdFamily { template <int N> static void fn() { xy_handler<1, N>(); } };
struct FdFamily { template <int N> static void fn() { xy_handler<2, N>(); } };
struct XycbFamily { template <int N> static void fn() { xycb_handler<N>(); } };

template <class Family, int... N>
constexpr std::array<z80_handler, 256> handler_table(std::integer_sequence<int, N...>)
{
    return {{&Family::template fn<N>...}};
}
constexpr auto all_opcodes = std::make_integer_sequence<int, 256>{};

const std::array<z80_handler, 256> Tables::op = handler_table<OpFamily>(all_opcodes);
const std::array<z80_handler, 256> Tables::cb = handler_table<CbFamily>(all_opcodes);
const std::array<z80_handler, 256> Tables::ed = handler_table<EdFamily>(all_opcodes);
const std::array<z80_handler, 256> Tables::dd = handler_table<DdFamily>(all_opcodes);
const std::array<z80_handler, 256> Tables::fd = handler_table<FdFamily>(all_opcodes);
const std::array<z80_handler, 256> Tables::xycb = handler_table<XycbFamily>(all_opcodes);

// ---------------------------------------------------------------------------
// Interrupts.

void z80_take_interrupt()
{
    if (!Z.IFF1) return;
    Z.prev_pc = 0xFFFFFFFF;
    if (Z.HALT) {
        Z.HALT = 0;
        ZPC++;
    }
    int vector;
    if (Z.irq_max) {
        if (Z.request_irq < 0) return;
        Z.IFF1 = Z.IFF2 = 0;
        const Z80DaisyDevice &dev = Z.daisy[Z.request_irq];
        vector = dev.acknowledge ? dev.acknowledge(dev.param) : 0xFF;
        Z.request_irq = -1;
    } else {
        Z.IFF1 = Z.IFF2 = 0;
        vector = Z.irq_ack_callback ? Z.irq_ack_callback(0) : 0xFF;
    }
    if (Z.IM == 2) {
        push(ZPC);
        ZPC = (UINT16)rd16(((UINT32)Z.I << 8) | (vector & 0xFF));
        Z.extra_cycles += CC_OP[0xCD];
    } else if (Z.IM == 1) {
        push(ZPC);
        ZPC = 0x0038;
        Z.extra_cycles += CC_OP[0xFF] + CC_EX[0xFF];
    } else {
        int kind = (vector >> 16) & 0xFF;
        if (kind == 0xC3) {
            ZPC = (UINT16)vector;
            Z.extra_cycles += CC_OP[0xC3] + CC_EX[0xFF];
        } else if (kind == 0xCD) {
            push(ZPC);
            ZPC = (UINT16)vector;
            Z.extra_cycles += CC_OP[0xCD] + CC_EX[0xFF];
        } else {
            int rst = 0xC7 | (vector & 0x38);
            push(ZPC);
            ZPC = vector & 0x38;
            Z.extra_cycles += CC_OP[rst] + CC_EX[rst];
        }
    }
    recheck_opcode_base();
}

void nmi_line(int state)
{
    if (Z.nmi_state == (UINT8)state) return;
    Z.nmi_state = (UINT8)state;
    if (!Z.nmi_state) return;
    Z.prev_pc = 0xFFFFFFFF;
    if (Z.HALT) {
        Z.HALT = 0;
        ZPC++;
    }
    Z.IFF1 = 0;
    push(ZPC);
    ZPC = 0x0066;
    recheck_opcode_base();
    Z.extra_cycles += 11;
}

void irq_line(int line, int state)
{
    Z.irq_state = (UINT8)state;
    if (!Z.irq_state) return;
    if (!Z.irq_max) {
        z80_take_interrupt();
        return;
    }
    // With a chain the acknowledge result is a device's state report.
    if (!Z.irq_ack_callback) return;
    int report = Z.irq_ack_callback(line);
    int device = report >> 8, state_new = report & 0xFF;
    if (device < 0 || device >= Z.irq_max) return;
    if (Z.int_state[device] == state_new) return;
    Z.int_state[device] = (UINT8)state_new;
    Z.request_irq = Z.service_irq = -1;
    for (int d = 0; d < Z.irq_max; d++) {
        if (Z.int_state[d] & 2) {
            Z.request_irq = -1;
            Z.service_irq = (INT8)d;
        }
        if (Z.int_state[d] & 1) Z.request_irq = (INT8)d;
    }
    if (Z.request_irq >= 0) z80_take_interrupt();
}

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

// ---------------------------------------------------------------------------
// Info texts.

// A ring of answer buffers, so that a few answers can be held at once.
constexpr int INFO_RING = 32, INFO_WIDTH = 48;
char info_ring[INFO_RING][INFO_WIDTH];
int info_index;

const UINT8 reg_layout[] = {
    Z80_PC, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, 255,
    Z80_IX, Z80_IY, Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2, 255,
    Z80_R, Z80_I, Z80_IM, Z80_IFF1, Z80_IFF2, 255,
    Z80_NMI_STATE, Z80_IRQ_STATE, Z80_DC0, Z80_DC1, Z80_DC2, Z80_DC3, 0,
};
const UINT8 win_layout[] = {
    27, 0, 53, 4,   0, 0, 26, 22,   27, 5, 53, 8,   27, 14, 53, 8,   0, 23, 80, 1,
};

// ---------------------------------------------------------------------------
// Save-state items, registered at init under the active CPU's number. The
// state module saves them with that CPU's context live, so each Z80 saves
// its own registers.

// A loaded state must describe the daisy chain this machine has, since its
// device numbers index the chain, and an interrupt mode the core knows.
void state_loaded()
{
    const char *fault = nullptr;
    if (Z.irq_max != Z.daisy_count)
        fault = "irq_max";
    else if (Z.request_irq < -1 || Z.request_irq >= (int)Z.irq_max)
        fault = "request_irq";
    else if (Z.service_irq < -1 || Z.service_irq >= (int)Z.irq_max)
        fault = "service_irq";
    else if (Z.IM > 2)
        fault = "IM";
    if (fault)
        state_save_refuse("Z80 #%d %s out of range", cpu_getactivecpu(), fault);
}

void register_state(int instance)
{
    if (instance < 0) return;   // no CPU of a machine: nothing to save
    const char *m = "z80";
    state_save_add_u16(m, instance, "AF", &Z.AF.w.l, 1);
    state_save_add_u16(m, instance, "BC", &Z.BC.w.l, 1);
    state_save_add_u16(m, instance, "DE", &Z.DE.w.l, 1);
    state_save_add_u16(m, instance, "HL", &Z.HL.w.l, 1);
    state_save_add_u16(m, instance, "IX", &Z.IX.w.l, 1);
    state_save_add_u16(m, instance, "IY", &Z.IY.w.l, 1);
    state_save_add_u16(m, instance, "PC", &Z.PC.w.l, 1);
    state_save_add_u16(m, instance, "SP", &Z.SP.w.l, 1);
    state_save_add_u16(m, instance, "AF2", &Z.AF2.w.l, 1);
    state_save_add_u16(m, instance, "BC2", &Z.BC2.w.l, 1);
    state_save_add_u16(m, instance, "DE2", &Z.DE2.w.l, 1);
    state_save_add_u16(m, instance, "HL2", &Z.HL2.w.l, 1);
    state_save_add_u8(m, instance, "R", &Z.R, 1);
    state_save_add_u8(m, instance, "R2", &Z.R2, 1);
    state_save_add_u8(m, instance, "IFF1", &Z.IFF1, 1);
    state_save_add_u8(m, instance, "IFF2", &Z.IFF2, 1);
    state_save_add_u8(m, instance, "HALT", &Z.HALT, 1);
    state_save_add_u8(m, instance, "IM", &Z.IM, 1);
    state_save_add_u8(m, instance, "I", &Z.I, 1);
    state_save_add_u8(m, instance, "irq_max", &Z.irq_max, 1);
    state_save_add_s8(m, instance, "request_irq", &Z.request_irq, 1);
    state_save_add_s8(m, instance, "service_irq", &Z.service_irq, 1);
    state_save_add_u8(m, instance, "int_state", Z.int_state, 4);
    state_save_add_u8(m, instance, "nmi_state", &Z.nmi_state, 1);
    state_save_add_u8(m, instance, "irq_state", &Z.irq_state, 1);
    state_save_add_load_hook(state_loaded);
}

} // namespace

// ---------------------------------------------------------------------------
// The CPU type record's operations.

void z80_cpu_init()
{
    z80_fetch_run_reset();   // a new machine: its blocks may lie where the last one's did
    build_flag_tables();
    register_state(cpu_getactivecpu());
}

void z80_cpu_reset(void *param)
{
    z80_fetch_run_reset();
    std::memset(&Z, 0, sizeof Z);
    Z.IX.d = Z.IY.d = 0xFFFF;
    Z.AF.d = 0x0040;
    Z.request_irq = Z.service_irq = -1;
    ei_follow_on = 0;
    const Z80DaisyDevice *list = static_cast<const Z80DaisyDevice *>(param);
    for (; list && list->param != -1 && Z.irq_max < 4; list++) {
        Z.daisy[Z.irq_max] = *list;
        if (list->reset_device) list->reset_device(list->param);
        Z.irq_max++;
    }
    Z.daisy_count = Z.irq_max;
    if (mem_read_lookup) recheck_opcode_base();
}

void z80_cpu_exit() {}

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

void z80_cpu_burn_cycles(int cycles)
{
    if (cycles <= 0) return;
    INT64 n = ((INT64)cycles + 3) / 4;
    Z.R = (UINT8)(Z.R + n);
    z80_cycles_left = (int)(z80_cycles_left - 4 * n);
}

// A halted Z80 fetches its HALT again every slice and burns the rest of it
// (op_halt): the same slice, worked out at once, when its registers and
// memory are the loaded ones and the slice's op-code base update would do
// nothing (no hook, no PC on I/O, the bases where they are).
CPU_SLICE_PATH int z80_cpu_idle_slice(int cpu, void *, int live, int cycles)
{
    if (!live || !Z.HALT || active_memory.context_cpu != cpu || !memory_opcode_base_settled_in<16, 8>(cpu, ZPC))
        return -1;
    fetch_run_sync(ZPC & mem_address_mask);
    if (!run_holds(ZPC & mem_address_mask, 1, G) || opcode_at(ZPC) != 0x76) return -1;
    z80_cycles_left = cycles - Z.extra_cycles - CC_OP[0x76];
    Z.extra_cycles = 0;
    Z.prev_pc = ZPC;
    Z.R = (UINT8)(Z.R + 1);
    z80_cpu_burn_cycles(z80_cycles_left);
    return cycles - z80_cycles_left;
}

int z80_cpu_get_context(void *buffer)
{
    if (buffer) std::memcpy(buffer, &Z, sizeof Z);
    return (int)sizeof Z;
}

void z80_cpu_set_context(void *buffer)
{
    if (buffer) std::memcpy(&Z, buffer, sizeof Z);
    z80_fetch_run_reset();   // another CPU's bases may be loaded
    if (mem_read_lookup) recheck_opcode_base();
}

const void *z80_cpu_get_cycle_table(int which)
{
    return which >= 0 && which <= Z80_TABLE_XYCB ? cycle_tables[which] : nullptr;
}

void z80_cpu_set_cycle_tbl(int which, const void *table)
{
    if (which >= 0 && which <= Z80_TABLE_EX && table)
        cycle_tables[which] = static_cast<const UINT8 *>(table);
}

CPU_SLICE_PATH UINT32 z80_cpu_get_reg(int id)
{
    switch (id) {
    case Z80_PC: case REG_PC: return ZPC;
    case Z80_SP: case REG_SP: return ZSP;
    case Z80_AF: return ZAF;
    case Z80_BC: return ZBC;
    case Z80_DE: return ZDE;
    case Z80_HL: return ZHL;
    case Z80_IX: return Z.IX.w.l;
    case Z80_IY: return Z.IY.w.l;
    case Z80_AF2: return Z.AF2.w.l;
    case Z80_BC2: return Z.BC2.w.l;
    case Z80_DE2: return Z.DE2.w.l;
    case Z80_HL2: return Z.HL2.w.l;
    case Z80_R: return (Z.R & 0x7F) | (Z.R2 & 0x80);
    case Z80_I: return Z.I;
    case Z80_IM: return Z.IM;
    case Z80_IFF1: return Z.IFF1;
    case Z80_IFF2: return Z.IFF2;
    case Z80_HALT: return Z.HALT;
    case Z80_NMI_STATE: return Z.nmi_state;
    case Z80_IRQ_STATE: return Z.irq_state;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3: return Z.int_state[id - Z80_DC0];
    case REG_PREVIOUSPC: return Z.prev_pc & 0xFFFF;
    }
    if (id <= REG_SP_CONTENTS) {
        UINT32 a = ZSP + 2 * (UINT32)(REG_SP_CONTENTS - id);
        if (a > 0xFFFE) return 0;
        return rd(a) | ((UINT32)rd(a + 1) << 8);
    }
    return 0;
}

void z80_cpu_set_reg(int id, UINT32 value)
{
    UINT16 w = (UINT16)value;
    UINT8 b = (UINT8)value;
    switch (id) {
    case Z80_PC: ZPC = w; return;
    case REG_PC: ZPC = w; recheck_opcode_base(); return;
    case Z80_SP: case REG_SP: ZSP = w; return;
    case Z80_AF: ZAF = w; return;
    case Z80_BC: ZBC = w; return;
    case Z80_DE: ZDE = w; return;
    case Z80_HL: ZHL = w; return;
    case Z80_IX: Z.IX.w.l = w; return;
    case Z80_IY: Z.IY.w.l = w; return;
    case Z80_AF2: Z.AF2.w.l = w; return;
    case Z80_BC2: Z.BC2.w.l = w; return;
    case Z80_DE2: Z.DE2.w.l = w; return;
    case Z80_HL2: Z.HL2.w.l = w; return;
    case Z80_R: Z.R = b; Z.R2 = b & 0x80; return;
    case Z80_I: Z.I = b; return;
    case Z80_IM: Z.IM = b; return;
    case Z80_IFF1: Z.IFF1 = b; return;
    case Z80_IFF2: Z.IFF2 = b; return;
    case Z80_HALT: Z.HALT = b; return;
    case Z80_NMI_STATE: z80_cpu_set_irq_line(IRQ_LINE_NMI, (int)value); return;
    case Z80_IRQ_STATE: z80_cpu_set_irq_line(0, (int)value); return;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3: Z.int_state[id - Z80_DC0] = b; return;
    case REG_PREVIOUSPC: return;
    }
    if (id <= REG_SP_CONTENTS) {
        UINT32 a = ZSP + 2 * (UINT32)(REG_SP_CONTENTS - id);
        if (a > 0xFFFE) return;
        wr(a, w & 0xFF);
        wr(a + 1, w >> 8);
    }
}

void z80_cpu_set_irq_line(int line, int state)
{
    if (line == IRQ_LINE_NMI) nmi_line(state);
    else irq_line(line, state);
}

void z80_cpu_set_irq_ack_callback(int (*callback)(int line)) { Z.irq_ack_callback = callback; }

const char *z80_cpu_info(void *context, int which)
{
    const Z80RegisterFile *r = context ? static_cast<const Z80RegisterFile *>(context) : &Z;
    info_index = (info_index + 1) % INFO_RING;
    char *buf = info_ring[info_index];
    buf[0] = 0;
    static const char *const pair_fmt[12] = {"PC:%04X", "SP:%04X", "AF:%04X", "BC:%04X",
                                             "DE:%04X", "HL:%04X", "IX:%04X", "IY:%04X",
                                             "AF'%04X", "BC'%04X", "DE'%04X", "HL'%04X"};
    const Z80Pair *pairs[12] = {&r->PC, &r->SP, &r->AF, &r->BC, &r->DE, &r->HL,
                                &r->IX, &r->IY, &r->AF2, &r->BC2, &r->DE2, &r->HL2};
    if (which >= Z80_PC && which <= Z80_HL2) {
        std::snprintf(buf, INFO_WIDTH, pair_fmt[which - 1], pairs[which - 1]->w.l);
        return buf;
    }
    switch (which) {
    case Z80_R: std::snprintf(buf, INFO_WIDTH, "R:%02X", (r->R & 0x7F) | (r->R2 & 0x80)); break;
    case Z80_I: std::snprintf(buf, INFO_WIDTH, "I:%02X", r->I); break;
    case Z80_IM: std::snprintf(buf, INFO_WIDTH, "IM:%X", r->IM); break;
    case Z80_IFF1: std::snprintf(buf, INFO_WIDTH, "IFF1:%X", r->IFF1); break;
    case Z80_IFF2: std::snprintf(buf, INFO_WIDTH, "IFF2:%X", r->IFF2); break;
    case Z80_HALT: std::snprintf(buf, INFO_WIDTH, "HALT:%X", r->HALT); break;
    case Z80_NMI_STATE: std::snprintf(buf, INFO_WIDTH, "NMI:%X", r->nmi_state); break;
    case Z80_IRQ_STATE: std::snprintf(buf, INFO_WIDTH, "IRQ:%X", r->irq_state); break;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3: {
        int d = which - Z80_DC0;
        if (r->irq_max > d) std::snprintf(buf, INFO_WIDTH, "DC%d:%X", d, r->int_state[d]);
        break;
    }
    case CPU_INFO_FLAGS: {
        static const char letters[] = "SZ5H3PNC";
        for (int i = 0; i < 8; i++) buf[i] = (r->AF.b.l & (0x80 >> i)) ? letters[i] : '.';
        buf[8] = 0;
        break;
    }
    case CPU_INFO_NAME: return "Z80";
    case CPU_INFO_FAMILY: return "Zilog Z80";
    case CPU_INFO_VERSION: return "3.3";
    case CPU_INFO_FILE: return "src/cpu/z80/z80";
    case CPU_INFO_CREDITS: return "Z80 core of the ZYLA emulator, written from the Zilog documentation";
    case CPU_INFO_REG_LAYOUT: return reinterpret_cast<const char *>(reg_layout);
    case CPU_INFO_WIN_LAYOUT: return reinterpret_cast<const char *>(win_layout);
    }
    return buf;
}

int z80_cpu_dasm(char *buffer, UINT32 pc)
{
    fetch_run_sync(pc & mem_address_mask);
    std::snprintf(buffer, 8, "$%02X", opcode_at(pc));
    return 1;
}

const CpuTypeRecord z80_cpu_type = {
    CPU_TYPE_Z80,
    z80_cpu_init, z80_cpu_reset, z80_cpu_exit, z80_cpu_execute, z80_cpu_burn_cycles,
    z80_cpu_get_context, z80_cpu_set_context,
    z80_cpu_get_cycle_table, z80_cpu_set_cycle_tbl,
    z80_cpu_get_reg, z80_cpu_set_reg, z80_cpu_set_irq_line, z80_cpu_set_irq_ack_callback,
    z80_cpu_info, z80_cpu_dasm,
    1,                       // irq_line_count
    0xFF,                    // default_irq_vector
    &z80_cycles_left,
    1.0,                     // clock_scale
    8,                       // databus_width
    mem_read_byte_a16d8, mem_write_byte_a16d8,
    nullptr, nullptr, 0,     // no on-chip memory
    mem_set_opcode_base_a16d8,
    0,                       // address_shift
    16,                      // address_bits
    0,                       // little-endian
    1,                       // align_unit
    4,                       // max_inst_len
    z80_cpu_idle_slice,
};
