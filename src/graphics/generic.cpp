// Generic video helpers.
#include <string.h>

#include "graphics/generic.h"
#include "common.h"
#include "driver.h"
#include "graphics/gfx.h"
#include "graphics/tilemap.h"
#include "base/errorlog.h"
#include "base/reset.h"
#include "state.h"
#include "zyla.h"

// Keeps the video and sprite RAM pointers shared by the handlers below, with one dirty byte per
// video RAM byte so that unchanged cells can be skipped. video_start_generic needs videoram_size
// set beforehand and must succeed before videoram_w or colour_ram_w changes a byte, since both
// write the dirty buffer unchecked. Flip changes pass through one helper that records the change
// and updates the tile maps and the visible area.
UINT8 *videoram;
size_t videoram_size;
UINT8 *colour_ram;
UINT8 *video_dirty_buffer;
Bitmap *video_tmp_bitmap;
UINT8 *spriteram;
UINT16 *spriteram16;
UINT32 *spriteram32;
size_t spriteram_size;
UINT8 *spriteram_2;
UINT16 *spriteram16_2;
UINT32 *spriteram32_2;
size_t spriteram_2_size;
UINT8 *buffered_spriteram;
UINT16 *buffered_spriteram16;
UINT32 *buffered_spriteram32;
UINT8 *buffered_spriteram_2;
UINT16 *buffered_spriteram16_2;
UINT32 *buffered_spriteram32_2;
int screen_flip_x, screen_flip_y;

namespace {

int attribute_changed;

// Does nothing when either side is null, so a buffer handler can run without its RAM. The length
// is in bytes and the areas must not overlap.
void copy_into(UINT8 *dest, const void *source, size_t length)
{
    if (dest && source)
        memcpy(dest, source, length);
}

// Tile maps and the visible area follow a new flip state.
void flip_changed()
{
    // A flip state is 0 or -1, all bits set, so the masks take a separate bit from each: both
    // flips give 3, y alone gives 2.
    tilemap_set_flip(nullptr, (screen_flip_x & 1) | (screen_flip_y & 2));
    const MachineDescription *drv = Machine->drv;
    ClipRect v = drv->visible_rect;
    // Mirrors the visible range within the screen: 0 to 239 on a width of 256 becomes 16 to 255.
    // The old minimum is saved because it is overwritten before the new maximum is computed.
    if (screen_flip_x) {
        int mn = v.min_x;
        v.min_x = drv->screen_w - v.max_x - 1;
        v.max_x = drv->screen_w - mn - 1;
    }
    if (screen_flip_y) {
        int mn = v.min_y;
        v.min_y = drv->screen_h - v.max_y - 1;
        v.max_y = drv->screen_h - mn - 1;
    }
    visible_area_set(v.min_x, v.max_x, v.min_y, v.max_y);
}

void flip_set(int *state, int on)
{
    // Any nonzero request becomes -1, so repeating a flip with another nonzero value counts as no
    // change.
    int value = on ? -1 : 0;
    if (value == *state)
        return;
    // The state is stored first because flip_changed reads it back from the globals.
    video_attribute_set(state, value);
    flip_changed();
}

}  // namespace

int video_start_generic()
{
    video_dirty_buffer = nullptr;
    video_tmp_bitmap = nullptr;
    if (videoram_size == 0) {
        errorlog_printf("Error: video_start_generic() called but videoram_size not initialized\n");
        return 1;
    }
    video_dirty_buffer = (UINT8 *)tracked_malloc(videoram_size);
    if (!video_dirty_buffer)
        return 1;
    // Every cell starts dirty, so the first update draws them all.
    memset(video_dirty_buffer, 1, videoram_size);
    video_tmp_bitmap = bitmap_new_tracked(Machine->drv->screen_w, Machine->drv->screen_h);
    if (!video_tmp_bitmap)
        return 1;
    // A loaded state can change the RAM without passing through the write handlers, so everything
    // is marked dirty after a load.
    state_save_add_load_hook(video_mark_all_dirty);
    return 0;
}

int video_start_generic_bitmapped()
{
    // Allocates no dirty buffer; this start suits video code that draws straight into the
    // temporary bitmap.
    video_tmp_bitmap = bitmap_new_tracked(Machine->drv->screen_w, Machine->drv->screen_h);
    return video_tmp_bitmap ? 0 : 1;
}

void video_update_generic_bitmapped(Bitmap *bitmap, const ClipRect *)
{
    copybitmap(bitmap, video_tmp_bitmap, 0, 0, 0, 0, &Machine->visible_area, PEN_MODE_OPAQUE, 0);
}

UINT8 videoram_r(UINT32 offset) { return videoram[offset]; }
UINT8 colour_ram_r(UINT32 offset) { return colour_ram[offset]; }
UINT8 spriteram_r(UINT32 offset) { return spriteram[offset]; }
UINT8 spriteram_2_r(UINT32 offset) { return spriteram_2[offset]; }

void videoram_w(UINT32 offset, UINT8 data)
{
    // Only a byte that really changes is marked. Video and colour RAM share the dirty index, so a
    // change in either marks the same cell.
    if (videoram[offset] != data) {
        video_dirty_buffer[offset] = 1;
        videoram[offset] = data;
    }
}

void colour_ram_w(UINT32 offset, UINT8 data)
{
    if (colour_ram[offset] != data) {
        video_dirty_buffer[offset] = 1;
        colour_ram[offset] = data;
    }
}

void spriteram_w(UINT32 offset, UINT8 data) { spriteram[offset] = data; }
void spriteram_2_w(UINT32 offset, UINT8 data) { spriteram_2[offset] = data; }
UINT16 spriteram_read16_r(UINT32 offset, UINT16) { return spriteram16[offset]; }

void spriteram_write16_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    // Set bits of mem_mask keep the old value: 0xabcd written with 0x1234 under mask 0xff00
    // becomes 0xab34.
    spriteram16[offset] = (UINT16)((spriteram16[offset] & mem_mask) | (data & ~mem_mask));
}

// The written value is ignored; the write itself triggers the copy. All widths copy into the byte
// pointer, with the size in bytes.
void spriteram_buffer_w(UINT32, UINT8) { copy_into(buffered_spriteram, spriteram, spriteram_size); }
void spriteram16_buffer_w(UINT32, UINT16, UINT16) { copy_into(buffered_spriteram, spriteram16, spriteram_size); }
void spriteram32_buffer_w(UINT32, UINT32, UINT32) { copy_into(buffered_spriteram, spriteram32, spriteram_size); }
void spriteram_2_buffer_w(UINT32, UINT8) { copy_into(buffered_spriteram_2, spriteram_2, spriteram_2_size); }
void spriteram16_2_buffer_w(UINT32, UINT16, UINT16) { copy_into(buffered_spriteram_2, spriteram16_2, spriteram_2_size); }
void spriteram32_2_buffer_w(UINT32, UINT32, UINT32) { copy_into(buffered_spriteram_2, spriteram32_2, spriteram_2_size); }
void spriteram_buffer_from(const void *source, size_t length) { copy_into(buffered_spriteram, source, length); }
void spriteram_2_buffer_from(const void *source, size_t length) { copy_into(buffered_spriteram_2, source, length); }

void screen_flip_set(int on)
{
    screen_flip_x_set(on);
    screen_flip_y_set(on);
}

void screen_flip_x_set(int on) { flip_set(&screen_flip_x, on); }
void screen_flip_y_set(int on) { flip_set(&screen_flip_y, on); }

void video_attribute_set(int *variable, int value)
{
    // A null variable records a change unconditionally, for state kept elsewhere.
    if (!variable || *variable != value) {
        attribute_changed = 1;
        if (variable)
            *variable = value;
    }
}

int video_attribute_changed()
{
    // Reading clears the flag, so a second call returns 0 until something changes again.
    int changed = attribute_changed;
    attribute_changed = 0;
    return changed;
}

void video_mark_all_dirty()
{
    if (video_dirty_buffer)
        memset(video_dirty_buffer, 1, videoram_size);
}

void generic_video_clear_sizes()
{
    spriteram_size = 0;
    spriteram_2_size = 0;
}

// Only forgets the pointers and frees nothing itself.
void generic_video_reset()
{
    videoram = colour_ram = video_dirty_buffer = nullptr;
    videoram_size = 0;
    video_tmp_bitmap = nullptr;
    spriteram = spriteram_2 = nullptr;
    spriteram16 = spriteram16_2 = nullptr;
    spriteram32 = spriteram32_2 = nullptr;
    spriteram_size = spriteram_2_size = 0;
    buffered_spriteram = buffered_spriteram_2 = nullptr;
    buffered_spriteram16 = buffered_spriteram16_2 = nullptr;
    buffered_spriteram32 = buffered_spriteram32_2 = nullptr;
    screen_flip_x = screen_flip_y = 0;
    attribute_changed = 0;
}
MODULE_RESET(generic_video_reset);
