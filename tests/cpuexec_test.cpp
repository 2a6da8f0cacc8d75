// The run loop and frame road, machine reset, the watchdog, state requests,
// reset and halt lines, interrupts with their acknowledge, waits, and the
// cycle and beam queries, on machines of the tests' own CPU type.
#include <string>
#include <vector>

#include "common.h"
#include "core_hooks.h"
#include "core_test_cpu.h"
#include "cpuexec.h"
#include "cpuintrf.h"
#include "driver.h"
#include "host/fileio.h"
#include "support/zyla_test.h"
#include "timer.h"
#include "zyla.h"

using testcpu::LogCapture;
using testcpu::note;
using TestA = testcpu::TestCore<0>;

namespace {

// The service hooks installed in SetUp are lambdas without captures, so a test steers them through
// these globals. SetUp puts this one back to 0; the ui hook adds one per screen update, so during
// a frame it holds the number of frames already finished.
int frames_seen;
// The ui hook asks the run loop to quit once this many frames are seen. SetUp makes it 1 << 30, in
// effect no end, so a test that calls cpu_run() has to lower it first.
int quit_after;
// Counted from 1; 0 skips nothing, because the hook compares it with frames_seen + 1.
int skip_frame;
// Called from the ui hook after the count goes up, so the first call gets 1. Null when a test has
// nothing to do there.
void (*on_frame)(int frame);

// The state file the tests' file layer hands out; NULL = cannot open.
OsdFile *state_file;
// Just its address matters: the file hooks below ignore the pointer they are given.
OsdFile fake_file;
// The save-state module's answer after a write: 1 = the write failed.
int state_write_fails;

// The logged number is how many of the CPU's vblank interrupts are still to come in the frame:
// with three per frame the entries read 2, 1, 0.
void vblank0() { note("vblank0 iloops %d", cpu_getiloops()); }
void vblank1() { note("vblank1 iloops %d", cpu_getiloops()); }
void vblank2() { note("vblank2 iloops %d", cpu_getiloops()); }
void timed0() { note("timed0 at %.6f", timer_now()); }

class CpuExecTest : public ZylaTest {
protected:
    MachineDescription desc{};
    GameRecord game{};

    // The default services go in before the overrides, so a hook that is not replaced here keeps
    // its default behaviour. The control globals are reset as well, since they outlive the fixture
    // of the test before.
    void SetUp() override
    {
        ZylaTest::SetUp();
        testcpu::install();
        core_services = core_services_default;
        CoreServices &s = core_services;
        s.memory_set_context = [](int) {};
        s.sound_chips_update = [] { note("sound"); };
        s.sound_chips_reset = [] { note("chips reset"); };
        // Asked before the frame's ui call, when frames_seen still counts the frames before it.
        // With skip_frame 2 the answer is 1 while frames_seen is 1.
        s.osd_frame_will_skip = [] { return frames_seen + 1 == skip_frame ? 1 : 0; };
        s.vh_draw_frame = [] { note("draw"); };
        // The order matters: the count goes up first, then on_frame runs, then the quit test is
        // made. So on_frame sees its own frame's number, and a change it makes to quit_after
        // counts in the same frame.
        s.ui_frame_update = [](Bitmap *) {
            note("ui");
            frames_seen++;
            if (on_frame)
                on_frame(frames_seen);
            return frames_seen >= quit_after ? 1 : 0;
        };
        s.vh_show_frame = [] { note("show"); };
        s.osd_fopen = [](const char *game, const char *name, int type, int write) {
            note("fopen %s %s %d %d", game, name, type, write);
            return state_file;
        };
        s.osd_file_close = [](OsdFile *) { note("fclose"); };
        s.state_save_save_begin = [](OsdFile *) { note("save begin"); };
        s.state_save_select_tag = [](int tag) { note("tag %d", tag); };
        s.state_save_store_tag = [] { note("store"); };
        s.state_save_write_file = [] { note("write file"); };
        // Zero accepts the file, so a load goes on to its restores.
        s.state_save_check_file = [](OsdFile *) { return 0; };
        s.state_save_restore_tag = [] { note("restore"); };
        s.state_save_release = [] { note("release"); };
        s.state_save_open_failed = [](const char *game, const char *name) {
            note("open failed %s %s", game, name);
        };
        s.state_save_load_open_failed = [](const char *game, const char *name) {
            note("load open failed %s %s", game, name);
        };
        s.state_save_write_failed = [] { return state_write_fails; };
        s.state_save_on_machine_reset = [] { note("state reset"); };
        frames_seen = 0;
        state_write_fails = 0;
        quit_after = 1 << 30;
        skip_frame = 0;
        on_frame = nullptr;
        state_file = &fake_file;
        machine_cancel_state_io();

        game.name = "testgame";
        Machine->gamedrv = &game;
        Machine->drv = &desc;
        Machine->sample_rate = 44100;
        desc.refresh_rate_hz = 60.0f;
        desc.screen_w = 320;
        desc.screen_h = 256;
        // 224 of the 256 lines are visible, 16 to 239. The beam tests still divide the frame by
        // all 256.
        desc.visible_rect = ClipRect{ 0, 319, 16, 239 };
        desc.slices_per_frame = 100;  // short slices for the tests that step
    }

    // A test may stop with resource tracking levels open, so they are unwound before the CPUs shut
    // down. The Machine pointers are cleared because desc and game are members of the fixture and
    // die with it.
    void TearDown() override
    {
        while (resource_tracking_level() > 0)
            end_resource_tracking();
        cpu_exit();
        testcpu::uninstall();
        core_services = core_services_default;
        Machine->drv = nullptr;
        Machine->gamedrv = nullptr;
    }

    // Adds the next CPU to desc; call it before start(), which initialises the CPUs from there.
    // CPU numbers in the log follow the order of these calls, not the type: the first one added is
    // CPU 0. The slot is returned so that a test can still set flags or a timed interrupt.
    CpuSlot *cpu(UINT32 type, int clock, void (*vblank)() = nullptr, int per_frame = 0)
    {
        CpuSlot *slot = machine_desc_add_cpu(&desc, nullptr, type, clock);
        slot->vblank_irq = vblank;
        slot->vblank_irqs_per_frame = per_frame;
        return slot;
    }

    // Call it after the CPUs and the settings in desc are complete. The log is cleared last, so a
    // test does not see the entries made by initialisation. It does not reset the machine:
    // cpu_run() does that itself, while tests that use run_for() or run_until() call
    // machine_reset().
    void start()
    {
        timer_init();
        cpu_init_refresh_timer();
        ASSERT_EQ(cpu_init(), 0);
        testcpu::log().clear();
    }

    // The inner run loop for tests that drive it themselves.
    static void run_for(double seconds) { run_until(timer_now() + seconds); }
    // Asks the scheduler for a CPU and a cycle budget, runs it, and reports the cycles really used
    // so that time moves on. When no CPU is offered it simply asks again. The time is compared
    // between slices, so the run can end a little past t.
    static void run_until(double t)
    {
        while (timer_now() < t) {
            int cpu, cycles;
            if (timer_schedule_cpu(&cpu, &cycles))
                timer_update_cpu(cpu, cpunum_execute(cpu, cycles));
        }
    }

    // The log entries that begin with one of the prefixes.
    static std::vector<std::string> events(std::initializer_list<const char *> prefixes)
    {
        // Entries keep the order of the log, whatever the order of the prefixes. The match is at
        // the start of the entry, so "open failed" does not pick up "fopen" or "load open failed".
        std::vector<std::string> out;
        for (const std::string &e : testcpu::log())
            for (const char *p : prefixes)
                if (e.rfind(p, 0) == 0) {
                    out.push_back(e);
                    // An entry that fits two prefixes is still taken once.
                    break;
                }
        return out;
    }
};

// The screen update follows the vblank tick that leaves no interrupts to come. A full frame gives
// seven entries; frame 2 lacks "draw" and frame 3 lacks "show", so 19 are expected in all.
TEST_F(CpuExecTest, AHeadlessRunEndsEachFrameAtItsLastVblankWithTheScreenUpdateInOrder)
{
    cpu(1, 1000000, vblank0, 3);
    start();
    quit_after = 3;
    skip_frame = 2;
    cpu_run();
    EXPECT_EQ(frames_seen, 3);
    std::vector<std::string> frame = { "vblank0 iloops 2", "vblank0 iloops 1", "vblank0 iloops 0",
                                       "sound", "draw", "ui", "show" };
    std::vector<std::string> expected;
    for (int f = 1; f <= 3; f++)
        for (const std::string &e : frame)
            if (!(f == 2 && e == "draw") && !(f == 3 && e == "show"))
                expected.push_back(e);
    EXPECT_EQ(events({ "vblank", "sound", "draw", "ui", "show" }), expected)
        << "frame 2 is skipped, and the quit in frame 3 comes before the hand-off";
}

// 1, 2 and 3 interrupts per frame need 6 ticks. At the sixth all three CPUs are due and are served
// in CPU order. The second frame must repeat the first exactly, which shows that the counters
// start over.
TEST_F(CpuExecTest, VblankInterruptsPerFrameCombineToTheirLeastCommonMultiple)
{
    cpu(1, 1000000, vblank0, 1);
    cpu(2, 1000000, vblank1, 2);
    cpu(3, 1000000, vblank2, 3);
    start();
    quit_after = 2;
    cpu_run();
    std::vector<std::string> got = events({ "vblank", "sound" });
    // Six ticks per frame: CPU 2 at 2, 4, 6; CPU 1 at 3, 6; CPU 0 at 6.
    std::vector<std::string> frame = { "vblank2 iloops 2", "vblank1 iloops 1", "vblank2 iloops 1",
                                       "vblank0 iloops 0", "vblank1 iloops 0", "vblank2 iloops 0",
                                       "sound" };
    std::vector<std::string> expected = frame;
    expected.insert(expected.end(), frame.begin(), frame.end());
    EXPECT_EQ(got, expected);
}

// The least common multiple of 4 and 6 is 12, so CPU 0 is served at each third tick and CPU 1 at
// each second. A tick lasts 1/720 s, about 0.0014 s, so the tolerance on the end time would catch
// a frame one tick too short or too long.
TEST_F(CpuExecTest, TwelveTicksServeFourAndSixInterrupts)
{
    cpu(1, 1000000, vblank0, 4);
    cpu(2, 1000000, vblank1, 6);
    start();
    quit_after = 1;
    cpu_run();
    EXPECT_EQ(events({ "vblank0" }).size(), 4u);
    EXPECT_EQ(events({ "vblank1" }).size(), 6u);
    // The frame lasts one refresh period: the last tick is the twelfth.
    EXPECT_NEAR(timer_now(), 1.0 / 60.0, 1e-4);
}

TEST_F(CpuExecTest, AVblankLongerThanATickRunsSilentTicksFirst)
{
    cpu(1, 1000000, vblank0, 2);
    // In microseconds, against about 8333 between two ticks. The first frame is then one silent
    // tick and one served tick, which logs iloops 1 alone; the second frame has both interrupts.
    desc.vblank_duration = 10000;  // longer than 1/120 s
    start();
    quit_after = 2;
    cpu_run();
    // The silent tick counted toward the first frame without an interrupt.
    EXPECT_EQ(events({ "vblank0", "sound" }),
              (std::vector<std::string>{ "vblank0 iloops 1", "sound", "vblank0 iloops 1",
                                         "vblank0 iloops 0", "sound" }));
}

// The vblank starts 2500 microseconds before the frame's end, at about 0.01417 s, and ends at 1/60
// s. The ui hook records the time of the update, which has to be the later moment, with the vblank
// flag already down.
TEST_F(CpuExecTest, DrawAfterVblankUpdatesTheScreenWhenVblankEnds)
{
    cpu(1, 1000000, vblank0, 1);
    desc.vblank_duration = 2500;
    desc.video_flags = VIDEO_DRAW_AFTER_VBLANK;
    start();
    static double at;
    on_frame = [](int) { at = timer_now(); };
    quit_after = 1;
    cpu_run();
    EXPECT_NEAR(at, 1.0 / 60.0, 1e-9) << "the first vblank begins one frame minus the vblank in";
    EXPECT_EQ(cpu_getvblank(), 0);
}

// At 60 Hz three seconds are 180 frames. The reset that starts cpu_run() makes resets 1, so the
// watchdog's own reset is the second.
TEST_F(CpuExecTest, TheWatchdogResetsTheMachineAfterThreeSecondsOfFrames)
{
    LogCapture log;
    static int resets;
    resets = 0;
    desc.on_reset = [] { resets++; };
    // Feeds the watchdog at the vblank. frames_seen holds the finished frames, so "< 10" is true
    // in frames 1 to 10. The last feed comes before frame 10 ends, so that frame is the first of
    // the 180 counted: 10 + 180 - 1 = 189.
    cpu(1, 100000, [] {
        if (frames_seen < 10 && resets == 1)
            watchdog_reset_w(0, 0);
    }, 1);
    start();
    static int reset_frame;
    reset_frame = 0;
    // Keeps the first frame that sees the second reset; later frames leave it alone.
    on_frame = [](int frame) {
        if (resets == 2 && !reset_frame)
            reset_frame = frame;
    };
    quit_after = 200;
    cpu_run();
    EXPECT_TRUE(log.has("watchdog armed\n"));
    EXPECT_TRUE(log.has("reset caused by the watchdog\n"));
    EXPECT_EQ(resets, 2);
    // Fed in frames 1-10, the counter of 180 frames runs out as frame 189
    // ends; frame 190 is the first after the reset.
    EXPECT_EQ(reset_frame, 190);
}

// frames_seen runs on through the reset while the machine's own frame count restarts, so frames 3
// and 4 here are frames 1 and 2 of the second pass. Both passes call on_stop, the one ended by the
// reset and the one ended by the quit.
TEST_F(CpuExecTest, ASoftResetRestartsTheOuterLoop)
{
    static int resets, stops;
    resets = stops = 0;
    desc.on_reset = [] { resets++; };
    desc.on_stop = [] { stops++; };
    cpu(1, 100000, vblank0, 1);
    start();
    on_frame = [](int frame) {
        if (frame == 2)
            machine_request_reset();
    };
    quit_after = 4;
    cpu_run();
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(stops, 2);
    EXPECT_EQ(cpu_frame_number(), 2) << "the frame count restarted with the reset";
    EXPECT_EQ(events({ "chips reset" }).size(), 2u);
    EXPECT_EQ(resource_tracking_level(), 0) << "each pass closes its tracking level";
}

// The first argument 1 asks for a save and the second names the slot. Tag 0 is stored ahead of the
// CPUs; CPU n then has its banking reset and goes into tag n + 1.
TEST_F(CpuExecTest, APendingStateSaveIsServedAtTheTopOfTheInnerLoop)
{
    cpu(1, 100000, vblank0, 1);
    cpu(2, 100000);
    start();
    on_frame = [](int frame) {
        if (frame == 1)
            machine_request_state_io(1, '3');
    };
    quit_after = 2;
    cpu_run();
    // Between opening and closing the file; the banking reset of each CPU
    // shows as its op-code base being set.
    std::vector<std::string> got;
    // Op-code bases are also set outside the save, so entries before the "fopen" are dropped and
    // the scan stops at the "fclose". An op_base entry is cut to its first 9 characters, which
    // keeps the CPU number.
    bool inside = false;
    for (const std::string &e : events({ "fopen", "save", "tag", "store", "write", "fclose", "op_base" })) {
        inside = inside || e.rfind("fopen", 0) == 0;
        if (inside)
            got.push_back(e.rfind("op_base", 0) == 0 ? e.substr(0, 9) : e);
        if (e == "fclose")
            break;
    }
    EXPECT_EQ(got, (std::vector<std::string>{ "fopen testgame 3 13 1", "save begin", "tag 0", "store",
                                              "op_base 0", "tag 1", "store", "op_base 1", "tag 2",
                                              "store", "write file", "fclose" }));
}

// Four requests, one per frame: a load that works, a save whose file does not open, a save whose
// write fails, and a load whose file does not open. The load restores twice, for tag 0 and for the
// one CPU's tag 1. A failed write still closes the file.
TEST_F(CpuExecTest, AStateLoadRestoresEveryTagAndAFileThatCannotOpenIsTold)
{
    LogCapture log;
    cpu(1, 100000, vblank0, 1);
    start();
    // A request is served after this hook returns and before the next frame's hook, so state_file
    // and state_write_fails can be changed together with the request they are meant for.
    on_frame = [](int frame) {
        if (frame == 1)
            machine_request_state_io(2, 'a');
        if (frame == 2) {
            state_file = nullptr;
            machine_request_state_io(1, 'b');
        }
        if (frame == 3) {
            state_file = &fake_file;
            state_write_fails = 1;
            machine_request_state_io(1, 'c');
        }
        if (frame == 4) {
            state_file = nullptr;
            state_write_fails = 0;
            machine_request_state_io(2, 'd');
        }
    };
    // One frame more than the last request needs, so that the one made in frame 4 is served before
    // the run quits.
    quit_after = 5;
    cpu_run();
    EXPECT_EQ(events({ "fopen", "open failed", "load open failed", "restore", "release", "write",
                       "fclose" }),
              (std::vector<std::string>{ "fopen testgame a 13 0", "restore", "restore", "release", "fclose",
                                         "fopen testgame b 13 1", "open failed testgame b",
                                         "fopen testgame c 13 1", "write file", "fclose",
                                         "fopen testgame d 13 0", "load open failed testgame d" }));
    // The save-state module told the user; the run loop logs the failure.
    EXPECT_TRUE(log.has("state save testgame-c failed\n"));
    // A file that does not open is told through the open-failed hook, without a line in the log.
    EXPECT_FALSE(log.has("testgame-b failed"));
}

// Covers both the reset that starts the run and a requested one. The save-state module has to hear
// of it before the driver's on_reset runs.
TEST_F(CpuExecTest, EveryMachineResetTellsTheSaveStateModule)
{
    desc.on_reset = [] { note("on_reset"); };
    cpu(1, 100000, vblank0, 1);
    start();
    on_frame = [](int frame) {
        if (frame == 1)
            machine_request_reset();
    };
    quit_after = 2;
    cpu_run();
    EXPECT_EQ(events({ "state reset", "on_reset" }),
              (std::vector<std::string>{ "state reset", "on_reset", "state reset", "on_reset" }));
}

// With a sample rate of 0 the CPU marked as audio must not execute or take its vblank interrupts,
// though its slot asks for two per frame.
TEST_F(CpuExecTest, ASoundCpuStaysSuspendedWithoutSound)
{
    cpu(1, 100000, vblank0, 1);
    CpuSlot *audio = cpu(2, 100000, vblank1, 2);
    audio->type |= CPUFLAG_AUDIO;
    Machine->sample_rate = 0;
    start();
    // Read at each frame's start, before the vblank ticks count it down.
    static int last_frame;
    // No frame has this number, so the first step outside vblank is read.
    last_frame = -1;
    testcpu::step_hook() = [](int) {
        if (cpu_frame_number() != last_frame && !cpu_getvblank()) {
            last_frame = cpu_frame_number();
            // cpu_getiloops() answers for the active CPU, and CPU 1 does not run here, so it is
            // made active just for the query.
            cpu_push_context(1);
            note("audio iloops %d", cpu_getiloops());
            cpu_pop_context();
        }
    };
    quit_after = 2;
    cpu_run();
    EXPECT_TRUE(events({ "execute 1", "vblank1" }).empty());
    std::vector<std::string> reads = events({ "audio" });
    EXPECT_GE(reads.size(), 2u);
    // The number of reads is left open; the comparison demands that they all show -1.
    EXPECT_EQ(reads, std::vector<std::string>(reads.size(), "audio iloops -1"));
    EXPECT_EQ(cpu_getstatus(1), 0);
    EXPECT_EQ(cpu_getstatus(0), 1);
}

// 2^20 cycles per second at 64 frames per second are 16384 cycles a frame, and four slices make
// 4096 each.
TEST_F(CpuExecTest, TheTimeSliceTimerFiresTheSlicesPerFrame)
{
    cpu(1, 1 << 20, vblank0, 1);
    cpu(2, 1 << 20);
    desc.refresh_rate_hz = 64.0f;  // binary fractions: exact slices
    desc.slices_per_frame = 4;
    start();
    quit_after = 1;
    // 4096 is a multiple of 16, so a CPU can end its slice on the exact cycle.
    testcpu::step_cycles() = 16;
    cpu_run();
    // Each CPU runs in four slices of 4096 cycles before the frame ends.
    std::vector<std::string> runs = events({ "execute" });
    // Four slices for each of two CPUs; whatever was logged after them is cut off.
    runs.resize(8);
    EXPECT_EQ(runs, (std::vector<std::string>{ "execute 0 4096", "execute 1 4096", "execute 0 4096",
                                               "execute 1 4096", "execute 0 4096", "execute 1 4096",
                                               "execute 0 4096", "execute 1 4096" }));
}

// At 200 per second the interrupts come at 0.005, 0.010 and 0.015 s. The next would be at 0.020 s,
// after the single frame has ended at 1/60 s.
TEST_F(CpuExecTest, TheTimedInterruptFiresAtItsRate)
{
    CpuSlot *slot = cpu(1, 100000, vblank0, 1);
    slot->timed_irq = timed0;
    slot->timed_irq_rate = 200;
    start();
    quit_after = 1;
    cpu_run();
    ASSERT_EQ(events({ "timed0" }).size(), 3u);
    EXPECT_EQ(events({ "timed0" })[0], "timed0 at 0.005000");
    EXPECT_EQ(events({ "timed0" })[2], "timed0 at 0.015000");
}

// A line change takes effect when the scheduler next runs, so a short run follows the changes
// before the result is read. Holding reset suspends the CPU, and releasing it gives a single reset
// and lets the CPU go on.
TEST_F(CpuExecTest, ResetAndHaltLinesActBetweenSlices)
{
    cpu(1, 100000);
    cpu(2, 100000);
    start();
    machine_reset();
    testcpu::log().clear();

    cpu_set_reset_line(1, CLEAR_LINE);  // not held in reset: no reset
    run_for(0.001);
    EXPECT_TRUE(events({ "reset 1" }).empty());

    cpu_set_reset_line(1, ASSERT_LINE);
    run_for(0.001);
    EXPECT_EQ(cpu_getstatus(1), 0);
    // The run above let the request act; from here on CPU 1 must not execute at all.
    testcpu::log().clear();
    run_for(0.001);
    EXPECT_TRUE(events({ "execute 1" }).empty()) << "held in reset";
    cpu_set_reset_line(1, CLEAR_LINE);
    run_for(0.001);
    EXPECT_EQ(events({ "reset 1" }).size(), 1u);
    EXPECT_EQ(cpu_getstatus(1), 1);

    cpu_set_reset_line(0, PULSE_LINE);
    cpu_set_halt_line(1, ASSERT_LINE);
    run_for(0.001);
    EXPECT_EQ(events({ "reset 0" }).size(), 1u);
    EXPECT_EQ(cpu_getstatus(1), 0);
    cpu_set_halt_line(1, CLEAR_LINE);
    run_for(0.001);
    EXPECT_EQ(cpu_getstatus(1), 1);

    // A CPU number the machine does not have is ignored.
    cpu_set_reset_line(5, ASSERT_LINE);
    cpu_set_halt_line(200, ASSERT_LINE);
    run_for(0.001);
    EXPECT_EQ(cpu_getstatus(0), 1);
    EXPECT_EQ(cpu_getstatus(5), 0);
}

// The held line is asserted once. The acknowledge returns the vector stored for the line, 0x77,
// and clears the line as a side effect.
TEST_F(CpuExecTest, AHoldRequestStaysAssertedUntilTheCoreAcknowledgesIt)
{
    cpu(1, 100000);
    start();
    machine_reset();
    cpu_irq_line_vector_w(0, 2, 0x77);
    testcpu::log().clear();
    cpu_set_irq_line(0, 2, HOLD_LINE);
    run_for(0.001);
    EXPECT_EQ(events({ "irq" }), (std::vector<std::string>{ "irq 0 line 2 state 1" }));
    // The callback works for the active CPU, so the test makes CPU 0 active around the direct
    // call.
    cpu_push_context(0);
    ASSERT_NE(TestA::live.ack, nullptr) << "every reset installs the acknowledge callback";
    EXPECT_EQ(TestA::live.ack(2), 0x77);
    cpu_pop_context();
    EXPECT_EQ(events({ "irq" }).back(), "irq 0 line 2 state 0");

    // A driver's hook answers instead of the stored vector.
    cpu_set_irq_callback(0, [](int line) { return 0x100 + line; });
    cpu_set_irq_line_vectored(0, 1, ASSERT_LINE, 0x55);
    run_for(0.001);
    cpu_push_context(0);
    EXPECT_EQ(TestA::live.ack(1), 0x101);
    cpu_pop_context();
}

TEST_F(CpuExecTest, APulseLeavesTheLineClearAndWakesACpuWaitingForItsInterrupt)
{
    cpu(1, 100000);
    cpu(2, 100000);
    start();
    machine_reset();
    static int waited;
    waited = 0;
    testcpu::step_hook() = [](int cpu) {
        // CPU 1 waits just once. Without the flag it would go back to waiting at its first step
        // after the pulse, and the check that it was woken would fail.
        if (cpu == 1 && !waited) {
            waited = 1;
            cpu_spinuntil_int();
        }
    };
    run_for(0.001);
    EXPECT_TRUE(timer_iscpususpended(1, SUSPEND_REASON_TRIGGER));
    testcpu::log().clear();
    cpu_set_irq_line(1, 0, PULSE_LINE);
    run_for(0.001);
    EXPECT_EQ(events({ "irq" }), (std::vector<std::string>{ "irq 1 line 0 state 1", "irq 1 line 0 state 0" }));
    EXPECT_FALSE(timer_iscpususpended(1, SUSPEND_REASON_TRIGGER));
    EXPECT_FALSE(events({ "execute 1" }).empty());
}

// The empty "irq" list covers both requests: the one for halted CPU 1 is dropped without reaching
// the core, and state 7 for running CPU 0 changes no line and leaves a log entry.
TEST_F(CpuExecTest, RequestsForAStoppedCpuAreDroppedAndBadStatesLogged)
{
    LogCapture log;
    cpu(1, 100000);
    cpu(2, 100000);
    start();
    machine_reset();
    cpu_set_halt_line(1, ASSERT_LINE);
    run_for(0.001);
    testcpu::log().clear();
    cpu_set_irq_line(1, 0, ASSERT_LINE);
    cpu_set_irq_line(0, 0, 7);
    run_for(0.001);
    EXPECT_TRUE(events({ "irq" }).empty());
    EXPECT_TRUE(log.has("cpu_manualirqcallback cpu #0, line 0, unknown state 7\n"));
}

// The short runs must not meet a vblank, or its assert would mix with the line clears. The two
// runs of 1/60 s pass the ticks at about 0.0167 and 0.0333 s and end near 0.034 s, so the vector
// checks finish well before the next tick at 0.05 s.
TEST_F(CpuExecTest, InterruptFunctionsRespectTheEnableAndTheVectorWriteClearsLines)
{
    cpu(1, 100000, [] { irq0_line_assert(); }, 1);
    start();
    machine_reset();
    testcpu::log().clear();

    // Disabling clears every line at the next scheduling point.
    cpu_push_context(0);
    // Acts on the active CPU, hence the pushed context; cpu_interrupt_enable() below takes the CPU
    // number instead.
    interrupt_enable_w(0, 0);
    EXPECT_EQ(interrupt_enable_r(0), 0);
    cpu_pop_context();
    run_for(0.001);
    EXPECT_EQ(events({ "irq" }),
              (std::vector<std::string>{ "irq 0 line 127 state 0", "irq 0 line 0 state 0", "irq 0 line 1 state 0",
                                         "irq 0 line 2 state 0", "irq 0 line 3 state 0" }));
    testcpu::log().clear();
    run_for(1.0 / 60.0);
    EXPECT_TRUE(events({ "irq" }).empty()) << "the vblank interrupt did nothing while disabled";

    cpu_interrupt_enable(0, 1);
    run_for(1.0 / 60.0);
    std::vector<std::string> asserted = events({ "irq" });
    EXPECT_FALSE(asserted.empty());
    EXPECT_EQ(asserted, std::vector<std::string>(asserted.size(), "irq 0 line 0 state 1"));

    // The vector already in place changes nothing; a new one clears the lines.
    testcpu::log().clear();
    cpu_push_context(0);
    interrupt_vector_w(0, 0x41);  // the test type's default vector
    cpu_pop_context();
    run_for(0.001);
    EXPECT_TRUE(events({ "irq" }).empty());
    cpu_push_context(0);
    interrupt_vector_w(0, 0x20);
    cpu_pop_context();
    run_for(0.001);
    EXPECT_EQ(events({ "irq" }).size(), 5u);
}

TEST_F(CpuExecTest, NmiFunctionsReachTheNmiLine)
{
    cpu(1, 100000, nmi_line_pulse, 1);
    start();
    quit_after = 1;
    cpu_run();
    EXPECT_EQ(events({ "irq" }), (std::vector<std::string>{ "irq 0 line 127 state 1", "irq 0 line 127 state 0" }));
}

// Nothing has been scheduled yet, so no CPU is active. The queries return a harmless value, 0 or,
// for the interrupt enable, 1. The waits are logged under the names of the trigger calls because
// cpu_spin() and cpu_yield() go through those.
TEST_F(CpuExecTest, CallsWithoutAnActiveCpuLogTheirName)
{
    LogCapture log;
    cpu(1, 100000);
    start();
    EXPECT_EQ(cpu_getiloops(), 0);
    EXPECT_EQ(cycles_currently_ran(), 0);
    EXPECT_EQ(cpu_gettotalcycles(), 0);
    EXPECT_EQ(interrupt_enable_r(0), 1);
    cpu_spin();
    cpu_yield();
    cpu_spinuntil_time(0.001);
    EXPECT_TRUE(log.has("cpu_getiloops() called with no active cpu!\n"));
    EXPECT_TRUE(log.has("cycles_currently_ran() called with no active cpu!\n"));
    EXPECT_TRUE(log.has("cpu_gettotalcycles() called with no active cpu!\n"));
    EXPECT_TRUE(log.has("interrupt_enable_r() called with no active cpu!\n"));
    EXPECT_TRUE(log.has("cpu_spinuntil_trigger() called with no active cpu!\n"));
    EXPECT_TRUE(log.has("cpu_yielduntil_trigger() called with no active cpu!\n"));
}

TEST_F(CpuExecTest, CycleAndBeamQueriesAtKnownMoments)
{
    cpu(1, 1000000, vblank0, 1);
    desc.vblank_duration = 0;
    start();
    static std::vector<double> seen;
    seen.clear();
    testcpu::step_cycles() = 100;
    testcpu::step_hook() = [](int) {
        // All values are taken in one step, the first at or after the middle of the frame, so they
        // belong to the same moment; timer_now() comes last as the reference for the others. A
        // step is 100 microseconds, about one and a half scan lines, hence the tolerance of one
        // line below.
        if (seen.empty() && timer_now() >= 0.5 / 60.0) {
            seen.push_back(cpu_scalebyfcount(-10));
            seen.push_back(cpu_scalebyfcount(1000));
            seen.push_back(cpu_getscanline());
            seen.push_back(cpu_gethorzbeampos());
            seen.push_back(cycles_currently_ran());
            seen.push_back(cpu_gettotalcycles());
            seen.push_back(cpu_getscanlinetime(10));
            seen.push_back(cpu_getscanlinetime(200));
            seen.push_back(timer_now());
        }
    };
    quit_after = 1;
    cpu_run();
    ASSERT_EQ(seen.size(), 9u);
    // Halfway through the first frame (counted from machine start: the
    // refresh timer restarts when each vblank ends).
    double t = seen[8];
    double line_period = (1.0 / 60.0) / 256;
    int line = (int)(t / line_period);
    // Just past the middle, -10 scales to slightly below -5 and is cut toward zero.
    EXPECT_EQ(seen[0], -5);
    EXPECT_EQ(seen[1], (int)(1000 * t * 60.0));
    EXPECT_EQ(seen[2], line);
    EXPECT_NEAR(line, 128, 1);
    EXPECT_NEAR(seen[3], (t - line * line_period) / line_period * 320, 1.0);
    EXPECT_GE(seen[4], 0);
    // 100 slices in each of 60 frames are 6000 a second, so a slice is about 166 cycles and the
    // limit is 266.
    EXPECT_LE(seen[4], 1000000 / 6000 + 100) << "at most one slice and one step";
    EXPECT_NEAR(seen[5], t * 1e6, 0.5) << "every cycle since the reset";
    EXPECT_NEAR(seen[6], 10 * line_period + 1.0 / 60.0 - t, 1e-9) << "line 10 was passed: next frame";
    EXPECT_NEAR(seen[7], 200 * line_period - t, 1e-9);
    EXPECT_DOUBLE_EQ(cpu_getscanlineperiod(), line_period);
}

// The run stops at 0.003 s, before the first tick at 1/120 s, so the count is measured against
// that first interrupt. left starts at -1 so that the first step from 0.002 s on is the one kept.
TEST_F(CpuExecTest, GeticountCountsCyclesToTheNextVblankInterrupt)
{
    cpu(1, 600000, vblank0, 2);
    start();
    machine_reset();
    static int left;
    left = -1;
    testcpu::step_hook() = [](int) {
        if (left < 0 && timer_now() >= 0.002)
            left = cpu_geticount();
    };
    run_until(0.003);
    // 1/120 s apart: 5000 cycles, 1200 of them gone at 0.002 s.
    EXPECT_NEAR(left, 3800, 10);
}

// The wait begins at CPU 1's first step, close to time 0, and lasts 0.005 s: the CPU must still be
// held at 0.004 s and free again by 0.0051 s.
TEST_F(CpuExecTest, TimedWaitsResumeAfterTheirTime)
{
    cpu(1, 100000);
    cpu(2, 100000);
    start();
    machine_reset();
    static int waited;
    waited = 0;
    testcpu::step_hook() = [](int cpu) {
        if (cpu == 1 && !waited) {
            waited = 1;
            cpu_yielduntil_time(0.005);
        }
    };
    run_until(0.004);
    EXPECT_TRUE(timer_iscpuheld(1, SUSPEND_REASON_TRIGGER));
    run_until(0.0051);
    EXPECT_FALSE(timer_iscpuheld(1, SUSPEND_REASON_TRIGGER));
}

} // namespace
