#include "host/config.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errorlog.h"
#include "host/fileio.h"
#include "host/frontend.h"
#include "base/guardalloc.h"
#include "host/hostopts.h"

CoreOptions core_options;

int sound_enabled;
int volume_attenuation;
float gamma_value;
int readconfig_enabled;
int verbose_enabled;
int createconfig_requested;
int showconfig_requested;
int showusage_requested;
char *playback_name;
char *record_name;
PathOptions path_options;

static float beam_option;
static float flicker_option;
static char *debug_resolution_text;

int rompath_option_set(OptionDef *entry, const char *arg, int priority)
{
    fileio_set_option(entry->name, arg);
    fileio_rompath_changed();
    entry->priority = priority;
    return 0;
}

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
    fileio_set_option(entry->name, arg);
    entry->priority = priority;
    return 0;
}

int beam_option_set(OptionDef *entry, const char *, int priority)
{
    double width = (double)beam_option * 65536.0;
    if (width < 0x10000)
        width = 0x10000;
    if (width > 0x100000)
        width = 0x100000;
    core_options.beam_width = (int)width;
    entry->priority = priority;
    return 0;
}

int flicker_option_set(OptionDef *entry, const char *, int priority)
{
    double level = (double)flicker_option * 2.55;
    if (level < 0)
        level = 0;
    if (level > 255)
        level = 255;
    core_options.vector_flicker = (float)(int)level;
    entry->priority = priority;
    return 0;
}

int debug_resolution_option_set(OptionDef *entry, const char *arg, int priority)
{
    int size[2] = {0, 0};
    if (strcmp(arg, "auto") && rc_scan_ints(arg, 'x', size, 2) != 2) {
        core_options.debug_width = core_options.debug_height = 0;
        fprintf(stderr, "error: invalid value for debugres: %s\n", arg);
        return -1;
    }
    core_options.debug_width = size[0];
    core_options.debug_height = size[1];
    entry->priority = priority;
    return 0;
}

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
        core_options.color_depth_option = 0;
        fprintf(stderr, "error: invalid value for bpp: %s\n", arg);
        return -1;
    }
}

int log_option_set(OptionDef *entry, const char *, int priority)
{
    if (log_enabled && !errorlog_file() && errorlog_open()) {
        perror("unable to open log file\n");
        exit(1);
    }
    entry->priority = priority;
    return 0;
}


OptionDef config_path_opts[] = {
    OPTION_TITLE("Windows path and directory options"),
    {"rompath", "rp", OPTION_TYPE_STRING, &path_options.rompath, "roms", 0, 0,
     rompath_option_set, "path to romsets", 0},
    {"samplepath", "sp", OPTION_TYPE_STRING, &path_options.samplepath, "samples", 0, 0,
     samplepath_option_set, "path to samplesets", 0},
    {"cfg_directory", nullptr, OPTION_TYPE_STRING, &path_options.cfg_directory, "cfg", 0, 0,
     directory_option_set, "directory to save configurations", 0},
    {"nvram_directory", nullptr, OPTION_TYPE_STRING, &path_options.nvram_directory, "nvram", 0,
     0, directory_option_set, "directory to save nvram contents", 0},
    {"memcard_directory", nullptr, OPTION_TYPE_STRING, &path_options.memcard_directory,
     "memcard", 0, 0, directory_option_set, "directory to save memory card contents", 0},
    {"input_directory", nullptr, OPTION_TYPE_STRING, &path_options.input_directory, "inp", 0, 0,
     directory_option_set, "directory to save input device logs", 0},
    {"hiscore_directory", nullptr, OPTION_TYPE_STRING, &path_options.hiscore_directory, "hi", 0,
     0, directory_option_set, "directory to save hiscores", 0},
    {"state_directory", nullptr, OPTION_TYPE_STRING, &path_options.state_directory, "sta", 0, 0,
     directory_option_set, "directory to save states", 0},
    {"artwork_directory", nullptr, OPTION_TYPE_STRING, &path_options.artwork_directory,
     "artwork", 0, 0, directory_option_set, "directory for Artwork (Overlays etc.)", 0},
    {"snapshot_directory", nullptr, OPTION_TYPE_STRING, &path_options.snapshot_directory, "snap",
     0, 0, directory_option_set, "directory for screenshots (.png format)", 0},
    {"diff_directory", nullptr, OPTION_TYPE_STRING, &path_options.diff_directory, "diff", 0, 0,
     directory_option_set, "directory for hard drive image difference files", 0},
    {"cheat_file", nullptr, OPTION_TYPE_STRING, &path_options.cheat_file, "cheat.dat", 0, 0,
     nullptr, "cheat filename", 0},
    {"history_file", nullptr, OPTION_TYPE_STRING, &path_options.history_file, "history.dat", 0, 0,
     nullptr, nullptr, 0},
    {"zylainfo_file", nullptr, OPTION_TYPE_STRING, &path_options.zylainfo_file, "zylainfo.dat", 0,
     0, nullptr, nullptr, 0},
    OPTION_END};

OptionDef config_root_opts[] = {
    OPTION_LINK(frontend_opts),
    OPTION_LINK(config_path_opts),
    OPTION_LINK(hostopts_video),
    OPTION_LINK(hostopts_sound),
    OPTION_LINK(hostopts_input),

    OPTION_TITLE("Zyla CORE video options"),
    {"bpp", nullptr, OPTION_TYPE_INT, &core_options.color_depth_option, "0", 0, 0,
     bpp_option_set,
     "specify the colordepth the core should render in bits per pixel (bpp), one of: auto(0), "
     "8, 16, 32",
     0},
    OPTION_BOOL("norotate", nullptr, &core_options.norotate, "0", "do not apply rotation"),
    OPTION_BOOL("ror", nullptr, &core_options.ror, "0", "rotate screen clockwise"),
    OPTION_BOOL("rol", nullptr, &core_options.rol, "0", "rotate screen anti-clockwise"),
    OPTION_BOOL("flipx", nullptr, &core_options.flipx, "0", "flip screen upside-down"),
    OPTION_BOOL("flipy", nullptr, &core_options.flipy, "0", "flip screen left-right"),
    {"debug_resolution", "dr", OPTION_TYPE_STRING, &debug_resolution_text, "auto", 0, 0,
     debug_resolution_option_set, "set resolution for debugger window", 0},
    {"gamma", nullptr, OPTION_TYPE_FLOAT, &gamma_value, "1.0", 0.5f, 2.0f, nullptr,
     "gamma correction", 0},

    OPTION_TITLE("Zyla CORE vector game options"),
    OPTION_BOOL("antialias", "aa", &core_options.antialias, "1", "draw antialiased vectors"),
    OPTION_BOOL("translucency", "tl", &core_options.translucency, "1", "draw translucent vectors"),
    {"beam", nullptr, OPTION_TYPE_FLOAT, &beam_option, "1.0", 1.0f, 16.0f, beam_option_set,
     "set beam width in vector games", 0},
    {"flicker", nullptr, OPTION_TYPE_FLOAT, &flicker_option, "0.0", 0.0f, 100.0f,
     flicker_option_set, "set flickering in vector games", 0},

    OPTION_TITLE("Zyla CORE sound options"),
    {"samplerate", "sr", OPTION_TYPE_INT, &core_options.samplerate, "44100", 5000.0f, 50000.0f,
     nullptr, "set samplerate", 0},
    OPTION_BOOL("samples", nullptr, &core_options.use_samples, "1", "use samples"),
    OPTION_BOOL("resamplefilter", nullptr, &core_options.resample_filter, "1",
         "resample if samplerate does not match"),
    OPTION_BOOL("sound", nullptr, &sound_enabled, "1", "enable/disable sound and sound CPUs"),
    {"volume", "vol", OPTION_TYPE_INT, &volume_attenuation, "0", -32.0f, 0.0f, nullptr,
     "volume (range [-32,0])", 0},

    OPTION_TITLE("Zyla CORE misc options"),
    OPTION_BOOL("artwork", "art", &core_options.use_artwork, "1", "use additional game artwork"),
    OPTION_BOOL("cheat", "c", &core_options.cheat_enabled, "0", "enable/disable cheat subsystem"),
    OPTION_BOOL("debug", "d", &core_options.debug_enabled, "0",
         "enable/disable debugger (only if available)"),
    {"playback", "pb", OPTION_TYPE_STRING, &playback_name, nullptr, 0, 0, nullptr,
     "playback an input file", 0},
    {"record", "rec", OPTION_TYPE_STRING, &record_name, nullptr, 0, 0, nullptr,
     "record an input file", 0},
    {"log", nullptr, OPTION_TYPE_BOOL, &log_enabled, "0", 0, 0, log_option_set,
     "generate error.log", 0},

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
    for (OptionDef *e = table; e->type; e++) {
        e->priority = 0;
        switch (e->type) {
        case OPTION_TYPE_LINK:
            config_reset_table((OptionDef *)e->dest);
            break;
        case OPTION_TYPE_STRING: {
            char **text = (char **)e->dest;
            if (*text)
                guarded_free(*text);
            *text = nullptr;
            break;
        }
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

void config_reset()
{
    config_reset_table(config_root_opts);
    errorlog_close();
    memset(&core_options, 0, sizeof(core_options));
}
