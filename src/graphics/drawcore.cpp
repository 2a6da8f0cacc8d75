// The drawing cores for 8-, 16- and 32-bit bitmaps: one template family of
// block movers over pixel width, pen rule, looked-up or raw colour, packing,
// priority and axis order (flips at run time), the drawgfx bodies that clip
// and dispatch to it, the copybitmap and copyrozbitmap bodies and the
// scanline writers. Every named routine is an instantiation from one table.
// The movers are instantiated once per drawing path (graphics/drawpath.h)
// from graphics/drawcore_lines.inc: the SSE2 and AVX2 paths draw 16-bit rows
// of one pen per byte sixteen or eight pixels at a time and leave every
// other shape, and any group of pixels their vector form does not cover, to
// the same pixel rule as the portable path.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__SSE2__)
#define DC_VECTOR 1
#include <immintrin.h>
#else
#define DC_VECTOR 0
#endif

#include "driver.h"
#include "base/message.h"
#include "graphics/drawcore.h"
#include "graphics/drawcore_blocks.h"
#include "graphics/drawpath.h"
#include "graphics/palette.h"
#include "osd.h"
#include "zyla.h"

namespace {

// Pen rules of the family, in the order of the header's rule table.
enum : int { R_OPAQUE, R_PEN, R_MASK, R_COLOR, R_PENTABLE, R_OR, R_ALPHAONE, R_ALPHA };

// One mover call: the argument list of every member, gathered.
struct MoverArgs {
    const UINT8 *src;
    int src_width, src_height, src_modulo, left_skip, top_skip, flipx, flipy;
    void *dst;
    int dst_width, dst_height, dst_modulo;
    const UINT32 *pens;
    UINT32 colour_base;
    UINT8 *pri;
    UINT32 pri_mask;
    const UINT16 *pen_colours;
    INT32 trans;
    INT32 alpha_pen;
    int pen_count;  // lookup colours: the entries known to exist (0: unknown)
};

// The mover table's row: 16 general movers, then 4 for whole 8x8 elements.
constexpr size_t MOVER_WHOLE8 = 16, MOVER_ROW = 20;

// What the pixel rule reads, settled once per call.
struct RuleState {
    const UINT32 *pens;
    UINT32 base;
    UINT32 pri_mask;
    UINT32 trans;
    UINT32 alpha_pen;
    const UINT16 *pen_colours;
    const UINT8 *src_weights, *dst_weights;
    const UINT16 *shadow;
    UINT8 mark;         // ORed into every visited priority byte
    UINT8 shadow_mark;  // the same for pen-table shadow pixels
};

// The shadow of a value: the table's entry, or the value itself when there
// is no table (direct colour) or the value lies beyond its 65536 entries.
template <class Px>
inline Px shadow_of(const UINT16 *table, UINT32 v)
{
    return (table && v < 65536) ? (Px)table[v] : (Px)v;
}

// Channel blend: 5-bit channels at 15/16 bits, 8-bit channels at 32 bits,
// both weighted parts added with no limiting per channel.
template <class Px>
inline UINT32 blend(const RuleState &c, UINT32 s, UINT32 d)
{
    const UINT8 *S = c.src_weights, *D = c.dst_weights;
    if constexpr (sizeof(Px) == 4) {
        return ((UINT32)S[s & 255] | (UINT32)S[(s >> 8) & 255] << 8 |
                (UINT32)S[(s >> 16) & 255] << 16) +
               ((UINT32)D[d & 255] | (UINT32)D[(d >> 8) & 255] << 8 |
                (UINT32)D[(d >> 16) & 255] << 16);
    } else {
        return ((UINT32)S[s & 31] | (UINT32)S[(s >> 5) & 31] << 5 |
                (UINT32)S[(s >> 10) & 31] << 10) +
               ((UINT32)D[d & 31] | (UINT32)D[(d >> 5) & 31] << 5 |
                (UINT32)D[(d >> 10) & 31] << 10);
    }
}

constexpr bool rule_has_pen(int r)
{
    return r == R_PEN || r == R_PENTABLE || r == R_OR || r == R_ALPHAONE || r == R_ALPHA;
}

// The rules whose one-pen-per-byte lines test four pens per aligned word.
constexpr bool rule_groups(int r)
{
    return r == R_PEN || r == R_OR || r == R_ALPHAONE || r == R_ALPHA;
}

// One pixel: pen p over destination pixel d with priority byte q.
template <class Px, int R, bool RAW, bool PRI>
inline void put_pixel(const RuleState &c, UINT32 p, Px *d, UINT8 *q)
{
    if constexpr (rule_has_pen(R)) {
        if (p == c.trans)
            return;
    }
    if constexpr (R == R_MASK) {
        if ((c.trans >> (p & 31)) & 1)
            return;
    }
    if constexpr (R == R_COLOR) {
        if ((UINT32)c.pen_colours[p] == c.trans)
            return;
    }
    if constexpr (R == R_PENTABLE) {
        UINT8 code = pen_drawmode_table[p];
        if (code == PEN_DRAW_SHADOW) {
            if constexpr (!PRI) {
                *d = shadow_of<Px>(c.shadow, *d);
            } else {
                UINT8 b = *q;
                if (!((c.pri_mask >> (b & 31)) & 1)) {
                    Px s = shadow_of<Px>(c.shadow, *d);
                    if (b & 0x80)
                        s = shadow_of<Px>(c.shadow, s);
                    *d = s;
                }
                *q = (UINT8)((b & 0x7f) | c.shadow_mark);
            }
            return;
        }
        if (code != PEN_DRAW_SOURCE)
            return;
    }
    UINT32 v = RAW ? c.base + p : c.pens[p];
    auto full = [&](UINT32 old) -> UINT32 {
        if constexpr (R == R_OR)
            return old | v;
        else if constexpr (R == R_ALPHAONE)
            return p == c.alpha_pen ? blend<Px>(c, v, old) : v;
        else if constexpr (R == R_ALPHA)
            return blend<Px>(c, v, old);
        else
            return v;
    };
    if constexpr (!PRI) {
        *d = (Px)full(*d);
    } else {
        UINT8 b = *q;
        if (!((c.pri_mask >> (b & 31)) & 1)) {
            UINT32 x = full(*d);
            *d = (b & 0x80) ? shadow_of<Px>(c.shadow, x) : (Px)x;
        }
        *q = (UINT8)((b & 0x7f) | c.mark);
    }
}

// What the sixteen-pixel steps read, built once per element.
#if DC_VECTOR
struct VecTables {
    __m128i pen_lo, pen_hi;  // low and high bytes of pens 0-15
    __m128i pm0, pm1;        // priority mask bits 0-15, 16-31 as 0 / 0xff bytes
    __m128i tm0, tm1;        // transparency mask bits, the same
    __m128i sw_lo, sw_hi, dw_lo, dw_hi;  // weights of channel values 0-15, 16-31
    __m128i sv_lo, sv_hi;    // pens 0-15 through the source weights, low and high bytes
    __m256i pen32_lo, pen32_hi;  // pens 0-7 and 8-15 whole, for 32-bit rows
    __m256i sv32_lo, sv32_hi;    // the same through the source weights
    __m256i dw32;            // 32-bit rows: the destination weights' row as 16-bit lanes
    bool dw32_row;           // whether the destination weights are a row (dw32 valid)
    UINT32 pen_limit;        // pens below it are in pen_lo, pen_hi (pen32_lo, pen32_hi)
};
#else
struct VecTables {};
#endif

// The portable path: no vector steps.
namespace dc_scalar {
struct V {
    static constexpr bool handles(int, bool) { return false; }
    static constexpr bool handles32(int, bool) { return false; }
    template <int R, bool RAW, bool PRI>
    static void prepare(VecTables &, const RuleState &, int) {}
    template <int R, bool RAW, bool PRI>
    static void prepare32(VecTables &, const RuleState &, int) {}
};
#define DC_LINES_VECTOR 0
#include "graphics/drawcore_lines.inc"
#undef DC_LINES_VECTOR
}  // namespace dc_scalar

#if DC_VECTOR
// SSE2: without byte shuffles a colour lookup costs as much as the pixel
// rule itself, so only the raw-colour rows go sixteen at a time.
namespace dc_sse2 {
struct V {
    static constexpr bool handles(int r, bool raw)
    {
        return raw && (r == R_OPAQUE || r == R_PEN || r == R_OR);
    }
    static constexpr bool handles32(int, bool) { return false; }
    template <int R, bool RAW, bool PRI>
    __attribute__((always_inline)) static void prepare(VecTables &t, const RuleState &, int pen_count)
    {
        t.pen_limit = (UINT32)std::min(pen_count, 16);
    }
    template <int R, bool RAW, bool PRI>
    static void prepare32(VecTables &, const RuleState &, int) {}
    static __m128i reverse(__m128i p)
    {
        p = _mm_shuffle_epi32(p, 0x1b);
        p = _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xb1), 0xb1);
        return _mm_or_si128(_mm_slli_epi16(p, 8), _mm_srli_epi16(p, 8));
    }
    // Bytes 0-7 reversed into bytes 0-7, the rest zero.
    static __m128i reverse8(__m128i p) { return _mm_srli_si128(reverse(p), 8); }
    static bool fits64(const VecTables &, const UINT8 *) { return false; }
    // This path draws no 32-bit rows: named for the shared row code only.
    static __m256i weigh_row32(__m256i v, __m256i mul);
    // Whether every drawn pen (draw: 0xff bytes) lies below the table's limit.
    static bool fits(const VecTables &t, __m128i p, __m128i draw)
    {
        const __m128i last = _mm_set1_epi8((char)(t.pen_limit - 1));
        __m128i over = _mm_subs_epu8(p, last);
        return _mm_movemask_epi8(
                   _mm_andnot_si128(_mm_cmpeq_epi8(over, _mm_setzero_si128()), draw)) == 0;
    }
    // Sixteen pixels v0, v1 stored where draw has 0xff bytes (all: everywhere).
    static void put16(UINT16 *d, __m128i draw, bool all, __m128i v0, __m128i v1)
    {
        __m128i *D = (__m128i *)d;
        if (all) {
            _mm_storeu_si128(D, v0);
            _mm_storeu_si128(D + 1, v1);
            return;
        }
        __m128i m0 = _mm_unpacklo_epi8(draw, draw), m1 = _mm_unpackhi_epi8(draw, draw);
        _mm_storeu_si128(D, _mm_or_si128(_mm_and_si128(m0, v0),
                                         _mm_andnot_si128(m0, _mm_loadu_si128(D))));
        _mm_storeu_si128(D + 1, _mm_or_si128(_mm_and_si128(m1, v1),
                                             _mm_andnot_si128(m1, _mm_loadu_si128(D + 1))));
    }
    // The lookups complete the interface the shared row code names; this
    // path draws no lookup or blend rows, so they stay plain.
    static void pens16(const VecTables &, const RuleState &c, __m128i p, __m128i &v0,
                       __m128i &v1)
    {
        alignas(16) UINT8 k[16];
        _mm_store_si128((__m128i *)k, p);
        const UINT32 *P = c.pens;
        v0 = _mm_setr_epi16((short)P[k[0]], (short)P[k[1]], (short)P[k[2]], (short)P[k[3]],
                            (short)P[k[4]], (short)P[k[5]], (short)P[k[6]], (short)P[k[7]]);
        v1 = _mm_setr_epi16((short)P[k[8]], (short)P[k[9]], (short)P[k[10]], (short)P[k[11]],
                            (short)P[k[12]], (short)P[k[13]], (short)P[k[14]], (short)P[k[15]]);
    }
    // Entries p (0-15 per byte) of a table of sixteen 16-bit values held as
    // low and high bytes.
    static void lookup16(__m128i lo, __m128i hi, __m128i p, __m128i &v0, __m128i &v1)
    {
        alignas(16) UINT8 k[16], l[16], h[16];
        alignas(16) UINT16 v[16];
        _mm_store_si128((__m128i *)k, p);
        _mm_store_si128((__m128i *)l, lo);
        _mm_store_si128((__m128i *)h, hi);
        for (int j = 0; j < 16; j++)
            v[j] = (UINT16)(l[k[j] & 15] | h[k[j] & 15] << 8);
        v0 = _mm_load_si128((const __m128i *)v);
        v1 = _mm_load_si128((const __m128i *)(v + 8));
    }
    // Bit idx (0-31 per byte) of mask as 0 / 0xff bytes: here only for a
    // mask of no bits or all bits, or when all sixteen indexes agree.
    static bool bits32(__m128i, __m128i, __m128i idx, UINT32 mask, __m128i &out)
    {
        if (mask == 0 || mask == 0xffffffffu) {
            out = mask ? _mm_set1_epi8(-1) : _mm_setzero_si128();
            return true;
        }
        int first = _mm_cvtsi128_si32(idx) & 31;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(idx, _mm_set1_epi8((char)first))) != 0xffff)
            return false;
        out = ((mask >> first) & 1) ? _mm_set1_epi8(-1) : _mm_setzero_si128();
        return true;
    }
    static __m128i weights(__m128i, __m128i, const UINT8 *table, __m128i idx)
    {
        alignas(16) UINT8 k[16];
        _mm_store_si128((__m128i *)k, idx);
        for (UINT8 &b : k)
            b = table[b];
        return _mm_load_si128((const __m128i *)k);
    }
};
#define DC_LINES_VECTOR 1
#include "graphics/drawcore_lines.inc"
#undef DC_LINES_VECTOR
}  // namespace dc_sse2

// AVX2 (with SSSE3 byte shuffles as sixteen-entry tables): every rule but
// the colour and pen-table ones.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace dc_avx2 {
// Bits 0-15 of v as sixteen 0 / 0xff bytes.
inline __m128i bit_bytes(UINT32 v)
{
    __m128i x = _mm_shuffle_epi8(_mm_set1_epi16((short)v),
                                 _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    const __m128i sel = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    return _mm_cmpeq_epi8(_mm_and_si128(x, sel), sel);
}
// Entry idx (0-31 per byte) of a 32-entry byte table held as two halves.
inline __m128i table32(__m128i lo, __m128i hi, __m128i idx)
{
    return _mm_blendv_epi8(_mm_shuffle_epi8(lo, idx), _mm_shuffle_epi8(hi, idx),
                           _mm_cmpgt_epi8(idx, _mm_set1_epi8(15)));
}
// The row i of alpha_table a weight table is, while it holds that row's
// weights (v * i) >> 8 (nothing else writes the rows, but a table may point
// elsewhere or be written): i, else -1. The weights then go by multiplying.
int weight_row(const UINT8 *w)
{
    uintptr_t at = (uintptr_t)w, first = (uintptr_t)alpha_table[0];
    if (at < first || at - first > 256 * 256 || (at - first) % 256)
        return -1;
    const int i = (int)((at - first) / 256);
    const __m256i mul = _mm256_set1_epi16((short)i), step = _mm256_set1_epi16(32);
    // Entries 0-7, 16-23 and 8-15, 24-31 of each 32, so that the in-lane
    // packing puts them in order.
    __m256i lo = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
    __m256i hi = _mm256_add_epi16(lo, _mm256_set1_epi16(8));
    __m256i same = _mm256_set1_epi8(-1);
    for (int k = 0; k < 256; k += 32) {
        __m256i want = _mm256_packus_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(lo, mul), 8),
                                           _mm256_srli_epi16(_mm256_mullo_epi16(hi, mul), 8));
        same = _mm256_and_si256(
            same, _mm256_cmpeq_epi8(want, _mm256_loadu_si256((const __m256i *)(w + k))));
        lo = _mm256_add_epi16(lo, step);
        hi = _mm256_add_epi16(hi, step);
    }
    return _mm256_movemask_epi8(same) == -1 ? i : -1;
}
// Channels 0-2 of eight 32-bit values through the weights of a row whose
// multiplier stands in every 16-bit lane of mul; the top byte cleared.
inline __m256i weigh_row32(__m256i v, __m256i mul)
{
    __m256i rb = _mm256_and_si256(v, _mm256_set1_epi32(0x00ff00ff));
    __m256i g = _mm256_and_si256(_mm256_srli_epi32(v, 8), _mm256_set1_epi32(0xff));
    rb = _mm256_srli_epi16(_mm256_mullo_epi16(rb, mul), 8);
    g = _mm256_srli_epi16(_mm256_mullo_epi16(g, mul), 8);
    return _mm256_or_si256(rb, _mm256_slli_epi32(g, 8));
}
struct V {
    static constexpr bool handles(int r, bool)
    {
        return r == R_OPAQUE || r == R_PEN || r == R_MASK || r == R_OR || r == R_ALPHAONE ||
               r == R_ALPHA;
    }
    // 32-bit rows: every rule but the colour and pen-table ones; the blends
    // only with looked-up colours (the only ones their pen modes take).
    static constexpr bool handles32(int r, bool raw)
    {
        return r == R_OPAQUE || r == R_PEN || r == R_MASK || r == R_OR ||
               (!raw && (r == R_ALPHA || r == R_ALPHAONE));
    }
    template <int R, bool RAW, bool PRI>
    __attribute__((always_inline)) static void prepare32(VecTables &t, const RuleState &c, int pen_count)
    {
        if constexpr (!RAW) {
            t.pen_limit = (UINT32)std::min(pen_count, 16);
            if (t.pen_limit == 16) {
                t.pen32_lo = _mm256_loadu_si256((const __m256i *)c.pens);
                t.pen32_hi = _mm256_loadu_si256((const __m256i *)(c.pens + 8));
            } else {
                alignas(32) UINT32 pens[16] = {};
                std::copy(c.pens, c.pens + t.pen_limit, pens);
                t.pen32_lo = _mm256_load_si256((const __m256i *)pens);
                t.pen32_hi = _mm256_load_si256((const __m256i *)(pens + 8));
            }
            if constexpr (R == R_ALPHA || R == R_ALPHAONE) {
                // The source part of a blend depends on the pen alone.
                int row = weight_row(c.src_weights);
                if (row >= 0) {
                    const __m256i mul = _mm256_set1_epi16((short)row);
                    t.sv32_lo = weigh_row32(t.pen32_lo, mul);
                    t.sv32_hi = weigh_row32(t.pen32_hi, mul);
                } else {
                    alignas(32) UINT32 sv[16] = {};
                    const UINT8 *S = c.src_weights;
                    for (UINT32 k = 0; k < t.pen_limit; k++) {
                        UINT32 v = c.pens[k];
                        sv[k] = S[v & 255] | (UINT32)S[(v >> 8) & 255] << 8 |
                                (UINT32)S[(v >> 16) & 255] << 16;
                    }
                    t.sv32_lo = _mm256_load_si256((const __m256i *)sv);
                    t.sv32_hi = _mm256_load_si256((const __m256i *)(sv + 8));
                }
                row = weight_row(c.dst_weights);
                t.dw32_row = row >= 0;
                t.dw32 = _mm256_set1_epi16((short)row);
            }
        }
        if constexpr (PRI) {
            t.pm0 = bit_bytes(c.pri_mask);
            t.pm1 = bit_bytes(c.pri_mask >> 16);
        }
        if constexpr (R == R_MASK) {
            t.tm0 = bit_bytes(c.trans);
            t.tm1 = bit_bytes(c.trans >> 16);
        }
    }
    template <int R, bool RAW, bool PRI>
    __attribute__((always_inline)) static void prepare(VecTables &t, const RuleState &c, int pen_count)
    {
        if constexpr (!RAW) {
            t.pen_limit = (UINT32)std::min(pen_count, 16);
            if (t.pen_limit == 16) {
                const __m128i *P = (const __m128i *)c.pens, m16 = _mm_set1_epi32(0xffff);
                __m128i w0 = _mm_packus_epi32(_mm_and_si128(_mm_loadu_si128(P), m16),
                                              _mm_and_si128(_mm_loadu_si128(P + 1), m16));
                __m128i w1 = _mm_packus_epi32(_mm_and_si128(_mm_loadu_si128(P + 2), m16),
                                              _mm_and_si128(_mm_loadu_si128(P + 3), m16));
                const __m128i m8 = _mm_set1_epi16(0xff);
                t.pen_lo = _mm_packus_epi16(_mm_and_si128(w0, m8), _mm_and_si128(w1, m8));
                t.pen_hi = _mm_packus_epi16(_mm_srli_epi16(w0, 8), _mm_srli_epi16(w1, 8));
            } else {
                alignas(16) UINT8 lo[16] = {}, hi[16] = {};
                for (UINT32 k = 0; k < t.pen_limit; k++) {
                    lo[k] = (UINT8)c.pens[k];
                    hi[k] = (UINT8)(c.pens[k] >> 8);
                }
                t.pen_lo = _mm_load_si128((const __m128i *)lo);
                t.pen_hi = _mm_load_si128((const __m128i *)hi);
            }
        }
        if constexpr (PRI) {
            t.pm0 = bit_bytes(c.pri_mask);
            t.pm1 = bit_bytes(c.pri_mask >> 16);
        }
        if constexpr (R == R_MASK) {
            t.tm0 = bit_bytes(c.trans);
            t.tm1 = bit_bytes(c.trans >> 16);
        }
        if constexpr (R == R_ALPHA || R == R_ALPHAONE) {
            t.sw_lo = _mm_loadu_si128((const __m128i *)c.src_weights);
            t.sw_hi = _mm_loadu_si128((const __m128i *)(c.src_weights + 16));
            t.dw_lo = _mm_loadu_si128((const __m128i *)c.dst_weights);
            t.dw_hi = _mm_loadu_si128((const __m128i *)(c.dst_weights + 16));
            if constexpr (!RAW) {
                // The source part of a blend depends on the pen alone.
                alignas(16) UINT8 lo[16] = {}, hi[16] = {};
                const UINT8 *S = c.src_weights;
                for (UINT32 k = 0; k < t.pen_limit; k++) {
                    UINT32 v = c.pens[k];
                    UINT32 w = S[v & 31] | (UINT32)S[(v >> 5) & 31] << 5 |
                               (UINT32)S[(v >> 10) & 31] << 10;
                    lo[k] = (UINT8)w;
                    hi[k] = (UINT8)(w >> 8);
                }
                t.sv_lo = _mm_load_si128((const __m128i *)lo);
                t.sv_hi = _mm_load_si128((const __m128i *)hi);
            }
        }
    }
    static __m128i reverse(__m128i p)
    {
        return _mm_shuffle_epi8(
            p, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
    }
    static __m256i weigh_row32(__m256i v, __m256i mul) { return dc_avx2::weigh_row32(v, mul); }
    static __m128i reverse8(__m128i p)
    {
        return _mm_shuffle_epi8(
            p, _mm_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, -1, -1, -1, -1, -1, -1, -1, -1));
    }
    static bool fits(const VecTables &t, __m128i p, __m128i draw)
    {
        return _mm_testz_si128(_mm_subs_epu8(p, _mm_set1_epi8((char)(t.pen_limit - 1))), draw);
    }
    // Whether all 64 pens from s lie below the table's limit.
    static bool fits64(const VecTables &t, const UINT8 *s)
    {
        const __m256i *S = (const __m256i *)s;
        __m256i top = _mm256_max_epu8(_mm256_loadu_si256(S), _mm256_loadu_si256(S + 1));
        __m256i over = _mm256_subs_epu8(top, _mm256_set1_epi8((char)(t.pen_limit - 1)));
        return _mm256_testz_si256(over, over);
    }
    static void put16(UINT16 *d, __m128i draw, bool all, __m128i v0, __m128i v1)
    {
        __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(v0), v1, 1);
        __m256i *D = (__m256i *)d;
        if (!all)
            v = _mm256_blendv_epi8(_mm256_loadu_si256(D), v, _mm256_cvtepi8_epi16(draw));
        _mm256_storeu_si256(D, v);
    }
    static void lookup16(__m128i lo, __m128i hi, __m128i p, __m128i &v0, __m128i &v1)
    {
        lo = _mm_shuffle_epi8(lo, p);
        hi = _mm_shuffle_epi8(hi, p);
        v0 = _mm_unpacklo_epi8(lo, hi);
        v1 = _mm_unpackhi_epi8(lo, hi);
    }
    static void pens16(const VecTables &t, const RuleState &, __m128i p, __m128i &v0, __m128i &v1)
    {
        lookup16(t.pen_lo, t.pen_hi, p, v0, v1);
    }
    static bool bits32(__m128i t0, __m128i t1, __m128i idx, UINT32, __m128i &out)
    {
        out = table32(t0, t1, idx);
        return true;
    }
    static __m128i weights(__m128i lo, __m128i hi, const UINT8 *, __m128i idx)
    {
        return table32(lo, hi, idx);
    }
};
#define DC_LINES_VECTOR 1
#include "graphics/drawcore_lines.inc"
#undef DC_LINES_VECTOR
}  // namespace dc_avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

// The rule and colour kind of each element pen mode (-1: not drawn).
struct ModeRule {
    int rule, raw;
};
constexpr ModeRule mode_rules[PEN_MODE_COUNT] = {
    {R_OPAQUE, 0}, {R_OPAQUE, 1},   {R_PEN, 0},      {R_PEN, 1},      {R_MASK, 0},
    {R_MASK, 1},   {R_COLOR, 0},    {R_PENTABLE, 0}, {R_PENTABLE, 1}, {-1, 0},
    {R_OR, 1},     {R_ALPHAONE, 0}, {R_ALPHA, 0},
};

inline bool machine_tracks_dirty()
{
    return Machine->drv && (Machine->drv->video_flags & VIDEO_TRACKS_DIRTY);
}

inline bool pointer_in(const void *p, const void *base, size_t bytes)
{
    uintptr_t a = (uintptr_t)p, b = (uintptr_t)base;
    return base && a >= b && a - b < bytes;
}

// Clips [pos, pos + size - 1] to [0, limit - 1] and the clip's range.
inline bool clip_span(int pos, int size, int limit, const ClipRect *clip, bool horizontal,
                      int *lo, int *hi)
{
    int a = pos < 0 ? 0 : pos;
    long b = (long)pos + size - 1;
    if (b >= limit)
        b = limit - 1;
    if (clip) {
        int cmin = horizontal ? clip->min_x : clip->min_y;
        int cmax = horizontal ? clip->max_x : clip->max_y;
        if (a < cmin)
            a = cmin;
        if (b > cmax)
            b = cmax;
    }
    *lo = a;
    *hi = (int)b;
    return a <= b;
}

template <class Px>
inline ptrdiff_t pitch_of(const Bitmap *b)
{
    return (const Px *)b->line[1] - (const Px *)b->line[0];
}

// Kept out of the drawing bodies: the message of a refused pen mode.
[[gnu::noinline, gnu::cold]] void refuse_mode(const Bitmap *pri_bitmap)
{
    message_show("%s", pri_bitmap ? "pdrawgfx pen mode not supported"
                                  : "drawgfx pen mode not supported");
}

template <class Px>
void drawgfx_body(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                  int flipy, int sx, int sy, const ClipRect *clip, PenMode mode, INT32 trans,
                  Bitmap *pri_bitmap, UINT32 pri_mask)
{
    using Rules = std::make_index_sequence<sizeof(Px) == 1 ? 6 : 8>;
    static constexpr auto scalar_table = dc_scalar::mover_table<Px>(Rules());
#if DC_VECTOR
    static constexpr auto sse2_table = dc_sse2::mover_table<Px>(Rules());
    static constexpr auto avx2_table = dc_avx2::mover_table<Px>(Rules());
    const DrawPath path = draw_path();
    const auto &table = path == DRAW_PATH_AVX2   ? avx2_table
                        : path == DRAW_PATH_SSE2 ? sse2_table
                                                 : scalar_table;
#else
    const auto &table = scalar_table;
#endif
    int x0, x1, y0, y1;
    const int gw = gfx->width, gh = gfx->height;
    if (sx >= 0 && sy >= 0 && gw > 0 && gh > 0 && sx <= dest->width - gw &&
        sy <= dest->height - gh &&
        (!clip || (sx >= clip->min_x && sy >= clip->min_y && sx + gw - 1 <= clip->max_x &&
                   sy + gh - 1 <= clip->max_y))) {
        // Wholly inside the bitmap and the clip, the usual case, at one test.
        x0 = sx;
        x1 = sx + gw - 1;
        y0 = sy;
        y1 = sy + gh - 1;
    } else if (!clip_span(sx, gw, dest->width, clip, true, &x0, &x1) ||
               !clip_span(sy, gh, dest->height, clip, false, &y0, &y1)) {
        return;
    }
    if (machine_tracks_dirty())
        osd_dirty_rect(x0, y0, x1, y1);

    UINT32 m = (UINT32)mode;
    if (m >= (UINT32)PEN_MODE_COUNT || mode_rules[m].rule < 0) {
        refuse_mode(pri_bitmap);
        return;
    }
    if (sizeof(Px) == 1 && (m == PEN_MODE_ALPHA_ONE || m == PEN_MODE_ALPHA))
        return;

    MoverArgs a;
    a.src = gfx->pixels + (size_t)code * (size_t)gfx->element_modulo;
    a.src_width = gfx->width;
    a.src_height = gfx->height;
    a.src_modulo = gfx->line_modulo;
    a.left_skip = x0 - sx;
    a.top_skip = y0 - sy;
    a.flipx = flipx;
    a.flipy = flipy;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    a.dst = (Px *)dest->line[y0] + x0;
    a.dst_width = w;
    a.dst_height = h;
    a.dst_modulo = (int)pitch_of<Px>(dest);
    a.pens = gfx->colortable ? gfx->colortable + (size_t)color * gfx->color_granularity : nullptr;
    a.colour_base = color;
    a.pen_count = (int)gfx->color_granularity;
    a.pri = pri_bitmap ? (UINT8 *)pri_bitmap->line[y0] + x0 : nullptr;
    a.pri_mask = pri_mask;
    a.trans = trans;
    a.pen_colours = nullptr;
    a.alpha_pen = 0;

    ModeRule mr = mode_rules[m];
    const MachineDescription *drv = Machine->drv;
    const UINT32 *remapped = Machine->remapped_colortable;
    // With no colour table on an indexed display pen i is i: draw raw.
    if (drv && drv->color_table_len == 0 && !(drv->video_flags & VIDEO_RGB_DIRECT) && !mr.raw &&
        drv->total_colors > 0 && pointer_in(a.pens, remapped, (size_t)drv->total_colors * 4) &&
        (m == PEN_MODE_OPAQUE || m == PEN_MODE_PEN || m == PEN_MODE_PEN_MASK ||
         m == PEN_MODE_PEN_TABLE)) {
        mr.raw = 1;
        a.colour_base = (UINT32)(a.pens - remapped);
    }
    if (!mr.raw && !a.pens) {
        refuse_mode(pri_bitmap);
        return;
    }
    if (m == PEN_MODE_COLOR) {
        // The colour rule reads the machine's colour table beside the pens.
        size_t len = drv ? (size_t)(drv->color_table_len > 0 ? drv->color_table_len : 0) : 0;
        if (!Machine->game_colortable || len == 0 ||
            !pointer_in(a.pens, remapped, len * 4) ||
            (size_t)(a.pens - remapped) + (size_t)gfx->color_granularity > len) {
            refuse_mode(pri_bitmap);
            return;
        }
        a.pen_colours = Machine->game_colortable + (a.pens - remapped);
    }
    if (m == PEN_MODE_ALPHA_ONE) {
        a.trans = trans & 0xff;
        a.alpha_pen = (trans >> 8) & 0xff;
    }
    const bool packed = gfx->flags & GFXSET_PACKED, swapped = gfx->flags & GFXSET_AXES_SWAPPED;
    // A whole 8x8 element: all of it visible. Tested on the locals: a test
    // of the stored pair would be read as one wide load that cannot take
    // its value from the two narrow stores.
    size_t index;
    if (!packed && !swapped && w == 8 && h == 8 && gfx->width == 8 && gfx->height == 8)
        index = MOVER_WHOLE8 + (size_t)(mr.raw << 1 | (a.pri ? 1 : 0));
    else
        index = (size_t)(mr.raw << 3 | (packed ? 4 : 0) | (a.pri ? 2 : 0) | (swapped ? 1 : 0));
    table[mr.rule][index](a);
}

// ---------------------------------------------------------------------------
// Copybitmap
// ---------------------------------------------------------------------------

enum : int { CB_OPAQUE = 0, CB_RAW = 1, CB_TRANS = 3, CB_BLEND = 9, CB_OR = 10 };

// h rows of w pixels by one copybitmap rule; modes 0 and 9 skip pixels
// whose pen index lies at or beyond npens.
template <class Px, int M, bool FX>
void copy_rows(const Px *s, int w, int h, ptrdiff_t smod, Px *d, ptrdiff_t dmod,
               const UINT32 *pens, UINT32 npens, int shift, UINT32 trans)
{
    shift &= 31;
    for (int r = 0;;) {
        if (M == CB_RAW && !FX) {
            memmove(d, s, (size_t)w * sizeof(Px));
        } else {
            for (int j = 0; j < w; j++) {
                UINT32 sv = FX ? s[-j] : s[j];
                if constexpr (M == CB_OPAQUE) {
                    if (sv < npens)
                        d[j] = (Px)pens[sv];
                } else if constexpr (M == CB_RAW) {
                    d[j] = (Px)sv;
                } else if constexpr (M == CB_TRANS) {
                    if (sv != trans)
                        d[j] = (Px)sv;
                } else if constexpr (M == CB_BLEND) {
                    UINT32 idx = (UINT32)d[j] | sv << shift;
                    if (idx < npens)
                        d[j] = (Px)pens[idx];
                } else {
                    d[j] = (Px)((UINT32)d[j] | sv << shift);
                }
            }
        }
        if (++r == h)
            break;
        s += smod;
        d += dmod;
    }
}

// The machine's pen count: the palette's, or the description's before the
// palette exists.
UINT32 machine_pen_count()
{
    if (!Machine->pens)
        return 0;
    UINT32 n = palette_total_colors();
    if (n == 0 && Machine->drv && Machine->drv->total_colors > 0)
        n = (UINT32)Machine->drv->total_colors;
    return n;
}

template <class Px>
void copybitmap_body(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                     const ClipRect *clip, PenMode mode, INT32 arg)
{
    int x0, x1, y0, y1;
    if (!clip_span(sx, src->width, dest->width, clip, true, &x0, &x1) ||
        !clip_span(sy, src->height, dest->height, clip, false, &y0, &y1))
        return;
    UINT32 m = (UINT32)mode;
    if (m != CB_OPAQUE && m != CB_RAW && m != CB_TRANS && m != CB_BLEND && m != CB_OR) {
        message_show("copybitmap pen mode not supported");
        return;
    }
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    int scol = flipx ? src->width - 1 - (x0 - sx) : x0 - sx;
    int srow = flipy ? src->height - 1 - (y0 - sy) : y0 - sy;
    ptrdiff_t spitch = pitch_of<Px>(src);
    const Px *s = (const Px *)src->line[0] + srow * spitch + scol;
    ptrdiff_t smod = flipy ? -spitch : spitch;
    Px *d = (Px *)dest->line[y0] + x0;
    ptrdiff_t dmod = pitch_of<Px>(dest);
    UINT32 npens = machine_pen_count();
    const UINT32 *pens = Machine->pens;
    UINT32 t = (UINT32)arg;
#define DC_COPY_CASE(M)                                                                    \
    case M:                                                                                \
        if (flipx)                                                                         \
            copy_rows<Px, M, true>(s, w, h, smod, d, dmod, pens, npens, arg, t);           \
        else                                                                               \
            copy_rows<Px, M, false>(s, w, h, smod, d, dmod, pens, npens, arg, t);          \
        break;
    switch (m) {
        DC_COPY_CASE(CB_OPAQUE)
        DC_COPY_CASE(CB_RAW)
        DC_COPY_CASE(CB_TRANS)
        DC_COPY_CASE(CB_BLEND)
        DC_COPY_CASE(CB_OR)
    }
#undef DC_COPY_CASE
}

// ---------------------------------------------------------------------------
// Copyrozbitmap
// ---------------------------------------------------------------------------

template <class Px, bool PRI>
inline void roz_put(Px *d, UINT32 v, UINT32 trans, UINT8 *q, UINT8 pri)
{
    if (v != trans) {
        *d = (Px)v;
        if constexpr (PRI)
            *q |= pri;
    }
}

template <class Px, bool PRI>
void roz_loops(Bitmap *dest, const Bitmap *src, UINT32 sx, UINT32 sy, INT32 xx, INT32 xy,
               INT32 yx, INT32 yy, int wrap, int x0, int x1, int y0, int y1, UINT32 trans,
               UINT8 pri)
{
    const UINT32 wlim = (UINT32)src->width << 16, hlim = (UINT32)src->height << 16;
    const UINT32 xmask = (UINT32)src->width - 1, ymask = (UINT32)src->height - 1;
    auto srow = [&](UINT32 r) { return (const Px *)src->line[r]; };
    auto prow = [&](int y) { return PRI ? (UINT8 *)priority_bitmap->line[y] : nullptr; };
    if (xy == 0 && yx == 0 && !wrap) {
        if (xx == 0x10000) {
            int col = (INT32)sx >> 16;
            if (col < 0) {
                x0 += -col;
                col = 0;
            }
            if (col >= src->width || x0 > x1 || y0 > y1)
                return;
            for (int y = y0; y <= y1; y++, sy += (UINT32)yy) {
                if (sy >= hlim)
                    continue;
                const Px *s = srow(sy >> 16);
                Px *d = (Px *)dest->line[y];
                UINT8 *q = prow(y);
                for (int x = x0, c = col; x <= x1 && c < src->width; x++, c++)
                    roz_put<Px, PRI>(d + x, s[c], trans, PRI ? q + x : nullptr, pri);
            }
        } else {
            while (sx >= wlim && x0 <= x1) {
                sx += (UINT32)xx;
                x0++;
            }
            if (x0 > x1 || y0 > y1)
                return;
            for (int y = y0; y <= y1; y++, sy += (UINT32)yy) {
                if (sy >= hlim)
                    continue;
                const Px *s = srow(sy >> 16);
                Px *d = (Px *)dest->line[y];
                UINT8 *q = prow(y);
                UINT32 cx = sx;
                for (int x = x0; x <= x1 && cx < wlim; x++, cx += (UINT32)xx)
                    roz_put<Px, PRI>(d + x, s[cx >> 16], trans, PRI ? q + x : nullptr, pri);
            }
        }
        return;
    }
    for (int y = y0; y <= y1; y++, sx += (UINT32)yx, sy += (UINT32)yy) {
        Px *d = (Px *)dest->line[y];
        UINT8 *q = prow(y);
        UINT32 cx = sx, cy = sy;
        for (int x = x0; x <= x1; x++, cx += (UINT32)xx, cy += (UINT32)xy) {
            if (wrap) {
                roz_put<Px, PRI>(d + x, srow((cy >> 16) & ymask)[(cx >> 16) & xmask], trans,
                                 PRI ? q + x : nullptr, pri);
            } else if (cx < wlim && cy < hlim) {
                roz_put<Px, PRI>(d + x, srow(cy >> 16)[cx >> 16], trans, PRI ? q + x : nullptr,
                                 pri);
            }
        }
    }
}

template <class Px>
void copyroz_body(Bitmap *dest, const Bitmap *src, UINT32 sx, UINT32 sy, INT32 xx, INT32 xy,
                  INT32 yx, INT32 yy, int wrap, const ClipRect *clip, INT32 trans,
                  UINT32 priority)
{
    int x0 = 0, y0 = 0, x1 = dest->width - 1, y1 = dest->height - 1;
    if (clip) {
        x0 = clip->min_x;
        x1 = clip->max_x;
        y0 = clip->min_y;
        y1 = clip->max_y;
        sx += (UINT32)x0 * (UINT32)xx + (UINT32)y0 * (UINT32)yx;
        sy += (UINT32)x0 * (UINT32)xy + (UINT32)y0 * (UINT32)yy;
    }
    int o = Machine->orientation;
    if (o & ORIENT_SWAP_XY) {
        std::swap(sx, sy);
        std::swap(xx, yy);
        std::swap(xy, yx);
        if (clip) {
            std::swap(x0, y0);
            std::swap(x1, y1);
        }
    }
    if (o & ORIENT_MIRROR_X) {
        UINT32 w = (UINT32)(x1 - x0);
        sx = ((UINT32)src->width << 16) - sx - 1 - (UINT32)xx * w;
        sy += (UINT32)xy * w;
        xy = (INT32)(0u - (UINT32)xy);
        yx = (INT32)(0u - (UINT32)yx);
        int t = x0;
        x0 = dest->width - 1 - x1;
        x1 = dest->width - 1 - t;
    }
    if (o & ORIENT_MIRROR_Y) {
        UINT32 h = (UINT32)(y1 - y0);
        sy = ((UINT32)src->height << 16) - sy - 1 - (UINT32)yy * h;
        sx += (UINT32)yx * h;
        yx = (INT32)(0u - (UINT32)yx);
        xy = (INT32)(0u - (UINT32)xy);
        int t = y0;
        y0 = dest->height - 1 - y1;
        y1 = dest->height - 1 - t;
    }
    // Keep the area inside the destination (and the priority bitmap),
    // moving the start with the corner.
    UINT8 pri = (UINT8)priority;
    bool marks = priority != 0 && priority_bitmap;
    int wmax = dest->width - 1, hmax = dest->height - 1;
    if (marks) {
        wmax = std::min(wmax, priority_bitmap->width - 1);
        hmax = std::min(hmax, priority_bitmap->height - 1);
    }
    if (x0 < 0) {
        sx += (UINT32)(-x0) * (UINT32)xx;
        sy += (UINT32)(-x0) * (UINT32)xy;
        x0 = 0;
    }
    if (y0 < 0) {
        sx += (UINT32)(-y0) * (UINT32)yx;
        sy += (UINT32)(-y0) * (UINT32)yy;
        y0 = 0;
    }
    x1 = std::min(x1, wmax);
    y1 = std::min(y1, hmax);
    if (x0 > x1 || y0 > y1 || src->width <= 0 || src->height <= 0)
        return;
    if (marks)
        roz_loops<Px, true>(dest, src, sx, sy, xx, xy, yx, yy, wrap, x0, x1, y0, y1,
                            (UINT32)trans, pri);
    else
        roz_loops<Px, false>(dest, src, sx, sy, xx, xy, yx, yy, wrap, x0, x1, y0, y1,
                             (UINT32)trans, pri);
}

// ---------------------------------------------------------------------------
// Scanline writers
// ---------------------------------------------------------------------------

// The run placed through orientation o: start pixel offset and step, after
// clipping [x, x + length) on row y in the caller's coordinates. False when
// nothing of it lies inside the bitmap.
struct Run {
    ptrdiff_t start, step;
    int skip;
    UINT32 count;
};

bool place_run(const Bitmap *b, int o, int x, int y, UINT32 length, Run *run)
{
    int gw = (o & ORIENT_SWAP_XY) ? b->height : b->width;
    int gh = (o & ORIENT_SWAP_XY) ? b->width : b->height;
    if (length == 0 || y < 0 || y >= gh)
        return false;
    long first = x, last = (long)x + (long)length - 1;
    int skip = 0;
    if (first < 0) {
        skip = (int)-first;
        first = 0;
    }
    if (last >= gw)
        last = gw - 1;
    if (first > last)
        return false;
    int px = (int)first, py = y;
    ptrdiff_t pitch = ((const UINT8 *)b->line[1] - (const UINT8 *)b->line[0]);
    int size = b->depth == 8 ? 1 : (b->depth == 15 || b->depth == 16) ? 2 : 4;
    pitch /= size;
    ptrdiff_t step = 1;
    if (o & ORIENT_SWAP_XY) {
        std::swap(px, py);
        step = pitch;
    }
    if (o & ORIENT_MIRROR_X) {
        px = b->width - 1 - px;
        if (!(o & ORIENT_SWAP_XY))
            step = -step;
    }
    if (o & ORIENT_MIRROR_Y) {
        py = b->height - 1 - py;
        if (o & ORIENT_SWAP_XY)
            step = -step;
    }
    run->start = (ptrdiff_t)py * pitch + px;
    run->step = step;
    run->skip = skip;
    run->count = (UINT32)(last - first + 1);
    return true;
}

template <class Px, class V, bool PENS, bool TRANS, bool PRI>
void scan_write(Px *d, ptrdiff_t step, const V *v, UINT32 count, const UINT32 *pens,
                UINT32 npens, UINT32 trans, UINT8 *q, ptrdiff_t qstep, UINT8 pri)
{
    for (UINT32 i = 0; i < count; i++, d += step) {
        UINT32 val = v[i];
        if (TRANS && val == trans)
            continue;
        if constexpr (PENS) {
            // An 8-bit value indexes the caller's pen table whatever the
            // machine's pen count; wider values stay below pen_count.
            if (sizeof(V) > 1 && val >= npens)
                continue;
            *d = (Px)pens[val];
        } else {
            *d = (Px)val;
        }
        if constexpr (PRI)
            q[(ptrdiff_t)i * qstep] = pri;
    }
}

template <class Px, class V, bool PRI>
void scan_write_depth(Bitmap *b, const Run &r, const V *v, const UINT32 *pens, UINT32 npens,
                      INT32 trans, UINT8 *q, ptrdiff_t qstep, UINT8 pri)
{
    Px *d = (Px *)b->line[0] + r.start;
    const V *s = v + r.skip;
    bool t = trans != -1;
    if (pens && t)
        scan_write<Px, V, true, true, PRI>(d, r.step, s, r.count, pens, npens, (UINT32)trans, q, qstep, pri);
    else if (pens)
        scan_write<Px, V, true, false, PRI>(d, r.step, s, r.count, pens, npens, 0, q, qstep, pri);
    else if (t)
        scan_write<Px, V, false, true, PRI>(d, r.step, s, r.count, pens, npens, (UINT32)trans, q, qstep, pri);
    else
        scan_write<Px, V, false, false, PRI>(d, r.step, s, r.count, pens, npens, 0, q, qstep, pri);
}

template <class V>
void scanline_draw(Bitmap *b, int x, int y, UINT32 length, const V *v, const UINT32 *pens,
                   INT32 trans, UINT32 npens, bool with_pri, int orientation, int pri_value)
{
    int o = Machine->orientation;
    if (with_pri)
        o ^= orientation;
    Run r;
    if (!place_run(b, o, x, y, length, &r))
        return;
    if (npens == SCANLINE_MACHINE_PENS)
        npens = machine_pen_count();
    UINT8 *q = nullptr;
    ptrdiff_t qstep = 0;
    if (with_pri) {
        // The priority bitmap must hold the same run.
        Run pr;
        if (!priority_bitmap || !place_run(priority_bitmap, o, x, y, length, &pr) ||
            pr.count != r.count || pr.skip != r.skip)
            return;
        q = (UINT8 *)priority_bitmap->line[0] + pr.start;
        qstep = pr.step;
    }
    UINT8 pv = (UINT8)pri_value;
    int depth = b->depth;
    if (depth == 8)
        with_pri ? scan_write_depth<UINT8, V, true>(b, r, v, pens, npens, trans, q, qstep, pv)
                 : scan_write_depth<UINT8, V, false>(b, r, v, pens, npens, trans, q, qstep, pv);
    else if (depth == 15 || depth == 16)
        with_pri ? scan_write_depth<UINT16, V, true>(b, r, v, pens, npens, trans, q, qstep, pv)
                 : scan_write_depth<UINT16, V, false>(b, r, v, pens, npens, trans, q, qstep, pv);
    else
        with_pri ? scan_write_depth<UINT32, V, true>(b, r, v, pens, npens, trans, q, qstep, pv)
                 : scan_write_depth<UINT32, V, false>(b, r, v, pens, npens, trans, q, qstep, pv);
}

template <class Px, class V>
void scan_read(const Bitmap *b, const Run &r, V *out)
{
    const Px *s = (const Px *)b->line[0] + r.start;
    for (UINT32 i = 0; i < r.count; i++, s += r.step)
        out[r.skip + i] = (V)*s;
}

template <class V>
void scanline_extract(Bitmap *b, int x, int y, UINT32 length, V *out)
{
    Run r;
    if (!place_run(b, Machine->orientation, x, y, length, &r))
        return;
    if (b->depth == 8)
        scan_read<UINT8>(b, r, out);
    else if (b->depth == 15 || b->depth == 16)
        scan_read<UINT16>(b, r, out);
    else
        scan_read<UINT32>(b, r, out);
}

}  // namespace

// ---------------------------------------------------------------------------
// The named members: thin wrappers over the family, from the header's table.
// ---------------------------------------------------------------------------

namespace {
inline void set_colour(MoverArgs &a, const UINT32 *pens) { a.pens = pens; }
inline void set_colour(MoverArgs &a, UINT32 base) { a.colour_base = base; }
}  // namespace

#define DC_FILL_OPQ_N
#define DC_FILL_OPQ_P a.pri = pri, a.pri_mask = pri_mask;
#define DC_FILL_T_N a.trans = trans;
#define DC_FILL_T_P a.pri = pri, a.pri_mask = pri_mask, a.trans = trans;
#define DC_FILL_TC_N a.pen_colours = pen_colours, a.trans = trans;
#define DC_FILL_TC_P a.pri = pri, a.pri_mask = pri_mask, a.pen_colours = pen_colours, a.trans = trans;
#define DC_FILL_AP_N a.trans = trans, a.alpha_pen = alpha_pen;
#define DC_FILL_AP_P a.pri = pri, a.pri_mask = pri_mask, a.trans = trans, a.alpha_pen = alpha_pen;

#define DC_DEFINE_ONE(D, N, R, K, RS, RW, PS, PK, QS, Q, T, SS, SW)                        \
    void drawblock##D##N##RS##PS##QS##SS(DC_GEOM(DC_PIXEL_##D),                            \
                                         DC_TAIL_##K##_##T(DC_COLOUR_##RW))                \
    {                                                                                      \
        MoverArgs a = {};                                                                  \
        a.src = src, a.src_width = src_width, a.src_height = src_height;                  \
        a.src_modulo = src_modulo, a.left_skip = left_skip, a.top_skip = top_skip;        \
        a.flipx = flipx, a.flipy = flipy, a.dst = dst, a.dst_width = dst_width;           \
        a.dst_height = dst_height, a.dst_modulo = dst_modulo;                             \
        set_colour(a, colour);                                                             \
        DC_FILL_##K##_##T                                                                  \
        dc_scalar::block_mover<DC_PIXEL_##D, R, RW, PK, Q, SW>(a);                                    \
    }
#define DC_DEFINE_RULE(D, N, R, K) DC_COMBOS(DC_DEFINE_ONE, D, N, R, K)

DC_RULES_BASE(DC_DEFINE_RULE, 8)
DC_RULES_BASE(DC_DEFINE_RULE, 16)
DC_RULES_ALPHA(DC_DEFINE_RULE, 16)
DC_RULES_BASE(DC_DEFINE_RULE, 32)
DC_RULES_ALPHA(DC_DEFINE_RULE, 32)

#define DC_DEFINE_COPYROWS(D)                                                              \
    void copyrow##D##_opaque(const DC_PIXEL_##D *src, int w, int h, int smod,              \
                             DC_PIXEL_##D *dst, int dmod, const UINT32 *pens)              \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OPAQUE, false>(src, w, h, smod, dst, dmod, pens,         \
                                                  0xffffffffu, 0, 0);                      \
    }                                                                                      \
    void copyrow##D##_opaque_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,        \
                                   DC_PIXEL_##D *dst, int dmod, const UINT32 *pens)        \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OPAQUE, true>(src, w, h, smod, dst, dmod, pens,          \
                                                 0xffffffffu, 0, 0);                       \
    }                                                                                      \
    void copyrow##D##_opaque_raw(const DC_PIXEL_##D *src, int w, int h, int smod,          \
                                 DC_PIXEL_##D *dst, int dmod)                              \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_RAW, false>(src, w, h, smod, dst, dmod, nullptr, 0, 0, 0); \
    }                                                                                      \
    void copyrow##D##_opaque_raw_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,    \
                                       DC_PIXEL_##D *dst, int dmod)                        \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_RAW, true>(src, w, h, smod, dst, dmod, nullptr, 0, 0, 0); \
    }                                                                                      \
    void copyrow##D##_blend(const DC_PIXEL_##D *src, int w, int h, int smod,               \
                            DC_PIXEL_##D *dst, int dmod, const UINT32 *pens, int shift)    \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_BLEND, false>(src, w, h, smod, dst, dmod, pens,          \
                                                 0xffffffffu, shift, 0);                   \
    }                                                                                      \
    void copyrow##D##_blend_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,         \
                                  DC_PIXEL_##D *dst, int dmod, const UINT32 *pens,         \
                                  int shift)                                               \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_BLEND, true>(src, w, h, smod, dst, dmod, pens,           \
                                                0xffffffffu, shift, 0);                    \
    }                                                                                      \
    void copyrow##D##_or_raw(const DC_PIXEL_##D *src, int w, int h, int smod,              \
                             DC_PIXEL_##D *dst, int dmod, int shift)                       \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OR, false>(src, w, h, smod, dst, dmod, nullptr, 0, shift, 0); \
    }                                                                                      \
    void copyrow##D##_or_raw_flipx(const DC_PIXEL_##D *src, int w, int h, int smod,        \
                                   DC_PIXEL_##D *dst, int dmod, int shift)                 \
    {                                                                                      \
        copy_rows<DC_PIXEL_##D, CB_OR, true>(src, w, h, smod, dst, dmod, nullptr, 0, shift, 0); \
    }

DC_DEFINE_COPYROWS(8)
DC_DEFINE_COPYROWS(16)
DC_DEFINE_COPYROWS(32)

// ---------------------------------------------------------------------------
// The depth bodies
// ---------------------------------------------------------------------------

#define DC_DEFINE_BODIES(D)                                                                \
    void drawgfx_depth##D(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color,      \
                          int flipx, int flipy, int sx, int sy, const ClipRect *clip,      \
                          PenMode mode, INT32 transparency, Bitmap *pri_bitmap,            \
                          UINT32 pri_mask)                                                 \
    {                                                                                      \
        drawgfx_body<DC_PIXEL_##D>(dest, gfx, code, color, flipx, flipy, sx, sy, clip,     \
                                   mode, transparency, pri_bitmap, pri_mask);              \
    }                                                                                      \
    void copybitmap_depth##D(Bitmap *dest, const Bitmap *src, int flipx, int flipy,        \
                             int sx, int sy, const ClipRect *clip, PenMode mode,           \
                             INT32 arg)                                                    \
    {                                                                                      \
        copybitmap_body<DC_PIXEL_##D>(dest, src, flipx, flipy, sx, sy, clip, mode, arg);   \
    }                                                                                      \
    void copyrozbitmap_depth##D(Bitmap *dest, const Bitmap *src, UINT32 startx,            \
                                UINT32 starty, INT32 incxx, INT32 incxy, INT32 incyx,      \
                                INT32 incyy, int wraparound, const ClipRect *clip,         \
                                PenMode, INT32 transparent_pen, UINT32 priority)           \
    {                                                                                      \
        copyroz_body<DC_PIXEL_##D>(dest, src, startx, starty, incxx, incxy, incyx, incyy,  \
                                   wraparound, clip, transparent_pen, priority);           \
    }

DC_DEFINE_BODIES(8)
DC_DEFINE_BODIES(16)
DC_DEFINE_BODIES(32)

// ---------------------------------------------------------------------------
// Scanline writers
// ---------------------------------------------------------------------------

void scanline_write8(Bitmap *bitmap, int x, int y, UINT32 length, const UINT8 *src,
                     const UINT32 *pens, INT32 transparent_pen, UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, src, pens, transparent_pen, pen_count, false, 0, 0);
}

void scanline_write8_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT8 *src,
                         const UINT32 *pens, INT32 transparent_pen, int orientation,
                         int pri_value, UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, src, pens, transparent_pen, pen_count, true,
                  orientation, pri_value);
}

void scanline_read8(Bitmap *bitmap, int x, int y, UINT32 length, UINT8 *dst)
{
    scanline_extract(bitmap, x, y, length, dst);
}

void scanline16_draw(Bitmap *bitmap, int x, int y, UINT32 length, const UINT16 *pixels,
                     const UINT32 *pens, INT32 trans, UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, false, 0, 0);
}

void scanline16_draw_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT16 *pixels,
                         const UINT32 *pens, INT32 trans, int orientation, int pri_value,
                         UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, true, orientation,
                  pri_value);
}

void scanline16_extract(Bitmap *bitmap, int x, int y, UINT32 length, UINT16 *pixels)
{
    scanline_extract(bitmap, x, y, length, pixels);
}

void scanline32_draw(Bitmap *bitmap, int x, int y, UINT32 length, const UINT32 *pixels,
                     const UINT32 *pens, INT32 trans, UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, false, 0, 0);
}

void scanline32_draw_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT32 *pixels,
                         const UINT32 *pens, INT32 trans, int orientation, int pri_value,
                         UINT32 pen_count)
{
    scanline_draw(bitmap, x, y, length, pixels, pens, trans, pen_count, true, orientation,
                  pri_value);
}

void scanline32_extract(Bitmap *bitmap, int x, int y, UINT32 length, UINT32 *pixels)
{
    scanline_extract(bitmap, x, y, length, pixels);
}
