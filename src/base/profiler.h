// The profiler's measurement: host time spent per activity, kept per frame
// for the last six frames. Any layer marks its stretches; the UI shows the
// table (ui/profiler.h). While the profiler is off a mark costs one test.
#pragma once

#include "zytypes.h"

enum {
    PROFILER_CPU1 = 0,      // 0-7: CPU 1 to CPU 8
    PROFILER_MEMREAD = 8,
    PROFILER_MEMWRITE,
    PROFILER_VIDEO,
    PROFILER_DRAWGFX,
    PROFILER_COPYBITMAP,
    PROFILER_TILEMAP_DRAW,
    PROFILER_TILEMAP_DRAW_ROZ,
    PROFILER_TILEMAP_UPDATE,
    PROFILER_BLIT,
    PROFILER_SOUND,
    PROFILER_MIXER,
    PROFILER_TIMER_CALLBACK,
    PROFILER_HISCORE,
    PROFILER_INPUT,
    PROFILER_EXTRA,
    PROFILER_USER1,
    PROFILER_USER2,
    PROFILER_USER3,
    PROFILER_USER4,
    PROFILER_PROFILER,
    PROFILER_IDLE,
    PROFILER_TOTAL,
    PROFILER_END = -1,
    PROFILER_FRAMES = 6,
    PROFILER_FILO_DEPTH = 10
};

struct ProfilerState {
    int on;
    UINT64 sums[PROFILER_FRAMES][PROFILER_TOTAL];
    int cpu_switches[PROFILER_FRAMES];
    int slot;
    int filo_category[PROFILER_FILO_DEPTH];
    UINT32 filo_start[PROFILER_FILO_DEPTH];
    int depth;
    int show_countdown[PROFILER_TOTAL];
    UINT32 (*clock)();   // a test's clock; null for the host's ticks
};

// The module state; read through profiler_state().
extern ProfilerState profiler;

// The mark of a profiler that is on.
void profiler_mark_on(int category);

// Opens a stretch of a category (0-28) or closes the innermost (-1).
inline void profiler_mark(int category)
{
    if (profiler.on) [[unlikely]]
        profiler_mark_on(category);
    else
        profiler.depth = 0;
}

void profiler_start();
void profiler_stop();
ProfilerState *profiler_state();
// The tick source: the host clock's low 32 bits by default.
void profiler_set_clock(UINT32 (*clock)());
void profiler_reset();
