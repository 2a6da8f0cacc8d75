// The tile-map system: map records, dirty marking, flips and scrolling held
// in screen orientation, and the walk that draws a map block by block.
#include "graphics/tilemap.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "driver.h"
#include "graphics/gfx.h"
#include "graphics/tilemap_render.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/profiler.h"
#include "base/reset.h"
#include "state.h"
#include "zyla.h"

// Keeps each tile map as a cached bitmap, already turned to screen orientation, and draws it
// scrolled and repeated into a destination. Game memory offsets are translated to cached tile
// positions, so a write marks one tile, which is rendered again through the driver's callback and
// the global tile_info. tilemap_system_start must run before maps are created or drawn, as it
// records the screen size and allocates the priority bitmap. Drawing passes its clip, destination
// and span functions to the block routines in the shared tilemap_draw_state, so draws cannot be
// nested.
TileInfo tile_info;

// The module's state, back to its start by tilemap_reset (which frees the
// maps first).
struct TilemapState {
    // Newest map first; tilemap_nth counts from this end.
    TileMap *tilemap_list = nullptr;
    // Needed wherever a mirrored axis turns a scroll or a clip edge around.
    int screen_width = 0, screen_height = 0;
};
static TilemapState tms;

// ---------------------------------------------------------------------------
// System
// ---------------------------------------------------------------------------

int tilemap_system_start()
{
    tms.tilemap_list = nullptr;
    Bitmap *screen = Machine->scrbitmap;
    if (!screen)
        return -1;
    tms.screen_width = screen->width;
    tms.screen_height = screen->height;
    state_save_select_tag(0);
    // Cached pixels are derived from the game's memory, which a state load replaces, so the hook
    // has every map rendered again.
    state_save_add_load_hook(tilemap_after_state_load);
    priority_bitmap = osd_alloc_bitmap(tms.screen_width, tms.screen_height, -8, 0);
    return priority_bitmap ? 0 : -1;
}

void tilemap_system_stop()
{
    // tilemap_dispose unlinks the map it frees, so the head moves on until the list is empty.
    while (tms.tilemap_list)
        tilemap_dispose(tms.tilemap_list);
    bitmap_delete(priority_bitmap);
    priority_bitmap = nullptr;
}

// Leaves priority_bitmap alone; tilemap_system_stop deletes that.
static void tilemap_reset()
{
    while (tms.tilemap_list)
        tilemap_dispose(tms.tilemap_list);
    tms = {};
}
MODULE_RESET(tilemap_reset);

void tilemap_after_state_load()
{
    tilemap_mark_all_tiles_dirty(nullptr);
}

// ---------------------------------------------------------------------------
// Mappings, flips and scrolling
// ---------------------------------------------------------------------------

static void tilemap_update_mappings(TileMap *map)
{
    const int o = map->orientation;
    // Fills each entry with 0xFFFFFFFF, which stays for offsets the mapper never returns and tells
    // tilemap_mark_tile_dirty that no tile is there.
    memset(map->memory_offset_to_cached, 0xFF, map->max_memory_offset * sizeof(UINT32));
    for (UINT32 i = 0; i < map->num_tiles; i++) {
        UINT32 col = i % map->cols, row = i / map->cols;
        UINT32 offset = map->mapper(col, row, map->cols, map->rows);
        // Swap first, then mirror, because the cached sizes are those after the swap. For 64
        // columns by 32 rows with swap and x mirror, tile (3, 5) becomes (5, 3), then column 32 -
        // 1 - 5 = 26, which is cached index 26 + 3 * 32 = 122.
        if (o & ORIENT_SWAP_XY)
            std::swap(col, row);
        if (o & ORIENT_MIRROR_X)
            col = map->cached_cols - 1 - col;
        if (o & ORIENT_MIRROR_Y)
            row = map->cached_rows - 1 - row;
        UINT32 cached = col + row * map->cached_cols;
        // If the mapper gives two tiles the same offset, the later one owns this entry, while
        // cached_to_memory_offset still serves both.
        map->memory_offset_to_cached[offset] = cached;
        map->cached_to_memory_offset[cached] = offset;
    }
    // Builds the translation from a tile's own flip bits (1 for x, 2 for y) to flips in the cached
    // bitmap. Map flips and screen mirrors are combined by XOR, so two flips on one axis cancel:
    // with just TILEMAP_FLIP_X set, 0 becomes 1 and 1 becomes 0.
    const int mo = Machine->orientation;
    for (UINT32 i = 0; i < 4; i++) {
        UINT32 f = i;
        if (map->attributes & TILEMAP_FLIP_X)
            f ^= 1;
        if (map->attributes & TILEMAP_FLIP_Y)
            f ^= 2;
        if (!(mo & ORIENT_SWAP_XY)) {
            if (mo & ORIENT_MIRROR_X)
                f ^= 1;
            if (mo & ORIENT_MIRROR_Y)
                f ^= 2;
        } else {
            // While the bits still stand for game axes, a swapped screen's x mirror acts on the
            // game's y axis, and its y mirror on the game's x axis.
            if (mo & ORIENT_MIRROR_X)
                f ^= 2;
            if (mo & ORIENT_MIRROR_Y)
                f ^= 1;
        }
        // Now exchanges the two bits to get bitmap axes: 1 becomes 2, while 0 and 3 stay.
        if (o & ORIENT_SWAP_XY)
            f = (f & 1) << 1 | (f & 2) >> 1;
        map->flip_table[i] = f;
    }
}

// Records the game's value and derives from it the scroll in cached coordinates. On a swapped
// screen a game row is a column of the cached bitmap, so the result goes to cached_colscroll.
void tilemap_set_scrollx(TileMap *map, int row, int value)
{
    // logical_rowscroll has one entry per pixel row of the map, the most strips there can be.
    if (row < 0 || (UINT32)row >= map->tile_height * map->rows)
        return;
    map->logical_rowscroll[row] = value;
    // Wrapping arithmetic: any int value is a valid scroll.
    int s = (int)((UINT32)map->effective_dx - (UINT32)value);
    const int o = map->orientation;
    if (!(o & ORIENT_SWAP_XY)) {
        // Mirroring also reverses the order of the strips: with 32 scroll rows, row 0 is stored as
        // 31.
        if (o & ORIENT_MIRROR_Y)
            row = map->cached_scroll_rows - 1 - row;
        // A mirrored scroll is measured from the opposite screen edge. With a screen 256 wide, a
        // map 512 wide and s = -10, the result is 256 - 512 + 10 = -246.
        if (o & ORIENT_MIRROR_X)
            s = (int)((UINT32)tms.screen_width - map->cached_width - (UINT32)s);
        // A row beyond the scroll rows in use turns negative when mirrored; the unsigned
        // comparison rejects that along with values that are too large.
        if ((unsigned)row < map->cached_height)
            map->cached_rowscroll[row] = s;
    } else {
        if (o & ORIENT_MIRROR_X)
            row = map->cached_scroll_cols - 1 - row;
        if (o & ORIENT_MIRROR_Y)
            s = (int)((UINT32)tms.screen_height - map->cached_height - (UINT32)s);
        if ((unsigned)row < map->cached_width)
            map->cached_colscroll[row] = s;
    }
}

// The counterpart of tilemap_set_scrollx for columns: on a swapped screen a game column becomes a
// row of the cached bitmap and its scroll goes to cached_rowscroll.
void tilemap_set_scrolly(TileMap *map, int col, int value)
{
    if (col < 0 || (UINT32)col >= map->tile_width * map->cols)
        return;
    map->logical_colscroll[col] = value;
    int s = (int)((UINT32)map->effective_dy - (UINT32)value);
    const int o = map->orientation;
    if (!(o & ORIENT_SWAP_XY)) {
        if (o & ORIENT_MIRROR_X)
            col = map->cached_scroll_cols - 1 - col;
        if (o & ORIENT_MIRROR_Y)
            s = (int)((UINT32)tms.screen_height - map->cached_height - (UINT32)s);
        if ((unsigned)col < map->cached_width)
            map->cached_colscroll[col] = s;
    } else {
        if (o & ORIENT_MIRROR_Y)
            col = map->cached_scroll_rows - 1 - col;
        if (o & ORIENT_MIRROR_X)
            s = (int)((UINT32)tms.screen_width - map->cached_width - (UINT32)s);
        if ((unsigned)col < map->cached_height)
            map->cached_rowscroll[col] = s;
    }
}

static void tilemap_apply_scroll(TileMap *map)
{
    // Replays the recorded game scrolls after a change of flip or offset, since the cached values
    // contain both. The effective offsets must be chosen first because the two setters subtract
    // from them.
    map->effective_dx = (map->attributes & TILEMAP_FLIP_X) ? map->dx_if_flipped : map->dx;
    map->effective_dy = (map->attributes & TILEMAP_FLIP_Y) ? map->dy_if_flipped : map->dy;
    // Only the strips in use are replayed; values recorded for further rows stay as they are.
    for (int i = 0; i < map->logical_scroll_rows; i++)
        tilemap_set_scrollx(map, i, map->logical_rowscroll[i]);
    for (int i = 0; i < map->logical_scroll_cols; i++)
        tilemap_set_scrolly(map, i, map->logical_colscroll[i]);
}

// ---------------------------------------------------------------------------
// Creation and disposal
// ---------------------------------------------------------------------------

static void tilemap_free(TileMap *map)
{
    // Does not unlink the map, so it must be off the list or never have joined it. tilemap_create
    // also comes here with a partly built map, whose unfilled pointers are null from the zeroed
    // allocation.
    guarded_free(map->memory_offset_to_cached);
    guarded_free(map->cached_to_memory_offset);
    for (UINT32 *t : map->pixel_order)
        guarded_free(t);
    guarded_free(map->cached_rowscroll);
    guarded_free(map->cached_colscroll);
    guarded_free(map->logical_rowscroll);
    guarded_free(map->logical_colscroll);
    guarded_free(map->colour_table);
    guarded_free(map->tile_flags);
    bitmap_delete(map->pixmap);
    bitmap_delete(map->category_bitmap);
    guarded_free(map);
}

// Builds the record, bitmaps and lookup tables for the orientation in force. The map joins the
// list only after every allocation has succeeded, so a failure can free it without touching the
// list and return null.
TileMap *tilemap_create(tilemap_tile_info_fn tile_get_info, tilemap_mapper_fn mapper, int type,
                        int tile_width, int tile_height, int cols, int rows)
{
    // The pixel-order encoding holds tiles up to 32 x 32.
    if (tile_width <= 0 || tile_height <= 0 || tile_width > TILEMAP_MAX_TILE_SIZE ||
        tile_height > TILEMAP_MAX_TILE_SIZE || cols <= 0 || rows <= 0) {
        errorlog_printf("tilemap_create: unsupported tile size %d x %d\n", tile_width,
                        tile_height);
        return nullptr;
    }
    TileMap *map = (TileMap *)guarded_calloc(1, sizeof(TileMap));
    if (!map)
        return nullptr;
    map->rows = (UINT32)rows;
    map->cols = (UINT32)cols;
    map->tile_width = (UINT32)tile_width;
    map->tile_height = (UINT32)tile_height;
    // Sized for one scroll value per pixel row, so changing the number of scroll rows later needs
    // no new allocation.
    map->logical_rowscroll = (int *)guarded_calloc((size_t)tile_height * rows, sizeof(int));
    map->logical_colscroll = (int *)guarded_calloc((size_t)cols * tile_width, sizeof(int));

    const int mo = Machine->orientation;
    map->cached_rows = map->rows;
    map->cached_cols = map->cols;
    map->cached_tile_width = map->tile_width;
    map->cached_tile_height = map->tile_height;
    // Only the swap changes sizes; mirrors leave them as they are. From here on the cached_ fields
    // describe the bitmap and the plain ones the game's layout.
    if (mo & ORIENT_SWAP_XY) {
        std::swap(map->cached_rows, map->cached_cols);
        std::swap(map->cached_tile_width, map->cached_tile_height);
    }
    map->num_tiles = map->rows * map->cols;
    map->pixels_per_tile = map->cached_tile_width * map->cached_tile_height;
    map->cached_width = map->cached_tile_width * map->cached_cols;
    map->cached_height = map->cached_tile_height * map->cached_rows;

    map->tile_info_callback = tile_get_info;
    map->mapper = mapper;
    map->orientation = mo;
    map->enable = 1;
    map->type = type;
    // Starts with one scroll value per axis, which moves the map as a whole.
    map->logical_scroll_rows = map->cached_scroll_rows = 1;
    map->logical_scroll_cols = map->cached_scroll_cols = 1;
    map->transparent_pen = -1;
    map->cached_rowscroll = (int *)guarded_calloc(map->cached_height, sizeof(int));
    map->cached_colscroll = (int *)guarded_calloc(map->cached_width, sizeof(int));
    map->tile_flags = (UINT8 *)guarded_malloc(map->num_tiles);
    map->pixmap = osd_alloc_bitmap((int)map->cached_width, (int)map->cached_height, -16, 0);
    map->category_bitmap = osd_alloc_bitmap((int)map->cached_width, (int)map->cached_height, -8, 0);

    // The allocations above are tested together here, before any of them is used.
    bool ok = map->logical_rowscroll && map->logical_colscroll && map->cached_rowscroll &&
              map->cached_colscroll && map->tile_flags && map->pixmap && map->category_bitmap;
    if (ok) {
        map->pixmap_pitch_line = map->pixmap->rowpixels;
        // The distance in pixels from one row of tiles to the next, in contrast to the single line
        // above.
        map->pixmap_pitch_row = map->pixmap_pitch_line * (int)map->cached_tile_height;
        map->category_pitch_line = map->category_bitmap->rowpixels;
        map->category_pitch_row = map->category_pitch_line * (int)map->cached_tile_height;

        // The mapper may leave gaps, so the table is sized by the highest offset it returns and
        // not by the number of tiles; a highest offset of 2047 makes 2048 entries.
        UINT32 highest = 0;
        for (UINT32 r = 0; r < map->rows; r++)
            for (UINT32 c = 0; c < map->cols; c++) {
                UINT32 off = mapper(c, r, map->cols, map->rows);
                if (off > highest)
                    highest = off;
            }
        map->max_memory_offset = highest + 1;
        map->memory_offset_to_cached = (UINT32 *)guarded_malloc((size_t)map->max_memory_offset * 4);
        map->cached_to_memory_offset = (UINT32 *)guarded_calloc(map->num_tiles, 4);
        ok = map->memory_offset_to_cached && map->cached_to_memory_offset;
    }
    // Eight source orders for the pixels of a tile: bit 0 of the index mirrors x, bit 1 mirrors y
    // and bit 2 swaps them. Each entry is the source pixel as x + 32 * y. For an 8 x 8 tile in
    // order 1, the pixel at (0, 2) comes from (7, 2) and is stored as 7 + 64 = 71.
    for (int i = 0; ok && i < 8; i++) {
        UINT32 *t = (UINT32 *)guarded_malloc(map->pixels_per_tile * sizeof(UINT32));
        map->pixel_order[i] = t;
        if (!t) {
            // The remaining orders stay null and the map is freed below.
            ok = false;
            break;
        }
        const UINT32 w = map->cached_tile_width, h = map->cached_tile_height;
        for (UINT32 y = 0; y < h; y++)
            for (UINT32 x = 0; x < w; x++) {
                UINT32 sx = x, sy = y;
                if (i & 4)
                    std::swap(sx, sy);
                if (i & 1)
                    sx = w - 1 - sx;
                if (i & 2)
                    sy = h - 1 - sy;
                *t++ = sx + 32 * sy;
            }
    }
    if (!ok) {
        tilemap_free(map);
        return nullptr;
    }

    const TileRenderKind kind = tile_render_kind_of(type);
    // The renderer is fixed here, so whether the game has a colour table must be settled before
    // its maps are created.
    map->tile_renderer =
        tile_renderers[kind][Machine->game_colortable ? TILE_FORM_PEN : TILE_FORM_INDEX];
    tilemap_update_mappings(map);
    // Makes the first update render each tile, as the bitmaps have no tile content yet.
    memset(map->tile_flags, TILE_NEEDS_RENDER, map->num_tiles);
    map->next = tms.tilemap_list;
    tms.tilemap_list = map;
    // Needed even though all scrolls are still zero: on an x-mirrored screen 256 wide, a map 512
    // wide starts at 256 - 512 = -256.
    tilemap_apply_scroll(map);
    return map;
}

void tilemap_dispose(TileMap *map)
{
    if (!map)
        return;
    // Walks the links and not the maps, so removing the first map needs no special case.
    for (TileMap **p = &tms.tilemap_list; *p; p = &(*p)->next)
        if (*p == map) {
            *p = map->next;
            break;
        }
    tilemap_free(map);
}

// ---------------------------------------------------------------------------
// Attributes
// ---------------------------------------------------------------------------

void tilemap_mark_tile_dirty(TileMap *map, int memory_offset)
{
    if (memory_offset < 0 || (UINT32)memory_offset >= map->max_memory_offset)
        return;
    // Offsets in a gap of the mapper have no tile and are ignored.
    UINT32 cached = map->memory_offset_to_cached[memory_offset];
    if (cached != 0xFFFFFFFFu)
        map->tile_flags[cached] = TILE_NEEDS_RENDER;
}

void tilemap_mark_all_tiles_dirty(TileMap *map)
{
    // Sets one flag per map, however often it is called; tilemap_handle_all_dirty spreads it over
    // the tiles at the next update or draw.
    if (map) {
        map->all_tiles_dirty = 1;
        return;
    }
    for (TileMap *m = tms.tilemap_list; m; m = m->next)
        m->all_tiles_dirty = 1;
}

void tilemap_set_flip(TileMap *map, int attributes)
{
    if (!map) {
        for (TileMap *m = tms.tilemap_list; m; m = m->next)
            tilemap_set_flip(m, attributes);
        return;
    }
    // Repeating the current flip costs nothing, so it can be set on every frame.
    if (map->attributes == attributes)
        return;
    map->attributes = attributes;
    // The flips are the game's axes: under ORIENT_SWAP_XY the game's x axis
    // is the bitmap's y axis, mirrored by ORIENT_MIRROR_Y.
    const int o = Machine->orientation;
    const bool swap = (o & ORIENT_SWAP_XY) != 0;
    // Starts again from the screen's orientation and toggles its bits, so flips do not pile up
    // over calls and a flip on a mirrored screen cancels the mirror.
    map->orientation = o;
    if (attributes & TILEMAP_FLIP_Y)
        map->orientation ^= swap ? ORIENT_MIRROR_X : ORIENT_MIRROR_Y;
    if (attributes & TILEMAP_FLIP_X)
        map->orientation ^= swap ? ORIENT_MIRROR_Y : ORIENT_MIRROR_X;
    // Both calls read the orientation and attributes set above. The tiles then move to other
    // cached positions with other pixel orders, so all of them must be rendered again.
    tilemap_update_mappings(map);
    tilemap_apply_scroll(map);
    tilemap_mark_all_tiles_dirty(map);
}

void tilemap_set_enable(TileMap *map, int on) { map->enable = on ? 1 : 0; }
// Does not mark any tile dirty, so tiles already cached are left as they were rendered.
void tilemap_set_transparent_pen(TileMap *map, int pen) { map->transparent_pen = pen; }
// Applied at draw time through copy_value, so no tile needs rendering again.
void tilemap_set_palette_offset(TileMap *map, int offset) { map->palette_offset = offset; }

void tilemap_set_split_masks(TileMap *map, int group, UINT32 fgmask, UINT32 bgmask)
{
    group &= 3;
    // Marks the map dirty only if a mask really changes, so setting the same masks again does not
    // force a redraw.
    if (map->fgmask[group] != fgmask || map->bgmask[group] != bgmask) {
        map->fgmask[group] = fgmask;
        map->bgmask[group] = bgmask;
        tilemap_mark_all_tiles_dirty(map);
    }
}

void tilemap_set_colour_table(TileMap *map, int value, int shift)
{
    // The old table goes first, so an unusable shift or a missing colour count leaves the map
    // without one.
    guarded_free(map->colour_table);
    map->colour_table = nullptr;
    int total = Machine->drv ? Machine->drv->total_colors : 0;
    if (shift < 0 || shift > 31 || total <= 0)
        return;
    // One entry per group of 1 << shift colours, plus one for an incomplete last group: 100
    // colours with shift 3 make 12 + 1 entries, and colours 96 to 99 use entry 12.
    map->colour_table = (UINT8 *)guarded_calloc((size_t)(total >> shift) + 1, 1);
    if (map->colour_table) {
        map->colour_table_value = (UINT16)value;
        map->colour_table_shift = (UINT16)shift;
    }
}

void tilemap_set_scroll_rows(TileMap *map, int n)
{
    if (n < 1 || (UINT32)n > map->tile_height * map->rows)
        return;
    // Existing cached scrolls are not recomputed here; they change with the next scroll, offset or
    // flip call.
    map->logical_scroll_rows = n;
    // The game's rows are columns of the cached bitmap on a swapped screen, so the count has to
    // follow them.
    if (map->orientation & ORIENT_SWAP_XY)
        map->cached_scroll_cols = n;
    else
        map->cached_scroll_rows = n;
}

void tilemap_set_scroll_cols(TileMap *map, int n)
{
    // A count below 1 or above the map's width in pixels is ignored and the earlier count stays.
    if (n < 1 || (UINT32)n > map->tile_width * map->cols)
        return;
    map->logical_scroll_cols = n;
    if (map->orientation & ORIENT_SWAP_XY)
        map->cached_scroll_rows = n;
    else
        map->cached_scroll_cols = n;
}

void tilemap_set_scrolldx(TileMap *map, int dx, int dx_if_flipped)
{
    // The second offset replaces the first while TILEMAP_FLIP_X is set; applying the scrolls picks
    // the right one.
    map->dx = dx;
    map->dx_if_flipped = dx_if_flipped;
    tilemap_apply_scroll(map);
}

void tilemap_set_scrolldy(TileMap *map, int dy, int dy_if_flipped)
{
    map->dy = dy;
    map->dy_if_flipped = dy_if_flipped;
    tilemap_apply_scroll(map);
}

// ---------------------------------------------------------------------------
// Rendering
// ---------------------------------------------------------------------------

void tilemap_render_tile(TileMap *map, UINT32 cached_index)
{
    profiler_mark(PROFILER_TILEMAP_UPDATE);
    // The callback knows game offsets, not cached positions, and leaves its answer in the global
    // tile_info.
    map->tile_info_callback((int)map->cached_to_memory_offset[cached_index]);
    UINT32 col = cached_index % map->cached_cols, row = cached_index / map->cached_cols;
    // The low two bits are the tile's own flips and pass through flip_table; the other flag bits
    // go on unchanged.
    UINT32 flags = (tile_info.flags & 0xFC) | map->flip_table[tile_info.flags & 3];
    // The renderer's result replaces TILE_NEEDS_RENDER. Cached index 70 in a map of 64 columns is
    // column 6, row 1, so 8 x 8 tiles are drawn at pixel (48, 8).
    map->tile_flags[cached_index] = map->tile_renderer(map, col * map->cached_tile_width,
                                                       row * map->cached_tile_height, flags);
    profiler_mark(PROFILER_END);
}

static void tilemap_handle_all_dirty(TileMap *map)
{
    // Has to run before tile_flags is read, or a pending request to redraw the whole map would be
    // missed.
    if (map->all_tiles_dirty) {
        memset(map->tile_flags, TILE_NEEDS_RENDER, map->num_tiles);
        map->all_tiles_dirty = 0;
    }
}

Bitmap *tilemap_update(TileMap *map)
{
    // Cleared once per pass, not before each tile.
    memset(&tile_info, 0, sizeof tile_info);
    tilemap_handle_all_dirty(map);
    for (UINT32 i = 0; i < map->num_tiles; i++)
        if (map->tile_flags[i] == TILE_NEEDS_RENDER)
            tilemap_render_tile(map, i);
    // The bitmap stays the map's property and is deleted with it.
    return map->pixmap;
}

Bitmap *tilemap_get_category_bitmap(TileMap *map) { return map->category_bitmap; }

// The two usual mappers. In a map of 64 columns by 32 rows, column 3, row 2 is offset 3 + 2 * 64 =
// 131 by rows and 2 + 3 * 32 = 98 by columns.
UINT32 tilemap_scan_by_rows(UINT32 col, UINT32 row, UINT32 cols, UINT32) { return col + row * cols; }
UINT32 tilemap_scan_by_columns(UINT32 col, UINT32 row, UINT32, UINT32 rows) { return row + col * rows; }

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

typedef void (*block_fn)(TileMap *, int, int, UINT32, UINT32);

// Maps draw into 15-, 16- and 32-bit bitmaps only; any other depth ends the
// program.
static void tilemap_require_depth(int depth)
{
    if (depth != 15 && depth != 16 && depth != 32) {
        errorlog_printf("tilemap: unsupported bitmap depth %d\n", depth);
        exit(1);
    }
}

static block_fn tilemap_block_for_depth(int depth)
{
    tilemap_require_depth(depth);
    // Depths 15 and 16 share one block function; the span functions chosen later tell them apart.
    return depth == 32 ? tilemap_draw_block32 : tilemap_draw_block16;
}

// The category filter of the draw flags: the category alone, or with the
// front (or, with DRAW_BACK, back) layer bit for maps with transparency.
static void tilemap_category_filter(const TileMap *map, UINT32 flags, UINT32 *mask, UINT32 *value)
{
    *mask = 0x0F;
    *value = flags & 0x0F;
    // Opaque maps are filtered by category alone, as is any map drawn with DRAW_CATEGORY_ONLY.
    if (map->type != TILEMAP_TYPE_OPAQUE && !(flags & DRAW_CATEGORY_ONLY)) {
        *mask = (flags & DRAW_BACK) ? 0x2F : 0x1F;
        *value |= (flags & DRAW_BACK) ? PIXEL_BACK : PIXEL_FRONT;
    }
}

// v wrapped into [0, size); computed wide so that no value overflows.
static int tilemap_wrap(int v, UINT32 size)
{
    INT64 s = size, w = v;
    // With size 512, -10 gives 502. A negative multiple such as -512 gives 512 itself; the draws
    // subtract the size afterwards, so they then start at 0.
    return (int)(w >= 0 ? w % s : s - (-w) % s);
}

// Limits the draw clip to the destination and the priority bitmap.
static void tilemap_clip_to(TilemapDrawState &st, const Bitmap *area)
{
    if (st.clip_left < 0)
        st.clip_left = 0;
    if (st.clip_top < 0)
        st.clip_top = 0;
    if (st.clip_right > area->width)
        st.clip_right = area->width;
    if (st.clip_bottom > area->height)
        st.clip_bottom = area->height;
}

// Blocks at (x + i * width, y + j * height) from i = j = 0 while they start
// before the clip's right and bottom edges.
static void tilemap_draw_blocks(block_fn block, TileMap *map, int x, int y, UINT32 mask,
                                UINT32 value)
{
    const TilemapDrawState &st = tilemap_draw_state;
    const int w = (int)map->cached_width, h = (int)map->cached_height;
    // The repeats make the map wrap. Blocks are not cut to size here, so a start left of or above
    // the clip is fine; a start inside the clip leaves the part before it undrawn.
    for (int by = y; by < st.clip_bottom; by += h)
        for (int bx = x; bx < st.clip_right; bx += w)
            block(map, bx, by, mask, value);
}

// Column strips (1 scroll row, several columns) or, with rows set, row
// strips (several scroll rows, 1 column).
static void tilemap_draw_strips(block_fn block, TileMap *map, bool rows, UINT32 mask,
                                UINT32 value)
{
    TilemapDrawState &st = tilemap_draw_state;
    // Each strip is drawn by narrowing the shared clip, so the full clip is kept to restore it
    // afterwards.
    const TilemapDrawState saved = st;
    const int w = (int)map->cached_width, h = (int)map->cached_height;
    const int n = rows ? map->cached_scroll_rows : map->cached_scroll_cols;
    const int *scroll = rows ? map->cached_rowscroll : map->cached_colscroll;
    const int size = rows ? h : w;          // along the strips' axis
    const int other = rows ? w : h;         // across it
    // Thickness of one strip in pixels: a width of 512 with 64 scroll columns gives 8.
    const int strip = size / n;
    // The scroll along the strips' axis is one value for the whole map, hence entry 0.
    const int fixed = tilemap_wrap(rows ? map->cached_colscroll[0] : map->cached_rowscroll[0],
                                   rows ? (UINT32)h : (UINT32)w);
    const int lo = rows ? saved.clip_top : saved.clip_left;
    const int hi = rows ? saved.clip_bottom : saved.clip_right;

    for (int c = 0; c < n;) {
        const int v = scroll[c];
        int e = c + 1;
        // Neighbouring strips with the same scroll are joined and drawn as one.
        while (e < n && scroll[e] == v)
            e++;
        // A cached scroll of 0x80000000 leaves its strips undrawn.
        if (v != (int)0x80000000) {
            const int wrapped = tilemap_wrap(v, (UINT32)other);
            // The common scroll can push a strip past the end of the map, so a second pass draws
            // it one map size earlier. With size 512 and a scroll of 508, the first 8-pixel strip
            // covers 508 to 516, then -4 to 4.
            for (int pass = 0; pass < 2; pass++) {
                const int shift = pass ? size : 0;
                int a = c * strip + fixed - shift, b = e * strip + fixed - shift;
                if (a < lo)
                    a = lo;
                if (b > hi)
                    b = hi;
                // Skips a pass that lies wholly outside the clip.
                if (a >= b)
                    continue;
                if (rows) {
                    st.clip_top = a;
                    st.clip_bottom = b;
                    // Across the strips the start lies one map size back, at or before 0, so the
                    // repeats cover the clip from its first pixel.
                    tilemap_draw_blocks(block, map, wrapped - other, fixed - shift, mask, value);
                } else {
                    st.clip_left = a;
                    st.clip_right = b;
                    tilemap_draw_blocks(block, map, fixed - shift, wrapped - other, mask, value);
                }
                st = saved;
            }
        }
        c = e;
    }
}

void tilemap_draw(Bitmap *dest, const ClipRect *clip, TileMap *map, UINT32 flags,
                  UINT32 priority)
{
    const Bitmap *target = dest ? dest : Machine->scrbitmap;
    // The depth is checked before the enable flag, so an unsupported depth ends the program even
    // for a disabled map. Without a destination, the screen's depth counts.
    block_fn block = tilemap_block_for_depth(target->depth);
    // Returns before the profiler mark, which would otherwise lack its end.
    if (!map->enable || !priority_bitmap)
        return;
    profiler_mark(PROFILER_TILEMAP_DRAW);

    TilemapDrawState &st = tilemap_draw_state;
    if (clip) {
        const int o = Machine->orientation;
        // The clip's corners are inclusive; adding 1 makes right and bottom exclusive, as the
        // block loops expect.
        int l = clip->min_x, r = clip->max_x + 1, t = clip->min_y, b = clip->max_y + 1;
        if (o & ORIENT_SWAP_XY) {
            std::swap(l, t);
            std::swap(r, b);
        }
        if (o & ORIENT_MIRROR_X) {
            // Both edges change places, so the new left is computed before r is overwritten. On a
            // screen 256 wide, 0 to 100 becomes 156 to 256.
            int nl = tms.screen_width - r;
            r = tms.screen_width - l;
            l = nl;
        }
        if (o & ORIENT_MIRROR_Y) {
            int nt = tms.screen_height - b;
            b = tms.screen_height - t;
            t = nt;
        }
        st.clip_left = l;
        st.clip_right = r;
        st.clip_top = t;
        st.clip_bottom = b;
    } else {
        st.clip_left = 0;
        st.clip_top = 0;
        // Without a clip the map covers its own size once at most, so one smaller than the
        // destination is not repeated beyond it.
        st.clip_right = (int)map->cached_width;
        st.clip_bottom = (int)map->cached_height;
    }
    // Never past the destination or the priority bitmap.
    tilemap_clip_to(st, target);
    tilemap_clip_to(st, priority_bitmap);

    memset(&tile_info, 0, sizeof tile_info);
    tilemap_handle_all_dirty(map);

    st.dest = dest;
    st.pri = priority_bitmap;
    // Two values in one word: priority 2 with palette offset 0x100 gives 0x01000002.
    st.copy_value = (priority & 0xFFFF) | (UINT32)map->palette_offset << 16;
    TilemapSpanKind kind;
    // Without a destination only the priority kind applies. At depth 16 a palette offset takes
    // precedence over a priority, and DRAW_ALPHA matters only at depths 15 and 32.
    if (!dest)
        kind = SPAN_PRI_ONLY;
    else if (dest->depth == 16)
        kind = map->palette_offset ? SPAN_OFFSET16 : priority ? SPAN_COPY16_PRI_SIMD : SPAN_COPY16;
    else if (dest->depth == 15)
        kind = (flags & DRAW_ALPHA) ? SPAN_BLEND15 : SPAN_LOOKUP15;
    else
        kind = (flags & DRAW_ALPHA) ? SPAN_BLEND32 : SPAN_LOOKUP32;
    st.span = tilemap_span_pair(kind);

    UINT32 mask, value;
    tilemap_category_filter(map, flags, &mask, &value);

    const int rows = map->cached_scroll_rows, cols = map->cached_scroll_cols;
    if (rows == 1 && cols == 1) {
        int x = tilemap_wrap(map->cached_rowscroll[0], map->cached_width);
        int y = tilemap_wrap(map->cached_colscroll[0], map->cached_height);
        // Starts one map size up and left so that the repeats fill the clip. A scroll of -10 on a
        // width of 512 wraps to 502 and starts at -10.
        tilemap_draw_blocks(block, map, x - (int)map->cached_width, y - (int)map->cached_height,
                            mask, value);
    } else if (rows == 1) {
        tilemap_draw_strips(block, map, false, mask, value);
    } else if (cols == 1) {
        // A map with several scroll rows and several scroll columns takes none of the branches and
        // is not drawn.
        tilemap_draw_strips(block, map, true, mask, value);
    }
    profiler_mark(PROFILER_END);
}

void tilemap_draw_roz(Bitmap *dest, const ClipRect *clip, TileMap *map, UINT32 startx,
                      UINT32 starty, int incxx, int incxy, int incyx, int incyy, int wraparound,
                      UINT32 flags, UINT32 priority)
{
    const int depth = (dest ? dest : Machine->scrbitmap)->depth;
    tilemap_require_depth(depth);
    if (!map->enable || !priority_bitmap)
        return;
    profiler_mark(PROFILER_TILEMAP_DRAW_ROZ);
    // The rotated walk can reach any part of the map, so all dirty tiles are rendered beforehand.
    tilemap_update(map);
    UINT32 mask, value;
    tilemap_category_filter(map, flags, &mask, &value);
    (depth == 32 ? tilemap_roz_core32 : tilemap_roz_core16)(dest, map, startx, starty, incxx,
                                                           incxy, incyx, incyy, wraparound, clip,
                                                           mask, value, priority);
    profiler_mark(PROFILER_END);
}

// ---------------------------------------------------------------------------
// Viewer
// ---------------------------------------------------------------------------

static TileMap *tilemap_nth(int n)
{
    // Gives null past the end of the list, and the first map for 0 or a negative n.
    TileMap *m = tms.tilemap_list;
    while (m && n-- > 0)
        m = m->next;
    return m;
}

int tilemap_list_length()
{
    int n = 0;
    for (TileMap *m = tms.tilemap_list; m; m = m->next)
        n++;
    return n;
}

void tilemap_pixel_size_of(int n, UINT32 *width, UINT32 *height)
{
    // A number past the end of the list yields a size of 0 x 0.
    TileMap *m = tilemap_nth(n);
    *width = m ? m->cached_width : 0;
    *height = m ? m->cached_height : 0;
}

void tilemap_draw_for_viewer(Bitmap *dest, int n, int scrollx, int scrolly)
{
    block_fn block = tilemap_block_for_depth(dest->depth);
    TileMap *map = tilemap_nth(n);
    // The enable flag is not tested, so the viewer also shows maps the game has switched off.
    if (!map || !priority_bitmap)
        return;
    TilemapDrawState &st = tilemap_draw_state;
    st.clip_left = st.clip_top = 0;
    st.clip_right = dest->width;
    st.clip_bottom = dest->height;
    tilemap_clip_to(st, priority_bitmap);
    st.dest = dest;
    st.pri = priority_bitmap;
    // Neither priority nor palette offset is applied in the viewer.
    st.copy_value = 0;
    st.span = tilemap_span_pair(dest->depth == 15   ? SPAN_LOOKUP15
                                 : dest->depth == 16 ? SPAN_COPY16_PRI_SIMD
                                                     : SPAN_LOOKUP32);
    memset(&tile_info, 0, sizeof tile_info);
    tilemap_handle_all_dirty(map);
    const int w = (int)map->cached_width, h = (int)map->cached_height;
    // The remainder puts the start between 1 - size and 0; a scroll of 520 on a width of 512
    // starts at -8. Mask and value are 0 in place of a category filter.
    tilemap_draw_blocks(block, map, -(int)((UINT32)scrollx % (UINT32)w),
                        -(int)((UINT32)scrolly % (UINT32)h), 0, 0);
}
