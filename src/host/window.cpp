// The window over the platform's display back end. Frames are drawn the way
// a window without a hardware surface draws them: the blitter scales the
// visible area by whole numbers into a conversion buffer, which is shown 1:1
// centred in the client area with black margins.
#include "host/window.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "driver.h"
#include "host/blit.h"
#include "host/ddraw.h"
#include "host/display.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "host/hostinput.h"
#include "host/hostopts.h"
#include "host/throttle.h"
#include "platform/plat.h"
#include "platform/plat_display.h"
#include "platform/plat_input.h"
#include "platform/plat_quit.h"
#include "ui/uidraw.h"
#include "zyla.h"

namespace {

enum { CONVERSION_BYTES = 7680000 };
enum { PIXEL_TALL = 0x20, PIXEL_WIDE = 0x40, ATTR_7 = 0x80 };
enum { PC_LCTRL = 29, PC_RCTRL = 157 };   // PC scan codes of the Ctrl keys

WindowState ws;

void start_values()
{
    UINT8 *conversion = ws.conversion;
    const INT64 last_pump = ws.last_pump;
    UINT32 *text_pixels = ws.text_pixels;
    const int text_width = ws.text_width, text_height = ws.text_height;
    memset(&ws, 0, sizeof ws);
    ws.conversion = conversion;
    ws.last_pump = last_pump;
    ws.text_pixels = text_pixels;
    ws.text_width = text_width;
    ws.text_height = text_height;
    ws.aspect = 4.0 / 3.0;
    ws.pixel_correction = 1.0;
    ws.screen_bpp = 32;
    ws.windowed = 1;
}

struct WindowInit {
    WindowInit() { start_values(); }
} window_init;

int rect_width(const WindowRect &r) { return r.right - r.left; }
int rect_height(const WindowRect &r) { return r.bottom - r.top; }

bool stretching() { return video_options.hwstretch && video_options.ddraw; }

double pixel_aspect_factor()
{
    return ws.pixel_aspect == PIXEL_WIDE ? 2.0 : ws.pixel_aspect == PIXEL_TALL ? 0.5 : 1.0;
}

void screen_query()
{
    if (plat_display())
        plat_display()->screen_size(&ws.screen_width, &ws.screen_height);
    if (ws.screen_width <= 0 || ws.screen_height <= 0) {
        ws.screen_width = 640;
        ws.screen_height = 480;
    }
}

// Tells the back end the window's new place: the client area inside the
// frame, or the whole screen.
void apply_rect()
{
    if (!ws.exists)
        return;
    ws.placed_full = !ws.windowed;
    plat_display()->place(ws.rect.left + ws.border, ws.rect.top + ws.frame_top,
                          rect_width(ws.rect) - ws.frame_x, rect_height(ws.rect) - ws.frame_y,
                          !ws.windowed);
}

// The frame sizes the window system reports for a framed window; none in
// full screen.
void frame_query()
{
    int left = 0, top = 0, right = 0, bottom = 0;
    if (ws.windowed && plat_display())
        plat_display()->frame_sizes(&left, &top, &right, &bottom);
    ws.frame_x = left + right;
    ws.frame_y = top + bottom;
    ws.border = left;
    ws.frame_top = top;
}

// The left edge a window is placed at: aligned (which moves right), but a
// window that would leave the work area by it is aligned one step to the
// left instead, or stays where it is when that leaves the work area too.
int place_left(const WindowRect &r)
{
    const int aligned = window_align_x(r.left), width = rect_width(r);
    if (!ws.windowed || aligned == r.left)
        return aligned;
    WindowRect area;
    window_work_area(&area);
    if (aligned + width <= area.right || r.left + width > area.right)
        return aligned;
    const int step = 16 / ((ws.screen_bpp + 7) / 8);
    return aligned - step >= area.left ? aligned - step : r.left;
}

void move_to(const WindowRect &r)
{
    int width = rect_width(r);
    ws.rect = r;
    ws.rect.left = place_left(r);
    ws.rect.right = ws.rect.left + width;
    apply_rect();
}

bool ctrl_held() { return plat_keycode_raw(PC_LCTRL) || plat_keycode_raw(PC_RCTRL); }

// The window as the window system has it now, frame included.
WindowRect window_now()
{
    int cw = 0, ch = 0, cx = 0, cy = 0;
    plat_display()->client_size(&cw, &ch);
    plat_display()->client_position(&cx, &cy);
    const int left = cx - ws.border, top = cy - ws.frame_top;
    return {left, top, left + cw + ws.frame_x, top + ch + ws.frame_y};
}

void centre_in(WindowRect *r, const WindowRect &area)
{
    int w = rect_width(*r), h = rect_height(*r);
    r->left = area.left + (rect_width(area) - w) / 2;
    r->top = area.top + (rect_height(area) - h) / 2;
    r->right = r->left + w;
    r->bottom = r->top + h;
}

void shut_window()
{
    if (ws.exists)
        plat_display()->close();
    ws.exists = 0;
}

}  // namespace

WindowState *window_state() { return &ws; }

void window_reset()
{
    guarded_free(ws.conversion);
    ws.conversion = nullptr;
    guarded_free(ws.text_pixels);
    ws.text_pixels = nullptr;
    ws.text_width = ws.text_height = 0;
    start_values();
}
MODULE_RESET(window_reset);

int window_align_x(int x)
{
    int b = ws.screen_bpp;
    if (b < 8)
        return x;
    int step = 16 / ((b + 7) / 8);
    return step * ((step + x + ws.border - 1) / step) - ws.border;
}

void window_work_area(WindowRect *area)
{
    screen_query();
    *area = {0, 0, ws.screen_width, ws.screen_height};
    if (!ws.windowed)
        return;
    PlatRect usable = {0, 0, 0, 0};
    if (plat_display())
        plat_display()->work_area(&usable);
    if (usable.right > usable.left && usable.bottom > usable.top)
        *area = {usable.left, usable.top, usable.right, usable.bottom};
    int rw = video_options.requested_width, rh = video_options.requested_height;
    if (rw && rect_width(*area) > rw + ws.frame_x) {
        area->left += (rect_width(*area) - (rw + ws.frame_x)) / 2;
        area->right = area->left + rw + ws.frame_x;
    }
    if (rh && rect_height(*area) > rh + ws.frame_y) {
        area->top += (rect_height(*area) - (rh + ws.frame_y)) / 2;
        area->bottom = area->top + rh + ws.frame_y;
    }
}

// ---- Creation and drawing ------------------------------------------------------

int window_create()
{
    if (video_options.effect_row != 0)
        video_options.scanlines = 0;
    char title[256];
    const GameRecord *game = Machine ? Machine->gamedrv : nullptr;
    snprintf(title, sizeof title, "ZYLA: %s [%s]", game ? game->description : "",
             game ? game->name : "");
    ws.windowed = video_options.window;
    if (plat_display()->open(title, 100, 100))
        return 1;
    ws.exists = 1;
    frame_query();
    ws.rect = {20, 20, 20 + 100 + ws.frame_x, 20 + 100 + ws.frame_y};
    return 0;
}

int window_display_create(int width, int height, int depth, UINT32 attributes, int orientation)
{
    window_show_text(nullptr, nullptr);
    ws.shown = 0;
    ws.swap = (orientation & 4) != 0;
    ws.pixel_aspect = (int)(attributes & 0x60);
    ws.attr7 = (attributes & ATTR_7) != 0;
    // The host start-up creates the window; a start-up that did not gets
    // one here.
    if (!ws.exists && window_create())
        return 1;
    if (!ws.conversion) {
        ws.conversion = (UINT8 *)guarded_malloc(CONVERSION_BYTES + 16);
        if (!ws.conversion)
            return 1;
    }
    if ((attributes & 1) && video_options.requested_width && video_options.requested_height) {
        width = video_options.requested_width;
        height = video_options.requested_height;
    }
    WindowRect r = {20, 20, 20 + width + 2 + ws.frame_x, 20 + height + 2 + ws.frame_y};
    move_to(r);
    ws.last_frame = nullptr;
    window_draw_video(nullptr, 1);
    if (video_options.ddraw)
        ddraw_init(width, height, depth, attributes, video_options.effect_row);
    window_display_aspect(width, height, attributes);
    return 0;
}

void window_display_close()
{
    ddraw_shutdown();
    shut_window();
    ws.last_frame = nullptr;
}

void window_draw_frame(Bitmap *bitmap)
{
    if (!ws.exists)
        return;
    // A picture that reaches no one is neither converted nor copied; the
    // first frame seen again is drawn whole, as the skipped ones left the
    // output behind the dirty grid.
    const PlatDisplayBackend *be = plat_display();
    if (be->seen && !be->seen()) {
        ws.last_frame = bitmap;
        ws.missed_frames = 1;
        return;
    }
    window_draw_video(bitmap, ws.missed_frames);
    ws.missed_frames = 0;
}

void window_draw_video(Bitmap *bitmap, int full)
{
    if (!bitmap)
        bitmap = ws.last_frame;
    if (!bitmap) {
        if (ws.exists && ws.text_pixels) {
            int cw = 0, ch = 0;
            plat_display()->client_size(&cw, &ch);
            plat_display()->present(ws.text_pixels, ws.text_width * 4, ws.text_width,
                                    ws.text_height, 32, (cw - ws.text_width) / 2,
                                    (ch - ws.text_height) / 2, 1);
        } else if (ws.exists) {
            static const UINT32 black = 0;
            plat_display()->present(&black, 4, 0, 0, 32, 0, 0, 1);
        }
        return;
    }
    ws.last_frame = bitmap;
    if (ws.windowed && !full && place_left(ws.rect) != ws.rect.left)
        move_to(ws.rect);
    if (video_options.ddraw && ddraw_active() && ddraw_draw(bitmap, full))
        return;
    window_draw_gdi(bitmap, full);
}

void window_draw_gdi(Bitmap *bitmap, int full)
{
    const DisplayState *d = display_state();
    if (!ws.exists || !ws.conversion || d->vis_width <= 0 || d->vis_height <= 0)
        return;
    int depth = bitmap->depth == 15 ? 16 : bitmap->depth;
    int cw = 0, ch = 0;
    plat_display()->client_size(&cw, &ch);
    WindowRect client = {0, 0, cw, ch};
    int xs, ys;
    window_scale_for_area(&client, &xs, &ys);
    // The conversion buffer bounds the picture: smaller scales for a huge
    // visible area instead of writing past the buffer.
    size_t bytes_pp = (size_t)depth / 8;
    for (;;) {
        size_t pitch = (size_t)(((xs * d->vis_width + 3) & ~3)) * bytes_pp;
        if (pitch * (size_t)d->vis_height * (size_t)ys <= CONVERSION_BYTES)
            break;
        if (ys > 1)
            ys--;
        else if (xs > 1)
            xs--;
        else
            return;
    }
    int s = video_options.scanlines && ys != 1 ? 1 : 0;
    int pitch = ((xs * d->vis_width + 3) & ~3) * depth / 8;
    UINT8 *dst = (UINT8 *)(((uintptr_t)ws.conversion + 15) & ~(uintptr_t)15);

    BlitParams p = {};
    p.dst_base = dst;
    p.dst_pitch = pitch;
    p.dst_depth = depth;
    p.x_scale = xs;
    p.y_scale = ys - s;
    p.scanline = s;
    p.effect = effect_for_scale(&p);
    p.src_base = bitmap->base;
    p.src_pitch = bitmap->rowbytes;
    p.src_depth = bitmap->depth;
    p.lookup = bitmap->depth == 32 ? nullptr : depth == 16 ? d->lookup16 : d->lookup32;
    p.src_x = d->vis_min_x;
    p.src_y = d->vis_min_y;
    p.width = d->vis_width;
    p.height = d->vis_height;
    p.dirty_grid = video_options.dirty ? d->dirty_grid : nullptr;
    p.dirty_pitch = DIRTY_GRID_PITCH;
    if (bitmap->depth != 32 && !p.lookup)
        return;
    blit_run(&p, full);

    int pw = d->vis_width * xs, ph = d->vis_height * ys;
    plat_display()->present(dst, pitch, pw, ph, depth, (cw - pw) / 2, (ch - ph) / 2, full);
}

// ---- Text before the game's picture ------------------------------------------

namespace {

// Splits text into lines of at most `columns` characters (0 = unbounded):
// calls line(begin, length) for each; returns how many there are.
template <typename Line>
int text_lines(const char *text, int columns, Line line)
{
    int count = 0;
    while (text && *text) {
        const char *end = strchr(text, '\n');
        int length = end ? (int)(end - text) : (int)strlen(text);
        do {
            const int part = columns > 0 && length > columns ? columns : length;
            line(text, part);
            count++;
            text += part;
            length -= part;
        } while (length > 0);
        text += *text == '\n';
    }
    return count;
}

// The widest line of text, in characters.
int text_columns(const char *text)
{
    int widest = 0;
    text_lines(text, 0, [&](const char *, int length) {
        if (length > widest)
            widest = length;
    });
    return widest;
}

}  // namespace

void window_show_text(const char *report, const char *prompt)
{
    const bool had_text = ws.text_pixels != nullptr;
    guarded_free(ws.text_pixels);
    ws.text_pixels = nullptr;
    ws.text_width = ws.text_height = 0;
    if (!ws.exists)
        return;
    if (!report && !prompt) {
        if (had_text)
            window_draw_video(nullptr, 1);
        return;
    }
    enum { GLYPH_W = 6, GLYPH_H = 8 };
    WindowRect area;
    window_work_area(&area);
    const int room_w = rect_width(area) - ws.frame_x, room_h = rect_height(area) - ws.frame_y;
    int columns = text_columns(report) > text_columns(prompt) ? text_columns(report)
                                                               : text_columns(prompt);
    const int lines = text_lines(report, 0, [](const char *, int) {}) +
                      text_lines(prompt, 0, [](const char *, int) {});
    // Twice the font's size where the text and a margin of one character
    // on each side fit, else once, with lines longer than the room wrapped.
    const int scale = (columns + 2) * GLYPH_W * 2 <= room_w && (lines + 2) * GLYPH_H * 2 <= room_h
                          ? 2
                          : 1;
    const int fit = room_w / (GLYPH_W * scale) - 2;
    if (fit > 0 && columns > fit)
        columns = fit;
    const int rows = text_lines(report, columns, [](const char *, int) {}) +
                     text_lines(prompt, columns, [](const char *, int) {});
    const int width = (columns + 2) * GLYPH_W * scale, height = (rows + 2) * GLYPH_H * scale;
    UINT32 *pixels = (UINT32 *)guarded_calloc((size_t)width * (size_t)height, 4);
    if (!pixels)
        return;
    int row = 1;
    auto draw = [&](const char *text, int length) {
        for (int c = 0; c < length; c++) {
            const UINT8 *glyph = ui_font_data + 8 * (UINT8)text[c];
            for (int gy = 0; gy < GLYPH_H * scale; gy++)
                for (int gx = 0; gx < GLYPH_W * scale; gx++)
                    if (glyph[gy / scale] & (0x80 >> (gx / scale)))
                        pixels[(size_t)((row * GLYPH_H * scale + gy) * width +
                                        (c + 1) * GLYPH_W * scale + gx)] = 0xffffff;
        }
        row++;
    };
    text_lines(report, columns, draw);
    text_lines(prompt, columns, draw);
    ws.text_pixels = pixels;
    ws.text_width = width;
    ws.text_height = height;
    // A framed window takes the text's size, centred in the work area; in
    // full screen the text is centred on the screen.
    WindowRect r = area;
    if (ws.windowed) {
        r = {0, 0, width + ws.frame_x, height + ws.frame_y};
        centre_in(&r, area);
    }
    move_to(r);
    window_draw_video(nullptr, 1);
}

void osd_show_prompt(const char *report, const char *prompt)
{
    // On a terminal the prompt is read and answered there.
    if (!report && !prompt)
        window_show_text(nullptr, nullptr);
    else if (!plat_stdin_is_terminal())
        window_show_text(report, prompt);
}

void message_pump()
{
    ws.last_pump = osd_cycles();
    // A request to end from the system (a signal, or the back end's quit)
    // ends the run as the exit key does: settings and scores are saved.
    if (plat_quit_requested())
        throttle_state()->exit_flag = 1;
    if (!plat_display())
        return;
    int events = plat_display()->pump();
    if (events & PLAT_EVENT_QUIT)
        throttle_state()->exit_flag = 1;
    if (events & PLAT_EVENT_CLOSED) {
        shut_window();
        throttle_state()->exit_flag = 1;
    }
    if ((events & PLAT_EVENT_MAXIMIZE) && ws.exists && ws.windowed && ws.vis_width > 1) {
        // The window manager's maximize button: whole scales, or back. The
        // sizes reported with it are the window manager's, not the user's.
        window_toggle_maximize();
        window_draw_video(nullptr, 1);
    } else if ((events & PLAT_EVENT_EXPOSE) && ws.exists) {
        if (ws.windowed && ws.vis_width > 1)
            window_user_sized(window_now(), ctrl_held());
        window_draw_video(nullptr, 1);
    }
}

void message_pump_if_due()
{
    if (osd_cycles() - ws.last_pump >= osd_cycles_per_second() / 8)
        message_pump();
}

void keyboard_leds_set(int bits) { plat_display()->leds_set(bits & 7); }
int keyboard_leds_get() { return plat_display()->leds_get() & 7; }

void window_update_cursor()
{
    if (ws.exists)
        plat_display()->show_cursor(ws.windowed && !mouse_in_use());
}

// ---- Geometry ------------------------------------------------------------------

void window_display_aspect(int width, int height, UINT32 attributes)
{
    if (stretching()) {
        int a = (int)(attributes >> 24 & 0xff), b = (int)(attributes >> 16 & 0xff);
        if (a && b)
            ws.aspect = ws.swap ? (double)b / a : (double)a / b;
        else if (ws.attr7)
            ws.aspect = ws.swap ? 3.0 / 2.0 : 2.0 / 3.0;
        else
            ws.aspect = ws.swap ? 3.0 / 4.0 : 4.0 / 3.0;
    } else {
        ws.aspect = (double)width / height * pixel_aspect_factor();
    }
}

void window_set_visible_area(int min_x, int max_x, int min_y, int max_y)
{
    ws.vis_x = min_x;
    ws.vis_y = min_y;
    ws.vis_width = max_x - min_x + 1;
    ws.vis_height = max_y - min_y + 1;
    if (!stretching())
        ws.aspect = (double)ws.vis_width / ws.vis_height * pixel_aspect_factor();
    window_place();
    if (ws.shown)
        return;
    if (ws.windowed) {
        frame_query();
        WindowRect area, r = ws.rect;
        window_work_area(&area);
        centre_in(&r, area);
        ws.restore = r;
        if (video_options.maximize)
            window_toggle_maximize();
        else
            move_to(r);
    } else if (!video_options.ddraw) {
        // Without the surface output, full screen is a borderless window
        // covering the screen.
        ws.windowed = 1;
        window_toggle_fullscreen();
        ws.saved = {0, 0, 0, 0};
    }
    window_draw_video(nullptr, 1);
    window_update_cursor();
    input_devices_pause(0);
    ws.shown = 1;
}

void window_place()
{
    WindowRect target;
    if (ws.windowed) {
        target = ws.rect;
        window_constrain_aspect(&target, 8);
    } else {
        screen_query();
        target = {0, 0, ws.screen_width, ws.screen_height};
    }
    // The back end is told also when only the full-screen state changed.
    if (memcmp(&target, &ws.rect, sizeof target) || place_left(target) != target.left ||
        ws.placed_full != !ws.windowed)
        move_to(target);
    window_update_cursor();
}

void window_constrain_aspect(WindowRect *r, int edge)
{
    const double a = ws.aspect * (stretching() ? ws.pixel_correction : 1.0);
    const int fx = ws.frame_x, fy = ws.frame_y;

    // Minimum client size: the visible area plus 2 at the aspect.
    int mw1 = ws.vis_width + 2, mh1 = (int)((ws.vis_width + 2) / a);
    int mw2 = (int)((ws.vis_height + 2) * a), mh2 = ws.vis_height + 2;
    // Both candidates are kept: a truncated one may be a pixel short.
    int min_cw = mw1 >= mw2 ? mw1 : mw2, min_ch = mh1 >= mh2 ? mh1 : mh2;
    if (r->right < r->left + min_cw + fx)
        r->right = r->left + min_cw + fx;
    if (r->bottom < r->top + min_ch + fy)
        r->bottom = r->top + min_ch + fy;

    WindowRect bound;
    window_work_area(&bound);
    if (r->left < bound.left) r->left = bound.left;
    if (r->top < bound.top) r->top = bound.top;
    if (r->right > bound.right) r->right = bound.right;
    if (r->bottom > bound.bottom) r->bottom = bound.bottom;
    if (!video_options.keepaspect)
        return;

    const int max_cw = rect_width(bound) - fx, max_ch = rect_height(bound) - fy;
    const int cw = rect_width(*r) - fx, ch = rect_height(*r) - fy;

    int cha = ch, cwa = (int)(ch * a);
    if (cwa < min_cw) { cwa = min_cw; cha = (int)(cwa / a); }
    if (cwa > max_cw) { cwa = max_cw; cha = (int)(cwa / a); }
    int cwb = cw, chb = (int)(cw / a);
    if (chb < min_ch) { chb = min_ch; cwb = (int)(chb * a); }
    if (chb > max_ch) { chb = max_ch; cwb = (int)(chb * a); }

    bool use_b;
    switch (edge) {
    case 1: case 2: use_b = true; break;
    case 3: case 6: use_b = false; break;
    default: use_b = (long)cwb * chb > (long)cwa * cha; break;
    }
    const int w = (use_b ? cwb : cwa) + fx, h = (use_b ? chb : cha) + fy;
    const bool keep_right = edge == 1 || edge == 3 || edge == 4 || edge == 7;
    const bool keep_bottom = edge == 1 || edge == 3 || edge == 4 || edge == 5;
    if (keep_right)
        r->left = r->right - w;
    else
        r->right = r->left + w;
    if (keep_bottom)
        r->top = r->bottom - h;
    else
        r->bottom = r->top + h;
}

int window_sizing_edge(const WindowRect &before, const WindowRect &after)
{
    // Across: 0 unchanged, 1 the left edge moved, 2 the right one; down: 0,
    // 1 the top, 2 the bottom.
    int across = 0, down = 0;
    if (rect_width(after) != rect_width(before))
        across = after.left != before.left && after.right == before.right ? 1 : 2;
    if (rect_height(after) != rect_height(before))
        down = after.top != before.top && after.bottom == before.bottom ? 1 : 2;
    static const int edges[3][3] = {{8, 3, 6}, {1, 4, 7}, {2, 5, 8}};
    return edges[across][down];
}

void window_user_sized(const WindowRect &now, int ctrl)
{
    if (rect_width(now) == rect_width(ws.rect) && rect_height(now) == rect_height(ws.rect)) {
        ws.rect = now;   // moved, or nothing changed
        return;
    }
    // A window the user sized is no longer maximized: the next maximize
    // maximizes it again instead of restoring.
    ws.maximized = 0;
    if (video_options.keepaspect && !ctrl) {
        WindowRect r = now;
        window_constrain_aspect(&r, window_sizing_edge(ws.rect, now));
        move_to(r);
    } else {
        // Taken as it is, but never below the visible area plus 2 (the
        // window's minimum tracking size).
        WindowRect r = now;
        if (rect_width(r) < ws.vis_width + 2 + ws.frame_x)
            r.right = r.left + ws.vis_width + 2 + ws.frame_x;
        if (rect_height(r) < ws.vis_height + 2 + ws.frame_y)
            r.bottom = r.top + ws.vis_height + 2 + ws.frame_y;
        if (memcmp(&r, &now, sizeof r))
            move_to(r);
        else
            ws.rect = now;
    }
}

void window_scale_for_area(const WindowRect *rect, int *x_scale, int *y_scale)
{
    int vw = ws.vis_width > 0 ? ws.vis_width : 1, vh = ws.vis_height > 0 ? ws.vis_height : 1;
    int max_xs = rect_width(*rect) / vw, max_ys = rect_height(*rect) / vh;
    const EffectRow &e = effect_table[video_options.effect_row >= 0 &&
                                              video_options.effect_row < EFFECT_COUNT
                                          ? video_options.effect_row
                                          : 0];
    if (max_xs > 3) max_xs = 3;
    if (max_ys > 4) max_ys = 4;
    if (max_xs > e.max_x) max_xs = e.max_x;
    if (max_ys > e.max_y) max_ys = e.max_y;
    if (max_xs < 1) max_xs = 1;
    if (max_ys < 1) max_ys = 1;
    // The scales keep the picture's shape: x scale / y scale is the pixel
    // aspect (2 for wide pixels, 1/2 for tall ones) within 2%, the largest
    // such pair within the caps. Where none is (wide pixels in a narrow
    // area), the pair nearest that shape, the larger first.
    const double want = pixel_aspect_factor();
    int best_xs = 1, best_ys = 1;
    double best_off = 0.0;
    bool best_keeps = false, first = true;
    for (int ys = 1; ys <= max_ys; ys++) {
        if (ws.pixel_aspect == PIXEL_TALL && ys > 1 && (ys & 1))
            continue;
        for (int xs = 1; xs <= max_xs; xs++) {
            if (ws.pixel_aspect == PIXEL_WIDE && xs > 1 && (xs & 1))
                continue;
            const double off = std::fabs((double)xs / ys / want - 1.0);
            const bool keeps = off <= 0.02;
            bool better;
            if (first || keeps != best_keeps)
                better = first || keeps;
            else if (keeps || off == best_off)
                better = xs * ys > best_xs * best_ys;
            else
                better = off < best_off;
            if (better) {
                best_xs = xs;
                best_ys = ys;
                best_off = off;
                best_keeps = keeps;
                first = false;
            }
        }
    }
    *x_scale = best_xs;
    *y_scale = best_ys;
}

void window_toggle_maximize()
{
    WindowRect area;
    window_work_area(&area);
    WindowRect r = ws.rect;
    // A maximized window shrunk to whole scales is still smaller than the
    // work area: the maximized flag tells that it is to be restored.
    if (!ws.maximized && rect_width(r) < rect_width(area) && rect_height(r) < rect_height(area)) {
        ws.restore = r;
        r = area;
        window_constrain_aspect(&r, 8);
        if (!stretching()) {
            WindowRect client = {0, 0, rect_width(r) - ws.frame_x - 2,
                                 rect_height(r) - ws.frame_y - 2};
            int xs, ys;
            window_scale_for_area(&client, &xs, &ys);
            r.right = r.left + ws.frame_x + ws.vis_width * xs + 2;
            r.bottom = r.top + ws.frame_y + ws.vis_height * ys + 2;
        }
        centre_in(&r, area);
        ws.maximized = 1;
    } else {
        r = ws.restore;
        ws.maximized = 0;
    }
    move_to(r);
}

void window_toggle_fullscreen()
{
    if (video_options.ddraw)
        ddraw_shutdown();
    ws.windowed ^= 1;
    if (!ws.windowed) {
        ws.saved = ws.rect;
        ws.frame_x = ws.frame_y = ws.border = ws.frame_top = 0;
    } else {
        // Back to a framed window: the frame is there again.
        apply_rect();
        frame_query();
        if (rect_width(ws.saved) == 0) {
            ws.rect = {ws.rect.left, ws.rect.top, ws.rect.left + ws.vis_width + 2 + ws.frame_x,
                       ws.rect.top + ws.vis_height + 2 + ws.frame_y};
            apply_rect();
            ws.maximized = 0;
            window_toggle_maximize();
        } else {
            move_to(ws.saved);
        }
    }
    window_place();
    if (video_options.ddraw) {
        ddraw_init(0, 0, 0, 0, -1);
        window_place();
    }
}
