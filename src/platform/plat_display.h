// The window the host shows frames in, behind a small record of operations.
// Two back ends fill it: SDL2 (the real program, when built with SDL2) and a
// headless one that keeps the last picture in memory (tests, no display).
#pragma once

#include "zytypes.h"

// What plat_display_pump met since the last pump.
enum {
    PLAT_EVENT_QUIT = 1,     // the system asks the program to end
    PLAT_EVENT_CLOSED = 2,   // the window was closed by the user
    PLAT_EVENT_EXPOSE = 4,   // the window needs its picture again
};

struct PlatDisplayBackend {
    const char *name;
    // Creates the window with a client area of width x height; 0 on success.
    int (*open)(const char *title, int width, int height);
    void (*close)();
    // Resizes the client area; full = cover the whole screen without frame.
    void (*set_size)(int width, int height, int full);
    void (*client_size)(int *width, int *height);
    // The screen (desktop) size.
    void (*screen_size)(int *width, int *height);
    // Shows a picture: width x height pixels of depth 16 (5-5-5) or 32
    // (0x00RRGGBB) with `pitch` bytes per row, at (x, y) of the client area;
    // full = fill the rest of the client area black first.
    void (*present)(const void *pixels, int pitch, int width, int height, int depth, int x,
                    int y, int full);
    // Handles pending window events; returns PLAT_EVENT_* bits.
    int (*pump)();
    // Keyboard LEDs: bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock.
    int (*leds_get)();
    void (*leds_set)(int bits);
    void (*show_cursor)(int show);
};

// The back end in use: SDL2 when built in and a display is available, else
// the headless one.
const PlatDisplayBackend *plat_display();
// Makes `backend` the one in use; NULL goes back to the default choice.
void plat_display_use(const PlatDisplayBackend *backend);

extern const PlatDisplayBackend plat_display_headless;

// ---- Headless back end: what the last present showed ----------------------
struct PlatHeadlessFrame {
    int width, height, depth, x, y;
    int presents;                 // presents since open
    int open;                     // the window exists
    int client_width, client_height;
    int leds;
    const UINT8 *pixels;          // width x height pixels, rows packed
};
const PlatHeadlessFrame *plat_display_headless_frame();
// Events the next pump reports.
void plat_display_headless_post(int events);
