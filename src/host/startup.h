// Program start-up: the one option-parser state, the ini files in their
// order, the game lookup and the input playback and recording files.
#pragma once

#include "host/rc.h"

struct GameRecord;

// The option parser state of the process; NULL before start-up.
extern rc_struct *startup_rc;

// Game name from the command line or the playback header; NULL when none.
extern const char *game_name_arg;
// Directory part of the game-name argument, searched for ROMs first; NULL
// when none.
extern char *game_directory;
// Linker map file beside the program, read by the crash report; empty when
// its name could not be built.
enum { MAP_FILE_NAME_SIZE = 4096 };
extern char map_file_name[MAP_FILE_NAME_SIZE];

// Parses options and ini files, serves configuration and front-end commands
// (ending the process) and returns the index in GameList of the game to run.
int startup_options(int argc, char **argv);
// Closes the error log and the playback, record and language files.
void startup_files_close();
// Reads one ini file, or with a game record the game's chain of ini files
// from its oldest ancestor down; 0, or 1 when a file failed to parse.
int ini_file_parse(const char *filename, const GameRecord *game);
// The non-option argument callback: takes the game name.
int gamename_arg_set(char *arg);
void show_approximate_matches();
int fuzzy_distance(const char *typed, const char *candidate);
// Builds map_file_name from the program path (argv[0]).
void startup_map_file_name(const char *argv0);

// Host-layer start and stop around each run of emulate_game.
int osd_startup();
void osd_shutdown();

// Test programs may offer their own game list (NULL-terminated) instead of
// the games offered; NULL restores those.
void startup_set_game_list(const GameRecord *const *list);
// Puts the module back to its start (tests).
void startup_reset();
