// The Twin 16 picture. Back to front: an opaque tile layer, the sprites, a
// transparent tile layer, the sprites that stay above it, the text layer.
// Tiles and sprites are drawn straight from 16-bit words of four 4-bit
// pixels (leftmost in bits 12-15); only the text layer uses drawgfx. The row
// writers work in game coordinates: under a machine orientation other than
// 0 they draw into a bitmap of the game's shape, which is then turned into
// the screen bitmap before the text layer goes on top.
#include "boardvideo/twin16.h"

#include <cstring>

#if defined(__x86_64__) && defined(__SSE2__)
#define TWIN16_VECTOR 1
#include <immintrin.h>
#else
#define TWIN16_VECTOR 0
#endif

#include "common.h"
#include "graphics/drawpath.h"
#include "graphics/generic.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "state.h"
#include "zyla.h"

UINT16 *twin16_palette_ram;
UINT16 *twin16_text_ram;
UINT16 *twin16_tile_ram;
UINT16 *twin16_tile_gfx_ram;
UINT16 *twin16_sprite_gfx_ram;

// The RAM pointers above are the memory maps' (set when the maps are
// installed); the board's own registers live here.
struct TextCells {
    UINT16 ram[64 * 31];          // the text RAM they were listed from
    UINT16 cell[64 * 31];         // cells with a pen to draw
    int count;
    const UINT32 *usage;
    UINT32 total;
    int listed;
};

struct Twin16VideoState {
    UINT16 videoreg[TWIN16_VIDEO_REGISTERS];
    UINT16 tile_bank;
    int sprite_list_due;
    // The text layer's cells to draw: listed again only when the text RAM
    // or the character set changed.
    TextCells text;
    // The layers and sprites in game coordinates while the machine
    // orientation is not 0 (made by the video start; NULL otherwise).
    Bitmap *unturned;
};
static Twin16VideoState tv;

// Pen bases of the layers and sprites.
constexpr int SPRITE_PENS = 256;
constexpr int LAYER_A_PENS = 512;
constexpr int LAYER_B_PENS = 640;

constexpr UINT32 SLOT_WORDS = 0x1800;         // first slot word in spriteram
constexpr UINT32 TILE_GFX_RAM_BYTES = 0x40000;
constexpr UINT32 SPRITE_GFX_RAM_BYTES = 0x20000;

void twin16_video_reset_state()
{
    twin16_palette_ram = twin16_text_ram = twin16_tile_ram = nullptr;
    twin16_tile_gfx_ram = twin16_sprite_gfx_ram = nullptr;
    tv = {};
}
MODULE_RESET(twin16_video_reset_state);

UINT16 twin16_videoreg_get(int n) { return n >= 0 && n < TWIN16_VIDEO_REGISTERS ? tv.videoreg[n] : 0; }
UINT16 twin16_tile_bank_get() { return tv.tile_bank; }
int twin16_sprite_list_due() { return tv.sprite_list_due; }

int twin16_video_begin()
{
    // The scroll and sprite registers are written when the game pleases,
    // not every frame: a state holds them.
    state_save_add_u16("twin16_video", 0, "videoreg", tv.videoreg, TWIN16_VIDEO_REGISTERS);
    state_save_add_u16("twin16_video", 0, "tile_bank", &tv.tile_bank, 1);
    state_save_add_int("twin16_video", 0, "sprite_list_due", &tv.sprite_list_due);
    tv.unturned = nullptr;
    if (!(Machine->orientation & GAMEFLAG_ORIENT_MASK) || !Machine->drv)
        return 0;
    const int depth = Machine->scrbitmap ? Machine->scrbitmap->depth : Machine->color_depth;
    tv.unturned = bitmap_new_depth_tracked(Machine->drv->screen_w, Machine->drv->screen_h, -depth);
    return tv.unturned ? 0 : 1;
}

void twin16_video_end() { tv.unturned = nullptr; }

static UINT16 merge16(UINT16 old, UINT16 data, UINT16 mem_mask)
{
    return UINT16((old & mem_mask) | (data & ~mem_mask));
}

// ---------------------------------------------------------------------------
// Registers and palette
// ---------------------------------------------------------------------------

void twin16_videoreg_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    if (offset >= TWIN16_VIDEO_REGISTERS) {
        errorlog_printf("unknown video_register write:%d\n", (int)data);
        return;
    }
    tv.videoreg[offset] = merge16(tv.videoreg[offset], data, mem_mask);
}

void twin16_tile_bank_w(UINT32, UINT16 data, UINT16 mem_mask)
{
    tv.tile_bank = merge16(tv.tile_bank, data, mem_mask);
}

// Two words per colour: the low bytes of the pair form xBBBBBGGGGGRRRRR.
void twin16_palette_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    twin16_palette_ram[offset] = merge16(twin16_palette_ram[offset], data, mem_mask);
    UINT32 n = offset >> 1;
    UINT32 c = (UINT32)(twin16_palette_ram[2 * n] & 0xff) << 8 | (twin16_palette_ram[2 * n + 1] & 0xff);
    auto widen = [](UINT32 v) { return UINT8((v << 3) | (v >> 2)); };
    palette_set_color(n, widen(c & 31), widen((c >> 5) & 31), widen((c >> 10) & 31));
}

// ---------------------------------------------------------------------------
// Sprite slots
// ---------------------------------------------------------------------------

int twin16_sprite_build_allowed() { return (twin16_main_control_get() & 0x40) ? 0 : 1; }

// Each enabled 40-word record fills the slot its word 0 names; positions are
// 32-bit values whose bits 8-23 are the screen coordinate.
void twin16_build_sprite_list()
{
    UINT16 *ram = spriteram16;
    if (ram) {
        memset(ram + SLOT_WORDS, 0, 256 * 4 * sizeof(UINT16));
        for (UINT32 r = 0; r < SLOT_WORDS; r += 40) {
            const UINT16 *rec = ram + r;
            if (!(rec[0] & 0x8000))
                continue;
            UINT16 *slot = ram + SLOT_WORDS + 4 * (rec[0] & 0xff);
            slot[0] = rec[3];
            slot[1] = UINT16((((UINT32)rec[4] << 8) | (rec[5] >> 8)) - tv.videoreg[TWIN16_SPRITE_SCROLL_X]);
            slot[2] = UINT16((((UINT32)rec[6] << 8) | (rec[7] >> 8)) - tv.videoreg[TWIN16_SPRITE_SCROLL_Y]);
            slot[3] = UINT16((rec[2] & 0x3ff) | ((rec[0] & 0x200) ? 0x4000 : 0) | 0x8000);
        }
    }
    tv.sprite_list_due = 0;
}

// ---------------------------------------------------------------------------
// Row writers
// ---------------------------------------------------------------------------

static inline UINT32 nibble(UINT16 word, int n) { return (word >> (12 - 4 * n)) & 15; }

// One 8-pixel tile row from two source words, for one pixel size, mirroring
// and opacity.
template <typename Pixel, bool Mirror, bool Opaque>
static inline void tile_row(Pixel *dest, const UINT16 *src, const UINT32 *pens)
{
    for (int h = 0; h < 2; h++) {
        const UINT16 word = src[h];
        if (!Opaque && !word)   // four transparent pixels
            continue;
        for (int n = 0; n < 4; n++) {
            const int j = 4 * h + n;
            UINT32 pix = nibble(word, n);
            if (Opaque || pix)
                dest[Mirror ? 7 - j : j] = Pixel(pens[pix]);
        }
    }
}

static int pixel_size_index(const Bitmap *bitmap)
{
    return bitmap->depth == 8 ? 0 : bitmap->depth == 32 ? 2 : 1;
}

// What a tile layer is drawn from and where.
struct TileLayerJob {
    Bitmap *bitmap;
    const UINT16 *tiles;       // the layer's 64 x 64 map
    const UINT8 *source;       // tile pixels
    UINT32 source_bytes;
    UINT32 bank[4];            // bank number of tile word bits 11-12
    const UINT32 *pens;        // the layer's first pen
    int scroll_x, scroll_y;    // after the screen flips
    bool flip_y, reverse_rows;
};

// Tiles never overlap (the map wraps at 512 pixels, more than the screen
// shows), so the order in which the visible ones are drawn does not matter
// and a row that lies off the screen is passed over whole. Both paths walk
// the map with these three.

// Whether tile row `row` is shown, and the screen line of its top.
static inline bool tile_row_shown(const TileLayerJob &job, int row, int *y)
{
    int v = job.flip_y ? 504 - 8 * row : 8 * row;
    v = (v - job.scroll_y) & 0x1ff;
    if (v > 255)
        v -= 512;
    *y = v;
    return v > 8 && v <= 239;
}

// Whether tile column `col` is shown, and the screen column of its left.
static inline bool tile_col_shown(const TileLayerJob &job, bool mirror, int col, int *x)
{
    int v = mirror ? 504 - 8 * col : 8 * col;
    v = (v - job.scroll_x) & 0x1ff;
    if (v > 319)
        v -= 512;
    *x = v;
    return v > -8 && v <= 319;
}

// The 32 bytes of tile word w's pixels, or NULL past the end of the source.
static inline const UINT8 *tile_pixels(const TileLayerJob &job, UINT16 w)
{
    UINT32 offset = job.bank[(w >> 11) & 3] * 0x10000 + (w & 0x7ff) * 32u;
    return offset + 32 > job.source_bytes ? nullptr : job.source + offset;
}

// An opaque row of 16-bit pixels from a table of pixel pairs: pairs[c][b]
// holds the pens of colour c for the two pixels of byte b, the left one in
// the low half; four pixels go out in one store.
static inline UINT64 pair_four(const UINT32 *pairs, UINT16 word, bool mirror)
{
    UINT32 left = pairs[word >> 8], right = pairs[word & 0xff];
    if (!mirror)
        return left | UINT64(right) << 32;
    auto swap = [](UINT32 v) { return v >> 16 | v << 16; };
    return swap(right) | UINT64(swap(left)) << 32;
}

template <bool Mirror>
static void tile_row_pairs(UINT16 *dest, const UINT16 *src, const UINT32 *pairs)
{
    UINT64 first = pair_four(pairs, src[0], Mirror), second = pair_four(pairs, src[1], Mirror);
    memcpy(dest + (Mirror ? 4 : 0), &first, 8);
    memcpy(dest + (Mirror ? 0 : 4), &second, 8);
}

template <typename Pixel, bool Mirror, bool Opaque>
static void tile_layer_draw(const TileLayerJob &job)
{
    Pixel *const *lines = (Pixel *const *)job.bitmap->line;
    constexpr bool by_pairs = Opaque && sizeof(Pixel) == 2;
    static UINT32 pairs[by_pairs ? 8 : 1][256];
    if constexpr (by_pairs)
        for (int c = 0; c < 8; c++)
            for (int b = 0; b < 256; b++)
                pairs[c][b] = UINT32(UINT16(job.pens[16 * c + (b >> 4)])) |
                              UINT32(UINT16(job.pens[16 * c + (b & 15)])) << 16;
    for (int row = 0; row < 64; row++) {
        int y;
        if (!tile_row_shown(job, row, &y))
            continue;
        const UINT16 *map = job.tiles + 64 * row;
        for (int col = 0; col < 64; col++) {
            int x;
            if (!tile_col_shown(job, Mirror, col, &x))
                continue;
            UINT16 w = map[col];
            const UINT16 *src = (const UINT16 *)tile_pixels(job, w);
            if (!src)
                continue;
            const UINT32 *pens = job.pens + 16 * (w >> 13);
            for (int k = 0; k < 8; k++) {
                int line = job.reverse_rows ? y + 7 - k : y + k;
                if constexpr (by_pairs)
                    tile_row_pairs<Mirror>((UINT16 *)lines[line] + x, src + 2 * k, pairs[w >> 13]);
                else
                    tile_row<Pixel, Mirror, Opaque>(lines[line] + x, src + 2 * k, pens);
            }
        }
    }
}

typedef void (*tile_layer_fn)(const TileLayerJob &);

// Indexed by pixel size (0 8-bit, 1 16-bit, 2 32-bit), mirroring, opacity.
#define TWIN16_TILE_LAYERS(F, P)                                                                 \
    { { F<P, false, false>, F<P, false, true> }, { F<P, true, false>, F<P, true, true> } }
static const tile_layer_fn tile_layers[3][2][2] = {
    TWIN16_TILE_LAYERS(tile_layer_draw, UINT8), TWIN16_TILE_LAYERS(tile_layer_draw, UINT16),
    TWIN16_TILE_LAYERS(tile_layer_draw, UINT32),
};

// ---------------------------------------------------------------------------
// Vector row writers (the AVX2 drawing path, 8- and 16-bit bitmaps)
// ---------------------------------------------------------------------------

// Byte shuffles turn pixel words into pixel indexes in screen order: the
// bytes are put in order, split into high and low nibbles and interleaved,
// each output byte one pixel; a colour's sixteen pens are held as a table of
// low bytes and one of high bytes for the lookups.
#if TWIN16_VECTOR
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace twin16_avx2 {

struct PenBytes {
    __m128i lo, hi;
};

static inline PenBytes pen_bytes(const UINT32 *pens)
{
    alignas(16) UINT8 lo[16], hi[16];
    for (int i = 0; i < 16; i++) {
        lo[i] = UINT8(pens[i]);
        hi[i] = UINT8(pens[i] >> 8);
    }
    return { _mm_load_si128((const __m128i *)lo), _mm_load_si128((const __m128i *)hi) };
}

// The byte orders that put groups of pixels left to right: a plain word's
// high byte comes first (its high nibble leftmost); mirrored, a row's last
// word comes first with its low byte (low nibble leftmost). Tile rows are
// two words, sprite chunks four.
static inline __m128i tile_order(bool mirror)
{
    return mirror ? _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13)
                  : _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}
static inline __m128i sprite_order(bool mirror)
{
    return mirror ? _mm_setr_epi8(6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10, 11, 8, 9)
                  : _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
}

// The pixel indexes of bytes 0-7 (first) and 8-15 (second) of `bytes`.
template <bool Mirror>
static inline void pixel_indexes(__m128i bytes, __m128i order, __m128i &first, __m128i &second)
{
    bytes = _mm_shuffle_epi8(bytes, order);
    const __m128i m = _mm_set1_epi8(15);
    __m128i hi = _mm_and_si128(_mm_srli_epi16(bytes, 4), m), lo = _mm_and_si128(bytes, m);
    if (Mirror) {
        first = _mm_unpacklo_epi8(lo, hi);
        second = _mm_unpackhi_epi8(lo, hi);
    } else {
        first = _mm_unpacklo_epi8(hi, lo);
        second = _mm_unpackhi_epi8(hi, lo);
    }
}

// Eight pixels of value v (8 bytes or 8 words) where keep is zero.
template <typename Pixel, bool Opaque>
static inline void put8(Pixel *d, __m128i v, __m128i keep)
{
    if constexpr (sizeof(Pixel) == 1) {
        if (!Opaque)
            v = _mm_blendv_epi8(v, _mm_loadl_epi64((const __m128i *)d), keep);
        _mm_storel_epi64((__m128i *)d, v);
    } else {
        if (!Opaque)
            v = _mm_blendv_epi8(v, _mm_loadu_si128((const __m128i *)d), keep);
        _mm_storeu_si128((__m128i *)d, v);
    }
}

// Sixteen pixel indexes: the first eight to d0, the other eight to d1; index
// 0 is transparent unless Opaque.
template <typename Pixel, bool Opaque>
static inline void put16(Pixel *d0, Pixel *d1, __m128i idx, const PenBytes &p)
{
    __m128i keep = _mm_setzero_si128();
    if (!Opaque) {
        keep = _mm_cmpeq_epi8(idx, keep);
        if (_mm_movemask_epi8(keep) == 0xffff)
            return;
    }
    __m128i lo = _mm_shuffle_epi8(p.lo, idx);
    if constexpr (sizeof(Pixel) == 1) {
        put8<Pixel, Opaque>(d0, lo, keep);
        put8<Pixel, Opaque>(d1, _mm_srli_si128(lo, 8), _mm_srli_si128(keep, 8));
    } else {
        __m128i hi = _mm_shuffle_epi8(p.hi, idx);
        put8<Pixel, Opaque>(d0, _mm_unpacklo_epi8(lo, hi), _mm_unpacklo_epi8(keep, keep));
        put8<Pixel, Opaque>(d1, _mm_unpackhi_epi8(lo, hi), _mm_unpackhi_epi8(keep, keep));
    }
}

// The tile layer as tile_layer_draw draws it, a whole tile of 32 bytes at a
// time; a transparent tile with no pixel set is passed over.
template <typename Pixel, bool Mirror, bool Opaque>
static void tile_layer_draw(const TileLayerJob &job)
{
    Pixel *const *lines = (Pixel *const *)job.bitmap->line;
    PenBytes colours[8];
    for (int c = 0; c < 8; c++)
        colours[c] = pen_bytes(job.pens + 16 * c);
    const __m128i order = tile_order(Mirror);
    for (int row = 0; row < 64; row++) {
        int y;
        if (!tile_row_shown(job, row, &y))
            continue;
        const int step = job.reverse_rows ? -1 : 1;
        Pixel *const *l = lines + (job.reverse_rows ? y + 7 : y);
        const UINT16 *map = job.tiles + 64 * row;
        for (int col = 0; col < 64; col++) {
            int x;
            if (!tile_col_shown(job, Mirror, col, &x))
                continue;
            UINT16 w = map[col];
            const __m128i *src = (const __m128i *)tile_pixels(job, w);
            if (!src)
                continue;
            __m128i top = _mm_loadu_si128(src), bottom = _mm_loadu_si128(src + 1);
            if (!Opaque) {
                __m128i any = _mm_or_si128(top, bottom);
                if (_mm_testz_si128(any, any))
                    continue;
            }
            const PenBytes &p = colours[w >> 13];
            __m128i r01, r23, r45, r67;
            pixel_indexes<Mirror>(top, order, r01, r23);
            pixel_indexes<Mirror>(bottom, order, r45, r67);
            put16<Pixel, Opaque>(l[0] + x, l[step] + x, r01, p);
            put16<Pixel, Opaque>(l[2 * step] + x, l[3 * step] + x, r23, p);
            put16<Pixel, Opaque>(l[4 * step] + x, l[5 * step] + x, r45, p);
            put16<Pixel, Opaque>(l[6 * step] + x, l[7 * step] + x, r67, p);
        }
    }
}

// One sprite row: sixteen pixels (four words) at a time where all sixteen
// land in columns 0-319, pixel by pixel at the edges.
template <typename Pixel, bool Mirror>
static void sprite_row(Pixel *dest, const UINT16 *source, const PenBytes &p, const UINT32 *pens,
                       int x, int width)
{
    const __m128i order = sprite_order(Mirror);
    for (int j = 0; j < width; j += 16) {
        const int left = Mirror ? x + width - 16 - j : x + j;
        if (left > 319 || left + 15 < 0)
            continue;
        if (left >= 0 && left + 15 <= 319) {
            __m128i idx, unused;
            pixel_indexes<Mirror>(_mm_loadl_epi64((const __m128i *)(source + j / 4)), order, idx,
                                  unused);
            put16<Pixel, false>(dest + left, dest + left + 8, idx, p);
            continue;
        }
        for (int k = j; k < j + 16; k++) {
            int col = Mirror ? x + width - 1 - k : x + k;
            UINT32 pix = nibble(source[k >> 2], k & 3);
            if (col >= 0 && col <= 319 && pix)
                dest[col] = Pixel(pens[pix]);
        }
    }
}

template <typename Pixel>
static void sprite_draw(Bitmap *bitmap, const UINT16 *source, const UINT32 *pens, int x, int y,
                        int width, int height, int flipx, int flipy)
{
    const PenBytes p = pen_bytes(pens);
    const int words = width / 4;
    for (int i = 0; i < height; i++, source += words) {
        int line = flipy ? y + height - 1 - i : y + i;
        if (line < 16 || line > 239)
            continue;
        Pixel *dest = (Pixel *)bitmap->line[line];
        if (flipx)
            sprite_row<Pixel, true>(dest, source, p, pens, x, width);
        else
            sprite_row<Pixel, false>(dest, source, p, pens, x, width);
    }
}

static const tile_layer_fn tile_layers[2][2][2] = {
    TWIN16_TILE_LAYERS(tile_layer_draw, UINT8), TWIN16_TILE_LAYERS(tile_layer_draw, UINT16),
};

} // namespace twin16_avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
#undef TWIN16_TILE_LAYERS

// Whether the vector writers serve a bitmap of this pixel size index.
static bool twin16_vector_path(int size_index)
{
#if TWIN16_VECTOR
    return size_index < 2 && draw_path() == DRAW_PATH_AVX2;
#else
    (void)size_index;
    return false;
#endif
}

// ---------------------------------------------------------------------------
// Tile layers
// ---------------------------------------------------------------------------

void twin16_draw_tile_layer(Bitmap *bitmap, int opaque)
{
    if (!twin16_tile_ram || !Machine->pens)
        return;
    UINT16 control = tv.videoreg[TWIN16_VIDEO_CONTROL];
    bool layer_a = ((control >> 3) & 1) == (opaque ? 1 : 0);
    TileLayerJob job;
    job.bitmap = bitmap;
    job.tiles = twin16_tile_ram + (layer_a ? 0 : 4096);
    job.scroll_x = tv.videoreg[layer_a ? TWIN16_LAYER_A_SCROLL_X : TWIN16_LAYER_B_SCROLL_X];
    job.scroll_y = tv.videoreg[layer_a ? TWIN16_LAYER_A_SCROLL_Y : TWIN16_LAYER_B_SCROLL_Y];
    job.pens = Machine->pens + (layer_a ? LAYER_A_PENS : LAYER_B_PENS);

    if (twin16_single_board) {
        job.source = twin16_gfx_rom;
        job.source_bytes = twin16_gfx_rom_length;
        for (int i = 0; i < 4; i++)
            job.bank[i] = (tv.tile_bank >> (4 * i)) & 15;
    } else {
        job.source = (const UINT8 *)twin16_tile_gfx_ram;
        job.source_bytes = TILE_GFX_RAM_BYTES;
        for (int i = 0; i < 4; i++)
            job.bank[i] = (UINT32)i;
    }
    if (!job.source)
        return;

    bool flip_x = (control & 0x02) != 0;
    job.flip_y = (control & 0x01) != 0;
    if (flip_x)
        job.scroll_x = 192 - job.scroll_x;
    if (job.flip_y)
        job.scroll_y = 256 - job.scroll_y;
    job.reverse_rows = ((control >> 5) & 1) != (control & 1);
    const int size = pixel_size_index(bitmap);
#if TWIN16_VECTOR
    if (twin16_vector_path(size)) {
        twin16_avx2::tile_layers[size][flip_x][opaque ? 1 : 0](job);
        return;
    }
#endif
    tile_layers[size][flip_x][opaque ? 1 : 0](job);
}

// ---------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------

template <typename Pixel>
static void sprite_draw(Bitmap *bitmap, const UINT16 *source, const UINT32 *pens, int x, int y,
                        int width, int height, int flipx, int flipy)
{
    int words = width / 4;
    for (int i = 0; i < height; i++, source += words) {
        int line = flipy ? y + height - 1 - i : y + i;
        if (line < 16 || line > 239)
            continue;
        Pixel *dest = (Pixel *)bitmap->line[line];
        for (int j = 0; j < width; j++) {
            int col = flipx ? x + width - 1 - j : x + j;
            if (col < 0 || col > 319)
                continue;
            UINT32 pix = nibble(source[j >> 2], j & 3);
            if (pix)
                dest[col] = Pixel(pens[pix]);
        }
    }
}

void twin16_draw_sprite(Bitmap *bitmap, const UINT16 *source, const UINT32 *pens, int x, int y,
                        int width, int height, int flipx, int flipy)
{
    if (x + width < 0 || x > 319 || y + height <= 16 || y > 239)
        return;
    const int size = pixel_size_index(bitmap);
#if TWIN16_VECTOR
    if (twin16_vector_path(size)) {
        auto draw = size == 0 ? twin16_avx2::sprite_draw<UINT8> : twin16_avx2::sprite_draw<UINT16>;
        draw(bitmap, source, pens, x, y, width, height, flipx, flipy);
        return;
    }
#endif
    switch (size) {
    case 0: sprite_draw<UINT8>(bitmap, source, pens, x, y, width, height, flipx, flipy); break;
    case 1: sprite_draw<UINT16>(bitmap, source, pens, x, y, width, height, flipx, flipy); break;
    default: sprite_draw<UINT32>(bitmap, source, pens, x, y, width, height, flipx, flipy); break;
    }
}

// Codes the boards show from a neighbouring element.
static UINT16 remap_code(UINT16 code)
{
    switch (code) {
    case 0x21c8: return 0x21c0;
    case 0x516: return 0x510;
    case 0x51e: return 0x518;
    case 0x526: return 0x520;
    case 0x52e: return 0x528;
    case 0x536: return 0x530;
    default: return code;
    }
}

// The words of a sprite's pixels, or NULL when they would run past the end
// of their memory (such a sprite is not drawn).
static const UINT16 *sprite_source(UINT16 code, UINT32 bytes)
{
    const UINT8 *base;
    UINT32 length, offset;
    if (twin16_single_board) {
        base = twin16_gfx_rom;
        length = twin16_gfx_rom_length;
        offset = 0x100000 + code * 128u;
    } else if (((code >> 12) & 3) == 3) {
        base = (const UINT8 *)twin16_sprite_gfx_ram;
        length = SPRITE_GFX_RAM_BYTES;
        offset = (code & 0xfffu) * 128u;
    } else {
        static const UINT32 rom_base[4] = { 0, 0x80000, 0x100000, 0 };
        base = twin16_gfx_rom;
        length = twin16_gfx_rom_length;
        UINT32 start = rom_base[(code >> 12) & 3];
        if (((code >> 12) & 3) == 2 && (code & 0x4000))
            start = 0x180000;
        offset = start + (code & 0xfffu) * 128u;
    }
    if (!base || (UINT64)offset + bytes > length)
        return nullptr;
    return (const UINT16 *)(base + offset);
}

void twin16_draw_sprites(Bitmap *bitmap, int pass)
{
    if (!spriteram16 || !Machine->pens)
        return;
    UINT16 control = tv.videoreg[TWIN16_VIDEO_CONTROL];
    for (int n = 0; n < 512; n++) {
        const UINT16 *slot = spriteram16 + SLOT_WORDS + 4 * n;
        UINT16 attr = slot[3];
        if (!(attr & 0x8000))   // empty slots first: drawn in neither pass
            continue;
        UINT16 code = remap_code(slot[0]);
        if (code == 0xffff)
            continue;
        bool draw = pass == 1 || ((attr & 0xc000) == 0x8000 && (code & 0xff00) == 0x1800);
        if (!draw)
            continue;
        int x = slot[1] > 0xefff ? slot[1] - 0x10000 : slot[1];
        int y = slot[2] > 0xefff ? slot[2] - 0x10000 : slot[2];
        int width = 16 << ((attr >> 4) & 3);
        int height = 16 << ((attr >> 6) & 3);
        int flipx = (attr >> 8) & 1;
        int flipy = (attr >> 9) & 1;
        if (control & 0x01) {
            y = 256 - height - y;
            flipy ^= 1;
        }
        if (control & 0x02) {
            x = 320 - width - x;
            flipx ^= 1;
        }
        const UINT16 *source = sprite_source(code, (UINT32)(width / 2 * height));
        if (!source)
            continue;
        twin16_draw_sprite(bitmap, source, Machine->pens + SPRITE_PENS + 16 * (attr & 15), x, y,
                           width, height, flipx, flipy);
    }
}

// ---------------------------------------------------------------------------
// Text layer and the screen update
// ---------------------------------------------------------------------------

void twin16_draw_text_layer(Bitmap *bitmap)
{
    if (!twin16_text_ram || !Machine->gfx[0])
        return;
    UINT16 control = tv.videoreg[TWIN16_VIDEO_CONTROL];
    int flipx = (control >> 1) & 1;
    int flipy = control & 1;
    // A character with no pixel but pen 0 draws nothing: it is passed over
    // here as drawgfx would pass it over (most of the layer is blank).
    const GfxSet *gfx = Machine->gfx[0];
    const UINT32 *usage = gfx->pen_usage && gfx->colortable && gfx->total_elements &&
                                  gfx->total_color_codes
                              ? gfx->pen_usage
                              : nullptr;
    TextCells &t = tv.text;
    const UINT32 total = (UINT32)gfx->total_elements;
    if (!t.listed || t.usage != usage || t.total != total ||
        memcmp(t.ram, twin16_text_ram, sizeof t.ram) != 0) {
        memcpy(t.ram, twin16_text_ram, sizeof t.ram);
        t.usage = usage;
        t.total = total;
        t.listed = 1;
        // Without a branch per cell.
        t.count = 0;
        for (int i = 0; i < 64 * 31; i++) {
            UINT32 code = t.ram[i] & 0x1ffu;
            t.cell[t.count] = (UINT16)i;
            t.count += !usage || (usage[code < total ? code : code % total] & ~1u) != 0;
        }
    }
    for (int n = 0; n < t.count; n++) {
        int i = t.cell[n];
        UINT16 w = twin16_text_ram[i];
        int x = flipx ? 312 - 8 * (i & 63) : 8 * (i & 63);
        int y = flipy ? 248 - 8 * (i >> 6) : 8 * (i >> 6);
        drawgfx(bitmap, Machine->gfx[0], w & 0x1ff, (w >> 9) & 15, flipx, flipy, x, y,
                &Machine->visible_area, PEN_MODE_PEN, 0);
    }
}

// The game-shaped bitmap the layers and sprites go to under the machine
// orientation `o` (not 0), or NULL when the screen bitmap does not match it.
static Bitmap *unturned_for(const Bitmap *screen, int o)
{
    Bitmap *u = tv.unturned;
    if (!u || u->depth != screen->depth)
        return nullptr;
    const bool swap = (o & ORIENT_SWAP_XY) != 0;
    if ((swap ? screen->height : screen->width) != u->width ||
        (swap ? screen->width : screen->height) != u->height)
        return nullptr;
    return u;
}

// Copies the game-coordinate rectangle `area` of `src` into the screen
// bitmap under orientation `o`: the axis swap, then the mirrors against the
// screen's size, as every drawing entry point turns a position.
template <typename Pixel>
static void turn_area(Bitmap *screen, const Bitmap *src, const ClipRect &area, int o)
{
    const int w = screen->width, h = screen->height;
    const size_t count = size_t(area.max_x - area.min_x + 1);
    for (int y = area.min_y; y <= area.max_y; y++) {
        const Pixel *s = (const Pixel *)src->line[y];
        if (o & ORIENT_SWAP_XY) {
            // The row becomes a column, running down (up when mirrored in y).
            const int col = (o & ORIENT_MIRROR_X) ? w - 1 - y : y;
            for (int x = area.min_x; x <= area.max_x; x++)
                ((Pixel *)screen->line[(o & ORIENT_MIRROR_Y) ? h - 1 - x : x])[col] = s[x];
            continue;
        }
        Pixel *d = (Pixel *)screen->line[(o & ORIENT_MIRROR_Y) ? h - 1 - y : y];
        if (o & ORIENT_MIRROR_X)
            for (int x = area.min_x; x <= area.max_x; x++)
                d[w - 1 - x] = s[x];
        else
            memcpy(d + area.min_x, s + area.min_x, count * sizeof(Pixel));
    }
}

static void turn_into_screen(Bitmap *screen, const Bitmap *src, int o)
{
    ClipRect a = Machine->visible_area;
    a.min_x = a.min_x < 0 ? 0 : a.min_x;
    a.min_y = a.min_y < 0 ? 0 : a.min_y;
    a.max_x = a.max_x >= src->width ? src->width - 1 : a.max_x;
    a.max_y = a.max_y >= src->height ? src->height - 1 : a.max_y;
    if (a.min_x > a.max_x || a.min_y > a.max_y)
        return;
    switch (pixel_size_index(screen)) {
    case 0: turn_area<UINT8>(screen, src, a, o); break;
    case 1: turn_area<UINT16>(screen, src, a, o); break;
    default: turn_area<UINT32>(screen, src, a, o); break;
    }
}

void twin16_draw_screen(Bitmap *bitmap, const ClipRect *)
{
    if (twin16_sprite_build_allowed() && tv.sprite_list_due)
        twin16_build_sprite_list();
    tv.sprite_list_due = 1;
    // The text layer turns itself through drawgfx; the layers and sprites
    // are turned here, at no cost under orientation 0.
    const int o = Machine->orientation & GAMEFLAG_ORIENT_MASK;
    Bitmap *board = o ? unturned_for(bitmap, o) : nullptr;
    Bitmap *target = board ? board : bitmap;
    twin16_draw_tile_layer(target, 1);
    twin16_draw_sprites(target, 1);
    twin16_draw_tile_layer(target, 0);
    twin16_draw_sprites(target, 0);
    if (board)
        turn_into_screen(bitmap, board, o);
    twin16_draw_text_layer(bitmap);
}
