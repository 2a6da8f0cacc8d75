// Sound frame time base: a callback-less timer armed at every frame end
// measures the emulated time since the frame began.
#include "sndchips/timebase.h"

#include "timer.h"
#include "zyla.h"

static double frame_period;
static double frame_rate;
static Timer *frame_timer;

void sound_frame_setup()
{
    float hz = Machine->drv->refresh_rate_hz;
    frame_period = hz > 0.0f ? 1.0 / double(hz) : 0.0;
    frame_rate = frame_period > 0.0 ? 1.0 / frame_period : 0.0;
    frame_timer = timer_new(nullptr);
}

void sound_frame_restart()
{
    if (frame_timer)
        timer_arm(frame_timer, TIME_NEVER, 0, 0.0);
}

int sound_frame_portion(double elapsed, int n)
{
    double x = elapsed * double(n) * frame_rate;
    // Clamp before converting so that a huge time cannot overflow the int.
    if (n >= 0)
        return x < double(n) ? int(x) : n;
    return x > double(n) ? int(x) : n;
}

int sound_frame_position(int n)
{
    return sound_frame_portion(timer_since_start(frame_timer), n);
}

double sound_frame_rate() { return frame_rate; }
