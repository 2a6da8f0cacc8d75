// Element drawing speed of the depth bodies: opaque, transparent-pen,
// priority and alpha forms of 16x16 and 8x8 elements into 16- and 32-bit
// bitmaps, in Mpixel/s (items per second are pixels). The plain names run
// the drawing path the processor chose; the _Scalar and _Sse2 forms force
// those paths for the 16-bit 16x16 cases.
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
        std::mt19937 rng(7);
        desc.total_colors = 4096;
        desc.color_table_len = 4096;
        pens.resize(4096);
        for (auto &p : pens)
            p = rng() & 0x7fff;
        Machine->drv = &desc;
        Machine->remapped_colortable = pens.data();
        Machine->orientation = 0;
        alpha_tables_init();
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
        set.total_color_codes = 256;
        set.pixels = pixels.data();
        set.line_modulo = element;
        set.element_modulo = element * element;
        dest = osd_alloc_bitmap(320, 240, -depth, 0);
        pri = osd_alloc_bitmap(320, 240, -8, 0);
    }
    ~Scene()
    {
        bitmap_delete(dest);
        bitmap_delete(pri);
        Machine->drv = nullptr;
        Machine->remapped_colortable = nullptr;
    }
};

void draw_elements(benchmark::State &state, int depth, PenMode mode, INT32 trans, bool with_pri,
                   DrawPath path = draw_path_best())
{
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
            int x = (int)((n * 37) % (320 - element)), y = (int)((n * 53) % (240 - element));
            body(s.dest, &s.set, n & 63, n & 255, n & 1, (n >> 1) & 1, x, y, nullptr, mode,
                 trans, with_pri ? s.pri : nullptr, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * 256 * element * element);
    draw_path_set(draw_path_best());
}

void BM_Opaque16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_OPAQUE, 0, false); }
void BM_Transpen16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_PEN, 0, false); }
void BM_TranspenPri16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_PEN, 0, true); }
void BM_Alpha16(benchmark::State &s) { draw_elements(s, 16, PEN_MODE_ALPHA, 0, false); }
void BM_Opaque32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_OPAQUE, 0, false); }
void BM_Transpen32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_PEN, 0, false); }
void BM_TranspenPri32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_PEN, 0, true); }
void BM_Alpha32(benchmark::State &s) { draw_elements(s, 32, PEN_MODE_ALPHA, 0, false); }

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

}  // namespace

BENCHMARK_MAIN();
