// Output through display surfaces, over the headless back end's scripted
// mode list and its record: the mode choice under each option, the surface
// geometry, the target rectangles, the clear countdown, the gamma ramp and
// the recovery of lost surfaces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common.h"
#include "host/blit.h"
#include "graphics/gfx.h"
#include "host/config.h"
#include "host/ddraw.h"
#include "host/display.h"
#include "host/hostopts.h"
#include "host/window.h"
#include "platform/plat_display.h"
#include "support/zyla_test.h"
#include "zyla.h"

namespace {

void ddraw_test_reset()
{
    display_reset();
    window_reset();
    ddraw_reset();
    hostopts_reset();
    plat_display_headless_reset();
    plat_display_use(&plat_display_headless);
    verbose_enabled = 0;
}
ZYLA_TEST_RESET_HOOK(ddraw_test_reset);

class Ddraw : public ZylaTest {
protected:
    RunningMachine machine = {};
    MachineDescription drv = {};
    GfxSet font = {};
    UINT32 font_colors[4] = {};
    RunningMachine *saved = nullptr;
    PlatHeadlessScreen &screen = *plat_display_headless_screen();
    const DdrawState &dd = *ddraw_state();
    Bitmap *bitmap = nullptr;

    void SetUp() override
    {
        ZylaTest::SetUp();
        drv.refresh_rate_hz = 60.0f;
        machine.drv = &drv;
        font.colortable = font_colors;
        machine.uifont = &font;
        saved = Machine;
        Machine = &machine;
        default_options();
    }
    // Full screen through the output, stretching, free to change the mode.
    void default_options()
    {
        video_options.window = 0;
        video_options.maximize = 0;
        video_options.keepaspect = 1;
        video_options.ddraw = 1;
        video_options.hwstretch = 1;
        video_options.switchres = 1;
        video_options.switchbpp = 1;
        video_options.effect_row = 0;
        video_options.frameskip = 0;
        video_options.dirty = 0;
    }
    // Closes the display and starts over from the defaults, for the next
    // case of a table.
    void start_over()
    {
        osd_display_shutdown();
        if (bitmap)
            bitmap_delete(bitmap);
        bitmap = nullptr;
        ddraw_test_reset();
        default_options();
    }
    void TearDown() override
    {
        if (bitmap)
            bitmap_delete(bitmap);
        osd_display_shutdown();
        Machine = saved;
        ZylaTest::TearDown();
    }

    // A 320 x 224 game with 16-bit pixels: the window and the output.
    void start(int width = 320, int height = 224, int depth = 16)
    {
        ASSERT_EQ(window_create(), 0);
        ASSERT_EQ(osd_display_start(width, height, depth, 60, 0, 0), 0);
        std::vector<UINT8> rgb = {0, 0, 0, 255, 255, 255};
        ASSERT_EQ(osd_display_setup_palette(2, rgb.data(), nullptr, nullptr, nullptr), 0);
        osd_display_set_visible(0, width - 1, 0, height - 1);
        bitmap = osd_alloc_bitmap(width, height, -depth, 0);
        ASSERT_NE(bitmap, nullptr);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                ((UINT16 *)bitmap->line[y])[x] = 1;
        display_update_lookups(bitmap);
    }
    void script_modes(std::initializer_list<PlatMode> modes)
    {
        screen.mode_count = 0;
        for (const PlatMode &m : modes)
            screen.modes[screen.mode_count++] = m;
    }
    std::string started_stderr()
    {
        testing::internal::CaptureStderr();
        start();
        return testing::internal::GetCapturedStderr();
    }
};

bool same_mode(const PlatMode &a, const PlatMode &b)
{
    return a.width == b.width && a.height == b.height && a.bpp == b.bpp && a.refresh == b.refresh;
}

// The mode chosen for a 320 x 224 16-bit game at 60 Hz with stretching,
// over one scripted list, under each option that steers the choice.
TEST_F(Ddraw, ModeChoiceFollowsEachOption)
{
    struct Case {
        const char *name;
        int switchres, switchbpp, refresh, matchrefresh;
        int req_w, req_h, req_bpp;
        PlatMode want;      // width 0 = no mode set
    } cases[] = {
        // 800x600 is the nearest size at or above 642 x 450; 16 bits suit
        // 16-bit pixels best; the first of the equal rates wins.
        {"free choice", 1, 1, 0, 0, 0, 0, 0, {800, 600, 16, 0}},
        {"rates listed", 1, 1, 0, 1, 0, 0, 0, {800, 600, 16, 60}},
        {"a fixed rate", 1, 1, 75, 0, 0, 0, 0, {800, 600, 16, 75}},
        {"requested size", 1, 1, 0, 0, 1024, 768, 0, {1024, 768, 16, 0}},
        {"requested depth", 1, 1, 0, 0, 0, 0, 32, {800, 600, 32, 0}},
        {"size kept", 0, 1, 0, 0, 0, 0, 0, {1024, 768, 16, 0}},
        {"depth kept", 1, 0, 0, 0, 0, 0, 0, {800, 600, 32, 0}},
        {"nothing may change", 0, 0, 0, 0, 0, 0, 0, {0, 0, 0, 0}},
        {"no such resolution", 1, 1, 0, 0, 1152, 864, 0, {0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start_over();
        video_options.switchres = c.switchres;
        video_options.switchbpp = c.switchbpp;
        video_options.refresh = c.refresh;
        video_options.matchrefresh = c.matchrefresh;
        video_options.requested_width = c.req_w;
        video_options.requested_height = c.req_h;
        video_options.requested_depth = c.req_bpp;
        script_modes({{640, 480, 16, 60}, {800, 600, 16, 60}, {800, 600, 16, 75},
                      {800, 600, 32, 60}, {1024, 768, 16, 60}, {1024, 768, 32, 60},
                      {320, 240, 8, 60}});
        start();
        if (c.want.width) {
            EXPECT_TRUE(same_mode(dd.best, c.want))
                << dd.best.width << "x" << dd.best.height << "x" << dd.best.bpp << " @ "
                << dd.best.refresh;
            EXPECT_EQ(screen.mode_sets, 1);
            EXPECT_EQ(dd.mode_changed, 1);
        } else {
            EXPECT_EQ(screen.mode_sets, 0);
            EXPECT_EQ(dd.mode_changed, 0);
        }
        EXPECT_TRUE(ddraw_active());
        osd_display_shutdown();
        // A changed mode is given back.
        EXPECT_EQ(screen.mode_restores, c.want.width ? 1 : 0);
        EXPECT_TRUE(same_mode(screen.current, screen.desktop));
    }
}

TEST_F(Ddraw, EqualScoresTakeTheFirstModeListed)
{
    video_options.matchrefresh = 0;
    script_modes({{800, 600, 16, 60}, {800, 600, 16, 75}});
    start();
    // Without rates both score alike: the first one stays the best.
    EXPECT_TRUE(same_mode(dd.best, {800, 600, 16, 0}));
    EXPECT_TRUE(same_mode(screen.current, {800, 600, 16, 0}) ||
                same_mode(screen.current, {800, 600, 16, 60}));
}

TEST_F(Ddraw, VerboseLinesAndModeErrorsGoToStandardError)
{
    verbose_enabled = 1;
    script_modes({{800, 600, 16, 60}});
    std::string err = started_stderr();
    EXPECT_NE(err.find("Hardware stretching supported\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Best mode = 800x600x16 @ default Hz\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Primary surface created: 800x600x16 (R=0000f800 G=000007e0 B=0000001f)\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("Blit surface created: 338x226x16"), std::string::npos) << err;

    // A refused mode change only prints; the output still starts, in the
    // mode it was in.
    start_over();
    verbose_enabled = 1;
    video_options.refresh = 60;
    script_modes({{800, 600, 16, 60}});
    screen.fail_code[PLAT_OP_MODE_SET] = 0x887600e1;
    screen.fail_count[PLAT_OP_MODE_SET] = 1;
    err = started_stderr();
    EXPECT_NE(err.find("Best mode = 800x600x16 @ 60 Hz\n"), std::string::npos) << err;
    EXPECT_NE(err.find("Error setting mode: 887600e1\n"), std::string::npos) << err;
    EXPECT_EQ(dd.mode_changed, 0);
    EXPECT_TRUE(ddraw_active());
}

TEST_F(Ddraw, FailedSetUpLeavesTheOutputOffWithItsMessage)
{
    struct Case {
        int op;
        const char *message;
    } cases[] = {
        {PLAT_OP_OPEN, "Error creating DirectDraw: 80004005\n"},
        {PLAT_OP_PRIMARY, "Error creating primary surface: 80004005\n"},
        {PLAT_OP_MODE_LIST, "Error enumerating modes: 80004005\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        start_over();
        screen.fail_code[c.op] = 0x80004005;
        screen.fail_count[c.op] = 1;
        std::string err = started_stderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // A failed mode list only prints; the other steps leave no output.
        EXPECT_EQ(ddraw_active(), c.op == PLAT_OP_MODE_LIST);
    }
    // Both kinds of memory refused for the blit surface.
    start_over();
    screen.fail_code[PLAT_OP_BLIT_VIDEO] = screen.fail_code[PLAT_OP_BLIT_SYSTEM] = 0x8876017c;
    screen.fail_count[PLAT_OP_BLIT_VIDEO] = screen.fail_count[PLAT_OP_BLIT_SYSTEM] = 1;
    std::string err = started_stderr();
    EXPECT_NE(err.find("Error creating blit surface: 8876017c\n"), std::string::npos) << err;
    EXPECT_FALSE(ddraw_active());
    EXPECT_EQ(screen.primary, 0);   // released again
}

// The stretched path: the blit surface is the picture at the wanted scales
// plus 18 columns and 2 rows; the picture starts on a 16-byte boundary one
// row down; the source rectangle has a one-pixel border; in full screen the
// target is the screen narrowed to 4:3 and centred, with black around it in
// a full draw.
TEST_F(Ddraw, StretchedGeometryAndTargetInFullScreen)
{
    script_modes({{800, 600, 16, 60}});
    start();
    ASSERT_TRUE(ddraw_active());
    EXPECT_EQ(screen.blit_width, 320 + 18);
    EXPECT_EQ(screen.blit_height, 224 + 2);
    EXPECT_EQ(dd.clear_countdown, 5);

    ASSERT_EQ(ddraw_draw(bitmap, 0), 1);
    EXPECT_EQ(dd.clear_countdown, 4);
    // Rows of the headless surfaces start 4 bytes past a 16-byte boundary:
    // 12 bytes, 6 pixels of 16 bits, to the next one.
    const int x_offset = 6;
    EXPECT_EQ(dd.source.left, x_offset - 1);
    EXPECT_EQ(dd.source.top, 0);
    EXPECT_EQ(dd.source.right, 320 + x_offset + 1);
    EXPECT_EQ(dd.source.bottom, 224 + 2);
    EXPECT_EQ(screen.stretches, 1);
    EXPECT_EQ(screen.stretch_src.left, dd.source.left);
    // 800 x 600 at 4:3: the whole screen, nothing to fill around it.
    EXPECT_EQ(dd.target.left, 0);
    EXPECT_EQ(dd.target.right, 800);
    EXPECT_EQ(dd.target.bottom, 600);

    int pitch = 0;
    const UINT8 *blit = plat_display_headless_pixels(PLAT_SURFACE_BLIT, &pitch);
    ASSERT_NE(blit, nullptr);
    UINT16 first = 0, before = 0;
    memcpy(&first, blit + pitch + x_offset * 2, 2);
    memcpy(&before, blit + pitch + (x_offset - 1) * 2, 2);
    EXPECT_EQ(first, 0xffff);   // pen 1, white in 5:6:5
    EXPECT_EQ(before, 0);       // the black border
    EXPECT_EQ((uintptr_t)(blit + pitch + x_offset * 2) % 16, 0u);
}

// scan50 darkens every second row of the blit surface (2 rows per source
// row); stretched onto fewer screen rows than that (a 1x window) the rows
// would band, so the effect is left out there, and comes back on a screen
// tall enough.
TEST_F(Ddraw, ScanlinesOnlyWhereTheScreenHasTheRows)
{
    const int x_offset = 6;
    auto rows_of = [&](UINT16 *lit, UINT16 *dark) {
        int pitch = 0;
        const UINT8 *blit = plat_display_headless_pixels(PLAT_SURFACE_BLIT, &pitch);
        ASSERT_NE(blit, nullptr);
        memcpy(lit, blit + pitch + x_offset * 2, 2);        // source row 0, first copy
        memcpy(dark, blit + 2 * pitch + x_offset * 2, 2);   // its last copy
    };
    script_modes({{800, 600, 16, 60}});
    video_options.effect_row = effect_lookup("scan50");
    video_options.window = 1;
    start();
    ASSERT_TRUE(ddraw_active());
    ASSERT_EQ(screen.blit_height, 224 * 2 + 2);
    ASSERT_EQ(ddraw_draw(bitmap, 0), 1);
    ASSERT_LT(dd.target.bottom - dd.target.top, 448);
    UINT16 lit = 0, dark = 0;
    rows_of(&lit, &dark);
    EXPECT_EQ(lit, 0xffff);
    EXPECT_EQ(dark, 0xffff) << "a 1x window shows no darkened rows";

    start_over();
    script_modes({{800, 600, 16, 60}});
    video_options.effect_row = effect_lookup("scan50");
    start();
    ASSERT_EQ(ddraw_draw(bitmap, 0), 1);
    EXPECT_EQ(dd.target.bottom - dd.target.top, 600);
    rows_of(&lit, &dark);
    EXPECT_EQ(lit, 0xffff);
    EXPECT_EQ(dark, (15 << 11) | (31 << 5) | 15) << "half level on a tall enough screen";
}

TEST_F(Ddraw, WideScreenGetsBlackBarsInAFullDraw)
{
    script_modes({{1280, 800, 32, 60}});
    video_options.requested_width = 1280;
    video_options.requested_height = 800;
    video_options.monitor_aspect = 16.0f / 10.0f;
    video_options.screen_aspect_given = 1;
    start();
    ASSERT_TRUE(ddraw_active());
    int fills = screen.fill_count;
    ASSERT_EQ(ddraw_draw(bitmap, 1), 1);
    // 4:3 of 800 rows is 1066 columns (aspect rule from the bottom-right
    // corner), centred.
    const int w = dd.target.right - dd.target.left;
    EXPECT_NEAR(w, 1066, 2);
    EXPECT_EQ(dd.target.top, 0);
    EXPECT_EQ(dd.target.bottom, 800);
    EXPECT_NEAR(dd.target.left, (1280 - w) / 2, 1);
    // Left and right bars, nothing above or below.
    ASSERT_EQ(screen.fill_count - fills, 2);
    EXPECT_EQ(screen.fills[fills].left, 0);
    EXPECT_EQ(screen.fills[fills].right, dd.target.left);
    EXPECT_EQ(screen.fills[fills + 1].left, dd.target.right);
    EXPECT_EQ(screen.fills[fills + 1].right, 1280);

    // After the five clearing draws, a partial draw leaves the bars be.
    for (int i = 0; i < 5; i++)
        ddraw_draw(bitmap, 0);
    EXPECT_EQ(dd.clear_countdown, 0);
    fills = screen.fill_count;
    ddraw_draw(bitmap, 0);
    EXPECT_EQ(screen.fill_count, fills);
}

// Without screen_aspect the monitor has the desktop's shape: on any desktop
// the 320 x 224 game shows 4:3, in a maximized window (the client area is
// the stretched picture) and in full screen at the desktop's mode; a given
// screen_aspect still holds.
TEST_F(Ddraw, PictureKeepsFourToThreeOnEveryDesktopShape)
{
    const PlatMode desktops[] = {{1280, 1024, 32, 60}, {1920, 1080, 32, 60}, {1024, 768, 32, 60}};
    for (const PlatMode &desk : desktops) {
        for (int windowed = 0; windowed < 2; windowed++) {
            SCOPED_TRACE(testing::Message() << desk.width << "x" << desk.height
                                            << (windowed ? " window" : " full screen"));
            start_over();
            screen.desktop = screen.current = desk;
            script_modes({desk});
            video_options.window = windowed;
            video_options.maximize = windowed;
            start();
            ASSERT_TRUE(ddraw_active());
            ASSERT_EQ(ddraw_draw(bitmap, 1), 1);
            const int w = dd.target.right - dd.target.left, h = dd.target.bottom - dd.target.top;
            ASSERT_GT(h, 224);
            // Within one pixel of 4:3 across.
            EXPECT_NEAR(w, h * 4.0 / 3.0, 1.0) << w << "x" << h;
            EXPECT_DOUBLE_EQ(ddraw_monitor_aspect(), (double)desk.width / desk.height);
        }
    }

    // A given value holds: a 16:9 monitor at 1024 x 768 pixels.
    start_over();
    ASSERT_EQ(rc_apply_by_name(hostopts_video, "screen_aspect", "16:9", 2), 0);
    start();
    ASSERT_EQ(ddraw_draw(bitmap, 1), 1);
    EXPECT_NEAR(dd.pixel_correction, (1024.0 / 768.0) / (16.0 / 9.0), 1e-6);
}

TEST_F(Ddraw, GammaRampFollowsTheBrightness)
{
    video_options.full_screen_brightness = 2.0f;
    start();
    ASSERT_EQ(screen.gamma_sets, 1);
    EXPECT_EQ(screen.ramp[128], 65535);
    EXPECT_EQ(screen.ramp[255], 65535);
    EXPECT_EQ(screen.ramp[64], 32896);
    EXPECT_EQ(screen.ramp[256 + 64], 32896);   // green
    EXPECT_EQ(screen.ramp[512 + 64], 32896);   // blue
    EXPECT_EQ(screen.ramp[0], 0);
}

TEST_F(Ddraw, NoGammaRampWithoutBrightnessOrInAWindow)
{
    video_options.full_screen_brightness = 0.0f;
    start();
    EXPECT_EQ(screen.gamma_sets, 0);
    start_over();
    video_options.window = 1;
    video_options.full_screen_brightness = 2.0f;
    start();
    EXPECT_EQ(screen.gamma_sets, 0);
    EXPECT_EQ(screen.mode_sets, 0);   // a window keeps the mode
}

// Flipping chain with triple buffering: five flips and fills clear every
// buffer, each draw flips.
TEST_F(Ddraw, TripleBufferingFlipsTheChain)
{
    video_options.triplebuffer = 1;
    start();
    ASSERT_TRUE(ddraw_active());
    EXPECT_EQ(screen.back_buffers, 2);
    EXPECT_EQ(screen.flips, 5);
    ddraw_draw(bitmap, 0);
    EXPECT_EQ(screen.flips, 6);
}

TEST_F(Ddraw, LostSurfacesAreRecreatedAndTheFrameDrawn)
{
    verbose_enabled = 1;
    testing::internal::CaptureStderr();
    start();
    ASSERT_TRUE(ddraw_active());
    for (int i = 0; i < 5; i++)
        ddraw_draw(bitmap, 0);
    const int primaries = screen.primaries_created;
    screen.fail_code[PLAT_OP_LOCK] = PLAT_ERR_LOST;
    screen.fail_count[PLAT_OP_LOCK] = 1;
    EXPECT_EQ(ddraw_draw(bitmap, 0), 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Recreating surfaces\n"), std::string::npos) << err;
    EXPECT_EQ(screen.primaries_created, primaries + 1);
    EXPECT_EQ(screen.stretches, 6);
    // New surfaces are redrawn whole: the countdown starts again.
    EXPECT_EQ(dd.clear_countdown, 5);

    // A recovery that cannot create the surfaces hands the frame back.
    screen.fail_code[PLAT_OP_LOCK] = PLAT_ERR_LOST;
    screen.fail_count[PLAT_OP_LOCK] = 1;
    screen.fail_count[PLAT_OP_PRIMARY] = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ddraw_draw(bitmap, 0), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ddraw_active());
}

TEST_F(Ddraw, BusySurfaceSkipsTheFrameAndOtherErrorsHandItBack)
{
    start();
    screen.fail_code[PLAT_OP_LOCK] = PLAT_ERR_BUSY;
    screen.fail_count[PLAT_OP_LOCK] = 1;
    EXPECT_EQ(ddraw_draw(bitmap, 0), 1);
    EXPECT_EQ(screen.stretches, 0);

    screen.fail_code[PLAT_OP_STRETCH] = 0x80004005;
    screen.fail_count[PLAT_OP_STRETCH] = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ddraw_draw(bitmap, 0), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Unable to blt blit_surface: 80004005\n"), std::string::npos) << err;
}

// The direct path: whole scales up to 3 across and 4 down, the picture
// centred, its first byte moved left to a 16-byte boundary.
TEST_F(Ddraw, DirectPathDrawsAtWholeScalesOnAnAlignedStart)
{
    video_options.hwstretch = 0;
    script_modes({{1024, 768, 16, 60}});
    video_options.requested_width = 1024;
    video_options.requested_height = 768;
    start();
    ASSERT_TRUE(ddraw_active());
    EXPECT_EQ(screen.blit, 0);   // no blit surface
    ASSERT_EQ(ddraw_draw(bitmap, 1), 1);
    const PlatRect &t = dd.target;
    EXPECT_EQ(t.right - t.left, 320 * 3);
    EXPECT_EQ(t.bottom - t.top, 224 * 3);
    int pitch = 0;
    const UINT8 *primary = plat_display_headless_pixels(PLAT_SURFACE_PRIMARY, &pitch);
    ASSERT_NE(primary, nullptr);
    EXPECT_EQ((uintptr_t)(primary + t.top * pitch + t.left * 2) % 16, 0u);
    // Centred within a 16-byte step of the middle.
    EXPECT_NEAR(t.left, (1024 - 960) / 2, 8);
    UINT16 px = 0;
    memcpy(&px, primary + (t.top + 1) * pitch + (t.left + 1) * 2, 2);
    EXPECT_EQ(px, 0xffff);
}

TEST_F(Ddraw, PartlyCoveredWindowIsDrawnAnotherWay)
{
    video_options.window = 1;
    video_options.hwstretch = 0;
    start();
    ASSERT_TRUE(ddraw_active());
    plat_display_headless.place(0, 0, 700, 500, 0);
    EXPECT_EQ(ddraw_draw(bitmap, 1), 1);
    screen.covered = {0, 0, 50, 50};
    EXPECT_EQ(ddraw_draw(bitmap, 1), 0);
}

// A window in a work area smaller than the screen (a panel at the bottom)
// with a frame of 4, 24, 4, 4: maximized, its client area is the work area
// less the frame; Alt+Enter covers the screen, and again gives back the
// window's rectangle; not maximized, it is centred in the work area.
TEST_F(Ddraw, WindowIsPlacedInTheWorkAreaAndSwitchesToFullScreen)
{
    video_options.window = 1;
    video_options.maximize = 1;
    video_options.hwstretch = 0;
    screen.work_area = {0, 0, 1024, 740};
    screen.frame_left = screen.frame_right = screen.frame_bottom = 4;
    screen.frame_top = 24;
    start();
    const PlatHeadlessFrame &f = *plat_display_headless_frame();
    EXPECT_FALSE(f.full);
    EXPECT_GE(f.client_x, 4);
    EXPECT_GE(f.client_y, 24);
    EXPECT_LE(f.client_x + f.client_width, 1024 - 4);
    EXPECT_LE(f.client_y + f.client_height, 740 - 4);
    const int x = f.client_x, y = f.client_y, w = f.client_width, h = f.client_height;

    window_toggle_fullscreen();
    EXPECT_TRUE(f.full);
    // The whole screen, in the mode chosen for the game.
    EXPECT_EQ(f.client_width, screen.current.width);
    EXPECT_EQ(f.client_height, screen.current.height);
    EXPECT_EQ(screen.mode_sets, 1);
    EXPECT_TRUE(dd.full);
    window_toggle_fullscreen();
    EXPECT_FALSE(f.full);
    EXPECT_EQ(f.client_x, x);
    EXPECT_EQ(f.client_y, y);
    EXPECT_EQ(f.client_width, w);
    EXPECT_EQ(f.client_height, h);
    EXPECT_FALSE(dd.full);
    EXPECT_TRUE(same_mode(screen.current, screen.desktop));

    start_over();
    video_options.window = 1;
    screen.work_area = {0, 0, 1024, 740};
    screen.frame_left = screen.frame_right = screen.frame_bottom = 4;
    screen.frame_top = 24;
    start();
    const WindowRect &r = window_state()->rect;
    EXPECT_NEAR(r.left, (1024 - (r.right - r.left)) / 2, 16);   // left edge aligned
    EXPECT_NEAR(r.top, (740 - (r.bottom - r.top)) / 2, 1);
}

}  // namespace
