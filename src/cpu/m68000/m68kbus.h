// 68000 core: the bus adapters over the memory system.
#pragma once

#include "cpu/m68000/m68k.h"

// 24 address bits on a 16-bit bus: the adapter every 68000 installs.
extern const M68kBusAdapter m68k_bus_a24d16be;
// 32-bit buses (24 or 32 address bits): kept, never installed.
extern const M68kBusAdapter m68k_bus_a24d32be;
extern const M68kBusAdapter m68k_bus_a32d32be;

UINT32 m68k_read_long_a24d16be(UINT32 address);
void m68k_write_long_a24d16be(UINT32 address, UINT32 value);
void m68k_change_pc_a24d16be(UINT32 address);

// Brings the opcode view in step with the memory system's opcode base
// (after a context switch or a reset of the opcode base behind our back).
void m68k_opview_sync(UINT32 pc);
// Makes the next sync recompute the view's bounds.
void m68k_opview_forget();
