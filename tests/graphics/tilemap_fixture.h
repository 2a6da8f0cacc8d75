// A tile-map test machine: video RAM of random tiles, a tile-info callback
// over it, and a naive reference that works out every screen pixel tile by
// tile from the logical map, in game coordinates.
#pragma once

#include <random>
#include <vector>

#include "graphics/tilemap.h"
#include "graphics/tilemap_render.h"
#include "gfx_fixture.h"

struct TestTile {
    UINT16 code;
    UINT8 colour;
    UINT8 flags;
    UINT8 category;
};

// The state the callback reads (the callback has no context argument).
struct TileWorld {
    int tw = 8, th = 8, skip = 0;
    int cw = 8, ch = 8;           // the tile as stored: bitmap orientation
    std::vector<TestTile> vram;
    std::vector<UINT8> gfx;       // per code: th rows of (tw + skip) pens, or packed
    std::vector<UINT8> masks;     // per code: tw * th bits
    int info_calls = 0;
    UINT32 *remapped = nullptr;

    size_t tile_bytes(bool packed) const
    {
        return packed ? (size_t)(cw + skip) / 2 * ch : (size_t)(cw + skip) * ch;
    }
    size_t mask_bytes() const { return ((size_t)cw * ch + 7) / 8; }
};
inline TileWorld &world()
{
    static TileWorld w;
    return w;
}

inline void test_tile_info(int offset)
{
    TileWorld &w = world();
    const TestTile &t = w.vram[(size_t)offset];
    const bool packed = (t.flags & TILE_PACKED) != 0;
    tile_info.pen_data = &w.gfx[t.code * w.tile_bytes(packed)];
    tile_info.pen_table = w.remapped + t.colour * 16;
    tile_info.flags = t.flags;
    tile_info.category = t.category;
    tile_info.mask_data = &w.masks[t.code * w.mask_bytes()];
    tile_info.skip = w.skip;
    w.info_calls++;
}

// Every other offset: half of the video RAM belongs to no tile.
inline UINT32 sparse_mapper(UINT32 col, UINT32 row, UINT32 cols, UINT32) { return 2 * (col + row * cols); }

constexpr int TEST_CODES = 64;
constexpr UINT32 REMAPPED_SIZE = 0x20000;

class TilemapTest : public GfxTest {
protected:
    std::vector<UINT32> remapped = std::vector<UINT32>(REMAPPED_SIZE);
    UINT16 game_colortable[4] = {};
    std::mt19937 rng{1234};
    Bitmap *screen = nullptr;
    int sw = 0, sh = 0;   // screen size in game coordinates

    void SetUp() override
    {
        GfxTest::SetUp();
        for (UINT32 i = 0; i < REMAPPED_SIZE; i++)
            remapped[i] = ((i * 37 + 5) & 0x7FFF) | (i & 1) << 16 | (i & 6) << 23;
        machine.remapped_colortable = remapped.data();
        machine.game_colortable = game_colortable;
        world() = TileWorld{};
        world().remapped = remapped.data();
        alpha_tables_init();
        alpha_source_weights = alpha_table[160];
        alpha_dest_weights = alpha_table[96];
    }

    void TearDown() override
    {
        tilemap_system_stop();
        // The colour tables are the test's own, not the palette's to free.
        machine.remapped_colortable = nullptr;
        machine.game_colortable = nullptr;
        GfxTest::TearDown();
    }

    // The screen (game size w x h) and the tile-map system.
    void start(int w, int h, int depth, int orientation = 0)
    {
        machine.orientation = orientation;
        sw = w;
        sh = h;
        bool swap = orientation & ORIENT_SWAP_XY;
        screen = bitmap(swap ? h : w, swap ? w : h, depth);
        bitmap_install_pixel_functions(screen);
        machine.scrbitmap = screen;
        machine.color_depth = depth;
        state_save_clear_registry();   // one start per run registers its hook once
        ASSERT_EQ(tilemap_system_start(), 0);
    }

    // Random tiles of size tw x th with pens 0-15 for every code.
    void fill_world(int tw, int th, int skip, size_t vram_size, UINT8 extra_flags_mask = 0)
    {
        TileWorld &w = world();
        w.tw = tw;
        w.th = th;
        w.skip = skip;
        const bool swap = machine.orientation & ORIENT_SWAP_XY;
        w.cw = swap ? th : tw;
        w.ch = swap ? tw : th;
        w.gfx.assign(TEST_CODES * w.tile_bytes(false), 0);
        for (auto &b : w.gfx)
            b = (UINT8)(rng() & 0x1F);
        w.masks.assign(TEST_CODES * w.mask_bytes(), 0);
        for (auto &b : w.masks)
            b = (UINT8)rng();
        // Some uniform tiles, so the runs of whole tiles are exercised.
        for (int code = 0; code < 8; code++) {
            UINT8 pen = (UINT8)(code & 1 ? 0 : 0x33);
            for (size_t i = 0; i < w.tile_bytes(false); i++)
                w.gfx[code * w.tile_bytes(false) + i] = pen;
            for (size_t i = 0; i < w.mask_bytes(); i++)
                w.masks[code * w.mask_bytes() + i] = code & 2 ? 0xFF : 0;
        }
        w.vram.resize(vram_size);
        for (auto &t : w.vram) {
            t.code = (UINT16)(rng() % TEST_CODES);
            t.colour = (UINT8)(rng() % 64);
            t.flags = (UINT8)(rng() & (TILE_FLIP_X | TILE_FLIP_Y | extra_flags_mask));
            t.category = (UINT8)(rng() % 3);
        }
    }

    // ---- the reference --------------------------------------------------

    // The pen of tile t at pixel (px, py) of the game-oriented tile. The
    // data is stored as decoded elements are: with the axes exchanged under
    // ORIENT_SWAP_XY, never mirrored.
    static UINT32 ref_pen(const TestTile &t, int px, int py, UINT32 *n_out = nullptr)
    {
        const TileWorld &w = world();
        int qx = (t.flags & TILE_FLIP_X) ? w.tw - 1 - px : px;
        int qy = (t.flags & TILE_FLIP_Y) ? w.th - 1 - py : py;
        int x = qx, y = qy;
        if (t.flags & TILE_TRANSPOSE)
            std::swap(x, y);
        if (Machine->orientation & ORIENT_SWAP_XY)
            std::swap(x, y);
        const bool packed = (t.flags & TILE_PACKED) != 0;
        const UINT8 *src = &w.gfx[t.code * w.tile_bytes(packed)];
        if (n_out)
            *n_out = (UINT32)(y * w.cw + x);
        if (packed) {
            UINT8 b = src[(size_t)y * ((w.cw + w.skip) / 2) + x / 2];
            return x & 1 ? b >> 4 : b & 15;
        }
        return src[(size_t)y * (w.cw + w.skip) + x];
    }

    // Pixel value and category byte of map pixel (mx, my) (game orientation).
    static void ref_map_pixel(const TileMap *map, int type, bool pen_form, int mx, int my,
                              UINT32 *value, UINT8 *cat)
    {
        const TileWorld &w = world();
        UINT32 col = (UINT32)mx / w.tw, row = (UINT32)my / w.th;
        const TestTile &t = w.vram[map->mapper(col, row, map->cols, map->rows)];
        UINT32 n;
        UINT32 pen = ref_pen(t, mx % w.tw, my % w.th, &n);
        UINT32 entry = w.remapped[t.colour * 16 + pen];
        *value = pen_form ? entry & 0xFFFF : t.colour * 16 + pen;
        const UINT32 stored = pen_form ? entry : t.colour * 16 + pen;
        const UINT8 c = t.category;
        const UINT32 tp = (UINT32)map->transparent_pen;
        switch (tile_render_kind_of(type)) {
        case TILE_RENDER_MASK: {
            const UINT8 *m = &w.masks[t.code * w.mask_bytes()];
            bool fg = (t.flags & TILE_OPAQUE) || (m[n >> 3] & (0x80 >> (n & 7)));
            *cat = fg ? c | 0x10 : c;
            break;
        }
        case TILE_RENDER_PENBIT:
            *cat = (pen & tp) == tp ? c | 0x10 : c | 0x20;
            break;
        case TILE_RENDER_SPLIT: {
            UINT32 g = (t.flags >> 5) & 3;
            UINT32 bit = 1u << (pen & ((t.flags & TILE_PACKED) ? 15 : 31));
            *cat = c | (map->fgmask[g] & bit ? 0 : 0x10) | (map->bgmask[g] & bit ? 0 : 0x20);
            break;
        }
        case TILE_RENDER_TRANSPEN:
            *cat = ((t.flags & TILE_OPAQUE) || pen != tp) ? c | 0x10 : c;
            break;
        case TILE_RENDER_TRANSCOLOR:
            *cat = stored != tp ? c | 0x10 : c;
            break;
        default:
            *cat = c;
        }
    }

    // Game (x, y) on the screen to bitmap coordinates.
    void to_bitmap(int &x, int &y) const
    {
        int o = machine.orientation;
        if (o & ORIENT_SWAP_XY)
            std::swap(x, y);
        if (o & ORIENT_MIRROR_X)
            x = screen->width - 1 - x;
        if (o & ORIENT_MIRROR_Y)
            y = screen->height - 1 - y;
    }

    static int wrapi(long v, long n) { return (int)(((v % n) + n) % n); }

    struct Scroll {
        std::vector<int> rows{0}, cols{0};   // logical values per group
        int dx = 0, dy = 0, dxf = 0, dyf = 0;
    };

    // Draws the map into ref/refpri by the reference: per game pixel of the
    // clip, the map pixel it shows, filtered and written as the copier would.
    void ref_draw(Bitmap *ref, Bitmap *refpri, const TileMap *map, int type, bool pen_form,
                  const Scroll &s, int attributes, const ClipRect *clip, UINT32 flags,
                  UINT32 priority)
    {
        const int W = (int)(map->cols * map->tile_width), H = (int)(map->rows * map->tile_height);
        int x0 = 0, x1 = sw - 1, y0 = 0, y1 = sh - 1;
        if (clip) {
            x0 = std::max(x0, clip->min_x);
            x1 = std::min(x1, clip->max_x);
            y0 = std::max(y0, clip->min_y);
            y1 = std::min(y1, clip->max_y);
        }
        UINT32 mask = 0x0F, value = flags & 0x0F;
        if (type != 0 && !(flags & DRAW_CATEGORY_ONLY)) {
            mask = flags & DRAW_BACK ? 0x2F : 0x1F;
            value |= flags & DRAW_BACK ? 0x20 : 0x10;
        }
        const int dx = attributes & TILEMAP_FLIP_X ? s.dxf : s.dx;
        const int dy = attributes & TILEMAP_FLIP_Y ? s.dyf : s.dy;
        const int nr = (int)s.rows.size(), nc = (int)s.cols.size();
        if (nr > 1 && nc > 1)
            return;
        for (int Y = y0; Y <= y1; Y++)
            for (int X = x0; X <= x1; X++) {
                // A flipped map shows the unflipped picture mirrored.
                int gx = attributes & TILEMAP_FLIP_X ? sw - 1 - X : X;
                int gy = attributes & TILEMAP_FLIP_Y ? sh - 1 - Y : Y;
                int mx, my;
                if (nc > 1) {
                    mx = wrapi((long)gx + s.rows[0] - dx, W);
                    int g = mx / (W / nc);
                    if (s.cols[g] == (int)0x80000000)
                        continue;
                    my = wrapi((long)gy + s.cols[g] - dy, H);
                } else {
                    my = wrapi((long)gy + s.cols[0] - dy, H);
                    int g = my / (H / nr);
                    if (s.rows[g] == (int)0x80000000)
                        continue;
                    mx = wrapi((long)gx + s.rows[g] - dx, W);
                }
                UINT32 v;
                UINT8 c;
                ref_map_pixel(map, type, pen_form, mx, my, &v, &c);
                if ((c & mask) != value)
                    continue;
                int bx = X, by = Y;
                to_bitmap(bx, by);
                const UINT32 offset = (UINT32)map->palette_offset;
                if (ref) {
                    UINT32 out;
                    if (ref->depth == 16) {
                        out = (offset + v) & 0xFFFF;
                    } else if (flags & DRAW_ALPHA) {
                        UINT32 n = remapped[offset + v], o = ref->read(ref, X, Y);
                        const int bits = ref->depth == 15 ? 5 : 8;
                        const UINT32 cm = (1u << bits) - 1;
                        out = 0;
                        for (int ch = 0; ch < 3; ch++) {
                            UINT32 a = alpha_source_weights[(n >> (ch * bits)) & cm];
                            UINT32 b = alpha_dest_weights[(o >> (ch * bits)) & cm];
                            out += (a << (ch * bits)) + (b << (ch * bits));
                        }
                        if (ref->depth == 15)
                            out &= 0xFFFF;
                        else
                            out &= 0xFFFFFF;
                    } else {
                        out = ref->depth == 15 ? remapped[offset + v] & 0xFFFF : remapped[offset + v];
                    }
                    ref->plot(ref, X, Y, out);
                }
                refpri->plot(refpri, X, Y, refpri->read(refpri, X, Y) | (priority & 0xFF));
            }
    }

    // Sets the map's scroll from s.
    static void apply(TileMap *map, const Scroll &s)
    {
        tilemap_set_scroll_rows(map, (int)s.rows.size());
        tilemap_set_scroll_cols(map, (int)s.cols.size());
        tilemap_set_scrolldx(map, s.dx, s.dxf);
        tilemap_set_scrolldy(map, s.dy, s.dyf);
        for (size_t i = 0; i < s.rows.size(); i++)
            tilemap_set_scrollx(map, (int)i, s.rows[i]);
        for (size_t i = 0; i < s.cols.size(); i++)
            tilemap_set_scrolly(map, (int)i, s.cols[i]);
    }

    // A bitmap the shape of the screen, with game-coordinate pixel functions.
    Bitmap *screen_like(int depth)
    {
        Bitmap *b = bitmap(screen->width, screen->height, depth);
        bitmap_install_pixel_functions(b);
        return b;
    }

    static int count_differences(const Bitmap *a, const Bitmap *b)
    {
        int n = 0;
        const int bytes = a->depth == 8 ? 1 : a->depth == 32 ? 4 : 2;
        for (int y = 0; y < a->height; y++)
            n += memcmp(a->line[y], b->line[y], (size_t)a->width * bytes) != 0;
        return n;
    }

    static void fill_pattern(Bitmap *b, UINT32 seed)
    {
        for (int y = 0; y < b->height; y++)
            for (int x = 0; x < b->width; x++) {
                UINT32 v = (UINT32)(x * 131 + y * 71) ^ seed;
                if (b->depth == 8)
                    ((UINT8 *)b->line[y])[x] = (UINT8)(v & 0x0C);
                else if (b->depth == 32)
                    ((UINT32 *)b->line[y])[x] = v & 0xFFFFFF;
                else
                    ((UINT16 *)b->line[y])[x] = (UINT16)(v & 0x7FFF);
            }
    }

    static void copy_bitmap(Bitmap *dst, const Bitmap *src)
    {
        const int bytes = src->depth == 8 ? 1 : src->depth == 32 ? 4 : 2;
        for (int y = 0; y < src->height; y++)
            memcpy(dst->line[y], src->line[y], (size_t)src->width * bytes);
    }
};
