// Front-end commands: listings, verification and ROM identification chosen
// by the front-end options.
#pragma once

#include "host/rc.h"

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
// when none): 0 served, 1 game not found, 2 bad sets found, 1234 no command
// (run the game).
int frontend_command(const char *gamename);
