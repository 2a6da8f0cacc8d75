// The host display: creation, the visible part of the screen bitmap, frame
// skipping and the hand-off of each frame.
#pragma once

#include "zytypes.h"
#include "osd.h"

struct Bitmap;

// Right then left shift of each channel of a 16-bit pixel, and the left
// shifts of a 32-bit pixel; the output replaces them with its own format.
struct DisplayPixelFormat {
    int rs16, gs16, bs16;   // right shifts
    int rl16, gl16, bl16;   // left shifts
    int r32, g32, b32;      // left shifts
};
DisplayPixelFormat *display_pixel_format();

enum { DIRTY_GRID_PITCH = 256, DIRTY_GRID_ROWS = 76 };

struct DisplayState {
    int depth;              // display depth: 15 becomes 16
    UINT32 attributes;
    int orientation;
    int vector;             // attribute bit 0
    int direct;             // the frames hold RGB, not pens
    int vis_min_x, vis_max_x, vis_min_y, vis_max_y;
    int vis_width, vis_height;
    int color_count;
    UINT8 *palette;         // color_count RGB triplets
    UINT8 *pen_dirty;
    int palette_dirty;
    UINT32 *lookup16;       // 16-bit pixel in both halves
    UINT32 *lookup32;
    int gamma_table[256];
    int gamma_dirty;
    // One byte per 16 x 16 cell of the visible area, 256 cells a row, with
    // a spare column and row for the marking loops.
    UINT8 dirty_grid[DIRTY_GRID_PITCH * DIRTY_GRID_ROWS];
    DisplayPixelFormat format = {3, 3, 3, 10, 5, 0, 16, 8, 0};
    float gamma_value = 1.0f;
    float brightness = 1.0f;
    float pause_dim = 1.0f;   // 0.65 while paused
};
const DisplayState *display_state();

// Before each drawn frame: the gamma table and the pen lookups.
void display_update_lookups(Bitmap *bitmap);
void display_dirty_clear();
void display_dirty_all();
int display_is_vector();
// Draws the frame-rate lines in the top right corner (when the UI has a
// text drawer).
void display_draw_text(Bitmap *bitmap, const char *line1, const char *line2);
// Frees the palette buffers and puts the colour state back (tests).
void display_reset();
