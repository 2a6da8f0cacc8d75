// The blitter: copies the visible part of a frame into a destination
// surface, converting pixels, scaling up to 3 x 4, with scanline and RGB
// effects and skipping of unchanged 16 x 16 areas.
#pragma once

#include "zytypes.h"

struct BlitParams {
    void *dst_base;
    int dst_pitch;          // bytes
    int dst_depth;          // 16, 24 or 32
    int dst_x, dst_y;
    int x_scale;            // 1-3
    int y_scale;            // 1-4
    int scanline;           // 1: one more destination row per source row, left out
    int effect;             // effect id: 0, 1-3 scanlines, 10-17 RGB
    const void *src_base;   // row 0 of the frame
    int src_pitch;          // bytes
    int src_depth;          // 15, 16 or 32
    const UINT32 *lookup;   // 2-byte sources: 16-bit lookup for 16-bit destinations, else 32-bit
    int src_x, src_y;
    int width, height;      // source pixels
    const UINT8 *dirty_grid;  // NULL: no skipping
    int dirty_pitch;        // cells per grid row
};

struct EffectRow {
    const char *name;
    int id;
    int min_x, min_y, max_x, max_y;
};
enum { EFFECT_COUNT = 12 };
extern const EffectRow effect_table[EFFECT_COUNT];

// Performs the blit; full = 1 redraws everything (no skipping, black
// scanline rows). Returns 1.
int blit_run(const BlitParams *params, int full);
// The effect table row with this exact name, or -1.
int effect_lookup(const char *name);
// The id for the chosen effect row and the blit's scales: 0 when they lie
// outside the row's bounds.
int effect_for_scale(const BlitParams *params);
int effect_for_row(int row, int x_scale, int y_scale);

int cpu_has_mmx();
int cpu_has_sse2();
// Times the loops were chosen anew because the blit's shape changed (tests).
int blit_rebuild_count();
// Forgets the chosen loop and the count (the processor's features are kept).
void blit_reset_state();
