// The palette: the colours a driver sets, their pens, shadow and highlight
// copies, brightness, the remapped colour table of the graphics sets and the
// palette's save state. Created by the video open, built once the display
// exists, destroyed by the video close.
#pragma once

#include "zytypes.h"

enum : int { COLOR_MODE_INDEXED = 0, COLOR_MODE_DIRECT15 = 1, COLOR_MODE_DIRECT32 = 2 };

// 0 = success, 1 = failure (logged).
int palette_create();
int palette_build_pens();
// Frees everything the palette and Machine's pen arrays hold; safe at any point.
void palette_destroy();

void palette_set_color(UINT32 color, UINT8 r, UINT8 g, UINT8 b);
// The colour as last set (before brightness).
void palette_get_color(UINT32 color, UINT8 *r, UINT8 *g, UINT8 *b);
void palette_set_brightness(UINT32 color, double factor);
void palette_set_shadow_factor(double factor);
void palette_set_highlight_factor(double factor);
// Entry 0 of the UI font's colour table: the pen the UI uses for black.
UINT32 palette_ui_black_pen();

// After-load hooks, one registered by colour mode.
void palette_reload_indexed();
void palette_reload_direct15();
void palette_reload_direct32();

// The palette's shape while it exists.
UINT32 palette_total_colors();      // base colours plus shadow and highlight copies
int palette_color_mode();           // COLOR_MODE_*
int palette_is_initialized();       // 1 once the pens are built

// Entry p is p, or p + n for base colours with shadow pens (indexed mode
// only; NULL in the direct modes).
extern UINT16 *palette_shadow_table;
// In the direct modes the pens of pure red, green and blue.
extern UINT32 direct_rgb_components[3];

// Puts the palette back to its start (frees what it holds).
void palette_reset();
