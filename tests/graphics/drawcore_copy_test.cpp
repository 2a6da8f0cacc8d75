// Copybitmap and copyrozbitmap bodies and the scanline writers of every
// depth against per-pixel references; the worked examples of their rules.
#include <gtest/gtest.h>

#include "graphics/drawcore.h"
#include "graphics/drawcore_blocks.h"
#include "drawcore_test_util.h"

namespace {

// Runs each copy, rotate/zoom or scanline call at 8, 16 and 32 bits and compares the whole
// destination with a snapshot worked out pixel by pixel. The snapshot starts from the
// destination's random content, so a pixel that the rules skip must come back unchanged. The
// fixture supplies a pen table and a random generator shared by the tests, while orientation and
// priority bitmap are global state that a test sets before it calls the routine. The large sweeps
// cover combinations, and the small tests beside them pin single results to literal values.
class CopyCoreTest : public DrawCoreTest {
protected:
    // The fixed seed makes a failure repeatable. The sequence is shared with the pen table, so an
    // extra draw changes all the later test data.
    std::mt19937 rng{99};
    // The machine holds a pointer into this vector, so it must not be resized after SetUp.
    std::vector<UINT32> pens;
    // The base SetUp runs first so that the pens and the colour count set here are the ones that
    // stay. With 300 pens an 8-bit value is always a valid index, while wider random values mostly
    // fall past the end.
    void SetUp() override
    {
        DrawCoreTest::SetUp();
        pens.resize(300);
        for (auto &p : pens)
            p = (UINT32)rng();
        Machine->pens = pens.data();
        desc.total_colors = (int)pens.size();
    }
    // Picks the body by depth; a depth other than 8 or 16 goes to the 32-bit one. The bitmaps have
    // to be of that same depth.
    static void copy(int depth, Bitmap *d, const Bitmap *s, int fx, int fy, int x, int y,
                     const ClipRect *clip, PenMode mode, INT32 arg)
    {
        auto body = depth == 8 ? copybitmap_depth8 : depth == 16 ? copybitmap_depth16
                                                                 : copybitmap_depth32;
        body(d, s, fx, fy, x, y, clip, mode, arg);
    }
    // The mode is fixed to PEN_MODE_PEN, so trans alone decides which source pixels are left out,
    // and -1 stands for no transparent pen. A pri of 0 leaves the priority bitmap alone.
    static void roz(int depth, Bitmap *d, const Bitmap *s, UINT32 sx, UINT32 sy, INT32 xx,
                    INT32 xy, INT32 yx, INT32 yy, int wrap, const ClipRect *clip, INT32 trans,
                    UINT32 pri)
    {
        auto body = depth == 8 ? copyrozbitmap_depth8 : depth == 16 ? copyrozbitmap_depth16
                                                                    : copyrozbitmap_depth32;
        body(d, s, sx, sy, xx, xy, yx, yy, wrap, clip, PEN_MODE_PEN, trans, pri);
    }
    // Source values kept small enough to index the pen table now and then.
    void fill_source(TestBitmap &b)
    {
        // About three pixels in four are below 40. The others are random over the full depth,
        // which at 16 and 32 bits also gives values past the 300 pens.
        for (int y = 0; y < b.bm->height; y++)
            for (int x = 0; x < b.bm->width; x++)
                b.plot(x, y, truncate_to(b.bpp, (rng() % 4) ? rng() % 40 : (UINT32)rng()));
    }
};

// The sides differ, so swapping the axes changes the visible range: in game coordinates a swapped
// destination is 23 wide and 29 high.
constexpr int DW = 29, DH = 23;

// The reference walks the destination and asks which source pixel lands there, so clipping and
// flipping need no special cases in it.
TEST_F(CopyCoreTest, CopybitmapEveryModeFlipAndClipMatchesTheReference)
{
    struct Place {
        int x, y;
        bool has_clip;
        ClipRect clip;
    };
    // In order: fully inside, cut at the left and top, cut at the right and bottom, a clip
    // reaching below the bitmap, a clip larger than the bitmap, a clip of one pixel, and a
    // position just past the right edge where nothing may be drawn. At (20, 19) only 9 columns and
    // 4 rows of the 17 x 12 source are visible.
    const Place places[] = {{3, 2, false, {}},          {-5, -3, false, {}},
                            {DW - 9, DH - 4, false, {}}, {-2, 4, true, {4, 10, 3, 30}},
                            {1, 1, true, {-9, 90, -9, 90}}, {2, 2, true, {7, 7, 5, 5}},
                            {DW, 0, false, {}}};
    for (int depth : {8, 16, 32})
        for (PenMode mode : {0, 1, 3, 9, 10})
            for (int flips = 0; flips < 4; flips++)
                for (const Place &pl : places)
                    for (INT32 arg : {0, 4, 36, 7}) {
                        TestBitmap src(17, 12, depth), dst(DW, DH, depth);
                        fill_source(src);
                        dst.fill_random(rng);
                        if (mode == 9)  // keep d small so d | s << a sometimes fits
                            for (int y = 0; y < DH; y++)
                                for (int x = 0; x < DW; x++)
                                    dst.plot(x, y, rng() % 8);
                        auto exp = dst.snapshot();
                        // The two low bits of flips select the x and the y flip, so 0 to 3 covers
                        // the four combinations.
                        int fx = flips & 1, fy = flips >> 1;
                        // The shifting modes use the argument modulo 32, so 36 shifts by 4 just as
                        // 4 does. Mode 3 compares with the whole argument, where 36 and 4 are
                        // different values.
                        UINT32 a = (UINT32)arg, sh = a & 31;
                        for (int Y = 0; Y < DH; Y++)
                            for (int X = 0; X < DW; X++) {
                                // Clip limits are inclusive on both sides: min 7 and max 7 let
                                // column 7 through.
                                if (pl.has_clip && (X < pl.clip.min_x || X > pl.clip.max_x ||
                                                    Y < pl.clip.min_y || Y > pl.clip.max_y))
                                    continue;
                                int i = X - pl.x, j = Y - pl.y;
                                if (i < 0 || i >= 17 || j < 0 || j >= 12)
                                    continue;
                                // A flip mirrors the source coordinate and leaves the covered area
                                // alone: with fx set, the leftmost destination column reads source
                                // column 16.
                                UINT32 s = src.pixel(fx ? 16 - i : i, fy ? 11 - j : j);
                                UINT32 d = dst.get(exp, X, Y);
                                switch (mode) {
                                case 0:
                                    // A source value without a pen draws nothing, and the old
                                    // destination pixel stays.
                                    if (s < pens.size())
                                        dst.set(exp, X, Y, truncate_to(dst.bpp, pens[s]));
                                    break;
                                case 1:
                                    dst.set(exp, X, Y, s);
                                    break;
                                case 3:
                                    if (s != a)
                                        dst.set(exp, X, Y, s);
                                    break;
                                case 9: {
                                    // The index is built in 64 bits so that high source bits are
                                    // not lost. For s = 0x10000000 and a shift of 4, 32 bits would
                                    // wrap to 0 and pick a valid pen; here the index is
                                    // 0x100000000 and the pixel is skipped. With d below 8, s = 18
                                    // still fits: 18 * 16 + 7 = 295.
                                    UINT64 idx = (UINT64)d | ((UINT64)s << sh);
                                    if (idx < pens.size())
                                        dst.set(exp, X, Y, truncate_to(dst.bpp, pens[idx]));
                                    break;
                                }
                                case 10:
                                    // No pen lookup and no range test here: bits shifted beyond
                                    // the depth are dropped, and the rest are ORed into the old
                                    // pixel.
                                    dst.set(exp, X, Y, truncate_to(dst.bpp, d | (UINT32)((UINT64)s << sh)));
                                    break;
                                }
                            }
                        if (mode == 3 && arg == 7)  // a transparent value that occurs
                            (void)0;
                        copy(depth, dst.bm, src.bm, fx, fy, pl.x, pl.y,
                             pl.has_clip ? &pl.clip : nullptr, mode, arg);
                        ASSERT_EQ(dst.snapshot(), exp) << "depth " << depth << " mode " << mode
                                                       << " flips " << flips << " at " << pl.x
                                                       << "," << pl.y << " arg " << arg;
                    }
}

TEST_F(CopyCoreTest, CopybitmapExamplesAndRefusals)
{
    // Mode 10, a = 4, source 0x1f at 8 bits ORs 0xf0.
    TestBitmap s8(1, 1, 8), d8(4, 4, 8);
    s8.plot(0, 0, 0x1f);
    d8.plot(0, 0, 0x01);
    copybitmap_depth8(d8.bm, s8.bm, 0, 0, 0, 0, nullptr, PEN_MODE_OR_RAW, 4);
    // 0x1f << 4 is 0x1f0, cut to 0xf0 at 8 bits, and 0x01 | 0xf0 = 0xf1.
    EXPECT_EQ(d8.pixel(0, 0), 0xf1u);
    // Mode 9, a = 8: pens[d + 256 s] at 16 bits.
    TestBitmap s16(1, 1, 16), d16(4, 4, 16);
    s16.plot(0, 0, 1);
    d16.plot(0, 0, 3);
    copybitmap_depth16(d16.bm, s16.bm, 0, 0, 0, 0, nullptr, PEN_MODE_BLEND, 8);
    // The index is 3 | 1 << 8 = 0x103, or 259, which is below 300; the 16-bit pixel keeps the
    // pen's low half.
    EXPECT_EQ(d16.pixel(0, 0), pens[0x103] & 0xffff);
    // Refused modes, silent when nothing is visible.
    for (int depth : {8, 16, 32})
        for (PenMode mode : {2, 5, 12, -1, 11}) {
            TestBitmap s(3, 3, depth), d(6, 6, depth);
            d.fill_random(rng);
            auto before = d.snapshot();
            // Clears the message text, so what is read after the copy was put there by this copy.
            ui_show_message("%s", "");
            copy(depth, d.bm, s.bm, 0, 0, 1, 1, nullptr, mode, 0);
            EXPECT_EQ(d.snapshot(), before);
            EXPECT_STREQ(ui_message_text(), "copybitmap pen mode not supported");
            ui_show_message("%s", "");
            // x = 9 lies outside the 6-pixel destination. The empty text shows that a copy with
            // nothing visible ends before its mode is refused.
            copy(depth, d.bm, s.bm, 0, 0, 9, 1, nullptr, mode, 0);
            EXPECT_STREQ(ui_message_text(), "");
        }
    // A bitmap copied onto itself, shifted right, is a forward overlapping copy.
    TestBitmap b(20, 2, 16);
    for (int x = 0; x < 20; x++)
        b.plot(x, 0, x + 1), b.plot(x, 1, 100 + x);
    // The clip keeps the copy to the first row, since the source has two.
    ClipRect row0{0, 19, 0, 0};
    copybitmap_depth16(b.bm, b.bm, 0, 0, 3, 0, &row0, PEN_MODE_OPAQUE_RAW, 0);
    // The expected values are those from before the copy. Pixel 6 must hold 4, the old pixel 3;
    // copying one pixel at a time from the left would find the 1 already written there.
    for (int x = 3; x < 20; x++)
        EXPECT_EQ(b.pixel(x, 0), (UINT32)(x - 3 + 1));
}

TEST_F(CopyCoreTest, CopyrowsAreTheRowRules)
{
    UINT8 src[16], dst[16] = {};
    for (int i = 0; i < 16; i++)
        src[i] = (UINT8)(0x10 + i);
    // The argument 36 shifts by 4, and dst starts at zero, so the OR leaves just the shifted
    // value.
    copyrow8_or_raw(src + 3, 1, 1, 16, dst, 16, 36);  // 0x13 << 4 = 0x30
    EXPECT_EQ(dst[0], 0x30);
    UINT8 old = 0x05, two = 0x02;
    // 0x05 | 0x02 << 4 = 0x25 is the pen index.
    copyrow8_blend(&two, 1, 1, 1, &old, 1, pens.data(), 4);
    EXPECT_EQ(old, (UINT8)pens[0x25]);
    // A flipped row takes a pointer to its first pixel as drawn and reads towards lower addresses:
    // from src + 10 come elements 10, 9 and 8.
    copyrow8_opaque_raw_flipx(src + 10, 3, 1, 16, dst, 16);
    EXPECT_EQ(dst[0], src[10]);
    EXPECT_EQ(dst[1], src[9]);
    EXPECT_EQ(dst[2], src[8]);
    UINT16 s16[13], d16[13];
    for (int i = 0; i < 13; i++)
        s16[i] = (UINT16)i;
    // Thirteen is no multiple of 2, 4 or 8, so a row worked in blocks also has to finish a
    // remainder.
    copyrow16_opaque(s16, 13, 1, 13, d16, 13, pens.data());
    for (int i = 0; i < 13; i++)
        EXPECT_EQ(d16[i], (UINT16)pens[i]);
    UINT32 s32[2] = {1, 2}, d32[2] = {0x100, 0x100};
    // Reading backwards from s32 + 1, the first result is 0x100 | 2 << 8 = 0x300. The second ORs
    // in 1 << 8, a bit that is already set.
    copyrow32_or_raw_flipx(s32 + 1, 2, 1, 2, d32, 2, 8);
    EXPECT_EQ(d32[0], 0x300u);
    EXPECT_EQ(d32[1], 0x100u | 0x100u);
}

// The rotate/zoom reference in game coordinates: the source and the
// destination both lie in bitmap orientation.
void orient_point(int o, int gx, int gy, int w, int h, int *px, int *py)
{
    int x = gx, y = gy;
    // The swap comes before the mirrors, and w and h are the bitmap's own sides, not the game's.
    // With swap and x mirror on a 29-wide bitmap, game (2, 5) becomes (5, 2) and then (23, 2).
    if (o & ORIENT_SWAP_XY)
        std::swap(x, y);
    if (o & ORIENT_MIRROR_X)
        x = w - 1 - x;
    if (o & ORIENT_MIRROR_Y)
        y = h - 1 - y;
    *px = x;
    *py = y;
}

// The reference steps through game coordinates, computes the source position of each pixel
// directly from the start and the steps, and only then converts both points to bitmap positions.
TEST_F(CopyCoreTest, CopyrozbitmapEveryPathAndOrientationMatchesTheReference)
{
    struct Steps {
        INT32 xx, xy, yx, yy;
    };
    // Steps are 16.16 fixed point: 0x10000 moves one source pixel, 0x8000 half a pixel and so
    // doubles the image. One pixel right adds xx to u and xy to v; one pixel down adds yx to u and
    // yy to v. The fifth entry is a quarter turn, the sixth a slight turn with scaling.
    const Steps steps[] = {
        {0x10000, 0, 0, 0x10000},  {0x8000, 0, 0, 0x10000},   {0x18000, 0, 0, 0xc000},
        {-0x10000, 0, 0, 0x10000}, {0, 0x10000, -0x10000, 0}, {0xe000, 0x3000, -0x2800, 0xf000},
        {0x10000, 0, 0, -0x10000},
    };
    // These begin at the corner, left of the source, on fractions, and beyond its right edge. From
    // 40, a step of -1 enters the 13-wide source only at destination column 28, where 40 - 28 =
    // 12.
    const UINT32 starts[][2] = {{0, 0},
                                {(UINT32)(-5 * 65536), 0},
                                {(UINT32)(3 * 65536 + 0x8000), (UINT32)(-2 * 65536)},
                                {(UINT32)(40 * 65536), 0x4000},
                                {(UINT32)(300 * 65536), (UINT32)(7 * 65536)},
                                {(UINT32)(-0x8000), 0x12345}};
    // A clip inside the destination, one larger than it, and one of a single pixel; index -1 in
    // the loop means no clip.
    const ClipRect clips[] = {{2, 17, 1, 13}, {-4, 40, -3, 40}, {5, 5, 6, 6}};
    int runs = 0;
    for (int depth : {8, 16, 32})
        for (int o = 0; o < 8; o++)
            for (int wrap = 0; wrap < 2; wrap++)
                for (const Steps &st : steps)
                    for (auto &sxy : starts)
                        for (int ci = -1; ci < 3; ci++)
                            for (UINT32 pri : {0u, 0x1f0u}) {
                                Machine->orientation = o;
                                // Wrap-around needs power-of-two sources.
                                int sw = wrap ? 16 : 13, sh = wrap ? 8 : 11;
                                TestBitmap src(sw, sh, depth), dst(DW, DH, depth), pb(DW, DH, 8);
                                fill_source(src);
                                dst.fill_random(rng);
                                pb.fill_random(rng);
                                // The routine finds the priority bitmap through this global, so it
                                // must point to the current one before the call.
                                priority_bitmap = pb.bm;
                                // Even runs use a value known to occur in the source, odd runs
                                // have no transparent pen.
                                INT32 trans = (runs & 1) ? -1 : (INT32)src.pixel(1, 1);
                                auto exp = dst.snapshot(), pexp = pb.snapshot();
                                bool swap = o & ORIENT_SWAP_XY;
                                // Sizes as the game sees them: under a swap, width and height
                                // change places for destination and source alike.
                                int gw = swap ? DH : DW, gh = swap ? DW : DH;
                                int gsw = swap ? sh : sw, gsh = swap ? sw : sh;
                                const ClipRect *clip = ci >= 0 ? &clips[ci] : nullptr;
                                int x0 = 0, x1 = gw - 1, y0 = 0, y1 = gh - 1;
                                if (clip) {
                                    // The clip is in game coordinates, so it is cut to the game's
                                    // size and not to the bitmap's.
                                    x0 = std::max(clip->min_x, 0);
                                    x1 = std::min(clip->max_x, gw - 1);
                                    y0 = std::max(clip->min_y, 0);
                                    y1 = std::min(clip->max_y, gh - 1);
                                }
                                if (!clip && swap) {  // the whole physical destination
                                    x1 = gw - 1;
                                    y1 = gh - 1;
                                }
                                for (int gy = y0; gy <= y1; gy++)
                                    for (int gx = x0; gx <= x1; gx++) {
                                        // Unsigned arithmetic wraps modulo 2^32, which makes
                                        // negative starts and steps work: a start of -5 pixels
                                        // plus five steps of 0x10000 gives 0.
                                        UINT32 u = sxy[0] + (UINT32)gx * (UINT32)st.xx +
                                                   (UINT32)gy * (UINT32)st.yx;
                                        UINT32 v = sxy[1] + (UINT32)gx * (UINT32)st.xy +
                                                   (UINT32)gy * (UINT32)st.yy;
                                        int cu, rv;
                                        if (wrap) {
                                            // The mask acts as a modulo because the size is a
                                            // power of two: for a width of 16, column 300 becomes
                                            // 12 and column -5 becomes 11.
                                            cu = (int)((u >> 16) & (UINT32)(gsw - 1));
                                            rv = (int)((v >> 16) & (UINT32)(gsh - 1));
                                        } else {
                                            // A negative position is a huge unsigned number, so
                                            // one comparison rejects both sides: -5 pixels is
                                            // 0xfffb0000, far above 13 << 16.
                                            if (u >= (UINT32)gsw << 16 || v >= (UINT32)gsh << 16)
                                                continue;
                                            cu = (int)(u >> 16);
                                            rv = (int)(v >> 16);
                                        }
                                        int spx, spy, dpx, dpy;
                                        orient_point(o, cu, rv, sw, sh, &spx, &spy);
                                        orient_point(o, gx, gy, DW, DH, &dpx, &dpy);
                                        UINT32 s = src.pixel(spx, spy);
                                        // A trans of -1 becomes 0xffffffff here, which no 8-bit or
                                        // 16-bit pixel can equal.
                                        if (s == (UINT32)trans)
                                            continue;
                                        dst.set(exp, dpx, dpy, s);
                                        // Only pixels that were drawn mark the priority bitmap. Of
                                        // 0x1f0 the 8-bit bitmap takes 0xf0, ORed into what was
                                        // there.
                                        if (pri)
                                            pb.set(pexp, dpx, dpy, pb.get(pexp, dpx, dpy) | 0xf0);
                                    }
                                roz(depth, dst.bm, src.bm, sxy[0], sxy[1], st.xx, st.xy, st.yx,
                                    st.yy, wrap, clip, trans, pri);
                                ASSERT_EQ(dst.snapshot(), exp)
                                    << "depth " << depth << " o " << o << " wrap " << wrap
                                    << " steps " << st.xx << "," << st.xy << "," << st.yx << ","
                                    << st.yy << " start " << (INT32)sxy[0] << "," << (INT32)sxy[1]
                                    << " clip " << ci;
                                ASSERT_EQ(pb.snapshot(), pexp);
                                runs++;
                            }
    // Fails if a change to the loops leaves the sweep nearly empty.
    EXPECT_GT(runs, 1000);
}

TEST_F(CopyCoreTest, CopyrozbitmapWrapExample)
{
    TestBitmap src(256, 256, 16), dst(4, 1, 16);
    for (int x = 0; x < 256; x++)
        src.plot(x, 0, 0x1000 + x);
    // Column 300 wraps to 300 - 256 = 44.
    copyrozbitmap_depth16(dst.bm, src.bm, 300u << 16, 0, 0x10000, 0, 0, 0x10000, 1, nullptr,
                          PEN_MODE_PEN, -1, 0);
    EXPECT_EQ(dst.pixel(0, 0), 0x1000u + 44);
    // A start of -1 pixel is 0xffff0000; its upper half masked with 255 gives column 255, the last
    // one.
    copyrozbitmap_depth16(dst.bm, src.bm, (UINT32)-65536, 0, 0x10000, 0, 0, 0x10000, 1, nullptr,
                          PEN_MODE_PEN, -1, 0);
    EXPECT_EQ(dst.pixel(0, 0), 0x1000u + 255);
}

TEST_F(CopyCoreTest, ScanlineWritersMatchTheReferenceInEveryOrientation)
{
    int runs = 0;
    for (int depth : {8, 16, 32})
        for (int o = 0; o < 8; o++)
            for (int po = 0; po < 8; po += 3)
                for (int vw : {8, 16, 32})
                    for (int variant = 0; variant < 3; variant++)
                        for (int usepens = 0; usepens < 2; usepens++)
                            for (INT32 trans : {-1, 2}) {
                                Machine->orientation = o;
                                TestBitmap b(DW, DH, depth), pb(DW, DH, 8);
                                b.fill_random(rng);
                                pb.fill_random(rng);
                                priority_bitmap = pb.bm;
                                bool swap = o & ORIENT_SWAP_XY;
                                // x runs from -8 to 31, y from -2 to 31 and the length from 0 to
                                // 29, so lines also start before the bitmap, run past its end,
                                // miss it entirely or are empty.
                                int x = (int)(rng() % 40) - 8, y = (int)(rng() % 34) - 2;
                                UINT32 len = (UINT32)(rng() % 30);
                                std::vector<UINT32> vals(len);
                                // Two values in three lie between 0 and 4, so the transparent
                                // value 2 turns up often.
                                for (auto &v : vals)
                                    v = (rng() % 3) ? rng() % 5 : (UINT32)rng();
                                // The values are cut to the source width before the reference uses
                                // them, so both sides work on the same numbers.
                                if (vw == 8)
                                    for (auto &v : vals)
                                        v &= 0xff;
                                if (vw == 16)
                                    for (auto &v : vals)
                                        v &= 0xffff;
                                auto exp = b.snapshot(), pexp = pb.snapshot();
                                // Variant 0 writes, variant 1 writes with priority, and variant 2
                                // reads the line back.
                                bool with_pri = variant == 1;
                                // The priority writers combine their own orientation with the
                                // machine's by XOR, for example 5 ^ 3 = 6; the others follow the
                                // machine's alone. The visible range below depends on the result.
                                int to = with_pri ? (o ^ po) : o;
                                bool tswap = to & ORIENT_SWAP_XY;
                                int gw = tswap ? DH : DW, gh = tswap ? DW : DH;
                                const UINT32 *pt = usepens ? pens.data() : nullptr;
                                // The filler marks entries that lie outside the bitmap, which a
                                // read must leave as they were.
                                std::vector<UINT32> readback(len, 0xdeadbeef);
                                for (UINT32 i = 0; i < len; i++) {
                                    int gx = x + (int)i;
                                    if (gx < 0 || gx >= gw || y < 0 || y >= gh)
                                        continue;
                                    int px, py;
                                    orient_point(to, gx, y, DW, DH, &px, &py);
                                    if (variant == 2) {
                                        readback[i] = b.pixel(px, py);
                                        continue;
                                    }
                                    UINT32 v = vals[i];
                                    // Transparency is tested on the source value before the pen
                                    // lookup, so a pen whose colour happens to be 2 is still
                                    // drawn.
                                    if (trans != -1 && v == (UINT32)trans)
                                        continue;
                                    // The range test applies only with a pen table; without one
                                    // the value itself is written, cut to the depth.
                                    if (pt && v >= pens.size())
                                        continue;
                                    b.set(exp, px, py, truncate_to(b.bpp, pt ? pt[v] : v));
                                    if (with_pri)
                                        pb.set(pexp, px, py, 0x5a);
                                }
                                (void)swap;
                                if (variant == 2) {
                                    std::vector<UINT32> got(len, 0xdeadbeef);
                                    if (vw == 8) {
                                        std::vector<UINT8> g(len, 0xef);
                                        scanline_read8(b.bm, x, y, len, g.data());
                                        // The filler narrows to 0xef, its own low byte, so a real
                                        // pixel equal to 0xdeadbeef gives the same result on
                                        // either branch.
                                        for (UINT32 i = 0; i < len; i++)
                                            got[i] = g[i], readback[i] = readback[i] == 0xdeadbeef ? 0xef : readback[i] & 0xff;
                                    } else if (vw == 16) {
                                        std::vector<UINT16> g(len, 0xbeef);
                                        scanline16_extract(b.bm, x, y, len, g.data());
                                        for (UINT32 i = 0; i < len; i++)
                                            got[i] = g[i], readback[i] = readback[i] == 0xdeadbeef ? 0xbeef : readback[i] & 0xffff;
                                    } else {
                                        scanline32_extract(b.bm, x, y, len, got.data());
                                    }
                                    ASSERT_EQ(got, readback) << depth << " o " << o;
                                    continue;
                                }
                                std::vector<UINT8> v8(vals.begin(), vals.end());
                                std::vector<UINT16> v16(vals.begin(), vals.end());
                                // The last argument, 300, is the pen count. The 16-bit priority
                                // call passes 0x15a, yet the expected mark stays 0x5a because the
                                // priority bitmap keeps eight bits.
                                if (vw == 8)
                                    with_pri ? scanline_write8_pri(b.bm, x, y, len, v8.data(), pt, trans, po, 0x5a, 300)
                                             : scanline_write8(b.bm, x, y, len, v8.data(), pt, trans, 300);
                                else if (vw == 16)
                                    with_pri ? scanline16_draw_pri(b.bm, x, y, len, v16.data(), pt, trans, po, 0x15a, 300)
                                             : scanline16_draw(b.bm, x, y, len, v16.data(), pt, trans, 300);
                                else
                                    with_pri ? scanline32_draw_pri(b.bm, x, y, len, vals.data(), pt, trans, po, 0x5a, 300)
                                             : scanline32_draw(b.bm, x, y, len, vals.data(), pt, trans, 300);
                                ASSERT_EQ(b.snapshot(), exp) << "depth " << depth << " o " << o
                                                             << " po " << po << " vw " << vw
                                                             << " variant " << variant << " at "
                                                             << x << "," << y << " len " << len;
                                ASSERT_EQ(pb.snapshot(), pexp);
                                runs++;
                            }
    // Only writing cases are counted, as the reads continue before the increment.
    EXPECT_GT(runs, 500);
}

TEST_F(CopyCoreTest, ScanlineExamples)
{
    Machine->orientation = ORIENT_SWAP_XY;
    TestBitmap b(40, 40, 16);
    UINT16 v[3] = {1, 2, 3};
    // Under the swap a horizontal game line becomes a column: game (4, 5) to (6, 5) land at bitmap
    // (5, 4) to (5, 6).
    scanline16_draw(b.bm, 4, 5, 3, v, nullptr, -1);
    EXPECT_EQ(b.pixel(5, 4), 1u);
    EXPECT_EQ(b.pixel(5, 5), 2u);
    EXPECT_EQ(b.pixel(5, 6), 3u);
    Machine->orientation = 0;
    TestBitmap w(320, 8, 16);
    Machine->orientation = ORIENT_MIRROR_X;
    // On 320 columns the mirror puts game x = 4 at 319 - 4 = 315, and the line runs leftwards. The
    // value 2 is transparent, so 314 keeps its zero.
    scanline16_draw(w.bm, 4, 5, 3, v, nullptr, 2);
    EXPECT_EQ(w.pixel(315, 5), 1u);
    EXPECT_EQ(w.pixel(314, 5), 0u);
    EXPECT_EQ(w.pixel(313, 5), 3u);
    Machine->orientation = 0;
    UINT8 ab = 0xab;
    // Without a pen table the byte is widened with zeros.
    scanline_write8(w.bm, 0, 0, 1, &ab, nullptr, -1);
    EXPECT_EQ(w.pixel(0, 0), 0x00abu);
    UINT8 out = 0;
    w.plot(1, 1, 0x1234);
    // A narrow read keeps the low bits: 0x34 of 0x1234 here, and 0x0203 of 0x10203 in the 16-bit
    // read below.
    scanline_read8(w.bm, 1, 1, 1, &out);
    EXPECT_EQ(out, 0x34);
    TestBitmap b32(4, 4, 32);
    b32.plot(0, 0, 0x10203);
    UINT16 o16 = 0;
    scanline16_extract(b32.bm, 0, 0, 1, &o16);
    EXPECT_EQ(o16, 0x0203);
}

TEST_F(CopyCoreTest, EightBitScanlinesWriteEveryByteThroughThePenTable)
{
    // A 256-entry table of the caller's own, on a machine of 16 pens and on
    // one without pens: every byte goes through it.
    std::vector<UINT32> table(256);
    for (UINT32 i = 0; i < 256; i++)
        table[i] = 0x1000 + i;
    const UINT8 src[3] = {5, 200, 255};
    for (bool machine_pens : {true, false}) {
        Machine->pens = machine_pens ? pens.data() : nullptr;
        // The machine's count is 16 or 0, both too small for bytes 200 and 255; they must still be
        // drawn, since a table of 256 entries covers all bytes.
        desc.total_colors = machine_pens ? 16 : 0;
        TestBitmap b(8, 2, 16), pb(8, 2, 8);
        priority_bitmap = pb.bm;
        scanline_write8(b.bm, 1, 0, 3, src, table.data(), -1);
        EXPECT_EQ(b.pixel(1, 0), 0x1005u) << machine_pens;
        EXPECT_EQ(b.pixel(2, 0), 0x10c8u) << machine_pens;
        EXPECT_EQ(b.pixel(3, 0), 0x10ffu) << machine_pens;
        // Passing the machine's own orientation cancels it, because the two are XORed. Byte 5 is
        // transparent here, so only 200 and 255 are drawn and marked.
        scanline_write8_pri(b.bm, 1, 1, 3, src, table.data(), 5, Machine->orientation, 0x33);
        EXPECT_EQ(b.pixel(2, 1), 0x10c8u) << machine_pens;
        EXPECT_EQ(pb.pixel(3, 1), 0x33u) << machine_pens;
        // wider values stay within the pen count given
        const UINT16 wide[2] = {7, 300};
        // A known value shows whether the next call touches this pixel: 300 is past the 256 pens
        // given and must leave it, while 7 becomes 0x1007.
        b.plot(5, 0, 0x77);
        scanline16_draw(b.bm, 4, 0, 2, wide, table.data(), -1, 256);
        EXPECT_EQ(b.pixel(4, 0), 0x1007u);
        EXPECT_EQ(b.pixel(5, 0), 0x77u);
        // The priority bitmap is local to this pass, so the global must not keep pointing to it.
        priority_bitmap = nullptr;
    }
}

}  // namespace
