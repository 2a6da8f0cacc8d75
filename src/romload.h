// ROM lists and the memory regions they are loaded into.
#pragma once

#include "zytypes.h"

// One of the 32 region slots at the head of Machine. A region is addressed
// by slot number (0-31) or by type code (32 and up: the first slot of that type).
struct MemoryRegion {
    UINT8 *base;    // NULL = free slot
    UINT32 length;  // bytes
    UINT32 type;    // region code (0x81 cpu1 ... 0xa1 user8)
    UINT32 flags;   // region flags
};
