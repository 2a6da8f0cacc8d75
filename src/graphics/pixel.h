// The pixel functions of a bitmap: plot, read and box in game coordinates,
// one function per depth, orientation and dirty marking, and the current
// mark-dirty operation.
#pragma once

#include "zytypes.h"

struct Bitmap;

// Installs plot, read and box for the bitmap's depth and the orientation in
// force, picks the current mark_dirty and fills pen_mode_is_raw.
void bitmap_install_pixel_functions(Bitmap *bitmap);

// Marks a game-coordinate rectangle (inclusive corners) of the screen dirty.
typedef void (*mark_dirty_fn)(int x0, int y0, int x1, int y1);
extern mark_dirty_fn mark_dirty;

// The table behind the pointers, in rows of 8 orientations: plot 8/16/32
// bits each plain then marking, read 8/16/32, box as plot, mark dirty.
#include "common.h"
struct PixelFunctionTable {
    bitmap_plot_fn plot[6][8];
    bitmap_read_fn read[3][8];
    bitmap_plot_box_fn box[6][8];
    mark_dirty_fn mark_dirty[8];
};
extern const PixelFunctionTable pixel_function_table;
