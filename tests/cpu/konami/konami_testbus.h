// A flat Konami CPU machine for the tests and the benchmark: 64 KB of RAM
// over the whole address space of the real memory system.
#pragma once

#include "cpu/konami/konami.h"
#include "cpuintrf.h"
#include "memory.h"
#include "../../support/fake_memory.h"

#include <cstring>

inline UINT8 kont_ram[0x10000];

// Builds the memory system for count Konami CPUs, all over the RAM
// (cleared) with the given maps, clears the live register file, stores the
// reset vector and resets the core; false when the memory system refuses the
// maps.
inline bool kont_machine_start_maps(const MemReadEntry *read_map, const MemWriteEntry *write_map,
                                    UINT16 reset_pc, int count = 1)
{
    std::memset(kont_ram, 0, sizeof kont_ram);
    kont_ram[0xFFFE] = (UINT8)(reset_pc >> 8);
    kont_ram[0xFFFF] = (UINT8)reset_pc;
    const MemoryCpuConfig cpu = fake_memory_cpu_a16d8(CPU_TYPE_KONAMI, read_map, write_map,
                                                      kont_ram, sizeof kont_ram);
    if (!fake_memory_build_copies(cpu, count)) return false;
    memory_set_context(0);
    mem_set_opcode_base_a16d8(0);
    konami_cpu_init();
    KonamiRegisterFile cleared = {};
    konami_cpu_set_context(&cleared);
    konami_cpu_reset(nullptr);
    return true;
}

// The flat machine: RAM over the whole space.
inline bool kont_machine_start(UINT16 reset_pc, int count = 1)
{
    static const MemReadEntry read_map[] = {MEMORY_READ_MAP8, {0x0000, 0xFFFF, MH_RAM}, MAP_END};
    static const MemWriteEntry write_map[] = {MEMORY_WRITE_MAP8, {0x0000, 0xFFFF, MH_RAM}, MAP_END};
    return kont_machine_start_maps(read_map, write_map, reset_pc, count);
}
