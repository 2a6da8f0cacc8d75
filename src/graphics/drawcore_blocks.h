// The block movers, row copiers and scanline writers of the drawing cores.
// The movers are one template family (graphics/drawcore_lines.inc) over
// pixel width, pen rule, looked-up or raw colour, packing, priority and
// axis order; every member below is a named instantiation of its portable
// form (graphics/drawcore_scalar8/16/32.cpp). Flips are run-time
// arguments. Movers trust their geometry: the drawgfx bodies clip.
#pragma once

#include <cstddef>

#include "graphics/gfx.h"

struct Bitmap;

// ---------------------------------------------------------------------------
// Block movers: drawblock<depth>_<rule>[_raw]_<8bpp|4bpp>[_pri][_swap]
// ---------------------------------------------------------------------------

#define DC_GEOM(PX)                                                                        \
    const UINT8 *src, int src_width, int src_height, int src_modulo, int left_skip,        \
        int top_skip, int flipx, int flipy, PX *dst, int dst_width, int dst_height,        \
        int dst_modulo

// The argument tails after the geometry, by rule kind and priority.
#define DC_TAIL_OPQ_N(C) C colour
#define DC_TAIL_OPQ_P(C) C colour, UINT8 *pri, UINT32 pri_mask
#define DC_TAIL_T_N(C) C colour, INT32 trans
#define DC_TAIL_T_P(C) C colour, UINT8 *pri, UINT32 pri_mask, INT32 trans
#define DC_TAIL_TC_N(C) C colour, const UINT16 *pen_colours, INT32 trans
#define DC_TAIL_TC_P(C) C colour, UINT8 *pri, UINT32 pri_mask, const UINT16 *pen_colours, INT32 trans
#define DC_TAIL_AP_N(C) C colour, INT32 trans, INT32 alpha_pen
#define DC_TAIL_AP_P(C) C colour, UINT8 *pri, UINT32 pri_mask, INT32 trans, INT32 alpha_pen

// The rules of the family: X(depth, _name, rule id, tail kind).
#define DC_RULES_BASE(X, D)                                                                \
    X(D, _opaque, 0, OPQ)                                                                  \
    X(D, _transpen, 1, T)                                                                  \
    X(D, _penmask, 2, T)                                                                   \
    X(D, _transcolor, 3, TC)                                                               \
    X(D, _pentable, 4, T)                                                                  \
    X(D, _or, 5, T)
#define DC_RULES_ALPHA(X, D)                                                               \
    X(D, _alphapen, 6, AP)                                                                 \
    X(D, _alpha, 7, T)

// Every combination of one rule: Y(depth, name, rule, kind, raw suffix, raw,
// packing suffix, packed, pri suffix, pri, tail, swap suffix, swap).
#define DC_COMBOS_SW(Y, D, N, R, K, RS, RW, PS, PK, QS, Q, T)                              \
    Y(D, N, R, K, RS, RW, PS, PK, QS, Q, T, , 0)                                           \
    Y(D, N, R, K, RS, RW, PS, PK, QS, Q, T, _swap, 1)
#define DC_COMBOS_PRI(Y, D, NM, R, K, RS, RW, PS, PK)                                      \
    DC_COMBOS_SW(Y, D, NM, R, K, RS, RW, PS, PK, , 0, N)                                   \
    DC_COMBOS_SW(Y, D, NM, R, K, RS, RW, PS, PK, _pri, 1, P)
#define DC_COMBOS_PK(Y, D, N, R, K, RS, RW)                                                \
    DC_COMBOS_PRI(Y, D, N, R, K, RS, RW, _8bpp, 0)                                         \
    DC_COMBOS_PRI(Y, D, N, R, K, RS, RW, _4bpp, 1)
#define DC_COMBOS(Y, D, N, R, K)                                                           \
    DC_COMBOS_PK(Y, D, N, R, K, , 0)                                                       \
    DC_COMBOS_PK(Y, D, N, R, K, _raw, 1)

#define DC_PIXEL_8 UINT8
#define DC_PIXEL_16 UINT16
#define DC_PIXEL_32 UINT32
#define DC_COLOUR_0 const UINT32 *
#define DC_COLOUR_1 UINT32

#define DC_DECLARE_ONE(D, N, R, K, RS, RW, PS, PK, QS, Q, T, SS, SW)                       \
    void drawblock##D##N##RS##PS##QS##SS(DC_GEOM(DC_PIXEL_##D), DC_TAIL_##K##_##T(DC_COLOUR_##RW));
#define DC_DECLARE_RULE(D, N, R, K) DC_COMBOS(DC_DECLARE_ONE, D, N, R, K)

DC_RULES_BASE(DC_DECLARE_RULE, 8)
DC_RULES_BASE(DC_DECLARE_RULE, 16)
DC_RULES_ALPHA(DC_DECLARE_RULE, 16)
DC_RULES_BASE(DC_DECLARE_RULE, 32)
DC_RULES_ALPHA(DC_DECLARE_RULE, 32)

// ---------------------------------------------------------------------------
// Row copiers of the copybitmap bodies: copyrow<depth>_<mode>[_flipx].
// src is the first source pixel read (under _flipx the last pixel of the
// first source row, read backwards); the modulos count pixels and may be
// negative. They check nothing.
// ---------------------------------------------------------------------------

#define DC_DECLARE_COPYROWS(D)                                                             \
    void copyrow##D##_opaque(const DC_PIXEL_##D *src, int dst_width, int dst_height,        \
                             int src_modulo, DC_PIXEL_##D *dst, int dst_modulo,             \
                             const UINT32 *pens);                                          \
    void copyrow##D##_opaque_flipx(const DC_PIXEL_##D *src, int dst_width, int dst_height,  \
                                   int src_modulo, DC_PIXEL_##D *dst, int dst_modulo,       \
                                   const UINT32 *pens);                                    \
    void copyrow##D##_opaque_raw(const DC_PIXEL_##D *src, int dst_width, int dst_height,    \
                                 int src_modulo, DC_PIXEL_##D *dst, int dst_modulo);        \
    void copyrow##D##_opaque_raw_flipx(const DC_PIXEL_##D *src, int dst_width,              \
                                       int dst_height, int src_modulo, DC_PIXEL_##D *dst,   \
                                       int dst_modulo);                                    \
    void copyrow##D##_blend(const DC_PIXEL_##D *src, int dst_width, int dst_height,         \
                            int src_modulo, DC_PIXEL_##D *dst, int dst_modulo,              \
                            const UINT32 *pens, int shift);                                \
    void copyrow##D##_blend_flipx(const DC_PIXEL_##D *src, int dst_width, int dst_height,   \
                                  int src_modulo, DC_PIXEL_##D *dst, int dst_modulo,        \
                                  const UINT32 *pens, int shift);                          \
    void copyrow##D##_or_raw(const DC_PIXEL_##D *src, int dst_width, int dst_height,        \
                             int src_modulo, DC_PIXEL_##D *dst, int dst_modulo, int shift); \
    void copyrow##D##_or_raw_flipx(const DC_PIXEL_##D *src, int dst_width, int dst_height,  \
                                   int src_modulo, DC_PIXEL_##D *dst, int dst_modulo,       \
                                   int shift);

DC_DECLARE_COPYROWS(8)
DC_DECLARE_COPYROWS(16)
DC_DECLARE_COPYROWS(32)

// ---------------------------------------------------------------------------
// Scanline writers: one run of 8-, 16- or 32-bit values in game coordinates
// into or out of a bitmap of any depth. The run is clipped to the bitmap;
// every 8-bit value is stored through the pen table (of 256 entries); 16-
// and 32-bit values at or beyond pen_count are skipped
// (SCANLINE_MACHINE_PENS: the machine's pen count).
// ---------------------------------------------------------------------------

constexpr UINT32 SCANLINE_MACHINE_PENS = 0;

void scanline_write8(Bitmap *bitmap, int x, int y, UINT32 length, const UINT8 *src,
                     const UINT32 *pens, INT32 transparent_pen,
                     UINT32 pen_count = SCANLINE_MACHINE_PENS);
void scanline_write8_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT8 *src,
                         const UINT32 *pens, INT32 transparent_pen, int orientation,
                         int pri_value, UINT32 pen_count = SCANLINE_MACHINE_PENS);
void scanline_read8(Bitmap *bitmap, int x, int y, UINT32 length, UINT8 *dst);

void scanline16_draw(Bitmap *bitmap, int x, int y, UINT32 length, const UINT16 *pixels,
                     const UINT32 *pens, INT32 trans, UINT32 pen_count = SCANLINE_MACHINE_PENS);
void scanline16_draw_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT16 *pixels,
                         const UINT32 *pens, INT32 trans, int orientation, int pri_value,
                         UINT32 pen_count = SCANLINE_MACHINE_PENS);
void scanline16_extract(Bitmap *bitmap, int x, int y, UINT32 length, UINT16 *pixels);

void scanline32_draw(Bitmap *bitmap, int x, int y, UINT32 length, const UINT32 *pixels,
                     const UINT32 *pens, INT32 trans, UINT32 pen_count = SCANLINE_MACHINE_PENS);
void scanline32_draw_pri(Bitmap *bitmap, int x, int y, UINT32 length, const UINT32 *pixels,
                         const UINT32 *pens, INT32 trans, int orientation, int pri_value,
                         UINT32 pen_count = SCANLINE_MACHINE_PENS);
void scanline32_extract(Bitmap *bitmap, int x, int y, UINT32 length, UINT32 *pixels);
