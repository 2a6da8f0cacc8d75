// The window the host shows frames in, behind a small record of operations.
// Two back ends fill it: SDL2 (the real program, when built with SDL2) and a
// headless one that keeps the last picture in memory and records what the
// output asked of it (tests, no display).
#pragma once

#include "zytypes.h"

// What plat_display_pump met since the last pump.
enum {
    PLAT_EVENT_QUIT = 1,     // the system asks the program to end
    PLAT_EVENT_CLOSED = 2,   // the window was closed by the user
    PLAT_EVENT_EXPOSE = 4,   // the window needs its picture again
    // The window manager was asked to maximize the window (its button); the
    // back end has undone that, the program maximizes it its own way.
    PLAT_EVENT_MAXIMIZE = 8,
};

// Result codes of the output operations: 0 succeeded, anything else failed.
enum : UINT32 {
    PLAT_OK = 0,
    PLAT_ERR_FAILED = 0x80040001,       // the system refused
    PLAT_ERR_UNSUPPORTED = 0x80040002,  // the back end cannot do this
    PLAT_ERR_LOST = 0x80040003,         // the surface was lost: release and create again
    PLAT_ERR_BUSY = 0x80040004,         // the surface is in use: try the next frame
    PLAT_ERR_STILLDRAWING = 0x80040005, // the device is still drawing the last operation
    PLAT_ERR_NOMEM = 0x80040006,
    PLAT_ERR_BADMODE = 0x80040007,      // no such display mode
};

// A display mode: size, bits per pixel and refresh rate in Hz (0 = unknown).
struct PlatMode {
    int width, height, bpp, refresh;
};

// A rectangle; right and bottom are exclusive.
struct PlatRect {
    int left, top, right, bottom;
};

// A surface's pixels: bits per pixel and the channel masks.
struct PlatPixelFormat {
    int bpp;
    UINT32 red_mask, green_mask, blue_mask;
};

// The output's surfaces.
enum {
    PLAT_SURFACE_PRIMARY = 0,  // what the window (or the full screen) shows
    PLAT_SURFACE_BLIT = 1,     // off-screen surface stretched onto the primary
};

// Output capabilities.
enum { PLAT_CAP_STRETCH = 1 };

struct PlatDisplayBackend {
    const char *name;
    // Creates the window with a client area of width x height; 0 on success.
    int (*open)(const char *title, int width, int height);
    void (*close)();
    // Places the window's client area at (x, y) with the given size, in
    // screen coordinates; full = a frameless window covering the screen.
    void (*place)(int x, int y, int width, int height, int full);
    void (*client_size)(int *width, int *height);
    // The client area's top-left corner in screen coordinates.
    void (*client_position)(int *x, int *y);
    // The screen size (the display mode's when one was set).
    void (*screen_size)(int *width, int *height);
    // The part of the screen that windows may use (without panels).
    void (*work_area)(PlatRect *area);
    // The window frame around the client area, 0 each without one.
    void (*frame_sizes)(int *left, int *top, int *right, int *bottom);
    // Shows a picture: width x height pixels of depth 16 (5-5-5) or 32
    // (0x00RRGGBB) with `pitch` bytes per row, at (x, y) of the client area;
    // full = fill the rest of the client area black first.
    void (*present)(const void *pixels, int pitch, int width, int height, int depth, int x,
                    int y, int full);
    // Whether a presented picture reaches anyone (a screen, a reader of the
    // headless copy); 0 lets the host leave frames unconverted. NULL: always.
    int (*seen)();
    // Handles pending window events; returns PLAT_EVENT_* bits.
    int (*pump)();
    // Keyboard LEDs: bit 0 Num Lock, bit 1 Caps Lock, bit 2 Scroll Lock.
    int (*leds_get)();
    void (*leds_set)(int bits);
    void (*show_cursor)(int show);

    // ---- Output with surfaces and display modes ----
    // Starts the output for the window: full = exclusive use of the screen.
    // caps receives PLAT_CAP_* bits.
    UINT32 (*output_open)(int full, int *caps);
    void (*output_close)();
    // The display's modes in the system's order; *count receives how many
    // were written (at most max).
    UINT32 (*mode_list)(PlatMode *modes, int max, int *count);
    UINT32 (*mode_current)(PlatMode *mode);
    // Switches the screen to the mode (refresh 0 = the mode's default).
    UINT32 (*mode_set)(const PlatMode *mode);
    void (*mode_restore)();
    // The primary surface: the screen in full screen, the client area in a
    // window; back_buffers > 0 makes it a flipping chain synchronised to the
    // vertical blank.
    UINT32 (*primary_create)(int back_buffers, PlatPixelFormat *format, int *width,
                             int *height);
    // The blit surface in the primary's pixel format; video = in video memory.
    UINT32 (*blit_surface_create)(int width, int height, int video, PlatPixelFormat *format);
    void (*surface_release)(int surface);
    // Locks a surface for writing: pixels and pitch of its first row. The
    // contents stay from the last unlock. wait = block while busy.
    UINT32 (*surface_lock)(int surface, int wait, UINT8 **pixels, int *pitch);
    void (*surface_unlock)(int surface);
    // Copies src of the blit surface onto dst of the primary (or its back
    // buffer), stretching.
    UINT32 (*stretch)(const PlatRect *src, const PlatRect *dst);
    // Fills a rectangle of a surface with black.
    UINT32 (*fill)(int surface, const PlatRect *rect);
    // chain = 1: flip the flipping chain (waits for the vertical blank);
    // 0: show the primary as it is now.
    UINT32 (*flip)(int chain);
    // The part of dst (client coordinates) that is not covered by other
    // windows, as one rectangle.
    UINT32 (*clip_visible)(const PlatRect *dst, PlatRect *visible);
    // Gamma ramp of the screen: 256 red, then green, then blue entries.
    UINT32 (*gamma_set)(const UINT16 *ramp);
    // Vertical blank: whether it is on now; wait for its start.
    UINT32 (*vblank_status)(int *in_vblank);
    UINT32 (*vblank_wait)();
};

// The back end in use: SDL2 when built in and a display is available, else
// the headless one.
const PlatDisplayBackend *plat_display();
// Makes `backend` the one in use; NULL goes back to the default choice.
void plat_display_use(const PlatDisplayBackend *backend);
// After the default choice fell to the headless back end because the
// display named in the environment could not be reached: that name (DISPLAY,
// else WAYLAND_DISPLAY; "" when none is named). NULL otherwise: a window, or
// headless as asked for or with no display named.
const char *plat_display_unreached();

extern const PlatDisplayBackend plat_display_headless;

// ---- Headless back end: what the last present showed ----------------------
struct PlatHeadlessFrame {
    int width, height, depth, x, y;
    int presents;                 // presents since open
    int open;                     // the window exists
    int client_width, client_height;
    int client_x, client_y;
    int full;                     // the window covers the screen
    int places;                   // place calls since open
    int leds;
    const UINT8 *pixels;          // width x height pixels, rows packed
};
const PlatHeadlessFrame *plat_display_headless_frame();
// A reader of the headless picture asks for every frame to be presented
// (on) or lets it go unseen (off, the state after a reset).
void plat_display_headless_watch(int on);
// Events the next pump reports.
void plat_display_headless_post(int events);

// ---- Headless back end: the scripted screen and the output's record -------
enum {
    PLAT_OP_OPEN, PLAT_OP_MODE_LIST, PLAT_OP_MODE_CURRENT, PLAT_OP_MODE_SET, PLAT_OP_PRIMARY,
    PLAT_OP_BLIT_VIDEO, PLAT_OP_BLIT_SYSTEM, PLAT_OP_LOCK, PLAT_OP_STRETCH, PLAT_OP_FILL,
    PLAT_OP_FLIP, PLAT_OP_CLIP, PLAT_OP_GAMMA, PLAT_OP_COUNT
};
enum { PLAT_HEADLESS_MODES = 64, PLAT_HEADLESS_FILLS = 64 };

struct PlatHeadlessScreen {
    // Script: the screen as the tests set it up.
    PlatMode modes[PLAT_HEADLESS_MODES];
    int mode_count;
    PlatMode desktop;             // the mode before any change
    int caps;                     // PLAT_CAP_* bits
    PlatRect work_area;           // all 0 = the whole screen
    int frame_left, frame_top, frame_right, frame_bottom;
    PlatRect covered;             // part of the client area hidden by another window
    // An operation fails fail_count[op] times with fail_code[op].
    UINT32 fail_code[PLAT_OP_COUNT];
    int fail_count[PLAT_OP_COUNT];

    // Record: what the output did.
    int output_open, output_full;
    PlatMode current;
    int mode_sets, mode_restores;
    int primary, back_buffers, primary_width, primary_height;
    PlatPixelFormat primary_format;
    int primaries_created;
    int blit, blit_width, blit_height, blit_video;
    int blits_created;
    int locks;
    PlatRect stretch_src, stretch_dst;
    int stretches;
    PlatRect fills[PLAT_HEADLESS_FILLS];
    int fill_surface[PLAT_HEADLESS_FILLS];
    int fill_count;
    int flips, shows;             // chain flips, primary shows
    UINT16 ramp[768];
    int gamma_sets;
    int vblank_waits;
};
// The script and record; plat_display_headless_reset puts them back to a
// 1024 x 768 x 32 desktop with the modes 640x480, 800x600, 1024x768 at 16
// and 32 bits and 60 Hz, stretching available.
PlatHeadlessScreen *plat_display_headless_screen();
void plat_display_headless_reset();
// The pixels of a headless surface (for tests to read what the blitter wrote).
const UINT8 *plat_display_headless_pixels(int surface, int *pitch);
