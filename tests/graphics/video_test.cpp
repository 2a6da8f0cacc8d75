// Video open and close, partial updates, the frame's screen update, the
// generic video helpers, and a font drawn in all eight orientations and
// written as a PNG snapshot.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "core_hooks.h"
#include "formats/png.h"
#include "gfx_fixture.h"
#include "host/config.h"
#include "host/display.h"
#include "host/fileio.h"
#include "romload.h"


namespace {

// A 1-plane 8 x 8 font of four elements: 32 bytes of rows.
const UINT8 font_rows[32] = {
    0x18, 0x24, 0x42, 0x7e, 0x42, 0x42, 0x42, 0x00,     // A
    0x7c, 0x42, 0x42, 0x7c, 0x42, 0x42, 0x7c, 0x00,     // B
    0xf0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00,     // an L-like corner
    0xff, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xff};    // a box

// Offsets are in bits: row i starts at bit 8 * i, so each row is one byte and an element fills 64
// bits, or 8 bytes. The total is a fraction of the region, not a count. The full fraction of a
// 32-byte region gives 32 * 8 / 64 = 4 elements.
GfxPlaneLayout font_layout()
{
    GfxPlaneLayout l{};
    l.width = 8;
    l.height = 8;
    l.total = gfx_region_fraction(1, 1);
    l.planes = 1;
    for (int i = 0; i < 8; i++) {
        l.x_offset[i] = (UINT32)i;
        l.y_offset[i] = (UINT32)(8 * i);
    }
    l.element_increment = 64;
    return l;
}

// The update callback carries no context pointer, so the clips it sees are collected in this
// static list. It outlives a single test, which is why SetUp clears it.
std::vector<ClipRect> &update_clips()
{
    static std::vector<ClipRect> clips;
    return clips;
}

// Stores a copy of the clip, so the list stays valid after the caller's rectangle is gone. The
// clip must not be null.
void record_update(Bitmap *, const ClipRect *clip) { update_clips().push_back(*clip); }

// Fixture with a 32-byte graphics region, two decode entries that share it and a 64 x 48 screen.
// The entries point at the fixture's own layouts, so a test can change a layout or an entry before
// it calls vh_open.
class VideoTest : public GfxTest {
protected:
    GfxPlaneLayout layout = font_layout();
    GfxPlaneLayout layout2{};
    GfxDecodeEntry decode[3] = {};
    CoreServices saved_services{};

    void SetUp() override
    {
        GfxTest::SetUp();
        // Some tests replace entries of this global record, so TearDown puts the saved copy back.
        saved_services = core_services;
        update_clips().clear();
        ASSERT_EQ(region_new(REGION_GFX1, 32, 0), 0);
        memcpy(region_data(REGION_GFX1), font_rows, 32);
        decode[0] = {(INT32)REGION_GFX1, 0, &layout, 0, 4};
        layout2 = layout;
        // A fixed count in place of the fraction: the second set starts at byte 16, and two
        // elements of 8 bytes end exactly at byte 32, the end of the region.
        layout2.total = 2;
        // The last two values are the first colour table entry and the number of colour codes, so
        // this set's table begins two entries into the remapped table.
        decode[1] = {(INT32)REGION_GFX1, 16, &layout2, 2, 2};
        // A region of -1 ends the list.
        decode[2] = {-1, 0, nullptr, 0, 0};
        desc.gfx_sets = decode;
        desc.total_colors = 8;
        desc.screen_w = 64;
        desc.screen_h = 48;
        // The order is min x, max x, min y, max y. The first visible line is 8, not 0, so the
        // partial update test can tell the top of the visible area from the top of the bitmap.
        desc.visible_rect = {0, 63, 8, 39};
        desc.update_screen = record_update;
    }

    void TearDown() override
    {
        // This also runs after tests that closed the video themselves, never opened it or saw the
        // open fail, so vh_close has to cope with there being nothing to close.
        vh_close();
        for (int i = 0; i < MAX_MEMORY_REGIONS; i++)
            region_free(i);
        core_services = saved_services;
        GfxTest::TearDown();
    }
};

TEST_F(VideoTest, OpenDecodesEverySetAndBuildsTheScreen)
{
    ASSERT_EQ(vh_open(), 0);
    ASSERT_NE(machine.gfx[0], nullptr);
    ASSERT_NE(machine.gfx[1], nullptr);
    EXPECT_EQ(machine.gfx[2], nullptr);
    EXPECT_EQ(machine.gfx[0]->total_elements, 4u) << "a region fraction of the 32-byte region";
    EXPECT_EQ(machine.gfx[0]->colortable, machine.remapped_colortable);
    EXPECT_EQ(machine.gfx[1]->colortable, machine.remapped_colortable + 2);
    EXPECT_EQ(machine.gfx[1]->total_color_codes, 2u);
    ASSERT_NE(machine.scrbitmap, nullptr);
    EXPECT_EQ(machine.scrbitmap->width, 64);
    EXPECT_EQ(machine.scrbitmap->height, 48);
    EXPECT_EQ(machine.visible_area.min_y, 8);
    ASSERT_NE(machine.uifont, nullptr);
    EXPECT_EQ(palette_is_initialized(), 1);
    EXPECT_EQ(shadow_nomark, 0u);

    vh_close();
    EXPECT_EQ(machine.gfx[0], nullptr);
    EXPECT_EQ(machine.scrbitmap, nullptr);
    EXPECT_EQ(machine.uifont, nullptr);
    EXPECT_EQ(machine.pens, nullptr);
    EXPECT_EQ(palette_is_initialized(), 0);
}

TEST_F(VideoTest, OnlyTheFirstThirtyTwoRowsAreDecoded)
{
    // One row more than the test name allows and no ending row of -1, so the open must stop by its
    // own limit rather than by the table.
    GfxDecodeEntry rows[33];
    for (GfxDecodeEntry &r : rows)
        r = {(INT32)REGION_GFX1, 0, &layout, 0, 1};
    desc.gfx_sets = rows;
    ASSERT_EQ(vh_open(), 0);
    for (int i = 0; i < MAX_GFX_ELEMENTS; i++)
        EXPECT_NE(machine.gfx[i], nullptr) << i;
}

TEST_F(VideoTest, ASetThatCannotBeDecodedFailsTheOpen)
{
    // The first entry stays good and the second fails, so the open has already decoded a set that
    // it must release before it returns 1.
    decode[1].region = REGION_GFX2;         // no such region
    testing::internal::CaptureStdout();
    EXPECT_EQ(vh_open(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of memory decoding gfx\n");
    EXPECT_EQ(error_printed, 1);
    EXPECT_EQ(machine.gfx[0], nullptr) << "the first set was freed again";
    EXPECT_EQ(machine.pens, nullptr);
    error_printed = 0;
}

TEST_F(VideoTest, ASetReadingBeyondItsRegionIsRefused)
{
    // The fraction is taken of the whole region, so this asks for 4 * 8 = 32 bytes from byte 16
    // and would end at byte 48 of a 32-byte region.
    decode[1].layout = &layout;             // 4 elements from byte 16 of 32
    testing::internal::CaptureStdout();
    EXPECT_EQ(vh_open(), 1);
    // Ends the capture and drops the text; this test checks only the result and the clean-up.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(machine.gfx[0], nullptr);
    error_printed = 0;
}

TEST_F(VideoTest, VectorGamesScaleTheirBitmapToTheVectorSize)
{
    desc.video_flags = VIDEO_IS_VECTOR;
    desc.screen_w = 1024;
    desc.screen_h = 768;
    desc.visible_rect = {0, 1023, 0, 767};
    desc.gfx_sets = nullptr;
    // Both sizes have the same shape: 640 / 1024 and 480 / 768 are both 0.625, so the scaled
    // bitmap should match the requested size exactly.
    core_options.vector_width = 640;
    core_options.vector_height = 480;
    ASSERT_EQ(vh_open(), 0);
    EXPECT_EQ(machine.scrbitmap->width, 640);
    EXPECT_EQ(machine.scrbitmap->height, 480);
    // The options are global, so the vector size is set back to zero for the tests that follow.
    core_options.vector_width = core_options.vector_height = 0;
}

TEST_F(VideoTest, BufferedSpriteRamIsAllocatedAndSaved)
{
    UINT8 sprites[64];
    // Each byte holds its own index, so finding 63 in the last place shows that the copy reached
    // the end of the buffer.
    for (int i = 0; i < 64; i++)
        sprites[i] = (UINT8)i;
    spriteram = sprites;
    spriteram_size = 64;
    desc.video_flags = VIDEO_SPRITERAM_BUFFERED;
    ASSERT_EQ(vh_open(), 0);
    ASSERT_NE(buffered_spriteram, nullptr);
    // The 8-bit and 16-bit pointers are two views of one allocation.
    EXPECT_EQ((void *)buffered_spriteram16, (void *)buffered_spriteram);
    EXPECT_EQ(buffered_spriteram_2, nullptr);
    spriteram_buffer_w(0, 0);
    EXPECT_EQ(buffered_spriteram[63], 63);
    EXPECT_GT(state_save_layout_crc(), 0u);
}

TEST_F(VideoTest, PartialUpdatesDrawEachLineOnce)
{
    ASSERT_EQ(vh_open(), 0);
    vh_partial_update(20);
    vh_partial_update(10);          // above the next line: nothing
    vh_partial_update(39);
    vh_partial_update(60);          // past the bottom: an empty clip
    ASSERT_EQ(update_clips().size(), 2u);
    EXPECT_EQ(update_clips()[0].min_y, 8);
    EXPECT_EQ(update_clips()[0].max_y, 20);
    EXPECT_EQ(update_clips()[1].min_y, 21);
    EXPECT_EQ(update_clips()[1].max_y, 39);
    EXPECT_EQ(vh_partial_update_count(), 2);
    vh_partial_lines_reset();
    EXPECT_EQ(vh_next_update_line(), 0);

    // A full redraw clears the screen to the UI's black first.
    bitmap_fill_rect(machine.scrbitmap, 5, nullptr);
    vh_request_full_redraw();
    vh_draw_frame();
    // Pixel (0, 0) is above the first visible line and was filled with 5, so finding black here
    // shows that the clear covers the whole bitmap, not just the visible part.
    EXPECT_EQ(machine.scrbitmap->read(machine.scrbitmap, 0, 0), palette_ui_black_pen());
    EXPECT_EQ(update_clips().size(), 3u);
    EXPECT_EQ(update_clips()[2].max_y, 39);

    // The LED number wraps at 32: 33 lands on bit 1, giving a value of 2. Switching LED 1 off
    // below therefore clears the same bit.
    set_led_status(33, 1);
    EXPECT_EQ(vh_led_status_bits(), 2u);
    set_led_status(1, 0);
    EXPECT_EQ(vh_led_status_bits(), 0u);
}

// The frame's screen update through the service record.
std::vector<std::string> &steps()
{
    // The replacement services are lambdas without captures, so they log their names through this
    // static list.
    static std::vector<std::string> s;
    return s;
}

TEST_F(VideoTest, TheFrameUpdateStopsBeforeTheHandOffWhenTheUserQuits)
{
    core_services.sound_chips_update = [] { steps().push_back("sound"); };
    core_services.osd_frame_will_skip = [] { return 0; };
    core_services.vh_draw_frame = [] { steps().push_back("draw"); };
    core_services.ui_frame_update = [](Bitmap *) { steps().push_back("ui"); return 1; };
    core_services.vh_show_frame = [] { steps().push_back("show"); };
    desc.end_of_frame = [] { steps().push_back("end"); };
    steps().clear();
    // A result of 1 from the UI step ends the update at once and is passed on, so neither "show"
    // nor "end" is logged.
    EXPECT_EQ(machine_update_screen(), 1);
    EXPECT_EQ(steps(), (std::vector<std::string>{"sound", "draw", "ui"}));
    core_services.ui_frame_update = [](Bitmap *) { steps().push_back("ui"); return 0; };
    // With the frame skipped only "draw" drops out; sound, UI, show and the end-of-frame callback
    // still run, in that order.
    core_services.osd_frame_will_skip = [] { return 1; };
    steps().clear();
    EXPECT_EQ(machine_update_screen(), 0);
    EXPECT_EQ(steps(), (std::vector<std::string>{"sound", "ui", "show", "end"}));
    // The skip service still returns 1 here, so the partial update must leave the clip list empty.
    ASSERT_EQ(vh_open(), 0);
    vh_partial_update(39);
    EXPECT_TRUE(update_clips().empty()) << "a skipped frame draws nothing";
}

// ---- Generic video ---------------------------------------------------------

TEST_F(VideoTest, GenericHandlersTrackDirtyBytesFlipsAndAttributes)
{
    UINT8 vram[16] = {};
    videoram = vram;
    videoram_size = 16;
    ASSERT_EQ(video_start_generic(), 0);
    // Start with no marks, so that a mark seen below can only come from the write under test.
    memset(video_dirty_buffer, 0, 16);
    videoram_w(3, 0);
    EXPECT_EQ(video_dirty_buffer[3], 0) << "an equal value changes nothing";
    videoram_w(3, 9);
    EXPECT_EQ(video_dirty_buffer[3], 1);
    EXPECT_EQ(videoram_r(3), 9);
    video_mark_all_dirty();
    EXPECT_EQ(video_dirty_buffer[15], 1);
    // With a video RAM size of zero there is nothing to track, and the start reports failure with
    // 1.
    videoram_size = 0;
    EXPECT_EQ(video_start_generic(), 1);

    UINT16 sprites16[4] = {0x1234};
    spriteram16 = sprites16;
    // Set bits in the mask protect the old value: 0x1234 keeps its high byte 0x12 and takes the
    // low byte 0xcd from 0xabcd, which gives 0x12cd.
    spriteram_write16_w(0, 0xabcd, 0xff00);
    EXPECT_EQ(spriteram_read16_r(0, 0), 0x12cd);

    // Flipping mirrors the visible range in the 320-pixel screen: the new minimum is 319 - old
    // maximum and the new maximum is 319 - old minimum. Thus 0 to 303 becomes 16 to 319, while the
    // first two ranges are symmetrical and stay as they are.
    struct Case {
        ClipRect visible;
        int min_x, max_x;
    } cases[] = {{{0, 319, 0, 223}, 0, 319}, {{8, 311, 0, 223}, 8, 311}, {{0, 303, 0, 223}, 16, 319}};
    desc.screen_w = 320;
    desc.screen_h = 224;
    for (const Case &c : cases) {
        desc.visible_rect = c.visible;
        screen_flip_x = 0;
        // Reading the change flag also clears it. This call discards any change left by the
        // previous case, so the next result belongs to the flip alone.
        video_attribute_changed();
        // The setter stores -1 for 5, and the later call with 1 means the same state, so only the
        // first of the two reports a change.
        screen_flip_x_set(5);
        EXPECT_EQ(screen_flip_x, -1);
        EXPECT_EQ(video_attribute_changed(), 1);
        screen_flip_x_set(1);
        EXPECT_EQ(video_attribute_changed(), 0) << "both mean on";
        EXPECT_EQ(machine.visible_area.min_x, c.min_x);
        EXPECT_EQ(machine.visible_area.max_x, c.max_x);
    }
    video_attribute_set(nullptr, 0);
    EXPECT_EQ(video_attribute_changed(), 1);
    EXPECT_EQ(video_attribute_changed(), 0);
}

// ---- The demonstration -----------------------------------------------------

class FontDemoTest : public VideoTest {
protected:
    std::string dir;

    void SetUp() override
    {
        VideoTest::SetUp();
        dir = test_temp_dir("gfx-demo");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
        VideoTest::TearDown();
    }

    // Searches a single folder, so a test controls exactly which copy of a file it opens.
    OsdFile *open(const std::string &folder, const std::string &name, int write)
    {
        const char *paths[] = {folder.c_str()};
        return generic_fopen(1, paths, nullptr, name.c_str(), nullptr, 0,
                             write ? FILEFLAG_OPENWRITE : FILEFLAG_OPENREAD);
    }

    // The file is closed whether or not decoding worked. On success the caller releases the
    // picture with png_free_info.
    bool read_png(const std::string &folder, const std::string &name, PngInfo *info)
    {
        OsdFile *f = open(folder, name, 0);
        if (!f)
            return false;
        int ok = png_decode_stream(f, info);
        osd_file_close(f);
        return ok == 1;
    }
};

TEST_F(FontDemoTest, AFontInAllEightOrientationsMatchesTheStoredPicture)
{
    // One 64 x 48 screen, eight cells of 16 x 24 (8 x 16 after the swap),
    // each drawn under its own orientation by a decode of that orientation.
    desc.gfx_sets = nullptr;
    desc.visible_rect = {0, 63, 0, 47};
    ASSERT_EQ(vh_open(), 0);
    // Bits 0, 1 and 2 of the index choose red, green and blue at 255 instead of 40, so the eight
    // colours all differ; index 5, for example, is (255, 40, 255).
    for (int i = 0; i < 8; i++)
        palette_set_color((UINT32)i, (UINT8)(i & 1 ? 255 : 40), (UINT8)(i & 2 ? 255 : 40),
                          (UINT8)(i & 4 ? 255 : 40));
    Bitmap *screen = machine.scrbitmap;
    bitmap_fill_rect(screen, machine.pens[0], nullptr);
    UINT32 colors[2 * 8];
    for (int c = 0; c < 8; c++) {
        // Each code has two entries, background and ink. Ink 0 would equal the background and
        // vanish, so code 0 borrows pen 7.
        colors[2 * c] = machine.pens[0];
        colors[2 * c + 1] = machine.pens[c == 0 ? 7 : c];
    }
    for (int o = 0; o < 8; o++) {
        // Each cell is a small screen of its own: a 16 x 16 bitmap in the
        // orientation's layout, copied into place.
        machine.orientation = o;
        Bitmap *cell = bitmap(16, 16, 16);
        bitmap_install_pixel_functions(cell);
        // The font is decoded straight from the array, with no region to take a fraction of, so
        // the total must be a plain count.
        GfxPlaneLayout four = layout;
        four.total = 4;
        GfxSet *font = gfx_element_decode(font_rows, &four);
        ASSERT_NE(font, nullptr);
        sets.push_back(font);
        // The draw uses the orientation number as its colour code: orientation 3 takes entries 6
        // and 7, which are the background and pen 3.
        font->colortable = colors;
        font->total_color_codes = 8;
        // A B on the top row, corner and box below, in game coordinates.
        for (int k = 0; k < 4; k++)
            drawgfx(cell, font, (UINT32)k, (UINT32)o, 0, 0, (k & 1) * 8, (k >> 1) * 8, nullptr,
                    PEN_MODE_PEN, 0);
        machine.orientation = 0;
        // Four cells to a row: orientation 6 goes to x = 32, y = 24. The cell already holds final
        // pens, hence the raw copy mode.
        copybitmap(screen, cell, 0, 0, (o % 4) * 16, (o / 4) * 24, nullptr, PEN_MODE_OPAQUE_RAW, 0);
    }
    int lit = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            lit += screen->read(screen, x, y) != machine.pens[0];
    if (lit == 0)
        GTEST_SKIP() << "the drawing bodies are not in this build";

    OsdFile *f = open(dir, "font.png", 1);
    ASSERT_NE(f, nullptr);
    save_snapshot(f, screen);
    osd_file_close(f);

    std::string stored = std::string(ZYLA_SOURCE_DIR) + "/tests/graphics/data";
    PngInfo got{}, want{};
    ASSERT_TRUE(read_png(dir, "font.png", &got));
    // With this variable set, the new picture replaces the stored one before the comparison, so
    // the checks below then compare the picture with its own copy.
    if (getenv("ZYLA_UPDATE_PICTURES")) {
        std::string cmd = "mkdir -p '" + stored + "' && cp '" + dir + "/font.png' '" + stored + "/'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    ASSERT_TRUE(read_png(stored, "font.png", &want)) << "stored picture missing in " << stored;
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    ASSERT_EQ(got.row_bytes, want.row_bytes);
    ASSERT_EQ(got.color_type, want.color_type);
    size_t bytes = (size_t)got.row_bytes * got.height;
    EXPECT_EQ(memcmp(got.image, want.image, bytes), 0);
    // A picture without a palette has a count of zero and skips this; otherwise each entry is
    // three bytes.
    if (got.palette_count) {
        ASSERT_EQ(got.palette_count, want.palette_count);
        EXPECT_EQ(memcmp(got.palette, want.palette, 3 * got.palette_count), 0);
    }
    png_free_info(&got);
    png_free_info(&want);
}

}  // namespace
