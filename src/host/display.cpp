// The host display without a window: it accepts every frame and skips none,
// and keeps the colours of an indexed palette.
#include "host/display.h"

#include <string.h>

#include "graphics/gfx.h"
#include "host/errorlog.h"
#include "host/guardalloc.h"
#include "zyla.h"

namespace {

int display_depth;
UINT8 *display_colors;      // count + 2 triplets on an indexed display
int display_color_count;

void free_colors()
{
    guarded_free(display_colors);
    display_colors = nullptr;
    display_color_count = 0;
}

bool direct_colour() { return display_depth == 15 || display_depth == 32; }

}  // namespace

int osd_display_start(int, int, int depth, int, UINT32, int)
{
    display_depth = depth;
    free_colors();
    return 0;
}

void osd_display_shutdown() { free_colors(); }
void osd_display_set_visible(int, int, int, int) {}
int osd_frame_will_skip() { return 0; }
void osd_frame_handoff(Bitmap *, Bitmap *, UINT32) {}
void osd_dirty_rect(int, int, int, int) {}

int osd_display_setup_palette(int count, const UINT8 *rgb, UINT32 *pens, const UINT8 *,
                              UINT32 *debug_pens)
{
    UINT32 *font = Machine && Machine->uifont ? Machine->uifont->colortable : nullptr;
    if (direct_colour()) {
        for (int i = 0; i < count; i++) {
            const UINT8 *c = rgb + 3 * i;
            pens[i] = display_depth == 15
                          ? (UINT32)(c[0] >> 3) << 10 | (UINT32)(c[1] >> 3) << 5 | (c[2] >> 3)
                          : (UINT32)c[0] << 16 | (UINT32)c[1] << 8 | c[2];
        }
        UINT32 white = display_depth == 15 ? 0x7fff : 0xffffff;
        if (font) {
            font[0] = font[3] = 0;
            font[1] = font[2] = white;
        }
    } else {
        free_colors();
        display_colors = (UINT8 *)guarded_malloc(3 * ((size_t)count + 2));
        if (!display_colors)
            return 1;
        memcpy(display_colors, rgb, 3 * (size_t)count);
        memset(display_colors + 3 * count, 0, 3);
        memset(display_colors + 3 * count + 3, 0xff, 3);
        display_color_count = count + 2;
        if (font) {
            font[0] = font[3] = (UINT32)count;
            font[1] = font[2] = (UINT32)count + 1;
        }
    }
    if (debug_pens)
        for (int i = 0; i < 16; i++)
            debug_pens[i] = (UINT32)i;
    return 0;
}

void osd_modify_pen(UINT32 pen, UINT8 r, UINT8 g, UINT8 b)
{
    if (direct_colour()) {
        errorlog_printf("error: osd_modify_pen() called with rgb direct mode\n");
        return;
    }
    if (pen >= (UINT32)display_color_count) {
        errorlog_printf("error: osd_modify_pen() called with pen %d, allocated colors = %d\n",
                        (int)pen, display_color_count);
        return;
    }
    UINT8 *c = display_colors + 3 * pen;
    c[0] = r;
    c[1] = g;
    c[2] = b;
}

int osd_display_pen_color(UINT32 pen, UINT8 *r, UINT8 *g, UINT8 *b)
{
    if (pen >= (UINT32)display_color_count)
        return 0;
    const UINT8 *c = display_colors + 3 * pen;
    *r = c[0];
    *g = c[1];
    *b = c[2];
    return 1;
}
