// The inner loops of the tile maps: tile renderers (one template per map
// kind and pixel form), block renderers that copy one pixmap-sized block
// into the destination merging runs of tiles, span copiers and the
// rotate/zoom cores.
#pragma once

#include "graphics/tilemap.h"
#include "zytypes.h"

// ---- Tile renderers --------------------------------------------------------

// Map kinds in the order a map's type chooses them.
enum TileRenderKind {
    TILE_RENDER_MASK,
    TILE_RENDER_PENBIT,
    TILE_RENDER_SPLIT,
    TILE_RENDER_TRANSPEN,
    TILE_RENDER_TRANSCOLOR,
    TILE_RENDER_OPAQUE,
    TILE_RENDER_KINDS
};
// Pixel forms: pen (pixel = pen table entry) or index (colour base + pen).
enum { TILE_FORM_PEN = 0, TILE_FORM_INDEX = 1 };

extern const tilemap_tile_renderer_fn tile_renderers[TILE_RENDER_KINDS][2];

// The kind a map type draws with (first match: mask, pen bit, split, pen,
// colour, opaque).
TileRenderKind tile_render_kind_of(int type);

// ---- Span copiers ----------------------------------------------------------

// Plain: (dest row, pixmap row, count, priority row, copy value).
typedef void (*tilemap_span_fn)(void *dest, const UINT16 *src, int count, UINT8 *pri,
                                UINT32 value);
// Masked: copies only pixels whose category byte c has (c & mask) == match.
typedef void (*tilemap_span_masked_fn)(void *dest, const UINT16 *src, const UINT8 *cat,
                                       UINT32 mask, UINT32 match, int count, UINT8 *pri,
                                       UINT32 value);

struct TilemapSpanPair {
    tilemap_span_fn plain;
    tilemap_span_masked_fn masked;
};

// The pairs tilemap_draw chooses from.
enum TilemapSpanKind {
    SPAN_PRI_ONLY,
    SPAN_COPY16,          // copy16 + copy16_masked_simd, priority untouched
    SPAN_OFFSET16,
    SPAN_COPY16_PRI_SIMD,
    SPAN_LOOKUP15,
    SPAN_LOOKUP32,
    SPAN_BLEND15,
    SPAN_BLEND32,
    SPAN_KINDS
};
// SPAN_COPY16 and SPAN_COPY16_PRI_SIMD take SSE2 copiers where the build
// has SSE2; the scalar table has the portable loops of the same rules.
extern const TilemapSpanPair tilemap_span_pairs[SPAN_KINDS];
extern const TilemapSpanPair tilemap_span_pairs_scalar[SPAN_KINDS];
// The pair of the drawing path in use (graphics/drawpath.h): the scalar
// table when the path is the portable one.
const TilemapSpanPair &tilemap_span_pair(TilemapSpanKind kind);

// Eight copies of each byte value; n leading 0xFF bytes then zeros.
extern const UINT64 byte_splat_table[256];
extern const UINT64 tail_mask_table[9];

// Ends SIMD register use (nothing to do with SSE2).
inline void simd_leave() {}

// ---- Block renderers -------------------------------------------------------

// The state of one draw call.
struct TilemapDrawState {
    int clip_left, clip_top, clip_right, clip_bottom;   // exclusive right/bottom
    Bitmap *dest;                                       // NULL: priority only
    Bitmap *pri;                                        // priority bitmap
    TilemapSpanPair span;
    UINT32 copy_value;                                  // priority | offset << 16
};
extern TilemapDrawState tilemap_draw_state;

// (x, y): where the pixmap origin falls on the destination.
void tilemap_draw_block16(TileMap *map, int x, int y, UINT32 mask, UINT32 value);
void tilemap_draw_block32(TileMap *map, int x, int y, UINT32 mask, UINT32 value);

// Renders one tile of the map (cached index) and stores its flag.
void tilemap_render_tile(TileMap *map, UINT32 cached_index);

// ---- Rotate/zoom -----------------------------------------------------------

// clip in game coordinates or NULL (whole destination); dest may be NULL
// (priority only, screen size).
void tilemap_roz_core16(Bitmap *dest, TileMap *map, UINT32 startx, UINT32 starty, int incxx,
                        int incxy, int incyx, int incyy, int wraparound, const ClipRect *clip,
                        UINT32 mask, UINT32 value, UINT32 priority);
void tilemap_roz_core32(Bitmap *dest, TileMap *map, UINT32 startx, UINT32 starty, int incxx,
                        int incxy, int incyx, int incyy, int wraparound, const ClipRect *clip,
                        UINT32 mask, UINT32 value, UINT32 priority);
