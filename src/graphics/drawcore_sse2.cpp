// The SSE2 drawing path: its own movers draw the 16-bit rows of one pen
// per byte in raw colours sixteen pixels at a time; every other mover of
// its tables is the portable one.
#include "graphics/drawcore_int.h"

#if DC_VECTOR
// SSE2: without byte shuffles a colour lookup costs as much as the pixel
// rule itself, so only the raw-colour rows go sixteen at a time.
namespace dc {
namespace {
namespace sse2 {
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
}  // namespace sse2
}  // namespace
}  // namespace dc

static_assert(
    [] {
        for (int r = dc::R_OPAQUE; r <= dc::R_ALPHA; r++)
            if (dc::sse2::V::handles32(r, false) || dc::sse2::V::handles32(r, true))
                return false;
        return true;
    }(),
    "32-bit bitmaps take the portable table on this path");

constinit const dc::MoverTable<UINT16> dc::sse2_movers16 = dc::sse2::movers<UINT16>();
#endif
