// Drawing a scrolling 64 x 32 map of 8 x 8 tiles onto a 320 x 224 16-bit
// screen, whole-map scroll and per-line row scroll.
#include <benchmark/benchmark.h>

#include <vector>

#include "common.h"
#include "driver.h"
#include "graphics/tilemap.h"
#include "state.h"
#include "zyla.h"

namespace {

std::vector<UINT8> tile_pens(256 * 64);
std::vector<UINT32> colours(16 * 64);

// Tiles repeat every 256 offsets and palettes every 64, so offset 300 takes tile 44 (pens from
// 2816), palette 44 (colours from 704) and flags 0.
void bench_tile_info(int offset)
{
    tile_info.pen_data = &tile_pens[(size_t)(offset % 256) * 64];
    tile_info.pen_table = &colours[(size_t)(offset % 64) * 16];
    tile_info.flags = offset & 3;
    tile_info.category = 0;
}

struct BenchMachine {
    RunningMachine machine{};
    MachineDescription desc{};
    GameRecord game{};
    UINT16 game_colortable[1] = {};
    Bitmap *screen;
    TileMap *map;

    explicit BenchMachine(int type)
    {
        // Since 7 is odd, each run of 16 pens holds every value once, so pen 0, the transparent
        // one, fills 4 of a tile's 64 pixels.
        for (size_t i = 0; i < tile_pens.size(); i++)
            tile_pens[i] = (UINT8)((i * 7 + i / 64) % 16);
        for (size_t i = 0; i < colours.size(); i++)
            colours[i] = (UINT32)i;
        Machine = &machine;
        game.name = "bench";
        machine.gamedrv = &game;
        machine.drv = &desc;
        machine.game_colortable = game_colortable;
        machine.remapped_colortable = colours.data();
        screen = osd_alloc_bitmap(320, 224, 16, 0);
        machine.scrbitmap = screen;
        state_save_clear_registry();
        tilemap_system_start();
        map = tilemap_create(bench_tile_info, tilemap_scan_by_rows, type, 8, 8, 64, 32);
        tilemap_set_transparent_pen(map, 0);
    }
    // Machine points at a member of this object, so it is cleared before that member goes, but
    // only after the tilemap and bitmap are torn down.
    ~BenchMachine()
    {
        tilemap_system_stop();
        bitmap_delete(screen);
        state_save_clear_registry();
        Machine = nullptr;
    }
};

void BM_TilemapScrollWhole(benchmark::State &state)
{
    BenchMachine m((int)state.range(0));
    int frame = 0;
    for (auto _ : state) {
        // Steps of 3 pixels bring x to all eight positions within a tile in 8 frames: 0, 3, 6, 1,
        // 4, 7, 2, 5.
        tilemap_set_scrollx(m.map, 0, frame * 3);
        tilemap_set_scrolly(m.map, 0, frame);
        tilemap_draw(m.screen, nullptr, m.map, 0, 1);
        frame++;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 224);
}
BENCHMARK(BM_TilemapScrollWhole)->Arg(TILEMAP_TYPE_OPAQUE)->Arg(TILEMAP_TYPE_PEN);

void BM_TilemapRowScroll(benchmark::State &state)
{
    BenchMachine m(TILEMAP_TYPE_PEN);
    // One scroll value for each pixel line of the map: 32 rows of 8.
    tilemap_set_scroll_rows(m.map, 256);
    int frame = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; i++)
            tilemap_set_scrollx(m.map, i, frame + i / 4);
        tilemap_draw(m.screen, nullptr, m.map, 0, 0);
        frame++;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 320 * 224);
}
BENCHMARK(BM_TilemapRowScroll);

} // namespace

BENCHMARK_MAIN();
