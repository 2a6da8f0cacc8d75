// PNG reader and writer and the MNG recorder. PNG files come from outside:
// chunk lengths, header fields, palette sizes, pixel indexes and the
// inflated length are all checked before they are used.
#include "formats/png.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "common.h"
#include "formats/zheap.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "osd.h"

// The two signatures differ from their first byte on, so png_check_signature refuses an MNG file.
static const UINT8 PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
static const UINT8 MNG_SIGNATURE[8] = {0x8a, 'M', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

enum {
    // Also the limit for the width, the height and the joined length of all IDAT chunks.
    PNG_MAX_CHUNK = 0x7fffffff,          // chunk lengths above this are invalid
    PNG_MAX_IMAGE_BYTES = 0x10000000,    // inflated rows: at most 256 MiB
    // Lets png_inflate_rows refuse a header whose image could not come out of the compressed bytes
    // present, before it allocates anything.
    ZLIB_MAX_RATIO = 1032                // deflate expands by no more than this
};

// A pending tEXt chunk: keyword, a zero byte, the text.
struct PngText {
    UINT8 *data;
    // Counts the keyword, the zero byte and the text. No zero follows the text, so data must be
    // handled by length and not as a string.
    UINT32 length;
    PngText *next;
};

// The queued texts are owned (freed by png_free_texts).
struct PngState {
    // Newest first: png_queue_text adds at the head, and png_write_image_chunks writes from the
    // head.
    PngText *text_queue;
    // Set by mng_record_begin once its header is written; mng_record_frame does nothing but log
    // while it is 0.
    int mng_running;
    PngBitmapSource bitmap_source;
};
static PngState pngs;

static UINT32 read_be32(const UINT8 *p)
{
    // Each byte is widened before its shift, as a first byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return ((UINT32)p[0] << 24) | ((UINT32)p[1] << 16) | ((UINT32)p[2] << 8) | p[3];
}

static void put_be32(UINT8 *p, UINT32 v)
{
    p[0] = (UINT8)(v >> 24);
    p[1] = (UINT8)(v >> 16);
    p[2] = (UINT8)(v >> 8);
    p[3] = (UINT8)v;
}

// Samples per pixel of a PNG colour type. The 0 for unknown types does not reach the size
// calculation in png_decode_stream, because png_take_header has refused them by then.
static int png_samples(int color_type)
{
    switch (color_type) {
    case 0: return 1;
    case 2: return 3;
    case 3: return 1;
    case 4: return 2;
    case 6: return 4;
    default: return 0;
    }
}

// Releases the five buffers and clears their pointers and counts, so info keeps no stale pointer.
// The other fields, such as the size and the screen location, stay. Info must have been zeroed or
// filled before, since every pointer in it is passed on to be freed.
void png_free_info(PngInfo *info)
{
    guarded_free(info->palette);
    guarded_free(info->trans);
    guarded_free(info->image);
    guarded_free(info->zlib_data);
    guarded_free(info->filtered);
    info->palette = info->trans = info->image = info->zlib_data = info->filtered = NULL;
    info->palette_count = info->trans_count = info->zlib_length = 0;
}

// ---- reading -------------------------------------------------------------

int png_check_signature(OsdFile *file)
{
    UINT8 signature[8];
    if (osd_file_read(file, signature, 8) != 8) {
        errorlog_printf("Unable to read PNG signature (EOF)\n");
        return 0;
    }
    if (memcmp(signature, PNG_SIGNATURE, 8) != 0) {
        // Sixteen hex digits and the final zero. Each snprintf writes two digits and a zero, which
        // the next pair overwrites.
        char found[17], expected[17];
        for (int i = 0; i < 8; i++) {
            snprintf(found + 2 * i, 3, "%02x", signature[i]);
            snprintf(expected + 2 * i, 3, "%02x", PNG_SIGNATURE[i]);
        }
        errorlog_printf("PNG signature mismatch found: %s expected: %s\n", found, expected);
        return 0;
    }
    return 1;
}

// One chunk with its CRC checked. data (length + 1 bytes, zero-terminated)
// is the caller's to free. 1 on success.
static int png_read_chunk(OsdFile *file, char type[5], UINT8 **data, UINT32 *length)
{
    UINT8 head[8], tail[4];
    *data = NULL;
    if (osd_file_read(file, head, 4) != 4) {
        errorlog_printf("Unexpected EOF in PNG\n");
        return 0;
    }
    *length = read_be32(head);
    if (osd_file_read(file, head + 4, 4) != 4) {
        errorlog_printf("Unexpected EOF in PNG file\n");
        return 0;
    }
    // The type gets a zero byte of its own so that callers can compare it with strcmp.
    memcpy(type, head + 4, 4);
    type[4] = 0;
    // the length must be valid and the bytes must be there before they are
    // allocated
    INT64 position = osd_file_tell(file);
    UINT64 size = osd_file_size(file);
    // The sum is made in 64 bits and cannot wrap. With position 41 in a file of 120 bytes a
    // claimed length of 100 gives 141 and is refused before the allocation. The four CRC bytes are
    // not counted; if they are missing, the read of tail fails. When the position is unknown
    // (negative) only the length limit applies, and a short file is noticed by the read itself.
    if (*length > (UINT32)PNG_MAX_CHUNK || (position >= 0 && (UINT64)position + *length > size)) {
        errorlog_printf("Unexpected EOF in PNG file\n");
        return 0;
    }
    // The extra byte holds the zero that lets text chunks be printed as strings, and it gives an
    // empty chunk a real buffer too.
    UINT8 *buffer = (UINT8 *)guarded_malloc((size_t)*length + 1);
    if (!buffer) {
        errorlog_printf("Out of memory\n");
        return 0;
    }
    if (osd_file_read(file, buffer, *length) != *length) {
        errorlog_printf("Unexpected EOF in PNG file\n");
        guarded_free(buffer);
        return 0;
    }
    buffer[*length] = 0;
    if (osd_file_read(file, tail, 4) != 4) {
        errorlog_printf("Unexpected EOF in PNG\n");
        guarded_free(buffer);
        return 0;
    }
    // The CRC covers the type and the data but not the length field, so it continues from the last
    // four bytes of head into buffer.
    UINT32 crc = (UINT32)crc32(0, head + 4, 4);
    crc = (UINT32)crc32(crc, buffer, *length);
    if (crc != read_be32(tail)) {
        errorlog_printf("CRC check failed while reading PNG chunk %s\n", type);
        errorlog_printf("Found: %08X  Expected: %08X\n", crc, read_be32(tail));
        guarded_free(buffer);
        return 0;
    }
    *data = buffer;
    return 1;
}

// Takes and validates IHDR: the sizes, and the bit depth allowed for the
// colour type. 1 when the header can be decoded.
static int png_take_header(PngInfo *info, const UINT8 *data, UINT32 length)
{
    if (length != 13) {
        errorlog_printf("Invalid IHDR chunk length %u\n", length);
        return 0;
    }
    // The fields are stored before they are checked, so info holds the file's values even when 0
    // is returned. png_read_screen_location relies on that: it ignores the result.
    info->width = read_be32(data);
    info->height = read_be32(data + 4);
    info->bit_depth = data[8];
    info->color_type = data[9];
    info->compression = data[10];
    info->filter = data[11];
    info->interlace = data[12];
    int depth = info->bit_depth;
    int ok_depth;
    switch (info->color_type) {
    case 0: ok_depth = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
    case 3: ok_depth = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
    case 2: case 4: case 6: ok_depth = depth == 8 || depth == 16; break;
    default: ok_depth = 0; break;
    }
    // Interlace 1 is a valid header and passes here; png_decode_stream refuses it after the last
    // chunk.
    if (info->width == 0 || info->height == 0 || info->width > (UINT32)PNG_MAX_CHUNK ||
        info->height > (UINT32)PNG_MAX_CHUNK || !ok_depth || info->compression != 0 ||
        info->filter != 0 || info->interlace > 1) {
        errorlog_printf("Invalid PNG header: %ux%u, bit depth %i, color type %i, compression %i, "
                        "filter %i, interlace %i\n", info->width, info->height, info->bit_depth,
                        info->color_type, info->compression, info->filter, info->interlace);
        return 0;
    }
    return 1;
}

// The sample value of pixel x of an unfiltered row of bit depth <= 8.
static int png_row_sample(const UINT8 *row, UINT32 x, int depth)
{
    if (depth == 8)
        return row[x];
    // Pixels are packed from the high bits down. With depth 2 and x = 5, bit is 10, so the sample
    // lies in byte 1 with a shift of 8 - 2 - 2 = 4, which is bits 5 and 4.
    UINT32 bit = x * (UINT32)depth;
    int shift = 8 - depth - (int)(bit & 7);
    return (row[bit >> 3] >> shift) & ((1 << depth) - 1);
}

// Collects the chunks up to IEND, then inflates the joined IDAT data and undoes the row filters.
// On success image holds plain rows of row_bytes each, still packed for depths below 8, and the
// caller frees info with png_free_info. On failure info owns no buffers. Its old contents are
// overwritten without being freed, so it must not own anything on entry.
int png_decode_stream(OsdFile *file, PngInfo *info)
{
    memset(info, 0, sizeof(*info));
    if (!png_check_signature(file))
        return 0;

    int have_header = 0, ended = 0, ok = 1;
    // the IDAT pieces, joined as they come
    UINT8 *idat = NULL;
    UINT64 idat_length = 0;
    while (ok && !ended) {
        char type[5];
        UINT8 *data;
        UINT32 length;
        if (!png_read_chunk(file, type, &data, &length)) {
            ok = 0;
            break;
        }
        errorlog_printf("Reading PNG chunk %s\n", type);
        // IHDR has to be first because the palette and transparency checks below read color_type
        // and bit_depth.
        if (!have_header && strcmp(type, "IHDR") != 0) {
            errorlog_printf("PNG chunk %s before IHDR\n", type);
            ok = 0;
        } else if (strcmp(type, "IHDR") == 0) {
            // A second IHDR is an error: it would change the size and depth that earlier chunks
            // were checked against.
            if (have_header || !png_take_header(info, data, length)) {
                ok = 0;
            } else {
                have_header = 1;
                errorlog_printf("PNG IHDR information:\n");
                errorlog_printf("Width: %i, Height: %i\n", (int)info->width, (int)info->height);
                errorlog_printf("Bit depth %i, color type: %i\n", info->bit_depth, info->color_type);
                errorlog_printf("Compression method: %i, filter: %i, interlace: %i\n", info->compression,
                                info->filter, info->interlace);
            }
        } else if (strcmp(type, "PLTE") == 0) {
            UINT32 count = length / 3;
            // A palette image may not have more entries than its pixels can name, for example 16
            // at depth 4. For the other colour types the limit is 256.
            UINT32 most = info->color_type == 3 ? 1u << info->bit_depth : 256;
            if (length % 3 != 0 || count == 0 || count > most) {
                errorlog_printf("Invalid palette of %u bytes\n", length);
                ok = 0;
            } else {
                guarded_free(info->palette);
                info->palette = data;
                // The buffer now belongs to info; clearing data keeps the free at the end of the
                // loop from releasing it.
                data = NULL;
                info->palette_count = count;
                errorlog_printf("%i palette entries\n", (int)count);
            }
        } else if (strcmp(type, "tRNS") == 0) {
            // one byte per palette entry for palette images; at most 256
            if (length > 256 || (info->color_type == 3 && length > info->palette_count)) {
                // A palette image needs its PLTE chunk first: until then palette_count is 0 and
                // any tRNS chunk that is not empty ends here.
                errorlog_printf("Invalid transparency chunk of %u bytes\n", length);
                ok = 0;
            } else {
                guarded_free(info->trans);
                info->trans = data;
                data = NULL;
                info->trans_count = length;
                errorlog_printf("%i transparent palette entries\n", (int)length);
            }
        } else if (strcmp(type, "IDAT") == 0) {
            // Keeps the total within what zlib_length, a 32-bit field, can hold. The sum is 64-bit
            // and cannot wrap.
            if (idat_length + length > (UINT64)PNG_MAX_CHUNK) {
                errorlog_printf("PNG image data too large\n");
                ok = 0;
            } else {
                // The result goes to grown first, so a failure does not lose the pointer to the
                // pieces joined so far. The extra byte keeps the size above 0 when the first IDAT
                // chunk is empty.
                UINT8 *grown = (UINT8 *)guarded_realloc(idat, (size_t)(idat_length + length + 1));
                if (!grown) {
                    errorlog_printf("Out of memory\n");
                    ok = 0;
                } else {
                    idat = grown;
                    memcpy(idat + idat_length, data, length);
                    idat_length += length;
                }
            }
        } else if (strcmp(type, "gAMA") == 0) {
            if (length >= 4) {
                // The file stores gamma times 100000: 45455 stands for 0.45455.
                info->source_gamma = read_be32(data) / 100000.0;
                errorlog_printf("Source gamma: %f\n", info->source_gamma);
            }
        } else if (strcmp(type, "pHYs") == 0) {
            if (length >= 9) {
                info->x_pixels_per_unit = read_be32(data);
                info->y_pixels_per_unit = read_be32(data + 4);
                info->unit = data[8];
                errorlog_printf("Pixel per unit, X axis: %i\n", (int)info->x_pixels_per_unit);
                errorlog_printf("Pixel per unit, Y axis: %i\n", (int)info->y_pixels_per_unit);
                errorlog_printf(info->unit == 1 ? "Unit is meter\n" : "Unit is unknown\n");
            }
        } else if (strcmp(type, "tIME") == 0) {
            if (length >= 7)
                errorlog_printf("Image last-modification time: %i/%i/%i (%i:%i:%i) GMT\n",
                                (data[0] << 8) | data[1], data[2], data[3], data[4], data[5], data[6]);
        } else if (strcmp(type, "tEXt") == 0) {
            // the keyword ends at a zero byte inside the chunk
            const UINT8 *zero = (const UINT8 *)memchr(data, 0, length);
            // When the zero is the chunk's last byte, zero + 1 is the terminator added by
            // png_read_chunk and the text prints as empty.
            if (zero) {
                errorlog_printf("Keyword: %s\n", (const char *)data);
                errorlog_printf("Text: %s\n", (const char *)zero + 1);
            } else {
                errorlog_printf("Ignoring tEXt chunk without a keyword separator\n");
            }
        } else if (strcmp(type, "IEND") == 0) {
            // Reading stops here, and bytes after IEND are not looked at.
            ended = 1;
        } else if (type[0] & 0x20) {
            errorlog_printf("Ignoring ancillary chunk %s\n", type);
        } else {
            errorlog_printf("Ignoring critical chunk %s!\n", type);
        }
        // Frees what no branch has taken over; after PLTE and tRNS were accepted data is NULL.
        guarded_free(data);
    }

    if (ok && info->interlace != 0) {
        errorlog_printf("Interlaced PNG images are not supported\n");
        ok = 0;
    }
    if (ok && info->color_type == 3 && !info->palette) {
        errorlog_printf("PNG palette image without a palette\n");
        ok = 0;
    }
    if (ok && idat_length == 0) {
        errorlog_printf("PNG image without image data\n");
        ok = 0;
    }
    // idat is not part of info yet, so it has to be freed separately on this path.
    if (!ok) {
        guarded_free(idat);
        png_free_info(info);
        return 0;
    }
    info->zlib_data = idat;
    info->zlib_length = (UINT32)idat_length;

    int samples = png_samples(info->color_type);
    UINT64 bits_per_row = (UINT64)info->width * info->bit_depth * samples;
    // The distance in bytes to the pixel on the left, as the row filters use it: 6 for 16-bit RGB,
    // and at least 1, so that a 1-bit image refers to the byte before.
    info->bytes_per_pixel = (UINT8)(info->bit_depth * samples / 8 ? info->bit_depth * samples / 8 : 1);
    info->row_bytes = (UINT32)((bits_per_row + 7) / 8);
    if (!png_inflate_rows(info) || !png_undo_row_filters(info)) {
        png_free_info(info);
        return 0;
    }
    // The inflated and the compressed bytes are needed no longer; only the plain rows in image are
    // kept.
    guarded_free(info->filtered);
    info->filtered = NULL;
    guarded_free(info->zlib_data);
    info->zlib_data = NULL;

    // every pixel of a palette image must name an entry of its palette
    if (info->color_type == 3) {
        // After this pass an index read from image can be used on the palette without another
        // check, even when the palette is shorter than the bit depth allows. With 3 entries at
        // depth 2 the sample 3 is refused.
        for (UINT32 y = 0; y < info->height; y++) {
            const UINT8 *row = info->image + (size_t)y * info->row_bytes;
            for (UINT32 x = 0; x < info->width; x++) {
                if ((UINT32)png_row_sample(row, x, info->bit_depth) >= info->palette_count) {
                    errorlog_printf("Palette index out of range at %u, %u\n", x, y);
                    png_free_info(info);
                    return 0;
                }
            }
        }
    }
    return 1;
}

// Inflates zlib_data into filtered, which holds each row with its filter type byte in front. Needs
// row_bytes, height and zlib_length to be set; png_undo_row_filters comes next.
int png_inflate_rows(PngInfo *info)
{
    UINT64 expected = ((UINT64)info->row_bytes + 1) * info->height;
    // Both limits are tested before the allocation. 100 compressed bytes may stand for at most 100
    // * 1032 + 64 = 103264 bytes of rows, so a tiny file cannot ask for a huge buffer.
    if ((UINT64)info->row_bytes + 1 > (UINT64)PNG_MAX_IMAGE_BYTES || expected > (UINT64)PNG_MAX_IMAGE_BYTES ||
        expected > (UINT64)info->zlib_length * ZLIB_MAX_RATIO + 64) {
        errorlog_printf("Error while inflating image\n");
        return 0;
    }
    info->filtered = (UINT8 *)guarded_malloc((size_t)expected);
    if (!info->filtered) {
        errorlog_printf("Out of memory\n");
        return 0;
    }
    uLongf out_length = (uLongf)expected;
    // The length must match exactly: with less data png_undo_row_filters would read rows that were
    // never filled.
    if (zheap_uncompress(info->filtered, &out_length, info->zlib_data, info->zlib_length) != Z_OK ||
        out_length != expected) {
        errorlog_printf("Error while inflating image\n");
        guarded_free(info->filtered);
        info->filtered = NULL;
        return 0;
    }
    return 1;
}

static int png_paeth(int a, int b, int c)
{
    // These are the distances of a + b - c from a, b and c, with the terms cancelled: a + b - c -
    // a is b - c. For a = 10, b = 20, c = 12 they are 8, 2 and 6, so b is chosen.
    int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
    // On equal distances the order is a, then b, then c. The encoder used the same order, so
    // changing it would give wrong pixels.
    if (pa <= pb && pa <= pc)
        return a;
    return pc < pb ? c : b;
}

// Rebuilds the plain rows in image from filtered, top to bottom and left to right, as each byte
// may depend on the one to its left and on the row above. filtered stays allocated for the caller
// to free.
int png_undo_row_filters(PngInfo *info)
{
    UINT32 rb = info->row_bytes;
    info->image = (UINT8 *)guarded_malloc((size_t)rb * info->height + 1);
    if (!info->image) {
        errorlog_printf("Out of memory\n");
        return 0;
    }
    const UINT32 bpp = info->bytes_per_pixel;
    for (UINT32 y = 0; y < info->height; y++) {
        const UINT8 *in = info->filtered + (size_t)y * (rb + 1);
        UINT8 *out = info->image + (size_t)y * rb;
        // The first row has no row above it, and its missing neighbours count as 0.
        const UINT8 *prior = y ? out - rb : NULL;
        int type = *in++;
        // An unknown type is only logged; the default case below then copies the row unchanged.
        if (type > 4)
            errorlog_printf("Unknown filter type %i\n", type);
        for (UINT32 i = 0; i < rb; i++) {
            // a, b and c are the left, upper and upper left bytes. They are taken from the
            // finished output, not from the filtered input.
            int a = i >= bpp ? out[i - bpp] : 0;
            int b = prior ? prior[i] : 0;
            int c = prior && i >= bpp ? prior[i - bpp] : 0;
            int predictor;
            switch (type) {
            case 1: predictor = a; break;
            case 2: predictor = b; break;
            case 3: predictor = (a + b) / 2; break;
            case 4: predictor = png_paeth(a, b, c); break;
            default: predictor = 0; break;
            }
            // The sum is taken modulo 256: 200 + 100 gives 44.
            out[i] = (UINT8)(in[i] + predictor);
        }
    }
    return 1;
}

// Walks the chunks for a tEXt chunk with the keyword Screen and stores its four numbers in
// info->screen. No pixels are decoded and no buffers are left in info. The result is 1 only if the
// file reads well up to IEND, so a damaged chunk after the location still gives 0.
int png_read_screen_location(OsdFile *file, PngInfo *info)
{
    memset(info, 0, sizeof(*info));
    if (!png_check_signature(file))
        return 0;
    int found = 0;
    for (;;) {
        char type[5];
        UINT8 *data;
        UINT32 length;
        if (!png_read_chunk(file, type, &data, &length))
            return 0;
        if (strcmp(type, "IHDR") == 0 && length == 13) {
            png_take_header(info, data, length);
        } else if (strcmp(type, "tEXt") == 0) {
            const UINT8 *zero = (const UINT8 *)memchr(data, 0, length);
            // The comparison stops at the zero byte that memchr found, so the whole keyword must
            // match.
            if (zero && strcmp((const char *)data, "Screen") == 0) {
                const char *text = (const char *)zero + 1;
                int v[4];
                // %i also takes hexadecimal and octal forms, so 0x10 reads as 16 and 010 as 8. All
                // four numbers must be present, and a later valid chunk replaces an earlier one.
                if (sscanf(text, "%i%i%i%i", &v[0], &v[1], &v[2], &v[3]) == 4) {
                    memcpy(info->screen, v, sizeof(v));
                    errorlog_printf("Screen location found at %i, %i, %i, %i\n", v[0], v[1], v[2], v[3]);
                    found = 1;
                } else {
                    errorlog_printf("Invalid %s value %s\n", (const char *)data, text);
                }
            }
        }
        // Noted before data is freed, so that the buffer is released on the last round as well.
        int end = strcmp(type, "IEND") == 0;
        guarded_free(data);
        if (end)
            return found;
    }
}

// Replaces image by one byte per pixel, with rows of width bytes and no padding. bit_depth and
// row_bytes keep describing the packed form. Images of depth 8 and 16 are left alone. If the
// allocation fails, the old image stays in place.
int png_unpack_pixels(PngInfo *info)
{
    if (info->bit_depth >= 8)
        return 1;
    // One sample per pixel is enough, as the header check allows depths below 8 only for colour
    // types 0 and 3.
    UINT8 *pixels = (UINT8 *)guarded_malloc((size_t)info->width * info->height + 1);
    if (!pixels)
        return 0;
    for (UINT32 y = 0; y < info->height; y++) {
        const UINT8 *row = info->image + (size_t)y * info->row_bytes;
        UINT8 *out = pixels + (size_t)y * info->width;
        for (UINT32 x = 0; x < info->width; x++)
            out[x] = (UINT8)png_row_sample(row, x, info->bit_depth);
    }
    guarded_free(info->image);
    info->image = pixels;
    return 1;
}

// Removes palette entries that no pixel uses and renumbers the pixels to match. Image must hold
// one byte per pixel in rows of width bytes, so a packed image has to go through png_unpack_pixels
// first.
void png_drop_unused_pens(PngInfo *info)
{
    UINT32 uses[256] = {0};
    UINT8 renumber[256];
    size_t pixels = (size_t)info->width * info->height;
    for (size_t i = 0; i < pixels; i++)
        uses[info->image[i]]++;
    UINT32 kept = 0, kept_trans = 0;
    UINT32 count = info->palette_count < 256 ? info->palette_count : 256;
    for (UINT32 pen = 0; pen < count; pen++) {
        // An unused pen gets no entry in renumber; that is harmless because no pixel looks it up.
        if (!uses[pen])
            continue;
        // The remaining pens keep their order: if only 0, 2 and 5 are used they become 0, 1 and 2.
        // As kept never exceeds pen, an entry is moved down without overwriting one still to be
        // read.
        renumber[pen] = (UINT8)kept;
        memmove(info->palette + 3 * kept, info->palette + 3 * pen, 3);
        if (info->trans && pen < info->trans_count) {
            info->trans[kept] = info->trans[pen];
            // The transparency table covers the first pens only, so its new length ends after the
            // last kept pen that had an entry.
            kept_trans = kept + 1;
        }
        kept++;
    }
    // a pixel past the palette (not produced by the reader) stays as it is
    for (UINT32 pen = count; pen < 256; pen++)
        renumber[pen] = (UINT8)pen;
    for (size_t i = 0; i < pixels; i++)
        info->image[i] = renumber[info->image[i]];
    if (kept < info->palette_count)
        errorlog_printf("%i unused pen(s) deleted\n", (int)(info->palette_count - kept));
    info->palette_count = kept;
    if (info->trans)
        info->trans_count = kept_trans;
}

// ---- writing -------------------------------------------------------------

void png_set_bitmap_source(const PngBitmapSource *source)
{
    if (source)
        pngs.bitmap_source = *source;
    else
        memset(&pngs.bitmap_source, 0, sizeof(pngs.bitmap_source));
}

int png_put_signature(OsdFile *file)
{
    if (osd_file_write(file, PNG_SIGNATURE, 8) != 8) {
        errorlog_printf("PNG sig write failed\n");
        return 0;
    }
    return 1;
}

// Queues a text for the next image written. Both strings are copied, so the caller may reuse its
// buffers at once. When memory runs out the text is dropped with a message and the image can still
// be written.
void png_queue_text(const char *keyword, const char *text)
{
    size_t k = strlen(keyword), t = strlen(text);
    PngText *entry = (PngText *)guarded_malloc(sizeof(PngText));
    // No room for a final zero: System with the text A B takes 6 + 1 + 3 = 10 bytes.
    UINT8 *data = (UINT8 *)guarded_malloc(k + 1 + t);
    if (!entry || !data) {
        guarded_free(entry);
        guarded_free(data);
        errorlog_printf("Out of memory\n");
        return;
    }
    memcpy(data, keyword, k);
    data[k] = 0;
    memcpy(data + k + 1, text, t);
    entry->data = data;
    entry->length = (UINT32)(k + 1 + t);
    entry->next = pngs.text_queue;
    pngs.text_queue = entry;
}

static void png_free_texts()
{
    while (pngs.text_queue) {
        // The link is read before the entry holding it is freed.
        PngText *next = pngs.text_queue->next;
        guarded_free(pngs.text_queue->data);
        guarded_free(pngs.text_queue);
        pngs.text_queue = next;
    }
}

// Writes length, type, data and CRC. data may be NULL when length is 0, as for IEND.
static int png_write_chunk(OsdFile *file, const char *type, const UINT8 *data, UINT32 length)
{
    UINT8 head[8], tail[4];
    put_be32(head, length);
    memcpy(head + 4, type, 4);
    // Starts at the type, leaving the length out, to match the check in png_read_chunk.
    UINT32 crc = (UINT32)crc32(0, head + 4, 4);
    if (length)
        crc = (UINT32)crc32(crc, data, length);
    put_be32(tail, crc);
    if (osd_file_write(file, head, 8) != 8 || (length && osd_file_write(file, data, length) != length) ||
        osd_file_write(file, tail, 4) != 4) {
        errorlog_printf("Chunk write failed\n");
        return 0;
    }
    return 1;
}

// Writes everything after the signature, which the caller puts there itself; MNG frames use this
// form without one. Needs zlib_data from png_deflate_rows.
int png_write_image_chunks(OsdFile *file, PngInfo *info)
{
    errorlog_printf("Type(%d) Color Depth(%d)\n", info->color_type, info->bit_depth);
    UINT8 ihdr[13];
    put_be32(ihdr, info->width);
    put_be32(ihdr + 4, info->height);
    ihdr[8] = info->bit_depth;
    ihdr[9] = info->color_type;
    // Compression, filter method and interlace are 0, the only combination that png_decode_stream
    // accepts.
    ihdr[10] = ihdr[11] = ihdr[12] = 0;
    int ok = png_write_chunk(file, "IHDR", ihdr, 13);
    // An RGB image from png_convert_bitmap has a count of 0 and gets no PLTE chunk.
    if (ok && info->palette_count)
        ok = png_write_chunk(file, "PLTE", info->palette, info->palette_count * 3);
    if (ok)
        ok = png_write_chunk(file, "IDAT", info->zlib_data, info->zlib_length);
    for (PngText *t = pngs.text_queue; ok && t; t = t->next)
        ok = png_write_chunk(file, "tEXt", t->data, t->length);
    // The queue is emptied after a failure too, so its texts do not end up in the next image.
    png_free_texts();
    if (ok)
        ok = png_write_chunk(file, "IEND", NULL, 0);
    return ok;
}

// Turns one byte per pixel into rows packed for bit_depth and sets row_bytes. At depth 8 and above
// it returns without touching row_bytes.
void png_pack_rows(PngInfo *info)
{
    int depth = info->bit_depth;
    if (depth >= 8)
        return;
    // Rounds up to whole bytes: 5 pixels of depth 2 take (10 + 7) / 8 = 2 bytes.
    UINT32 packed_row = (UINT32)(((UINT64)info->width * depth + 7) / 8);
    UINT8 *out = info->image;
    const UINT8 *in = info->image;
    for (UINT32 y = 0; y < info->height; y++) {
        // packing in place: the packed row never overtakes the bytes it reads
        for (UINT32 i = 0; i < packed_row; i++) {
            UINT8 byte = 0;
            for (int k = 0; k < 8 / depth; k++) {
                UINT32 x = i * (8 / depth) + k;
                // Positions past the end of the row leave zero bits in its last byte. The first
                // pixel goes to the high bits: at depth 4 the pixels 3 and 10 give 0x3a.
                if (x < info->width)
                    byte |= (UINT8)((in[x] & ((1 << depth) - 1)) << (8 - depth * (k + 1)));
            }
            out[i] = byte;
        }
        in += info->width;
        out += packed_row;
    }
    info->row_bytes = packed_row;
}

// Builds filtered with a type byte of 0, meaning no filter, before each row. row_bytes must
// already be the packed size, since it is the step through image.
int png_add_filter_bytes(PngInfo *info)
{
    UINT32 rb = info->row_bytes;
    info->filtered = (UINT8 *)guarded_malloc(((size_t)rb + 1) * info->height);
    if (!info->filtered) {
        errorlog_printf("Out of memory\n");
        return 0;
    }
    for (UINT32 y = 0; y < info->height; y++) {
        UINT8 *row = info->filtered + (size_t)y * (rb + 1);
        row[0] = 0;
        memcpy(row + 1, info->image + (size_t)y * rb, rb);
    }
    return 1;
}

// Compresses filtered into zlib_data. On failure the buffer stays in info until png_free_info
// releases it.
int png_deflate_rows(PngInfo *info)
{
    uLong in_length = ((uLong)info->row_bytes + 1) * info->height;
    // out_length goes in as the size of the buffer, zlib's worst case, and comes back as the
    // number of bytes used.
    uLongf out_length = compressBound(in_length);
    info->zlib_data = (UINT8 *)guarded_malloc(out_length);
    if (!info->zlib_data) {
        errorlog_printf("Out of memory\n");
        return 0;
    }
    if (zheap_compress(info->zlib_data, &out_length, info->filtered, in_length) != Z_OK) {
        errorlog_printf("Error while deflating image\n");
        return 0;
    }
    info->zlib_length = (UINT32)out_length;
    return 1;
}

// The colour of a pen of a palette-based bitmap.
static void png_pen_color(int pen, UINT8 *rgb)
{
    if (pngs.bitmap_source.get_color) {
        pngs.bitmap_source.get_color(pen, &rgb[0], &rgb[1], &rgb[2]);
    } else {
        // Without a callback the pen number itself serves as a grey level.
        rgb[0] = rgb[1] = rgb[2] = (UINT8)pen;
    }
}

// One channel of a direct-colour pixel scaled to 8 bits.
static UINT8 png_channel(UINT32 pixel, UINT32 mask, int bits)
{
    if (!mask)
        return 0;
    // For a mask of the given number of adjacent bits this is the mask's lowest bit, so dividing
    // by it moves the channel down: 0x7c00 / 31 = 0x400.
    UINT32 unit = mask / ((1u << bits) - 1);
    UINT32 v = unit ? (pixel & mask) / unit : 0;
    // Repeats the top bits below so that the range is filled: 31 becomes 255 and 16 becomes 132. A
    // plain shift would leave white at 248.
    if (bits == 5)
        return (UINT8)((v << 3) | (v >> 2));
    return (UINT8)(v > 255 ? 255 : v);
}

static UINT32 png_bitmap_pixel(const Bitmap *bitmap, int x, int y)
{
    const void *row = bitmap->line[y];
    // Depth 15 is stored in 16-bit words. Every other depth is read as 32-bit, so
    // png_convert_bitmap refuses unknown depths before it gets here.
    switch (bitmap->depth) {
    case 8: return ((const UINT8 *)row)[x];
    case 15: case 16: return ((const UINT16 *)row)[x];
    default: return ((const UINT32 *)row)[x];
    }
}

// Fills info from the bitmap: an RGB image for direct colours or many
// colours, else a palette image of the pens on screen.
static int png_convert_bitmap(PngInfo *info, Bitmap *bitmap)
{
    // Zeroed first, because png_write_image frees info even when this function fails halfway.
    memset(info, 0, sizeof(*info));
    info->width = (UINT32)bitmap->width;
    info->height = (UINT32)bitmap->height;
    // Pixels of depth 8 and 16 are pen numbers; those of depth 15 and 32 hold the colour itself.
    int pens = bitmap->depth == 8 || bitmap->depth == 16;
    if (!pens || pngs.bitmap_source.total_colors > 256) {
        if (bitmap->depth != 8 && bitmap->depth != 15 && bitmap->depth != 16 && bitmap->depth != 32) {
            errorlog_printf("Unknown color depth\n");
            return 0;
        }
        info->color_type = 2;
        info->bit_depth = 8;
        info->row_bytes = 3 * info->width;
        info->image = (UINT8 *)guarded_malloc((size_t)info->row_bytes * info->height);
        if (!info->image) {
            errorlog_printf("Out of memory\n");
            return 0;
        }
        UINT32 rmask = pngs.bitmap_source.red_mask, gmask = pngs.bitmap_source.green_mask, bmask = pngs.bitmap_source.blue_mask;
        // Only when all three masks are missing are the usual 5-5-5 or 8-8-8 layouts assumed; a
        // single zero mask gives a channel of 0.
        if (!rmask && !gmask && !bmask) {
            rmask = bitmap->depth == 15 ? 0x7c00 : 0xff0000;
            gmask = bitmap->depth == 15 ? 0x03e0 : 0x00ff00;
            bmask = bitmap->depth == 15 ? 0x001f : 0x0000ff;
        }
        for (UINT32 y = 0; y < info->height; y++) {
            UINT8 *out = info->image + (size_t)y * info->row_bytes;
            for (UINT32 x = 0; x < info->width; x++, out += 3) {
                UINT32 p = png_bitmap_pixel(bitmap, (int)x, (int)y);
                if (pens) {
                    png_pen_color((int)p, out);
                } else {
                    int bits = bitmap->depth == 15 ? 5 : 8;
                    out[0] = png_channel(p, rmask, bits);
                    out[1] = png_channel(p, gmask, bits);
                    out[2] = png_channel(p, bmask, bits);
                }
            }
        }
        return 1;
    }

    info->color_type = 3;
    info->palette_count = 256;
    // Pens from total_colors up keep the zeros, which is black.
    info->palette = (UINT8 *)guarded_calloc(256, 3);
    info->image = (UINT8 *)guarded_malloc((size_t)info->width * info->height);
    if (!info->palette || !info->image) {
        errorlog_printf("Out of memory\n");
        return 0;
    }
    int colors = pngs.bitmap_source.total_colors < 256 ? pngs.bitmap_source.total_colors : 256;
    for (int pen = 0; pen < colors; pen++)
        png_pen_color(pen, info->palette + 3 * pen);
    for (UINT32 y = 0; y < info->height; y++)
        for (UINT32 x = 0; x < info->width; x++)
            info->image[(size_t)y * info->width + x] = (UINT8)png_bitmap_pixel(bitmap, (int)x, (int)y);
    info->bit_depth = 8;
    // Must run while image still has one byte per pixel, and before the depth is chosen, as fewer
    // pens can allow a smaller one.
    png_drop_unused_pens(info);
    UINT32 n = info->palette_count;
    // The smallest depth that can number all pens: 2 pens need 1 bit, 3 need 2, 5 need 4 and 17
    // need 8.
    info->bit_depth = n > 16 ? 8 : n > 4 ? 4 : n > 2 ? 2 : 1;
    png_pack_rows(info);
    // Needed for depth 8, where png_pack_rows returns before setting it.
    info->row_bytes = (UINT32)(((UINT64)info->width * info->bit_depth + 7) / 8);
    return 1;
}

// Runs convert, filter, deflate and write in that order, each using what the one before left in
// info, and stops at the first failure. No signature is written, so mng_record_frame can use it as
// well.
int png_write_image(OsdFile *file, Bitmap *bitmap)
{
    PngInfo info;
    int ok = png_convert_bitmap(&info, bitmap) && png_add_filter_bytes(&info) && png_deflate_rows(&info) &&
             png_write_image_chunks(file, &info);
    // png_write_image_chunks empties the queue itself; this covers a failure before it was
    // reached.
    png_free_texts();
    png_free_info(&info);
    return ok;
}

// Writes a complete PNG file with Software and System texts. The texts are queued first and leave
// the queue on every path.
int png_encode_bitmap(OsdFile *file, Bitmap *bitmap)
{
    char text[512];
    snprintf(text, sizeof text, "ZYLA %s", pngs.bitmap_source.version ? pngs.bitmap_source.version : "");
    png_queue_text("Software", text);
    // The buffer can be reused because png_queue_text has copied the first text. Longer names are
    // cut at 511 characters.
    snprintf(text, sizeof text, "%s %s", pngs.bitmap_source.manufacturer ? pngs.bitmap_source.manufacturer : "",
             pngs.bitmap_source.description ? pngs.bitmap_source.description : "");
    png_queue_text("System", text);
    if (!png_put_signature(file)) {
        png_free_texts();
        return 0;
    }
    return png_write_image(file, bitmap);
}

// ---- MNG -----------------------------------------------------------------

int mng_record_begin(OsdFile *file, Bitmap *bitmap)
{
    if (osd_file_write(file, MNG_SIGNATURE, 8) != 8) {
        errorlog_printf("MNG sig write failed\n");
        return 0;
    }
    // The words not set below stay zero.
    UINT8 mhdr[28];
    memset(mhdr, 0, sizeof mhdr);
    put_be32(mhdr, (UINT32)bitmap->width);
    put_be32(mhdr + 4, (UINT32)bitmap->height);
    double rate = pngs.bitmap_source.frame_rate;
    // The rate is cut to a whole number, 59.94 to 59. The range test comes first because
    // converting a double outside the 32-bit range is undefined; such rates, and NaN, give 0.
    put_be32(mhdr + 8, rate > 0 && rate < 4294967296.0 ? (UINT32)rate : 0);
    put_be32(mhdr + 24, 0x41);
    if (!png_write_chunk(file, "MHDR", mhdr, sizeof mhdr))
        return 0;
    // Set only after both writes succeeded, so frames are not added to a file without its header.
    pngs.mng_running = 1;
    return 1;
}

void mng_record_frame(OsdFile *file, Bitmap *bitmap)
{
    if (!pngs.mng_running) {
        errorlog_printf("MNG recording not running\n");
        return;
    }
    // Adds the frame's chunks from IHDR to IEND without a PNG signature. A failure is only logged,
    // and recording stays on.
    png_write_image(file, bitmap);
}

void mng_record_end(OsdFile *file)
{
    png_write_chunk(file, "MEND", NULL, 0);
    // Cleared even if the write failed. The file is left open for the caller.
    pngs.mng_running = 0;
}

int mng_record_active() { return pngs.mng_running; }

void png_reset()
{
    // Has to come before the state is cleared, or the queued texts could no longer be reached and
    // freed.
    png_free_texts();
    pngs = {};
}
MODULE_RESET(png_reset);
