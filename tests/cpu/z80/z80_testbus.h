// A flat Z80 machine for the tests, the harness programs and the benchmark:
// 64 KB of RAM over the whole address space of the real memory system, and
// 16-bit ports served by two hooks.
#pragma once

#include "cpu/z80/z80.h"
#include "cpuintrf.h"
#include "driver.h"
#include "memory.h"
#include "../../support/fake_memory.h"

#include <cstring>

struct Z80TestBus {
    UINT8 ram[0x10000];
    UINT8 (*port_in)(UINT32 port);          // null: reads give 0xFF
    void (*port_out)(UINT32 port, UINT8 data);
};

inline Z80TestBus z80t_bus;

inline UINT8 z80t_port_read(UINT32 port) { return z80t_bus.port_in ? z80t_bus.port_in(port) : 0xFF; }
inline void z80t_port_write(UINT32 port, UINT8 data)
{
    if (z80t_bus.port_out) z80t_bus.port_out(port, data);
}

// Builds the memory system for one Z80 over the RAM (cleared) with the given
// maps (port maps may be null), and resets the core with the given daisy
// chain; false when the memory system refuses the maps.
inline bool z80t_machine_start_maps(const MemReadEntry *read_map, const MemWriteEntry *write_map,
                                    const MemReadEntry *port_read_map,
                                    const MemReadEntry *port_write_map,
                                    const Z80DaisyDevice *chain = nullptr)
{
    std::memset(z80t_bus.ram, 0, sizeof z80t_bus.ram);
    const MemoryCpuConfig cpu = fake_memory_cpu_a16d8(
        (UINT32)CPU_TYPE_Z80 | CPUFLAG_WIDE_PORTS, read_map, write_map, z80t_bus.ram,
        sizeof z80t_bus.ram, port_read_map, port_write_map);
    if (!fake_memory_build({cpu})) return false;
    memory_set_context(0);
    mem_set_opcode_base_a16d8(0);
    z80_cpu_init();
    z80_cpu_reset(const_cast<Z80DaisyDevice *>(chain));
    return true;
}

// The flat machine: RAM over the whole space, ports through the hooks.
inline bool z80t_machine_start(const Z80DaisyDevice *chain = nullptr)
{
    static const MemReadEntry read_map[] = {
        MEMORY_READ_MAP8, {0x0000, 0xFFFF, MH_RAM}, MAP_END};
    static const MemWriteEntry write_map[] = {
        MEMORY_WRITE_MAP8, {0x0000, 0xFFFF, MH_RAM}, MAP_END};
    static const MemReadEntry port_read_map[] = {
        PORT_READ_MAP8, {0x0000, 0xFFFF, mem_read8_handler(z80t_port_read)}, MAP_END};
    static const MemReadEntry port_write_map[] = {
        PORT_WRITE_MAP8, {0x0000, 0xFFFF, mem_write8_handler(z80t_port_write)}, MAP_END};
    return z80t_machine_start_maps(read_map, write_map, port_read_map, port_write_map, chain);
}

// Copies bytes into RAM at an address.
inline void z80t_load(UINT32 address, const UINT8 *bytes, size_t n)
{
    for (size_t i = 0; i < n; i++) z80t_bus.ram[(address + i) & 0xFFFF] = bytes[i];
}
