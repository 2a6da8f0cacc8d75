// Fuzz target: the input settings files, the "default" file and the
// per-game file in every form they are read in, through the file layer;
// the ports are then computed and the settings written back.
#include <unistd.h>

#include "common.h"
#include "fuzz_ports.h"
#include "fuzz_support.h"
#include "input.h"
#include "settings.h"

static fuzz::GameMachine *game;

static void ports_start()
{
    Machine->input_ports = input_port_expand(fuzz::game_ports);
    Machine->input_ports_default = input_port_expand(fuzz::game_ports);
}

static void ports_stop()
{
    input_port_release(Machine->input_ports);
    input_port_release(Machine->input_ports_default);
    Machine->input_ports = Machine->input_ports_default = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("cfg", argc, argv);
    game = new fuzz::GameMachine("gradius2");
    fileio_set_option("cfg_directory", fuzz::scratch_dir().c_str());
    if (code_init() != 0)
        exit(1);
    if (fuzz::seed_dir()) {
        // the files a run writes: untouched settings, then changed ones
        ports_start();
        settings_load_game();
        settings_save_game();
        std::string defaults = fuzz::read_file("default.cfg");
        fuzz::write_seed("default.cfg", defaults.data(), defaults.size());
        std::string plain = fuzz::read_file("gradius2.cfg");
        fuzz::write_seed("game.cfg", plain.data(), plain.size());
        settings_load_game();
        Machine->input_ports[1].seq.code[0] = KEYCODE_F;
        Machine->input_ports[9].default_value = 0x03;
        coin_count[0] = 12;
        settings_save_game();
        std::string changed = fuzz::read_file("gradius2.cfg");
        fuzz::write_seed("game-changed.cfg", changed.data(), changed.size());
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The input is both files: its signature picks the one that reads it.
    fuzz::write_file("default.cfg", data, size);
    fuzz::write_file("gradius2.cfg", data, size);
    input_port_default_table_reset();
    ports_start();
    settings_load_game();
    for (int frame = 0; frame < 4; frame++) {
        input_port_frame_update();
        for (int port = 0; port < 4; port++)
            input_port_current(port);
        input_port_vblank_restore();
    }
    settings_save_game();
    ports_stop();
    // a refused input was moved aside: the next one takes the same name
    unlink("default.cfg.bad");
    unlink("gradius2.cfg.bad");
    return 0;
}
