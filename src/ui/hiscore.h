// High-score saving: the memory ranges of a game's table, loaded once the
// game has written them and saved at the end of each run-loop pass.
#pragma once

#include "zytypes.h"

// One range of the game's table, in the order of hiscore.dat.
struct HiscoreRange {
    int cpu;
    UINT32 address;
    UINT32 length;          // 1 or more
    int start_value;
    int end_value;
    HiscoreRange *next;
};

// How the module reaches CPU memory; the CPUs' own maps by default.
// `range_ok` tells whether [address, address + length - 1] of a CPU is
// memory the table can live in (NULL: any range of 32-bit addresses).
struct HiscoreMemory {
    UINT8 (*read_byte)(int cpu, UINT32 address);
    void (*write_byte)(int cpu, UINT32 address, UINT32 data);
    int (*range_ok)(int cpu, UINT32 address, UINT32 length);
};
// The default check: an existing CPU, inside its address space, with RAM
// behind the first and the last byte.
int hiscore_range_in_ram(int cpu, UINT32 address, UINT32 length);
extern HiscoreMemory hiscore_memory;

// Reads the game's ranges from the high-score description file.
void hiscore_parse_dat(const char *game);
// At machine reset: plants the inverted markers and marks the table not loaded.
void hiscore_arm();
// Each frame until the table is loaded.
void hiscore_poll();
// Loads the game's high-score file into the ranges. A file whose size is
// not the sum of the ranges is told once and kept: neither loaded nor
// written over for the rest of the run.
void hiscore_load();
// At the end of a run-loop pass: saves the table when it was loaded, then
// frees the list.
void hiscore_write_close();

const HiscoreRange *hiscore_ranges();
int hiscore_loaded();
// Frees the list and forgets the game.
void hiscore_reset();
