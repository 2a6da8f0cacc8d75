/*
 * Binds the core's option names to variables and turns raw option values into the form the core
 * uses. The option code walks config_root_opts and the tables it links to, stores a value through
 * an entry's dest and then runs its callback, if it has one. Several callbacks therefore read the
 * stored variable and use the text only in an error message. A callback that accepts a value
 * records the priority and returns 0, while a refused one returns -1 and leaves the priority
 * alone. config_reset walks the same tables to undo all this.
 */
#include "host/config.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errorlog.h"
#include "host/fileio.h"
#include "host/frontend.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "host/hostopts.h"

// Most fields are written straight through the option table. beam_width, vector_flicker,
// debug_width and debug_height are computed by callbacks instead, so no table entry points at
// them.
CoreOptions core_options;

int sound_enabled;
int volume_attenuation;
float gamma_value;
int readconfig_enabled;
int verbose_enabled;
int createconfig_requested;
int showconfig_requested;
int showusage_requested;
// The option table owns this text and the other string options: config_reset_table releases them
// with guarded_free, so a replacement must come from the matching allocator.
char *playback_name;
char *record_name;
PathOptions path_options;

// The options only this module reads; the option table writes them and its
// reset frees the text before the state goes back to {}.
struct ConfigState {
    // Beam width as the user gives it, 1.0 being the normal width; beam_option_set turns it into
    // fixed point for the core.
    float beam_option = 0;
    // A percentage, 0 to 100, which flicker_option_set rescales for the core.
    float flicker_option = 0;
    // Gives the string option a place to live. The core reads the two parsed numbers in
    // core_options, not this text.
    char *debug_resolution_text = nullptr;
    int log_unread = 0;   // error.log is a FIFO without a reader: not tried again
};
static ConfigState cfs;

// The file layer gets the new text before it is told that the path changed, so whatever it works
// out again is based on the new value.
int rompath_option_set(OptionDef *entry, const char *arg, int priority)
{
    fileio_set_option(entry->name, arg);
    fileio_rompath_changed();
    entry->priority = priority;
    return 0;
}

// Follows the same order as rompath_option_set: first the text, then the notice of the change.
int samplepath_option_set(OptionDef *entry, const char *arg, int priority)
{
    fileio_set_option(entry->name, arg);
    fileio_samplepath_changed();
    entry->priority = priority;
    return 0;
}

// Hands a directory option's new text to the file layer.
static int directory_option_set(OptionDef *entry, const char *arg, int priority)
{
    // The entry's own name tells the file layer which directory is meant, so one callback can
    // serve all the directory options.
    fileio_set_option(entry->name, arg);
    entry->priority = priority;
    return 0;
}

// Converts the width to 16.16 fixed point, where 0x10000 is 1.0. A beam of 2.5 becomes 163840, or
// 0x28000.
int beam_option_set(OptionDef *entry, const char *, int priority)
{
    double width = (double)cfs.beam_option * 65536.0;
    // The limits are 1.0 and 16.0 in fixed point. They are applied while the value is still a
    // double, so a huge number is cut down before the cast to int could overflow: 20.0 gives
    // 1310720 and is held at 0x100000.
    if (width < 0x10000)
        width = 0x10000;
    if (width > 0x100000)
        width = 0x100000;
    core_options.beam_width = (int)width;
    entry->priority = priority;
    return 0;
}

// Scales the percentage by 2.55 to a level between 0 and 255. The cast to int drops the fraction
// although the field is a float, so 50 gives 127.5 and is stored as 127.
int flicker_option_set(OptionDef *entry, const char *, int priority)
{
    double level = (double)cfs.flicker_option * 2.55;
    if (level < 0)
        level = 0;
    if (level > 255)
        level = 255;
    core_options.vector_flicker = (float)(int)level;
    entry->priority = priority;
    return 0;
}

// Accepts "auto" or a width and height joined by x: "640x480" stores 640 and 480.
int debug_resolution_option_set(OptionDef *entry, const char *arg, int priority)
{
    int size[2] = {0, 0};
    // For "auto" the scan is skipped and size keeps its zeros, so a stored 0 by 0 stands for
    // automatic. Any other text must yield both numbers.
    if (strcmp(arg, "auto") && rc_scan_ints(arg, 'x', size, 2) != 2) {
        // A refused value also falls back to automatic, so no size from an earlier setting stays
        // behind.
        core_options.debug_width = core_options.debug_height = 0;
        fprintf(stderr, "error: invalid value for debugres: %s%s\n", arg, rc_where());
        return -1;
    }
    core_options.debug_width = size[0];
    core_options.debug_height = size[1];
    entry->priority = priority;
    return 0;
}

// Checks the number already stored in color_depth_option, not the text. Depths outside the list,
// such as 24, are refused.
int bpp_option_set(OptionDef *entry, const char *arg, int priority)
{
    switch (core_options.color_depth_option) {
    case 0:
    case 8:
    case 15:
    case 16:
    case 32:
        entry->priority = priority;
        return 0;
    default:
        // The bad number is already in the core's record when this runs, so it has to be replaced
        // with 0, the automatic depth, before the error is returned.
        core_options.color_depth_option = 0;
        fprintf(stderr, "error: invalid value for bpp: %s%s\n", arg, rc_where());
        return -1;
    }
}

// Opens the log as soon as the option is switched on, so that later messages have somewhere to go.
int log_option_set(OptionDef *entry, const char *, int priority)
{
    // The option may be set more than once. An open log is kept, and a FIFO already found without
    // a reader is not tried again, so its message appears once.
    if (log_enabled && !errorlog_file() && !cfs.log_unread && errorlog_open()) {
        if (errno != ENXIO) {
            if (errno == EINVAL)
                fprintf(stderr, "unable to open log file: error.log is not a file, a character "
                                "device or a FIFO\n");
            else
                fprintf(stderr, "unable to open log file: %s\n", strerror(errno));
            // A log that was asked for but cannot be opened ends the program; the FIFO without a
            // reader is the one exception.
            exit(1);
        }
        // A FIFO that no one reads would hold the run at its first line.
        fprintf(stderr, "error.log is a FIFO that no one reads: going on without a log\n");
        cfs.log_unread = 1;
    }
    entry->priority = priority;
    return 0;
}


// The directory entries pass their text on through a callback. The file entries at the end have
// none, so their text is only stored in path_options. The end marker is required, because walkers
// of the table stop only there.
OptionDef config_path_opts[] = {
    OPTION_TITLE("Path and directory options"),
    {.name = "rompath", .short_name = "rp", .type = OPTION_TYPE_STRING,
     .dest = &path_options.rompath, .default_text = "roms", .callback = rompath_option_set,
     .help = "path to romsets"},
    {.name = "samplepath", .short_name = "sp", .type = OPTION_TYPE_STRING,
     .dest = &path_options.samplepath, .default_text = "samples",
     .callback = samplepath_option_set, .help = "path to samplesets"},
    {.name = "cfg_directory", .type = OPTION_TYPE_STRING, .dest = &path_options.cfg_directory,
     .default_text = "cfg", .callback = directory_option_set,
     .help = "directory to save configurations"},
    {.name = "nvram_directory", .type = OPTION_TYPE_STRING, .dest = &path_options.nvram_directory,
     .default_text = "nvram", .callback = directory_option_set,
     .help = "directory to save nvram contents"},
    {.name = "memcard_directory", .type = OPTION_TYPE_STRING,
     .dest = &path_options.memcard_directory, .default_text = "memcard",
     .callback = directory_option_set, .help = "directory to save memory card contents"},
    {.name = "input_directory", .type = OPTION_TYPE_STRING, .dest = &path_options.input_directory,
     .default_text = "inp", .callback = directory_option_set,
     .help = "directory to save input device logs"},
    {.name = "hiscore_directory", .type = OPTION_TYPE_STRING,
     .dest = &path_options.hiscore_directory, .default_text = "hi",
     .callback = directory_option_set, .help = "directory to save hiscores"},
    {.name = "state_directory", .type = OPTION_TYPE_STRING, .dest = &path_options.state_directory,
     .default_text = "sta", .callback = directory_option_set, .help = "directory to save states"},
    {.name = "artwork_directory", .type = OPTION_TYPE_STRING,
     .dest = &path_options.artwork_directory, .default_text = "artwork",
     .callback = directory_option_set, .help = "directory for Artwork (Overlays etc.)"},
    {.name = "snapshot_directory", .type = OPTION_TYPE_STRING,
     .dest = &path_options.snapshot_directory, .default_text = "snap",
     .callback = directory_option_set, .help = "directory for screenshots (.png format)"},
    {.name = "diff_directory", .type = OPTION_TYPE_STRING, .dest = &path_options.diff_directory,
     .default_text = "diff", .callback = directory_option_set,
     .help = "directory for hard drive image difference files"},
    {.name = "cheat_file", .type = OPTION_TYPE_STRING, .dest = &path_options.cheat_file,
     .default_text = "cheat.dat", .help = "cheat filename"},
    {.name = "history_file", .type = OPTION_TYPE_STRING, .dest = &path_options.history_file,
     .default_text = "history.dat"},
    {.name = "zylainfo_file", .type = OPTION_TYPE_STRING, .dest = &path_options.zylainfo_file,
     .default_text = "zylainfo.dat"},
    OPTION_END};

// Linked tables are reached through this one, so a new table needs a link here to be reset as
// well. Playback and record have no default text, which leaves their pointers null until they are
// given. Entries with a callback that reads its variable, such as beam, need dest and callback to
// agree on it.
OptionDef config_root_opts[] = {
    OPTION_LINK(frontend_opts),
    OPTION_LINK(config_path_opts),
    OPTION_LINK(hostopts_video),
    OPTION_LINK(hostopts_sound),
    OPTION_LINK(hostopts_input),

    OPTION_TITLE("Zyla CORE video options"),
    {.name = "bpp", .type = OPTION_TYPE_INT, .dest = &core_options.color_depth_option,
     .default_text = "0", .callback = bpp_option_set,
     .help = "specify the colordepth the core should render in bits per pixel (bpp), one of: auto(0), " "8, 16, 32"},
    OPTION_BOOL("norotate", nullptr, &core_options.norotate, "0", "do not apply rotation"),
    OPTION_BOOL("ror", nullptr, &core_options.ror, "0", "rotate screen clockwise"),
    OPTION_BOOL("rol", nullptr, &core_options.rol, "0", "rotate screen anti-clockwise"),
    OPTION_BOOL("flipx", nullptr, &core_options.flipx, "0", "flip screen left-right"),
    OPTION_BOOL("flipy", nullptr, &core_options.flipy, "0", "flip screen upside-down"),
    {.name = "debug_resolution", .short_name = "dr", .type = OPTION_TYPE_STRING,
     .dest = &cfs.debug_resolution_text, .default_text = "auto",
     .callback = debug_resolution_option_set, .help = "set resolution for debugger window"},
    {.name = "gamma", .type = OPTION_TYPE_FLOAT, .dest = &gamma_value, .default_text = "1.0",
     .min = 0.5f, .max = 2.0f, .help = "gamma correction"},

    OPTION_TITLE("Zyla CORE vector game options"),
    OPTION_BOOL("antialias", "aa", &core_options.antialias, "1", "draw antialiased vectors"),
    OPTION_BOOL("translucency", "tl", &core_options.translucency, "1", "draw translucent vectors"),
    {.name = "beam", .type = OPTION_TYPE_FLOAT, .dest = &cfs.beam_option, .default_text = "1.0",
     .min = 1.0f, .max = 16.0f, .callback = beam_option_set,
     .help = "set beam width in vector games"},
    {.name = "flicker", .type = OPTION_TYPE_FLOAT, .dest = &cfs.flicker_option, .default_text = "0.0",
     .max = 100.0f, .callback = flicker_option_set, .help = "set flickering in vector games"},

    OPTION_TITLE("Zyla CORE sound options"),
    {.name = "samplerate", .short_name = "sr", .type = OPTION_TYPE_INT,
     .dest = &core_options.samplerate, .default_text = "44100", .min = 5000.0f, .max = 50000.0f,
     .help = "set samplerate"},
    OPTION_BOOL("samples", nullptr, &core_options.use_samples, "1", "use samples"),
    OPTION_BOOL("resamplefilter", nullptr, &core_options.resample_filter, "1",
         "resample if samplerate does not match"),
    OPTION_BOOL("sound", nullptr, &sound_enabled, "1", "enable/disable sound and sound CPUs"),
    {.name = "volume", .short_name = "vol", .type = OPTION_TYPE_INT, .dest = &volume_attenuation,
     .default_text = "0", .min = -32.0f, .help = "volume (range [-32,0])"},

    OPTION_TITLE("Zyla CORE misc options"),
    OPTION_BOOL("artwork", "art", &core_options.use_artwork, "1", "use additional game artwork"),
    OPTION_BOOL("cheat", "c", &core_options.cheat_enabled, "0", "enable/disable cheat subsystem"),
    OPTION_BOOL("debug", "d", &core_options.debug_enabled, "0",
         "enable/disable debugger (only if available)"),
    {.name = "playback", .short_name = "pb", .type = OPTION_TYPE_STRING, .dest = &playback_name,
     .help = "playback an input file"},
    {.name = "record", .short_name = "rec", .type = OPTION_TYPE_STRING, .dest = &record_name,
     .help = "record an input file"},
    {.name = "log", .type = OPTION_TYPE_BOOL, .dest = &log_enabled, .default_text = "0",
     .callback = log_option_set, .help = "generate error.log"},

    OPTION_TITLE("Configuration options"),
    OPTION_SET_INT("createconfig", "cc", &createconfig_requested, 1,
                   "create the default configuration file"),
    OPTION_SET_INT("showconfig", "sc", &showconfig_requested, 1,
                   "display running parameters in rc style"),
    OPTION_SET_INT("showusage", "su", &showusage_requested, 1, "show this help"),
    OPTION_BOOL("readconfig", "rc", &readconfig_enabled, "1", "enable/disable loading of configfiles"),
    OPTION_BOOL("verbose", "v", &verbose_enabled, "0", "display additional diagnostic information"),
    OPTION_END};

// Releases the texts and zeroes every variable and priority of a table.
static void config_reset_table(OptionDef *table)
{
    // An entry of type 0 ends the table; titles have to carry another type or the walk would stop
    // at them.
    for (OptionDef *e = table; e->type; e++) {
        e->priority = 0;
        switch (e->type) {
        case OPTION_TYPE_LINK:
            // A link's dest is another table, so the reset descends into it. Tables must not link
            // back to one that leads to them, or this would never return.
            config_reset_table((OptionDef *)e->dest);
            break;
        case OPTION_TYPE_STRING: {
            char **text = (char **)e->dest;
            // Options never given are still null. Clearing the pointer after the release lets the
            // reset run twice without freeing a text twice.
            if (*text)
                guarded_free(*text);
            *text = nullptr;
            break;
        }
        // These three types share an INT32 as their variable, so a new option of such a type needs
        // a dest of that size.
        case OPTION_TYPE_BOOL:
        case OPTION_TYPE_INT:
        case OPTION_TYPE_SET_INT:
            *(INT32 *)e->dest = 0;
            break;
        case OPTION_TYPE_FLOAT:
            *(float *)e->dest = 0;
            break;
        default:
            break;
        }
    }
}

// The tables go first because they still need the text pointer in cfs, which the next step
// overwrites. The final memset reaches the computed fields that no entry points at. Variables end
// up zero, not at their default texts: gamma_value is 0 afterwards, not 1.0, until the defaults
// are applied again.
void config_reset()
{
    config_reset_table(config_root_opts);
    cfs = {};
    errorlog_close();
    memset(&core_options, 0, sizeof(core_options));
}
MODULE_RESET(config_reset);
