// The record of neighbouring services, filled with each module's entry
// point. Where a module has not joined the build yet its entry is a least
// stand-in defined here, which does what the core needs of it and no more;
// each stand-in goes when its module arrives.
#include "core_hooks.h"

#include "common.h"
#include "driver.h"
#include "formats/hdimage.h"
#include "graphics/artwork.h"
#include "graphics/generic.h"
#include "graphics/gfx.h"
#include "graphics/tilemap.h"
#include "host/display.h"
#include "host/fileio.h"
#include "inptport.h"
#include "input.h"
#include "memory.h"
#include "romload.h"
#include "settings.h"
#include "sndintrf.h"
#include "state.h"
#include "ui/cheat.h"
#include "ui/hiscore.h"
#include "ui/uitext.h"
#include "ui/usrintrf.h"
#include "video.h"
#include "zyla.h"

Bitmap *frame_bitmap;

// ---- Modules a program may leave out ----------------------------------------

// The 68000 core's RESET-instruction callback, when the program has the core.
extern void m68k_set_reset_callback(void (*callback)()) __attribute__((weak));
static void m68k_reset_callback(void (*callback)())
{
    if (m68k_set_reset_callback)
        m68k_set_reset_callback(callback);
}

// Host layer start and stop: the start-up module's when the program has it
// (a test program may not), else nothing to start.
extern int osd_startup() __attribute__((weak));
extern void osd_shutdown() __attribute__((weak));
static int host_startup() { return osd_startup ? osd_startup() : 0; }
static void host_shutdown()
{
    if (osd_shutdown)
        osd_shutdown();
}

// ---- The record ------------------------------------------------------------

const CoreServices core_services_default = {
    host_startup,
    host_shutdown,

    begin_resource_tracking,
    end_resource_tracking,
    resource_tracking_level,

    uisting_init,
    uisting_free,
    code_init,
    code_table_free,
    input_port_expand,
    input_port_release,
    input_port_reset_state,
    readroms,
    region_free,
    generic_video_clear_sizes,
    hdimage_install_file_callbacks,
    hdimage_close_all,
    settings_load_game,
    settings_save_game,
    memory_init,
    memory_shutdown,
    state_save_clear_registry,
    alpha_tables_init,

    vh_open,
    vh_close,
    tilemap_system_start,
    tilemap_system_stop,
    artwork_bitmap,
    artwork_close,
    sound_chips_start,
    sound_chips_stop,
    sound_chips_reset,

    ui_disclaimer_screen,
    ui_known_problems_screen,
    ui_reset,
    cheat_engine_start,
    cheat_engine_stop,

    hiscore_parse_dat,
    hiscore_arm,
    hiscore_poll,
    hiscore_write_close,
    fileio_set_highscores_allowed,

    machine_update_screen,
    vh_partial_lines_reset,
    input_port_frame_update,
    input_port_vblank_restore,

    sound_chips_update,
    osd_frame_will_skip,
    vh_draw_frame,
    ui_frame_update,
    vh_show_frame,

    osd_fopen,
    osd_file_close,

    state_save_save_begin,
    state_save_select_tag,
    state_save_store_tag,
    state_save_write_file,
    state_save_check_file,
    state_save_restore_tag,
    state_save_release,
    state_save_open_failed,
    state_save_write_failed,
    state_save_on_machine_reset,
    state_save_add_u8,
    state_save_add_s32,

    memory_set_context,
    mem_read_byte_a16d8,
    mem_write_byte_a16d8,
    mem_set_opcode_base_a16d8,

    m68k_reset_callback,
};

CoreServices core_services = core_services_default;
