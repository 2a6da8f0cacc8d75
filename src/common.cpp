// Services shared by the whole system: resource tracking, bitmaps, the
// visible area, coin counters, the generic NVRAM handlers, snapshots and the
// sample reader.
#include "common.h"
#include "graphics/pixel.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "driver.h"
#include "formats/png.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/message.h"
#include "base/reset.h"
#include "timer.h"
#include "zyla.h"

// ---------------------------------------------------------------------------
// Resource tracking
// ---------------------------------------------------------------------------

namespace {

// The module's own state, back to its start by common_reset (with the
// exported coin, ticket, NVRAM and snapshot counters).
struct CommonState {
    // Used as a stack: entries are pushed at the level in force, so levels never fall from bottom
    // to top, and the freeing loop need look only at the top entry.
    TrackedBlock tracked[MAX_TRACKED_BLOCKS];
    int tracked_count;
    int tracking_level;
    // While this is null, osd_alloc_bitmap falls back on bitmap_install_pixel_functions.
    bitmap_installer_fn pixel_installer;
    SnapshotColorSource color_source;
};
CommonState cm;

}  // namespace

void begin_resource_tracking()
{
    cm.tracking_level++;
}

void free_tracked_blocks()
{
    // Stops at the first entry of a lower level. With levels 1, 1, 2 on the stack and level 2
    // current, one block goes and two stay. Blocks are released newest first.
    while (cm.tracked_count > 0 && cm.tracked[cm.tracked_count - 1].level >= cm.tracking_level) {
        cm.tracked_count--;
        guarded_free(cm.tracked[cm.tracked_count].block);
        cm.tracked[cm.tracked_count] = TrackedBlock{};
    }
}

void end_resource_tracking()
{
    // Both releases must come before the level drops, because free_tracked_blocks compares each
    // entry with the current level. Decrementing first would also free the blocks of the enclosing
    // level.
    free_tracked_blocks();
    timer_free_level();
    cm.tracking_level--;
}

int resource_tracking_level()
{
    return cm.tracking_level;
}

void *tracked_malloc(size_t size)
{
    void *block = guarded_malloc(size);
    if (!block)
        return nullptr;
    if (cm.tracked_count >= MAX_TRACKED_BLOCKS) {
        fprintf(stderr, "Out of malloc tracking slots!\n");
        return block;
    }
    // The entry keeps the level of this moment, so the block lives until that level ends, even if
    // deeper levels open and close in between.
    cm.tracked[cm.tracked_count++] = TrackedBlock{ cm.tracking_level, block };
    return block;
}

// ---------------------------------------------------------------------------
// Bitmaps
// ---------------------------------------------------------------------------

void bitmap_set_pixel_installer(bitmap_installer_fn installer)
{
    cm.pixel_installer = installer;
}

static int bytes_per_pixel(int depth)
{
    switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 32: return 4;
    default: return 0;
    }
}

Bitmap *osd_alloc_bitmap(int width, int height, int depth, int tracked_alloc)
{
    // The sign is only a flag and the stored depth is positive. Under ORIENT_SWAP_XY a request for
    // 320 x 224 at depth 16 gives 224 x 320, while depth -16 keeps 320 x 224. Callers passing a
    // positive depth therefore give sizes in game coordinates and must not swap them beforehand.
    if (depth < 0) {
        depth = -depth;
    } else if (Machine->orientation & ORIENT_SWAP_XY) {
        int t = width;
        width = height;
        height = t;
    }
    int bpp = bytes_per_pixel(depth);
    if (bpp == 0) {
        errorlog_printf("osd_alloc_bitmap() unknown depth %d\n", depth);
        return nullptr;
    }
    if (width < 0 || height < 0 || width > 0x1000000 || height > 0x1000000)
        return nullptr;

    // The width is rounded up to a multiple of 8 before the guards on both sides are added. A
    // width of 350 becomes 352, then 384 pixels with the guards, which is 768 bytes a row at depth
    // 16.
    size_t rowpixels = (((size_t)width + 7) & ~(size_t)7) + 2 * BITMAP_SAFETY;
    size_t rowbytes = rowpixels * (size_t)bpp;
    size_t rows = (size_t)height + 2 * BITMAP_SAFETY;
    // The row pointer table and the pixels share one block, table first, so one free releases
    // both.
    size_t table = rows * sizeof(void *);
    size_t pixels = rows * rowbytes;
    // The division shows whether the multiplication above wrapped round. The first test keeps the
    // pitch within the int field that stores it.
    if (rowbytes > (size_t)INT32_MAX || pixels / rows != rowbytes)
        return nullptr;

    Bitmap *bitmap = (Bitmap *)(tracked_alloc ? tracked_malloc(sizeof(Bitmap))
                                              : guarded_malloc(sizeof(Bitmap)));
    if (!bitmap)
        return nullptr;
    memset(bitmap, 0, sizeof *bitmap);
    UINT8 *block = (UINT8 *)(tracked_alloc ? tracked_malloc(table + pixels)
                                           : guarded_malloc(table + pixels));
    if (!block) {
        // A tracked header is left alone here: its entry is still on the tracking stack and would
        // be freed a second time when the level ends.
        if (!tracked_alloc)
            guarded_free(bitmap);
        return nullptr;
    }

    void **lines = (void **)block;
    UINT8 *first = block + table;
    memset(first, 0, pixels);
    // Each pointer skips the left guard, so index 0 is the first real pixel of the row and indices
    // down to -16 still lie within the block.
    for (size_t r = 0; r < rows; r++)
        lines[r] = first + r * rowbytes + BITMAP_SAFETY * bpp;

    bitmap->width = width;
    bitmap->height = height;
    bitmap->depth = depth;
    // Moving the table pointer on by the guard rows makes line[0] the first real row and line[-16]
    // the start of the block. bitmap_delete relies on this offset to find the block again.
    bitmap->line = lines + BITMAP_SAFETY;
    bitmap->base = bitmap->line[0];
    bitmap->rowpixels = (int)rowpixels;
    bitmap->rowbytes = (int)rowbytes;
    // Runs last, so that the installer finds the size, depth and row table already filled in.
    if (cm.pixel_installer)
        cm.pixel_installer(bitmap);
    else
        bitmap_install_pixel_functions(bitmap);
    return bitmap;
}

Bitmap *bitmap_new(int width, int height)
{
    return osd_alloc_bitmap(width, height, Machine->color_depth, 0);
}

Bitmap *bitmap_new_depth(int width, int height, int depth)
{
    return osd_alloc_bitmap(width, height, depth, 0);
}

Bitmap *bitmap_new_tracked(int width, int height)
{
    return osd_alloc_bitmap(width, height, Machine->color_depth, 1);
}

Bitmap *bitmap_new_depth_tracked(int width, int height, int depth)
{
    return osd_alloc_bitmap(width, height, depth, 1);
}

void bitmap_delete(Bitmap *bitmap)
{
    if (!bitmap)
        return;
    // Undoes the offset applied at allocation, giving the address of the block that holds both
    // table and pixels. The block must go before the header, which holds the pointer to it.
    guarded_free(bitmap->line - BITMAP_SAFETY);
    guarded_free(bitmap);
}

// ---------------------------------------------------------------------------
// Visible area
// ---------------------------------------------------------------------------

void visible_area_set(int min_x, int max_x, int min_y, int max_y)
{
    // Kept in game coordinates. The orientated rectangle is worked out separately below and stored
    // in absolute_visible_area.
    Machine->visible_area = ClipRect{ min_x, max_x, min_y, max_y };

    int width = 0, height = 0;
    // The screen bitmap was already swapped when it was allocated, so its size is used as it
    // stands. The driver's size is in game coordinates and needs the swap here.
    if (Machine->scrbitmap) {
        width = Machine->scrbitmap->width;
        height = Machine->scrbitmap->height;
    } else if (Machine->drv) {
        width = Machine->drv->screen_w;
        height = Machine->drv->screen_h;
        if (Machine->orientation & ORIENT_SWAP_XY) {
            int t = width;
            width = height;
            height = t;
        }
    }

    ClipRect area;
    // A vector screen shows the whole surface, whatever area was asked for.
    if (Machine->drv && (Machine->drv->video_flags & VIDEO_IS_VECTOR)) {
        area = ClipRect{ 0, width - 1, 0, height - 1 };
    } else {
        area = Machine->visible_area;
        // The swap must come before the mirrors, because width and height are already orientated.
        // With x 0 to 319, y 8 to 239 and a 256 x 320 surface, the swap gives x 8 to 239.
        // Mirroring X then gives 255 - 239 = 16 to 255 - 8 = 247. The old maximum yields the new
        // minimum, so the rectangle stays ordered.
        if (Machine->orientation & ORIENT_SWAP_XY)
            area = ClipRect{ area.min_y, area.max_y, area.min_x, area.max_x };
        if (Machine->orientation & ORIENT_MIRROR_X)
            area = ClipRect{ width - 1 - area.max_x, width - 1 - area.min_x, area.min_y, area.max_y };
        if (Machine->orientation & ORIENT_MIRROR_Y)
            area = ClipRect{ area.min_x, area.max_x, height - 1 - area.max_y, height - 1 - area.min_y };
    }
    osd_display_set_visible(area.min_x, area.max_x, area.min_y, area.max_y);
    Machine->absolute_visible_area = area;
}

// ---------------------------------------------------------------------------
// Coins
// ---------------------------------------------------------------------------

int coin_count[COIN_COUNTERS];
// The last state written for each counter, kept to detect the next rising edge.
int coin_lastcoin[COIN_COUNTERS];
int coin_lockedout[COIN_COUNTERS];
int dispensed_tickets;

void coin_meter_w(int coin, int state)
{
    if (coin < 0 || coin >= COIN_COUNTERS)
        return;
    // Counts only the change from zero to nonzero. Writing 1, 1, 0, 1 from rest adds two coins,
    // not three.
    if (state && coin_lastcoin[coin] == 0)
        coin_count[coin]++;
    coin_lastcoin[coin] = state;
}

void coin_lockout_w(int coin, int on)
{
    if (coin < 0 || coin >= COIN_COUNTERS)
        return;
    coin_lockedout[coin] = on;
}

void coin_lockout_global_w(int on)
{
    for (int i = 0; i < COIN_COUNTERS; i++)
        coin_lockout_w(i, on);
}

// ---------------------------------------------------------------------------
// Generic NVRAM
// ---------------------------------------------------------------------------

UINT8 *generic_nvram;
int generic_nvram_size;

static void nvram_generic(OsdFile *file, int write, UINT8 fill)
{
    // Without a declared NVRAM area both loading and saving do nothing.
    if (!generic_nvram || generic_nvram_size <= 0)
        return;
    UINT32 size = (UINT32)generic_nvram_size;
    if (write) {
        if (file)
            osd_file_write(file, generic_nvram, size);
        return;
    }
    // A null file counts as zero bytes read, so the fill below covers the whole area. With 2048
    // bytes of NVRAM and a 512-byte file, the first 512 come from the file and the other 1536 get
    // the fill value.
    UINT32 got = file ? osd_file_read(file, generic_nvram, size) : 0;
    // A short or missing file leaves no byte undefined.
    if (got < size)
        memset(generic_nvram + got, fill, size - got);
}

void nvram_handler_generic_0fill(OsdFile *file, int write)
{
    nvram_generic(file, write, 0x00);
}

void nvram_handler_generic_1fill(OsdFile *file, int write)
{
    nvram_generic(file, write, 0xff);
}

// ---------------------------------------------------------------------------
// Snapshots
// ---------------------------------------------------------------------------

int snapno;

namespace {

void black_color(int, UINT8 *r, UINT8 *g, UINT8 *b)
{
    *r = *g = *b = 0;
}

// Tells the PNG writer how the pixels of the running machine turn into
// colours.
void snapshot_prepare_png(const Bitmap *bitmap)
{
    PngBitmapSource source{};
    source.total_colors = Machine->drv ? Machine->drv->total_colors : 0;
    // The installed components take precedence over the depth. Otherwise depth 15 gets five bits a
    // channel, and every other depth, palette ones included, gets the eight-bit masks.
    if (cm.color_source.rgb_components) {
        source.red_mask = cm.color_source.rgb_components[0];
        source.green_mask = cm.color_source.rgb_components[1];
        source.blue_mask = cm.color_source.rgb_components[2];
    } else if (bitmap->depth == 15) {
        source.red_mask = 0x7c00;
        source.green_mask = 0x03e0;
        source.blue_mask = 0x001f;
    } else {
        source.red_mask = 0xff0000;
        source.green_mask = 0x00ff00;
        source.blue_mask = 0x0000ff;
    }
    // The fallbacks here and below keep the callback and the text pointers from being null when
    // nothing is installed or a driver field is unset.
    source.get_color = cm.color_source.get_color ? cm.color_source.get_color : black_color;
    source.version = cm.color_source.version ? cm.color_source.version : "";
    source.manufacturer = Machine->gamedrv && Machine->gamedrv->manufacturer
                              ? Machine->gamedrv->manufacturer : "";
    source.description = Machine->gamedrv && Machine->gamedrv->description
                             ? Machine->gamedrv->description : "";
    source.frame_rate = Machine->drv ? Machine->drv->refresh_rate_hz : 0;
    png_set_bitmap_source(&source);
}

// copy(x, y) = source(origin + (x / sx, y / sy)); pixels outside the source
// bitmap stay blank.
template <typename Pixel>
void snapshot_copy(Bitmap *copy, const Bitmap *source, int min_x, int min_y, int sx, int sy)
{
    for (int y = 0; y < copy->height; y++) {
        // Integer division repeats source pixels. With sx = 2, copy columns 0 and 1 both read
        // min_x, and columns 2 and 3 read min_x + 1. Rows work the same way with sy.
        int srcy = min_y + y / sy;
        // Skipped rows stay blank because osd_alloc_bitmap zeroes the pixels.
        if (srcy < 0 || srcy >= source->height)
            continue;
        Pixel *dst = (Pixel *)copy->line[y];
        const Pixel *src = (const Pixel *)source->line[srcy];
        for (int x = 0; x < copy->width; x++) {
            int srcx = min_x + x / sx;
            if (srcx >= 0 && srcx < source->width)
                dst[x] = src[srcx];
        }
    }
}

}  // namespace

void snapshot_set_color_source(const SnapshotColorSource *source)
{
    // The structure is copied but not what its pointers refer to, so the component array and
    // version text must outlive their use here. Passing null restores the defaults.
    cm.color_source = source ? *source : SnapshotColorSource{};
}

void save_snapshot(OsdFile *file, Bitmap *bitmap)
{
    if (!file || !bitmap)
        return;
    // Must precede both encoding calls below, which take no colour information of their own.
    snapshot_prepare_png(bitmap);
    if (Machine->drv && (Machine->drv->video_flags & VIDEO_IS_VECTOR)) {
        png_encode_bitmap(file, bitmap);
        return;
    }

    UINT32 flags = Machine->drv ? Machine->drv->video_flags : 0;
    int sx = (flags & VIDEO_PIXEL_WIDE) ? 2 : 1;
    int sy = (flags & VIDEO_PIXEL_TALL) ? 2 : 1;
    const ClipRect &v = Machine->visible_area;
    int bpp = bytes_per_pixel(bitmap->depth);
    if (bpp == 0) {
        errorlog_printf("Unknown color depth\n");
        return;
    }
    // The size is given in game coordinates because osd_alloc_bitmap does the orientation swap
    // itself. A 256 x 224 area with tall pixels asks for 256 x 448 and, under the swap, gets 448 x
    // 256.
    Bitmap *copy = osd_alloc_bitmap((v.max_x - v.min_x + 1) * sx, (v.max_y - v.min_y + 1) * sy,
                                    bitmap->depth, 0);
    if (!copy)
        return;
    // The factors are exchanged only after the allocation, to match the orientated axes of both
    // bitmaps. In the example above sx becomes 2 and sy 1, so the 448 columns read 224 source
    // columns.
    if (Machine->orientation & ORIENT_SWAP_XY) {
        int t = sx;
        sx = sy;
        sy = t;
    }
    // The source bitmap is orientated, so the copy starts from the orientated area, not from the
    // game's own.
    const ClipRect &a = Machine->absolute_visible_area;
    switch (bpp) {
    case 1: snapshot_copy<UINT8>(copy, bitmap, a.min_x, a.min_y, sx, sy); break;
    case 2: snapshot_copy<UINT16>(copy, bitmap, a.min_x, a.min_y, sx, sy); break;
    default: snapshot_copy<UINT32>(copy, bitmap, a.min_x, a.min_y, sx, sy); break;
    }
    png_encode_bitmap(file, copy);
    bitmap_delete(copy);
}

// The numbered names run from 0000 to 9999.
enum { SNAPSHOT_LAST_NUMBER = 9999 };

void snapshot_to_next_file(Bitmap *bitmap)
{
    const char *game = Machine->gamedrv && Machine->gamedrv->name ? Machine->gamedrv->name : "";
    char first[32], name[32];
    snprintf(first, sizeof first, "%.8s", game);
    // The picture is written whole under a temporary name and then linked
    // to the first free name: a name another program took meanwhile sends
    // us on to the next number, and a run that dies leaves no empty picture.
    OsdFile *file = osd_fopen_unnamed(first, FT_SNAPSHOT);
    if (!file)
        return;
    save_snapshot(file, bitmap);
    snprintf(name, sizeof name, "%s", first);
    for (;;) {
        // The existence test only saves a useless link attempt. The link decides: success or an
        // error other than EEXIST ends the loop, and EEXIST moves on to the next number.
        if (!osd_file_exists(name, FT_SNAPSHOT)) {
            if (osd_file_link_name(file, name, FT_SNAPSHOT) == 0 || errno != EEXIST)
                break;
        }
        // Tested before the number is used, so 9999 is still tried. Its increment leaves snapno at
        // 10000, and the next pass gives up.
        if (snapno > SNAPSHOT_LAST_NUMBER) {
            char message[160];
            snprintf(message, sizeof message,
                     "Snapshot not saved: the names %s and %.4s0000 to %.4s%04d are all taken",
                     first, game, game, (int)SNAPSHOT_LAST_NUMBER);
            fprintf(stderr, "%s\n", message);
            errorlog_printf("%s\n", message);
            if (message_has_hook())
                message_show("%s", message);
            break;
        }
        // snapno keeps its value between calls, so a later snapshot tries the plain name first and
        // then carries on from the next unused number instead of starting at 0000.
        snprintf(name, sizeof name, "%.4s%04d", game, snapno++);
    }
    osd_file_close(file);
}

// ---------------------------------------------------------------------------
// Samples
// ---------------------------------------------------------------------------

static bool read_u16(OsdFile *file, UINT32 *value)
{
    // The value is built from single bytes, low byte first, so the result does not depend on the
    // byte order of the host.
    UINT8 b[2];
    if (osd_file_read(file, b, 2) != 2)
        return false;
    *value = (UINT32)b[0] | (UINT32)b[1] << 8;
    return true;
}

static bool read_u32(OsdFile *file, UINT32 *value)
{
    UINT8 b[4];
    if (osd_file_read(file, b, 4) != 4)
        return false;
    *value = (UINT32)b[0] | (UINT32)b[1] << 8 | (UINT32)b[2] << 16 | (UINT32)b[3] << 24;
    return true;
}

// Skips chunks until one with the given id; its length goes to *length.
// *count is the running number of bytes read or skipped since the RIFF
// length; false at the end of the file or of the RIFF length.
static bool find_chunk(OsdFile *file, const char *id, UINT32 riff_length, UINT64 *count,
                       UINT32 *length)
{
    for (;;) {
        char chunk[4];
        if (osd_file_read(file, chunk, 4) != 4 || !read_u32(file, length))
            return false;
        *count += 8;
        // On a match the file stands at the first content byte, and *count includes the 8 header
        // bytes but not the contents. The caller adds those once it has passed them.
        if (memcmp(chunk, id, 4) == 0)
            return true;
        osd_file_seek(file, *length, 1);
        *count += *length;
        // The count is 64 bits wide, so a chunk length near the 32-bit limit cannot wrap it back
        // below the RIFF length and keep the search going.
        if (*count >= riff_length)
            return false;
    }
}

GameSample *readsample(OsdFile *file)
{
    if (!file)
        return nullptr;
    char id[4];
    UINT32 riff_length;
    if (osd_file_read(file, id, 4) != 4 || memcmp(id, "RIFF", 4) != 0)
        return nullptr;
    if (!read_u32(file, &riff_length))
        return nullptr;
    if (osd_file_read(file, id, 4) != 4 || memcmp(id, "WAVE", 4) != 0)
        return nullptr;
    // The four bytes of "WAVE" already belong to the RIFF length.
    UINT64 count = 4;

    UINT32 length;
    // The fields read below take up 16 bytes, so a shorter format chunk is refused.
    if (!find_chunk(file, "fmt ", riff_length, &count, &length) || length < 16)
        return nullptr;
    UINT32 tag, channels, rate, bits;
    if (!read_u16(file, &tag) || tag != 1)
        return nullptr;
    if (!read_u16(file, &channels) || channels != 1)
        return nullptr;
    if (!read_u32(file, &rate))
        return nullptr;
    // Passes over the byte rate (4 bytes) and the block alignment (2 bytes).
    osd_file_seek(file, 6, 1);
    if (!read_u16(file, &bits) || (bits != 8 && bits != 16))
        return nullptr;
    // Exactly 16 bytes of the chunk have been consumed: 2 + 2 + 4 + 6 + 2. This skips the rest of
    // a longer one, for example 2 bytes when the length is 18, so that the next chunk header lines
    // up.
    osd_file_seek(file, (INT64)length - 16, 1);
    count += length;

    if (!find_chunk(file, "data", riff_length, &count, &length))
        return nullptr;
    // The data must lie within the file.
    INT64 position = osd_file_tell(file);
    UINT64 size = osd_file_size(file);
    // The position is compared with the size first, so the subtraction cannot go below zero.
    // Checking before the allocation keeps a false length from requesting a huge block.
    if (position < 0 || (UINT64)position > size || length > size - (UINT64)position)
        return nullptr;

    GameSample *sample = (GameSample *)tracked_malloc(sizeof(GameSample) + (size_t)length);
    if (!sample)
        return nullptr;
    sample->length = length;
    sample->smpfreq = rate;
    sample->resolution = bits;
    // A short read fails: the block goes with its tracking level.
    if (osd_file_read(file, sample->data, length) != length)
        return nullptr;
    // WAV stores 8-bit samples unsigned around 0x80. Flipping the top bit makes them signed: 0x80
    // becomes 0, 0xff becomes 127 and 0x00 becomes -128. 16-bit data is left as read.
    if (bits == 8)
        for (UINT32 i = 0; i < length; i++)
            sample->data[i] = (INT8)((UINT8)sample->data[i] ^ 0x80);
    return sample;
}

GameSampleList *readsamples(const char *const *names, const char *basename)
{
    if (!core_options.use_samples || !names || !names[0])
        return nullptr;
    // A first entry such as "*set" is not a sample. It names the fallback set, and the real list
    // starts one entry later, so sample 0 belongs to names[1].
    const char *shared = names[0][0] == '*' ? names[0] + 1 : nullptr;
    const char *const *list = shared ? names + 1 : names;
    int total = 0;
    while (list[total])
        total++;
    if (total == 0)
        return nullptr;

    GameSampleList *samples =
        (GameSampleList *)tracked_malloc(sizeof(GameSampleList) + (size_t)total * sizeof(GameSample *));
    if (!samples)
        return nullptr;
    samples->total = total;
    for (int i = 0; i < total; i++) {
        // Set before anything can fail, so an empty name, a missing file or an unreadable one
        // leaves a null entry and the later samples keep their index.
        samples->sample[i] = nullptr;
        if (!list[i][0])
            continue;
        // The game's own set is searched first, and the shared set only when the file is not found
        // there.
        OsdFile *file = osd_fopen(basename, list[i], FT_SAMPLE, 0);
        if (!file && shared)
            file = osd_fopen(shared, list[i], FT_SAMPLE, 0);
        if (file) {
            samples->sample[i] = readsample(file);
            osd_file_close(file);
        }
    }
    return samples;
}

// ---------------------------------------------------------------------------

void common_reset()
{
    // The level goes to zero first so that every tracked entry counts as at or above it and is
    // freed. Clearing cm before that would lose the pointers.
    cm.tracking_level = 0;
    free_tracked_blocks();
    cm = {};
    memset(coin_count, 0, sizeof coin_count);
    memset(coin_lastcoin, 0, sizeof coin_lastcoin);
    memset(coin_lockedout, 0, sizeof coin_lockedout);
    dispensed_tickets = 0;
    generic_nvram = nullptr;
    generic_nvram_size = 0;
    snapno = 0;
}
MODULE_RESET(common_reset);
