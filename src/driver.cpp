// Machine-description builder helpers and the hard-disk image file
// callbacks.
#include "driver.h"

#include <cstring>

#include "core_hooks.h"
#include "formats/hdimage.h"
#include "base/errorlog.h"
#include "osd.h"
#include "zyla.h"

// Clears the description before the builder runs, so a builder sets just the fields it needs and
// every slot starts out free, because a type of 0 marks a free slot. With a null builder the
// description stays all zero.
void machine_desc_build(void (*builder)(MachineDescription *), MachineDescription *desc)
{
    memset(desc, 0, sizeof(*desc));
    if (builder)
        builder(desc);
}

// The first slot whose type is 0, the first whose tag equals `tag` as text,
// and removal by tag identity, shared by the CPU and sound tables.
template <typename Slot, typename IsFree>
static Slot *desc_free_slot(Slot *slots, int count, IsFree is_free)
{
    for (int i = 0; i < count; i++)
        if (is_free(slots[i]))
            return &slots[i];
    return nullptr;
}

// A null tag, in the slot or as the argument, matches nothing, so slots added without a tag can't
// be found this way.
template <typename Slot> static Slot *desc_find_slot(Slot *slots, int count, const char *tag)
{
    for (int i = 0; i < count; i++)
        if (slots[i].tag && tag && strcmp(slots[i].tag, tag) == 0)
            return &slots[i];
    return nullptr;
}

template <typename Slot> static int desc_remove_slot(Slot *slots, int count, const char *tag)
{
    for (int i = 0; i < count; i++) {
        // Compares the pointers, not the text, so the caller must pass the same pointer that the
        // slot stores.
        if (slots[i].tag == tag) {
            // Closes the gap so that later slots keep their order. Removing index 2 of 8 moves
            // five slots down; removing the last one moves nothing.
            memmove(&slots[i], &slots[i + 1], sizeof(Slot) * (size_t)(count - 1 - i));
            // After the move the last slot still holds its old contents, so it is cleared to
            // become free.
            memset(&slots[count - 1], 0, sizeof(Slot));
            return 1;
        }
    }
    return 0;
}

CpuSlot *machine_desc_add_cpu(MachineDescription *desc, const char *tag, UINT32 type, int clock)
{
    // The type must not be 0, or the slot would still count as free and the next add would take it
    // again.
    CpuSlot *slot = desc_free_slot(desc->cpus, MAX_CPU_SLOTS, [](const CpuSlot &s) { return s.type == 0; });
    if (!slot) {
        errorlog_printf("Out of CPU's!\n");
        return nullptr;
    }
    // The tag pointer is stored, not its text, so the string must outlive the description. The
    // remaining fields are left as they are, zero after a build.
    slot->tag = tag;
    slot->type = type;
    slot->clock = clock;
    return slot;
}

CpuSlot *machine_desc_find_cpu(MachineDescription *desc, const char *tag)
{
    CpuSlot *slot = desc_find_slot(desc->cpus, MAX_CPU_SLOTS, tag);
    if (!slot)
        errorlog_printf("Can't find CPU '%s'!\n", tag ? tag : "");
    return slot;
}

void machine_desc_remove_cpu(MachineDescription *desc, const char *tag)
{
    if (!desc_remove_slot(desc->cpus, MAX_CPU_SLOTS, tag))
        errorlog_printf("Can't find CPU '%s'!\n", tag ? tag : "");
}

SoundChipSlot *machine_desc_add_sound(MachineDescription *desc, const char *tag, int type,
                                      const void *interface)
{
    SoundChipSlot *slot = desc_free_slot(desc->sounds, MAX_SOUND_SLOTS,
                                         [](const SoundChipSlot &s) { return s.sound_type == 0; });
    if (!slot) {
        errorlog_printf("Out of sounds!\n");
        return nullptr;
    }
    slot->tag = tag;
    slot->sound_type = type;
    // Keeps just the pointer, so the parameter record must outlive the description.
    slot->interface = interface;
    return slot;
}

SoundChipSlot *machine_desc_find_sound(MachineDescription *desc, const char *tag)
{
    SoundChipSlot *slot = desc_find_slot(desc->sounds, MAX_SOUND_SLOTS, tag);
    if (!slot)
        errorlog_printf("Can't find sound '%s'!\n", tag ? tag : "");
    return slot;
}

void machine_desc_remove_sound(MachineDescription *desc, const char *tag)
{
    if (!desc_remove_slot(desc->sounds, MAX_SOUND_SLOTS, tag))
        errorlog_printf("Can't find sound '%s'!\n", tag ? tag : "");
}

// ---- Hard-disk image files -------------------------------------------------------

OsdFile *hdimage_file_open(const char *filename, const char *mode)
{
    // A mode such as "r" or "rb" tries the game's own image first, which needs Machine->gamedrv to
    // be set. A mode like "r+" or "w" goes straight to the difference file.
    if (mode[0] == 'r' && !strchr(mode, '+')) {
        OsdFile *file = core_services.osd_fopen(Machine->gamedrv->name, filename, FT_DISK_IMAGE, 0);
        if (file)
            return file;
    }
    // Also reached when a read-only open finds no image. The name is passed without a game.
    return core_services.osd_fopen(nullptr, filename, FT_DISK_DIFF, 1);
}

void hdimage_file_close(OsdFile *file) { core_services.osd_file_close(file); }

// Offsets are passed whole: an image may be larger than 4 GB. A position
// the file cannot seek to transfers nothing.
UINT32 hdimage_file_read(OsdFile *file, UINT64 offset, UINT32 count, void *buffer)
{
    if (osd_file_seek(file, (INT64)offset, 0) != 0)
        return 0;
    return osd_file_read(file, buffer, count);
}

UINT32 hdimage_file_write(OsdFile *file, UINT64 offset, UINT32 count, const void *buffer)
{
    if (osd_file_seek(file, (INT64)offset, 0) != 0)
        return 0;
    return osd_file_write(file, buffer, count);
}

// The image code holds its files as opaque handles.
static void *hdimage_open_handle(const char *filename, const char *mode)
{
    // The other three wrappers cast the handle back to OsdFile, so they must get handles that came
    // from here.
    return hdimage_file_open(filename, mode);
}
static void hdimage_close_handle(void *file) { hdimage_file_close(static_cast<OsdFile *>(file)); }
static UINT32 hdimage_read_handle(void *file, UINT64 offset, UINT32 count, void *buffer)
{
    return hdimage_file_read(static_cast<OsdFile *>(file), offset, count, buffer);
}
static UINT32 hdimage_write_handle(void *file, UINT64 offset, UINT32 count, const void *data)
{
    return hdimage_file_write(static_cast<OsdFile *>(file), offset, count, data);
}

static const HdImageFileInterface hdimage_game_files = {
    .open = hdimage_open_handle,
    .close = hdimage_close_handle,
    .read = hdimage_read_handle,
    .write = hdimage_write_handle,
};

void hdimage_install_file_callbacks() { hdimage_set_file_interface(&hdimage_game_files); }

// ---- The games offered -------------------------------------------------------

static const GameRecord *const no_games[] = {nullptr};
// Never null, so callers can walk the list to its ending null entry without checking the pointer
// first.
static const GameRecord *const *offered_games = no_games;

// Stores the pointer without copying the list, which must therefore stay alive. Null brings back
// the empty list.
void driver_set_games(const GameRecord *const *list) { offered_games = list ? list : no_games; }

const GameRecord *const *driver_games() { return offered_games; }
