// Atari's vector generators: the DVG and the AVG walk a display list in
// vector memory and turn it into the vector display's point list, staying
// busy for a time that grows with the drawn length.
#pragma once

#include <cstddef>

#include "zytypes.h"

// The vector memory that a driver's memory map supplies.
extern UINT8 *vectorram;
extern size_t vectorram_size;

// Game types 1 (DVG) to 10 (AVG variants); 0 = started.
int vecgen_start(int type);
int vecgen_start_dvg();
int vecgen_start_type2();
int vecgen_start_type3();
int vecgen_start_type4();
int vecgen_start_type5();
int vecgen_start_type6();
int vecgen_start_type7();
int vecgen_start_type8();
int vecgen_start_type9();

void vecgen_go_w(UINT32 offset, UINT8 data);
void vecgen_go16_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
UINT8 vecgen_done_r(UINT32 offset);  // 1 when not busy
void vecgen_reset_w(UINT32 offset, UINT8 data);
void vecgen_reset16_w(UINT32 offset, UINT16 data, UINT16 mem_mask);

// Colour table presets and colour RAM handlers.
void vecgen_colours_white();
void vecgen_colours_aqua();
void vecgen_colours_aqua_overlay();
void vecgen_colours_white_overlay();
void vecgen_colours_rgb();
void vecgen_colour_ram_a_w(UINT32 offset, UINT8 data);
void vecgen_colour_ram_b_w(UINT32 offset, UINT8 data);
void vecgen_colour_ram_c_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
int vecgen_colour(int index);

void vecgen_reset_state();
