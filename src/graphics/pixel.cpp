// Pixel access by orientation: every function is one instance of a template
// on (pixel type, orientation, dirty marking), so no call tests either.
#include <algorithm>
#include <utility>

#include "graphics/pixel.h"
#include "common.h"
#include "driver.h"
#include "graphics/drawcore.h"
#include "osd.h"
#include "zyla.h"

// Plots, reads and fills pixels given in game coordinates, turning them into bitmap coordinates
// for the screen's orientation. The template instances fill pixel_function_table, from which
// bitmap_install_pixel_functions picks a set for a bitmap's depth. The choice is made once, so it
// has to be repeated for a bitmap if the orientation or the dirty flag changes.
mark_dirty_fn mark_dirty;

namespace {

// Game (x, y) to bitmap (x, y) for orientation O on a W x H bitmap.
template <int O>
inline void to_bitmap(int &x, int &y, int w, int h)
{
    // The swap has to precede the mirrors, because w and h are the bitmap's own sizes. With swap
    // and x mirror on a bitmap 8 wide, game (1, 5) becomes (5, 1), then (2, 1).
    if (O & ORIENT_SWAP_XY)
        std::swap(x, y);
    if (O & ORIENT_MIRROR_X)
        x = w - 1 - x;
    if (O & ORIENT_MIRROR_Y)
        y = h - 1 - y;
}

// Does no clipping, so the transformed point must lie inside the bitmap.
template <typename T, int O, bool Mark>
void plot(Bitmap *b, int x, int y, UINT32 pen)
{
    to_bitmap<O>(x, y, b->width, b->height);
    ((T *)b->line[y])[x] = (T)pen;
    if (Mark)
        osd_dirty_rect(x, y, x, y);
}

template <typename T, int O>
UINT32 read(Bitmap *b, int x, int y)
{
    to_bitmap<O>(x, y, b->width, b->height);
    return ((const T *)b->line[y])[x];
}

template <typename T, int O, bool Mark>
void box(Bitmap *b, int x, int y, int width, int height, UINT32 pen)
{
    int x0 = x, y0 = y, x1 = x + width - 1, y1 = y + height - 1;
    to_bitmap<O>(x0, y0, b->width, b->height);
    to_bitmap<O>(x1, y1, b->width, b->height);
    // Mirroring reverses the corners: columns 0 to 2 on a bitmap 10 wide become 9 and 7, sorted
    // here to 7 and 9 for the loops.
    if (x0 > x1)
        std::swap(x0, x1);
    if (y0 > y1)
        std::swap(y0, y1);
    // A marking box passes its rectangle even when it is empty.
    if (Mark) {
        if (width <= 0 || height <= 0)
            osd_dirty_rect(x, y, x + width - 1, y + height - 1);
        else
            osd_dirty_rect(x0, y0, x1, y1);
    }
    // Sorting makes this test necessary: a box of width 0 at x = 5 has corners 5 and 4, which
    // would be filled as two columns.
    if (width <= 0 || height <= 0)
        return;
    for (int r = y0; r <= y1; r++) {
        T *row = (T *)b->line[r];
        for (int c = x0; c <= x1; c++)
            row[c] = (T)pen;
    }
}

template <int O>
void mark(int x0, int y0, int x1, int y1)
{
    // Uses the screen bitmap's size, since no bitmap is passed in; without a screen the size
    // counts as 0 x 0.
    const Bitmap *s = Machine->scrbitmap;
    int w = s ? s->width : 0, h = s ? s->height : 0;
    to_bitmap<O>(x0, y0, w, h);
    to_bitmap<O>(x1, y1, w, h);
    osd_dirty_rect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1));
}

template <int... O>
constexpr PixelFunctionTable make_table(std::integer_sequence<int, O...>)
{
    // Rows go by depth, plain before marking; the index depth * 2 + marking relies on this order.
    return PixelFunctionTable{
        .plot = {{&plot<UINT8, O, false>...}, {&plot<UINT8, O, true>...},
         {&plot<UINT16, O, false>...}, {&plot<UINT16, O, true>...},
         {&plot<UINT32, O, false>...}, {&plot<UINT32, O, true>...}},
        .read = {{&read<UINT8, O>...}, {&read<UINT16, O>...}, {&read<UINT32, O>...}},
        .box = {{&box<UINT8, O, false>...}, {&box<UINT8, O, true>...},
         {&box<UINT16, O, false>...}, {&box<UINT16, O, true>...},
         {&box<UINT32, O, false>...}, {&box<UINT32, O, true>...}},
        .mark_dirty = {&mark<O>...},
    };
}

}  // namespace

const PixelFunctionTable pixel_function_table = make_table(std::make_integer_sequence<int, 8>());

void bitmap_install_pixel_functions(Bitmap *bitmap)
{
    // Works before Machine is set, with orientation 0 and no dirty marking.
    int o = Machine ? Machine->orientation & 7 : 0;
    int depth = gfx_depth_class(bitmap->depth);
    int marking = Machine && Machine->drv && (Machine->drv->video_flags & VIDEO_TRACKS_DIRTY) ? 1 : 0;
    bitmap->read = pixel_function_table.read[depth][o];
    bitmap->plot = pixel_function_table.plot[depth * 2 + marking][o];
    bitmap->plot_box = pixel_function_table.box[depth * 2 + marking][o];
    // This pointer is shared by all bitmaps, so each install replaces it.
    mark_dirty = pixel_function_table.mark_dirty[o];
    for (PenMode m : {PEN_MODE_OPAQUE_RAW, PEN_MODE_PEN_RAW, PEN_MODE_PEN_MASK_RAW,
                      PEN_MODE_PEN_TABLE_RAW, PEN_MODE_OR_RAW})
        pen_mode_is_raw[m] = 1;
}
