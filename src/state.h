// Save states. Every module that keeps machine state registers its variables
// once at start (module name, instance 0-24, item name); a save copies them
// all into one buffer and writes a state file, a load checks the file against
// the same registrations and copies the values back. Modules may register
// functions to run just before a save and just after a load.
#pragma once

#include "zytypes.h"

struct OsdFile;

// Element types, as numbered in the layout signature.
enum StateType {
    STATE_S8 = 0,
    STATE_U8 = 1,
    STATE_S16 = 2,
    STATE_U16 = 3,
    STATE_S32 = 4,
    STATE_U32 = 5,
    STATE_INT = 6,     // one native int, stored as 4 little-endian bytes
    STATE_DOUBLE = 7,
};

enum { STATE_MAX_INSTANCES = 25, STATE_HEADER_SIZE = 24 };

// One registered item; kept in its instance's list sorted by name.
struct StateEntry {
    StateEntry *next;
    char *name;
    int type;          // StateType
    void *data;
    unsigned count;
    int tag;
    UINT32 offset;     // place in the state buffer
};

// One module, in the module list sorted by name.
struct StateModule {
    StateModule *next;
    char *name;
    StateEntry *instances[STATE_MAX_INSTANCES];
};

// A before-save or after-load function.
struct StateHook {
    StateHook *next;
    void (*function)();
    int tag;
};

// ---- Registration ----------------------------------------------------------
void state_save_add_u8(const char *module, int instance, const char *name, UINT8 *data, unsigned count);
void state_save_add_s8(const char *module, int instance, const char *name, INT8 *data, unsigned count);
void state_save_add_u16(const char *module, int instance, const char *name, UINT16 *data, unsigned count);
void state_save_add_s16(const char *module, int instance, const char *name, INT16 *data, unsigned count);
void state_save_add_u32(const char *module, int instance, const char *name, UINT32 *data, unsigned count);
void state_save_add_s32(const char *module, int instance, const char *name, INT32 *data, unsigned count);
void state_save_add_double(const char *module, int instance, const char *name, double *data, unsigned count);
void state_save_add_int(const char *module, int instance, const char *name, int *data);
void state_save_add_save_hook(void (*function)());
void state_save_add_load_hook(void (*function)());
// 1 when function is an after-load hook of the current tag already (a
// module set up again within one machine registers it once).
int state_save_has_load_hook(void (*function)());
// The tag given to later registrations and used by store/restore: 0 for the
// common modules, n + 1 while CPU n's context is active.
void state_save_select_tag(int tag);

// ---- Saving and loading (the run loop's order) -----------------------------
// Save: open, save_begin, tag 0 + store_tag, per CPU n (context active):
// tag n + 1 + store_tag; write_file; close.
void state_save_save_begin(OsdFile *file);
void state_save_store_tag();
void state_save_write_file();
// Load: open, check_file; when 0: tag 0 + restore_tag, per CPU the same,
// then release; close. check_file returns 1 after an error (message shown,
// nothing restored, buffer freed).
int state_save_check_file(OsdFile *file);
// Before it copies a tag's values in, restore_tag keeps what the entries
// hold, so that a refused load can be undone (values that a before-save hook
// would pack, such as a CPU's status register, are the run loop's to keep:
// it keeps each CPU's whole context).
void state_save_restore_tag();
// An after-load hook that finds a restored value out of the range its code
// may use (a shift count, table index, length, offset or enumeration) calls
// this and uses none of its values; the first reason is kept. The run loop
// then rolls every tag back and the load is refused.
void state_save_refuse(const char *format, ...) __attribute__((format(printf, 1, 2)));
// 1 when a hook of the load in progress refused it.
int state_save_refused();
// Which load is in progress (counts up from 1 with each check of a file):
// an after-load hook that put in more than the registered values knows by
// it, when it runs again for a refused load, whether it has to undo them.
UINT32 state_save_load_serial();
// Puts back the current tag's values of before the load and runs the
// after-load hooks on them.
void state_save_rollback_tag();
// Ends a load; a refused one is told (message line and error log).
void state_save_release();

// The registered modules in file order (each entry's offset as of the
// last save or load), for tools that look into state files.
const StateModule *state_save_modules();

// The CRC-32 of the registration layout.
UINT32 state_save_layout_crc();
// Total size of a state file for the current registrations (header included).
UINT32 state_save_file_size();
// Where a registered item's data start in a state file; 0 when there is no
// such item.
UINT32 state_save_entry_offset(const char *module, int instance, const char *name);
// Frees every module, entry and hook; resets the tag and buffer state.
void state_save_clear_registry();
// Called at every machine reset; registrations are kept.
void state_save_on_machine_reset();

// The run loop calls this when the state file could not be opened for
// writing: the user is told through ui_show_message.
void state_save_open_failed(const char *game, const char *name);
// 1 when the last state_save_write_file could not write the whole file; the
// partial file has then been removed and the user told.
int state_save_write_failed();
// The run loop calls this when the state file to load could not be opened
// (no state in that position): told as a refused load is.
void state_save_load_open_failed(const char *game, const char *name);
