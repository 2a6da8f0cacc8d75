// The element drawing entry points and the bitmap copies, seen through a
// recording stand-in for the depth bodies: checks, messages, wrapping, the
// alpha fallback, the pen-usage shortcut, orientation and dispatch.
#include "gfx_fixture.h"

#include <functional>

#include "base/profiler.h"

namespace {

// Runs the public drawing calls with the depth bodies replaced by recorders, so a test checks the
// arguments that would reach a body rather than pixels. Calls pile up in body_calls() until
// cleared; a test that uses only_call() after several draws has to clear the list between them.
class DrawEntryTest : public GfxTest {
protected:
    UINT32 colors[64] = {};
    Bitmap *dest = nullptr;
    GfxSet *set = nullptr;

    void SetUp() override
    {
        GfxTest::SetUp();
        record_bodies();
        // The raw and lookup modes take different paths in the entry points, so the table must be
        // filled before the first draw. The 8 x 8 bitmap serves no other purpose here.
        bitmap_install_pixel_functions(bitmap(8, 8, 8));     // fills pen_mode_is_raw
        // Width and height differ, so mirroring against the wrong dimension gives a wrong position
        // in the orientation test.
        dest = bitmap(256, 224, 16);
        set = plain_set(16, 8, 10, 4, colors, 4);
        // Bits 1 and 2 are set and bit 0 is clear, so with pen 0 transparent these elements count
        // as solid. Tests that need another outcome overwrite the mask of the element they draw.
        for (UINT32 n = 0; n < 10; n++)
            set->pen_usage[n] = 0x6;            // pens 1 and 2
    }

    // EXPECT_EQ records a wrong count but lets the test run on, so an empty list must yield a
    // blank static record instead of calling back() on an empty vector. With several calls the
    // newest is returned.
    const BodyCall &only_call()
    {
        EXPECT_EQ(body_calls().size(), 1u);
        static BodyCall none{};
        return body_calls().empty() ? none : body_calls().back();
    }
};

TEST_F(DrawEntryTest, MissingSetOrColourTableIsReportedAndNothingDrawn)
{
    drawgfx(dest, nullptr, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0);
    EXPECT_STREQ(ui_message_text(), "drawgfx() gfx == 0");
    set->colortable = nullptr;
    // These modes look pens up in the colour table, so each is refused without one. The message is
    // reset in every pass, otherwise the text left by the previous mode would satisfy the check.
    for (PenMode m : {0, 2, 4, 6, 7}) {
        ui_reset();
        pdrawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, m, 0, 0);
        EXPECT_STREQ(ui_message_text(), "drawgfx() gfx->colortable == 0") << m;
    }
    EXPECT_TRUE(body_calls().empty());
    // These modes work without a colour table. Element 0 uses pens 1 and 2 only, so a transparent
    // argument of 0 hides nothing and the pen-usage shortcut cannot drop any of the five calls.
    for (PenMode m : {1, 3, 5, 8, 10})
        drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, m, 0);
    EXPECT_EQ(body_calls().size(), 5u);
}

// Codes wrap by the 10 elements and colours by the 4 colour sets: 13 becomes 3 and 5 becomes 1. In
// a raw mode the colour is no table index, so 500 arrives as it is, where wrapping would give 0.
TEST_F(DrawEntryTest, CodeAndColourWrapAndRawColoursPassUnchanged)
{
    drawgfx(dest, set, 13, 5, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0);
    EXPECT_EQ(only_call().code, 3u);
    EXPECT_EQ(only_call().color, 1u);
    body_calls().clear();
    // The remainder is taken unsigned: 4294967295 % 10 is 5. A signed -1 would give a negative
    // index.
    drawgfx(dest, set, (UINT32)-1, 500, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE_RAW, 0);
    EXPECT_EQ(only_call().code, 0xffffffffu % 10);
    EXPECT_EQ(only_call().color, 500u);
}

// Bit n of pen_usage tells whether pen n occurs in the element. If all used pens are transparent
// the call is dropped; if none is, the mode becomes opaque; a mixture keeps its mode.
TEST_F(DrawEntryTest, PenUsageDropsBlankElementsAndMakesSolidOnesOpaque)
{
    set->pen_usage[0] = 1;                  // only pen 0
    drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0);
    EXPECT_TRUE(body_calls().empty());
    // The element holds pen 0 alone while pen 5 is the transparent one, so nothing can show
    // through and the same element that was just dropped is now drawn opaque.
    drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 5);
    EXPECT_EQ(only_call().mode, PEN_MODE_OPAQUE);
    body_calls().clear();
    set->pen_usage[1] = 0x6;                // pens 1 and 2 under mask 0xF: all transparent
    drawgfx(dest, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN_MASK, 0xf);
    EXPECT_TRUE(body_calls().empty());
    // 0x30 & 0xf is 0, so no used pen is masked out. For the element before it, 0x6 lies wholly
    // inside 0xf.
    set->pen_usage[2] = 0x30;               // pens 4 and 5: none transparent
    drawgfx(dest, set, 2, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN_MASK, 0xf);
    EXPECT_EQ(only_call().mode, PEN_MODE_OPAQUE);
    body_calls().clear();
    set->pen_usage[3] = 0x3;                // pens 0 and 1 with pen 0 transparent: unchanged
    drawgfx(dest, set, 3, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0);
    EXPECT_EQ(only_call().mode, PEN_MODE_PEN);
}

TEST_F(DrawEntryTest, AlphaModesFallBackWhenBlendingIsOff)
{
    // Frame 0 is even: mode 11 draws as mode 2 with its low byte.
    set->pen_usage[0] = 0x3f;
    drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_ALPHA_ONE, 0x0302);
    EXPECT_EQ(only_call().mode, PEN_MODE_PEN);
    EXPECT_EQ(only_call().arg, 2);
    body_calls().clear();
    drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_ALPHA, 0x0305);
    EXPECT_EQ(only_call().mode, PEN_MODE_PEN);
    EXPECT_EQ(only_call().arg, 5);
    body_calls().clear();
    // With blending on, both the mode and the whole argument 0x0302 must pass through; without it
    // only the low byte, 2, survived as the transparent pen.
    alpha_active = 1;
    drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_ALPHA_ONE, 0x0302);
    EXPECT_EQ(only_call().mode, PEN_MODE_ALPHA_ONE);
    EXPECT_EQ(only_call().arg, 0x0302);
}

// The axis swap comes first and the mirrors act on its result. For swap plus mirror X, (10, 20)
// becomes (20, 10) and then x = 256 - 16 - 20 = 220; the flips 1,0 become 0,1 and then 1,1. The
// element size itself is not swapped, so 16 stays the width.
TEST_F(DrawEntryTest, OrientationMovesPositionFlipsAndClip)
{
    struct Case {
        int orientation;
        int want_x, want_y, want_fx, want_fy;
        ClipRect want_clip;
    } cases[] = {
        {0, 10, 20, 1, 0, {0, 99, 5, 50}},
        {ORIENT_MIRROR_X, 256 - 16 - 10, 20, 0, 0, {156, 255, 5, 50}},
        {ORIENT_MIRROR_Y, 10, 224 - 8 - 20, 1, 1, {0, 99, 173, 218}},
        {ORIENT_SWAP_XY, 20, 10, 0, 1, {5, 50, 0, 99}},
        {ORIENT_SWAP_XY | ORIENT_MIRROR_X, 256 - 16 - 20, 10, 1, 1, {205, 250, 0, 99}},
    };
    // Clip edges are inclusive, so mirroring uses size - 1 and exchanges the ends: x 0..99 becomes
    // 255 - 99 = 156 to 255, and y 5..50 becomes 223 - 50 = 173 to 218.
    ClipRect clip{0, 99, 5, 50};
    for (const Case &c : cases) {
        body_calls().clear();
        machine.orientation = c.orientation;
        drawgfx(dest, set, 0, 0, 1, 0, 10, 20, &clip, PEN_MODE_OPAQUE, 0);
        const BodyCall &call = only_call();
        EXPECT_EQ(call.sx, c.want_x) << c.orientation;
        EXPECT_EQ(call.sy, c.want_y) << c.orientation;
        EXPECT_EQ(call.flipx, c.want_fx) << c.orientation;
        EXPECT_EQ(call.flipy, c.want_fy) << c.orientation;
        EXPECT_EQ(call.clip.min_x, c.want_clip.min_x) << c.orientation;
        EXPECT_EQ(call.clip.max_x, c.want_clip.max_x) << c.orientation;
        EXPECT_EQ(call.clip.min_y, c.want_clip.min_y) << c.orientation;
        EXPECT_EQ(call.clip.max_y, c.want_clip.max_y) << c.orientation;
    }
    EXPECT_EQ(clip.min_x, 0) << "the caller's clip is never written";
    body_calls().clear();
    // A null clip must reach the body as no clip, even though the orientation of the last case is
    // still set.
    drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0);
    EXPECT_FALSE(only_call().has_clip);
}

// Depths 15 and 16 share one body class. The plain call passes no priority bitmap even though one
// is installed; pdrawgfx adds bit 31 to the caller's mask, and the overdraw form hands the mask on
// unchanged.
TEST_F(DrawEntryTest, EachDepthReachesItsBodyWithItsPriorityArguments)
{
    // Far smaller than the 32 x 32 destinations, which works because the recorders stand in for
    // the bodies and only the pointer is compared.
    Bitmap *pri = bitmap(4, 4, 8);
    priority_bitmap = pri;
    for (int depth : {8, 15, 16, 32}) {
        Bitmap *b = bitmap(32, 32, depth);
        body_calls().clear();
        drawgfx(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0);
        pdrawgfx(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0x12);
        pdrawgfx_overdraw(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0x12);
        ASSERT_EQ(body_calls().size(), 3u);
        int want = depth == 8 ? 0 : depth == 32 ? 2 : 1;
        for (const BodyCall &c : body_calls())
            EXPECT_EQ(c.depth_class, want);
        EXPECT_EQ(body_calls()[0].pri, nullptr);
        EXPECT_EQ(body_calls()[0].mask, 0u);
        EXPECT_EQ(body_calls()[1].pri, pri);
        EXPECT_EQ(body_calls()[1].mask, 0x80000012u);
        EXPECT_EQ(body_calls()[2].mask, 0x12u);
    }
}

TEST_F(DrawEntryTest, CallsThatWouldReadOutsideTheElementAreRefused)
{
    set->flags = GFXSET_PACKED;
    // Packed elements are tested without usage masks, so the refusal cannot depend on the
    // pen-usage shortcut.
    set->pen_usage = nullptr;
    for (PenMode m : {4, 5, 7, 8, 10}) {
        ui_reset();
        drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, m, 0);
        EXPECT_STREQ(ui_message_text(), "drawgfx pen mode not supported for packed gfx") << m;
    }
    EXPECT_TRUE(body_calls().empty());
    set->flags = 0;
    drawgfx(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_COLOR, 0);
    EXPECT_STREQ(ui_message_text(), "drawgfx pen mode not supported without colortable");
    // The code is reduced by the element count, and a count of zero has no remainder to take, so
    // the call must be refused before that step.
    set->total_elements = 0;
    drawgfx(dest, set, 3, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0);
    EXPECT_STREQ(ui_message_text(), "drawgfx() empty gfx not supported");
    EXPECT_TRUE(body_calls().empty());
}

TEST_F(DrawEntryTest, ZoomAtOneToOneIsDrawgfxAndZeroScaleIsNothing)
{
    // The horizontal scale of 0 ends the call before the set is looked at: a null set leaves the
    // message empty. At 0x10000 in both directions, which is 1.0 in 16.16 fixed point, the next
    // call reports drawgfx's own message.
    drawgfxzoom(dest, nullptr, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0, 0x10000);
    EXPECT_STREQ(ui_message_text(), "");
    drawgfxzoom(dest, nullptr, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0x10000, 0x10000);
    EXPECT_STREQ(ui_message_text(), "drawgfx() gfx == 0");
    set->pen_usage[0] = 1;
    drawgfxzoom(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0x10000, 0x10000);
    EXPECT_TRUE(body_calls().empty());
    Bitmap *pri = bitmap(4, 4, 8);
    priority_bitmap = pri;
    // The one-to-one shortcut must keep the two priority forms apart: the first gains bit 31 on
    // top of mask 4, the overdraw form does not.
    pdrawgfxzoom(dest, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0x10000, 0x10000, 4);
    pdrawgfxzoom_overdraw(dest, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0x10000,
                          0x10000, 4);
    ASSERT_EQ(body_calls().size(), 2u);
    EXPECT_EQ(body_calls()[0].mask, 0x80000004u);
    EXPECT_EQ(body_calls()[1].mask, 4u);
    ui_reset();
    // Half scale takes the real zoom path, which accepts fewer modes than drawgfx. Opaque mode
    // passed above only because the scale was one to one.
    drawgfxzoom(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0x8000, 0x8000);
    EXPECT_STREQ(ui_message_text(), "drawgfxzoom unsupported trans 00");
    drawgfxzoom(dest, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN_MASK_RAW, 0, 0x8000, 0x8000);
    EXPECT_STREQ(ui_message_text(), "drawgfxzoom unsupported trans 05");
}

// ---- Copies ----------------------------------------------------------------

TEST_F(DrawEntryTest, CopybitmapMapsLookupModesAndOrientsWithoutFlipping)
{
    Bitmap *src = bitmap(64, 32, 16);
    desc.total_colors = 8;
    ASSERT_EQ(palette_create(), 0);
    machine.pens[5] = 0x1234;
    copybitmap(dest, src, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 7);
    copybitmap(dest, src, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0);
    copybitmap(dest, src, 0, 0, 0, 0, nullptr, PEN_MODE_COLOR, 5);
    copybitmap(dest, src, 0, 0, 0, 0, nullptr, PEN_MODE_BLEND, 2);
    ASSERT_EQ(body_calls().size(), 4u);
    EXPECT_EQ(body_calls()[0].mode, PEN_MODE_OPAQUE_RAW);
    EXPECT_EQ(body_calls()[1].mode, PEN_MODE_PEN_RAW);
    EXPECT_EQ(body_calls()[1].arg, 0);
    EXPECT_EQ(body_calls()[2].mode, PEN_MODE_PEN_RAW);
    EXPECT_EQ(body_calls()[2].arg, 0x1234);
    EXPECT_EQ(body_calls()[3].mode, PEN_MODE_BLEND);
    body_calls().clear();
    copybitmap(dest, src, 0, 0, 0, 0, nullptr, PEN_MODE_COLOR, 8);
    EXPECT_TRUE(body_calls().empty()) << "a colour beyond the palette has no pen";

    machine.orientation = ORIENT_MIRROR_X;
    copybitmap(dest, src, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0);
    // The position is mirrored, 256 - 64 - 0 = 192, but the flip flag stays 0: the contents of a
    // bitmap are not reversed the way an element's are.
    EXPECT_EQ(only_call().sx, 192);
    EXPECT_EQ(only_call().flipx, 0);
}

TEST_F(DrawEntryTest, ScrollCopiesCoverEveryCaseOfRowsAndColumns)
{
    Bitmap *src = bitmap(256, 256, 16);
    Bitmap *dst = bitmap(256, 256, 16);
    // Runs one scroll copy and flattens each recorded call to {sx, sy, min_x, max_x, min_y,
    // max_y}. The comparisons below therefore also fix the order in which the pieces are issued.
    auto calls = [&](int rows, std::vector<INT32> rs, int cols, std::vector<INT32> cs) {
        body_calls().clear();
        copyscrollbitmap(dst, src, rows, rs.data(), cols, cs.data(), nullptr, PEN_MODE_OPAQUE, 0);
        std::vector<std::vector<int>> out;
        for (const BodyCall &c : body_calls())
            out.push_back({c.sx, c.sy, c.clip.min_x, c.clip.max_x, c.clip.min_y, c.clip.max_y});
        return out;
    };
    using V = std::vector<std::vector<int>>;
    EXPECT_EQ(calls(0, {}, 0, {}), (V{{0, 0, 0, 255, 0, 255}}));
    // Wrapping on both axes takes four copies: x at 10 and 10 - 256 = -246, y at 0 and -256. The
    // copies at y = -256 are issued although they lie outside the clip.
    EXPECT_EQ(calls(1, {10}, 1, {0}), (V{{-246, -256, 0, 255, 0, 255}, {-246, 0, 0, 255, 0, 255},
                                           {10, -256, 0, 255, 0, 255}, {10, 0, 0, 255, 0, 255}}));
    // A negative scroll that is an exact multiple of the width is normalised to 256, not 0, so the
    // first copy lies off the right edge and the second, at 0, fills the bitmap.
    EXPECT_EQ(calls(1, {-256}, 0, {}), (V{{256, 0, 0, 255, 0, 255}, {0, 0, 0, 255, 0, 255}}));
    // Four columns are 64 pixels wide each. Neighbours with equal scroll are merged, so the three
    // 8s form one strip 0..191 and the 16 gets 192..255; each strip is drawn twice, 256 apart.
    EXPECT_EQ(calls(0, {}, 4, {8, 8, 8, 16}),
              (V{{0, 8, 0, 191, 0, 255}, {0, -248, 0, 191, 0, 255},
                 {0, 16, 192, 255, 0, 255}, {0, -240, 192, 255, 0, 255}}));
    EXPECT_EQ(calls(2, {1, 2}, 0, {}),
              (V{{1, 0, 0, 255, 0, 127}, {-255, 0, 0, 255, 0, 127},
                 {2, 0, 0, 255, 128, 255}, {-254, 0, 0, 255, 128, 255}}));
    // A single row scroll moves the column strips along with the picture. The two equal columns
    // merge to the full width, shifted by 16: x 16..255 is one piece and the wrapped remainder,
    // 0..15, comes from the copy at -240.
    EXPECT_EQ(calls(1, {16}, 2, {4, 4}),
              (V{{16, 4, 16, 255, 0, 255}, {16, -252, 16, 255, 0, 255},
                 {-240, 4, 0, 15, 0, 255}, {-240, -252, 0, 15, 0, 255}}));
    // The same with the axes exchanged: the merged rows move down by 32, leaving 0..31 to the copy
    // at 32 - 256 = -224.
    EXPECT_EQ(calls(2, {3, 3}, 1, {32}),
              (V{{3, 32, 0, 255, 32, 255}, {-253, 32, 0, 255, 32, 255},
                 {3, -224, 0, 255, 0, 31}, {-253, -224, 0, 255, 0, 31}}));
    // Several rows together with several columns, or a negative count, draw nothing at all.
    EXPECT_TRUE(calls(2, {1, 2}, 2, {1, 2}).empty());
    EXPECT_TRUE(calls(-1, {1}, 0, {}).empty());

    // Without a clip under the axis swap the whole 224 x 256 bitmap is covered.
    Bitmap *tall = bitmap(224, 256, 16);
    machine.orientation = ORIENT_SWAP_XY;
    body_calls().clear();
    // Null scroll arrays are accepted because both counts are zero. The game sees this bitmap as
    // 256 x 224, so a default clip that confused the two sizes would lose part of the height or
    // width.
    copyscrollbitmap(tall, src, 0, nullptr, 0, nullptr, nullptr, PEN_MODE_OPAQUE, 0);
    ASSERT_EQ(body_calls().size(), 1u);
    const ClipRect &c = body_calls()[0].clip;
    EXPECT_EQ(c.min_x, 0);
    EXPECT_EQ(c.max_x, 223);
    EXPECT_EQ(c.min_y, 0);
    EXPECT_EQ(c.max_y, 255);
}

TEST_F(DrawEntryTest, CopyrozbitmapServesOpaqueOnePenAndColourModes)
{
    Bitmap *src = bitmap(16, 16, 16);
    desc.total_colors = 8;
    ASSERT_EQ(palette_create(), 0);
    machine.pens[6] = 0x77;
    // The steps of 0x10000 with zero cross terms map source to destination one to one. All three
    // modes reach the body as one-pen mode: opaque passes -1 as "no transparent pen" and ignores
    // the 9, and colour 6 becomes its pen 0x77. Priority 3 arrives without bit 31.
    copyrozbitmap(dest, src, 0, 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PEN_MODE_OPAQUE, 9, 3);
    copyrozbitmap(dest, src, 0, 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PEN_MODE_PEN, 9, 0);
    copyrozbitmap(dest, src, 0, 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PEN_MODE_COLOR, 6, 0);
    ASSERT_EQ(body_calls().size(), 3u);
    EXPECT_EQ(body_calls()[0].arg, -1);
    EXPECT_EQ(body_calls()[0].mask, 3u);
    EXPECT_EQ(body_calls()[1].arg, 9);
    EXPECT_EQ(body_calls()[2].arg, 0x77);
    for (const BodyCall &c : body_calls())
        EXPECT_EQ(c.mode, PEN_MODE_PEN);
    copyrozbitmap(dest, src, 0, 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PEN_MODE_PEN_RAW, 0, 0);
    EXPECT_STREQ(ui_message_text(), "copyrozbitmap unsupported trans 03");
    EXPECT_EQ(body_calls().size(), 3u);
}

// ---- Fills, crosshair, alpha tables -----------------------------------------

TEST_F(DrawEntryTest, FillsStoreThePenInThePixelWidth)
{
    // The expected value is the pen cut to the pixel size, as 0x1ff becomes 0xff at depth 8.
    // 0x0101 has two equal bytes and 0x1234 does not, so a fill that repeated a single byte would
    // fail on the second.
    struct Case {
        int depth;
        UINT32 pen, want;
    } cases[] = {{16, 0x0101, 0x0101}, {16, 0x1234, 0x1234}, {32, 0xff00ff, 0xff00ff},
                 {32, 0, 0}, {8, 0x1ff, 0xff}, {15, 0x7fff, 0x7fff}};
    for (const Case &c : cases) {
        Bitmap *b = bitmap(20, 10, c.depth);
        // The clip sticks out on the left and at the bottom and must be cut to x 0..9, y 2..9.
        // Pixels outside it must still read 0.
        ClipRect clip{-5, 9, 2, 40};
        bitmap_fill_rect(b, c.pen, &clip);
        for (int y = 0; y < 10; y++)
            for (int x = 0; x < 20; x++) {
                bool in = x <= 9 && y >= 2;
                ASSERT_EQ(b->read(b, x, y), in ? c.want : 0u) << c.depth << " " << x << "," << y;
            }
    }
    Bitmap *b = bitmap(20, 10, 16);
    machine.orientation = ORIENT_MIRROR_X;
    ClipRect clip{0, 1, 0, 0};
    bitmap_fill_rect(b, 9, &clip);
    // Memory is read directly to see the physical columns: mirrored in a width of 20, game columns
    // 0 and 1 are 19 and 18, and 17 must stay untouched.
    EXPECT_EQ(((UINT16 *)b->line[0])[19], 9);
    EXPECT_EQ(((UINT16 *)b->line[0])[18], 9);
    EXPECT_EQ(((UINT16 *)b->line[0])[17], 0);
    bitmap_fill_rect(b, 3, nullptr);
    EXPECT_EQ(((UINT16 *)b->line[9])[0], 3);
}

TEST_F(DrawEntryTest, CrosshairPlotsFourArmsInsideTheClip)
{
    Bitmap *b = bitmap(64, 64, 16);
    // Entry 1 is nonzero so that drawn pixels stand out from the zeroed bitmap; the loop below
    // counts any nonzero pixel as part of the crosshair.
    UINT32 font_colors[4] = {0, 0x7fff, 0, 0};
    GfxSet font{};
    font.colortable = font_colors;
    machine.uifont = &font;
    ClipRect clip{0, 12, 0, 63};
    draw_crosshair(b, 10, 10, &clip);
    int count = 0;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++)
            if (b->read(b, x, y)) {
                count++;
                EXPECT_TRUE((y == 10 && x != 10 && x >= 5 && x <= 12) ||
                            (x == 10 && y != 10 && y >= 5 && y <= 15)) << x << "," << y;
            }
    // Each arm is five pixels long and the centre stays empty. The clip ends at x = 12, so the
    // right arm keeps 2 of its 5 pixels: 5 + 2 + 5 + 5 = 17.
    EXPECT_EQ(count, 17);
    // The font is a local of this test, so the machine must not keep pointing at it.
    machine.uifont = nullptr;
}

// An entry is row * value / 256 rounded down: 128 * 255 / 256 gives 127. Row 256 leaves values
// unchanged and row 0 clears them, so the initial weights mean full source and no destination.
TEST_F(DrawEntryTest, AlphaTablesScaleByRow)
{
    alpha_tables_init();
    EXPECT_EQ(alpha_table[128][255], 127);
    EXPECT_EQ(alpha_table[256][200], 200);
    EXPECT_EQ(alpha_table[0][200], 0);
    EXPECT_EQ(alpha_source_weights, alpha_table[256]);
    EXPECT_EQ(alpha_dest_weights, alpha_table[0]);
}

}  // namespace

namespace {

// Through the real depth bodies: an element drawn in game coordinates reads
// back through the bitmap's own pixel functions in every orientation.
class DrawEndToEndTest : public GfxTest {};

TEST_F(DrawEndToEndTest, ElementsLandWhereTheGameDrewThemInEveryOrientation)
{
    UINT32 colors[16];
    for (int i = 0; i < 16; i++)
        colors[i] = (UINT32)(0x40 + i);
    for (int o = 0; o < 8; o++) {
        machine.orientation = o;
        // 6 x 4 elements decoded (as video open would) for this orientation.
        GfxSet *set = plain_set((o & ORIENT_SWAP_XY) ? 4 : 6, (o & ORIENT_SWAP_XY) ? 6 : 4, 1, 4,
                                colors, 1);
        // The pattern has no mirror or diagonal symmetry, so a wrong flip or swap changes pixels.
        // Transparent holes fall at (0,0), (5,1), (3,2) and (1,3).
        auto pen = [](int x, int y) { return (x + 2 * y) % 7; };     // pen 0 transparent
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 6; x++) {
                int sx = x, sy = y;
                // Only the axis swap is applied to the stored pixels. The mirrors are left to the
                // draw call, which turns them into flips.
                if (o & ORIENT_SWAP_XY)
                    std::swap(sx, sy);
                set->pixels[sy * set->line_modulo + sx] = (UINT8)pen(x, y);
            }
        // The pixels were just rewritten, and drawgfx decides from the usage mask whether to drop
        // the element or draw it opaque. An outdated mask could lose the picture or fill its
        // holes.
        gfx_element_pen_usage(set, 0);
        for (int depth : {8, 16, 32}) {
            bool swap = o & ORIENT_SWAP_XY;
            // The physical size is exchanged under the swap, so the game's view stays 40 x 24 and
            // the same clip and coordinates serve every orientation.
            Bitmap *b = bitmap(swap ? 24 : 40, swap ? 40 : 24, depth);
            bitmap_fill_rect(b, 1, nullptr);
            for (int flips = 0; flips < 4; flips++) {
                int fx = flips & 1, fy = flips >> 1;
                // The four flip combinations stand side by side at x = 3, 13, 23 and 33. The last
                // ends at 38, inside the clip, and none overlaps another.
                int gx = 3 + 10 * flips, gy = 5;
                ClipRect clip{0, 39, 0, 23};
                drawgfx(b, set, 0, 0, fx, fy, gx, gy, &clip, PEN_MODE_PEN, 0);
                for (int y = 0; y < 4; y++)
                    for (int x = 0; x < 6; x++) {
                        // A flipped element shows its last column first, so screen offset 0
                        // expects the pen of column 5. Transparent pixels must keep the background
                        // value 1.
                        int p = pen(fx ? 5 - x : x, fy ? 3 - y : y);
                        UINT32 want = p ? 0x40u + (UINT32)p : 1u;
                        ASSERT_EQ(b->read(b, gx + x, gy + y), want)
                            << "orientation " << o << " depth " << depth << " flips " << flips
                            << " at " << x << "," << y;
                    }
            }
        }
    }
}

TEST_F(DrawEndToEndTest, PriorityDrawingKeepsTheFirstElementOnTop)
{
    UINT32 colors[16];
    for (int i = 0; i < 16; i++)
        colors[i] = (UINT32)(0x10 + i);
    GfxSet *set = plain_set(4, 4, 2, 4, colors, 1);
    // An element is 4 x 4 = 16 bytes, so the second one starts at offset 16. Their solid pens 3
    // and 5 show up as colours 0x13 and 0x15.
    memset(set->pixels, 3, 16);
    memset(set->pixels + 16, 5, 16);
    Bitmap *b = bitmap(16, 16, 16);
    Bitmap *pri = bitmap(16, 16, 8);
    priority_bitmap = pri;
    pdrawgfx(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0);
    // The elements cover x 0..3 and 2..5. The first draw marks its pixels with priority 31, and
    // the bit 31 that pdrawgfx adds to the mask keeps later elements off them, so the overlap
    // stays 0x13 while x = 5 gets 0x15. The overdraw call lacks that bit and covers the first
    // element.
    pdrawgfx(b, set, 1, 0, 0, 0, 2, 0, nullptr, PEN_MODE_OPAQUE, 0, 0);
    EXPECT_EQ(b->read(b, 3, 0), 0x13u) << "the first stays on top";
    EXPECT_EQ(b->read(b, 5, 0), 0x15u);
    EXPECT_EQ(pri->read(pri, 5, 0) & 31, 31u);
    pdrawgfx_overdraw(b, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0);
    EXPECT_EQ(b->read(b, 1, 0), 0x15u) << "overdraw covers it";
}

// ---- Profiler marks ---------------------------------------------------------

UINT32 profile_ticks;
// Advances by one at each reading, so any marked span has a nonzero length and the test does not
// depend on real time.
UINT32 profile_clock() { return ++profile_ticks; }

TEST_F(DrawEntryTest, EachEntryPointIsProfiledInItsCategory)
{
    Bitmap *src = bitmap(16, 16, 16);
    desc.total_colors = 8;
    ASSERT_EQ(palette_create(), 0);
    priority_bitmap = bitmap(256, 224, 8);
    // The clock is replaced before profiling starts, so no span mixes readings of two clocks.
    profiler_set_clock(profile_clock);
    profiler_start();
    const struct {
        const char *name;
        int category;
        std::function<void()> draw;
    } cases[] = {
        {"drawgfx", PROFILER_DRAWGFX,
         [&] { drawgfx(dest, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0); }},
        {"pdrawgfx", PROFILER_DRAWGFX,
         [&] { pdrawgfx(dest, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0); }},
        {"pdrawgfx_overdraw", PROFILER_DRAWGFX,
         [&] { pdrawgfx_overdraw(dest, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0, 0); }},
        {"drawgfxzoom", PROFILER_DRAWGFX,
         [&] {
             // Uses a one-pen mode at half scale, because opaque mode is refused on the zoom path
             // and one to one would hand over to drawgfx.
             drawgfxzoom(dest, set, 1, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0x8000, 0x8000);
         }},
        {"copybitmap", PROFILER_COPYBITMAP,
         [&] { copybitmap(dest, src, 0, 0, 0, 0, nullptr, PEN_MODE_OPAQUE, 0); }},
        {"copyscrollbitmap", PROFILER_COPYBITMAP,
         [&] { copyscrollbitmap(dest, src, 0, nullptr, 0, nullptr, nullptr, PEN_MODE_OPAQUE, 0); }},
        {"copyrozbitmap", PROFILER_COPYBITMAP,
         [&] {
             copyrozbitmap(dest, src, 0, 0, 0x10000, 0, 0, 0x10000, 0, nullptr, PEN_MODE_OPAQUE,
                           0, 0);
         }},
    };
    for (const auto &c : cases) {
        const UINT64 before = profiler_state()->sums[0][c.category];
        c.draw();
        // The category's sum must grow during the call, and the depth must be back at 0, which
        // shows that each mark opened by the entry point was closed again.
        EXPECT_GT(profiler_state()->sums[0][c.category], before) << c.name;
        EXPECT_EQ(profiler_state()->depth, 0) << c.name;
    }
}

}  // namespace
