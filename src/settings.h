// Input settings files: the "default" file (the user's changes to the
// default input assignment table) and the per-game file (the game's input
// rows, coin counters, dispensed tickets and mixer levels). All multi-byte
// numbers are big-endian.
#pragma once

#include "input.h"
#include "zytypes.h"

struct OsdFile;
struct InputPort;

void settings_load_defaults();
void settings_save_defaults();
// Loads the defaults, then the running game's file; sets the analog
// first-time flags and computes the ports. 1 when the game's file existed.
int settings_load_game();
void settings_save_game();

// An old code converter: the code of an old u16 code, -1 when a platform
// code cannot be given a row.
typedef INT64 (*OldCodeConverter)(UINT32 old_code);
INT64 old_keyboard_code(UINT32 old_code);
INT64 old_joystick_code(UINT32 old_code);

// Readers of one sequence: 0, or -1 on a short read or a record that does
// not fit a sequence. `form` is the per-game version 5-8.
int seq_read_old(OsdFile *file, CodeSequence *seq, int *place, int k, OldCodeConverter convert);
int seq_read(OsdFile *file, CodeSequence *seq);
int seq_read_ver(OsdFile *file, CodeSequence *seq, int form);
void seq_write(OsdFile *file, const CodeSequence *seq);

// Readers of one row record (type, mask, default, sequence; the name is
// left alone): 0, or -1 on a short read.
int settings_read_row(OsdFile *file, InputPort *row, int form);
int settings_read_row_v5(OsdFile *file, InputPort *row);
int settings_read_row_v6(OsdFile *file, InputPort *row);
int settings_read_row_v7(OsdFile *file, InputPort *row);
int settings_read_row_v8(OsdFile *file, InputPort *row);
void settings_write_row(OsdFile *file, const InputPort *row);
