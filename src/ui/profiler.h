// The profiler: time spent per activity, shown on screen.
#pragma once

struct Bitmap;

void profiler_start();
void profiler_stop();
void profiler_show(Bitmap *bitmap);
