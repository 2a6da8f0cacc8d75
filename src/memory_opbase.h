// Whether a CPU's op-code base update would change nothing: what a core asks
// before it works out a slice without being switched to (the update that
// begins every slice would then have nothing to do and nothing to log).
#pragma once

#include "memory.h"
#include "zytypes.h"

// 1 when the op-code base update of CPU `cpu` for byte address pc would call
// no hook, log nothing and store the bases its memory context holds (the
// loaded copies when it is the loaded CPU); 0 otherwise.
int memory_opcode_base_settled(int cpu, UINT32 pc);

// The same for a CPU of a configuration (address bits, data bits), with the
// common case worked out in place: PC on a level-1 page of the CPU's RAM or
// ROM that the bases are on already.
template <int ABITS, int DBITS> inline int memory_opcode_base_settled_in(int cpu, UINT32 pc)
{
    const MemoryContext &c = memory_state.contexts[cpu];
    const MemoryCpuView &v = cpu == active_memory.context_cpu ? static_cast<const MemoryCpuView &>(active_memory)
                                                              : static_cast<const MemoryCpuView &>(c);
    if (v.memory_read_table && !v.opbase_handler) {
        UINT8 code = v.memory_read_table[(pc & v.memory_address_mask) >> mem_level1_shift(ABITS, DBITS)];
        if (code == v.last_opcode_entry && (code == MH_RAM || code == MH_ROM || code == MH_RAMROM))
            return v.opcode_arg_base == c.ram_base;
    }
    return memory_opcode_base_settled(cpu, pc);
}
