// PNG reading and writing, and MNG recording of successive frames.
// Files are handles of the file access layer.
#pragma once

#include "zytypes.h"

struct OsdFile;
struct Bitmap;

// The working record of one image.
struct PngInfo {
    UINT32 width, height;
    UINT32 x_pixels_per_unit, y_pixels_per_unit;   // pHYs
    int screen[4];                                 // tEXt "Screen"
    double source_gamma;                           // gAMA
    UINT8 unit;                                    // pHYs
    UINT8 bit_depth, color_type, compression, filter, interlace;   // IHDR
    UINT32 palette_count;
    UINT8 *palette;        // 3 bytes per entry, owned
    UINT32 trans_count;
    UINT8 *trans;          // one byte per palette entry, owned
    UINT8 *image;          // the unfiltered pixel rows, owned
    UINT8 bytes_per_pixel; // the filter distance
    UINT32 row_bytes;
    UINT8 *zlib_data;      // the joined IDAT data, owned
    UINT32 zlib_length;
    UINT8 *filtered;       // the inflated rows with their filter bytes, owned
};

// Frees every buffer a PngInfo owns and clears the pointers.
void png_free_info(PngInfo *info);

// ---- reading -------------------------------------------------------------

int png_check_signature(OsdFile *file);            // 1 when the PNG signature is read
int png_decode_stream(OsdFile *file, PngInfo *info);   // 1 with image set, 0 on error
int png_read_screen_location(OsdFile *file, PngInfo *info);   // 1 with a valid "Screen" text
int png_inflate_rows(PngInfo *info);               // zlib_data -> filtered
int png_undo_row_filters(PngInfo *info);           // filtered -> image
// 1/2/4-bit pixels to a byte each in image; bit_depth and row_bytes keep
// the file's values. 0 when out of memory.
int png_unpack_pixels(PngInfo *info);
void png_drop_unused_pens(PngInfo *info);

// ---- writing -------------------------------------------------------------

// How the writer turns a bitmap's pixels into colours; the snapshot code
// fills it from the running machine before writing.
struct PngBitmapSource {
    int total_colors;                  // the game's colour count
    UINT32 red_mask, green_mask, blue_mask;   // direct-colour masks (15 and 32 bits)
    void (*get_color)(int pen, UINT8 *r, UINT8 *g, UINT8 *b);   // pens of 16-bit pixels
    const char *version;               // the program's version text ("Software")
    const char *manufacturer;          // "System" = manufacturer and description
    const char *description;
    double frame_rate;                 // the machine's frames per second (MNG ticks)
};
void png_set_bitmap_source(const PngBitmapSource *source);   // copied

int png_put_signature(OsdFile *file);
void png_queue_text(const char *keyword, const char *text);
int png_encode_bitmap(OsdFile *file, Bitmap *bitmap);       // texts, signature, image
int png_write_image(OsdFile *file, Bitmap *bitmap);         // chunks, no signature
int png_write_image_chunks(OsdFile *file, PngInfo *info);   // IHDR PLTE IDAT tEXt IEND
void png_pack_rows(PngInfo *info);
int png_add_filter_bytes(PngInfo *info);
int png_deflate_rows(PngInfo *info);

// ---- MNG -----------------------------------------------------------------

// MHDR's ticks per second are the bitmap source's frame rate.
int mng_record_begin(OsdFile *file, Bitmap *bitmap);
void mng_record_frame(OsdFile *file, Bitmap *bitmap);
void mng_record_end(OsdFile *file);
int mng_record_active();

// Puts the module state (text queue, MNG flag, bitmap source) back to start.
void png_reset();
