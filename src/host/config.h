// The core option tables and the options record the core reads while it
// builds and runs a game.
#pragma once

#include "host/rc.h"
#include "osd.h"

// Option variables outside the record.
extern int sound_enabled;       // sound
extern int volume_attenuation;  // volume, dB, -32..0
extern float gamma_value;       // gamma
extern int readconfig_enabled;  // readconfig
extern int verbose_enabled;     // verbose
extern int createconfig_requested;
extern int showconfig_requested;
extern int showusage_requested;
extern char *playback_name;     // playback, NULL when not set
extern char *record_name;       // record, NULL when not set

// The root table that start-up registers: links to the front-end, path and
// host tables, then the core options.
extern OptionDef config_root_opts[];
extern OptionDef config_path_opts[];

// Option callbacks of the core tables.
int rompath_option_set(OptionDef *entry, const char *arg, int priority);
int samplepath_option_set(OptionDef *entry, const char *arg, int priority);
int beam_option_set(OptionDef *entry, const char *arg, int priority);
int flicker_option_set(OptionDef *entry, const char *arg, int priority);
int debug_resolution_option_set(OptionDef *entry, const char *arg, int priority);
int bpp_option_set(OptionDef *entry, const char *arg, int priority);
int log_option_set(OptionDef *entry, const char *arg, int priority);

// Releases the option texts and puts every option variable and entry
// priority back to its start (tests; the program never needs it).
void config_reset();
