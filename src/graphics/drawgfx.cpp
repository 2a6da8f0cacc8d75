// The element drawing entry points: check and normalise the request, adapt
// the alpha modes when blending is off, drop elements that draw nothing,
// move the request into bitmap coordinates and call the depth body.
#include "graphics/drawcore.h"
#include "base/message.h"
#include "base/profiler.h"
#include "graphics/drawgfx_int.h"
#include "graphics/orient.h"
#include "cpuexec.h"
#include "zyla.h"

// Turns a request to draw one element into a call of the body for the destination's depth. The
// public forms differ only in the priority bitmap and mask they pass to drawgfx_core, which does
// the checking and may replace the mode with a cheaper one before it orients the position and
// clip. The bodies are reached through a table of function pointers, and the drawing state defined
// here is shared with the zoomed loops.
UINT8 pen_drawmode_table[256];
INT32 priority_mark_value = 31;
UINT32 shadow_nomark;
UINT8 pen_mode_is_raw[16];
Bitmap *priority_bitmap;

const GfxDepthBodies gfx_depth_bodies_default = {
    .drawgfx = {drawgfx_depth8, drawgfx_depth16, drawgfx_depth32},
    .copybitmap = {copybitmap_depth8, copybitmap_depth16, copybitmap_depth32},
    .copyrozbitmap = {copyrozbitmap_depth8, copyrozbitmap_depth16, copyrozbitmap_depth32},
};
// A writable copy of the defaults. Calls go through this one, so an entry can be exchanged while
// the default table stays intact.
GfxDepthBodies gfx_depth_bodies = gfx_depth_bodies_default;

void drawgfx_core(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                  int flipy, int sx, int sy, const ClipRect *clip, PenMode mode, INT32 arg,
                  Bitmap *pri_bitmap, UINT32 pri_mask)
{
    if (!gfx) {
        message_show("drawgfx() gfx == 0");
        return;
    }
    // In the raw modes color is a base value and not a colour code, so they need no colour table
    // and color is not reduced below.
    int raw = pen_mode_raw(mode);
    if (!gfx->colortable && !raw) {
        message_show("drawgfx() gfx->colortable == 0");
        return;
    }
    // An empty set has no element to reduce the code to.
    if (gfx->total_elements == 0 || (!raw && gfx->total_color_codes == 0)) {
        message_show("drawgfx() empty gfx not supported");
        return;
    }
    // Out-of-range codes wrap: code 260 in a set of 256 draws element 4.
    code %= gfx->total_elements;
    if (!raw)
        color %= gfx->total_color_codes;

    // With blending off, the one-pen alpha mode imitates translucency over time: odd frames skip
    // both the transparent and the translucent pen, even frames draw the translucent pen solid.
    // The low byte of arg is the transparent pen and the next one the translucent pen, so 0x0f00
    // becomes the mask 0x8001 on odd frames and pen 0 on even ones.
    if (!alpha_active && (mode == PEN_MODE_ALPHA_ONE || mode == PEN_MODE_ALPHA)) {
        if (mode == PEN_MODE_ALPHA_ONE && (cpu_frame_number() & 1)) {
            mode = PEN_MODE_PEN_MASK;
            arg = (INT32)(1u << ((arg & 0xff) & 31) | 1u << ((arg >> 8) & 31));
        } else {
            mode = PEN_MODE_PEN;
            arg &= 0xff;
        }
    }

    // m holds the pens that are not drawn, pen_usage the pens the element contains. No used pen
    // outside m means nothing to draw; no used pen inside m means no transparency test is needed.
    // With usage 0x0006 and transparent pen 0, m is 1 and the mode becomes opaque.
    if (gfx->pen_usage && (mode == PEN_MODE_PEN || mode == PEN_MODE_PEN_MASK)) {
        UINT32 m = mode == PEN_MODE_PEN ? 1u << (arg & 31) : (UINT32)arg;
        UINT32 used = gfx->pen_usage[code];
        if ((used & ~m) == 0)
            return;
        if ((used & m) == 0)
            mode = PEN_MODE_OPAQUE;
    }

    // The bodies read packed sets only in the opaque, one-pen and colour
    // modes, and the colour mode needs the machine's colour table.
    if ((gfx->flags & GFXSET_PACKED) &&
        (mode == PEN_MODE_PEN_MASK || mode == PEN_MODE_PEN_MASK_RAW || mode == PEN_MODE_PEN_TABLE ||
         mode == PEN_MODE_PEN_TABLE_RAW || mode == PEN_MODE_OR_RAW)) {
        message_show("drawgfx pen mode not supported for packed gfx");
        return;
    }
    if (mode == PEN_MODE_COLOR && !Machine->game_colortable) {
        message_show("drawgfx pen mode not supported without colortable");
        return;
    }

    // Declared at this level because clip may point to it after gfx_orient and must stay valid
    // through the call of the body.
    ClipRect local{};
    clip = gfx_orient(dest, gfx->width, gfx->height, true, &sx, &sy, &flipx, &flipy, clip, &local);
    gfx_depth_bodies.drawgfx[gfx_depth_class(dest->depth)](dest, gfx, code, color, flipx, flipy,
                                                           sx, sy, clip, mode, arg, pri_bitmap,
                                                           pri_mask);
}

void drawgfx(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx, int flipy,
             int sx, int sy, const ClipRect *clip, PenMode mode, INT32 transparency)
{
    profiler_mark(PROFILER_DRAWGFX);
    drawgfx_core(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, transparency, nullptr, 0);
    profiler_mark(PROFILER_END);
}

void pdrawgfx(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx, int flipy,
              int sx, int sy, const ClipRect *clip, PenMode mode, INT32 transparency,
              UINT32 priority_mask)
{
    profiler_mark(PROFILER_DRAWGFX);
    // Bit 31 makes priority value 31 blocking, the value the loops in drawzoom.cpp leave where an
    // element has been.
    drawgfx_core(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, transparency,
                 priority_bitmap, priority_mask | 0x80000000u);
    profiler_mark(PROFILER_END);
}

void pdrawgfx_overdraw(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                       int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                       INT32 transparency, UINT32 priority_mask)
{
    profiler_mark(PROFILER_DRAWGFX);
    // The mask passes unchanged, so bit 31 is the caller's choice.
    drawgfx_core(dest, gfx, code, color, flipx, flipy, sx, sy, clip, mode, transparency,
                 priority_bitmap, priority_mask);
    profiler_mark(PROFILER_END);
}
