// The video side of a run: opening (palette, graphics sets, display, screen
// bitmap, buffered sprite RAM, UI font, pens), partial updates of the
// screen bitmap and the per-frame screen update.
#pragma once

#include "zytypes.h"

// 0 = opened; on failure everything built is undone and 1 returned.
int vh_open();
void vh_close();
// Draws the screen bitmap up to and including the scanline.
void vh_partial_update(int scanline);
// The frame road's per-frame step: 1 = the user asked to quit.
int machine_update_screen();
void vh_draw_frame();
void vh_show_frame();
void vh_partial_lines_reset();
void vh_request_full_redraw();
// Nonzero while a full redraw is asked for and not yet drawn.
int vh_full_redraw_pending();
void set_led_status(int led, int on);

// The frame's partial-update state (read by the display layer and tests).
int vh_next_update_line();
int vh_partial_update_count();
UINT32 vh_led_status_bits();

// Puts the video module back to its start.
void video_reset();
