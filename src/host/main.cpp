// Program entry: options and ini files, then one run of the chosen game.
#include "driver.h"
#include "host/crash.h"
#include "host/startup.h"
#include "zyla.h"

int main(int argc, char **argv)
{
    startup_map_file_name(argc > 0 ? argv[0] : nullptr);
    crash_install();
    // The keyboard LEDs and the timer period belong to the host layer; this
    // platform needs neither saved nor raised around the run.

    // The program offers the drivers' game list; naming it here also links
    // the drivers out of the core library.
    startup_set_game_list(GameList);
    int game_index = startup_options(argc, argv);
    int status = game_index < 0 ? 0 : emulate_game(game_index);

    startup_files_close();
    return status;
}
