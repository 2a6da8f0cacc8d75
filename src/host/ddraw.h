// Output through display surfaces: in full screen the display mode that best
// fits the game is chosen and set; the blitter writes the picture either into
// an off-screen surface that the device stretches onto the screen or the
// window, or straight into the primary surface at whole scales. Whenever
// ddraw_draw reports that it did not draw, the window draws the frame itself.
#pragma once

#include "platform/plat_display.h"
#include "zytypes.h"

struct Bitmap;

// Sets the output up for the window (full screen unless the window is
// framed). Width, height and depth all nonzero store the game's frame size,
// depth and attributes; effect_row >= 0 takes the effect's minimum scales.
// Returns 0; a failing step prints its message and leaves the output off.
int ddraw_init(int width, int height, int depth, UINT32 attributes, int effect_row);
// Nonzero when the frame was drawn (or skipped on purpose); 0 = draw it
// another way.
int ddraw_draw(Bitmap *bitmap, int full);
void ddraw_shutdown();
// Waits for the vertical blank unless inside it.
void ddraw_wait_vblank();
// The output is set up.
int ddraw_active();
// The monitor's width / height: option screen_aspect when given, else the
// desktop's shape (square pixels).
double ddraw_monitor_aspect();

// Scoring of a full-screen mode for a game of the given size.
struct ModeScoreParams {
    int game_width, game_height, game_bytes;   // bytes per pixel of the frame
    int needs_6bits;
    int wanted_x, wanted_y;   // the effect's minimum scales
    int hwstretch, scanlines, pixel_aspect;
    int req_width, req_height, req_depth;
    int refresh;              // option refresh, 0 = none
    double fps;
};
double ddraw_mode_score(const ModeScoreParams *p, int w, int h, int bpp, int rate);

// The output's state, for tests.
struct DdrawState {
    int active;
    int full;                    // exclusive full screen
    int game_width, game_height, game_depth;
    UINT32 attributes;
    int wanted_x, wanted_y;
    int mode_changed;
    int clear_countdown;
    PlatMode best;               // the best mode found; width 0 = none
    double best_score;
    double pixel_correction;     // (mode width / height) / monitor aspect
    double desktop_aspect;       // the desktop's width / height before any mode change; 0 unknown
    int primary, back_buffer, blit_surface, gamma;
    int primary_width, primary_height;
    PlatPixelFormat format;
    int blit_width, blit_height;
    PlatRect source, target;     // of the last stretch or direct draw
    int effect;                  // the effect id of the last stretched blit
};
const DdrawState *ddraw_state();
// The parameters ddraw_mode_score uses for the game now set up.
ModeScoreParams ddraw_score_params();
// Puts the state back to its start (tests).
void ddraw_reset();
