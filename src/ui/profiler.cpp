// The profiler in its least form: nothing is measured or shown.
#include "ui/profiler.h"

void profiler_start() {}
void profiler_stop() {}
void profiler_show(Bitmap *) {}
