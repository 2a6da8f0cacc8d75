#include "host/startup.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "driver.h"
#include "host/config.h"
#include "base/errorlog.h"
#include "host/fileio.h"
#include "host/frontend.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "host/hostinput.h"
#include "host/window.h"
#include "platform/plat.h"
#include "platform/plat_display.h"
#include "platform/plat_input.h"
#include "platform/plat_stdio.h"

enum { INPUT_LOG_HEADER_SIZE = 32, APPROXIMATE_MATCHES = 10 };

rc_struct *startup_rc;
const char *game_name_arg;
char *game_directory;
char map_file_name[MAP_FILE_NAME_SIZE];

namespace {

struct StartupState {
    bool gamename_taken = false;   // a game name came on the command line
    // A test program's own list, or NULL for the games offered. The program
    // sets it once for all its runs, so a reset keeps it.
    const GameRecord *const *own_games = nullptr;
};
StartupState startup;

}  // namespace

void startup_set_game_list(const GameRecord *const *list) { startup.own_games = list; }

static const GameRecord *const *startup_games()
{
    return startup.own_games ? startup.own_games : driver_games();
}

void startup_reset()
{
    startup_rc = nullptr;   // the process never frees its parser state
    game_name_arg = nullptr;
    guarded_free(game_directory);
    game_directory = nullptr;
    const GameRecord *const *own_games = startup.own_games;
    startup = {};
    startup.own_games = own_games;
}
MODULE_RESET(startup_reset);

void startup_map_file_name(const char *argv0)
{
    map_file_name[0] = 0;
    if (!argv0)
        return;
    // A bare name was found along PATH: take the program's real path.
    char self[MAP_FILE_NAME_SIZE];
    const char *path = argv0;
    if (!strchr(argv0, '/')) {
        ssize_t len = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (len > 0) {
            self[len] = 0;
            path = self;
        }
    }
    // The extension starts at the first '.' of the file name; a '.' in a
    // directory name or leading the file name does not count.
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const char *dot = *base ? strchr(base + 1, '.') : nullptr;
    int keep = dot ? (int)(dot - path) : (int)strlen(path);
    if (snprintf(map_file_name, sizeof(map_file_name), "%.*s.map", keep, path) >=
        (int)sizeof(map_file_name))
        map_file_name[0] = 0;
}

// "<base>.ini" in a new block.
static char *startup_ini_name(const char *base)
{
    size_t size = strlen(base) + sizeof(".ini");
    char *name = (char *)guarded_malloc(size);
    if (name)
        snprintf(name, size, "%s.ini", base);
    return name;
}

int ini_file_parse(const char *filename, const GameRecord *game)
{
    if (!readconfig_enabled)
        return 0;

    char *owned = nullptr;
    if (game) {
        const GameRecord *parent = game->parent;
        if (parent && parent->name && parent->name[0]) {
            int result = ini_file_parse(nullptr, parent);
            if (result)
                return result;
        }
        owned = startup_ini_name(game->name);
        if (!owned)
            return 1;
        filename = owned;
    }

    if (verbose_enabled)
        fprintf(stderr, "trying to parse %s\n", filename);
    int result = 0;
    FILE *f = rc_open_ini(filename);
    if (f) {
        if (rc_read_ini(startup_rc, f, filename, 1, 1)) {
            if (verbose_enabled)
                fprintf(stderr, "problem parsing %s\n", filename);
            result = 1;
        }
        fclose(f);
    }
    guarded_free(owned);
    return result;
}

int gamename_arg_set(char *arg)
{
    if (startup.gamename_taken) {
        fprintf(stderr, "error: duplicate gamename: %s\n", arg);
        return -1;
    }
    guarded_free(game_directory);
    game_directory = osd_dirname(arg);
    if (game_directory && !game_directory[0]) {
        guarded_free(game_directory);
        game_directory = nullptr;
    }
    fileio_set_game_directory(game_directory);

    game_name_arg = arg;
    if (!arg[0]) {
        fprintf(stderr, "error: no gamename given in %s\n", arg);
        return -1;
    }
    startup.gamename_taken = true;
    return 0;
}

static bool fuzzy_same(char a, char b)
{
    return tolower((unsigned char)a) == tolower((unsigned char)b);
}

int fuzzy_distance(const char *typed, const char *candidate)
{
    int count = 0;
    bool matched = true;   // a failing first step counts
    for (; *candidate && *typed; candidate++) {
        if (fuzzy_same(*typed, *candidate)) {
            typed++;
            matched = true;
        } else {
            if (matched)
                count++;
            matched = false;
        }
    }
    return count + (int)strlen(typed);
}

void show_approximate_matches()
{
    struct Match {
        int distance;
        int index;
    } slot[APPROXIMATE_MATCHES];
    for (Match &m : slot)
        m = {9999, -1};

    const char *typed = game_name_arg ? game_name_arg : "";
    for (int i = 0; startup_games()[i]; i++) {
        const GameRecord *game = startup_games()[i];
        int d = fuzzy_distance(typed, game->description ? game->description : "");
        int ds = fuzzy_distance(typed, game->name);
        if (ds < d)
            d = ds;
        if (d >= slot[0].distance)
            continue;
        // Slot 0 holds the worst; the new entry moves toward the best.
        slot[0] = {d, i};
        for (int j = 0; j < APPROXIMATE_MATCHES - 1 && d < slot[j + 1].distance; j++) {
            Match t = slot[j];
            slot[j] = slot[j + 1];
            slot[j + 1] = t;
        }
    }
    for (int j = APPROXIMATE_MATCHES - 1; j >= 0; j--) {
        if (slot[j].index < 0)
            continue;
        const GameRecord *game = startup_games()[slot[j].index];
        fprintf(stderr, "%-10s%s\n", game->name, game->description ? game->description : "");
    }
}

void startup_files_close()
{
    errorlog_close();
    OsdFile **files[] = {&core_options.playback_file, &core_options.record_file,
                         &core_options.language_file};
    for (OsdFile **file : files) {
        if (*file)
            osd_file_close(*file);
        *file = nullptr;
    }
}

// The program's name: no directory and no extension; NULL when there is
// none.
static char *startup_program_name(const char *argv0)
{
    if (!argv0)
        return nullptr;
    char *name = osd_newname(osd_basename(argv0));
    if (name && !name[0]) {
        guarded_free(name);
        name = nullptr;
    }
    return name;
}

// Ends a served command once its output is written out, however slowly
// its reader takes it; output that could not be written whole (a full
// disk, not a reader gone) fails the command.
[[noreturn]] static void startup_command_end(int status)
{
    if (plat_stdout_flush() != 0 && status == 0)
        status = 1;
    exit(status);
}

static void startup_configuration_commands(const char *program, const char *ini_name)
{
    if (createconfig_requested) {
        if (rc_save_ini(startup_rc, ini_name, 0)) {
            fprintf(stderr, "error: cannot write %s: %s\n", ini_name, strerror(errno));
            exit(1);
        }
        startup_command_end(0);
    }
    if (showconfig_requested) {
        size_t size = (size_t)snprintf(nullptr, 0, " %s running parameters", program) + 1;
        char *title = (char *)guarded_malloc(size);
        if (title)
            snprintf(title, size, " %s running parameters", program);
        rc_write_ini(startup_rc, stdout, title);
        startup_command_end(0);
    }
    if (showusage_requested) {
        printf("Usage: %s [game] [options]\nOptions:\n", program);
        rc_help(startup_rc, stdout);
        startup_command_end(0);
    }
}

// Waits for Return (or the keypad's Enter), which passes the playback
// prompt, read through the terminal keyboard: it takes the bytes as they
// come, so the other keys typed or piped before or after it stay for the
// game (stdio would read them ahead and keep them). An input that has
// ended passes the prompt.
static void startup_playback_wait()
{
    fflush(stdout);
    const int was = plat_input_terminal_in_use();
    while (plat_input_terminal_take_enter() == 0)
        plat_sleep_ms(10);
    // With a window the terminal is a keyboard only while a prompt waits.
    if (!was && plat_display() != &plat_display_headless)
        plat_input_terminal_use(0);
}

// Opens the playback file; a header naming a game of the list chooses it.
// Returns that game's index, or -1.
static int startup_open_playback()
{
    OsdFile *file = osd_fopen(playback_name, nullptr, FT_INPUT_LOG, 0);
    if (!file) {
        // the file tried, as the name became a path, and why
        char tried[1024];
        int error = fileio_open_failure(tried, sizeof tried);
        if (error)
            fprintf(stderr, "failed to open %s for playback: %s\n", tried, strerror(error));
        else
            fprintf(stderr, "failed to open %s for playback\n", playback_name);
        exit(1);
    }
    core_options.playback_file = file;

    char header[INPUT_LOG_HEADER_SIZE + 1] = {};
    osd_file_read(file, header, INPUT_LOG_HEADER_SIZE);
    if (!isalnum((unsigned char)header[0])) {
        osd_file_seek(file, 0, 0);
        return -1;
    }
    for (int i = 0; startup_games()[i]; i++) {
        const GameRecord *game = startup_games()[i];
        if (!strcmp(header, game->name)) {
            game_name_arg = game->name;
            // a reader that takes nothing must not hold the prompt
            plat_stdout_never_wait(1);
            printf("Playing back previously recorded game %s (%s) [press return]\n", game->name,
                   game->description);
            startup_playback_wait();
            plat_stdout_never_wait(0);
            return i;
        }
    }
    // Made for a game not in the list: its inputs would drive this one.
    char shown[INPUT_LOG_HEADER_SIZE * 4 + 1];
    int at = 0;
    for (int i = 0; i < INPUT_LOG_HEADER_SIZE && header[i]; i++) {
        unsigned char c = (unsigned char)header[i];
        at += snprintf(shown + at, sizeof shown - (size_t)at, isprint(c) ? "%c" : "\\x%02x", c);
    }
    fprintf(stderr, "%s is a recording of \"%s\", a game not supported here: not played back\n",
            playback_name, shown);
    exit(1);
}

static void startup_open_record(const GameRecord *game)
{
    OsdFile *file = osd_fopen(record_name, nullptr, FT_INPUT_LOG, 1);
    if (!file) {
        char tried[1024];
        if (fileio_open_failure(tried, sizeof tried) == EWOULDBLOCK)
            fprintf(stderr, "failed to open %s for recording: another run is recording to it\n",
                    tried);
        else
            fprintf(stderr, "failed to open %s for recording\n", record_name);
        exit(1);
    }
    core_options.record_file = file;
    // The short name, NUL-padded (cut at 32 characters).
    char header[INPUT_LOG_HEADER_SIZE] = {};
    size_t len = strlen(game->name);
    memcpy(header, game->name, len < sizeof(header) ? len : sizeof(header));
    osd_file_write(file, header, sizeof(header));
}

// Reads the ini file named after the driver's source file.
static int startup_driver_ini(const GameRecord *game)
{
    if (!game->source_path)
        return 0;
    char *driver = osd_newname(osd_basename(game->source_path));
    if (!driver)
        return 1;
    char *name = startup_ini_name(driver);
    guarded_free(driver);
    if (!name)
        return 1;
    int result = ini_file_parse(name, nullptr);
    guarded_free(name);
    return result;
}

int startup_options(int argc, char **argv)
{
    game_name_arg = nullptr;
    int game_index = -1;
    memset(&core_options, 0, sizeof(core_options));

    startup_rc = rc_new();
    if (!startup_rc) {
        fprintf(stderr, "error on rc creation\n");
        exit(1);
    }
    if (rc_register_option(startup_rc, config_root_opts)) {
        fprintf(stderr, "error on registering opts\n");
        exit(1);
    }
    if (rc_parse_commadline(startup_rc, argc, argv, 2, gamename_arg_set)) {
        fprintf(stderr, "error while parsing cmdline\n");
        exit(1);
    }

    char *program = startup_program_name(argc > 0 ? argv[0] : nullptr);
    char *ini_name = program ? startup_ini_name(program) : nullptr;
    if (!ini_name) {
        fprintf(stderr, "who am I? cannot determine the name I was called with\n");
        exit(1);
    }
    if (ini_file_parse(ini_name, nullptr))
        exit(1);
    startup_configuration_commands(program, ini_name);
    guarded_free(program);
    guarded_free(ini_name);

    if (playback_name)
        game_index = startup_open_playback();

    // A served front-end command ends the program with its status.
    int command_status = frontend_command(game_name_arg);
    if (command_status != FRONTEND_NO_COMMAND)
        startup_command_end(command_status);
    if (!game_name_arg)
        return -1;

    // roms/gradius2.zip names the game gradius2.
    char *name = osd_newname(osd_basename(game_name_arg));
    if (!name) {
        fprintf(stderr, "error: malloc failed for the game name\n");
        exit(1);
    }
    game_name_arg = name;

    if (game_index < 0) {
        for (int i = 0; startup_games()[i]; i++) {
            if (!strcasecmp(startup_games()[i]->name, name)) {
                game_index = i;
                break;
            }
        }
    }
    if (game_index < 0) {
        fprintf(stderr,
                "\n\"%s\" approximately matches the following\n"
                "supported games (best match first):\n\n",
                name);
        show_approximate_matches();
        exit(1);
    }

    const GameRecord *game = startup_games()[game_index];
    MachineDescription desc;
    machine_desc_build(game->machine_builder, &desc);
    if ((desc.video_flags & VIDEO_IS_VECTOR) && ini_file_parse("vector.ini", nullptr))
        exit(1);
    if (startup_driver_ini(game))
        exit(1);
    if (ini_file_parse(nullptr, game))
        exit(1);

    if (record_name)
        startup_open_record(game);

    if (!core_options.debug_width)
        core_options.debug_width = 640;
    if (!core_options.debug_height)
        core_options.debug_height = 480;
    if (!sound_enabled)
        core_options.samplerate = 0;
    return game_index;
}

// The host layer of one run: the window first, then the input devices.
int osd_startup()
{
    if (int err = window_create())
        return err;
    return directinput_start();
}

void osd_shutdown()
{
    dinput_exit();
    keyboard_leds_set(0);
}
