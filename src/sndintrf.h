// The sound-chip interface: the table of sound-chip types and the start,
// stop, per-frame update and reset of the machine's sound chips.
#pragma once

#include "zytypes.h"

struct SoundChipSlot;
struct OsdFile;

// Sound-chip type numbers: the index of a chip's row in the type table.
enum {
    SOUND_DUMMY = 0,
    SOUND_COUNT
};

// One sound-chip type as the core uses it. NULL operations are not called.
struct SoundChipType {
    int sound_type;                                   // must equal the row index
    const char *name;
    int (*chips_num)(const SoundChipSlot *slot);      // chips the slot drives
    int (*chips_clock)(const SoundChipSlot *slot);
    int (*start)(const SoundChipSlot *slot);          // 0 = started
    void (*stop)();
    void (*update)();
    void (*reset)();
};

// 0 on success, 1 on failure.
int sound_chips_start();
void sound_chips_stop();
// Once per frame.
void sound_chips_update();
// At every machine reset.
void sound_chips_reset();

const char *sound_chip_name(const SoundChipSlot *slot);
int sound_chip_count(const SoundChipSlot *slot);
int sound_chip_clock(const SoundChipSlot *slot);

// Mixing levels in the per-game settings file: 16 default, then 16 current.
void mixer_load_levels(OsdFile *file);
void mixer_save_levels(OsdFile *file);
