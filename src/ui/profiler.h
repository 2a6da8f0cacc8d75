// The profiler's table: the shares of host time per activity, averaged over
// the last six frames and shown on screen one line per category. The marks
// and the measurement are in base/profiler.h.
#pragma once

#include "base/profiler.h"

struct Bitmap;

// Draws the table and moves to the next frame slot.
void profiler_show(Bitmap *bitmap);
