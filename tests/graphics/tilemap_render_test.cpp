// Tile renderers, span copiers and block renderers against plain per-pixel
// references.
#include <numeric>

#include "graphics/drawpath.h"
#include "tilemap_fixture.h"

namespace {

// The expected category byte of one pixel for a renderer kind.
UINT8 expect_category(TileRenderKind k, const TileMap *m, UINT32 flags, UINT32 pen, UINT32 stored,
                      bool mask_bit, UINT8 cat)
{
    // This one field serves three kinds differently: as a set of bits for PENBIT, a pen number for
    // TRANSPEN and a stored value for TRANSCOLOR.
    const UINT32 tp = (UINT32)m->transparent_pen;
    switch (k) {
    case TILE_RENDER_MASK:
        return (flags & TILE_OPAQUE) || mask_bit ? cat | 0x10 : cat;
    case TILE_RENDER_PENBIT:
        // All bits of tp must be present for the front, and any other pen goes to the back. With
        // tp = 5, pen 7 is front and pen 4 is back, so a pixel is in exactly one of the two.
        return (pen & tp) == tp ? cat | 0x10 : cat | 0x20;
    case TILE_RENDER_SPLIT: {
        // The group number sits in bits 5 and 6 of the flags. The pen is cut to 15 or 31 to keep
        // the shift within 32 bits.
        UINT32 g = (flags >> 5) & 3, bit = 1u << (pen & (flags & TILE_PACKED ? 15 : 31));
        // A set mask bit means transparent in that layer, so a pixel can belong to the front, the
        // back, both or neither.
        return (UINT8)(cat | (m->fgmask[g] & bit ? 0 : 0x10) | (m->bgmask[g] & bit ? 0 : 0x20));
    }
    case TILE_RENDER_TRANSPEN:
        return (flags & TILE_OPAQUE) || pen != tp ? cat | 0x10 : cat;
    case TILE_RENDER_TRANSCOLOR:
        // Compares the full 32-bit value, although the pixmap keeps 16 bits of it.
        return stored != tp ? cat | 0x10 : cat;
    default:
        return cat;
    }
}

} // namespace

// Holds the tile check shared by the renderer test. It passes the tile through the global
// tile_info, which has to be filled before the renderer runs, and then walks the source pixels and
// works out where each one must have landed.
class TilemapRenderTest : public TilemapTest {
protected:
    // Renders one tile with renderer (k, form) and checks every pixel, every
    // category byte and the result against the reference.
    void check_tile(TileMap *m, TileRenderKind k, int form, UINT32 flags, const UINT8 *pens,
                    const UINT8 *mask, int skip)
    {
        const int w = (int)m->cached_tile_width, h = (int)m->cached_tile_height;
        // Points into the remapped table and not at its start, so the index form has to produce
        // 0x130 + pen and cannot pass by storing the bare pen.
        const UINT32 *pt = remapped.data() + 0x130;
        tile_info = TileInfo{pens, pt, flags, skip, 3, mask};
        const UINT32 x0 = (UINT32)w, y0 = (UINT32)h;   // the second tile of the second row
        UINT8 result = tile_renderers[k][form](m, x0, y0, flags);
        const bool packed = flags & TILE_PACKED;
        UINT8 or_all = 0, and_all = 0xFF;
        bool front = false, back = false;
        int bad = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                // The skip is counted in pixels: for w = 8 and skip 2 a row takes 10 bytes
                // unpacked and 5 packed.
                const UINT8 *row = pens + (size_t)y * (packed ? (w + skip) / 2 : w + skip);
                UINT32 pen = packed ? (row[x / 2] >> (x & 1 ? 4 : 0)) & 15 : row[x];
                int n = y * w + x;
                // Mask bits run from the top bit down and continue from row to row without the
                // skip: pixel 9 is bit 0x40 of byte 1.
                bool bit = mask[n >> 3] & (0x80 >> (n & 7));
                int sx = x, sy = y;
                // Transposition comes before the flips, which then act on the destination axes. In
                // an 8 x 8 tile with transpose and x flip, source (1, 2) goes to (2, 1) and then
                // (5, 1).
                if (flags & TILE_TRANSPOSE)
                    std::swap(sx, sy);
                if (flags & TILE_FLIP_X)
                    sx = w - 1 - sx;
                if (flags & TILE_FLIP_Y)
                    sy = h - 1 - sy;
                UINT32 stored = form == TILE_FORM_PEN ? pt[pen] : 0x130 + pen;
                UINT8 c = expect_category(k, m, flags, pen, stored, bit, 3);
                // The pixmap holds 16 bits, so a 32-bit table entry is compared after being cut.
                bad += ((UINT16 *)m->pixmap->line[y0 + sy])[x0 + sx] != (UINT16)stored;
                bad += ((UINT8 *)m->category_bitmap->line[y0 + sy])[x0 + sx] != c;
                or_all |= c;
                and_all &= c;
                (c & 0x10 ? front : back) = true;
            }
        EXPECT_EQ(bad, 0);
        // The result says whether the tile is mixed. PENBIT and SPLIT return the category bits
        // that differ between pixels, since OR and AND agree on uniform bits; OPAQUE returns 0;
        // the others return 0x10 when front and non-front pixels both occur.
        UINT8 expect = k == TILE_RENDER_PENBIT || k == TILE_RENDER_SPLIT ? or_all ^ and_all
                       : k == TILE_RENDER_OPAQUE                         ? 0
                       : front && back                                   ? 0x10
                                                                         : 0;
        EXPECT_EQ(result, expect);
    }
};

// All twelve renderers, every flip, transposition, packing, split group and
// tile size.
TEST_F(TilemapRenderTest, EveryRendererMatchesTheReference)
{
    start(64, 64, 16);
    // Listed in the order of TileRenderKind, because the loop index serves both as the kind and as
    // the index into the renderer table.
    const int types[TILE_RENDER_KINDS] = {TILEMAP_TYPE_MASK,  TILEMAP_TYPE_PENBIT,
                                          TILEMAP_TYPE_SPLIT, TILEMAP_TYPE_PEN,
                                          TILEMAP_TYPE_COLOUR, TILEMAP_TYPE_OPAQUE};
    const int sizes[][2] = {{8, 8}, {16, 16}, {32, 32}, {8, 16}, {16, 8}};
    // Room for the largest case: 32 rows of 32 + 2 pens need 1088 bytes, and 32 x 32 mask bits
    // need 128.
    std::vector<UINT8> pens(40 * 32), mask(32 * 32 / 8);
    for (int k = 0; k < TILE_RENDER_KINDS; k++) {
        EXPECT_EQ(tile_render_kind_of(types[k]), k);
        for (auto &sz : sizes) {
            TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, types[k], sz[0],
                                        sz[1], 3, 3);
            ASSERT_NE(m, nullptr);
            // The colour kind needs the stored value of pen 4, which is entry 0x134 because
            // check_tile's table begins at 0x130.
            tilemap_set_transparent_pen(m, k == TILE_RENDER_PENBIT ? 0x5
                                           : k == TILE_RENDER_TRANSCOLOR ? (int)remapped[0x134]
                                                                         : 0x4);
            // Different masks for each group, so that picking the wrong group shows: group 1 gets
            // 0x2468 and 0x7807.
            for (int g = 0; g < 4; g++)
                tilemap_set_split_masks(m, g, 0x1234u * (g + 1), 0xF00Fu >> g);
            for (int form = 0; form < 2; form++)
                for (UINT32 flags = 0; flags < 0x80; flags++) {
                    // A transposed tile fills its own cell only if it is square.
                    if ((flags & TILE_TRANSPOSE) && sz[0] != sz[1])
                        continue;
                    for (auto &p : pens)
                        p = (UINT8)(rng() % 8 | (rng() % 8) << 4);   // few pens: both kinds occur
                    for (auto &b : mask)
                        b = (UINT8)rng();
                    SCOPED_TRACE(testing::Message() << "kind " << k << " form " << form
                                                    << " size " << sz[0] << "x" << sz[1]
                                                    << " flags " << flags);
                    // Odd flags add two skipped pixels per row. The number is even so that a
                    // packed row still ends on a whole byte.
                    check_tile(m, (TileRenderKind)k, form, flags, pens.data(), mask.data(),
                               flags & 1 ? 2 : 0);
                    // Stops at the first bad tile, so one fault does not print a report for every
                    // later combination.
                    if (HasFailure())
                        return;
                }
        }
    }
}

TEST_F(TilemapRenderTest, UniformTileEdgeCases)
{
    start(64, 64, 16);
    TileMap *pen = tilemap_create(test_tile_info, tilemap_scan_by_rows, TILEMAP_TYPE_PEN, 8, 8, 2, 2);
    TileMap *col = tilemap_create(test_tile_info, tilemap_scan_by_rows, TILEMAP_TYPE_COLOUR, 8, 8, 2, 2);
    TileMap *split = tilemap_create(test_tile_info, tilemap_scan_by_rows, TILEMAP_TYPE_SPLIT, 8, 8, 2, 2);
    ASSERT_TRUE(pen && col && split);
    tilemap_set_transparent_pen(pen, 0);
    // This map compares colours, so it is given the table value of pen 0 where the pen map above
    // is given the pen itself.
    tilemap_set_transparent_pen(col, (int)remapped[0x130]);
    std::vector<UINT8> data(64, 0x11), mask(8, 0);
    const UINT32 *pt = remapped.data() + 0x130;
    // Calls the renderer that tilemap_create stored in the map, so the choice made from the map
    // type is tested along with the rendering.
    auto render = [&](TileMap *m, UINT32 flags) {
        tile_info = TileInfo{data.data(), pt, flags, 0, 2, mask.data()};
        return m->tile_renderer(m, 0, 0, flags);
    };
    // A packed tile whose one transparent pixel is a high nibble is mixed.
    data[5] = 0x01;
    // A packed row is 4 bytes, so byte 5 covers pixels 2 and 3 of row 1. The low nibble 1 is pixel
    // 2, the high nibble 0 is pixel 3, and that single transparent pixel must turn the result to
    // 0x10.
    EXPECT_EQ(render(pen, TILE_PACKED), 0x10);
    EXPECT_EQ(((UINT8 *)pen->category_bitmap->line[1])[3], 2);
    EXPECT_EQ(((UINT8 *)pen->category_bitmap->line[1])[2], 0x12);
    // All transparent: uniform, and no pixel is foreground.
    std::fill(data.begin(), data.end(), 0);
    // A result of 0 means uniform but not which way, so the category byte is checked as well.
    EXPECT_EQ(render(pen, 0), 0);
    EXPECT_EQ(((UINT8 *)pen->category_bitmap->line[4])[4], 2);
    // TILE_OPAQUE makes it all foreground; the colour renderer ignores it.
    EXPECT_EQ(render(pen, TILE_OPAQUE), 0);
    EXPECT_EQ(((UINT8 *)pen->category_bitmap->line[4])[4], 0x12);
    EXPECT_EQ(render(col, TILE_OPAQUE), 0);
    EXPECT_EQ(((UINT8 *)col->category_bitmap->line[4])[4], 2);
    // Split group 1 with front mask 0xFFFF and back mask 0: all back.
    tilemap_set_split_masks(split, 1, 0xFFFF, 0);
    std::iota(data.begin(), data.end(), 0);
    for (auto &d : data)
        d &= 15;
    // The data now runs through all 16 pens, yet the tile counts as uniform because the masks
    // treat them all alike.
    EXPECT_EQ(render(split, TILE_SPLIT_GROUP(1)), 0);
    int not_back = 0;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            not_back += ((UINT8 *)split->category_bitmap->line[y])[x] != (2 | 0x20);
    EXPECT_EQ(not_back, 0);
}

// Every span copier pair against the per-pixel rule, with the pixels and
// priority bytes around the span left as they were.
TEST_F(TilemapRenderTest, SpanCopiersMatchTheirRules)
{
    // Lengths on both sides of 8 and 16, plus none at all, so that copiers working in groups also
    // meet their leftover pixels.
    const int counts[] = {0, 1, 7, 8, 9, 13, 16, 21, 64};
    // The low byte is the priority to OR in and the upper half is the palette offset: 0x00400081
    // means offset 0x40 and priority 0x81.
    const UINT32 values[] = {0, 0x04, 0x00400081, 0x00100000};
    struct Kind {
        TilemapSpanKind kind;
        int bytes;           // destination pixel size; 0 = none
        bool pri;            // ORs priority
    } kinds[] = {{SPAN_PRI_ONLY, 0, true},       {SPAN_COPY16, 2, false},
                 {SPAN_OFFSET16, 2, true},       {SPAN_COPY16_PRI_SIMD, 2, true},
                 {SPAN_LOOKUP15, 2, true},       {SPAN_LOOKUP32, 4, true},
                 {SPAN_BLEND15, 2, true},        {SPAN_BLEND32, 4, true}};
    // Untouched elements on both sides of the span, there to catch writes before its start or past
    // its end.
    const int PAD = 24;
    const DrawPath saved = draw_path();
    for (int path = 0; path < DRAW_PATH_COUNT; path++) {
        // A path that cannot be selected here is passed over.
        if (!draw_path_set((DrawPath)path))
            continue;
        for (const Kind &k : kinds)
            for (int masked = 0; masked < 2; masked++)
                for (int count : counts)
                    for (UINT32 value : values) {
                        SCOPED_TRACE(testing::Message()
                                     << draw_path_name((DrawPath)path) << " kind " << k.kind
                                     << " masked " << masked << " count " << count << " value "
                                     << value);
                        const int n = count + 2 * PAD;
                        std::vector<UINT16> src(n);
                        std::vector<UINT8> cat(n), pri(n), pri_ref(n);
                        std::vector<UINT32> d32(n), d32_ref(n);
                        std::vector<UINT16> d16(n), d16_ref(n);
                        for (int i = 0; i < n; i++) {
                            src[i] = (UINT16)(rng() & 0x7FFF);
                            cat[i] = (UINT8)(rng() & 0x3F);
                            pri[i] = pri_ref[i] = (UINT8)(rng() & 0x3C);
                            d16[i] = d16_ref[i] = (UINT16)(rng() & 0x7FFF);
                            d32[i] = d32_ref[i] = rng() & 0xFFFFFF;
                        }
                        // Tests the low four category bits and the front bit: 0x11 and 0x31 pass,
                        // since 0x20 lies outside the mask, while 0x01 does not.
                        const UINT32 mask = 0x1F, match = 0x11, offset = value >> 16;
                        for (int i = PAD; i < PAD + count; i++) {
                            if (masked && (cat[i] & mask) != match)
                                continue;
                            if (k.kind == SPAN_PRI_ONLY && value == 0)
                                continue;
                            UINT32 r = remapped[offset + src[i]];
                            const UINT8 *S = alpha_source_weights, *D = alpha_dest_weights;
                            switch (k.kind) {
                            case SPAN_COPY16:
                            // Both copy kinds ignore the offset in the upper half of the value;
                            // they differ in whether the priority is written.
                            case SPAN_COPY16_PRI_SIMD:
                                d16_ref[i] = src[i];
                                break;
                            case SPAN_OFFSET16:
                                d16_ref[i] = (UINT16)(offset + src[i]);
                                break;
                            case SPAN_LOOKUP15:
                                d16_ref[i] = (UINT16)r;
                                break;
                            case SPAN_LOOKUP32:
                                // The lookup keeps the entry's bits above 24, while the 32-bit
                                // blend below clears them.
                                d32_ref[i] = r;
                                break;
                            case SPAN_BLEND15: {
                                UINT32 o = d16_ref[i], out = 0;
                                // The channels are picked out with & 31, so table bits from 15
                                // upward play no part in the blend.
                                for (int c = 0; c < 3; c++)
                                    out += (UINT32)(S[(r >> 5 * c) & 31] + D[(o >> 5 * c) & 31]) << 5 * c;
                                d16_ref[i] = (UINT16)out;
                                break;
                            }
                            case SPAN_BLEND32: {
                                UINT32 o = d32_ref[i], out = 0;
                                for (int c = 0; c < 3; c++)
                                    out += (UINT32)(S[(r >> 8 * c) & 255] + D[(o >> 8 * c) & 255]) << 8 * c;
                                d32_ref[i] = out & 0xFFFFFF;
                                break;
                            }
                            default:
                                break;
                            }
                            if (k.pri)
                                pri_ref[i] |= (UINT8)value;
                        }
                        // The priority-only kind has no destination and is handed a null pointer.
                        void *dest = k.bytes == 4 ? (void *)(d32.data() + PAD)
                                     : k.bytes == 2 ? (void *)(d16.data() + PAD)
                                                    : nullptr;
                        // Fetched after draw_path_set, so that the pair belongs to the path under
                        // test.
                        const TilemapSpanPair &p = tilemap_span_pair(k.kind);
                        if (masked)
                            p.masked(dest, src.data() + PAD, cat.data() + PAD, mask, match, count,
                                     pri.data() + PAD, value);
                        else
                            p.plain(dest, src.data() + PAD, count, pri.data() + PAD, value);
                        // Whole arrays are compared, which covers the padding and also the
                        // destination of the width this kind must not touch.
                        EXPECT_EQ(d16, d16_ref);
                        EXPECT_EQ(d32, d32_ref);
                        EXPECT_EQ(pri, pri_ref);
                        if (HasFailure()) {
                            // The draw path is global, so it is put back on the early return too,
                            // or later tests would run on this one.
                            draw_path_set(saved);
                            return;
                        }
                    }
    }
    draw_path_set(saved);
    // The SSE2 copiers stand beside the portable ones where the build has them.
    bool simd = tilemap_span_pairs[SPAN_COPY16_PRI_SIMD].plain !=
                tilemap_span_pairs_scalar[SPAN_COPY16_PRI_SIMD].plain;
    // The two tables must differ exactly when the SSE2 path can be used.
    EXPECT_EQ(simd, draw_path_available(DRAW_PATH_SSE2));
}

TEST_F(TilemapRenderTest, SplatAndTailTables)
{
    EXPECT_EQ(byte_splat_table[0], 0u);
    EXPECT_EQ(byte_splat_table[0x5A], 0x5A5A5A5A5A5A5A5Aull);
    EXPECT_EQ(byte_splat_table[255], ~0ull);
    // Entry n covers the low n bytes, so 3 gives 0xFFFFFF and 8 gives the full word.
    EXPECT_EQ(tail_mask_table[0], 0u);
    EXPECT_EQ(tail_mask_table[3], 0xFFFFFFull);
    EXPECT_EQ(tail_mask_table[8], ~0ull);
}

// A block whose clipped part starts inside a tile copies from that pixel on,
// at both depths; a clip that misses the block copies nothing.
TEST_F(TilemapRenderTest, BlockRenderersClipInsideTiles)
{
    for (int depth : {16, 32}) {
        start(64, 48, depth);
        fill_world(8, 8, 0, 8 * 8);
        // With all categories 0, the mask 0x0F and value 0 passed below accept every pixel, which
        // leaves the clip as the one thing that limits the copy.
        for (auto &t : world().vram)
            t.category = 0;
        TileMap *m = tilemap_create(test_tile_info, tilemap_scan_by_rows, 0, 8, 8, 8, 8);
        ASSERT_NE(m, nullptr);
        // The block renderers read the cached pixmap, so the tiles have to be rendered into it
        // first.
        tilemap_update(m);
        TilemapDrawState &st = tilemap_draw_state;
        // The draw state is global, so fields left from the previous depth are reset before this
        // one is filled in.
        st = TilemapDrawState{};
        // Left and top are inclusive, right and bottom exclusive: 19 columns by 16 rows are drawn.
        st.clip_left = 11;
        st.clip_top = 5;
        st.clip_right = 30;
        st.clip_bottom = 21;
        st.dest = screen;
        st.pri = priority_bitmap;
        st.span = tilemap_span_pairs[depth == 16 ? SPAN_COPY16_PRI_SIMD : SPAN_LOOKUP32];
        // Offset 0 in the upper half, priority 8 in the low byte.
        st.copy_value = 8;
        fill_pattern(screen, 77);
        Bitmap *ref = screen_like(depth);
        // Taken after the pattern and before the draw, so it holds what must remain outside the
        // clip.
        copy_bitmap(ref, screen);
        (depth == 16 ? tilemap_draw_block16 : tilemap_draw_block32)(m, -3, 2, 0x0F, 0);
        int bad = 0;
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++) {
                bool in = x >= 11 && x < 30 && y >= 5 && y < 21;
                UINT32 want = ref->read(ref, x, y);
                if (in) {
                    // The block sits at (-3, 2), so screen (11, 5) shows map pixel (14, 3), which
                    // is column 6 of the second tile.
                    UINT32 pv = ((UINT16 *)m->pixmap->line[y - 2])[x + 3];
                    want = depth == 16 ? pv : remapped[pv];
                }
                bad += screen->read(screen, x, y) != want;
                // The priority byte must be 8 inside the clip and something else outside, so a
                // copy that strays is caught here as well.
                bad += (((UINT8 *)priority_bitmap->line[y])[x] == 8) != in;
            }
        EXPECT_EQ(bad, 0) << depth;
        // The block is 64 pixels wide at x = 0, so a clip from 200 to 210 does not meet it.
        st.clip_left = 200;
        st.clip_right = 210;
        // The reference is renewed from the drawn screen, so any further change counts as a
        // difference.
        copy_bitmap(ref, screen);
        tilemap_draw_block16(m, 0, 0, 0x0F, 0);
        EXPECT_EQ(count_differences(screen, ref), 0);
        // Stopped here because the next depth calls start again.
        tilemap_system_stop();
    }
}
