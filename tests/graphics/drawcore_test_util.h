// Shared fixture of the drawing-core tests: guarded bitmaps whose whole
// memory (guard border included) is compared against a reference copy, and
// the machine state the cores read, saved and put back around each test.
#pragma once

#include <cstring>
#include <random>
#include <vector>

#include "common.h"
#include "driver.h"
#include "graphics/drawpath.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "support/zyla_test.h"
#include "ui/usrintrf.h"
#include "zyla.h"

// A bitmap allocated without the orientation swap, with its whole block
// (rows -16 .. height + 15, every pixel of each row) reachable.
struct TestBitmap {
    Bitmap *bm = nullptr;
    int bpp = 1;
    TestBitmap(int w, int h, int depth)
    {
        bm = osd_alloc_bitmap(w, h, -depth, 0);
        bpp = depth == 8 ? 1 : (depth == 15 || depth == 16) ? 2 : 4;
    }
    ~TestBitmap() { bitmap_delete(bm); }
    TestBitmap(const TestBitmap &) = delete;
    TestBitmap &operator=(const TestBitmap &) = delete;
    UINT8 *block() const { return (UINT8 *)bm->line[-BITMAP_SAFETY] - BITMAP_SAFETY * bpp; }
    size_t block_bytes() const { return (size_t)(bm->height + 2 * BITMAP_SAFETY) * bm->rowbytes; }
    std::vector<UINT8> snapshot() const
    {
        return std::vector<UINT8>(block(), block() + block_bytes());
    }
    void fill_random(std::mt19937 &rng)
    {
        UINT8 *b = block();
        for (size_t i = 0; i < block_bytes(); i++)
            b[i] = (UINT8)rng();
    }
    // Pixel (x, y) of a snapshot, guard pixels included.
    UINT32 get(const std::vector<UINT8> &snap, int x, int y) const
    {
        size_t off = (size_t)(y + BITMAP_SAFETY) * bm->rowbytes + (size_t)(x + BITMAP_SAFETY) * bpp;
        UINT32 v = 0;
        memcpy(&v, &snap[off], bpp);
        return v;
    }
    void set(std::vector<UINT8> &snap, int x, int y, UINT32 v) const
    {
        size_t off = (size_t)(y + BITMAP_SAFETY) * bm->rowbytes + (size_t)(x + BITMAP_SAFETY) * bpp;
        memcpy(&snap[off], &v, bpp);
    }
    UINT32 pixel(int x, int y) const
    {
        UINT32 v = 0;
        memcpy(&v, (UINT8 *)bm->line[y] + (size_t)x * bpp, bpp);
        return v;
    }
    void plot(int x, int y, UINT32 v) { memcpy((UINT8 *)bm->line[y] + (size_t)x * bpp, &v, bpp); }
};

inline UINT32 truncate_to(int bpp, UINT32 v)
{
    return bpp == 4 ? v : bpp == 2 ? (v & 0xffff) : (v & 0xff);
}

// Saves what the cores read and puts it back afterwards.
class DrawCoreTest : public ZylaTest {
protected:
    MachineDescription desc{};
    RunningMachine saved_machine{};
    UINT16 *saved_shadow = nullptr;
    const UINT8 *saved_sw = nullptr, *saved_dw = nullptr;
    Bitmap *saved_priority = nullptr;
    UINT8 saved_table[256];
    INT32 saved_mark = 31;
    UINT32 saved_nomark = 0;
    DrawPath saved_path = DRAW_PATH_SCALAR;
    std::vector<UINT16> shadow;

    void SetUp() override
    {
        ZylaTest::SetUp();
        saved_machine = *Machine;
        saved_shadow = palette_shadow_table;
        saved_sw = alpha_source_weights;
        saved_dw = alpha_dest_weights;
        saved_priority = priority_bitmap;
        memcpy(saved_table, pen_drawmode_table, 256);
        saved_mark = priority_mark_value;
        saved_nomark = shadow_nomark;
        saved_path = draw_path();
        desc.refresh_rate_hz = 60;  // messages last two seconds
        Machine->drv = &desc;
        Machine->orientation = 0;
        alpha_tables_init();
        shadow.resize(65536);
        for (UINT32 i = 0; i < 65536; i++)
            shadow[i] = (UINT16)(i * 7 + 3);
        palette_shadow_table = shadow.data();
        ui_show_message("%s", "");
    }
    void TearDown() override
    {
        *Machine = saved_machine;
        palette_shadow_table = saved_shadow;
        alpha_source_weights = saved_sw;
        alpha_dest_weights = saved_dw;
        priority_bitmap = saved_priority;
        memcpy(pen_drawmode_table, saved_table, 256);
        priority_mark_value = saved_mark;
        shadow_nomark = saved_nomark;
        draw_path_set(saved_path);
    }
};
