// Pixel functions in all eight orientations at every depth, and zoomed
// drawing against a per-pixel reference at every depth, mode and priority.
#include <random>

#include "gfx_fixture.h"

namespace {

// Plots and draws through the library, then compares the bitmap's memory with positions and values
// worked out here one pixel at a time. The orientation in machine is shared state: the tests set
// it before the bitmap they plot on is made, so that the bitmap's plot, read and box functions
// match it. The zoom test draws into one bitmap while a reference loop writes a twin that started
// with the same contents, and the priority bytes are paired in the same way. The last test checks
// which display cells the pixel functions and the rectangle fill report as changed.
class PixelTest : public GfxTest {};

// Where game (x, y) lands for orientation o on a W x H bitmap.
void reference_transform(int o, int w, int h, int *x, int *y)
{
    // The swap comes first because w and h are the bitmap's own, already exchanged, sizes. With
    // swap and x mirror on a 16 x 24 bitmap, (3, 5) becomes (5, 3) and then (10, 3).
    if (o & ORIENT_SWAP_XY)
        std::swap(*x, *y);
    if (o & ORIENT_MIRROR_X)
        *x = w - 1 - *x;
    if (o & ORIENT_MIRROR_Y)
        *y = h - 1 - *y;
}

// Goes straight to the line pointers, so a wrong orientation in plot cannot be hidden by the same
// mistake in read. Depths 15 and 16 share the 16-bit default case.
UINT32 raw_pixel(const Bitmap *b, int x, int y)
{
    switch (b->depth) {
    case 8: return ((const UINT8 *)b->line[y])[x];
    case 32: return ((const UINT32 *)b->line[y])[x];
    default: return ((const UINT16 *)b->line[y])[x];
    }
}

TEST_F(PixelTest, PlotReadAndBoxFollowEveryOrientationAtEveryDepth)
{
    for (int depth : {8, 15, 16, 32}) {
        for (int o = 0; o < 8; o++) {
            machine.orientation = o;
            bool swap = o & ORIENT_SWAP_XY;
            // A 24 x 16 game screen laid out in the bitmap.
            Bitmap *b = bitmap(swap ? 16 : 24, swap ? 24 : 16, depth);
            bitmap_install_pixel_functions(b);
            // Each pen fits its depth: 0x7abc leaves bit 15 clear, so it serves 15 and 16 bits
            // alike, and 0x12345678 shows that the top byte of a 32-bit pixel is kept.
            UINT32 pen = depth == 8 ? 0xab : depth == 32 ? 0x12345678 : 0x7abc;
            b->plot(b, 3, 5, pen);
            int x = 3, y = 5;
            reference_transform(o, b->width, b->height, &x, &y);
            EXPECT_EQ(raw_pixel(b, x, y), pen) << depth << " " << o;
            EXPECT_EQ(b->read(b, 3, 5), pen);
            // The neighbour in game coordinates must still be zero, which relies on a new bitmap
            // starting out cleared.
            EXPECT_EQ(b->read(b, 4, 5), 0u);

            // Left 10, top 2, width 4, height 3, pen 1, in game coordinates: columns 10-13 and
            // rows 2-4.
            b->plot_box(b, 10, 2, 4, 3, 1);
            b->plot_box(b, 0, 0, 0, 5, 2);      // empty: nothing
            int count = 0;
            for (int gy = 0; gy < 16; gy++)
                for (int gx = 0; gx < 24; gx++) {
                    bool in = gx >= 10 && gx < 14 && gy >= 2 && gy < 5;
                    int bx = gx, by = gy;
                    reference_transform(o, b->width, b->height, &bx, &by);
                    UINT32 v = raw_pixel(b, bx, by);
                    if (in) {
                        EXPECT_EQ(v, 1u) << depth << " " << o << " " << gx << "," << gy;
                    }
                    // Counted over the whole screen, so a pixel of the box that lands elsewhere
                    // pushes the total past 4 * 3 = 12. The pen plotted earlier is not 1 at any
                    // depth and does not count.
                    count += v == 1;
                }
            EXPECT_EQ(count, 12);
        }
    }
}

TEST_F(PixelTest, InstallerMarksTheRawPenModes)
{
    Bitmap *b = bitmap(4, 4, 8);
    // Cleared first, so the marks found below must come from the installer and not from an earlier
    // test.
    memset(pen_mode_is_raw, 0, sizeof pen_mode_is_raw);
    bitmap_install_pixel_functions(b);
    for (int m = 0; m < 16; m++)
        EXPECT_EQ(pen_mode_raw(m), (m == 1 || m == 3 || m == 5 || m == 8 || m == 10) ? 1 : 0);
    // A mode outside the table answers 0 like an unmarked one.
    EXPECT_EQ(pen_mode_raw(-1), 0);
    EXPECT_EQ(pen_mode_raw(99), 0);
    EXPECT_NE(mark_dirty, nullptr);
}

TEST_F(PixelTest, NewBitmapsGetTheirFunctions)
{
    machine.orientation = ORIENT_MIRROR_X;
    Bitmap *b = bitmap(320, 4, 16);
    ASSERT_NE(b->plot, nullptr);
    // No installer call comes before this: the bitmap must arrive with functions for the current
    // mirror, which puts game column 0 at 320 - 1 - 0 = 319.
    b->plot(b, 0, 0, 7);
    EXPECT_EQ(((UINT16 *)b->line[0])[319], 7);
}

// ---- Zoomed drawing ------------------------------------------------------------

class ZoomTest : public GfxTest {
protected:
    // Four colours of 16 pens; colour 2 uses entries 32-47.
    UINT32 pens[64];
    // The fixed seed gives the same pens, pixels and backgrounds on each run, so a failure can be
    // repeated.
    std::mt19937 rng{1234};

    // The pixel the zoomed loops must leave, computed pixel by pixel.
    struct Ref {
        const GfxSet *set;
        UINT32 code, color;
        int flipx, flipy;
        PenMode mode;
        INT32 arg;
        UINT32 key;
    };

    // Looks up each of three channels in the weight tables and adds the two halves. Channels are 8
    // bits wide at depth 32 (shifts 0, 8, 16) and otherwise 5 bits (shifts 0, 5, 10), so bits
    // above the third channel are dropped from the result.
    static UINT32 blend(int depth, UINT32 pen, UINT32 d)
    {
        UINT32 out = 0;
        int bits = depth == 32 ? 8 : 5, mask = (1 << bits) - 1;
        UINT32 s = 0, t = 0;
        for (int ch = 0; ch < 3; ch++) {
            s |= (UINT32)alpha_source_weights[(pen >> (bits * ch)) & mask] << (bits * ch);
            t |= (UINT32)alpha_dest_weights[(d >> (bits * ch)) & mask] << (bits * ch);
        }
        out = s + t;
        return out;
    }
};

TEST_F(ZoomTest, EveryDepthModeAndPriorityMatchesAPerPixelReference)
{
    for (UINT32 &p : pens)
        p = rng() & 0xffffff;
    desc.total_colors = 64;
    ASSERT_EQ(palette_create(), 0);
    UINT16 *shadow = palette_shadow_table;
    // Flipping one bit makes a shadowed value always differ from its source, so a missing or
    // doubled shadow shows up: 0x12 becomes 0x52, and a second pass gives 0x12 again.
    for (UINT32 i = 0; i < 65536; i++)
        shadow[i] = (UINT16)(i ^ 0x40);
    GfxSet *set = plain_set(16, 8, 3, 4, pens, 4);
    // Pens stay below 16 so that they index within one colour's group of the table.
    for (int i = 0; i < 16 * 8 * 3; i++)
        set->pixels[i] = (UINT8)(rng() % 16);
    // Gives the 16 pens rules 0, 1 and 2 in turn; the reference below takes them as skip, draw and
    // shadow the destination.
    for (int p = 0; p < 16; p++)
        pen_drawmode_table[p] = (UINT8)(p % 3);
    alpha_active = 1;
    alpha_tables_init();
    alpha_source_weights = alpha_table[160];
    alpha_dest_weights = alpha_table[96];

    const PenMode modes[] = {2, 3, 4, 6, 7, 8, 10, 11, 12};
    // Scales are 16.16 fixed point. The 16 x 8 element comes out as 8 x 4, 24 x 16 and 32 x 6,
    // which covers shrinking, growing and one axis of each.
    const UINT32 scales[][2] = {{0x8000, 0x8000}, {0x18000, 0x20000}, {0x20000, 0xc000}};
    Bitmap *pri = bitmap(40, 30, 8);
    for (int depth : {8, 16, 32}) {
        Bitmap *dest = bitmap(40, 30, depth);
        Bitmap *want = bitmap(40, 30, depth);
        Bitmap *want_pri = bitmap(40, 30, 8);
        for (PenMode mode : modes)
            for (const auto &sc : scales)
                for (int usepri = 0; usepri < 3; usepri++)
                    for (int flips = 0; flips < 4; flips++) {
                        // Random destination and priority bytes.
                        for (int y = 0; y < 30; y++)
                            for (int x = 0; x < 40; x++) {
                                UINT32 v = rng();
                                UINT8 b = (UINT8)rng();
                                if (depth == 8) ((UINT8 *)dest->line[y])[x] = (UINT8)v;
                                else if (depth == 16) ((UINT16 *)dest->line[y])[x] = (UINT16)v;
                                else ((UINT32 *)dest->line[y])[x] = v;
                                ((UINT8 *)pri->line[y])[x] = b;
                            }
                        for (int y = 0; y < 30; y++) {
                            // Copied after the random fill and before either side draws, so both
                            // start equal and untouched pixels compare equal too. A row is 40, 80
                            // or 160 bytes.
                            memcpy(want->line[y], dest->line[y], (size_t)(40 * (depth == 8 ? 1 : depth == 16 ? 2 : 4)));
                            memcpy(want_pri->line[y], pri->line[y], 40);
                        }
                        // The argument's meaning depends on the mode. Mode 4 takes a bit per pen
                        // to skip, here pens 0-3 and 12-15 of the 16 in use; mode 11 packs
                        // transparent pen 3 in the low byte and blended pen 5 above it; mode 6
                        // takes an index into the machine pens; the rest take a transparent pen.
                        INT32 arg = mode == 4 ? 0x00f0f00f : mode == 11 ? 0x0503 : 3;
                        UINT32 *machine_pens = machine.pens;
                        for (int i = 0; i < 64; i++)
                            machine_pens[i] = pens[(i * 7) % 64];
                        // Both ends are inclusive. Drawing starts at x = -3, so the first five
                        // columns are cut and the loops have to begin partway into the source.
                        ClipRect clip{2, 37, 1, 26};
                        UINT32 code = 4, color = 2;     // code wraps to 1
                        int fx = flips & 1, fy = flips >> 1;
                        int sx = -3, sy = 5;
                        // Blocks pixels whose priority number is 8-15.
                        UINT32 mask = 0x0000ff00;
                        priority_bitmap = pri;
                        // Reference.
                        UINT32 key = mode == 6 ? machine_pens[arg] : 0;
                        int w = 16, h = 8;
                        // Adding 0x8000 rounds to the nearest whole pixel: 0x18000 * 16 + 0x8000
                        // is 0x188000, which gives 24.
                        int sw = (int)((sc[0] * (UINT32)w + 0x8000) >> 16);
                        int sh = (int)((sc[1] * (UINT32)h + 0x8000) >> 16);
                        // Source step per screen pixel in 16.16, rounded down so that the last
                        // column stays inside the element: for 24 columns it is 43690, and 23 *
                        // 43690 >> 16 is 15.
                        int dx = (w << 16) / sw, dy = (h << 16) / sh;
                        const UINT32 *P = pens + 16 * color;
                        // Bit 31 is added for the plain priority call, so a pixel already marked
                        // 31 cannot be drawn again. The overdraw call is checked without it.
                        UINT32 m = usepri == 1 ? mask | 0x80000000u : mask;
                        for (int r = 0; r < sh; r++)
                            for (int c = 0; c < sw; c++) {
                                int px = sx + c, py = sy + r;
                                if (px < clip.min_x || px > clip.max_x || py < clip.min_y || py > clip.max_y)
                                    continue;
                                // The flip mirrors the screen column before scaling, not the
                                // source column after it. At half size the flipped first column
                                // reads 7 * 2 = 14, not 15.
                                int srcx = (fx ? (sw - 1 - c) : c) * dx >> 16;
                                int srcy = (fy ? (sh - 1 - r) : r) * dy >> 16;
                                UINT32 p = set->pixels[1 * 128 + srcy * 16 + srcx];
                                UINT32 d = want->read(want, px, py);
                                UINT8 *b = &((UINT8 *)want_pri->line[py])[px];
                                // The low five bits of the priority byte pick a bit of the mask:
                                // 0x2a selects bit 10, which is set in 0xff00, so that pixel is
                                // blocked.
                                bool free = !usepri || !((m >> (*b & 31)) & 1);
                                UINT32 tr = mode == 11 ? 3 : (UINT32)arg;
                                bool draw;
                                UINT32 v = 0;
                                if (mode == 7 || mode == 8) {
                                    if (p == tr) continue;
                                    UINT8 rule = pen_drawmode_table[p];
                                    UINT32 pv = mode == 7 ? P[p] : color + p;
                                    if (rule == 1) {
                                        if (free) {
                                            // Bit 0x80 records that a shadow already fell on this
                                            // pixel, so a pen drawn there later is darkened. The
                                            // limit keeps the lookup within the table's 65536
                                            // entries.
                                            bool dark = usepri && (*b & 0x80) && pv < 65536;
                                            want->plot(want, px, py, dark ? shadow[pv] : pv);
                                        }
                                        // Done even when the pixel was blocked. It drops the
                                        // shadow bit, keeps bits 5 and 6 and sets the number to
                                        // 31: 0xc5 becomes 0x5f.
                                        if (usepri) *b = (UINT8)((*b & 0x7f) | 31);
                                    } else if (rule == 2) {
                                        if (free) want->plot(want, px, py, d < 65536 ? shadow[d] : d);
                                        // The shadow mark does not depend on the pixel being free
                                        // either, but shadow_nomark suppresses it.
                                        if (usepri && !shadow_nomark) *b |= 0x80;
                                    }
                                    continue;
                                }
                                switch (mode) {
                                case 2: draw = p != tr; v = P[p]; break;
                                case 3: draw = p != tr; v = color + p; break;
                                case 10: draw = p != tr; v = d | (color + p); break;
                                case 4: draw = !((arg >> p) & 1); v = P[p]; break;
                                // Transparency here compares the looked-up colour with the key,
                                // not the pen number.
                                case 6: v = P[p]; draw = v != key; break;
                                case 11: draw = p != tr; v = p == 5 ? blend(depth, P[p], d) : P[p]; break;
                                default: draw = p != tr; v = blend(depth, P[p], d); break;
                                }
                                // The blending modes draw nothing at depth 8, and they must leave
                                // the priority bytes alone as well.
                                if (!draw || (depth == 8 && (mode == 11 || mode == 12)))
                                    continue;
                                if (free) want->plot(want, px, py, v);
                                // A blocked but opaque pixel is still marked, so something drawn
                                // later cannot appear through it. Unlike in modes 7 and 8, the
                                // whole byte is replaced.
                                if (usepri) *b = 31;
                            }
                        if (usepri == 0)
                            drawgfxzoom(dest, set, code, color, fx, fy, sx, sy, &clip, mode, arg, sc[0], sc[1]);
                        else if (usepri == 1)
                            pdrawgfxzoom(dest, set, code, color, fx, fy, sx, sy, &clip, mode, arg, sc[0], sc[1], mask);
                        else
                            pdrawgfxzoom_overdraw(dest, set, code, color, fx, fy, sx, sy, &clip, mode, arg, sc[0], sc[1], mask);
                        // Compares the full bitmap and not just the element, so writes outside the
                        // clip are caught.
                        for (int y = 0; y < 30; y++)
                            for (int x = 0; x < 40; x++) {
                                ASSERT_EQ(dest->read(dest, x, y), want->read(want, x, y))
                                    << "depth " << depth << " mode " << mode << " scale " << sc[0] << " pri "
                                    << usepri << " flips " << flips << " at " << x << "," << y;
                                if (usepri) {
                                    ASSERT_EQ(((UINT8 *)pri->line[y])[x], ((UINT8 *)want_pri->line[y])[x])
                                        << "priority, mode " << mode << " at " << x << "," << y;
                                }
                            }
                    }
    }
}

TEST_F(ZoomTest, HalfScaleReadsEveryOtherColumnAndMirrorsPlaceTheElement)
{
    UINT32 p16[16];
    for (int i = 0; i < 16; i++)
        p16[i] = (UINT32)i;
    GfxSet *set = plain_set(16, 16, 1, 4, p16, 1);
    // Column 0 holds 15 because pen 0 would look like the blank background. Column 15 holds 15
    // too, but half scale reads columns 0, 2, up to 14 and does not reach it.
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            set->pixels[y * 16 + x] = (UINT8)(x == 0 ? 15 : x);
    Bitmap *b = bitmap(64, 64, 16);
    // No pixel has pen 99, so nothing is transparent.
    drawgfxzoom(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 99, 0x8000, 0x8000);
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(b->read(b, x, 0), x == 0 ? 15u : (UINT32)(2 * x));
    EXPECT_EQ(b->read(b, 8, 0), 0u);
    EXPECT_EQ(b->read(b, 0, 8), 0u);
    // Without this, pixels left by the first draw could pass for the mirrored one.
    bitmap_fill_rect(b, 0, nullptr);
    drawgfxzoom(b, set, 0, 0, 1, 0, 0, 0, nullptr, PEN_MODE_PEN, 99, 0x8000, 0x8000);
    for (int x = 0; x < 8; x++)
        EXPECT_EQ(b->read(b, x, 0), x == 7 ? 15u : (UINT32)(14 - 2 * x));

    // 1 pixel wide at 1.5: two columns; under the x mirror at W - 1 - x.
    GfxSet *thin = plain_set(1, 1, 1, 4, p16, 1);
    thin->pixels[0] = 9;
    bitmap_fill_rect(b, 0, nullptr);
    machine.orientation = ORIENT_MIRROR_X;
    drawgfxzoom(b, thin, 0, 0, 0, 0, 10, 0, nullptr, PEN_MODE_PEN, 0, 0x18000, 0x10000 + 1);
    // The element starts at 64 - 1 - 10 = 53 and grows right to 54; mirroring each scaled column
    // by itself would have filled 52 and 53. The raw lines are read because b was made before the
    // orientation changed.
    EXPECT_EQ(((UINT16 *)b->line[0])[52], 0);
    EXPECT_EQ(((UINT16 *)b->line[0])[53], 9);
    EXPECT_EQ(((UINT16 *)b->line[0])[54], 9);
    EXPECT_EQ(((UINT16 *)b->line[0])[55], 0);
}

TEST_F(ZoomTest, ScaledCallsTheLoopsCannotServeAreRefusedOrSilent)
{
    UINT32 p16[16] = {};
    GfxSet *set = plain_set(4, 4, 1, 4, p16, 1);
    Bitmap *b = bitmap(16, 16, 32);
    set->colortable = nullptr;
    drawgfxzoom(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN_RAW, 0, 0x8000, 0x8000);
    // The silent case comes first, while the message text is still empty; the later cases each
    // expect a different text.
    EXPECT_STREQ(ui_message_text(), "");
    // Put back so that the flag is the one thing wrong with the next call.
    set->colortable = p16;
    set->flags = GFXSET_PACKED;
    drawgfxzoom(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0x8000, 0x8000);
    EXPECT_STREQ(ui_message_text(), "drawgfxzoom packed gfx not supported");
    set->flags = GFXSET_AXES_SWAPPED;
    drawgfxzoom(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0x8000, 0x8000);
    EXPECT_STREQ(ui_message_text(), "drawgfxzoom swapped gfx not supported");
    set->flags = 0;
    set->total_color_codes = 0;
    drawgfxzoom(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0x8000, 0x8000);
    EXPECT_STREQ(ui_message_text(), "drawgfxzoom empty gfx not supported");
}

TEST_F(ZoomTest, PackedElementsAreReadByNibblesInOnePenMode)
{
    UINT32 p16[16];
    // Values above 0xff show that a depth 8 destination keeps just the low byte: 0x101 is stored
    // as 0x01.
    for (int i = 0; i < 16; i++)
        p16[i] = (UINT32)(0x100 + i);
    GfxSet *set = plain_set(4, 2, 1, 4, p16, 1);
    set->flags = GFXSET_PACKED;
    // Four pixels at two per byte take 2 bytes a row, and two rows make an element of 4 bytes.
    set->line_modulo = 2;
    set->element_modulo = 4;
    // The low nibble is the left pixel, so 0x21 0x43 reads as 1, 2, 3, 4 and the second row begins
    // with 5.
    const UINT8 packed[4] = {0x21, 0x43, 0x65, 0x87};
    memcpy(set->pixels, packed, 4);
    for (int depth : {8, 16}) {
        Bitmap *b = bitmap(16, 16, depth);
        drawgfxzoom(b, set, 0, 0, 0, 0, 0, 0, nullptr, PEN_MODE_PEN, 0, 0x20000, 0x10000 + 1);
        const UINT32 want[8] = {1, 1, 2, 2, 3, 3, 4, 4};
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(b->read(b, x, 0), (0x100 + want[x]) & (depth == 8 ? 0xff : 0xffff)) << x;
        EXPECT_EQ(b->read(b, 0, 1), (depth == 8 ? 0x05u : 0x105u));
    }
}

}  // namespace

#include "host/display.h"
#include "host/hostopts.h"

namespace {

// The marking functions tell the display exactly the screen cells they wrote.
TEST_F(PixelTest, MarkingFunctionsReportTheScreenPixelsTheyWrite)
{
    desc.video_flags = VIDEO_TRACKS_DIRTY;
    // The option is global and is restored at the end, so other tests do not inherit dirty
    // tracking.
    int saved = video_options.dirty;
    video_options.dirty = 1;
    ASSERT_EQ(osd_display_start(320, 64, 16, 60, VIDEO_TRACKS_DIRTY, ORIENT_MIRROR_X), 0);
    osd_display_set_visible(0, 319, 0, 63);
    machine.orientation = ORIENT_MIRROR_X;
    Bitmap *b = bitmap(320, 64, 16);
    bitmap_install_pixel_functions(b);
    // Cells are 16 pixels on a side, so column 319 is in cell 19 and row 20 in cell row 1.
    auto cell = [](int cx, int cy) { return display_state()->dirty_grid[cy * DIRTY_GRID_PITCH + cx]; };
    display_dirty_clear();
    b->plot(b, 0, 0, 1);                    // lands in column 319: cell 19
    EXPECT_NE(cell(19, 0), 0);
    EXPECT_EQ(cell(0, 0), 0);
    // Cleared between steps, or cell marks from the previous call would satisfy the next checks.
    display_dirty_clear();
    b->plot_box(b, 0, 20, 40, 4, 1);        // columns 280-319, rows 20-23
    EXPECT_NE(cell(17, 1), 0);
    EXPECT_NE(cell(19, 1), 0);
    // Column 280 falls in cell 17, while cell 16 ends at column 271, so marking it would report
    // pixels that were not written.
    EXPECT_EQ(cell(16, 1), 0);
    EXPECT_EQ(cell(17, 0), 0);
    display_dirty_clear();
    ClipRect clip{0, 15, 32, 47};
    bitmap_fill_rect(b, 2, &clip);          // mirrored: columns 304-319
    EXPECT_NE(cell(19, 2), 0);
    // Columns 304-319 fill cell 19 exactly; a range one pixel too wide on the left would mark cell
    // 18.
    EXPECT_EQ(cell(18, 2), 0);
    osd_display_shutdown();
    video_options.dirty = saved;
}

}  // namespace
