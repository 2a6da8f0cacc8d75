// 68000 core: the bus adapters over the memory system, and the opcode view
// kept in step with the memory system's opcode base.
#include "cpu/m68000/m68kbus.h"

#include "base/reset.h"
#include "cpu/m68000/m68kops.h"
#include "cpuintrf.h"
#include "memory.h"

#include <cstdint>
#include <cstring>

// ---------------------------------------------------------------------------
// Opcode view
// ---------------------------------------------------------------------------

static const UINT8 *m68k_synced_base;
static const UINT8 *m68k_synced_arg_base;
static UINT8 m68k_synced_entry;
static UINT32 m68k_synced_mask;

// Bounds of the memory behind the opcode view, in masked CPU addresses: the
// CPU's own region when the view is on it, else the run of level-1 pages
// around pc that carry the view's entry code (a bank).
static void m68k_opview_bounds(UINT32 pc, int level1_shift, UINT32 *lo, UINT32 *hi)
{
    const ActiveMemoryState &m = active_memory;
    *lo = *hi = 0;
    if (!m.opcode_arg_base || !m.memory_read_table) return;
    if (m.opcode_arg_base == m.bank_base[MH_RAM]) {
        *hi = m.ram_length;
        return;
    }
    UINT8 code = m.last_opcode_entry;
    UINT32 page = (pc & m.memory_address_mask) >> level1_shift;
    UINT32 pages = (m.memory_address_mask >> level1_shift) + 1;
    if (page >= pages || m.memory_read_table[page] != code) return;
    UINT32 first = page, last = page;
    while (first > 0 && m.memory_read_table[first - 1] == code) first--;
    while (last + 1 < pages && m.memory_read_table[last + 1] == code) last++;
    *lo = first << level1_shift;
    *hi = (last + 1) << level1_shift;   // 0 for the top page of 32 bits: see below
    if (*hi == 0) *hi = 0xFFFFFFFE;
}

M68kFetchWindow m68k_fetch_window;
static bool m68k_fetch_window_is_open;
static bool m68k_fetch_window_kept_shut;   // m68k_set_window_shut

// The window's span, and the opcode fetches' span that follows it.
static void m68k_fetch_window_set_span(M68kFetchWindow &w, UINT32 span)
{
    w.span = span;
    w.opcode_span = (uintptr_t(span) + 3) & ~uintptr_t(3);
}

void m68k_prefetch_hold()
{
    if (!m68k_fetch_window.span) return;
    // PREF_ADDR came through the window: its long is there.
    UINT32 v;
    std::memcpy(&v, m68k_fetch_window.base + m68k_regs().pref_addr, 4);
    m68k_regs().pref_data = (v << 16) | (v >> 16);
    m68k_fetch_window_set_span(m68k_fetch_window, 0);
}

// The window of the current view: the longs whose view offset is their CPU
// address unchanged (the address and view masks keep a run of low bits that
// covers them, the xor is 0) and that lie wholly inside the view. It opens
// shut: the prefetch it finds may hold what memory no longer does.
CPU_SLICE_PATH static void m68k_fetch_window_place()
{
    if (m68k_fetch_window.span) m68k_prefetch_hold();
    M68kFetchWindow w = {m68k_opview.base, 0, 0, 0, 0};
    // Shut outside a slice (a switch moves the view there).
    if (!m68k_fetch_window_is_open) {
        m68k_fetch_window = w;
        return;
    }
    UINT32 cover = m68k_regs().address_mask & m68k_opview.mask;
    // The loop holds PC as base + PC: a long's host address is then that
    // of its CPU long only while base and lo are multiples of 4.
    if (!m68k_fetch_window_kept_shut && m68k_opview.base && (reinterpret_cast<uintptr_t>(m68k_opview.base) & 3) == 0 &&
        (m68k_opview.lo & 3) == 0 && m68k_live_adapter.change_pc == m68k_change_pc_a24d16be &&
        m68k_live_adapter.opcode_address_xor == 0 && (cover & (cover + 1)) == 0) {
        UINT64 top = m68k_opview.hi;
        if (top > UINT64(cover) + 1) top = UINT64(cover) + 1;
        if (top >= UINT64(m68k_opview.lo) + 4) {
            w.lo = m68k_opview.lo;
            w.host_lo = reinterpret_cast<uintptr_t>(w.base) + w.lo;
            w.open_span = UINT32(top - m68k_opview.lo - 3);
            w.lazy_span = w.open_span > M68K_FETCH_MARGIN ? w.open_span - M68K_FETCH_MARGIN : 0;
        }
    }
    m68k_fetch_window = w;
}

void m68k_set_window_shut(bool shut)
{
    m68k_fetch_window_kept_shut = shut;
    // Inside a slice the window is placed again at once.
    if (m68k_fetch_window_is_open) m68k_fetch_window_place();
}

static void m68k_fetch_window_reset() { m68k_fetch_window_kept_shut = false; }
MODULE_RESET(m68k_fetch_window_reset);

static bool m68k_opview_update(UINT32 pc, int level1_shift);

static const uintptr_t m68k_no_page[1] = {0};
M68kInPlace m68k_in_place = {0, m68k_no_page, m68k_no_page};
M68kEncryptedRange m68k_encrypted_range;

static M68kEncryptedRange m68k_encrypted_range_of_active_cpu()
{
    int cpu = active_memory.context_cpu;
    if (cpu < 0 || cpu >= MEM_MAX_CPU) return {0, 0};
    UINT32 start = encrypted_range_start[cpu], end = encrypted_range_end[cpu];
    return end > start ? M68kEncryptedRange{start, end - start} : M68kEncryptedRange{0, 0};
}

// What the live CPU's accesses reach in place, and its encrypted range.
CPU_SLICE_PATH static void m68k_slice_take_bus()
{
    const M68kBusAdapter &a = m68k_live_adapter;
    bool in_place = a.read_byte == mem_read_byte_a24d16be && a.read_word == mem_read_word_a24d16be &&
                    a.read_long == m68k_read_long_a24d16be && a.write_byte == mem_write_byte_a24d16be &&
                    a.write_word == mem_write_word_a24d16be && a.write_long == m68k_write_long_a24d16be &&
                    (m68k_regs().address_mask & mem_address_mask) == mem_address_mask &&
                    (mem_address_mask & (mem_address_mask + 1)) == 0 && active_memory.memory_read_page &&
                    active_memory.memory_write_page;
    m68k_in_place = in_place ? M68kInPlace{mem_address_mask, active_memory.memory_read_page,
                                           active_memory.memory_write_page}
                             : M68kInPlace{0, m68k_no_page, m68k_no_page};
    m68k_encrypted_range = m68k_encrypted_range_of_active_cpu();
}

CPU_SLICE_PATH void m68k_slice_open()
{
    m68k_slice_take_bus();
    m68k_fetch_window_is_open = true;
    // The op-code base update that starts every slice may have moved the
    // memory system's base after the switch synced the view: the view
    // follows it before the first fetch.
    if (m68k_live_adapter.change_pc == m68k_change_pc_a24d16be)
        m68k_opview_update(m68k_regs().pc, mem_level1_shift(24, 16));
    m68k_fetch_window_place();
}

void m68k_slice_switched()
{
    m68k_slice_take_bus();
    m68k_fetch_window_is_open = true;
    m68k_opview_sync(m68k_regs().pc);
}

CPU_SLICE_PATH void m68k_slice_close()
{
    m68k_prefetch_hold();
    m68k_in_place = {0, m68k_no_page, m68k_no_page};
    m68k_encrypted_range = {0, 0};
    m68k_fetch_window_is_open = false;
    m68k_fetch_window = {m68k_opview.base, 0, 0, 0, 0};
}

void m68k_prefetch_load_view(UINT32 l)
{
    // Each refill reads the opcode view as the memory system has it now: a
    // handler may have moved the op-code base (memory_set_opcode_base).
    // Every call out of the core holds the prefetch, so that the window's
    // fast fetches come only after a refill here.
    if (active_memory.opcode_base != m68k_opview.base) [[unlikely]]
        if (m68k_live_adapter.change_pc == m68k_change_pc_a24d16be) m68k_opview_sync(l);
    m68k_regs().pref_addr = l;
    UINT32 off = m68k_opview_offset(l);
    UINT32 off4 = off & ~3u;
    if (m68k_opview_holds(off4, 4)) {
        UINT32 v;
        std::memcpy(&v, m68k_opview.base + off4, 4);
        m68k_regs().pref_data = (off & 2) ? v : (v << 16) | (v >> 16);
        return;
    }
    m68k_regs().pref_data = (m68k_opview_word(l) << 16) | m68k_opview_word(l + 2);
}

UINT32 m68k_prefetch_data_held(UINT32 pc)
{
    UINT32 l = pc & ~3u;
    M68kFetchWindow &w = m68k_fetch_window;
    if (l != m68k_regs().pref_addr) {
        m68k_prefetch_load_view(l);
        // The prefetch holds what memory holds again: inside the window it
        // is kept lazily from here on, unless PC is odd (the window's fast
        // fetches read the word at PC).
        m68k_fetch_window_set_span(w, l - w.lo < w.lazy_span && !(pc & 1) ? w.lazy_span : 0);
    } else if (w.span) {
        // PREF_ADDR is kept lazily, but this fetch failed the opcode test:
        // a long in the window's margin, reached by an extension word. Its
        // PREF_DATA is stored now, and the instruction's further words take
        // the whole rule (they may lie past the window).
        m68k_prefetch_hold();
    }
    return m68k_regs().pref_data;
}

UINT32 m68k_fetch_imm16_held()
{
    UINT32 pc = m68k_regs().pc;
    UINT32 w = m68k_prefetch_word(pc, m68k_prefetch_data_held(pc));
    m68k_regs().pc = pc + 2;
    return w;
}

UINT32 m68k_fetch_imm32_held()
{
    UINT32 high = m68k_fetch_imm16();
    return (high << 16) | m68k_fetch_imm16();
}

void m68k_branch_outside_window(UINT32 target)
{
    if (!m68k_opview_holds(m68k_opview_offset(target), 2))
        m68k_live_adapter.change_pc(target & m68k_regs().address_mask);
}

// Brings the view in step with the memory system's opcode base; true when
// it moved (the fetch window is then to be placed again).
CPU_SLICE_PATH static bool m68k_opview_update(UINT32 pc, int level1_shift)
{
    const ActiveMemoryState &m = active_memory;
    if (m.opcode_base == m68k_synced_base && m.opcode_arg_base == m68k_synced_arg_base &&
        m.last_opcode_entry == m68k_synced_entry && m.memory_address_mask == m68k_synced_mask &&
        m68k_opview.base == m.opcode_base) [[likely]]
        return false;
    m68k_synced_base = m.opcode_base;
    m68k_synced_arg_base = m.opcode_arg_base;
    m68k_synced_entry = m.last_opcode_entry;
    m68k_synced_mask = m.memory_address_mask;
    UINT32 lo, hi;
    m68k_opview_bounds(pc, level1_shift, &lo, &hi);
    m68k_opview.base = m.opcode_base;
    m68k_opview.mask = m.memory_address_mask;
    m68k_opview.lo = lo;
    m68k_opview.hi = hi;
    return true;
}

static void m68k_opview_sync_shift(UINT32 pc, int level1_shift)
{
    if (m68k_opview_update(pc, level1_shift)) m68k_fetch_window_place();
}

CPU_SLICE_PATH void m68k_opview_sync(UINT32 pc)
{
    m68k_opview_sync_shift(pc, mem_level1_shift(24, 16));
}

void m68k_opview_forget()
{
    m68k_synced_base = nullptr;
    m68k_synced_arg_base = nullptr;
}

// ---------------------------------------------------------------------------
// 16-bit bus, 24 address bits
// ---------------------------------------------------------------------------

// The slot calls behind the in-place paths of m68kbus.h. A slot's handler
// may write anywhere, the prefetched long too: the prefetch is held first.
UINT32 m68k_slot_read8(UINT32 a) { m68k_prefetch_hold(); return m68k_live_adapter.read_byte(a); }
UINT32 m68k_slot_read16(UINT32 a) { m68k_prefetch_hold(); return m68k_live_adapter.read_word(a); }
UINT32 m68k_slot_read32(UINT32 a) { m68k_prefetch_hold(); return m68k_live_adapter.read_long(a); }
void m68k_slot_write8(UINT32 a, UINT32 v) { m68k_prefetch_hold(); m68k_live_adapter.write_byte(a, (UINT8)v); }
void m68k_slot_write16(UINT32 a, UINT32 v) { m68k_prefetch_hold(); m68k_live_adapter.write_word(a, (UINT16)v); }
void m68k_slot_write32(UINT32 a, UINT32 v) { m68k_prefetch_hold(); m68k_live_adapter.write_long(a, v); }

void m68k_change_pc_a24d16be(UINT32 a)
{
    mem_change_pc_a24d16be(a);
    m68k_opview_sync_shift(a, mem_level1_shift(24, 16));
}

// ---------------------------------------------------------------------------
// 32-bit buses: unaligned words and longs split into aligned accesses
// ---------------------------------------------------------------------------

#define M68K_BUS32(sfx, abits)                                                          \
    UINT16 m68k_read_word_##sfx(UINT32 a)                                               \
    {                                                                                   \
        if (!(a & 1)) return mem_read_word_##sfx(a);                                    \
        UINT32 hi = mem_read_byte_##sfx(a);                                             \
        return (UINT16)((hi << 8) | mem_read_byte_##sfx(a + 1));                        \
    }                                                                                   \
    void m68k_write_word_##sfx(UINT32 a, UINT16 v)                                      \
    {                                                                                   \
        if (!(a & 1)) { mem_write_word_##sfx(a, (UINT16)v); return; }                   \
        mem_write_byte_##sfx(a, (UINT8)(v >> 8));                                       \
        mem_write_byte_##sfx(a + 1, (UINT8)v);                                          \
    }                                                                                   \
    UINT32 m68k_read_long_##sfx(UINT32 a)                                               \
    {                                                                                   \
        if (!(a & 3)) return mem_read_dword_##sfx(a);                                   \
        if (a & 1) {                                                                    \
            UINT32 b0 = mem_read_byte_##sfx(a);                                         \
            UINT32 w = m68k_read_word_##sfx(a + 1);                                     \
            return (b0 << 24) | (w << 8) | mem_read_byte_##sfx(a + 3);                  \
        }                                                                               \
        UINT32 hi = mem_read_word_##sfx(a);                                             \
        return (hi << 16) | mem_read_word_##sfx(a + 2);                                 \
    }                                                                                   \
    void m68k_write_long_##sfx(UINT32 a, UINT32 v)                                      \
    {                                                                                   \
        if (!(a & 3)) { mem_write_dword_##sfx(a, v); return; }                          \
        if (a & 1) {                                                                    \
            mem_write_byte_##sfx(a, (UINT8)(v >> 24));                                  \
            m68k_write_word_##sfx(a + 1, (UINT16)(v >> 8));                             \
            mem_write_byte_##sfx(a + 3, (UINT8)v);                                      \
            return;                                                                     \
        }                                                                               \
        mem_write_word_##sfx(a, (UINT16)(v >> 16));                                     \
        mem_write_word_##sfx(a + 2, (UINT16)v);                                         \
    }                                                                                   \
    void m68k_change_pc_##sfx(UINT32 a)                                                 \
    {                                                                                   \
        mem_change_pc_##sfx(a);                                                         \
        m68k_opview_sync_shift(a, mem_level1_shift(abits, 32));                         \
    }

M68K_BUS32(a24d32be, 24)
M68K_BUS32(a32d32be, 32)

// ---------------------------------------------------------------------------
// The three records; only the first is ever installed.
// ---------------------------------------------------------------------------

const M68kBusAdapter m68k_bus_a24d16be = {
    0, mem_read_byte_a24d16be, mem_read_word_a24d16be, m68k_read_long_a24d16be,
    mem_write_byte_a24d16be, mem_write_word_a24d16be, m68k_write_long_a24d16be,
    m68k_change_pc_a24d16be, {0, 0, 0, 0, 0},
};

const M68kBusAdapter m68k_bus_a24d32be = {
    2, mem_read_byte_a24d32be, m68k_read_word_a24d32be, m68k_read_long_a24d32be,
    mem_write_byte_a24d32be, m68k_write_word_a24d32be, m68k_write_long_a24d32be,
    m68k_change_pc_a24d32be, {0, 0, 0, 0, 0},
};

const M68kBusAdapter m68k_bus_a32d32be = {
    2, mem_read_byte_a32d32be, m68k_read_word_a32d32be, m68k_read_long_a32d32be,
    mem_write_byte_a32d32be, m68k_write_word_a32d32be, m68k_write_long_a32d32be,
    m68k_change_pc_a32d32be, {0, 0, 0, 0, 0},
};
