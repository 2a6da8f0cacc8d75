// The Twin 16 picture: two tile layers of 8 x 8 tiles, up to 512 sprites
// and a text layer, all from 4-bit pixels packed four to a 16-bit word; the
// palette RAM handler, the video registers and the sprite slot builder. The
// driver and its video share this one header.
#pragma once

#include "zytypes.h"

struct Bitmap;
struct ClipRect;

// The board as the video sees it, kept by the driver: the word-interleaved
// graphics ROM (set by the game init, NULL before), its length in bytes, 1 on
// the single-68000 board, and the main CPU's control word.
extern UINT8 *twin16_gfx_rom;
extern UINT32 twin16_gfx_rom_length;
extern int twin16_single_board;
UINT16 twin16_main_control_get();

// Memory the video reads, filled through the 68000 write maps.
extern UINT16 *twin16_palette_ram;    // main 0x080000, 2048 words
extern UINT16 *twin16_text_ram;       // main 0x100000, 64 x 32 cells
extern UINT16 *twin16_tile_ram;       // main 0x120000, layers A and B
extern UINT16 *twin16_tile_gfx_ram;   // sub 0x500000, 256 KB of tile pixels
extern UINT16 *twin16_sprite_gfx_ram; // sub 0x780000, 128 KB of sprite pixels

// Video register numbers (words at 0x0c0000-0x0c000c).
enum : int {
    TWIN16_VIDEO_CONTROL = 0,
    TWIN16_SPRITE_SCROLL_X = 1,
    TWIN16_SPRITE_SCROLL_Y = 2,
    TWIN16_LAYER_A_SCROLL_X = 3,
    TWIN16_LAYER_A_SCROLL_Y = 4,
    TWIN16_LAYER_B_SCROLL_X = 5,
    TWIN16_LAYER_B_SCROLL_Y = 6,
    TWIN16_VIDEO_REGISTERS = 7,
};

// The video start and stop: a machine orientation other than 0 needs a
// bitmap of the game's shape (1 when it cannot be had), freed with the run.
int twin16_video_begin();
void twin16_video_end();
void twin16_draw_screen(Bitmap *bitmap, const ClipRect *clip);

void twin16_videoreg_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void twin16_tile_bank_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void twin16_palette_w(UINT32 offset, UINT16 data, UINT16 mem_mask);

// Builds the 512 sprite slots (spriteram words 0x1800-0x1fff) from the
// game's sprite records.
void twin16_build_sprite_list();
// 1 while main_control bit 6 is clear.
int twin16_sprite_build_allowed();

// The drawing steps of the screen update.
void twin16_draw_tile_layer(Bitmap *bitmap, int opaque);
void twin16_draw_sprites(Bitmap *bitmap, int pass);
void twin16_draw_sprite(Bitmap *bitmap, const UINT16 *source, const UINT32 *pens, int x, int y,
                        int width, int height, int flipx, int flipy);
void twin16_draw_text_layer(Bitmap *bitmap);

// State (for the tests).
UINT16 twin16_videoreg_get(int n);
UINT16 twin16_tile_bank_get();
int twin16_sprite_list_due();
void twin16_video_reset_state();
