// The board test set: our own Twin 16 program and its data. The generator
// lays the ROM set out from these tables, and the board tests compute what
// the screen and the sound chips must show from the same tables.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testset {

// ---- What the 68000 programs do with the data (mirrored in the .s files
// through the generated include file) --------------------------------------

constexpr int SCROLL_FRAMES = 64;          // scrolling stops after this many frames
// Final scroll values: frames x step, kept to 9 bits.
constexpr int LAYER_A_STEP_X = 3, LAYER_A_STEP_Y = 2;
constexpr int LAYER_B_STEP_X = 5, LAYER_B_STEP_Y = 1;
constexpr int SPRITE_SCROLL_X = 4, SPRITE_SCROLL_Y = 0;

// Sound commands and the frames of the main 68000's vblank count at which
// they are sent.
enum : int { CMD_YM_ON = 1, CMD_YM_OFF = 2, CMD_K007232 = 3, CMD_UPD7759 = 4 };
constexpr int FRAME_YM_ON = 10, FRAME_YM_OFF = 50, FRAME_K007232 = 60, FRAME_UPD7759 = 100;

// YM2151 channel 0: key code 0x4a (A in octave 4), multiplier 1.
constexpr int YM_KEY_CODE = 0x4a;
constexpr double YM_TONE_HZ = 440.0;
// K007232 channel A: pitch index, sample start, period in bytes.
constexpr int K007232_PITCH = 448;
constexpr int K007232_START = 0x100;
constexpr int K007232_PERIOD = 16;
constexpr int K007232_PERIODS = 400;
// uPD7759 sample 0: rate code (160000 / (n + 1) nibbles per second), period
// in nibbles, blocks of 256 nibbles.
constexpr int UPD_RATE_CODE = 19;
constexpr int UPD_PERIOD = 16;
constexpr int UPD_BLOCKS = 24;

// Text layer: blank character, rows and colours.
constexpr int TEXT_BLANK = 0x20;
constexpr int TEXT_PORT_ROW = 3, TEXT_LATCH_ROW = 4, TEXT_FLAG_ROW = 5, TEXT_COL = 2;
constexpr int TEXT_PORT_COLOR = 1, TEXT_LATCH_COLOR = 2, TEXT_FLAG_COLOR = 3;
constexpr int TEXT_INK = 15;               // pixel value of a glyph's ink

// Where the graphics ROM (as the board sees it, after the word interleave)
// holds the data the sub 68000 copies.
constexpr uint32_t GFX_TILES = 0x180000;      // 32 tile patterns, read through the banked window
constexpr uint32_t GFX_RAM_SPRITES = 0x40000; // sprite pixels copied into sprite RAM
constexpr int TILE_PATTERNS = 32;             // 0-15 bank 0, 16-31 bank 1
constexpr int RAM_SPRITE_BYTES = 0x400;

// ---- Data ------------------------------------------------------------------

// Palette colour n (0-1023) as 5-bit red, green, blue.
struct Rgb5 {
    int r, g, b;
};
Rgb5 palette_color(int n);

// Pixel (x, y) of tile pattern t (0-31), 0-15.
int tile_pixel(int t, int x, int y);
// Tile-map word of layer (0 = A, 1 = B) at column, row.
uint16_t tile_word(int layer, int col, int row);

// A sprite record as the main 68000 writes it.
struct SpriteRecord {
    int index;      // record number (0-153)
    int slot;       // slot number
    int priority;   // record word 0 bit 9
    int code;
    int color, width_code, height_code, flipx, flipy;
    int x, y;       // screen coordinates before the sprite scroll
};
const std::vector<SpriteRecord> &sprite_records();
// The eight record words 0-7.
void sprite_record_words(const SpriteRecord &s, uint16_t words[8]);

// Pixel of a sprite image: the sprite pixels the generator puts at a byte
// address of the graphics ROM (ROM sprites and the copy source of RAM
// sprites). Images are 32 x 32 (ROM, code element 0x10), 16 x 16 (ROM, code
// element 0x810) and the RAM images.
int sprite_image_pixel(uint32_t gfx_address, int x, int y, int width);

// Text characters: glyph of code c (8 x 8), pixel 0 or TEXT_INK.
int glyph_pixel(int code, int x, int y);

// The built images.
std::vector<uint16_t> gfx_rom_words(); // 1 M words as the board sees them (after the interleave)
std::vector<uint8_t> char_rom();       // 16 KB
std::vector<uint8_t> k007232_rom();    // 128 KB
std::vector<uint8_t> upd7759_rom();    // 128 KB
std::vector<uint8_t> main_data();      // palette words, then 16 sprite records (big-endian)
std::vector<uint8_t> sub_data();       // tile maps A then B (big-endian)
// Assembler include files with the constants the programs use.
std::string m68k_include();
std::string z80_include();

// ---- The ROM set -----------------------------------------------------------

struct RomFile {
    std::string name;
    std::vector<uint8_t> data;
};
// The gradius2 files from the three program images (68000 images up to
// 256 KB, the Z80's up to 32 KB).
std::vector<RomFile> rom_set(const std::vector<uint8_t> &z80, const std::vector<uint8_t> &sub,
                             const std::vector<uint8_t> &main);

} // namespace testset
