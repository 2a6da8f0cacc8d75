// Tile maps: creation, dirty marking, scrolling, flips, categories and
// priority, every draw path checked against the tile-by-tile reference.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/profiler.h"
#include "host/fileio.h"
#include "tilemap_fixture.h"

namespace {

// One combination of settings for run_case, which builds a map from it, draws it and draws the
// same thing with the reference. A setting added here should also go into the trace message, or a
// failure can't be traced to its case.
struct DrawCase {
    int type;
    int tw, th;
    int orientation;
    int attributes;
    int depth;
    UINT32 flags;
    UINT32 priority;
    int palette_offset;
    int scroll;          // 0 none, 1 whole, 2 rows, 3 per-line rows, 4 columns
    bool pen_form;
    bool clip;
    UINT8 extra_flags;   // TILE_* bits the random tiles may carry
};

// The map is larger than the screen in both directions, so scrolling brings other parts into view.
// 256 and 128 divide evenly by the 8, 16 and 32 pixel tile sides used below, so the column and row
// counts are exact.
const int SCREEN_W = 160, SCREEN_H = 96;
const int MAP_W = 256, MAP_H = 128;

} // namespace

class TilemapDrawTest : public TilemapTest {
protected:
    // Kept in the fixture object, so it adds up over the repeated TearDown and SetUp calls inside
    // the one test.
    int drawn_cases = 0;   // cases where the draw changed the screen

    // Runs one case twice, first onto the screen and then with a null destination that only marks
    // priority. The map and ref_draw get the same scroll, flags and clip, and any pixel that
    // differs is a failure. A failed ASSERT leaves only this function, so the caller has to look
    // at HasFailure itself.
    void run_case(const DrawCase &c)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " tile " << c.tw << "x" << c.th << " orient "
                     << c.orientation << " attr " << c.attributes << " depth " << c.depth
                     << " flags " << c.flags << " pri " << c.priority << " off "
                     << c.palette_offset << " scroll " << c.scroll << " pen " << c.pen_form
                     << " clip " << c.clip);
        start(SCREEN_W, SCREEN_H, c.depth, c.orientation);
        // Without pen_form the map works with no game colour table. ref_draw is given the same
        // choice, so the two must stay in step.
        if (!c.pen_form)
            machine.game_colortable = nullptr;
        const int cols = MAP_W / c.tw, rows = MAP_H / c.th;
        fill_world(c.tw, c.th, 0, (size_t)cols * rows, c.extra_flags);
        TileMap *map = tilemap_create(test_tile_info, tilemap_scan_by_rows, c.type, c.tw, c.th,
                                      cols, rows);
        ASSERT_NE(map, nullptr);
        tilemap_set_transparent_pen(map, c.type == TILEMAP_TYPE_PENBIT ? 0x3 : 0x5);
        // This replaces the pen set just above. For this type the value follows the form of the
        // colours: the remapped colour of entry 0x25 in pen form, the plain 0x25 otherwise.
        if (c.type == TILEMAP_TYPE_COLOUR)
            tilemap_set_transparent_pen(map, (int)(c.pen_form ? remapped[0x25] : 0x25));
        // Each group gets its own pair of masks, for example 0x01E0 and 0x0787 for group 1, so
        // using another group's masks can show up as a difference.
        for (int g = 0; g < 4; g++)
            tilemap_set_split_masks(map, g, 0x00F0u << g, 0x0F0Fu >> g);
        tilemap_set_palette_offset(map, c.palette_offset);
        tilemap_set_flip(map, c.attributes);

        // The two values of each pair differ, so taking one for the other would shift the picture.
        // Mode 0 adds no row or column scroll to these offsets.
        Scroll s;
        s.dx = 7;
        s.dxf = -3;
        s.dy = -5;
        s.dyf = 11;
        switch (c.scroll) {
        case 1:
            // The column value lies far beyond the 128-pixel map height: 1000 wraps to 104.
            s.rows = {-37};
            s.cols = {1000};
            break;
        case 2:
            // Four groups over 128 lines make 32 lines each. Equal neighbours, a negative value
            // and one above the map height are all among them.
            s.rows = {3, 3, -90, 200};
            s.cols = {17};
            break;
        case 3:
            s.rows.resize(MAP_H);
            for (int i = 0; i < MAP_H; i++)
                s.rows[(size_t)i] = (i * 13) % 40 - 20;
            s.cols = {-9};
            break;
        case 4:
            s.rows = {25};
            // Eight groups over 256 pixels are 32 pixels wide, which is exactly one column of the
            // widest tiles. 1 << 30 is a multiple of the map height, so that column wraps to the
            // same place as a scroll of 0.
            s.cols = {0, 0, 40, -300, 5, 1 << 30, 77, 77};
            break;
        }
        apply(map, s);

        Bitmap *ref = screen_like(c.depth);
        Bitmap *refpri = screen_like(8);
        // The screen and its reference must start with identical contents, because pixels that the
        // draw leaves alone are compared too. The same holds for the priority pair.
        fill_pattern(screen, 0x55);
        copy_bitmap(ref, screen);
        fill_pattern(priority_bitmap, 0x33);
        copy_bitmap(refpri, priority_bitmap);

        // The edges are 13 to 141 across and 9 to 80 down. 13 and 9 are not multiples of any tile
        // side, so the clip can cut through tiles.
        ClipRect clip{13, 141, 9, 80};
        Bitmap *before = screen_like(c.depth);
        copy_bitmap(before, screen);
        tilemap_draw(screen, c.clip ? &clip : nullptr, map, c.flags, c.priority);
        // Two draws that both did nothing would compare equal. Counting the cases that changed the
        // screen lets the test notice if that happens too often.
        drawn_cases += count_differences(screen, before) > 0;
        ref_draw(ref, refpri, map, c.type, c.pen_form, s, c.attributes, c.clip ? &clip : nullptr,
                 c.flags, c.priority);
        EXPECT_EQ(count_differences(screen, ref), 0);
        EXPECT_EQ(count_differences(priority_bitmap, refpri), 0);

        // Priority only: the same marks, the screen left alone.
        fill_pattern(priority_bitmap, 0x11);
        // The references are taken again from the current state: the new priority pattern, and the
        // screen as the first draw left it, which must now stay unchanged.
        copy_bitmap(refpri, priority_bitmap);
        copy_bitmap(ref, screen);
        // The extra 0x40 gives the pass a mark to leave even in the cases whose priority is 0.
        tilemap_draw(nullptr, c.clip ? &clip : nullptr, map, c.flags, c.priority | 0x40);
        ref_draw(nullptr, refpri, map, c.type, c.pen_form, s, c.attributes,
                 c.clip ? &clip : nullptr, c.flags, c.priority | 0x40);
        EXPECT_EQ(count_differences(priority_bitmap, refpri), 0);
        EXPECT_EQ(count_differences(screen, ref), 0);
    }
};

// Every map type, tile size, orientation, flip, depth, copier choice and
// scroll mode against the reference.
TEST_F(TilemapDrawTest, EveryDrawPathMatchesTheReference)
{
    const int types[] = {TILEMAP_TYPE_OPAQUE, TILEMAP_TYPE_PEN, TILEMAP_TYPE_SPLIT,
                         TILEMAP_TYPE_MASK, TILEMAP_TYPE_COLOUR, TILEMAP_TYPE_PENBIT};
    const int sizes[][2] = {{8, 8}, {16, 16}, {32, 32}, {8, 16}};
    // Counts the cases: 6 types, 4 sizes and 8 orientations make 192.
    int n = 0;
    for (int type : types)
        for (auto &sz : sizes)
            for (int orient = 0; orient < 8; orient++) {
                // A varied but repeatable walk through the other dimensions.
                int k = n++;
                // The remaining settings come from k by remainders, so each run gives the same
                // cases. k = 11 is the opaque type with 16x16 tiles, orientation 3, attributes 3,
                // depth 32, category 2 with DRAW_ALPHA, priority 2, scroll mode 1, pen form and a
                // clip.
                DrawCase c{};
                c.type = type;
                c.tw = sz[0];
                c.th = sz[1];
                c.orientation = orient;
                // The orientation loop has 8 steps, so k % 4 equals orient % 4 and each
                // orientation meets just one flip setting.
                c.attributes = k % 4;
                const int depths[] = {16, 15, 32};
                // k % 3 also picks the low flag bits and the zero priority, so depth 16 goes with
                // category 0 and priority 0. Changing one of these remainders changes which
                // combinations get tested.
                c.depth = depths[k % 3];
                // DRAW_CATEGORY_ONLY shares its remainder with scroll mode 0, and DRAW_ALPHA comes
                // with attributes 3 and a clip.
                c.flags = (UINT32)(k % 3) | (k % 5 == 0 ? (UINT32)DRAW_CATEGORY_ONLY : 0u) |
                          (k % 7 == 1 ? (UINT32)DRAW_BACK : 0u) | (k % 4 == 3 ? (UINT32)DRAW_ALPHA : 0u);
                c.priority = (UINT32)(k % 3 == 0 ? 0 : 1 << (k % 5));
                c.palette_offset = k % 6 == 2 ? 0x40 : 0;
                c.scroll = k % 5;
                c.pen_form = k % 9 != 4;
                c.clip = k % 2 == 1;
                // Transposing is offered to square tiles only, since swapping the axes of an 8x16
                // tile would change its shape.
                c.extra_flags = (UINT8)((sz[0] == sz[1] ? (UINT32)TILE_TRANSPOSE : 0u) |
                                        (type == TILEMAP_TYPE_PEN || type == TILEMAP_TYPE_MASK
                                             ? (UINT32)TILE_OPAQUE : 0u) |
                                        (type == TILEMAP_TYPE_SPLIT ? 0x60 : 0));
                run_case(c);
                // The framework calls SetUp once before the test body and TearDown once after it,
                // so every case in between closes its own setup and opens the next one. The lists
                // are emptied between the two calls.
                TearDown();
                bitmaps.clear();
                sets.clear();
                SetUp();
                // Checked after SetUp, so the framework's final TearDown still finds a fixture
                // that has been set up.
                if (HasFailure())
                    return;
            }
    // At least 145 of the 192 cases must have changed the screen.
    EXPECT_GT(drawn_cases, n * 3 / 4) << "of " << n;
}

// Packed tiles and a line skip take the same road.
TEST_F(TilemapDrawTest, PackedTilesWithLineSkip)
{
    start(SCREEN_W, SCREEN_H, 16);
    // The third argument is the line skip, 4 here and 0 in the other tests.
    fill_world(8, 8, 4, 32 * 16, TILE_TRANSPOSE);
    for (auto &b : world().gfx)
        b = (UINT8)rng();
    // The graphics and flags are changed before the map is first rendered, so no tile needs
    // marking dirty.
    for (auto &t : world().vram)
        t.flags |= TILE_PACKED;
    TileMap *map = tilemap_create(test_tile_info, tilemap_scan_by_columns, TILEMAP_TYPE_SPLIT, 8,
                                  8, 32, 16);
    ASSERT_NE(map, nullptr);
    tilemap_set_split_masks(map, 0, 0x00FF, 0x0FF0);
    Scroll s;
    apply(map, s);
    // No pattern is filled in here, so pixels that neither side draws must start out equal in each
    // pair.
    Bitmap *ref = screen_like(16), *refpri = screen_like(8);
    tilemap_draw(screen, nullptr, map, DRAW_BACK | 1, 2);
    ref_draw(ref, refpri, map, TILEMAP_TYPE_SPLIT, true, s, 0, nullptr, DRAW_BACK | 1, 2);
    EXPECT_EQ(count_differences(screen, ref), 0);
    EXPECT_EQ(count_differences(priority_bitmap, refpri), 0);
}

TEST_F(TilemapTest, CreationSizesAndRefusedTiles)
{
    start(64, 32, 16, ORIENT_SWAP_XY);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 8, 64, 32);
    ASSERT_NE(m, nullptr);
    // The swapped axes exchange the counts: 64 columns by 32 rows are cached as 32 by 64, which
    // with 8-pixel tiles makes a pixmap of 256 by 512.
    EXPECT_EQ(m->cached_cols, 32u);
    EXPECT_EQ(m->cached_rows, 64u);
    EXPECT_EQ(m->pixmap->width, 256);
    EXPECT_EQ(m->pixmap->height, 512);
    EXPECT_EQ(m->category_bitmap->width, 256);
    // One more than the highest offset the mapper returns, here 2047 + 1.
    EXPECT_EQ(m->max_memory_offset, 64u * 32);
    EXPECT_EQ(tilemap_list_length(), 1);

    TileMap *r = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 16, 4, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->cached_tile_width, 16u);
    EXPECT_EQ(r->cached_tile_height, 8u);
    UINT32 w, h;
    tilemap_pixel_size_of(0, &w, &h);   // the newest map is first
    // 4 columns of 8 pixels and 2 rows of 16 pixels both make 32. The first map would give far
    // larger sizes, so this also shows which map index 0 means.
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 32u);

    // The pixel-order encoding holds 32 pixels a side: larger tiles are refused.
    EXPECT_EQ(tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 33, 8, 4, 4), nullptr);
    EXPECT_EQ(tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 64, 4, 4), nullptr);
    EXPECT_EQ(tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 0, 8, 4, 4), nullptr);
    // 32 is the largest accepted side. The refused calls add nothing to the list, which leaves
    // three maps.
    EXPECT_NE(tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 32, 32, 2, 2), nullptr);
    EXPECT_EQ(tilemap_list_length(), 3);
    tilemap_dispose(r);
    EXPECT_EQ(tilemap_list_length(), 2);
}

TEST_F(TilemapTest, DirtyMarkingRendersOnlyMarkedTiles)
{
    start(64, 32, 16);
    fill_world(8, 8, 0, 2 * 8 * 4);
    TileMap *m = tilemap_create(test_tile_info, sparse_mapper, TILEMAP_TYPE_PEN, 8, 8, 8, 4);
    ASSERT_NE(m, nullptr);
    // The sparse mapper gives cell i the offset 2 * i, so the last of the 32 cells has offset 62
    // and odd offsets belong to no cell.
    EXPECT_EQ(m->max_memory_offset, 2u * 31 + 1);
    tilemap_update(m);
    // info_calls counts the requests for tile information, so it shows how many tiles an update
    // rendered: 32 the first time and none the second.
    EXPECT_EQ(world().info_calls, 32);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 32);

    // Unmapped and out-of-range offsets change nothing.
    tilemap_mark_tile_dirty(m, 3);
    tilemap_mark_tile_dirty(m, 1000);
    tilemap_mark_tile_dirty(m, -1);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 32);

    // One tile: its new content shows after marking, not before.
    world().vram[10].code = 0;   // uniform pen 0x33
    world().vram[10].colour = 1;
    tilemap_update(m);
    // Offset 10 is cell 5, the sixth tile of the top row, which starts at x = 40.
    const int tx = 5 * 8, ty = 0;
    EXPECT_NE(((UINT16 *)m->pixmap->line[ty])[tx], remapped[16 + 0x33] & 0xFFFF);
    tilemap_mark_tile_dirty(m, 10);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 33);
    // Colour 1 starts at entry 16, so pen 0x33 is entry 67 of the remapped colours, cut to the 16
    // bits the pixmap holds.
    EXPECT_EQ(((UINT16 *)m->pixmap->line[ty])[tx], remapped[16 + 0x33] & 0xFFFF);

    // The transparent pen: tiles already rendered keep their categories.
    world().vram[10].code = 1;   // uniform pen 0
    tilemap_mark_tile_dirty(m, 10);
    tilemap_update(m);
    EXPECT_EQ(m->tile_flags[5], 0);
    // Pen 0 is not yet the transparent pen, so the pixel counts as front. The next call changes
    // the pen without marking any tile, and the old category must stay.
    EXPECT_EQ(((UINT8 *)m->category_bitmap->line[0])[tx] & PIXEL_FRONT, PIXEL_FRONT);
    tilemap_set_transparent_pen(m, 0);
    tilemap_update(m);
    EXPECT_EQ(((UINT8 *)m->category_bitmap->line[0])[tx] & PIXEL_FRONT, PIXEL_FRONT);
    EXPECT_EQ(world().info_calls, 34);

    // Whole map: deferred to the next update; the after-load hook does it too.
    tilemap_mark_all_tiles_dirty(m);
    EXPECT_EQ(world().info_calls, 34);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 66);
    // The tile has now been rendered again with pen 0 transparent, so its front bit is gone.
    EXPECT_EQ(((UINT8 *)m->category_bitmap->line[0])[tx] & PIXEL_FRONT, 0);
    tilemap_after_state_load();
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 98);
    tilemap_mark_all_tiles_dirty(nullptr);
    tilemap_update(m);
    // A null map means all maps, and this one renders its 32 tiles again.
    EXPECT_EQ(world().info_calls, 130);

    // Split masks: unchanged masks keep the tiles, changed ones mark them.
    tilemap_set_split_masks(m, 1, 0, 0);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 130);
    tilemap_set_split_masks(m, 1, 0xFFFF, 0);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 162);

    // A flip change re-renders everything; the same flip again does not.
    tilemap_set_flip(m, TILEMAP_FLIP_X);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 194);
    tilemap_set_flip(m, TILEMAP_FLIP_X);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 194);
}

TEST_F(TilemapTest, ScrollEdgeCases)
{
    start(256, 64, 16);
    fill_world(8, 8, 0, 64 * 8);
    // A draw with flags 0 takes category 0, so putting every tile there lets one draw cover the
    // whole screen.
    for (auto &t : world().vram)
        t.category = 0;
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 8, 64, 8);
    ASSERT_NE(m, nullptr);
    Bitmap *ref = screen_like(16), *refpri = screen_like(8);

    // -1 on a 512-pixel map starts the screen at column 511, -512 at 0.
    for (int v : {-1, -512, 512, 700, -100000}) {
        // The scroll wraps at 512: 700 starts at column 188, and -100000 starts at 352 because 196
        // * 512 = 100352.
        Scroll s;
        s.rows = {v};
        apply(m, s);
        tilemap_draw(screen, nullptr, m, 0, 0);
        ref_draw(ref, refpri, m, 0, true, s, 0, nullptr, 0, 0);
        EXPECT_EQ(count_differences(screen, ref), 0) << v;
    }
    tilemap_set_scrollx(m, 0, -1);
    tilemap_draw(screen, nullptr, m, 0, 0);
    // Compares with the pixmap directly, so the direction of the scroll is tested without the
    // reference.
    EXPECT_EQ(((UINT16 *)screen->line[0])[0], ((UINT16 *)m->pixmap->line[0])[511]);

    // Two scroll rows and two scroll columns draw nothing.
    fill_pattern(screen, 9);
    copy_bitmap(ref, screen);
    tilemap_set_scroll_rows(m, 2);
    tilemap_set_scroll_cols(m, 2);
    tilemap_draw(screen, nullptr, m, 0, 0);
    EXPECT_EQ(count_differences(screen, ref), 0);

    // A column scrolled by 0x80000000 is left undrawn.
    tilemap_set_scroll_rows(m, 1);
    tilemap_set_scroll_cols(m, 64);
    for (int i = 0; i < 64; i++)
        tilemap_set_scrolly(m, i, 0);
    tilemap_set_scrollx(m, 0, 0);
    tilemap_set_scrolly(m, 3, (int)0x80000000);
    // The value must be stored as it is. Wrapped to the map height it would become an ordinary
    // scroll of 0.
    EXPECT_EQ(m->cached_colscroll[3], (int)0x80000000);
    fill_pattern(screen, 9);
    copy_bitmap(ref, screen);
    tilemap_draw(screen, nullptr, m, 0, 0);
    for (int x = 0; x < 256; x++) {
        bool undrawn = ((UINT16 *)screen->line[5])[x] == ((UINT16 *)ref->line[5])[x];
        // Column 3 covers x = 24 to 31. Elsewhere a drawn pixel could match the pattern by chance,
        // so drawing outside the column is checked by value at x = 40.
        if (x >= 24 && x < 32) {
            EXPECT_TRUE(undrawn) << x;
        }
    }
    EXPECT_EQ(((UINT16 *)screen->line[5])[40], ((UINT16 *)m->pixmap->line[5])[40]);

    // Out-of-range groups and counts are ignored.
    tilemap_set_scroll_rows(m, 0);
    EXPECT_EQ(m->cached_scroll_rows, 1);
    // Nothing is compared after these two calls; they only have to return.
    tilemap_set_scrollx(m, 100000, 5);
    tilemap_set_scrolly(m, -1, 5);
}

TEST_F(TilemapTest, EnableClipAndFlippedClip)
{
    start(128, 64, 16, ORIENT_MIRROR_X | ORIENT_MIRROR_Y);
    fill_world(16, 16, 0, 16 * 8);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 16, 16, 16, 8);
    ASSERT_NE(m, nullptr);
    fill_pattern(screen, 3);
    Bitmap *ref = screen_like(16), *refpri = screen_like(8);
    copy_bitmap(ref, screen);
    tilemap_set_enable(m, 0);
    tilemap_draw(screen, nullptr, m, 0, 0);
    EXPECT_EQ(count_differences(screen, ref), 0);
    tilemap_set_enable(m, 1);
    // A clip half outside the screen stays within it.
    ClipRect clip{-40, 300, 50, 200};
    Scroll s;
    apply(m, s);
    tilemap_draw(screen, &clip, m, 0, 0);
    ref_draw(ref, refpri, m, 0, true, s, 0, &clip, 0, 0);
    EXPECT_EQ(count_differences(screen, ref), 0);
}

namespace {
UINT32 profile_ticks;
// Each reading is one tick later than the last, so every timed stretch has a length above zero and
// the sums don't depend on real time.
UINT32 profile_clock() { return ++profile_ticks; }
}  // namespace

// Tile rendering counts as the tile-map update, drawing as the tile-map draw
// (or its rotate/zoom form), whichever call renders the dirty tiles.
TEST_F(TilemapTest, RenderingAndDrawingAreProfiledApart)
{
    start(128, 64, 16);
    fill_world(16, 16, 0, 16 * 8);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 16, 16, 16, 8);
    ASSERT_NE(m, nullptr);
    profiler_set_clock(profile_clock);
    profiler_start();
    // This points into the live profiler state, so later reads see the new totals without fetching
    // them again.
    const UINT64 *sums = profiler_state()->sums[0];
    tilemap_update(m);
    EXPECT_GT(sums[PROFILER_TILEMAP_UPDATE], 0u);
    EXPECT_EQ(sums[PROFILER_TILEMAP_DRAW], 0u);
    const UINT64 rendered = sums[PROFILER_TILEMAP_UPDATE];
    tilemap_draw(screen, nullptr, m, 0, 0);
    EXPECT_GT(sums[PROFILER_TILEMAP_DRAW], 0u);
    EXPECT_EQ(sums[PROFILER_TILEMAP_UPDATE], rendered) << "no tile was dirty";
    tilemap_mark_all_tiles_dirty(m);
    tilemap_draw_roz(screen, nullptr, m, 0, 0, 0x10000, 0, 0, 0x10000, 0, 0, 0);
    EXPECT_GT(sums[PROFILER_TILEMAP_DRAW_ROZ], 0u);
    EXPECT_GT(sums[PROFILER_TILEMAP_UPDATE], rendered);
    // Depth 0 means that every timed section that was opened has also been closed.
    EXPECT_EQ(profiler_state()->depth, 0);
}

// The start fails without a priority bitmap's screen, and drawing without
// the system started draws nothing instead of crashing.
TEST_F(TilemapTest, FailedStartIsReportedAndDrawingIsSafe)
{
    machine.scrbitmap = nullptr;
    EXPECT_EQ(tilemap_system_start(), -1);
    EXPECT_EQ(priority_bitmap, nullptr);
    Bitmap *dest = bitmap(64, 32, 16);
    // The screen is back but the system is not started again, so the map is created and drawn
    // without a priority bitmap.
    machine.scrbitmap = dest;
    fill_world(8, 8, 0, 32);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 8, 8, 4);
    ASSERT_NE(m, nullptr);
    tilemap_draw(dest, nullptr, m, 0, 0);
    tilemap_draw_roz(dest, nullptr, m, 0, 0, 0x10000, 0, 0, 0x10000, 0, 0, 0);
    tilemap_dispose(m);
}

TEST_F(TilemapTest, UnsupportedDepthEndsTheProgram)
{
    start(64, 32, 16);
    fill_world(8, 8, 0, 64);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 8, 8, 8);
    ASSERT_NE(m, nullptr);
    Bitmap *b8 = bitmap(64, 32, 8);
    // EXPECT_EXIT runs the statement in a child process, so the map and bitmaps here survive for
    // the checks that follow.
    EXPECT_EXIT(tilemap_draw(b8, nullptr, m, 0, 0), testing::ExitedWithCode(1), "");
    EXPECT_EXIT(tilemap_draw_roz(b8, nullptr, m, 0, 0, 0x10000, 0, 0, 0x10000, 0, 0, 0),
                testing::ExitedWithCode(1), "");
    EXPECT_EXIT(tilemap_draw_for_viewer(b8, 0, 0, 0), testing::ExitedWithCode(1), "");
    // A NULL destination takes the screen's depth.
    machine.scrbitmap = b8;
    EXPECT_EXIT(tilemap_draw(nullptr, nullptr, m, 0, 0), testing::ExitedWithCode(1), "");
    machine.scrbitmap = screen;
}

TEST_F(TilemapTest, ViewerDrawsTheWholeMapOpaque)
{
    start(64, 48, 16);
    fill_world(8, 8, 0, 16 * 8);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, TILEMAP_TYPE_PEN, 8, 8, 16,
                                8);
    ASSERT_NE(m, nullptr);
    // A draw that respected the transparent pen would leave parts of the fill pattern visible,
    // which the comparison would count as bad pixels.
    tilemap_set_transparent_pen(m, 0);
    tilemap_update(m);
    fill_pattern(screen, 1);
    tilemap_draw_for_viewer(screen, 0, 37, 70);
    int bad = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            bad += ((UINT16 *)screen->line[y])[x] !=
                   ((UINT16 *)m->pixmap->line[(y + 70) % 64])[(x + 37) % 128];
    EXPECT_EQ(bad, 0);
}

// Rotate/zoom against the reference: each game pixel's source position.
TEST_F(TilemapTest, RozMatchesTheReference)
{
    // Positions and steps are 16.16 fixed point, so 0x10000 is one pixel and 0x18000 is one and a
    // half. xx and xy are added to the source column and row for each step right, yx and yy for
    // each step down.
    struct Case {
        int orientation;
        UINT32 sx, sy;
        int xx, xy, yx, yy;
        int wrap, depth;
        UINT32 flags;
        bool clip;
    } cases[] = {
        {0, 0, 0, 0x10000, 0, 0, 0x10000, 0, 16, 0, false},
        {0, (UINT32)-0x38000, 0x20000, 0x10000, 0, 0, 0x10000, 0, 16, 0x11, true},
        {0, 0x123456, 0x5000, 0x18000, 0, 0, 0xC000, 0, 32, 0, false},
        {0, 0x100000, 0, 0xE000, 0x3000, -0x3000, 0xE000, 0, 16, 0, true},
        {0, 0, 0, 0xE000, 0x3000, -0x3000, 0xE000, 1, 32, 0x10, false},
        {ORIENT_SWAP_XY, 0x8000, 0x18000, 0x11000, 0x800, -0x900, 0xF000, 1, 16, 0, true},
        {ORIENT_MIRROR_X, 0, 0, 0x10000, 0, 0, 0x10000, 0, 15, 0, false},
        {ORIENT_MIRROR_Y | ORIENT_SWAP_XY, 0x40000, 0, 0x9000, 0x2000, 0x1000, 0x12000, 1, 16,
         0x11, false},
        {ORIENT_MIRROR_X | ORIENT_MIRROR_Y, (UINT32)-0x10000, 0, 0x10000, 0, 0, 0x10000, 1, 16, 0,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "orient " << c.orientation << " wrap " << c.wrap);
        start(96, 64, c.depth, c.orientation);
        fill_world(8, 8, 0, 32 * 16);
        TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, TILEMAP_TYPE_PEN, 8, 8,
                                    32, 16);
        ASSERT_NE(m, nullptr);
        tilemap_set_transparent_pen(m, 2);
        fill_pattern(screen, 7);
        Bitmap *ref = screen_like(c.depth), *refpri = screen_like(8);
        copy_bitmap(ref, screen);
        ClipRect clip{5, 80, 3, 50};
        tilemap_draw_roz(screen, c.clip ? &clip : nullptr, m, c.sx, c.sy, c.xx, c.xy, c.yx, c.yy,
                         c.wrap, c.flags, 4);
        // A plain draw needs the wanted category and also bit 0x10, so flags 0 accept only 0x10
        // under mask 0x1F. With DRAW_CATEGORY_ONLY the low four bits alone decide.
        const UINT32 mask = c.flags & DRAW_CATEGORY_ONLY ? 0x0F : 0x1F;
        const UINT32 value = (c.flags & 0x0F) | (c.flags & DRAW_CATEGORY_ONLY ? 0 : 0x10);
        for (int Y = 0; Y < 64; Y++)
            for (int X = 0; X < 96; X++) {
                if (c.clip && (X < clip.min_x || X > clip.max_x || Y < clip.min_y ||
                               Y > clip.max_y))
                    continue;
                // Unsigned sums wrap, so a start left of the map turns into a huge column.
                // -0x38000 is -3.5, which gives column 65532 at X = 0, and without wrap the single
                // upper-bound test rejects it.
                UINT32 u = c.sx + (UINT32)X * (UINT32)c.xx + (UINT32)Y * (UINT32)c.yx;
                UINT32 v = c.sy + (UINT32)X * (UINT32)c.xy + (UINT32)Y * (UINT32)c.yy;
                UINT32 col = u >> 16, row = v >> 16;
                if (c.wrap) {
                    // The masks work as remainders because 256 and 128 are powers of two; column
                    // 65535 becomes 255.
                    col &= 255;
                    row &= 127;
                } else if (col >= 256 || row >= 128) {
                    continue;
                }
                UINT32 pv;
                UINT8 cat;
                ref_map_pixel(m, TILEMAP_TYPE_PEN, true, (int)col, (int)row, &pv, &cat);
                if ((cat & mask) != value)
                    continue;
                // X and Y are game coordinates, the same ones the clip was tested against.
                ref->plot(ref, X, Y, pv);
                // The 4 must match the priority passed to tilemap_draw_roz. It is added to the
                // bits already there.
                refpri->plot(refpri, X, Y, refpri->read(refpri, X, Y) | 4);
            }
        EXPECT_EQ(count_differences(screen, ref), 0);
        EXPECT_EQ(count_differences(priority_bitmap, refpri), 0);
        // Every round starts the system anew, so it is stopped before the next start.
        tilemap_system_stop();
    }
}

// A 512 x 512 pixmap wrapped, starting at x = -1.0, reads column 511.
TEST_F(TilemapTest, RozWrapStartsAtTheLastColumn)
{
    start(64, 32, 16);
    fill_world(16, 16, 0, 32 * 32);
    // As in the scroll test, category 0 everywhere means that flags 0 draw every tile.
    for (auto &t : world().vram)
        t.category = 0;
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 16, 16, 32, 32);
    ASSERT_NE(m, nullptr);
    tilemap_draw_roz(screen, nullptr, m, (UINT32)-0x10000, 0, 0x10000, 0, 0, 0x10000, 1, 0, 0);
    EXPECT_EQ(((UINT16 *)screen->line[0])[0], ((UINT16 *)m->pixmap->line[0])[511]);
    // One step right of -1.0 is 0, so x = 1 reads column 0, just past the seam.
    EXPECT_EQ(((UINT16 *)screen->line[3])[1], ((UINT16 *)m->pixmap->line[3])[0]);
}

TEST_F(TilemapTest, ColourTableAndMappers)
{
    start(64, 32, 16);
    desc.total_colors = 256;
    fill_world(8, 8, 0, 64);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_columns, 0, 8, 8, 8, 8);
    ASSERT_NE(m, nullptr);
    tilemap_set_colour_table(m, 3, 2);
    EXPECT_NE(m->colour_table, nullptr);
    EXPECT_EQ(m->colour_table_value, 3);
    EXPECT_EQ(m->colour_table_shift, 2);
    tilemap_set_colour_table(m, 1, 4);
    EXPECT_EQ(m->colour_table_shift, 4);
    EXPECT_EQ(tilemap_scan_by_rows(3, 2, 10, 7), 23u);
    EXPECT_EQ(tilemap_scan_by_columns(3, 2, 10, 7), 23u);
    // The two checks above give 23 for both mappers, as 2 * 10 + 3 and 3 * 7 + 2. Here 1 * 7 + 5 =
    // 12, where scanning by rows would give 51.
    EXPECT_EQ(tilemap_scan_by_columns(1, 5, 10, 7), 12u);
}

// Loading a saved state re-renders every map at its next draw.
TEST_F(TilemapTest, StateLoadMarksEveryMapDirty)
{
    // The process number in the name keeps test runs at the same time out of each other's
    // directory.
    std::string dir = testing::TempDir() + "zyla_tilemap_state_" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    fileio_set_option("state_directory", dir.c_str());
    start(64, 32, 16);
    fill_world(8, 8, 0, 64);
    TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 8, 8, 8);
    ASSERT_NE(m, nullptr);
    UINT8 some_state[4] = {1, 2, 3, 4};
    // Registers some data under tag 0, so the saved file has contents to write and restore.
    state_save_add_u8("tiletest", 0, "bytes", some_state, 4);
    tilemap_update(m);
    EXPECT_EQ(world().info_calls, 64);

    OsdFile *f = osd_fopen(game.name, "1", FT_STATE, 1);
    ASSERT_NE(f, nullptr);
    state_save_save_begin(f);
    state_save_select_tag(0);
    state_save_store_tag();
    state_save_write_file();
    osd_file_close(f);
    f = osd_fopen(game.name, "1", FT_STATE, 0);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(state_save_check_file(f), 0);
    // The tag is selected again for loading, before the restore, just as it was before the store.
    state_save_select_tag(0);
    state_save_restore_tag();
    state_save_release();
    osd_file_close(f);

    tilemap_update(m);
    // No tile was marked here, so the second 64 calls come from the load alone.
    EXPECT_EQ(world().info_calls, 128);
    // Drops the directory option before the directory itself is removed.
    fileio_reset();
    std::filesystem::remove_all(dir);
}
