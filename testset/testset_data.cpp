// The board test set's data: palette, tile patterns and maps, sprite images
// and records, text characters, the two sample ROMs and the ROM-set layout.
#include "testset_data.h"

#include <cstdio>

namespace testset {

namespace {

// Computes the test set's graphics, sounds and tables from fixed formulas and constants, then
// packs them into ROM images. Pixel and colour functions give single values; the builders loop
// over them and place the results in the bit layout of each ROM. rom_set is the last stage: it
// joins the built images with the assembled programs and splits them into named files. The sprite
// record list feeds both the main program's data and the count in its include file, so the two
// stay in step. Nothing here depends on earlier calls, so the same arguments give the same bytes.
void put_be16(std::vector<uint8_t> &out, uint16_t w)
{
    out.push_back(uint8_t(w >> 8));
    out.push_back(uint8_t(w & 0xff));
}

// A 5 x 7 font for 0-9 and A-F, five bits per row, leftmost in bit 4.
const uint8_t font[16][7] = {
    {0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}, {0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e},
    {0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}, {0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e},
    {0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}, {0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e},
    {0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}, {0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}, {0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c},
    {0x0e, 0x11, 0x11, 0x11, 0x1f, 0x11, 0x11}, {0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e},
    {0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}, {0x1c, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1c},
    {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}, {0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10},
};

// Pixels are stored row by row at four bits each, so width has to be a multiple of 4 to fill whole
// words; a 32 x 32 image takes 512 bytes.
struct SpriteImage {
    uint32_t address;   // byte address in the graphics ROM
    int width, height;
};
const SpriteImage sprite_images[] = {
    {0x10 * 128, 32, 32},                        // ROM code 0x0010
    {0x80000 + 0x810 * 128, 16, 16},             // ROM code 0x1810
    {GFX_RAM_SPRITES, 32, 16},                   // copied to RAM element 0 (code 0x3000)
    {GFX_RAM_SPRITES + 0x200, 16, 32},           // copied to RAM element 4 (code 0x3004)
};

// Fields follow SpriteRecord's order. Size codes 0 and 1 go with image sides of 16 and 32 pixels.
// The last two entries have an index that differs from the slot, and one entry starts left of the
// screen at x = -8.
const std::vector<SpriteRecord> records = {
    {0, 0, 0, 0x0010, 1, 1, 1, 0, 0, 40, 60},
    {1, 1, 0, 0x0010, 2, 1, 1, 1, 0, 60, 72},
    {2, 2, 0, 0x1810, 3, 0, 0, 0, 1, 200, 60},
    {3, 3, 1, 0x1810, 4, 0, 0, 1, 1, 216, 60},
    {4, 4, 0, 0x3000, 5, 1, 0, 1, 0, 200, 110},
    {5, 5, 1, 0x3004, 6, 0, 1, 0, 1, 240, 100},
    {6, 6, 0, 0x0010, 7, 1, 1, 1, 1, -8, 180},
    {7, 9, 0, 0x1810, 8, 0, 0, 0, 0, 300, 230},
    {10, 8, 0, 0x3000, 9, 1, 0, 0, 1, 100, 150},
};

} // namespace

Rgb5 palette_color(int n)
{
    if (n < 256) {   // text: colours 1-3 give yellow, cyan and white ink
        static const Rgb5 ink[4] = {{20, 20, 20}, {31, 31, 6}, {6, 31, 31}, {31, 31, 31}};
        int c = n >> 4;
        // Pixel 15 is TEXT_INK, the value glyph_pixel draws with. Entry 31 is colour 1, pixel 15,
        // and gives yellow.
        if ((n & 15) == 15)
            return c < 4 ? ink[c] : Rgb5{31, (c * 5) & 31, 16};
        return {(n * 7 + 3) & 31, (n * 13) & 31, (n * 5) & 31};
    }
    // The mask 19 lets through only 0-3 and 16-19, so green is 12-15 or 28-31 and stays within
    // five bits.
    if (n < 512)     // sprites: bright
        return {16 + ((n * 7) & 15), 12 + ((n * 11) & 19), (n * 13) & 31};
    if (n < 640)     // layer A: middle tones
        return {10 + ((n * 5) & 7), 6 + ((n * 3) & 7), 4 + ((n >> 4) & 7)};
    // The sums are bounded by their masks: red 0-3, green 2-5, blue 6-16.
    if (n < 768)     // layer B: dark blues
        return {(n * 3) & 3, 2 + ((n * 5) & 3), 6 + ((n * 7) & 7) + ((n >> 4) & 3)};
    return {(n * 7) & 31, (n * 3) & 31, (n * 11) & 31};
}

int tile_pixel(int t, int x, int y)
{
    // A checkerboard of 4 x 4 squares that never yields 0. For t = 3, x = 4, y = 0 gives 4, while
    // x = 0, y = 0 gives 10.
    if (t < 16)
        return (((x >> 2) ^ (y >> 2)) & 1) ? 1 + (t & 7) : 9 + ((x + y + t) & 1);
    // Pattern 31 is empty throughout; tile_word uses it for the blank cells of layer A.
    if (t == 31)
        return 0;
    // Zeros run in slanted lines and the other pixels are 1-15. For t = 16, (4, 0) gives 0 because
    // 20 divides by 5, and (1, 1) gives 1 + 17 % 15 = 3.
    return (x + 2 * y + t) % 5 == 0 ? 0 : 1 + (x * y + t) % 15;
}

uint16_t tile_word(int layer, int col, int row)
{
    // The low four bits pick the pattern and bits 13-15 the colour. Column 9, row 5 gives pattern
    // 14 and colour 2, so 0x400e.
    if (layer == 1)
        return uint16_t(((col * 7 + row * 3) & 15) | (((col / 8 + row / 4) & 7) << 13));
    // Layer A is drawn in patches. The remainder by 15 keeps index 15 free for blank cells. Column
    // 12, row 3 passes the test and gives index 3, colour 3: 0x6803.
    if ((col / 4 + row / 3) % 4 == 0 && row % 3 != 2)
        return uint16_t((1 << 11) | ((col + 2 * row) % 15) | ((((col + row) / 5) & 7) << 13));
    return uint16_t((1 << 11) | 15);
}

const std::vector<SpriteRecord> &sprite_records() { return records; }

void sprite_record_words(const SpriteRecord &s, uint16_t w[8])
{
    // The mask keeps a negative position as 16-bit two's complement. It is then stored as a 24-bit
    // value with eight zero bits at the bottom: x = -8 becomes 0xfff8, so w[4] is 0x00ff and w[5]
    // is 0xf800.
    uint32_t x = uint32_t(s.x) & 0xffff, y = uint32_t(s.y) & 0xffff;
    w[0] = uint16_t(0x8000 | (s.priority ? 0x200 : 0) | (s.slot & 0xff));
    w[1] = 0;
    // Colour 2, both size codes 1 and flipx set make 0x152.
    w[2] = uint16_t((s.color & 15) | (s.width_code << 4) | (s.height_code << 6) | (s.flipx << 8) |
                    (s.flipy << 9));
    w[3] = uint16_t(s.code);
    w[4] = uint16_t(x >> 8);
    w[5] = uint16_t((x & 0xff) << 8);
    w[6] = uint16_t(y >> 8);
    w[7] = uint16_t((y & 0xff) << 8);
}

int sprite_image_pixel(uint32_t address, int x, int y, int width)
{
    // The right edge loses one pixel every four rows, so the shape is not symmetric and a flip
    // changes the picture. In row 12 of a 32-pixel image, x from 29 on is 0.
    if (x >= width - y / 4 || (x + y) % 6 == 0)
        return 0;
    // The address shifts the pattern by its 128-byte element number: 0x40200 gives element 0x804
    // and adds 4. The result may be 0 here too.
    return (x * 3 + y * 5 + int(address >> 7)) % 16;
}

int glyph_pixel(int code, int x, int y)
{
    // Only the ASCII digits and capital A-F have glyphs; every other code, TEXT_BLANK included,
    // gives an empty cell.
    int g = code >= 0x30 && code <= 0x39 ? code - 0x30 : code >= 0x41 && code <= 0x46 ? code - 0x41 + 10 : -1;
    if (g < 0 || x < 1 || x > 5 || y > 6)
        return 0;
    // The glyph sits one pixel in from the left: x = 1 reads bit 4 and x = 5 reads bit 0.
    return (font[g][y] >> (5 - x)) & 1 ? TEXT_INK : 0;
}

std::vector<uint16_t> gfx_rom_words()
{
    std::vector<uint16_t> g(0x100000, 0);
    // Nibble 0 is the leftmost pixel and goes in the top four bits. The old nibble is cleared
    // first, and v must be 0-15 or it would spill into its neighbours.
    auto put_pixel = [&](uint32_t word, int nib, int v) {
        int shift = 12 - 4 * nib;
        g[word] = uint16_t((g[word] & ~(15 << shift)) | (v << shift));
    };
    // A tile takes 16 words, two per row. Tile 1, x = 5, y = 2 lands in word 0xc0015, nibble 1.
    for (int t = 0; t < TILE_PATTERNS; t++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++)
                put_pixel(GFX_TILES / 2 + uint32_t(t) * 16 + uint32_t(y) * 2 + uint32_t(x) / 4, x & 3,
                          tile_pixel(t, x, y));
    for (const SpriteImage &im : sprite_images)
        for (int y = 0; y < im.height; y++)
            for (int x = 0; x < im.width; x++)
                put_pixel(im.address / 2 + uint32_t(y * (im.width / 4) + x / 4), x & 3,
                          sprite_image_pixel(im.address, x, y, im.width));
    return g;
}

std::vector<uint8_t> char_rom()
{
    std::vector<uint8_t> r(0x4000, 0);
    for (int c = 0; c < 512; c++)
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                int v = glyph_pixel(c, x, y);
                // Even pixels take the high nibble. The OR relies on the buffer starting at zero.
                // Each character fills 32 bytes, so 512 of them fill the 16 KB exactly.
                r[size_t(c) * 32 + size_t(y) * 4 + size_t(x) / 2] |= uint8_t((x & 1) ? v : v << 4);
            }
    return r;
}

std::vector<uint8_t> k007232_rom()
{
    // The filler has bit 7 set, the K007232's end mark, while the tone bytes below keep it clear.
    // The tone covers 400 x 16 bytes from 0x100, so it ends at 0x1a00.
    std::vector<uint8_t> r(0x20000, 0x80);
    size_t p = K007232_START;
    for (int i = 0; i < K007232_PERIODS; i++)
        for (int j = 0; j < K007232_PERIOD; j++)
            r[p++] = uint8_t(j < K007232_PERIOD / 2 ? 0x40 + 0x30 : 0x40 - 0x30);
    return r;
}

std::vector<uint8_t> upd7759_rom()
{
    std::vector<uint8_t> r(0x20000, 0);
    // Each block is one header byte and 128 data bytes. Offsets are stored halved, so both starts
    // must be even; that holds for start1 only while UPD_BLOCKS is even. Here start1 is 0xc28 and
    // is stored as 0x06, 0x14.
    const uint32_t start0 = 0x10, start1 = start0 + UPD_BLOCKS * 129;
    r[0] = 1;   // samples 0 and 1
    r[1] = 0x5a, r[2] = 0xa5, r[3] = 0x69, r[4] = 0x55;
    r[5] = uint8_t((start0 / 2) >> 8), r[6] = uint8_t(start0 / 2);
    r[7] = uint8_t((start1 / 2) >> 8), r[8] = uint8_t(start1 / 2);
    // Six nibbles raise the step size, then up and down by the same step.
    std::vector<int> nibbles;
    // Value 11 is 3 with the sign bit set, so the two half periods step by equal amounts in
    // opposite directions.
    for (int i = 0; i < UPD_BLOCKS * 256; i++)
        nibbles.push_back(i < 6 ? 4 : ((i - 6) % UPD_PERIOD) < UPD_PERIOD / 2 ? 3 : 11);
    size_t p = start0, n = 0;
    for (int b = 0; b < UPD_BLOCKS; b++) {
        // The top bits 01 announce a block of 256 nibbles and the low six hold the rate code. Code
        // 19 gives 8000 nibbles per second, so a period of 16 nibbles sounds at 500 Hz.
        r[p++] = uint8_t(0x40 | UPD_RATE_CODE);
        // n runs on across blocks, so the waveform continues without a break at each header.
        for (int i = 0; i < 128; i++, n += 2)
            r[p++] = uint8_t(nibbles[n] << 4 | nibbles[n + 1]);
    }
    // Sample 1: one silent block (never played).
    r[p++] = uint8_t(0x40 | UPD_RATE_CODE);
    for (int i = 0; i < 128; i++)
        r[p++] = 0x08;
    return r;
}

std::vector<uint8_t> main_data()
{
    std::vector<uint8_t> out;
    for (int n = 0; n < 1024; n++) {
        Rgb5 c = palette_color(n);
        // The 15-bit colour, blue highest, is spread over the low bytes of two words. Entry 31
        // (31, 31, 6) becomes 0x001b and 0x00ff.
        put_be16(out, uint16_t((c.b << 2) | (c.g >> 3)));
        put_be16(out, uint16_t(((c.g & 7) << 5) | c.r));
    }
    for (const SpriteRecord &s : records) {
        uint16_t w[8];
        sprite_record_words(s, w);
        // The index precedes the eight record words, so each entry takes 18 bytes, starting after
        // the 4096 palette bytes.
        put_be16(out, uint16_t(s.index));
        for (uint16_t v : w)
            put_be16(out, v);
    }
    return out;
}

std::vector<uint8_t> sub_data()
{
    std::vector<uint8_t> out;
    for (int layer = 0; layer < 2; layer++)
        for (int p = 0; p < 4096; p++)
            put_be16(out, tile_word(layer, p & 63, p >> 6));
    return out;
}

std::string m68k_include()
{
    std::string s = "| Generated constants of the board test set.\n";
    auto def = [&](const char *name, long v) {
        char line[96];
        snprintf(line, sizeof line, "        .set %s, %ld\n", name, v);
        s += line;
    };
    def("SCROLL_FRAMES", SCROLL_FRAMES);
    def("LAYER_A_STEP_X", LAYER_A_STEP_X);
    def("LAYER_A_STEP_Y", LAYER_A_STEP_Y);
    def("LAYER_B_STEP_X", LAYER_B_STEP_X);
    def("LAYER_B_STEP_Y", LAYER_B_STEP_Y);
    def("SPRITE_SCROLL_X", SPRITE_SCROLL_X);
    def("SPRITE_SCROLL_Y", SPRITE_SCROLL_Y);
    def("CMD_YM_ON", CMD_YM_ON);
    def("CMD_YM_OFF", CMD_YM_OFF);
    def("CMD_K007232", CMD_K007232);
    def("CMD_UPD7759", CMD_UPD7759);
    def("FRAME_YM_ON", FRAME_YM_ON);
    def("FRAME_YM_OFF", FRAME_YM_OFF);
    def("FRAME_K007232", FRAME_K007232);
    def("FRAME_UPD7759", FRAME_UPD7759);
    def("TEXT_BLANK", TEXT_BLANK);
    def("TEXT_PORT_ROW", TEXT_PORT_ROW);
    def("TEXT_LATCH_ROW", TEXT_LATCH_ROW);
    def("TEXT_FLAG_ROW", TEXT_FLAG_ROW);
    def("TEXT_COL", TEXT_COL);
    def("TEXT_PORT_COLOR", TEXT_PORT_COLOR);
    def("TEXT_LATCH_COLOR", TEXT_LATCH_COLOR);
    def("TEXT_FLAG_COLOR", TEXT_FLAG_COLOR);
    def("GFX_TILES_WINDOW", 0x700000 + (GFX_TILES - 0x180000));
    def("GFX_RAM_SPRITES_WINDOW", 0x600000 + GFX_RAM_SPRITES);
    def("TILE_PATTERNS", TILE_PATTERNS);
    def("RAM_SPRITE_BYTES", RAM_SPRITE_BYTES);
    // Taken from the list itself, so adding a record also changes the count the program sees.
    def("SPRITE_COUNT", long(records.size()));
    return s;
}

std::string z80_include()
{
    std::string s = "; Generated constants of the board test set.\n";
    auto def = [&](const char *name, long v) {
        char line[96];
        snprintf(line, sizeof line, "%s: equ %ld\n", name, v);
        s += line;
    };
    def("CMD_YM_ON", CMD_YM_ON);
    def("CMD_YM_OFF", CMD_YM_OFF);
    def("CMD_K007232", CMD_K007232);
    def("CMD_UPD7759", CMD_UPD7759);
    def("YM_KEY_CODE", YM_KEY_CODE);
    // Values wider than a byte are split for the Z80: pitch 448 becomes 192 and 1. The start
    // address has 17 bits, enough for the 128 KB sample ROM.
    def("K_PITCH_LO", K007232_PITCH & 0xff);
    def("K_PITCH_HI", K007232_PITCH >> 8);
    def("K_START_0", K007232_START & 0xff);
    def("K_START_1", (K007232_START >> 8) & 0xff);
    def("K_START_2", (K007232_START >> 16) & 1);
    return s;
}

std::vector<RomFile> rom_set(const std::vector<uint8_t> &z80, const std::vector<uint8_t> &sub,
                             const std::vector<uint8_t> &main)
{
    std::vector<RomFile> files;
    // Space after the program reads as 0xff, and the file is 32 KB whatever the program's length.
    std::vector<uint8_t> z(0x8000, 0xff);
    for (size_t i = 0; i < z80.size() && i < z.size(); i++)
        z[i] = z80[i];
    files.push_back({"785_g03.10a", z});
    // 68000 programs: even and odd bytes of each 128 KB half in their own files.
    auto split = [&](const std::vector<uint8_t> &image, const char *const names[4]) {
        std::vector<uint8_t> full(0x40000, 0xff);
        for (size_t i = 0; i < image.size() && i < full.size(); i++)
            full[i] = image[i];
        for (int f = 0; f < 4; f++) {
            std::vector<uint8_t> d(0x10000);
            // f >> 1 picks the 128 KB half and f & 1 the even or odd byte, so the names must be
            // listed as even, odd, even, odd. File 3 starts at byte 0x20001.
            for (size_t i = 0; i < d.size(); i++)
                d[i] = full[size_t(f >> 1) * 0x20000 + 2 * i + size_t(f & 1)];
            files.push_back({names[f], d});
        }
    };
    static const char *const sub_names[4] = {"785_p07.10n", "785_p06.8n", "785_p13.10s", "785_p12.8s"};
    static const char *const main_names[4] = {"785_x05.6n", "785_x04.4n", "785_x09.6r", "785_x08.4r"};
    split(sub, sub_names);
    split(main, main_names);
    files.push_back({"785_g14.d8", char_rom()});
    // The board pairs word i of the second megabyte with word i of the first:
    // undo that so that the board sees gfx_rom_words().
    std::vector<uint16_t> g = gfx_rom_words();
    std::vector<uint8_t> order(0x200000);
    for (size_t i = 0; i < 0x80000; i++) {
        // Odd words go to the first megabyte and even words to the second, high byte first: g[1]
        // lands at byte 0 and g[0] at 0x100000.
        uint16_t first = g[2 * i + 1], second = g[2 * i];
        order[2 * i] = uint8_t(first >> 8), order[2 * i + 1] = uint8_t(first);
        order[0x100000 + 2 * i] = uint8_t(second >> 8), order[0x100000 + 2 * i + 1] = uint8_t(second);
    }
    static const char *const gfx_names[4] = {"785f17.p16", "785f18.p18", "785f15.p13", "785f16.p15"};
    // Each file is a 512 KB slice, so the first two names hold the odd words and the last two the
    // even ones.
    for (int f = 0; f < 4; f++)
        files.push_back({gfx_names[f], std::vector<uint8_t>(order.begin() + f * 0x80000,
                                                            order.begin() + (f + 1) * 0x80000)});
    files.push_back({"785_f01.5a", k007232_rom()});
    files.push_back({"785_f02.7c", upd7759_rom()});
    return files;
}

} // namespace testset
