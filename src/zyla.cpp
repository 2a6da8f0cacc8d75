// The run of one game: the machine description is built, colour depth and
// orientation fixed, the host layer started, the machine initialised, its
// video and sound opened, the run loop run, and everything torn down in the
// reverse order.
#include "zyla.h"

#include <cstdio>
#include <cstring>

#include "core_hooks.h"
#include "cpuexec.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "input.h"
#include "platform/plat_input.h"
#include "romload.h"
#include "timer.h"

static RunningMachine running_machine;
RunningMachine *Machine = &running_machine;


int error_printed;
int settings_loaded;
int alpha_active;
OsdFile *record_file;
OsdFile *playback_file;
int debug_enabled;

// The module's state, back to its start by zyla_reset_state.
struct ZylaState {
    // The description of the game being run.
    MachineDescription machine_description{};
    // The games offered; the game run also accepts a list of its own for tests.
    const GameRecord *const *game_list_override = nullptr;

    // The ROM loader's warnings prompt reads the keyboard through the input
    // codes, polling the devices on every pass; the terminal is a keyboard too
    // while it waits, with a window as well as without.
    // Its waiting counts toward -frames_to_run as frames of a start screen do;
    // a run asked to end passes the prompt (and the start screens then cancel).
    int prompt_terminal_was = 0;
    int prompt_terminal_taken = 0;
    INT64 prompt_frame_start = 0;
};
static ZylaState zs;

static void zyla_reset_state() { zs = {}; }
MODULE_RESET(zyla_reset_state);

void zyla_set_game_list(const GameRecord *const *list) { zs.game_list_override = list; }

static UINT32 prompt_first_new_press()
{
    if (!zs.prompt_terminal_taken) {
        zs.prompt_terminal_taken = 1;
        zs.prompt_terminal_was = plat_input_terminal_in_use();
        plat_input_terminal_use(1);
        zs.prompt_frame_start = osd_cycles();
    }
    osd_poll_input();
    const INT64 frame = osd_cycles_per_second() / 60;
    int end = 0;
    while (frame > 0 && osd_cycles() - zs.prompt_frame_start >= frame) {
        zs.prompt_frame_start += frame;
        end = osd_waiting_frame();
    }
    UINT32 code = code_first_new_press();
    return code == CODE_NONE && end ? (UINT32)KEYCODE_ESC : code;
}

static void prompt_terminal_give_back()
{
    if (zs.prompt_terminal_taken && !zs.prompt_terminal_was)
        plat_input_terminal_use(0);
    zs.prompt_terminal_taken = 0;
}

static const RomloadKeys input_code_keys = { .first_new_press = prompt_first_new_press, .down = code_down };

// Prints a fatal start-up line unless a deeper level already printed one.
static void zyla_fatal(const char *message)
{
    if (error_printed)
        return;
    error_printed = 1;
    printf("%s", message);
}

// The user's rotation: a single mirror bit swaps axis with the screen, then
// the swap and one mirror are toggled.
static int orientation_rotate(int orientation, int toggle)
{
    if (((orientation & ORIENT_MIRROR_X) != 0) != ((orientation & ORIENT_MIRROR_Y) != 0))
        orientation ^= ORIENT_MIRROR_X | ORIENT_MIRROR_Y;
    return orientation ^ toggle;
}

static void zyla_choose_depth()
{
    UINT32 flags = Machine->drv->video_flags;
    int direct = (flags & VIDEO_RGB_DIRECT) != 0;
    int depth = 16;
    if (direct)
        depth = (flags & VIDEO_NEEDS_6BITS_PER_GUN) ? 32 : 15;
    int option = core_options.color_depth_option;
    if ((option == 15 || option == 32) && direct)
        depth = option;
    else if (option == 16 && !direct)
        depth = 16;
    Machine->color_depth = depth;

    alpha_active = depth == 15 || depth == 32;
    if (alpha_active)
        core_services.alpha_tables_init();
}

static void zyla_choose_orientation()
{
    int orientation = (int)(Machine->gamedrv->flags & GAMEFLAG_ORIENT_MASK);
    int ui = 0;
    if (core_options.norotate)
        orientation = 0;
    if (core_options.ror) {
        orientation = orientation_rotate(orientation, ORIENT_SWAP_XY | ORIENT_MIRROR_X);
        ui = orientation_rotate(ui, ORIENT_SWAP_XY | ORIENT_MIRROR_X);
    }
    if (core_options.rol) {
        orientation = orientation_rotate(orientation, ORIENT_SWAP_XY | ORIENT_MIRROR_Y);
        ui = orientation_rotate(ui, ORIENT_SWAP_XY | ORIENT_MIRROR_Y);
    }
    if (core_options.flipx) {
        orientation ^= ORIENT_MIRROR_X;
        ui ^= ORIENT_MIRROR_X;
    }
    if (core_options.flipy) {
        orientation ^= ORIENT_MIRROR_Y;
        ui ^= ORIENT_MIRROR_Y;
    }
    Machine->orientation = orientation;
    Machine->ui_orientation = ui;
}

int emulate_game(int index)
{
    const CoreServices &s = core_services;
    const GameRecord *const *games = zs.game_list_override ? zs.game_list_override : driver_games();
    if (!games || index < 0)
        return 1;
    for (int i = 0; i <= index; i++)
        if (!games[i])
            return 1;

    s.begin_resource_tracking();

    record_file = core_options.record_file;
    playback_file = core_options.playback_file;
    debug_enabled = core_options.debug_enabled;
    // The file layer refuses high-score files once a recording, a playback
    // or a cheat makes this run's scores untrustworthy.
    s.fileio_set_highscores_allowed(highscores_allowed);

    Machine->gamedrv = games[index];
    machine_desc_build(Machine->gamedrv->machine_builder, &zs.machine_description);
    Machine->drv = &zs.machine_description;

    zyla_choose_depth();
    if (core_options.vector_width == 0)
        core_options.vector_width = 640;
    if (core_options.vector_height == 0)
        core_options.vector_height = 480;
    Machine->sample_rate = core_options.samplerate;
    zyla_choose_orientation();

    error_printed = 0;
    machine_cancel_state_io();

    if (s.osd_startup()) {
        zyla_fatal("Unable to initialize system\n");
        s.end_resource_tracking();
        return 1;
    }

    s.begin_resource_tracking();
    if (init_machine()) {
        zyla_fatal("Unable to initialize machine emulation\n");
        s.end_resource_tracking();
        s.osd_shutdown();
        s.end_resource_tracking();
        return 1;
    }

    int result = 0;
    if (run_machine()) {
        zyla_fatal("Unable to start machine emulation\n");
        result = 1;
    }
    shutdown_machine();
    s.end_resource_tracking();
    s.osd_shutdown();
    s.end_resource_tracking();
    return result;
}

static void zyla_free_input_ports()
{
    const CoreServices &s = core_services;
    if (Machine->input_ports)
        s.input_port_release(Machine->input_ports);
    if (Machine->input_ports_default)
        s.input_port_release(Machine->input_ports_default);
    Machine->input_ports = nullptr;
    Machine->input_ports_default = nullptr;
}

int init_machine()
{
    const CoreServices &s = core_services;
    const GameRecord *game = Machine->gamedrv;
    int roms_failed;

    if (s.uisting_init(core_options.language_file)) {
        errorlog_printf("uisting_init failed\n");
        return 1;
    }
    if (s.code_init()) {
        errorlog_printf("code_init failed\n");
        return 1;
    }

    memset(Machine->regions, 0, sizeof(Machine->regions));

    s.input_port_reset_state();
    if (game->input_port_defs) {
        Machine->input_ports = s.input_port_expand(game->input_port_defs);
        if (!Machine->input_ports) {
            errorlog_printf("could not allocate Machine->input_ports\n");
            s.code_table_free();
            return 1;
        }
        Machine->input_ports_default = s.input_port_expand(game->input_port_defs);
        if (!Machine->input_ports_default) {
            errorlog_printf("could not allocate Machine->input_ports_default\n");
            s.input_port_release(Machine->input_ports);
            Machine->input_ports = nullptr;
            s.code_table_free();
            return 1;
        }
    }

    // The code table built above serves the loader's prompt while it loads.
    romload_set_keys(&input_code_keys);
    roms_failed = s.readroms();
    romload_set_keys(nullptr);
    prompt_terminal_give_back();
    if (roms_failed) {
        errorlog_printf("readroms failed\n");
        goto failed;
    }

    s.generic_video_clear_sizes();

    timer_init();
    cpu_init_refresh_timer();
    if (cpu_init())
        goto failed_loaded;

    s.hdimage_install_file_callbacks();
    settings_loaded = s.settings_load_game();

    if (!s.memory_init()) {
        errorlog_printf("memory_init failed\n");
        goto failed_loaded;
    }

    if (game->game_init)
        game->game_init();
    return 0;

// A failed start runs no shutdown: what was built is released here.
failed_loaded:
    cpu_exit();
    for (int i = 0; i < MAX_MEMORY_REGIONS; i++)
        s.region_free(i);
failed:
    zyla_free_input_ports();
    s.code_table_free();
    return 1;
}

// Loads (write 0) or saves (write 1) the game's NVRAM through its handler.
static void zyla_nvram(int write)
{
    const CoreServices &s = core_services;
    void (*handler)(OsdFile *, int) = Machine->drv->nvram_io;
    if (!handler)
        return;
    const char *name = Machine->gamedrv->name;
    OsdFile *file = s.osd_fopen(name, name, FT_NVRAM, write);
    if (write && !file)
        return;
    handler(file, write);
    if (file)
        s.osd_file_close(file);
}

int run_machine()
{
    const CoreServices &s = core_services;
    const MachineDescription *drv = Machine->drv;

    if (s.vh_open()) {
        zyla_fatal("Unable to start video emulation\n");
        return 1;
    }
    if (s.tilemap_system_start() || (drv->start_video && drv->start_video())) {
        zyla_fatal("Unable to start video emulation\n");
        s.tilemap_system_stop();
        s.vh_close();
        return 1;
    }
    if (s.sound_chips_start()) {
        zyla_fatal("Unable to start audio emulation\n");
        s.tilemap_system_stop();
        s.vh_close();
        return 1;
    }

    Bitmap *artwork = s.artwork_bitmap();
    frame_bitmap = artwork ? artwork : Machine->scrbitmap;

    for (int i = 0; i < MAX_MEMORY_REGIONS; i++) {
        if (Machine->regions[i].base && (Machine->regions[i].flags & REGIONFLAG_FREE_AFTER_START)) {
            s.region_free(i);
            Machine->regions[i].base = nullptr;
        }
    }

    // Cancelling a start-up screen ends the run normally: the machine never
    // ran, so NVRAM and settings are left as they are, but everything opened
    // above is closed again.
    osd_waiting_screen(1);
    int cancelled = (!settings_loaded && s.ui_disclaimer_screen(frame_bitmap)) ||
                    s.ui_known_problems_screen(frame_bitmap);
    osd_waiting_screen(0);
    if (!cancelled) {
        s.ui_reset();
        if (!Machine->gamedrv->rom_list)
            core_options.cheat_enabled = 0;
        if (core_options.cheat_enabled)
            s.cheat_engine_start();

        zyla_nvram(0);
        cpu_run();
        zyla_nvram(1);

        if (core_options.cheat_enabled)
            s.cheat_engine_stop();
        s.settings_save_game();
    }

    s.sound_chips_stop();
    if (drv->stop_video)
        drv->stop_video();
    s.artwork_close();
    s.tilemap_system_stop();
    s.vh_close();
    return 0;
}

void shutdown_machine()
{
    const CoreServices &s = core_services;
    s.memory_shutdown();
    for (int i = 0; i < MAX_MEMORY_REGIONS; i++)
        s.region_free(i);
    s.hdimage_close_all();
    cpu_exit();
    zyla_free_input_ports();
    s.code_table_free();
    s.uisting_free();
    s.state_save_clear_registry();
}

int highscores_allowed()
{
    return !record_file && !playback_file && !core_services.cheat_was_used();
}
