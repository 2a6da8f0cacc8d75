// Backdrops and overlays: loading, building from overlay lists, and the
// per-frame composition with the screen.
#include "graphics/artwork.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver.h"
#include "formats/png.h"
#include "graphics/palette.h"
#include "graphics/pixel.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "zyla.h"

// The module's state, back to its start by artwork_reset (which frees what
// it owns first).
struct ArtworkState {
    // overlay_create, backdrop_load and overlay_load drop their layer again when the artwork
    // bitmap cannot be made, so a layer held here comes with a valid artwork_real_bitmap.
    ArtworkLayer *backdrop_layer = nullptr;
    ArtworkLayer *overlay_layer = nullptr;
    // Shared by both layers and kept when a layer is freed or replaced; only artwork_reset deletes
    // it.
    Bitmap *artwork_real_bitmap = nullptr;
    // Indexed directly by a 16-bit screen pixel, hence 65536 entries; overlay_draw refills it each
    // frame.
    UINT8 overlay_luma_cache[65536] = {};   // one frame's scratch of the overlay
};
static ArtworkState art;

// The bitmap can outlive its layers, so the layers decide: with neither present the caller gets
// null and has nothing to compose.
Bitmap *artwork_bitmap() { return art.backdrop_layer || art.overlay_layer ? art.artwork_real_bitmap : nullptr; }
ArtworkLayer *artwork_backdrop() { return art.backdrop_layer; }
ArtworkLayer *artwork_overlay() { return art.overlay_layer; }

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------

static int screen_depth() { return Machine->scrbitmap->depth; }

// The screen's size in game coordinates.
static void screen_game_size(int *w, int *h)
{
    const Bitmap *s = Machine->scrbitmap;
    bool swap = (Machine->orientation & ORIENT_SWAP_XY) != 0;
    *w = swap ? s->height : s->width;
    *h = swap ? s->width : s->height;
}

// A bitmap of the screen's depth in game size, with its pixel functions.
static Bitmap *artwork_bitmap_new(int width, int height, int depth)
{
    // An empty size yields null just as a failed allocation does, so callers report both in the
    // same way.
    if (width <= 0 || height <= 0)
        return nullptr;
    Bitmap *b = osd_alloc_bitmap(width, height, depth, 0);
    if (b)
        bitmap_install_pixel_functions(b);
    return b;
}

// Width and height of a bitmap in game coordinates.
static void game_size(const Bitmap *b, int *w, int *h)
{
    bool swap = (Machine->orientation & ORIENT_SWAP_XY) != 0;
    *w = swap ? b->height : b->width;
    *h = swap ? b->width : b->height;
}

// plot_box takes game coordinates, so the extent must come from game_size and not from the
// bitmap's own width and height.
static void fill_game(Bitmap *b, UINT32 value)
{
    int w, h;
    game_size(b, &w, &h);
    b->plot_box(b, 0, 0, w, h, value);
}

// Raw pixel access in bitmap coordinates, for whole-bitmap passes.
static inline UINT32 raw_get(const Bitmap *b, int x, int y)
{
    // Depths 15 and 16 share 16-bit storage; depths not listed are read as 32-bit. There is no
    // bounds check, so callers clip first.
    switch (b->depth) {
    case 8:
        return ((const UINT8 *)b->line[y])[x];
    case 15:
    case 16:
        return ((const UINT16 *)b->line[y])[x];
    default:
        return ((const UINT32 *)b->line[y])[x];
    }
}

// The value is cut to the pixel's storage width. No bounds check here either.
static inline void raw_set(Bitmap *b, int x, int y, UINT32 v)
{
    switch (b->depth) {
    case 8:
        ((UINT8 *)b->line[y])[x] = (UINT8)v;
        break;
    case 15:
    case 16:
        ((UINT16 *)b->line[y])[x] = (UINT16)v;
        break;
    default:
        ((UINT32 *)b->line[y])[x] = v;
        break;
    }
}

static void copy_raw(Bitmap *dest, const Bitmap *src)
{
    // Clipped to the smaller of the two bitmaps; pixels of dest outside src keep their value.
    for (int y = 0; y < dest->height && y < src->height; y++)
        for (int x = 0; x < dest->width && x < src->width; x++)
            raw_set(dest, x, y, raw_get(src, x, y));
}

// Takes 8-bit channels and drops the low three bits of each: (255, 128, 0) gives 31 << 10 | 16 <<
// 5 | 0 = 0x7E00.
static UINT32 rgb_to_555(UINT32 r, UINT32 g, UINT32 b)
{
    return (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
}

// 32768 pens from start: pen start + (r << 10 | g << 5 | b) shows that colour.
static void artwork_colour_cube(int start)
{
    // Repeating the top bits at the bottom stretches 5 bits over the full 8-bit range: 31 becomes
    // 255 and 16 becomes 132. Pens start to start + 32767 are overwritten.
    for (UINT32 i = 0; i < 32768; i++) {
        UINT32 r = i >> 10, g = (i >> 5) & 31, b = i & 31;
        palette_set_color((UINT32)start + i, (UINT8)(r << 3 | r >> 2), (UINT8)(g << 3 | g >> 2),
                          (UINT8)(b << 3 | b >> 2));
    }
}

// The output bitmap from the colour bitmap: start pen + colour at depth 16,
// the colour itself otherwise.
static void artwork_fill_output(ArtworkLayer *layer, int start_pen)
{
    // Only at depth 16 are pixels palette pens. There the colour cube turns a 5-5-5 colour into a
    // pen by plain addition, and the drawing code subtracts start_pen to get the colour back.
    if (screen_depth() == 16) {
        layer->start_pen = start_pen;
        artwork_colour_cube(start_pen);
        const Bitmap *c = layer->colour;
        for (int y = 0; y < c->height; y++)
            for (int x = 0; x < c->width; x++)
                raw_set(layer->output, x, y, (UINT32)start_pen + raw_get(c, x, y));
    } else {
        // A zero start pen lets later code add start_pen at depth 15 without a special case.
        layer->start_pen = 0;
        copy_raw(layer->output, layer->colour);
    }
}

// ---------------------------------------------------------------------------
// Layers
// ---------------------------------------------------------------------------

void artwork_free(ArtworkLayer **layer)
{
    ArtworkLayer *l = *layer;
    // artwork_layer_create also comes here with a null or half-built layer; its calloc left the
    // members not yet allocated null.
    if (!l)
        return;
    bitmap_delete(l->output);
    bitmap_delete(l->full_brightness);
    bitmap_delete(l->alpha);
    bitmap_delete(l->colour);
    guarded_free(l->overlay_table);
    guarded_free(l);
    *layer = nullptr;
}

// A layer of the screen's game size (whatever size a loader scales its
// image to), or NULL with nothing left allocated.
static ArtworkLayer *artwork_layer_create()
{
    const int depth = screen_depth();
    int width, height;
    screen_game_size(&width, &height);
    // Zeroed memory matters: the failure path hands the layer to artwork_free, which reads every
    // pointer in it.
    ArtworkLayer *l = (ArtworkLayer *)guarded_calloc(1, sizeof(ArtworkLayer));
    if (l) {
        l->colour = artwork_bitmap_new(width, height, depth);
        l->alpha = artwork_bitmap_new(width, height, depth);
        l->output = artwork_bitmap_new(width, height, depth);
        l->full_brightness = artwork_bitmap_new(width, height, depth);
    }
    if (!l || !l->colour || !l->alpha || !l->output || !l->full_brightness) {
        errorlog_printf("Not enough memory for artwork!\n");
        artwork_free(&l);
        return nullptr;
    }
    // One packed entry per pixel, filled by overlay_prepare. It is indexed with the colour
    // bitmap's own width; swapping the axes does not change the product.
    l->overlay_table = (UINT32 *)guarded_calloc((size_t)width * height, sizeof(UINT32));
    if (!l->overlay_table) {
        errorlog_printf("Not enough memory.\n");
        artwork_free(&l);
        return nullptr;
    }
    return l;
}

// The artwork bitmap, made once at the screen's size and depth.
static int artwork_make_bitmap()
{
    // Later layers reuse the first bitmap, even after the layer it was made for is gone.
    if (art.artwork_real_bitmap)
        return 1;
    int w, h;
    screen_game_size(&w, &h);
    art.artwork_real_bitmap = artwork_bitmap_new(w, h, screen_depth());
    if (!art.artwork_real_bitmap)
        errorlog_printf("Not enough memory for artwork!\n");
    return art.artwork_real_bitmap != nullptr;
}

// ---------------------------------------------------------------------------
// Merging and discs
// ---------------------------------------------------------------------------

// Lays a colour and an alpha bitmap over the layer at (x, y), clipped to
// the layer: the films' absorptions add up, and so do their opacities.
static void artwork_merge(ArtworkLayer *layer, Bitmap *colour, Bitmap *alpha, int x, int y)
{
    int w, h, lw, lh;
    game_size(colour, &w, &h);
    // Sizes and positions here are game coordinates, matching the read and plot functions, so the
    // merge works for swapped screens too.
    game_size(layer->colour, &lw, &lh);
    for (int i = 0; i < h; i++) {
        const int ly = y + i;
        if (ly < 0 || ly >= lh)
            continue;
        for (int j = 0; j < w; j++) {
            const int lx = x + j;
            if (lx < 0 || lx >= lw)
                continue;
            UINT32 e = layer->colour->read(layer->colour, lx, ly);
            UINT32 f = colour->read(colour, j, i);
            int t[3], largest = 0;
            for (int c = 0; c < 3; c++) {
                int sh = 10 - 5 * c;
                // A film absorbs 31 minus its channel value, so two films absorb 62 - e - f. White
                // (31) absorbs nothing and leaves the other film's colour as it is.
                t[c] = 62 - (int)((e >> sh) & 31) - (int)((f >> sh) & 31);
                if (t[c] > largest)
                    largest = t[c];
            }
            UINT32 n = 0;
            for (int c = 0; c < 3; c++) {
                // If a channel would absorb more than 31, all three shrink by the same ratio,
                // which keeps the hue and avoids a negative channel. Red (31,0,0) with green
                // (0,31,0) absorbs (31,31,62), scaled to (15,15,31), which leaves (16,16,0).
                if (largest > 31)
                    t[c] = t[c] * 31 / largest;
                n |= (UINT32)(31 - t[c]) << (10 - 5 * c);
            }
            layer->colour->plot(layer->colour, lx, ly, n);
            // Opacities are added and held at 255, so overlapping films grow denser without
            // wrapping round.
            UINT32 a = layer->alpha->read(layer->alpha, lx, ly) + alpha->read(alpha, j, i);
            layer->alpha->plot(layer->alpha, lx, ly, a >= 256 ? 255 : a);
        }
    }
}

// Draws columns x0 to x1 inclusive of one row. Rows outside the bitmap are dropped and the ends
// clipped, because the circle reaches coordinate 2r, one past the last pixel.
static void disc_span(Bitmap *b, int size, int y, int x0, int x1, UINT32 pen)
{
    if (y < 0 || y >= size)
        return;
    if (x0 < 0)
        x0 = 0;
    if (x1 > size - 1)
        x1 = size - 1;
    if (x0 <= x1)
        b->plot_box(b, x0, y, x1 - x0 + 1, 1, pen);
}

// A 2r x 2r bitmap of background with a filled disc of radius r centred in
// it, drawn as horizontal spans by the midpoint circle algorithm.
static Bitmap *artwork_create_disc(int r, UINT32 pen, UINT32 background)
{
    Bitmap *b = artwork_bitmap_new(2 * r, 2 * r, screen_depth());
    if (!b) {
        errorlog_printf("Not enough memory for artwork!\n");
        return nullptr;
    }
    fill_game(b, background);
    const int size = 2 * r;
    // d is the midpoint test: negative means the next midpoint lies inside the circle, so y stays;
    // otherwise y moves one step in.
    int x = 0, y = r, d = 1 - r;
    // One octant is walked and mirrored into four spans. For r = 2, row 0 gets columns 1 to 3 and
    // rows 1 to 3 get all four columns.
    while (x <= y) {
        disc_span(b, size, r + y, r - x, r + x, pen);
        disc_span(b, size, r - y, r - x, r + x, pen);
        disc_span(b, size, r + x, r - y, r + y, pen);
        disc_span(b, size, r - x, r - y, r + y, pen);
        if (d < 0) {
            d += 2 * x + 3;
        } else {
            d += 2 * (x - y) + 5;
            y--;
        }
        x++;
    }
    return b;
}

// Copies the source's pixels other than transparent over dest at (x, y),
// clipped to dest.
static void copy_transparent(Bitmap *dest, Bitmap *src, int x, int y, UINT32 transparent)
{
    int w, h, dw, dh;
    game_size(src, &w, &h);
    game_size(dest, &dw, &dh);
    for (int i = 0; i < h; i++)
        for (int j = 0; j < w; j++) {
            // Discs may hang over the edge, since their corner is the centre minus the radius and
            // can be negative.
            if (x + j < 0 || x + j >= dw || y + i < 0 || y + i >= dh)
                continue;
            UINT32 v = src->read(src, j, i);
            if (v != transparent)
                dest->plot(dest, x + j, y + i, v);
        }
}

// ---------------------------------------------------------------------------
// Overlay tables
// ---------------------------------------------------------------------------

// Hue (degrees), saturation and value of a 5-5-5 colour.
static void rgb_to_hsv(UINT32 c, double *h, double *s, double *v)
{
    double r = ((c >> 10) & 31) / 31.0, g = ((c >> 5) & 31) / 31.0, b = (c & 31) / 31.0;
    double mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    double d = mx - mn;
    *v = mx;
    *s = mx > 0 ? d / mx : 0;
    // A grey has no hue, and returning 0 here also avoids dividing by a zero spread below.
    if (d <= 0)
        *h = 0;
    else if (mx == r)
        *h = std::fmod(60 * (g - b) / d + 360, 360);
    else if (mx == g)
        *h = 60 * (b - r) / d + 120;
    else
        *h = 60 * (r - g) / d + 240;
}

// Expects h from 0 to below 360 and s and v from 0 to 1, as rgb_to_hsv delivers them. With no
// saturation the hue is ignored.
static UINT32 hsv_to_555(double h, double s, double v)
{
    double r, g, b;
    if (s <= 0) {
        r = g = b = v;
    } else {
        // The hue circle has six sectors of 60 degrees; f is the position within one. Hue 90 gives
        // sector 1 and f = 0.5, where red is falling and green is full.
        double hh = h / 60;
        int sector = (int)std::floor(hh);
        double f = hh - sector;
        double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (sector % 6) {
        case 0: r = v; g = t; b = p; break;
        case 1: r = q; g = v; b = p; break;
        case 2: r = p; g = v; b = t; break;
        case 3: r = p; g = q; b = v; break;
        case 4: r = t; g = p; b = v; break;
        default: r = v; g = p; b = q; break;
        }
    }
    // Channels are cut, not rounded, to 0..31.
    return (UINT32)(r * 31) << 10 | (UINT32)(g * 31) << 5 | (UINT32)(b * 31);
}

// Works out per pixel what overlay_draw needs. It must run after artwork_fill_output, which sets
// start_pen and, at depth 16, the pens used here; it then replaces the plain colours that function
// put into output.
static void overlay_prepare(ArtworkLayer *layer)
{
    const Bitmap *cb = layer->colour;
    for (int y = 0; y < cb->height; y++)
        for (int x = 0; x < cb->width; x++) {
            UINT32 c = raw_get(cb, x, y) & 0x7FFF;
            UINT32 a = raw_get(layer->alpha, x, y);
            UINT32 r = c >> 10, g = (c >> 5) & 31, b = c & 31;
            UINT32 mx = r > g ? (r > b ? r : b) : (g > b ? g : b);
            // base is the brightness the film shows over a black screen, on the 0..31 scale: full
            // white with alpha 24 gives 31 * 3 / 31 = 3, and with alpha 255 gives 31.
            UINT32 base = mx * (a / 8) / 31;
            // Packed as brightest channel, base and 5-5-5 colour, so that the frame loop needs one
            // table read per pixel.
            layer->overlay_table[(size_t)y * cb->width + x] = mx << 24 | base << 16 | c;
            double h, s, v;
            rgb_to_hsv(c, &h, &s, &v);
            // output is what shows where the screen is black: the film's own colour with its value
            // dimmed by alpha.
            raw_set(layer->output, x, y, (UINT32)layer->start_pen + hsv_to_555(h, s, v * a / 255));
            // The same hue and saturation at full value, for the lit pixels of the start pen 2
            // case in overlay_draw.
            raw_set(layer->full_brightness, x, y, (UINT32)layer->start_pen + hsv_to_555(h, s, 1));
        }
}

// ---------------------------------------------------------------------------
// Building an overlay from a list
// ---------------------------------------------------------------------------

void overlay_create(const OverlayEntry *list, int start_pen)
{
    // The old overlay goes first, so after a failure there is no overlay at all rather than the
    // previous one.
    artwork_free(&art.overlay_layer);
    art.overlay_layer = artwork_layer_create();
    if (!art.overlay_layer || !artwork_make_bitmap()) {
        artwork_free(&art.overlay_layer);
        return;
    }
    ArtworkLayer *l = art.overlay_layer;
    // Start from a clear film: white absorbs nothing and alpha 0 adds no opacity, so the first
    // entry merged on a spot appears unchanged.
    fill_game(l->colour, 0x7FFF);
    fill_game(l->alpha, 0);
    const int depth = screen_depth();

    // A negative x1 ends the list. Entries apply in order, which matters for replacing discs, as
    // they wipe out what lies under them.
    for (const OverlayEntry *e = list; e->x1 >= 0; e++) {
        UINT32 colour = rgb_to_555(e->red, e->green, e->blue);
        UINT32 alpha = e->alpha == OVERLAY_DEFAULT_ALPHA ? 24 : e->alpha;
        // y2 selects the shape: 0 or more is a rectangle with inclusive corners, hence the + 1 in
        // its size; two negative codes mark discs, and other negative values are skipped.
        if (e->y2 >= 0) {
            Bitmap *cb = artwork_bitmap_new(e->x2 - e->x1 + 1, e->y2 - e->y1 + 1, depth);
            Bitmap *ab = artwork_bitmap_new(e->x2 - e->x1 + 1, e->y2 - e->y1 + 1, depth);
            if (!cb || !ab) {
                bitmap_delete(cb);
                bitmap_delete(ab);
                errorlog_printf("Not enough memory for artwork!\n");
                // Leaving the loop still completes the layer below with the entries merged so far.
                break;
            }
            fill_game(cb, colour);
            fill_game(ab, alpha);
            artwork_merge(l, cb, ab, e->x1, e->y1);
            bitmap_delete(cb);
            bitmap_delete(ab);
        } else if (e->y2 == OVERLAY_DISC_BLENDED || e->y2 == OVERLAY_DISC_REPLACING) {
            // For discs x1 and y1 are the centre and x2 is the radius.
            const int r = e->x2;
            const bool replacing = e->y2 == OVERLAY_DISC_REPLACING;
            // 0xFFFF marks the pixels outside a replacing disc: no 5-5-5 colour exceeds 0x7FFF. A
            // blended disc instead needs a neutral surround, white with alpha 0, because its whole
            // square is merged.
            Bitmap *cb = artwork_create_disc(r, colour, replacing ? 0xFFFF : 0x7FFF);
            Bitmap *ab = cb ? artwork_create_disc(r, alpha, replacing ? 0xFFFF : 0) : nullptr;
            if (!cb || !ab) {
                bitmap_delete(cb);
                break;
            }
            if (replacing) {
                copy_transparent(l->colour, cb, e->x1 - r, e->y1 - r, 0xFFFF);
                copy_transparent(l->alpha, ab, e->x1 - r, e->y1 - r, 0xFFFF);
            } else {
                artwork_merge(l, cb, ab, e->x1 - r, e->y1 - r);
            }
            bitmap_delete(cb);
            bitmap_delete(ab);
        }
    }
    // Order matters: this sets start_pen, which overlay_prepare then reads.
    artwork_fill_output(l, start_pen);
    overlay_prepare(l);
}

// Rescales the list in place, taking the first entry as the area the list was drawn for. width and
// height are the screen's own, so they are exchanged for a swapped orientation.
void overlay_list_scale(OverlayEntry *list, int width, int height)
{
    // An empty list, or a first entry without a usable extent, is left alone; this also keeps the
    // divisors below positive. A list that begins with a disc is therefore not scaled.
    if (list[0].x1 < 0 || list[0].x2 + 1 <= 0 || list[0].y2 + 1 <= 0)
        return;
    bool swap = (Machine->orientation & ORIENT_SWAP_XY) != 0;
    // 16.16 factors, taken before the loop because the loop changes list[0] too. With x2 = 223 and
    // a width of 448 the factor is 2.0, so x1 = 10 becomes 20.
    INT64 fx = ((INT64)(swap ? height : width) << 16) / (list[0].x2 + 1);
    INT64 fy = ((INT64)(swap ? width : height) << 16) / (list[0].y2 + 1);
    for (OverlayEntry *e = list; e->x1 >= 0; e++) {
        e->x1 = (INT32)((fx * e->x1) >> 16);
        // This is a disc's radius as well, so discs scale by the horizontal factor.
        e->x2 = (INT32)((fx * e->x2) >> 16);
        e->y1 = (INT32)((fy * e->y1) >> 16);
        // A negative y2 is the disc kind, not a coordinate, and must survive unscaled.
        if (e->y2 >= 0)
            e->y2 = (INT32)((fy * e->y2) >> 16);
    }
}

// ---------------------------------------------------------------------------
// PNG artwork
// ---------------------------------------------------------------------------

// Opens name, with ".png" added unless it ends so (any case).
static OsdFile *artwork_open(const char *name)
{
    char path[1024];
    size_t n = strlen(name);
    if (n >= 4 && strcasecmp(name + n - 4, ".png") == 0)
        snprintf(path, sizeof path, "%s", name);
    else
        snprintf(path, sizeof path, "%s.png", name);
    return osd_fopen(Machine->gamedrv->name, path, FT_ARTWORK, 0);
}

// The image as a colour bitmap and, with transparency, an alpha bitmap.
static int artwork_load_png(const char *name, Bitmap **colour, Bitmap **alpha)
{
    *colour = *alpha = nullptr;
    OsdFile *file = artwork_open(name);
    if (!file) {
        errorlog_printf("Unable to open PNG %s\n", name);
        return 0;
    }
    PngInfo p;
    int ok = png_decode_stream(file, &p);
    osd_file_close(file);
    if (!ok) {
        // The info is released after a failed decode as well, like on every other exit below.
        png_free_info(&p);
        return 0;
    }
    if (p.bit_depth > 8) {
        errorlog_printf("Unsupported bit depth %i (8 bit max.)\n", p.bit_depth);
        png_free_info(&p);
        return 0;
    }
    if (p.interlace) {
        errorlog_printf("Interlace unsupported\n");
        png_free_info(&p);
        return 0;
    }
    // PNG colour types: 3 is palette, 2 is RGB and 6 is RGB with alpha.
    if (p.color_type != 3 && p.color_type != 2 && p.color_type != 6) {
        errorlog_printf("Unsupported color type %i \n", p.color_type);
        png_free_info(&p);
        return 0;
    }
    // Palette images are unpacked to one byte per pixel, so their stride becomes the width; direct
    // colour keeps the decoder's row size.
    size_t stride = p.row_bytes;
    if (p.color_type == 3) {
        if (!png_unpack_pixels(&p)) {
            errorlog_printf("Unable to allocate memory for artwork\n");
            png_free_info(&p);
            return 0;
        }
        png_drop_unused_pens(&p);
        stride = p.width;
    }
    const int depth = screen_depth();
    // Transparency counts for palette images with a transparency table and for RGBA; plain RGB
    // gets no alpha bitmap.
    const bool has_alpha = p.color_type == 6 || (p.color_type == 3 && p.trans);
    *colour = artwork_bitmap_new((int)p.width, (int)p.height, depth);
    if (has_alpha)
        *alpha = artwork_bitmap_new((int)p.width, (int)p.height, depth);
    if (!*colour || (has_alpha && !*alpha)) {
        errorlog_printf("Unable to allocate memory for artwork\n");
        bitmap_delete(*colour);
        bitmap_delete(*alpha);
        *colour = *alpha = nullptr;
        png_free_info(&p);
        return 0;
    }
    for (UINT32 y = 0; y < p.height; y++) {
        const UINT8 *row = p.image + y * stride;
        for (UINT32 x = 0; x < p.width; x++) {
            UINT32 r, g, b, a = 255;
            if (p.color_type == 3) {
                UINT32 pen = row[x];
                // A pen beyond the palette becomes black instead of reading past its end.
                if (pen < p.palette_count) {
                    r = p.palette[3 * pen];
                    g = p.palette[3 * pen + 1];
                    b = p.palette[3 * pen + 2];
                } else {
                    r = g = b = 0;
                }
                // The transparency table may be shorter than the palette; pens beyond it stay
                // opaque at 255.
                if (p.trans && pen < p.trans_count)
                    a = p.trans[pen];
            } else {
                const UINT8 *px = row + x * (p.color_type == 6 ? 4 : 3);
                r = px[0];
                g = px[1];
                b = px[2];
                if (p.color_type == 6)
                    a = px[3];
            }
            // The colour is 8-8-8 at depth 32 and 5-5-5 otherwise. At depth 16 it is not yet a
            // pen; artwork_fill_output makes that.
            UINT32 c = depth == 32 ? r << 16 | g << 8 | b : rgb_to_555(r, g, b);
            (*colour)->plot(*colour, (int)x, (int)y, c);
            if (*alpha)
                (*alpha)->plot(*alpha, (int)x, (int)y, a);
        }
    }
    png_free_info(&p);
    return 1;
}

// Nearest-neighbour scaling of a whole image to width x height at the top
// left of dest, in 16.16 steps of source size / that size (game
// coordinates); the rest of dest stays as it is.
static void artwork_scale(Bitmap *dest, Bitmap *src, int width, int height)
{
    int dw, dh, sw, sh;
    game_size(dest, &dw, &dh);
    game_size(src, &sw, &sh);
    // width and height must be positive, which artwork_load checks. A source 320 wide scaled to
    // 640 steps by 0x8000, half a pixel, so x = 3 reads column 1.
    const UINT32 stepx = (UINT32)(((UINT64)sw << 16) / (UINT32)width);
    const UINT32 stepy = (UINT32)(((UINT64)sh << 16) / (UINT32)height);
    UINT32 v = 0;
    for (int y = 0; y < dh; y++, v += stepy) {
        UINT32 u = 0;
        for (int x = 0; x < dw; x++, u += stepx) {
            int sx = (int)(u >> 16), sy = (int)(v >> 16);
            // Guards the source when the requested size is smaller than dest. A larger size is
            // simply cut off at dest's edge.
            if (sx < sw && sy < sh)
                dest->plot(dest, x, y, src->read(src, sx, sy));
        }
    }
}

// Common path of all PNG loads. With artwork switched off or an unreadable image it returns early
// and *layer stays as it was.
static void artwork_load(const char *name, int start_pen, int width, int height,
                         ArtworkLayer **layer)
{
    if (!core_options.use_artwork)
        return;
    Bitmap *colour, *alpha;
    if (!artwork_load_png(name, &colour, &alpha))
        return;
    // The old layer is given up only once the new image has been decoded. After this point a bad
    // size or lack of memory leaves *layer null.
    artwork_free(layer);
    *layer = width > 0 && height > 0 ? artwork_layer_create() : nullptr;
    if (*layer) {
        artwork_scale((*layer)->colour, colour, width, height);
        if (alpha)
            artwork_scale((*layer)->alpha, alpha, width, height);
        artwork_fill_output(*layer, start_pen);
        errorlog_printf("Png Loaded %d %d\n", width, height);
    }
    bitmap_delete(colour);
    bitmap_delete(alpha);
}

// Fills a layer the caller owns and must free with artwork_free; the shared artwork bitmap is not
// made here.
void artwork_load_size(ArtworkLayer **layer, const char *filename, int start_pen, int width,
                       int height)
{
    artwork_load(filename, start_pen, width, height, layer);
}

void artwork_load_screen_size(ArtworkLayer **layer, const char *filename, int start_pen)
{
    int w, h;
    screen_game_size(&w, &h);
    artwork_load(filename, start_pen, w, h, layer);
}

void backdrop_load(const char *filename, int start_pen)
{
    artwork_load_screen_size(&art.backdrop_layer, filename, start_pen);
    // Without the bitmap the frame could not be composed, so the layer is dropped as well.
    if (art.backdrop_layer && !artwork_make_bitmap())
        artwork_free(&art.backdrop_layer);
}

void overlay_load(const char *filename, int start_pen)
{
    artwork_load_screen_size(&art.overlay_layer, filename, start_pen);
    if (art.overlay_layer && !artwork_make_bitmap())
        artwork_free(&art.overlay_layer);
    // The layer may still be null here, after a failed load or the drop above. A failed load can
    // also leave the earlier overlay, which is then simply prepared again.
    if (art.overlay_layer)
        overlay_prepare(art.overlay_layer);
}

int artwork_get_screen_location(const char *filename, int out[6])
{
    if (!core_options.use_artwork)
        return 0;
    OsdFile *file = artwork_open(filename);
    if (!file)
        return 0;
    PngInfo p;
    int found = png_read_screen_location(file, &p);
    osd_file_close(file);
    if (found) {
        // out receives the image's width and height, then the four values of p.screen. It is
        // untouched when 0 is returned.
        out[0] = (int)p.width;
        out[1] = (int)p.height;
        for (int i = 0; i < 4; i++)
            out[2 + i] = p.screen[i];
    }
    png_free_info(&p);
    return found;
}

// ---------------------------------------------------------------------------
// Composition
// ---------------------------------------------------------------------------

static UINT32 add_channels(UINT32 a, UINT32 b, int bits, UINT32 limit)
{
    UINT32 out = 0;
    for (int c = 0; c < 3; c++) {
        int sh = c * bits;
        // Each channel is added separately and held at limit, so nothing carries into its
        // neighbour: with 5 bits, 20 + 15 gives 31.
        UINT32 s = ((a >> sh) & limit) + ((b >> sh) & limit);
        out |= (s > limit ? limit : s) << sh;
    }
    return out;
}

// Adds the screen's light to the backdrop's. Starting from a full copy of output means black
// screen pixels need no work and the previous frame is covered.
static void backdrop_draw(Bitmap *artwork, Bitmap *screen)
{
    ArtworkLayer *l = art.backdrop_layer;
    copy_raw(artwork, l->output);
    const int depth = screen->depth;
    // The last pen found to be black, which saves palette lookups on dark areas. The start value
    // matches no 8- or 16-bit pixel.
    UINT32 black_pen = 0xFFFFFFFFu;
    const int rows = std::min({screen->height, artwork->height, l->output->height});
    const int cols = std::min({screen->width, artwork->width, l->output->width});
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < cols; x++) {
            UINT32 s = raw_get(screen, x, y);
            UINT32 bg = raw_get(l->output, x, y);
            if (depth == 15) {
                if (s)
                    raw_set(artwork, x, y, add_channels(s, bg, 5, 31));
            } else if (depth == 32) {
                if (s)
                    raw_set(artwork, x, y, add_channels(s, bg, 8, 255));
            } else {
                // Here pixels are palette pens, so pen 0 need not be black and the colour must be
                // looked up.
                if (s == black_pen)
                    continue;
                UINT8 r, g, b;
                palette_get_color(s, &r, &g, &b);
                if (!r && !g && !b) {
                    black_pen = s;
                    continue;
                }
                UINT32 c = (UINT32)(r >> 3) << 10 | (UINT32)(g >> 3) << 5 | (UINT32)(b >> 3);
                // Subtracting start_pen turns the backdrop's pen back into its 5-5-5 colour; the
                // sum becomes a pen of the same cube.
                raw_set(artwork, x, y,
                        (UINT32)l->start_pen +
                            add_channels(c, (bg - (UINT32)l->start_pen) & 0x7FFF, 5, 31));
            }
        }
}

// Luminances lie in 0..31, so 0xFF can mark an entry not yet worked out.
static const UINT8 LUMA_UNKNOWN = 0xFF;

// Shows the screen as light through a coloured film: the pixel's luminance sets the brightness and
// the film sets the hue.
static void overlay_draw(Bitmap *artwork, Bitmap *screen)
{
    ArtworkLayer *l = art.overlay_layer;
    const int depth = screen->depth;
    if (depth != 15 && depth != 16) {
        errorlog_printf("Color depth of %d not supported with overlays\n", depth);
        return;
    }
    // Cleared every frame because a pen's colour can change between frames.
    memset(art.overlay_luma_cache, LUMA_UNKNOWN, sizeof art.overlay_luma_cache);
    // Pixels skipped below keep this copy, the film's look over black.
    copy_raw(artwork, l->output);
    const int w = l->colour->width;
    UINT32 black_pen = 0xFFFFFFFFu;
    const int rows = std::min({screen->height, artwork->height, l->output->height});
    const int cols = std::min({screen->width, artwork->width, l->output->width});
    for (int y = 0; y < rows; y++)
        for (int x = 0; x < cols; x++) {
            UINT32 s = raw_get(screen, x, y) & 0xFFFF;
            // With start pen 2 at depth 16 the screen is treated as on or off: pen 0 shows output,
            // any other pen full_brightness, with no luminance involved.
            if (depth == 16 && l->start_pen == 2) {
                raw_set(artwork, x, y, raw_get(s ? l->full_brightness : l->output, x, y));
                continue;
            }
            if (s == black_pen)
                continue;
            UINT32 L = art.overlay_luma_cache[s];
            if (L == LUMA_UNKNOWN) {
                if (depth == 15) {
                    UINT32 r = (s >> 10) & 31, g = (s >> 5) & 31, b = s & 31;
                    // The weights add up to 1000, so white gives 31 and pure green 31 * 707 / 1000
                    // = 21.
                    L = (g * 707 + r * 222 + b * 71) / 1000;
                } else {
                    UINT8 r, g, b;
                    palette_get_color(s, &r, &g, &b);
                    // Palette channels have 8 bits; the division by 8 brings the result to the
                    // same 0..31 scale.
                    L = ((UINT32)g * 707 + (UINT32)r * 222 + (UINT32)b * 71) / 1000 / 8;
                }
                art.overlay_luma_cache[s] = (UINT8)L;
            }
            // Very dark colours also end up at 0 and are treated as black.
            if (L == 0) {
                black_pen = s;
                continue;
            }
            UINT32 entry = l->overlay_table[(size_t)y * w + x];
            UINT32 mx = entry >> 24, base = (entry >> 16) & 0xFF, c = entry & 0x7FFF;
            // Brightness runs from base at L = 0 to 31 at L = 31. With base 3, L = 15 gives 3 + 28
            // * 15 / 31 = 16.
            UINT32 e = base + (31 - base) * L / 31;
            UINT32 out;
            // A black film has no hue to scale and would divide by zero, so it shows grey.
            // Otherwise the channels are scaled until the brightest equals e: film (31,0,0) at e =
            // 16 gives (16,0,0).
            if (mx == 0)
                out = e << 10 | e << 5 | e;
            else
                out = (e * (c >> 10) / mx) << 10 | (e * ((c >> 5) & 31) / mx) << 5 |
                      e * (c & 31) / mx;
            raw_set(artwork, x, y, depth == 16 ? (UINT32)l->start_pen + out : out);
        }
}

void artwork_compose_frame(Bitmap *artwork, Bitmap *screen)
{
    // Either bitmap may be null, as artwork_bitmap returns null when no layer is loaded.
    if (!artwork || !screen)
        return;
    if (art.backdrop_layer)
        backdrop_draw(artwork, screen);
    if (art.overlay_layer)
        overlay_draw(artwork, screen);
}

void artwork_reset()
{
    artwork_free(&art.backdrop_layer);
    artwork_free(&art.overlay_layer);
    bitmap_delete(art.artwork_real_bitmap);
    // This must come after the frees, since it overwrites the pointers; it also clears the one to
    // the bitmap just deleted, so that the next layer makes a new one.
    art = {};
}
MODULE_RESET(artwork_reset);

// The layers and the artwork bitmap end with the run, freed here once.
void artwork_close() { artwork_reset(); }
