// The sound-chip interface: dispatch through the type table, the frame
// road's sound step, and the sound latches.
#include "sndintrf.h"

#include "driver.h"
#include "base/errorlog.h"
#include "base/profiler.h"
#include "base/reset.h"
#include "sndchips/k007232.h"
#include "sndchips/mixer.h"
#include "sndchips/streams.h"
#include "sndchips/timebase.h"
#include "sndchips/upd7759.h"
#include "sndchips/ym2151intf.h"
#include "state.h"
#include "timer.h"
#include "zyla.h"

// Drives the machine's sound chips by looking up each slot's type number in a table of function
// pointers, where a missing function simply means there is nothing to do. Start brings up the
// mixer and the streams before the chips, which create streams of their own, and stop goes the
// opposite way. Once per frame the chips are updated, then the streams, then the mixer. The second
// half holds four latches that carry commands to the sound CPU: a write travels through a
// zero-delay timer whose callback stores it, and a read marks it as taken.
static const SoundChipType sound_chip_types[SOUND_TYPE_COUNT] = {
    {.id = SOUND_TYPE_NONE, .name = ""},
    {.id = SOUND_TYPE_YM2151, .name = "YM2151", .chip_count = YM2151_chip_count,
     .clock = YM2151_input_clock, .start = YM2151_sound_start, .stop = YM2151_sound_stop,
     .reset = YM2151_sound_reset},
    {.id = SOUND_TYPE_UPD7759, .name = "uPD7759", .start = UPD7759_sound_start},
    {.id = SOUND_TYPE_007232, .name = "007232", .chip_count = K007232_chip_count,
     .start = K007232_sound_start},
};

// Gives null for a number outside the table, so callers test the result before using an entry.
static const SoundChipType *sound_type_of(const SoundChipSlot *slot)
{
    if (slot->sound_type < 0 || slot->sound_type >= SOUND_TYPE_COUNT)
        return nullptr;
    return &sound_chip_types[slot->sound_type];
}

// Calls `fn` for every sound chip of the machine, in slot order up to the
// first free slot; stops early when it returns non-zero.
template <typename Fn> static int sound_for_each_chip(Fn fn)
{
    const MachineDescription *drv = Machine->drv;
    // The slot limit is tested first, so a machine that fills every slot needs no free one at the
    // end.
    for (int i = 0; i < MAX_SOUND_SLOTS && drv->sounds[i].sound_type != 0; i++) {
        const SoundChipType *type = sound_type_of(&drv->sounds[i]);
        // An unknown type is passed over without ending the walk. The result is 1 for any non-zero
        // value from fn, not that value itself.
        if (type && fn(&drv->sounds[i], type))
            return 1;
    }
    return 0;
}

static void sound_latches_register_state();

int sound_chips_start()
{
    for (int i = 0; i < SOUND_TYPE_COUNT; i++) {
        // The table is indexed by type number, so each id must equal its position; an entry out of
        // place would start the wrong chip. The log lists the entries before the mismatch.
        if (sound_chip_types[i].id != i) {
            errorlog_printf("Sound #%d wrong ID %d: check enum SOUND_... in src/sndintrf!\n", i,
                            sound_chip_types[i].id);
            for (int j = 0; j < i; j++)
                errorlog_printf("ID %2d: %s\n", j, sound_chip_types[j].name);
            return 1;
        }
    }
    Machine->samples = nullptr;
    sound_latches_register_state();
    sound_frame_setup();
    if (mixer_start() != 0)
        return 1;
    if (streams_init() != 0)
        return 1;
    // A type without a start function counts as started. The first chip that fails ends the walk,
    // and later slots are not tried.
    return sound_for_each_chip([](const SoundChipSlot *slot, const SoundChipType *type) {
        return type->start ? type->start(slot) != 0 : 0;
    });
}

void sound_chips_stop()
{
    // Returning 0 keeps the walk going to the last chip. The stop function is not told which slot
    // it is called for, so a type used in two slots is stopped twice.
    sound_for_each_chip([](const SoundChipSlot *, const SoundChipType *type) {
        if (type->stop)
            type->stop();
        return 0;
    });
    streams_stop();
    mixer_stop();
    Machine->samples = nullptr;
}

void sound_chips_update()
{
    profiler_mark(PROFILER_SOUND);
    sound_for_each_chip([](const SoundChipSlot *, const SoundChipType *type) {
        if (type->update)
            type->update();
        return 0;
    });
    // The streams are finished before mixer_frame_end closes the frame, and the restart comes
    // last, once both are done.
    streams_frame_end();
    profiler_mark(PROFILER_END);
    profiler_mark(PROFILER_MIXER);
    mixer_frame_end();
    profiler_mark(PROFILER_END);
    sound_frame_restart();
}

void sound_chips_reset()
{
    sound_for_each_chip([](const SoundChipSlot *, const SoundChipType *type) {
        if (type->reset)
            type->reset();
        return 0;
    });
}

// Never null: an unknown type gives an empty string, so callers can pass the result straight to a
// format, as YM2151_sound_start does for its channel names.
const char *sound_chip_name(const SoundChipSlot *slot)
{
    const SoundChipType *type = sound_type_of(slot);
    return type ? type->name : "";
}

// Gives 0 when the type has no count function, as for the uPD7759, so 0 does not mean that the
// slot is empty.
int sound_chip_count(const SoundChipSlot *slot)
{
    const SoundChipType *type = sound_type_of(slot);
    return type && type->chip_count ? type->chip_count(slot) : 0;
}

// Gives 0 when the type supplies no clock function; in the table only the YM2151 has one.
int sound_chip_clock(const SoundChipSlot *slot)
{
    const SoundChipType *type = sound_type_of(slot);
    return type && type->clock ? type->clock(slot) : 0;
}

// ---- Sound latches ----------------------------------------------------------

struct SoundLatch {
    // Shared by the 8-bit and 16-bit handlers, which differ only in how much of it they return.
    INT32 value;
    INT32 read;     // 1 = read since the last delivery
    UINT16 shadow;  // last value a 16-bit write produced
};

struct SoundLatchState {
    SoundLatch latches[4];
    // Applies to all four latches and is not part of the saved state.
    INT32 cleared_value;   // what a clear write leaves in a latch
};
static SoundLatchState sound_latch;

void sound_latches_reset_state()
{
    sound_latch = {};
}
MODULE_RESET(sound_latches_reset_state);

void sound_latch_set_cleared_value(int value) { sound_latch.cleared_value = value; }

// The operations of latch N (0-3); the named handlers below forward to them.
template <int N> static void sound_latch_deliver(int param)
{
    SoundLatch *l = &sound_latch.latches[N];
    // Repeating the same value is not reported: after an unread 0x12, another 0x12 passes silently
    // while 0x34 is logged.
    if (l->read == 0 && param != l->value) {
        if (N == 0)
            errorlog_printf("Warning: sound latch written before being read. Previous: %02x, new: %02x\n",
                            l->value, param);
        else
            errorlog_printf("Warning: sound latch %d written before being read. Previous: %02x, new: %02x\n",
                            N + 1, l->value, param);
    }
    l->value = param;
    l->read = 0;
}

template <int N> static void sound_latch_w(UINT8 data)
{
    // The latch does not change here but when the timer callback runs; until then a read still
    // returns the old value. The new one travels as the timer's parameter.
    timer_oneshot(0.0, data & 0xff, sound_latch_deliver<N>);
}

template <int N> static void sound_latch_word_w(UINT16 data, UINT16 mask)
{
    SoundLatch *l = &sound_latch.latches[N];
    // Set mask bits keep the old contents. With shadow 0x1234, data 0xABCD and mask 0xff00 the
    // result is 0x12CD. The shadow changes at once, so a following write to the other byte builds
    // on it even before the first delivery.
    l->shadow = UINT16((l->shadow & mask) | (data & ~mask));
    timer_oneshot(0.0, l->shadow, sound_latch_deliver<N>);
}

// Reading leaves the value in place, so a second read returns the same byte; only the read mark
// changes.
template <int N> static UINT8 sound_latch_r()
{
    sound_latch.latches[N].read = 1;
    return UINT8(sound_latch.latches[N].value & 0xff);
}

template <int N> static UINT16 sound_latch_word_r()
{
    sound_latch.latches[N].read = 1;
    return UINT16(sound_latch.latches[N].value & 0xffff);
}

// Takes effect at once, without the timer used by writes, and leaves the read mark as it was.
template <int N> static void sound_latch_clear() { sound_latch.latches[N].value = sound_latch.cleared_value; }

// Handler names count from 1 and latches from 0, hence n - 1: sound_latch1_w writes latches[0].
#define SOUND_LATCH_HANDLERS(n)                                                                   \
    UINT8 sound_latch##n##_r(UINT32) { return sound_latch_r<n - 1>(); }                          \
    void sound_latch##n##_w(UINT32, UINT8 data) { sound_latch_w<n - 1>(data); }                  \
    UINT16 sound_latch##n##_word_r(UINT32, UINT16) { return sound_latch_word_r<n - 1>(); }       \
    void sound_latch##n##_word_w(UINT32, UINT16 data, UINT16 mem_mask)                           \
    {                                                                                             \
        sound_latch_word_w<n - 1>(data, mem_mask);                                                \
    }                                                                                             \
    void sound_latch##n##_clear_w(UINT32, UINT8) { sound_latch_clear<n - 1>(); }                 \
    void sound_latch##n##_deliver(int param) { sound_latch_deliver<n - 1>(param); }

SOUND_LATCH_HANDLERS(1)
SOUND_LATCH_HANDLERS(2)
SOUND_LATCH_HANDLERS(3)
SOUND_LATCH_HANDLERS(4)

// A command the sound CPU has not read yet, and one still on its way (a
// pending delivery), go on from a state.
static void sound_latches_register_state()
{
    for (int n = 0; n < 4; n++) {
        SoundLatch *l = &sound_latch.latches[n];
        // The shadow is saved beside the value because the next single-byte write after a load
        // merges with it.
        state_save_add_s32("sound_latch", n, "value", &l->value, 1);
        state_save_add_s32("sound_latch", n, "read", &l->read, 1);
        state_save_add_u16("sound_latch", n, "shadow", &l->shadow, 1);
    }
    // The write handlers arm their timers with these template instances, not with the
    // sound_latch1_deliver family of wrappers, so it is the instances that must be named. A fifth
    // latch would need its own line here.
    timer_name_callback(sound_latch_deliver<0>);
    timer_name_callback(sound_latch_deliver<1>);
    timer_name_callback(sound_latch_deliver<2>);
    timer_name_callback(sound_latch_deliver<3>);
}
