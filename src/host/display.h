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
