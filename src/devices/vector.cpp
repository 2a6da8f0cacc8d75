// Vector display: points are mapped from the caller's fixed-point space to
// 16.16 pixel positions, lines are plotted additively, and the pixel list
// lets the next frame erase only what was drawn.
#include "devices/vector.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "driver.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "zyla.h"

namespace {

// Keeps two lists of beam points and draws the newer one into a bitmap on each update. The point
// and clip functions fill the new list; the update scales coordinates, compares the list with the
// previous one to find changed lines, blacks out the old pixels and then draws. Drawing runs from
// mapping through a line routine to a plot function chosen by colour depth, which also records the
// pixel for the next erase. All of it shares one state object, so the start function must succeed
// before points are added.
constexpr int MAX_POINTS = 5000;
constexpr int MAX_PIXELS = 850000;

// VCLEAN and VDIRTY are handed on as the plot functions' dirty argument, so VCLEAN must stay 0.
enum { VCLEAN = 0, VDIRTY = 1, VCLIP = 2 };

struct VectorPoint {
    int x, y;
    int color;
    int intensity;
    int first, end;  // pixel range; for a clip entry its x max and y max
    int status;
    vector_color_fn callback;
};

struct VectorState {
    VectorPoint *new_list, *old_list;
    int new_count, old_count;
    int clear_count;
    int *pixels;
    int pixel_count;
    int *secant;
    UINT8 gamma[256], rgamma[256];
    int antialias, translucency;
    int beam = 0x10000, beam_is_one = 1;
    float flicker_amount;
    int flicker;
    float intensity_scale = 1.5f;
    float gamma_value = 1.2f;
    int shift;
    int orientation;
    INT64 x_scale, y_scale;
    int clip_min_x, clip_min_y, clip_max_x, clip_max_y;
    // Where the last line ended: 16.16 with anti-aliasing on, whole pixels otherwise.
    int beam_x, beam_y;
    Bitmap *bitmap;
    int width, height;
    void (*plot)(int x, int y, int color, int dirty);
};

VectorState vs;

void vector_build_gamma()
{
    for (int i = 0; i < 256; i++) {
        int h = (int)(255.0 * pow(i / 255.0, 1.0 / vs.gamma_value));
        if (h > 255)
            h = 255;
        vs.gamma[i] = (UINT8)h;
        // rgamma[f] equals gamma[255 - f], so a fraction f looks up the weight of the part left
        // over: rgamma[64] is gamma[191].
        vs.rgamma[255 - i] = (UINT8)h;
    }
}

// Scales each 8-bit channel by k / 256, so full intensity loses one step: channel 255 at k = 255
// gives 65025 >> 8 = 254.
int vector_tint(int k, int c)
{
    int r = (((c >> 16) & 0xff) * k >> 8) & 0xff;
    int g = (((c >> 8) & 0xff) * k >> 8) & 0xff;
    int b = ((c & 0xff) * k >> 8) & 0xff;
    return r << 16 | g << 8 | b;
}

void vector_mark_cell(int x, int y)
{
    osd_dirty_rect(x, y, x, y);
}

void vector_record(int x, int y, int dirty)
{
    if (vs.pixel_count < MAX_PIXELS)
        vs.pixels[vs.pixel_count++] = (x << 16) | y;
    if (dirty)
        vector_mark_cell(x, y);
}

// This test is what keeps the plot functions inside the bitmap, so the clip limits must never
// exceed its size.
bool vector_clipped(int x, int y)
{
    return x < vs.clip_min_x || x >= vs.clip_max_x || y < vs.clip_min_y || y >= vs.clip_max_y;
}

VectorPoint *vector_next_entry()
{
    VectorPoint *p = &vs.new_list[vs.new_count++];
    // On overflow the count is held at 4999, so later entries reuse slot 4999, which the draw loop
    // stops short of.
    if (vs.new_count >= MAX_POINTS) {
        vs.new_count = MAX_POINTS - 1;
        errorlog_printf("*** Warning! Vector list overflow!\n");
    }
    return p;
}

int vector_scaled_intensity(int intensity)
{
    int i = (int)(intensity * vs.intensity_scale);
    if (i > 255)
        i = 255;
    // Flicker shifts the level at random by up to about half: at i = 200 and flicker 100 the
    // change lies between -39 and 39, and the clamp then keeps it a valid gamma index.
    if (vs.flicker && i > 0) {
        i += ((128 - (rand() & 255)) * i * vs.flicker) >> 16;
        i = i < 0 ? 0 : i > 255 ? 255 : i;
    }
    return i;
}

// Steps 1 and 2 of the mapping: caller space to oriented 16.16 pixels.
// For clip corners the vector flips use the width for x and the height for
// y whatever the swap.
void vector_map(int x, int y, int *out_x, int *out_y, bool clip_corner)
{
    // The scales already hold bitmap size over visible size, so the result is 16.16. With shift
    // 16, a visible span of 256 and a 512-wide bitmap, x = 100 << 16 gives X = 200 << 16.
    INT64 X = ((INT64)x * 16 * vs.x_scale) >> 32;
    INT64 Y = ((INT64)y * 16 * vs.y_scale) >> 32;
    // Two swaps cancel out, hence the XOR. The first flips work on axes not yet swapped, so x then
    // runs over the height.
    bool swap = ((vs.orientation ^ Machine->orientation) & ORIENT_SWAP_XY) != 0;
    int flip_w = (swap && !clip_corner) ? vs.height : vs.width;
    int flip_h = (swap && !clip_corner) ? vs.width : vs.height;
    if (vs.orientation & ORIENT_MIRROR_X)
        X = ((INT64)(flip_w - 1) << 16) - X;
    if (vs.orientation & ORIENT_MIRROR_Y)
        Y = ((INT64)(flip_h - 1) << 16) - Y;
    if (swap) {
        INT64 t = X;
        X = Y;
        Y = t;
    }
    if (Machine->orientation & ORIENT_MIRROR_X)
        X = ((INT64)(vs.width - 1) << 16) - X;
    if (Machine->orientation & ORIENT_MIRROR_Y)
        Y = ((INT64)(vs.height - 1) << 16) - Y;
    *out_x = (int)X;
    *out_y = (int)Y;
}

int vector_line_color(int intensity, int color, vector_color_fn callback)
{
    if (!callback)
        return vector_tint(intensity, color);
    int r = (int)(callback() >> 16) & 0xff;
    int g = (int)(callback() >> 8) & 0xff;
    int b = (int)callback() & 0xff;
    return vector_tint(intensity, r << 16 | g << 8 | b);
}

// One anti-aliased beam cross-section: the edge pixel weighted by the
// position's fraction, full pixels across the beam, the far edge pixel.
// `major` and `minor` are whole and 16.16 positions; `vertical` says
// which is x.
void vector_aa_section(int major, int minor, int width, int color, int dirty, bool vertical)
{
    auto plot = [&](int m, int n, int c) {
        if (vertical)
            vs.plot(n, m, c, dirty);
        else
            vs.plot(m, n, c, dirty);
    };
    int row = minor >> 16;
    // A beam 0x10000 wide at fraction 0x4000 covers three quarters of the first pixel, weight
    // gamma[191], and leaves rest = 0x4000, which goes to the next pixel with weight gamma[64].
    plot(major, row, vector_tint(vs.rgamma[(minor >> 8) & 0xff], color));
    int rest = width - 0x10000 + (minor & 0xffff);
    for (; rest >= 0x10000; rest -= 0x10000)
        plot(major, ++row, color);
    plot(major, row + 1, vector_tint(vs.gamma[(rest >> 8) & 0xff], color));
}

void vector_draw_aa(int x2, int y2, int intensity, int color, vector_color_fn callback, int dirty)
{
    int x1 = vs.beam_x, y1 = vs.beam_y;
    INT64 dx = std::llabs((INT64)x1 - x2), dy = std::llabs((INT64)y1 - y2);
    bool vertical = dy > dx;
    // Work along the major axis: a is the major coordinate, b the minor.
    int a1 = vertical ? y1 : x1, b1 = vertical ? x1 : y1;
    int a2 = vertical ? y2 : x2, b2 = vertical ? x2 : y2;
    INT64 major = vertical ? dy : dx;
    int step = a1 <= a2 ? 1 : -1;
    INT64 slope;
    // Dividing by major >> 12 after multiplying by 16 yields a 16.16 slope. A major length under
    // 1/16 pixel would make the divisor 0, so it takes the fixed slope.
    if ((major >> 12) != 0) {
        slope = ((INT64)(b2 - b1) * 16) / (major >> 12);
        // Limiting the slope to one pixel per step also keeps the secant index, slope >> 5, at
        // 2048 or below.
        slope = slope < -0x10000 ? -0x10000 : slope > 0x10000 ? 0x10000 : slope;
    } else {
        slope = 0x10000;
    }
    int a = a1 >> 16, a_end = a2 >> 16;
    // Sections are cut along the minor axis, so a slanted beam needs a longer cut: at slope 1 the
    // factor is 1.414, and a beam of 1.0 becomes about 1.414 pixels.
    INT64 width = ((INT64)vs.beam * 16 * vs.secant[std::llabs(slope) >> 5]) >> 32;
    INT64 b = b1;
    // Centres a wide beam on the line; a one-pixel beam has been rounded to whole pixels and
    // starts on its row.
    if (!vs.beam_is_one)
        b -= width >> 1;
    for (;;) {
        int c = vector_line_color(intensity, color, callback);
        vector_aa_section(a, (int)b, (int)width, c, dirty, vertical);
        if (a == a_end)
            break;
        a += step;
        b += slope;
    }
}

void vector_draw_plain(int x2, int y2, int intensity, int color, vector_color_fn callback,
                       int dirty)
{
    int x = vs.beam_x, y = vs.beam_y;
    int dx = std::abs(x2 - x), dy = std::abs(y2 - y);
    int sx = x <= x2 ? 1 : -1, sy = y <= y2 ? 1 : -1;
    if (dx >= dy) {
        // Starting the error at half the length spreads the minor steps evenly: dx = 4, dy = 2
        // steps y on the second and fourth x step, ending exactly on the target.
        int e = dx / 2;
        for (;;) {
            vs.plot(x, y, vector_line_color(intensity, color, callback), dirty);
            if (x == x2)
                break;
            x += sx;
            e -= dy;
            if (e < 0) {
                y += sy;
                e += dx;
            }
        }
    } else {
        int e = dy / 2;
        for (;;) {
            vs.plot(x, y, vector_line_color(intensity, color, callback), dirty);
            if (y == y2)
                break;
            y += sy;
            e -= dx;
            if (e < 0) {
                x += sx;
                e += dy;
            }
        }
    }
}

void vector_draw_to(int x, int y, int color, int intensity, int dirty, vector_color_fn callback)
{
    int X, Y;
    vector_map(x, y, &X, &Y, false);
    if (vs.antialias) {
        if (vs.beam_is_one) {
            // Rounded to whole pixels, a level one-pixel line fills one row only, since its far
            // edge gets weight gamma[0] = 0.
            X = (int)((X + 0x8000) & 0xffff0000u);
            Y = (int)((Y + 0x8000) & 0xffff0000u);
        }
    } else {
        X >>= 16;
        Y >>= 16;
    }
    // Zero intensity moves the beam without drawing; the new position is stored either way, as the
    // start of the next line.
    if (intensity) {
        if (vs.antialias)
            vector_draw_aa(X, Y, intensity, color, callback, dirty);
        else
            vector_draw_plain(X, Y, intensity, color, callback, dirty);
    }
    vs.beam_x = X;
    vs.beam_y = Y;
}

void vector_set_clip_rect(int min_x, int min_y, int max_x, int max_y)
{
    if (min_x >= max_x || min_y >= max_y) {
        errorlog_printf("Error in clipping parameters.\n");
        vs.clip_min_x = vs.clip_min_y = 0;
        vs.clip_max_x = vs.width;
        vs.clip_max_y = vs.height;
        return;
    }
    int x0, y0, x1, y1;
    vector_map(min_x, min_y, &x0, &y0, true);
    vector_map(max_x, max_y, &x1, &y1, true);
    // Flips and the swap may have exchanged the corners: keep min below max.
    if (x0 > x1) {
        int t = x0;
        x0 = x1;
        x1 = t;
    }
    if (y0 > y1) {
        int t = y0;
        y0 = y1;
        y1 = t;
    }
    x0 >>= 16;
    y0 >>= 16;
    x1 >>= 16;
    y1 >>= 16;
    vs.clip_min_x = x0 < 0 ? 0 : x0;
    vs.clip_min_y = y0 < 0 ? 0 : y0;
    vs.clip_max_x = x1 > vs.width ? vs.width : x1;
    vs.clip_max_y = y1 > vs.height ? vs.height : y1;
}

void vector_mark_pixels(const VectorPoint *p)
{
    int first = p->first < 0 ? 0 : p->first;
    int end = p->end > vs.pixel_count ? vs.pixel_count : p->end;
    for (int i = first; i < end; i++)
        vector_mark_cell(vs.pixels[i] >> 16, vs.pixels[i] & 0xffff);
}

bool vector_same_clip(const VectorPoint &a, const VectorPoint &b)
{
    return a.x == b.x && a.y == b.y && a.first == b.first && a.end == b.end;
}

// Compares the lists entry by entry under the clip in force in each. Cells of changed or dropped
// lines are marked through the old pixels, while changed new lines keep VDIRTY and mark their
// cells as they are drawn.
void vector_mark_changes()
{
    int n = vs.old_count < vs.new_count ? vs.old_count : vs.new_count;
    VectorPoint old_clip{}, new_clip{};
    bool clips_match = true, last_matched = false;
    for (int i = 0; i < n; i++) {
        const VectorPoint *o = &vs.old_list[i];
        VectorPoint *w = &vs.new_list[i];
        if (o->status == VCLIP || w->status == VCLIP) {
            if (o->status == VCLIP)
                old_clip = *o;
            if (w->status == VCLIP)
                new_clip = *w;
            clips_match = vector_same_clip(old_clip, new_clip);
            if (!clips_match)
                last_matched = false;
            if (o->status == VCLIP)
                continue;
        } else if (clips_match && o->x == w->x && o->y == w->y && o->color == w->color &&
                   o->intensity == w->intensity && !o->callback && !w->callback) {
            // A line also depends on the point before it, so it is clean only after two matches in
            // a row. Old A B C against new A B D leaves only B clean: A has no matched
            // predecessor, and C and D differ.
            if (last_matched) {
                w->status = VCLEAN;
                continue;
            }
            last_matched = true;
        } else {
            last_matched = false;
        }
        vector_mark_pixels(o);
    }
    // Entries the new list no longer has still get erased, so their cells need marking.
    for (int i = n; i < vs.old_count; i++)
        if (vs.old_list[i].status != VCLIP)
            vector_mark_pixels(&vs.old_list[i]);
}

void vector_erase()
{
    Bitmap *bm = vs.bitmap;
    for (int i = vs.pixel_count - 1; i >= 0; i--) {
        int x = vs.pixels[i] >> 16, y = vs.pixels[i] & 0xffff;
        if (x >= bm->width || y >= bm->height)
            continue;
        if (bm->depth == 32)
            static_cast<UINT32 *>(bm->line[y])[x] = 0;
        else
            static_cast<UINT16 *>(bm->line[y])[x] = 0;
    }
    vs.pixel_count = 0;
}

}  // namespace

void vector_reset_state()
{
    vs = {};
    // Resetting the state zeroes the tables, which must be rebuilt from the default gamma.
    vector_build_gamma();
}
MODULE_RESET(vector_reset_state);

int vector_display_start()
{
    vs.antialias = core_options.antialias;
    vs.translucency = core_options.translucency;
    vs.beam = core_options.beam_width;
    vs.beam_is_one = vs.beam == 0x10000;
    vs.flicker = (int)core_options.vector_flicker;
    vs.flicker_amount = (float)(vs.flicker / 2.55);
    vs.pixel_count = vs.new_count = vs.old_count = vs.clear_count = 0;

    if (Machine->color_depth == 15) {
        vs.plot = vector_plot_add15;
    } else if (Machine->color_depth == 32) {
        vs.plot = vector_plot_add32;
    } else {
        errorlog_printf("Vector games have to use direct RGB modes!\n");
        return 1;
    }

    vs.secant = static_cast<int *>(tracked_malloc(2049 * sizeof(int)));
    vs.pixels = static_cast<int *>(tracked_malloc(MAX_PIXELS * sizeof(int)));
    vs.new_list = static_cast<VectorPoint *>(tracked_malloc(MAX_POINTS * sizeof(VectorPoint)));
    vs.old_list = static_cast<VectorPoint *>(tracked_malloc(MAX_POINTS * sizeof(VectorPoint)));
    if (!vs.secant || !vs.pixels || !vs.new_list || !vs.old_list)
        return 1;
    memset(vs.new_list, 0, MAX_POINTS * sizeof(VectorPoint));
    memset(vs.old_list, 0, MAX_POINTS * sizeof(VectorPoint));

    // Each entry is the secant of the angle whose tangent is i / 2048, times 2^28; 2049 entries
    // let a slope of exactly 1 be looked up.
    for (int i = 0; i <= 2048; i++)
        vs.secant[i] = (int)(268435456.0 / cos(atan(i / 2048.0)) + 0.5);
    vs.orientation = 0;
    vector_build_gamma();
    return 0;
}

void vector_list_clear()
{
    // The first clear after an update turns the drawn list into the old one. Further clears before
    // the next update only empty the new list, since swapping again would lose the pixel ranges of
    // what is on screen.
    if (vs.clear_count == 0) {
        vs.old_count = vs.new_count;
        VectorPoint *t = vs.old_list;
        vs.old_list = vs.new_list;
        vs.new_list = t;
    }
    vs.new_count = 0;
    vs.clear_count++;
}

void vector_point_add(int x, int y, int color, int intensity)
{
    int i = vector_scaled_intensity(intensity);
    *vector_next_entry() = VectorPoint{.x = x, .y = y, .color = color, .intensity = i, .status = VDIRTY};
}

void vector_point_add_callback(int x, int y, vector_color_fn callback, int intensity)
{
    int i = vector_scaled_intensity(intensity);
    *vector_next_entry() = VectorPoint{
        .x = x, .y = y, .color = 1, .intensity = i, .status = VDIRTY, .callback = callback};
}

// A clip goes into the same list as the points, its maximums in first and end, so it limits just
// the lines after it.
void vector_clip_add(int min_x, int min_y, int max_x, int max_y)
{
    *vector_next_entry() = VectorPoint{
        .x = min_x, .y = min_y, .first = max_x, .end = max_y, .status = VCLIP};
}

void vector_display_update(Bitmap *bitmap, int)
{
    vs.bitmap = bitmap;
    vs.width = bitmap->width;
    vs.height = bitmap->height;
    const ClipRect &vis = Machine->visible_area;
    // A visible area of one column or row would divide by zero.
    int vis_w = vis.max_x - vis.min_x, vis_h = vis.max_y - vis.min_y;
    // With the mapping's factor 16 and shift by 32, 2^44 leaves 16 fractional bits: 44 + 4 - 32 =
    // 16.
    INT64 unit = (INT64)1 << (44 - vs.shift);
    vs.x_scale = unit / (vis_w ? vis_w : 1);
    vs.y_scale = unit / (vis_h ? vis_h : 1);
    if ((Machine->orientation ^ vs.orientation) & ORIENT_SWAP_XY) {
        vs.x_scale *= vs.height;
        vs.y_scale *= vs.width;
    } else {
        vs.x_scale *= vs.width;
        vs.y_scale *= vs.height;
    }
    vs.clip_min_x = vs.clip_min_y = 0;
    vs.clip_max_x = vs.width;
    vs.clip_max_y = vs.height;
    vs.clear_count = 0;

    // Order matters: marking needs the old pixel list, which the erase empties, and the erase must
    // precede drawing because lines are added onto what is there.
    vector_mark_changes();
    vector_erase();

    for (int i = 0; i < vs.new_count; i++) {
        VectorPoint *p = &vs.new_list[i];
        if (p->status == VCLIP) {
            vector_set_clip_rect(p->x, p->y, p->first, p->end);
            continue;
        }
        p->first = vs.pixel_count;
        vector_draw_to(p->x, p->y, p->color, vs.gamma[p->intensity & 0xff], p->status,
                       p->callback);
        p->end = vs.pixel_count;
    }
}

void vector_flip_x_set(int flip)
{
    vs.orientation = flip ? vs.orientation | ORIENT_MIRROR_X : vs.orientation & ~ORIENT_MIRROR_X;
}

void vector_flip_y_set(int flip)
{
    vs.orientation = flip ? vs.orientation | ORIENT_MIRROR_Y : vs.orientation & ~ORIENT_MIRROR_Y;
}

void vector_swap_xy_set(int swap)
{
    vs.orientation = swap ? vs.orientation | ORIENT_SWAP_XY : vs.orientation & ~ORIENT_SWAP_XY;
}

void vector_coord_shift_set(int shift)
{
    // 2^(44 - shift) must stay a positive 64-bit value.
    vs.shift = shift < 0 ? 0 : shift > 44 ? 44 : shift;
}

void vector_intensity_scale_set(float scale) { vs.intensity_scale = scale; }
float vector_intensity_scale_get() { return vs.intensity_scale; }

void vector_flicker_amount_set(float amount)
{
    vs.flicker_amount = amount;
    // Truncates to the 0-255 scale, so an amount of 50 becomes 127.
    vs.flicker = (int)(amount * 2.55);
}

float vector_flicker_amount_get() { return vs.flicker_amount; }

void vector_gamma_set(float gamma)
{
    vs.gamma_value = gamma;
    vector_build_gamma();
}

float vector_gamma_get() { return vs.gamma_value; }
int vector_translucency_get() { return vs.translucency; }

void vector_plot_add15(int x, int y, int color, int dirty)
{
    if (vector_clipped(x, y))
        return;
    UINT16 *pixel = static_cast<UINT16 *>(vs.bitmap->line[y]) + x;
    // Takes the top five bits of each 8-bit channel and adds them to the pixel's 5-bit ones; sums
    // stop at 31, so crossing lines brighten instead of wrapping.
    int r = ((color >> 19) & 31) + ((*pixel >> 10) & 31);
    int g = ((color >> 11) & 31) + ((*pixel >> 5) & 31);
    int b = ((color >> 3) & 31) + (*pixel & 31);
    r = r > 31 ? 31 : r;
    g = g > 31 ? 31 : g;
    b = b > 31 ? 31 : b;
    *pixel = (UINT16)(r << 10 | g << 5 | b);
    vector_record(x, y, dirty);
}

void vector_plot_add32(int x, int y, int color, int dirty)
{
    if (vector_clipped(x, y))
        return;
    UINT32 *pixel = static_cast<UINT32 *>(vs.bitmap->line[y]) + x;
    // Same sum at eight bits per channel: 200 + 100 is held at 255.
    int r = ((color >> 16) & 0xff) + ((*pixel >> 16) & 0xff);
    int g = ((color >> 8) & 0xff) + ((*pixel >> 8) & 0xff);
    int b = (color & 0xff) + (*pixel & 0xff);
    r = r > 255 ? 255 : r;
    g = g > 255 ? 255 : g;
    b = b > 255 ? 255 : b;
    *pixel = (UINT32)(r << 16 | g << 8 | b);
    vector_record(x, y, dirty);
}
