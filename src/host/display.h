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
