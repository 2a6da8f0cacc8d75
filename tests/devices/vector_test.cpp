// Vector display: plain and anti-aliased lines, beam moves, intensity
// scaling, list overflow, erasing the last frame, clipping, flips and the
// saturating plot functions.
#include <set>
#include <utility>

#include "common.h"
#include "device_fixture.h"
#include "devices/vector.h"
#include "graphics/gfx.h"
#include "host/config.h"
#include "host/display.h"
#include "host/hostopts.h"
#include "host/window.h"
#include "platform/plat_display.h"


namespace {

// Lists of points are drawn by frame() into a 64 by 64 bitmap, which the tests read back through
// px() and lit(). start() has to run first, as it starts the display and allocates the bitmap. A
// point of intensity 0 places the beam, and the next point draws from there. The dirty-cell tests
// add a headless display and look at its grid to see which lines were taken as changed.
constexpr int SIZE = 64;

class VectorTest : public DeviceTest {
protected:
    // Null until start() allocates it as a tracked resource, which is why TearDown has no free of
    // its own.
    Bitmap *bitmap = nullptr;
    CoreOptions saved_options{};

    void SetUp() override
    {
        DeviceTest::SetUp();
        // core_options is global, so the whole struct is saved and put back for the tests that
        // follow.
        saved_options = core_options;
        core_options.antialias = 0;
        // 1.0 in 16.16 fixed point, a beam one pixel wide.
        core_options.beam_width = 0x10000;
        core_options.vector_flicker = 0;
        begin_resource_tracking();
        machine.color_depth = 32;
        // The upper bounds are SIZE and not SIZE - 1, so that maximum minus minimum is 64, the
        // bitmap's width.
        machine.visible_area = ClipRect{0, SIZE, 0, SIZE};  // 1 unit = 1 pixel
    }
    void TearDown() override
    {
        end_resource_tracking();
        core_options = saved_options;
        DeviceTest::TearDown();
    }
    // A failed ASSERT returns from this helper only; the calling test would carry on.
    void start(int depth = 32)
    {
        machine.color_depth = depth;
        ASSERT_EQ(vector_display_start(), 0);
        vector_coord_shift_set(16);
        bitmap = bitmap_new_depth_tracked(SIZE, SIZE, depth);
        ASSERT_NE(bitmap, nullptr);
    }
    // The shift by 16 matches the coordinate shift that start() sets.
    static void point(int x, int y, int color, int intensity)
    {
        vector_point_add(x << 16, y << 16, color, intensity);
    }
    // Reads 32-bit pixels, so it suits start(32) only; the 15-bit test reads its row itself.
    UINT32 px(int x, int y) const { return static_cast<UINT32 *>(bitmap->line[y])[x]; }
    std::set<std::pair<int, int>> lit() const
    {
        std::set<std::pair<int, int>> s;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++)
                if (px(x, y))
                    s.insert({x, y});
        return s;
    }
    void frame() { vector_display_update(bitmap, 0); }
};

using Pixels = std::set<std::pair<int, int>>;

TEST_F(VectorTest, PlainLineIsBresenham)
{
    start();
    vector_list_clear();
    point(10, 10, 0xffffff, 0);  // beam move only
    point(13, 11, 0xffffff, 255);
    frame();
    EXPECT_EQ(lit(), (Pixels{{10, 10}, {11, 10}, {12, 11}, {13, 11}}));
    EXPECT_EQ(px(10, 10), 0xfefefeu);  // tint(255): bits 8-15 of 255 x 255
}

TEST_F(VectorTest, NextFrameErasesLastFramesPixels)
{
    start();
    vector_list_clear();
    point(0, 5, 0, 0);
    point(5, 5, 0x00ff00, 255);
    frame();
    // x runs from 0 to 5 with both ends drawn, hence six pixels.
    ASSERT_EQ(lit().size(), 6u);
    vector_list_clear();
    point(0, 20, 0, 0);
    point(0, 22, 0xff0000, 255);
    frame();
    EXPECT_EQ(lit(), (Pixels{{0, 20}, {0, 21}, {0, 22}}));
}

TEST_F(VectorTest, IntensityScaleAndFlickerSettings)
{
    start();
    EXPECT_FLOAT_EQ(vector_intensity_scale_get(), 1.5f);
    EXPECT_FLOAT_EQ(vector_gamma_get(), 1.2f);
    vector_list_clear();
    // A move and a draw to the same place light a single dot.
    point(1, 1, 0, 0);
    point(1, 1, 0xffffff, 200);  // 300 is limited to 255
    // The scale counts when a point is added: the first dot went in at 1.5 and still comes out
    // full, though the frame is drawn after this change.
    vector_intensity_scale_set(1.0f);
    point(2, 2, 0, 0);
    point(2, 2, 0xffffff, 0x80);
    frame();
    EXPECT_EQ(px(1, 1), 0xfefefeu);
    UINT32 dim = px(2, 2) & 0xff;
    EXPECT_GT(dim, 0u);
    EXPECT_LT(dim, 0xfeu);

    vector_flicker_amount_set(100);
    EXPECT_FLOAT_EQ(vector_flicker_amount_get(), 100.0f);
    vector_gamma_set(1.0f);
    EXPECT_FLOAT_EQ(vector_gamma_get(), 1.0f);
}

TEST_F(VectorTest, ListOverflowKeepsLastSlot)
{
    start();
    DeviceLog log;
    vector_list_clear();
    // 4999 points fit without a message; the 5000th logs the overflow.
    for (int i = 0; i < 4999; i++)
        point(0, 0, 0, 0);
    EXPECT_FALSE(log.has("overflow"));
    point(0, 0, 0, 0);
    EXPECT_TRUE(log.has("*** Warning! Vector list overflow!\n"));
}

TEST_F(VectorTest, AntialiasedHorizontalBeamOne)
{
    core_options.antialias = 1;
    start();
    vector_list_clear();
    point(4, 8, 0, 0);
    point(7, 8, 0x102030, 255);
    frame();
    for (int x = 4; x <= 7; x++) {
        // Each channel is multiplied by 255 and shifted down 8 bits, twice: 0x10 becomes 0x0f and
        // then 0x0e.
        EXPECT_EQ(px(x, 8), 0x0e1e2eu) << x;  // tint(255) of the line colour tint(255)
        EXPECT_EQ(px(x, 9), 0u) << x;         // gamma[0] adds nothing
    }
    EXPECT_EQ(lit().size(), 4u);
}

TEST_F(VectorTest, AntialiasedDiagonalCoversTheBeam)
{
    core_options.antialias = 1;
    start();
    vector_list_clear();
    point(4, 4, 0, 0);
    point(12, 12, 0xffffff, 255);
    frame();
    // At 45 degrees each column carries the beam's vertical extent.
    for (int x = 4; x <= 12; x++)
        EXPECT_NE(px(x, x), 0u) << x;
    EXPECT_GE(lit().size(), 9u);
}

TEST_F(VectorTest, ClipEntriesLimitDrawing)
{
    start();
    DeviceLog log;
    vector_list_clear();
    // The right edge is exclusive: 2 to 4 leaves x = 2 and 3 of a line that runs from 0 to 9.
    vector_clip_add(2 << 16, 0, 4 << 16, SIZE << 16);
    point(0, 3, 0, 0);
    point(9, 3, 0xffffff, 255);
    vector_clip_add(5 << 16, 0, 5 << 16, 1 << 16);  // empty: whole bitmap
    point(0, 6, 0, 0);
    point(9, 6, 0xffffff, 255);
    frame();
    // Row 6 is drawn too, under the second clip entry, so row 3 has to be picked out of lit().
    Pixels row3;
    for (auto [x, y] : lit())
        if (y == 3)
            row3.insert({x, y});
    EXPECT_EQ(row3, (Pixels{{2, 3}, {3, 3}}));
    EXPECT_TRUE(log.has("Error in clipping parameters.\n"));
    // x = 9 lies outside the first clip, so this pixel shows that the empty one did not leave the
    // old limits in force.
    EXPECT_NE(px(9, 6), 0u);
}

TEST_F(VectorTest, FlipsMirrorThePicture)
{
    start();
    vector_flip_x_set(1);
    vector_list_clear();
    point(0, 2, 0, 0);
    point(2, 2, 0xffffff, 255);
    frame();
    // x becomes SIZE - 1 - x, so 0, 1, 2 land on 63, 62, 61.
    EXPECT_EQ(lit(), (Pixels{{SIZE - 1, 2}, {SIZE - 2, 2}, {SIZE - 3, 2}}));
    // The flip is undone first, or it would combine with the swap and move the expected column.
    vector_flip_x_set(0);
    vector_swap_xy_set(1);
    vector_list_clear();
    point(0, 2, 0, 0);
    point(2, 2, 0xffffff, 255);
    frame();
    EXPECT_EQ(lit(), (Pixels{{2, 0}, {2, 1}, {2, 2}}));
}

TEST_F(VectorTest, SaturatingAdds)
{
    start();
    frame();  // sets the target bitmap and whole-bitmap clip
    static_cast<UINT32 *>(bitmap->line[0])[0] = 0x00c000;
    vector_plot_add32(0, 0, 0x00ff00, 0);
    // Green is 0xc0 + 0xff, which stops at 0xff and must not carry into red.
    EXPECT_EQ(px(0, 0), 0x00ff00u);
    static_cast<UINT32 *>(bitmap->line[0])[1] = 0x909090;
    vector_plot_add32(1, 0, 0x808080, 0);
    EXPECT_EQ(px(1, 0), 0xffffffu);
    vector_plot_add32(SIZE, 0, 0xffffff, 0);  // outside the clip: ignored
}

TEST_F(VectorTest, FifteenBitPixels)
{
    start(15);
    frame();
    UINT16 *row = static_cast<UINT16 *>(bitmap->line[3]);
    row[3] = (UINT16)(20 << 10 | 1 << 5 | 31);
    vector_plot_add15(3, 3, 0x808008, 0);  // 16, 16, 1 in 5 bits
    // Each 5-bit channel saturates alone: 20 + 16 stops at 31, 1 + 16 gives 17, and 31 + 1 stays
    // at 31.
    EXPECT_EQ(row[3], (UINT16)(31 << 10 | 17 << 5 | 31));
}

TEST_F(VectorTest, StartNeedsDirectColour)
{
    DeviceLog log;
    // Replaces the fixture's 32. The display is started directly because start() asserts success.
    machine.color_depth = 16;
    EXPECT_EQ(vector_display_start(), 1);
    EXPECT_TRUE(log.has("Vector games have to use direct RGB modes!\n"));
}

// Dirty cells through a headless display of the bitmap's size.
class VectorDirty : public VectorTest {
protected:
    GfxSet font = {};
    UINT32 font_colors[4] = {};
    void SetUp() override
    {
        VectorTest::SetUp();
        display_reset();
        window_reset();
        hostopts_reset();
        plat_display_use(&plat_display_headless);
        font.colortable = font_colors;
        machine.uifont = &font;
        video_options.dirty = 1;
        video_options.window = 1;
        ASSERT_EQ(window_create(), 0);
        ASSERT_EQ(osd_display_start(SIZE, SIZE, 32, 60, 0x003, 0), 0);
        osd_display_set_visible(0, SIZE - 1, 0, SIZE - 1);
        // Clears whatever the setup marked, so that marked() counts only what the test's frames
        // mark.
        display_dirty_clear();
    }
    void TearDown() override
    {
        // The display is shut down before the base class ends resource tracking and restores the
        // options.
        osd_display_shutdown();
        display_reset();
        window_reset();
        hostopts_reset();
        VectorTest::TearDown();
    }
    // A grid row is 256 entries long whatever the display's width. A cell covers 16 pixels, so y =
    // 40 is in row 2.
    static int cell(int row, int col) { return display_state()->dirty_grid[row * 256 + col]; }
    static int marked()
    {
        int n = 0;
        for (UINT8 c : display_state()->dirty_grid)
            n += c;
        return n;
    }
    static void list(int last_color)
    {
        vector_list_clear();
        point(2, 2, 0, 0);
        point(2, 40, 0xffffff, 255);    // column 0, rows 0-2
        point(40, 40, last_color, 255); // row 2, columns 0-2
    }
};

TEST_F(VectorDirty, OnlyChangedLinesAreMarked)
{
    start();
    list(0xffffff);
    frame();
    EXPECT_TRUE(cell(0, 0) && cell(1, 0) && cell(2, 0) && cell(2, 2));
    // Three cells down column 0 plus three along row 2, with the corner cell (2, 0) shared.
    EXPECT_EQ(marked(), 5);

    // The same list again: the leading beam move is "marked" (it has no
    // pixels), every later point follows an unchanged one and draws clean.
    display_dirty_clear();
    list(0xffffff);
    frame();
    EXPECT_EQ(marked(), 0);
    // An unchanged line is still drawn into the bitmap; only its marking is left out.
    EXPECT_NE(px(2, 20), 0u);

    // A changed last line marks its old and new cells only.
    list(0x00ff00);
    frame();
    EXPECT_TRUE(cell(2, 0) && cell(2, 1) && cell(2, 2));
    EXPECT_FALSE(cell(0, 0));
    EXPECT_FALSE(cell(1, 0));
    // No clear is needed before this list, since the count was just 0. The old and new lines cover
    // the same three cells.
    EXPECT_EQ(marked(), 3);
    EXPECT_EQ(px(20, 40), 0x00fe00u);
}

}  // namespace
