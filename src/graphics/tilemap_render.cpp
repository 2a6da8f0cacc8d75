// Tile renderers, block renderers, span copiers and rotate/zoom cores of the
// tile maps. Each family is one template instantiated from a table.
#include "graphics/tilemap_render.h"

#if defined(__SSE2__)
// Settles at build time whether the SIMD copiers exist; with 0, both span tables below hold the
// same scalar entries.
#define TILEMAP_SSE2 1
#include <emmintrin.h>
#else
#define TILEMAP_SSE2 0
#endif

#include <algorithm>
#include <cstring>

#include "driver.h"
#include "graphics/drawpath.h"
#include "graphics/gfx.h"
#include "zyla.h"

// Input of the block renderers: clip edges, destination, priority bitmap, copy value and span pair
// must be set before tilemap_draw_block16 or tilemap_draw_block32 runs, because they arrive here
// and not as arguments.
TilemapDrawState tilemap_draw_state;

// ---------------------------------------------------------------------------
// Tile renderers
// ---------------------------------------------------------------------------

TileRenderKind tile_render_kind_of(int type)
{
    // The order of the tests decides for combined types: MASK wins over PENBIT, and PENBIT over
    // SPLIT. PEN and COLOUR are compared as whole values, so a type of 9 (both bits) matches
    // neither and ends up opaque.
    if (type & TILEMAP_TYPE_MASK)
        return TILE_RENDER_MASK;
    if (type & TILEMAP_TYPE_PENBIT)
        return TILE_RENDER_PENBIT;
    if (type & TILEMAP_TYPE_SPLIT)
        return TILE_RENDER_SPLIT;
    if (type == TILEMAP_TYPE_PEN)
        return TILE_RENDER_TRANSPEN;
    if (type == TILEMAP_TYPE_COLOUR)
        return TILE_RENDER_TRANSCOLOR;
    return TILE_RENDER_OPAQUE;
}

namespace {

// The category byte of one pixel of pen p (n is the pixel's index in source
// order, for the mask data).
template <TileRenderKind K, int Form>
inline UINT8 tile_category(const TileMap *map, UINT32 flags, UINT32 pen, UINT32 stored,
                           UINT32 n, UINT8 cat)
{
    const TileInfo &ti = tile_info;
    switch (K) {
    case TILE_RENDER_MASK:
        // The mask is read as one unbroken bit stream over the tile, with no padding between rows.
        // Pixel 10 is bit 0x80 >> 2 = 0x20 of byte 1. An opaque tile does not touch mask_data.
        if ((flags & TILE_OPAQUE) || (ti.mask_data[n >> 3] & (0x80 >> (n & 7))))
            return cat | PIXEL_FRONT;
        return cat;
    case TILE_RENDER_PENBIT: {
        UINT32 m = (UINT32)map->transparent_pen;
        // Each pixel gets exactly one of the two layer bits: front when all bits of
        // transparent_pen are set in the pen, back otherwise.
        return (pen & m) == m ? cat | PIXEL_FRONT : cat | PIXEL_BACK;
    }
    case TILE_RENDER_SPLIT: {
        // Undoes TILE_SPLIT_GROUP: group 2 is stored as 0x40, and 0x40 >> 5 gives 2 again.
        UINT32 group = (flags >> 5) & 3;
        // The group masks have 32 bits, so pens above 31 share bits: pen 33 is governed by bit 1.
        // A set mask bit makes the pen transparent in that layer, so one pen can belong to both
        // layers, to one or to neither.
        UINT32 bit = 1u << (pen & ((flags & TILE_PACKED) ? 0x0F : 0x1F));
        UINT8 c = cat;
        if (!(map->fgmask[group] & bit))
            c |= PIXEL_FRONT;
        if (!(map->bgmask[group] & bit))
            c |= PIXEL_BACK;
        return c;
    }
    case TILE_RENDER_TRANSPEN:
        if ((flags & TILE_OPAQUE) || pen != (UINT32)map->transparent_pen)
            return cat | PIXEL_FRONT;
        return cat;
    case TILE_RENDER_TRANSCOLOR:
        // Compares the value after the pen table or base has been applied, not the raw pen as
        // TRANSPEN does, so transparent_pen must be given in the form that is stored.
        return stored != (UINT32)map->transparent_pen ? cat | PIXEL_FRONT : cat;
    default:
        return cat;
    }
}

// One tile: pens in source order, each written where the pixel-order table
// puts it; the result tells whether the tile is uniform.
template <TileRenderKind K, int Form>
UINT8 tile_render(TileMap *map, UINT32 x, UINT32 y, UINT32 flags)
{
    const TileInfo &ti = tile_info;
    const UINT32 w = map->cached_tile_width, h = map->cached_tile_height;
    // One entry per pen in source order; flip and transpose are already worked into the table
    // picked by the low three flag bits, so the loop below needs no case for them.
    const UINT32 *order = map->pixel_order[flags & 7];
    const bool packed = (flags & TILE_PACKED) != 0;
    const UINT8 cat = ti.category;
    UINT32 base = 0;
    // The index form stores positions in the remapped colour table instead of final pixels, so the
    // lookup and blend copiers can add an offset and fetch the colour while drawing. A tile
    // without a pen table keeps its raw pens, base 0.
    if (Form == TILE_FORM_INDEX && Machine->remapped_colortable && ti.pen_table)
        base = (UINT32)(ti.pen_table - Machine->remapped_colortable);
    UINT16 *pix = (UINT16 *)map->pixmap->line[y] + x;
    UINT8 *cats = (UINT8 *)map->category_bitmap->line[y] + x;
    const int pix_pitch = map->pixmap->rowpixels, cat_pitch = map->category_bitmap->rowbytes;
    const UINT8 *src = ti.pen_data;
    // Bytes from one source row to the next. A packed tile holds two pens a byte, so a width of 8
    // with no skip advances 4 bytes.
    const UINT32 stride = packed ? (w + ti.skip) / 2 : w + ti.skip;
    UINT8 or_all = 0, and_all = 0xFF;
    bool seen_front = false, seen_back = false;
    UINT32 n = 0;

    for (UINT32 row = 0; row < h; row++, src += stride) {
        for (UINT32 col = 0; col < w; col++, n++) {
            // Even columns take the low nibble and odd columns the high one: column 3 is the upper
            // half of byte 1.
            UINT32 pen = packed ? (src[col >> 1] >> ((col & 1) * 4)) & 0x0F : src[col];
            UINT32 stored = Form == TILE_FORM_INDEX ? base + pen : ti.pen_table[pen];
            UINT32 e = *order++;
            // An order entry is x + 32 y, so 67 means row 2, column 3. This is why a cached side
            // may not exceed 32. The two bitmaps have separate pitches, one in pixels and one in
            // bytes, hence two offsets.
            UINT32 off_pix = (e >> 5) * pix_pitch + (e & 31);
            UINT32 off_cat = (e >> 5) * cat_pitch + (e & 31);
            pix[off_pix] = (UINT16)stored;
            UINT8 c = tile_category<K, Form>(map, flags, pen, stored, n, cat);
            cats[off_cat] = c;
            or_all |= c;
            and_all &= c;
            if (c & PIXEL_FRONT)
                seen_front = true;
            else
                seen_back = true;
        }
    }
    // Keeps the bits that differ between pixels of the tile. The category is the same for all of
    // them and cancels out, which leaves PIXEL_FRONT or PIXEL_BACK where that layer is mixed. For
    // example, bytes 0x12 and 0x22 give 0x32 ^ 0x02 = 0x30. The block renderer reads a 0 bit as
    // "the same all over the tile".
    if (K == TILE_RENDER_PENBIT || K == TILE_RENDER_SPLIT)
        return or_all ^ and_all;
    // Opaque maps write the bare category without a layer bit, so no pixel can differ from
    // another.
    if (K == TILE_RENDER_OPAQUE)
        return 0;
    // Mixed tiles report PIXEL_FRONT; a tile fully solid or fully transparent reports 0 and can be
    // copied or skipped as a whole.
    return seen_front && seen_back ? PIXEL_FRONT : 0;
}

} // namespace

// Both forms of one kind, pen form first; the form is the second index of the table.
#define TILE_RENDER_ROW(k) {tile_render<k, TILE_FORM_PEN>, tile_render<k, TILE_FORM_INDEX>}
const tilemap_tile_renderer_fn tile_renderers[TILE_RENDER_KINDS][2] = {
    TILE_RENDER_ROW(TILE_RENDER_MASK),       TILE_RENDER_ROW(TILE_RENDER_PENBIT),
    TILE_RENDER_ROW(TILE_RENDER_SPLIT),      TILE_RENDER_ROW(TILE_RENDER_TRANSPEN),
    TILE_RENDER_ROW(TILE_RENDER_TRANSCOLOR), TILE_RENDER_ROW(TILE_RENDER_OPAQUE),
};
#undef TILE_RENDER_ROW

// ---------------------------------------------------------------------------
// Span copiers
// ---------------------------------------------------------------------------

namespace {

// Multiplying by a one in each byte repeats b eight times: 0x12 becomes 0x1212121212121212.
constexpr UINT64 splat(unsigned b) { return 0x0101010101010101ull * (b & 0xFF); }
// The low n bytes set: 3 gives 0xFFFFFF. Eight is handled apart because shifting a 64-bit value by
// 64 is undefined.
constexpr UINT64 tail(unsigned n) { return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1; }

} // namespace

#define SPLAT16(b) splat(b), splat(b + 1), splat(b + 2), splat(b + 3), splat(b + 4), splat(b + 5), \
    splat(b + 6), splat(b + 7), splat(b + 8), splat(b + 9), splat(b + 10), splat(b + 11),          \
    splat(b + 12), splat(b + 13), splat(b + 14), splat(b + 15)
// Entry b is b in all eight bytes, which gives span_simd the priority byte for eight pixels in one
// load.
const UINT64 byte_splat_table[256] = {
    SPLAT16(0),   SPLAT16(16),  SPLAT16(32),  SPLAT16(48),  SPLAT16(64),  SPLAT16(80),
    SPLAT16(96),  SPLAT16(112), SPLAT16(128), SPLAT16(144), SPLAT16(160), SPLAT16(176),
    SPLAT16(192), SPLAT16(208), SPLAT16(224), SPLAT16(240),
};
#undef SPLAT16
// Indexed by the number of live pixels. The low bytes are the first pixels of the step, so entry n
// enables the first n.
const UINT64 tail_mask_table[9] = {tail(0), tail(1), tail(2), tail(3), tail(4),
                                   tail(5), tail(6), tail(7), tail(8)};

namespace {

// What one copied pixel becomes, per copier kind.
enum PixelOp { OP_NONE, OP_COPY, OP_OFFSET, OP_LOOKUP15, OP_LOOKUP32, OP_BLEND15, OP_BLEND32 };

// Computes one destination pixel from the old one and the stored map pixel s. The lookup and blend
// forms take offset + s as an index into the remapped colour table, so they need a map rendered in
// index form; copy and offset use s itself.
template <typename T, PixelOp Op>
inline T span_pixel(T old, UINT16 s, UINT32 offset)
{
    const UINT32 *ct = Machine->remapped_colortable;
    switch (Op) {
    case OP_COPY:
        return (T)s;
    case OP_OFFSET:
        return (T)(offset + s);
    case OP_LOOKUP15:
        return (T)(ct[offset + s] & 0xFFFF);
    case OP_LOOKUP32:
        return (T)ct[offset + s];
    case OP_BLEND15: {
        const UINT8 *S = alpha_source_weights, *D = alpha_dest_weights;
        UINT32 n = ct[offset + s] & 0xFFFF, o = old;
        // Each 5-bit component is weighted by table and put back in place. The two halves are then
        // added as whole words, so for every component the source and destination weights together
        // must stay within 31, or the sum carries into the next component. Source 20 weighted to
        // 10 and destination 10 weighted to 5 give 15.
        UINT32 a = S[n & 31] | S[(n >> 5) & 31] << 5 | S[(n >> 10) & 31] << 10;
        UINT32 b = D[o & 31] | D[(o >> 5) & 31] << 5 | D[(o >> 10) & 31] << 10;
        return (T)(a + b);
    }
    case OP_BLEND32: {
        const UINT8 *S = alpha_source_weights, *D = alpha_dest_weights;
        UINT32 n = ct[offset + s], o = old;
        UINT32 a = S[n & 0xFF] | S[(n >> 8) & 0xFF] << 8 | S[(n >> 16) & 0xFF] << 16;
        UINT32 b = D[o & 0xFF] | D[(o >> 8) & 0xFF] << 8 | D[(o >> 16) & 0xFF] << 16;
        // As with 15 bits, each component sum has to fit its field, here 255. The mask drops a
        // carry out of the top component and leaves the high byte zero.
        return (T)((a + b) & 0xFFFFFF);
    }
    default:
        return old;
    }
}

// The scalar copiers. Pri: whether the priority byte is ORed.
template <typename T, PixelOp Op, bool Pri>
void span_plain(void *dest, const UINT16 *src, int count, UINT8 *pri, UINT32 value)
{
    T *d = (T *)dest;
    // The value packs two things: the colour offset in the high 16 bits and the priority byte in
    // the low 8. 0x01000002 is offset 0x100 with priority 2.
    const UINT32 offset = value >> 16;
    const UINT8 p = (UINT8)value;
    // With no pixels to write and no priority bits to set there is nothing to do. The OP_NONE form
    // does not touch d, so a null destination is fine here.
    if (Op == OP_NONE && value == 0)
        return;
    for (int i = 0; i < count; i++) {
        if (Op != OP_NONE)
            d[i] = span_pixel<T, Op>(d[i], src[i], offset);
        if (Pri)
            pri[i] |= p;
    }
}

// Like span_plain, but a pixel takes part just when its category byte matches under the mask. Mask
// 0x1F with match 0x12 selects front pixels of category 2: a byte of 0x32 passes, 0x02 does not.
// Skipped pixels keep both colour and priority.
template <typename T, PixelOp Op, bool Pri>
void span_masked(void *dest, const UINT16 *src, const UINT8 *cat, UINT32 mask, UINT32 match,
                 int count, UINT8 *pri, UINT32 value)
{
    T *d = (T *)dest;
    const UINT32 offset = value >> 16;
    const UINT8 p = (UINT8)value;
    if (Op == OP_NONE && value == 0)
        return;
    for (int i = 0; i < count; i++) {
        if ((cat[i] & mask) != match)
            continue;
        if (Op != OP_NONE)
            d[i] = span_pixel<T, Op>(d[i], src[i], offset);
        if (Pri)
            pri[i] |= p;
    }
}

#if TILEMAP_SSE2
// The SIMD copiers: eight 16-bit pixels a step; the tail of count mod 8
// pixels goes through the same step on a local copy with the tail mask, so
// nothing past the span is read or written.
template <bool Masked, bool Pri>
inline void simd_step(UINT16 *d, const UINT16 *s, const UINT8 *c, UINT8 *p, __m128i mask8,
                      __m128i match8, __m128i pri8, UINT64 lanes)
{
    __m128i src = _mm_loadu_si128((const __m128i *)s);
    __m128i dst = _mm_loadu_si128((const __m128i *)d);
    // One byte per pixel, 0xFF to write and 0 to keep; lanes has already cleared those beyond the
    // end of the span.
    UINT64 m = lanes;
    if (Masked) {
        UINT64 cb;
        memcpy(&cb, c, 8);
        __m128i cv = _mm_cvtsi64_si128((long long)cb);
        // The comparison gives 0xFF in each matching byte, which narrows the write mask directly.
        __m128i eq = _mm_cmpeq_epi8(_mm_and_si128(cv, mask8), match8);
        m &= (UINT64)_mm_cvtsi128_si64(eq);
    }
    // Widen the byte mask to the pixels' two bytes.
    __m128i mb = _mm_cvtsi64_si128((long long)m);
    // Pairing every mask byte with itself turns 0xFF into 0xFFFF, so one mask byte covers one
    // 16-bit pixel.
    __m128i mw = _mm_unpacklo_epi8(mb, mb);
    // Selects the source where the mask is set and the old destination elsewhere; the full store
    // then rewrites unselected pixels with their own value.
    dst = _mm_or_si128(_mm_and_si128(mw, src), _mm_andnot_si128(mw, dst));
    _mm_storeu_si128((__m128i *)d, dst);
    if (Pri) {
        UINT64 pb;
        memcpy(&pb, p, 8);
        // The same byte mask limits the priority OR, so colour and priority change for the same
        // pixels.
        pb |= m & (UINT64)_mm_cvtsi128_si64(pri8);
        memcpy(p, &pb, 8);
    }
}

// Handles plain 16-bit copies, so the offset half of value is not used. A count of 13 takes one
// full step of 8 and then a tail of 5 with the tail mask 0xFFFFFFFFFF. The count must not be
// negative; draw_block passes counts above 0.
template <bool Masked, bool Pri>
void span_simd(UINT16 *d, const UINT16 *s, const UINT8 *c, UINT32 mask, UINT32 match, int count,
               UINT8 *p, UINT32 value)
{
    const __m128i mask8 = _mm_set1_epi8((char)mask), match8 = _mm_set1_epi8((char)match);
    const __m128i pri8 = _mm_cvtsi64_si128((long long)byte_splat_table[value & 0xFF]);
    int i = 0;
    for (; i + 8 <= count; i += 8)
        simd_step<Masked, Pri>(d + i, s + i, c + i, p + i, mask8, match8, pri8, ~0ull);
    int n = count - i;
    if (n == 0)
        return;
    // Zero-filled so that the step, which loads all eight lanes, reads defined values beyond the n
    // copied ones.
    UINT16 td[8] = {}, ts[8] = {};
    UINT8 tc[8] = {}, tp[8] = {};
    memcpy(td, d + i, n * 2);
    memcpy(ts, s + i, n * 2);
    if (Masked)
        memcpy(tc, c + i, n);
    if (Pri)
        memcpy(tp, p + i, n);
    simd_step<Masked, Pri>(td, ts, tc, tp, mask8, match8, pri8, tail_mask_table[n]);
    memcpy(d + i, td, n * 2);
    if (Pri)
        memcpy(p + i, tp, n);
}

void span_copy16_pri_simd(void *dest, const UINT16 *src, int count, UINT8 *pri, UINT32 value)
{
    span_simd<false, true>((UINT16 *)dest, src, nullptr, 0, 0, count, pri, value);
}
void span_copy16_masked_pri_simd(void *dest, const UINT16 *src, const UINT8 *cat, UINT32 mask,
                                 UINT32 match, int count, UINT8 *pri, UINT32 value)
{
    span_simd<true, true>((UINT16 *)dest, src, cat, mask, match, count, pri, value);
}
void span_copy16_masked_simd(void *dest, const UINT16 *src, const UINT8 *cat, UINT32 mask,
                             UINT32 match, int count, UINT8 *pri, UINT32 value)
{
    span_simd<true, false>((UINT16 *)dest, src, cat, mask, match, count, pri, value);
}
#endif

} // namespace

#define SPAN_PAIR(T, op) {.plain = span_plain<T, op, true>, .masked = span_masked<T, op, true>}
#define SPAN_SCALAR_PAIRS                                                                  \
    SPAN_PAIR(UINT16, OP_NONE),                                                            \
        {.plain = span_plain<UINT16, OP_COPY, false>,                                      \
         .masked = span_masked<UINT16, OP_COPY, false>},                                   \
        SPAN_PAIR(UINT16, OP_OFFSET), SPAN_PAIR(UINT16, OP_COPY),                          \
        SPAN_PAIR(UINT16, OP_LOOKUP15), SPAN_PAIR(UINT32, OP_LOOKUP32),                    \
        SPAN_PAIR(UINT16, OP_BLEND15), SPAN_PAIR(UINT32, OP_BLEND32)
// The entries are picked by TilemapSpanKind, so their order must match that enum and the order of
// tilemap_span_pairs; otherwise the scalar and SIMD paths would draw differently.
const TilemapSpanPair tilemap_span_pairs_scalar[SPAN_KINDS] = {SPAN_SCALAR_PAIRS};
#if TILEMAP_SSE2
// SIMD replaces three 16-bit copiers: masked without priority, and plain and masked with priority.
// The remaining entries are the scalar ones.
const TilemapSpanPair tilemap_span_pairs[SPAN_KINDS] = {
    SPAN_PAIR(UINT16, OP_NONE),
    {.plain = span_plain<UINT16, OP_COPY, false>, .masked = span_copy16_masked_simd},
    SPAN_PAIR(UINT16, OP_OFFSET),
    {.plain = span_copy16_pri_simd, .masked = span_copy16_masked_pri_simd},
    SPAN_PAIR(UINT16, OP_LOOKUP15),
    SPAN_PAIR(UINT32, OP_LOOKUP32),
    SPAN_PAIR(UINT16, OP_BLEND15),
    SPAN_PAIR(UINT32, OP_BLEND32),
};
#else
const TilemapSpanPair tilemap_span_pairs[SPAN_KINDS] = {SPAN_SCALAR_PAIRS};
#endif
#undef SPAN_SCALAR_PAIRS
#undef SPAN_PAIR

// The scalar draw path gets the scalar table even in an SSE2 build. The reference points into a
// constant table and stays valid for the whole run.
const TilemapSpanPair &tilemap_span_pair(TilemapSpanKind kind)
{
    return draw_path() == DRAW_PATH_SCALAR ? tilemap_span_pairs_scalar[kind]
                                           : tilemap_span_pairs[kind];
}

// ---------------------------------------------------------------------------
// Block renderers
// ---------------------------------------------------------------------------

namespace {

// Draws one copy of the map with its top left corner at (x, y). Each tile row is split into runs
// of neighbouring tiles that need the same treatment, so a span copier is called per run and line
// instead of per tile. T just scales the destination address; the span pair in the draw state must
// work on the same pixel size.
template <typename T>
void draw_block(TileMap *map, int x, int y, UINT32 mask, UINT32 value)
{
    const TilemapDrawState &st = tilemap_draw_state;
    // The block against the clip, in block-relative coordinates.
    int x1 = st.clip_left - x, x2 = st.clip_right - x;
    // The right and bottom edges are exclusive. With x = -40 and a clip from 0 to 320 the range is
    // 40 to 360, and a map 256 wide cuts it to 40 to 256.
    int y1 = st.clip_top - y, y2 = st.clip_bottom - y;
    if (x1 < 0)
        x1 = 0;
    if (y1 < 0)
        y1 = 0;
    if (x2 > (int)map->cached_width)
        x2 = (int)map->cached_width;
    if (y2 > (int)map->cached_height)
        y2 = (int)map->cached_height;
    if (x1 >= x2 || y1 >= y2)
        return;

    const int tw = (int)map->cached_tile_width, th = (int)map->cached_tile_height;
    // The first column rounds down and the end rounds up, so partly visible tiles count: with
    // tiles of 8, a range of 43 to 100 covers columns 5 to 12, and col_end is 13.
    const int col_first = x1 / tw, col_end = (x2 + tw - 1) / tw;
    const UINT32 copy_value = st.copy_value;

    for (int band = y1; band < y2;) {
        int band_end = (band / th + 1) * th;
        if (band_end > y2)
            band_end = y2;
        const UINT32 tile_row = (UINT32)(band / th);
        const UINT8 *cat_first = (const UINT8 *)map->category_bitmap->line[band];
        int run_mode = 0, run_start = x1;
        // Runs one step past the last tile; that extra step has mode 0 and serves to flush the
        // last run.
        for (int col = col_first; col <= col_end; col++) {
            int mode = 0;
            if (col < col_end) {
                UINT32 index = tile_row * map->cached_cols + (UINT32)col;
                // Tiles are rendered on first sight, so dirty tiles outside the clip cost nothing.
                // This has to come before the flags and category bytes are read, as both are
                // results of rendering.
                if (map->tile_flags[index] == TILE_NEEDS_RENDER)
                    tilemap_render_tile(map, index);
                // Mode 2 tests every pixel because the tile is mixed in a bit the mask looks at.
                // Otherwise the tile's first byte speaks for all of it: mode 1 copies it whole,
                // mode 0 skips it. A tile mixed just in PIXEL_BACK is still uniform for a mask of
                // 0x1F.
                if (map->tile_flags[index] & mask)
                    mode = 2;
                else
                    mode = (cat_first[col * tw] & mask) == value ? 1 : 0;
            }
            if (mode == run_mode && col < col_end)
                continue;
            // The tile edge is clamped to the visible range: with a range of 43 to 100, column 5
            // starts at 40 and is raised to 43, while the end at 104 is lowered to 100.
            int run_end = col * tw;
            if (run_end > x2)
                run_end = x2;
            if (run_end < x1)
                run_end = x1;
            if (run_mode != 0 && run_end > run_start) {
                const int count = run_end - run_start;
                for (int row = band; row < band_end; row++) {
                    const int dy = y + row, dx = x + run_start;
                    // A null destination marks priority alone and needs the OP_NONE span pair. The
                    // priority bitmap is used in either case and must cover the clip.
                    void *d = st.dest ? (void *)((T *)st.dest->line[dy] + dx) : nullptr;
                    const UINT16 *s = (const UINT16 *)map->pixmap->line[row] + run_start;
                    UINT8 *p = (UINT8 *)st.pri->line[dy] + dx;
                    if (run_mode == 1)
                        st.span.plain(d, s, count, p, copy_value);
                    else
                        st.span.masked(d, s,
                                       (const UINT8 *)map->category_bitmap->line[row] + run_start,
                                       mask, value, count, p, copy_value);
                }
            }
            run_mode = mode;
            run_start = run_end;
        }
        band = band_end;
    }
    simd_leave();
}

} // namespace

// For destinations with 16-bit pixels.
void tilemap_draw_block16(TileMap *map, int x, int y, UINT32 mask, UINT32 value)
{
    draw_block<UINT16>(map, x, y, mask, value);
}

// For destinations with 32-bit pixels; the map's own pixmap stays 16 bits wide.
void tilemap_draw_block32(TileMap *map, int x, int y, UINT32 mask, UINT32 value)
{
    draw_block<UINT32>(map, x, y, mask, value);
}

// ---------------------------------------------------------------------------
// Rotate/zoom
// ---------------------------------------------------------------------------

namespace {

// A 16.16 pixmap position as an affine function of the destination bitmap
// position: u = u0 + bx * ux + by * uy (modulo 2^32), likewise v.
struct RozMap {
    // Unsigned, so that negative steps wrap in a defined way: -1.0 is 0xFFFF0000, and adding it
    // moves one pixel back.
    UINT32 u0, ux, uy, v0, vx, vy;
};

// The pixmap position of game pixel (gx, gy): the roz steps in game
// orientation, then the machine orientation onto the cached pixmap.
inline void roz_game_to_pixmap(const TileMap *map, int orient, UINT32 startx, UINT32 starty,
                               int incxx, int incxy, int incyx, int incyy, int gx, int gy,
                               UINT32 *u, UINT32 *v)
{
    // A step in game x moves u by incxx and v by incxy; a step in game y moves them by incyx and
    // incyy. From 16.0 with incxx 0x8000, game x 4 reads u = 18.0.
    UINT32 gu = startx + (UINT32)gx * (UINT32)incxx + (UINT32)gy * (UINT32)incyx;
    UINT32 gv = starty + (UINT32)gx * (UINT32)incxy + (UINT32)gy * (UINT32)incyy;
    if (orient & ORIENT_SWAP_XY) {
        UINT32 t = gu;
        gu = gv;
        gv = t;
    }
    // The extra 1 keeps the mirrored position inside the map: for width 256, u = 0 becomes
    // 0x00FFFFFF, column 255, where the plain difference would give column 256.
    if (orient & ORIENT_MIRROR_X)
        gu = (map->cached_width << 16) - 1 - gu;
    if (orient & ORIENT_MIRROR_Y)
        gv = (map->cached_height << 16) - 1 - gv;
    *u = gu;
    *v = gv;
}

// Bitmap position to game position on a w x h destination.
inline void roz_bitmap_to_game(int orient, int w, int h, int bx, int by, int *gx, int *gy)
{
    // Mirrors are undone before the swap, the reverse of the order used from game to bitmap.
    if (orient & ORIENT_MIRROR_X)
        bx = w - 1 - bx;
    if (orient & ORIENT_MIRROR_Y)
        by = h - 1 - by;
    if (orient & ORIENT_SWAP_XY) {
        *gx = by;
        *gy = bx;
    } else {
        *gx = bx;
        *gy = by;
    }
}

// Walks the clipped destination and steps a 16.16 position through the pixmap. It renders no tiles
// itself, so the map must be up to date before the call. With dest null it still marks priority,
// and the priority bitmap then gives the size.
template <typename T>
void roz_core(Bitmap *dest, TileMap *map, UINT32 startx, UINT32 starty, int incxx, int incxy,
              int incyx, int incyy, int wraparound, const ClipRect *clip, UINT32 mask,
              UINT32 value, UINT32 priority)
{
    const int orient = Machine->orientation;
    Bitmap *pri = priority_bitmap;
    const int w = dest ? dest->width : pri->width, h = dest ? dest->height : pri->height;

    // The scan in bitmap coordinates (inclusive), within the destination and
    // the priority bitmap.
    int sx0 = 0, sx1 = w - 1, sy0 = 0, sy1 = h - 1;
    if (clip) {
        int ax = clip->min_x, bx = clip->max_x, ay = clip->min_y, by = clip->max_y;
        // The clip arrives in game coordinates; axes are swapped first, then mirrored. Mirroring
        // also exchanges minimum and maximum: on a width of 320, 10 to 99 becomes 220 to 309.
        if (orient & ORIENT_SWAP_XY) {
            std::swap(ax, ay);
            std::swap(bx, by);
        }
        if (orient & ORIENT_MIRROR_X) {
            int t = ax;
            ax = w - 1 - bx;
            bx = w - 1 - t;
        }
        if (orient & ORIENT_MIRROR_Y) {
            int t = ay;
            ay = h - 1 - by;
            by = h - 1 - t;
        }
        sx0 = std::max(sx0, ax);
        sx1 = std::min(sx1, bx);
        sy0 = std::max(sy0, ay);
        sy1 = std::min(sy1, by);
    }
    sx1 = std::min(sx1, pri->width - 1);
    sy1 = std::min(sy1, pri->height - 1);
    if (sx0 > sx1 || sy0 > sy1)
        return;

    // The affine map from three points.
    RozMap m;
    int gx, gy;
    UINT32 u, v;
    // Origin, one step right and one step down are enough, since swaps and mirrors keep the
    // mapping affine. The differences are the steps per bitmap pixel with the orientation already
    // included, so the inner loop has no orientation tests.
    roz_bitmap_to_game(orient, w, h, 0, 0, &gx, &gy);
    roz_game_to_pixmap(map, orient, startx, starty, incxx, incxy, incyx, incyy, gx, gy, &m.u0,
                       &m.v0);
    roz_bitmap_to_game(orient, w, h, 1, 0, &gx, &gy);
    roz_game_to_pixmap(map, orient, startx, starty, incxx, incxy, incyx, incyy, gx, gy, &u, &v);
    m.ux = u - m.u0;
    m.vx = v - m.v0;
    roz_bitmap_to_game(orient, w, h, 0, 1, &gx, &gy);
    roz_game_to_pixmap(map, orient, startx, starty, incxx, incxy, incyx, incyy, gx, gy, &u, &v);
    m.uy = u - m.u0;
    m.vy = v - m.v0;

    const UINT32 pw = map->cached_width, ph = map->cached_height;
    // Wrapping by mask needs a cached width and height that are powers of two: for 256, column 300
    // & 255 is 44.
    const UINT32 wmask = pw - 1, hmask = ph - 1;
    const UINT8 p = (UINT8)priority;
    for (int by = sy0; by <= sy1; by++) {
        // Each line starts from its own computed position, so skipping a line does not disturb the
        // next.
        UINT32 cu = m.u0 + (UINT32)sx0 * m.ux + (UINT32)by * m.uy;
        UINT32 cv = m.v0 + (UINT32)sx0 * m.vx + (UINT32)by * m.vy;
        T *d = dest ? (T *)dest->line[by] : nullptr;
        UINT8 *pr = (UINT8 *)pri->line[by];
        // Without rotation a line reads one pixmap row: skip it when outside.
        if (!wraparound && m.vx == 0 && (cv >> 16) >= ph)
            continue;
        for (int bx = sx0; bx <= sx1; bx++, cu += m.ux, cv += m.vx) {
            // Positions left of or above the map wrap to large numbers, for example -1.0 to column
            // 0xFFFF, so without wraparound the single upper bound check rejects them too.
            UINT32 col = cu >> 16, row = cv >> 16;
            if (wraparound) {
                col &= wmask;
                row &= hmask;
            } else if (col >= pw || row >= ph) {
                continue;
            }
            UINT8 c = ((const UINT8 *)map->category_bitmap->line[row])[col];
            if ((c & mask) != value)
                continue;
            // The stored map pixel is written as it is; the span copiers, with their offset,
            // lookup and blending, take no part here.
            if (d)
                d[bx] = (T)((const UINT16 *)map->pixmap->line[row])[col];
            // Priority is marked just for pixels that passed the category test, whether or not a
            // destination is given.
            pr[bx] |= p;
        }
    }
}

} // namespace

void tilemap_roz_core16(Bitmap *dest, TileMap *map, UINT32 startx, UINT32 starty, int incxx,
                        int incxy, int incyx, int incyy, int wraparound, const ClipRect *clip,
                        UINT32 mask, UINT32 value, UINT32 priority)
{
    roz_core<UINT16>(dest, map, startx, starty, incxx, incxy, incyx, incyy, wraparound, clip, mask,
                     value, priority);
}

void tilemap_roz_core32(Bitmap *dest, TileMap *map, UINT32 startx, UINT32 starty, int incxx,
                        int incxy, int incyx, int incyy, int wraparound, const ClipRect *clip,
                        UINT32 mask, UINT32 value, UINT32 priority)
{
    roz_core<UINT32>(dest, map, startx, starty, incxx, incxy, incyx, incyy, wraparound, clip, mask,
                     value, priority);
}
