// Twin 16 picture speed: the opaque and the transparent tile layer (plain
// and mirrored) and the sprites, drawn into the board's 320 x 256 16-bit
// screen from random tiles with a third of their pixel words empty. Items
// are pixels: the 320 x 224 visible pixels of a layer, the pixels of the
// sprites' rows. The plain names run the drawing path the processor chose;
// the _Scalar forms force the portable one.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "boardvideo/twin16.h"
#include "common.h"
#include "driver.h"
#include "graphics/drawpath.h"
#include "graphics/generic.h"
#include "zyla.h"

namespace {

struct Board {
    MachineDescription drv{};
    std::vector<UINT32> pens = std::vector<UINT32>(1024);
    std::vector<UINT16> tiles = std::vector<UINT16>(8192);
    std::vector<UINT16> tile_gfx = std::vector<UINT16>(0x20000);
    std::vector<UINT16> sprite_gfx = std::vector<UINT16>(0x10000);
    std::vector<UINT16> sprites = std::vector<UINT16>(0x2000);
    Bitmap *screen;

    Board()
    {
        std::mt19937 rng(11);
        Machine->drv = &drv;
        Machine->orientation = 0;
        for (UINT32 &p : pens)
            p = rng() & 0x7fff;
        Machine->pens = pens.data();
        for (UINT16 &w : tiles)
            w = UINT16(rng());
        for (UINT16 &w : tile_gfx)
            w = rng() % 3 ? UINT16(rng()) : 0;
        for (UINT16 &w : sprite_gfx)
            w = rng() % 3 ? UINT16(rng()) : 0;
        twin16_tile_ram = tiles.data();
        twin16_tile_gfx_ram = tile_gfx.data();
        twin16_sprite_gfx_ram = sprite_gfx.data();
        twin16_single_board = 0;
        spriteram16 = sprites.data();
        screen = osd_alloc_bitmap(320, 256, -16, 0);
    }
    ~Board()
    {
        bitmap_delete(screen);
        twin16_tile_ram = twin16_tile_gfx_ram = twin16_sprite_gfx_ram = nullptr;
        spriteram16 = nullptr;
        Machine->pens = nullptr;
        Machine->drv = nullptr;
    }
};

bool use_path(benchmark::State &state, DrawPath path)
{
    if (draw_path_set(path))
        return true;
    state.SkipWithError("drawing path not available");
    return false;
}

// range(0): 1 the opaque layer, 0 the transparent one; range(1): the video
// control word (bit 1 mirrors the tiles).
void tile_layer(benchmark::State &state, DrawPath path)
{
    if (!use_path(state, path))
        return;
    Board b;
    twin16_videoreg_w(TWIN16_VIDEO_CONTROL, UINT16(state.range(1)), 0);
    int frame = 0;
    for (auto _ : state) {
        twin16_videoreg_w(TWIN16_LAYER_A_SCROLL_X, UINT16(frame * 3), 0);
        twin16_videoreg_w(TWIN16_LAYER_A_SCROLL_Y, UINT16(frame), 0);
        twin16_videoreg_w(TWIN16_LAYER_B_SCROLL_X, UINT16(frame * 5), 0);
        twin16_videoreg_w(TWIN16_LAYER_B_SCROLL_Y, UINT16(frame * 2), 0);
        twin16_draw_tile_layer(b.screen, (int)state.range(0));
        frame++;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 224);
    draw_path_set(draw_path_best());
}

// 64 sprites of every size and flip, some across the screen's edges.
void sprites(benchmark::State &state, DrawPath path)
{
    if (!use_path(state, path))
        return;
    Board b;
    std::mt19937 rng(5);
    struct One {
        int code, x, y, w, h, fx, fy;
    };
    std::vector<One> list;
    long pixels = 0;
    for (int n = 0; n < 64; n++) {
        int w = 16 << (rng() % 3), h = 16 << (rng() % 3);
        list.push_back({(int)(rng() % 64), (int)(rng() % 360) - 20, (int)(rng() % 260) - 10, w, h,
                        (int)(rng() & 1), (int)(rng() & 1)});
        pixels += (long)w * h;
    }
    for (auto _ : state) {
        for (const One &s : list)
            twin16_draw_sprite(b.screen, b.sprite_gfx.data() + s.code * 64, b.pens.data() + 256,
                               s.x, s.y, s.w, s.h, s.fx, s.fy);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * pixels);
    draw_path_set(draw_path_best());
}

void BM_Twin16TileLayer(benchmark::State &s) { tile_layer(s, draw_path_best()); }
void BM_Twin16TileLayer_Scalar(benchmark::State &s) { tile_layer(s, DRAW_PATH_SCALAR); }
void BM_Twin16Sprites(benchmark::State &s) { sprites(s, draw_path_best()); }
void BM_Twin16Sprites_Scalar(benchmark::State &s) { sprites(s, DRAW_PATH_SCALAR); }

#define TWIN16_LAYER_ARGS                                                                  \
    ArgNames({"opaque", "control"})->Args({1, 0})->Args({0, 0})->Args({1, 2})->Args({0, 2})
BENCHMARK(BM_Twin16TileLayer)->TWIN16_LAYER_ARGS;
BENCHMARK(BM_Twin16TileLayer_Scalar)->TWIN16_LAYER_ARGS;
BENCHMARK(BM_Twin16Sprites);
BENCHMARK(BM_Twin16Sprites_Scalar);
#undef TWIN16_LAYER_ARGS

}  // namespace

BENCHMARK_MAIN();
