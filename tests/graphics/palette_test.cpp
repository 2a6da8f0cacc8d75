// The palette in indexed and direct-colour modes, its copies, brightness,
// colour tables and save state, and the palette RAM writers.
#include <string>

#include "gfx_fixture.h"
#include "host/display.h"
#include "host/fileio.h"
#include "host/window.h"

namespace {

class PaletteTest : public GfxTest {
protected:
    // Stands in for the UI font's colour table, into which palette_build_pens writes the UI pens.
    UINT32 font_colors[4] = {};
    GfxSet font{};

    void SetUp() override
    {
        GfxTest::SetUp();
        font.colortable = font_colors;
        desc.total_colors = 1024;
    }

    void TearDown() override
    {
        // The font is a member of this fixture, so the machine must not keep a pointer to it.
        machine.uifont = nullptr;
        osd_display_shutdown();
        GfxTest::TearDown();
    }

    // Creates and builds the palette on a display of the machine's depth.
    void open(int depth)
    {
        machine.color_depth = depth;
        // GfxTest::SetUp already made a window. This covers a test that shuts the display down and
        // opens a second time.
        if (!window_state()->exists)
            window_create();
        // The order matters: the display must run before pens are made for it, and the font must
        // be set before palette_build_pens fills its colours. A failed ASSERT here leaves only
        // this helper, not the test that called it.
        ASSERT_EQ(osd_display_start(64, 32, depth, 60, desc.video_flags, 0), 0);
        ASSERT_EQ(palette_create(), 0);
        machine.uifont = &font;
        ASSERT_EQ(palette_build_pens(), 0);
    }

    static std::vector<int> rgb(const UINT8 *c) { return {c[0], c[1], c[2]}; }
    // Reads the colour from the display, whereas color() below asks the palette. Comparing the two
    // shows whether a change was really sent on.
    std::vector<int> shown(UINT32 pen)
    {
        UINT8 r = 0, g = 0, b = 0;
        EXPECT_EQ(osd_display_pen_color(pen, &r, &g, &b), 1);
        return {r, g, b};
    }
    std::vector<int> color(UINT32 c)
    {
        UINT8 r = 0, g = 0, b = 0;
        palette_get_color(c, &r, &g, &b);
        return {r, g, b};
    }
};

TEST_F(PaletteTest, ShadowAndHighlightCopiesFollowEveryBaseColour)
{
    desc.video_flags = VIDEO_SHADOW_PENS | VIDEO_HIGHLIGHT_PENS;
    open(16);
    // Three blocks of 1024: base colours, then shadows from 1024, then highlights from 2048.
    EXPECT_EQ(palette_total_colors(), 3072u);
    palette_set_color(5, 100, 50, 10);
    // Shadows are 60 percent of the base: 100, 50, 10 become 60, 30, 6. The copy of colour 5 is at
    // 1024 + 5.
    EXPECT_EQ(machine.rgb_pens[1029], (UINT32)(60 << 16 | 30 << 8 | 6));
    // Highlights divide by 0.6 and round to nearest: 166.7 becomes 167, 83.3 becomes 83 and 16.7
    // becomes 17.
    EXPECT_EQ(machine.rgb_pens[2053], (UINT32)(167 << 16 | 83 << 8 | 17));
    palette_set_color(7, 240, 120, 60);
    // Dividing 240 by 0.6 gives 400, which is too bright. The channels are scaled together so that
    // the largest reaches 255: 120 * 255 / 240 = 127.5, rounded to 128. Clamping each channel
    // alone would give 255, 200, 100 and shift the hue.
    EXPECT_EQ(machine.rgb_pens[2055], (UINT32)(255 << 16 | 128 << 8 | 64));
    // The display shows the copies: none stays at its default colour.
    EXPECT_EQ(shown(1029), (std::vector<int>{60, 30, 6}));
    EXPECT_EQ(palette_shadow_table[5], 1029);
    // A shadow entry maps to itself, so shadowing a pixel twice darkens it once.
    EXPECT_EQ(palette_shadow_table[1029], 1029);
    // An entry at or above n is stored as it is, with no copies.
    palette_set_color(1030, 1, 2, 3);
    EXPECT_EQ(machine.rgb_pens[1030], 0x010203u);
}

TEST_F(PaletteTest, HighlightsWithoutShadowsFollowTheBaseColours)
{
    desc.video_flags = VIDEO_HIGHLIGHT_PENS;
    open(16);
    EXPECT_EQ(palette_total_colors(), 2048u);
    palette_set_color(3, 30, 60, 90);
    // With no shadow block, the highlights move down to start at 1024, so the copy of colour 3 is
    // at 1027.
    EXPECT_EQ(machine.rgb_pens[1027], (UINT32)(50 << 16 | 100 << 8 | 150));
}

TEST_F(PaletteTest, TheBuildPassSendsTheCopiesItMakes)
{
    // The driver's colours reach the display; so do their shadow copies,
    // not the defaults the display got at setup.
    desc.video_flags = VIDEO_SHADOW_PENS;
    // A lambda without captures converts to the plain function pointer that the descriptor holds.
    // Entries it doesn't write keep their default colours.
    desc.build_palette = [](UINT8 *colors, UINT16 *, const UINT8 *) {
        colors[0] = 200, colors[1] = 100, colors[2] = 50;
    };
    open(16);
    EXPECT_EQ(shown(0), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(shown(1024), (std::vector<int>{120, 60, 30}));
    palette_set_color(0, 10, 20, 30);
    EXPECT_EQ(shown(0), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ(shown(1024), (std::vector<int>{6, 12, 18}));
    // 1024 base colours and 1024 shadows fill 0 to 2047, so the first extra colour is 2048.
    EXPECT_EQ(font_colors[0], 2048u) << "UI black is the display's first extra colour";
    EXPECT_EQ(color(2048), (std::vector<int>{0, 0, 0}));
}

TEST_F(PaletteTest, BrightnessScalesAndClampsEachChannel)
{
    open(16);
    palette_set_color(9, 100, 200, 250);
    palette_set_brightness(9, 0.5);
    EXPECT_EQ(machine.rgb_pens[9], (UINT32)(50 << 16 | 100 << 8 | 125));
    palette_set_brightness(9, 1.5);
    // 200 * 1.5 = 300 must stop at 255; wrapping would give 44. Red is 150, not 75, because
    // brightness applies to the colour as set and not to the earlier 0.5 result.
    EXPECT_EQ(machine.rgb_pens[9], (UINT32)(150 << 16 | 255 << 8 | 255)) << "clamped, not wrapped";
    EXPECT_EQ(color(9), (std::vector<int>{100, 200, 250})) << "the colour as set";
    palette_set_brightness(5000, 2.0);      // out of range: ignored
}

TEST_F(PaletteTest, DirectModesComputePensFromTheChannelMasks)
{
    desc.total_colors = 16;
    desc.video_flags = VIDEO_RGB_DIRECT;
    open(15);
    EXPECT_EQ(palette_color_mode(), COLOR_MODE_DIRECT15);
    // Neither shadows nor highlights were requested, so there is no shadow table.
    EXPECT_EQ(palette_shadow_table, nullptr);
    palette_set_color(1, 255, 128, 7);
    // Each channel keeps its top five bits: 255 gives 31, 128 gives 16 and 7 gives 0. That makes
    // 31 << 10 | 16 << 5 = 0x7e00.
    EXPECT_EQ(machine.pens[1], 0x7e00u);
    // The palette and the display both go before the second open, which starts them again at the
    // new depth.
    palette_destroy();
    osd_display_shutdown();
    open(32);
    EXPECT_EQ(palette_color_mode(), COLOR_MODE_DIRECT32);
    palette_set_color(2, 0x12, 0x34, 0x56);
    EXPECT_EQ(machine.pens[2], 0x123456u);
    // Without a colour table of its own, the driver gets the pen array itself as the remapped
    // table.
    EXPECT_EQ(machine.remapped_colortable, machine.pens);
}

TEST_F(PaletteTest, DirectModesTakeTheDriversColoursIntoEveryCopy)
{
    // The driver's colour for entry 0 replaces the default black; setting
    // black again afterwards is a change, and the shadow follows the
    // driver's colour from the start.
    desc.total_colors = 16;
    desc.video_flags = VIDEO_RGB_DIRECT | VIDEO_SHADOW_PENS;
    desc.build_palette = [](UINT8 *colors, UINT16 *, const UINT8 *) {
        colors[0] = 200, colors[1] = 100, colors[2] = 50;
    };
    open(32);
    EXPECT_EQ(machine.pens[0], 0xc86432u);
    EXPECT_EQ(machine.rgb_pens[0], 0xc86432u);
    // 60 percent of 200, 100, 50 is 120, 60, 30. With 16 base colours, the shadow of entry 0 is
    // entry 16.
    EXPECT_EQ(machine.pens[16], 0x783c1eu) << "the shadow of the driver's colour";
    palette_set_color(0, 0, 0, 0);
    EXPECT_EQ(machine.pens[0], 0u);
    EXPECT_EQ(machine.pens[16], 0u);
}

TEST_F(PaletteTest, CreationRefusesImpossibleShapes)
{
    desc.video_flags = VIDEO_RGB_DIRECT;
    // A direct-colour mode can't be combined with a colour table.
    desc.color_table_len = 4;
    EXPECT_EQ(palette_create(), 1);
    desc.video_flags = VIDEO_SHADOW_PENS;
    desc.color_table_len = 0;
    // Shadows double the count: 32768 becomes 65536, the most that 16-bit indices can tell apart.
    // One more base colour makes 65538 and is refused.
    desc.total_colors = 32768;
    EXPECT_EQ(palette_create(), 0);
    palette_destroy();
    desc.total_colors = 32769;
    EXPECT_EQ(palette_create(), 1);
    // A refused creation leaves no pens behind, which the next call depends on.
    EXPECT_EQ(machine.pens, nullptr);
    palette_set_color(0, 1, 2, 3);          // no palette: logged, no change
}

TEST_F(PaletteTest, TheColourTableIsRemappedThroughThePens)
{
    desc.total_colors = 16;
    desc.color_table_len = 8;
    desc.build_palette = [](UINT8 *, UINT16 *colortable, const UINT8 *) {
        colortable[0] = 7;
        colortable[1] = 99;                 // out of range
    };
    open(16);
    EXPECT_EQ(machine.game_colortable[0], 7);
    // Entry 0 holds colour 7, and in this indexed mode the pen is the colour number itself.
    EXPECT_EQ(machine.remapped_colortable[0], 7u);
    // The builder left this entry alone, so it keeps its default, its own index.
    EXPECT_EQ(machine.remapped_colortable[2], 2u);
    // The bad entry falls back to pen 0, and the message names both its index and its value.
    EXPECT_EQ(machine.remapped_colortable[1], 0u);
    EXPECT_STREQ(ui_message_text(), "colortable[1] (=99) out of range (total_colors = 16)");
}

TEST_F(PaletteTest, TheColoursAreSavedAndReloaded)
{
    desc.total_colors = 8;
    open(32);
    palette_set_color(3, 1, 2, 3);
    palette_set_brightness(4, 0.5);
    std::string tmp = test_temp_dir("gfx-palette");
    ASSERT_FALSE(tmp.empty());
    const char *paths[] = {tmp.c_str()};
    OsdFile *f = generic_fopen(1, paths, nullptr, "state", nullptr, 0, FILEFLAG_OPENWRITE);
    ASSERT_NE(f, nullptr);
    // Saving runs in a fixed order: begin on the open file, select the tag, store its data, then
    // write the file out before closing it.
    state_save_save_begin(f);
    state_save_select_tag(0);
    state_save_store_tag();
    state_save_write_file();
    osd_file_close(f);

    // Change both the colour and the brightness, so that values left over from before the load
    // can't pass for restored ones.
    palette_set_color(3, 9, 9, 9);
    palette_set_brightness(4, 1.0);
    f = generic_fopen(1, paths, nullptr, "state", nullptr, 0, FILEFLAG_OPENREAD);
    ASSERT_NE(f, nullptr);
    // The file must be checked before a tag is restored from it; 0 means it was accepted.
    ASSERT_EQ(state_save_check_file(f), 0);
    state_save_select_tag(0);
    state_save_restore_tag();
    state_save_release();
    osd_file_close(f);
    EXPECT_EQ(color(3), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(machine.pens[3], 0x010203u) << "the after-load hook recomputes the pens";
    // Brightness has no getter here, so it is probed indirectly. Colour 4 is blue by default. If
    // 1.0 were still stored, setting 0.5 would count as a change and darken the pen.
    palette_set_brightness(4, 0.5);
    EXPECT_EQ(machine.rgb_pens[4], 0xffu) << "brightness 0.5 came back: setting it again does nothing";
    std::string cmd = std::string("rm -rf '") + tmp + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
}

// A snapshot of the running palette names the program and its version
// in its "Software" text; pngcheck reads the texts back.
TEST_F(PaletteTest, SnapshotsNameTheProgramVersion)
{
    if (system("command -v pngcheck >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "reference tool not installed: pngcheck";
    desc.total_colors = 8;
    open(16);
    // The inclusive bounds match the 8 x 4 bitmap that is saved.
    machine.visible_area = {0, 7, 0, 3};
    Bitmap *b = bitmap(8, 4, 16);
    std::string tmp = test_temp_dir("gfx-snapshot");
    ASSERT_FALSE(tmp.empty());
    const char *paths[] = {tmp.c_str()};
    OsdFile *f = generic_fopen(1, paths, nullptr, "snap.png", nullptr, 0, FILEFLAG_OPENWRITE);
    ASSERT_NE(f, nullptr);
    save_snapshot(f, b);
    osd_file_close(f);
    std::string cmd = std::string("pngcheck -t '") + tmp + "/snap.png'";
    FILE *p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char line[256];
    // Read to the end before pclose, so the tool can finish writing and its exit status reflects
    // the file.
    while (fgets(line, sizeof line, p))
        out += line;
    EXPECT_EQ(pclose(p), 0) << out;
    // pngcheck prints the keyword on one line and its text indented on the next, hence the newline
    // in the pattern.
    EXPECT_NE(out.find("Software:\n    ZYLA " ZYLA_VERSION), std::string::npos) << out;
    cmd = std::string("rm -rf '") + tmp + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
}

// ---- Palette RAM ---------------------------------------------------------------

class PaletteRamTest : public PaletteTest {
protected:
    // Room for 32 colours of two bytes each. The split layouts keep low bytes here and high bytes
    // in ram2.
    UINT8 ram[64] = {};
    UINT8 ram2[64] = {};
    UINT16 ram16[64] = {};

    void SetUp() override
    {
        PaletteTest::SetUp();
        desc.total_colors = 32;
        open(32);
        // The writers store through these pointers before they work out a colour, so they must be
        // set before the first write.
        palette_ram = ram;
        palette_ram_2 = ram2;
        palette_ram16 = ram16;
    }
    std::vector<int> at(UINT32 c) { return color(c); }
};

TEST_F(PaletteRamTest, ByteLayoutsExpandTheirFields)
{
    using V = std::vector<int>;
    // The fields run from the top bit down: 0xc5 is intensity 3, blue 0, green 1, red 1. Each
    // nonzero gun forms 1 << 2 | 3 = 7, and 7 * 17 = 119. Blue stays 0 whatever the intensity.
    palette_ram_i2b2g2r2_w(20, 0xc5);
    EXPECT_EQ(at(20), (V{119, 119, 0}));
    palette_ram_i2b2g2r2_w(20, 0xc4);
    EXPECT_EQ(at(20), (V{0, 119, 0}));
    EXPECT_EQ(at(0), (V{0, 0, 0})) << "the UI's black pen reads black";
    palette_ram_b2g3r3_w(1, 0xff);
    // Three-bit guns weigh their bits 33, 71 and 151, which add up to 255. The two-bit blue has
    // only the upper two weights: 71 + 151 = 222.
    EXPECT_EQ(at(1), (V{255, 255, 222}));
    palette_ram_b3g3r2_w(2, 0xff);
    EXPECT_EQ(at(2), (V{255, 255, 255}));
    palette_ram_r3g3b2_w(3, 0x80 | 0x08 | 0x02);    // r bit 2, g bit 1, b bit 1
    EXPECT_EQ(at(3), (V{151, 71, 151}));
    palette_ram_b2g2r4_w(4, 0x5b);                  // b 01, g 01, r 1011
    EXPECT_EQ(at(4), (V{0xbb, 0x77, 0x77}));
    EXPECT_EQ(ram[4], 0x5b);
}

TEST_F(PaletteRamTest, PairSplitAndWordLayoutsFormTheirEntries)
{
    using V = std::vector<int>;
    // Big-endian pairs put the high byte at the even offset, so bytes 10 and 11 form 0x0c84: blue
    // 12, green 8, red 4.
    palette_ram_x4b4g4r4_be_w(10, 0x0c);
    palette_ram_x4b4g4r4_be_w(11, 0x84);
    EXPECT_EQ(at(5), (V{0x44, 0x88, 0xcc})) << "colour 5 from bytes 10 (high) and 11 (low)";
    // Little-endian pairs put the low byte first: 0x21 and 0x03 form 0x0321.
    palette_ram_x4r4g4b4_le_w(12, 0x21);
    palette_ram_x4r4g4b4_le_w(13, 0x03);
    EXPECT_EQ(at(6), (V{0x33, 0x22, 0x11}));
    palette_ram_x1r5g5b5_le_w(14, 0x1f);
    palette_ram_x1r5g5b5_le_w(15, 0x7c);
    EXPECT_EQ(at(7), (V{255, 0, 255}));
    // Split layouts use the offset itself as the colour number. Low byte 0x30 and high byte 0x12
    // form 0x1230.
    palette_ram_r4g4b4x4_split_lo_w(8, 0x30);
    palette_ram_r4g4b4x4_split_hi_w(8, 0x12);
    EXPECT_EQ(at(8), (V{0x11, 0x22, 0x33}));
    EXPECT_EQ(ram2[8], 0x12);

    ram16[9] = 0xffff;
    // Set bits in the last argument protect the old contents: 0xffff overwritten with 0 under
    // 0x00ff leaves 0x00ff. Red is then 31 and green 7, which expands to 7 << 3 | 7 >> 2 = 0x39.
    palette_ram16_x1b5g5r5_w(9, 0x0000, 0x00ff);
    EXPECT_EQ(ram16[9], 0x00ff) << "masked bits keep their value";
    EXPECT_EQ(at(9), (V{255, 0x39, 0}));
    palette_ram16_r5g5b5x1_w(10, 0xf800, 0);
    EXPECT_EQ(at(10), (V{255, 0, 0}));
    palette_ram16_r4g4b4_lsb_w(11, 0xf008, 0);     // red 1111 + 1
    EXPECT_EQ(at(11), (V{255, 0, 0}));
    // Without the extra low bit, red is 30: 30 << 3 | 30 >> 2 = 0xf7, just short of full.
    palette_ram16_r4g4b4_lsb_w(11, 0xf000, 0);     // red 11110
    EXPECT_EQ(at(11), (V{0xf7, 0, 0}));
    palette_ram16_x1g5r5b5_w(12, 0x7c00, 0);
    EXPECT_EQ(at(12), (V{0, 255, 0}));
}

TEST_F(PaletteRamTest, EveryFieldLayoutPutsEachChannelWhereItsNameSays)
{
    // Each layout gets an entry with red field 1, green 2, blue 3 (4 bits)
    // or red 1, green 2, blue 4 (5 bits) at the positions its name gives.
    using W8 = void (*)(UINT32, UINT8);
    using W16 = void (*)(UINT32, UINT16, UINT16);
    // r, g and b are the bit positions where the fields start. A row fills in only the writers its
    // kind uses; byte_writer takes the low byte for split layouts.
    struct Row {
        const char *name;
        int bits, r, g, b;
        W8 byte_writer;
        int kind;               // 0 pair LE, 1 pair BE, 2 split, 3 word
        W8 hi_writer;
        W16 word_writer;
    } rows[] = {
        {"x4b4g4r4_le", 4, 0, 4, 8, palette_ram_x4b4g4r4_le_w, 0, nullptr, nullptr},
        {"x4b4g4r4_be", 4, 0, 4, 8, palette_ram_x4b4g4r4_be_w, 1, nullptr, nullptr},
        {"x4b4g4r4_split", 4, 0, 4, 8, palette_ram_x4b4g4r4_split_lo_w, 2, palette_ram_x4b4g4r4_split_hi_w, nullptr},
        {"x4b4g4r4_16", 4, 0, 4, 8, nullptr, 3, nullptr, palette_ram16_x4b4g4r4_w},
        {"x4b4r4g4_le", 4, 4, 0, 8, palette_ram_x4b4r4g4_le_w, 0, nullptr, nullptr},
        {"x4b4r4g4_be", 4, 4, 0, 8, palette_ram_x4b4r4g4_be_w, 1, nullptr, nullptr},
        {"x4b4r4g4_split", 4, 4, 0, 8, palette_ram_x4b4r4g4_split_lo_w, 2, palette_ram_x4b4r4g4_split_hi_w, nullptr},
        {"x4r4b4g4_split", 4, 8, 0, 4, palette_ram_x4r4b4g4_split_lo_w, 2, palette_ram_x4r4b4g4_split_hi_w, nullptr},
        {"x4r4g4b4_le", 4, 8, 4, 0, palette_ram_x4r4g4b4_le_w, 0, nullptr, nullptr},
        {"x4r4g4b4_be", 4, 8, 4, 0, palette_ram_x4r4g4b4_be_w, 1, nullptr, nullptr},
        {"x4r4g4b4_16", 4, 8, 4, 0, nullptr, 3, nullptr, palette_ram16_x4r4g4b4_w},
        {"b4x4r4g4_le", 4, 4, 0, 12, palette_ram_b4x4r4g4_le_w, 0, nullptr, nullptr},
        {"r4g4b4x4_split", 4, 12, 8, 4, palette_ram_r4g4b4x4_split_lo_w, 2, palette_ram_r4g4b4x4_split_hi_w, nullptr},
        {"r4g4b4x4_16", 4, 12, 8, 4, nullptr, 3, nullptr, palette_ram16_r4g4b4x4_w},
        {"r4x4b4g4_le", 4, 12, 0, 4, palette_ram_r4x4b4g4_le_w, 0, nullptr, nullptr},
        {"b4g4r4x4_split", 4, 4, 8, 12, palette_ram_b4g4r4x4_split_lo_w, 2, palette_ram_b4g4r4x4_split_hi_w, nullptr},
        {"b4g4r4x4_16", 4, 4, 8, 12, nullptr, 3, nullptr, palette_ram16_b4g4r4x4_w},
        {"x1b5g5r5_le", 5, 0, 5, 10, palette_ram_x1b5g5r5_le_w, 0, nullptr, nullptr},
        {"x1b5g5r5_be", 5, 0, 5, 10, palette_ram_x1b5g5r5_be_w, 1, nullptr, nullptr},
        {"x1b5g5r5_16", 5, 0, 5, 10, nullptr, 3, nullptr, palette_ram16_x1b5g5r5_w},
        {"x1r5g5b5_le", 5, 10, 5, 0, palette_ram_x1r5g5b5_le_w, 0, nullptr, nullptr},
        {"x1r5g5b5_16", 5, 10, 5, 0, nullptr, 3, nullptr, palette_ram16_x1r5g5b5_w},
        {"x1g5r5b5_16", 5, 5, 10, 0, nullptr, 3, nullptr, palette_ram16_x1g5r5b5_w},
        {"r5g5b5x1_le", 5, 11, 6, 1, palette_ram_r5g5b5x1_le_w, 0, nullptr, nullptr},
        {"r5g5b5x1_16", 5, 11, 6, 1, nullptr, 3, nullptr, palette_ram16_r5g5b5x1_w},
    };
    for (const Row &row : rows) {
        // The three values differ, so two swapped channels can't cancel out. For x4b4r4g4 the
        // entry is 1 << 4 | 2 << 0 | 3 << 8 = 0x312.
        UINT32 fr = 1, fg = 2, fb = row.bits == 4 ? 3 : 4;
        UINT16 v = (UINT16)(fr << row.r | fg << row.g | fb << row.b);
        const UINT32 index = 6;
        switch (row.kind) {
        // Both halves are written in each case, so nothing left in RAM by an earlier row can leak
        // into this one.
        case 0: row.byte_writer(2 * index, (UINT8)v); row.byte_writer(2 * index + 1, (UINT8)(v >> 8)); break;
        case 1: row.byte_writer(2 * index, (UINT8)(v >> 8)); row.byte_writer(2 * index + 1, (UINT8)v); break;
        case 2: row.byte_writer(index, (UINT8)v); row.hi_writer(index, (UINT8)(v >> 8)); break;
        default: row.word_writer(index, v, 0); break;
        }
        // Four-bit fields repeat their digit, so 3 becomes 0x33. Five-bit fields refill the low
        // bits from the top ones, so 4 becomes 32 | 1 = 33.
        auto expand = [&](UINT32 f) { return row.bits == 4 ? (int)(f * 17) : (int)(f << 3 | f >> 2); };
        EXPECT_EQ(at(index), (std::vector<int>{expand(fr), expand(fg), expand(fb)})) << row.name;
    }
}

TEST_F(PaletteRamTest, IntensityAndWideLayoutsRemindOfSixBitsPerGun)
{
    using V = std::vector<int>;
    // The top nibble is the intensity. At 15 the guns come out in full, 1 * 17, 2 * 17 and 3 * 17;
    // at 0, further down, even full guns give black.
    palette_ram16_i4r4g4b4_w(1, 0xf123, 0);
    EXPECT_EQ(at(1), (V{17, 34, 51}));
    EXPECT_STREQ(ui_message_text(), "driver should use VIDEO_NEEDS_6BITS_PER_GUN flag");
    palette_ram16_i4r4g4b4_w(1, 0x0fff, 0);
    EXPECT_EQ(at(1), (V{0, 0, 0}));
    palette_ram16_r4g4b4i4_w(2, 0x123f, 0);
    EXPECT_EQ(at(2), (V{17, 34, 51}));
    // Two words make one colour, so words 6 and 7 form colour 3: 0x0012 supplies red, and 0x3456
    // green and blue.
    palette_ram16_x8r8g8b8_w(6, 0x0012, 0);
    palette_ram16_x8r8g8b8_w(7, 0x3456, 0);
    EXPECT_EQ(at(3), (V{0x12, 0x34, 0x56}));
    // Clear the old reminder first; with the flag set, the same write must then leave the message
    // empty.
    ui_reset();
    desc.video_flags |= VIDEO_NEEDS_6BITS_PER_GUN;
    palette_ram16_x8r8g8b8_w(7, 0x3456, 0);
    EXPECT_STREQ(ui_message_text(), "");
    EXPECT_EQ(palette_ram16_r(7, 0), 0x3456);
    EXPECT_EQ(palette_ram_2_r(0), 0);
}

TEST_F(PaletteRamTest, ThreeColourPromsGiveFourBitChannels)
{
    // SetUp already opened a 32-colour palette. It is destroyed and the save registry emptied
    // before a two-colour one is created in its place.
    palette_destroy();
    state_save_clear_registry();
    desc.total_colors = 2;
    ASSERT_EQ(palette_create(), 0);
    // The PROM holds the reds, then the greens, then the blues, one byte per colour. Colour 0
    // reads bytes 0, 2 and 4, giving 1, 4 and 15; colour 1 reads 2, 8 and 0.
    const UINT8 prom[6] = {1, 2, 4, 8, 15, 0};
    palette_init_prom_rgb4(nullptr, nullptr, prom);
    machine.uifont = nullptr;
    // The four bits weigh 14, 31, 67 and 143, which add up to 255.
    EXPECT_EQ(at(0), (std::vector<int>{14, 67, 255}));
    EXPECT_EQ(at(1), (std::vector<int>{31, 143, 0}));
}

}  // namespace
