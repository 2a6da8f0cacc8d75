// The host display: creation, the visible part of the screen bitmap, frame
// skipping and the hand-off of each frame.
#pragma once

#include "zytypes.h"

struct Bitmap;

// 0 when the display was created.
int osd_display_start(int width, int height, int depth, int fps, UINT32 video_flags,
                      int orientation);
void osd_display_shutdown();
void osd_display_set_visible(int min_x, int max_x, int min_y, int max_y);
// Non-zero when the frame now emulated will not be drawn.
int osd_frame_will_skip();
// Sets the LEDs, paces the frame, shows it unless skipped, polls the inputs.
void osd_frame_handoff(Bitmap *bitmap, Bitmap *debug_bitmap, UINT32 led_bits);

// Marks a screen-bitmap rectangle (inclusive) for redrawing; nothing while
// dirty tracking is off.
void osd_dirty_rect(int min_x, int min_y, int max_x, int max_y);
// Hands the display the palette's colours (count RGB triplets). A direct-
// colour display writes each colour's pixel value into pens; an indexed one
// keeps its own copy plus black and white at count and count + 1. Both set
// the UI font's four colours. 0 = done, 1 = out of memory.
int osd_display_setup_palette(int count, const UINT8 *rgb, UINT32 *pens,
                              const UINT8 *debug_palette, UINT32 *debug_pens);
// Changes one colour of an indexed display.
void osd_modify_pen(UINT32 pen, UINT8 r, UINT8 g, UINT8 b);
// The colour an indexed display holds for a pen; 0 when it has none.
int osd_display_pen_color(UINT32 pen, UINT8 *r, UINT8 *g, UINT8 *b);

// ---- Colour and screen state of the display (host layer) -------------------

// Gamma (start 1.0), brightness in percent (start 100) and the dimming of a
// paused display; each change marks every pen for the next drawn frame.
void osd_gamma_set(float gamma);
float osd_gamma_get();
void osd_brightness_set(int percent);
int osd_brightness_get();
void osd_display_pause_state(int paused);
void osd_mark_pens_dirty();
void osd_take_snapshot(Bitmap *bitmap);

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
