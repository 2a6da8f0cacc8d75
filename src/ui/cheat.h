// The cheat engine: the per-game cheat list loaded from the cheat files,
// the type codes' per-frame writes and the activation keys.
#pragma once

#include "zytypes.h"

struct Bitmap;

enum : UINT8 {
    CHEAT_ACTIVE = 0x01, CHEAT_HAS_WATCH = 0x02, CHEAT_COMMENT = 0x04, CHEAT_SELECT_HEX = 0x08,
    CHEAT_SELECT_BCD = 0x10, CHEAT_ONE_SHOT = 0x20, CHEAT_KEY_HELD = 0x40,
    CHEAT_SHOW_PLUS_ONE = 0x80
};

enum : UINT16 {
    SUBCHEAT_DONE = 0x01, SUBCHEAT_ARMED = 0x02, SUBCHEAT_WATCH_BITS = 0x04,
    SUBCHEAT_WATCH_VALUE = 0x08, SUBCHEAT_DIRECT = 0x10, SUBCHEAT_SELECT = 0x40,
    SUBCHEAT_WATCH_ONLY = 0x80, SUBCHEAT_EEPROM = 0x100
};

enum { MAX_CHEATS = 3000, MAX_SUBCHEATS = 80, MAX_WATCHES = 20 };

struct SubCheat {
    int cpu;
    UINT32 address;
    UINT8 data;
    UINT8 backup;
    UINT8 saved;
    int type;
    UINT16 flags;
    UINT8 min;
    UINT8 max;
    int frames;
    int countdown;
};

struct CheatEntry {
    char *name;
    char *comment;
    UINT8 flags;
    int last;               // index of the last sub-cheat
    SubCheat *subcheats;
    int key;                // keyboard code 0-104, -1 for none
};

// One watched memory location shown on screen.
struct WatchEntry {
    int cheat;              // owning cheat, -1 when free
    UINT32 address;
    int cpu;
    int num_bytes;
    int display_type;
    int label_type;
    char label[255];
    int x, y;
};

// How the engine reaches the CPUs; the CPU interface by default.
struct CheatCpuAccess {
    UINT8 (*read_byte)(int cpu, UINT32 address);
    void (*write_byte)(int cpu, UINT32 address, UINT32 data);
    UINT32 (*address_bits)(int cpu);
    int (*databus_width)(int cpu);
    UINT32 (*endianess)(int cpu);  // 0 little-endian, 1 big-endian
    int (*cpu_total)();
};
extern CheatCpuAccess cheat_cpu_access;

void cheat_engine_start();
void cheat_engine_stop();
// Non-zero once a cheat was activated in this run.
int cheat_was_used();
// The engine's per-frame step and its watch display.
void cheat_periodic(Bitmap *bitmap);
void watch_display(Bitmap *bitmap);

// The cheat list and file.
void cheat_load_all();
// Frees every cheat and empties the list (active cheats are dropped).
void cheat_list_clear();
int cheat_load_file(int keep, const char *filename);
void cheat_save(int index);
void cheat_insert_new(int position);
void cheat_delete(int index);
void subcheat_insert_new(int cheat, int position);
void subcheat_delete(int cheat, int position);
void cheat_add_from_address(UINT32 address, int value, int cpu);
int cheat_count();
int cheat_active_count();
CheatEntry *cheat_entry(int index);
const char *cheat_save_file();

// Types and activation.
void subcheat_set_type(SubCheat *sub, int type, int cheat, int clearing);
void cheat_set_active(int index, int on);
int cheats_enabled();
void cheat_set_enabled(int on);
int watches_shown();
// Set while at least one watch shows bytes.
int watches_present();
void watch_set_present(int present);
// Set by the cheat menu each frame it is drawn; keys are ignored then.
void cheat_set_menu_shown();
WatchEntry *watch_entry(int index);

// Watches.
int watch_find_free();
void cheat_add_watches(int cheat);
void watch_add_cheat(int watch);
void watch_save(int watch);
int cheat_menu_watches(Bitmap *bitmap, int selection);
int cheat_menu_watch_edit(Bitmap *bitmap, int selection, int watch);

// The byte routes of the direct types.
UINT8 cheat_region_read(const SubCheat *sub, int lane);
void cheat_region_write(const SubCheat *sub, UINT8 data, int lane);
UINT8 cheat_map_read(const SubCheat *sub, int lane);
void cheat_map_write(const SubCheat *sub, UINT8 data, int lane);

void cheat_reset();
