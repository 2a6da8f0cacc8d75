// The drawing bodies for 8-, 16- and 32-bit bitmaps: the drawgfx bodies
// that clip and dispatch to the block movers of the drawing path in use
// (graphics/drawcore_int.h), the copybitmap and copyrozbitmap bodies and the
// scanline writers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "driver.h"
#include "base/message.h"
#include "graphics/drawcore.h"
#include "graphics/drawcore_blocks.h"
#include "graphics/drawcore_int.h"
#include "graphics/drawpath.h"
#include "graphics/palette.h"
#include "osd.h"
#include "zyla.h"

namespace {

using namespace dc;

// The rule and colour kind of each element pen mode (-1: not drawn).
struct ModeRule {
    // rule picks the row of the mover table. raw is 1 when the rule draws without the element's
    // colour table, so only rules with raw 0 insist on a pens pointer.
    int rule, raw;
};
// Indexed directly by PenMode, so the order here must follow that enum. An entry left out would be
// zero-filled and count as a drawable rule, not as a refused mode; a mode that is not drawn needs
// its explicit -1.
constexpr ModeRule mode_rules[PEN_MODE_COUNT] = {
    {R_OPAQUE, 0}, {R_OPAQUE, 1},   {R_PEN, 0},      {R_PEN, 1},      {R_MASK, 0},
    {R_MASK, 1},   {R_COLOR, 0},    {R_PENTABLE, 0}, {R_PENTABLE, 1}, {-1, 0},
    {R_OR, 1},     {R_ALPHAONE, 0}, {R_ALPHA, 0},
};

inline bool machine_tracks_dirty()
{
    // The drv test comes first because Machine->drv may be null, in which case no dirty rectangles
    // are reported.
    return Machine->drv && (Machine->drv->video_flags & VIDEO_TRACKS_DIRTY);
}

inline bool pointer_in(const void *p, const void *base, size_t bytes)
{
    // Compared as integers because p may point into an unrelated array. Testing a >= b first keeps
    // the unsigned difference from wrapping: with base 0x1000 and 0x40 bytes, 0x103f is inside and
    // 0x1040 is not. A null base holds nothing.
    uintptr_t a = (uintptr_t)p, b = (uintptr_t)base;
    return base && a >= b && a - b < bytes;
}

// Clips [pos, pos + size - 1] to [0, limit - 1] and the clip's range.
inline bool clip_span(int pos, int size, int limit, const ClipRect *clip, bool horizontal,
                      int *lo, int *hi)
{
    // Both ends are inclusive. With pos -3, size 8 and limit 320 the span is 0 to 4; a clip
    // starting at 2 narrows it to 2 to 4.
    int a = pos < 0 ? 0 : pos;
    long b = (long)pos + size - 1;
    if (b >= limit)
        b = limit - 1;
    if (clip) {
        int cmin = horizontal ? clip->min_x : clip->min_y;
        int cmax = horizontal ? clip->max_x : clip->max_y;
        if (a < cmin)
            a = cmin;
        if (b > cmax)
            b = cmax;
    }
    *lo = a;
    *hi = (int)b;
    // lo and hi are stored even when the span is empty, so they mean something only when this
    // returns true. A size of 0 at a visible position ends one before it starts and gives false.
    return a <= b;
}

template <class Px>
inline ptrdiff_t pitch_of(const Bitmap *b)
{
    // The distance between rows in pixels, not bytes, taken from the first two row pointers.
    // Callers apply it to the whole bitmap, so the rows must be evenly spaced.
    return (const Px *)b->line[1] - (const Px *)b->line[0];
}

// Kept out of the drawing bodies: the message of a refused pen mode.
[[gnu::noinline, gnu::cold]] void refuse_mode(const Bitmap *pri_bitmap)
{
    message_show("%s", pri_bitmap ? "pdrawgfx pen mode not supported"
                                  : "drawgfx pen mode not supported");
}

// The mover table of the path in use.
template <class Px>
inline const MoverTable<Px> &path_movers()
{
#if DC_VECTOR
    // Bytes have no vector rows on any path; SSE2 draws no 32-bit rows.
    if constexpr (sizeof(Px) == 2) {
        // The path is looked up on each call and not cached here, so a drawing call follows
        // whatever path is current when it starts.
        const DrawPath path = draw_path();
        return path == DRAW_PATH_AVX2   ? avx2_movers16
               : path == DRAW_PATH_SSE2 ? sse2_movers16
                                        : scalar_movers16;
    } else if constexpr (sizeof(Px) == 4) {
        return draw_path() == DRAW_PATH_AVX2 ? avx2_movers32 : scalar_movers32;
    }
#else
    // The last else after the #endif completes whichever if chain the preprocessor kept, so both
    // branches must end in an open if constexpr chain.
    if constexpr (sizeof(Px) == 2)
        return scalar_movers16;
    else if constexpr (sizeof(Px) == 4)
        return scalar_movers32;
#endif
    else
        return scalar_movers8;
}

// Clips the element, turns the pen mode into a rule, fills one MoverArgs and makes a single call
// through the mover table. Every refusal returns before that call, so a refused element changes no
// pixel.
template <class Px>
void drawgfx_body(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                  int flipy, int sx, int sy, const ClipRect *clip, PenMode mode, INT32 trans,
                  Bitmap *pri_bitmap, UINT32 pri_mask)
{
    const MoverTable<Px> &table = path_movers<Px>();
    int x0, x1, y0, y1;
    const int gw = gfx->width, gh = gfx->height;
    // The size is subtracted from the bitmap's side instead of being added to sx, which avoids
    // overflow for a far-off sx. On a 320-wide bitmap a 16-wide element passes up to sx 304. Empty
    // elements fail here and are rejected by clip_span.
    if (sx >= 0 && sy >= 0 && gw > 0 && gh > 0 && sx <= dest->width - gw &&
        sy <= dest->height - gh &&
        (!clip || (sx >= clip->min_x && sy >= clip->min_y && sx + gw - 1 <= clip->max_x &&
                   sy + gh - 1 <= clip->max_y))) {
        // Wholly inside the bitmap and the clip, the usual case, at one test.
        x0 = sx;
        x1 = sx + gw - 1;
        y0 = sy;
        y1 = sy + gh - 1;
    } else if (!clip_span(sx, gw, dest->width, clip, true, &x0, &x1) ||
               !clip_span(sy, gh, dest->height, clip, false, &y0, &y1)) {
        return;
    }
    // The rectangle is the clipped one with inclusive corners. It is reported before the mode is
    // checked, so a call refused further down has still marked its area.
    if (machine_tracks_dirty())
        osd_dirty_rect(x0, y0, x1, y1);

    // As an unsigned number a negative mode becomes very large, so one comparison guards both ends
    // before mode_rules is indexed.
    UINT32 m = (UINT32)mode;
    if (m >= (UINT32)PEN_MODE_COUNT || mode_rules[m].rule < 0) {
        refuse_mode(pri_bitmap);
        return;
    }
    // The two alpha modes draw nothing on 8-bit bitmaps, and do so without a message.
    if (sizeof(Px) == 1 && (m == PEN_MODE_ALPHA_ONE || m == PEN_MODE_ALPHA))
        return;

    MoverArgs a;
    // code is used as it stands, so it must already be a valid element number for the set. The
    // casts widen the product before it is formed.
    a.src = gfx->pixels + (size_t)code * (size_t)gfx->element_modulo;
    a.src_width = gfx->width;
    a.src_height = gfx->height;
    a.src_modulo = gfx->line_modulo;
    // How many columns and rows clipping removed at the left and top, in screen terms: sx -3 gives
    // x0 0 and a left_skip of 3. Flips are only handed on, so the mover has to relate these skips
    // to the source.
    a.left_skip = x0 - sx;
    a.top_skip = y0 - sy;
    a.flipx = flipx;
    a.flipy = flipy;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    a.dst = (Px *)dest->line[y0] + x0;
    a.dst_width = w;
    a.dst_height = h;
    a.dst_modulo = (int)pitch_of<Px>(dest);
    // Left null when the set has no colour table; the check further down then refuses every rule
    // that still needs pens.
    a.pens = gfx->colortable ? gfx->colortable + (size_t)color * gfx->color_granularity : nullptr;
    a.colour_base = color;
    a.pen_count = (int)gfx->color_granularity;
    // Points at the same x0, y0 as dst. Being null or not also selects the mover variant with or
    // without priority.
    a.pri = pri_bitmap ? (UINT8 *)pri_bitmap->line[y0] + x0 : nullptr;
    a.pri_mask = pri_mask;
    a.trans = trans;
    a.pen_colours = nullptr;
    a.alpha_pen = 0;

    ModeRule mr = mode_rules[m];
    const MachineDescription *drv = Machine->drv;
    const UINT32 *remapped = Machine->remapped_colortable;
    // With no colour table on an indexed display pen i is i: draw raw.
    if (drv && drv->color_table_len == 0 && !(drv->video_flags & VIDEO_RGB_DIRECT) && !mr.raw &&
        drv->total_colors > 0 && pointer_in(a.pens, remapped, (size_t)drv->total_colors * 4) &&
        (m == PEN_MODE_OPAQUE || m == PEN_MODE_PEN || m == PEN_MODE_PEN_MASK ||
         m == PEN_MODE_PEN_TABLE)) {
        mr.raw = 1;
        // The base becomes the offset of the pens in the remapped table, replacing the plain
        // colour number. With colour 3, granularity 16 and a colour table starting at the remapped
        // table's first entry, it is 48.
        a.colour_base = (UINT32)(a.pens - remapped);
    }
    // Tested after the switch to raw above, because only the rules that are still not raw read the
    // pens.
    if (!mr.raw && !a.pens) {
        refuse_mode(pri_bitmap);
        return;
    }
    if (m == PEN_MODE_COLOR) {
        // The colour rule reads the machine's colour table beside the pens.
        size_t len = drv ? (size_t)(drv->color_table_len > 0 ? drv->color_table_len : 0) : 0;
        // The whole run of color_granularity entries must fit in the table, not just its first
        // one. With len 256 and granularity 16, offset 240 ends exactly at 256 and passes, while
        // 248 would reach 264 and is refused.
        if (!Machine->game_colortable || len == 0 ||
            !pointer_in(a.pens, remapped, len * 4) ||
            (size_t)(a.pens - remapped) + (size_t)gfx->color_granularity > len) {
            refuse_mode(pri_bitmap);
            return;
        }
        // The two tables run in parallel, so the offset of the pens in the remapped table finds
        // the matching entries in the game's table.
        a.pen_colours = Machine->game_colortable + (a.pens - remapped);
    }
    if (m == PEN_MODE_ALPHA_ONE) {
        // This mode packs two pens into trans: the low byte is the transparent pen and the next
        // byte the alpha pen. 0x0f02 gives trans 2 and alpha_pen 15.
        a.trans = trans & 0xff;
        a.alpha_pen = (trans >> 8) & 0xff;
    }
    const bool packed = gfx->flags & GFXSET_PACKED, swapped = gfx->flags & GFXSET_AXES_SWAPPED;
    // A whole 8x8 element: all of it visible. Tested on the locals: a test
    // of the stored pair would be read as one wide load that cannot take
    // its value from the two narrow stores.
    size_t index;
    // The general variants use one bit per property: 8 raw, 4 packed, 2 priority, 1 swapped, so
    // raw with priority is 10. The whole 8x8 variants sit in four slots from MOVER_WHOLE8 and keep
    // only raw and priority, as packed and swapped sets never get there.
    if (!packed && !swapped && w == 8 && h == 8 && gfx->width == 8 && gfx->height == 8)
        index = MOVER_WHOLE8 + (size_t)(mr.raw << 1 | (a.pri ? 1 : 0));
    else
        index = (size_t)(mr.raw << 3 | (packed ? 4 : 0) | (a.pri ? 2 : 0) | (swapped ? 1 : 0));
    table[mr.rule][index](a);
}

// ---------------------------------------------------------------------------
// Copybitmap
// ---------------------------------------------------------------------------

enum : int { CB_OPAQUE = 0, CB_RAW = 1, CB_TRANS = 3, CB_BLEND = 9, CB_OR = 10 };

// h rows of w pixels by one copybitmap rule; modes 0 and 9 skip pixels
// whose pen index lies at or beyond npens.
template <class Px, int M, bool FX>
void copy_rows(const Px *s, int w, int h, ptrdiff_t smod, Px *d, ptrdiff_t dmod,
               const UINT32 *pens, UINT32 npens, int shift, UINT32 trans)
{
    // Shifting a 32-bit value by 32 or more is undefined, so the count is cut to 0 to 31. The
    // copybitmap path passes its arg here in every mode, including those where it is not a shift.
    shift &= 31;
    // The row count is tested after each row, so h must be at least 1. Leaving before the pointers
    // advance keeps them from being moved beyond the last row.
    for (int r = 0;;) {
        if (M == CB_RAW && !FX) {
            // memmove, unlike memcpy, allows the source and destination of a row to overlap, as
            // when a bitmap is copied onto itself.
            memmove(d, s, (size_t)w * sizeof(Px));
        } else {
            for (int j = 0; j < w; j++) {
                // With FX the source is read leftwards, so s must point at the rightmost pixel of
                // the run, not at its first address.
                UINT32 sv = FX ? s[-j] : s[j];
                if constexpr (M == CB_OPAQUE) {
                    if (sv < npens)
                        d[j] = (Px)pens[sv];
                } else if constexpr (M == CB_RAW) {
                    d[j] = (Px)sv;
                } else if constexpr (M == CB_TRANS) {
                    // The comparison is on the full 32 bits. A trans of -1 becomes 0xffffffff,
                    // which no 8- or 16-bit pixel can equal, so such a copy leaves nothing out.
                    if (sv != trans)
                        d[j] = (Px)sv;
                } else if constexpr (M == CB_BLEND) {
                    // The shift binds before the OR. A destination pixel of 3, a source pixel of 2
                    // and a shift of 4 give index 0x23, and that pen replaces the pixel. The
                    // destination must therefore hold pen indices, not finished colours.
                    UINT32 idx = (UINT32)d[j] | sv << shift;
                    if (idx < npens)
                        d[j] = (Px)pens[idx];
                } else {
                    d[j] = (Px)((UINT32)d[j] | sv << shift);
                }
            }
        }
        if (++r == h)
            break;
        s += smod;
        d += dmod;
    }
}

// The machine's pen count: the palette's, or the description's before the
// palette exists.
UINT32 machine_pen_count()
{
    // A count of 0 makes the table rules of copy_rows skip every pixel, so the null pens pointer
    // is never read.
    if (!Machine->pens)
        return 0;
    UINT32 n = palette_total_colors();
    if (n == 0 && Machine->drv && Machine->drv->total_colors > 0)
        n = (UINT32)Machine->drv->total_colors;
    return n;
}

// Clips first, then finds the source pixel that lands on the first visible destination pixel and
// walks both bitmaps row by row. A copy that is wholly clipped away returns before its mode is
// looked at.
template <class Px>
void copybitmap_body(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                     const ClipRect *clip, PenMode mode, INT32 arg)
{
    int x0, x1, y0, y1;
    if (!clip_span(sx, src->width, dest->width, clip, true, &x0, &x1) ||
        !clip_span(sy, src->height, dest->height, clip, false, &y0, &y1))
        return;
    UINT32 m = (UINT32)mode;
    // The CB_ values are PenMode numbers. The set differs from that of drawgfx_body: mode 9 has
    // rule -1 there and is refused, but is drawn here.
    if (m != CB_OPAQUE && m != CB_RAW && m != CB_TRANS && m != CB_BLEND && m != CB_OR) {
        message_show("copybitmap pen mode not supported");
        return;
    }
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // The first source column to read. For a 320-wide source at sx -5, x0 is 0 and the column is
    // 5, or 314 when flipped. srow follows the same sum for rows.
    int scol = flipx ? src->width - 1 - (x0 - sx) : x0 - sx;
    int srow = flipy ? src->height - 1 - (y0 - sy) : y0 - sy;
    ptrdiff_t spitch = pitch_of<Px>(src);
    const Px *s = (const Px *)src->line[0] + srow * spitch + scol;
    // For a vertical flip s starts at the lower source row and steps upwards, while the
    // destination still runs from top to bottom.
    ptrdiff_t smod = flipy ? -spitch : spitch;
    Px *d = (Px *)dest->line[y0] + x0;
    ptrdiff_t dmod = pitch_of<Px>(dest);
    UINT32 npens = machine_pen_count();
    const UINT32 *pens = Machine->pens;
    UINT32 t = (UINT32)arg;
#define DC_COPY_CASE(M)                                                                    \
    case M:                                                                                \
        if (flipx)                                                                         \
            copy_rows<Px, M, true>(s, w, h, smod, d, dmod, pens, npens, arg, t);           \
        else                                                                               \
            copy_rows<Px, M, false>(s, w, h, smod, d, dmod, pens, npens, arg, t);          \
        break;
    // Turns the run-time mode and flip into template arguments, so the pixel loop carries no test
    // for them. The mode was checked above, so no default is needed.
    switch (m) {
        DC_COPY_CASE(CB_OPAQUE)
        DC_COPY_CASE(CB_RAW)
        DC_COPY_CASE(CB_TRANS)
        DC_COPY_CASE(CB_BLEND)
        DC_COPY_CASE(CB_OR)
    }
#undef DC_COPY_CASE
}

// ---------------------------------------------------------------------------
// Copyrozbitmap
// ---------------------------------------------------------------------------

template <class Px, bool PRI>
inline void roz_put(Px *d, UINT32 v, UINT32 trans, UINT8 *q, UINT8 pri)
{
    // A transparent pixel leaves both the bitmap and the priority byte alone. A drawn one ORs its
    // bits into the priority already there, unlike scan_write, which replaces it.
    if (v != trans) {
        *d = (Px)v;
        if constexpr (PRI)
            *q |= pri;
    }
}

template <class Px, bool PRI>
void roz_loops(Bitmap *dest, const Bitmap *src, UINT32 sx, UINT32 sy, INT32 xx, INT32 xy,
               INT32 yx, INT32 yy, int wrap, int x0, int x1, int y0, int y1, UINT32 trans,
               UINT8 pri)
{
    // Source coordinates are 16.16 fixed point held unsigned, so one comparison catches both
    // sides: for a width of 256 the limit is 0x1000000, and a position just left of 0 is
    // 0xffffffff and fails too.
    const UINT32 wlim = (UINT32)src->width << 16, hlim = (UINT32)src->height << 16;
    // Used as bit masks when wrapping, which gives a true wraparound only for sides that are
    // powers of two: 256 gives 255, so column 257 becomes 1.
    const UINT32 xmask = (UINT32)src->width - 1, ymask = (UINT32)src->height - 1;
    auto srow = [&](UINT32 r) { return (const Px *)src->line[r]; };
    auto prow = [&](int y) { return PRI ? (UINT8 *)priority_bitmap->line[y] : nullptr; };
    // Without rotation the source row stays the same along a destination row, so it can be checked
    // once per row instead of once per pixel.
    if (xy == 0 && yx == 0 && !wrap) {
        if (xx == 0x10000) {
            // The shift rounds down, so a start of -2.5 gives column -3. Three destination columns
            // are then skipped and drawing starts at source column 0, where -2.5 + 3 = 0.5 lies.
            int col = (INT32)sx >> 16;
            if (col < 0) {
                x0 += -col;
                col = 0;
            }
            if (col >= src->width || x0 > x1 || y0 > y1)
                return;
            for (int y = y0; y <= y1; y++, sy += (UINT32)yy) {
                // Rows outside the source are skipped with continue, so the loop header still
                // advances sy. A later row may come inside.
                if (sy >= hlim)
                    continue;
                const Px *s = srow(sy >> 16);
                Px *d = (Px *)dest->line[y];
                UINT8 *q = prow(y);
                for (int x = x0, c = col; x <= x1 && c < src->width; x++, c++)
                    roz_put<Px, PRI>(d + x, s[c], trans, PRI ? q + x : nullptr, pri);
            }
        } else {
            // Steps over the leading columns that fall outside the source. With a start of -1.0
            // and a step of 0.5 two columns are skipped. The test on x0 ends the loop when the
            // source is never reached.
            while (sx >= wlim && x0 <= x1) {
                sx += (UINT32)xx;
                x0++;
            }
            if (x0 > x1 || y0 > y1)
                return;
            for (int y = y0; y <= y1; y++, sy += (UINT32)yy) {
                if (sy >= hlim)
                    continue;
                const Px *s = srow(sy >> 16);
                Px *d = (Px *)dest->line[y];
                UINT8 *q = prow(y);
                UINT32 cx = sx;
                // The leading columns were skipped above, so the first position outside the source
                // is taken as the end of the row.
                for (int x = x0; x <= x1 && cx < wlim; x++, cx += (UINT32)xx)
                    roz_put<Px, PRI>(d + x, s[cx >> 16], trans, PRI ? q + x : nullptr, pri);
            }
        }
        return;
    }
    // xx and xy move the source position per destination column, yx and yy per row. Each row
    // restarts from its own sx, sy, so column steps do not carry over into the next row.
    for (int y = y0; y <= y1; y++, sx += (UINT32)yx, sy += (UINT32)yy) {
        Px *d = (Px *)dest->line[y];
        UINT8 *q = prow(y);
        UINT32 cx = sx, cy = sy;
        for (int x = x0; x <= x1; x++, cx += (UINT32)xx, cy += (UINT32)xy) {
            if (wrap) {
                roz_put<Px, PRI>(d + x, srow((cy >> 16) & ymask)[(cx >> 16) & xmask], trans,
                                 PRI ? q + x : nullptr, pri);
            } else if (cx < wlim && cy < hlim) {
                roz_put<Px, PRI>(d + x, srow(cy >> 16)[cx >> 16], trans, PRI ? q + x : nullptr,
                                 pri);
            }
        }
    }
}

// Brings the start, the steps and the area into the screen's orientation, trims the area to the
// bitmaps, and leaves the drawing to roz_loops. Whenever the area's first corner changes, the
// start must change with it or the picture shifts.
template <class Px>
void copyroz_body(Bitmap *dest, const Bitmap *src, UINT32 sx, UINT32 sy, INT32 xx, INT32 xy,
                  INT32 yx, INT32 yy, int wrap, const ClipRect *clip, INT32 trans,
                  UINT32 priority)
{
    int x0 = 0, y0 = 0, x1 = dest->width - 1, y1 = dest->height - 1;
    if (clip) {
        x0 = clip->min_x;
        x1 = clip->max_x;
        y0 = clip->min_y;
        y1 = clip->max_y;
        // The given start belongs to destination pixel 0, 0 and is moved to the clip's corner.
        // With min_x 16 and a step of 0.5 (0x8000), sx grows by 0x80000, which is 8.0. The
        // unsigned products wrap instead of overflowing.
        sx += (UINT32)x0 * (UINT32)xx + (UINT32)y0 * (UINT32)yx;
        sy += (UINT32)x0 * (UINT32)xy + (UINT32)y0 * (UINT32)yy;
    }
    int o = Machine->orientation;
    if (o & ORIENT_SWAP_XY) {
        std::swap(sx, sy);
        std::swap(xx, yy);
        std::swap(xy, yx);
        // Without a clip the area already comes from the destination's own sides, so only a
        // caller's clip needs swapping.
        if (clip) {
            std::swap(x0, y0);
            std::swap(x1, y1);
        }
    }
    if (o & ORIENT_MIRROR_X) {
        UINT32 w = (UINT32)(x1 - x0);
        // The new first column is the old last one, reflected in the source. For a width of 256,
        // sx 0, a step of 1.0 and w 255 this gives 0xffff, which is column 0. sy moves to the
        // row's old end in the same way.
        sx = ((UINT32)src->width << 16) - sx - 1 - (UINT32)xx * w;
        sy += (UINT32)xy * w;
        // The column walk is reversed, which negates xy. The source x axis is reflected, which
        // negates yx. xx is affected by both, so it keeps its sign.
        xy = (INT32)(0u - (UINT32)xy);
        yx = (INT32)(0u - (UINT32)yx);
        int t = x0;
        x0 = dest->width - 1 - x1;
        x1 = dest->width - 1 - t;
    }
    // The same reflection for rows. It builds on the values left by the swap and the X mirror, so
    // the order of these three steps matters.
    if (o & ORIENT_MIRROR_Y) {
        UINT32 h = (UINT32)(y1 - y0);
        sy = ((UINT32)src->height << 16) - sy - 1 - (UINT32)yy * h;
        sx += (UINT32)yx * h;
        yx = (INT32)(0u - (UINT32)yx);
        xy = (INT32)(0u - (UINT32)xy);
        int t = y0;
        y0 = dest->height - 1 - y1;
        y1 = dest->height - 1 - t;
    }
    // Keep the area inside the destination (and the priority bitmap),
    // moving the start with the corner.
    UINT8 pri = (UINT8)priority;
    // A priority of 0 means no marking, as ORing 0 would change nothing; the unmarked loop is then
    // used.
    bool marks = priority != 0 && priority_bitmap;
    int wmax = dest->width - 1, hmax = dest->height - 1;
    if (marks) {
        wmax = std::min(wmax, priority_bitmap->width - 1);
        hmax = std::min(hmax, priority_bitmap->height - 1);
    }
    // Each column or row cut off before the origin moves the start by one step: x0 -4 adds four
    // times xx and xy. Trimming the far edges below needs no such correction.
    if (x0 < 0) {
        sx += (UINT32)(-x0) * (UINT32)xx;
        sy += (UINT32)(-x0) * (UINT32)xy;
        x0 = 0;
    }
    if (y0 < 0) {
        sx += (UINT32)(-y0) * (UINT32)yx;
        sy += (UINT32)(-y0) * (UINT32)yy;
        y0 = 0;
    }
    x1 = std::min(x1, wmax);
    y1 = std::min(y1, hmax);
    if (x0 > x1 || y0 > y1 || src->width <= 0 || src->height <= 0)
        return;
    if (marks)
        roz_loops<Px, true>(dest, src, sx, sy, xx, xy, yx, yy, wrap, x0, x1, y0, y1,
                            (UINT32)trans, pri);
    else
        roz_loops<Px, false>(dest, src, sx, sy, xx, xy, yx, yy, wrap, x0, x1, y0, y1,
                             (UINT32)trans, pri);
}

// ---------------------------------------------------------------------------
// Scanline writers
// ---------------------------------------------------------------------------

// The run placed through orientation o: start pixel offset and step, after
// clipping [x, x + length) on row y in the caller's coordinates. False when
// nothing of it lies inside the bitmap.
struct Run {
    // start counts pixels from the bitmap's first row pointer. step leads to the run's next pixel
    // and may be a whole row, or negative.
    ptrdiff_t start, step;
    // The number of leading caller values that fell off the bitmap. The writers start reading
    // after them and the readers start storing after them.
    int skip;
    UINT32 count;
};

bool place_run(const Bitmap *b, int o, int x, int y, UINT32 length, Run *run)
{
    // x and y are in the caller's coordinates, so with swapped axes the bitmap's height limits x
    // and its width limits y.
    int gw = (o & ORIENT_SWAP_XY) ? b->height : b->width;
    int gh = (o & ORIENT_SWAP_XY) ? b->width : b->height;
    if (length == 0 || y < 0 || y >= gh)
        return false;
    long first = x, last = (long)x + (long)length - 1;
    int skip = 0;
    // With x -3 and a length of 10 the run covers -3 to 6, so skip is 3 and 7 pixels from 0 to 6
    // remain.
    if (first < 0) {
        skip = (int)-first;
        first = 0;
    }
    if (last >= gw)
        last = gw - 1;
    if (first > last)
        return false;
    int px = (int)first, py = y;
    // Measured in bytes and then divided by the pixel size, because the pixel type is known here
    // only through the bitmap's depth.
    ptrdiff_t pitch = ((const UINT8 *)b->line[1] - (const UINT8 *)b->line[0]);
    int size = b->depth == 8 ? 1 : (b->depth == 15 || b->depth == 16) ? 2 : 4;
    pitch /= size;
    ptrdiff_t step = 1;
    if (o & ORIENT_SWAP_XY) {
        std::swap(px, py);
        // After the swap the caller's next pixel lies one bitmap row further on, not one column.
        step = pitch;
    }
    // Mirroring works on the bitmap's own axes, after the swap. It reverses the step only if the
    // run lies along that axis: 320 wide, unswapped, x 0 becomes column 319 with step -1.
    if (o & ORIENT_MIRROR_X) {
        px = b->width - 1 - px;
        if (!(o & ORIENT_SWAP_XY))
            step = -step;
    }
    if (o & ORIENT_MIRROR_Y) {
        py = b->height - 1 - py;
        if (o & ORIENT_SWAP_XY)
            step = -step;
    }
    run->start = (ptrdiff_t)py * pitch + px;
    run->step = step;
    run->skip = skip;
    run->count = (UINT32)(last - first + 1);
    return true;
}

template <class Px, class V, bool PENS, bool TRANS, bool PRI>
void scan_write(Px *d, ptrdiff_t step, const V *v, UINT32 count, const UINT32 *pens,
                UINT32 npens, UINT32 trans, UINT8 *q, ptrdiff_t qstep, UINT8 pri)
{
    for (UINT32 i = 0; i < count; i++, d += step) {
        UINT32 val = v[i];
        // Compared with the caller's value before any pen lookup. A skipped pixel keeps its old
        // priority as well, while the loop header still advances d.
        if (TRANS && val == trans)
            continue;
        if constexpr (PENS) {
            // An 8-bit value indexes the caller's pen table whatever the
            // machine's pen count; wider values stay below pen_count.
            if (sizeof(V) > 1 && val >= npens)
                continue;
            *d = (Px)pens[val];
        } else {
            *d = (Px)val;
        }
        // Replaces the priority byte. q is indexed by i rather than advanced, so values skipped
        // above cannot put it out of step with d.
        if constexpr (PRI)
            q[(ptrdiff_t)i * qstep] = pri;
    }
}

template <class Px, class V, bool PRI>
void scan_write_depth(Bitmap *b, const Run &r, const V *v, const UINT32 *pens, UINT32 npens,
                      INT32 trans, UINT8 *q, ptrdiff_t qstep, UINT8 pri)
{
    Px *d = (Px *)b->line[0] + r.start;
    const V *s = v + r.skip;
    // -1 stands for no transparent pen, so the value 0xffffffff cannot be made transparent, even
    // for 32-bit input.
    bool t = trans != -1;
    // The pens and transparency choices become template arguments here. Without pens the values
    // are stored as they are, and npens has no effect.
    if (pens && t)
        scan_write<Px, V, true, true, PRI>(d, r.step, s, r.count, pens, npens, (UINT32)trans, q, qstep, pri);
    else if (pens)
        scan_write<Px, V, true, false, PRI>(d, r.step, s, r.count, pens, npens, 0, q, qstep, pri);
    else if (t)
        scan_write<Px, V, false, true, PRI>(d, r.step, s, r.count, pens, npens, (UINT32)trans, q, qstep, pri);
    else
        scan_write<Px, V, false, false, PRI>(d, r.step, s, r.count, pens, npens, 0, q, qstep, pri);
}

// Shared by all the scanline writers: places the run, resolves the pen count, places the priority
// run if there is one, and picks the pixel type from the bitmap's depth.
template <class V>
void scanline_draw(Bitmap *b, int x, int y, UINT32 length, const V *v, const UINT32 *pens,
                   INT32 trans, UINT32 npens, bool with_pri, int orientation, int pri_value)
{
    int o = Machine->orientation;
    // The caller's orientation is combined with the machine's by exclusive or, so a flag set in
    // both cancels out. Writers without priority use the machine's orientation alone.
    if (with_pri)
        o ^= orientation;
    Run r;
    if (!place_run(b, o, x, y, length, &r))
        return;
    if (npens == SCANLINE_MACHINE_PENS)
        npens = machine_pen_count();
    UINT8 *q = nullptr;
    ptrdiff_t qstep = 0;
    if (with_pri) {
        // The priority bitmap must hold the same run.
        Run pr;
        // If the priority bitmap is missing or clips the run differently, nothing is written, not
        // even the colour pixels; otherwise the two steps through the bitmaps would no longer
        // match.
        if (!priority_bitmap || !place_run(priority_bitmap, o, x, y, length, &pr) ||
            pr.count != r.count || pr.skip != r.skip)
            return;
        // The offset from place_run counts pixels but is used here in bytes, so the priority
        // bitmap must be 8 bits deep.
        q = (UINT8 *)priority_bitmap->line[0] + pr.start;
        qstep = pr.step;
    }
    UINT8 pv = (UINT8)pri_value;
    int depth = b->depth;
    // Depth 15 shares the 16-bit pixels, and every depth other than 8, 15 and 16 is treated as
    // 32-bit. place_run sizes its pixels by the same rule, and the two must stay in agreement.
    if (depth == 8)
        with_pri ? scan_write_depth<UINT8, V, true>(b, r, v, pens, npens, trans, q, qstep, pv)
                 : scan_write_depth<UINT8, V, false>(b, r, v, pens, npens, trans, q, qstep, pv);
    else if (depth == 15 || depth == 16)
        with_pri ? scan_write_depth<UINT16, V, true>(b, r, v, pens, npens, trans, q, qstep, pv)
                 : scan_write_depth<UINT16, V, false>(b, r, v, pens, npens, trans, q, qstep, pv);
    else
        with_pri ? scan_write_depth<UINT32, V, true>(b, r, v, pens, npens, trans, q, qstep, pv)
                 : scan_write_depth<UINT32, V, false>(b, r, v, pens, npens, trans, q, qstep, pv);
}

template <class Px, class V>
void scan_read(const Bitmap *b, const Run &r, V *out)
{
    const Px *s = (const Px *)b->line[0] + r.start;
    // Output entries before skip and after the run keep what the caller had in them. A value wider
    // than V is cut to its low bits.
    for (UINT32 i = 0; i < r.count; i++, s += r.step)
        out[r.skip + i] = (V)*s;
}

template <class V>
void scanline_extract(Bitmap *b, int x, int y, UINT32 length, V *out)
{
    Run r;
    // When the run lies wholly outside the bitmap, out is not touched at all, so callers that need
    // defined values must fill it beforehand.
    if (!place_run(b, Machine->orientation, x, y, length, &r))
        return;
    if (b->depth == 8)
        scan_read<UINT8>(b, r, out);
    else if (b->depth == 15 || b->depth == 16)
        scan_read<UINT16>(b, r, out);
    else
        scan_read<UINT32>(b, r, out);
}

}  // namespace

#define DC_DEFINE_COPYROWS(D)                                                              \
    void copyrow##D##_opaque(const DC_PIXEL_##D *src, int w, int h, int smod,              \
                             DC_PIXEL_##D *dst, int dmod, const UINT32 *pens)              \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OPAQUE, false>(src, w, h, smod, dst, dmod, pens,         \
                                                  0xffffffffu, 0, 0);                      \
    }                                                                                      \
    void copyrow##D##_opaque_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,        \
                                   DC_PIXEL_##D *dst, int dmod, const UINT32 *pens)        \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OPAQUE, true>(src, w, h, smod, dst, dmod, pens,          \
                                                 0xffffffffu, 0, 0);                       \
    }                                                                                      \
    void copyrow##D##_opaque_raw(const DC_PIXEL_##D *src, int w, int h, int smod,          \
                                 DC_PIXEL_##D *dst, int dmod)                              \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_RAW, false>(src, w, h, smod, dst, dmod, nullptr, 0, 0, 0); \
    }                                                                                      \
    void copyrow##D##_opaque_raw_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,    \
                                       DC_PIXEL_##D *dst, int dmod)                        \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_RAW, true>(src, w, h, smod, dst, dmod, nullptr, 0, 0, 0); \
    }                                                                                      \
    void copyrow##D##_blend(const DC_PIXEL_##D *src, int w, int h, int smod,               \
                            DC_PIXEL_##D *dst, int dmod, const UINT32 *pens, int shift)    \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_BLEND, false>(src, w, h, smod, dst, dmod, pens,          \
                                                 0xffffffffu, shift, 0);                   \
    }                                                                                      \
    void copyrow##D##_blend_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,         \
                                  DC_PIXEL_##D *dst, int dmod, const UINT32 *pens,         \
                                  int shift)                                               \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_BLEND, true>(src, w, h, smod, dst, dmod, pens,           \
                                                0xffffffffu, shift, 0);                    \
    }                                                                                      \
    void copyrow##D##_or_raw(const DC_PIXEL_##D *src, int w, int h, int smod,              \
                             DC_PIXEL_##D *dst, int dmod, int shift)                       \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OR, false>(src, w, h, smod, dst, dmod, nullptr, 0, shift, 0); \
    }                                                                                      \
    void copyrow##D##_or_raw_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,        \
                                   DC_PIXEL_##D *dst, int dmod, int shift)                 \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OR, true>(src, w, h, smod, dst, dmod, nullptr, 0, shift, 0); \
    }

// The table versions pass 0xffffffff as the pen count, which in effect turns the range check off,
// so the caller's table must cover every index that can occur. The flipx versions expect src at
// the rightmost pixel of the first row, and h must be at least 1.
DC_DEFINE_COPYROWS(8)
DC_DEFINE_COPYROWS(16)
DC_DEFINE_COPYROWS(32)

// ---------------------------------------------------------------------------
// The depth bodies
// ---------------------------------------------------------------------------

#define DC_DEFINE_BODIES(D)                                                                \
    void drawgfx_depth##D(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color,      \
                          int flipx, int flipy, int sx, int sy, const ClipRect *clip,      \
                          PenMode mode, INT32 transparency, Bitmap *pri_bitmap,            \
                          UINT32 pri_mask)                                                 \
    {                                                                                      \
        drawgfx_body<DC_PIXEL_##D>(dest, gfx, code, color, flipx, flipy, sx, sy, clip,     \
                                   mode, transparency, pri_bitmap, pri_mask);              \
    }                                                                                      \
    void copybitmap_depth##D(Bitmap *dest, const Bitmap *src, int flipx, int flipy,        \
                             int sx, int sy, const ClipRect *clip, PenMode mode,           \
                             INT32 arg)                                                    \
    {                                                                                      \
        copybitmap_body<DC_PIXEL_##D>(dest, src, flipx, flipy, sx, sy, clip, mode, arg);   \
    }                                                                                      \
    void copyrozbitmap_depth##D(Bitmap *dest, const Bitmap *src, UINT32 startx,            \
                                UINT32 starty, INT32 incxx, INT32 incxy, INT32 incyx,      \
                                INT32 incyy, int wraparound, const ClipRect *clip,         \
                                PenMode, INT32 transparent_pen, UINT32 priority)           \
    {                                                                                      \
        copyroz_body<DC_PIXEL_##D>(dest, src, startx, starty, incxx, incxy, incyx, incyy,  \
                                   wraparound, clip, transparent_pen, priority);           \
    }

DC_DEFINE_BODIES(8)
DC_DEFINE_BODIES(16)
DC_DEFINE_BODIES(32)

// ---------------------------------------------------------------------------
// Scanline writers
// ---------------------------------------------------------------------------

void scanline_write8(Bitmap *bitmap, int x, int y, UINT32 length, const UINT8 *src,
                     const UINT32 *pens, INT32 transparent_pen, UINT32 pen_count)
{
    // With 8-bit values and a pen table pen_count does not limit anything, so the table must cover
    // every value the source holds.
    scanline_draw(bitmap, x, y, length, src, pens, transparent_pen, pen_count, false, 0, 0);
}

void scanline_write8_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT8 *src,
                         const UINT32 *pens, INT32 transparent_pen, int orientation,
                         int pri_value, UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, src, pens, transparent_pen, pen_count, true,
                  orientation, pri_value);
}

void scanline_read8(Bitmap *bitmap, int x, int y, UINT32 length, UINT8 *dst)
{
    // From a deeper bitmap only the low 8 bits of each pixel are stored.
    scanline_extract(bitmap, x, y, length, dst);
}

void scanline16_draw(Bitmap *bitmap, int x, int y, UINT32 length, const UINT16 *pixels,
                     const UINT32 *pens, INT32 trans, UINT32 pen_count)
{
    // With a pen table, values at or beyond pen_count leave their pixel unchanged, which the 8-bit
    // writer does not do.
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, false, 0, 0);
}

void scanline16_draw_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT16 *pixels,
                         const UINT32 *pens, INT32 trans, int orientation, int pri_value,
                         UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, true, orientation,
                  pri_value);
}

void scanline16_extract(Bitmap *bitmap, int x, int y, UINT32 length, UINT16 *pixels)
{
    // Pixels of an 8-bit bitmap are widened with zeros, and those of a 32-bit one lose their upper
    // half.
    scanline_extract(bitmap, x, y, length, pixels);
}

void scanline32_draw(Bitmap *bitmap, int x, int y, UINT32 length, const UINT32 *pixels,
                     const UINT32 *pens, INT32 trans, UINT32 pen_count)
{
    // Without pens the values go to the bitmap directly and are cut to its pixel size if it is
    // shallower than 32 bits.
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, false, 0, 0);
}

void scanline32_draw_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT32 *pixels,
                         const UINT32 *pens, INT32 trans, int orientation, int pri_value,
                         UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, true, orientation,
                  pri_value);
}

void scanline32_extract(Bitmap *bitmap, int x, int y, UINT32 length, UINT32 *pixels)
{
    // The 32-bit output holds a pixel of any depth in full, so nothing is cut off here.
    scanline_extract(bitmap, x, y, length, pixels);
}
