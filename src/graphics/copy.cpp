// Bitmap copies (plain, scrolled, rotate/zoom), fills, the crosshair and
// the alpha tables.
#include <algorithm>
#include <string.h>

#include "graphics/drawcore.h"
#include "base/message.h"
#include "base/profiler.h"
#include "graphics/orient.h"
#include "graphics/palette.h"
#include "osd.h"
#include "zyla.h"

UINT8 alpha_table[257][256];
const UINT8 *alpha_source_weights;
const UINT8 *alpha_dest_weights;

void alpha_tables_init()
{
    for (int i = 0; i <= 256; i++)
        for (int a = 0; a < 256; a++)
            alpha_table[i][a] = (UINT8)((a * i) >> 8);
    alpha_source_weights = alpha_table[256];
    alpha_dest_weights = alpha_table[0];
}

namespace {

// The pen of colour index c; false when the palette has no such entry.
bool pen_of_color(INT32 c, INT32 *pen)
{
    if (!Machine->pens || (UINT32)c >= palette_total_colors())
        return false;
    *pen = (INT32)Machine->pens[c];
    return true;
}

// The lookup modes of a copy become raw ones: the source holds pens.
// False when the transparent colour of mode 6 has no pen.
bool map_copy_mode(PenMode *mode, INT32 *arg)
{
    if (*mode == PEN_MODE_OPAQUE)
        *mode = PEN_MODE_OPAQUE_RAW;
    else if (*mode == PEN_MODE_PEN)
        *mode = PEN_MODE_PEN_RAW;
    else if (*mode == PEN_MODE_COLOR) {
        if (!pen_of_color(*arg, arg)) {
            message_show("copybitmap transparent color not supported");
            return false;
        }
        *mode = PEN_MODE_PEN_RAW;
    }
    return true;
}

// v wrapped to [0, n) for v >= 0 and to (0, n] for v < 0.
int wrap_scroll(INT32 v, int n)
{
    return v >= 0 ? (int)(v % n) : n - (int)((-(INT64)v) % n);
}

// The length of the run of equal scroll values starting at band i.
int run_length(const INT32 *scroll, int i, int count)
{
    int k = 1;
    while (i + k < count && scroll[i + k] == scroll[i])
        k++;
    return k;
}

}  // namespace

void copybitmap(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                const ClipRect *clip, PenMode mode, INT32 arg)
{
    profiler_mark(PROFILER_COPYBITMAP);
    if (map_copy_mode(&mode, &arg))
        copybitmap_orient(dest, src, flipx, flipy, sx, sy, clip, mode, arg);
    profiler_mark(PROFILER_END);
}

void copybitmap_orient(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                       const ClipRect *clip, PenMode mode, INT32 arg)
{
    ClipRect local{};
    clip = gfx_orient(dest, src->width, src->height, false, &sx, &sy, &flipx, &flipy, clip, &local);
    gfx_depth_bodies.copybitmap[gfx_depth_class(dest->depth)](dest, src, flipx, flipy, sx, sy,
                                                              clip, mode, arg);
}

void copyscrollbitmap(Bitmap *dest, const Bitmap *src, int rows, const INT32 *rowscroll,
                      int cols, const INT32 *colscroll, const ClipRect *clip, PenMode mode,
                      INT32 arg)
{
    profiler_mark(PROFILER_COPYBITMAP);
    if (map_copy_mode(&mode, &arg))
        copyscrollbitmap_core(dest, src, rows, rowscroll, cols, colscroll, clip, mode, arg);
    profiler_mark(PROFILER_END);
}

void copyscrollbitmap_core(Bitmap *dest, const Bitmap *src, int rows, const INT32 *rowscroll,
                           int cols, const INT32 *colscroll, const ClipRect *clip, PenMode mode,
                           INT32 arg)
{
    bool swap = (Machine->orientation & ORIENT_SWAP_XY) != 0;
    int dw = swap ? dest->height : dest->width, dh = swap ? dest->width : dest->height;
    int sw = swap ? src->height : src->width, sh = swap ? src->width : src->height;
    ClipRect c = clip ? *clip : ClipRect{0, dw - 1, 0, dh - 1};
    auto copy = [&](int x, int y, const ClipRect &band) {
        copybitmap_orient(dest, src, 0, 0, x, y, &band, mode, arg);
    };

    if (rows == 0 && cols == 0) {
        copy(0, 0, c);
        return;
    }
    // An empty source has no scroll to wrap to; more than one band on
    // both axes (or a negative count) is not served.
    if (sw <= 0 || sh <= 0 || rows < 0 || cols < 0 || (rows > 1 && cols > 1))
        return;

    if (rows != 1 || cols != 1) {
        // Bands along one axis, each shifted on the other by its scroll, with
        // at most one scroll value for the whole picture along the band axis.
        // In (a, b) terms a is the band axis, b the scrolled one.
        bool columns = rows <= 1 && cols > 0;
        int count = columns ? cols : rows;
        const INT32 *scroll = columns ? colscroll : rowscroll;
        int size_a = columns ? sw : sh, size_b = columns ? sh : sw;
        bool single = columns ? rows == 1 : cols == 1;
        int other = single ? wrap_scroll(columns ? rowscroll[0] : colscroll[0], size_a) : 0;
        int band = size_a / count;
        auto copy_ab = [&](int a, int b, int a0, int a1) {
            ClipRect clipped = c;
            int &lo = columns ? clipped.min_x : clipped.min_y;
            int &hi = columns ? clipped.max_x : clipped.max_y;
            lo = std::max(a0, lo);
            hi = std::min(a1, hi);
            copy(columns ? a : b, columns ? b : a, clipped);
        };
        for (int i = 0; i < count;) {
            int k = run_length(scroll, i, count);
            int s = wrap_scroll(scroll[i], size_b);
            int a0 = i * band + other, a1 = (i + k) * band + other - 1;
            copy_ab(other, s, a0, a1);
            copy_ab(other, s - size_b, a0, a1);
            if (single) {
                copy_ab(other - size_a, s, a0 - size_a, a1 - size_a);
                copy_ab(other - size_a, s - size_b, a0 - size_a, a1 - size_a);
            }
            i += k;
        }
    } else {    // one scroll value on each axis: the source tiles the destination
        int x0 = wrap_scroll(rowscroll[0], sw) - sw;
        int y0 = wrap_scroll(colscroll[0], sh) - sh;
        for (int x = x0; x < dw; x += sw)
            for (int y = y0; y < dh; y += sh)
                copy(x, y, c);
    }
}

void copyrozbitmap(Bitmap *dest, const Bitmap *src, UINT32 startx, UINT32 starty, INT32 incxx,
                   INT32 incxy, INT32 incyx, INT32 incyy, int wraparound, const ClipRect *clip,
                   PenMode mode, INT32 arg, UINT32 priority)
{
    INT32 pen;
    if (mode == PEN_MODE_OPAQUE)
        pen = -1;
    else if (mode == PEN_MODE_PEN)
        pen = arg;
    else if (mode == PEN_MODE_COLOR) {
        if (!pen_of_color(arg, &pen)) {
            message_show("copyrozbitmap transparent color not supported");
            return;
        }
    } else {
        message_show("copyrozbitmap unsupported trans %02x", (unsigned)mode & 0xff);
        return;
    }
    profiler_mark(PROFILER_COPYBITMAP);
    gfx_depth_bodies.copyrozbitmap[gfx_depth_class(dest->depth)](
        dest, src, startx, starty, incxx, incxy, incyx, incyy, wraparound, clip, PEN_MODE_PEN,
        pen, priority);
    profiler_mark(PROFILER_END);
}

namespace {

// Fills rows y0..y1 from x0 to x1: the first row pixel by pixel, the others
// copied from it; bytes that are all one value go by byte fills.
template <typename T>
void fill_rows(Bitmap *b, int x0, int y0, int x1, int y1, UINT32 pen)
{
    size_t n = (size_t)(x1 - x0 + 1);
    T value = (T)pen;
    const UINT8 *bytes = (const UINT8 *)&value;
    bool uniform = true;
    for (size_t i = 1; i < sizeof(T); i++)
        uniform = uniform && bytes[i] == bytes[0];
    T *first = (T *)b->line[y0] + x0;
    if (uniform) {
        for (int y = y0; y <= y1; y++)
            memset((T *)b->line[y] + x0, bytes[0], n * sizeof(T));
        return;
    }
    for (size_t i = 0; i < n; i++)
        first[i] = value;
    for (int y = y0 + 1; y <= y1; y++)
        memcpy((T *)b->line[y] + x0, first, n * sizeof(T));
}

}  // namespace

void bitmap_fill_rect(Bitmap *dest, UINT32 pen, const ClipRect *clip)
{
    int x0 = 0, y0 = 0, x1 = dest->width - 1, y1 = dest->height - 1;
    if (clip) {
        int sx = 0, sy = 0, fx = 0, fy = 0;
        ClipRect local{};
        const ClipRect *c = gfx_orient(dest, 0, 0, false, &sx, &sy, &fx, &fy, clip, &local);
        x0 = std::max(x0, c->min_x);
        x1 = std::min(x1, c->max_x);
        y0 = std::max(y0, c->min_y);
        y1 = std::min(y1, c->max_y);
    }
    if (x0 > x1 || y0 > y1)
        return;
    if (Machine->drv && (Machine->drv->video_flags & VIDEO_TRACKS_DIRTY))
        osd_dirty_rect(x0, y0, x1, y1);
    switch (gfx_depth_class(dest->depth)) {
    case 0: fill_rows<UINT8>(dest, x0, y0, x1, y1, pen); break;
    case 1: fill_rows<UINT16>(dest, x0, y0, x1, y1, pen); break;
    default:
        if (dest->depth == 32)
            fill_rows<UINT32>(dest, x0, y0, x1, y1, pen);
        else
            fill_rows<UINT8>(dest, x0, y0, x1, y1, pen);
        break;
    }
}

void draw_crosshair(Bitmap *bitmap, int x, int y, const ClipRect *clip)
{
    if (!clip || !Machine->uifont || !Machine->uifont->colortable)
        return;
    UINT32 pen = Machine->uifont->colortable[1];
    auto inside = [clip](int px, int py) {
        return px >= clip->min_x && px <= clip->max_x && py >= clip->min_y && py <= clip->max_y;
    };
    for (int d = 1; d <= 5; d++) {
        const int arm[4][2] = {{x + d, y}, {x - d, y}, {x, y + d}, {x, y - d}};
        for (const auto &p : arm)
            if (inside(p[0], p[1]))
                bitmap->plot(bitmap, p[0], p[1], pen);
    }
}

void plot_pixel_pair(Bitmap *bitmap1, Bitmap *bitmap2, int x, int y, UINT32 pen)
{
    bitmap1->plot(bitmap1, x, y, pen);
    bitmap2->plot(bitmap2, x, y, pen);
}
