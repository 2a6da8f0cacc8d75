// 68000 core: the bus adapters over the memory system, and the opcode view
// kept in step with the memory system's opcode base.
#include "cpu/m68000/m68kbus.h"

#include "cpu/m68000/m68kops.h"
#include "memory.h"

#include <cstdint>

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

static void m68k_opview_sync_shift(UINT32 pc, int level1_shift)
{
    const ActiveMemoryState &m = active_memory;
    if (m.opcode_base == m68k_synced_base && m.opcode_arg_base == m68k_synced_arg_base &&
        m.last_opcode_entry == m68k_synced_entry && m.memory_address_mask == m68k_synced_mask &&
        m68k_opview.base == m.opcode_base)
        return;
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
}

void m68k_opview_sync(UINT32 pc)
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
