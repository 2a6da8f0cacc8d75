// Runs the real start-up over a small game list of its own and prints what
// it chose instead of running the game.
#include <cstdio>
#include <cstdlib>

#include "driver.h"
#include "host/config.h"
#include "host/crash.h"
#include "base/errorlog.h"
#include "host/fileio.h"
#include "host/hostopts.h"
#include "host/startup.h"

// Lets the real option handling choose a game and settings, then prints the result as plain text
// that a test can compare. Environment variables steer what options cannot: HARNESS_GAMES picks
// one of two lists, and HARNESS_CRASH ends the run in a deliberate crash. The crash handler goes
// in first, then the list is set, and only then are the options read, since the returned index
// belongs to that list.
static void raster_game(MachineDescription *desc)
{
    desc->screen_w = 320;
    desc->screen_h = 256;
}

static void vector_game(MachineDescription *desc)
{
    desc->video_flags = VIDEO_IS_VECTOR;
}

// Fills the fields that all these games share, so an entry states only its names, parent and
// builder.
#define GAME(var, source, parent, name, description, builder) \
    static const GameRecord var = {source, parent, name, description, "1988", "Konami", \
                                   builder, nullptr, nullptr, nullptr, 0}

static const GameRecord root = {"src/driver", nullptr, "", "", "", "", nullptr, nullptr,
                                nullptr, nullptr, GAMEFLAG_NOT_A_GAME};
GAME(vulcan, "src/drivers/twin16", &root, "vulcan", "Vulcan Venture", raster_game);
GAME(gradius2, "src/drivers/twin16", &vulcan, "gradius2",
     "Gradius II - GOFER no Yabou (Japan New Ver.)", raster_game);
GAME(grdius2a, "src/drivers/twin16", &vulcan, "grdius2a",
     "Gradius II - GOFER no Yabou (Japan Old Ver.)", raster_game);
GAME(devilw, "src/drivers/twin16", &root, "devilw", "Devil World", raster_game);
GAME(majuu, "src/drivers/twin16", &devilw, "majuu", "Majuu no Ohkoku", raster_game);
GAME(darkadv, "src/drivers/twin16", &devilw, "darkadv", "Dark Adventure", raster_game);
GAME(cuebrick, "src/drivers/twin16", &root, "cuebrick", "Cue Brick (World version D)",
     raster_game);
GAME(fround, "src/drivers/twin16", &root, "fround", "The Final Round (version M)",
     raster_game);
GAME(froundl, "src/drivers/twin16", &fround, "froundl", "The Final Round (version L)",
     raster_game);
GAME(hpuncher, "src/drivers/twin16", &fround, "hpuncher", "Hard Puncher (Japan)", raster_game);
GAME(grdius2b, "src/drivers/twin16", &vulcan, "grdius2b", "Gradius II - GOFER no Yabou (Japan Mid Ver.)",
     raster_game);
GAME(vecgame, "src/drivers/vecdrv.c", &root, "vecgame", "A Vector Game", vector_game);

static const GameRecord *const games[] = {&vulcan,   &gradius2, &grdius2a, &devilw, &majuu,
                                          &darkadv,  &cuebrick, &fround,   &froundl,
                                          &hpuncher, &grdius2b, &vecgame,  nullptr};
// Both games are clones of vulcan, which is not in this list. Indexes differ between the lists
// too: gradius2 is 0 here and 1 in the full one.
static const GameRecord *const two_games[] = {&gradius2, &grdius2a, nullptr};

// A write to address 0, past the sanitizers' own checks, two calls deep so
// that the stack crawl has frames to find.
extern "C" __attribute__((noinline, no_sanitize_undefined)) int crash_here(int n)
{
    // The pointer itself is volatile as well as its target, so the compiler must load it and do
    // the write, and cannot reason from the null value.
    volatile int *volatile nowhere = nullptr;
    *nowhere = n;
    return n;
}

// The multiplication after the call keeps it from being a tail call, which would drop this frame
// from the stack.
extern "C" __attribute__((noinline)) int crash_middle(int n)
{
    return crash_here(n + 1) * 3;
}

// C linkage leaves the function names unmangled in the symbol table. An argument of 1 reaches
// crash_here as 3.
extern "C" __attribute__((noinline)) int crash_outer(int n)
{
    return crash_middle(n + 1) * 5;
}

int main(int argc, char **argv)
{
    startup_map_file_name(argc > 0 ? argv[0] : nullptr);
    crash_install();
    // HARNESS_GAMES=2 offers only the two games of the real list.
    const char *which = getenv("HARNESS_GAMES");
    // Only the first character counts, so "2" and "25" both choose the short list.
    startup_set_game_list(which && which[0] == '2' ? two_games : games);

    int index = startup_options(argc, argv);
    // Must repeat the choice made above, or the index would name a game of the other list.
    const GameRecord *const *list = which && which[0] == '2' ? two_games : games;
    printf("game=%s index=%d dir=%s samplerate=%d debug=%dx%d gamma=%g frameskip=%d\n",
           index >= 0 ? list[index]->name : "-", index, game_directory ? game_directory : "-",
           core_options.samplerate, core_options.debug_width, core_options.debug_height,
           (double)gamma_value, video_options.frameskip);
    printf("playback=%d record=%d\n", core_options.playback_file != nullptr,
           core_options.record_file != nullptr);
    // A null path is printed as "(current)", since passing it to %s would be undefined.
    const char *const *paths;
    const char *extension;
    int count = filetype_paths(FT_ROM, &paths, &extension);
    printf("rom directories:");
    for (int i = 0; i < count; i++)
        printf(" %s", paths[i] ? paths[i] : "(current)");
    printf("\n");
    // The variable only has to exist, whatever its value. The log line is written before the crash
    // so that the log shows how far the run got.
    if (getenv("HARNESS_CRASH")) {
        errorlog_printf("about to crash\n");
        printf("%d\n", crash_outer(1));
    }
    startup_files_close();
    return 0;
}
