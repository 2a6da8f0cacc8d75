// The services of neighbouring modules that the game run, the run loop and
// the CPU interface call. They are reached through one record so that the
// core includes nothing above it and a headless run or a test can stand in
// for any of them. The record is filled by name in host/core_hooks.cpp.
#pragma once

#include "zytypes.h"

struct Bitmap;
struct GfxSet;
struct OsdFile;
struct InputPort;
struct InputPortDef;

struct CoreServices {
    // Host layer around a run: 0 = started.
    int (*osd_startup)();
    void (*osd_shutdown)();

    // Resource tracking levels.
    void (*begin_resource_tracking)();
    void (*end_resource_tracking)();
    int (*resource_tracking_level)();

    // Machine initialisation and shutdown.
    int (*uisting_init)(OsdFile *language_file);  // 0 = loaded
    void (*uisting_free)();
    int (*code_init)();                           // 0 = built
    void (*code_table_free)();
    InputPort *(*input_port_expand)(const InputPortDef *defs);  // NULL = failed
    void (*input_port_release)(InputPort *ports);
    void (*input_port_reset_state)();             // per-run port state cleared
    int (*readroms)();                            // 0 = loaded
    void (*region_free)(int region);
    void (*generic_video_clear_sizes)();          // spriteram sizes to 0
    void (*hdimage_install_file_callbacks)();
    void (*hdimage_close_all)();
    int (*settings_load_game)();                  // non-zero = game file read
    void (*settings_save_game)();
    int (*memory_init)();                         // 1 = built, 0 = failed
    void (*memory_shutdown)();
    void (*state_save_clear_registry)();
    void (*alpha_tables_init)();

    // Video and sound of a run.
    int (*vh_open)();                             // 0 = opened
    void (*vh_close)();
    int (*tilemap_system_start)();                // 0 = started
    void (*tilemap_system_stop)();
    Bitmap *(*artwork_bitmap)();                  // NULL = no backdrop or overlay
    void (*artwork_close)();
    int (*sound_chips_start)();                   // 0 = started
    void (*sound_chips_stop)();
    void (*sound_chips_reset)();

    // Start-up screens, the UI and cheats.
    int (*ui_disclaimer_screen)(Bitmap *bitmap);       // non-zero = cancelled
    int (*ui_known_problems_screen)(Bitmap *bitmap);   // non-zero = cancelled
    void (*ui_reset)();
    GfxSet *(*ui_font_create)();
    void (*ui_orientation_push)(Bitmap *bitmap);
    void (*ui_orientation_pop)(Bitmap *bitmap);
    void (*cheat_engine_start)();
    void (*cheat_engine_stop)();
    int (*cheat_was_used)();                           // 1 = a cheat was used this run

    // High scores.
    void (*hiscore_parse_dat)(const char *game);
    void (*hiscore_arm)();
    void (*hiscore_poll)();
    void (*hiscore_write_close)();
    void (*fileio_set_highscores_allowed)(int (*allowed)());

    // The frame road.
    int (*machine_update_screen)();               // 1 = quit
    void (*vh_partial_lines_reset)();
    void (*input_port_frame_update)();
    void (*input_port_vblank_restore)();

    // Pieces of the per-frame screen update.
    void (*sound_chips_update)();
    int (*osd_frame_will_skip)();
    void (*vh_draw_frame)();
    int (*ui_frame_update)(Bitmap *bitmap);       // 1 = quit
    void (*vh_show_frame)();

    // Files.
    OsdFile *(*osd_fopen)(const char *game, const char *filename, int filetype, int write);
    void (*osd_file_close)(OsdFile *file);

    // Save states.
    void (*state_save_save_begin)(OsdFile *file);
    void (*state_save_select_tag)(int tag);
    void (*state_save_store_tag)();
    void (*state_save_write_file)();
    int (*state_save_check_file)(OsdFile *file);  // 0 = may be loaded
    void (*state_save_restore_tag)();
    int (*state_save_refused)();                  // 1 = a hook refused the load
    void (*state_save_rollback_tag)();
    void (*state_save_release)();
    void (*state_save_open_failed)(const char *game, const char *name);
    void (*state_save_load_open_failed)(const char *game, const char *name);
    int (*state_save_write_failed)();             // 1 = the last write failed
    void (*state_save_on_machine_reset)();
    void (*state_save_add_u8)(const char *module, int instance, const char *name, UINT8 *data,
                              unsigned count);
    void (*state_save_add_s32)(const char *module, int instance, const char *name, INT32 *data,
                               unsigned count);
    void (*state_save_add_load_hook)(void (*function)());
    void (*state_save_refuse)(const char *format, ...) __attribute__((format(printf, 1, 2)));

    // The memory system's context switch and the no-CPU type's bus.
    void (*memory_set_context)(int cpu);
    UINT8 (*mem_read_byte_a16d8)(UINT32 address);
    void (*mem_write_byte_a16d8)(UINT32 address, UINT8 data);
    void (*mem_set_opcode_base_a16d8)(UINT32 pc);

    // The 68000 core's RESET-instruction callback.
    void (*m68k_set_reset_callback)(void (*callback)());
};

extern CoreServices core_services;
// The record as built; tests copy it back between cases.
extern const CoreServices core_services_default;

// The bitmap handed to the UI and the display: the artwork bitmap when a
// backdrop or overlay is loaded, else the screen bitmap. It belongs to the
// video side; the game run sets it once the video is open.
extern Bitmap *frame_bitmap;
