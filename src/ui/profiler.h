// The profiler: host time spent per activity, averaged over the last six
// frames and shown on screen one line per category.
#pragma once

#include "zytypes.h"

struct Bitmap;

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
};

// Opens a stretch of a category (0-28) or closes the innermost (-1).
void profiler_mark(int category);
void profiler_start();
void profiler_stop();
// Draws the table and moves to the next frame slot.
void profiler_show(Bitmap *bitmap);

const ProfilerState *profiler_state();
// The tick source: the host's cycle counter's low 32 bits by default.
void profiler_set_clock(UINT32 (*clock)());
void profiler_reset();
