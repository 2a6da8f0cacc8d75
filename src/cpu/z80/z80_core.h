// Zilog Z80 CPU core, shared by its units: the module state, the hot-state
// records of the execute loop, bus access and every unprefixed opcode body.
//
// One live register file at module level; the CPU interface swaps it per CPU
// through get_context and set_context. The unprefixed opcodes run inline in
// the execute loop's 256-way dispatch (z80_loop.h); the same bodies also
// fill the handler table of the unprefixed opcodes (z80_ops.cpp). Every
// opcode body is one instantiation of a template over its opcode byte (and,
// for the DD/FD forms, the index register), so each family of opcodes is
// written once and nothing decodes opcode fields at run time. The prefix
// tables are built in units of their own (z80_cb.cpp, z80_ed.cpp,
// z80_xy.cpp), so that no unit is slow to compile.
#pragma once

#include "cpu/z80/z80.h"

#include "cpu/fetch_bounds.h"
#include "cpuintrf.h"
#include "memory.h"
#include "memory_opbase.h"

#include <array>
#include <bit>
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

namespace z80core {

typedef void (*z80_handler)();

extern Z80RegisterFile Z;
extern UINT32 effective_address;
extern int ei_follow_on;

// Where the op-code and operand bases are read in place (fetch_bounds.h),
// for the operand base it was worked out for; pair_span is where both bytes
// of a 16-bit operand are inside (span - 1, 0 for an empty run). The
// execute loop runs an instruction on its register copies only on a run
// from address 0 (the region, or bases a hook placed), where PC cannot drop
// below the run and one bound serves: an instruction at a PC below
// live_end lies wholly inside the run. Code on a bank's run goes through
// Global. A run over the whole 64 KB space (whole, under the 16-bit
// address mask) holds every instruction, its bytes wrapping round at 16
// bits as PC does: there the loop runs without the bound.
struct Z80FetchRun {
    FetchBounds run;
    UINT32 pair_span;
    UINT32 live_end;
    bool whole;
};
extern Z80FetchRun zf;

// Works the run out again for the bases now loaded (a: the PC they serve).
Z80_COLD void fetch_run_take(UINT32 a);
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
Z80_COLD UINT8 fetch_outside(UINT32 m, bool opcode);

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

// The cycle tables in use (z80.cpp).
extern const UINT8 *cycle_tables[6];

#define CC_OP cycle_tables[Z80_TABLE_OP]
#define CC_EX cycle_tables[Z80_TABLE_EX]

// Flag tables (built by init) and the DAA table.
extern UINT8 flags_sz[256], flags_sz_bit[256], flags_szp[256], flags_inc[256], flags_dec[256];
extern UINT16 daa_table[2048];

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
    static constexpr bool whole = false;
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
// Whole: the record of the loop's form for a run over the whole space
// (Z80FetchRun), which needs no run_end.
template <bool Whole> struct Live {
    static constexpr bool live = true;
    static constexpr bool whole = Whole;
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
    // A whole run is the 16-bit space.
    Z80_INLINE UINT32 mask() const
    {
        if constexpr (Whole) return 0xFFFF;
        else return mask_;
    }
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
        if constexpr (!Whole) run_end_ = zf.live_end;
    }
};
inline Global G;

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
// no mask, as the run lies below the address mask (or, on a whole run, is
// the 16-bit space PC wraps round). Any other instruction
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
// second byte does not wrap round it; on a whole run it does at FFFF).
template <class S = Global> Z80_INLINE UINT32 arg16(S &s = G)
{
    UINT32 m;
    bool inside;
    if constexpr (S::live) {
        m = s.pc();
        inside = !S::whole || m != 0xFFFF;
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
// The execute loop (z80_loop.h): runs the slice on from the register file
// and z80_cycles_left until the count is no longer above 0 (one instruction
// at least); the whole form returns true instead when, with cycles left,
// the run is no longer whole.
template <bool Whole> bool loop_run();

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
    call_out(s, handlers[op]);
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

// A handler table: one template of Family instantiated for every opcode.
template <class Family, int... N>
constexpr std::array<z80_handler, 256> handler_table(std::integer_sequence<int, N...>)
{
    return {{&Family::template fn<N>...}};
}
inline constexpr auto all_opcodes = std::make_integer_sequence<int, 256>{};

} // namespace z80core
