// 68000 core: the bus adapters over the memory system.
#pragma once

#include "cpu/m68000/m68k.h"
#include "memory.h"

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

// The live adapter's slots as the handlers call them. A slot that holds the
// 16-bit-bus record's own function is run in place, so the memory system's
// inline accessors serve RAM, ROM and banks without a call; any other
// adapter (a test bus, a 32-bit bus) is called through its slot.
M68K_ALWAYS_INLINE UINT32 m68k_adapter_read8(UINT32 a)
{
    if (m68k_live_adapter.read_byte == mem_read_byte_a24d16be) [[likely]]
        return mem_read_byte_a24d16be(a);
    return m68k_live_adapter.read_byte(a);
}

M68K_ALWAYS_INLINE UINT32 m68k_adapter_read16(UINT32 a)
{
    if (m68k_live_adapter.read_word == mem_read_word_a24d16be) [[likely]]
        return mem_read_word_a24d16be(a);
    return m68k_live_adapter.read_word(a);
}

M68K_ALWAYS_INLINE UINT32 m68k_adapter_read32(UINT32 a)
{
    if (m68k_live_adapter.read_long == m68k_read_long_a24d16be) [[likely]]
        return m68k_read_long_a24d16be(a);
    return m68k_live_adapter.read_long(a);
}

M68K_ALWAYS_INLINE void m68k_adapter_write8(UINT32 a, UINT8 v)
{
    if (m68k_live_adapter.write_byte == mem_write_byte_a24d16be) [[likely]]
        mem_write_byte_a24d16be(a, v);
    else
        m68k_live_adapter.write_byte(a, v);
}

M68K_ALWAYS_INLINE void m68k_adapter_write16(UINT32 a, UINT16 v)
{
    if (m68k_live_adapter.write_word == mem_write_word_a24d16be) [[likely]]
        mem_write_word_a24d16be(a, v);
    else
        m68k_live_adapter.write_word(a, v);
}

M68K_ALWAYS_INLINE void m68k_adapter_write32(UINT32 a, UINT32 v)
{
    if (m68k_live_adapter.write_long == m68k_write_long_a24d16be) [[likely]]
        m68k_write_long_a24d16be(a, v);
    else
        m68k_live_adapter.write_long(a, v);
}

// Brings the opcode view in step with the memory system's opcode base
// (after a context switch or a reset of the opcode base behind our back).
void m68k_opview_sync(UINT32 pc);
// Makes the next sync recompute the view's bounds.
void m68k_opview_forget();
