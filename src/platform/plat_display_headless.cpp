// Headless display: a window that exists only in memory. Every present keeps
// a packed copy of the picture for tests to read; unless a test watches it,
// the picture is seen by no one and the host skips drawing frames into it.
// The output's operations
// work on memory surfaces over a scripted list of display modes and record
// what they were asked.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "platform/plat_display.h"
#include "base/guardalloc.h"
#include "base/reset.h"

namespace {

// Acts out a window and a screen in memory, so that output code can run and be checked without a
// display. Tests set up the script part of hd.screen; the output operations answer from it and
// note in the same record what they were asked. Those that can be made to fail ask scripted before
// they change that record. A primary surface has to exist before a blit surface can be made, and
// locking or stretching needs a primary that still fits the window. The plain window calls work
// mainly on hd.frame, where a present leaves its packed copy.
struct Surface {
    UINT8 *pixels;
    int pitch;
};

// The back end's state. A reset closes the output and starts the screen
// anew; the window (frame, its pixel copy, the posted events) is kept until
// headless_close.
struct HeadlessDisplayState {
    PlatHeadlessFrame frame;
    UINT8 *frame_pixels;
    // Bytes allocated at frame_pixels. It grows with the largest picture and falls back to 0 at a
    // close, so smaller pictures reuse the block.
    size_t frame_capacity;
    int pending_events;
    int watched;
    PlatHeadlessScreen screen;
    // Indexed by PLAT_SURFACE_PRIMARY and PLAT_SURFACE_BLIT.
    Surface surfaces[2];
};
HeadlessDisplayState hd;

// A scripted failure of `op`, or PLAT_OK.
UINT32 scripted(int op)
{
    // Each call uses up one failure: a count of 2 fails two calls and lets the third through. A
    // count without a code gives PLAT_ERR_FAILED, because a code of 0 would read as success.
    if (hd.screen.fail_count[op] > 0) {
        hd.screen.fail_count[op]--;
        return hd.screen.fail_code[op] ? hd.screen.fail_code[op] : PLAT_ERR_FAILED;
    }
    return PLAT_OK;
}

void screen_start()
{
    // Wipes script and record together. The loop below appends through mode_count and relies on it
    // being 0 here.
    memset(&hd.screen, 0, sizeof hd.screen);
    static const int sizes[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
    for (const auto &s : sizes)
        for (int bpp : {16, 32})
            hd.screen.modes[hd.screen.mode_count++] = {s[0], s[1], bpp, 60};
    hd.screen.desktop = {1024, 768, 32, 60};
    hd.screen.current = hd.screen.desktop;
    hd.screen.caps = PLAT_CAP_STRETCH;
}

// Runs screen_start during static initialisation; without it the mode list would be empty until
// the first reset.
struct ScreenInit {
    ScreenInit() { screen_start(); }
} screen_init;

void surface_free(int s)
{
    guarded_free(hd.surfaces[s].pixels);
    // The emptied entry is what makes a later lock of this surface report PLAT_ERR_LOST.
    hd.surfaces[s] = {};
}

// Depth 16 means 5-6-5 here, unlike the 5-5-5 pictures that present takes; other depths get eight
// bits a channel.
PlatPixelFormat format_for(int bpp)
{
    if (bpp == 16)
        return {16, 0xf800, 0x07e0, 0x001f};
    return {bpp, 0xff0000, 0x00ff00, 0x0000ff};
}

UINT32 surface_alloc(int s, int width, int height, int bpp)
{
    // The old pixels go first, so a failed allocation leaves the slot empty.
    surface_free(s);
    // Rows a whole number of 16-byte units long; the first starts 4 bytes
    // past a 16-byte boundary, as a real surface may.
    int pitch = (width * ((bpp + 7) / 8) + 15) & ~15;
    // The 32 spare bytes cover the shift made by surface_start, which is at most 15 + 4 = 19. As
    // an example of the pitch, a width of 101 at 16 bits needs 202 bytes and gets 208.
    UINT8 *p = (UINT8 *)guarded_calloc((size_t)pitch * (size_t)height + 32, 1);
    if (!p)
        return PLAT_ERR_NOMEM;
    hd.surfaces[s] = {p, pitch};
    return PLAT_OK;
}

// Works out the first row from the raw block on every call; the entry keeps the raw address
// because that is the one to free. A block 8 bytes past a 16-byte boundary moves up by 8 and then
// 4, so the row starts 12 bytes in. The outer remainder keeps an aligned block from moving by a
// whole 16.
UINT8 *surface_start(int s)
{
    UINT8 *p = hd.surfaces[s].pixels;
    uintptr_t a = (uintptr_t)p;
    return p + ((16 - a % 16) % 16) + 4;
}

int headless_open(const char *, int width, int height)
{
    // The counts of presents and places start anew, while the LEDs and any posted events carry
    // over.
    hd.frame.open = 1;
    hd.frame.presents = 0;
    hd.frame.places = 0;
    hd.frame.full = 0;
    hd.frame.client_x = hd.frame.client_y = 0;
    hd.frame.client_width = width;
    hd.frame.client_height = height;
    return 0;
}

void headless_close()
{
    hd.frame.open = 0;
    guarded_free(hd.frame_pixels);
    hd.frame_pixels = nullptr;
    hd.frame_capacity = 0;
    // This pointer names the block just freed, so it has to be cleared along with frame_pixels.
    hd.frame.pixels = nullptr;
}

void headless_place(int x, int y, int width, int height, int full)
{
    hd.frame.places++;
    hd.frame.full = full;
    hd.frame.client_x = full ? 0 : x;
    hd.frame.client_y = full ? 0 : y;
    // Full screen takes the size of the current mode and ignores the one passed in, so a mode
    // switch counts only if it comes before this call.
    hd.frame.client_width = full ? hd.screen.current.width : width;
    hd.frame.client_height = full ? hd.screen.current.height : height;
}

void headless_client_position(int *x, int *y)
{
    *x = hd.frame.client_x;
    *y = hd.frame.client_y;
}

void headless_client_size(int *width, int *height)
{
    *width = hd.frame.client_width;
    *height = hd.frame.client_height;
}

void headless_screen_size(int *width, int *height)
{
    *width = hd.screen.current.width;
    *height = hd.screen.current.height;
}

void headless_work_area(PlatRect *area)
{
    // A scripted area without width counts as not set and gives the whole screen of the current
    // mode.
    if (hd.screen.work_area.right > hd.screen.work_area.left)
        *area = hd.screen.work_area;
    else
        *area = {0, 0, hd.screen.current.width, hd.screen.current.height};
}

void headless_frame_sizes(int *left, int *top, int *right, int *bottom)
{
    *left = hd.screen.frame_left;
    *top = hd.screen.frame_top;
    *right = hd.screen.frame_right;
    *bottom = hd.screen.frame_bottom;
}

void headless_present(const void *pixels, int pitch, int width, int height, int depth, int x,
                      int y, int)
{
    // Rows are packed without padding: 100 pixels of depth 16 take 200 bytes, whatever the
    // caller's pitch.
    size_t row = (size_t)width * (size_t)(depth / 8);
    size_t need = row * (size_t)height;
    if (need > hd.frame_capacity) {
        UINT8 *grown = (UINT8 *)guarded_realloc(hd.frame_pixels, need);
        // Leaves before a field of hd.frame changes, so a picture that found no memory is not
        // counted as a present.
        if (!grown)
            return;
        hd.frame_pixels = grown;
        hd.frame_capacity = need;
    }
    // The pitch is multiplied as a signed number, so a negative one walks upwards from the given
    // row.
    for (int r = 0; r < height; r++)
        memcpy(hd.frame_pixels + row * (size_t)r, (const UINT8 *)pixels + (ptrdiff_t)pitch * r,
               row);
    hd.frame.pixels = hd.frame_pixels;
    hd.frame.width = width;
    hd.frame.height = height;
    hd.frame.depth = depth;
    hd.frame.x = x;
    hd.frame.y = y;
    hd.frame.presents++;
}

int headless_seen() { return hd.watched; }

int headless_pump()
{
    // Taking the bits clears them: events posted between two pumps are merged and reported once.
    int events = hd.pending_events;
    hd.pending_events = 0;
    return events;
}

int headless_leds_get() { return hd.frame.leds; }
void headless_leds_set(int bits) { hd.frame.leds = bits & 7; }
void headless_show_cursor(int) {}

// ---- Output ----------------------------------------------------------------

UINT32 headless_output_open(int full, int *caps)
{
    if (UINT32 e = scripted(PLAT_OP_OPEN))
        return e;
    hd.screen.output_open = 1;
    hd.screen.output_full = full;
    *caps = hd.screen.caps;
    return PLAT_OK;
}

void headless_output_close()
{
    // The pixels lie outside hd.screen, so wiping that record would not free them. The display
    // mode is left alone; headless_mode_restore puts that back.
    surface_free(PLAT_SURFACE_PRIMARY);
    surface_free(PLAT_SURFACE_BLIT);
    hd.screen.primary = hd.screen.blit = 0;
    hd.screen.output_open = 0;
}

UINT32 headless_mode_list(PlatMode *modes, int max, int *count)
{
    *count = 0;
    // The count is already 0 at this point, so a scripted failure still reports no modes.
    if (UINT32 e = scripted(PLAT_OP_MODE_LIST))
        return e;
    for (int i = 0; i < hd.screen.mode_count && i < max; i++)
        modes[(*count)++] = hd.screen.modes[i];
    return PLAT_OK;
}

UINT32 headless_mode_current(PlatMode *mode)
{
    if (UINT32 e = scripted(PLAT_OP_MODE_CURRENT))
        return e;
    *mode = hd.screen.current;
    return PLAT_OK;
}

UINT32 headless_mode_set(const PlatMode *mode)
{
    if (UINT32 e = scripted(PLAT_OP_MODE_SET))
        return e;
    for (int i = 0; i < hd.screen.mode_count; i++) {
        const PlatMode &m = hd.screen.modes[i];
        // A refresh of 0 matches the first mode of that size and depth, and the rate is then taken
        // from the list: with the starting modes, 800x600x16 at 0 becomes 60 Hz.
        if (m.width == mode->width && m.height == mode->height && m.bpp == mode->bpp &&
            (!mode->refresh || m.refresh == mode->refresh)) {
            hd.screen.current = *mode;
            if (!hd.screen.current.refresh)
                hd.screen.current.refresh = m.refresh;
            hd.screen.mode_sets++;
            return PLAT_OK;
        }
    }
    return PLAT_ERR_BADMODE;
}

void headless_mode_restore()
{
    hd.screen.current = hd.screen.desktop;
    hd.screen.mode_restores++;
}

UINT32 headless_primary_create(int back_buffers, PlatPixelFormat *format, int *width,
                               int *height)
{
    if (UINT32 e = scripted(PLAT_OP_PRIMARY))
        return e;
    // Full screen follows the display mode and a window follows its client area. Sizes below 1 are
    // raised to 1, so there is always a pixel to allocate.
    int w = hd.screen.output_full ? hd.screen.current.width : hd.frame.client_width;
    int h = hd.screen.output_full ? hd.screen.current.height : hd.frame.client_height;
    if (w < 1) w = 1;
    if (h < 1) h = 1;
    if (UINT32 e = surface_alloc(PLAT_SURFACE_PRIMARY, w, h, hd.screen.current.bpp))
        return e;
    hd.screen.primary = 1;
    hd.screen.primaries_created++;
    hd.screen.back_buffers = back_buffers;
    hd.screen.primary_width = *width = w;
    hd.screen.primary_height = *height = h;
    // Kept in the record because the blit surface takes its depth and masks from here, even if the
    // mode changes later.
    hd.screen.primary_format = *format = format_for(hd.screen.current.bpp);
    return PLAT_OK;
}

UINT32 headless_blit_surface_create(int width, int height, int video, PlatPixelFormat *format)
{
    if (UINT32 e = scripted(video ? PLAT_OP_BLIT_VIDEO : PLAT_OP_BLIT_SYSTEM))
        return e;
    // Without a primary there is no pixel format for the blit surface to take over.
    if (!hd.screen.primary)
        return PLAT_ERR_FAILED;
    if (UINT32 e = surface_alloc(PLAT_SURFACE_BLIT, width, height, hd.screen.primary_format.bpp))
        return e;
    hd.screen.blit = 1;
    hd.screen.blits_created++;
    hd.screen.blit_width = width;
    hd.screen.blit_height = height;
    hd.screen.blit_video = video;
    *format = hd.screen.primary_format;
    return PLAT_OK;
}

void headless_surface_release(int s)
{
    // Releasing the primary leaves the blit surface allocated, but lock and stretch refuse it
    // until there is a primary again.
    surface_free(s);
    if (s == PLAT_SURFACE_PRIMARY)
        hd.screen.primary = 0;
    else
        hd.screen.blit = 0;
}

// In a window the primary follows the client area: a window resized since
// the primary was made has lost it.
bool primary_stale()
{
    // In full screen only a missing primary is stale; sizes are not compared. In a window, going
    // from 640x480 to 800x600 makes it stale until it is created again or the old size returns.
    return !hd.screen.primary ||
           (!hd.screen.output_full && (hd.screen.primary_width != hd.frame.client_width ||
                                    hd.screen.primary_height != hd.frame.client_height));
}

UINT32 headless_surface_lock(int s, int, UINT8 **pixels, int *pitch)
{
    if (UINT32 e = scripted(PLAT_OP_LOCK))
        return e;
    // A stale primary makes the blit surface count as lost too, even though its own pixels are
    // still there.
    if (!hd.surfaces[s].pixels || primary_stale())
        return PLAT_ERR_LOST;
    hd.screen.locks++;
    *pixels = surface_start(s);
    *pitch = hd.surfaces[s].pitch;
    return PLAT_OK;
}

void headless_surface_unlock(int) {}

UINT32 headless_stretch(const PlatRect *src, const PlatRect *dst)
{
    if (UINT32 e = scripted(PLAT_OP_STRETCH))
        return e;
    if (primary_stale() || !hd.screen.blit)
        return PLAT_ERR_LOST;
    // Only the latest pair of rectangles is kept, and no pixels are copied between the surfaces.
    hd.screen.stretch_src = *src;
    hd.screen.stretch_dst = *dst;
    hd.screen.stretches++;
    return PLAT_OK;
}

UINT32 headless_fill(int s, const PlatRect *rect)
{
    if (UINT32 e = scripted(PLAT_OP_FILL))
        return e;
    // Fills beyond the table's 64 entries still succeed but go unrecorded, so fill_count stops
    // there. The surface's pixels are not touched.
    if (hd.screen.fill_count < PLAT_HEADLESS_FILLS) {
        hd.screen.fills[hd.screen.fill_count] = *rect;
        hd.screen.fill_surface[hd.screen.fill_count] = s;
        hd.screen.fill_count++;
    }
    return PLAT_OK;
}

UINT32 headless_flip(int chain)
{
    if (UINT32 e = scripted(PLAT_OP_FLIP))
        return e;
    if (chain)
        hd.screen.flips++;
    else
        hd.screen.shows++;
    return PLAT_OK;
}

UINT32 headless_clip_visible(const PlatRect *dst, PlatRect *visible)
{
    if (UINT32 e = scripted(PLAT_OP_CLIP))
        return e;
    *visible = *dst;
    const PlatRect &c = hd.screen.covered;
    // A cover reaching over the left or right part of dst cuts it there.
    if (c.right > c.left && c.bottom > c.top && c.left < dst->right && c.right > dst->left &&
        c.top < dst->bottom && c.bottom > dst->top) {
        // With dst from 0 to 100, a cover from 0 to 30 leaves 30 to 100, and one from 40 to 60
        // leaves 0 to 40: the strip to its right is dropped, as the answer is one rectangle. A
        // cover over the full width leaves an empty one. Top and bottom stay as in dst.
        if (c.left <= dst->left)
            visible->left = c.right < dst->right ? c.right : dst->right;
        else
            visible->right = c.left;
    }
    return PLAT_OK;
}

UINT32 headless_gamma_set(const UINT16 *ramp)
{
    if (UINT32 e = scripted(PLAT_OP_GAMMA))
        return e;
    // Copies all 768 entries, three colours of 256, so the caller's ramp must be that long.
    memcpy(hd.screen.ramp, ramp, sizeof hd.screen.ramp);
    hd.screen.gamma_sets++;
    return PLAT_OK;
}

UINT32 headless_vblank_status(int *in_vblank)
{
    *in_vblank = 0;
    return PLAT_OK;
}

UINT32 headless_vblank_wait()
{
    // Returns at once; the count is the only trace of the wait.
    hd.screen.vblank_waits++;
    return PLAT_OK;
}

}  // namespace

const PlatDisplayBackend plat_display_headless = {
    .name = "headless",
    .open = headless_open,
    .close = headless_close,
    .place = headless_place,
    .client_size = headless_client_size,
    .client_position = headless_client_position,
    .screen_size = headless_screen_size,
    .work_area = headless_work_area,
    .frame_sizes = headless_frame_sizes,
    .present = headless_present,
    .seen = headless_seen,
    .pump = headless_pump,
    .leds_get = headless_leds_get,
    .leds_set = headless_leds_set,
    .show_cursor = headless_show_cursor,
    .output_open = headless_output_open,
    .output_close = headless_output_close,
    .mode_list = headless_mode_list,
    .mode_current = headless_mode_current,
    .mode_set = headless_mode_set,
    .mode_restore = headless_mode_restore,
    .primary_create = headless_primary_create,
    .blit_surface_create = headless_blit_surface_create,
    .surface_release = headless_surface_release,
    .surface_lock = headless_surface_lock,
    .surface_unlock = headless_surface_unlock,
    .stretch = headless_stretch,
    .fill = headless_fill,
    .flip = headless_flip,
    .clip_visible = headless_clip_visible,
    .gamma_set = headless_gamma_set,
    .vblank_status = headless_vblank_status,
    .vblank_wait = headless_vblank_wait,
};

const PlatHeadlessFrame *plat_display_headless_frame() { return &hd.frame; }
void plat_display_headless_post(int events) { hd.pending_events |= events; }
void plat_display_headless_watch(int on) { hd.watched = on; }

// Hands out the live record: tests write their script through this pointer, and a reset changes
// what it shows.
PlatHeadlessScreen *plat_display_headless_screen() { return &hd.screen; }

void plat_display_headless_reset()
{
    headless_output_close();
    screen_start();
    hd.watched = 0;
}
MODULE_RESET(plat_display_headless_reset);

const UINT8 *plat_display_headless_pixels(int s, int *pitch)
{
    *pitch = hd.surfaces[s].pitch;
    // Unlike a lock, this neither checks for a stale primary nor uses up a scripted failure, so
    // pixels can still be read after a resize. A released surface gives NULL and a pitch of 0.
    return hd.surfaces[s].pixels ? surface_start(s) : nullptr;
}
