// The AVX2 drawing path, for the units that instantiate its movers
// (graphics/drawcore_avx2_16.cpp, graphics/drawcore_avx2_32.cpp); every
// mover of its tables that its vector steps do not draw is the portable one.
#pragma once

#include "graphics/drawcore_int.h"

#if DC_VECTOR
// AVX2 (with SSSE3 byte shuffles as sixteen-entry tables): every rule but
// the colour and pen-table ones.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace dc {
namespace {
namespace avx2 {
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
[[maybe_unused]] int weight_row(const UINT8 *w)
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
    static __m256i weigh_row32(__m256i v, __m256i mul) { return avx2::weigh_row32(v, mul); }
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
}  // namespace avx2
}  // namespace
}  // namespace dc
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif
