// A fake memory machine for tests: the memory system built for a few CPUs,
// each with its maps over a program region the test owns, on the 8-bit bus
// with 16-bit addresses (Z80, Konami) or the 16-bit big-endian bus with
// 24-bit addresses (68000). Header only, so that harness programs and
// benchmarks can use it without the test support library.
#pragma once

#include <initializer_list>

#include "memory.h"

// A CPU on the 8-bit bus with 16-bit addresses; the port maps may be null.
inline MemoryCpuConfig fake_memory_cpu_a16d8(UINT32 type_word, const MemReadEntry *read_map,
                                             const MemWriteEntry *write_map, UINT8 *region,
                                             UINT32 region_length,
                                             const MemReadEntry *port_read_map = nullptr,
                                             const MemReadEntry *port_write_map = nullptr)
{
    return MemoryCpuConfig{
        .type_word = type_word,
        .databus_width = 8,
        .memory_read = mem_read_byte_a16d8,
        .memory_read_map = read_map,
        .memory_write_map = write_map,
        .port_read_map = port_read_map,
        .port_write_map = port_write_map,
        .region = region,
        .region_length = region_length,
    };
}

// A CPU on the 16-bit big-endian bus with 24-bit addresses.
inline MemoryCpuConfig fake_memory_cpu_a24d16be(UINT32 type_word, const MemReadEntry *read_map,
                                                const MemWriteEntry *write_map, UINT8 *region,
                                                UINT32 region_length)
{
    return MemoryCpuConfig{
        .type_word = type_word,
        .databus_width = 16,
        .memory_read = mem_read_byte_a24d16be,
        .memory_read_map = read_map,
        .memory_write_map = write_map,
        .port_read_map = nullptr,
        .port_write_map = nullptr,
        .region = region,
        .region_length = region_length,
    };
}

// Builds the memory system for the CPUs in order (the first is CPU 0).
// memory_init_config's answer: 1 = built, 0 = refused (also for more CPUs
// than the memory system holds).
inline int fake_memory_build(const MemoryCpuConfig *cpus, int count)
{
    if (count < 0 || count > MEM_MAX_CPU)
        return 0;
    MemoryMachineConfig machine = {};
    for (int i = 0; i < count; i++)
        machine.cpu[machine.cpu_count++] = cpus[i];
    return memory_init_config(&machine);
}

inline int fake_memory_build(std::initializer_list<MemoryCpuConfig> cpus)
{
    return fake_memory_build(cpus.begin(), int(cpus.size()));
}

// `count` CPUs with the same maps over the same region.
inline int fake_memory_build_copies(const MemoryCpuConfig &cpu, int count)
{
    if (count < 0 || count > MEM_MAX_CPU)
        return 0;
    MemoryCpuConfig cpus[MEM_MAX_CPU];
    for (int i = 0; i < count; i++)
        cpus[i] = cpu;
    return fake_memory_build(cpus, count);
}
