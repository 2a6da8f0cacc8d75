// Zoomed element drawing: 16.16 steps through the source element, one loop
// per (depth, pen mode, priority, packed reading), all from one template.
#include <algorithm>

#include "graphics/drawcore.h"
#include "base/message.h"
#include "base/profiler.h"
#include "graphics/drawgfx_int.h"
#include "graphics/orient.h"
#include "graphics/palette.h"
#include "zyla.h"

namespace {

// Everything a loop needs, set up once per element in bitmap coordinates.
struct ZoomJob {
    Bitmap *dest;
    // One byte per pixel; null selects the loops that neither read nor write priority.
    Bitmap *pri;
    UINT32 pri_mask;
    const UINT8 *source;        // first row of the element
    int line_modulo;
    const UINT32 *pens;         // the colour's entries
    UINT32 color;               // as passed (raw base)
    INT32 arg;                  // transparent pen, or the mask of mode 4
    UINT32 translucent;         // mode 11
    UINT32 key;                 // mode 6: the pen of the transparent colour
    // First pixel drawn and one past the last on each axis, already clipped, so the loops do no
    // bounds tests.
    int x, y, ex, ey;
    // Source position and step in 16.16, with negative steps on a flipped axis. They are 64 bits
    // wide because a position multiplies a step by a pixel count.
    INT64 xs, ys, dx, dy;
};

// The shadow of a pixel value; unchanged where there is no shadow table
// (direct-colour screens) or the value lies beyond it.
inline UINT32 shadow_of(UINT32 v)
{
    return palette_shadow_table && v < 65536 ? palette_shadow_table[v] : v;
}

// Pen over pixel through the two weight rows: 5-bit channels at depth 16,
// 8-bit channels at 32.
template <typename T>
inline UINT32 blend(UINT32 pen, UINT32 d)
{
    // Each channel is weighted through its own table entry and returned to its place, then the two
    // words are added whole. Nothing masks the sum, so the two weights of a channel must total at
    // most 31 at depth 16, or 255 at 32, or they carry into the next channel. Weights of 15 and 15
    // give 30.
    const UINT8 *s = alpha_source_weights, *w = alpha_dest_weights;
    if (sizeof(T) == 2)
        return ((UINT32)s[pen & 31] | (UINT32)s[(pen >> 5) & 31] << 5 | (UINT32)s[(pen >> 10) & 31] << 10) +
               ((UINT32)w[d & 31] | (UINT32)w[(d >> 5) & 31] << 5 | (UINT32)w[(d >> 10) & 31] << 10);
    return ((UINT32)s[pen & 255] | (UINT32)s[(pen >> 8) & 255] << 8 | (UINT32)s[(pen >> 16) & 255] << 16) +
           ((UINT32)w[d & 255] | (UINT32)w[(d >> 8) & 255] << 8 | (UINT32)w[(d >> 16) & 255] << 16);
}

// Mode, Pri and Packed are compile-time constants, so each instance keeps only its own tests in
// the pixel loop. A skipped pen leaves both the pixel and its priority byte as they were.
template <typename T, int Mode, bool Pri, bool Packed>
void zoom_loop(const ZoomJob &j)
{
    INT64 ys = j.ys;
    for (int r = j.y; r < j.ey; r++, ys += j.dy) {
        // The whole part of ys picks the source row: 0x18000 is row 1. An enlarged element reads
        // the same row several times.
        const UINT8 *src = j.source + (ys >> 16) * j.line_modulo;
        T *d = (T *)j.dest->line[r];
        UINT8 *pb = Pri ? (UINT8 *)j.pri->line[r] : nullptr;
        INT64 xi = j.xs;
        for (int c = j.x; c < j.ex; c++, xi += j.dx) {
            // Packed rows hold two pens per byte, the even pixel in the low half. At xi 0x30000,
            // pixel 3, this reads byte 1 and shifts by 4 for the high half.
            UINT32 p = Packed ? (src[xi >> 17] >> (4 * ((xi >> 16) & 1))) & 15 : src[xi >> 16];
            // The low five bits of the priority byte select a bit of the mask, and a set bit
            // blocks the pixel. Mask 0x80000002 blocks priorities 1 and 31.
            bool free = !Pri || !((j.pri_mask >> (pb[c] & 31)) & 1);
            if (Mode == PEN_MODE_PEN_TABLE || Mode == PEN_MODE_PEN_TABLE_RAW) {
                if (p == (UINT32)j.arg)
                    continue;
                UINT8 rule = pen_drawmode_table[p];
                if (rule == PEN_DRAW_SOURCE) {
                    UINT32 v = Mode == PEN_MODE_PEN_TABLE ? j.pens[p] : j.color + p;
                    // Bit 7 marks a pixel on which a shadow fell earlier; a solid pen drawn there
                    // later takes the shadowed colour.
                    if (free)
                        d[c] = (T)(Pri && (pb[c] & 0x80) ? shadow_of(v) : v);
                    // Uses up the shadow mark and sets the priority to 31, even where the pixel
                    // was blocked. A hidden element thus still claims its place, and a later one
                    // whose mask has bit 31 cannot show through it.
                    if (Pri)
                        pb[c] = (UINT8)((pb[c] & 0x7f) | 31);
                } else if (rule == PEN_DRAW_SHADOW) {
                    // A shadow pen darkens what is already in the bitmap and leaves the low
                    // priority bits alone, so it claims no pixel.
                    if (free)
                        d[c] = (T)shadow_of(d[c]);
                    // The mark is set for blocked pixels too, unless shadow_nomark turns marking
                    // off.
                    if (Pri && !shadow_nomark)
                        pb[c] |= 0x80;
                }
                // The table modes have written their own priority and must not reach the common
                // store below, which would claim shadow pixels as well.
                continue;
            }
            UINT32 v;
            switch (Mode) {
            case PEN_MODE_PEN:
                if (p == (UINT32)j.arg) continue;
                v = j.pens[p];
                break;
            case PEN_MODE_PEN_RAW:
                if (p == (UINT32)j.arg) continue;
                v = j.color + p;
                break;
            case PEN_MODE_OR_RAW:
                if (p == (UINT32)j.arg) continue;
                v = d[c] | (j.color + p);
                break;
            case PEN_MODE_PEN_MASK:
                // Here arg is a mask of transparent pens: 0x8001 skips pens 0 and 15.
                if ((j.arg >> (p & 31)) & 1) continue;
                v = j.pens[p];
                break;
            case PEN_MODE_COLOR:
                v = j.pens[p];
                // The test comes after the lookup, so it skips whichever pens show the key colour
                // under the current colour code.
                if (v == j.key) continue;
                break;
            case PEN_MODE_ALPHA_ONE:
                if (p == (UINT32)j.arg) continue;
                v = p == j.translucent ? blend<T>(j.pens[p], d[c]) : j.pens[p];
                break;
            default:    // PEN_MODE_ALPHA
                if (p == (UINT32)j.arg) continue;
                v = blend<T>(j.pens[p], d[c]);
                break;
            }
            if (free)
                d[c] = (T)v;
            // Outside the priority test for the same reason as in the table modes. The whole byte
            // is replaced, which also drops a shadow mark.
            if (Pri)
                pb[c] = 31;
        }
    }
}

typedef void (*zoom_loop_fn)(const ZoomJob &);

// Only the plain pen mode has a packed loop; zoom_common refuses packed sets in the other modes,
// so packed can be ignored there. Null means there is no loop, as for the alpha modes on 8-bit
// bitmaps, where blend has no channels to work on.
template <typename T, bool Pri>
zoom_loop_fn pick(PenMode mode, bool packed)
{
    switch (mode) {
    case PEN_MODE_PEN:
        return packed ? zoom_loop<T, PEN_MODE_PEN, Pri, true> : zoom_loop<T, PEN_MODE_PEN, Pri, false>;
    case PEN_MODE_PEN_RAW: return zoom_loop<T, PEN_MODE_PEN_RAW, Pri, false>;
    case PEN_MODE_OR_RAW: return zoom_loop<T, PEN_MODE_OR_RAW, Pri, false>;
    case PEN_MODE_PEN_MASK: return zoom_loop<T, PEN_MODE_PEN_MASK, Pri, false>;
    case PEN_MODE_COLOR: return zoom_loop<T, PEN_MODE_COLOR, Pri, false>;
    case PEN_MODE_PEN_TABLE: return zoom_loop<T, PEN_MODE_PEN_TABLE, Pri, false>;
    case PEN_MODE_PEN_TABLE_RAW: return zoom_loop<T, PEN_MODE_PEN_TABLE_RAW, Pri, false>;
    case PEN_MODE_ALPHA_ONE:
        return sizeof(T) == 1 ? nullptr : zoom_loop<T, PEN_MODE_ALPHA_ONE, Pri, false>;
    case PEN_MODE_ALPHA:
        return sizeof(T) == 1 ? nullptr : zoom_loop<T, PEN_MODE_ALPHA, Pri, false>;
    default: return nullptr;
    }
}

zoom_loop_fn pick_loop(int depth_class, PenMode mode, bool pri, bool packed)
{
    switch (depth_class) {
    case 0: return pri ? pick<UINT8, true>(mode, packed) : pick<UINT8, false>(mode, packed);
    case 1: return pri ? pick<UINT16, true>(mode, packed) : pick<UINT16, false>(mode, packed);
    default: return pri ? pick<UINT32, true>(mode, packed) : pick<UINT32, false>(mode, packed);
    }
}

// Keep this list in step with pick: a mode accepted here but absent there draws nothing and shows
// no message.
bool zoom_mode_ok(PenMode mode)
{
    switch (mode) {
    case PEN_MODE_PEN: case PEN_MODE_PEN_RAW: case PEN_MODE_PEN_MASK: case PEN_MODE_COLOR:
    case PEN_MODE_PEN_TABLE: case PEN_MODE_PEN_TABLE_RAW: case PEN_MODE_OR_RAW:
    case PEN_MODE_ALPHA_ONE: case PEN_MODE_ALPHA:
        return true;
    default:
        return false;
    }
}

void zoom_common(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                 int flipy, int sx, int sy, const ClipRect *clip, PenMode mode, INT32 arg,
                 UINT32 scalex, UINT32 scaley, Bitmap *pri, UINT32 pri_mask)
{
    if (scalex == 0 || scaley == 0)
        return;
    // At 1:1 the request goes on with arg still in its packed form, because drawgfx_core splits it
    // itself. This must stay ahead of the steps that change mode and arg.
    if (scalex == 0x10000 && scaley == 0x10000) {
        drawgfx_core(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, arg, pri, pri_mask);
        return;
    }
    // Unlike drawgfx_core, this needs a colour table in the raw modes too, since j.pens is
    // computed from it in every mode.
    if (!gfx || !gfx->colortable)
        return;
    if (!zoom_mode_ok(mode)) {
        message_show("drawgfxzoom unsupported trans %02x", (unsigned)mode & 0xff);
        return;
    }
    // With blending off, the translucent pen is drawn solid in every frame here, with no
    // alternation. Only the transparent pen in the low byte is kept.
    if (!alpha_active && (mode == PEN_MODE_ALPHA_ONE || mode == PEN_MODE_ALPHA)) {
        mode = PEN_MODE_PEN;
        arg &= 0xff;
    }
    ZoomJob j{};
    // Splits the two pens: arg 0x0f00 gives translucent pen 15 and transparent pen 0.
    if (mode == PEN_MODE_ALPHA_ONE) {
        j.translucent = (UINT32)(arg >> 8);
        arg &= 0xff;
    }
    // Calls the loops cannot serve without reading outside the element or
    // a table are refused.
    int depth_class = gfx_depth_class(dest->depth);
    if (gfx->flags & GFXSET_AXES_SWAPPED) {
        message_show("drawgfxzoom swapped gfx not supported");
        return;
    }
    if ((gfx->flags & GFXSET_PACKED) && (mode != PEN_MODE_PEN || depth_class == 2)) {
        message_show("drawgfxzoom packed gfx not supported");
        return;
    }
    if (gfx->total_elements == 0 || gfx->total_color_codes == 0) {
        message_show("drawgfxzoom empty gfx not supported");
        return;
    }
    if (mode == PEN_MODE_COLOR) {
        // The cast turns a negative arg into a large value, so one comparison rejects both ends
        // before Machine->pens is indexed.
        if ((UINT32)arg >= palette_total_colors() || !Machine->pens) {
            message_show("drawgfxzoom transparent color not supported");
            return;
        }
        j.key = Machine->pens[arg];
    }

    ClipRect local{};
    int w = gfx->width, h = gfx->height;
    int o = Machine->orientation;
    if (o & ORIENT_SWAP_XY)     // the scales follow their axes
        std::swap(scalex, scaley);
    // The size used for placement rounds an exact half down, while the drawn size sw rounds it up:
    // 16 pixels at scale 0x8800 are 8.5, giving mw 8 and sw 9.
    int mw = (int)(((UINT64)scalex * (UINT64)w + 0x7fff) >> 16);
    int mh = (int)(((UINT64)scaley * (UINT64)h + 0x7fff) >> 16);
    clip = gfx_orient(dest, mw, mh, true, &sx, &sy, &flipx, &flipy, clip, &local);

    // A null clip means the whole bitmap. A given clip is still cut to the bitmap, because the
    // loops write through the row pointers unchecked. Its maxima are inclusive.
    ClipRect c = clip ? *clip : ClipRect{0, dest->width - 1, 0, dest->height - 1};
    c.min_x = std::max(c.min_x, 0);
    c.max_x = std::min(c.max_x, dest->width - 1);
    c.min_y = std::max(c.min_y, 0);
    c.max_y = std::min(c.max_y, dest->height - 1);

    j.dest = dest;
    j.pri = pri;
    j.pri_mask = pri_mask;
    j.pens = gfx->colortable + (size_t)gfx->color_granularity * (color % gfx->total_color_codes);
    j.color = color;
    j.arg = arg;
    j.source = gfx->pixels + (size_t)(code % gfx->total_elements) * (size_t)gfx->element_modulo;
    j.line_modulo = gfx->line_modulo;

    INT64 sw = ((UINT64)scalex * (UINT64)w + 0x8000) >> 16;
    INT64 sh = ((UINT64)scaley * (UINT64)h + 0x8000) >> 16;
    // Must come before the divisions below; a small element at a small scale can round to nothing.
    if (sw == 0 || sh == 0)
        return;
    // Source pixels per drawn pixel, rounded down so that the last sample stays inside the
    // element. For 16 pixels drawn as 24 the step is 0xaaaa, and 23 steps end in pixel 15.
    j.dx = ((INT64)w << 16) / sw;
    j.dy = ((INT64)h << 16) / sh;
    INT64 x = sx, y = sy, ex = x + sw, ey = y + sh;
    // Starts at the last sample and walks back over the same positions. For 16 pixels drawn as 8,
    // dx is 0x20000 and xs 0xe0000, so pixels 14, 12 and so on down to 0 are read.
    if (flipx) {
        j.xs = (sw - 1) * j.dx;
        j.dx = -j.dx;
    }
    if (flipy) {
        j.ys = (sh - 1) * j.dy;
        j.dy = -j.dy;
    }
    // Skips the source of the columns cut off at the left: with x at -3 and the clip at 0, xs
    // moves on by three steps. It follows the flip because the step must already have its sign.
    if (x < c.min_x) {
        j.xs += (c.min_x - x) * j.dx;
        x = c.min_x;
    }
    if (y < c.min_y) {
        j.ys += (c.min_y - y) * j.dy;
        y = c.min_y;
    }
    // Turns the inclusive clip maximum into an exclusive end. An element wholly outside the clip
    // ends with ex at or below x and is dropped.
    ex = std::min<INT64>(ex, (INT64)c.max_x + 1);
    ey = std::min<INT64>(ey, (INT64)c.max_y + 1);
    if (ex <= x || ey <= y)
        return;
    j.x = (int)x;
    j.y = (int)y;
    j.ex = (int)ex;
    j.ey = (int)ey;

    // Chosen once per element, so depth, mode and priority cost nothing per pixel.
    zoom_loop_fn loop = pick_loop(depth_class, mode, pri != nullptr, (gfx->flags & GFXSET_PACKED) != 0);
    if (loop)
        loop(j);
}

}  // namespace

void drawgfxzoom(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx, int flipy,
                 int sx, int sy, const ClipRect *clip, PenMode mode, INT32 transparency,
                 UINT32 scalex, UINT32 scaley)
{
    profiler_mark(PROFILER_DRAWGFX);
    zoom_common(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, transparency, scalex,
                scaley, nullptr, 0);
    profiler_mark(PROFILER_END);
}

void pdrawgfxzoom(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                  int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                  INT32 transparency, UINT32 scalex, UINT32 scaley, UINT32 priority_mask)
{
    profiler_mark(PROFILER_DRAWGFX);
    // Bit 31 is forced on, so pixels already claimed by an earlier element stay as they are. If
    // priority_bitmap is null, the element is drawn without priority.
    zoom_common(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, transparency, scalex,
                scaley, priority_bitmap, priority_mask | 0x80000000u);
    profiler_mark(PROFILER_END);
}

void pdrawgfxzoom_overdraw(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                           int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                           INT32 transparency, UINT32 scalex, UINT32 scaley,
                           UINT32 priority_mask)
{
    profiler_mark(PROFILER_DRAWGFX);
    zoom_common(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, transparency, scalex,
                scaley, priority_bitmap, priority_mask);
    profiler_mark(PROFILER_END);
}
