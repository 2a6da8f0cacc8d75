// The Twin 16 picture on small synthetic fixtures: tile layers against a
// reference that samples the whole 512 x 512 layer per screen pixel, sprite
// slots, sprite drawing and passes, the text layer's drawgfx calls, the
// layer order of the screen update, the palette and the video registers.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "boardvideo/twin16.h"
#include "common.h"
#include "drivers/twin16.h"
#include "graphics/drawcore.h"
#include "graphics/drawpath.h"
#include "graphics/generic.h"
#include "graphics/gfx.h"
#include "graphics/palette.h"
#include "sndchips/sound_fixture.h"
#include "support/zyla_test.h"
#include "zyla.h"


namespace {

// A bitmap of our own: 320 x 256 with 16 guard pixels all round.
template <typename Pixel> struct TestBitmap {
    static constexpr int W = 320, H = 256, G = 16, PITCH = W + 2 * G;
    std::vector<Pixel> store = std::vector<Pixel>((size_t)PITCH * (H + 2 * G));
    std::vector<void *> lines = std::vector<void *>(H + 2 * G);
    Bitmap bitmap{};
    TestBitmap()
    {
        for (int y = 0; y < H + 2 * G; y++)
            lines[y] = &store[(size_t)y * PITCH + G];
        bitmap.width = W;
        bitmap.height = H;
        bitmap.depth = sizeof(Pixel) == 1 ? 8 : sizeof(Pixel) == 2 ? 16 : 32;
        bitmap.line = lines.data() + G;
        bitmap.base = bitmap.line[0];
        bitmap.rowpixels = PITCH;
        bitmap.rowbytes = PITCH * (int)sizeof(Pixel);
    }
    Pixel at(int x, int y) const { return ((const Pixel *)bitmap.line[y])[x]; }
    void fill(Pixel v) { std::fill(store.begin(), store.end(), v); }
};

// What the text layer asks of drawgfx.
struct GfxCall {
    UINT32 code, color;
    int flipx, flipy, x, y;
    ClipRect clip;
    PenMode mode;
    INT32 transparency;
};
std::vector<GfxCall> gfx_calls;
UINT16 pixel_under_first_text_call;
TestBitmap<UINT16> *screen_for_calls;
void record_drawgfx(Bitmap *, const GfxSet *, UINT32 code, UINT32 color, int flipx, int flipy,
                    int sx, int sy, const ClipRect *clip, PenMode mode, INT32 transparency,
                    Bitmap *, UINT32)
{
    if (gfx_calls.empty() && screen_for_calls)
        pixel_under_first_text_call = screen_for_calls->at(130, 100);
    gfx_calls.push_back({ code, color, flipx, flipy, sx, sy, *clip, mode, transparency });
}

void no_irq(int, int, int) {}
void no_irq_vectored(int, int, int, int) {}
const Twin16IrqHooks quiet_hooks = { no_irq, no_irq_vectored };

class Twin16Video : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved = nullptr;
    MachineDescription drv{};
    std::vector<UINT32> pens = std::vector<UINT32>(1024);
    std::vector<UINT16> sprites = std::vector<UINT16>(0x2000);
    std::vector<UINT16> tiles = std::vector<UINT16>(8192);
    std::vector<UINT16> text = std::vector<UINT16>(4096);
    std::vector<UINT16> tile_gfx = std::vector<UINT16>(0x20000);
    std::vector<UINT16> sprite_gfx = std::vector<UINT16>(0x10000);
    std::vector<UINT16> rom = std::vector<UINT16>(0x100000);
    GfxSet text_set{};
    std::vector<UINT32> text_colors = std::vector<UINT32>(256);
    std::mt19937 rng{ 1234 };

    void SetUp() override
    {
        ZylaTest::SetUp();
        saved = Machine;
        Machine = &machine;
        machine.drv = &drv;
        for (UINT32 i = 0; i < pens.size(); i++)
            pens[i] = i;
        machine.pens = pens.data();
        machine.visible_area = { 0, 319, 16, 239 };
        text_set.width = text_set.height = 8;
        text_set.total_elements = 512;
        text_set.color_granularity = 16;
        text_set.colortable = text_colors.data();
        text_set.total_color_codes = 16;
        machine.gfx[0] = &text_set;
        spriteram16 = sprites.data();
        twin16_tile_ram = tiles.data();
        twin16_text_ram = text.data();
        twin16_tile_gfx_ram = tile_gfx.data();
        twin16_sprite_gfx_ram = sprite_gfx.data();
        twin16_gfx_rom = (UINT8 *)rom.data();
        twin16_gfx_rom_length = (UINT32)rom.size() * 2;
        twin16_set_irq_hooks(&quiet_hooks);
        gfx_calls.clear();
        screen_for_calls = nullptr;
        gfx_depth_bodies.drawgfx[1] = record_drawgfx;
    }
    void TearDown() override
    {
        draw_path_set(draw_path_best());
        gfx_depth_bodies = gfx_depth_bodies_default;
        spriteram16 = nullptr;
        Machine = saved;
    }
    void randomize(std::vector<UINT16> &v)
    {
        for (UINT16 &w : v)
            w = UINT16(rng());
    }
    static void reg(int n, UINT16 v) { twin16_videoreg_w((UINT32)n, v, 0); }
    // Runs body on every drawing path this processor offers: the row
    // writers of the tile layers and sprites differ by path.
    template <typename F> static void each_path(F body)
    {
        for (int p = 0; p < DRAW_PATH_COUNT; p++) {
            if (!draw_path_set((DrawPath)p))
                continue;
            SCOPED_TRACE(draw_path_name((DrawPath)p));
            body();
        }
        draw_path_set(draw_path_best());
    }
    UINT16 *slot(int n) { return &sprites[0x1800 + 4 * n]; }
};

// ---------------------------------------------------------------------------
// Tile layers
// ---------------------------------------------------------------------------

// The reference: screen pixel -> pixel of the 512 x 512 layer, flips as
// mirror images of the screen, bit 5 reversing the rows inside each tile,
// and a tile shown only when its screen origin passes the cull.
struct LayerRef {
    const UINT16 *tiles;       // the layer's 4096 words
    const UINT16 *source;      // pixel words
    UINT32 bank[4];
    int scroll_x, scroll_y, pen_base;
    bool flipx, flipy, bit5, opaque;

    // -1: nothing drawn at (sx, sy).
    int pen(int sx, int sy) const
    {
        int lx = flipx ? (319 - sx + scroll_x) & 511 : (sx + scroll_x) & 511;
        int ly = flipy ? (255 - sy + scroll_y) & 511 : (sy + scroll_y) & 511;
        int ox = flipx ? sx - 7 + (lx & 7) : sx - (lx & 7);
        int oy = flipy ? sy - 7 + (ly & 7) : sy - (ly & 7);
        if (ox <= -8 || ox > 319 || oy <= 8 || oy > 239)
            return -1;
        UINT16 w = tiles[(ly >> 3) * 64 + (lx >> 3)];
        int k = (ly & 7) ^ (bit5 ? 7 : 0);
        int j = lx & 7;
        UINT32 word = bank[(w >> 11) & 3] * 0x8000 + (w & 0x7ff) * 16u + 2 * k + j / 4;
        int pix = (source[word] >> (12 - 4 * (j & 3))) & 15;
        if (!pix && !opaque)
            return -1;
        return pen_base + 16 * (w >> 13) + pix;
    }
};

TEST_F(Twin16Video, TileLayersMatchTheReference)
{
    randomize(tiles);
    randomize(tile_gfx);
    for (UINT16 &w : tile_gfx)   // plenty of transparent pixels
        if (rng() % 3 == 0)
            w &= 0x0f0f;
    const UINT16 controls[] = { 0x0000, 0x0008, 0x0001, 0x0002, 0x0003, 0x0020, 0x0021, 0x002b };
    TestBitmap<UINT16> screen;
    each_path([&] {
        for (UINT16 control : controls) {
            for (int opaque = 0; opaque < 2; opaque++) {
                int sxa = (int)(rng() & 0xffff), sya = (int)(rng() & 0xffff);
                int sxb = (int)(rng() & 0xffff), syb = (int)(rng() & 0xffff);
                reg(TWIN16_VIDEO_CONTROL, control);
                reg(TWIN16_LAYER_A_SCROLL_X, UINT16(sxa));
                reg(TWIN16_LAYER_A_SCROLL_Y, UINT16(sya));
                reg(TWIN16_LAYER_B_SCROLL_X, UINT16(sxb));
                reg(TWIN16_LAYER_B_SCROLL_Y, UINT16(syb));
                screen.fill(0xffff);
                twin16_draw_tile_layer(&screen.bitmap, opaque);

                bool layer_a = ((control >> 3) & 1) == opaque;
                bool fx = control & 2, fy = control & 1;
                int scx = layer_a ? sxa : sxb, scy = layer_a ? sya : syb;
                LayerRef ref = { tiles.data() + (layer_a ? 0 : 4096), tile_gfx.data(), { 0, 1, 2, 3 },
                                 scx, scy, layer_a ? 512 : 640, fx, fy, (control & 0x20) != 0,
                                 opaque != 0 };
                int mismatches = 0;
                for (int y = 0; y < 256; y++)
                    for (int x = 0; x < 320; x++) {
                        int want = ref.pen(x, y);
                        int got = screen.at(x, y) == 0xffff ? -1 : screen.at(x, y);
                        if (want != got && mismatches++ < 5)
                            ADD_FAILURE() << "control " << control << " opaque " << opaque << " at "
                                          << x << "," << y << ": " << got << " want " << want;
                    }
                EXPECT_EQ(mismatches, 0);
            }
        }
    });
}

TEST_F(Twin16Video, LayerOrderFollowsControlBitThree)
{
    // Layer A all colour 1, layer B all colour 2, every pixel 5.
    for (int i = 0; i < 4096; i++) {
        tiles[i] = 0x2000;
        tiles[4096 + i] = 0x4000;
    }
    for (int i = 0; i < 16; i++)
        tile_gfx[i] = 0x5555;
    TestBitmap<UINT16> screen;
    reg(TWIN16_VIDEO_CONTROL, 0x0008);
    twin16_draw_tile_layer(&screen.bitmap, 1);
    EXPECT_EQ(screen.at(100, 100), 512 + 16 + 5);
    reg(TWIN16_VIDEO_CONTROL, 0x0000);
    twin16_draw_tile_layer(&screen.bitmap, 1);
    EXPECT_EQ(screen.at(100, 100), 640 + 32 + 5);
    // Unscrolled, whole tiles cover lines 16-239; scrolled, tiles whose top
    // line is 9 to 239 are drawn whole, so lines 9-246 can be reached.
    EXPECT_EQ(screen.at(100, 15), 0);
    EXPECT_EQ(screen.at(100, 16), 640 + 32 + 5);
    EXPECT_EQ(screen.at(100, 239), 640 + 32 + 5);
    EXPECT_EQ(screen.at(100, 240), 0);
    TestBitmap<UINT16> up, down;
    reg(TWIN16_LAYER_B_SCROLL_Y, 7);
    twin16_draw_tile_layer(&up.bitmap, 1);
    EXPECT_EQ(up.at(100, 8), 0);
    EXPECT_EQ(up.at(100, 9), 640 + 32 + 5);
    reg(TWIN16_LAYER_B_SCROLL_Y, 1);
    twin16_draw_tile_layer(&down.bitmap, 1);
    EXPECT_EQ(down.at(100, 246), 640 + 32 + 5);
    EXPECT_EQ(down.at(100, 247), 0);
}

TEST_F(Twin16Video, SingleBoardTilesComeFromTheRomByBank)
{
    twin16_single_board = 1;
    for (int i = 0; i < 4096; i++)
        tiles[4096 + i] = UINT16((i & 3) << 11 | 7);   // banks 0-3 by column, tile 7
    for (int b = 0; b < 16; b++)
        for (int w = 0; w < 16; w++)
            rom[b * 0x8000 + 7 * 16 + w] = UINT16(0x1111 * (b & 15));
    twin16_tile_bank_w(0, 0x9a3c, 0);   // banks 0xc, 3, 0xa, 9
    TestBitmap<UINT16> screen;
    twin16_draw_tile_layer(&screen.bitmap, 1);   // control 0: background is layer B
    const int bank_of_column[4] = { 0xc, 0x3, 0xa, 0x9 };
    for (int col = 0; col < 4; col++)
        EXPECT_EQ(screen.at(8 * col + 1, 100), 640 + bank_of_column[col]) << col;
}

TEST_F(Twin16Video, EightBitBitmapsTakeTheSameTiles)
{
    randomize(tiles);
    randomize(tile_gfx);
    for (UINT32 &p : pens)
        p &= 0xff;
    reg(TWIN16_VIDEO_CONTROL, 0x0023);
    reg(TWIN16_LAYER_B_SCROLL_X, 77);
    reg(TWIN16_LAYER_A_SCROLL_Y, 5);
    each_path([&] {
        for (int opaque = 0; opaque < 2; opaque++) {
            TestBitmap<UINT8> small;
            TestBitmap<UINT16> wide;
            small.fill(0xee);
            wide.fill(0xee);
            twin16_draw_tile_layer(&small.bitmap, opaque);
            twin16_draw_tile_layer(&wide.bitmap, opaque);
            for (int y = 0; y < 256; y += 3)
                for (int x = 0; x < 320; x += 7)
                    ASSERT_EQ(small.at(x, y), wide.at(x, y))
                        << x << "," << y << " opaque " << opaque;
        }
    });
}

// ---------------------------------------------------------------------------
// Sprite slots
// ---------------------------------------------------------------------------

TEST_F(Twin16Video, SlotsAreBuiltFromEnabledRecords)
{
    for (int n = 0; n < 512; n++)
        for (int k = 0; k < 4; k++)
            slot(n)[k] = 0x1111;
    UINT16 *r0 = &sprites[0];
    r0[0] = 0x8203;   // slot 3, priority bit
    r0[2] = 0xffff;   // attributes: only bits 0-9 are kept
    r0[3] = 0x1805;
    r0[4] = 0x0012;
    r0[5] = 0x3456;   // x = 0x1234
    r0[6] = 0x00ff;
    r0[7] = 0x8000;   // y = 0xff80
    UINT16 *r1 = &sprites[40];
    r1[0] = 0x0204;   // disabled
    r1[3] = 0x7777;
    UINT16 *last = &sprites[153 * 40];
    last[0] = 0x8005;
    last[3] = 0x0042;
    reg(TWIN16_SPRITE_SCROLL_X, 0x0034);
    reg(TWIN16_SPRITE_SCROLL_Y, 0xff90);   // y wraps to 0xfff0
    twin16_build_sprite_list();

    EXPECT_EQ(slot(3)[0], 0x1805);
    EXPECT_EQ(slot(3)[1], 0x1200);
    EXPECT_EQ(slot(3)[2], 0xfff0);
    EXPECT_EQ(slot(3)[3], 0x03ff | 0x4000 | 0x8000);
    EXPECT_EQ(slot(4)[0], 0);        // cleared, not filled
    EXPECT_EQ(slot(5)[0], 0x0042);   // the last record is read
    EXPECT_EQ(slot(5)[3], 0x8000);
    EXPECT_EQ(slot(255)[0], 0);
    EXPECT_EQ(slot(256)[0], 0x1111);  // slots 256-511 stay as written
    EXPECT_EQ(slot(511)[3], 0x1111);

    // A later record with the same slot number wins.
    r1[0] = 0x8003;
    twin16_build_sprite_list();
    EXPECT_EQ(slot(3)[0], 0x7777);
}

TEST_F(Twin16Video, ScreenUpdateBuildsSlotsWhenDueAndAllowed)
{
    sprites[0] = 0x8001;
    sprites[3] = 0x0abc;
    TestBitmap<UINT16> screen;
    EXPECT_EQ(twin16_sprite_list_due(), 0);
    twin16_draw_screen(&screen.bitmap, nullptr);   // the first update builds nothing
    EXPECT_EQ(slot(1)[0], 0);
    EXPECT_EQ(twin16_sprite_list_due(), 1);
    twin16_draw_screen(&screen.bitmap, nullptr);
    EXPECT_EQ(slot(1)[0], 0x0abc);

    // While bit 6 is set the update leaves the slots alone.
    twin16_main_control_w(0, 0x0040, 0);
    sprites[3] = 0x0def;
    twin16_draw_screen(&screen.bitmap, nullptr);
    EXPECT_EQ(slot(1)[0], 0x0abc);
    // The falling edge builds them and the next update does not build again.
    twin16_main_control_w(0, 0x0000, 0);
    EXPECT_EQ(slot(1)[0], 0x0def);
    EXPECT_EQ(twin16_sprite_list_due(), 0);
    sprites[3] = 0x0123;
    twin16_draw_screen(&screen.bitmap, nullptr);
    EXPECT_EQ(slot(1)[0], 0x0def);
    twin16_draw_screen(&screen.bitmap, nullptr);
    EXPECT_EQ(slot(1)[0], 0x0123);
}

// ---------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------

// Reference for one sprite, from the screen side.
int sprite_ref(const UINT16 *src, int x, int y, int w, int h, int fx, int fy, int sx, int sy)
{
    int u = sx - x, v = sy - y;
    if (u < 0 || u >= w || v < 0 || v >= h || sx > 319 || sy < 16 || sy > 239)
        return -1;
    int j = fx ? w - 1 - u : u;
    int i = fy ? h - 1 - v : v;
    int pix = (src[i * (w / 4) + j / 4] >> (12 - 4 * (j & 3))) & 15;
    return pix ? 256 + pix : -1;
}

TEST_F(Twin16Video, SpritesMatchTheReference)
{
    randomize(sprite_gfx);
    for (int i = 0; i < 0x10000; i += 5)   // empty words and whole empty rows too
        sprite_gfx[i] = 0;
    for (int i = 0; i < 0x10000; i += 256)
        std::fill(&sprite_gfx[i], &sprite_gfx[i + 32], 0);
    TestBitmap<UINT16> screen;
    each_path([&] {
        for (int round = 0; round < 40; round++) {
            int w = 16 << (rng() % 4), h = 16 << (rng() % 4);
            int x = (int)(rng() % 480) - 140, y = (int)(rng() % 400) - 140;
            int fx = rng() & 1, fy = rng() & 1;
            screen.fill(0xffff);
            twin16_draw_sprite(&screen.bitmap, sprite_gfx.data(), pens.data() + 256, x, y, w, h, fx, fy);
            for (int sy = 0; sy < 256; sy++)
                for (int sx = 0; sx < 320; sx++) {
                    int want = sprite_ref(sprite_gfx.data(), x, y, w, h, fx, fy, sx, sy);
                    int got = screen.at(sx, sy) == 0xffff ? -1 : screen.at(sx, sy);
                    ASSERT_EQ(got, want) << "round " << round << " at " << sx << "," << sy;
                }
            // Nothing outside the screen's columns and the visible lines.
            for (int sy = -16; sy < 272; sy++)
                for (int sx = -16; sx < 336; sx++)
                    if (sx < 0 || sx > 319 || sy < 16 || sy > 239) {
                        ASSERT_EQ(screen.at(sx, sy), 0xffff) << sx << "," << sy;
                    }
        }
    });
}

TEST_F(Twin16Video, EightBitBitmapsTakeTheSameSprites)
{
    randomize(sprite_gfx);
    for (int i = 0; i < 0x10000; i += 3)
        sprite_gfx[i] &= 0x0ff0;
    for (UINT32 &p : pens)
        p &= 0xff;
    each_path([&] {
        for (int round = 0; round < 20; round++) {
            int w = 16 << (rng() % 4), h = 16 << (rng() % 4);
            int x = (int)(rng() % 480) - 140, y = (int)(rng() % 400) - 140;
            int fx = rng() & 1, fy = rng() & 1;
            TestBitmap<UINT8> small;
            TestBitmap<UINT16> wide;
            small.fill(0xee);
            wide.fill(0xee);
            const UINT16 *src = sprite_gfx.data();
            twin16_draw_sprite(&small.bitmap, src, pens.data() + 256, x, y, w, h, fx, fy);
            twin16_draw_sprite(&wide.bitmap, src, pens.data() + 256, x, y, w, h, fx, fy);
            for (int sy = -16; sy < 272; sy++)
                for (int sx = -16; sx < 336; sx++)
                    ASSERT_EQ(small.at(sx, sy), wide.at(sx, sy))
                        << "round " << round << " at " << sx << "," << sy;
        }
    });
}

TEST_F(Twin16Video, PassesSourcesAndRemappedCodes)
{
    // gfx_rom word (0x80000 + 0x805 * 128) / 2: an all-ones 16 x 16 sprite.
    for (int i = 0; i < 64; i++)
        rom[(0x80000 + 0x805 * 128) / 2 + i] = 0x1111;
    UINT16 *s = slot(0);
    s[0] = 0x1805;
    s[1] = 0xfff8;   // x = -8
    s[2] = 100;
    s[3] = 0x8003;   // colour 3
    for (int n = 1; n < 512; n++)
        slot(n)[0] = 0xffff;
    TestBitmap<UINT16> screen;
    twin16_draw_sprites(&screen.bitmap, 1);
    EXPECT_EQ(screen.at(0, 100), 256 + 48 + 1);
    EXPECT_EQ(screen.at(7, 115), 256 + 48 + 1);
    EXPECT_EQ(screen.at(8, 100), 0);
    screen.fill(0);
    twin16_draw_sprites(&screen.bitmap, 0);   // high byte 0x18, bit 14 clear
    EXPECT_EQ(screen.at(3, 100), 256 + 48 + 1);
    screen.fill(0);
    s[3] = 0xc003;
    twin16_draw_sprites(&screen.bitmap, 0);
    EXPECT_EQ(screen.at(3, 100), 0);
    twin16_draw_sprites(&screen.bitmap, 1);
    EXPECT_EQ(screen.at(3, 100), 256 + 48 + 1);

    // Codes with bits 12-13 = 2: byte 0x100000, or 0x180000 with bit 14.
    struct Source {
        UINT16 code;
        UINT32 byte;
    };
    const Source sources[] = { { 0x0002, 0x100 }, { 0x2002, 0x100100 }, { 0x6002, 0x180100 },
                               { 0x3001, 0 }, { 0x21c8, 0x100000 + 0x1c0 * 128 },
                               { 0x0516, 0x510 * 128 } };
    for (const Source &src : sources) {
        SCOPED_TRACE(src.code);
        std::fill(rom.begin(), rom.end(), 0);
        std::fill(sprite_gfx.begin(), sprite_gfx.end(), 0);
        UINT16 *mem = (src.code & 0x3000) == 0x3000 ? sprite_gfx.data() : rom.data();
        UINT32 base = (src.code & 0x3000) == 0x3000 ? 0x80 * (src.code & 0xfff) : src.byte;
        mem[base / 2] = 0x7000;
        s[0] = src.code;
        s[1] = 50;
        s[3] = 0x8000;
        screen.fill(0);
        twin16_draw_sprites(&screen.bitmap, 1);
        EXPECT_EQ(screen.at(50, 100), 256 + 7);
    }

    // A code of 0xffff is never drawn; a source past its memory draws nothing.
    s[0] = 0xffff;
    screen.fill(0);
    twin16_draw_sprites(&screen.bitmap, 1);
    EXPECT_EQ(screen.at(50, 100), 0);
    s[0] = 0x3fff;   // element 0xfff of the 128 KB sprite RAM
    std::fill(sprite_gfx.begin(), sprite_gfx.end(), 0xffff);
    twin16_draw_sprites(&screen.bitmap, 1);
    EXPECT_EQ(screen.at(50, 100), 0);
}

TEST_F(Twin16Video, ScreenFlipMovesAndMirrorsSprites)
{
    // A 16 x 16 RAM sprite whose first pixel (top left) is 9, the rest 1.
    for (int i = 0; i < 64; i++)
        sprite_gfx[i] = 0x1111;
    sprite_gfx[0] = 0x9111;
    UINT16 *s = slot(0);
    s[0] = 0x3000;
    s[1] = 20;
    s[2] = 40;
    s[3] = 0x8000;
    TestBitmap<UINT16> screen;
    reg(TWIN16_VIDEO_CONTROL, 0x0003);
    twin16_draw_sprites(&screen.bitmap, 1);
    // x = 320 - 16 - 20, y = 256 - 16 - 40, both mirrored: pixel 9 at the bottom right.
    EXPECT_EQ(screen.at(284 + 15, 200 + 15), 256 + 9);
    EXPECT_EQ(screen.at(284, 200), 256 + 1);
}

// ---------------------------------------------------------------------------
// Text layer and the whole update
// ---------------------------------------------------------------------------

TEST_F(Twin16Video, TextCellsGoThroughDrawgfx)
{
    text[0] = 0x1e05;           // colour 15, code 5
    text[64 * 30 + 63] = 0x03ff;
    text[64 * 31] = 0x0001;     // row 31 is not drawn
    TestBitmap<UINT16> screen;
    twin16_draw_text_layer(&screen.bitmap);
    ASSERT_EQ(gfx_calls.size(), 64u * 31);
    EXPECT_EQ(gfx_calls[0].code, 5u);
    EXPECT_EQ(gfx_calls[0].color, 15u);
    EXPECT_EQ(gfx_calls[0].mode, PEN_MODE_PEN);
    EXPECT_EQ(gfx_calls[0].transparency, 0);
    EXPECT_EQ(gfx_calls[0].clip.min_y, 16);
    EXPECT_EQ(gfx_calls[0].clip.max_y, 239);
    const GfxCall &last = gfx_calls.back();
    EXPECT_EQ(last.code, 0x1ffu);
    EXPECT_EQ(last.color, 1u);
    EXPECT_EQ(last.x, 504);
    EXPECT_EQ(last.y, 240);

    gfx_calls.clear();
    reg(TWIN16_VIDEO_CONTROL, 0x0003);
    twin16_draw_text_layer(&screen.bitmap);
    EXPECT_EQ(gfx_calls[0].x, 312);
    EXPECT_EQ(gfx_calls[0].y, 248);
    EXPECT_EQ(gfx_calls[0].flipx, 1);
    EXPECT_EQ(gfx_calls[0].flipy, 1);
    EXPECT_EQ(gfx_calls[1].x, 304);
}

// Characters with no pen but 0 are passed over, frame after frame, as the
// text RAM and the character set change.
TEST_F(Twin16Video, BlankTextCellsArePassedOverAsTheTextChanges)
{
    std::vector<UINT32> usage(512, 1u);   // pen 0 only
    usage[2] = 1u << 3;
    text_set.pen_usage = usage.data();
    for (int i = 0; i < 64 * 31; i++)
        text[size_t(i)] = 1;
    text[5] = 2;
    TestBitmap<UINT16> screen;
    auto drawn = [&] {
        gfx_calls.clear();
        twin16_draw_text_layer(&screen.bitmap);
        std::vector<int> cells;
        for (const GfxCall &c : gfx_calls)
            cells.push_back(c.y / 8 * 64 + c.x / 8);
        return cells;
    };
    EXPECT_EQ(drawn(), std::vector<int>({5}));
    EXPECT_EQ(drawn(), std::vector<int>({5}));
    text[64 * 30 + 7] = 0x1e02;
    EXPECT_EQ(drawn(), std::vector<int>({5, 64 * 30 + 7}));
    text[5] = 1;
    EXPECT_EQ(drawn(), std::vector<int>({64 * 30 + 7}));
    std::vector<UINT32> other(512, 1u);
    other[1] = 1u << 2;
    text_set.pen_usage = other.data();
    EXPECT_EQ(drawn().size(), size_t(64 * 31 - 1));
    text_set.pen_usage = usage.data();
    EXPECT_EQ(drawn(), std::vector<int>({64 * 30 + 7}));
}

TEST_F(Twin16Video, UpdateDrawsBackToFront)
{
    // Background layer B opaque colour 0 pixel 1; foreground layer A: pixel 2
    // on the left half of each tile row, transparent on the right.
    for (int i = 0; i < 4096; i++) {
        tiles[i] = 0x0001;          // layer A, tile 1
        tiles[4096 + i] = 0x0000;   // layer B, tile 0
    }
    for (int w = 0; w < 16; w++) {
        tile_gfx[w] = 0x1111;
        tile_gfx[16 + w] = (w & 1) ? 0x0000 : 0x2222;
    }
    // Slot 0: a plain sprite under the foreground; slot 1: a 0x18xx sprite
    // drawn again above it.
    for (int i = 0; i < 64; i++)
        rom[i] = 0x3333;
    for (int i = 0; i < 64; i++)
        rom[(0x80000 + 0x800 * 128) / 2 + i] = 0x4444;
    UINT16 *a = slot(0), *b = slot(1);
    a[0] = 0x0000, a[1] = 96, a[2] = 96, a[3] = 0x8000;
    b[0] = 0x1800, b[1] = 128, b[2] = 96, b[3] = 0x8000;
    for (int n = 2; n < 512; n++)
        slot(n)[0] = 0xffff;
    // The update would rebuild the slots from (empty) records: forbid it.
    twin16_main_control_w(0, 0x0040, 0);

    TestBitmap<UINT16> screen;
    screen_for_calls = &screen;
    twin16_draw_screen(&screen.bitmap, nullptr);
    EXPECT_EQ(screen.at(20, 50), 640 + 1);    // background through a hole
    EXPECT_EQ(screen.at(16, 50), 512 + 2);    // foreground
    EXPECT_EQ(screen.at(98, 100), 512 + 2);   // foreground over sprite 0
    EXPECT_EQ(screen.at(101, 100), 256 + 3);  // sprite 0 through a hole
    EXPECT_EQ(screen.at(130, 100), 256 + 4);  // sprite 1 over the foreground
    EXPECT_EQ(gfx_calls.size(), 64u * 31);    // text last, over everything
    EXPECT_EQ(pixel_under_first_text_call, 256 + 4);
}

// Under every machine orientation the layers and sprites land where the
// plain picture's pixels land when turned: game (x, y) swapped first, then
// mirrored against the screen bitmap's width and height.
TEST_F(Twin16Video, LayersAndSpritesTurnWithTheMachineOrientation)
{
    randomize(tiles);
    randomize(tile_gfx);
    randomize(sprite_gfx);
    for (int n = 0; n < 512; n++)
        slot(n)[0] = 0xffff;
    // Sprites of several sizes and flips, two crossing the screen's edges.
    const UINT16 placed[][4] = {{0x3000, 40, 60, 0x8010},   {0x3010, 200, 30, 0x8150},
                                {0x3020, 0xfff8, 100, 0x8260}, {0x3030, 300, 210, 0x8370}};
    for (int n = 0; n < 4; n++)
        std::copy(placed[n], placed[n] + 4, slot(n));
    twin16_main_control_w(0, 0x0040, 0);   // the slots stay as written
    drv.screen_w = 320;
    drv.screen_h = 256;
    machine.color_depth = 16;
    reg(TWIN16_LAYER_A_SCROLL_X, 37);
    reg(TWIN16_LAYER_B_SCROLL_Y, 300);

    auto draw = [&](int o, Bitmap **screen) {
        machine.orientation = o;
        EXPECT_EQ(twin16_video_begin(), 0);
        *screen = osd_alloc_bitmap(320, 256, 16, 0);   // swapped under ORIENT_SWAP_XY
        twin16_draw_screen(*screen, nullptr);
        twin16_video_end();
    };
    Bitmap *plain;
    draw(0, &plain);
    ASSERT_NE(plain, nullptr);
    for (int o = 1; o < 8; o++) {
        SCOPED_TRACE(o);
        Bitmap *turned;
        draw(o, &turned);
        ASSERT_NE(turned, nullptr);
        const int w = turned->width, h = turned->height;
        EXPECT_EQ(w, o & ORIENT_SWAP_XY ? 256 : 320);
        int differ = 0;
        for (int y = 16; y <= 239; y++)
            for (int x = 0; x < 320; x++) {
                int tx = o & ORIENT_SWAP_XY ? y : x, ty = o & ORIENT_SWAP_XY ? x : y;
                if (o & ORIENT_MIRROR_X)
                    tx = w - 1 - tx;
                if (o & ORIENT_MIRROR_Y)
                    ty = h - 1 - ty;
                UINT16 want = ((const UINT16 *)plain->line[y])[x];
                differ += ((const UINT16 *)turned->line[ty])[tx] != want;
            }
        EXPECT_EQ(differ, 0);
        bitmap_delete(turned);
    }
    bitmap_delete(plain);
    machine.orientation = 0;
}

// ---------------------------------------------------------------------------
// Palette and registers
// ---------------------------------------------------------------------------

TEST_F(Twin16Video, PaletteWordsMakeColours)
{
    drv.total_colors = 1024;
    machine.color_depth = 16;
    machine.pens = nullptr;   // the fixture's pens are not the palette's to free
    ASSERT_EQ(palette_create(), 0);
    std::vector<UINT16> ram(2048);
    twin16_palette_ram = ram.data();
    twin16_palette_w(10, 0x0000, 0);
    twin16_palette_w(11, 0x001f, 0);
    UINT8 r, g, bl;
    palette_get_color(5, &r, &g, &bl);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(bl, 0);
    // A byte write keeps the other half: only the low byte of word 11 changes.
    twin16_palette_w(11, 0xab10, 0xff00);
    EXPECT_EQ(ram[11], 0x0010);
    palette_get_color(5, &r, &g, &bl);
    EXPECT_EQ(r, 0x84);   // 0x10 widened: (16 << 3) | (16 >> 2)
    // 0x7c00 across the pair: blue only.
    twin16_palette_w(12, 0x007c, 0);
    twin16_palette_w(13, 0xff00, 0);
    palette_get_color(6, &r, &g, &bl);
    EXPECT_EQ(bl, 255);
    EXPECT_EQ(r, 0);
    palette_destroy();
    machine.pens = pens.data();
}

TEST_F(Twin16Video, RegistersMergeAndRegisterSevenIsLogged)
{
    SoundLog log;
    twin16_videoreg_w(3, 0x1234, 0);
    twin16_videoreg_w(3, 0xff56, 0xff00);
    EXPECT_EQ(twin16_videoreg_get(3), 0x1256);
    twin16_videoreg_w(7, 4660, 0);
    EXPECT_NE(log.text().find("unknown video_register write:4660"), std::string::npos);
    for (int n = 0; n < TWIN16_VIDEO_REGISTERS; n++)
        EXPECT_EQ(twin16_videoreg_get(n), n == 3 ? 0x1256 : 0) << n;
    twin16_tile_bank_w(0, 0x00ab, 0x00ff);
    EXPECT_EQ(twin16_tile_bank_get(), 0);
    EXPECT_EQ(twin16_video_begin(), 0);
}

} // namespace
