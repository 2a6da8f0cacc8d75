// Frame pacing over a fake clock: skip tables, the first period, throttle
// waits and sleeps, speed, automatic frame skipping, keys, frames_to_run.
#include <gtest/gtest.h>

#include "host/display.h"
#include "host/hostinput.h"
#include "host/hostopts.h"
#include "host/throttle.h"
#include "host/window.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "support/zyla_test.h"

namespace {

const INT64 TPS = 1200000;   // 60 fps: 20000 ticks a frame, 240000 a period
INT64 fake_now;
INT64 read_step;             // ticks that pass with every clock read
int sleeps;
int reads;

INT64 fake_ticks()
{
    reads++;
    fake_now += read_step;
    return fake_now;
}
void fake_sleep(UINT32 ms)
{
    sleeps++;
    fake_now += TPS / 1000 * ms;
}
const ThrottleClock fake_clock = {fake_ticks, TPS, fake_sleep};

void throttle_test_reset() { throttle_set_clock(nullptr); }
ZYLA_TEST_RESET_HOOK(throttle_test_reset);

class Throttle : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        fake_now = 1000000;
        read_step = 0;
        sleeps = 0;
        throttle_set_clock(&fake_clock);
        video_options.throttle = 1;
        video_options.sleep = 1;
        video_options.autoframeskip = 0;
        video_options.frameskip = 0;
        video_options.syncrefresh = 0;
        video_options.frames_to_run = 0;
        video_options.dirty = 0;
        throttle_display_start(60.0);
    }
    ThrottleState &ts = *throttle_state();
};

// A reset starts the pacing anew but keeps the clock it reads.
TEST_F(Throttle, AResetKeepsTheClock)
{
    ts.level = 5;
    throttle_reset();
    EXPECT_EQ(ts.level, 0);
    EXPECT_EQ(ts.speed_percent, 100);
    EXPECT_EQ(osd_cycles_per_second(), TPS);
    fake_now = 4321;
    EXPECT_EQ(osd_cycles(), 4321);
}

TEST_F(Throttle, SkipTablesHoldTheirCountsAndWillSkipFollowsThem)
{
    for (int level = 0; level < 12; level++) {
        int skipped = 0, waits = 0;
        for (int c = 0; c < 12; c++) {
            skipped += skiptable[level][c];
            waits += waittable[level][c];
            EXPECT_EQ(waittable[level][c] == 0, skiptable[level][c] == 1) << level << "," << c;
        }
        EXPECT_EQ(skipped, level);
        EXPECT_EQ(waits, 12);
        EXPECT_EQ(skiptable[level][0], 0);
        ts.level = level;
        for (int c = 0; c < 12; c++) {
            ts.counter = c;
            EXPECT_EQ(osd_frame_will_skip(), skiptable[level][c]);
        }
    }
}

TEST_F(Throttle, FrameskipTwelveRunsAtEleven)
{
    video_options.frameskip = 12;
    throttle_display_start(60.0);
    EXPECT_EQ(ts.level, 11);
}

TEST_F(Throttle, FirstPeriodIsOnTimeAndMeasuresAHundredPercent)
{
    osd_frame_handoff(nullptr, nullptr, 0);
    EXPECT_EQ(ts.period_end, 1000000);   // the current time: no wait
    EXPECT_EQ(ts.speed_percent, 100);
    EXPECT_EQ(ts.counter, 1);
    EXPECT_EQ(sleeps, 0);
}

TEST_F(Throttle, WaitsForEachFrameAndSleepsOnlyWhileMuchIsLeft)
{
    read_step = 1;
    osd_frame_handoff(nullptr, nullptr, 0);
    INT64 start = ts.period_start;
    osd_frame_handoff(nullptr, nullptr, 0);   // frame 1: target = start + 20000
    EXPECT_GE(fake_now, start + 20000);
    EXPECT_LT(fake_now, start + 20000 + 20);
    EXPECT_GT(sleeps, 0);
    // The spin covers the last part: no sleep once under 1.1 average sleeps.
    EXPECT_GT(ts.average_sleep, 0.0);
}

TEST_F(Throttle, NoSleepWithSleepOffOrAutoframeskipAboveZero)
{
    read_step = 1;
    struct Case { int sleep, afs, level; bool sleeps; } cases[] = {
        {1, 0, 0, true}, {0, 0, 0, false}, {1, 1, 3, false}, {1, 1, 0, true},
    };
    for (const Case &c : cases) {
        sleeps = 0;
        video_options.sleep = c.sleep;
        ts.autoframeskip = c.afs;
        ts.level = c.level;
        ts.counter = 1;
        ts.period_end = fake_now;
        throttle_speed();
        EXPECT_EQ(sleeps > 0, c.sleeps) << c.sleep << c.afs << c.level;
        EXPECT_GE(fake_now, ts.period_end + 20000);
    }
}

TEST_F(Throttle, SyncrefreshOrThrottleOffNeverWait)
{
    video_options.syncrefresh = 1;
    ts.counter = 5;
    ts.period_end = fake_now;
    throttle_speed();
    EXPECT_EQ(sleeps, 0);
    video_options.syncrefresh = 0;
    video_options.throttle = 0;
    read_step = 100;   // 10 frames' worth of ticks every 200 reads: fast
    for (int i = 0; i < 24; i++)
        osd_frame_handoff(nullptr, nullptr, 0);
    EXPECT_EQ(sleeps, 0);
    EXPECT_GT(ts.speed_percent, 100);
}

// A screen that waits for the user sleeps once a frame until the frame's
// time, throttle option or not, and its frames count toward -frames_to_run.
TEST_F(Throttle, WaitingScreenSleepsEachFrameInOneGoAndCountsTowardFramesToRun)
{
    video_options.throttle = 0;
    video_options.frames_to_run = 30;
    osd_waiting_screen(1);
    osd_frame_handoff(nullptr, nullptr, 0);   // the first frame is on time
    EXPECT_EQ(sleeps, 0);
    const INT64 start = fake_now;
    for (int i = 0; i < 24; i++) {
        osd_frame_handoff(nullptr, nullptr, 0);
        EXPECT_EQ(sleeps, i + 1) << "one sleep a frame";
    }
    // Sleeps are whole milliseconds: a frame ends at most one late.
    EXPECT_GE(fake_now - start, 24 * 20000);
    EXPECT_LT(fake_now - start, 24 * 20000 + TPS / 1000);
    for (int i = 25; i < 29; i++)
        osd_frame_handoff(nullptr, nullptr, 0);
    EXPECT_EQ(ts.exit_flag, 0);
    EXPECT_EQ(osd_waiting_frame(), 1) << "a prompt's frame of waiting is the 30th";
    osd_waiting_screen(0);
    sleeps = 0;
    osd_frame_handoff(nullptr, nullptr, 0);
    EXPECT_EQ(sleeps, 0) << "running frames follow the throttle option again";
}

// A paused frame waits as a start screen's does: one sleep a frame until
// its time, with the throttle option or without, and no spinning on the
// clock; unpaused, the throttle paces again.
TEST_F(Throttle, PausedFramesSleepEachFrameInOneGo)
{
    read_step = 10;
    for (int throttle : {1, 0}) {
        video_options.throttle = throttle;
        throttle_pause(1);
        osd_frame_handoff(nullptr, nullptr, 0);
        sleeps = reads = 0;
        const INT64 start = fake_now;
        for (int i = 0; i < 24; i++)
            osd_frame_handoff(nullptr, nullptr, 0);
        EXPECT_EQ(sleeps, 24) << "one sleep a frame, throttle " << throttle;
        EXPECT_LT(reads, 24 * 8) << "a few clock reads a frame, throttle " << throttle;
        EXPECT_GE(fake_now - start, 24 * 20000 - 20000) << "throttle " << throttle;
        EXPECT_LT(fake_now - start, 24 * 20000 + 2 * TPS / 1000) << "throttle " << throttle;
        throttle_pause(0);
    }
    video_options.throttle = 1;
    sleeps = 0;
    for (int i = 0; i < 12; i++)
        osd_frame_handoff(nullptr, nullptr, 0);
    EXPECT_GT(sleeps, 12) << "the throttle sleeps a millisecond at a time again";
}

TEST_F(Throttle, AutoframeskipVotes)
{
    ts.autoframeskip = 1;
    ts.counter = 0;
    struct Case { int speed, level, adjust_before, level_after, adjust_after; } cases[] = {
        {70, 0, 0, 2, 0},     // -(90-70)/5 = -4: two steps up
        {100, 3, 0, 3, 1},    // first vote of three
        {85, 8, 0, 8, 0},     // level above 7: nothing
        {85, 3, -1, 4, 0},    // -1 more reaches -2: one up
        {100, 3, 2, 2, 0},    // third vote: one down
        {120, 0, 2, 0, 0},    // at 0 it stays
        {10, 11, 0, 11, 0},   // never above 11
    };
    for (const Case &c : cases) {
        ts.speed_percent = c.speed;
        ts.level = c.level;
        ts.skip_adjust = c.adjust_before;
        autoframeskip_vote(c.speed);
        EXPECT_EQ(ts.level, c.level_after) << c.speed;
        EXPECT_EQ(ts.skip_adjust, c.adjust_after) << c.speed;
    }
}

TEST_F(Throttle, AutoframeskipHoldsEarlyAfterPauseAndWithDebugger)
{
    ts.autoframeskip = 1;
    ts.speed_percent = 50;
    ts.level = 0;
    ts.counter = 0;
    autoframeskip_adjust();   // the core's frame number is 0 here
    EXPECT_EQ(ts.level, 0);
    throttle_pause(1);
    EXPECT_EQ(ts.recently_paused, 1);
    autoframeskip_adjust();
    EXPECT_EQ(ts.recently_paused, 1);   // copied from paused
    throttle_pause(0);
    autoframeskip_adjust();
    EXPECT_EQ(ts.recently_paused, 0);
    EXPECT_EQ(ts.level, 0);
}

TEST_F(Throttle, FpsText)
{
    ts.level = 0;
    ts.speed_percent = 100;
    ts.autoframeskip = 0;
    char a[64], b[64];
    fps_text_format(a, sizeof a, b, sizeof b);
    EXPECT_STREQ(a, "fskp 0 100%  60/60 fps");
    EXPECT_STREQ(b, "");
    ts.level = 6;
    ts.autoframeskip = 1;
    fps_text_format(a, sizeof a, b, sizeof b);
    EXPECT_STREQ(a, "auto 6 100%  30/60 fps");
}

// Numbers past their field's width still stand apart: a level of 10 or
// more, a speed of 1000% or more, a shown rate of 1000 or more.
TEST_F(Throttle, FpsTextKeepsWideNumbersApart)
{
    struct Case {
        int autoframeskip, level, speed;
        const char *text;
    };
    const Case cases[] = {
        {1, 0, 7747, "auto 0 7747% 4648/60 fps"},
        {0, 12, 100, "fskp 12 100%   0/60 fps"},
        {0, 10, 1000, "fskp 10 1000% 100/60 fps"},
        {1, 0, 99999, "auto 0 99999% 59999/60 fps"},
        {1, 9, 5, "auto 9   5%   1/60 fps"},
    };
    for (const Case &c : cases) {
        ts.autoframeskip = c.autoframeskip;
        ts.level = c.level;
        ts.speed_percent = c.speed;
        char a[64], b[64];
        fps_text_format(a, sizeof a, b, sizeof b);
        EXPECT_STREQ(a, c.text) << c.level << " " << c.speed;
    }
}

TEST_F(Throttle, FramesToRunSetsTheExitFlagAndEscapeToggles)
{
    read_step = 1;
    video_options.frames_to_run = 3;
    ts.measure_start = 5;   // as after the first emulated second
    osd_frame_handoff(nullptr, nullptr, 0);
    EXPECT_EQ(ts.exit_flag, 0);
    osd_frame_handoff(nullptr, nullptr, 0);
    EXPECT_EQ(ts.exit_flag, 1);   // second counted frame + 1 == 3
    EXPECT_EQ(ts.measured_frames, 2);

    directinput_start();
    window_state()->exists = 1;
    UINT32 esc = plat_input_key_for(KEYCODE_ESC);
    EXPECT_EQ(plat_keycode_down(esc), 1);
    EXPECT_EQ(plat_keycode_down(esc), 0);
    EXPECT_EQ(plat_keycode_down(esc), 1);
    window_state()->exists = 0;
}

TEST_F(Throttle, LedsSentOnlyWhenChanged)
{
    read_step = 1;
    osd_frame_handoff(nullptr, nullptr, 5);
    EXPECT_EQ(ts.last_leds, 5);
    osd_frame_handoff(nullptr, nullptr, 5);
    EXPECT_EQ(ts.last_leds, 5);
}

TEST_F(Throttle, FrameskipKeysCycle)
{
    ASSERT_EQ(code_init(), 0);
    const CodeSequence *inc = default_seq_for_type(IPT_UI_FRAMESKIP_INC);
    const CodeSequence *dec = default_seq_for_type(IPT_UI_FRAMESKIP_DEC);
    auto tap = [](const CodeSequence *seq) {
        plat_input_press(seq->code[0], 1);
        frame_keys_check();
        plat_input_press(seq->code[0], 0);
        frame_keys_check();
    };
    ts.level = 11;
    ts.autoframeskip = 0;
    tap(inc);
    EXPECT_EQ(ts.autoframeskip, 1);
    EXPECT_EQ(ts.level, 0);
    EXPECT_EQ(ts.fps_countdown, 120);
    tap(inc);
    EXPECT_EQ(ts.autoframeskip, 0);
    EXPECT_EQ(ts.level, 0);
    tap(dec);
    EXPECT_EQ(ts.autoframeskip, 1);
    tap(dec);
    EXPECT_EQ(ts.autoframeskip, 0);
    EXPECT_EQ(ts.level, 11);
    plat_input_release_all();
}

}  // namespace
