// Generic video helpers shared by drivers: video, colour and sprite RAM
// handlers, a video start with a dirty buffer and an off-screen bitmap,
// buffered sprite RAM copies, screen flips and a changed flag.
#pragma once

#include "zytypes.h"

struct Bitmap;
struct ClipRect;

extern UINT8 *videoram;
extern size_t videoram_size;
extern UINT8 *colour_ram;
extern UINT8 *video_dirty_buffer;   // 1 = dirty, videoram_size bytes
extern Bitmap *video_tmp_bitmap;

extern UINT8 *spriteram;
extern UINT16 *spriteram16;
extern UINT32 *spriteram32;
extern size_t spriteram_size;
extern UINT8 *spriteram_2;
extern UINT16 *spriteram16_2;
extern UINT32 *spriteram32_2;
extern size_t spriteram_2_size;
// Allocated by the video open under VIDEO_SPRITERAM_BUFFERED; the 16- and
// 32-bit views are the same memory.
extern UINT8 *buffered_spriteram;
extern UINT16 *buffered_spriteram16;
extern UINT32 *buffered_spriteram32;
extern UINT8 *buffered_spriteram_2;
extern UINT16 *buffered_spriteram16_2;
extern UINT32 *buffered_spriteram32_2;

extern int screen_flip_x, screen_flip_y;    // 0 or -1

// 0 = started, 1 = failure.
int video_start_generic();
int video_start_generic_bitmapped();
void video_update_generic_bitmapped(Bitmap *bitmap, const ClipRect *clip);

UINT8 videoram_r(UINT32 offset);
void videoram_w(UINT32 offset, UINT8 data);
UINT8 colour_ram_r(UINT32 offset);
void colour_ram_w(UINT32 offset, UINT8 data);
UINT8 spriteram_r(UINT32 offset);
void spriteram_w(UINT32 offset, UINT8 data);
UINT8 spriteram_2_r(UINT32 offset);
void spriteram_2_w(UINT32 offset, UINT8 data);
UINT16 spriteram_read16_r(UINT32 offset, UINT16 mem_mask);
void spriteram_write16_w(UINT32 offset, UINT16 data, UINT16 mem_mask);

// Copy the sprite RAM into its buffered copy (any write-handler arguments).
void spriteram_buffer_w(UINT32 offset, UINT8 data);
void spriteram16_buffer_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void spriteram32_buffer_w(UINT32 offset, UINT32 data, UINT32 mem_mask);
void spriteram_2_buffer_w(UINT32 offset, UINT8 data);
void spriteram16_2_buffer_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void spriteram32_2_buffer_w(UINT32 offset, UINT32 data, UINT32 mem_mask);
void spriteram_buffer_from(const void *source, size_t length);
void spriteram_2_buffer_from(const void *source, size_t length);

void screen_flip_set(int on);
void screen_flip_x_set(int on);
void screen_flip_y_set(int on);

// Raises the changed flag when variable is NULL or differs from value
// (and then stores value).
void video_attribute_set(int *variable, int value);
// The changed flag, cleared by reading it.
int video_attribute_changed();
void video_mark_all_dirty();

// Sprite RAM sizes back to 0 (machine initialisation).
void generic_video_clear_sizes();
// Every pointer, size and flag back to its start.
void generic_video_reset();
