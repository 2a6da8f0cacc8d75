// Graphics core speed: element decoding, zoomed drawing and palette writes.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "common.h"
#include "driver.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "graphics/pixel.h"
#include "state.h"
#include "zyla.h"

namespace {

// Lives at file level because Machine->drv still points to it after a benchmark has returned.
MachineDescription bench_desc;

// Clears the whole description first, so flags set by one benchmark do not reach the next.
// Settings of a case's own must come after this call.
void setup_machine(int depth)
{
    bench_desc = MachineDescription{};
    bench_desc.total_colors = 1024;
    Machine->drv = &bench_desc;
    Machine->color_depth = depth;
    Machine->orientation = 0;
}

// A 4-plane 16 x 16 layout over 2048 elements (256 KiB of ROM).
void BM_DecodeSet(benchmark::State &state)
{
    setup_machine(16);
    GfxPlaneLayout l{};
    l.width = l.height = 16;
    l.total = 2048;
    l.planes = 4;
    // Offsets count bits. A pixel is 4 adjacent bits, a row 16 * 4 = 64 bits and an element 16 *
    // 64 = 1024 bits, or 128 bytes, which gives the ROM size of 2048 * 128.
    for (int p = 0; p < 4; p++)
        l.plane_offset[p] = (UINT32)p;
    for (int i = 0; i < 16; i++) {
        l.x_offset[i] = (UINT32)(4 * i);
        l.y_offset[i] = (UINT32)(64 * i);
    }
    l.element_increment = 1024;
    std::vector<UINT8> rom(2048 * 128);
    std::mt19937 rng(3);
    for (auto &b : rom)
        b = (UINT8)rng();
    for (auto _ : state) {
        GfxSet *set = gfx_element_decode(rom.data(), &l);
        benchmark::DoNotOptimize(set);
        // Freed inside the loop, so memory does not grow with the iterations; the time therefore
        // includes the release.
        gfx_element_free(set);
    }
    state.SetItemsProcessed(state.iterations() * 2048);
}
BENCHMARK(BM_DecodeSet)->Unit(benchmark::kMillisecond);

// 16 x 16 elements scaled by 1.5 in the one-pen mode; items are pixels.
void BM_DrawZoom(benchmark::State &state)
{
    int depth = (int)state.range(0);
    setup_machine(depth);
    std::vector<UINT32> pens(16 * 16);
    std::vector<UINT8> pixels(16 * 16 * 16);
    std::mt19937 rng(5);
    for (auto &p : pens)
        p = rng();
    for (auto &p : pixels)
        p = (UINT8)(rng() % 16);
    GfxSet set{};
    set.width = set.height = 16;
    set.total_elements = 16;
    set.color_granularity = 16;
    set.colortable = pens.data();
    set.total_color_codes = 16;
    set.pixels = pixels.data();
    set.line_modulo = 16;
    set.element_modulo = 256;
    Bitmap *dest = osd_alloc_bitmap(320, 256, -depth, 0);
    int n = 0;
    for (auto _ : state) {
        // 0x18000 is 1.5 in 16.16 fixed point, so 16 pixels become 24. The limits 296 and 232 are
        // 320 - 24 and 256 - 24, which keeps the scaled element inside the bitmap.
        drawgfxzoom(dest, &set, (UINT32)n, (UINT32)n, n & 1, 0, (n * 37) % 296, (n * 53) % 232,
                    nullptr, PEN_MODE_PEN, 0, 0x18000, 0x18000);
        n++;
    }
    state.SetItemsProcessed(state.iterations() * 24 * 24);
    bitmap_delete(dest);
}
BENCHMARK(BM_DrawZoom)->Arg(8)->Arg(16)->Arg(32);

// Palette writes with shadow and highlight copies.
void BM_PaletteSetColor(benchmark::State &state)
{
    setup_machine(16);
    // Must stand between setup_machine, which clears the flags, and palette_create.
    bench_desc.video_flags = VIDEO_SHADOW_PENS | VIDEO_HIGHLIGHT_PENS;
    if (palette_create()) {
        state.SkipWithError("palette_create failed");
        return;
    }
    UINT32 i = 0;
    for (auto _ : state) {
        // The step 7 is odd, so the masked index visits all 1024 colours before one repeats, and
        // the components change along with it.
        palette_set_color(i & 1023, (UINT8)i, (UINT8)(i >> 3), (UINT8)(i >> 6));
        i += 7;
    }
    state.SetItemsProcessed(state.iterations());
    palette_destroy();
    state_save_clear_registry();    // the next run registers the palette again
}
BENCHMARK(BM_PaletteSetColor);

}  // namespace

BENCHMARK_MAIN();
