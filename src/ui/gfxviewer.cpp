// The graphics viewer: palette and colour table swatches, the decoded
// graphics sets page by page, and the tile maps drawn whole. It runs its own
// frame loop until Show Gfx or UI Cancel is hit.
#include "ui/gfxviewer.h"

#include <cstdio>
#include <cstring>

#include "common.h"
#include "core_hooks.h"
#include "driver.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "graphics/tilemap.h"
#include "osd.h"
#include "inptport.h"
#include "input.h"
#include "ui/uidraw.h"
#include "video.h"
#include "zyla.h"

namespace {

// mode is 0 for colours, 1 for graphics sets and 2 for tile maps, and index counts within the
// mode. page belongs to mode 0, first, step and color to mode 1, and the scroll fields to mode 2.
struct Viewer {
    int mode, index, page, color, first, step, scroll_x, scroll_y, scroll_step;
    int cols, rows;
    bool redraw;
};

// Index 0 is the palette, index 1 the colour table. A missing table counts as 0 colours, which
// makes next_view pass over the colour table.
int colour_total(int index)
{
    const MachineDescription *d = Machine->drv;
    if (!d)
        return 0;
    return index == 0 ? (Machine->pens ? d->total_colors : 0)
                      : (Machine->remapped_colortable ? d->color_table_len : 0);
}

const UINT32 *colour_table(int index)
{
    return index == 0 ? Machine->pens : Machine->remapped_colortable;
}

// Sets may have gaps, so the search runs down from the top. The result is -1 when there are none.
int last_set()
{
    for (int n = MAX_GFX_ELEMENTS - 1; n >= 0; n--)
        if (Machine->gfx[n])
            return n;
    return -1;
}

void text(Bitmap *bitmap, const char *s, int x, int y)
{
    // The cast keeps characters above 127 from becoming negative before they are used as glyph
    // numbers.
    for (int i = 0; s[i]; i++)
        drawgfx(bitmap, Machine->uifont, (UINT8)s[i], 0, 0, 0,
                x + i * Machine->uifontwidth + Machine->uixmin, y + Machine->uiymin, nullptr,
                PEN_MODE_OPAQUE, 0);
}

void clear(Bitmap *bitmap)
{
    bitmap_fill_rect(bitmap, palette_ui_black_pen(), nullptr);
    // The viewer paints over the game's bitmap, so the game has to draw its whole picture again
    // later.
    vh_request_full_redraw();
}

void draw_colours(Bitmap *bitmap, Viewer &v)
{
    const int cw = Machine->uifontwidth, ch = Machine->uifontheight;
    clear(bitmap);
    int total = colour_total(v.index);
    char buf[16];
    ui_orientation_push(bitmap);
    if (total == 0) {
        text(bitmap, "N/A", 3 * cw, 2 * ch);
    } else {
        // The last page may be partly filled: 600 colours on page 2 leave 600 - 512 = 88.
        int count = total - v.page * 256;
        if (count > 256)
            count = 256;
        const UINT32 *table = colour_table(v.index);
        for (int c = 0; c < 16; c++) {
            snprintf(buf, sizeof buf, "%X", c);
            text(bitmap, buf, 3 * cw + c * (4 * cw / 3), 2 * ch);
        }
        for (int r = 0; r < 16 && 16 * r < count; r++) {
            // The row label holds the leading hex digits of the colour number and the column
            // heading the last one: page 1, row 2 is labelled 12, and column 5 there is colour
            // 0x125.
            snprintf(buf, sizeof buf, "%3X", v.page * 16 + r);
            text(bitmap, buf, 0, (r + 3) * ch);
        }
        for (int k = 0; k < count; k++)
            bitmap->plot_box(bitmap, Machine->uixmin + 3 * cw + (k % 16) * (4 * cw / 3),
                             Machine->uiymin + (k / 16 + 3) * ch, 4 * cw / 3, ch,
                             table[v.page * 256 + k]);
    }
    text(bitmap, v.index == 0 ? "PALETTE" : "CLUT", 0, 0);
    ui_orientation_pop(bitmap);
}

// Works out how many elements fit on a page, leaving one font line for the title. On a 320 by 240
// screen with an 8-line font, 8 by 8 elements give 40 columns and 29 rows, so step is 1160.
void set_geometry(Viewer &v)
{
    const GfxSet *g = Machine->gfx[v.index];
    v.cols = g && g->width ? Machine->uiwidth / g->width : 1;
    v.rows = g && g->height ? (Machine->uiheight - Machine->uifontheight) / g->height : 1;
    // An element larger than the screen would give 0, and draw_set divides by cols.
    if (v.cols < 1)
        v.cols = 1;
    if (v.rows < 1)
        v.rows = 1;
    v.step = v.cols * v.rows;
}

void draw_set(Bitmap *bitmap, Viewer &v)
{
    const GfxSet *g = Machine->gfx[v.index];
    clear(bitmap);
    if (!g)
        return;
    int per_page = v.cols * v.rows;
    // first carries over from the set viewed before and may lie past the end of this one. It is
    // pulled back to the last full page: 1000 elements at 400 a page turn 1200 into 600, and a set
    // smaller than a page starts at 0.
    if (v.first >= (int)g->total_elements) {
        v.first = (int)g->total_elements - per_page;
        if (v.first < 0)
            v.first = 0;
    }
    ui_orientation_push(bitmap);
    // The flips are the orientation bits in which the UI and the game differ. They change places
    // when the UI swaps its axes.
    int diff = Machine->ui_orientation ^ Machine->orientation;
    int fx = diff & 1, fy = diff >> 1 & 1;
    if (Machine->ui_orientation & ORIENT_SWAP_XY) {
        int t = fx;
        fx = fy;
        fy = t;
    }
    int last = 0;
    for (int k = 0; k < per_page && v.first + k < (int)g->total_elements; k++) {
        // Elements fill the page row by row, starting below the title line. A set without a colour
        // table is drawn with the raw pen mode.
        drawgfx(bitmap, g, (UINT32)(v.first + k), (UINT32)v.color, fx, fy,
                (k % v.cols) * g->width + Machine->uixmin,
                Machine->uifontheight + (k / v.cols) * g->height + Machine->uiymin, nullptr,
                g->colortable ? PEN_MODE_OPAQUE : PEN_MODE_OPAQUE_RAW, 0);
        last = v.first + k;
    }
    char title[80];
    snprintf(title, sizeof title, "GFXSET %d COLOR %2X CODE %X-%X", v.index, v.color, v.first, last);
    text(bitmap, title, 0, 0);
    ui_orientation_pop(bitmap);
}

void tilemap_size(int n, int *w, int *h)
{
    UINT32 uw = 0, uh = 0;
    tilemap_pixel_size_of(n, &uw, &uh);
    *w = (int)uw;
    *h = (int)uh;
}

void draw_tilemap(Bitmap *bitmap, Viewer &v)
{
    clear(bitmap);
    int w, h;
    tilemap_size(v.index, &w, &h);
    // Brings the scroll position into 0 to w - 1: with a width of 512, -80 becomes 432 and 600
    // becomes 88. A size of 0 is left out, as the loop would not end and the remainder would
    // divide by zero.
    if (w > 0) {
        while (v.scroll_x < 0)
            v.scroll_x += w;
        v.scroll_x %= w;
    }
    if (h > 0) {
        while (v.scroll_y < 0)
            v.scroll_y += h;
        v.scroll_y %= h;
    }
    tilemap_draw_for_viewer(bitmap, v.index, v.scroll_x, v.scroll_y);
    char title[96];
    snprintf(title, sizeof title, "TILEMAP %d (%dx%d)  X:%d  Y:%d", v.index, w, h, v.scroll_x,
             v.scroll_y);
    ui_orientation_push(bitmap);
    text(bitmap, title, 0, 0);
    ui_orientation_pop(bitmap);
    v.scroll_step = 0;
}

// Moves through the colours, then the graphics sets, then the tile maps. It works on copies, so at
// the last view it can return and leave the current one as it was.
void next_view(Viewer &v)
{
    int mode = v.mode, index = v.index + 1;
    for (;;) {
        if (mode == 0) {
            if (index == 1 && colour_total(1) > 0)
                break;
            // With no colour table the search goes straight on to the sets, and from there to the
            // tile maps if no set is loaded.
            mode = 1;
            index = 0;
        }
        if (mode == 1) {
            while (index < MAX_GFX_ELEMENTS && !Machine->gfx[index])
                index++;
            if (index < MAX_GFX_ELEMENTS)
                break;
            mode = 2;
            index = 0;
        }
        if (mode == 2) {
            if (index >= tilemap_list_length())
                return;
            break;
        }
    }
    v.mode = mode;
    v.index = index;
    v.redraw = true;
}

// The reverse of next_view. An index below 0 moves to the last view of the mode before. That may
// again be -1 when there are no sets, so the loop goes on down. Before the palette there is
// nothing, and the view stays.
void previous_view(Viewer &v)
{
    int mode = v.mode, index = v.index - 1;
    while (index < 0) {
        mode--;
        if (mode < 0)
            return;
        if (mode == 0)
            index = colour_total(1) > 0 ? 1 : 0;
        else if (mode == 1)
            index = last_set();
        else
            index = tilemap_list_length() - 1;
    }
    // Steps down over gaps between sets. If none is left below, the last colour view is next.
    if (mode == 1 && !Machine->gfx[index]) {
        while (index >= 0 && !Machine->gfx[index])
            index--;
        if (index < 0) {
            mode = 0;
            index = colour_total(1) > 0 ? 1 : 0;
        }
    }
    v.mode = mode;
    v.index = index;
    v.redraw = true;
}

}  // namespace

// Each pass draws if something changed, shows the frame and then reads the keys, so a key's effect
// appears in the next pass.
void ui_graphics_viewer(Bitmap *bitmap)
{
    Viewer v{};
    v.redraw = true;
    for (;;) {
        // Must come before drawing, which uses cols and rows. It also sets step back to a full
        // page on each pass, so the Control and Shift steps last only while the key is held.
        if (v.mode == 1)
            set_geometry(v);
        if (v.redraw) {
            if (v.mode == 0)
                draw_colours(bitmap, v);
            else if (v.mode == 1)
                draw_set(bitmap, v);
            else
                draw_tilemap(bitmap, v);
            v.redraw = false;
        }
        core_services.vh_show_frame();

        int scroll_step = v.scroll_step;
        // Control moves by one row of elements or 8 pixels, Shift by one element or 1 pixel. Shift
        // is tested second and wins when both are held.
        if (code_down(KEYCODE_LCONTROL) || code_down(KEYCODE_RCONTROL)) {
            v.step = v.cols;
            scroll_step = 8;
        }
        if (code_down(KEYCODE_LSHIFT) || code_down(KEYCODE_RSHIFT)) {
            v.step = 1;
            scroll_step = 1;
        }
        if (input_type_hit_repeat(IPT_UI_RIGHT, 8))
            next_view(v);
        if (input_type_hit_repeat(IPT_UI_LEFT, 8))
            previous_view(v);
        // Without a modifier key a tile map scrolls by a quarter of the bitmap.
        int ystep = scroll_step ? scroll_step : bitmap->height / 4;
        int xstep = scroll_step ? scroll_step : bitmap->width / 4;
        // Read after the view keys, so it belongs to the view now selected. It is null outside
        // mode 1, which keeps the set keys below from acting there.
        const GfxSet *g = v.mode == 1 ? Machine->gfx[v.index] : nullptr;
        if (code_down_repeat(KEYCODE_PGDN, 4)) {
            if (v.mode == 0 && (v.page + 1) * 256 < colour_total(v.index)) {
                v.page++;
                v.redraw = true;
            } else if (g && v.first + v.step < (int)g->total_elements) {
                v.first += v.step;
                v.redraw = true;
            } else if (v.mode == 2) {
                // The position may go negative here; draw_tilemap wraps it before use.
                v.scroll_y -= ystep;
                v.redraw = true;
            }
        }
        if (code_down_repeat(KEYCODE_PGUP, 4)) {
            if (v.mode == 0 && v.page > 0) {
                v.page--;
                v.redraw = true;
            } else if (g) {
                // Stops at element 0, and asks for a redraw only if the position really changed.
                int first = v.first - v.step < 0 ? 0 : v.first - v.step;
                v.redraw |= first != v.first;
                v.first = first;
            } else if (v.mode == 2) {
                v.scroll_y += ystep;
                v.redraw = true;
            }
        }
        if (v.mode == 2 && code_down_repeat(KEYCODE_D, 4)) {
            v.scroll_x -= xstep;
            v.redraw = true;
        }
        if (v.mode == 2 && code_down_repeat(KEYCODE_G, 4)) {
            v.scroll_x += xstep;
            v.redraw = true;
        }
        if (g && input_type_hit_repeat(IPT_UI_UP, 6)) {
            // The colour code stops at both ends of its range instead of wrapping.
            if (v.color < (int)g->total_color_codes - 1)
                v.color++;
            v.redraw = true;
        }
        if (g && input_type_hit_repeat(IPT_UI_DOWN, 6)) {
            if (v.color > 0)
                v.color--;
            v.redraw = true;
        }
        if (input_type_hit(IPT_UI_SNAPSHOT))
            osd_take_snapshot(bitmap);
        if (input_type_hit(IPT_UI_SHOW_GFX) || input_type_hit(IPT_UI_CANCEL))
            break;
    }
    vh_request_full_redraw();
}
