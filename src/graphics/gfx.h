// Graphics elements, pen modes and the drawing entry points: elements are
// decoded from ROM regions into GfxSets, then drawn into bitmaps in game
// coordinates; the entry points check the request, apply the machine
// orientation and hand it to the body for the destination's depth
// (graphics/drawcore.h).
#pragma once

#include "common.h"
#include "zytypes.h"

// ---------------------------------------------------------------------------
// Elements
// ---------------------------------------------------------------------------

// How one element's pixels lie in ROM; offsets and the increment in bits.
// Any of total, plane_offset, x_offset, y_offset may be a region fraction.
struct GfxPlaneLayout {
    UINT16 width, height;           // at most 64 each
    UINT32 total;                   // elements, or a region fraction
    UINT16 planes;                  // 1-8; plane 0 is the pen's top bit
    UINT32 plane_offset[8];
    UINT32 x_offset[64];
    UINT32 y_offset[64];
    UINT16 element_increment;
};

// plane_offset[0] of a layout whose region already holds finished pixels:
// x_offset[0] is the first element's bit offset, y_offset[0] the row pitch
// and element_increment the element pitch, all in bits; up to 4 planes the
// pixels are packed two per byte.
constexpr UINT32 GFXLAYOUT_RAW = 0x12345678;

// A region fraction: n/d of the region's length in bits, plus offset o.
constexpr UINT32 gfx_region_fraction(UINT32 n, UINT32 d, UINT32 o = 0)
{
    return 0x80000000u | (n & 15) << 27 | (d & 15) << 23 | (o & 0x7fffff);
}
constexpr bool gfx_is_region_fraction(UINT32 v) { return (v & 0x80000000u) != 0; }

// One row of a machine's graphics decode list; region -1 ends the list.
struct GfxDecodeEntry {
    INT32 region;                   // slot number or region type code
    UINT32 start;                   // byte offset in the region
    const GfxPlaneLayout *layout;
    UINT32 first_color;             // entry of the remapped colour table
    UINT32 color_codes;
};

constexpr int MAX_GFX_DECODE_ROWS = 32;

enum : UINT32 {
    GFXSET_PACKED = 1,              // two 4-bit pixels per byte, low nibble first
    GFXSET_AXES_SWAPPED = 2,        // each stored row is a destination column
    GFXSET_RAW_IN_PLACE = 4,        // pixels point into a ROM region (not owned)
};

// A block of equally sized elements, one pen per pixel, in bitmap orientation
// (decoded sets) or in the ROM's own arrangement (raw sets).
struct GfxSet {
    int width, height;              // as drawn on the bitmap
    UINT32 total_elements;
    int color_granularity;          // pens per colour code: 1 << planes
    UINT32 *colortable;             // entry 0 of the set's colours, or NULL
    UINT32 total_color_codes;
    UINT32 *pen_usage;              // one mask per element, or NULL (> 32 pens)
    UINT8 *pixels;
    int line_modulo;                // bytes between rows of an element
    int element_modulo;             // bytes between elements
    UINT32 flags;                   // GFXSET_*
};

// Decodes a set from data (region base + start) with a layout whose region
// fractions are resolved. NULL when memory runs out.
GfxSet *gfx_element_decode(const UINT8 *source, const GfxPlaneLayout *layout);
// Decodes element n into the set's pixels and refreshes its pen usage.
void gfx_element_decode_one(GfxSet *set, UINT32 n, const UINT8 *source,
                            const GfxPlaneLayout *layout);
// Recomputes element n's pen-usage mask (nothing without pen usage).
void gfx_element_pen_usage(GfxSet *set, UINT32 n);
// Frees the set, its masks and, unless raw in place, its pixels; NULL ignored.
void gfx_element_free(GfxSet *set);
// Copies a layout into out with its region fractions resolved against a
// region of region_bits bits.
void gfx_layout_resolve(const GfxPlaneLayout *layout, UINT32 region_bits, GfxPlaneLayout *out);

// ---------------------------------------------------------------------------
// Pen modes and the drawing state shared with the depth bodies
// ---------------------------------------------------------------------------

typedef INT32 PenMode;
enum : PenMode {
    PEN_MODE_OPAQUE = 0,
    PEN_MODE_OPAQUE_RAW = 1,
    PEN_MODE_PEN = 2,
    PEN_MODE_PEN_RAW = 3,
    PEN_MODE_PEN_MASK = 4,
    PEN_MODE_PEN_MASK_RAW = 5,
    PEN_MODE_COLOR = 6,
    PEN_MODE_PEN_TABLE = 7,
    PEN_MODE_PEN_TABLE_RAW = 8,
    PEN_MODE_BLEND = 9,
    PEN_MODE_OR_RAW = 10,
    PEN_MODE_ALPHA_ONE = 11,
    PEN_MODE_ALPHA = 12,
};
constexpr int PEN_MODE_COUNT = 13;

// Entries of pen_drawmode_table.
enum : UINT8 { PEN_DRAW_SKIP = 0, PEN_DRAW_SOURCE = 1, PEN_DRAW_SHADOW = 2 };

// The drawing state read by the pen-table and priority rules of every depth
// body. Defined by the graphics core; drivers fill pen_drawmode_table.
extern UINT8 pen_drawmode_table[256];   // all 0 at start
extern INT32 priority_mark_value;       // 31 at start
extern UINT32 shadow_nomark;            // 0 at start and after each video open

// 1 at the raw modes 1, 3, 5, 8 and 10 once pixel functions are installed.
// Index with pen_mode_raw(), which answers 0 for modes outside the table.
extern UINT8 pen_mode_is_raw[16];
inline int pen_mode_raw(PenMode mode)
{
    return (UINT32)mode < 16 ? pen_mode_is_raw[mode] : 0;
}

// The screen-sized 8-bit bitmap that priority drawing tests and marks.
extern Bitmap *priority_bitmap;

// ---------------------------------------------------------------------------
// Alpha tables
// ---------------------------------------------------------------------------

// Row i scales a channel value a to (a * i) >> 8.
extern UINT8 alpha_table[257][256];
// The weights of the pen being drawn and of the pixel under it.
extern const UINT8 *alpha_source_weights;
extern const UINT8 *alpha_dest_weights;
// Fills the table; source weights row 256, destination weights row 0.
void alpha_tables_init();

// ---------------------------------------------------------------------------
// Element drawing (game coordinates)
// ---------------------------------------------------------------------------

void drawgfx(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx, int flipy,
             int sx, int sy, const ClipRect *clip, PenMode mode, INT32 transparency);
// Against priority_bitmap with bit 31 added to the mask: earlier priority
// drawing stays on top.
void pdrawgfx(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx, int flipy,
              int sx, int sy, const ClipRect *clip, PenMode mode, INT32 transparency,
              UINT32 priority_mask);
// Against priority_bitmap with the mask as given.
void pdrawgfx_overdraw(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                       int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                       INT32 transparency, UINT32 priority_mask);

// Scaled by two 16.16 factors; at 0x10000 x 0x10000 exactly the forms above.
void drawgfxzoom(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx, int flipy,
                 int sx, int sy, const ClipRect *clip, PenMode mode, INT32 transparency,
                 UINT32 scalex, UINT32 scaley);
void pdrawgfxzoom(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                  int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                  INT32 transparency, UINT32 scalex, UINT32 scaley, UINT32 priority_mask);
void pdrawgfxzoom_overdraw(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                           int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                           INT32 transparency, UINT32 scalex, UINT32 scaley,
                           UINT32 priority_mask);

// ---------------------------------------------------------------------------
// Bitmap copies and fills (game coordinates unless stated)
// ---------------------------------------------------------------------------

// Copies the whole source with its top-left corner at (sx, sy); lookup
// modes become raw ones (the source holds pens).
void copybitmap(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                const ClipRect *clip, PenMode mode, INT32 arg);
// The same without the mode mapping.
void copybitmap_orient(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                       const ClipRect *clip, PenMode mode, INT32 arg);
// Copies the source wrapped around, shifted per band of rows or columns.
void copyscrollbitmap(Bitmap *dest, const Bitmap *src, int rows, const INT32 *rowscroll,
                      int cols, const INT32 *colscroll, const ClipRect *clip, PenMode mode,
                      INT32 arg);
void copyscrollbitmap_core(Bitmap *dest, const Bitmap *src, int rows, const INT32 *rowscroll,
                           int cols, const INT32 *colscroll, const ClipRect *clip, PenMode mode,
                           INT32 arg);
// Rotate/zoom copy in 16.16 steps; the bodies apply the orientation.
void copyrozbitmap(Bitmap *dest, const Bitmap *src, UINT32 startx, UINT32 starty, INT32 incxx,
                   INT32 incxy, INT32 incyx, INT32 incyy, int wraparound, const ClipRect *clip,
                   PenMode mode, INT32 arg, UINT32 priority);
// Fills the bitmap, or the part inside the clip, with one pen.
void bitmap_fill_rect(Bitmap *dest, UINT32 pen, const ClipRect *clip);
// Four five-pixel arms around (x, y) in the UI's second colour, clipped.
void draw_crosshair(Bitmap *bitmap, int x, int y, const ClipRect *clip);
// Plots (x, y) into both bitmaps through their plot functions.
void plot_pixel_pair(Bitmap *bitmap1, Bitmap *bitmap2, int x, int y, UINT32 pen);
