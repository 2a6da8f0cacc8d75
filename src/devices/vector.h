// The vector display: a frame's list of beam movements drawn into a
// direct-colour screen bitmap as added (saturating) lines, plain or
// anti-aliased, erasing exactly last frame's pixels and marking the dirty
// cells that changed.
#pragma once

#include "zytypes.h"

struct Bitmap;

typedef UINT32 (*vector_color_fn)();  // 0xRRGGBB

int vector_display_start();  // 0 = started
void vector_display_update(Bitmap *bitmap, int full_refresh);

void vector_list_clear();
void vector_point_add(int x, int y, int color, int intensity);
void vector_point_add_callback(int x, int y, vector_color_fn callback, int intensity);
void vector_clip_add(int min_x, int min_y, int max_x, int max_y);

void vector_flip_x_set(int flip);
void vector_flip_y_set(int flip);
void vector_swap_xy_set(int swap);
void vector_coord_shift_set(int shift);  // fractional bits of the coordinates

void vector_intensity_scale_set(float scale);
float vector_intensity_scale_get();
void vector_flicker_amount_set(float amount);  // 0-100
float vector_flicker_amount_get();
void vector_gamma_set(float gamma);
float vector_gamma_get();
int vector_translucency_get();  // the option, for the vector generators

// The plot functions: add a colour onto a pixel of the target bitmap.
void vector_plot_add15(int x, int y, int color, int dirty);
void vector_plot_add32(int x, int y, int color, int dirty);

void vector_reset_state();
