// The sound-chip interface. The chip table grows with the chip emulations;
// the streams and the mixer join it with the sound system.
#include "sndintrf.h"

#include "driver.h"
#include "host/errorlog.h"
#include "host/fileio.h"
#include "zyla.h"

static const SoundChipType sound_chip_types[SOUND_COUNT] = {
    { SOUND_DUMMY, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
};

// Current mixing levels (0xff = not set).
static UINT8 mixer_default_levels[16];
static UINT8 mixer_levels[16];

static const SoundChipType *sound_type_of(const SoundChipSlot *slot)
{
    if (slot->sound_type < 0 || slot->sound_type >= SOUND_COUNT)
        return nullptr;
    return &sound_chip_types[slot->sound_type];
}

// Calls `fn` for every sound chip of the machine, in slot order up to the
// first free slot; stops early when it returns non-zero.
template <typename Fn> static int sound_for_each_chip(Fn fn)
{
    const MachineDescription *drv = Machine->drv;
    for (int i = 0; i < MAX_SOUND_SLOTS && drv->sounds[i].sound_type != 0; i++) {
        const SoundChipType *type = sound_type_of(&drv->sounds[i]);
        if (type && fn(&drv->sounds[i], type))
            return 1;
    }
    return 0;
}

int sound_chips_start()
{
    for (int i = 0; i < SOUND_COUNT; i++) {
        if (sound_chip_types[i].sound_type != i) {
            errorlog_printf("Sound #%d wrong ID %d: check enum SOUND_... in src/sndintrf.h!\n", i,
                            sound_chip_types[i].sound_type);
            return 1;
        }
    }
    Machine->samples = nullptr;
    return sound_for_each_chip([](const SoundChipSlot *slot, const SoundChipType *type) {
        return type->start ? type->start(slot) != 0 : 0;
    });
}

void sound_chips_stop()
{
    sound_for_each_chip([](const SoundChipSlot *, const SoundChipType *type) {
        if (type->stop)
            type->stop();
        return 0;
    });
    Machine->samples = nullptr;
}

void sound_chips_update()
{
    sound_for_each_chip([](const SoundChipSlot *, const SoundChipType *type) {
        if (type->update)
            type->update();
        return 0;
    });
}

void sound_chips_reset()
{
    sound_for_each_chip([](const SoundChipSlot *, const SoundChipType *type) {
        if (type->reset)
            type->reset();
        return 0;
    });
}

const char *sound_chip_name(const SoundChipSlot *slot)
{
    const SoundChipType *type = sound_type_of(slot);
    return type ? type->name : "";
}

int sound_chip_count(const SoundChipSlot *slot)
{
    const SoundChipType *type = sound_type_of(slot);
    return type && type->chips_num ? type->chips_num(slot) : 0;
}

int sound_chip_clock(const SoundChipSlot *slot)
{
    const SoundChipType *type = sound_type_of(slot);
    return type && type->chips_clock ? type->chips_clock(slot) : 0;
}

void mixer_load_levels(OsdFile *file)
{
    UINT8 levels[32];
    UINT32 got = osd_file_read(file, levels, sizeof(levels));
    for (UINT32 i = got; i < sizeof(levels); i++)
        levels[i] = 0xff;
    for (int i = 0; i < 16; i++) {
        mixer_default_levels[i] = levels[i];
        mixer_levels[i] = levels[16 + i];
    }
}

void mixer_save_levels(OsdFile *file)
{
    osd_file_write(file, mixer_default_levels, sizeof(mixer_default_levels));
    osd_file_write(file, mixer_levels, sizeof(mixer_levels));
}
