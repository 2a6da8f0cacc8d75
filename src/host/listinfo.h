// The game information listing: one machine-readable "game (" block per
// game with names, ROMs, chips, video, sound, controls, DIP switches and
// emulation status.
#pragma once

#include <cstdio>

struct GameRecord;

void info_print_all(FILE *out, const GameRecord *const *games);
void info_print_game(FILE *out, const GameRecord *game);
// A double-quoted text with C-style escapes; NULL prints "".
void info_print_string(FILE *out, const char *text);
void info_print_roms(FILE *out, const GameRecord *game);
void info_print_chips(FILE *out, const GameRecord *game);
void info_print_video(FILE *out, const GameRecord *game);
void info_print_sound(FILE *out, const GameRecord *game);
void info_print_input(FILE *out, const GameRecord *game);
void info_print_dipswitches(FILE *out, const GameRecord *game);
void info_print_driver(FILE *out, const GameRecord *game);
