// The program's window: creation, preparation for a game, drawing each
// frame through the blitter, the event pump, keyboard LEDs and cursor, and
// the geometry rules that size, place, maximize and switch it.
#pragma once

#include "zytypes.h"

struct Bitmap;

// A rectangle in screen pixels; right and bottom are exclusive.
struct WindowRect {
    int left, top, right, bottom;
};

int window_create();
int window_display_create(int width, int height, int depth, UINT32 attributes, int orientation);
void window_display_close();
void window_draw_frame(Bitmap *bitmap);
// bitmap NULL = the last frame again.
void window_draw_video(Bitmap *bitmap, int full);
void window_draw_gdi(Bitmap *bitmap, int full);
void message_pump();
void message_pump_if_due();
void keyboard_leds_set(int bits);
int keyboard_leds_get();
void window_update_cursor();

// Geometry.
void window_display_aspect(int width, int height, UINT32 attributes);
void window_set_visible_area(int min_x, int max_x, int min_y, int max_y);
void window_place();
// Sizing edge: 1 left, 2 right, 3 top, 4 top-left, 5 top-right, 6 bottom,
// 7 bottom-left, 8 bottom-right.
void window_constrain_aspect(WindowRect *rect, int edge);
void window_scale_for_area(const WindowRect *rect, int *x_scale, int *y_scale);
// The sizing edge (as above) a resize from `before` to `after` dragged: the
// side whose edge moved while the opposite one stayed; both or neither
// moved counts as the bottom-right.
int window_sizing_edge(const WindowRect &before, const WindowRect &after);
// The user made the framed window `now` (frame included): with option
// keepaspect on and Ctrl (ctrl nonzero) not held it is constrained to the
// aspect for the dragged edge, else taken as it is but never below the
// visible area plus 2.
void window_user_sized(const WindowRect &now, int ctrl);
void window_toggle_maximize();
void window_toggle_fullscreen();
// Shows text in the window before a game's picture (the ROM warnings of a
// run without a terminal): the report's lines, then the prompt's, white on
// black in the UI font at twice its size (once where that does not fit the
// work area, long lines wrapped), the window sized to it and centred. Both
// NULL take the text away; so does the display's creation for a game.
void window_show_text(const char *report, const char *prompt);
// The 16-byte aligned position for a window's left edge.
int window_align_x(int x);

// Geometry state, shared with tests.
struct WindowState {
    int exists;
    int windowed;
    int swap;
    int pixel_aspect;        // attributes & 0x60
    int attr7;
    double aspect;           // client width / height
    double pixel_correction; // of a stretching output; 1.0 without
    int vis_x, vis_y, vis_width, vis_height;
    int shown;
    int maximized;
    WindowRect rect;         // the window in screen coordinates
    WindowRect restore;
    WindowRect saved;        // before full screen; all 0 = none
    int frame_x, frame_y, border;  // frame extras: 0 in full screen or without a frame
    int frame_top;           // the frame above the client area
    int placed_full;         // the back end was last told: cover the screen
    int screen_bpp;
    int screen_width, screen_height;
    Bitmap *last_frame;
    int missed_frames;       // frames left undrawn while nobody saw them
    // Kept when the window's values start anew: the conversion buffer
    // (guarded block, freed by window_reset) and the time of the last
    // message pump.
    UINT8 *conversion;
    INT64 last_pump;
    // The text shown before a game's picture (guarded block, 32-bit
    // pixels), NULL when none.
    UINT32 *text_pixels;
    int text_width, text_height;
};
WindowState *window_state();
void window_work_area(WindowRect *area);
// Puts the window state back to its start (tests).
void window_reset();
