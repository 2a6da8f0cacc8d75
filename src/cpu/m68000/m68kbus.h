// 68000 core: the bus adapters over the memory system.
#pragma once

#include "cpu/m68000/m68k.h"
#include "memory.h"

#include <cstdint>
#include <cstring>

// The operations every instruction runs through (bus access, fetches) are
// always inlined into the handlers.
#define M68K_ALWAYS_INLINE inline __attribute__((always_inline))

// 24 address bits on a 16-bit bus: the adapter every 68000 installs.
extern const M68kBusAdapter m68k_bus_a24d16be;
// 32-bit buses (24 or 32 address bits): kept, never installed.
extern const M68kBusAdapter m68k_bus_a24d32be;
extern const M68kBusAdapter m68k_bus_a32d32be;

// A long on the 16-bit bus: two word accesses, the word at the lower address
// first; a + 2 is not masked again (the memory system masks every address).
M68K_ALWAYS_INLINE UINT32 m68k_read_long_a24d16be(UINT32 a)
{
    UINT32 high = mem_read_word_a24d16be(a);
    UINT32 low = mem_read_word_a24d16be(a + 2);
    return (high << 16) | (low & 0xFFFF);
}

M68K_ALWAYS_INLINE void m68k_write_long_a24d16be(UINT32 a, UINT32 v)
{
    mem_write_word_a24d16be(a, (UINT16)(v >> 16));
    mem_write_word_a24d16be(a + 2, (UINT16)v);
}

void m68k_change_pc_a24d16be(UINT32 address);

// The execute slice's view of the bus: the fetch window and what is reached
// in place, set when m68k_run_cycles starts and cleared when it ends.
void m68k_slice_open();
void m68k_slice_close();
// A switch of the live register file nested in a slice (a handler working
// on another 68000) pops back into the slice, which runs on without a start
// of its own. Before the switch the prefetch of the CPU leaving is stored
// in its own file (m68k_prefetch_hold); after it the CPU now live takes
// the bus as its slice's start would: what is reached in place, its
// encrypted range, and the opcode view of the memory context just loaded.
void m68k_slice_switched();

// The live adapter's slots as the handlers call them, with the address not
// yet masked by the model. While the slots hold
// the 16-bit-bus record's own functions (m68k_in_place), RAM (and ROM,
// which the read tables hold as RAM) and banks are reached in place, as
// those functions would reach them; a long takes one host access when both
// its words lie in one page. Everything else (a handler, a subtable page,
// another adapter) is the slot's call.
using M68kMem = MemInline<24, 16, true>;

// What the accesses of a slice reach in place. While the live adapter's six
// access slots are the 16-bit-bus record's own functions and the model's
// address mask covers the memory system's, a run of low bits (so that the
// memory system's masking alone gives the address the slot would see):
// the memory system's address mask and page arrays, taken when a slice
// opens (the adapter, the model and the memory context change only between
// slices; the arrays live as long as the memory system and are refreshed
// in place). Otherwise, and outside m68k_run_cycles: mask 0 and one empty
// page, so that every access takes its slot.
struct M68kInPlace {
    UINT32 mask;
    const uintptr_t *read;
    const uintptr_t *write;
};
extern M68kInPlace m68k_in_place;

template <typename T, int DIR> M68K_ALWAYS_INLINE bool m68k_place(UINT32 a, UINT8 **p)
{
    const M68kInPlace &v = m68k_in_place;
    return M68kMem::place_in<T>(v.mask, DIR == MEM_DIR_READ ? v.read : v.write, a, p);
}

template <int DIR, UINT32 BYTES> M68K_ALWAYS_INLINE bool m68k_place_run(UINT32 a, UINT8 **p)
{
    const M68kInPlace &v = m68k_in_place;
    return M68kMem::place_run_in<BYTES>(v.mask, DIR == MEM_DIR_READ ? v.read : v.write, a, p);
}

// The running CPU's encrypted op-code range, taken when a slice opens:
// PC-relative data reads at masked addresses lo <= a < lo + span read the
// op-code copy behind the opcode view, not the memory the accessors reach.
// Empty (span 0) when the machine sets none, and outside m68k_run_cycles.
struct M68kEncryptedRange {
    UINT32 lo;
    UINT32 span;
};
extern M68kEncryptedRange m68k_encrypted_range;

UINT32 m68k_slot_read8(UINT32 a) __attribute__((noinline, cold));
UINT32 m68k_slot_read16(UINT32 a) __attribute__((noinline, cold));
UINT32 m68k_slot_read32(UINT32 a) __attribute__((noinline, cold));
void m68k_slot_write8(UINT32 a, UINT32 v) __attribute__((noinline, cold));
void m68k_slot_write16(UINT32 a, UINT32 v) __attribute__((noinline, cold));
void m68k_slot_write32(UINT32 a, UINT32 v) __attribute__((noinline, cold));

// The part of the opcode view that an execute slice reads without the view
// rule: a 4-aligned CPU address l with l - lo < open_span has its long at
// host base + l (no address bits masked away, no xor). Open only inside
// m68k_run_cycles while the memory system's 16-bit-bus record is live, so
// that the view can move only through m68k_opview_sync; spans 0 elsewhere.
// Branches test open_span. Fetches read it while the prefetch is kept
// lazily (span non-zero): the opcode fetch tests its long against span,
// which ends M68K_FETCH_MARGIN bytes before open_span does, so that every
// word of an instruction whose opcode passed lies in the window, and a
// fetch of an extension word tests only that span is still non-zero. An
// instruction fetches nothing after its branch or jump, and a jump that
// leaves the lazy part holds the prefetch (m68k_jump).
constexpr UINT32 M68K_FETCH_MARGIN = 32;   // beyond the longest instruction, 22 bytes
// The loop holds PC as a host address (base + PC) and tests an opcode
// fetch by it: host_lo is base + lo, opcode_span span rounded up to a long
// (a long l - lo < span is then one whose words lie below lo plus it).
// Base and lo are multiples of 4 while the window is open, so that the
// long of a host address is its CPU long's. The fast fetches read the
// host word at PC, which is the prefetch rule's word only at an even PC
// (at an odd one the rule takes the word that PC's bit 1 selects): the
// prefetch is never kept lazily while PC is odd. Fetches step PC by 2, so
// PC turns odd only by a branch with an odd displacement or a jump to an
// odd address; both hold the prefetch, and a refill at an odd PC leaves
// the span 0.
struct M68kFetchWindow {
    const UINT8 *base;
    UINT32 lo;
    UINT32 span;        // lazy_span while the prefetch is kept lazily, else 0
    UINT32 lazy_span;   // open_span less the margin
    UINT32 open_span;
    uintptr_t host_lo;
    uintptr_t opcode_span;
};

extern M68kFetchWindow m68k_fetch_window;

// Inside the window the prefetch is kept lazily: while the window's span is
// non-zero, PREF_ADDR is the long of the last fetch and PREF_DATA is not kept,
// because memory at PREF_ADDR still holds what the fetch found there; a
// fetch reads memory straight away. Whatever could change that long first
// calls m68k_prefetch_hold, which stores PREF_DATA from memory and shuts
// the window (span 0), so that fetches take the whole rule again until one
// leaves the long: a write by the core that reaches it, every access
// through an adapter slot and every call of a callback (their handlers may
// write anywhere), a move of the window, the end of the slice.
void m68k_prefetch_hold() __attribute__((noinline, cold));

// A write in place of `bytes` bytes at host address p: the prefetch is held
// first when they reach the host long behind PREF_ADDR in the window (by
// host address, so that a mirror or a bank over the same memory counts).
M68K_ALWAYS_INLINE void m68k_prefetch_guard(const UINT8 *p, UINT32 bytes)
{
    uintptr_t q = reinterpret_cast<uintptr_t>(m68k_fetch_window.base) + m68k_regs().pref_addr;
    if (reinterpret_cast<uintptr_t>(p) + (bytes - 1) - q < 3 + bytes) [[unlikely]]
        m68k_prefetch_hold();
}

M68K_ALWAYS_INLINE UINT32 m68k_long_of_host(const UINT8 *p)
{
    UINT32 v;
    std::memcpy(&v, p, 4);
    return (v << 16) | (v >> 16);
}

M68K_ALWAYS_INLINE UINT32 m68k_adapter_read8(UINT32 a)
{
    if (UINT8 *p; m68k_place<UINT8, MEM_DIR_READ>(a, &p)) [[likely]]
        return *p;
    return m68k_slot_read8(a & m68k_regs().address_mask);
}

M68K_ALWAYS_INLINE UINT32 m68k_adapter_read16(UINT32 a)
{
    if (UINT8 *p; m68k_place<UINT16, MEM_DIR_READ>(a, &p)) [[likely]] {
        UINT16 v;
        std::memcpy(&v, p, 2);
        return v;
    }
    return m68k_slot_read16(a & m68k_regs().address_mask);
}

M68K_ALWAYS_INLINE UINT32 m68k_adapter_read32(UINT32 a)
{
    if (UINT8 *p; m68k_place_run<MEM_DIR_READ, 4>(a, &p)) [[likely]]
        return m68k_long_of_host(p);
    return m68k_slot_read32(a & m68k_regs().address_mask);
}

M68K_ALWAYS_INLINE void m68k_adapter_write8(UINT32 a, UINT32 v)
{
    if (UINT8 *p; m68k_place<UINT8, MEM_DIR_WRITE>(a, &p)) [[likely]] {
        m68k_prefetch_guard(p, 1);
        *p = (UINT8)v;
        return;
    }
    m68k_slot_write8(a & m68k_regs().address_mask, v);
}

M68K_ALWAYS_INLINE void m68k_adapter_write16(UINT32 a, UINT32 v)
{
    if (UINT8 *p; m68k_place<UINT16, MEM_DIR_WRITE>(a, &p)) [[likely]] {
        m68k_prefetch_guard(p, 2);
        UINT16 w = (UINT16)v;
        std::memcpy(p, &w, 2);
        return;
    }
    m68k_slot_write16(a & m68k_regs().address_mask, v);
}

M68K_ALWAYS_INLINE void m68k_adapter_write32(UINT32 a, UINT32 v)
{
    if (UINT8 *p; m68k_place_run<MEM_DIR_WRITE, 4>(a, &p)) [[likely]] {
        m68k_prefetch_guard(p, 4);
        UINT32 h = (v << 16) | (v >> 16);
        std::memcpy(p, &h, 4);
        return;
    }
    m68k_slot_write32(a & m68k_regs().address_mask, v);
}

// The in-place half of m68k_adapter_write<S>: true with the host address
// in *p when the write can be stored there straight away (in place, and
// clear of the lazily kept prefetch); false when the whole adapter write
// must run instead. Lets a handler end on one cold call that does the rest.
// pref_host is PREF_ADDR as the running body holds it (a host address).
template <int S> M68K_ALWAYS_INLINE bool m68k_adapter_write_place(UINT32 a, UINT8 **p, uintptr_t pref_host)
{
    bool placed;
    if constexpr (S == 1) placed = m68k_place<UINT8, MEM_DIR_WRITE>(a, p);
    else if constexpr (S == 2) placed = m68k_place<UINT16, MEM_DIR_WRITE>(a, p);
    else placed = m68k_place_run<MEM_DIR_WRITE, 4>(a, p);
    if (!placed) [[unlikely]]
        return false;
    return reinterpret_cast<uintptr_t>(*p) + (S - 1) - pref_host >= 3 + S;
}

// The in-place half of m68k_adapter_read<S>: true with the host address
// in *p when the operand can be loaded there; false when the whole adapter
// read must run instead.
template <int S> M68K_ALWAYS_INLINE bool m68k_adapter_read_place(UINT32 a, UINT8 **p)
{
    if constexpr (S == 1) return m68k_place<UINT8, MEM_DIR_READ>(a, p);
    else if constexpr (S == 2) return m68k_place<UINT16, MEM_DIR_READ>(a, p);
    else return m68k_place_run<MEM_DIR_READ, 4>(a, p);
}

// The load of m68k_adapter_read<S> at a host address it placed.
template <int S> M68K_ALWAYS_INLINE UINT32 m68k_host_load(const UINT8 *p)
{
    if constexpr (S == 1) return *p;
    else if constexpr (S == 2) { UINT16 v; std::memcpy(&v, p, 2); return v; }
    else return m68k_long_of_host(p);
}

// The store of m68k_adapter_write<S> at a host address it placed.
template <int S> M68K_ALWAYS_INLINE void m68k_host_store(UINT8 *p, UINT32 v)
{
    if constexpr (S == 1) *p = (UINT8)v;
    else if constexpr (S == 2) { UINT16 w = (UINT16)v; std::memcpy(p, &w, 2); }
    else { UINT32 h = (v << 16) | (v >> 16); std::memcpy(p, &h, 4); }
}

// Brings the opcode view in step with the memory system's opcode base
// (after a context switch or a reset of the opcode base behind our back).
void m68k_opview_sync(UINT32 pc);
// Makes the next sync recompute the view's bounds.
void m68k_opview_forget();
