// Services shared by the whole system: the pixel surface and its clip
// rectangle, resource tracking, coin counters, NVRAM helpers, snapshots and
// samples. The records are declared here; the services grow around them.
#pragma once

#include "zytypes.h"

struct OsdFile;

// An inclusive rectangle, used for the visible area and every clip argument.
struct ClipRect {
    int min_x, max_x, min_y, max_y;
};

struct Bitmap;
typedef void (*bitmap_plot_fn)(Bitmap *bitmap, int x, int y, UINT32 pen);
typedef UINT32 (*bitmap_read_fn)(Bitmap *bitmap, int x, int y);
typedef void (*bitmap_plot_box_fn)(Bitmap *bitmap, int x, int y, int width, int height, UINT32 pen);

// A pixel surface of depth 8, 15, 16 or 32 with 16 guard pixels on every side.
struct Bitmap {
    int width, height;      // as allocated, after the orientation swap
    int depth;              // 8, 15, 16 or 32
    void **line;            // line[y] for y = -16 ... height + 15
    void *base;             // first pixel of row 0
    int rowpixels;          // row pitch in pixels
    int rowbytes;           // row pitch in bytes
    bitmap_plot_fn plot;
    bitmap_read_fn read;
    bitmap_plot_box_fn plot_box;
};

// Guard pixels on each side of a bitmap row, and guard rows above and below.
constexpr int BITMAP_SAFETY = 16;

// ---------------------------------------------------------------------------
// Resource tracking
// ---------------------------------------------------------------------------

// One entry of the tracking stack.
struct TrackedBlock {
    int level;      // tracking level at allocation
    void *block;
};

constexpr int MAX_TRACKED_BLOCKS = 1024;

void begin_resource_tracking();
// Frees the blocks and timers of the current level, then closes it.
void end_resource_tracking();
// Frees the blocks at or above the current level; the level stays open.
void free_tracked_blocks();
// The current tracking level (timers are tagged with it).
int resource_tracking_level();
// A guard-page block freed when its tracking level closes; NULL on failure.
void *tracked_malloc(size_t size);

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------

// A negative depth takes the size as given; otherwise width and height are
// exchanged under ORIENT_SWAP_XY. NULL for a depth other than 8/15/16/32 or
// when memory runs out. The pixels start zeroed.
Bitmap *osd_alloc_bitmap(int width, int height, int depth, int tracked);
Bitmap *bitmap_new(int width, int height);                 // screen depth
Bitmap *bitmap_new_depth(int width, int height, int depth);
Bitmap *bitmap_new_tracked(int width, int height);
Bitmap *bitmap_new_depth_tracked(int width, int height, int depth);
// Frees an untracked bitmap; NULL is ignored.
void bitmap_delete(Bitmap *bitmap);

// The graphics core installs the plot/read/box functions of a new bitmap
// for its depth and the orientation in force. Until one is set the pointers
// stay NULL.
typedef void (*bitmap_installer_fn)(Bitmap *bitmap);
void bitmap_set_pixel_installer(bitmap_installer_fn installer);

// ---------------------------------------------------------------------------
// Visible area, coins, NVRAM
// ---------------------------------------------------------------------------

// Sets Machine's visible area (game coordinates) and the orientated one,
// and tells the display.
void visible_area_set(int min_x, int max_x, int min_y, int max_y);

constexpr int COIN_COUNTERS = 4;
extern int coin_count[COIN_COUNTERS];
extern int coin_lastcoin[COIN_COUNTERS];
extern int coin_lockedout[COIN_COUNTERS];
extern int dispensed_tickets;

void coin_meter_w(int coin, int state);
void coin_lockout_w(int coin, int on);
void coin_lockout_global_w(int on);

// The NVRAM that a driver's memory map declares for the generic handlers.
extern UINT8 *generic_nvram;
extern int generic_nvram_size;

// nvram_io handlers: write != 0 saves, else loads (file NULL when there is
// none: the NVRAM is filled with 0x00 or 0xff).
void nvram_handler_generic_0fill(OsdFile *file, int write);
void nvram_handler_generic_1fill(OsdFile *file, int write);

// ---------------------------------------------------------------------------
// Snapshots
// ---------------------------------------------------------------------------

extern int snapno;

// Where snapshots get their colours: the palette's colour reader, the pens
// of pure red, green and blue of a direct-colour screen (three entries) and
// the program's version text. Until installed, pens read black, the channel
// masks are those of 15- and 32-bit pixels and the version is empty.
struct SnapshotColorSource {
    void (*get_color)(int pen, UINT8 *r, UINT8 *g, UINT8 *b);
    const UINT32 *rgb_components;
    const char *version;
};
void snapshot_set_color_source(const SnapshotColorSource *source);   // copied

// Writes the visible part of a bitmap (scaled for the pixel aspect) as PNG.
void save_snapshot(OsdFile *file, Bitmap *bitmap);
// Writes the next free snapshot name: "gradius2", then "grad0000", ...
void snapshot_to_next_file(Bitmap *bitmap);

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

// One sample: 8-bit data as signed bytes, 16-bit as little-endian words.
struct GameSample {
    UINT32 length;      // bytes of data
    UINT32 smpfreq;     // Hz
    UINT32 resolution;  // 8 or 16
    INT8 data[];
};

struct GameSampleList {
    int total;
    GameSample *sample[];   // NULL where a sample is missing
};

// Reads a mono 8- or 16-bit PCM WAV file; NULL for anything else.
GameSample *readsample(OsdFile *file);
// Loads a NULL-ended name list ("*set" first names a shared set); NULL when
// samples are off or the list is empty.
GameSampleList *readsamples(const char *const *names, const char *basename);

// Puts every service's state back to its start (frees all tracked blocks).
void common_reset();
