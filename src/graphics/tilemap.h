// Tile maps: scrolling playfields of equal tiles. Each tile is rendered once
// into the map's pixmap (screen orientation, with a category byte per pixel
// beside it) and re-rendered only when marked dirty; drawing copies the
// visible part, wrapped around the map's edges, with whole-map, per-row or
// per-column scrolling, a category filter and priority marking.
#pragma once

#include "common.h"
#include "zytypes.h"

// ---- Tile info: filled by a map's callback for one tile ---------------------

enum : UINT32 {
    TILE_FLIP_X = 0x01,
    TILE_FLIP_Y = 0x02,
    TILE_TRANSPOSE = 0x04,
    TILE_OPAQUE = 0x08,
    TILE_PACKED = 0x10,       // two 4-bit pens a byte, low nibble first
};
constexpr UINT32 TILE_SPLIT_GROUP(UINT32 group) { return (group & 3) << 5; }

struct TileInfo {
    const UINT8 *pen_data;    // the tile's pixels, row after row
    const UINT32 *pen_table;  // pixel for pen p = low 16 bits of entry p
    UINT32 flags;             // TILE_*
    int skip;                 // extra pixels per source row
    UINT8 category;           // 0-15
    const UINT8 *mask_data;   // mask maps: one bit a pixel, msb first
};

// Cleared at the start of every draw and update, not per tile.
extern TileInfo tile_info;

// ---- Map types, attributes, pixel categories, draw flags --------------------

enum : int {
    TILEMAP_TYPE_OPAQUE = 0,
    TILEMAP_TYPE_PEN = 1,
    TILEMAP_TYPE_SPLIT = 2,
    TILEMAP_TYPE_MASK = 4,
    TILEMAP_TYPE_COLOUR = 8,
    TILEMAP_TYPE_PENBIT = 0x10,
};

enum : int { TILEMAP_FLIP_X = 1, TILEMAP_FLIP_Y = 2 };

enum : UINT8 {
    PIXEL_FRONT = 0x10,       // opaque in the front (or only) layer
    PIXEL_BACK = 0x20,        // opaque in the back layer of a split map
    TILE_NEEDS_RENDER = 0x80, // tile flag of a tile not yet rendered
};

enum : UINT32 {
    DRAW_CATEGORY_ONLY = 0x10,
    DRAW_BACK = 0x20,
    DRAW_ALPHA = 0x80,
};

// The largest cached tile side the pixel-order encoding (x + 32 y) holds.
constexpr int TILEMAP_MAX_TILE_SIZE = 32;

// ---- The map record --------------------------------------------------------

struct TileMap;
typedef UINT32 (*tilemap_mapper_fn)(UINT32 col, UINT32 row, UINT32 cols, UINT32 rows);
typedef void (*tilemap_tile_info_fn)(int memory_offset);
// Renders one tile at (x, y) of the pixmap; returns the tile's flag byte.
typedef UINT8 (*tilemap_tile_renderer_fn)(TileMap *map, UINT32 x, UINT32 y, UINT32 flags);

struct TileMap {
    tilemap_mapper_fn mapper;
    UINT32 *memory_offset_to_cached;      // max_memory_offset entries
    UINT32 *cached_to_memory_offset;      // num_tiles entries
    UINT32 flip_table[4];
    tilemap_tile_info_fn tile_info_callback;
    UINT32 max_memory_offset;             // highest offset + 1
    UINT32 num_tiles;
    UINT32 pixels_per_tile;
    UINT32 rows, cols;                    // game orientation
    UINT32 cached_rows, cached_cols;
    UINT32 tile_width, tile_height;       // game orientation
    UINT32 cached_tile_width, cached_tile_height;
    UINT32 cached_width, cached_height;
    int dx, dx_if_flipped, dy, dy_if_flipped;
    int effective_dx, effective_dy;
    int enable;
    int attributes;                       // TILEMAP_FLIP_*
    int type;                             // TILEMAP_TYPE_*
    int transparent_pen;
    UINT32 fgmask[4], bgmask[4];          // split groups
    UINT32 *pixel_order[8];              // pixel order by flags & 7
    tilemap_tile_renderer_fn tile_renderer;
    int cached_scroll_rows, cached_scroll_cols;
    int *cached_rowscroll, *cached_colscroll;
    int logical_scroll_rows, logical_scroll_cols;
    int *logical_rowscroll, *logical_colscroll;
    int orientation;
    int palette_offset;
    UINT16 colour_table_value, colour_table_shift;
    UINT8 *colour_table;                // colour table
    UINT8 all_tiles_dirty;
    Bitmap *pixmap;                       // 16 bits, cached size
    int pixmap_pitch_line, pixmap_pitch_row;
    Bitmap *category_bitmap;          // category bytes, cached size
    int category_pitch_line, category_pitch_row;
    UINT8 *tile_flags;             // tile flags, cached order
    TileMap *next;
};

// ---- System ----------------------------------------------------------------

// 0 when started; -1 when the priority bitmap cannot be allocated.
int tilemap_system_start();
void tilemap_system_stop();
void tilemap_after_state_load();

// ---- Maps ------------------------------------------------------------------

// NULL on any allocation failure and for tiles whose cached side exceeds
// TILEMAP_MAX_TILE_SIZE or is 0.
TileMap *tilemap_create(tilemap_tile_info_fn tile_get_info, tilemap_mapper_fn mapper, int type,
                        int tile_width, int tile_height, int cols, int rows);
void tilemap_dispose(TileMap *map);

void tilemap_mark_tile_dirty(TileMap *map, int memory_offset);
void tilemap_mark_all_tiles_dirty(TileMap *map);     // NULL: every map
void tilemap_set_flip(TileMap *map, int attributes);  // NULL: every map
void tilemap_set_enable(TileMap *map, int on);
void tilemap_set_transparent_pen(TileMap *map, int pen);
void tilemap_set_split_masks(TileMap *map, int group, UINT32 fgmask, UINT32 bgmask);
void tilemap_set_palette_offset(TileMap *map, int offset);
void tilemap_set_colour_table(TileMap *map, int value, int shift);

void tilemap_set_scroll_rows(TileMap *map, int n);
void tilemap_set_scroll_cols(TileMap *map, int n);
void tilemap_set_scrolldx(TileMap *map, int dx, int dx_if_flipped);
void tilemap_set_scrolldy(TileMap *map, int dy, int dy_if_flipped);
void tilemap_set_scrollx(TileMap *map, int row, int value);
void tilemap_set_scrolly(TileMap *map, int col, int value);

// Renders every tile that needs it; returns the pixmap.
Bitmap *tilemap_update(TileMap *map);
Bitmap *tilemap_get_category_bitmap(TileMap *map);

// dest NULL marks priority only. Flags: category in bits 0-3, DRAW_*.
void tilemap_draw(Bitmap *dest, const ClipRect *clip, TileMap *map, UINT32 flags,
                  UINT32 priority);
void tilemap_draw_roz(Bitmap *dest, const ClipRect *clip, TileMap *map, UINT32 startx,
                      UINT32 starty, int incxx, int incxy, int incyx, int incyy, int wraparound,
                      UINT32 flags, UINT32 priority);

UINT32 tilemap_scan_by_rows(UINT32 col, UINT32 row, UINT32 cols, UINT32 rows);
UINT32 tilemap_scan_by_columns(UINT32 col, UINT32 row, UINT32 cols, UINT32 rows);

// For the UI's graphics viewer.
int tilemap_list_length();
void tilemap_pixel_size_of(int n, UINT32 *width, UINT32 *height);
void tilemap_draw_for_viewer(Bitmap *dest, int n, int scrollx, int scrolly);
