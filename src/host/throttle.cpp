// Frame pacing over the host clock: which frames are drawn, when they are
// released, how fast the emulation runs and how the skip level follows it.
#include "host/throttle.h"

#include <cstdio>
#include <cstring>

#include "cpuexec.h"
#include "host/display.h"
#include "base/errorlog.h"
#include "base/profiler.h"
#include "base/reset.h"
#include "host/hostinput.h"
#include "host/hostopts.h"
#include "host/window.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat.h"
#include "timer.h"
#include "video.h"

// Each emulated frame enters through osd_frame_handoff, which looks up the current level and
// counter in skiptable and passes a drawn frame to frame_update_display. That waits for the
// frame's moment, measures speed, hands the bitmap to the window and lets automatic skipping vote.
// The steps share one ThrottleState, ts. Speed measurement and vote happen only at counter 0, so
// they depend on column 0 of each skiptable row being 0.
const int skiptable[12][12] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
    {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1},
    {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, {0, 1, 0, 0, 1, 0, 1, 0, 0, 1, 0, 1},
    {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}, {0, 1, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1},
    {0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 1}, {0, 1, 1, 1, 0, 1, 1, 1, 0, 1, 1, 1},
    {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
};

// Every row sums to 12, the length of a period, and holds 0 wherever skiptable skips. Rows wrap
// round: at level 1 the last frame is skipped, so column 0 holds 2.
const int waittable[12][12] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0},
    {2, 1, 1, 1, 1, 0, 2, 1, 1, 1, 1, 0}, {2, 1, 1, 0, 2, 1, 1, 0, 2, 1, 1, 0},
    {2, 1, 0, 2, 1, 0, 2, 1, 0, 2, 1, 0}, {2, 0, 2, 1, 0, 2, 0, 2, 1, 0, 2, 0},
    {2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0}, {2, 0, 2, 0, 0, 3, 0, 2, 0, 0, 3, 0},
    {3, 0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0}, {4, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0},
    {6, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0}, {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

int vector_updates;

namespace {

ThrottleState ts;

// Ticks of `frames` frames, truncated.
INT64 frame_ticks(int frames)
{
    return (INT64)((double)ts.ticks_per_second * frames / ts.fps);
}

void pacing_sleep()
{
    if (ts.fake_clock)
        ts.fake_clock->sleep_ms(1);
    else
        plat_sleep_ms(1);
}

void start_values()
{
    // The clock and its rate are carried across the memset, so a reset neither drops a test's
    // clock nor asks the platform for its rate again.
    const ThrottleClock *fake_clock = ts.fake_clock;
    const INT64 ticks_per_second = ts.ticks_per_second;
    memset(&ts, 0, sizeof ts);
    ts.fake_clock = fake_clock;
    ts.ticks_per_second = ticks_per_second;
    ts.speed_percent = 100;
    ts.last_leds = -1;
    ts.fps = 60.0;
}

struct ThrottleInit {
    ThrottleInit() { start_values(); }
} throttle_init;

void show_fps_countdown()
{
    if (!ts.show_fps)
        ts.fps_countdown = (int)(ts.fps * 2);
    ts.measured_frames = 0;
}

// A waiting frame sleeps until its time in one go: nothing runs meanwhile.
void waiting_pace()
{
    INT64 now = osd_cycles();
    INT64 target = ts.period_end + frame_ticks(ts.counter);
    INT64 ms_ticks = ts.ticks_per_second / 1000;
    // A clock of under 1000 ticks per second gives ms_ticks 0, which would divide by zero below.
    if (now >= target || ms_ticks <= 0)
        return;
    // Rounded up so that the request does not fall short: at 1000 ticks per millisecond, 16,667
    // remaining ticks become 17 ms.
    INT64 ms = (target - now + ms_ticks - 1) / ms_ticks;
    if (ms > 1000)
        ms = 1000;
    profiler_mark(PROFILER_IDLE);
    if (ts.fake_clock)
        ts.fake_clock->sleep_ms((UINT32)ms);
    else
        plat_sleep_ms((UINT32)ms);
    profiler_mark(PROFILER_END);
}

void frame_update_display(Bitmap *bitmap)
{
    // Waiting and paused frames have already slept in waiting_pace. The clock is read after the
    // wait, so the measured period includes it.
    if (video_options.throttle && !ts.waiting && !ts.paused)
        throttle_speed();
    INT64 now = osd_cycles();

    if (ts.measure_start) {
        ts.measured_frames++;
        if (ts.measured_frames + 1 == video_options.frames_to_run)
            ts.exit_flag = 1;
        ts.measure_end = now;
    } else if (timer_now() > 1.0) {
        ts.measure_start = now;
    }

    if (ts.counter == 0) {
        // At 1,000,000 ticks per second and 60 fps, a period of 200,000 ticks gives e = 10,000 and
        // a speed of 100; 400,000 ticks give 20,000 and 50.
        int e = (int)((double)(now - ts.period_start) * ts.fps / 1200.0);
        // A period shorter than the clock can measure keeps the last speed.
        if (e > 0)
            ts.speed_percent = (int)((ts.ticks_per_second + e / 2) / e);
        // The next period is scheduled from the actual time, so lateness at the start of a period
        // is not made up later.
        ts.period_start = now;
    }

    // Adds up emulated frames, skipped ones included, so the vector count is latched about once
    // per emulated second; the remainder carries over.
    ts.wait_accumulator += waittable[ts.level][ts.counter];
    if (ts.wait_accumulator >= (int)ts.fps) {
        ts.wait_accumulator -= (int)ts.fps;
        ts.vector_updates_shown = vector_updates;
        vector_updates = 0;
    }

    if (ts.show_fps || ts.fps_countdown) {
        char line1[64], line2[64];
        fps_text_format(line1, sizeof line1, line2, sizeof line2);
        display_draw_text(bitmap, line1, line2);
        if (ts.fps_countdown && --ts.fps_countdown == 0 && !ts.show_fps)
            vh_request_full_redraw();
    }

    display_update_lookups(bitmap);
    profiler_mark(PROFILER_BLIT);
    window_draw_frame(bitmap);
    profiler_mark(PROFILER_END);
    if (video_options.dirty)
        display_dirty_clear();
    autoframeskip_adjust();
}

}  // namespace

INT64 osd_cycles()
{
    if (ts.fake_clock)
        return ts.fake_clock->ticks();
    if (!ts.ticks_per_second) {
        errorlog_printf("using the platform clock for timing ... ");
        ts.ticks_per_second = plat_ticks_per_second();
        errorlog_printf("ticks/second = %d\n", (int)ts.ticks_per_second);
    }
    return plat_ticks();
}

INT64 osd_cycles_per_second()
{
    osd_cycles();
    return ts.ticks_per_second;
}

void throttle_set_clock(const ThrottleClock *clock)
{
    // The pointer itself is kept, so the clock must outlive its use here. NULL zeroes the rate,
    // which makes osd_cycles ask the platform at once.
    ts.fake_clock = clock;
    ts.ticks_per_second = clock ? clock->ticks_per_second : 0;
    osd_cycles();
}

ThrottleState *throttle_state() { return &ts; }

void throttle_reset()
{
    start_values();
    vector_updates = 0;
}
MODULE_RESET(throttle_reset);

void throttle_display_start(double fps)
{
    osd_cycles();
    ts.fps = fps > 0.0 ? fps : 60.0;
    ts.level = video_options.frameskip;
    if (ts.level < 0)
        ts.level = 0;
    if (ts.level > 11)
        ts.level = 11;
    ts.autoframeskip = video_options.autoframeskip;
    ts.timing_reset = 1;
    ts.last_leds = -1;
}

void throttle_pause(int flag)
{
    ts.paused = flag;
    // Stays set after the pause ends, until autoframeskip_adjust clears it, so a period partly
    // spent paused casts no vote.
    if (flag)
        ts.recently_paused = 1;
}

void osd_waiting_screen(int on) { ts.waiting = on != 0; }

int osd_waiting_frame()
{
    if (video_options.frames_to_run > 0 && ++ts.waiting_frames >= video_options.frames_to_run)
        ts.exit_flag = 1;
    return ts.exit_flag;
}

void throttle_print_average()
{
    if (ts.measured_frames && ts.measure_end != ts.measure_start)
        printf("Average FPS: %f (%d frames)\n",
               (double)ts.ticks_per_second * ts.measured_frames /
                   (double)(ts.measure_end - ts.measure_start),
               ts.measured_frames);
}

int osd_frame_will_skip() { return skiptable[ts.level][ts.counter]; }

void osd_frame_handoff(Bitmap *bitmap, Bitmap *debug_bitmap, UINT32 led_bits)
{
    if ((int)led_bits != ts.last_leds) {
        ts.last_leds = (int)led_bits;
        keyboard_leds_set((int)led_bits);
    }
    if (ts.timing_reset) {
        ts.timing_reset = 0;
        // Putting the period's start 12 frames back makes period_end the present moment when the
        // counter is 0, so the first frame is not held.
        ts.period_start = osd_cycles() - frame_ticks(12);
    }
    // The frame at counter 0 is due at period_end, the one at counter k k frames later. Both waits
    // read this, so it is set first.
    if (ts.counter == 0)
        ts.period_end = ts.period_start + frame_ticks(12);
    // A paused frame (pause, a state position prompt) sleeps until its time
    // as a start screen's does; it counts toward -frames_to_run as a played
    // frame does.
    if (ts.waiting) {
        waiting_pace();
        osd_waiting_frame();
    } else if (ts.paused) {
        waiting_pace();
    }
    if (!skiptable[ts.level][ts.counter])
        frame_update_display(bitmap);
    if (debug_bitmap)
        ts.debugger_shown = 1;   // the debugger display hook does nothing
    frame_keys_check();
    ts.counter = (ts.counter + 1) % 12;
    message_pump();
    input_poll();
}

// Sleeps in short steps while enough time remains, then spins on the clock until the target.
// Targets are fixed within a period, so after a late frame the following waits shrink until the
// schedule is caught up.
void throttle_speed()
{
    if (video_options.syncrefresh)
        return;
    INT64 now = osd_cycles();
    INT64 target = ts.period_end + frame_ticks(ts.counter);
    if (now >= target)
        return;
    if (ts.average_sleep == 0.0)
        ts.average_sleep = (double)(ts.ticks_per_second / 1000);
    profiler_mark(PROFILER_IDLE);
    while (now < target) {
        if (video_options.sleep && !(ts.autoframeskip && ts.level > 0)) {
            // At 1,000,000 ticks per second the estimate starts at 1000. A sleep that takes 2000
            // ticks raises it to 1100, and another sleep then needs more than 1210 ticks left.
            if (target - now > (INT64)(ts.average_sleep * 1.1)) {
                pacing_sleep();
                INT64 t = osd_cycles();
                ts.average_sleep = ts.average_sleep * 0.9 + (double)(t - now) * 0.1;
            }
        }
        now = osd_cycles();
    }
    profiler_mark(PROFILER_END);
}

// Votes gather in skip_adjust, so opposite ones cancel out. From 0, three votes at 100 percent or
// more lower the level by one. A vote at 60 percent subtracts 6, which the loop turns into three
// levels up. From 80 to 99 percent two votes raise it by one, and only while the level is 7 or
// below.
void autoframeskip_vote(int s)
{
    if (s >= 100) {
        if (++ts.skip_adjust > 2) {
            ts.skip_adjust = 0;
            if (ts.level > 0)
                ts.level--;
        }
        return;
    }
    if (s < 80)
        ts.skip_adjust -= (90 - s) / 5;
    else if (ts.level <= 7)
        ts.skip_adjust -= 1;
    while (ts.skip_adjust <= -2) {
        ts.skip_adjust += 2;
        if (ts.level <= 10)
            ts.level++;
    }
}

void autoframeskip_adjust()
{
    if (ts.counter != 0 || !video_options.throttle || !ts.autoframeskip)
        return;
    if (!ts.recently_paused && !ts.debugger_shown && cpu_frame_number() > 24)
        autoframeskip_vote(ts.speed_percent);
    ts.recently_paused = ts.paused;
    ts.debugger_shown = 0;
}

// The frameskip keys walk a ring: automatic, 0 up to 11, then automatic again, with the decrease
// key going the other way.
void frame_keys_check()
{
    if (input_type_hit(IPT_UI_FRAMESKIP_INC)) {
        if (ts.autoframeskip) {
            ts.autoframeskip = 0;
            ts.level = 0;
        } else if (ts.level == 11) {
            ts.level = 0;
            ts.autoframeskip = 1;
        } else {
            ts.level++;
        }
        show_fps_countdown();
    }
    if (input_type_hit(IPT_UI_FRAMESKIP_DEC)) {
        if (ts.autoframeskip) {
            ts.autoframeskip = 0;
            ts.level = 11;
        } else if (ts.level == 0) {
            ts.autoframeskip = 1;
        } else {
            ts.level--;
        }
        show_fps_countdown();
    }
    if (input_type_hit(IPT_UI_THROTTLE)) {
        video_options.throttle ^= 1;
        ts.measured_frames = 0;
    }
    if (input_type_hit(IPT_UI_SHOW_FPS)) {
        // The countdown starts only while show_fps is off, so this press dismisses the temporary
        // text without turning on the permanent one.
        if (ts.fps_countdown) {
            ts.fps_countdown = 0;
            vh_request_full_redraw();
        } else {
            ts.show_fps ^= 1;
            if (!ts.show_fps)
                vh_request_full_redraw();
        }
    }
    if (input_type_hit(IPT_OSD_1))
        window_toggle_fullscreen();
}

void fps_text_format(char *line1, int size1, char *line2, int size2)
{
    // Level 3 at 60 fps and 100 percent gives (9 * 60 * 100 + 600) / 1200 = 45.5, shown as 45; the
    // 600 rounds to the nearest frame.
    int shown = (int)(((12 - ts.level) * ts.fps * ts.speed_percent + 600) / 1200);
    // A space before each field: as wide as ever while the numbers fit, and
    // never run together when one outgrows its width (a level of 10 or
    // more, a speed of 1000% or more).
    snprintf(line1, (size_t)size1, "%s %d %3d%% %3d/%d fps", ts.autoframeskip ? "auto" : "fskp",
             ts.level, ts.speed_percent, shown, (int)(ts.fps + 0.5));
    line2[0] = 0;
    if (display_is_vector())
        snprintf(line2, (size_t)size2, " %d vector updates", ts.vector_updates_shown);
    else if (vh_partial_update_count() > 1)
        snprintf(line2, (size_t)size2, " %d partial updates", vh_partial_update_count());
}
