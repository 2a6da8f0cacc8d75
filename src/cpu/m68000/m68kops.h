// 68000 core: what an opcode handler is written with. Inline bus access,
// prefetch and fetches, operand sizes, effective-address templates, flag
// helpers and condition tests.
//
// Adding an instruction family
// ----------------------------
// 1. Write the handler bodies in the family's own header, m68k_ops_<family>.h,
//    give it its unit, m68k_ops_<family>.cpp (the header alone: it defines
//    the row set and the jump table's handlers), and include it in
//    m68kloop.cpp (with its row set in the loop's list, M68K_FAMILY_SETS),
//    which runs the bodies of the rows in m68kloop_hot.h inline. A body
//    takes the hot state, M68kHot &h, and returns
//    nothing; it is a template over size (1, 2, 4), effective-address mode
//    (M68kEa) and, where it has one, the condition, and it reads its
//    register fields from IR (m68k_ir_ry(h) = bits 0-2, m68k_ir_rx(h) =
//    bits 9-11). PC, IR, the flag words and the cycle count are h's
//    (m68k_pc(h), h.flag_N, h.cycles, ...), everything else is the register
//    file's. Every function that takes h is M68K_ALWAYS_INLINE, so that
//    the loop keeps h in registers; what runs outside the bodies (a
//    function of the register file: exceptions, jumps, SR, callbacks) is
//    called through m68k_outside<f>(h, ...), a rarely taken rest of a body
//    through m68k_held<f>(h, ...). The jump table's handler of a body,
//    m68k_handler_of<body>, runs it on the register file.
// 2. In the same header, describe the family's forms and let the generator
//    of m68krows.h make its row set (already declared and listed in
//    m68ktable.cpp): per form the variants (sizes, conditions, ...) with
//    their opcode bits, the addressing modes with a row, the base cycles and
//    the few cells that differ from base + effective-address cost.
//        M68K_GENERATED_ROW_SET(add,
//            M68kEaDnForm<M68kAdd, 0xD000, M68K_MODES_ALL>, ...);
//    Irregular single rows stand as a form with a `rows` array of
//    M68K_ROW(handler, mask, match, c000, c010, c020). The builder puts the
//    rows in mask-group order (generic, 0xFF00, 0xF1F8, 0xFFF0, 0xF1FF,
//    0xFFF8, 0xFFFF), so rows of a later group overwrite those of an
//    earlier one; the (A7)+ / -(A7) byte rows (modes M68K_EA_PI7 /
//    M68K_EA_PD7, mask 0xF1FF or 0xFFFF) thus replace the general An row.
//    Every match must be 0 in the bits its mask leaves free.
// 3. The family's expected row count is already in the table test
//    (tests/cpu/m68000/m68k_table_test.cpp, family_rows); it checks every
//    non-empty set, that no two families claim one opcode within a mask
//    group, and the whole table's shape once all 1962 rows are in.
// 4. Rows of forms the core rejects (68020-only forms of any family,
//    BKPT, coprocessor) are all in m68k_ops_rejected.h: do not repeat
//    them. Line A, line F and ILLEGAL are in m68k_ops_control.h.
// 5. Run the single-step suite on the family's files:
//        m68000_suite ../shared/testdata/m68000 -f ADD -v
//    Opcodes no row claims yet are counted "without handler", not failed.
//    Excuse a case only in the harness's one table (suite_excuses in
//    tests/cpu/m68000/m68000_suite.cpp), with the rule that makes it differ.
//
// Cycles: the loop charges the row's cycles after the handler; a body
// subtracts run-time extras from h.cycles (m68k_remaining_cycles outside). An exception that
// replaces the instruction is charged by its raise function.
#pragma once

#include "cpu/m68000/m68k.h"
#include "cpu/m68000/m68kbus.h"

#include <cstring>
#include <type_traits>

// ---------------------------------------------------------------------------
// The hot state: what nearly every instruction reads or writes, held by the
// execute loop in locals for a whole slice and handed to the handler bodies
// by reference (every function that takes it is inlined, so that it stays
// in registers). The register file holds it only while something outside
// the bodies runs: m68k_outside writes it back before such a call and takes
// it again after it.
// ---------------------------------------------------------------------------

// PC, PPC and PREF_ADDR are held as host addresses: the fetch window's
// base plus the CPU address (m68k_pc, m68k_set_pc), so that a fetch in the
// window is one load at PC. The base moves only outside the bodies, between
// a spill and a fill.
struct M68kHot {
    uintptr_t pc_host;
    uintptr_t ppc_host;
    uintptr_t pref_host;
    UINT32 ir;
    UINT32 flag_X, flag_N, flag_not_Z, flag_V, flag_C;
    INT32 cycles;   // m68k_remaining_cycles
};

M68K_ALWAYS_INLINE uintptr_t m68k_window_base() { return reinterpret_cast<uintptr_t>(m68k_fetch_window.base); }

// PC and PPC as CPU addresses, and PC set to one.
M68K_ALWAYS_INLINE UINT32 m68k_pc(const M68kHot &h) { return (UINT32)(h.pc_host - m68k_window_base()); }
M68K_ALWAYS_INLINE UINT32 m68k_ppc(const M68kHot &h) { return (UINT32)(h.ppc_host - m68k_window_base()); }
M68K_ALWAYS_INLINE void m68k_set_pc(M68kHot &h, UINT32 pc) { h.pc_host = m68k_window_base() + pc; }

M68K_ALWAYS_INLINE void m68k_hot_spill(const M68kHot &h)
{
    M68kRegisterFile &r = m68k_regs();
    uintptr_t base = m68k_window_base();
    r.pc = (UINT32)(h.pc_host - base);
    r.ppc = (UINT32)(h.ppc_host - base);
    r.ir = h.ir;
    r.flag_X = h.flag_X;
    r.flag_N = h.flag_N;
    r.flag_not_Z = h.flag_not_Z;
    r.flag_V = h.flag_V;
    r.flag_C = h.flag_C;
    r.pref_addr = (UINT32)(h.pref_host - base);
    m68k_remaining_cycles = h.cycles;
}

M68K_ALWAYS_INLINE void m68k_hot_fill(M68kHot &h)
{
    const M68kRegisterFile &r = m68k_regs();
    uintptr_t base = m68k_window_base();
    h.pc_host = base + r.pc;
    h.ppc_host = base + r.ppc;
    h.ir = r.ir;
    h.flag_X = r.flag_X;
    h.flag_N = r.flag_N;
    h.flag_not_Z = r.flag_not_Z;
    h.flag_V = r.flag_V;
    h.flag_C = r.flag_C;
    h.pref_host = base + r.pref_addr;
    h.cycles = m68k_remaining_cycles;
}

// A call of F, a function of the register file (exceptions, jumps, slots
// of the bus, the cold halves of fetches), from a body.
template <auto F, class... A> M68K_ALWAYS_INLINE auto m68k_outside(M68kHot &h, A... a)
{
    m68k_hot_spill(h);
    if constexpr (std::is_void_v<decltype(F(a...))>) {
        F(a...);
        m68k_hot_fill(h);
    } else {
        auto v = F(a...);
        m68k_hot_fill(h);
        return v;
    }
}

// F(h, a...), a body or a part of one, run on the register file: the
// handler of the jump table, the rests of bodies kept out of line
// (m68k_held) and the forms callable from outside a body.
template <auto F, class... A> M68K_ALWAYS_INLINE auto m68k_on_registers(A... a)
{
    M68kHot h;
    m68k_hot_fill(h);
    if constexpr (std::is_void_v<decltype(F(h, a...))>) {
        F(h, a...);
        m68k_hot_spill(h);
    } else {
        auto v = F(h, a...);
        m68k_hot_spill(h);
        return v;
    }
}

template <auto F, class... A> __attribute__((noinline, cold)) auto m68k_cold_rest(A... a)
{
    return m68k_on_registers<F, A...>(a...);
}

// A rarely taken rest of a body, F(h, a...), out of line: the loop's hot
// state is written back around it and stays in registers everywhere else.
template <auto F, class... A> M68K_ALWAYS_INLINE auto m68k_held(M68kHot &h, A... a)
{
    return m68k_outside<m68k_cold_rest<F, A...>>(h, a...);
}

// The jump table's handler of a body.
template <m68k_body B> void m68k_handler_of() { m68k_on_registers<B>(); }

// ---------------------------------------------------------------------------
// Registers and opcode fields
// ---------------------------------------------------------------------------

inline UINT32 &m68k_dreg(int n) { return m68k_regs().dar[n]; }
inline UINT32 &m68k_areg(int n) { return m68k_regs().dar[8 + n]; }
M68K_ALWAYS_INLINE int m68k_ir_ry(M68kHot &h) { return (int)(h.ir & 7); }
M68K_ALWAYS_INLINE int m68k_ir_rx(M68kHot &h) { return (int)((h.ir >> 9) & 7); }

// ---------------------------------------------------------------------------
// Opcode view, prefetch and instruction-stream fetches
// ---------------------------------------------------------------------------

// The view's offset of a CPU address.
M68K_ALWAYS_INLINE UINT32 m68k_opview_offset(UINT32 address)
{
    return ((address & m68k_regs().address_mask) ^ m68k_live_adapter.opcode_address_xor) &
           m68k_opview.mask;
}

// Whether `bytes` bytes at view offset off lie in the memory behind the view.
M68K_ALWAYS_INLINE bool m68k_opview_holds(UINT32 off, UINT32 bytes)
{
    return UINT64(off - m68k_opview.lo) + bytes <= UINT64(m68k_opview.hi - m68k_opview.lo);
}

// One word of the opcode view; 0xFFFF outside the memory behind it.
M68K_ALWAYS_INLINE UINT32 m68k_opview_word(UINT32 address)
{
    UINT32 off = m68k_opview_offset(address);
    if (!m68k_opview_holds(off, 2))
        return 0xFFFF;
    UINT16 w;
    std::memcpy(&w, m68k_opview.base + off, 2);
    return w;
}

// The refill of the prefetch with the aligned long at l by the view rule.
void m68k_prefetch_load_view(UINT32 l) __attribute__((noinline, cold));

// The word of the prefetch that PC selects: bits 16-31 when PC bit 1 is 0,
// bits 0-15 when it is 1.
M68K_ALWAYS_INLINE UINT32 m68k_prefetch_word(UINT32 pc, UINT32 data)
{
    return (pc & 2) ? (data & 0xFFFF) : (data >> 16);
}

// The whole rule for a fetch at pc: the refill when pc's long is not
// PREF_ADDR, then PREF_DATA.
UINT32 m68k_prefetch_data_held(UINT32 pc) __attribute__((noinline, cold));

// m68k_fetch_imm16 outside the window's fast case, PC step included, so
// that the handlers keep nothing live across the call.
UINT32 m68k_fetch_imm16_held() __attribute__((noinline, cold));

// An extension word: the instruction's opcode passed the window's test
// while span is non-zero (m68kbus.h); the window holds each word in host
// order at its host address, and PREF_ADDR follows.
M68K_ALWAYS_INLINE UINT32 m68k_fetch_imm16(M68kHot &h)
{
    uintptr_t pc = h.pc_host;
    if (m68k_fetch_window.span) [[likely]] {
        h.pref_host = pc & ~(uintptr_t)3;
        UINT16 v;
        std::memcpy(&v, reinterpret_cast<const UINT8 *>(pc), 2);
        h.pc_host = pc + 2;
        return v;
    }
    return m68k_outside<m68k_fetch_imm16_held>(h);
}

// Two word fetches: the second refills the prefetch when the long starts
// at an odd word.
UINT32 m68k_fetch_imm32_held() __attribute__((noinline, cold));

M68K_ALWAYS_INLINE UINT32 m68k_fetch_imm32(M68kHot &h)
{
    // Both words in the window's fast case: the two fetches at once.
    uintptr_t pc = h.pc_host;
    if (m68k_fetch_window.span) [[likely]] {
        h.pref_host = (pc + 2) & ~(uintptr_t)3;
        h.pc_host = pc + 4;
        return m68k_long_of_host(reinterpret_cast<const UINT8 *>(pc));
    }
    return m68k_outside<m68k_fetch_imm32_held>(h);
}

// The opcode fetch of the execute loop: PPC, the word at PC into IR (as
// m68k_fetch_imm16 takes it), PC += 2; the opcode is also the result.
// Where the window's test passes, the word is the one in memory (one host
// load, PREF_ADDR follows); else the whole rule: the refill when PC's long
// is not PREF_ADDR, then PREF_DATA.
M68K_ALWAYS_INLINE UINT32 m68k_fetch_opcode(M68kHot &h)
{
    const M68kFetchWindow &w = m68k_fetch_window;
    uintptr_t pc = h.pc_host;
    h.ppc_host = pc;
    UINT32 ir;
    if (pc - w.host_lo < w.opcode_span) [[likely]] {
        h.pref_host = pc & ~(uintptr_t)3;
        UINT16 v;
        std::memcpy(&v, reinterpret_cast<const UINT8 *>(pc), 2);
        ir = v;
    } else {
        UINT32 a = m68k_pc(h);
        ir = m68k_prefetch_word(a, m68k_outside<m68k_prefetch_data_held>(h, a));
        pc = h.pc_host;
    }
    h.ir = ir;
    h.pc_host = pc + 2;
    return ir;
}

// One instruction through the jump table: the opcode fetch, the handler,
// then the opcode's table cycles for the current model.
inline void m68k_execute_one()
{
    UINT32 ir = m68k_on_registers<m68k_fetch_opcode>();
    m68k_jump_table[ir]();
    m68k_remaining_cycles -= m68k_regs().cycle_table[ir];
}

// ---------------------------------------------------------------------------
// Bus access through the live adapter (address masked by the model: in
// place by the memory system's mask, which the model's covers)
// ---------------------------------------------------------------------------

M68K_ALWAYS_INLINE UINT32 m68k_bus_read8(UINT32 a) { return m68k_adapter_read8(a); }
M68K_ALWAYS_INLINE UINT32 m68k_bus_read16(UINT32 a) { return m68k_adapter_read16(a); }
M68K_ALWAYS_INLINE UINT32 m68k_bus_read32(UINT32 a) { return m68k_adapter_read32(a); }
M68K_ALWAYS_INLINE void m68k_bus_write8(UINT32 a, UINT32 v) { m68k_adapter_write8(a, (UINT8)v); }
M68K_ALWAYS_INLINE void m68k_bus_write16(UINT32 a, UINT32 v) { m68k_adapter_write16(a, (UINT16)v); }
M68K_ALWAYS_INLINE void m68k_bus_write32(UINT32 a, UINT32 v) { m68k_adapter_write32(a, v); }

// The same from a body: in place as above, else the slot's call outside.
template <int S> M68K_ALWAYS_INLINE UINT32 m68k_bus_read_hot(M68kHot &h, UINT32 a)
{
    if (UINT8 *p; m68k_adapter_read_place<S>(a, &p)) [[likely]]
        return m68k_host_load<S>(p);
    UINT32 m = a & m68k_regs().address_mask;
    if constexpr (S == 1) return m68k_outside<m68k_slot_read8>(h, m);
    else if constexpr (S == 2) return m68k_outside<m68k_slot_read16>(h, m);
    else return m68k_outside<m68k_slot_read32>(h, m);
}

template <int S> M68K_ALWAYS_INLINE void m68k_bus_write_hot(M68kHot &h, UINT32 a, UINT32 v)
{
    bool placed;
    UINT8 *p;
    if constexpr (S == 1) placed = m68k_place<UINT8, MEM_DIR_WRITE>(a, &p);
    else if constexpr (S == 2) placed = m68k_place<UINT16, MEM_DIR_WRITE>(a, &p);
    else placed = m68k_place_run<MEM_DIR_WRITE, 4>(a, &p);
    if (placed) [[likely]] {
            if (reinterpret_cast<uintptr_t>(p) + (S - 1) - h.pref_host < 3 + S) [[unlikely]]
            m68k_outside<m68k_prefetch_hold>(h);
        m68k_host_store<S>(p, v);
        return;
    }
    UINT32 m = a & m68k_regs().address_mask;
    if constexpr (S == 1) m68k_outside<m68k_slot_write8>(h, m, v);
    else if constexpr (S == 2) m68k_outside<m68k_slot_write16>(h, m, v);
    else m68k_outside<m68k_slot_write32>(h, m, v);
}

M68K_ALWAYS_INLINE UINT32 m68k_bus_read8(M68kHot &h, UINT32 a) { return m68k_bus_read_hot<1>(h, a); }
M68K_ALWAYS_INLINE UINT32 m68k_bus_read16(M68kHot &h, UINT32 a) { return m68k_bus_read_hot<2>(h, a); }
M68K_ALWAYS_INLINE UINT32 m68k_bus_read32(M68kHot &h, UINT32 a) { return m68k_bus_read_hot<4>(h, a); }
M68K_ALWAYS_INLINE void m68k_bus_write8(M68kHot &h, UINT32 a, UINT32 v) { m68k_bus_write_hot<1>(h, a, v & 0xFF); }
M68K_ALWAYS_INLINE void m68k_bus_write16(M68kHot &h, UINT32 a, UINT32 v) { m68k_bus_write_hot<2>(h, a, v & 0xFFFF); }
M68K_ALWAYS_INLINE void m68k_bus_write32(M68kHot &h, UINT32 a, UINT32 v) { m68k_bus_write_hot<4>(h, a, v); }

// Names the handler descriptions also use.
M68K_ALWAYS_INLINE UINT32 m68k_read8(M68kHot &h, UINT32 a) { return m68k_bus_read8(h, a); }
M68K_ALWAYS_INLINE UINT32 m68k_read16(M68kHot &h, UINT32 a) { return m68k_bus_read16(h, a); }
M68K_ALWAYS_INLINE UINT32 m68k_read32(M68kHot &h, UINT32 a) { return m68k_bus_read32(h, a); }
M68K_ALWAYS_INLINE void m68k_write8(M68kHot &h, UINT32 a, UINT32 v) { m68k_bus_write8(h, a, v); }
M68K_ALWAYS_INLINE void m68k_write16(M68kHot &h, UINT32 a, UINT32 v) { m68k_bus_write16(h, a, v); }
M68K_ALWAYS_INLINE void m68k_write32(M68kHot &h, UINT32 a, UINT32 v) { m68k_bus_write32(h, a, v); }
M68K_ALWAYS_INLINE UINT32 m68k_ea_indexed(M68kHot &h, UINT32 base) { return m68k_outside<m68k_index_ea>(h, base); }
M68K_ALWAYS_INLINE void m68k_service_interrupts(M68kHot &h) { m68k_outside<m68k_service_pending_interrupt>(h); }

// Read and write by operand size (1, 2 or 4 bytes).
template <int S> M68K_ALWAYS_INLINE UINT32 m68k_read(M68kHot &h, UINT32 a)
{
    if constexpr (S == 1) return m68k_bus_read8(h, a);
    else if constexpr (S == 2) return m68k_bus_read16(h, a);
    else return m68k_bus_read32(h, a);
}

template <int S> M68K_ALWAYS_INLINE void m68k_write(M68kHot &h, UINT32 a, UINT32 v)
{
    if constexpr (S == 1) m68k_bus_write8(h, a, v);
    else if constexpr (S == 2) m68k_bus_write16(h, a, v);
    else m68k_bus_write32(h, a, v);
}

// PC-relative source operands ((d16,PC), (d8,PC,Xn)) read through the
// same bus operations as every other operand, except inside the machine's
// encrypted op-code range, where they read the op-code copy (m68kbus.h).
template <int S> UINT32 m68k_read_encrypted(UINT32 a) __attribute__((noinline, cold));

// Whether an access of S bytes at a reaches the range (a long by either
// of its words).
template <int S> M68K_ALWAYS_INLINE bool m68k_in_encrypted_range(UINT32 a)
{
    const M68kEncryptedRange &e = m68k_encrypted_range;
    UINT32 m = m68k_regs().address_mask;
    if constexpr (S == 4) return (a & m) - e.lo < e.span || ((a + 2) & m) - e.lo < e.span;
    else return (a & m) - e.lo < e.span;
}

template <int S> M68K_ALWAYS_INLINE UINT32 m68k_read_pcrel(M68kHot &h, UINT32 a)
{
    if (m68k_in_encrypted_range<S>(a)) [[unlikely]]
        return m68k_outside<m68k_read_encrypted<S>>(h, a);
    return m68k_read<S>(h, a);
}

template <int S> M68K_ALWAYS_INLINE UINT32 m68k_read_pcrel_pair(M68kHot &h, UINT32 a)
{
    UINT32 high = m68k_read_pcrel<2>(h, a);
    return (high << 16) | m68k_read_pcrel<2>(h, a + 2);
}

template <int S> UINT32 m68k_read_encrypted(UINT32 a)
{
    if constexpr (S == 4) {
        return m68k_on_registers<m68k_read_pcrel_pair<S>>(a);
    } else {
        UINT32 w = m68k_opview_word(a & ~1u);
        if constexpr (S == 1) return (a & 1) ? (w & 0xFF) : (w >> 8);
        else return w;
    }
}


// Stack: A7 moves before the access.
M68K_ALWAYS_INLINE void m68k_push16(UINT32 v) { m68k_areg(7) -= 2; m68k_bus_write16(m68k_areg(7), v); }
M68K_ALWAYS_INLINE void m68k_push32(UINT32 v) { m68k_areg(7) -= 4; m68k_bus_write32(m68k_areg(7), v); }
M68K_ALWAYS_INLINE void m68k_push16(M68kHot &h, UINT32 v) { m68k_areg(7) -= 2; m68k_bus_write16(h, m68k_areg(7), v); }
M68K_ALWAYS_INLINE void m68k_push32(M68kHot &h, UINT32 v) { m68k_areg(7) -= 4; m68k_bus_write32(h, m68k_areg(7), v); }
M68K_ALWAYS_INLINE UINT32 m68k_pull16(M68kHot &h) { m68k_areg(7) += 2; return m68k_bus_read16(h, m68k_areg(7) - 2); }
M68K_ALWAYS_INLINE UINT32 m68k_pull32(M68kHot &h) { m68k_areg(7) += 4; return m68k_bus_read32(h, m68k_areg(7) - 4); }

// ---------------------------------------------------------------------------
// Operand sizes
// ---------------------------------------------------------------------------

template <int S> constexpr UINT32 m68k_size_mask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;
template <int S> constexpr int m68k_size_bits = S * 8;

template <int S> inline UINT32 m68k_mask(UINT32 v) { return v & m68k_size_mask<S>; }

// Sign-extended to 32 bits, as an unsigned word.
template <int S> inline UINT32 m68k_sext(UINT32 v)
{
    if constexpr (S == 1) return (UINT32)(INT32)(INT8)(v & 0xFF);
    else if constexpr (S == 2) return (UINT32)(INT32)(INT16)(v & 0xFFFF);
    else return v;
}

inline UINT32 m68k_sext8(UINT32 v) { return m68k_sext<1>(v); }
inline UINT32 m68k_sext16(UINT32 v) { return m68k_sext<2>(v); }

// Non-zero when the size's sign bit is set.
template <int S> inline UINT32 m68k_msb(UINT32 v) { return v & (1u << (m68k_size_bits<S> - 1)); }

// The value whose bit 7 holds the size's bit (S*8 - 1): the N and V words.
template <int S> inline UINT32 m68k_high8(UINT32 v)
{
    if constexpr (S == 1) return v;
    else if constexpr (S == 2) return v >> 8;
    else return v >> 24;
}

// Stores v into Dn, changing only the size's low bits.
template <int S> inline void m68k_dreg_store(int n, UINT32 v)
{
    UINT32 &d = m68k_dreg(n);
    d = (d & ~m68k_size_mask<S>) | (v & m68k_size_mask<S>);
}

// ---------------------------------------------------------------------------
// Flags
// ---------------------------------------------------------------------------

// N and Z of a result; V and C cleared (MOVE, logic, TST, CLR ...).
template <int S> M68K_ALWAYS_INLINE void m68k_flags_logic(M68kHot &h, UINT32 res)
{
    h.flag_N = m68k_high8<S>(res);
    h.flag_not_Z = m68k_mask<S>(res);
    h.flag_V = 0;
    h.flag_C = 0;
}

// N, Z, V, C of res = dst + src (operands masked, res not); X = C.
template <int S> M68K_ALWAYS_INLINE void m68k_flags_add(M68kHot &h, UINT32 src, UINT32 dst, UINT32 res)
{
    h.flag_N = m68k_high8<S>(res);
    h.flag_V = m68k_high8<S>((src ^ res) & (dst ^ res));
    if constexpr (S == 4)
        h.flag_C = ((src & dst) | (~res & (src | dst))) >> 23;
    else
        h.flag_C = S == 1 ? res : res >> 8;
    h.flag_X = h.flag_C;
    h.flag_not_Z = m68k_mask<S>(res);
}

// N, Z, V, C of res = dst - src (operands masked, res not); no X (CMP).
template <int S> M68K_ALWAYS_INLINE void m68k_flags_cmp(M68kHot &h, UINT32 src, UINT32 dst, UINT32 res)
{
    h.flag_N = m68k_high8<S>(res);
    h.flag_V = m68k_high8<S>((src ^ dst) & (res ^ dst));
    if constexpr (S == 4)
        h.flag_C = ((src & res) | (~dst & (src | res))) >> 23;
    else
        h.flag_C = S == 1 ? res : res >> 8;
    h.flag_not_Z = m68k_mask<S>(res);
}

// As m68k_flags_cmp, and X = C (SUB, NEG).
template <int S> M68K_ALWAYS_INLINE void m68k_flags_sub(M68kHot &h, UINT32 src, UINT32 dst, UINT32 res)
{
    m68k_flags_cmp<S>(h, src, dst, res);
    h.flag_X = h.flag_C;
}

// ADDX / SUBX / NEGX: as add / sub, but Z is only ever cleared.
template <int S> M68K_ALWAYS_INLINE void m68k_flags_addx(M68kHot &h, UINT32 src, UINT32 dst, UINT32 res)
{
    UINT32 z = h.flag_not_Z;
    m68k_flags_add<S>(h, src, dst, res);
    h.flag_not_Z |= z;
}

template <int S> M68K_ALWAYS_INLINE void m68k_flags_subx(M68kHot &h, UINT32 src, UINT32 dst, UINT32 res)
{
    UINT32 z = h.flag_not_Z;
    m68k_flags_sub<S>(h, src, dst, res);
    h.flag_not_Z |= z;
}

M68K_ALWAYS_INLINE UINT32 m68k_x_bit(M68kHot &h) { return (h.flag_X >> 8) & 1; }

// dst + src and dst - src with the flags of ADD, CMP (X not written) and
// SUB. A long's carry or borrow is bit 32 of the sum or difference taken
// in 64 bits: one shift instead of the rule on the operands' top bits.
template <int S> M68K_ALWAYS_INLINE UINT32 m68k_add_flagged(M68kHot &h, UINT32 src, UINT32 dst)
{
    if constexpr (S == 4) {
        UINT64 wide = (UINT64)dst + src;
        UINT32 res = (UINT32)wide;
        h.flag_N = res >> 24;
        h.flag_V = ((src ^ res) & (dst ^ res)) >> 24;
        h.flag_C = h.flag_X = (UINT32)(wide >> 24);
        h.flag_not_Z = res;
        return res;
    } else {
        UINT32 res = src + dst;
        m68k_flags_add<S>(h, src, dst, res);
        return res;
    }
}

template <int S> M68K_ALWAYS_INLINE UINT32 m68k_compare_flagged(M68kHot &h, UINT32 src, UINT32 dst)
{
    if constexpr (S == 4) {
        UINT64 wide = (UINT64)dst - src;
        UINT32 res = (UINT32)wide;
        h.flag_N = res >> 24;
        h.flag_V = ((src ^ dst) & (res ^ dst)) >> 24;
        h.flag_C = (UINT32)(wide >> 24);
        h.flag_not_Z = res;
        return res;
    } else {
        UINT32 res = dst - src;
        m68k_flags_cmp<S>(h, src, dst, res);
        return res;
    }
}

template <int S> M68K_ALWAYS_INLINE UINT32 m68k_subtract_flagged(M68kHot &h, UINT32 src, UINT32 dst)
{
    UINT32 res = m68k_compare_flagged<S>(h, src, dst);
    h.flag_X = h.flag_C;
    return res;
}

// ---------------------------------------------------------------------------
// Conditions: one definition, m68k_condition_true; this is its inline form
// for handlers written for one condition.
// ---------------------------------------------------------------------------

template <int CC> M68K_ALWAYS_INLINE bool m68k_cond(M68kHot &h)
{
    if constexpr (CC == 0) return true;
    else if constexpr (CC == 1) return false;
    else if constexpr (CC == 2) return !(h.flag_C & 0x100) && h.flag_not_Z;
    else if constexpr (CC == 3) return (h.flag_C & 0x100) || !h.flag_not_Z;
    else if constexpr (CC == 4) return !(h.flag_C & 0x100);
    else if constexpr (CC == 5) return (h.flag_C & 0x100) != 0;
    else if constexpr (CC == 6) return h.flag_not_Z != 0;
    else if constexpr (CC == 7) return h.flag_not_Z == 0;
    else if constexpr (CC == 8) return !(h.flag_V & 0x80);
    else if constexpr (CC == 9) return (h.flag_V & 0x80) != 0;
    else if constexpr (CC == 10) return !(h.flag_N & 0x80);
    else if constexpr (CC == 11) return (h.flag_N & 0x80) != 0;
    else if constexpr (CC == 12) return !((h.flag_N ^ h.flag_V) & 0x80);
    else if constexpr (CC == 13) return ((h.flag_N ^ h.flag_V) & 0x80) != 0;
    else if constexpr (CC == 14) return !((h.flag_N ^ h.flag_V) & 0x80) && h.flag_not_Z;
    else return ((h.flag_N ^ h.flag_V) & 0x80) || !h.flag_not_Z;
}

M68K_ALWAYS_INLINE bool m68k_test_condition(M68kHot &h, int cc) { return m68k_outside<m68k_condition_true>(h, cc); }

// ---------------------------------------------------------------------------
// Privilege and model tests (run before any extension word is fetched)
// ---------------------------------------------------------------------------

// False (and the privilege violation taken) in user mode.
M68K_ALWAYS_INLINE bool m68k_check_supervisor(M68kHot &h)
{
    if (m68k_regs().flag_S) return true;
    m68k_outside<m68k_raise_privilege_violation>(h);
    return false;
}

// False (and the illegal-instruction exception taken) on the 68000.
M68K_ALWAYS_INLINE bool m68k_check_68010(M68kHot &h)
{
    if (m68k_regs().cpu_model & (M68K_MODEL_68010 | M68K_MODEL_68EC020 | M68K_MODEL_68020)) return true;
    m68k_outside<m68k_raise_illegal_instruction>(h);
    return false;
}

// ---------------------------------------------------------------------------
// Effective addresses
// ---------------------------------------------------------------------------

enum M68kEa {
    M68K_EA_DN,    // Dn
    M68K_EA_AN,    // An
    M68K_EA_AI,    // (An)
    M68K_EA_PI,    // (An)+
    M68K_EA_PI7,   // (A7)+, byte size steps 2
    M68K_EA_PD,    // -(An)
    M68K_EA_PD7,   // -(A7), byte size steps 2
    M68K_EA_DI,    // (d16,An)
    M68K_EA_IX,    // (d8,An,Xn)
    M68K_EA_AW,    // abs.w
    M68K_EA_AL,    // abs.l
    M68K_EA_PCDI,  // (d16,PC)
    M68K_EA_PCIX,  // (d8,PC,Xn)
    M68K_EA_IMM,   // #imm
};

template <int M> constexpr bool m68k_ea_is_memory = M != M68K_EA_DN && M != M68K_EA_AN && M != M68K_EA_IMM;
template <int M> constexpr bool m68k_ea_is_pcrel = M == M68K_EA_PCDI || M == M68K_EA_PCIX;

// A memory operand of mode M read at its address: the PC-relative modes by
// the rule of m68k_read_pcrel.
template <int M, int S> M68K_ALWAYS_INLINE UINT32 m68k_ea_read_at(M68kHot &h, UINT32 a)
{
    if constexpr (m68k_ea_is_pcrel<M>) return m68k_read_pcrel<S>(h, a);
    else return m68k_read<S>(h, a);
}

// The address of a memory operand, formed once: register steps and
// extension words included. reg is the register field (ignored by the
// A7 and register-less modes).
template <int M, int S> M68K_ALWAYS_INLINE UINT32 m68k_ea_address(M68kHot &h, int reg)
{
    static_assert(m68k_ea_is_memory<M>, "mode has no address");
    if constexpr (M == M68K_EA_AI) return m68k_areg(reg);
    else if constexpr (M == M68K_EA_PI) { UINT32 a = m68k_areg(reg); m68k_areg(reg) = a + S; return a; }
    else if constexpr (M == M68K_EA_PI7) { UINT32 a = m68k_areg(7); m68k_areg(7) = a + (S == 1 ? 2 : S); return a; }
    else if constexpr (M == M68K_EA_PD) return m68k_areg(reg) -= S;
    else if constexpr (M == M68K_EA_PD7) return m68k_areg(7) -= (S == 1 ? 2 : S);
    else if constexpr (M == M68K_EA_DI) { UINT32 d = m68k_sext16(m68k_fetch_imm16(h)); return m68k_areg(reg) + d; }
    else if constexpr (M == M68K_EA_IX) return m68k_outside<m68k_index_ea>(h, m68k_areg(reg));
    else if constexpr (M == M68K_EA_AW) return m68k_sext16(m68k_fetch_imm16(h));
    else if constexpr (M == M68K_EA_AL) return m68k_fetch_imm32(h);
    else if constexpr (M == M68K_EA_PCDI) { UINT32 p = m68k_pc(h); return p + m68k_sext16(m68k_fetch_imm16(h)); }
    else { UINT32 p = m68k_pc(h); return m68k_outside<m68k_index_ea>(h, p); }
}

// An immediate operand of size S (a byte is the low byte of one word).
template <int S> M68K_ALWAYS_INLINE UINT32 m68k_fetch_imm(M68kHot &h)
{
    if constexpr (S == 4) return m68k_fetch_imm32(h);
    else return m68k_fetch_imm16(h) & m68k_size_mask<S>;
}

// A source operand of size S, masked to the size (An whole for S = 4).
template <int M, int S> M68K_ALWAYS_INLINE UINT32 m68k_ea_read(M68kHot &h, int reg)
{
    if constexpr (M == M68K_EA_DN) return m68k_mask<S>(m68k_dreg(reg));
    else if constexpr (M == M68K_EA_AN) return m68k_mask<S>(m68k_areg(reg));
    else if constexpr (M == M68K_EA_IMM) return m68k_fetch_imm<S>(h);
    else return m68k_ea_read_at<M, S>(h, m68k_ea_address<M, S>(h, reg));
}

// A destination written once: Dn by size, memory at the formed address.
template <int M, int S> M68K_ALWAYS_INLINE void m68k_ea_write(M68kHot &h, int reg, UINT32 v)
{
    if constexpr (M == M68K_EA_DN) m68k_dreg_store<S>(reg, v);
    else if constexpr (M == M68K_EA_AN) m68k_areg(reg) = v;
    else m68k_write<S>(h, m68k_ea_address<M, S>(h, reg), v);
}

// A read-modify-write operand: addressed once, read once, written once.
template <int M, int S> struct M68kOperand {
    UINT32 address;
    int reg;

    M68K_ALWAYS_INLINE UINT32 read(M68kHot &h) const
    {
        if constexpr (M == M68K_EA_DN) return m68k_mask<S>(m68k_dreg(reg));
        else if constexpr (M == M68K_EA_AN) return m68k_areg(reg);
        else return m68k_ea_read_at<M, S>(h, address);
    }

    M68K_ALWAYS_INLINE void write(M68kHot &h, UINT32 v) const
    {
        if constexpr (M == M68K_EA_DN) m68k_dreg_store<S>(reg, v);
        else if constexpr (M == M68K_EA_AN) m68k_areg(reg) = v;
        else m68k_write<S>(h, address, v);
    }

    // The same on the register file, outside a body.
    UINT32 read() const
    {
        M68kHot h;
        m68k_hot_fill(h);
        UINT32 v = read(h);
        m68k_hot_spill(h);
        return v;
    }

    void write(UINT32 v) const
    {
        M68kHot h;
        m68k_hot_fill(h);
        write(h, v);
        m68k_hot_spill(h);
    }
};

template <int M, int S> M68K_ALWAYS_INLINE M68kOperand<M, S> m68k_ea_operand(M68kHot &h, int reg)
{
    if constexpr (M == M68K_EA_DN || M == M68K_EA_AN) return {0, reg};
    else return {m68k_ea_address<M, S>(h, reg), reg};
}

// The fetches, conditions and operands above on the register file, for
// code outside a body (the core's own functions and tests).
// (The casts pick the body forms among the overloads.)
using m68k_hot_u32_fn = UINT32 (*)(M68kHot &);
inline UINT32 m68k_fetch_imm16() { return m68k_on_registers<static_cast<m68k_hot_u32_fn>(m68k_fetch_imm16)>(); }
inline UINT32 m68k_fetch_imm32() { return m68k_on_registers<static_cast<m68k_hot_u32_fn>(m68k_fetch_imm32)>(); }
template <int CC> inline bool m68k_cond()
{
    return m68k_on_registers<static_cast<bool (*)(M68kHot &)>(m68k_cond<CC>)>();
}
inline bool m68k_check_supervisor()
{
    return m68k_on_registers<static_cast<bool (*)(M68kHot &)>(m68k_check_supervisor)>();
}
template <int M, int S> inline UINT32 m68k_ea_address(int reg)
{
    return m68k_on_registers<static_cast<UINT32 (*)(M68kHot &, int)>(m68k_ea_address<M, S>)>(reg);
}
template <int M, int S> inline UINT32 m68k_ea_read(int reg)
{
    return m68k_on_registers<static_cast<UINT32 (*)(M68kHot &, int)>(m68k_ea_read<M, S>)>(reg);
}
template <int M, int S> inline void m68k_ea_write(int reg, UINT32 v)
{
    m68k_on_registers<static_cast<void (*)(M68kHot &, int, UINT32)>(m68k_ea_write<M, S>)>(reg, v);
}
template <int M, int S> inline M68kOperand<M, S> m68k_ea_operand(int reg)
{
    return m68k_on_registers<static_cast<M68kOperand<M, S> (*)(M68kHot &, int)>(m68k_ea_operand<M, S>)>(reg);
}

// ---------------------------------------------------------------------------
// Rows
// ---------------------------------------------------------------------------

// Defines the row set of a family: M68K_ROW_SET(add, rows..., M68K_ROWS_END);
// (generated sets: M68K_GENERATED_ROW_SET in m68krows.h). The set is
// reached through the pointer m68k_rows_<family>, defined by the family's
// own unit (m68k_ops_<family>.cpp); the execute loop's unit, which includes
// every family header for the bodies it runs inline, defines
// M68K_ROWS_ELSEWHERE and sees the rows only as constants.
#ifdef M68K_ROWS_ELSEWHERE
#define M68K_ROW_SET_POINTER(family, rows) static_assert(true)
#else
#define M68K_ROW_SET_POINTER(family, rows)                                   \
    extern const M68kOpcodeEntry *const m68k_rows_##family;                \
    const M68kOpcodeEntry *const m68k_rows_##family = rows
#endif
#define M68K_ROW_SET(family, ...)                                            \
    namespace {                                                              \
    constexpr M68kOpcodeEntry m68k_generated_##family[] = {__VA_ARGS__};     \
    }                                                                        \
    M68K_ROW_SET_POINTER(family, m68k_generated_##family)

// A row of a handler (m68k_handler) or of a body (m68k_body: its handler
// is made from it, and the execute loop runs the body inline).
template <auto F> constexpr M68kOpcodeEntry m68k_row(UINT32 mask, UINT32 match, UINT8 c000, UINT8 c010, UINT8 c020)
{
    if constexpr (std::is_same_v<decltype(F), m68k_body>)
        return {m68k_handler_of<F>, mask, match, {c000, c010, c020}, 0, F, true};
    else
        return {F, mask, match, {c000, c010, c020}, 0, nullptr, false};
}

#define M68K_ROW(handler, mask, match, c000, c010, c020) m68k_row<handler>(mask, match, c000, c010, c020)
#define M68K_ROWS_END { nullptr, 0, 0, { 0, 0, 0 }, 0, nullptr, false }

// ---------------------------------------------------------------------------
// Two-operand instruction shapes, shared by the families whose operation is
// a function of (source, destination). Op::run<S>(src, dst) sets the flags
// and returns the result; Op::stores is false for the compares, which
// write nothing back.
// ---------------------------------------------------------------------------

// <ea>,Dn: source from the effective address, destination the low S bits
// of Dn (bits 9-11).
template <class Op, int S> M68K_ALWAYS_INLINE void m68k_op_src_dn(M68kHot &h, UINT32 src)
{
    int dn = m68k_ir_rx(h);
    UINT32 res = Op::template run<S>(h, src, m68k_mask<S>(m68k_dreg(dn)));
    if constexpr (Op::stores) m68k_dreg_store<S>(dn, res);
}

// The rest of m68k_op_ea_dn when the source cannot be loaded in place.
template <class Op, int S, int M> M68K_ALWAYS_INLINE void m68k_op_ea_dn_held(M68kHot &h, UINT32 a)
{
    m68k_op_src_dn<Op, S>(h, m68k_ea_read_at<M, S>(h, a));
}

template <class Op, int S, int M> M68K_ALWAYS_INLINE void m68k_op_ea_dn(M68kHot &h)
{
    if constexpr (m68k_ea_is_memory<M>) {
        // One cold call ends the handler when the source is not in place
        // (or is PC-relative in the encrypted range), so that nothing is
        // kept across it.
        UINT32 a = m68k_ea_address<M, S>(h, m68k_ir_ry(h));
        UINT8 *p;
        if ((!m68k_ea_is_pcrel<M> || !m68k_in_encrypted_range<S>(a)) && m68k_adapter_read_place<S>(a, &p))
            [[likely]]
            m68k_op_src_dn<Op, S>(h, m68k_host_load<S>(p));
        else
            m68k_held<m68k_op_ea_dn_held<Op, S, M>>(h, a);
    } else {
        m68k_op_src_dn<Op, S>(h, m68k_ea_read<M, S>(h, m68k_ir_ry(h)));
    }
}

// Dn,<ea>: source Dn (bits 9-11), destination read once and written once.
template <class Op, int S, int M> M68K_ALWAYS_INLINE void m68k_op_dn_ea(M68kHot &h)
{
    UINT32 src = m68k_mask<S>(m68k_dreg(m68k_ir_rx(h)));
    M68kOperand<M, S> dst = m68k_ea_operand<M, S>(h, m68k_ir_ry(h));
    UINT32 res = Op::template run<S>(h, src, dst.read(h));
    if constexpr (Op::stores) dst.write(h, res);
}

// #imm,<ea>: the immediate first, then the destination's extension words.
template <class Op, int S, int M> M68K_ALWAYS_INLINE void m68k_op_imm_ea(M68kHot &h)
{
    UINT32 src = m68k_fetch_imm<S>(h);
    M68kOperand<M, S> dst = m68k_ea_operand<M, S>(h, m68k_ir_ry(h));
    UINT32 res = Op::template run<S>(h, src, dst.read(h));
    if constexpr (Op::stores) dst.write(h, res);
}

// Memory to memory (-(Ay),-(Ax) or (Ay)+,(Ax)+): the source is addressed
// and read before the destination is addressed.
// Its rest from the source read, from the destination read, and the
// write, when that access cannot be made in place: each ends the handler
// on one cold call, so that nothing is kept across it.
template <class Op, int S, int MX> M68K_ALWAYS_INLINE void m68k_op_mem_mem_dst_held(M68kHot &h, UINT32 src, UINT32 a)
{
    UINT32 res = Op::template run<S>(h, src, m68k_read<S>(h, a));
    if constexpr (Op::stores) m68k_write<S>(h, a, res);
}

template <class Op, int S, int MX> M68K_ALWAYS_INLINE void m68k_op_mem_mem_src_held(M68kHot &h, UINT32 as)
{
    UINT32 src = m68k_read<S>(h, as);
    m68k_op_mem_mem_dst_held<Op, S, MX>(h, src, m68k_ea_address<MX, S>(h, m68k_ir_rx(h)));
}

template <int S> M68K_ALWAYS_INLINE void m68k_write_held(M68kHot &h, UINT32 a, UINT32 v) { m68k_write<S>(h, a, v); }

template <class Op, int S, int MY, int MX> M68K_ALWAYS_INLINE void m68k_op_mem_mem(M68kHot &h)
{
    UINT8 *p;
    UINT32 as = m68k_ea_address<MY, S>(h, m68k_ir_ry(h));
    if (!m68k_adapter_read_place<S>(as, &p)) [[unlikely]]
        return m68k_held<m68k_op_mem_mem_src_held<Op, S, MX>>(h, as);
    UINT32 src = m68k_host_load<S>(p);
    UINT32 a = m68k_ea_address<MX, S>(h, m68k_ir_rx(h));
    if (!m68k_adapter_read_place<S>(a, &p)) [[unlikely]]
        return m68k_held<m68k_op_mem_mem_dst_held<Op, S, MX>>(h, src, a);
    UINT32 res = Op::template run<S>(h, src, m68k_host_load<S>(p));
    if constexpr (Op::stores) {
        if (m68k_adapter_write_place<S>(a, &p, h.pref_host)) [[likely]]
            m68k_host_store<S>(p, res);
        else
            m68k_held<m68k_write_held<S>>(h, a, res);
    }
}

// The split flags from bits 4-0 of value (m68k_set_ccr, inline for the
// handlers).
M68K_ALWAYS_INLINE void m68k_put_ccr(M68kHot &h, UINT32 value)
{
    h.flag_X = (value & 0x10) << 4;
    h.flag_N = (value & 8) << 4;
    h.flag_not_Z = (value & 4) ? 0 : 1;
    h.flag_V = (value & 2) << 6;
    h.flag_C = (value & 1) << 8;
}

// CCR of the split flags (bits 4-0 of SR).
M68K_ALWAYS_INLINE UINT32 m68k_get_ccr(M68kHot &h)
{
    return ((h.flag_X & 0x100) >> 4) | ((h.flag_N & 0x80) >> 4) | (h.flag_not_Z ? 0 : 4) |
           ((h.flag_V & 0x80) >> 6) | ((h.flag_C & 0x100) >> 8);
}

// SR of the split flags (m68k_get_sr, inline for the handlers).
M68K_ALWAYS_INLINE UINT32 m68k_sr_inline(M68kHot &h)
{
    const M68kRegisterFile &r = m68k_regs();
    return r.flag_T1 | r.flag_T0 | (r.flag_S << 11) | (r.flag_M << 11) | r.int_mask | m68k_get_ccr(h);
}

// The re-selection test of a branch target outside the fetch window.
void m68k_branch_outside_window(UINT32 target);

// A relative branch: PC takes the target unmasked. The opcode view is
// re-selected only when the target lies outside the memory it covers, so
// that fetches there still come from the memory behind the address.
M68K_ALWAYS_INLINE void m68k_branch(M68kHot &h, UINT32 target)
{
    const M68kFetchWindow &w = m68k_fetch_window;
    m68k_set_pc(h, target);
    if (target - w.lo < w.open_span) [[likely]]
        return;
    m68k_outside<m68k_branch_outside_window>(h, target);
}

// A branch by disp (sign-extended to 32 bits) from the host address from
// (PC as the instruction stands): the target is formed in host addresses,
// and one inside the window is from + disp in CPU addresses too (the
// window does not wrap). Else the target as a CPU address takes the test
// of m68k_branch outside the window. An odd displacement may make PC odd:
// the prefetch is held (no lazy prefetch at an odd PC, m68kbus.h).
M68K_ALWAYS_INLINE void m68k_branch_by(M68kHot &h, uintptr_t from, UINT32 disp)
{
    const M68kFetchWindow &w = m68k_fetch_window;
    uintptr_t target = from + (uintptr_t)(intptr_t)(INT32)disp;
    if (target - w.host_lo < w.open_span) [[likely]] {
        h.pc_host = target;
        if (disp & 1) [[unlikely]]
            m68k_outside<m68k_prefetch_hold>(h);
        return;
    }
    m68k_branch(h, (UINT32)(target - m68k_window_base()));
}
