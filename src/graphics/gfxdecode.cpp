// Graphics element decoding: bit planes in ROM become one byte per pixel in
// bitmap orientation, with one pen-usage mask per element.
#include <string.h>

#include "graphics/gfx.h"
#include "driver.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "zyla.h"

namespace {

// Turns graphics stored as bit planes in ROM into GfxSets that the drawing code can read.
// gfx_layout_resolve comes first and replaces region fractions with real bit offsets, because
// gfx_element_decode uses the offsets as they stand. Decoding then either unpacks each element
// into memory the set owns or, for raw layouts, points the set at the ROM data itself. Both ways
// end in gfx_element_pen_usage, which records the pens an element contains. The machine's axis
// swap decides which offset table feeds the columns, so it must not change between creating a set
// and decoding into it again.
bool swap_xy() { return Machine && (Machine->orientation & ORIENT_SWAP_XY); }

// n/d of the region plus the fraction's offset, in bits.
UINT32 resolve_offset(UINT32 v, UINT32 region_bits)
{
    // Plain offsets have bit 31 clear and pass through unchanged. So does GFXLAYOUT_RAW, which
    // lets the raw marker survive the resolving.
    if (!gfx_is_region_fraction(v))
        return v;
    UINT32 n = (v >> 27) & 15, d = (v >> 23) & 15;
    if (d == 0)         // not a fraction anyone can mean: no share of the region
        return v & 0x7fffff;
    // For 1/2 plus 8 in a region of 0x100000 bits this gives 0x80000 + 8 = 0x80008. The product is
    // taken in 64 bits because region_bits times n can pass 32 bits.
    return (v & 0x7fffff) + (UINT32)(((UINT64)region_bits * n) / d);
}

// Bit b of the source, numbered from the most significant bit of each byte.
inline int source_bit(const UINT8 *source, UINT32 b) { return (source[b >> 3] >> (7 - (b & 7))) & 1; }

}  // namespace

void gfx_layout_resolve(const GfxPlaneLayout *layout, UINT32 region_bits, GfxPlaneLayout *out)
{
    *out = *layout;
    if (gfx_is_region_fraction(out->total)) {
        UINT32 n = (out->total >> 27) & 15, d = (out->total >> 23) & 15;
        // A fractional total counts whole elements: 0x80000 bits at 512 bits each hold 1024, so
        // 1/2 gives 512. The fraction's own offset is not used here, and a zero increment gives no
        // elements instead of a division by zero.
        UINT32 per = out->element_increment ? region_bits / out->element_increment : 0;
        out->total = d ? (UINT32)((UINT64)per * n / d) : 0;
    }
    for (UINT32 &v : out->plane_offset)
        v = resolve_offset(v, region_bits);
    for (UINT32 &v : out->x_offset)
        v = resolve_offset(v, region_bits);
    for (UINT32 &v : out->y_offset)
        v = resolve_offset(v, region_bits);
}

void gfx_element_pen_usage(GfxSet *set, UINT32 n)
{
    if (!set->pen_usage)
        return;
    // The stored shape: a swapped set keeps each destination column as a row.
    bool swapped = (set->flags & GFXSET_AXES_SWAPPED) != 0;
    int rows = swapped ? set->width : set->height;
    int cols = swapped ? set->height : set->width;
    const UINT8 *row = set->pixels + (size_t)n * (size_t)set->element_modulo;
    // Bit p of the mask is set when pen p occurs, so an element with only pens 0 and 3 gets 9.
    UINT32 mask = 0;
    for (int y = 0; y < rows; y++, row += set->line_modulo) {
        if (set->flags & GFXSET_PACKED) {
            // An odd last column lives in the low nibble of one more byte.
            for (int x = 0; x < cols / 2; x++)
                mask |= 1u << (row[x] & 15) | 1u << (row[x] >> 4);
            if (cols & 1)
                mask |= 1u << (row[cols / 2] & 15);
        } else {
            for (int x = 0; x < cols; x++)
                mask |= 1u << (row[x] & 31);
        }
    }
    set->pen_usage[n] = mask;
}

void gfx_element_decode_one(GfxSet *set, UINT32 n, const UINT8 *source,
                            const GfxPlaneLayout *layout)
{
    bool swapped = swap_xy();
    const UINT32 *cols = swapped ? layout->y_offset : layout->x_offset;
    const UINT32 *rows = swapped ? layout->x_offset : layout->y_offset;
    UINT8 *dst = set->pixels + (size_t)n * (size_t)set->element_modulo;
    // The planes are ORed in below, so bits of an earlier decode would stay without this. The set
    // must own its pixels, since this writes to them.
    memset(dst, 0, (size_t)set->element_modulo);
    UINT32 base = n * layout->element_increment;
    for (int p = 0; p < layout->planes; p++) {
        // With 4 planes, plane 0 adds 8 and plane 3 adds 1.
        UINT8 value = (UINT8)(1u << (layout->planes - 1 - p));
        UINT32 plane = base + layout->plane_offset[p];
        for (int y = 0; y < set->height; y++) {
            UINT8 *out = dst + y * set->line_modulo;
            for (int x = 0; x < set->width; x++)
                if (source_bit(source, plane + rows[y] + cols[x]))
                    out[x] |= value;
        }
    }
    gfx_element_pen_usage(set, n);
}

GfxSet *gfx_element_decode(const UINT8 *source, const GfxPlaneLayout *layout)
{
    // The offset tables hold 64 columns and rows and 8 planes.
    if (layout->width > 64 || layout->height > 64 || layout->planes < 1 || layout->planes > 8) {
        errorlog_printf("gfx layout of %dx%d with %d planes not supported\n", layout->width,
                        layout->height, layout->planes);
        return nullptr;
    }
    GfxSet *set = (GfxSet *)guarded_malloc(sizeof(GfxSet));
    if (!set)
        return nullptr;
    memset(set, 0, sizeof *set);

    bool swapped = swap_xy();
    set->width = swapped ? layout->height : layout->width;
    set->height = swapped ? layout->width : layout->height;
    set->total_elements = layout->total;
    set->color_granularity = 1 << layout->planes;
    // Masks have 32 bits, so they exist only up to 5 planes. If this allocation fails the set
    // still works, just without masks.
    if (set->color_granularity <= 32 && set->total_elements)
        set->pen_usage = (UINT32 *)guarded_malloc(sizeof(UINT32) * set->total_elements);

    if (layout->plane_offset[0] == GFXLAYOUT_RAW) {
        if (layout->planes <= 4)
            set->flags |= GFXSET_PACKED;
        if (swapped)
            set->flags |= GFXSET_AXES_SWAPPED;
        // The raw layout gives its pitches in bits, while the set counts bytes.
        set->line_modulo = (int)(layout->y_offset[0] / 8);
        set->element_modulo = layout->element_increment / 8;
        set->pixels = (UINT8 *)source + layout->x_offset[0] / 8;
        set->flags |= GFXSET_RAW_IN_PLACE;
        for (UINT32 n = 0; n < set->total_elements; n++)
            gfx_element_pen_usage(set, n);
        return set;
    }

    set->line_modulo = set->width;
    set->element_modulo = set->width * set->height;
    size_t bytes = (size_t)set->element_modulo * set->total_elements;
    // Asking for at least one byte keeps a set without elements from looking like a failed
    // allocation.
    set->pixels = (UINT8 *)guarded_malloc(bytes ? bytes : 1);
    if (!set->pixels) {
        guarded_free(set->pen_usage);
        guarded_free(set);
        return nullptr;
    }
    for (UINT32 n = 0; n < set->total_elements; n++)
        gfx_element_decode_one(set, n, source, layout);
    return set;
}

void gfx_element_free(GfxSet *set)
{
    if (!set)
        return;
    guarded_free(set->pen_usage);
    if (!(set->flags & GFXSET_RAW_IN_PLACE))
        guarded_free(set->pixels);
    // The set goes last because its pointers and flags are read above.
    guarded_free(set);
}
