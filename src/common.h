// Services shared by the whole system: the pixel surface and its clip
// rectangle, resource tracking, coin counters, NVRAM helpers, snapshots and
// samples. The records are declared here; the services grow around them.
#pragma once

#include "zytypes.h"

// An inclusive rectangle, used for the visible area and every clip argument.
struct ClipRect {
    int min_x, max_x, min_y, max_y;
};

struct Bitmap;
typedef void (*bitmap_plot_fn)(Bitmap *bitmap, int x, int y, UINT32 pen);
typedef UINT32 (*bitmap_read_fn)(Bitmap *bitmap, int x, int y);
typedef void (*bitmap_plot_box_fn)(Bitmap *bitmap, int x, int y, int width, int height, UINT32 pen);

// A pixel surface of depth 8, 15, 16 or 32 with 16 guard pixels on every side.
struct Bitmap {
    int width, height;      // as allocated, after the orientation swap
    int depth;              // 8, 15, 16 or 32
    void **line;            // line[y] for y = -16 ... height + 15
    void *base;             // first pixel of row 0
    int rowpixels;          // row pitch in pixels
    int rowbytes;           // row pitch in bytes
    bitmap_plot_fn plot;
    bitmap_read_fn read;
    bitmap_plot_box_fn plot_box;
};
