// The running machine and the run of one game from start to end.
#pragma once

#include "common.h"
#include "driver.h"
#include "romload.h"
#include "zytypes.h"

struct GfxSet;
struct InputPort;
struct GameSampleList;

// The program's version text, as the banner and the snapshots show it.
#define ZYLA_VERSION "0.1"

constexpr int MAX_GFX_ELEMENTS = 32;

// The running-machine record: one per process, refilled by each run.
struct RunningMachine {
    MemoryRegion regions[MAX_MEMORY_REGIONS];
    GfxSet *gfx[MAX_GFX_ELEMENTS];
    Bitmap *scrbitmap;
    ClipRect visible_area;             // game coordinates
    UINT32 *pens;
    UINT32 *rgb_pens;
    UINT16 *game_colortable;
    UINT32 *remapped_colortable;
    const GameRecord *gamedrv;
    const MachineDescription *drv;
    int color_depth;                   // 8, 15, 16 or 32
    int sample_rate;                   // 0 = sound off
    GameSampleList *samples;
    InputPort *input_ports;
    InputPort *input_ports_default;
    int orientation;                   // ORIENT_* bits
    GfxSet *uifont;
    int uifontwidth, uifontheight;
    int uixmin, uiymin, uiwidth, uiheight;
    int ui_orientation;
    ClipRect absolute_visible_area;    // bitmap coordinates
    Bitmap *debug_bitmap;
    UINT32 *debug_pens;
    UINT32 *debug_remapped_colortable;
    GfxSet *debugger_font;
};

// The one running machine.
extern RunningMachine *Machine;

// Set by the first fatal start-up message so that outer levels print nothing.
extern int error_printed;
// Non-zero when the game's own input settings file was read at start.
extern int settings_loaded;
// Set for direct-colour screens.
extern int alpha_active;
// The core's copies of the options' input record and playback files and of
// the debug flag.
extern OsdFile *record_file;
extern OsdFile *playback_file;
extern int debug_enabled;

// Runs game `index` of GameList: 0 = it ran and ended normally, 1 = a
// start-up step failed.
int emulate_game(int index);
// Tests may offer their own game list (NULL-terminated) instead of GameList.
void zyla_set_game_list(const GameRecord *const *list);

// The three phases; 0 = success.
int init_machine();
int run_machine();
void shutdown_machine();

// 1 when no input is being recorded or played back and no cheat was used.
int highscores_allowed();
