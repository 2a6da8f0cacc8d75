// Video open and close, partial updates and the per-frame screen update.
#include "video.h"

#include <stdio.h>
#include <algorithm>
#include <string.h>

#include "common.h"
#include "core_hooks.h"
#include "driver.h"
#include "graphics/artwork.h"
#include "graphics/generic.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "base/profiler.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "romload.h"
#include "state.h"
#include "zyla.h"

// The bitmap the UI and the display are handed (see core_hooks.h).
Bitmap *frame_bitmap;

namespace {

// The module's state, back to its start by video_reset.
struct VideoState {
    UINT32 led_status_bits;
    // The first line not yet drawn in this frame; smaller line numbers are done. It goes back to 0
    // after the frame is handed over.
    int next_update_line;
    int partial_update_count;
    int full_redraw_pending;
};
VideoState vd;

// Whether every bit that decoding the layout reads lies inside the
// region's bits after the row's start.
bool set_fits_region(const GfxPlaneLayout &l, UINT64 bits)
{
    if (l.total == 0)
        return true;
    // Widened to 64 bits before multiplying, so a large set cannot overflow and seem to fit.
    UINT64 last = (UINT64)(l.total - 1) * l.element_increment;
    if (l.plane_offset[0] == GFXLAYOUT_RAW) {
        // Raw pixels: the first element's offset plus every element.
        return (UINT64)l.x_offset[0] + last + l.element_increment <= bits;
    }
    // A pixel's bit is its element's start plus one offset of each kind, so the three largest give
    // the last bit read. For 256 elements of 64 bits with largest offsets 0, 7 and 56, that is
    // 16320 + 63 = 16383, which just fits 2048 bytes.
    UINT32 plane = 0, x = 0, y = 0;
    for (int p = 0; p < l.planes && p < 8; p++)
        plane = std::max(plane, l.plane_offset[p]);
    for (int i = 0; i < l.width && i < 64; i++)
        x = std::max(x, l.x_offset[i]);
    for (int i = 0; i < l.height && i < 64; i++)
        y = std::max(y, l.y_offset[i]);
    return last + plane + x + y < bits;
}

// Decodes every row of the decode list into Machine's graphics slots.
int decode_sets()
{
    const GfxDecodeEntry *list = Machine->drv->gfx_sets;
    if (!list)
        return 0;
    for (int i = 0; i < MAX_GFX_DECODE_ROWS && list[i].region != -1; i++) {
        const GfxDecodeEntry &row = list[i];
        const UINT8 *base = region_data(row.region);
        UINT32 length = region_length(row.region);
        if (!row.layout)
            return 1;
        GfxPlaneLayout layout;
        gfx_layout_resolve(row.layout, length * 8, &layout);
        // The minimum keeps the subtraction from wrapping when a row starts beyond the region's
        // end. It then leaves 0 bits, and a set with elements fails the check.
        if (!base || !set_fits_region(layout, (UINT64)(length - std::min(row.start, length)) * 8)) {
            errorlog_printf("gfx set %d reads beyond its memory region\n", i);
            return 1;
        }
        GfxSet *set = gfx_element_decode(base + row.start, &layout);
        if (!set)
            return 1;
        // Stored at once, so that vh_close can free the sets already decoded if a later row fails.
        Machine->gfx[i] = set;
        if (Machine->remapped_colortable)
            set->colortable = Machine->remapped_colortable + row.first_color;
        set->total_color_codes = row.color_codes;
    }
    return 0;
}

// The bitmap size of a vector game: the screen scaled to the vector option
// size, each side a multiple of 4.
void vector_size(int *width, int *height)
{
    int vw = core_options.vector_width ? core_options.vector_width : 640;
    int vh = core_options.vector_height ? core_options.vector_height : 480;
    // With swapped axes the bitmap's height runs along the screen's width, so each option is
    // compared with the other side.
    bool swap = (Machine->orientation & ORIENT_SWAP_XY) != 0;
    double sx = (double)vw / (swap ? *height : *width);
    double sy = (double)vh / (swap ? *width : *height);
    // The smaller ratio makes both sides fit and keeps the proportions. At the default 640 by 480,
    // a 303 by 240 screen scales by 2 to 606 by 480, and clearing the low two bits gives 604 by
    // 480.
    double scale = sx < sy ? sx : sy;
    *width = ((int)(*width * scale)) & ~3;
    *height = ((int)(*height * scale)) & ~3;
}

// The three pointers are views of one block in 8, 16 and 32 bits. Size 0 leaves them untouched,
// and a failed allocation leaves them null for the caller to notice. The block is zeroed and
// registered with the saved state.
void buffer_spriteram(size_t size, UINT8 **buffer, UINT16 **view16, UINT32 **view32, const char *name)
{
    if (!size)
        return;
    *buffer = (UINT8 *)tracked_malloc(size);
    *view16 = (UINT16 *)*buffer;
    *view32 = (UINT32 *)*buffer;
    if (*buffer) {
        memset(*buffer, 0, size);
        state_save_add_u8("generic_video", 0, name, *buffer, (unsigned)size);
    }
}

// Returns 0 on success, 1 when vh_open still has to clean up, and -1 when the cleanup was already
// done here.
int open_steps()
{
    const MachineDescription *drv = Machine->drv;
    if (palette_create())
        return 1;
    if (decode_sets()) {
        vh_close();
        error_printed = 1;
        printf("Out of memory decoding gfx\n");
        return -1;
    }

    int bw = drv->screen_w, bh = drv->screen_h;
    // The rectangle is inclusive, hence the 1: columns 0 to 255 are 256 pixels.
    int dw = drv->visible_rect.max_x - drv->visible_rect.min_x + 1;
    int dh = drv->visible_rect.max_y - drv->visible_rect.min_y + 1;
    if (drv->video_flags & VIDEO_IS_VECTOR) {
        vector_size(&bw, &bh);
        dw = bw;
        dh = bh;
    }
    // Only the display's size is swapped. The screen bitmap below keeps the game's own
    // orientation.
    if (Machine->orientation & ORIENT_SWAP_XY) {
        int t = dw;
        dw = dh;
        dh = t;
    }
    UINT32 flags = drv->video_flags;
    if (Machine->color_depth != 15 && Machine->color_depth != 32)
        flags &= ~(UINT32)VIDEO_RGB_DIRECT;
    if (osd_display_start(dw, dh, Machine->color_depth, (int)drv->refresh_rate_hz, flags,
                          Machine->orientation))
        return 1;

    Machine->scrbitmap = bitmap_new_depth(bw, bh, Machine->color_depth);
    if (!Machine->scrbitmap)
        return 1;

    // The debug bitmap is created in the UI orientation. The push needs its pop on the failure
    // path too, or the nesting depth would stay off by one.
    core_services.ui_orientation_push(nullptr);
    if (debug_enabled) {
        Machine->debug_bitmap = bitmap_new_depth(core_options.debug_width, core_options.debug_height,
                                                 Machine->color_depth);
        if (!Machine->debug_bitmap) {
            core_services.ui_orientation_pop(nullptr);
            return 1;
        }
    }
    core_services.ui_orientation_pop(nullptr);

    visible_area_set(drv->visible_rect.min_x, drv->visible_rect.max_x, drv->visible_rect.min_y,
                     drv->visible_rect.max_y);

    if (drv->video_flags & VIDEO_SPRITERAM_BUFFERED) {
        if (spriteram_size) {
            buffer_spriteram(spriteram_size, &buffered_spriteram, &buffered_spriteram16,
                             &buffered_spriteram32, "buffered_spriteram");
            if (!buffered_spriteram)
                return 1;
            buffer_spriteram(spriteram_2_size, &buffered_spriteram_2, &buffered_spriteram16_2,
                             &buffered_spriteram32_2, "buffered_spriteram_2");
            // The second buffer is optional, so a null pointer is a failure only when a size was
            // given.
            if (spriteram_2_size && !buffered_spriteram_2)
                return 1;
        } else {
            errorlog_printf("vh_open():  Video buffers spriteram but spriteram_size is 0\n");
        }
    }

    Machine->uifont = core_services.ui_font_create();
    if (!Machine->uifont)
        return 1;
    if (palette_build_pens())
        return 1;
    shadow_nomark = 0;
    vd.led_status_bits = 0;
    return 0;
}

}  // namespace

int vh_open()
{
    // Nulls the pointers before the first step that can fail, so that vh_close after an early
    // failure frees only what this opening made.
    for (GfxSet *&set : Machine->gfx)
        set = nullptr;
    Machine->uifont = nullptr;
    Machine->debugger_font = nullptr;
    int result = open_steps();
    if (result == 0)
        return 0;
    if (result > 0)
        vh_close();
    return 1;
}

// Also runs after a partly completed opening. Pointers are nulled as they are released, so closing
// again does not release them twice.
void vh_close()
{
    for (GfxSet *&set : Machine->gfx) {
        gfx_element_free(set);
        set = nullptr;
    }
    gfx_element_free(Machine->uifont);
    Machine->uifont = nullptr;
    gfx_element_free(Machine->debugger_font);
    Machine->debugger_font = nullptr;
    osd_display_shutdown();
    bitmap_delete(Machine->scrbitmap);
    Machine->scrbitmap = nullptr;
    bitmap_delete(Machine->debug_bitmap);
    Machine->debug_bitmap = nullptr;
    palette_destroy();
}

void vh_partial_update(int scanline)
{
    if (core_services.osd_frame_will_skip() || scanline < vd.next_update_line)
        return;
    Bitmap *screen = Machine->scrbitmap;
    // Clears only at the start of a frame, because filling the bitmap later would wipe the strips
    // already drawn.
    if (vd.full_redraw_pending && vd.next_update_line == 0) {
        bitmap_fill_rect(screen, palette_ui_black_pen(), nullptr);
        osd_dirty_rect(Machine->uixmin, Machine->uiymin, Machine->uixmin + Machine->uiwidth - 1,
                       Machine->uiymin + Machine->uiheight - 1);
        vd.full_redraw_pending = 0;
    }
    ClipRect clip = Machine->visible_area;
    if (clip.min_y < vd.next_update_line)
        clip.min_y = vd.next_update_line;
    if (clip.max_y > scanline)
        clip.max_y = scanline;
    // A scanline above the visible area gives an empty strip: the driver is not called, but the
    // next line still advances below.
    if (clip.min_y <= clip.max_y && Machine->drv->update_screen) {
        profiler_mark(PROFILER_VIDEO);
        Machine->drv->update_screen(screen, &clip);
        profiler_mark(PROFILER_END);
        vd.partial_update_count++;
    }
    vd.next_update_line = scanline + 1;
}

void vh_partial_lines_reset()
{
    vd.next_update_line = 0;
    vd.partial_update_count = 0;
}

void vh_request_full_redraw() { vd.full_redraw_pending = 1; }
int vh_full_redraw_pending() { return vd.full_redraw_pending; }

void vh_draw_frame()
{
    vh_partial_update(Machine->visible_area.max_y);
    if (Bitmap *artwork = artwork_bitmap())
        artwork_compose_frame(artwork, Machine->scrbitmap);
}

void vh_show_frame() { osd_frame_handoff(frame_bitmap, Machine->debug_bitmap, vd.led_status_bits); }

int machine_update_screen()
{
    const CoreServices &s = core_services;
    s.sound_chips_update();
    if (!s.osd_frame_will_skip())
        s.vh_draw_frame();
    // A quit returns before the handoff, so this frame is not shown and the driver's end-of-frame
    // hook does not run.
    if (s.ui_frame_update(frame_bitmap))
        return 1;
    s.vh_show_frame();
    if (Machine->drv->end_of_frame)
        Machine->drv->end_of_frame();
    return 0;
}

void set_led_status(int led, int on)
{
    // The unsigned conversion keeps the shift within 0 to 31 for negative numbers too: -1 selects
    // bit 31, and 33 shares bit 1 with lamp 1.
    UINT32 bit = 1u << ((UINT32)led % 32);
    vd.led_status_bits = on ? vd.led_status_bits | bit : vd.led_status_bits & ~bit;
}

int vh_next_update_line() { return vd.next_update_line; }
int vh_partial_update_count() { return vd.partial_update_count; }
UINT32 vh_led_status_bits() { return vd.led_status_bits; }

void video_reset() { vd = {}; }
MODULE_RESET(video_reset);
