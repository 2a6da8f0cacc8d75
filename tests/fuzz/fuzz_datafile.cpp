// Fuzz target: the history and information files: tokens, the index of
// the games' entries built at first use, and each offered game's text
// collected (along its parents) into a small and a large buffer.
#include "fuzz_support.h"
#include "osd.h"
#include "ui/datafile.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("datafile", argc, argv);
    static char history[] = "history.dat", info[] = "zylainfo.dat";
    path_options.history_file = history;
    path_options.zylainfo_file = info;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The same text as both files; the second read uses the built indexes.
    fuzz::write_file("history.dat", data, size);
    fuzz::write_file("zylainfo.dat", data, size);
    datafile_reset();
    static char buffer[8192];
    const GameRecord *const *games = driver_games();
    for (int pass = 0; pass < 2; pass++)
        for (int i = 0; games[i]; i++) {
            datafile_collect_game_text(games[i], buffer, 64);
            datafile_collect_game_text(games[i], buffer, sizeof buffer);
        }
    datafile_reset();
    return 0;
}
