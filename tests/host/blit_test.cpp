// Every blitter form against a per-pixel reference written from the rules:
// depths, scales, scanline rows, effects, dirty skipping, full redraws.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "host/blit.h"
#include "host/display.h"
#include "host/hostopts.h"
#include "support/zyla_test.h"

namespace {

// Unit of each RGB pattern row (4 red, 2 green, 1 blue dimmed).
const std::vector<std::vector<const char *>> patterns = {
    {"7777", "5637", "5637", "5637", "7777", "7563", "7563", "7563"},  // rgb16
    {"63", "65", "35", "36", "56", "53"},                              // rgb6
    {"77772147", "2147", "21477777", "2147"},                          // rgb4
    {"7777", "4474", "1171", "2272", "7777", "7444", "7111", "7222"},  // rgb4v
    {"36", "53", "65"},                                                // rgb3
    {"5630", "70", "3056", "70"},                                      // rgbtiny
    {"07"},                                                            // scan75v
};

// Position and width of each colour channel, in the order red, green, blue. The same order is used
// for the pattern bits 4, 2 and 1.
struct Fmt {
    int shift[3], bits[3];
};
// 5-5-5 for 16-bit destinations, 8-8-8 at 16/8/0 for 24 and 32.
Fmt fmt_for(int db) { return db == 2 ? Fmt{{10, 5, 0}, {5, 5, 5}} : Fmt{{16, 8, 0}, {8, 8, 8}}; }

// Takes the pixel apart, applies f to each channel level and puts it together again, so rounding
// in one channel can't spill into the next. Halving 0x7fff in 5-5-5 gives 15 per channel, or
// 0x3def.
UINT32 per_channel(UINT32 v, int db, UINT32 (*f)(UINT32, int), int arg)
{
    Fmt fm = fmt_for(db);
    UINT32 out = 0;
    for (int i = 0; i < 3; i++) {
        UINT32 level = v >> fm.shift[i] & ((1u << fm.bits[i]) - 1);
        out |= f(level, arg) << fm.shift[i];
    }
    return out;
}

// The order of division and subtraction matters because of rounding. For level 31 the results are
// 7, 15, 21 and 24; the last two are both three quarters but round in different directions.
UINT32 darken(UINT32 l, int how)
{
    switch (how) {
    case 1: return l / 4;
    case 2: return l / 2;
    case 3: return 3 * (l / 4);
    default: return l - l / 4;   // scan75 on a wide block
    }
}

// One blit as the reference sees it. Depths are in bytes per pixel, xs and ys are the scales, and
// sl is 1 when a blank row follows each scaled source row. A null grid means that no cell is
// skipped.
struct Ref {
    int sb, db, xs, ys, sl, effect, width, height, full;
    const UINT8 *grid;
    const UINT32 *lookup;
};

// The value for one source pixel in the destination format.
UINT32 convert(const Ref &r, const UINT8 *s)
{
    // 16-bit sources are pens that go through the lookup table, and the entry is cut to the
    // destination's size. 32-bit sources hold the colour itself.
    if (r.sb == 2) {
        UINT16 p;
        memcpy(&p, s, 2);
        UINT32 v = r.lookup[p];
        return r.db == 2 ? v & 0xffff : r.db == 3 ? v & 0xffffff : v;
    }
    UINT32 p;
    memcpy(&p, s, 4);
    // Keeps the top five bits of each 8-bit channel: 0xff8040 becomes levels 31, 16 and 8, or
    // 0x7e08.
    if (r.db == 2)
        return (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31);
    return r.db == 3 ? p & 0xffffff : p;
}

// Works pixel by pixel with no blocks or generated shapes, and follows the blitter only where its
// wide path gives different output: the RGB patterns and the rounding of effect 3.
void reference(const Ref &r, const UINT8 *src, int spitch, UINT8 *dst, int dpitch)
{
    bool mmx = cpu_has_mmx() && r.sb == 2 && (r.db == 2 || r.db == 4);
    // Effects 10 to 16 index the pattern table. Without the wide path, or for effect 17, pixels
    // are copied unchanged.
    bool rgb = mmx && r.effect >= 10 && r.effect <= 16;
    for (int row = 0; row < r.height; row++)
        for (int c = 0; c < r.width; c++) {
            // A grid cell covers 16 x 16 source pixels and each grid row has 256 cells. A full
            // redraw ignores the grid.
            if (!r.full && r.grid && !r.grid[(row / 16) * 256 + c / 16])
                continue;
            // Only complete blocks of 16 pixels count as wide. At a width of 35, columns 0 to 31
            // do and the last three don't.
            bool wide = mmx && (c / 16 + 1) * 16 <= r.width;
            UINT32 v = convert(r, src + row * spitch + c * r.sb);
            for (int k = 0; k < r.ys; k++)
                for (int j = 0; j < r.xs; j++) {
                    UINT32 o = v;
                    if (rgb) {
                        const auto &pat = patterns[(size_t)(r.effect - 10)];
                        // Pattern rows are counted from the bottom of the picture. With a height
                        // of 7 at y scale 2, the first destination row has m = 15, the next 14,
                        // and the last one 2.
                        int m = 2 * (r.height - row) + 1 - k;
                        const char *unit = pat[(size_t)m % pat.size()];
                        int x = (c * r.xs + j) % 16;
                        int bits = unit[x % (int)strlen(unit)] - '0';
                        Fmt fm = fmt_for(r.db);
                        for (int i = 0; i < 3; i++)
                            if (bits & (4 >> i)) {
                                UINT32 l = v >> fm.shift[i] & ((1u << fm.bits[i]) - 1);
                                // Takes a quarter off the channel, so 31 becomes 24. The amount is
                                // never more than the level itself, so the subtraction can't
                                // borrow from a neighbouring channel.
                                o -= (l / 4) << fm.shift[i];
                            }
                    } else if (r.effect >= 1 && r.effect <= 3 && r.ys > 1 && k == r.ys - 1) {
                        // Of the repeated rows only the last is darkened, and effect 3 rounds
                        // differently inside a wide block than in the leftover columns.
                        int how = r.effect == 3 && wide ? 4 : r.effect;
                        o = per_channel(v, r.db, darken, how);
                    }
                    UINT8 *d = dst + (row * (r.ys + r.sl) + k) * dpitch + (c * r.xs + j) * r.db;
                    memcpy(d, &o, (size_t)r.db);
                }
            // The blank row is cleared only by a full redraw; an incremental blit leaves its old
            // contents alone.
            if (r.sl && r.full)
                for (int j = 0; j < r.xs; j++)
                    memset(dst + (row * (r.ys + 1) + r.ys) * dpitch + (c * r.xs + j) * r.db, 0,
                           (size_t)r.db);
        }
}

// Runs the blitter and the reference over the same random source and counts differing bytes. The
// fixed seed makes a failure repeatable.
class Blit : public ZylaTest {
protected:
    std::mt19937 rng{1234};
    std::vector<UINT32> lookup = std::vector<UINT32>(65536);
    std::vector<UINT8> src;
    int spitch = 0;
    UINT8 grid[256 * 76] = {};

    void SetUp() override
    {
        ZylaTest::SetUp();
        for (auto &v : lookup)
            v = rng() & 0xffffff;
    }
    // A source of w x h pixels with a 3-pixel origin offset.
    void make_source(int sb, int w, int h)
    {
        // The margin of 8 columns and 4 rows leaves room for the source origin at column 3, row 2
        // that compare uses.
        spitch = (w + 8) * sb;
        src.assign((size_t)spitch * (h + 4), 0);
        for (auto &b : src)
            b = (UINT8)rng();
        // The odd bytes are the high halves of the little-endian pens, so every pen stays below
        // 0x8000.
        if (sb == 2)   // pens below 256 keep the 15-bit rule: top bit clear
            for (size_t i = 1; i < src.size(); i += 2)
                src[i] &= 0x7f;
    }
    // Runs blitter and reference; returns the number of differing bytes.
    int compare(const Ref &r)
    {
        // Rounds the row up to 16 bytes and adds 16 spare ones: 37 pixels at scale 3 and 3 bytes
        // take 333, which becomes 336 and then 352.
        const int dpitch = ((r.width * r.xs * r.db + 15) & ~15) + 16;
        const size_t bytes = (size_t)dpitch * (size_t)(r.height * (r.ys + r.sl) + 2);
        // Both buffers start with the same filler and are compared in full, so a write into the
        // padding or the spare rows counts as a difference too.
        std::vector<UINT8> got(bytes + 64, 0xAA), want(bytes + 64, 0xAA);
        UINT8 *g = (UINT8 *)(((uintptr_t)got.data() + 15) & ~(uintptr_t)15);
        // The reference buffer uses the same offset as the aligned one, so equal indexes mean
        // equal positions, whatever the alignment of the second vector.
        UINT8 *w = want.data() + (g - got.data());
        BlitParams p = {};
        p.dst_base = g;
        p.dst_pitch = dpitch;
        p.dst_depth = r.db * 8;
        p.dst_x = 0;
        p.dst_y = 1;
        p.x_scale = r.xs;
        p.y_scale = r.ys;
        p.scanline = r.sl;
        p.effect = r.effect;
        p.src_base = src.data();
        p.src_pitch = spitch;
        p.src_depth = r.sb == 2 ? 16 : 32;
        p.lookup = r.sb == 2 ? lookup.data() : nullptr;
        p.src_x = 3;
        p.src_y = 2;
        p.width = r.width;
        p.height = r.height;
        p.dirty_grid = r.grid;
        p.dirty_pitch = 256;
        blit_run(&p, r.full);
        Ref rr = r;
        // Tests leave the lookup null in their Ref; the table is filled in here.
        rr.lookup = lookup.data();
        // Starts at destination row 1 and source pixel (3, 2), matching the origins given to the
        // blitter above.
        reference(rr, src.data() + 2 * spitch + 3 * r.sb, spitch, w + dpitch, dpitch);
        int diff = 0;
        for (size_t i = 0; i < want.size(); i++)
            diff += got[i] != want[i];
        return diff;
    }
};

TEST_F(Blit, EveryDepthAndScaleMatchesTheReference)
{
    for (int sb : {2, 4})
        for (int db : {2, 3, 4}) {
            // A width of 37 gives two full blocks of 16 and a remainder of 5, so both the block
            // code and the leftover columns are covered.
            make_source(sb, 37, 5);
            for (int xs = 1; xs <= 3; xs++)
                for (int ys = 1; ys <= 4; ys++)
                    for (int sl = 0; sl <= 1; sl++)
                        for (int full = 0; full <= 1; full++) {
                            Ref r = {sb, db, xs, ys, sl, 0, 37, 5, full, nullptr, nullptr};
                            EXPECT_EQ(compare(r), 0) << sb << db << xs << ys << sl << full;
                        }
        }
}

TEST_F(Blit, ScanlineAndRgbEffectsMatchTheReference)
{
    const int effects[] = {1, 2, 3, 10, 11, 12, 13, 14, 15, 16, 17};
    for (int sb : {2, 4})
        for (int db : {2, 3, 4}) {
            make_source(sb, 35, 7);
            for (int e : effects)
                for (int ys = 1; ys <= 4; ys++) {
                    // Effects from 10 up are tested at 2 x 2; the scanline effects run at every y
                    // scale, including 1, where there is no repeated row to darken.
                    int xs = e >= 10 ? 2 : 3;
                    int yy = e >= 10 ? 2 : ys;
                    Ref r = {sb, db, xs, yy, 0, e, 35, 7, 1, nullptr, nullptr};
                    EXPECT_EQ(compare(r), 0) << sb << db << e << ys;
                }
        }
}

TEST_F(Blit, DirtyGridSkipsCleanCellsOnlyInIncrementalBlits)
{
    // 321 columns make 20 full cells and one cell a single pixel wide, and 20 rows reach into a
    // second row of cells.
    make_source(2, 321, 20);
    Ref r = {2, 4, 1, 1, 0, 0, 321, 20, 0, grid, nullptr};
    EXPECT_EQ(compare(r), 0);   // all cells clean: nothing written, as the reference
    grid[3] = 1;
    grid[20] = 1;                // the single pixel at column 320 of rows 0-15
    grid[256 + 0] = 1;
    EXPECT_EQ(compare(r), 0);
    r.full = 1;
    EXPECT_EQ(compare(r), 0);
}

TEST_F(Blit, AllCleanGridWritesNothingIncrementally)
{
    make_source(2, 32, 4);
    std::vector<UINT8> dst(4096, 0x55);
    BlitParams p = {};
    p.dst_base = dst.data();
    p.dst_pitch = 128;
    p.dst_depth = 16;
    p.x_scale = p.y_scale = 1;
    p.src_base = src.data();
    p.src_pitch = spitch;
    p.src_depth = 16;
    p.lookup = lookup.data();
    p.width = 32;
    p.height = 4;
    p.dirty_grid = grid;
    p.dirty_pitch = 256;
    blit_run(&p, 0);
    for (UINT8 b : dst)
        ASSERT_EQ(b, 0x55);
    blit_run(&p, 1);
    EXPECT_NE(dst[0] | dst[1], 0x55 | 0x55);
}

TEST_F(Blit, Rgb3OnWhite)
{
    if (!cpu_has_mmx())
        GTEST_SKIP() << "RGB effects need the wide pixel path";
    UINT16 pen = 0;
    std::vector<UINT32> white(1, 0x7fff7fff);
    UINT16 out[4 * 8] = {};
    alignas(16) UINT16 dst[64] = {};
    BlitParams p = {};
    p.dst_base = dst;
    p.dst_pitch = 16;
    p.dst_depth = 16;
    p.x_scale = p.y_scale = 2;
    p.effect = 14;
    p.src_base = &pen;
    p.src_pitch = 2;
    p.src_depth = 16;
    p.lookup = white.data();
    p.width = 1;
    p.height = 1;   // first destination row uses pattern row 2q + 1 = 3: row 0
    blit_run(&p, 1);
    (void)out;
    // The row number is 2 * 1 + 1 = 3, and 3 % 3 picks the unit "36". Its first digit, 3, dims
    // green and blue: 31 - 31 / 4 = 24, while red stays at 31.
    EXPECT_EQ(dst[0] >> 10 & 31, 31);
    EXPECT_EQ(dst[0] >> 5 & 31, 24);
    EXPECT_EQ(dst[0] & 31, 24);
}

TEST_F(Blit, RebuildOnlyWhenTheShapeChanges)
{
    make_source(2, 16, 4);
    std::vector<UINT8> dst(8192);
    BlitParams p = {};
    p.dst_base = dst.data();
    p.dst_pitch = 64;
    p.dst_depth = 16;
    p.x_scale = p.y_scale = 1;
    p.src_base = src.data();
    p.src_pitch = spitch;
    p.src_depth = 16;
    p.lookup = lookup.data();
    p.width = 16;
    p.height = 4;
    blit_run(&p, 1);
    // Counted after the first blit, so only rebuilds caused by the changes below matter. New
    // source positions, heights and table addresses cause none; adding a dirty grid, a new scale
    // or a new effect costs one each.
    int n = blit_rebuild_count();
    p.src_x = 1;
    p.height = 3;
    p.lookup = lookup.data() + 1;
    blit_run(&p, 1);
    EXPECT_EQ(blit_rebuild_count(), n);
    p.dirty_grid = grid;
    blit_run(&p, 1);
    EXPECT_EQ(blit_rebuild_count(), n + 1);
    p.y_scale = 2;
    blit_run(&p, 1);
    EXPECT_EQ(blit_rebuild_count(), n + 2);
    p.effect = 1;
    blit_run(&p, 1);
    EXPECT_EQ(blit_rebuild_count(), n + 3);
}

TEST_F(Blit, MisalignedDestinationIsReportedAndStillDrawn)
{
    make_source(4, 4, 1);
    alignas(16) UINT8 dst[64] = {};
    BlitParams p = {};
    // The array is aligned to 16 bytes, so an offset of 4 is certain to be misaligned.
    p.dst_base = dst + 4;
    p.dst_pitch = 32;
    p.dst_depth = 32;
    p.x_scale = p.y_scale = 1;
    p.src_base = src.data();
    p.src_pitch = spitch;
    p.src_depth = 32;
    p.width = 4;
    p.height = 1;
    testing::internal::CaptureStderr();
    blit_run(&p, 1);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("Misaligned blit to: ", 0), 0u) << err;
    // The address differs from run to run, so only the prefix and the total length are checked,
    // which fixes it at eight characters.
    EXPECT_EQ(err.size(), strlen("Misaligned blit to: 12345678\n"));
    EXPECT_EQ(0, memcmp(dst + 4, src.data(), 16));
}

TEST_F(Blit, EffectTableAndScales)
{
    EXPECT_EQ(effect_lookup("none"), 0);
    EXPECT_EQ(effect_lookup("scan75v"), 10);
    EXPECT_EQ(effect_lookup("sharp"), 11);
    EXPECT_EQ(effect_lookup("Sharp"), -1);
    // The table row and the effect number it yields are separate values: row 8 gives effect 14. A
    // scale that the row doesn't support gives 0, meaning no effect.
    EXPECT_EQ(effect_for_row(2, 3, 2), 2);   // scan50 at 3 x 2
    EXPECT_EQ(effect_for_row(2, 3, 1), 0);   // y scale 1 is below its minimum
    EXPECT_EQ(effect_for_row(8, 2, 2), 14);  // rgb3
    EXPECT_EQ(effect_for_row(8, 3, 2), 0);
}

}  // namespace
