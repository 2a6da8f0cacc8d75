// High-score saving: the memory ranges of a game's table, loaded once the
// game has written them and saved at the end of each run-loop pass.
#pragma once

#include "zytypes.h"

// One range of the game's table, in the order of hiscore.dat.
struct HiscoreRange {
    int cpu;
    int address;
    int length;
    int start_value;
    int end_value;
    HiscoreRange *next;
};

// How the module reaches CPU memory; the CPUs' own maps by default. The
// CPU count and address widths check hiscore.dat's rows; without them any
// CPU number up to 15 and the full 32-bit range are taken.
struct HiscoreMemory {
    UINT8 (*read_byte)(int cpu, UINT32 address);
    void (*write_byte)(int cpu, UINT32 address, UINT32 data);
    int (*cpu_total)();
    UINT32 (*address_bits)(int cpu);
};
extern HiscoreMemory hiscore_memory;

// Reads the game's ranges from the high-score description file. A row
// naming no CPU of the machine, an empty range or one past the end of the
// CPU's address space makes the whole block ignored (with a console
// message): the table is then neither loaded nor written.
void hiscore_parse_dat(const char *game);
// At machine reset: plants the inverted markers and marks the table not loaded.
void hiscore_arm();
// Each frame until the table is loaded.
void hiscore_poll();
// Loads the game's high-score file into the ranges.
void hiscore_load();
// At the end of a run-loop pass: saves the table when it was loaded, then
// frees the list.
void hiscore_write_close();

const HiscoreRange *hiscore_ranges();
int hiscore_loaded();
// Frees the list and forgets the game.
void hiscore_reset();
