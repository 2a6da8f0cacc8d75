// Game records and machine descriptions: what a driver tells the core about
// a game and the hardware it runs on. A description is filled at run time by
// the game's builder function through the helpers below.
#pragma once

#include "common.h"
#include "zytypes.h"

struct MachineDescription;
struct MemReadEntry;
struct MemWriteEntry;
struct GfxDecodeEntry;
struct InputPortDef;
struct RomModule;
struct OsdFile;

constexpr int MAX_CPU_SLOTS = 8;
constexpr int MAX_SOUND_SLOTS = 5;

// Game record flags.
enum : UINT32 {
    ORIENT_MIRROR_X = 0x0001,
    ORIENT_MIRROR_Y = 0x0002,
    ORIENT_SWAP_XY = 0x0004,
    GAMEFLAG_ORIENT_MASK = 0x0007,
    GAMEFLAG_BROKEN = 0x0008,
    GAMEFLAG_PROTECTION_MISSING = 0x0010,
    GAMEFLAG_COLOURS_WRONG = 0x0020,
    GAMEFLAG_COLOURS_INEXACT = 0x0040,
    GAMEFLAG_VIDEO_INEXACT = 0x0080,
    GAMEFLAG_NO_COCKTAIL_FLIP = 0x0100,
    GAMEFLAG_SILENT = 0x0200,
    GAMEFLAG_SOUND_INEXACT = 0x0400,
    GAMEFLAG_NOT_A_GAME = 0x4000
};

// Machine description video flags.
enum : UINT32 {
    VIDEO_IS_VECTOR = 0x0001,
    VIDEO_TRACKS_DIRTY = 0x0002,
    VIDEO_NEEDS_6BITS_PER_GUN = 0x0008,
    VIDEO_DRAW_AFTER_VBLANK = 0x0010,
    VIDEO_PIXEL_TALL = 0x0020,
    VIDEO_PIXEL_WIDE = 0x0040,
    VIDEO_SPRITERAM_BUFFERED = 0x0100,
    VIDEO_RGB_DIRECT = 0x0200,
    VIDEO_SHADOW_PENS = 0x0400,
    VIDEO_HIGHLIGHT_PENS = 0x0800
};

// CPU slot flags (bits 8-15 of the type word).
enum : UINT32 {
    CPUFLAG_WIDE_PORTS = 0x4000,
    CPUFLAG_AUDIO = 0x8000
};

// Machine description sound flags.
enum : UINT32 { SOUND_SUPPORTS_STEREO = 0x0001 };

// One supported game (constant driver data).
struct GameRecord {
    const char *source_path;
    const GameRecord *parent;   // root record for a game that is no clone
    const char *name;
    const char *description;
    const char *year;
    const char *manufacturer;
    void (*machine_builder)(MachineDescription *desc);
    const InputPortDef *input_port_defs;  // NULL = none
    void (*game_init)();                  // NULL = none
    const RomModule *rom_list;            // NULL = no ROMs
    UINT32 flags;
};

// The drivers' games, ended by NULL (driver data). Only the program's start
// (and tests) name it; everyone else asks driver_games().
extern const GameRecord *const GameList[];

// The games offered, ended by NULL: the list registered at start-up, or an
// empty one until then.
void driver_set_games(const GameRecord *const *list);
const GameRecord *const *driver_games();

// One CPU of a machine.
struct CpuSlot {
    UINT32 type;                        // CPU_TYPE_* in bits 0-7, CPUFLAG_* in 8-15
    int clock;                          // Hz
    const MemReadEntry *memory_read;
    const MemWriteEntry *memory_write;
    const MemReadEntry *port_read;
    const MemReadEntry *port_write;     // port maps use read rows for both ways
    void (*vblank_irq)();
    int vblank_irqs_per_frame;
    void (*timed_irq)();
    int timed_irq_rate;                 // 1-49999 per second, >= 50000 ns, < 0 period 0
    void *reset_param;
    const char *tag;
};

// One sound chip of a machine.
struct SoundChipSlot {
    int sound_type;             // 0 = free slot
    const void *interface;      // the chip's parameter record
    const char *tag;
};

// A machine: CPUs, timing, video and sound hardware and the driver's hooks.
struct MachineDescription {
    CpuSlot cpus[MAX_CPU_SLOTS];
    float refresh_rate_hz;
    int vblank_duration;        // microseconds
    int slices_per_frame;
    void (*on_reset)();
    void (*on_stop)();
    void (*nvram_io)(OsdFile *file, int write);
    UINT32 video_flags;
    int screen_w, screen_h;
    ClipRect visible_rect;
    const GfxDecodeEntry *gfx_sets;
    int total_colors;
    int color_table_len;
    void (*build_palette)(UINT8 *colors, UINT16 *colortable, const UINT8 *color_prom);
    int (*start_video)();
    void (*stop_video)();
    void (*end_of_frame)();
    void (*update_screen)(Bitmap *bitmap, const ClipRect *clip);
    UINT32 sound_flags;
    SoundChipSlot sounds[MAX_SOUND_SLOTS];
};

// Builder helpers (messages go to the error log).
void machine_desc_build(void (*builder)(MachineDescription *), MachineDescription *desc);
CpuSlot *machine_desc_add_cpu(MachineDescription *desc, const char *tag, UINT32 type, int clock);
CpuSlot *machine_desc_find_cpu(MachineDescription *desc, const char *tag);
void machine_desc_remove_cpu(MachineDescription *desc, const char *tag);
SoundChipSlot *machine_desc_add_sound(MachineDescription *desc, const char *tag, int type,
                                      const void *interface);
SoundChipSlot *machine_desc_find_sound(MachineDescription *desc, const char *tag);
void machine_desc_remove_sound(MachineDescription *desc, const char *tag);

// The file callbacks of the hard-disk image code, and their installation
// (at machine initialisation).
OsdFile *hdimage_file_open(const char *filename, const char *mode);
void hdimage_file_close(OsdFile *file);
UINT32 hdimage_file_read(OsdFile *file, UINT64 offset, UINT32 count, void *buffer);
UINT32 hdimage_file_write(OsdFile *file, UINT64 offset, UINT32 count, const void *buffer);
void hdimage_install_file_callbacks();
