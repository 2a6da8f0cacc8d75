// Display colours, pens and the dirty grid; window geometry rules; the
// headless display showing a frame.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "graphics/gfx.h"
#include "host/blit.h"
#include "host/ddraw.h"
#include "host/display.h"
#include "host/hostopts.h"
#include "host/throttle.h"
#include "host/window.h"
#include "platform/plat_display.h"
#include "support/zyla_test.h"
#include "ui/uidraw.h"
#include "zyla.h"

namespace {

void display_test_reset() { plat_display_use(&plat_display_headless); }
ZYLA_TEST_RESET_HOOK(display_test_reset);

class Display : public ZylaTest {
protected:
    RunningMachine machine = {};
    MachineDescription drv = {};
    GfxSet font = {};
    UINT32 font_colors[4] = {};

    void SetUp() override
    {
        ZylaTest::SetUp();
        drv.refresh_rate_hz = 60.0f;
        machine.drv = &drv;
        font.colortable = font_colors;
        machine.uifont = &font;
        saved = Machine;
        Machine = &machine;
        video_options.dirty = 1;
        video_options.window = 1;
        video_options.maximize = 0;
        video_options.keepaspect = 1;
        video_options.hwstretch = 0;
        video_options.ddraw = 0;
        video_options.frameskip = 0;
        ASSERT_EQ(window_create(), 0);
    }
    void TearDown() override
    {
        osd_display_shutdown();
        Machine = saved;
        ZylaTest::TearDown();
    }
    RunningMachine *saved = nullptr;
    const DisplayState &ds = *display_state();

    // A 32 x 16 display of pens 0 (black) and 1 (red), wholly visible, and
    // a bitmap for it; NULL when something failed.
    Bitmap *start_32x16_black_red()
    {
        static const UINT8 rgb[] = {0, 0, 0, 255, 0, 0};
        if (osd_display_start(32, 16, 16, 60, 0x002, 0) != 0 ||
            osd_display_setup_palette(2, rgb, nullptr, nullptr, nullptr) != 0)
            return nullptr;
        osd_display_set_visible(0, 31, 0, 15);
        return osd_alloc_bitmap(32, 16, -16, 0);
    }
};

TEST_F(Display, FifteenBitGameGetsEveryColourAndTheMasks)
{
    ASSERT_EQ(osd_display_start(320, 224, 15, 60, 0x202, 0), 0);
    EXPECT_EQ(ds.depth, 16);
    UINT32 pens[3] = {};
    ASSERT_EQ(osd_display_setup_palette(3, nullptr, pens, nullptr, nullptr), 0);
    EXPECT_EQ(ds.color_count, 32768);
    EXPECT_EQ(pens[0], 0x7c00u);
    EXPECT_EQ(pens[1], 0x03e0u);
    EXPECT_EQ(pens[2], 0x001fu);
    EXPECT_EQ(ds.palette[3 * 0x7fff], 255);
    EXPECT_EQ(ds.palette[3 * (1 << 10) ], 8 | 0);
    EXPECT_EQ(font_colors[1], 0x7fffu);
}

TEST_F(Display, IndexedGameGetsBlackAndWhiteAfterItsColours)
{
    ASSERT_EQ(osd_display_start(320, 224, 16, 60, 0x002, 0), 0);
    std::vector<UINT8> rgb(3 * 1024, 7);
    UINT32 debug_pens[16] = {};
    ASSERT_EQ(osd_display_setup_palette(1024, rgb.data(), nullptr, nullptr, debug_pens), 0);
    EXPECT_EQ(ds.color_count, 1026);
    EXPECT_EQ(ds.palette[3 * 1025], 255);
    EXPECT_EQ(ds.palette[3 * 1024], 0);
    EXPECT_EQ(ds.palette[3 * 10], 7);
    const UINT32 want[4] = {1024, 1025, 1025, 1024};
    EXPECT_EQ(0, memcmp(font_colors, want, sizeof want));
    EXPECT_EQ(debug_pens[15], 15u);
}

TEST_F(Display, ModifyPenMarksOnlyRealChangesAndLogsBadPens)
{
    ASSERT_EQ(osd_display_start(320, 224, 16, 60, 0x002, 0), 0);
    std::vector<UINT8> rgb(3 * 16, 0);
    ASSERT_EQ(osd_display_setup_palette(16, rgb.data(), nullptr, nullptr, nullptr), 0);
    display_update_lookups(nullptr);   // no 16-bit frame: flags stay
    memset(ds.pen_dirty, 0, (size_t)ds.color_count);
    const_cast<DisplayState &>(ds).palette_dirty = 0;
    osd_modify_pen(3, 0, 0, 0);
    EXPECT_EQ(ds.pen_dirty[3], 0);
    EXPECT_EQ(ds.palette_dirty, 0);
    osd_modify_pen(3, 1, 2, 3);
    EXPECT_EQ(ds.pen_dirty[3], 1);
    EXPECT_EQ(ds.palette_dirty, 1);
    osd_modify_pen(18, 1, 2, 3);   // pen == count: logged, nothing written
    EXPECT_EQ(ds.palette[3 * 17], 255);
}

TEST_F(Display, GammaTableAndPauseDimKeepUiWhite)
{
    ASSERT_EQ(osd_display_start(320, 224, 16, 60, 0x002, 0), 0);
    std::vector<UINT8> rgb = {255, 255, 255, 128, 64, 32};
    ASSERT_EQ(osd_display_setup_palette(2, rgb.data(), nullptr, nullptr, nullptr), 0);
    Bitmap *bm = osd_alloc_bitmap(16, 16, -16, 0);
    ASSERT_NE(bm, nullptr);
    display_update_lookups(bm);
    for (int i = 0; i < 256; i++)
        ASSERT_EQ(ds.gamma_table[i], i);
    EXPECT_EQ(ds.lookup16[0], 0x7fff7fffu);
    EXPECT_EQ(ds.lookup32[1], 128u << 16 | 64u << 8 | 32u);
    osd_display_pause_state(1);
    display_update_lookups(bm);
    EXPECT_EQ(ds.gamma_table[255], 166);
    EXPECT_EQ(ds.lookup32[0], 166u << 16 | 166u << 8 | 166u);
    EXPECT_EQ(ds.lookup32[3], 0xffffffu & (255u << 16 | 255u << 8 | 255u));  // UI white
    osd_display_pause_state(0);
    osd_brightness_set(50);
    EXPECT_EQ(osd_brightness_get(), 50);
    display_update_lookups(bm);
    EXPECT_EQ(ds.gamma_table[255], 128);
    osd_gamma_set(2.0f);
    osd_brightness_set(100);
    display_update_lookups(bm);
    EXPECT_EQ(ds.gamma_table[64], (int)(std::pow(64 / 255.0, 0.5) * 255 + 0.5));
    bitmap_delete(bm);
}

TEST_F(Display, DirtyRectMarksTheCellsItCovers)
{
    ASSERT_EQ(osd_display_start(320, 224, 16, 60, 0x002, 0), 0);
    osd_display_set_visible(0, 319, 0, 223);
    auto marked = [&] {
        int n = 0;
        for (UINT8 c : ds.dirty_grid)
            n += c;
        return n;
    };
    display_dirty_clear();
    osd_dirty_rect(0, 0, 0, 0);
    EXPECT_EQ(marked(), 1);
    display_dirty_clear();
    osd_dirty_rect(8, 0, 15, 0);
    EXPECT_EQ(marked(), 2);
    EXPECT_EQ(ds.dirty_grid[0] + ds.dirty_grid[1], 2);
    display_dirty_clear();
    osd_dirty_rect(-40, -40, -1, 100);   // wholly left
    osd_dirty_rect(0, -40, 100, -1);     // wholly above
    osd_dirty_rect(320, 0, 400, 10);     // wholly right
    EXPECT_EQ(marked(), 0);
    osd_dirty_rect(-100, -100, 5000, 5000);   // clamped to the visible area
    EXPECT_TRUE(ds.dirty_grid[13 * 256 + 19]);
    display_dirty_clear();
    video_options.dirty = 0;
    osd_dirty_rect(0, 0, 10, 10);
    EXPECT_EQ(marked(), 0);
}

TEST_F(Display, HugeVisibleAreaStaysInsideTheGrid)
{
    ASSERT_EQ(osd_display_start(4096, 1200, 16, 60, 0x002, 0), 0);
    display_state();
    osd_display_set_visible(0, 4095, 0, 1199);
    osd_dirty_rect(0, 0, 4095, 1199);
    EXPECT_TRUE(ds.dirty_grid[74 * 256 + 255]);
}

TEST_F(Display, DirtyOffWithoutDriverSupport)
{
    ASSERT_EQ(osd_display_start(320, 224, 16, 60, 0x000, 0), 0);
    EXPECT_EQ(video_options.dirty, 0);
}

TEST_F(Display, FrameIsShownCentredThroughTheHeadlessWindow)
{
    Bitmap *bm = start_32x16_black_red();
    ASSERT_NE(bm, nullptr);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++)
            ((UINT16 *)bm->line[y])[x] = (UINT16)(x & 1);
    plat_display_headless.place(0, 0, 100, 60, 0);
    display_update_lookups(bm);
    window_draw_video(bm, 1);
    const PlatHeadlessFrame *f = plat_display_headless_frame();
    EXPECT_EQ(f->width, 96);    // x scale 3
    EXPECT_EQ(f->height, 48);   // y scale 3
    EXPECT_EQ(f->x, 2);
    EXPECT_EQ(f->y, 6);
    UINT16 px[4];
    memcpy(px, f->pixels, sizeof px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[3], 0x7c00);   // pen 1, red, from the 4th pixel on
    bitmap_delete(bm);
}

// Frames nobody watches are not drawn; the first watched frame after them
// is drawn whole, though the dirty grid marks nothing.
TEST_F(Display, UnwatchedFramesAreSkippedAndTheNextWatchedOneIsDrawnWhole)
{
    Bitmap *bm = start_32x16_black_red();
    ASSERT_NE(bm, nullptr);
    plat_display_headless.place(0, 0, 32, 16, 0);
    display_update_lookups(bm);
    const PlatHeadlessFrame *f = plat_display_headless_frame();
    plat_display_headless_watch(1);
    window_draw_frame(bm);   // all pen 0
    const int presents = f->presents;
    display_dirty_clear();

    plat_display_headless_watch(0);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 32; x++)
            ((UINT16 *)bm->line[y])[x] = 1;
    osd_dirty_rect(0, 0, 31, 15);
    window_draw_frame(bm);
    EXPECT_EQ(f->presents, presents);
    display_dirty_clear();

    plat_display_headless_watch(1);
    window_draw_frame(bm);
    ASSERT_EQ(f->presents, presents + 1);
    ASSERT_EQ(f->width, 32);
    ASSERT_EQ(f->height, 16);
    const UINT16 *px = (const UINT16 *)f->pixels;
    int red = 0;
    for (int i = 0; i < 32 * 16; i++)
        red += px[i] == 0x7c00;
    EXPECT_EQ(red, 32 * 16);
    bitmap_delete(bm);
}

// ---- Window geometry ---------------------------------------------------------

class Geometry : public ZylaTest {
protected:
    WindowState &ws = *window_state();
    void SetUp() override
    {
        ZylaTest::SetUp();
        ws.windowed = 1;
        ws.screen_width = 1024;
        ws.screen_height = 768;
        ws.vis_width = 320;
        ws.vis_height = 240;
        ws.aspect = 4.0 / 3.0;
        video_options.keepaspect = 1;
        video_options.hwstretch = 0;
        video_options.ddraw = 0;
        video_options.effect_row = 0;
        plat_display_use(&plat_display_headless);
    }
};

TEST_F(Geometry, RightEdgeFollowsTheAspect)
{
    WindowRect r = {0, 0, 640, 100};
    window_constrain_aspect(&r, 2);
    EXPECT_EQ(r.right - r.left, 640);
    EXPECT_EQ(r.bottom - r.top, 480);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
}

TEST_F(Geometry, CornerTakesTheLargerAreaAndKeepsTheOppositeCorner)
{
    WindowRect r = {100, 100, 740, 700};   // 640 x 600: height-driven gives 800 x 600
    window_constrain_aspect(&r, 4);         // top-left: bottom-right stays
    EXPECT_EQ(r.right, 740);
    EXPECT_EQ(r.bottom, 700);
    EXPECT_EQ(r.right - r.left, 800);
    EXPECT_EQ(r.bottom - r.top, 600);
}

TEST_F(Geometry, NeverBelowTheVisibleAreaPlusTwo)
{
    WindowRect r = {0, 0, 10, 10};
    window_constrain_aspect(&r, 8);
    EXPECT_GE(r.right - r.left, 322);
    EXPECT_GE(r.bottom - r.top, 242);
    video_options.keepaspect = 0;
    r = {0, 0, 500, 10};
    window_constrain_aspect(&r, 8);
    EXPECT_EQ(r.right - r.left, 500);
    EXPECT_EQ(r.bottom - r.top, 242);   // the visible height + 2
}

// Whole scales keep the picture's shape: the largest pair within the caps
// (3 across, 4 down) whose ratio is the pixels' shape within 2%; tall
// pixels take an even y scale, wide ones an even x scale.
TEST_F(Geometry, ScalesForAnArea)
{
    struct Case { int w, h, pixel, xs, ys; } cases[] = {
        {500, 300, 0, 1, 1}, {1024, 768, 0, 3, 3}, {2000, 2000, 0, 3, 3}, {10, 10, 0, 1, 1},
        {1024, 768, 0x20, 1, 2}, {2000, 2000, 0x20, 2, 4}, {1024, 768, 0x40, 2, 1},
        {2000, 2000, 0x40, 2, 1},
        // Wide pixels in an area one scale wide: nothing keeps the shape,
        // the nearest pair is taken.
        {400, 2000, 0x40, 1, 1},
    };
    for (const Case &c : cases) {
        ws.pixel_aspect = c.pixel;
        WindowRect r = {0, 0, c.w, c.h};
        int xs, ys;
        window_scale_for_area(&r, &xs, &ys);
        EXPECT_EQ(xs, c.xs) << c.w << "x" << c.h << " pixels " << c.pixel;
        EXPECT_EQ(ys, c.ys) << c.w << "x" << c.h << " pixels " << c.pixel;
    }
    ws.pixel_aspect = 0;
    video_options.effect_row = 4;   // rgb16: at most 2 x 2
    WindowRect r = {0, 0, 2000, 2000};
    int xs, ys;
    window_scale_for_area(&r, &xs, &ys);
    EXPECT_EQ(xs, 2);
    EXPECT_EQ(ys, 2);
}

// The Twin 16's 320 x 224 picture on common screens: the same scale across
// and down (it was 3 x 4 on 1920 x 1080 and 1280 x 1024, a squashed
// 960 x 896).
TEST_F(Geometry, ScalesOnScreensKeepThePicturesShape)
{
    ws.vis_width = 320;
    ws.vis_height = 224;
    ws.aspect = 320.0 / 224.0;
    struct Case { int w, h, scale; } cases[] = {
        {640, 480, 2},   {800, 600, 2},   {1024, 768, 3},  {1280, 720, 3},
        {1280, 1024, 3}, {1366, 768, 3},  {1600, 900, 3},  {1920, 1080, 3},
        {1920, 1200, 3}, {2560, 1440, 3}, {3840, 2160, 3}, {320, 224, 1}, {900, 500, 2},
        {959, 1080, 2},  {1920, 447, 1},
    };
    for (const Case &c : cases) {
        WindowRect r = {0, 0, c.w, c.h};
        int xs, ys;
        window_scale_for_area(&r, &xs, &ys);
        EXPECT_EQ(xs, c.scale) << c.w << "x" << c.h;
        EXPECT_EQ(ys, c.scale) << c.w << "x" << c.h;
        const double shown = 320.0 * xs / (224.0 * ys);
        EXPECT_NEAR(shown / ws.aspect, 1.0, 0.02) << c.w << "x" << c.h;
    }
}

// Maximized without hardware stretching on a 1920 x 1080 work area: 3 x 3
// (a client area of 962 x 674), not the 3 x 4 of 962 x 898.
TEST_F(Geometry, MaximizedWholeScalesKeepTheShape)
{
    plat_display_headless_reset();
    plat_display_headless_screen()->desktop = {1920, 1080, 32, 60};
    plat_display_headless_screen()->current = {1920, 1080, 32, 60};
    ws.screen_width = ws.screen_height = 0;
    ws.vis_width = 320;
    ws.vis_height = 224;
    ws.aspect = 320.0 / 224.0;
    ws.rect = {20, 20, 342, 246};
    window_toggle_maximize();
    EXPECT_EQ(ws.rect.right - ws.rect.left, 320 * 3 + 2);
    EXPECT_EQ(ws.rect.bottom - ws.rect.top, 224 * 3 + 2);
}

// A maximized window the user sized is maximized again by the next
// maximize (the window manager's button), not put back to the rectangle
// from before the first one.
TEST_F(Geometry, MaximizeAfterAUserResizeMaximizes)
{
    ws.screen_bpp = 4;   // below 8 bits nothing is aligned
    ws.exists = 1;
    ws.rect = {20, 20, 342, 262};
    window_toggle_maximize();
    ASSERT_EQ(ws.maximized, 1);
    const WindowRect maximized = ws.rect;
    window_user_sized({maximized.left, maximized.top, maximized.left + 500,
                       maximized.top + 380}, 1);
    EXPECT_EQ(ws.maximized, 0);
    const WindowRect sized = ws.rect;
    window_toggle_maximize();
    EXPECT_EQ(ws.maximized, 1);
    EXPECT_EQ(memcmp(&ws.rect, &maximized, sizeof maximized), 0)
        << ws.rect.left << "," << ws.rect.top << "-" << ws.rect.right << "," << ws.rect.bottom;
    // The next one gives back the size the user made.
    window_toggle_maximize();
    EXPECT_EQ(ws.maximized, 0);
    EXPECT_EQ(memcmp(&ws.rect, &sized, sizeof sized), 0);
    // A move alone keeps the window maximized.
    window_toggle_maximize();
    window_user_sized({ws.rect.left + 5, ws.rect.top, ws.rect.right + 5, ws.rect.bottom}, 0);
    EXPECT_EQ(ws.maximized, 1);
    ws.exists = 0;
}

TEST_F(Geometry, MaximizeUsesWholeScalesAndRestores)
{
    ws.rect = {20, 20, 342, 262};
    window_toggle_maximize();
    EXPECT_EQ(ws.rect.right - ws.rect.left, 320 * 3 + 2);
    EXPECT_EQ(ws.rect.bottom - ws.rect.top, 240 * 3 + 2);
    EXPECT_EQ(ws.rect.top, (768 - 722) / 2);
    window_toggle_maximize();
    EXPECT_EQ(ws.rect.right - ws.rect.left, 322);
    EXPECT_EQ(ws.rect.left, window_align_x(20));
}

TEST_F(Geometry, RequestedResolutionBoundsTheWorkArea)
{
    video_options.requested_width = 640;
    video_options.requested_height = 480;
    WindowRect area;
    window_work_area(&area);
    EXPECT_EQ(area.left, 192);
    EXPECT_EQ(area.right - area.left, 640);
    EXPECT_EQ(area.bottom - area.top, 480);
    video_options.requested_width = video_options.requested_height = 0;
}

TEST_F(Geometry, AlignmentPutsTheClientOnSixteenBytes)
{
    ws.screen_bpp = 32;
    ws.border = 0;
    EXPECT_EQ(window_align_x(20), 20);
    EXPECT_EQ(window_align_x(21), 24);
    ws.screen_bpp = 16;
    ws.border = 3;
    EXPECT_EQ((window_align_x(20) + 3) % 8, 0);
    EXPECT_GE(window_align_x(20), 20);
    ws.border = 0;
}

// The edge a resize dragged, told from the window before and after it: the
// side that moved while its opposite stayed.
TEST_F(Geometry, DraggedEdgeIsTheSideThatMoved)
{
    const WindowRect before = {100, 100, 400, 300};
    struct Case { WindowRect after; int edge; } cases[] = {
        {{50, 100, 400, 300}, 1},  {{100, 100, 450, 300}, 2}, {{100, 50, 400, 300}, 3},
        {{50, 50, 400, 300}, 4},   {{100, 50, 450, 300}, 5},  {{100, 100, 400, 350}, 6},
        {{50, 100, 400, 350}, 7},  {{100, 100, 450, 350}, 8}, {{0, 0, 400, 300}, 4},
        // Both sides moved (a move and a resize at once) or nothing changed.
        {{90, 100, 450, 300}, 2},  {{100, 100, 400, 300}, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(window_sizing_edge(before, c.after), c.edge)
            << c.after.left << "," << c.after.top << "-" << c.after.right << "," << c.after.bottom;
}

// A resize by the user keeps the aspect for the dragged edge, the opposite
// side fixed; with Ctrl held or keepaspect off the size is taken as it is.
TEST_F(Geometry, UserSizingKeepsTheAspectUnlessCtrlIsHeld)
{
    ws.screen_bpp = 4;   // below 8 bits nothing is aligned
    ws.exists = 1;
    // The left edge dragged to 640 wide: 480 rows, the bottom-right corner
    // stays.
    ws.rect = {400, 300, 722, 542};
    window_user_sized({82, 300, 722, 542}, 0);
    EXPECT_EQ(ws.rect.left, 82);
    EXPECT_EQ(ws.rect.right, 722);
    EXPECT_EQ(ws.rect.bottom, 542);
    EXPECT_EQ(ws.rect.top, 542 - 480);
    // The right edge: the top-left stays.
    ws.rect = {100, 100, 422, 342};
    window_user_sized({100, 100, 740, 342}, 0);
    EXPECT_EQ(ws.rect.left, 100);
    EXPECT_EQ(ws.rect.top, 100);
    EXPECT_EQ(ws.rect.right, 740);
    EXPECT_EQ(ws.rect.bottom, 580);
    // The top edge up by 50: 292 rows give 389 columns, the bottom-right
    // stays.
    ws.rect = {100, 100, 422, 342};
    window_user_sized({100, 50, 422, 342}, 0);
    EXPECT_EQ(ws.rect.bottom, 342);
    EXPECT_EQ(ws.rect.right, 422);
    EXPECT_EQ(ws.rect.bottom - ws.rect.top, 292);
    EXPECT_EQ(ws.rect.right - ws.rect.left, 389);

    const WindowRect free_size = {100, 100, 740, 400};
    ws.rect = {100, 100, 422, 342};
    window_user_sized(free_size, 1);
    EXPECT_EQ(memcmp(&ws.rect, &free_size, sizeof free_size), 0) << "Ctrl held";
    video_options.keepaspect = 0;
    ws.rect = {100, 100, 422, 342};
    window_user_sized(free_size, 0);
    EXPECT_EQ(memcmp(&ws.rect, &free_size, sizeof free_size), 0) << "keepaspect off";
    // Free sizing still keeps the visible area plus 2.
    window_user_sized({100, 100, 200, 150}, 1);
    EXPECT_EQ(ws.rect.right - ws.rect.left, 322);
    EXPECT_EQ(ws.rect.bottom - ws.rect.top, 242);
    ws.exists = 0;
}

// The 16-byte alignment moves a window right; one as wide as the work area
// stays inside it instead.
TEST_F(Geometry, AligningNeverPushesAWindowOutOfTheWorkArea)
{
    video_options.hwstretch = video_options.ddraw = 1;
    video_options.keepaspect = 0;
    ws.pixel_correction = 1.0;
    ws.screen_bpp = 32;
    ws.border = 1;
    ws.rect = {20, 20, 342, 262};
    window_toggle_maximize();
    EXPECT_EQ(ws.rect.left, 0);
    EXPECT_EQ(ws.rect.right, 1024);
    // A narrower one is aligned one step to the left when right would not fit.
    ws.maximized = 0;
    ws.rect = {20, 20, 342, 262};
    video_options.keepaspect = 1;
    WindowRect r = {5, 0, 1023, 700};
    window_user_sized(r, 1);
    window_place();
    EXPECT_LE(ws.rect.right, 1024);
    EXPECT_EQ((ws.rect.left + 1) % 4, 0);
    ws.border = 0;
}

// The window manager's maximize (its button) is the program's own: whole
// scales, and the next one restores the window.
TEST_F(Geometry, WindowManagersMaximizeTakesWholeScales)
{
    video_options.window = 1;
    ASSERT_EQ(window_create(), 0);
    ws.vis_width = 320;
    ws.vis_height = 240;
    ws.rect = {20, 20, 342, 262};
    plat_display_headless.place(20, 20, 322, 242, 0);
    plat_display_headless_post(PLAT_EVENT_MAXIMIZE | PLAT_EVENT_EXPOSE);
    message_pump();
    EXPECT_EQ(ws.maximized, 1);
    EXPECT_EQ(ws.rect.right - ws.rect.left, 320 * 3 + 2);
    EXPECT_EQ(ws.rect.bottom - ws.rect.top, 240 * 3 + 2);
    int cw = 0, ch = 0;
    plat_display_headless.client_size(&cw, &ch);
    EXPECT_EQ(cw, 962);
    plat_display_headless_post(PLAT_EVENT_MAXIMIZE);
    message_pump();
    EXPECT_EQ(ws.maximized, 0);
    EXPECT_EQ(ws.rect.right - ws.rect.left, 322);
    window_display_close();
}

// The ROM warnings before a game's picture, in a window without a terminal:
// the report's lines and the prompt in the UI font at twice its size, one
// character of margin, the window sized to the text and centred in the
// work area; taken away when the prompt has passed.
TEST_F(Display, PromptTextIsShownInTheWindow)
{
    const char report[] = "785_g14.d8   WRONG CRC\nWARNING: the game\n";
    const char prompt[] = "Press any key to continue\n";
    window_show_text(report, prompt);
    const PlatHeadlessFrame *f = plat_display_headless_frame();
    const int width = (25 + 2) * 12, height = (3 + 2) * 16;
    ASSERT_EQ(f->width, width);
    ASSERT_EQ(f->height, height);
    ASSERT_EQ(f->depth, 32);
    EXPECT_EQ(f->client_width, width);
    EXPECT_EQ(f->client_height, height);
    EXPECT_EQ(f->client_x, window_align_x((1024 - width) / 2));
    EXPECT_EQ(f->client_y, (768 - height) / 2);
    // Every cell against the font's glyph: white where its bit is set.
    const char *lines[] = {"785_g14.d8   WRONG CRC", "WARNING: the game",
                           "Press any key to continue"};
    int wrong = 0;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const int row = y / 16 - 1, col = x / 12 - 1;
            bool lit = false;
            if (row >= 0 && row < 3 && col >= 0 && col < (int)strlen(lines[row])) {
                const UINT8 bits = ui_font_data[8 * (UINT8)lines[row][col] + (y % 16) / 2];
                lit = (bits & (0x80 >> ((x % 12) / 2))) != 0;
            }
            UINT32 px;
            memcpy(&px, f->pixels + ((size_t)y * width + x) * 4, 4);
            wrong += px != (lit ? 0xffffffu : 0u);
        }
    EXPECT_EQ(wrong, 0);
    // An expose shows it again.
    const int presents = f->presents;
    plat_display_headless_post(PLAT_EVENT_EXPOSE);
    message_pump();
    EXPECT_EQ(f->presents, presents + 1);
    EXPECT_EQ(f->width, width);
    window_show_text(nullptr, nullptr);
    EXPECT_EQ(f->width, 0) << "the text stays after the prompt";
}

// Lines wider than the work area at twice the font's size take it once;
// wider still, they wrap.
TEST_F(Display, PromptTextFitsTheWorkArea)
{
    std::string wide(100, 'W'), wider(300, 'W');
    window_show_text(wide.c_str(), nullptr);
    const PlatHeadlessFrame *f = plat_display_headless_frame();
    EXPECT_EQ(f->width, 102 * 6);
    EXPECT_EQ(f->height, 3 * 8);
    window_show_text(wider.c_str(), nullptr);
    const int columns = 1024 / 6 - 2;
    EXPECT_EQ(f->width, (columns + 2) * 6);
    EXPECT_EQ(f->height, (2 + 2) * 8);
}

// The prompt shows in the window only when standard input is no terminal
// (a run started from a desktop); at a terminal it is read there.
TEST_F(Display, PromptGoesToTheWindowOnlyWithoutATerminal)
{
    const int saved = dup(0);
    ASSERT_GE(saved, 0);
    const int pty = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(pty, 0);
    ASSERT_EQ(grantpt(pty), 0);
    ASSERT_EQ(unlockpt(pty), 0);
    const int terminal = open(ptsname(pty), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    const int nothing = open("/dev/null", O_RDONLY);
    ASSERT_GE(nothing, 0);
    const PlatHeadlessFrame *f = plat_display_headless_frame();

    ASSERT_EQ(dup2(terminal, 0), 0);
    osd_show_prompt("WARNING\n", "Press any key to continue\n");
    EXPECT_EQ(f->presents, 0) << "shown beside a terminal";
    ASSERT_EQ(dup2(nothing, 0), 0);
    osd_show_prompt("WARNING\n", "Press any key to continue\n");
    EXPECT_EQ(f->presents, 1);
    EXPECT_EQ(f->width, 27 * 12);
    osd_show_prompt(nullptr, nullptr);
    EXPECT_EQ(f->width, 0);

    dup2(saved, 0);
    close(saved);
    close(nothing);
    close(terminal);
    close(pty);
}

TEST_F(Geometry, DisplayAspectRules)
{
    video_options.hwstretch = video_options.ddraw = 1;
    ws.swap = 0;
    ws.attr7 = 0;
    window_display_aspect(320, 224, 0);
    EXPECT_DOUBLE_EQ(ws.aspect, 4.0 / 3.0);
    ws.swap = 1;
    window_display_aspect(320, 224, 0);
    EXPECT_DOUBLE_EQ(ws.aspect, 3.0 / 4.0);
    window_display_aspect(320, 224, 16u << 24 | 9u << 16);
    EXPECT_DOUBLE_EQ(ws.aspect, 9.0 / 16.0);
    video_options.hwstretch = 0;
    ws.pixel_aspect = 0x40;
    window_display_aspect(320, 224, 0);
    EXPECT_DOUBLE_EQ(ws.aspect, 320.0 / 224 * 2);
    ws.pixel_aspect = 0;
}

TEST(ModeScore, StretchedGameScores)
{
    ModeScoreParams p = {};
    p.game_width = 320;
    p.game_height = 224;
    p.game_bytes = 2;
    p.wanted_x = p.wanted_y = 1;
    p.hwstretch = 1;
    p.fps = 60.0;
    double want = (1.0 / (158 + 150 + 1) * 100 + 1.0 * 10 + 1.0 / 61 * 0.1) / 111;
    EXPECT_NEAR(ddraw_mode_score(&p, 800, 600, 16, 0), want, 1e-12);
    // 640 is narrower than 642: the size part is cut to a tenth.
    double s640 = (1.0 / (2 + 30 + 1) * 0.1 * 100 + 10 + 1.0 / 61 * 0.1) / 111;
    EXPECT_NEAR(ddraw_mode_score(&p, 640, 480, 16, 0), s640, 1e-12);
    EXPECT_EQ(ddraw_mode_score(&p, 800, 600, 8, 0), 0.0);
    p.req_width = 640;
    p.req_height = 480;
    p.req_depth = 16;
    EXPECT_EQ(ddraw_mode_score(&p, 800, 600, 16, 0), 0.0);
    EXPECT_EQ(ddraw_mode_score(&p, 640, 480, 32, 0), 0.0);
    EXPECT_GT(ddraw_mode_score(&p, 640, 480, 16, 0), 0.0);
}

}  // namespace

#if ZYLA_HAVE_SDL2
#include <SDL.h>

#include <cstdlib>

#include "platform/plat_input.h"
#include "platform/sdl/plat_sdl.h"

namespace {

// The SDL back ends over SDL's dummy drivers: a picture is taken, a key
// event reaches the input state under its PC scan code, the ring opens.
TEST(SdlBackend, ShowsAPictureAndTranslatesKeys)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The dummy drivers need no display: the test runs even where the
    // others are told to stay headless.
    unsetenv("ZYLA_HEADLESS");
    if (!plat_sdl_video_available())
        GTEST_SKIP() << "no SDL video driver";
    ASSERT_EQ(plat_display_sdl.open("test", 100, 80), 0);
    UINT16 px[4] = {0x7c00, 0, 0, 0x1f};
    plat_display_sdl.present(px, 4, 2, 2, 16, 10, 10, 1);
    int w = 0, h = 0;
    plat_display_sdl.client_size(&w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 80);
    SDL_Event e = {};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_UP;
    SDL_PushEvent(&e);
    EXPECT_EQ(plat_display_sdl.pump() & PLAT_EVENT_QUIT, 0);
    EXPECT_EQ(plat_keycode_raw(200), 1);
    plat_input_release_all();
    if (plat_sdl_audio_available()) {
        ASSERT_EQ(plat_audio_sdl.open(44100, 2, 65536), 0);
        INT16 buf[512] = {};
        EXPECT_EQ(plat_audio_sdl.write(65000, buf, sizeof buf), 0);
        EXPECT_EQ(plat_audio_sdl.write(0, buf, 70000), -1);
        plat_audio_sdl.close();
    }
    plat_display_sdl.close();
}

}  // namespace
#endif
