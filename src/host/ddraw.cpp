// Output through the platform's display surfaces: the mode choice and its
// score, the primary, blit surface and gamma ramp, and the stretched and
// direct drawing paths with their recovery of lost surfaces.
#include "host/ddraw.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "driver.h"
#include "host/blit.h"
#include "host/config.h"
#include "host/display.h"
#include "host/hostopts.h"
#include "host/throttle.h"
#include "host/window.h"
#include "zyla.h"
#include "base/reset.h"

namespace {

// ddraw_init keeps just these bits of the game's attributes. In ddraw_mode_score the tall bit
// doubles the wanted height and the wide bit the wanted width; with both set neither comparison
// matches, so neither doubling happens.
enum { NEEDS_6BITS = 0x08, PIXEL_TALL = 0x20, PIXEL_WIDE = 0x40 };
// CLEAR_DRAWS serves twice: as the number of flip-and-fill passes in clear_surfaces, and as the
// number of draws forced to be full after the surfaces are created.
enum { MAX_MODES = 512, CLEAR_DRAWS = 5 };

DdrawState dd;

// The scales start at 1, not 0, because draw_stretched divides by them and ddraw_init leaves them
// alone when its effect row is out of range.
void start_values()
{
    memset(&dd, 0, sizeof dd);
    dd.wanted_x = dd.wanted_y = 1;
    dd.pixel_correction = 1.0;
}

// Its constructor runs during static initialisation, so dd holds usable scales before ddraw_init
// is called.
struct DdrawInit {
    DdrawInit() { start_values(); }
} ddraw_init_values;

const PlatDisplayBackend *be() { return plat_display(); }

int rect_w(const PlatRect &r) { return r.right - r.left; }
int rect_h(const PlatRect &r) { return r.bottom - r.top; }

// Gives the position of a mask's lowest set bit, 11 for 0xF800. The test of m ends the loop for an
// empty mask, which gives 0.
int trailing_zeros(UINT32 m)
{
    int n = 0;
    while (m && !(m & 1)) {
        m >>= 1;
        n++;
    }
    return n;
}

// Shifts that bring a channel's low byte up to bit 7: 3 for 5 bits, 2 for 6.
int right_shift_of(UINT32 m)
{
    // For 0x07E0 the mask moves down to 0x3F, and two shifts bring it to 0xFC, so the result is 2.
    // An empty mask gives 0 instead of looping for ever.
    UINT32 v = (m >> trailing_zeros(m)) & 0xff;
    int n = 0;
    while (v && !(v & 0x80)) {
        v <<= 1;
        n++;
    }
    return n;
}

// The display's pixel formats from a surface's format.
void take_format(const PlatPixelFormat &f)
{
    // Only the fields of the surface's own depth are written; those of the other depth keep their
    // values, and an unlisted depth changes nothing.
    DisplayPixelFormat *d = display_pixel_format();
    if (f.bpp == 16) {
        d->rl16 = trailing_zeros(f.red_mask);
        d->gl16 = trailing_zeros(f.green_mask);
        d->bl16 = trailing_zeros(f.blue_mask);
        d->rs16 = right_shift_of(f.red_mask);
        d->gs16 = right_shift_of(f.green_mask);
        d->bs16 = right_shift_of(f.blue_mask);
    } else if (f.bpp == 24 || f.bpp == 32) {
        d->r32 = trailing_zeros(f.red_mask);
        d->g32 = trailing_zeros(f.green_mask);
        d->b32 = trailing_zeros(f.blue_mask);
    }
}

// The flags in dd say what exists, so a second call releases nothing. create_surfaces relies on
// this when the blit surface fails after the primary was made.
void release_surfaces()
{
    if (dd.blit_surface)
        be()->surface_release(PLAT_SURFACE_BLIT);
    if (dd.primary)
        be()->surface_release(PLAT_SURFACE_PRIMARY);
    dd.blit_surface = dd.primary = dd.back_buffer = dd.gamma = 0;
}

// Builds one linear ramp, scaled by the brightness, and gives it to all three channels. A failure
// is just reported, and drawing goes on without the ramp.
void gamma_ramp()
{
    UINT16 ramp[768];
    for (int i = 0; i < 256; i++) {
        double v = i / 255.0 * video_options.full_screen_brightness;
        // Brightness above 1 would otherwise overflow the 16-bit entry. At 2.0, entry 127 comes to
        // 0.996 and is kept, while entries from 128 up are held at 65535.
        if (v > 1.0)
            v = 1.0;
        ramp[i] = ramp[256 + i] = ramp[512 + i] = (UINT16)(v * 65535.0);
    }
    UINT32 e = be()->gamma_set(ramp);
    if (e == PLAT_ERR_UNSUPPORTED)
        fprintf(stderr, "Warning: could not create gamma control to change brightness: %08x\n",
                e);
    else if (e)
        fprintf(stderr, "Error setting gamma ramp: %08x\n", e);
    else
        dd.gamma = 1;
}

// Falls back to 60 when no game is loaded, so the refresh part of the mode score still has a rate
// to compare with.
double game_fps()
{
    return Machine && Machine->drv ? (double)Machine->drv->refresh_rate_hz : 60.0;
}

void choose_mode()
{
    // A windowed run, or one with both switch options off, leaves the display mode alone and goes
    // straight to the pixel correction below.
    if (dd.full && (video_options.switchres || video_options.switchbpp)) {
        ModeScoreParams p = ddraw_score_params();
        // Whichever property may not be switched is pinned to the current mode's value. The score
        // then rejects modes that differ in it, because a requested size or depth must match
        // exactly.
        if (!video_options.switchres || !video_options.switchbpp) {
            PlatMode now;
            if (UINT32 e = be()->mode_current(&now)) {
                fprintf(stderr, "Error getting display mode: %08x\n", e);
                return;
            }
            if (!video_options.switchres) {
                p.req_width = now.width;
                p.req_height = now.height;
            }
            if (!video_options.switchbpp)
                p.req_depth = now.bpp;
        }
        // Starting at 0 with a strict comparison below means a rejected mode, which scores 0, is
        // never taken, and of equal scores the first listed wins.
        dd.best = {0, 0, 0, 0};
        dd.best_score = 0.0;
        static PlatMode modes[MAX_MODES];
        int count = 0;
        if (UINT32 e = be()->mode_list(modes, MAX_MODES, &count)) {
            fprintf(stderr, "Error enumerating modes: %08x\n", e);
            return;
        }
        // With neither refresh option on, each mode is scored and set with rate 0. Entries that
        // differ only in rate then tie, and the log calls the rate "default".
        const bool rates = video_options.matchrefresh || video_options.refresh;
        for (int i = 0; i < count; i++) {
            PlatMode m = modes[i];
            if (!rates)
                m.refresh = 0;
            double s = ddraw_mode_score(&p, m.width, m.height, m.bpp, m.refresh);
            if (s > dd.best_score) {
                dd.best_score = s;
                dd.best = m;
            }
        }
        if (verbose_enabled) {
            if (dd.best.refresh)
                fprintf(stderr, "Best mode = %dx%dx%d @ %d Hz\n", dd.best.width, dd.best.height,
                        dd.best.bpp, dd.best.refresh);
            else
                fprintf(stderr, "Best mode = %dx%dx%d @ default Hz\n", dd.best.width,
                        dd.best.height, dd.best.bpp);
        }
        // A width of 0 means no listed mode scored above 0; the current mode then stays.
        // mode_changed records that a mode_restore is owed later.
        if (dd.best.width) {
            if (UINT32 e = be()->mode_set(&dd.best)) {
                fprintf(stderr, "Error setting mode: %08x\n", e);
                return;
            }
            dd.mode_changed = 1;
        }
    }
    // Read again here because the mode may just have been changed; the correction has to describe
    // the mode now showing.
    PlatMode now;
    if (UINT32 e = be()->mode_current(&now)) {
        fprintf(stderr, "Error getting display mode: %08x\n", e);
        return;
    }
    const double monitor = ddraw_monitor_aspect();
    // Compares the mode's shape with the monitor's. A 1280x1024 mode on a 4:3 monitor gives 1.25 /
    // 1.333 = 0.9375; equal shapes give 1. A zero height or aspect leaves the earlier value.
    if (now.height > 0 && monitor > 0.0)
        dd.pixel_correction = ((double)now.width / now.height) / monitor;
    window_state()->pixel_correction = dd.pixel_correction;
}

void clear_surfaces()
{
    if (dd.blit_surface) {
        PlatRect all = {0, 0, dd.blit_width, dd.blit_height};
        be()->fill(PLAT_SURFACE_BLIT, &all);
    }
    PlatRect all = {0, 0, dd.primary_width, dd.primary_height};
    if (dd.full && dd.back_buffer) {
        // Every buffer of the chain.
        for (int i = 0; i < CLEAR_DRAWS; i++) {
            // Flipping before each fill brings a different buffer of the chain under the fill.
            // Five passes are more than the front and two back buffers that create_surfaces asks
            // for.
            be()->flip(1);
            be()->fill(PLAT_SURFACE_PRIMARY, &all);
        }
    } else {
        be()->fill(PLAT_SURFACE_PRIMARY, &all);
    }
}

// 0 when the surfaces exist.
int create_surfaces()
{
    // The value is the number of back buffers asked for. Without triple buffering, or in a window,
    // there are none and drawing goes to the primary itself.
    const int back = dd.full && video_options.triplebuffer ? 2 : 0;
    PlatPixelFormat f;
    int w = 0, h = 0;
    if (UINT32 e = be()->primary_create(back, &f, &w, &h)) {
        fprintf(stderr, "Error creating primary surface: %08x\n", e);
        return 1;
    }
    // Set as soon as the primary exists, so that release_surfaces frees it if the blit surface
    // below cannot be made.
    dd.primary = 1;
    dd.back_buffer = back > 0;
    dd.primary_width = w;
    dd.primary_height = h;
    dd.format = f;
    take_format(f);
    // The pens depend on the channel shifts that take_format has just changed.
    osd_mark_pens_dirty();
    if (dd.full && video_options.full_screen_brightness != 0.0f)
        gamma_ramp();
    if (verbose_enabled)
        fprintf(stderr, "Primary surface created: %dx%dx%d (R=%08x G=%08x B=%08x)\n", w, h, f.bpp,
                f.red_mask, f.green_mask, f.blue_mask);
    if (video_options.hwstretch) {
        // The extra 18 columns hold the alignment offset and a one-pixel border at each side, the
        // extra 2 rows a border above and below. At 16 bits per pixel the offset is at most 8, so
        // the source rectangle ends 9 columns past the scaled width.
        const int bw = dd.game_width * dd.wanted_x + 18, bh = dd.game_height * dd.wanted_y + 2;
        PlatPixelFormat bf;
        UINT32 e = be()->blit_surface_create(bw, bh, 1, &bf);
        // The creation is tried a second time with the third argument 0; only when both tries fail
        // is the primary given up too.
        if (e)
            e = be()->blit_surface_create(bw, bh, 0, &bf);
        if (e) {
            fprintf(stderr, "Error creating blit surface: %08x\n", e);
            release_surfaces();
            return 1;
        }
        dd.blit_surface = 1;
        dd.blit_width = bw;
        dd.blit_height = bh;
        take_format(bf);
        if (verbose_enabled)
            fprintf(stderr, "Blit surface created: %dx%dx%d (R=%08x G=%08x B=%08x)\n", bw, bh,
                    bf.bpp, bf.red_mask, bf.green_mask, bf.blue_mask);
    }
    clear_surfaces();
    // The blit surface's format was taken in the meantime. The primary's is put back because
    // blit_params takes its depth from dd.format, so shifts and depth belong together.
    take_format(dd.format);
    return 0;
}

// Releases and creates the surfaces again; 0 when that worked.
int recover()
{
    if (verbose_enabled)
        fprintf(stderr, "Recreating surfaces\n");
    window_place();
    release_surfaces();
    if (create_surfaces()) {
        // With active cleared, ddraw_draw returns 0 at once from now on, until ddraw_init succeeds
        // again.
        dd.active = 0;
        return 1;
    }
    // A new surface is black: the next draws redraw everything.
    dd.clear_countdown = CLEAR_DRAWS;
    return 0;
}

// The screen narrowed to the game's aspect, centred.
PlatRect full_screen_target()
{
    WindowRect r = {0, 0, dd.primary_width, dd.primary_height};
    window_constrain_aspect(&r, 8);
    const int w = r.right - r.left, h = r.bottom - r.top;
    PlatRect t;
    // Half of what the aspect leaves over goes to each side: a 1280x960 picture on a 1280x1024
    // screen starts at row 32.
    t.left = (dd.primary_width - w) / 2;
    t.top = (dd.primary_height - h) / 2;
    t.right = t.left + w;
    t.bottom = t.top + h;
    return t;
}

// Black around `inner` within `outer`.
void fill_outside(const PlatRect &outer, const PlatRect &inner)
{
    // The left and right strips take the full height, and the top and bottom ones just the width
    // between them, so no pixel is filled twice. Strips without area are skipped below.
    const PlatRect parts[4] = {
        {outer.left, outer.top, inner.left, outer.bottom},
        {inner.right, outer.top, outer.right, outer.bottom},
        {inner.left, outer.top, inner.right, inner.top},
        {inner.left, inner.bottom, inner.right, outer.bottom},
    };
    for (const PlatRect &p : parts)
        if (p.right > p.left && p.bottom > p.top)
            be()->fill(PLAT_SURFACE_PRIMARY, &p);
}

// The blit of the visible area at (x, y) of a locked surface.
BlitParams blit_params(Bitmap *bitmap, UINT8 *pixels, int pitch, int x, int y, int xs, int ys,
                       int scanline)
{
    const DisplayState *d = display_state();
    BlitParams p = {};
    p.dst_base = pixels;
    p.dst_pitch = pitch;
    p.dst_depth = dd.format.bpp;
    p.dst_x = x;
    p.dst_y = y;
    p.x_scale = xs;
    p.y_scale = ys;
    p.scanline = scanline;
    // The effect is chosen after the destination, scales and scanline are filled in, while the
    // source fields are still zero; keep those assignments above this call.
    p.effect = effect_for_scale(&p);
    p.src_base = bitmap->base;
    p.src_pitch = bitmap->rowbytes;
    p.src_depth = bitmap->depth;
    // A 32-bit bitmap needs no colour table. For other depths the table follows the primary's
    // depth, and can_blit refuses the blit if it is null.
    p.lookup = bitmap->depth == 32 ? nullptr : dd.format.bpp == 16 ? d->lookup16 : d->lookup32;
    p.src_x = d->vis_min_x;
    p.src_y = d->vis_min_y;
    p.width = d->vis_width;
    p.height = d->vis_height;
    p.dirty_grid = video_options.dirty ? d->dirty_grid : nullptr;
    p.dirty_pitch = DIRTY_GRID_PITCH;
    return p;
}

bool can_blit(Bitmap *bitmap, const BlitParams &p)
{
    // Width and height are checked here as well because the callers may have cut them down to 0 to
    // fit the destination.
    return (bitmap->depth == 32 || p.lookup) && p.width > 0 && p.height > 0 &&
           (p.dst_depth == 16 || p.dst_depth == 24 || p.dst_depth == 32);
}

// The stretch target and the screen around it.
void stretch_target(PlatRect *target, PlatRect *screen)
{
    if (dd.full) {
        *target = full_screen_target();
        *screen = {0, 0, dd.primary_width, dd.primary_height};
    } else {
        // In a window the target and the screen are the same rectangle, so the later fill_outside
        // has nothing to fill.
        int cw = 0, ch = 0;
        be()->client_size(&cw, &ch);
        *target = {0, 0, cw, ch};
        *screen = *target;
    }
}

// Returns 1 when the frame was drawn or skipped because the surface was busy, and 0 on failure.
// The loop repeats only after a lost surface was recreated, and works out the target afresh each
// time.
int draw_stretched(Bitmap *bitmap, int full)
{
    for (;;) {
        PlatRect target, screen;
        stretch_target(&target, &screen);
        UINT8 *pixels = nullptr;
        int pitch = 0;
        UINT32 e = be()->surface_lock(PLAT_SURFACE_BLIT,
                                      video_options.throttle || video_options.dirty, &pixels,
                                      &pitch);
        if (e == PLAT_ERR_LOST) {
            if (recover())
                return 0;
            // The recreated surface has none of the earlier picture, so blitting just the changed
            // parts would leave the rest black.
            full = 1;
            continue;
        }
        // A busy surface costs this one frame and is not reported as a failure.
        if (e == PLAT_ERR_BUSY || e == PLAT_ERR_STILLDRAWING)
            return 1;
        if (e) {
            fprintf(stderr, "Unable to lock blit_surface: %08x\n", e);
            return 0;
        }
        const int bytes = (dd.format.bpp + 7) / 8;
        const uintptr_t start = (uintptr_t)pixels;
        // Finds the next 16-byte boundary strictly after the start, 1 to 16 bytes on, and turns it
        // into pixels. At 16 bits per pixel an aligned start gives 8 pixels, and one 4 bytes past
        // a boundary gives 12 bytes, or 6 pixels. Moving on even from an aligned start leaves room
        // for the left border.
        const int x_offset = (int)((((start + 16) & ~(uintptr_t)15) - start) / (uintptr_t)bytes);
        BlitParams p = blit_params(bitmap, pixels, pitch, x_offset, 1, dd.wanted_x, dd.wanted_y, 0);
        // Darkened rows shrunk onto fewer screen rows would show as bands
        // (a 1x window dims the top half): no scanline effect there.
        if (p.effect >= 1 && p.effect <= 3 && rect_h(target) < dd.game_height * dd.wanted_y)
            p.effect = 0;
        if (p.effect != dd.effect) {
            dd.effect = p.effect;
            full = 1;   // the rows blitted before were drawn the other way
        }
        // A visible area larger than the game's frame stays inside the surface.
        if (p.width * dd.wanted_x > dd.blit_width - x_offset - 1)
            p.width = (dd.blit_width - x_offset - 1) / dd.wanted_x;
        // Two rows are kept back for the border: a 240-line game at scale 2 has a 482-row surface,
        // which allows (482 - 2) / 2 = 240 lines.
        if (p.height * dd.wanted_y > dd.blit_height - 2)
            p.height = (dd.blit_height - 2) / dd.wanted_y;
        if (can_blit(bitmap, p))
            blit_run(&p, full);
        be()->surface_unlock(PLAT_SURFACE_BLIT);

        // Takes in the one-pixel border around the picture. With 320 columns at scale 2 and an
        // offset of 8, it runs from 7 to 649, which is 640 + 2 columns.
        dd.source = {x_offset - 1, 0, dd.game_width * dd.wanted_x + x_offset + 1,
                     dd.game_height * dd.wanted_y + 2};
        dd.target = target;
        // The wait applies only while the game keeps up, above 95 percent speed; a slower one
        // would lose still more time here.
        if ((video_options.waitvsync || video_options.syncrefresh) && video_options.throttle &&
            throttle_state()->speed_percent > 95)
            ddraw_wait_vblank();
        e = be()->stretch(&dd.source, &dd.target);
        if (e == PLAT_ERR_LOST) {
            if (recover())
                return 0;
            full = 1;
            continue;
        }
        if (e && e != PLAT_ERR_STILLDRAWING) {
            fprintf(stderr, "Unable to blt blit_surface: %08x\n", e);
            return 0;
        }
        if (full)
            fill_outside(screen, dd.target);
        // If the stretch was still pending, nothing new reached the back buffer, so it is not
        // flipped into view. Without a back buffer, flip(0) is called either way.
        if (dd.back_buffer) {
            if (e != PLAT_ERR_STILLDRAWING)
                be()->flip(1);
        } else {
            be()->flip(0);
        }
        return 1;
    }
}

// Writes the scaled picture straight into the primary. It returns 1 when drawn or skipped as busy,
// and 0 on failure or, in a window, when part of the picture is covered.
int draw_direct(Bitmap *bitmap, int full)
{
    const DisplayState *d = display_state();
    for (;;) {
        PlatRect area, screen;
        if (dd.full) {
            area = full_screen_target();
            screen = {0, 0, dd.primary_width, dd.primary_height};
        } else {
            int cw = 0, ch = 0;
            be()->client_size(&cw, &ch);
            area = screen = {0, 0, cw, ch};
        }
        // Never past the primary, whatever the back end reports.
        if (area.right > dd.primary_width) area.right = dd.primary_width;
        if (area.bottom > dd.primary_height) area.bottom = dd.primary_height;
        WindowRect wr = {area.left, area.top, area.right, area.bottom};
        int xs, ys;
        window_scale_for_area(&wr, &xs, &ys);
        const int pw = d->vis_width * xs, ph = d->vis_height * ys;
        const PlatRect &centre = dd.full ? screen : area;
        PlatRect dst;
        // For a picture larger than the area this can come out left of or above it; the edges are
        // trimmed after the lock.
        dst.left = centre.left + (rect_w(centre) - pw) / 2;
        dst.top = centre.top + (rect_h(centre) - ph) / 2;
        dst.right = dst.left + pw;
        dst.bottom = dst.top + ph;
        // Writing to locked primary pixels is not clipped to the window, so the visible part is
        // intersected with the picture, and anything less than the whole picture gives up before
        // the lock.
        if (!dd.full) {
            PlatRect visible;
            if (be()->clip_visible(&dst, &visible))
                return 0;
            PlatRect in = {visible.left > dst.left ? visible.left : dst.left,
                           visible.top > dst.top ? visible.top : dst.top,
                           visible.right < dst.right ? visible.right : dst.right,
                           visible.bottom < dst.bottom ? visible.bottom : dst.bottom};
            if (memcmp(&in, &dst, sizeof in))
                return 0;   // partly covered
        }
        UINT8 *pixels = nullptr;
        int pitch = 0;
        UINT32 e = be()->surface_lock(PLAT_SURFACE_PRIMARY, video_options.throttle, &pixels,
                                      &pitch);
        if (e == PLAT_ERR_LOST) {
            if (recover())
                return 0;
            full = 1;
            continue;
        }
        if (e == PLAT_ERR_BUSY || e == PLAT_ERR_STILLDRAWING)
            return 1;
        if (e) {
            fprintf(stderr, "Unable to lock target_surface: %08x\n", e);
            return 0;
        }
        const int bytes = (dd.format.bpp + 7) / 8;
        auto first_byte = [&](const PlatRect &r) {
            return (uintptr_t)(pixels + (ptrdiff_t)r.top * pitch + (ptrdiff_t)r.left * bytes);
        };
        // Moves the picture left, keeping its width, until its first row starts on a 16-byte
        // boundary or it meets the area's edge. At 16 bits per pixel, with the row itself aligned,
        // column 83 is byte 166, so three steps bring it to column 80, byte 160.
        while (dst.left > area.left && first_byte(dst) % 16 != 0) {
            dst.left--;
            dst.right--;
        }
        if (dst.left < area.left) dst.left = area.left;
        if (dst.top < area.top) dst.top = area.top;
        if (dst.right > area.right) dst.right = area.right;
        if (dst.bottom > area.bottom) dst.bottom = area.bottom;
        // The scanline takes one row out of each scaled line: at scale 3, two rows are drawn and
        // one is left to it. At scale 1 there is no row to spare.
        const int s = video_options.scanlines && ys != 1 ? 1 : 0;
        BlitParams p = blit_params(bitmap, pixels, pitch, dst.left, dst.top, xs, ys - s, s);
        // A picture larger than the area is cut to it.
        if (p.width * xs > rect_w(dst))
            p.width = rect_w(dst) / xs;
        // Divides by the full ys, because each source line still covers that many rows when one of
        // them is the scanline.
        if (p.height * ys > rect_h(dst))
            p.height = rect_h(dst) / ys;
        if (can_blit(bitmap, p))
            blit_run(&p, full);
        be()->surface_unlock(PLAT_SURFACE_PRIMARY);
        dd.target = dst;
        if (full)
            fill_outside(area, dst);
        be()->flip(dd.back_buffer ? 1 : 0);
        return 1;
    }
}

}  // namespace

const DdrawState *ddraw_state() { return &dd; }
int ddraw_active() { return dd.active; }

void ddraw_reset()
{
    // The shutdown has to come first: start_values wipes the flags that tell it what to release
    // and restore.
    if (dd.active)
        ddraw_shutdown();
    start_values();
}
MODULE_RESET(ddraw_reset);

double ddraw_monitor_aspect()
{
    // An aspect given by the user wins over the measured one; the configured value also serves
    // when the desktop's shape could not be read.
    if (video_options.screen_aspect_given || dd.desktop_aspect <= 0.0)
        return video_options.monitor_aspect;
    return dd.desktop_aspect;
}

ModeScoreParams ddraw_score_params()
{
    ModeScoreParams p = {};
    p.game_width = dd.game_width;
    p.game_height = dd.game_height;
    // Rounds up to whole bytes, so a 15-bit game counts as 2.
    p.game_bytes = (dd.game_depth + 7) / 8;
    p.needs_6bits = (dd.attributes & NEEDS_6BITS) != 0;
    p.wanted_x = dd.wanted_x;
    p.wanted_y = dd.wanted_y;
    p.hwstretch = video_options.hwstretch;
    p.scanlines = video_options.scanlines;
    p.pixel_aspect = (int)(dd.attributes & 0x60);
    p.req_width = video_options.requested_width;
    p.req_height = video_options.requested_height;
    p.req_depth = video_options.requested_depth;
    p.refresh = video_options.refresh;
    p.fps = game_fps();
    return p;
}

int ddraw_init(int width, int height, int depth, UINT32 attributes, int effect_row)
{
    // Any zero among the three keeps the size, depth and attributes of the previous call. The
    // result is 0 on all paths, so success has to be read from ddraw_active.
    if (width && height && depth) {
        dd.game_width = width;
        dd.game_height = height;
        dd.game_depth = depth;
        dd.attributes = attributes & (NEEDS_6BITS | PIXEL_TALL | PIXEL_WIDE);
    }
    if (effect_row >= 0 && effect_row < EFFECT_COUNT) {
        dd.wanted_x = effect_table[effect_row].min_x;
        dd.wanted_y = effect_table[effect_row].min_y;
    }
    dd.full = !window_state()->windowed;
    // The desktop's shape, read before any mode of our own is set.
    if (!video_options.screen_aspect_given) {
        PlatMode desktop;
        if (be()->mode_current(&desktop) == PLAT_OK && desktop.width > 0 && desktop.height > 0)
            dd.desktop_aspect = (double)desktop.width / desktop.height;
    }
    int caps = 0;
    if (UINT32 e = be()->output_open(dd.full, &caps)) {
        fprintf(stderr, "Error creating DirectDraw: %08x\n", e);
        return 0;
    }
    if (video_options.hwstretch) {
        // Narrows the option itself to what the output can do. This must precede choose_mode and
        // create_surfaces, since both the score and the choice of surfaces depend on it, as does
        // the drawing path later.
        video_options.hwstretch = (caps & PLAT_CAP_STRETCH) != 0;
        if (video_options.hwstretch && verbose_enabled)
            fprintf(stderr, "Hardware stretching supported\n");
    }
    dd.mode_changed = 0;
    choose_mode();
    if (create_surfaces()) {
        // Undoes the steps in reverse: create_surfaces has already released its surfaces, then the
        // mode goes back, and last the output is closed.
        if (dd.mode_changed)
            be()->mode_restore();
        dd.mode_changed = 0;
        be()->output_close();
        return 0;
    }
    dd.active = 1;
    dd.clear_countdown = CLEAR_DRAWS;
    return 0;
}

int ddraw_draw(Bitmap *bitmap, int full)
{
    if (!dd.active || !bitmap)
        return 0;
    // The first draws after a start or a recovery are full ones, so that each buffer of a flipping
    // chain gets the whole picture.
    if (dd.clear_countdown) {
        dd.clear_countdown--;
        full = 1;
    }
    return video_options.hwstretch ? draw_stretched(bitmap, full) : draw_direct(bitmap, full);
}

void ddraw_shutdown()
{
    // Also goes on when not active, as after a failed recover, where a changed mode and the open
    // output are still to be undone.
    if (!dd.active && !dd.primary && !dd.mode_changed)
        return;
    release_surfaces();
    if (dd.mode_changed)
        be()->mode_restore();
    dd.mode_changed = 0;
    be()->output_close();
    dd.active = 0;
    // The window draws with its own pixel format again.
    *display_pixel_format() = {3, 3, 3, 10, 5, 0, 16, 8, 0};
    osd_mark_pens_dirty();
}

void ddraw_wait_vblank()
{
    int in_vblank = 0;
    // Does not wait when the blank is already under way, which would cost nearly a whole refresh,
    // nor when the status cannot be read.
    if (be()->vblank_status(&in_vblank) == PLAT_OK && !in_vblank)
        be()->vblank_wait();
}

// ---- Display mode score --------------------------------------------------------

double ddraw_mode_score(const ModeScoreParams *p, int w, int h, int bpp, int rate)
{
    // Scores a mode from 0, meaning unusable, up to 1. First comes the wanted size, then the
    // closeness of size, depth and refresh rate.
    int sx = p->wanted_x, sy = p->wanted_y;
    // Without hardware stretching both axes use the larger of the two scales.
    if (!p->hwstretch)
        sx = sy = sx > sy ? sx : sy;
    int nw = p->game_width * sx, nh = p->game_height * sy;
    if (p->pixel_aspect == PIXEL_TALL) {
        nh *= 2;
    } else if (p->scanlines) {
        nw *= 2;
        nh *= 2;
    }
    if (p->pixel_aspect == PIXEL_WIDE)
        nw *= 2;
    if (p->hwstretch) {
        // Stretching wants at least double size plus the border: 642x482 for a 320x240 game, even
        // at scale 1.
        if (nw < 2 * p->game_width + 2) nw = 2 * p->game_width + 2;
        if (nh < 2 * p->game_height + 2) nh = 2 * p->game_height + 2;
    }
    // An exact fit gives 1. Against 642x482, a 640x480 mode gives 1 / 5 = 0.2, cut to 0.02 below
    // for being too small, and still beats 800x600 at 1 / 277.
    double size = 1.0 / (abs(w - nw) + abs(h - nh) + 1);
    bool requested = p->req_width && p->req_height;
    if (requested && (w != p->req_width || h != p->req_height))
        return 0.0;
    // A mode smaller than the game is accepted only when the user asked for exactly that size.
    if ((w < p->game_width || h < p->game_height) && !requested)
        return 0.0;
    if (w < nw || h < nh)
        size *= 0.1;
    static const double prefs[5][3] = {
        {0.75, 0.25, 0.5}, {0.25, 0.5, 0.75}, {1.0, 0.25, 0.5}, {0.5, 0.75, 1.0}, {0.5, 0.75, 1.0},
    };
    // Rows 0 and 1 serve games of 1 or 3 bytes per pixel, 2 and 3 those of 2 bytes, the odd row
    // being for games that need 6 bits per channel; row 4 is for 4 bytes. The columns are 16, 24
    // and 32 bits per pixel.
    int row = p->game_bytes >= 4 ? 4 : (p->game_bytes == 2 ? 2 : 0) + (p->needs_6bits ? 1 : 0);
    if (bpp <= 15)
        return 0.0;
    if (p->req_depth && bpp != p->req_depth)
        return 0.0;
    int col = bpp <= 16 ? 0 : bpp <= 24 ? 1 : 2;
    double depth = prefs[row][col];
    // For a 60 Hz game, 60 gives 1 and 75 gives 1 / 16. A rate below the game's is cut to a tenth
    // further down.
    double refresh = 1.0 / (std::abs((double)rate - p->fps) + 1.0);
    if (p->refresh && rate && rate != p->refresh)
        return 0.0;
    if (rate < p->fps)
        refresh *= 0.1;
    // The weights add up to 111, so a perfect mode scores 1. Size counts for up to 100 points,
    // depth for 10 and refresh for 1, so the rate mostly settles near ties.
    return (size * 100.0 + depth * 10.0 + refresh) / 111.0;
}
