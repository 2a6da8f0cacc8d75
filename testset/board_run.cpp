// One in-process run of the board test set (see board_run.h).
#include "board_run.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "base/reset.h"
#include "common.h"
#include "core_hooks.h"
#include "graphics/palette.h"
#include "host/modules.h"
#include "host/startup.h"
#include "input.h"
#include "platform/plat_input.h"
#include "sndchips/mixer.h"
#include "timer.h"
#include "zyla.h"

#ifndef ZYLA_TESTSET_ROMPATH
#define ZYLA_TESTSET_ROMPATH ""
#endif

namespace {

// State shared by the replaced services, which are plain functions and can carry none themselves.
// opt and out point at objects of the board_run call in progress and mean nothing after it
// returns.
struct RunState {
    const BoardRunOptions *opt;
    BoardRun *out;
    size_t next_key;
    int phase_polls;          // polls spent in the current press or release
    bool pressed;
    int gap_left;
    // The services as they were before the run: the replacements call through to them, and they
    // are put back at the end.
    CoreServices real;
} rs;

void key_set(uint32_t code, int down) { plat_input_press(code, down); }

// One keyboard poll has passed: move the queue on.
void key_poll()
{
    const std::vector<uint32_t> &keys = rs.opt->keys;
    if (rs.next_key >= keys.size())
        return;
    if (rs.gap_left > 0) {
        rs.gap_left--;
        return;
    }
    // Each press and each release lasts two polls, so a key takes four: with nothing down, poll 2
    // presses it and poll 4 releases it and moves to the next.
    if (++rs.phase_polls < 2)
        return;
    rs.phase_polls = 0;
    if (rs.pressed) {
        key_set(keys[rs.next_key], 0);
        rs.pressed = false;
        rs.next_key++;
        // The pause comes once, after the last start-up key is released, and delays the keys
        // queued behind it by key_gap polls.
        if (rs.next_key == rs.opt->start_keys)
            rs.gap_left = rs.opt->key_gap;
    } else {
        key_set(keys[rs.next_key], 1);
        rs.pressed = true;
    }
}

int readroms_queued()
{
    // The first key is down while the warnings prompt waits.
    if (!rs.pressed && rs.next_key < rs.opt->keys.size()) {
        key_set(rs.opt->keys[rs.next_key], 1);
        rs.pressed = true;
        // Restarts the count so that the key stays down for two full polls after loading.
        rs.phase_polls = 0;
    }
    return rs.real.readroms();
}

void show_frame_polled()
{
    // Shown frames are the clock of the key queue: one poll for each.
    rs.real.vh_show_frame();
    key_poll();
}

std::vector<uint32_t> grab_screen()
{
    std::vector<uint32_t> rgb;
    Bitmap *b = Machine->scrbitmap;
    const ClipRect &a = Machine->absolute_visible_area;
    // Both limits are inclusive. Pixels go row by row, each looked up in the palette and packed as
    // red, green, blue: 0x12, 0x34, 0x56 becomes 0x123456.
    for (int y = a.min_y; y <= a.max_y; y++)
        for (int x = a.min_x; x <= a.max_x; x++) {
            UINT8 r, g, bl;
            palette_get_color(b->read(b, x, y), &r, &g, &bl);
            rgb.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | bl);
        }
    return rgb;
}

void draw_frame_kept()
{
    rs.real.vh_draw_frame();
    BoardRun &o = *rs.out;
    o.width = Machine->absolute_visible_area.max_x - Machine->absolute_visible_area.min_x + 1;
    o.height = Machine->absolute_visible_area.max_y - Machine->absolute_visible_area.min_y + 1;
    if (rs.opt->keep_output)
        o.frame = grab_screen();
    if (rs.opt->keep_frames)
        o.frames.push_back(o.frame);
    // Marks where the audio stands at this frame, counted in single values, so a stereo sample
    // counts as two.
    if (rs.opt->keep_output)
        o.audio_marks.push_back(o.audio.size());
    o.frames_drawn++;
    o.emulated_seconds = timer_now();
    // Called last, so the callback sees the record with this frame already counted.
    if (rs.opt->on_frame)
        rs.opt->on_frame(o.frames_drawn, o);
}

void sound_update_kept()
{
    // Read before the real update, so that it is the count for the frame about to be mixed.
    int n = mixer_samples_this_frame();
    rs.real.sound_chips_update();
    BoardRun &o = *rs.out;
    o.sample_rate = Machine->sample_rate;
    o.channels = Machine->drv && (Machine->drv->sound_flags & SOUND_SUPPORTS_STEREO) ? 2 : 1;
    const INT16 *s = mixer_last_output();
    if (rs.opt->keep_output)
        o.audio.insert(o.audio.end(), s, s + (size_t)n * (size_t)o.channels);
}

} // namespace

std::string board_rompath()
{
    const char *env = getenv("ZYLA_TESTSET_ROMPATH");
    return env && *env ? env : ZYLA_TESTSET_ROMPATH;
}

std::vector<uint32_t> board_start_keys() { return {KEYCODE_X, KEYCODE_O, KEYCODE_K, KEYCODE_X}; }

BoardRunOptions board_unthrottled(int frames)
{
    BoardRunOptions o;
    o.rompath = board_rompath();
    o.frames_to_run = frames;
    o.args = {"-nothrottle", "-noautoframeskip", "-frameskip", "0"};
    o.keys = board_start_keys();
    // Keys a caller appends later fall after start_keys, and so after the pause.
    o.start_keys = o.keys.size();
    return o;
}

// The folder of the run under way, removed when the run returns, or at
// exit should the run end the process (a start-up failure exits).
static std::string run_dir;

static void remove_run_dir()
{
    if (run_dir.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(run_dir, ec);
    // Emptying the name makes a second call, such as the one at exit, do nothing.
    run_dir.clear();
}

BoardRun board_run(const BoardRunOptions &options)
{
    BoardRun out;
    // A static initialiser runs once per process, so repeated runs register the clean-up a single
    // time.
    static const bool registered = atexit(remove_run_dir) == 0;
    (void)registered;
    std::error_code ec;
    std::filesystem::path old_cwd = std::filesystem::current_path(ec);
    char dir[] = "/tmp/zyla_board_XXXXXX";
    if (!mkdtemp(dir))
        return out;
    run_dir = dir;
    if (chdir(dir) != 0) {
        remove_run_dir();
        return out;
    }
    // a run after another in the same process starts from a clean machine
    reset_all_modules();
    rs = RunState{};
    rs.opt = &options;
    rs.out = &out;
    // The copy must be taken before the replacements go in; otherwise each of them would call
    // itself without end.
    rs.real = core_services;
    core_services.readroms = readroms_queued;
    core_services.vh_show_frame = show_frame_polled;
    core_services.vh_draw_frame = draw_frame_kept;
    core_services.sound_chips_update = sound_update_kept;

    std::vector<std::string> args = {"zyla", "gradius2", "-rompath", options.rompath,
                                     "-frames_to_run", std::to_string(options.frames_to_run)};
    args.insert(args.end(), options.args.begin(), options.args.end());
    // The pointers lead into the strings of args, so args must not change from here until the
    // options are parsed.
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    modules_register();
    if (options.games)
        driver_set_games(options.games);
    startup_set_game_list(options.games ? options.games : GameList);
    int index = startup_options((int)args.size(), argv.data());
    // A negative index means no game was chosen; the run is skipped and status keeps its initial
    // value.
    if (index >= 0)
        out.status = emulate_game(index);
    startup_files_close();
    core_services = rs.real;
    plat_input_release_all();
    // The process leaves the temporary folder before that folder is deleted.
    if (!old_cwd.empty())
        std::filesystem::current_path(old_cwd, ec);
    remove_run_dir();
    return out;
}
