// The record of neighbouring services the core calls, filled with each
// module's entry point. It is built here, above every module it names, so
// the core reaches the UI and the host only through the record.
#include "core_hooks.h"

#include "common.h"
#include "cpu/m68000/m68k.h"
#include "driver.h"
#include "formats/hdimage.h"
#include "graphics/artwork.h"
#include "graphics/generic.h"
#include "graphics/gfx.h"
#include "graphics/tilemap.h"
#include "host/display.h"
#include "host/fileio.h"
#include "host/startup.h"
#include "inptport.h"
#include "input.h"
#include "memory.h"
#include "romload.h"
#include "settings.h"
#include "sndintrf.h"
#include "state.h"
#include "ui/cheat.h"
#include "ui/hiscore.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "ui/usrintrf.h"
#include "video.h"
#include "zyla.h"

// C++ requires designated initialisers to follow the order in which CoreServices declares its
// members, so a new service goes at the same place in both lists. A member left out here still
// compiles and, unless the struct gives it a value, becomes a null pointer that fails only when
// the core calls it. Each function must match its member's pointer type exactly, so changing a
// service's parameters means changing the struct too. Being const, this record keeps the real
// entry points whatever is done to the working copy below.
const CoreServices core_services_default = {
    .osd_startup = osd_startup,
    .osd_shutdown = osd_shutdown,

    .begin_resource_tracking = begin_resource_tracking,
    .end_resource_tracking = end_resource_tracking,
    .resource_tracking_level = resource_tracking_level,

    .uisting_init = uisting_init,
    .uisting_free = uisting_free,
    .code_init = code_init,
    .code_table_free = code_table_free,
    .input_port_expand = input_port_expand,
    .input_port_release = input_port_release,
    .input_port_reset_state = input_port_reset_state,
    .readroms = readroms,
    .region_free = region_free,
    .generic_video_clear_sizes = generic_video_clear_sizes,
    .hdimage_install_file_callbacks = hdimage_install_file_callbacks,
    .hdimage_close_all = hdimage_close_all,
    .settings_load_game = settings_load_game,
    .settings_save_game = settings_save_game,
    .memory_init = memory_init,
    .memory_shutdown = memory_shutdown,
    .state_save_clear_registry = state_save_clear_registry,
    .alpha_tables_init = alpha_tables_init,

    .vh_open = vh_open,
    .vh_close = vh_close,
    .tilemap_system_start = tilemap_system_start,
    .tilemap_system_stop = tilemap_system_stop,
    .artwork_bitmap = artwork_bitmap,
    .artwork_close = artwork_close,
    .sound_chips_start = sound_chips_start,
    .sound_chips_stop = sound_chips_stop,
    .sound_chips_reset = sound_chips_reset,

    .ui_disclaimer_screen = ui_disclaimer_screen,
    .ui_known_problems_screen = ui_known_problems_screen,
    .ui_reset = ui_reset,
    .ui_font_create = ui_font_create,
    .ui_orientation_push = ui_orientation_push,
    .ui_orientation_pop = ui_orientation_pop,
    .cheat_engine_start = cheat_engine_start,
    .cheat_engine_stop = cheat_engine_stop,
    .cheat_was_used = cheat_was_used,

    .hiscore_parse_dat = hiscore_parse_dat,
    .hiscore_arm = hiscore_arm,
    .hiscore_poll = hiscore_poll,
    .hiscore_write_close = hiscore_write_close,
    .fileio_set_highscores_allowed = fileio_set_highscores_allowed,

    .machine_update_screen = machine_update_screen,
    .vh_partial_lines_reset = vh_partial_lines_reset,
    .input_port_frame_update = input_port_frame_update,
    .input_port_vblank_restore = input_port_vblank_restore,

    .sound_chips_update = sound_chips_update,
    .osd_frame_will_skip = osd_frame_will_skip,
    .vh_draw_frame = vh_draw_frame,
    .ui_frame_update = ui_frame_update,
    .vh_show_frame = vh_show_frame,

    .osd_fopen = osd_fopen,
    .osd_file_close = osd_file_close,

    .state_save_save_begin = state_save_save_begin,
    .state_save_select_tag = state_save_select_tag,
    .state_save_store_tag = state_save_store_tag,
    .state_save_write_file = state_save_write_file,
    .state_save_check_file = state_save_check_file,
    .state_save_restore_tag = state_save_restore_tag,
    .state_save_refused = state_save_refused,
    .state_save_rollback_tag = state_save_rollback_tag,
    .state_save_release = state_save_release,
    .state_save_open_failed = state_save_open_failed,
    .state_save_load_open_failed = state_save_load_open_failed,
    .state_save_write_failed = state_save_write_failed,
    .state_save_on_machine_reset = state_save_on_machine_reset,
    .state_save_add_u8 = state_save_add_u8,
    .state_save_add_s32 = state_save_add_s32,
    .state_save_add_load_hook = state_save_add_load_hook,
    .state_save_refuse = state_save_refuse,

    .memory_set_context = memory_set_context,
    .mem_read_byte_a16d8 = mem_read_byte_a16d8,
    .mem_write_byte_a16d8 = mem_write_byte_a16d8,
    .mem_set_opcode_base_a16d8 = mem_set_opcode_base_a16d8,

    .m68k_set_reset_callback = m68k_set_reset_callback,
};

CoreServices core_services = core_services_default;
