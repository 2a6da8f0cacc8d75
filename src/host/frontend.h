// Front-end commands: listings, verification and ROM identification chosen
// by the front-end options.
#pragma once

#include "host/rc.h"

struct GameRecord;

// Variables set by the front-end options.
extern int list_mode;
extern int list_clones;
extern int verify_mode;
extern int ident_mode;
extern int sort_mode;
extern int help_requested;

// The front-end option table ("Frontend Related").
extern OptionDef frontend_opts[];

// Serves the requested front-end command for the game-name argument (NULL
// when none): 0 served, 1 game not found, 2 bad sets found,
// FRONTEND_NO_COMMAND no command (run the game).
enum { FRONTEND_NO_COMMAND = 1234 };
int frontend_command(const char *gamename);

// The games the front end serves, ended by NULL: GameList, or a test
// program's own list (NULL restores GameList). The sort modifiers reorder
// the front end's own copy, so the indices of the audit refer to it.
void frontend_set_game_list(const GameRecord *const *list);
const GameRecord *const *frontend_games();
int frontend_game_count();

// qsort comparisons of two entries of a game list (case-sensitive).
int sort_by_description(const void *a, const void *b);
int sort_by_short_name(const void *a, const void *b);

// A printer that prints nothing (silences the audit's per-ROM lines).
int print_nothing(const char *format, ...);

// Puts the module back to its start (tests).
void frontend_reset();
