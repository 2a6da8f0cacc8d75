// Artwork: PNG backdrops and overlays, overlays built from lists, and the
// composition with a test screen.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/artwork.h"
#include "host/config.h"
#include "host/fileio.h"
#include "gfx_fixture.h"

namespace {

void put32(std::vector<UINT8> &v, UINT32 x)
{
    for (int s = 24; s >= 0; s -= 8)
        v.push_back((UINT8)(x >> s));
}

void chunk(std::vector<UINT8> &out, const char *type, const std::vector<UINT8> &data)
{
    put32(out, (UINT32)data.size());
    std::vector<UINT8> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    put32(out, (UINT32)crc32(0, body.data(), (uInt)body.size()));
}

// A PNG of 8-bit samples: rows of pixel bytes without filter bytes.
std::vector<UINT8> make_png(UINT32 w, UINT32 h, int colour_type, const std::vector<UINT8> &pixels,
                            const std::vector<UINT8> &palette = {},
                            const std::vector<UINT8> &trns = {}, const char *screen_text = nullptr)
{
    std::vector<UINT8> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<UINT8> ihdr;
    put32(ihdr, w);
    put32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, (UINT8)colour_type, 0, 0, 0});
    chunk(out, "IHDR", ihdr);
    if (!palette.empty())
        chunk(out, "PLTE", palette);
    if (!trns.empty())
        chunk(out, "tRNS", trns);
    if (screen_text) {
        std::vector<UINT8> t = {'S', 'c', 'r', 'e', 'e', 'n', 0};
        t.insert(t.end(), screen_text, screen_text + strlen(screen_text));
        chunk(out, "tEXt", t);
    }
    const size_t row = pixels.size() / h;
    std::vector<UINT8> raw;
    for (UINT32 y = 0; y < h; y++) {
        raw.push_back(0);
        raw.insert(raw.end(), pixels.begin() + y * row, pixels.begin() + (y + 1) * row);
    }
    uLongf len = compressBound((uLong)raw.size());
    std::vector<UINT8> z(len);
    compress(z.data(), &len, raw.data(), (uLong)raw.size());
    z.resize(len);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

UINT32 frame_crc(const Bitmap *b)
{
    uLong c = crc32(0, nullptr, 0);
    for (int y = 0; y < b->height; y++)
        c = crc32(c, (const Bytef *)b->line[y], (uInt)(b->width * (b->depth == 32 ? 4 : 2)));
    return (UINT32)c;
}

UINT32 rgb555(UINT32 r, UINT32 g, UINT32 b) { return (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3; }

} // namespace


class ArtworkTest : public GfxTest {
protected:
    std::filesystem::path dir;
    Bitmap *screen = nullptr;
    const int W = 16, H = 8;

    void SetUp() override
    {
        GfxTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("zyla_artwork_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir / "gfxtest");
        fileio_set_option("artwork_directory", dir.c_str());
        core_options.use_artwork = 1;
    }

    void TearDown() override
    {
        artwork_reset();
        core_options.use_artwork = 0;
        std::filesystem::remove_all(dir);
        GfxTest::TearDown();
    }

    void screen_at(int depth)
    {
        screen = bitmap(W, H, depth);
        bitmap_install_pixel_functions(screen);
        machine.scrbitmap = screen;
        machine.color_depth = depth;
    }

    void write(const std::string &name, const std::vector<UINT8> &data)
    {
        FILE *f = fopen((dir / "gfxtest" / name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        stat_cache_flush();
    }

    UINT32 px(const Bitmap *b, int x, int y) { return b->read((Bitmap *)b, x, y); }
};

// Palette image with three transparency entries, scaled 2x onto the screen;
// the name gets ".png" unless it already ends so in any case.
TEST_F(ArtworkTest, PalettePngLoadsScaledWithItsAlpha)
{
    screen_at(15);
    std::vector<UINT8> pal = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 8, 16, 24};
    std::vector<UINT8> pix(8 * 4);
    for (int i = 0; i < 32; i++)
        pix[i] = (UINT8)(i % 5);
    write("bd.png", make_png(8, 4, 3, pix, pal, {10, 20, 30}));
    write("CAPS.PNG", make_png(8, 4, 3, pix, pal, {10, 20, 30}));

    backdrop_load("bd", 0);
    ArtworkLayer *l = artwork_backdrop();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(artwork_bitmap(), nullptr);
    const UINT8 alpha[5] = {10, 20, 30, 255, 255};
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int i = (y / 2) * 8 + x / 2, pen = i % 5;
            UINT32 c = rgb555(pal[3 * pen], pal[3 * pen + 1], pal[3 * pen + 2]);
            bad += px(l->colour, x, y) != c;
            bad += px(l->output, x, y) != c;
            bad += px(l->alpha, x, y) != alpha[pen];
        }
    EXPECT_EQ(bad, 0);

    // A layer of the caller's own, the image at a size of its choice: the
    // layer has the screen's size, the image fills its top left 4 x 2.
    ArtworkLayer *mine = nullptr;
    artwork_load_size(&mine, "bd.png", 0, 4, 2);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(px(mine->colour, 3, 1), rgb555(pal[3 * 2], pal[3 * 2 + 1], pal[3 * 2 + 2]));
    for (Bitmap *b : {mine->colour, mine->alpha, mine->output, mine->full_brightness}) {
        EXPECT_EQ(b->width, W);
        EXPECT_EQ(b->height, H);
    }
    EXPECT_EQ(px(mine->colour, 0, 0), rgb555(pal[0], pal[1], pal[2]));
    EXPECT_EQ(px(mine->alpha, 3, 1), 30u);
    EXPECT_EQ(px(mine->colour, 4, 0), 0u);
    EXPECT_EQ(px(mine->alpha, 4, 0), 0u);
    EXPECT_EQ(px(mine->colour, 0, 2), 0u);
    artwork_free(&mine);
    // larger than the screen: cut at its edge
    artwork_load_size(&mine, "bd.png", 0, 32, 16);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->colour->width, W);
    EXPECT_EQ(px(mine->colour, W - 1, H - 1), rgb555(pal[3 * 1], pal[3 * 1 + 1], pal[3 * 1 + 2]));
    artwork_free(&mine);
    EXPECT_EQ(mine, nullptr);
    artwork_reset();
    backdrop_load("CAPS.PNG", 0);
    EXPECT_NE(artwork_backdrop(), nullptr);
    artwork_reset();
    backdrop_load("missing", 0);
    EXPECT_EQ(artwork_backdrop(), nullptr);
    EXPECT_EQ(artwork_bitmap(), nullptr);
}

TEST_F(ArtworkTest, RefusedImagesLeaveNoLayer)
{
    screen_at(15);
    // Grey images are not artwork.
    write("grey.png", make_png(2, 2, 0, {1, 2, 3, 4}));
    backdrop_load("grey", 0);
    EXPECT_EQ(artwork_backdrop(), nullptr);
    // The artwork option off: nothing is loaded.
    write("rgb.png", make_png(2, 2, 2, std::vector<UINT8>(12, 0x80)));
    core_options.use_artwork = 0;
    backdrop_load("rgb", 0);
    EXPECT_EQ(artwork_backdrop(), nullptr);
    int out[6] = {};
    EXPECT_EQ(artwork_get_screen_location("rgb", out), 0);
    core_options.use_artwork = 1;
    backdrop_load("rgb", 0);
    EXPECT_NE(artwork_backdrop(), nullptr);
}

TEST_F(ArtworkTest, ScreenLocationFromTheTextChunk)
{
    screen_at(15);
    write("loc.png", make_png(3, 2, 2, std::vector<UINT8>(18, 0), {}, {}, "10 20 300 200"));
    int out[6] = {};
    ASSERT_EQ(artwork_get_screen_location("loc", out), 1);
    const int expect[6] = {3, 2, 10, 20, 300, 200};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(out[i], expect[i]);
    write("noloc.png", make_png(3, 2, 2, std::vector<UINT8>(18, 0)));
    EXPECT_EQ(artwork_get_screen_location("noloc", out), 0);
}

// A backdrop from an RGBA image composed over a 15-bit test screen: lit
// pixels add to the backdrop per channel, limited to 31; black shows it.
TEST_F(ArtworkTest, BackdropComposesOverTheScreen)
{
    screen_at(15);
    std::vector<UINT8> pix;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            pix.insert(pix.end(), {(UINT8)(x * 16), (UINT8)(y * 32), (UINT8)(200 - x * 8), 77});
    write("rgba.png", make_png(W, H, 6, pix));
    backdrop_load("rgba", 0);
    ASSERT_NE(artwork_backdrop(), nullptr);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            screen->plot(screen, x, y, (x + y) % 3 ? (UINT32)((x * 3) << 10 | (y * 4) << 5 | 7) : 0);
    Bitmap *art = artwork_bitmap();
    artwork_compose_frame(art, screen);
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            UINT32 b = rgb555(x * 16, y * 32, 200 - x * 8), s = px(screen, x, y), want = b;
            if (s) {
                want = 0;
                for (int c = 0; c < 3; c++) {
                    UINT32 v = ((s >> 5 * c) & 31) + ((b >> 5 * c) & 31);
                    want |= (v > 31 ? 31 : v) << 5 * c;
                }
            }
            bad += px(art, x, y) != want;
            bad += px(artwork_backdrop()->alpha, x, y) != 77;
        }
    EXPECT_EQ(bad, 0);
    // The stored picture of this frame.
    EXPECT_EQ(frame_crc(art), 0x74B61A9Fu) << std::hex << frame_crc(art);
}

// An overlay from a list: rectangles, a blended and a replacing disc, the
// merge rules, the HSV output and the composition with the screen.
TEST_F(ArtworkTest, OverlayFromAListComposesOverTheScreen)
{
    screen_at(15);
    const OverlayEntry list[] = {
        {0, 7, 0, 3, 0xFF, 0x00, 0x00, 200},              // red
        {4, 11, 2, 5, 0xFF, 0xFF, 0xFF, 100},             // white over red and white
        {8, 20, 0, 1, 0x00, 0xFF, 0x00, OVERLAY_DEFAULT_ALPHA},   // green, half outside
        {12, 2, 5, OVERLAY_DISC_BLENDED, 0x00, 0x00, 0xFF, 60},
        {3, 2, 6, OVERLAY_DISC_REPLACING, 0xFF, 0xFF, 0x00, 255},
        {-1, 0, 0, 0, 0, 0, 0, 0},
    };
    overlay_create(list, 0);
    ArtworkLayer *l = artwork_overlay();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(artwork_bitmap(), nullptr);
    // Red over white stays red; red over red too; white over red is red.
    EXPECT_EQ(px(l->colour, 1, 1), 0x7C00u);
    EXPECT_EQ(px(l->alpha, 1, 1), 200u);
    EXPECT_EQ(px(l->colour, 5, 2), 0x7C00u);
    EXPECT_EQ(px(l->alpha, 5, 2), 255u);       // 200 + 100
    EXPECT_EQ(px(l->colour, 9, 4), 0x7FFFu);
    EXPECT_EQ(px(l->alpha, 9, 4), 100u);
    EXPECT_EQ(px(l->alpha, 15, 0), 24u);      // the default alpha
    EXPECT_EQ(px(l->colour, 15, 0), 0x03E0u);
    // Green over red: absorptions (31, 31, 62) scaled by 31/62.
    const OverlayEntry two[] = {{0, 3, 0, 3, 0xFF, 0, 0, 10},
                                {0, 3, 0, 3, 0, 0xFF, 0, 10},
                                {-1, 0, 0, 0, 0, 0, 0, 0}};
    // The replacing disc wrote its colour and alpha over whatever was there.
    EXPECT_EQ(px(l->colour, 3, 6), 0x7FE0u);
    EXPECT_EQ(px(l->alpha, 3, 6), 255u);

    // Composition: black pixels keep the overlay's output; others follow
    // the luminance rule on the overlay table.
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            screen->plot(screen, x, y, (x * 5 + y) % 4 ? (UINT32)((x * 2) << 10 | (y * 4) << 5 | x) : 0);
    Bitmap *art = artwork_bitmap();
    artwork_compose_frame(art, screen);
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            UINT32 s = px(screen, x, y), want = px(l->output, x, y);
            UINT32 L = (((s >> 5) & 31) * 707 + (s >> 10) * 222 + (s & 31) * 71) / 1000;
            if (s && L) {
                UINT32 c = px(l->colour, x, y), a = px(l->alpha, x, y);
                UINT32 r = c >> 10, g = (c >> 5) & 31, b = c & 31;
                UINT32 mx = std::max({r, g, b}), base = mx * (a / 8) / 31;
                UINT32 e = base + (31 - base) * L / 31;
                want = mx ? (e * r / mx) << 10 | (e * g / mx) << 5 | e * b / mx
                          : e << 10 | e << 5 | e;
            }
            bad += px(art, x, y) != want;
        }
    EXPECT_EQ(bad, 0);
    // The stored picture of this frame.
    EXPECT_EQ(frame_crc(art), 0x20FBFEE6u) << std::hex << frame_crc(art);
    // A white film at full alpha over a black screen: its output is white
    // at the alpha's value.
    EXPECT_EQ(px(l->output, 9, 4), (UINT32)(int(100 / 255.0 * 31)) * 0x421u);

    overlay_create(two, 0);
    EXPECT_EQ(px(artwork_overlay()->colour, 1, 1), (UINT32)(16 << 10 | 16 << 5));
}

TEST_F(ArtworkTest, OverlayAtDepth32LeavesTheFrame)
{
    screen_at(32);
    const OverlayEntry list[] = {{0, 7, 0, 3, 0xFF, 0, 0, 200}, {-1, 0, 0, 0, 0, 0, 0, 0}};
    overlay_create(list, 0);
    Bitmap *art = artwork_bitmap();
    ASSERT_NE(art, nullptr);
    art->plot_box(art, 0, 0, W, H, 0x123456);
    UINT32 before = frame_crc(art);
    artwork_compose_frame(art, screen);
    EXPECT_EQ(frame_crc(art), before);
}

TEST_F(ArtworkTest, OverlayListScale)
{
    screen_at(15);
    OverlayEntry list[] = {{0, 99, 0, 49, 0, 0, 0, 0},
                           {10, 20, 30, 40, 0, 0, 0, 0},
                           {50, 5, 25, OVERLAY_DISC_BLENDED, 0, 0, 0, 0},
                           {-1, 0, 0, 0, 0, 0, 0, 0}};
    overlay_list_scale(list, 200, 25);
    EXPECT_EQ(list[0].x2, 198);
    EXPECT_EQ(list[0].y2, 24);
    EXPECT_EQ(list[1].x1, 20);
    EXPECT_EQ(list[1].x2, 40);
    EXPECT_EQ(list[1].y1, 15);
    EXPECT_EQ(list[1].y2, 20);
    EXPECT_EQ(list[2].x1, 100);
    EXPECT_EQ(list[2].y2, OVERLAY_DISC_BLENDED);
}

// Layers are freed once: by artwork_free, or by the close at the run's end.
TEST_F(ArtworkTest, LayersAreFreedOnce)
{
    screen_at(15);
    const OverlayEntry list[] = {{0, 3, 0, 3, 0xFF, 0, 0, 200}, {-1, 0, 0, 0, 0, 0, 0, 0}};
    overlay_create(list, 0);
    ArtworkLayer *l = artwork_overlay();
    ASSERT_NE(l, nullptr);
    artwork_close();
    EXPECT_EQ(artwork_overlay(), nullptr);
    EXPECT_EQ(artwork_bitmap(), nullptr);
    artwork_close();
    overlay_create(list, 0);
    EXPECT_NE(artwork_overlay(), nullptr);
}

// At depth 16 the layers show pens of a 32768-colour cube from the start
// pen, and the screen's pens are read through the palette.
TEST_F(ArtworkTest, Depth16UsesTheColourCube)
{
    desc.total_colors = 64 + 32768;
    screen_at(16);
    ASSERT_EQ(palette_create(), 0);
    for (UINT32 p = 0; p < 64; p++)
        palette_set_color(p, (UINT8)(p * 4), (UINT8)(255 - p * 4), (UINT8)(p & 1 ? 0 : 200));
    palette_set_color(7, 0, 0, 0);   // a black pen
    const int start = 64;

    std::vector<UINT8> pix;
    for (int i = 0; i < W * H; i++)
        pix.insert(pix.end(), {(UINT8)(i * 3), 40, (UINT8)(255 - i)});
    write("bd16.png", make_png(W, H, 2, pix));
    backdrop_load("bd16", start);
    ArtworkLayer *l = artwork_backdrop();
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->start_pen, start);
    UINT8 r, g, b;
    palette_get_color(start + (31 << 10 | 8 << 5 | 3), &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 66);   // 8 << 3 | 8 >> 2
    EXPECT_EQ(b, 24);

    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            screen->plot(screen, x, y, (UINT32)((x + 3 * y) % 9));
    Bitmap *art = artwork_bitmap();
    artwork_compose_frame(art, screen);
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            int i = y * W + x;
            UINT32 bg = rgb555(i * 3 & 0xFF, 40, (255 - i) & 0xFF), s = px(screen, x, y);
            UINT32 want = start + bg;
            palette_get_color(s, &r, &g, &b);
            if (r || g || b) {
                UINT32 c = (UINT32)(r >> 3) << 10 | (UINT32)(g >> 3) << 5 | (UINT32)(b >> 3);
                UINT32 sum = 0;
                for (int ch = 0; ch < 3; ch++) {
                    UINT32 v = ((c >> 5 * ch) & 31) + ((bg >> 5 * ch) & 31);
                    sum |= (v > 31 ? 31 : v) << 5 * ch;
                }
                want = start + sum;
            }
            bad += px(art, x, y) != want;
        }
    EXPECT_EQ(bad, 0);

    // An overlay at depth 16: pens of the cube, luminance from the palette.
    artwork_reset();
    const OverlayEntry list[] = {{0, 15, 0, 7, 0x00, 0xFF, 0x80, 180}, {-1, 0, 0, 0, 0, 0, 0, 0}};
    overlay_create(list, start);
    ArtworkLayer *o = artwork_overlay();
    ASSERT_NE(o, nullptr);
    art = artwork_bitmap();
    artwork_compose_frame(art, screen);
    bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            UINT32 s = px(screen, x, y), want = px(o->output, x, y);
            palette_get_color(s, &r, &g, &b);
            UINT32 L = ((UINT32)g * 707 + (UINT32)r * 222 + (UINT32)b * 71) / 1000 / 8;
            if (L) {
                UINT32 c = px(o->colour, x, y), a = px(o->alpha, x, y);
                UINT32 cr = c >> 10, cg = (c >> 5) & 31, cb = c & 31;
                UINT32 mx = std::max({cr, cg, cb}), base = mx * (a / 8) / 31;
                UINT32 e = base + (31 - base) * L / 31;
                want = start + ((e * cr / mx) << 10 | (e * cg / mx) << 5 | e * cb / mx);
            }
            bad += px(art, x, y) != want;
        }
    EXPECT_EQ(bad, 0);
    palette_destroy();
}

// Overlay lists are in game coordinates: under a swapped, mirrored screen
// a rectangle lands where the pixel functions put it.
TEST_F(ArtworkTest, OverlayFollowsTheOrientation)
{
    machine.orientation = ORIENT_SWAP_XY | ORIENT_MIRROR_X;
    screen = bitmap(H, W, 15);   // bitmap orientation: swapped
    bitmap_install_pixel_functions(screen);
    machine.scrbitmap = screen;
    const OverlayEntry list[] = {{2, 5, 1, 2, 0xFF, 0, 0, 255}, {-1, 0, 0, 0, 0, 0, 0, 0}};
    overlay_create(list, 0);
    ArtworkLayer *l = artwork_overlay();
    ASSERT_NE(l, nullptr);
    int bad = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            bool in = x >= 2 && x <= 5 && y >= 1 && y <= 2;
            bad += px(l->colour, x, y) != (in ? 0x7C00u : 0x7FFFu);
            // Bitmap position of game (x, y): swapped, then mirrored in x.
            UINT16 raw = ((UINT16 *)l->colour->line[x])[H - 1 - y];
            bad += raw != (in ? 0x7C00u : 0x7FFFu);
        }
    EXPECT_EQ(bad, 0);
}
