// Frame pacing: the host clock, the 12-frame skip pattern, the throttle that
// waits for each drawn frame's moment, the speed measurement, automatic
// frame skipping and the keys that change them.
#pragma once

#include "osd.h"
#include "zytypes.h"

struct Bitmap;

// Row = frameskip level, column = frame counter; 1 = frame not drawn.
extern const int skiptable[12][12];
// For a drawn frame: emulated frames since the previous drawn one.
extern const int waittable[12][12];

// The clock the pacing reads and the sleep it gives time back with. Tests
// install a fake clock; NULL goes back to the platform's.
struct ThrottleClock {
    INT64 (*ticks)();
    INT64 ticks_per_second;
    void (*sleep_ms)(UINT32 ms);
};
void throttle_set_clock(const ThrottleClock *clock);

// Pacing state, read by the UI and tests.
struct ThrottleState {
    double fps;
    int level;                 // frameskip level 0..11
    int autoframeskip;
    int counter;               // frameskip_counter 0..11
    INT64 period_start, period_end;
    int timing_reset;
    int speed_percent;
    double average_sleep;
    INT64 measure_start, measure_end;
    int measured_frames;
    int show_fps;
    int fps_countdown;
    int wait_accumulator;
    int vector_updates_shown;
    int skip_adjust;
    int paused, recently_paused;
    int debugger_shown;
    int exit_flag;
    int last_leds;
    int waiting;               // frames are of a screen that waits for the user
    int waiting_frames;        // such frames handed off
    // Kept when the pacing starts anew: the clock read (a test's, or null
    // for the platform's) and its ticks per second (0 = not asked yet).
    const ThrottleClock *fake_clock;
    INT64 ticks_per_second;
};
ThrottleState *throttle_state();

// From the display's start: the exact frame rate; clamps the level, arms
// the timing reset and the LED update.
void throttle_display_start(double fps);
// The display's pause call.
void throttle_pause(int flag);
// "Average FPS: ..." at the display's shutdown.
void throttle_print_average();

// Steps of the hand-off, public for tests.
void throttle_speed();
void autoframeskip_adjust();
// One period's vote at `speed` percent: the level change it causes.
void autoframeskip_vote(int speed);
void frame_keys_check();
// The frame-rate text (first line) and the vector / partial-update line
// (second line, empty when none).
void fps_text_format(char *line1, int size1, char *line2, int size2);
// Puts every pacing field back to its process-start value (tests).
void throttle_reset();
