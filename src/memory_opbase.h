// Whether a CPU's op-code base update would change nothing: what a core asks
// before it works out a slice without being switched to (the update that
// begins every slice would then have nothing to do and nothing to log).
#pragma once

#include "zytypes.h"

// 1 when the op-code base update of CPU `cpu` for byte address pc would call
// no hook, log nothing and store the bases its memory context holds (the
// loaded copies when it is the loaded CPU); 0 otherwise.
int memory_opcode_base_settled(int cpu, UINT32 pc);
