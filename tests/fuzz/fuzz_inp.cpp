// Fuzz target: an input recording played back: the header naming the game,
// then each frame's port values and the analog ports' reads, with the reset
// line following the played-back values.
#include <cstring>

#include "fuzz_ports.h"
#include "fuzz_support.h"
#include "input.h"

static fuzz::GameMachine *game;
static int resets;

static void pulse_reset() { resets++; }
static int scale_by_frame(int value) { return value; }
static const InputPortHooks hooks = {.pulse_reset = pulse_reset, .scale_by_frame = scale_by_frame};

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::start("inp", argc, argv);
    game = new fuzz::GameMachine("gradius2");
    fileio_set_option("input_directory", fuzz::scratch_dir().c_str());
    if (code_init() != 0)
        exit(1);
    input_port_set_hooks(&hooks);
    if (fuzz::seed_dir()) {
        // a recording of the game: its header, then frames of port values
        uint8_t rec[32 + 40 * 24] = {};
        memcpy(rec, "gradius2", 8);
        for (size_t i = 32; i < sizeof rec; i++)
            rec[i] = (uint8_t)(i * 7 % 251);
        fuzz::write_seed("gradius2.inp", rec, sizeof rec);
        fuzz::write_seed("headerless.inp", rec + 32, 200);
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::write_file("play.inp", data, size);
    OsdFile *file = osd_fopen("play", nullptr, FT_INPUT_LOG, 0);
    if (!file)
        return 0;
    // A header naming the game is skipped; anything else is frame data.
    char header[33] = {};
    osd_file_read(file, header, 32);
    if (strcmp(header, Machine->gamedrv->name) != 0)
        osd_file_seek(file, 0, 0);
    Machine->input_ports = input_port_expand(fuzz::game_ports);
    Machine->input_ports_default = input_port_expand(fuzz::game_ports);
    input_port_reset_state();
    input_port_analog_reset();
    playback_file = file;
    // every frame reads the ports; the recording's end leaves them as they were
    for (int frame = 0; frame < 512 && !osd_file_eof(file); frame++) {
        input_port_frame_update();
        for (int port = 0; port < 4; port++)
            input_port_current(port);
        input_port_vblank_restore();
    }
    playback_file = nullptr;
    osd_file_close(file);
    input_port_release(Machine->input_ports);
    input_port_release(Machine->input_ports_default);
    Machine->input_ports = Machine->input_ports_default = nullptr;
    return 0;
}
