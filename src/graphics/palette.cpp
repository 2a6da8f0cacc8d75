// The palette: colours, pens, shadow and highlight copies, brightness, the
// remapped colour table and the palette's save state.
#include <math.h>
#include <string.h>

#include "graphics/palette.h"
#include "base/message.h"
#include "common.h"
#include "driver.h"
#include "graphics/gfx.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "romload.h"
#include "state.h"
#include "zyla.h"

// Keeps the running machine's colours and the pens made from them. palette_create allocates the
// arrays, then palette_build_pens fills them with defaults, lets the driver replace these and sets
// up the display. Later changes go through palette_set_color, which applies brightness, updates
// the pen and renews the shadow and highlight copies. With n base colours, indices 0 to n-1 are
// the base, followed by n shadow copies and n highlight copies where the machine asks for them.
// The state is split between pl and the tables hanging off Machine, and palette_destroy releases
// both.
UINT16 *palette_shadow_table;
UINT32 direct_rgb_components[3];

namespace {

// Also the size of the shadow table, whose UINT16 entries can just hold every index from 0 to
// 65535.
constexpr UINT32 PALETTE_MAX_COLORS = 65536;

// The module's state, back to its start by palette_reset (after the
// palette's blocks are freed).
struct PaletteState {
    UINT32 total_colors;        // with the shadow and highlight copies
    UINT32 base_colors;         // n: the machine description's count
    // Three bytes (r, g, b) per colour as last set, before brightness is applied.
    UINT8 *colors;
    // The same layout after brightness. palette_set_color compares against it to see whether a pen
    // has to change.
    UINT8 *actual_colors;
    // One factor per base colour. The copies have none, as they are made from colours already
    // scaled.
    double *brightness;
    int color_mode;
    double shadow_factor = 0.6;
    double highlight_factor = 1.0 / 0.6;
    // Set at the end of palette_build_pens. Until then palette_set_color sends no indexed pens to
    // the display.
    int palette_initialized;
};
PaletteState pl;

UINT32 video_flags() { return Machine->drv->video_flags; }

// trunc(v * f + 0.5), kept within a channel.
UINT8 scale_channel(UINT8 v, double f)
{
    // 255 * 0.6 gives 153 and 100 / 0.6 gives 167. Results above 255 or below 0 are clamped,
    // because converting them straight to a byte would not keep them in range.
    double s = trunc(v * f + 0.5);
    return s >= 255.0 ? 255 : s <= 0.0 ? 0 : (UINT8)s;
}

UINT32 direct_pen(const UINT8 *c)
{
    // Each component is the display's value for a channel at full strength, so dividing it by 31
    // or 255 gives one step of that channel. A red component of 0x7c00 has a step of 0x400, and
    // red 255 becomes 31 * 0x400 = 0x7c00. The components must have been filled by the display
    // setup first.
    if (pl.color_mode == COLOR_MODE_DIRECT15)
        return (UINT32)(c[0] >> 3) * (direct_rgb_components[0] / 31) +
               (UINT32)(c[1] >> 3) * (direct_rgb_components[1] / 31) +
               (UINT32)(c[2] >> 3) * (direct_rgb_components[2] / 31);
    return (UINT32)c[0] * (direct_rgb_components[0] / 255) +
           (UINT32)c[1] * (direct_rgb_components[1] / 255) +
           (UINT32)c[2] * (direct_rgb_components[2] / 255);
}

void snapshot_color(int pen, UINT8 *r, UINT8 *g, UINT8 *b) { palette_get_color((UINT32)pen, r, g, b); }

// The copy at base + offset of colour (r, g, b) scaled by f.
void set_copy(UINT32 color, UINT8 r, UINT8 g, UINT8 b, double f)
{
    // Lowers a brightening factor until the largest channel just reaches 255, which keeps the
    // channels in proportion. (200, 80, 0) at 1/0.6 would clip to (255, 133, 0); with the factor
    // cut to 1.275 it becomes (255, 102, 0).
    if (f > 1.0) {
        UINT8 m = std::max(r, std::max(g, b));
        if (m && trunc(m * f + 0.5) > 255.0)
            f = 255.0 / m;
    }
    palette_set_color(color, scale_channel(r, f), scale_channel(g, f), scale_channel(b, f));
}

void reset_every_base_color()
{
    // Setting a colour to its own stored value looks idle, but it applies the present brightness
    // and shadow and highlight factors again and so renews the copies.
    for (UINT32 i = 0; i < pl.base_colors; i++)
        palette_set_color(i, pl.colors[3 * i], pl.colors[3 * i + 1], pl.colors[3 * i + 2]);
}

}  // namespace

// Reports 0 while no palette is allocated, so the range checks in palette_set_color and
// palette_get_color turn down every index before touching an array.
UINT32 palette_total_colors() { return pl.colors ? pl.total_colors : 0; }
int palette_color_mode() { return pl.color_mode; }
int palette_is_initialized() { return pl.palette_initialized; }

void palette_destroy()
{
    guarded_free(pl.colors);
    guarded_free(pl.actual_colors);
    guarded_free(pl.brightness);
    guarded_free(palette_shadow_table);
    pl.colors = pl.actual_colors = nullptr;
    pl.brightness = nullptr;
    palette_shadow_table = nullptr;
    // Without a colour table the remapped table is the pen array itself. The test avoids freeing
    // it twice and must come before the pens are freed and cleared.
    if (Machine->remapped_colortable != Machine->pens)
        guarded_free(Machine->remapped_colortable);
    guarded_free(Machine->pens);
    guarded_free(Machine->rgb_pens);
    guarded_free(Machine->game_colortable);
    guarded_free(Machine->debug_pens);
    guarded_free(Machine->debug_remapped_colortable);
    Machine->pens = Machine->rgb_pens = Machine->remapped_colortable = nullptr;
    Machine->game_colortable = nullptr;
    Machine->debug_pens = Machine->debug_remapped_colortable = nullptr;
    pl.palette_initialized = 0;
    pl.total_colors = pl.base_colors = 0;
    // The snapshot code would otherwise still hold a callback that looks up colours in the palette
    // just freed.
    snapshot_set_color_source(nullptr);
}

int palette_create()
{
    const MachineDescription *drv = Machine->drv;
    if ((drv->video_flags & VIDEO_RGB_DIRECT) && drv->color_table_len != 0) {
        errorlog_printf("Error: VIDEO_RGB_DIRECT requires color_table_len to be 0.\n");
        return 1;
    }
    // A negative count is taken as 0. The sums are 64-bit so that tripling a large count cannot
    // wrap past the limit check: 30000 colours with both copies make 90000 and are refused, while
    // shadows alone make 60000 and pass.
    UINT64 n = drv->total_colors > 0 ? (UINT64)drv->total_colors : 0;
    UINT64 total = n;
    if (drv->video_flags & VIDEO_SHADOW_PENS)
        total += n;
    if (drv->video_flags & VIDEO_HIGHLIGHT_PENS)
        total += n;
    if (total > PALETTE_MAX_COLORS) {
        errorlog_printf("Error: palette has more than 65536 colors.\n");
        return 1;
    }
    // Comes after the checks, so a refused description leaves the old palette in place, and before
    // the counts are set, since it zeroes them.
    palette_destroy();
    pl.shadow_factor = 0.6;
    pl.highlight_factor = 1.0 / 0.6;
    pl.base_colors = (UINT32)n;
    pl.total_colors = (UINT32)total;
    // At least one entry, so that a NULL pointer below means failure and not an empty palette.
    size_t entries = total ? (size_t)total : 1;

    pl.colors = (UINT8 *)guarded_calloc(entries, 3);
    pl.actual_colors = (UINT8 *)guarded_calloc(entries, 3);
    pl.brightness = (double *)guarded_calloc(n ? (size_t)n : 1, sizeof(double));
    // Any depth other than 15 or 32 is treated as indexed.
    pl.color_mode = Machine->color_depth == 15 ? COLOR_MODE_DIRECT15
                 : Machine->color_depth == 32 ? COLOR_MODE_DIRECT32 : COLOR_MODE_INDEXED;
    Machine->pens = (UINT32 *)guarded_calloc(entries, sizeof(UINT32));
    Machine->rgb_pens = (UINT32 *)guarded_calloc(entries, sizeof(UINT32));
    Machine->debug_pens = (UINT32 *)guarded_calloc(16, sizeof(UINT32));
    // Failures are only collected here. One palette_destroy further down then releases whatever
    // was allocated.
    bool ok = pl.colors && pl.actual_colors && pl.brightness && Machine->pens && Machine->rgb_pens &&
              Machine->debug_pens;
    if (drv->color_table_len > 0) {
        Machine->game_colortable = (UINT16 *)guarded_calloc((size_t)drv->color_table_len, sizeof(UINT16));
        Machine->remapped_colortable = (UINT32 *)guarded_calloc((size_t)drv->color_table_len, sizeof(UINT32));
        ok = ok && Machine->game_colortable && Machine->remapped_colortable;
    } else {
        Machine->game_colortable = nullptr;
        // With no colour table, colours map straight to pens. palette_destroy relies on this
        // sharing.
        Machine->remapped_colortable = Machine->pens;
    }
    Machine->debug_remapped_colortable = (UINT32 *)guarded_calloc(512, sizeof(UINT32));
    ok = ok && Machine->debug_remapped_colortable;
    if (pl.color_mode == COLOR_MODE_INDEXED) {
        palette_shadow_table = (UINT16 *)guarded_malloc(PALETTE_MAX_COLORS * sizeof(UINT16));
        if (palette_shadow_table) {
            bool shadows = (drv->video_flags & VIDEO_SHADOW_PENS) != 0;
            // With n = 256 and shadows on, pen 5 maps to 261 and pen 300 to itself. p + n fits 16
            // bits because base and shadow colours together passed the 65536 limit.
            for (UINT32 p = 0; p < PALETTE_MAX_COLORS; p++)
                palette_shadow_table[p] = (UINT16)(shadows && p < n ? p + n : p);
        }
        ok = ok && palette_shadow_table;
    }
    if (!ok) {
        palette_destroy();
        return 1;
    }
    // The allocation left the factors at 0, which would turn every base colour black.
    for (UINT32 i = 0; i < n; i++)
        pl.brightness[i] = 1.0;
    state_save_add_u8("palette", 0, "colors", pl.colors, pl.total_colors * 3);
    state_save_add_u8("palette", 0, "actual_colors", pl.actual_colors, pl.total_colors * 3);
    state_save_add_double("palette", 0, "brightness", pl.brightness, pl.base_colors);
    // The pens are not saved. After a load the hook for the present colour mode brings them in
    // line with the loaded colours.
    state_save_add_load_hook(pl.color_mode == COLOR_MODE_INDEXED    ? palette_reload_indexed
                             : pl.color_mode == COLOR_MODE_DIRECT15 ? palette_reload_direct15
                                                                 : palette_reload_direct32);
    return 0;
}

int palette_build_pens()
{
    const MachineDescription *drv = Machine->drv;
    // palette_create must have succeeded first.
    if (!pl.colors)
        return 1;
    // Default colours take red, green and blue from the low three bits of the index, so colour 3
    // is (255, 255, 0). They stand wherever the driver sets nothing.
    for (UINT32 i = 0; i < pl.total_colors; i++) {
        UINT8 *c = pl.colors + 3 * i;
        c[0] = (i & 1) ? 255 : 0;
        c[1] = (i & 2) ? 255 : 0;
        c[2] = (i & 4) ? 255 : 0;
    }
    // Must come before the driver's build, so the adjusted colours hold known defaults that the
    // later pass can be compared with.
    memcpy(pl.actual_colors, pl.colors, 3 * (size_t)pl.total_colors);
    // The default table counts through the colours and wraps: with 4 colours it runs 0, 1, 2, 3,
    // 0. An empty palette gives 0 instead of a division by zero.
    for (int i = 0; i < drv->color_table_len; i++)
        Machine->game_colortable[i] = (UINT16)(pl.total_colors ? (UINT32)i % pl.total_colors : 0);
    if (drv->build_palette)
        drv->build_palette(pl.colors, Machine->game_colortable, region_data((int)REGION_PROMS));

    if (pl.color_mode == COLOR_MODE_INDEXED) {
        if (osd_display_setup_palette((int)pl.total_colors, pl.colors, nullptr, nullptr, nullptr))
            return 1;
        for (UINT32 i = 0; i < pl.total_colors; i++)
            Machine->pens[i] = i;
        reset_every_base_color();
        // The display got the shadow and highlight entries as they stood
        // before this pass: send the copies the pass has made.
        for (UINT32 i = pl.base_colors; i < pl.total_colors; i++) {
            const UINT8 *c = pl.actual_colors + 3 * i;
            osd_modify_pen(Machine->pens[i], c[0], c[1], c[2]);
        }
    } else {
        static const UINT8 primaries[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};
        // Hands over pure red, green and blue and gets back the three channel components.
        // direct_pen needs them, so this has to precede the pen loop.
        if (osd_display_setup_palette(3, primaries, direct_rgb_components, nullptr, nullptr))
            return 1;
        for (UINT32 i = 0; i < pl.total_colors; i++)
            Machine->pens[i] = direct_pen(pl.colors + 3 * i);
        // The base colours are set once more, as in indexed mode: that
        // brings the adjusted colours, the RGB pens and the shadow and
        // highlight copies to the driver's colours. Without it the adjusted
        // colours keep the defaults, and a later change of a colour back to
        // its default would be taken for no change and leave its pen as
        // the driver built it.
        reset_every_base_color();
    }

    // Runs after the pens are final, since it copies their values. An entry beyond the palette is
    // reported and its remapped slot is not written.
    for (int i = 0; i < drv->color_table_len; i++) {
        UINT32 v = Machine->game_colortable[i];
        if (v < pl.total_colors)
            Machine->remapped_colortable[i] = Machine->pens[v];
        else
            message_show("colortable[%d] (=%d) out of range (total_colors = %d)", i, (int)v,
                            (int)pl.total_colors);
    }
    // Makes a two-pen entry for each byte value, high nibble first: 0x1f gives debug pens 1 and
    // 15. The 256 pairs fill the 512 entries allocated.
    for (int j = 0; j < 256; j++) {
        Machine->debug_remapped_colortable[2 * j] = Machine->debug_pens[j / 16];
        Machine->debug_remapped_colortable[2 * j + 1] = Machine->debug_pens[j % 16];
    }
    SnapshotColorSource source{};
    source.get_color = snapshot_color;
    // Indexed pens are not built from channel components, so none are passed on.
    source.rgb_components = pl.color_mode == COLOR_MODE_INDEXED ? nullptr : direct_rgb_components;
    source.version = ZYLA_VERSION;
    snapshot_set_color_source(&source);
    pl.palette_initialized = 1;
    return 0;
}

void palette_set_color(UINT32 color, UINT8 r, UINT8 g, UINT8 b)
{
    if (color >= palette_total_colors()) {
        errorlog_printf("error: palette_set_color() called with color %d, but only %d allocated.\n",
                        (int)color, (int)palette_total_colors());
        return;
    }
    // Stores the colour before brightness is applied, so that a later brightness change can start
    // from the full value.
    UINT8 *c = pl.colors + 3 * color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    // From here r, g and b are the scaled values, and the copies below are made from them. Red 200
    // at brightness 0.5 shows as 100, and its shadow at 0.6 as 60. The index test comes first
    // because the copies have no brightness entry.
    if (color < pl.base_colors && pl.brightness[color] != 1.0) {
        r = scale_channel(r, pl.brightness[color]);
        g = scale_channel(g, pl.brightness[color]);
        b = scale_channel(b, pl.brightness[color]);
    }
    Machine->rgb_pens[color] = (UINT32)r << 16 | (UINT32)g << 8 | b;
    UINT8 *a = pl.actual_colors + 3 * color;
    // The pen is touched only when the visible colour changes. The copies below are renewed either
    // way, which is what lets a new shadow or highlight factor take effect.
    if (a[0] != r || a[1] != g || a[2] != b) {
        a[0] = r;
        a[1] = g;
        a[2] = b;
        if (pl.color_mode == COLOR_MODE_INDEXED) {
            if (pl.palette_initialized)
                osd_modify_pen(Machine->pens[color], r, g, b);
        } else {
            Machine->pens[color] = direct_pen(a);
        }
    }
    // set_copy calls back into this function with a copy's index. Returning here keeps copies from
    // getting copies of their own.
    if (color >= pl.base_colors)
        return;
    // The copies follow each other in blocks of n. With n = 256, colour 5 has its shadow at 261
    // and its highlight at 517, or its highlight at 261 when there are no shadows.
    UINT32 copy = color;
    if (video_flags() & VIDEO_SHADOW_PENS) {
        copy += pl.base_colors;
        set_copy(copy, r, g, b, pl.shadow_factor);
    }
    if (video_flags() & VIDEO_HIGHLIGHT_PENS) {
        copy += pl.base_colors;
        set_copy(copy, r, g, b, pl.highlight_factor);
    }
}

UINT32 palette_ui_black_pen()
{
    return Machine->uifont && Machine->uifont->colortable ? Machine->uifont->colortable[0] : 0;
}

void palette_get_color(UINT32 color, UINT8 *r, UINT8 *g, UINT8 *b)
{
    // The interface's black pen reads as black whatever colour is stored there. The font test
    // matters because palette_ui_black_pen answers 0 without a font, and colour 0 would then
    // wrongly read as black.
    if (Machine->uifont && color == palette_ui_black_pen()) {
        *r = *g = *b = 0;
        return;
    }
    // The caller's r, g and b are left unwritten in this case.
    if (color >= palette_total_colors()) {
        message_show("palette_get_color() out of range");
        return;
    }
    const UINT8 *c = pl.colors + 3 * color;
    *r = c[0];
    *g = c[1];
    *b = c[2];
}

void palette_set_brightness(UINT32 color, double factor)
{
    // Copies and out-of-range colours are ignored. The index is tested first so the brightness
    // array is not read past its end, nor at all without a palette.
    if (color >= pl.base_colors || pl.brightness[color] == factor)
        return;
    pl.brightness[color] = factor;
    // Starts from the stored, unscaled colour, so factors replace each other and do not build up:
    // 200 at 0.5 shows 100, and back at 1.0 shows 200.
    palette_set_color(color, pl.colors[3 * color], pl.colors[3 * color + 1], pl.colors[3 * color + 2]);
}

void palette_set_shadow_factor(double factor)
{
    if (pl.shadow_factor == factor)
        return;
    pl.shadow_factor = factor;
    // Before the pens are built the factor is only stored, and the pass in palette_build_pens uses
    // it. palette_create puts it back to 0.6, so an earlier setting does not last beyond that
    // call.
    if (pl.palette_initialized)
        reset_every_base_color();
}

void palette_set_highlight_factor(double factor)
{
    if (pl.highlight_factor == factor)
        return;
    pl.highlight_factor = factor;
    if (pl.colors)
        reset_every_base_color();
}

// A loaded brightness multiplies colour channels that are then turned into
// bytes: it must be a number, and not below 0.
static bool palette_brightness_loaded_ok()
{
    // The range test is written as a negated "inside the range" because every comparison with a
    // NaN is false, so a NaN is refused too. The upper bound also shuts out infinity.
    for (UINT32 i = 0; i < pl.base_colors; i++)
        if (!(pl.brightness[i] >= 0.0 && pl.brightness[i] <= 1e6)) {
            state_save_refuse("palette brightness of colour %u out of range", i);
            return false;
        }
    return true;
}

void palette_reload_indexed()
{
    // Until the palette is built there are no display pens to refresh. A refused brightness also
    // stops here, before any pen is sent.
    if (!pl.palette_initialized || !palette_brightness_loaded_ok())
        return;
    for (UINT32 i = 0; i < pl.total_colors; i++)
        osd_modify_pen(Machine->pens[i], pl.colors[3 * i], pl.colors[3 * i + 1], pl.colors[3 * i + 2]);
}

void palette_reload_direct15()
{
    // Refused values leave the present pens untouched.
    if (!palette_brightness_loaded_ok())
        return;
    for (UINT32 i = 0; i < pl.total_colors; i++)
        Machine->pens[i] = direct_pen(pl.colors + 3 * i);
}

// direct_pen picks the pixel format from the colour mode itself, so one loop serves both depths.
void palette_reload_direct32() { palette_reload_direct15(); }

void palette_reset()
{
    // Has to run before pl is cleared, which would lose the pointers to free. It works on
    // Machine's tables, so it is skipped when there is no machine.
    if (Machine)
        palette_destroy();
    // The member defaults bring the shadow and highlight factors back to 0.6 and 1/0.6, and
    // everything else becomes zero.
    pl = {};
    pl.color_mode = COLOR_MODE_INDEXED;
}
MODULE_RESET(palette_reset);
