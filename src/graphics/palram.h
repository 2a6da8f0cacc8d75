// Palette RAM handlers: readers of the stored values and one writer per
// bit layout, each storing the data and setting the colour it forms.
#pragma once

#include "zytypes.h"

// Set by the driver (directly or through a memory map's base pointer).
extern UINT8 *palette_ram;
extern UINT8 *palette_ram_2;       // bits 8-15 of the split layouts
extern UINT16 *palette_ram16;
extern UINT16 *palette_ram16_2;
extern UINT32 *palette_ram32;

UINT8 palette_ram_r(UINT32 offset);
UINT8 palette_ram_2_r(UINT32 offset);
UINT16 palette_ram16_r(UINT32 offset, UINT16 mem_mask);
UINT16 palette_ram16_2_r(UINT32 offset, UINT16 mem_mask);
UINT32 palette_ram32_r(UINT32 offset, UINT32 mem_mask);

#define PALRAM_W8(name) void name(UINT32 offset, UINT8 data);
#define PALRAM_W16(name) void name(UINT32 offset, UINT16 data, UINT16 mem_mask);
// One byte per colour.
PALRAM_W8(palette_ram_b2g3r3_w)
PALRAM_W8(palette_ram_r3g3b2_w)
PALRAM_W8(palette_ram_b3g3r2_w)
PALRAM_W8(palette_ram_i2b2g2r2_w)
PALRAM_W8(palette_ram_b2g2r4_w)
// Byte pairs (LE: even byte is bits 0-7; BE: even byte is bits 8-15).
PALRAM_W8(palette_ram_x4b4g4r4_le_w)
PALRAM_W8(palette_ram_x4b4g4r4_be_w)
PALRAM_W8(palette_ram_x4b4r4g4_le_w)
PALRAM_W8(palette_ram_x4b4r4g4_be_w)
PALRAM_W8(palette_ram_x4r4g4b4_le_w)
PALRAM_W8(palette_ram_x4r4g4b4_be_w)
PALRAM_W8(palette_ram_b4x4r4g4_le_w)
PALRAM_W8(palette_ram_r4x4b4g4_le_w)
PALRAM_W8(palette_ram_x1b5g5r5_le_w)
PALRAM_W8(palette_ram_x1b5g5r5_be_w)
PALRAM_W8(palette_ram_x1r5g5b5_le_w)
PALRAM_W8(palette_ram_r5g5b5x1_le_w)
// Split over palette_ram (bits 0-7) and palette_ram_2 (bits 8-15).
PALRAM_W8(palette_ram_x4b4g4r4_split_lo_w)
PALRAM_W8(palette_ram_x4b4g4r4_split_hi_w)
PALRAM_W8(palette_ram_x4b4r4g4_split_lo_w)
PALRAM_W8(palette_ram_x4b4r4g4_split_hi_w)
PALRAM_W8(palette_ram_x4r4b4g4_split_lo_w)
PALRAM_W8(palette_ram_x4r4b4g4_split_hi_w)
PALRAM_W8(palette_ram_r4g4b4x4_split_lo_w)
PALRAM_W8(palette_ram_r4g4b4x4_split_hi_w)
PALRAM_W8(palette_ram_b4g4r4x4_split_lo_w)
PALRAM_W8(palette_ram_b4g4r4x4_split_hi_w)
// One word of palette_ram16 per colour (x8r8g8b8: two words).
PALRAM_W16(palette_ram16_x4b4g4r4_w)
PALRAM_W16(palette_ram16_x4r4g4b4_w)
PALRAM_W16(palette_ram16_r4g4b4x4_w)
PALRAM_W16(palette_ram16_b4g4r4x4_w)
PALRAM_W16(palette_ram16_x1b5g5r5_w)
PALRAM_W16(palette_ram16_x1r5g5b5_w)
PALRAM_W16(palette_ram16_x1g5r5b5_w)
PALRAM_W16(palette_ram16_r5g5b5x1_w)
PALRAM_W16(palette_ram16_r4g4b4_lsb_w)
PALRAM_W16(palette_ram16_i4r4g4b4_w)
PALRAM_W16(palette_ram16_r4g4b4i4_w)
PALRAM_W16(palette_ram16_x8r8g8b8_w)
#undef PALRAM_W8
#undef PALRAM_W16

// build_palette of boards with three 4-bit colour PROMs (red, green, blue).
void palette_init_prom_rgb4(UINT8 *colors, UINT16 *colortable, const UINT8 *prom);

// Clears the RAM pointers.
void palram_reset();
