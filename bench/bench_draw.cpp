// Element drawing speed of the depth bodies: opaque, transparent-pen,
// priority and alpha forms of 16x16 and 8x8 elements into 16- and 32-bit
// bitmaps, in Mpixel/s (items per second are pixels). The plain names run
// the drawing path the processor chose; the _Scalar and _Sse2 forms force
// those paths for the 16-bit 16x16 cases. The _Reference forms draw the
// same elements with a plain per-pixel loop (the same flips, transparent
// pen, priority test and blend) for a ratio to read against.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common.h"
#include "driver.h"
#include "graphics/drawcore.h"
#include "graphics/drawpath.h"
#include "graphics/gfx.h"
#include "zyla.h"

namespace {

// A Scene owns both bitmaps and lends its own desc and pens to the global Machine by pointer, so
// it must stay alive while elements are drawn, and two Scenes must not be alive at once: the
// destructor of the first would clear the pointers the second still needs.
struct Scene {
    MachineDescription desc{};
    std::vector<UINT32> pens;
    std::vector<UINT8> pixels;
    GfxSet set{};
    Bitmap *dest = nullptr;
    Bitmap *pri = nullptr;
    int size;

    Scene(int element, int depth) : size(element)
    {
        // The fixed seed gives each run of one element size the same pens and pixels, so the
        // figures of different drawing forms rest on equal work.
        std::mt19937 rng(7);
        desc.total_colors = 4096;
        desc.color_table_len = 4096;
        pens.resize(4096);
        // Pens keep 15 bits, the three 5-bit fields that the 16-bit blend takes apart. The 32-bit
        // cases draw with the same values.
        for (auto &p : pens)
            p = rng() & 0x7fff;
        Machine->drv = &desc;
        Machine->remapped_colortable = pens.data();
        Machine->orientation = 0;
        alpha_tables_init();
        // Source and destination use the same table row, so both count equally in the blend. The
        // reference loop reads these two pointers as well, which keeps its weights those of the
        // measured code.
        alpha_source_weights = alpha_table[128];
        alpha_dest_weights = alpha_table[128];
        // 64 elements, about a third of each transparent (pen 0).
        pixels.resize((size_t)64 * element * element);
        for (auto &p : pixels)
            p = (rng() % 3) ? (UINT8)(1 + rng() % 15) : 0;
        set.width = set.height = element;
        set.total_elements = 64;
        set.color_granularity = 16;
        set.colortable = pens.data();
        // 256 codes of 16 pens fill the table exactly: the last code with the last pen is 255 * 16
        // + 15 = 4095.
        set.total_color_codes = 256;
        set.pixels = pixels.data();
        set.line_modulo = element;
        // Elements are packed without gaps, 256 bytes each at size 16 and 64 at size 8;
        // reference_element steps through the pixels by the same rule.
        set.element_modulo = element * element;
        dest = osd_alloc_bitmap(320, 240, -depth, 0);
        pri = osd_alloc_bitmap(320, 240, -8, 0);
    }
    ~Scene()
    {
        bitmap_delete(dest);
        bitmap_delete(pri);
        // The global would otherwise keep pointers to members that end with this object.
        Machine->drv = nullptr;
        Machine->remapped_colortable = nullptr;
    }
};

// Selects the drawing path, times batches of 256 elements and puts the best path back at the end,
// so that a forced case does not change the path of the cases after it.
void draw_elements(benchmark::State &state, int depth, PenMode mode, INT32 trans, bool with_pri,
                   DrawPath path = draw_path_best())
{
    // A path that is not available ends the case with an error before a Scene is built, rather
    // than giving another path's speed under this name.
    if (!draw_path_set(path)) {
        state.SkipWithError("drawing path not available");
        return;
    }
    int element = (int)state.range(0);
    Scene s(element, depth);
    auto body = depth == 16 ? drawgfx_depth16 : drawgfx_depth32;
    UINT32 n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; i++, n++) {
            // The position keeps the whole element inside the 320 x 240 bitmap, so no edge needs
            // clipping. At size 16, n = 10 gives x = 370 % 304 = 66 and y = 530 % 224 = 82.
            int x = (int)((n * 37) % (320 - element)), y = (int)((n * 53) % (240 - element));
            // Bits 0 and 1 of n choose the flips, so four draws in a row cover the four
            // combinations, while the masks keep the element below 64 and the colour below 256.
            body(s.dest, &s.set, n & 63, n & 255, n & 1, (n >> 1) & 1, x, y, nullptr, mode,
                 trans, with_pri ? s.pri : nullptr, 0);
        }
    }
    // Skipped transparent pixels count too: one iteration at size 16 is 256 * 256 = 65536 items.
    state.SetItemsProcessed(state.iterations() * 256 * element * element);
    draw_path_set(draw_path_best());
}

// The plain loop: every pixel read through the flips and put by the rule.
enum RefRule { REF_OPAQUE, REF_TRANSPEN, REF_TRANSPEN_PRI, REF_ALPHA };

// Pixel type and rule are template arguments, so the tests on them inside the pixel loop are
// settled at compile time. There is no clipping: the caller must keep the n x n square inside both
// bitmaps.
template <class Px, RefRule R>
void reference_element(const Scene &s, UINT32 code, UINT32 color, int flipx, int flipy, int x,
                       int y)
{
    const int n = s.size;
    const UINT8 *src = s.pixels.data() + (size_t)code * n * n;
    const UINT32 *pens = s.pens.data() + (size_t)color * 16;
    const UINT8 *S = alpha_source_weights, *D = alpha_dest_weights;
    for (int r = 0; r < n; r++) {
        // Flips change only where the source is read; the destination runs forward. With n = 16
        // and flipy set, row 0 reads source row 15.
        const UINT8 *row = src + (size_t)(flipy ? n - 1 - r : r) * n;
        Px *d = (Px *)s.dest->line[y + r] + x;
        UINT8 *q = (UINT8 *)s.pri->line[y + r] + x;
        for (int c = 0; c < n; c++) {
            UINT32 p = row[flipx ? n - 1 - c : c];
            // Pen 0 leaves before either bitmap is written, so a transparent pixel leaves no
            // priority mark.
            if (R != REF_OPAQUE && p == 0)
                continue;
            UINT32 v = pens[p];
            if (R == REF_TRANSPEN_PRI)   // mask 0: never masked; the core's mark
                q[c] = (UINT8)((q[c] & 0x7f) | 31);
            // Each channel is weighted through the tables, then the two packed words are added in
            // one step. A channel's two weighted parts must therefore fit its field, 8 or 5 bits,
            // or the carry would spill into the next channel.
            if (R == REF_ALPHA) {
                UINT32 o = d[c];
                if (sizeof(Px) == 4)
                    v = ((UINT32)S[v & 255] | (UINT32)S[(v >> 8) & 255] << 8 |
                         (UINT32)S[(v >> 16) & 255] << 16) +
                        ((UINT32)D[o & 255] | (UINT32)D[(o >> 8) & 255] << 8 |
                         (UINT32)D[(o >> 16) & 255] << 16);
                else
                    v = ((UINT32)S[v & 31] | (UINT32)S[(v >> 5) & 31] << 5 |
                         (UINT32)S[(v >> 10) & 31] << 10) +
                        ((UINT32)D[o & 31] | (UINT32)D[(o >> 5) & 31] << 5 |
                         (UINT32)D[(o >> 10) & 31] << 10);
            }
            d[c] = (Px)v;
        }
    }
}

// The bitmap depth comes from the pixel type (UINT16 gives 16), so the line pointers cast in
// reference_element match the bitmap.
template <class Px, RefRule R>
void reference_elements(benchmark::State &state)
{
    int element = (int)state.range(0);
    Scene s(element, sizeof(Px) * 8);
    UINT32 n = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; i++, n++) {
            // The same sequence of places, codes, colours and flips as in draw_elements; change
            // both together, or the ratio compares unlike work.
            int x = (int)((n * 37) % (320 - element)), y = (int)((n * 53) % (240 - element));
            reference_element<Px, R>(s, n & 63, n & 255, n & 1, (n >> 1) & 1, x, y);
        }
        // Makes the compiler treat the drawn pixels as read, so that it cannot drop stores that a
        // later element overwrites.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 256 * element * element);
}

void BM_Opaque16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_OPAQUE, 0, false); }
void BM_Transpen16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_PEN, 0, false); }
void BM_TranspenPri16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_PEN, 0, true); }
void BM_Alpha16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_ALPHA, 0, false); }
void BM_Opaque32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_OPAQUE, 0, false); }
void BM_Transpen32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_PEN, 0, false); }
void BM_TranspenPri32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_PEN, 0, true); }
void BM_Alpha32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_ALPHA, 0, false); }

// The variable arguments are mode, transparent pen and priority flag; the path follows them
// because it is the last parameter of draw_elements.
#define FORCED(name, path, ...)                                                            \
    void name(benchmark::State &s) { draw_elements(s, 16, __VA_ARGS__, path); }            \
    BENCHMARK(name)->Arg(16);
FORCED(BM_Opaque16_Scalar, DRAW_PATH_SCALAR, PEN_MODE_OPAQUE, 0, false)
FORCED(BM_Transpen16_Scalar, DRAW_PATH_SCALAR, PEN_MODE_PEN, 0, false)
FORCED(BM_TranspenPri16_Scalar, DRAW_PATH_SCALAR, PEN_MODE_PEN, 0, true)
FORCED(BM_Alpha16_Scalar, DRAW_PATH_SCALAR, PEN_MODE_ALPHA, 0, false)
FORCED(BM_Opaque16_Sse2, DRAW_PATH_SSE2, PEN_MODE_OPAQUE, 0, false)
FORCED(BM_Transpen16_Sse2, DRAW_PATH_SSE2, PEN_MODE_PEN, 0, false)
FORCED(BM_TranspenPri16_Sse2, DRAW_PATH_SSE2, PEN_MODE_PEN, 0, true)
FORCED(BM_Alpha16_Sse2, DRAW_PATH_SSE2, PEN_MODE_ALPHA, 0, false)
#undef FORCED

BENCHMARK(BM_Opaque16)->Arg(16)->Arg(8);
BENCHMARK(BM_Transpen16)->Arg(16)->Arg(8);
BENCHMARK(BM_TranspenPri16)->Arg(16)->Arg(8);
BENCHMARK(BM_Alpha16)->Arg(16)->Arg(8);
BENCHMARK(BM_Opaque32)->Arg(16)->Arg(8);
BENCHMARK(BM_Transpen32)->Arg(16)->Arg(8);
BENCHMARK(BM_TranspenPri32)->Arg(16)->Arg(8);
BENCHMARK(BM_Alpha32)->Arg(16)->Arg(8);

#define REFERENCE(name, Px, rule)                                                          \
    void name(benchmark::State &s) { reference_elements<Px, rule>(s); }                    \
    BENCHMARK(name)->Arg(16)->Arg(8);
REFERENCE(BM_Opaque16_Reference, UINT16, REF_OPAQUE)
REFERENCE(BM_Transpen16_Reference, UINT16, REF_TRANSPEN)
REFERENCE(BM_TranspenPri16_Reference, UINT16, REF_TRANSPEN_PRI)
REFERENCE(BM_Alpha16_Reference, UINT16, REF_ALPHA)
REFERENCE(BM_Opaque32_Reference, UINT32, REF_OPAQUE)
REFERENCE(BM_Transpen32_Reference, UINT32, REF_TRANSPEN)
REFERENCE(BM_TranspenPri32_Reference, UINT32, REF_TRANSPEN_PRI)
REFERENCE(BM_Alpha32_Reference, UINT32, REF_ALPHA)
#undef REFERENCE

}  // namespace

BENCHMARK_MAIN();
