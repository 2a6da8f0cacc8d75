// The display side of the host layer: display start and close, the palette
// and its pen lookups with gamma, brightness and pause dimming, the visible
// area and the dirty grid.
#include "host/display.h"

#include <math.h>
#include <string.h>

#include "common.h"
#include "graphics/gfx.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "host/hostinput.h"
#include "host/hostopts.h"
#include "host/throttle.h"
#include "host/window.h"
#include "ui/uidraw.h"
#include "zyla.h"

namespace {

// Turns the game's pens and colour settings into pixel values for the output, and records which
// parts of the picture changed. It all works on one shared state, ds, which other code reads
// through display_state. Changes to pens, gamma, brightness or the pause state mostly just set
// dirty flags, and display_update_lookups does the table work later. osd_display_start has to run
// before osd_display_setup_palette, because the depth and direct flag it stores choose the
// palette's layout.
enum { ATTR_VECTOR = 0x01, ATTR_SUPPORTS_DIRTY = 0x02 };

DisplayState ds;

// Clearing the pointers and the count as well makes later pen changes fail their range check and
// shows the flag and lookup code that there are no buffers.
void free_palette()
{
    guarded_free(ds.palette);
    guarded_free(ds.pen_dirty);
    guarded_free(ds.lookup16);
    guarded_free(ds.lookup32);
    ds.palette = ds.pen_dirty = nullptr;
    ds.lookup16 = ds.lookup32 = nullptr;
    ds.color_count = 0;
}

// Allocates the buffers for `count` entries; lookups only when asked.
bool alloc_palette(int count, bool lookups)
{
    free_palette();
    ds.pen_dirty = (UINT8 *)guarded_malloc((size_t)count);
    ds.palette = (UINT8 *)guarded_calloc((size_t)count, 3);
    if (lookups) {
        ds.lookup16 = (UINT32 *)guarded_calloc((size_t)count, 4);
        ds.lookup32 = (UINT32 *)guarded_calloc((size_t)count, 4);
    }
    // One failed allocation drops all of them, and color_count is set only after this test, so a
    // nonzero count means the buffers exist.
    if (!ds.pen_dirty || !ds.palette || (lookups && (!ds.lookup16 || !ds.lookup32))) {
        free_palette();
        return false;
    }
    ds.color_count = count;
    memset(ds.pen_dirty, 1, (size_t)count);
    ds.palette_dirty = 1;
    return true;
}

UINT32 *font_colors() { return Machine && Machine->uifont ? Machine->uifont->colortable : nullptr; }

void set_font_colors(UINT32 black, UINT32 white)
{
    if (UINT32 *font = font_colors()) {
        font[0] = font[3] = black;
        font[1] = font[2] = white;
    }
}

// Rounds to the nearest level: with gamma 1 and brightness 1, level 128 gives 83 while paused (128
// * 0.65 = 83.2).
int gamma_level(int v)
{
    return (int)(pow(v / 255.0, 1.0 / ds.gamma_value) * (ds.brightness * ds.pause_dim * 255.0) +
                 0.5);
}

// Gamma, brightness and dimming reach the lookups through the gamma table, so both must be redone;
// with one flag alone the old colours would stay.
void mark_everything()
{
    osd_mark_pens_dirty();
    ds.gamma_dirty = 1;
}

void palette_lookup_rebuild()
{
    // A new colour alters pixels whose pen numbers stayed the same, so the whole grid has to count
    // as changed.
    if (video_options.dirty)
        display_dirty_all();
    UINT32 *font = font_colors();
    long white = font ? (long)font[1] : -1;
    for (int i = 0; i < ds.color_count; i++) {
        if (!ds.pen_dirty[i])
            continue;
        int r = ds.palette[3 * i], g = ds.palette[3 * i + 1], b = ds.palette[3 * i + 2];
        // The font's white pen bypasses the gamma table, which keeps white UI text at full level
        // while the picture is dimmed. Without a font, white is -1 and matches no pen.
        if (i != white) {
            r = ds.gamma_table[r];
            g = ds.gamma_table[g];
            b = ds.gamma_table[b];
        }
        const DisplayPixelFormat &f = ds.format;
        // With the default shifts, the colour 255, 128, 0 becomes 31 << 10 | 16 << 5 = 0x7e00,
        // stored doubled as 0x7e007e00.
        UINT32 v = ((UINT32)(r >> f.rs16) << f.rl16 | (UINT32)(g >> f.gs16) << f.gl16 |
                    (UINT32)(b >> f.bs16) << f.bl16) & 0xffff;
        ds.lookup16[i] = v | v << 16;
        ds.lookup32[i] = (UINT32)r << f.r32 | (UINT32)g << f.g32 | (UINT32)b << f.b32;
        ds.pen_dirty[i] = 0;
    }
}

}  // namespace

const DisplayState *display_state() { return &ds; }
DisplayPixelFormat *display_pixel_format() { return &ds.format; }
int display_is_vector() { return ds.vector; }

void display_reset()
{
    free_palette();
    // A fresh state brings back the default shifts and gamma; the buffers must be freed before it,
    // as their pointers are lost here.
    ds = {};
}
MODULE_RESET(display_reset);

int osd_display_start(int width, int height, int depth, int, UINT32 video_flags,
                      int orientation)
{
    errorlog_printf("width %d, height %d depth %d\n", width, height, depth);
    ds.depth = depth == 15 ? 16 : depth;
    ds.attributes = video_flags;
    ds.orientation = orientation;
    double fps = Machine && Machine->drv ? (double)Machine->drv->refresh_rate_hz : 60.0;
    ds.gamma_dirty = 1;
    ds.brightness = 1.0f;
    ds.pause_dim = 1.0f;
    throttle_display_start(fps);
    ds.vector = video_flags & ATTR_VECTOR;
    // Tests the argument, since ds.depth already holds 16 for a depth of 15: a depth of 16 means
    // pens, 15 means RGB.
    ds.direct = depth == 15 || depth == 32;
    if (video_options.dirty && !(video_flags & ATTR_SUPPORTS_DIRTY))
        video_options.dirty = 0;
    if (window_display_create(width, height, ds.depth, video_flags, orientation))
        return 1;
    // A one-pixel area stands in until osd_display_set_visible supplies the real one.
    ds.vis_min_x = ds.vis_max_x = ds.vis_min_y = ds.vis_max_y = 0;
    ds.vis_width = ds.vis_height = 1;
    errorlog_printf("set visible area %d-%d %d-%d\n", 0, 0, 0, 0);
    if (Machine)
        ui_set_visible_area(0, 0, 0, 0);
    return 0;
}

void osd_display_shutdown()
{
    window_display_close();
    throttle_print_average();
    free_palette();
}

void osd_display_set_visible(int min_x, int max_x, int min_y, int max_y)
{
    ds.vis_min_x = min_x;
    ds.vis_max_x = max_x;
    ds.vis_min_y = min_y;
    ds.vis_max_y = max_y;
    errorlog_printf("set visible area %d-%d %d-%d\n", min_x, max_x, min_y, max_y);
    ds.vis_width = max_x - min_x + 1;
    ds.vis_height = max_y - min_y + 1;
    if (Machine)
        ui_set_visible_area(min_x, min_y, max_x, max_y);
    // One-pixel placeholder areas are not passed to the window. Its arguments go by axis, while
    // the UI call above takes the two corners.
    if (ds.vis_width > 1 && ds.vis_height > 1)
        window_set_visible_area(min_x, max_x, min_y, max_y);
}

// Builds one of three layouts: every 15-bit colour as its own entry (rgb is ignored), 32-bit pens
// computed at once, or a palette of count pens. Returns 1 when a buffer cannot be allocated or a
// palette's count is negative.
int osd_display_setup_palette(int count, const UINT8 *rgb, UINT32 *pens, const UINT8 *,
                              UINT32 *debug_pens)
{
    if (debug_pens)
        for (int i = 0; i < 16; i++)
            debug_pens[i] = (UINT32)i;
    if (ds.direct && ds.depth == 16) {
        if (!alloc_palette(32768, true))
            return 1;
        for (int c = 0; c < 32768; c++) {
            int r = c >> 10, g = (c >> 5) & 31, b = c & 31;
            // Repeating the top bits spreads 5 bits over the full 8-bit range: 31 becomes 255 and
            // 16 becomes 132.
            ds.palette[3 * c] = (UINT8)(r << 3 | r >> 2);
            ds.palette[3 * c + 1] = (UINT8)(g << 3 | g >> 2);
            ds.palette[3 * c + 2] = (UINT8)(b << 3 | b >> 2);
        }
        if (pens && count >= 3) {
            pens[0] = 0x7c00;
            pens[1] = 0x03e0;
            pens[2] = 0x001f;
        }
        set_font_colors(0, 0x7fff);
        return 0;
    }
    if (ds.direct) {
        if (!alloc_palette(2, false))
            return 1;
        // This layout has no lookups, so gamma and brightness go straight into the pens.
        // gamma_level is called directly because the gamma table may not be filled yet.
        for (int i = 0; i < count; i++)
            pens[i] = (UINT32)(gamma_level(rgb[3 * i]) & 0xff) << ds.format.r32 |
                      (UINT32)(gamma_level(rgb[3 * i + 1]) & 0xff) << ds.format.g32 |
                      (UINT32)(gamma_level(rgb[3 * i + 2]) & 0xff) << ds.format.b32;
        set_font_colors(0, 255u << ds.format.r32 | 255u << ds.format.g32 | 255u << ds.format.b32);
        return 0;
    }
    // The two extra entries are the font's black and white: with 256 game pens they are 256, left
    // at zero, and 257.
    if (count < 0 || !alloc_palette(count + 2, true))
        return 1;
    // Up to this count the white pen, count + 1, still fits in 16 bits; above it the font shares
    // pens 0 and 0xffff with the game.
    if (count <= 0xfffe) {
        memset(ds.palette + 3 * (count + 1), 255, 3);
        set_font_colors((UINT32)count, (UINT32)count + 1);
    } else {
        set_font_colors(0, 0xffff);
    }
    if (count)
        memcpy(ds.palette, rgb, 3 * (size_t)count);
    return 0;
}

void osd_modify_pen(UINT32 pen, UINT8 r, UINT8 g, UINT8 b)
{
    if (ds.direct) {
        errorlog_printf("error: osd_modify_pen() called with rgb direct mode\n");
        return;
    }
    if (pen >= (UINT32)ds.color_count) {
        errorlog_printf("error: osd_modify_pen() called with pen %d, allocated colors = %d\n",
                        (int)pen, ds.color_count);
        return;
    }
    UINT8 *c = ds.palette + 3 * pen;
    // An unchanged colour sets no flag, which spares a lookup rebuild and a full redraw.
    if (c[0] != r || c[1] != g || c[2] != b) {
        c[0] = r;
        c[1] = g;
        c[2] = b;
        ds.pen_dirty[pen] = 1;
        ds.palette_dirty = 1;
    }
}

// Gives the stored colour, before gamma and dimming. On a 0 return the outputs are untouched.
int osd_display_pen_color(UINT32 pen, UINT8 *r, UINT8 *g, UINT8 *b)
{
    if (ds.direct || pen >= (UINT32)ds.color_count)
        return 0;
    const UINT8 *c = ds.palette + 3 * pen;
    *r = c[0];
    *g = c[1];
    *b = c[2];
    return 1;
}

void display_update_lookups(Bitmap *bitmap)
{
    if (ds.gamma_dirty) {
        ds.gamma_dirty = 0;
        for (int i = 0; i < 256; i++)
            ds.gamma_table[i] = gamma_level(i);
    }
    // Comes after the gamma step because the rebuild reads the gamma table.
    if (ds.palette_dirty) {
        ds.palette_dirty = 0;
        if (bitmap && (bitmap->depth == 15 || bitmap->depth == 16) && ds.lookup16)
            palette_lookup_rebuild();
    }
}

void osd_gamma_set(float g)
{
    ds.gamma_value = g;
    mark_everything();
}

float osd_gamma_get() { return ds.gamma_value; }

void osd_brightness_set(int percent)
{
    ds.brightness = (float)percent * 0.01f;
    mark_everything();
}

// The small addition keeps truncation from losing a percent: 56.9999 still reads back as 57.
int osd_brightness_get() { return (int)(ds.brightness * 100.0f + 0.001f); }

void osd_display_pause_state(int paused)
{
    throttle_pause(paused);
    input_devices_pause(paused);
    ds.pause_dim = paused ? 0.65f : 1.0f;
    mark_everything();
}

void osd_mark_pens_dirty()
{
    if (ds.pen_dirty)
        memset(ds.pen_dirty, 1, (size_t)ds.color_count);
    ds.palette_dirty = 1;
}

void osd_take_snapshot(Bitmap *bitmap) { snapshot_to_next_file(bitmap); }

void osd_dirty_rect(int x0, int y0, int x1, int y1)
{
    if (!video_options.dirty)
        return;
    // Grid cell 0 starts at the visible area's corner, so the inclusive screen coordinates are
    // rebased first.
    x0 -= ds.vis_min_x;
    x1 -= ds.vis_min_x;
    y0 -= ds.vis_min_y;
    y1 -= ds.vis_min_y;
    // Must precede the clamping: x from -20 to -5 would become 0 to -5, and the loop below would
    // still mark column 0.
    if (y0 >= ds.vis_height || y1 < 0 || x0 >= ds.vis_width || x1 < 0)
        return;
    if (y0 < 0)
        y0 = 0;
    if (x0 < 0)
        x0 = 0;
    if (y1 > ds.vis_height - 1)
        y1 = ds.vis_height - 1;
    if (x1 > ds.vis_width - 1)
        x1 = ds.vis_width - 1;
    // The loops may mark one cell past the last; cells outside the grid are
    // dropped, so an oversized visible area cannot write past it.
    for (int y = y0; y <= y1 + 15; y += 16) {
        if (y / 16 >= DIRTY_GRID_ROWS)
            break;
        // The extra 15 covers starts that are not on a cell edge: for x 20 to 33 the steps 20 and
        // 36 mark columns 1 and 2, where stopping at 33 would miss column 2.
        for (int x = x0; x <= x1 + 15; x += 16) {
            if (x / 16 >= DIRTY_GRID_PITCH)
                break;
            ds.dirty_grid[(y / 16) * DIRTY_GRID_PITCH + x / 16] = 1;
        }
    }
}

void display_dirty_clear() { memset(ds.dirty_grid, 0, sizeof ds.dirty_grid); }
void display_dirty_all() { memset(ds.dirty_grid, 1, sizeof ds.dirty_grid); }

void display_draw_text(Bitmap *bitmap, const char *line1, const char *line2)
{
    if (!bitmap || !Machine)
        return;
    // Right-aligned on the UI's top two lines.
    const int cw = Machine->uifontwidth, width = Machine->uiwidth;
    // Assumes a fixed character width: 10 characters of 6 pixels on a 320-pixel UI start at 260.
    ui_draw_text(bitmap, line1, width - (int)strlen(line1) * cw, 0);
    if (line2[0])
        ui_draw_text(bitmap, line2, width - (int)strlen(line2) * cw, Machine->uifontheight);
}
