// A small running machine for the graphics tests, and a recording stand-in
// for the depth bodies.
#pragma once

#include <string.h>

#include <vector>

#include "common.h"
#include "driver.h"
#include "graphics/drawcore.h"
#include "graphics/generic.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "graphics/palram.h"
#include "graphics/pixel.h"
#include "base/guardalloc.h"
#include "host/window.h"
#include "state.h"
#include "ui/usrintrf.h"
#include "video.h"
#include "zyla.h"
#include "support/zyla_test.h"

// One call that reached a depth body.
struct BodyCall {
    // Copy calls have no element, so code and color stay 0 for them. COPYROZ records no flips or
    // position either.
    enum Kind { DRAWGFX, COPYBITMAP, COPYROZ } kind;
    int depth_class;
    UINT32 code, color;
    int flipx, flipy, sx, sy;
    bool has_clip;
    // Copied by value, because the caller's rectangle may be gone when the test looks at it.
    // Without a clip it is zeroed, so check has_clip first.
    ClipRect clip;
    PenMode mode;
    // For COPYROZ this holds the pen, and mask below holds the priority.
    INT32 arg;
    Bitmap *pri;
    UINT32 mask;
};

// The static inside an inline function gives one list shared by the test files that include this
// header. It outlives a single test, so reset_graphics_modules empties it.
inline std::vector<BodyCall> &body_calls()
{
    static std::vector<BodyCall> calls;
    return calls;
}

// D is the slot in the depth table, 0 to 2. Recording it tells a test which depth's body the
// dispatcher picked; no pixel is drawn.
template <int D>
void record_drawgfx(Bitmap *, const GfxSet *, UINT32 code, UINT32 color, int fx, int fy, int sx,
                    int sy, const ClipRect *clip, PenMode mode, INT32 arg, Bitmap *pri, UINT32 mask)
{
    body_calls().push_back({BodyCall::DRAWGFX, D, code, color, fx, fy, sx, sy, clip != nullptr,
                            clip ? *clip : ClipRect{}, mode, arg, pri, mask});
}

template <int D>
void record_copybitmap(Bitmap *, const Bitmap *, int fx, int fy, int sx, int sy,
                       const ClipRect *clip, PenMode mode, INT32 arg)
{
    body_calls().push_back({BodyCall::COPYBITMAP, D, 0, 0, fx, fy, sx, sy, clip != nullptr,
                            clip ? *clip : ClipRect{}, mode, arg, nullptr, 0});
}

// The unnamed parameters, the start position, the steps and the int before the clip, are dropped.
// A test can't check them through the recorded call.
template <int D>
void record_copyroz(Bitmap *, const Bitmap *, UINT32, UINT32, INT32, INT32, INT32, INT32, int,
                    const ClipRect *clip, PenMode mode, INT32 pen, UINT32 priority)
{
    body_calls().push_back({BodyCall::COPYROZ, D, 0, 0, 0, 0, 0, 0, clip != nullptr,
                            clip ? *clip : ClipRect{}, mode, pen, nullptr, priority});
}

// Runs in both SetUp and TearDown. Putting the default depth bodies back also undoes
// record_bodies, so a recording test can't leave its recorders installed for the next one.
inline void reset_graphics_modules()
{
    palette_reset();
    generic_video_reset();
    palram_reset();
    video_reset();
    ui_reset();
    gfx_depth_bodies = gfx_depth_bodies_default;
    body_calls().clear();
    memset(pen_drawmode_table, 0, sizeof pen_drawmode_table);
    shadow_nomark = 0;
    priority_bitmap = nullptr;
    alpha_active = 0;
}

class GfxTest : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved_machine = nullptr;
    MachineDescription desc{};
    GameRecord game{};
    // Owned by the fixture and freed in TearDown. A test must not delete an entry that is still
    // listed here.
    std::vector<Bitmap *> bitmaps;
    std::vector<GfxSet *> sets;

    void SetUp() override
    {
        ZylaTest::SetUp();
        saved_machine = Machine;
        Machine = &machine;
        game.name = "gfxtest";
        machine.gamedrv = &game;
        machine.drv = &desc;
        machine.color_depth = 16;
        desc.refresh_rate_hz = 60;
        desc.screen_w = 64;
        desc.screen_h = 32;
        // The bounds are inclusive: 0 to 63 and 0 to 31 cover the 64 x 32 screen.
        desc.visible_rect = {0, 63, 0, 31};
        reset_graphics_modules();
        window_create();            // the display needs its window
    }

    void TearDown() override
    {
        for (Bitmap *b : bitmaps)
            bitmap_delete(b);
        for (GfxSet *s : sets)
            gfx_element_free(s);
        reset_graphics_modules();
        state_save_clear_registry();
        common_reset();
        window_reset();
        // Restored last, so the frees and resets above still run with the fixture's machine
        // current. The pointer must not outlive the fixture, which holds that machine.
        Machine = saved_machine;
    }

    void record_bodies()
    {
        gfx_depth_bodies = {{record_drawgfx<0>, record_drawgfx<1>, record_drawgfx<2>},
                            {record_copybitmap<0>, record_copybitmap<1>, record_copybitmap<2>},
                            {record_copyroz<0>, record_copyroz<1>, record_copyroz<2>}};
    }

    Bitmap *bitmap(int w, int h, int depth)
    {
        Bitmap *b = osd_alloc_bitmap(w, h, -depth, 0);
        bitmaps.push_back(b);
        return b;
    }

    void orient(int o)
    {
        machine.orientation = o;
        // A bitmap's pixel functions are installed for an orientation, so bitmaps made earlier
        // need them installed again after the change.
        for (Bitmap *b : bitmaps)
            bitmap_install_pixel_functions(b);
    }

    // A decoded set of w x h elements whose pixels the caller fills.
    GfxSet *plain_set(int w, int h, UINT32 total, int planes, UINT32 *colortable, UINT32 codes)
    {
        GfxSet *s = (GfxSet *)guarded_calloc(1, sizeof(GfxSet));
        s->width = w;
        s->height = h;
        s->total_elements = total;
        s->color_granularity = 1 << planes;
        s->colortable = colortable;
        s->total_color_codes = codes;
        s->pixels = (UINT8 *)guarded_calloc((size_t)(w * h) * total, 1);
        s->line_modulo = w;
        // Pixel (x, y) of element n is at n * w * h + y * w + x. With 8 x 8 elements, pixel (3, 1)
        // of element 2 is at 128 + 8 + 3 = 139.
        s->element_modulo = w * h;
        // Five planes make 32 pens, one for each bit of the mask. Deeper sets keep a null
        // pen_usage. The masks start at 0, so a test that relies on them fills them along with the
        // pixels.
        if (planes <= 5)
            s->pen_usage = (UINT32 *)guarded_calloc(total, 4);
        sets.push_back(s);
        return s;
    }
};
