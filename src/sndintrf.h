// The sound-chip interface: the table of sound-chip types, the start, stop,
// per-frame update and reset of the machine's sound chips, the chips'
// parameter records, and the sound latches through which a main CPU hands
// command bytes to a sound CPU.
#pragma once

#include "zytypes.h"

struct SoundChipSlot;
struct OsdFile;

// Sound-chip type numbers: the index of a chip's row in the type table.
enum {
    SOUND_TYPE_NONE = 0,
    SOUND_TYPE_YM2151 = 1,
    SOUND_TYPE_UPD7759 = 2,
    SOUND_TYPE_007232 = 3,
    SOUND_TYPE_COUNT
};

// One sound-chip type. NULL operations are not called.
struct SoundChipType {
    int id;                                           // must equal the row index
    const char *name;
    int (*chip_count)(const SoundChipSlot *slot);     // chips the slot drives
    int (*clock)(const SoundChipSlot *slot);          // input clock in Hz
    int (*start)(const SoundChipSlot *slot);          // 0 = started
    void (*stop)();
    void (*update)();
    void (*reset)();
};

// ---- Parameter records: one constant record per chip type, owned by the
// driver and pointed to by its sound slot. A mixing-level word is bits 0-7
// level, bits 8-9 pan, bits 10-11 gain (see sndchips/mixer.h).

struct YM2151Params {
    int num;                                  // 1 or 2
    int clock;                                // Hz, shared by all chips
    int mixing_level[2];                      // low 16 bits left, high 16 bits right
    void (*irq_handler[2])(int state);        // 1 asserted, 0 cleared
    void (*port_write_handler[2])(UINT32 offset, UINT8 data); // CT bits of register 0x1B
};

struct K007232Params {
    int num;                                  // 1 to 3
    int bank[3];                              // memory-region code of the sample ROM
    int mixing_level[3];                      // low 16 bits first output, high 16 bits second
    void (*port_write_handler[3])(int data);  // register 12
};

enum { UPD7759_SLAVE_MODE = 0, UPD7759_STANDALONE_MODE = 1 };

struct UPD7759Params {
    int num;                                  // 1 or 2
    int mixing_level[2];
    int region[2];                            // memory-region code of the sample ROM
    int mode;                                 // UPD7759_STANDALONE_MODE or UPD7759_SLAVE_MODE
    void (*drq_callback[2])(int chip);        // slave mode: more data wanted
};

// ---- Entry points of the core.

// 0 on success, 1 on failure.
int sound_chips_start();
void sound_chips_stop();
// Once per frame, before the frame is drawn.
void sound_chips_update();
// At every machine reset.
void sound_chips_reset();

const char *sound_chip_name(const SoundChipSlot *slot);   // "" for an unknown type
int sound_chip_count(const SoundChipSlot *slot);          // 0 when unknown
int sound_chip_clock(const SoundChipSlot *slot);          // 0 when unknown

// The mixing levels of the per-game settings file (kept by the mixer).
void mixer_load_levels(OsdFile *file);
void mixer_save_levels(OsdFile *file);

// ---- Sound latches 1 to 4. A write is delivered by a zero-time timer, so
// the value arrives at the scheduler's next timer processing.
UINT8 sound_latch1_r(UINT32 offset);
UINT8 sound_latch2_r(UINT32 offset);
UINT8 sound_latch3_r(UINT32 offset);
UINT8 sound_latch4_r(UINT32 offset);
void sound_latch1_w(UINT32 offset, UINT8 data);
void sound_latch2_w(UINT32 offset, UINT8 data);
void sound_latch3_w(UINT32 offset, UINT8 data);
void sound_latch4_w(UINT32 offset, UINT8 data);
UINT16 sound_latch1_word_r(UINT32 offset, UINT16 mem_mask);
UINT16 sound_latch2_word_r(UINT32 offset, UINT16 mem_mask);
UINT16 sound_latch3_word_r(UINT32 offset, UINT16 mem_mask);
UINT16 sound_latch4_word_r(UINT32 offset, UINT16 mem_mask);
// Bits set in mem_mask keep the latch's 16-bit shadow.
void sound_latch1_word_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void sound_latch2_word_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void sound_latch3_word_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void sound_latch4_word_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void sound_latch1_clear_w(UINT32 offset, UINT8 data);
void sound_latch2_clear_w(UINT32 offset, UINT8 data);
void sound_latch3_clear_w(UINT32 offset, UINT8 data);
void sound_latch4_clear_w(UINT32 offset, UINT8 data);
// Timer callbacks of the deliveries.
void sound_latch1_deliver(int param);
void sound_latch2_deliver(int param);
void sound_latch3_deliver(int param);
void sound_latch4_deliver(int param);
void sound_latch_set_cleared_value(int value);

// For the tests: puts the latches back to their program-start state.
void sound_latches_reset_state();
