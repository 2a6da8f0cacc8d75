// Sound frame time base: a callback-less timer armed at every frame end
// measures the emulated time since the frame began.
#include "sndchips/timebase.h"

#include "base/reset.h"
#include "timer.h"
#include "zyla.h"

// The timer belongs to the timer module, which drops it on its own reset.
struct FrameTimeBase {
    double period;
    double rate;
    Timer *timer;
};
static FrameTimeBase tb;

static void sound_frame_reset_state() { tb = {}; }
MODULE_RESET(sound_frame_reset_state);

void sound_frame_setup()
{
    float hz = Machine->drv->refresh_rate_hz;
    tb.period = hz > 0.0f ? 1.0 / double(hz) : 0.0;
    tb.rate = tb.period > 0.0 ? 1.0 / tb.period : 0.0;
    tb.timer = timer_new(nullptr);
}

void sound_frame_restart()
{
    if (tb.timer)
        timer_arm(tb.timer, TIME_NEVER, 0, 0.0);
}

int sound_frame_portion(double elapsed, int n)
{
    double x = elapsed * double(n) * tb.rate;
    // Clamp before converting so that a huge time cannot overflow the int.
    if (n >= 0)
        return x < double(n) ? int(x) : n;
    return x > double(n) ? int(x) : n;
}

int sound_frame_position(int n)
{
    return sound_frame_portion(timer_since_start(tb.timer), n);
}

double sound_frame_rate() { return tb.rate; }
