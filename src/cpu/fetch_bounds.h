// Where the op-code bases of the loaded CPU may be read, for the 8-bit cores
// (16 address bits): the run of masked CPU addresses whose bytes lie in the
// host block the bases were selected from. A core fetches from the bases
// inside the run and through the bus outside it, so that a PC that runs
// past the end of a block (a region shorter than the address space, a RAM
// block of exactly its size) never reads past the block.
#pragma once

#include "memory.h"
#include "zytypes.h"

#include <cstdint>

struct FetchBounds {
    const UINT8 *key;   // the operand base the run was worked out for
    UINT32 lo;          // first masked address of the run
    UINT32 span;        // its length in bytes; 0 when nothing is read in place
};

// The run for the loaded CPU's current bases, found from the masked address
// a (the PC the bases serve):
// - bases on the CPU's region: the region, up to the address space's size;
// - bases on a bank (RAM outside the region, one block of exactly its
//   range): the run of level-1 pages around a that carry the bank's code,
//   empty when a is not on one;
// - bases an op-code base hook placed itself: the whole space (the hook
//   answers for them);
// - any other bases (none yet): empty.
inline FetchBounds fetch_bounds_a16d8(UINT32 a)
{
    const ActiveMemoryState &m = active_memory;
    const UINT8 *arg = m.opcode_arg_base;
    FetchBounds b = {arg, 0, 0};
    if (!arg || !m.memory_read_table) return b;
    const UINT32 size = m.memory_address_mask + 1;
    if (arg == m.bank_base[MH_RAM]) {
        b.span = m.ram_length < size ? m.ram_length : size;
        return b;
    }
    constexpr int shift = mem_level1_shift(16, 8);
    const HandlerEntry *reads = memory_state.handler_arrays.entry[MEM_SPACE_MEMORY][MEM_DIR_READ][0];
    for (int n = 1; n <= MEM_BANK_COUNT; n++) {
        if (!m.bank_base[n] ||
            reinterpret_cast<uintptr_t>(m.bank_base[n]) - uintptr_t(reads[n].offset) !=
                reinterpret_cast<uintptr_t>(arg))
            continue;
        const UINT32 pages = size >> shift;
        UINT32 first = (a & m.memory_address_mask) >> shift, last = first;
        if (m.memory_read_table[first] != n) return b;
        while (first > 0 && m.memory_read_table[first - 1] == n) first--;
        while (last + 1 < pages && m.memory_read_table[last + 1] == n) last++;
        b.lo = first << shift;
        b.span = (last - first + 1) << shift;
        return b;
    }
    if (m.opbase_handler) b.span = size;
    return b;
}
