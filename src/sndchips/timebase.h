// The sound frame time base: how much of the current frame's sound is due
// at the current moment of emulated time.
#pragma once

#include "zytypes.h"

// Frame period and rate from the machine description; takes the elapsed-time
// timer from the core's pool.
void sound_frame_setup();
// Restarts the time since the frame began at 0 (once per frame, at its end).
void sound_frame_restart();
// The part of `n` (a quantity that accrues evenly over a frame) due now.
int sound_frame_position(int n);
// The same for a given time since the frame began, in seconds.
int sound_frame_portion(double elapsed, int n);
double sound_frame_rate();
