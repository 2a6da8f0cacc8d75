// Element drawing bodies of every depth against a per-pixel reference
// written from the pen rules, the mapping, the stored layouts and the
// priority protocol; plus the worked examples and the refused requests.
#include <gtest/gtest.h>

#include <array>

#include "graphics/drawcore.h"
#include "graphics/drawcore_blocks.h"
#include "graphics/drawpath.h"
#include "drawcore_test_util.h"

namespace {

// One element of a hand-built set: logical pens E(x, y) stored in the
// set's layout (normal or swapped, one pen per byte or packed).
struct TestSet {
    // The set holds raw pointers into this object's data and into the caller's colour table, so
    // both must stay alive and unmoved while the set is drawn.
    GfxSet set{};
    // Kept in plain x, y order whatever the stored layout is. The reference reads its pens here,
    // so a mistake in a body's unpacking or axis swap cannot hide in the expected result.
    std::vector<UINT8> logical;  // E(x, y) at y * w + x
    // Room for two elements. The constructor fills element 1 alone; element 0 and the gaps keep
    // the filler byte 0xee.
    std::vector<UINT8> data;
    int w, h;
    // spare: bytes beyond each stored row (-1: 0 to 4 at random).
    TestSet(int w_, int h_, bool packed, bool swapped, std::mt19937 &rng, UINT32 *colortable,
            int trans_pen, int pen_range = 256, int spare = -1)
        : w(w_), h(h_)
    {
        logical.resize((size_t)w * h);
        // Runs of the transparent pen so that whole aligned words occur.
        for (size_t i = 0; i < logical.size();) {
            // Runs are 1 to 9 pens long and about a third of them are transparent. The last run is
            // cut short by the end of the element.
            int run = 1 + (int)(rng() % 9);
            bool t = (rng() % 3) == 0;
            for (int k = 0; k < run && i < logical.size(); k++, i++) {
                // The transparent pen is not held to pen_range: a caller passing 44 with a range
                // of 16 gets runs of pen 44 among pens 0 to 15. Packed pens are then cut to four
                // bits.
                UINT8 p = t ? (UINT8)trans_pen : (UINT8)(rng() % (UINT32)pen_range);
                logical[i] = packed ? (p & 15) : p;
            }
        }
        // A swapped set stores each column of the element as one row, so a 13 by 10 element
        // becomes 13 stored rows of 10 pens.
        int rows = swapped ? w : h, per = swapped ? h : w;
        // Two packed pens share a byte and an odd count rounds up: 13 pens take 7 bytes. The spare
        // bytes then set the stride apart from the width, so a body that steps by the width lands
        // on wrong pens.
        int modulo = (packed ? (per + 1) / 2 : per) + (spare < 0 ? (int)(rng() % 5) : spare);
        int element = modulo * rows + 3;  // odd: elements start unaligned
        // The filler makes reads outside the stored pens show up as pen 0xee, or as pen 14 from a
        // packed nibble.
        data.assign((size_t)element * 2 + 8, 0xee);
        UINT8 *e = data.data() + element;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // r is the stored row and n the pen's place within it. Swapping the axes exchanges
                // the two and changes nothing else.
                int r = swapped ? x : y, n = swapped ? y : x;
                UINT8 p = logical[(size_t)y * w + x];
                if (packed) {
                    UINT8 &b = e[(size_t)r * modulo + n / 2];
                    // The even pen goes in the low nibble and the odd one in the high nibble, each
                    // keeping the other half. Pens 5 and 9 turn the filler 0xee into 0xe5 and then
                    // 0x95.
                    b = (n & 1) ? (UINT8)((b & 0x0f) | p << 4) : (UINT8)((b & 0xf0) | p);
                } else {
                    e[(size_t)r * modulo + n] = p;
                }
            }
        set.width = w;
        set.height = h;
        // Two elements make code 1 valid. The tests that check drawn pixels through the set use
        // code 1, which also shows that the element offset is applied.
        set.total_elements = 2;
        // Colour 3 therefore starts at entry 48 of the table. The path tests replace this value
        // after construction and must compute their pens pointer from the same number.
        set.color_granularity = 16;
        set.colortable = colortable;
        set.total_color_codes = 4;
        set.pixels = data.data();
        set.line_modulo = modulo;
        // Byte distance between elements, matching where the pens were written above: code 1
        // starts at data plus this.
        set.element_modulo = element;
        set.flags = (packed ? (UINT32)GFXSET_PACKED : 0u) | (swapped ? (UINT32)GFXSET_AXES_SWAPPED : 0u);
    }
};

// The arguments of one draw call, given to the reference in one piece. Clip bounds are inclusive
// at both ends. For PEN_MODE_ALPHA_ONE trans holds two pens: the transparent one in the low byte
// and the blended one in the next.
struct Case {
    int depth;
    PenMode mode;
    bool packed, swapped, pri;
    int flipx, flipy;
    int sx, sy;
    bool has_clip;
    ClipRect clip;
    INT32 trans;
};

// Neither size is a multiple of 8, so the right and bottom edges cut elements at uneven places.
constexpr int DW = 37, DH = 29;
// Serves both as the colour code, where it selects table entry 48 at granularity 16, and as the
// base that raw modes add to the pen, where it is plain 3.
constexpr UINT32 COLOUR = 3;
// Colour 3 starts at 48 and a byte pen reaches 255 further, to entry 303. The length of 320 covers
// that, so even pens beyond the colour's own 16 entries stay inside the table.
constexpr int TABLE_LEN = 3 * 16 + 256 + 16;

class DrawgfxTest : public DrawCoreTest {
protected:
    // Machine points into this vector and into lookup after SetUp, so neither may be resized
    // during a test.
    std::vector<UINT32> remapped;
    std::vector<UINT16> lookup;
    // The fixed seed repeats the same pens, bitmaps and masks on each run, so a failing case can
    // be reproduced.
    std::mt19937 rng{1234};

    void SetUp() override
    {
        // The base runs first so that the sizes and table pointers assigned below stand over
        // whatever it sets.
        DrawCoreTest::SetUp();
        remapped.resize(TABLE_LEN);
        lookup.resize(TABLE_LEN);
        for (int i = 0; i < TABLE_LEN; i++) {
            // Small pens index the shadow table, large ones lie beyond it.
            remapped[i] = (i % 3) ? (UINT32)(rng() & 0x7fff) : (UINT32)rng();
            // Values 0 to 5 make PEN_MODE_COLOR with trans 2 skip roughly one pen in six, while
            // trans 70000 cannot equal any 16-bit entry and so skips none.
            lookup[i] = (UINT16)(rng() % 6);
        }
        desc.total_colors = TABLE_LEN;
        desc.color_table_len = TABLE_LEN;
        Machine->remapped_colortable = remapped.data();
        Machine->game_colortable = lookup.data();
        // Values 0 to 3 cover the three outcomes the reference knows: 1 draws, 2 shadows, and 0
        // and 3 both skip.
        for (int i = 0; i < 256; i++)
            pen_drawmode_table[i] = (UINT8)(rng() % 4);
    }

public:
    // The depth body of the bitmap's depth.
    static void call(int depth, Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 colour,
                     int fx, int fy, int sx, int sy, const ClipRect *clip, PenMode mode,
                     INT32 trans, Bitmap *pri, UINT32 mask)
    {
        // Any depth other than 8 or 16 selects the 32-bit body.
        auto body = depth == 8 ? drawgfx_depth8 : depth == 16 ? drawgfx_depth16 : drawgfx_depth32;
        body(dest, gfx, code, colour, fx, fy, sx, sy, clip, mode, trans, pri, mask);
    }
};

UINT32 ref_shadow(UINT32 v)
{
    // The table is indexed by 16-bit values. A larger value, or a missing table, leaves the pixel
    // as it is.
    return (palette_shadow_table && v < 65536) ? palette_shadow_table[v] : v;
}

UINT32 ref_blend(int bpp, UINT32 s, UINT32 d)
{
    const UINT8 *S = alpha_source_weights, *D = alpha_dest_weights;
    // Four-byte pixels have three 8-bit channels; other sizes are treated as three 5-bit channels.
    int bits = bpp == 4 ? 8 : 5;
    UINT32 m = (1u << bits) - 1, a = 0, b = 0;
    for (int ch = 0; ch < 3; ch++) {
        // The weight tables are indexed by channel value and already hold the scaled result, so
        // there is no multiplication here.
        a |= (UINT32)S[(s >> (ch * bits)) & m] << (ch * bits);
        b |= (UINT32)D[(d >> (ch * bits)) & m] << (ch * bits);
    }
    // A plain sum with no clamping: when two weighted channels exceed the channel's range, the
    // carry runs into the next one. The bodies must reproduce that carry, which the random weight
    // tables provoke.
    return a + b;
}

// The expected destination and priority memory after one call.
void reference(const Case &c, const TestSet &ts, const UINT32 *pens, const UINT16 *pen_colours,
               const TestBitmap &dst, std::vector<UINT8> &dsnap, const TestBitmap *pri,
               std::vector<UINT8> &psnap, UINT32 mask)
{
    int bpp = dst.bpp;
    // Raw modes write the base plus the pen and do not look in the colour table.
    bool raw = pen_mode_raw(c.mode) || c.mode == PEN_MODE_OR_RAW || c.mode == PEN_MODE_OPAQUE_RAW ||
               c.mode == PEN_MODE_PEN_RAW || c.mode == PEN_MODE_PEN_MASK_RAW ||
               c.mode == PEN_MODE_PEN_TABLE_RAW;
    // Blending is not drawn at 8 bits. Returning here leaves both snapshots as they were, so the
    // body must change neither pixels nor priority.
    if (bpp == 1 && (c.mode == PEN_MODE_ALPHA || c.mode == PEN_MODE_ALPHA_ONE))
        return;
    // Compared at full width, so trans 300 matches no byte pen and the whole element is drawn.
    UINT32 t = (UINT32)c.trans, u = 0;
    if (c.mode == PEN_MODE_ALPHA_ONE) {
        // 0x0305 means pen 5 is transparent and pen 3 blends. With 0x0707 both are pen 7, and the
        // transparent test wins.
        t = (UINT32)c.trans & 0xff;
        u = ((UINT32)c.trans >> 8) & 0xff;
    }
    // Walks the destination rather than the element, so clipping and edge cuts are plain per-pixel
    // tests, with none of the start offset arithmetic the bodies may get wrong.
    for (int Y = 0; Y < DH; Y++)
        for (int X = 0; X < DW; X++) {
            if (c.has_clip && (X < c.clip.min_x || X > c.clip.max_x || Y < c.clip.min_y ||
                               Y > c.clip.max_y))
                continue;
            int i = X - c.sx, j = Y - c.sy;
            if (i < 0 || i >= ts.w || j < 0 || j >= ts.h)
                continue;
            // Flipping mirrors within the element, not within its visible part. With sx -3, width
            // 13 and flipx, column 0 has i = 3 and shows element column 9.
            int ex = c.flipx ? ts.w - 1 - i : i, ey = c.flipy ? ts.h - 1 - j : j;
            UINT32 p = ts.logical[(size_t)ey * ts.w + ex];
            // Each destination pixel is visited once, so the snapshot still holds its value from
            // before the draw.
            UINT32 d = dst.get(dsnap, X, Y);
            UINT32 v = raw ? COLOUR + p : pens[p];
            bool skip = false, shadow_pixel = false;
            UINT32 x = v;
            switch (c.mode) {
            case PEN_MODE_OPAQUE:
            case PEN_MODE_OPAQUE_RAW:
                break;
            case PEN_MODE_PEN:
            case PEN_MODE_PEN_RAW:
                skip = p == t;
                break;
            case PEN_MODE_PEN_MASK:
            case PEN_MODE_PEN_MASK_RAW:
                // The mask has 32 bits, so larger pens wrap round: pen 37 is tested against bit 5.
                skip = (t >> (p % 32)) & 1;
                break;
            case PEN_MODE_COLOR:
                skip = pen_colours[p] == t;
                // No other mode reads pen_colours, so a caller testing another mode may pass null.
                break;
            case PEN_MODE_PEN_TABLE:
            case PEN_MODE_PEN_TABLE_RAW:
                // The transparent pen is skipped before the table has a say, even if its entry is
                // 1 or 2.
                skip = p == t || (pen_drawmode_table[p] != 1 && pen_drawmode_table[p] != 2);
                // A shadow pixel ignores the pen's colour and darkens what is already in the
                // destination.
                shadow_pixel = !skip && pen_drawmode_table[p] == 2;
                break;
            case PEN_MODE_OR_RAW:
                skip = p == t;
                x = d | v;
                break;
            case PEN_MODE_ALPHA_ONE:
                skip = p == t;
                // Pen u alone is blended; the other visible pens are stored opaque.
                x = p == u ? ref_blend(bpp, v, d) : v;
                break;
            case PEN_MODE_ALPHA:
                skip = p == t;
                x = ref_blend(bpp, v, d);
                break;
            }
            if (skip)
                continue;
            if (!pri) {
                // Without a priority bitmap there are no marks to consult, so a shadow is applied
                // once and nothing is recorded.
                dst.set(dsnap, X, Y, truncate_to(bpp, shadow_pixel ? ref_shadow(d) : x));
                continue;
            }
            UINT32 b = pri->get(psnap, X, Y);
            // The low five bits of the priority byte select a mask bit, and a set bit hides the
            // pixel. Byte 0x85 tests bit 5; the mark in bit 7 plays no part.
            bool masked = (mask >> (b & 31)) & 1;
            if (shadow_pixel) {
                if (!masked) {
                    // The value is cut to the pixel size between the two lookups, because a body
                    // reads back a stored pixel. At 8 bits the second lookup is therefore indexed
                    // by a byte.
                    UINT32 s = truncate_to(bpp, ref_shadow(d));
                    if (b & 0x80)
                        s = truncate_to(bpp, ref_shadow(s));
                    dst.set(dsnap, X, Y, s);
                }
                // Done even when the mask hid the pixel. The low seven bits stay; bit 7 is set, or
                // cleared under shadow_nomark, so 0x05 becomes 0x85 or stays 0x05.
                pri->set(psnap, X, Y, (b & 0x7f) | (shadow_nomark ? 0 : 0x80));
            } else {
                if (!masked)
                    dst.set(dsnap, X, Y, truncate_to(bpp, (b & 0x80) ? ref_shadow(x) : x));
                // Hidden pixels claim the priority too. Bits 5 and 6 survive and the mark is
                // dropped: 0x85 becomes 0x1f, and 0xe2 becomes 0x7f.
                pri->set(psnap, X, Y, (b & 0x7f) | 31);
            }
        }
}

// Mode 9 is absent because the bodies refuse it. The exact call counts in the tests multiply by
// these 12 entries, so a change here must be carried there.
const PenMode drawn_modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};

// Positions: inside, cut at each edge, a clip inside, a clip larger than
// the bitmap, a 1x1 clip, a clip that misses.
struct Place {
    int sx, sy;
    bool has_clip;
    ClipRect clip;
};
// Clip numbers run min x, max x, min y, max y. For the 1x1 clip at 13, 10 with the element at 9,
// 7, the one visible pixel is element column 4, row 3.
const Place places[] = {
    {5, 4, false, {}},           {-3, 6, false, {}},           {DW - 7, 2, false, {}},
    {8, -4, false, {}},          {3, DH - 5, false, {}},       {-6, -5, false, {}},
    {4, 3, true, {6, 15, 5, 9}}, {2, 2, true, {-5, 80, -9, 60}}, {9, 7, true, {13, 13, 10, 10}},
    {9, 7, true, {30, 36, 0, 3}}, {DW + 2, 3, false, {}},
};

// Every drawn mode, shape (packed, swapped, priority) and flip at each of
// the places into bitmaps of every depth, on the path in use, against the
// reference; returns the calls made.
int every_shape_against_reference(std::mt19937 &rng, std::vector<UINT32> &remapped,
                                  const std::vector<UINT16> &lookup, const Place *places,
                                  size_t place_count)
{
    int runs = 0;
    for (int depth : {8, 16, 32})
        for (PenMode mode : drawn_modes)
            for (int shape = 0; shape < 8; shape++)
                for (int flips = 0; flips < 4; flips++)
                    for (size_t k = 0; k < place_count; k++) {
                        const Place &pl = places[k];
                        // Three independent bits: shape 6, for example, is swapped with priority
                        // and one pen per byte.
                        bool packed = shape & 1, swapped = shape & 2, pri = shape & 4;
                        for (int tsel = 0; tsel < 2; tsel++) {
                            // The two choices per mode pair an ordinary transparent pen with a
                            // harder value. For byte pens 300 matches nothing. Packed pens end at
                            // 15, so those sets use 5 and 9, which can occur.
                            INT32 trans;
                            if (mode == PEN_MODE_PEN_MASK || mode == PEN_MODE_PEN_MASK_RAW)
                                trans = (INT32)rng();
                            else if (mode == PEN_MODE_ALPHA_ONE)
                                trans = tsel ? 0x0305 : 0x0707;
                            else if (mode == PEN_MODE_COLOR)
                                trans = tsel ? 2 : 70000;
                            else
                                trans = tsel ? (packed ? 5 : 0) : (tsel == 0 && !packed ? 300 : 9);
                            // The low byte of trans fills the transparent runs. For trans 300 that
                            // is pen 44, which must be drawn: a body comparing low bytes alone
                            // would skip it and fail.
                            int tp = mode == PEN_MODE_ALPHA_ONE ? (trans & 0xff) : (int)(trans & 0xff);
                            Case c{depth, mode, packed, swapped, pri, flips & 1, flips >> 1,
                                   pl.sx, pl.sy, pl.has_clip, pl.clip, trans};
                            TestSet ts(13, 10, packed, swapped, rng, remapped.data(), tp);
                            TestBitmap dst(DW, DH, depth);
                            TestBitmap pb(DW, DH, 8);
                            // Random contents make a wrongly written or wrongly skipped pixel very
                            // likely to show.
                            dst.fill_random(rng);
                            pb.fill_random(rng);
                            // Taken before the draw. The reference turns these copies into the
                            // expected memory, and the bitmaps are compared with them afterwards.
                            auto dsnap = dst.snapshot();
                            auto psnap = pb.snapshot();
                            // The AND of two random words leaves about a quarter of the bits set,
                            // so most pixels are visible and some are hidden.
                            UINT32 mask = (UINT32)rng() & (UINT32)rng();
                            const UINT32 *pens = remapped.data() + COLOUR * 16;
                            const UINT16 *pc = lookup.data() + COLOUR * 16;
                            reference(c, ts, pens, pc, dst, dsnap, pri ? &pb : nullptr, psnap, mask);
                            DrawgfxTest::call(depth, dst.bm, &ts.set, 1, COLOUR, c.flipx, c.flipy,
                                              c.sx, c.sy, c.has_clip ? &c.clip : nullptr, mode,
                                              trans, pri ? pb.bm : nullptr, mask);
                            EXPECT_EQ(dst.snapshot(), dsnap)
                                << draw_path_name(draw_path()) << " depth " << depth << " mode "
                                << mode << " shape " << shape << " flips " << flips << " at "
                                << pl.sx << "," << pl.sy << " trans " << trans;
                            // Checked without priority as well, where the priority bitmap must
                            // come back unchanged.
                            EXPECT_EQ(pb.snapshot(), psnap)
                                << "priority: " << draw_path_name(draw_path()) << " depth "
                                << depth << " mode " << mode << " shape " << shape << " flips "
                                << flips;
                            // The reference writes the mark as a literal 31, so a body that
                            // changed this shared value would upset later draws.
                            EXPECT_EQ(priority_mark_value, 31);
                            EXPECT_STREQ(ui_message_text(), "");
                            // Stops at the first mismatch rather than reporting thousands. The
                            // short count then reaches the caller.
                            if (::testing::Test::HasFailure())
                                return runs;
                            runs++;
                        }
                    }
    return runs;
}

TEST_F(DrawgfxTest, EveryModeShapeAndFlipMatchesThePerPixelReference)
{
    // Source and destination use different rows, so a body that exchanges the two weights is
    // caught.
    alpha_source_weights = alpha_table[160];
    alpha_dest_weights = alpha_table[112];
    int runs = every_shape_against_reference(rng, remapped, lookup, places, std::size(places));
    // A lower bound that guards against loops that do nothing. The 11 places give 3 * 12 * 8 * 4 *
    // 11 * 2 = 25344 calls when all pass.
    EXPECT_GT(runs, 10000);
}

// The same on every path this processor runs: each path's tables hold the
// movers of every shape, its own where its vector steps draw the rows and
// the portable ones elsewhere. Places cut at the left and top edges and
// inside a clip.
TEST_F(DrawgfxTest, EveryPathDrawsEveryModeShapeAndFlipAsThePerPixelReference)
{
    alpha_source_weights = alpha_table[160];
    alpha_dest_weights = alpha_table[112];
    const Place cut[] = {{-3, 6, false, {}}, {8, -4, false, {}}, {4, 3, true, {6, 15, 5, 9}}};
    int paths = 0;
    for (int path = 0; path < DRAW_PATH_COUNT; path++) {
        // A path that cannot be selected on this processor is passed over rather than failed.
        if (!draw_path_set((DrawPath)path))
            continue;
        paths++;
        int runs = every_shape_against_reference(rng, remapped, lookup, cut, std::size(cut));
        // Depths, modes, shapes, flips, places and transparent values: 6912 calls per path. An
        // early return gives fewer and fails here too.
        EXPECT_EQ(runs, 3 * 12 * 8 * 4 * 3 * 2) << draw_path_name((DrawPath)path);
        // Leaves the loop instead of the test, so the path is still put back below.
        if (HasFailure())
            break;
    }
    // The path is global state, so the best one is restored for the tests that follow.
    draw_path_set(draw_path_best());
    EXPECT_GE(paths, 1);
}

// Every path this processor runs against the reference, for elements of the
// given sizes drawn into a bitmap of the given depth: wide elements of
// mostly small pens (some beyond the colour's entries, which take the pixel
// rule), over priority bytes with few shadow marks. Counts the calls made
// and the paths run.
struct PathSize {
    // A pen_range above granularity yields pens past the colour's entries: range 17 with
    // granularity 16 lets pen 16 appear now and then.
    int w, h, pen_range, granularity;
    int spare = -1;  // as TestSet's
};
void every_path_against_reference(std::mt19937 &rng, std::vector<UINT32> &remapped,
                                  const std::vector<UINT16> &lookup, int depth,
                                  const std::vector<PathSize> &sizes, int *runs, int *paths)
{
    // Handles 16 and 32 bits; an 8 passed here would reach the 32-bit body.
    auto body = depth == 16 ? drawgfx_depth16 : drawgfx_depth32;
    // With a 35-pixel element the last place keeps columns 6 to 30, a run of 25 pixels cut at both
    // ends. The place at DW - 20 leaves at most 20 pixels before the right edge.
    const Place wide_places[] = {
        {1, 4, false, {}},          {-3, 6, false, {}},           {DW - 20, 2, false, {}},
        {2, 2, true, {-5, 80, -9, 60}}, {0, 3, true, {6, 30, 5, 20}},
    };
    *runs = 0;
    *paths = 0;
    for (int path = 0; path < DRAW_PATH_COUNT; path++) {
        if (!draw_path_set((DrawPath)path))
            continue;
        (*paths)++;
        for (PenMode mode : drawn_modes)
            for (int pri = 0; pri < 2; pri++)
                for (int flips = 0; flips < 4; flips++)
                    for (const Place &pl : wide_places)
                        for (const PathSize &sz : sizes)
                            for (int tsel = 0; tsel < 2; tsel++) {
                                INT32 trans;
                                // Bit 0 is cleared so that pen 0 is visible under every mask.
                                if (mode == PEN_MODE_PEN_MASK || mode == PEN_MODE_PEN_MASK_RAW)
                                    trans = (INT32)(rng() & 0xfffffffe);
                                else if (mode == PEN_MODE_ALPHA_ONE)
                                    trans = tsel ? 0x0305 : 0x0700;
                                else if (mode == PEN_MODE_COLOR)
                                    trans = tsel ? 2 : 70000;
                                else
                                    trans = tsel ? 0 : 300;
                                Case c{depth, mode, false, false, pri != 0, flips & 1, flips >> 1,
                                       pl.sx, pl.sy, pl.has_clip, pl.clip, trans};
                                // The runs use the low byte of trans, which may lie past the
                                // colour's entries whatever pen_range says: 300 gives pen 44 and
                                // 70000 gives pen 112. Such elements exercise the out-of-range
                                // route.
                                TestSet ts(sz.w, sz.h, false, false, rng, remapped.data(),
                                           trans & 0xff, sz.pen_range, sz.spare);
                                // Overrides the 16 set by the constructor. The pens and pc
                                // pointers below use the same number, or the reference would read
                                // another colour.
                                ts.set.color_granularity = sz.granularity;
                                TestBitmap dst(DW, DH, depth);
                                TestBitmap pb(DW, DH, 8);
                                dst.fill_random(rng);
                                // Priority bytes per pixel or per row, rarely shadowed.
                                for (int y = 0; y < DH; y++) {
                                    UINT8 row = (UINT8)(rng() & 0x7f);
                                    for (int x = 0; x < DW; x++) {
                                        // One choice varies the priority from pixel to pixel; the
                                        // other keeps it constant along a row, apart from the rare
                                        // marks.
                                        UINT8 b = tsel ? (UINT8)(rng() & 0x7f) : row;
                                        if (rng() % 64 == 0)
                                            b |= 0x80;
                                        pb.plot(x, y, b);
                                    }
                                }
                                auto dsnap = dst.snapshot();
                                auto psnap = pb.snapshot();
                                // Unflipped columns use an empty mask, which hides nothing;
                                // flipped ones use a random mask. Both the all-visible and the
                                // mixed case are thus reached.
                                UINT32 mask = (flips & 1) ? (UINT32)rng() : 0;
                                const UINT32 *pens = remapped.data() + COLOUR * sz.granularity;
                                const UINT16 *pc = lookup.data() + COLOUR * sz.granularity;
                                reference(c, ts, pens, pc, dst, dsnap, pri ? &pb : nullptr, psnap,
                                          mask);
                                body(dst.bm, &ts.set, 1, COLOUR, c.flipx, c.flipy, c.sx, c.sy,
                                     c.has_clip ? &c.clip : nullptr, mode, trans,
                                     pri ? pb.bm : nullptr, mask);
                                // ASSERT_EQ returns from this function at once, which is why it is
                                // void and reports through pointers. The counter stays short, so
                                // the caller's count check fails as well.
                                ASSERT_EQ(dst.snapshot(), dsnap)
                                    << draw_path_name((DrawPath)path) << " depth " << depth << " mode " << mode
                                    << " pri " << pri << " flips " << flips << " at " << pl.sx
                                    << "," << pl.sy << " size " << sz.w << "x" << sz.h
                                    << " trans " << trans;
                                ASSERT_EQ(pb.snapshot(), psnap)
                                    << "priority: " << draw_path_name((DrawPath)path) << " mode "
                                    << mode << " flips " << flips << " size " << sz.w;
                                (*runs)++;
                            }
    }
    draw_path_set(draw_path_best());
}

// The vector paths draw 16-bit rows sixteen pixels at a time: wide
// elements on every path, against the same reference.
TEST_F(DrawgfxTest, EveryPathMatchesThePerPixelReferenceOnWideRows)
{
    alpha_source_weights = alpha_table[160];
    alpha_dest_weights = alpha_table[112];
    int runs = 0, paths = 0;
    // Widths 16 and 32 are whole groups of sixteen; 35 and 19 leave three pixels over. The last
    // size has four entries per colour and pens up to 4, one beyond them.
    every_path_against_reference(rng, remapped, lookup, 16,
                                 {{16, 16, 16, 16}, {32, 5, 17, 16}, {35, 3, 16, 16}, {19, 4, 5, 4}},
                                 &runs, &paths);
    // Modes, priority, flips, places, sizes and transparent values: 3840 calls for each path that
    // ran.
    EXPECT_EQ(runs, paths * 12 * 2 * 4 * 5 * 4 * 2);
}

// Rows of eight to fifteen pixels go eight at a time (16-bit rows) and
// 32-bit rows eight at a time as well: narrow elements on every path.
TEST_F(DrawgfxTest, EveryPathMatchesThePerPixelReferenceOnNarrowRows)
{
    alpha_source_weights = alpha_table[160];
    alpha_dest_weights = alpha_table[112];
    for (int depth : {16, 32}) {
        int runs = 0, paths = 0;
        // 8 and 24 are whole groups of eight, 13 leaves five pixels over and 11 leaves three.
        every_path_against_reference(rng, remapped, lookup, depth,
                                     {{8, 8, 16, 16}, {13, 6, 16, 16}, {24, 3, 17, 16}, {11, 4, 5, 4}},
                                     &runs, &paths);
        EXPECT_EQ(runs, paths * 12 * 2 * 4 * 5 * 4 * 2) << "depth " << depth;
    }
}

// Whole 8x8 elements whose 64 pens are stored together take the pen range
// test once per element: pens all in range, some beyond the colour's
// entries (the whole element then goes row by row), and few entries.
TEST_F(DrawgfxTest, EveryPathMatchesThePerPixelReferenceOnWholeEightByEightElements)
{
    alpha_source_weights = alpha_table[160];
    alpha_dest_weights = alpha_table[112];
    for (int depth : {16, 32}) {
        int runs = 0, paths = 0;
        // Spare 0 gives a stride of 8, so the 64 pens are contiguous. The last size has one spare
        // byte per row: the same shape, but its rows lie apart and cannot be read as one block.
        every_path_against_reference(
            rng, remapped, lookup, depth,
            {{8, 8, 16, 16, 0}, {8, 8, 18, 16, 0}, {8, 8, 5, 4, 0}, {8, 8, 16, 16, 1}}, &runs,
            &paths);
        EXPECT_EQ(runs, paths * 12 * 2 * 4 * 5 * 4 * 2) << "depth " << depth;
    }
}

// The blends read whatever weight tables are installed: tables of their
// own, a row of the alpha table with one weight changed, and the first and
// last rows, on every path against the reference.
TEST_F(DrawgfxTest, EveryPathBlendsThroughAnyWeightTables)
{
    std::array<UINT8, 256> own_s, own_d;
    for (size_t i = 0; i < 256; i++) {
        // Arbitrary bytes obey no relation between the two tables, so a body that assumes the
        // weights add up to a whole, or recomputes them, fails.
        own_s[i] = (UINT8)rng();
        own_d[i] = (UINT8)rng();
    }
    // The alpha table is shared by all tests, so the entry is saved before it is altered.
    const UINT8 kept = alpha_table[200][77];
    const struct {
        const UINT8 *s, *d;
        bool change;
    } tables[] = {
        {own_s.data(), own_d.data(), false},
        {alpha_table[200], alpha_table[200], true},
        {alpha_table[0], alpha_table[256], false},
        {alpha_table[256], alpha_table[0], false},
    };
    for (const auto &tb : tables) {
        alpha_source_weights = tb.s;
        alpha_dest_weights = tb.d;
        // Changed after the pointers are installed, so a path that knows the row by its address,
        // or keeps an earlier copy, gives stale results. XOR with a nonzero value guarantees that
        // the byte differs.
        if (tb.change)
            alpha_table[200][77] = (UINT8)(kept ^ 0x5a);
        int runs = 0, paths = 0;
        every_path_against_reference(rng, remapped, lookup, 32,
                                     {{8, 8, 16, 16, 0}, {13, 6, 16, 16}}, &runs, &paths);
        // Put back before the count is checked and before the next pair of tables is used.
        alpha_table[200][77] = kept;
        // Two sizes instead of four, so 1920 calls per path.
        EXPECT_EQ(runs, paths * 12 * 2 * 4 * 5 * 2 * 2);
    }
}

TEST_F(DrawgfxTest, ShadowNomarkClearsTheMarkAndPixelsWithoutATableKeepTheirValue)
{
    for (int nomark = 0; nomark < 2; nomark++)
        for (int table = 0; table < 2; table++) {
            shadow_nomark = (UINT32)nomark;
            // Without a table the shadow pixels keep their colour, yet their priority bytes are
            // still rewritten.
            palette_shadow_table = table ? shadow.data() : nullptr;
            for (int depth : {8, 16, 32}) {
                TestSet ts(16, 16, false, false, rng, remapped.data(), 0);
                TestBitmap dst(DW, DH, depth), pb(DW, DH, 8);
                dst.fill_random(rng);
                pb.fill_random(rng);
                auto dsnap = dst.snapshot(), psnap = pb.snapshot();
                Case c{depth, PEN_MODE_PEN_TABLE, false, false, true, 0, 1, 3, 2, false, {}, 0};
                // The mask 0x0000ffff hides pixels over priorities 0 to 15 and shows those over 16
                // to 31. The null pen colours are acceptable because this mode does not read them.
                reference(c, ts, remapped.data() + COLOUR * 16, nullptr, dst, dsnap, &pb, psnap,
                          0x0000ffff);
                call(depth, dst.bm, &ts.set, 1, COLOUR, 0, 1, 3, 2, nullptr, PEN_MODE_PEN_TABLE, 0,
                     pb.bm, 0x0000ffff);
                EXPECT_EQ(dst.snapshot(), dsnap) << depth << " " << nomark << " " << table;
                EXPECT_EQ(pb.snapshot(), psnap);
                EXPECT_EQ(priority_mark_value, 31);
            }
        }
}

TEST_F(DrawgfxTest, RefusedModesShowTheirMessageAndDrawNothing)
{
    TestSet ts(8, 8, false, false, rng, remapped.data(), 0);
    // Each refusal is tried with and without a priority bitmap, since the two report different
    // messages.
    for (int depth : {8, 16, 32})
        for (PenMode mode : {9, 13, -1})
            for (int pri = 0; pri < 2; pri++) {
                TestBitmap dst(DW, DH, depth), pb(DW, DH, 8);
                dst.fill_random(rng);
                auto before = dst.snapshot();
                // Clears the message first, so one left by an earlier pass cannot satisfy the
                // check.
                ui_show_message("%s", "");
                call(depth, dst.bm, &ts.set, 0, COLOUR, 0, 0, 2, 2, nullptr, mode, 0,
                     pri ? pb.bm : nullptr, 0);
                EXPECT_EQ(dst.snapshot(), before);
                EXPECT_STREQ(ui_message_text(), pri ? "pdrawgfx pen mode not supported"
                                                    : "drawgfx pen mode not supported");
                // Wholly outside: silent.
                ui_show_message("%s", "");
                // Column DW is the first one past the right edge. Nothing is visible, so the call
                // must end before the mode is judged.
                call(depth, dst.bm, &ts.set, 0, COLOUR, 0, 0, DW, 2, nullptr, mode, 0, nullptr, 0);
                EXPECT_STREQ(ui_message_text(), "");
            }
    // Modes 11 and 12 at 8 bits: nothing, silently.
    for (PenMode mode : {11, 12}) {
        TestBitmap dst(DW, DH, 8);
        dst.fill_random(rng);
        auto before = dst.snapshot();
        call(8, dst.bm, &ts.set, 0, COLOUR, 0, 0, 2, 2, nullptr, mode, 0, nullptr, 0);
        EXPECT_EQ(dst.snapshot(), before);
        EXPECT_STREQ(ui_message_text(), "");
    }
    // Mode 6 with no machine colour table is refused.
    Machine->game_colortable = nullptr;
    for (int depth : {8, 16, 32}) {
        TestBitmap dst(DW, DH, depth);
        dst.fill_random(rng);
        auto before = dst.snapshot();
        call(depth, dst.bm, &ts.set, 0, COLOUR, 0, 0, 2, 2, nullptr, PEN_MODE_COLOR, 0, nullptr, 0);
        EXPECT_EQ(dst.snapshot(), before);
        EXPECT_STREQ(ui_message_text(), "drawgfx pen mode not supported");
    }
}

TEST_F(DrawgfxTest, ClippedLeftEdgeShowsTheRightSourceColumns)
{
    // x = -3, width 16: columns 0-12 from source 3-15; flipped, 12 down to 0.
    TestSet ts(16, 4, false, false, rng, remapped.data(), 0);
    // Writes each pen as its own column number straight into the stored bytes of element 1. The
    // logical pens are not updated, so this test works out its expected values itself.
    for (int i = 0; i < 16 * 4; i++)
        ts.data[ts.set.element_modulo + (i / 16) * ts.set.line_modulo + i % 16] = (UINT8)(i % 16);
    for (int flip = 0; flip < 2; flip++) {
        TestBitmap dst(DW, DH, 16);
        // The raw base 0x100 leaves the low byte to the pen, so a pixel of 0x103 names source
        // column 3.
        call(16, dst.bm, &ts.set, 1, 0x100, flip, 0, -3, 0, nullptr, PEN_MODE_OPAQUE_RAW, 0,
             nullptr, 0);
        for (int x = 0; x <= 12; x++)
            EXPECT_EQ(dst.pixel(x, 0), 0x100u + (flip ? 12 - x : 3 + x));
    }
}

TEST_F(DrawgfxTest, NoColourTableOnAnIndexedDisplayDrawsRaw)
{
    // Mode 2, colour 5, granularity 16, table start: pen 7 becomes 87.
    std::vector<UINT32> pens(256);
    for (int i = 0; i < 256; i++)
        pens[i] = 1000 + i;  // a lookup would show 1000 + ...
    // Replaces the length from SetUp: an empty colour table is what turns the lookup into plain
    // numbers here.
    desc.color_table_len = 0;
    desc.total_colors = 256;
    Machine->remapped_colortable = pens.data();
    TestSet ts(4, 1, false, false, rng, pens.data(), 0);
    // Code 1 starts one element_modulo into the data; the four pens are set by hand.
    UINT8 *e = ts.data.data() + ts.set.element_modulo;
    e[0] = 7;
    e[1] = 0;
    e[2] = 7;
    e[3] = 1;
    for (int depth : {8, 16, 32}) {
        TestBitmap dst(DW, DH, depth);
        // Lies under pen 0, the transparent one, and so must survive the draw.
        dst.plot(1, 0, 0x42);
        call(depth, dst.bm, &ts.set, 1, 5, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, nullptr, 0);
        // 5 * 16 + 7 = 87, the entry's index rather than its content. Pen 1 likewise gives 81.
        EXPECT_EQ(dst.pixel(0, 0), 87u);
        EXPECT_EQ(dst.pixel(1, 0), 0x42u);
        EXPECT_EQ(dst.pixel(3, 0), 81u);
    }
    // Direct colour keeps the lookup.
    desc.video_flags = VIDEO_RGB_DIRECT;
    TestBitmap dst(DW, DH, 32);
    call(32, dst.bm, &ts.set, 1, 5, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, nullptr, 0);
    // Entry 87 of the table holds 1000 + 87, which shows that the lookup took place.
    EXPECT_EQ(dst.pixel(0, 0), 1087u);
}

TEST_F(DrawgfxTest, BlendExamples)
{
    UINT32 pens[16] = {};
    pens[3] = 0x7fff;
    // Installed rows: the translucent pen shows its own colour.
    TestBitmap d16(8, 8, 16);
    d16.plot(0, 0, 0x1234);
    UINT8 src[4] = {3, 1, 3, 3};
    // Pen 0 is transparent and pen 3 translucent. The single pixel drawn is pen 3, so it takes the
    // blending branch.
    drawblock16_alphapen_8bpp(src, 1, 1, 4, 0, 0, 0, 0, (UINT16 *)d16.bm->line[0], 1, 1,
                              d16.bm->rowpixels, pens, 0, 3);
    EXPECT_EQ(d16.pixel(0, 0), 0x7fffu);
    alpha_source_weights = alpha_table[128];
    alpha_dest_weights = alpha_table[128];
    d16.plot(0, 0, 0);
    drawblock16_alphapen_8bpp(src, 1, 1, 4, 0, 0, 0, 0, (UINT16 *)d16.bm->line[0], 1, 1,
                              d16.bm->rowpixels, pens, 0, 3);
    // Each channel of 31 is halved to 15 and the black destination adds nothing: 15 in all three
    // channels is 0x3def.
    EXPECT_EQ(d16.pixel(0, 0), 0x3defu);
    d16.plot(0, 0, 0x7fff);
    drawblock16_alpha_8bpp(src, 1, 1, 4, 0, 0, 0, 0, (UINT16 *)d16.bm->line[0], 1, 1,
                           d16.bm->rowpixels, pens, 0);
    // Both sides contribute 15, giving 30 rather than 31 per channel, because each half is rounded
    // down before the sum.
    EXPECT_EQ(d16.pixel(0, 0), 0x7bdeu);
    // 32 bits: (32, 64, 128) onto (128, 64, 32) gives (80, 64, 80).
    TestBitmap d32(8, 8, 32);
    pens[3] = 0x804020;
    d32.plot(0, 0, 0x204080);
    drawblock32_alpha_8bpp(src, 1, 1, 4, 0, 0, 0, 0, (UINT32 *)d32.bm->line[0], 1, 1,
                           d32.bm->rowpixels, pens, 0);
    EXPECT_EQ(d32.pixel(0, 0), 0x504050u);
    // Alpha one with t = u skips that pen.
    d32.plot(0, 0, 0x11);
    // The transparent test comes before the blend test, so pen 3 is dropped and the old pixel
    // stays.
    drawblock32_alphapen_8bpp(src, 1, 1, 4, 0, 0, 0, 0, (UINT32 *)d32.bm->line[0], 1, 1,
                              d32.bm->rowpixels, pens, 3, 3);
    EXPECT_EQ(d32.pixel(0, 0), 0x11u);
    // Raw base 0x10000 + pen 5 stores 5 at 16 bits.
    UINT8 five = 5;
    drawblock16_opaque_raw_8bpp(&five, 1, 1, 1, 0, 0, 0, 0, (UINT16 *)d16.bm->line[1], 1, 1,
                                d16.bm->rowpixels, 0x10000);
    EXPECT_EQ(d16.pixel(0, 1), 5u);
    // Mode 10: base 0x100 and pen 5 over 0x12 give 0x117; marked, the shadow of it.
    d16.plot(2, 2, 0x12);
    // The base is added to the pen first and the result is then ORed with the old pixel: 0x105 |
    // 0x12 = 0x117.
    drawblock16_or_raw_8bpp(&five, 1, 1, 1, 0, 0, 0, 0, (UINT16 *)d16.bm->line[2] + 2, 1, 1,
                            d16.bm->rowpixels, 0x100, 0);
    EXPECT_EQ(d16.pixel(2, 2), 0x117u);
    UINT8 b = 0x80;
    d16.plot(2, 2, 0x12);
    // The mask is 0, so the pixel is visible. The mark in b sends the ORed value through the
    // shadow table, and the priority byte ends as 0x1f.
    drawblock16_or_raw_8bpp_pri(&five, 1, 1, 1, 0, 0, 0, 0, (UINT16 *)d16.bm->line[2] + 2, 1, 1,
                                d16.bm->rowpixels, 0x100, &b, 0, 0);
    EXPECT_EQ(d16.pixel(2, 2), (UINT32)shadow[0x117]);
    EXPECT_EQ(b, 0x1f);
}

TEST_F(DrawgfxTest, AlphaOneReadsNoColourBeyondTheElementsPens)
{
    // A translucent pen the element never uses: its colour is not read
    // (the pens run is exactly 16 entries; the sanitizer build checks).
    std::vector<UINT32> run(16);
    for (int i = 0; i < 16; i++)
        run[i] = 0x100u + (UINT32)i;
    // Pens 0 to 7 with the transparent pen in the middle, so one row holds both drawn and skipped
    // pixels.
    UINT8 src[8] = {1, 2, 3, 0, 4, 5, 6, 7};
    for (int depth : {16, 32}) {
        TestBitmap dst(8, 2, depth);
        // The translucent pen is 200 and the element does not contain it, so the colours must come
        // out unblended.
        if (depth == 16)
            drawblock16_alphapen_8bpp(src, 8, 1, 8, 0, 0, 0, 0, (UINT16 *)dst.bm->line[0], 8, 1,
                                      dst.bm->rowpixels, run.data(), 0, 200);
        else
            drawblock32_alphapen_8bpp(src, 8, 1, 8, 0, 0, 0, 0, (UINT32 *)dst.bm->line[0], 8, 1,
                                      dst.bm->rowpixels, run.data(), 0, 200);
        // Pen 5 shows 0x105, while the pixel under pen 0 keeps the bitmap's initial 0.
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(dst.pixel(x, 0), src[x] ? 0x100u + src[x] : 0u);
    }
}

TEST_F(DrawgfxTest, PenTableShadowSequenceOnOnePixel)
{
    // Shadow over 0x05 leaves 0x85; a second shadow applies the table twice;
    // a later draw goes through the table and leaves 0x1f.
    pen_drawmode_table[1] = 2;
    // Pen 1 now shadows and pen 2 draws. These two entries are set because SetUp fills the table
    // at random.
    pen_drawmode_table[2] = 1;
    UINT32 pens[16] = {};
    pens[2] = 0x40;
    UINT8 pen1 = 1, pen2 = 2, b = 0x05, d = 0x10;
    // The mask is 0, so each of the three draws is visible and just the mark left in b changes how
    // the next one behaves.
    drawblock8_pentable_8bpp_pri(&pen1, 1, 1, 1, 0, 0, 0, 0, &d, 1, 1, 1, pens, &b, 0, 0);
    EXPECT_EQ(b, 0x85);
    EXPECT_EQ(d, (UINT8)shadow[0x10]);
    UINT8 once = d;
    // b still holds the mark from the first draw, so this shadow goes through the table twice,
    // with the value cut to a byte in between.
    drawblock8_pentable_8bpp_pri(&pen1, 1, 1, 1, 0, 0, 0, 0, &d, 1, 1, 1, pens, &b, 0, 0);
    EXPECT_EQ(d, (UINT8)shadow[(UINT8)shadow[once]]);
    EXPECT_EQ(b, 0x85);
    drawblock8_pentable_8bpp_pri(&pen2, 1, 1, 1, 0, 0, 0, 0, &d, 1, 1, 1, pens, &b, 0, 0);
    // The colour 0x40 is shadowed because of the mark and the old pixel plays no part. The mark is
    // then cleared: (0x85 & 0x7f) | 31 = 0x1f.
    EXPECT_EQ(d, (UINT8)shadow[0x40]);
    EXPECT_EQ(b, 0x1f);
    EXPECT_EQ(priority_mark_value, 31);
}

}  // namespace
