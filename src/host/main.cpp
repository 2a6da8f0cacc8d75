// Program entry: options and ini files, then one run of the chosen game.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/errorlog.h"
#include "host/crash.h"
#include "host/fileio.h"
#include "host/modules.h"
#include "host/startup.h"
#include "host/window.h"
#include "platform/plat_quit.h"
#include "platform/plat_stdio.h"
#include "platform/plat_display.h"
#include "platform/plat_input.h"
#include "zyla.h"

int main(int argc, char **argv)
{
    // Before anything opens a file: a file given the number of a closed
    // standard stream would receive the console's text.
    if (plat_stdio_fill_closed() != 0) {
        fprintf(stderr, "cannot put /dev/null on a closed standard stream: %s\n", strerror(errno));
        return 1;
    }
    // A reader gone from standard output does not end the program.
    plat_stdout_install();
    plat_quit_ignore_size_limit();
    startup_map_file_name(argc > 0 ? argv[0] : nullptr);
    crash_install();
    // The drivers' games and the UI's message hook; naming the game list
    // here also links the drivers out of the core library.
    modules_register();
    // A run may change the keyboard LEDs; they are given back at the end.
    int leds = keyboard_leds_get();
    int game_index = startup_options(argc, argv);
    int status = 0, ended_by = 0;
    if (game_index >= 0) {
        // Without a window the terminal (or what is piped in) is the keyboard.
        if (plat_display() == &plat_display_headless) {
            // A display named but not reached: the user expected a window.
            if (const char *name = plat_display_unreached())
                fprintf(stderr, "no display%s%s: running without a window\n", *name ? " at " : "",
                        name);
            plat_input_terminal_use(1);
        }
        // The console's text must not stop the emulation: from here on it
        // never waits for its reader.
        plat_stdout_never_wait(1);
        // This platform has no timer period to raise around the run.
        // Ctrl-C, SIGTERM and SIGHUP end the run in order, like the exit key.
        plat_quit_on_abandon(fileio_abandon_writes);
        plat_quit_signals_install();
        status = emulate_game(game_index);
        ended_by = plat_quit_requested();
        plat_quit_signals_remove();
    }
    keyboard_leds_set(leds);
    message_pump();

    startup_files_close();
    // Settings, scores, a state or the log that could not be written: said
    // on the console already, and told by the status too.
    if (status == 0 && (fileio_write_failures() || errorlog_write_failed()))
        status = 1;
    // A run ended by a signal, in order, tells a script so: 128 + signal.
    if (status == 0 && ended_by)
        status = 128 + ended_by;
    return status;
}
