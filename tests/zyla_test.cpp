// The game run: start-up and teardown in order, the start-up failures and
// their one line, colour depth and orientation, start-up screens, NVRAM;
// and the machine-description builder helpers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core_hooks.h"
#include "core_test_cpu.h"
#include "cpuexec.h"
#include "driver.h"
#include "host/config.h"
#include "host/fileio.h"
#include "input.h"
#include "platform/plat_input.h"
#include "romload.h"
#include "support/zyla_test.h"
#include "zyla.h"

using testcpu::LogCapture;
using testcpu::note;

namespace {

// What the tests' services answer; each test changes what it needs.
struct Answers {
    // The stubs return these values as they stand, and the value meaning success differs by
    // service: memory_init reports failure with 0, while the others here use 0 for the ordinary
    // case. SetUp therefore clears the struct and then sets memory_init to 1.
    int osd_startup, uisting_init, code_init, readroms, memory_init, vh_open, tilemap_start,
        sound_start, disclaimer, problems, settings_loaded;
    // The stub raises its counter before comparing, so the first call is number 1 and the value 0
    // left by SetUp makes no call fail.
    int port_expand_fails_at;  // 1 = first call, 2 = second
    int nvram_file;            // the NVRAM file can be opened
};
Answers answers;
// Counts calls over the whole test, not per run; only SetUp sets it back to 0.
int port_expand_calls;
OsdFile nvram_file;
// Backing bytes for the two input port lists the stub hands out. With port_expand_calls & 1 as the
// index, the first call gets block 1 and the second block 0, so the two pointers differ.
UINT8 port_block[2][16];

int start_video_result;

// The smallest machine the game run accepts here: one CPU, a 64 by 64 screen and one slice per
// frame. Builders with extra needs call this first and then change the description.
void test_builder(MachineDescription *desc)
{
    CpuSlot *slot = machine_desc_add_cpu(desc, "main", 1, 100000);
    slot->vblank_irq = [] {};
    slot->vblank_irqs_per_frame = 1;
    desc->refresh_rate_hz = 60.0f;
    desc->screen_w = 64;
    desc->screen_h = 64;
    desc->visible_rect = ClipRect{ 0, 63, 0, 63 };
    desc->slices_per_frame = 1;
    // The hook is a plain function pointer, so the lambda can capture nothing and takes its result
    // from a global.
    desc->start_video = [] {
        note("start_video");
        return start_video_result;
    };
    desc->stop_video = [] { note("stop_video"); };
}

void nvram_handler(OsdFile *file, int write)
{
    // Logs whether a file was given rather than its address, so the entry can be compared as fixed
    // text.
    note("nvram_io %s %d", file ? "file" : "NULL", write);
}

// Carries the flags to flags_builder, which as a plain function has no other way to receive a
// value from the test.
UINT32 builder_video_flags;
void flags_builder(MachineDescription *desc)
{
    test_builder(desc);
    desc->video_flags = builder_video_flags;
}

// The bytes are not a real port list. The input_port_expand stub ignores its argument, so what
// counts is that the pointer is not null, which makes the run ask for its two copies.
const InputPortDef *some_ports = reinterpret_cast<const InputPortDef *>(&port_block[0][0]);

GameRecord test_game;
// The list ends with a null pointer; index 0 is the game that run() starts.
const GameRecord *test_list[2] = { &test_game, nullptr };
// The rule the game run hands the file layer for high-score files.
int (*highscore_rule)();

// A generic lambda with auto... converts to a function pointer of whatever signature the field
// has. Both macros expect a CoreServices reference called s in scope, and #field makes the logged
// text equal to the field name.
#define NOTE_VOID(field) s.field = [](auto...) { note(#field); }
// The value expression is evaluated at each call, not when the stub is installed, so a test can
// change answers after SetUp and still be obeyed.
#define NOTE_INT(field, value) s.field = [](auto...) -> int { note(#field); return value; }

class ZylaGameTest : public ZylaTest {
protected:
    // The options are global and the run writes to them, so TearDown puts this copy back.
    CoreOptions saved_options;

    void SetUp() override
    {
        ZylaTest::SetUp();
        testcpu::install();
        saved_options = core_options;
        core_options = CoreOptions{};
        core_options.samplerate = 44100;
        answers = Answers{};
        answers.memory_init = 1;
        port_expand_calls = 0;
        start_video_result = 0;
        builder_video_flags = 0;

        test_game = GameRecord{};
        test_game.source_path = "tests/zyla_test";
        test_game.name = "testgame";
        test_game.description = "Test game";
        test_game.machine_builder = test_builder;
        test_game.game_init = [] { note("game_init"); };
        zyla_set_game_list(test_list);

        // Starts from the defaults, so a service that is not replaced below runs its real code.
        core_services = core_services_default;
        CoreServices &s = core_services;
        NOTE_INT(osd_startup, answers.osd_startup);
        NOTE_VOID(osd_shutdown);
        // Tracking is logged and also done for real, because the tests check
        // resource_tracking_level() after a run.
        s.begin_resource_tracking = [] {
            note("begin_tracking");
            begin_resource_tracking();
        };
        s.end_resource_tracking = [] {
            note("end_tracking");
            end_resource_tracking();
        };
        NOTE_INT(uisting_init, answers.uisting_init);
        NOTE_VOID(uisting_free);
        NOTE_INT(code_init, answers.code_init);
        NOTE_VOID(code_table_free);
        // The definitions are ignored; the call number alone decides between a null result and one
        // of the two blocks.
        s.input_port_expand = [](const InputPortDef *) -> InputPort * {
            note("input_port_expand");
            port_expand_calls++;
            if (port_expand_calls == answers.port_expand_fails_at)
                return nullptr;
            return reinterpret_cast<InputPort *>(port_block[port_expand_calls & 1]);
        };
        NOTE_VOID(input_port_release);
        NOTE_VOID(input_port_reset_state);
        NOTE_INT(readroms, answers.readroms);
        // Region 0 is logged even when empty, the others only if they hold memory, so freeing a
        // whole range of regions adds one fixed entry to the log. The entry is then zeroed, but no
        // memory is released.
        s.region_free = [](int region) {
            if (region == 0 || Machine->regions[region].base)
                note("region_free %d", region);
            Machine->regions[region] = MemoryRegion{};
        };
        NOTE_VOID(generic_video_clear_sizes);
        NOTE_VOID(hdimage_install_file_callbacks);
        NOTE_VOID(hdimage_close_all);
        NOTE_INT(settings_load_game, answers.settings_loaded);
        NOTE_VOID(settings_save_game);
        NOTE_INT(memory_init, answers.memory_init);
        NOTE_VOID(memory_shutdown);
        NOTE_VOID(state_save_clear_registry);
        // the registry is never cleared here: no after-load hooks either
        s.state_save_add_load_hook = nullptr;
        NOTE_VOID(alpha_tables_init);
        NOTE_INT(vh_open, answers.vh_open);
        NOTE_VOID(vh_close);
        NOTE_INT(tilemap_system_start, answers.tilemap_start);
        NOTE_VOID(tilemap_system_stop);
        // The cast fixes the lambda's return type as Bitmap *; a bare nullptr would give it a type
        // that does not convert to the field's function pointer.
        s.artwork_bitmap = [] {
            note("artwork_bitmap");
            return static_cast<Bitmap *>(nullptr);
        };
        NOTE_VOID(artwork_close);
        NOTE_INT(sound_chips_start, answers.sound_start);
        NOTE_VOID(sound_chips_stop);
        NOTE_INT(ui_disclaimer_screen, answers.disclaimer);
        NOTE_INT(ui_known_problems_screen, answers.problems);
        NOTE_VOID(ui_reset);
        NOTE_VOID(cheat_engine_start);
        NOTE_VOID(cheat_engine_stop);
        NOTE_VOID(sound_chips_update);
        NOTE_INT(ui_frame_update, 1);  // quit in the first frame
        NOTE_VOID(vh_show_frame);
        // Replaced but not logged, so context switches leave no entries from this service.
        s.memory_set_context = [](int) {};
        // Keeps the function the run passes in, so a test can check which rule was installed.
        s.fileio_set_highscores_allowed = [](int (*allowed)()) { highscore_rule = allowed; };
        highscore_rule = nullptr;
        // Every file type gets the same answer: the one shared handle or null, as
        // answers.nvram_file says. A null game name is logged as "-" since %s needs a string.
        s.osd_fopen = [](const char *game, const char *name, int type, int write) -> OsdFile * {
            note("fopen %s %s %d %d", game ? game : "-", name, type, write);
            return answers.nvram_file ? &nvram_file : nullptr;
        };
        s.osd_file_close = [](OsdFile *) { note("fclose"); };
        // Comes last so that nothing logged while setting up appears in a test's expected calls.
        testcpu::log().clear();
    }

    void TearDown() override
    {
        // A test that stopped early may leave tracking levels open; closing them here keeps the
        // next test's level count starting from 0.
        while (resource_tracking_level() > 0)
            end_resource_tracking();
        zyla_set_game_list(nullptr);
        core_options = saved_options;
        record_file = playback_file = nullptr;  // the input ports read these
        debug_enabled = 0;
        // The stubs read globals of this file, so the defaults go back before another test uses
        // the services.
        core_services = core_services_default;
        testcpu::uninstall();
    }

    // The recorded calls, without the per-frame steps of the run loop.
    static std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        for (const std::string &e : testcpu::log()) {
            // rfind with position 0 tests for a prefix. Entries such as "execute ..." are dropped,
            // while "exit core 0" matches no prefix here and stays.
            if (e.rfind("execute", 0) == 0 || e.rfind("op_base", 0) == 0 || e.rfind("set_context", 0) == 0 ||
                e.rfind("reset 0", 0) == 0 || e.rfind("init 0", 0) == 0)
                continue;
            out.push_back(e);
        }
        return out;
    }

    // Runs the game, returning its status and what it printed.
    static std::pair<int, std::string> run()
    {
        // Captures only what is printed during the run; the flush pushes out text still held in
        // the stdio buffer before the capture is read.
        testing::internal::CaptureStdout();
        int status = emulate_game(0);
        fflush(stdout);
        return { status, testing::internal::GetCapturedStdout() };
    }
};

TEST_F(ZylaGameTest, AGameStartsRunsAndStopsInOrder)
{
    // With a port list set, the run makes two copies, so two expand calls and two releases are
    // expected.
    test_game.input_port_defs = some_ports;
    auto [status, printed] = run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "");
    // The list is exact: an added, missing or moved service call fails the test. Three tracking
    // levels open, for the host, the machine and the run loop, and close in reverse, with
    // osd_shutdown between the last two ends.
    std::vector<std::string> expected = {
        "begin_tracking", "osd_startup", "begin_tracking",
        // machine initialisation
        "uisting_init", "code_init", "input_port_reset_state", "input_port_expand", "input_port_expand",
        "readroms",
        "generic_video_clear_sizes", "hdimage_install_file_callbacks", "settings_load_game", "memory_init",
        "game_init",
        // video and sound, start-up screens
        "vh_open", "tilemap_system_start", "start_video", "sound_chips_start", "artwork_bitmap",
        "ui_disclaimer_screen", "ui_known_problems_screen", "ui_reset",
        // one pass of the run loop, ended by the UI in the first frame
        "begin_tracking", "sound_chips_update", "ui_frame_update", "end_tracking",
        "settings_save_game",
        // teardown
        "sound_chips_stop", "stop_video", "artwork_close", "tilemap_system_stop", "vh_close",
        "memory_shutdown", "region_free 0", "hdimage_close_all", "exit core 0", "input_port_release",
        "input_port_release", "code_table_free", "uisting_free", "state_save_clear_registry",
        "end_tracking", "osd_shutdown", "end_tracking",
    };
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(resource_tracking_level(), 0);
    // After teardown the port pointer is null again, while gamedrv still names the game that ran.
    EXPECT_EQ(Machine->input_ports, nullptr);
    EXPECT_EQ(Machine->gamedrv, &test_game);
}

// One start-up step made to fail. answer selects the field of Answers to change, and value is what
// that service counts as failure. last_start_step is an entry that must appear in the log, and
// shutdown says whether memory_shutdown must appear too.
struct FailureCase {
    const char *name;
    int Answers::*answer;
    int value;
    const char *line;
    const char *last_start_step;
    bool shutdown;
};

class ZylaStartFailure : public ZylaGameTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(ZylaStartFailure, PrintsItsOneLineAndReturnsNonZero)
{
    const FailureCase &c = GetParam();
    // The member pointer lets one test body drive each row of the table.
    answers.*c.answer = c.value;
    auto [status, printed] = run();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, c.line);
    std::vector<std::string> got = calls();
    // Looks for the entry anywhere in the log, so a row may also name a teardown call: "vh_close"
    // in the tilemaps and audio rows shows that the opened video was closed again.
    EXPECT_NE(std::find(got.begin(), got.end(), c.last_start_step), got.end());
    bool shut = std::find(got.begin(), got.end(), "memory_shutdown") != got.end();
    EXPECT_EQ(shut, c.shutdown);
    // The outermost tracking level is the last thing closed, even if the host layer never started.
    EXPECT_EQ(got.back(), "end_tracking");
    bool host_stopped = std::find(got.begin(), got.end(), "osd_shutdown") != got.end();
    // osd_shutdown must be missing only in the row where osd_startup itself fails.
    EXPECT_EQ(host_stopped, c.answer != &Answers::osd_startup) << "the host layer stops once it started";
    EXPECT_EQ(resource_tracking_level(), 0);
}

// memory_shutdown is expected only once memory_init has succeeded, hence false up to the "memory"
// row and true from "video" on. Failure is -1 for code_init and 0 for memory_init. The last
// argument names each case after its row.
INSTANTIATE_TEST_SUITE_P(
    Steps, ZylaStartFailure,
    testing::Values(
        FailureCase{ "system", &Answers::osd_startup, 1, "Unable to initialize system\n", "osd_startup", false },
        FailureCase{ "texts", &Answers::uisting_init, 1, "Unable to initialize machine emulation\n",
                     "uisting_init", false },
        FailureCase{ "codes", &Answers::code_init, -1, "Unable to initialize machine emulation\n", "code_init",
                     false },
        FailureCase{ "roms", &Answers::readroms, 1, "Unable to initialize machine emulation\n", "readroms",
                     false },
        FailureCase{ "memory", &Answers::memory_init, 0, "Unable to initialize machine emulation\n",
                     "memory_init", false },
        FailureCase{ "video", &Answers::vh_open, 1, "Unable to start video emulation\n", "vh_open", true },
        FailureCase{ "tilemaps", &Answers::tilemap_start, 1, "Unable to start video emulation\n", "vh_close",
                     true },
        FailureCase{ "audio", &Answers::sound_start, 1, "Unable to start audio emulation\n", "vh_close", true }),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(ZylaGameTest, ADriverVideoStartFailureClosesTheVideoAndPrintsOnce)
{
    start_video_result = 1;
    auto [status, printed] = run();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(printed, "Unable to start video emulation\n");
    std::vector<std::string> got = calls();
    auto at = std::find(got.begin(), got.end(), "start_video");
    ASSERT_NE(at, got.end());
    // The undo steps must follow start_video directly, which also shows that stop_video is not
    // called in between for a driver whose video never started.
    EXPECT_EQ(*(at + 1), "tilemap_system_stop");
    EXPECT_EQ(*(at + 2), "vh_close");
}

TEST_F(ZylaGameTest, AFailedInputPortCopyFreesTheFirstAndTheCodeTable)
{
    LogCapture log;
    test_game.input_port_defs = some_ports;
    // The first copy succeeds and the second returns null, so there is exactly one copy to
    // release.
    answers.port_expand_fails_at = 2;
    auto [status, printed] = run();
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(log.has("could not allocate Machine->input_ports_default\n"));
    std::vector<std::string> got = calls();
    // Six entries come first: begin_tracking, osd_startup, begin_tracking, uisting_init, code_init
    // and input_port_reset_state. Entries 6 to 9 are therefore the two copies and their clean-up.
    std::vector<std::string> tail(got.begin() + 6, got.begin() + 10);
    EXPECT_EQ(tail, (std::vector<std::string>{ "input_port_expand", "input_port_expand", "input_port_release",
                                               "code_table_free" }));
    EXPECT_EQ(Machine->input_ports, nullptr);
}

TEST_F(ZylaGameTest, AGameWithoutInputPortsLeavesBothPointersNull)
{
    bool seen = false;
    // game_init is a plain function pointer, so its lambda cannot capture the local; a static
    // pointer, set again on each run of the test, leads to it.
    static bool *seen_at;
    seen_at = &seen;
    // The check sits in game_init because that runs after the port step and before teardown.
    // Looking after the run would prove nothing, as teardown leaves input_ports null anyway.
    test_game.game_init = [] {
        *seen_at = Machine->input_ports == nullptr && Machine->input_ports_default == nullptr;
    };
    auto [status, printed] = run();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen);
    std::vector<std::string> got = calls();
    EXPECT_EQ(std::count(got.begin(), got.end(), "input_port_expand"), 0);
}

TEST_F(ZylaGameTest, CancellingTheLegalNoticeEndsNormallyAndStillTearsDown)
{
    // Static so that the captureless lambda can count in it. It must still be 0 after the run,
    // which proves the run loop was not entered.
    static int frames;
    frames = 0;
    core_services.ui_frame_update = [](Bitmap *) { frames++; return 1; };
    test_game.machine_builder = [](MachineDescription *desc) {
        test_builder(desc);
        desc->nvram_io = nvram_handler;
    };
    // A non-zero answer means the user cancelled. The run treats that as a normal end: status 0
    // and nothing printed.
    answers.disclaimer = 1;
    auto [status, printed] = run();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(frames, 0);
    std::vector<std::string> got = calls();
    for (const char *absent : { "ui_known_problems_screen", "ui_reset", "settings_save_game", "fopen" })
        EXPECT_EQ(std::count(got.begin(), got.end(), absent), 0) << absent;
    EXPECT_EQ(testcpu::count("nvram_io"), 0);
    auto at = std::find(got.begin(), got.end(), "ui_disclaimer_screen");
    ASSERT_NE(at, got.end());
    // Teardown begins with the very next call after the notice and takes the same order as after a
    // full run.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 6),
              (std::vector<std::string>{ "sound_chips_stop", "stop_video", "artwork_close", "tilemap_system_stop",
                                         "vh_close" }));
    EXPECT_NE(std::find(got.begin(), got.end(), "osd_shutdown"), got.end());
}

TEST_F(ZylaGameTest, TheLegalNoticeIsSkippedWhenTheGameSettingsWereLoaded)
{
    // A non-zero result from settings_load_game skips the legal notice but not the known-problems
    // screen, whose own non-zero answer still gives status 0.
    answers.settings_loaded = 1;
    answers.problems = 1;
    auto [status, printed] = run();
    EXPECT_EQ(status, 0);
    std::vector<std::string> got = calls();
    EXPECT_EQ(std::count(got.begin(), got.end(), "ui_disclaimer_screen"), 0);
    EXPECT_EQ(std::count(got.begin(), got.end(), "ui_known_problems_screen"), 1);
}

TEST_F(ZylaGameTest, NvramIsLoadedBeforeAndSavedAfterTheRun)
{
    // Adds the NVRAM handler on top of the plain test machine; without it the description has no
    // nvram_io.
    test_game.machine_builder = [](MachineDescription *desc) {
        test_builder(desc);
        desc->nvram_io = nvram_handler;
    };
    auto [status, printed] = run();
    EXPECT_EQ(status, 0);
    std::vector<std::string> got;
    for (const std::string &e : calls())
        if (e.rfind("nvram", 0) == 0 || e.rfind("fopen", 0) == 0 || e == "fclose")
            got.push_back(e);
    // No NVRAM file: the handler reads from NULL; saving needs a file.
    EXPECT_EQ(got, (std::vector<std::string>{ "fopen testgame testgame 8 0", "nvram_io NULL 0",
                                              "fopen testgame testgame 8 1" }));

    // Now the open succeeds, so loading and saving each show open, handler, close. The log is
    // cleared first because it keeps growing over both runs.
    answers.nvram_file = 1;
    testcpu::log().clear();
    run();
    got.clear();
    for (const std::string &e : calls())
        if (e.rfind("nvram", 0) == 0 || e.rfind("fopen", 0) == 0 || e == "fclose")
            got.push_back(e);
    EXPECT_EQ(got, (std::vector<std::string>{ "fopen testgame testgame 8 0", "nvram_io file 0", "fclose",
                                              "fopen testgame testgame 8 1", "nvram_io file 1", "fclose" }));
}

TEST_F(ZylaGameTest, CheatsStartWithTheOptionOnlyForGamesWithRoms)
{
    static const RomModule *no_roms = nullptr;
    core_options.cheat_enabled = 1;
    test_game.rom_list = no_roms;
    run();
    EXPECT_EQ(testcpu::count("cheat_engine_start"), 0);
    // The run itself switches the option off for a game with no ROM list, so later code sees
    // cheats as disabled.
    EXPECT_EQ(core_options.cheat_enabled, 0);
}

// flags are the driver's video flags, bpp the depth asked for in the options with 0 for no
// request, and depth the one the run must settle on.
struct DepthCase {
    UINT32 flags;
    int bpp;
    int depth;
};

class ZylaDepth : public ZylaGameTest, public testing::WithParamInterface<DepthCase> {};

TEST_P(ZylaDepth, ColourDepthFollowsTheVideoFlagsAndTheOption)
{
    const DepthCase &c = GetParam();
    builder_video_flags = c.flags;
    test_game.machine_builder = flags_builder;
    core_options.color_depth_option = c.bpp;
    answers.osd_startup = 1;  // stop right after the choice
    run();
    EXPECT_EQ(Machine->color_depth, c.depth);
    // Blending goes with the direct-colour depths 15 and 32. At 16 it stays off and the tables are
    // not built at all.
    EXPECT_EQ(alpha_active, c.depth == 15 || c.depth == 32);
    EXPECT_EQ(testcpu::count("alpha_tables_init"), c.depth == 16 ? 0 : 1);
}

// Without VIDEO_RGB_DIRECT the result is 16 whatever is asked. With it, 15 and 32 are honoured,
// and a request for 0 or 16 falls back to 15, or to 32 if six bits per gun are needed. The six-bit
// flag alone changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, ZylaDepth,
    testing::Values(DepthCase{ 0, 0, 16 }, DepthCase{ 0, 8, 16 }, DepthCase{ 0, 32, 16 }, DepthCase{ 0, 15, 16 },
                    DepthCase{ VIDEO_RGB_DIRECT, 0, 15 }, DepthCase{ VIDEO_RGB_DIRECT, 32, 32 },
                    DepthCase{ VIDEO_RGB_DIRECT, 16, 15 },
                    DepthCase{ VIDEO_RGB_DIRECT | VIDEO_NEEDS_6BITS_PER_GUN, 0, 32 },
                    DepthCase{ VIDEO_RGB_DIRECT | VIDEO_NEEDS_6BITS_PER_GUN, 15, 15 },
                    DepthCase{ VIDEO_RGB_DIRECT | VIDEO_NEEDS_6BITS_PER_GUN, 16, 32 },
                    DepthCase{ VIDEO_NEEDS_6BITS_PER_GUN, 0, 16 }));

// game holds the record's flags, the next five are options, and the last two are the expected
// orientation of the game picture and of the user interface.
struct OrientCase {
    UINT32 game;
    int norotate, ror, rol, flipx, flipy;
    int orientation, ui;
};

class ZylaOrientation : public ZylaGameTest, public testing::WithParamInterface<OrientCase> {};

TEST_P(ZylaOrientation, OrientationFollowsTheGameThenTheOptions)
{
    const OrientCase &c = GetParam();
    test_game.flags = c.game;
    core_options.norotate = c.norotate;
    core_options.ror = c.ror;
    core_options.rol = c.rol;
    core_options.flipx = c.flipx;
    core_options.flipy = c.flipy;
    // The run stops at the failed host start, by which time both orientations are already stored
    // in Machine.
    answers.osd_startup = 1;
    run();
    EXPECT_EQ(Machine->orientation, c.orientation);
    EXPECT_EQ(Machine->ui_orientation, c.ui);
}

// The options apply on top of the game's own value, while the interface starts from 0 and gets the
// options alone. ror gives 0 ^ 5 = 5, but a game with a single flip has it change axis first: 1
// becomes 2, and 2 ^ 5 = 7. In the row with 4, norotate drops it to 0, ror makes 5, flipx 4 and
// flipy 6. Bits above the low three, as in 0x4003, do not reach the result.
INSTANTIATE_TEST_SUITE_P(
    Table, ZylaOrientation,
    testing::Values(OrientCase{ 5, 0, 0, 0, 0, 0, 5, 0 }, OrientCase{ 5, 1, 0, 0, 0, 0, 0, 0 },
                    OrientCase{ 1, 0, 1, 0, 0, 0, 7, 5 }, OrientCase{ 0, 0, 1, 0, 0, 0, 5, 5 },
                    OrientCase{ 3, 0, 1, 0, 0, 0, 6, 5 }, OrientCase{ 0, 0, 0, 1, 0, 0, 6, 6 },
                    OrientCase{ 2, 0, 0, 1, 0, 0, 7, 6 }, OrientCase{ 0, 0, 0, 0, 1, 0, 1, 1 },
                    OrientCase{ 0, 0, 0, 0, 0, 1, 2, 2 }, OrientCase{ 4, 1, 1, 0, 1, 1, 6, 6 },
                    OrientCase{ 0x4003, 0, 0, 0, 0, 0, 3, 0 }));

TEST_F(ZylaGameTest, TheVectorSizeDefaultsAndTheSampleRateComeFromTheOptions)
{
    // Differs from the 44100 of SetUp, so the check below cannot pass on a leftover rate.
    core_options.samplerate = 22050;
    answers.osd_startup = 1;
    run();
    EXPECT_EQ(core_options.vector_width, 640);
    EXPECT_EQ(core_options.vector_height, 480);
    EXPECT_EQ(Machine->sample_rate, 22050);
}

TEST_F(ZylaGameTest, HighScoresAreAllowedOnlyWithoutRecordingOrPlayback)
{
    OsdFile file{};
    answers.osd_startup = 1;
    run();
    EXPECT_EQ(highscore_rule, highscores_allowed) << "the file layer asks the game run";
    EXPECT_EQ(highscores_allowed(), 1);
    // The playback file reaches the rule by way of the options and a run, so the second run has to
    // come before the question. The handle is local to this test, and TearDown clears the global
    // pointers to it.
    core_options.playback_file = &file;
    run();
    EXPECT_EQ(highscores_allowed(), 0);
}

TEST_F(ZylaGameTest, HardDiskImagesOpenReadOnlyOrAsDifferenceFiles)
{
    // No run takes place here, so the game whose name the image is opened under has to be set by
    // hand.
    Machine->gamedrv = &test_game;
    answers.nvram_file = 0;  // the image is not found: a difference file is opened
    hdimage_file_open("disk", "rb");
    answers.nvram_file = 1;
    hdimage_file_open("disk", "rb");
    hdimage_file_open("disk", "rb+");
    hdimage_file_open("disk", "wb");
    // The first call logs two opens, since the missing image leads on to the difference file. The
    // second finds the image and stops at one. "rb+" and "wb" go straight to the difference file,
    // which is opened for writing and without a game name.
    EXPECT_EQ(calls(), (std::vector<std::string>{ "fopen testgame disk 3 0", "fopen - disk 5 1",
                                                  "fopen testgame disk 3 0", "fopen - disk 5 1",
                                                  "fopen - disk 5 1" }));
}

TEST_F(ZylaGameTest, HardDiskImageOffsetsPastFourGigabytesAreNotCut)
{
    UINT8 data[16];
    for (int i = 0; i < 16; i++)
        data[i] = UINT8(i);
    OsdFile file{};
    // A file held in memory, where each byte equals its own offset, so the first byte read tells
    // where the read started.
    file.data = data;
    file.length = sizeof data;
    file.kind = OSD_KIND_MEMORY;
    UINT8 got[4] = {};
    EXPECT_EQ(hdimage_file_read(&file, 4, 4, got), 4u);
    EXPECT_EQ(got[0], 4);
    // 4 GB + 4 lies past the end: nothing is read from offset 4.
    got[0] = 0xAA;
    // Cut to 32 bits this offset would be 4, which is valid in the 16-byte file and would return
    // data. The 0xAA marker shows that the buffer was left alone, as the earlier read had put a 4
    // there.
    EXPECT_EQ(hdimage_file_read(&file, (UINT64(1) << 32) + 4, 4, got), 0u);
    EXPECT_EQ(got[0], 0xAA);
}

// The loader's warnings prompt, with the real input codes and ROM loader:
// a key goes on, left Control + C aborts the start.
TEST_F(ZylaGameTest, TheRomWarningsPromptReadsTheInputCodes)
{
    // The one file is absent but marked as allowed to be missing, so the loader warns and prompts
    // instead of failing outright.
    static const RomModule roms[] = {
        rom_region(16, REGION_USER1),
        rom_load("gone.bin", 0, 16, 0x1234, ROMLOAD_MAY_BE_MISSING),
        rom_end(),
    };
    test_game.rom_list = roms;
    core_options.warnings_no_wait = 0;
    CoreServices &s = core_services;
    // The real functions go in as pairs: the code table with its release, and the loader with
    // region_free. The stub for region_free only zeroes the entry and would lose the memory the
    // loader allocated.
    s.code_init = code_init;
    s.code_table_free = code_table_free;
    s.readroms = readroms;
    s.region_free = region_free;

    // The key must be down before the run begins, because run() does not return to the test while
    // the prompt waits.
    plat_input_press(KEYCODE_SPACE, 1);
    auto [status, printed] = run();
    EXPECT_EQ(status, 0);
    EXPECT_NE(printed.find("Press any key to continue\n"), std::string::npos) << printed;
    // A key still held from the first run would take part in the second prompt.
    plat_input_release_all();

    plat_input_press(KEYCODE_LCONTROL, 1);
    plat_input_press(KEYCODE_C, 1);
    std::tie(status, printed) = run();
    EXPECT_EQ(status, 1);
    EXPECT_NE(printed.find("Press any key to continue\n"), std::string::npos) << printed;
    plat_input_release_all();
}

// ---- Machine-description builder helpers ------------------------------------------

class MachineDescTest : public ZylaTest {
protected:
    MachineDescription desc;
    void SetUp() override
    {
        ZylaTest::SetUp();
        // Fills the record with junk, so fields found to be zero later were cleared by the build
        // and not by chance.
        memset(&desc, 0x5a, sizeof(desc));
        machine_desc_build([](MachineDescription *) {}, &desc);
    }
};

TEST_F(MachineDescTest, TheBuildZeroesTheWholeRecordBeforeTheBuilder)
{
    MachineDescription zero{};
    // memcmp also compares padding bytes, which value-initialisation need not clear, so the
    // reference is set to zero byte by byte.
    memset(&zero, 0, sizeof(zero));
    EXPECT_EQ(memcmp(&desc, &zero, sizeof(desc)), 0);
    machine_desc_build([](MachineDescription *d) { d->screen_w = 320; }, &desc);
    EXPECT_EQ(desc.screen_w, 320);
    EXPECT_EQ(desc.cpus[0].type, 0u);
}

TEST_F(MachineDescTest, CpuSlotsFillInOrderUpToEight)
{
    LogCapture log;
    for (int i = 0; i < 8; i++) {
        CpuSlot *slot = machine_desc_add_cpu(&desc, "cpu", (UINT32)(1 + i % 3), 1000 * (i + 1));
        ASSERT_EQ(slot, &desc.cpus[i]);
        EXPECT_EQ(slot->clock, 1000 * (i + 1));
        EXPECT_EQ(slot->memory_read, nullptr);
    }
    // The ninth request returns null and logs a message, so a builder with more than eight CPUs
    // would have to check the pointer before using it.
    EXPECT_EQ(machine_desc_add_cpu(&desc, "ninth", 1, 1), nullptr);
    EXPECT_TRUE(log.has("Out of CPU's!\n"));
}

TEST_F(MachineDescTest, FindMatchesTextRemoveMatchesThePointer)
{
    LogCapture log;
    static const char main_tag[] = "main";
    // An array of its own: the same text as main_tag at a different address, which is what tells
    // comparing text from comparing pointers.
    char other[] = "main";
    machine_desc_add_cpu(&desc, main_tag, 3, 10000000);
    machine_desc_add_cpu(&desc, "sub", 3, 10000000);
    CpuSlot *audio = machine_desc_add_cpu(&desc, "audio", 1, 3579545);
    audio->type |= CPUFLAG_AUDIO;

    EXPECT_EQ(machine_desc_find_cpu(&desc, other), &desc.cpus[0]);
    // Equal text is not enough to remove a slot. The call logs a message and leaves the list as it
    // was.
    machine_desc_remove_cpu(&desc, other);
    EXPECT_TRUE(log.has("Can't find CPU 'main'!\n"));
    EXPECT_EQ(desc.cpus[0].tag, main_tag);
    EXPECT_EQ(machine_desc_find_cpu(&desc, "nothing"), nullptr);
    EXPECT_TRUE(log.has("Can't find CPU 'nothing'!\n"));

    // Removing the second of three moves the third up; the rest is zero.
    machine_desc_remove_cpu(&desc, desc.cpus[1].tag);
    EXPECT_STREQ(desc.cpus[1].tag, "audio");
    // Type 1 with the audio flag gives 0x8001, so the slot moved up whole, including changes made
    // after it was added.
    EXPECT_EQ(desc.cpus[1].type, 0x8001u);
    EXPECT_EQ(desc.cpus[1].clock, 3579545);
    CpuSlot zero{};
    memset(&zero, 0, sizeof(zero));
    for (int i = 2; i < 8; i++)
        EXPECT_EQ(memcmp(&desc.cpus[i], &zero, sizeof(zero)), 0) << i;
}

TEST_F(MachineDescTest, SoundSlotsFillUpToFiveAndAreFoundAndRemovedByTag)
{
    LogCapture log;
    // Only the addresses matter: each slot points at its own element, which identifies it after
    // the slots move.
    static const int params[6] = {};
    const char *tags[6] = { "a", "b", "c", "d", "e", "f" };
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(machine_desc_add_sound(&desc, tags[i], 1 + i, &params[i]), &desc.sounds[i]);
    EXPECT_EQ(machine_desc_add_sound(&desc, tags[5], 1, &params[5]), nullptr);
    EXPECT_TRUE(log.has("Out of sounds!\n"));
    EXPECT_EQ(machine_desc_find_sound(&desc, "c"), &desc.sounds[2]);
    EXPECT_EQ(machine_desc_find_sound(&desc, "z"), nullptr);
    EXPECT_TRUE(log.has("Can't find sound 'z'!\n"));
    machine_desc_remove_sound(&desc, tags[0]);
    // Removing the first slot moves the others up by one, so slot 0 now has the second entry's
    // parameters and the freed last slot is cleared.
    EXPECT_EQ(desc.sounds[0].interface, &params[1]);
    EXPECT_EQ(desc.sounds[4].sound_type, 0);
    EXPECT_EQ(desc.sounds[4].tag, nullptr);
    char copy[] = "b";
    machine_desc_remove_sound(&desc, copy);
    EXPECT_TRUE(log.has("Can't find sound 'b'!\n"));
}

} // namespace
