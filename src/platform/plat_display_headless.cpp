// Headless display: a window that exists only in memory. Every present keeps
// a packed copy of the picture for tests to read.
#include <cstdlib>
#include <cstring>

#include "platform/plat_display.h"

namespace {

PlatHeadlessFrame frame;
UINT8 *frame_pixels;
size_t frame_capacity;
int pending_events;

int headless_open(const char *, int width, int height)
{
    frame.open = 1;
    frame.presents = 0;
    frame.client_width = width;
    frame.client_height = height;
    return 0;
}

void headless_close()
{
    frame.open = 0;
    free(frame_pixels);
    frame_pixels = nullptr;
    frame_capacity = 0;
    frame.pixels = nullptr;
}

void headless_set_size(int width, int height, int full)
{
    frame.client_width = full ? 1024 : width;
    frame.client_height = full ? 768 : height;
}

void headless_client_size(int *width, int *height)
{
    *width = frame.client_width;
    *height = frame.client_height;
}

void headless_screen_size(int *width, int *height)
{
    *width = 1024;
    *height = 768;
}

void headless_present(const void *pixels, int pitch, int width, int height, int depth, int x,
                      int y, int)
{
    size_t row = (size_t)width * (size_t)(depth / 8);
    size_t need = row * (size_t)height;
    if (need > frame_capacity) {
        UINT8 *grown = (UINT8 *)realloc(frame_pixels, need);
        if (!grown)
            return;
        frame_pixels = grown;
        frame_capacity = need;
    }
    for (int r = 0; r < height; r++)
        memcpy(frame_pixels + row * (size_t)r, (const UINT8 *)pixels + (ptrdiff_t)pitch * r, row);
    frame.pixels = frame_pixels;
    frame.width = width;
    frame.height = height;
    frame.depth = depth;
    frame.x = x;
    frame.y = y;
    frame.presents++;
}

int headless_pump()
{
    int events = pending_events;
    pending_events = 0;
    return events;
}

int headless_leds_get() { return frame.leds; }
void headless_leds_set(int bits) { frame.leds = bits & 7; }
void headless_show_cursor(int) {}

}  // namespace

const PlatDisplayBackend plat_display_headless = {
    .name = "headless",
    .open = headless_open,
    .close = headless_close,
    .set_size = headless_set_size,
    .client_size = headless_client_size,
    .screen_size = headless_screen_size,
    .present = headless_present,
    .pump = headless_pump,
    .leds_get = headless_leds_get,
    .leds_set = headless_leds_set,
    .show_cursor = headless_show_cursor,
};

const PlatHeadlessFrame *plat_display_headless_frame() { return &frame; }
void plat_display_headless_post(int events) { pending_events |= events; }
