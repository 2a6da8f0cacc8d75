// AVG/DVG: lists in vector memory drawn through the vector display, busy
// timing, scaling, the stack limits, zeroed memory and the colour tables.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "common.h"
#include "device_fixture.h"
#include "devices/avgdvg.h"
#include "devices/vector.h"
#include "host/config.h"
#include "host/throttle.h"


namespace {

// Runs short display lists through the AVG and DVG vector generators and checks the pixels they
// light, how long they stay busy and what they log. The fixture owns the vector memory and lends
// it to the device through the global vectorram. A drawing test calls start(), fills the memory
// with words(), and draw() then runs the list and renders it into a 64 x 64 bitmap for lit() and
// lit_count(). Emulated time moves only through advance(), which lets the busy period end.
constexpr int SIZE = 64;

class VecgenTest : public DeviceTest {
protected:
    std::vector<UINT8> ram = std::vector<UINT8>(0x4000, 0);
    Bitmap *bitmap = nullptr;
    CoreOptions saved_options{};

    void SetUp() override
    {
        DeviceTest::SetUp();
        saved_options = core_options;
        // With antialiasing, translucency and flicker off and a beam one pixel wide, a list lights
        // an exact set of pixels, which the counts in the tests rely on. The options are global,
        // so TearDown() puts the saved copy back.
        core_options.antialias = 0;
        core_options.translucency = 0;
        core_options.beam_width = 0x10000;
        core_options.vector_flicker = 0;
        // Has to precede start(): the bitmap is allocated as a tracked resource, and
        // end_resource_tracking() releases it in TearDown().
        begin_resource_tracking();
        machine.color_depth = 32;
        machine.visible_area = ClipRect{0, SIZE, 0, SIZE};
        vectorram = ram.data();
        vectorram_size = ram.size();
        vector_updates = 0;
    }
    void TearDown() override
    {
        end_resource_tracking();
        core_options = saved_options;
        vectorram = nullptr;
        vectorram_size = 0;
        DeviceTest::TearDown();
    }
    void start(int type)
    {
        ASSERT_EQ(vecgen_start(type), 0);
        vecgen_colours_white();
        bitmap = bitmap_new_depth_tracked(SIZE, SIZE, 32);
        ASSERT_NE(bitmap, nullptr);
    }
    // Stores each word low byte first from address 0, so 0xa036 becomes 0x36, 0xa0. Memory beyond
    // the list keeps its old contents, so a list has to end itself with a halt or a jump.
    void words(std::initializer_list<int> list)
    {
        int i = 0;
        for (int w : list) {
            ram[2 * i] = (UINT8)w;
            ram[2 * i + 1] = (UINT8)(w >> 8);
            i++;
        }
    }
    bool lit(int x, int y) const { return static_cast<UINT32 *>(bitmap->line[y])[x] != 0; }
    int lit_count() const
    {
        int n = 0;
        for (int y = 0; y < SIZE; y++)
            for (int x = 0; x < SIZE; x++)
                n += lit(x, y);
        return n;
    }
    void draw()
    {
        vecgen_go_w(0, 0);
        vector_display_update(bitmap, 0);
    }
};

TEST_F(VecgenTest, StartChecks)
{
    DeviceLog log;
    vectorram_size = 0;
    EXPECT_EQ(vecgen_start(1), 1);
    EXPECT_TRUE(log.has("Error: vectorram_size not initialized\n"));
    vectorram_size = ram.size();
    EXPECT_EQ(vecgen_start(11), 1);
    EXPECT_TRUE(log.has("Error: unknown Atari Vector Game Type\n"));
    EXPECT_EQ(vecgen_start_dvg(), 0);
}

TEST_F(VecgenTest, DvgAbsoluteThenVector)
{
    start(1);
    // labs x 10, y 64 - 54 = 10, scale 0 (no point: a dark vct9 moves the
    // beam there); vct9 dx 5 with z 15; halt.
    words({0xa000 | 54, 0x0000 | 10, 0x9000, 0x0000, 0x9000, 0xf000 | 5, 0xb000});
    draw();
    for (int x = 10; x <= 15; x++)
        EXPECT_TRUE(lit(x, 10)) << x;
    EXPECT_EQ(lit_count(), 6);
    EXPECT_EQ(vector_updates, 1);
    EXPECT_EQ(vecgen_done_r(0), 0);
    // 19 units of 4.5 us make 85.5 us; the two reads fall 0.1 us before and 0.1 us after that
    // moment.
    advance(19 * 4.5e-6 - 1e-7);  // length 1 + 9 + 9
    EXPECT_EQ(vecgen_done_r(0), 0);
    advance(2e-7);
    EXPECT_EQ(vecgen_done_r(0), 1);
}

TEST_F(VecgenTest, DvgLabsSignedYAndShrinkingScale)
{
    start(1);
    // y from -1: (64 + 1) << 16, then up by 5 to 60; rows 60-63 show.
    words({0xafff, 0x0000 | 20, 0x9000, 0x0000, 0x9000 | 5, 0xf000, 0xb000});
    draw();
    for (int y = 60; y < SIZE; y++)
        EXPECT_TRUE(lit(20, y)) << y;
    // The line covers rows 65 down to 60, but the bitmap ends at row 63.
    EXPECT_EQ(lit_count(), 4);
    advance(0.001);

    // Scale 1 makes vct9 t = -1: a shift of 10 and a length of 0.
    words({0xa000 | 54, 0x1000 | 10, 0x9000, 0x0000, 0x9000, 0xf000 | 5, 0xb000});
    draw();
    // The four pixels of the first list are gone too, so a display update also erases the frame
    // before it.
    EXPECT_EQ(lit_count(), 1);  // moves 5/1024 of a pixel
    advance(0);
    EXPECT_EQ(vecgen_done_r(0), 1);
}

TEST_F(VecgenTest, DvgIntensityFollowsTranslucency)
{
    core_options.translucency = 1;
    start(1);
    vector_intensity_scale_set(1.0f);
    vector_gamma_set(1.0f);
    words({0xa000 | 54, 10, 0x9000, 0x0000, 0x9000, 0xf000 | 1, 0xb000});
    draw();
    UINT32 translucent = static_cast<UINT32 *>(bitmap->line[10])[10] & 0xff;
    // The low byte is one channel of a white pixel: 255 x 180 = 45900, and 45900 >> 8 = 179.
    EXPECT_EQ(translucent, (255u * 180) >> 8);  // z 15 x 12
}

TEST_F(VecgenTest, AvgScaleFromScal)
{
    start(2);
    // cntr; scal 0x7000 (0xff00); vctr dx 16 with z 14; halt.
    words({0x8000, 0x7000, 0x0000, 0xe010, 0x2000});
    draw();
    for (int x = 32; x <= 47; x++)
        EXPECT_TRUE(lit(x, 32)) << x;
    // The scale is just under one: 16 x 0xff00 / 0x10000 = 15.94, so the beam runs from 32 to
    // 47.94 and stops in column 47.
    EXPECT_EQ(lit_count(), 16);
    EXPECT_EQ(vecgen_done_r(0), 0);
    advance(0.001);

    // scal 0x70ff: scale 0, nothing moves, the length stays 1.
    words({0x8000, 0x70ff, 0x0000, 0xe010, 0x2000});
    vector_updates = 0;
    vecgen_go_w(0, 0);
    EXPECT_EQ(vecgen_done_r(0), 1);
    EXPECT_EQ(vector_updates, 0);
}

TEST_F(VecgenTest, AvgZeroedMemory)
{
    start(2);
    DeviceLog log;
    // The fixture's memory starts as zeros and no words() call has changed it.
    vecgen_go_w(0, 0);
    EXPECT_TRUE(log.has("VGO with zeroed vector memory\n"));
    EXPECT_EQ(vecgen_done_r(0), 1);
    EXPECT_EQ(vector_updates, 0);
}

TEST_F(VecgenTest, AvgStackLimits)
{
    start(2);
    DeviceLog log;
    // Eight nested jsrl, each to the next word.
    words({0xa001, 0xa002, 0xa003, 0xa004, 0xa005, 0xa006, 0xa007, 0xa008, 0x2000});
    vecgen_go_w(0, 0);
    EXPECT_TRUE(log.has("\n*** Vector generator stack overflow! ***\n"));
    vecgen_reset_w(0, 0);
    EXPECT_EQ(vecgen_done_r(0), 1);

    words({0x7000, 0xc000, 0x2000});  // rtsl with nothing pushed
    vecgen_go_w(0, 0);
    EXPECT_TRUE(log.has("\n*** Vector generator stack underflow! ***\n"));
}

TEST_F(VecgenTest, RunawayListEnds)
{
    start(1);
    words({0xe000});  // jmpl to itself
    // The call has to return although the list never reaches a halt; 10 ms of emulated time then
    // outlast the busy period.
    vecgen_go_w(0, 0);
    advance(0.01);
    EXPECT_EQ(vecgen_done_r(0), 1);
}

TEST_F(VecgenTest, ColourTables)
{
    vecgen_colours_rgb();
    EXPECT_EQ(vecgen_colour(5), 0xff00ff);
    EXPECT_EQ(vecgen_colour(13), 0xff00ff);
    vecgen_colours_aqua();
    EXPECT_EQ(vecgen_colour(31), 0x44ffff);

    // The colour RAM handlers take inverted data, hence the ~: d is 0x0b here. 17 + 238 = 255
    // gives full red, and 238 alone a slightly weaker green.
    vecgen_colour_ram_a_w(3, (UINT8)~0x0b);  // d bits 0, 1, 3
    EXPECT_EQ(vecgen_colour(3), (17 + 238) << 16 | 238 << 8);
    vecgen_colour_ram_b_w(4, (UINT8)~0x0d);  // d bits 0, 2, 3
    EXPECT_EQ(vecgen_colour(4), (238 + 17) << 16 | 238);
    vecgen_colour_ram_c_w(0x15, (UINT16)~0x03, 0);  // index 5; d bits 0, 1
    EXPECT_EQ(vecgen_colour(5), (238 + 17) << 8);
    vecgen_colour_ram_c_w(6, 0, 0x00ff);  // low byte masked: ignored
    EXPECT_EQ(vecgen_colour(6), 0x44ffff);
}

}  // namespace
