// Element decoding: plane layouts, region fractions, raw sets, axis swap
// and pen-usage masks, against element data built bit by bit.
#include "gfx_fixture.h"

namespace {

class GfxDecodeTest : public GfxTest {
protected:
    // Sets bit b of data, numbered from the most significant bit of each byte.
    static void set_bit(std::vector<UINT8> &data, UINT32 b) { data[b >> 3] |= (UINT8)(0x80 >> (b & 7)); }

    // Hands the set to the fixture for freeing. The layout is read under the current
    // machine.orientation, so a test sets that before calling.
    GfxSet *decode(const std::vector<UINT8> &data, const GfxPlaneLayout &layout)
    {
        GfxSet *s = gfx_element_decode(data.data(), &layout);
        sets.push_back(s);
        return s;
    }

    // One plane, with rows one byte apart and the lowest two bits of each byte unused. An element
    // takes 64 bits, or 8 bytes, so the 256 elements need the 2048 bytes that the tests supply.
    static GfxPlaneLayout font_layout()
    {
        GfxPlaneLayout l{};
        l.width = 6;
        l.height = 8;
        l.total = 256;
        l.planes = 1;
        for (int i = 0; i < 6; i++)
            l.x_offset[i] = (UINT32)i;
        for (int i = 0; i < 8; i++)
            l.y_offset[i] = (UINT32)(8 * i);
        l.element_increment = 64;
        return l;
    }

    // Works for sets with one byte per pixel. Packed sets hold two pixels in a byte and are
    // checked through their masks instead.
    static UINT8 px(const GfxSet *s, UINT32 n, int x, int y)
    {
        return s->pixels[n * (UINT32)s->element_modulo + (UINT32)(y * s->line_modulo + x)];
    }
};

TEST_F(GfxDecodeTest, TheUiFontLayoutTurnsTheTopSixBitsOfEachByteIntoARow)
{
    std::vector<UINT8> data(2048);
    // The factor is odd, so the bytes run through 256 different values before repeating. Byte 8,
    // the top row of element 1, is 8 * 37 + 11 = 307, stored as 0x33: pixels 0, 0, 1, 1, 0, 0.
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (UINT8)(i * 37 + 11);
    GfxSet *s = decode(data, font_layout());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 6);
    EXPECT_EQ(s->height, 8);
    EXPECT_EQ(s->total_elements, 256u);
    EXPECT_EQ(s->color_granularity, 2);
    EXPECT_EQ(s->flags, 0u);
    EXPECT_EQ(s->line_modulo, 6);
    EXPECT_EQ(s->element_modulo, 48);
    ASSERT_NE(s->pen_usage, nullptr);
    // The expected mask is built from the source bits, not from the decoded pixels, so an error in
    // decoding can't hide itself in the mask.
    for (UINT32 n : {0u, 1u, 77u, 255u}) {
        UINT32 usage = 0;
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 6; x++) {
                UINT8 want = (data[n * 8 + y] >> (7 - x)) & 1;
                ASSERT_EQ(px(s, n, x, y), want) << n << " " << x << "," << y;
                usage |= 1u << want;
            }
        EXPECT_EQ(s->pen_usage[n], usage);
    }
}

TEST_F(GfxDecodeTest, SwappedAxesStoreEveryElementTransposed)
{
    std::vector<UINT8> data(2048);
    for (size_t i = 0; i < data.size(); i++)
        data[i] = (UINT8)(i * 91 + 3);
    // Decoded before the orientation changes, to serve as the reference.
    GfxSet *plain = decode(data, font_layout());
    machine.orientation = ORIENT_SWAP_XY;
    GfxSet *swapped = decode(data, font_layout());
    EXPECT_EQ(swapped->width, 8);
    EXPECT_EQ(swapped->height, 6);
    // The pixels themselves were moved, so no swap flag is set. A raw set can't be moved and
    // carries the flag instead.
    EXPECT_EQ(swapped->flags, 0u);
    // Pixel (7, 2) of the swapped element must be pixel (2, 7) of the plain one.
    for (UINT32 n : {0u, 200u})
        for (int y = 0; y < 6; y++)
            for (int x = 0; x < 8; x++)
                ASSERT_EQ(px(swapped, n, x, y), px(plain, n, y, x));
}

TEST_F(GfxDecodeTest, PlanesGiveThePenFromTheMostSignificantBitDown)
{
    // 3 planes at bit offsets 0, 64 and 128 of each 192-bit element; 4 x 2.
    GfxPlaneLayout l{};
    l.width = 4;
    l.height = 2;
    l.total = 2;
    l.planes = 3;
    l.plane_offset[0] = 0;
    l.plane_offset[1] = 64;
    l.plane_offset[2] = 128;
    for (int i = 0; i < 4; i++)
        l.x_offset[i] = (UINT32)(i * 2);
    l.y_offset[0] = 0;
    l.y_offset[1] = 8;
    l.element_increment = 192;
    std::vector<UINT8> data(48);
    const UINT8 pens[2][2][4] = {{{0, 1, 2, 3}, {4, 5, 6, 7}}, {{7, 7, 0, 5}, {2, 2, 2, 2}}};
    // Plane 0 gives the pen's top bit. Pen 5 (binary 101) at element 1, row 0, column 3 sets plane
    // 0 at bit 192 + 0 + 6 = 198 and plane 2 at bit 192 + 128 + 6 = 326.
    for (UINT32 n = 0; n < 2; n++)
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++)
                for (int p = 0; p < 3; p++)
                    if (pens[n][y][x] & (4 >> p))
                        set_bit(data, n * 192 + l.plane_offset[p] + l.y_offset[y] + l.x_offset[x]);
    GfxSet *s = decode(data, l);
    EXPECT_EQ(s->color_granularity, 8);
    for (UINT32 n = 0; n < 2; n++)
        for (int y = 0; y < 2; y++)
            for (int x = 0; x < 4; x++)
                EXPECT_EQ(px(s, n, x, y), pens[n][y][x]);
    // Element 0 uses each of the pens 0 to 7 once, which fills the low eight bits.
    EXPECT_EQ(s->pen_usage[0], 0xffu);
    EXPECT_EQ(s->pen_usage[1], (1u << 7) | (1u << 0) | (1u << 5) | (1u << 2));
}

TEST_F(GfxDecodeTest, RegionFractionsResolveAgainstTheRegionLength)
{
    GfxPlaneLayout l = font_layout();
    GfxPlaneLayout out;
    const UINT32 bits = 2048 * 8;
    // A fraction of the total counts elements: half of 16384 bits is 8192, and 8192 / 64 bits per
    // element is 128. A fraction in an offset gives bits, plus its third argument: 8192 + 8 =
    // 8200. Plain numbers such as 100 and 77 pass through unchanged.
    struct Case {
        UINT32 total, plane;
        UINT32 want_total, want_plane;
    } cases[] = {
        {gfx_region_fraction(1, 1), 0, 256, 0},
        {gfx_region_fraction(1, 2), gfx_region_fraction(1, 2, 8), 128, 8200},
        {gfx_region_fraction(3, 4), gfx_region_fraction(3, 4), 192, 12288},
        {100, 77, 100, 77},
    };
    for (const Case &c : cases) {
        l.total = c.total;
        l.plane_offset[0] = c.plane;
        l.x_offset[5] = gfx_region_fraction(1, 8, 5);
        // The font has 8 rows, yet entry 63 is resolved too, so resolving isn't limited to the
        // rows in use. 15/15 is the whole region, 16384 bits.
        l.y_offset[63] = gfx_region_fraction(15, 15);
        gfx_layout_resolve(&l, bits, &out);
        EXPECT_EQ(out.total, c.want_total);
        EXPECT_EQ(out.plane_offset[0], c.want_plane);
        EXPECT_EQ(out.x_offset[5], 2048u + 5);
        EXPECT_EQ(out.y_offset[63], bits);
        EXPECT_EQ(l.x_offset[5], gfx_region_fraction(1, 8, 5)) << "the layout is never written";
    }
}

TEST_F(GfxDecodeTest, PenUsageExistsUpToThirtyTwoPens)
{
    std::vector<UINT8> data(64 * 8);
    // Five planes give 32 pens, which just fit a 32-bit mask. Six and eight planes give 64 and 256
    // pens and get no mask, while the granularity still follows the plane count.
    for (int planes : {5, 6, 8}) {
        GfxPlaneLayout l{};
        l.width = 1;
        l.height = 1;
        l.total = 4;
        l.planes = (UINT16)planes;
        for (int p = 0; p < planes; p++)
            l.plane_offset[p] = (UINT32)p;
        l.element_increment = 8;
        GfxSet *s = decode(data, l);
        EXPECT_EQ(s->pen_usage != nullptr, planes == 5) << planes;
        EXPECT_EQ(s->color_granularity, 1 << planes);
    }
}

TEST_F(GfxDecodeTest, RawPackedSetsLiveInPlaceAndCountEveryColumn)
{
    // 4 planes raw: 3 pixels wide (odd), 2 rows, row pitch 2 bytes, element 4 bytes.
    GfxPlaneLayout l{};
    l.width = 3;
    l.height = 2;
    l.total = 2;
    l.planes = 4;
    l.plane_offset[0] = GFXLAYOUT_RAW;
    l.x_offset[0] = 16;         // first element 2 bytes in
    // In a raw layout this is the row pitch in bits. Three 4-bit pixels take 12 bits, padded here
    // to 16.
    l.y_offset[0] = 16;
    l.element_increment = 32;
    // The low nibble is the left pixel: 0x10 holds pen 0, then pen 1.
    std::vector<UINT8> data = {0xee, 0xee,
                               0x10, 0x05, 0x00, 0x00,      // element 0: pens 0,1 | 5 (last column)
                               0x11, 0x0f, 0x11, 0x01};     // element 1: row 1 last column pen 1
    GfxSet *s = decode(data, l);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->flags, GFXSET_PACKED | GFXSET_RAW_IN_PLACE);
    // The set points into the caller's data, so that buffer must stay alive for as long as the
    // pixels are read.
    EXPECT_EQ(s->pixels, data.data() + 2);
    EXPECT_EQ(s->line_modulo, 2);
    EXPECT_EQ(s->element_modulo, 4);
    // The high nibble of the second byte is beyond the element's 3 columns.
    EXPECT_EQ(s->pen_usage[0], (1u << 0) | (1u << 1) | (1u << 5));
    // Element 1 has no pen 0 in its three columns, but its padding nibbles are 0. Counting them
    // would set bit 0 here.
    EXPECT_EQ(s->pen_usage[1], (1u << 1) | (1u << 15));
    UINT8 *pixels = s->pixels;
    // Taken off the fixture's list first, or TearDown would free the set a second time. The pixel
    // pointer is saved because s is gone after the free.
    sets.pop_back();
    gfx_element_free(s);
    EXPECT_EQ(pixels[0], 0x10) << "the region data is not freed";
}

TEST_F(GfxDecodeTest, RawSwappedSetsWalkTheirStoredShape)
{
    // One byte per pixel (8 planes would drop pen usage; use 5), stored 4 wide x 2 tall.
    GfxPlaneLayout l{};
    l.width = 4;
    l.height = 2;
    l.total = 1;
    l.planes = 5;
    l.plane_offset[0] = GFXLAYOUT_RAW;
    l.y_offset[0] = 32;
    l.element_increment = 64;
    // The mask must be gathered in the stored 4 x 2 shape. Walking 2 x 4 with the 4-byte pitch
    // would start row 2 at byte 8, on a 30, and row 3 at byte 12, past the end.
    std::vector<UINT8> data = {1, 2, 3, 4, 5, 6, 7, 8, 30, 30, 30, 30};
    machine.orientation = ORIENT_SWAP_XY;
    GfxSet *s = decode(data, l);
    EXPECT_EQ(s->width, 2);
    EXPECT_EQ(s->height, 4);
    EXPECT_EQ(s->flags, GFXSET_AXES_SWAPPED | GFXSET_RAW_IN_PLACE);
    EXPECT_EQ(s->pen_usage[0], 0x1feu) << "pens 1-8, none from beyond the element";

    // Packed and swapped, 3 x 2 stored: two rows of three nibbles.
    GfxPlaneLayout p = l;
    p.width = 3;
    p.planes = 4;
    p.y_offset[0] = 16;
    p.element_increment = 32;
    // The rows hold pens 1, 2, 3 and 4, 5, 6, giving bits 1 to 6, or 0x7e. The 0xf nibbles are
    // padding and would show up as bit 15.
    std::vector<UINT8> packed = {0x21, 0xf3, 0x54, 0xf6};
    GfxSet *q = decode(packed, p);
    EXPECT_EQ(q->width, 2);
    EXPECT_EQ(q->height, 3);
    EXPECT_EQ(q->pen_usage[0], 0x7eu);
}

TEST_F(GfxDecodeTest, LayoutsBeyondTheOffsetTablesAreRefused)
{
    std::vector<UINT8> data(64);
    GfxPlaneLayout l = font_layout();
    l.width = 65;
    EXPECT_EQ(gfx_element_decode(data.data(), &l), nullptr);
    // Start again from a valid layout, so that the plane count alone causes the second refusal.
    // Both calls bypass the decode helper, which would put the null result on the fixture's list.
    l = font_layout();
    l.planes = 9;
    EXPECT_EQ(gfx_element_decode(data.data(), &l), nullptr);
}

TEST_F(GfxDecodeTest, DecodeOneRefreshesTheElementAndItsMask)
{
    std::vector<UINT8> data(2048);
    GfxPlaneLayout l = font_layout();
    GfxSet *s = decode(data, l);
    EXPECT_EQ(s->pen_usage[3], 1u);
    // Byte 3 * 8 + 2 is row 2 of element 3, and 0x80 is its leftmost pixel. The set holds its own
    // decoded pixels, so the change shows only after decode_one.
    data[3 * 8 + 2] = 0x80;
    gfx_element_decode_one(s, 3, data.data(), &l);
    EXPECT_EQ(px(s, 3, 0, 2), 1);
    // Bits 0 and 1: the element now uses both pens.
    EXPECT_EQ(s->pen_usage[3], 3u);
    // Freeing a null set must be harmless.
    gfx_element_free(nullptr);
}

}  // namespace
