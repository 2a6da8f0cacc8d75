// The drawing cores' shared parts: the block movers' argument record, the
// pixel rule every drawing path falls back to, the vector tables, and the
// mover tables that the drawgfx bodies (graphics/drawcore.cpp) dispatch
// through. Each path instantiates the movers of graphics/drawcore_lines.inc
// in its own units: the portable path one unit per pixel width
// (drawcore_scalar8/16/32.cpp), SSE2 one (drawcore_sse2.cpp), AVX2 one per
// vector pixel width (drawcore_avx2_16/32.cpp). A path's table names its own
// movers only where its vector steps draw the rows; every other entry is the
// portable mover, the same code on every path, compiled once.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__SSE2__)
#define DC_VECTOR 1
#include <immintrin.h>
#else
#define DC_VECTOR 0
#endif

#include "graphics/gfx.h"
#include "graphics/palette.h"

namespace dc {

// Pen rules of the family, in the order of the rule table of
// graphics/drawcore_blocks.h.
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

// The pixel rule and its parts, kept to each unit as the paths' loops are.
namespace {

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

}  // namespace

typedef void (*mover_fn)(const MoverArgs &);

// One rule's movers: [raw][packed][pri][swap] at 0-15, then the whole 8 by
// 8 elements [raw][pri] at MOVER_WHOLE8 + 0-3. A table has a row per rule:
// six at 8 bits (no blends), eight at 15/16 and 32 bits.
typedef std::array<mover_fn, MOVER_ROW> MoverRow;
template <class Px>
using MoverTable = std::array<MoverRow, sizeof(Px) == 1 ? 6 : 8>;

// The tables of the paths. Bytes have no vector rows on any path, and SSE2
// draws no 32-bit rows: those bitmaps take the portable tables there.
extern const MoverTable<UINT8> scalar_movers8;
extern const MoverTable<UINT16> scalar_movers16;
extern const MoverTable<UINT32> scalar_movers32;
#if DC_VECTOR
extern const MoverTable<UINT16> sse2_movers16;
extern const MoverTable<UINT16> avx2_movers16;
extern const MoverTable<UINT32> avx2_movers32;
#endif

// The portable movers, one per table entry and pixel width, instantiated
// in the portable path's units; the vector paths' tables name them for every
// entry their own steps do not draw.
template <int R, bool RAW, bool PK, bool PRI, bool SW>
void portable_mover8(const MoverArgs &a);
template <int R, bool RAW, bool PK, bool PRI, bool SW>
void portable_mover16(const MoverArgs &a);
template <int R, bool RAW, bool PK, bool PRI, bool SW>
void portable_mover32(const MoverArgs &a);

template <class Px, int R, bool RAW, bool PK, bool PRI, bool SW>
constexpr mover_fn portable_mover()
{
    if constexpr (sizeof(Px) == 1)
        return &portable_mover8<R, RAW, PK, PRI, SW>;
    else if constexpr (sizeof(Px) == 2)
        return &portable_mover16<R, RAW, PK, PRI, SW>;
    else
        return &portable_mover32<R, RAW, PK, PRI, SW>;
}

}  // namespace dc
