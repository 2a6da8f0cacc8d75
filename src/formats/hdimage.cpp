// Compressed hard-disk images. Headers and maps come from outside: header
// fields are validated on open, map entries are checked against the hunk
// size before a hunk is read, and only what can be decoded is decoded.
#include "formats/hdimage.h"

#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "formats/md5.h"
#include "formats/zheap.h"
#include "base/guardalloc.h"
#include "platform/plat.h"
#include "base/reset.h"

// Implements a hard-disk image as a header, a map with one 8-byte entry per hunk, an end marker
// and then hunk data in whatever order it was written. Opening loads the map into memory; sector
// calls turn a sector number into a hunk, bring that hunk into the image's one-hunk cache and copy
// to or from there. A hunk absent from the map is looked up in the chain of parents, while writes
// go to the image itself. File access runs through the interface held in the shared state, which
// must be set before an image is created or opened. The public calls that work on images also
// leave their result in that state.
static const UINT8 HD_SIGNATURE[8] = {'Z', 'C', 'o', 'm', 'p', 'r', 'H', 'D'};
static const UINT8 HD_END_MARKER[8] = {'E', 'n', 'd', 'O', 'f', 'L', 'i', 's'};

// Map entries are read and written in batches of up to 1024, so one batch takes 8 KB of buffer.
enum { MAP_BLOCK_ENTRIES = 1024 };
// The low 44 bits of a map entry hold the file offset; the 20 bits above them hold the stored
// length.
static const UINT64 OFFSET_MASK = (1ull << 44) - 1;

// Both zlib streams are set up once per image and reset for each hunk, which spares an allocation
// on every read or write.
struct HdImageCodec {
    z_stream inflater;
    z_stream deflater;
};

// The open images are owned (closed by hdimage_close_all).
struct HdImageState {
    // A copy of the caller's table, so the caller's structure need not outlive the set call. Open
    // images keep only their file handle and go through this table for every access, so close them
    // before changing it.
    HdImageFileInterface file_iface;
    int have_iface;
    int last_error;
    // Newest first: an image is pushed at the head when it opens.
    HdImage *open_images;
};
static HdImageState hd;

// The cast comes before the shift so that a top byte of 0x80 or more does not shift into the sign
// bit of an int. Bytes 00 00 10 00 give 4096.
static UINT32 be32(const UINT8 *p)
{
    return ((UINT32)p[0] << 24) | ((UINT32)p[1] << 16) | ((UINT32)p[2] << 8) | p[3];
}

static void put_be32(UINT8 *p, UINT32 v)
{
    p[0] = (UINT8)(v >> 24);
    p[1] = (UINT8)(v >> 16);
    p[2] = (UINT8)(v >> 8);
    p[3] = (UINT8)v;
}

// Size of an unpacked hunk, which is also the size of both buffers of an image.
static UINT32 hunk_bytes(const HdImageHeader *h) { return h->sectors_per_hunk * HDIMAGE_SECTOR_BYTES; }

// Rounds up, so a partly used last hunk counts. 10 cylinders, 4 heads and 17 sectors make 680
// sectors: 85 hunks at 8 sectors each, 76 at 9. sectors_per_hunk must be checked for zero before
// this divides by it.
static UINT64 hdimage_hunk_count(const HdImageHeader *h)
{
    UINT64 sectors = (UINT64)h->cylinders * h->heads * h->sectors;
    return (sectors + h->sectors_per_hunk - 1) / h->sectors_per_hunk;
}

// NULL takes the interface away, after which create, open and compress return HDERR_NO_INTERFACE.
void hdimage_set_file_interface(const HdImageFileInterface *iface)
{
    if (iface) {
        hd.file_iface = *iface;
        hd.have_iface = 1;
    } else {
        memset(&hd.file_iface, 0, sizeof(hd.file_iface));
        hd.have_iface = 0;
    }
}

// Read this straight after the call in question, because the next call on an image starts by
// clearing it. A sector count of 0 alone does not tell an empty request from a failure.
int hdimage_get_last_error() { return hd.last_error; }

// ---- header and map ------------------------------------------------------

static int hdimage_read_header(void *file, HdImageHeader *h)
{
    // Layout: signature at 0, nine big-endian words at 8 to 43, the MD5 at 44 and the parent's MD5
    // at 60. Only the signature is judged here; hdimage_header_valid checks the fields.
    UINT8 raw[HDIMAGE_HEADER_BYTES];
    if (hd.file_iface.read(file, 0, sizeof raw, raw) != sizeof raw)
        return HDERR_READ_ERROR;
    if (memcmp(raw, HD_SIGNATURE, 8) != 0)
        return HDERR_INVALID_DATA;
    // The order of this list is the order in the file, and the writer's list must match it.
    UINT32 *fields[9] = {&h->length, &h->version, &h->flags, &h->compression, &h->sectors_per_hunk,
                         &h->total_hunks, &h->cylinders, &h->heads, &h->sectors};
    for (int i = 0; i < 9; i++)
        *fields[i] = be32(raw + 8 + 4 * i);
    memcpy(h->md5, raw + 44, 16);
    memcpy(h->parent_md5, raw + 60, 16);
    return HDERR_NONE;
}

// Mirror of hdimage_read_header. The length word is written as the constant whatever h->length
// holds. It overwrites offset 0 in place, so compression can call it again once the MD5 is known.
static int hdimage_write_header(void *file, const HdImageHeader *h)
{
    UINT8 raw[HDIMAGE_HEADER_BYTES];
    memcpy(raw, HD_SIGNATURE, 8);
    const UINT32 fields[9] = {HDIMAGE_HEADER_BYTES, h->version, h->flags, h->compression, h->sectors_per_hunk,
                              h->total_hunks, h->cylinders, h->heads, h->sectors};
    for (int i = 0; i < 9; i++)
        put_be32(raw + 8 + 4 * i, fields[i]);
    memcpy(raw + 44, h->md5, 16);
    memcpy(raw + 60, h->parent_md5, 16);
    return hd.file_iface.write(file, 0, sizeof raw, raw) == sizeof raw ? HDERR_NONE : HDERR_WRITE_ERROR;
}

// The header of an existing image must describe a disk this code can read:
// the geometry and hunk count agree, and the compression is known.
static int hdimage_header_valid(const HdImageHeader *h)
{
    // The sectors_per_hunk test has to come before the hunk count, which divides by it.
    if (h->length != HDIMAGE_HEADER_BYTES || h->version != 1 || h->compression > HDCOMPRESSION_ZLIB ||
        h->sectors_per_hunk < 1 || h->sectors_per_hunk > HDIMAGE_MAX_SECTORS_PER_HUNK || !h->cylinders ||
        !h->heads || !h->sectors)
        return 0;
    // The count is compared in 64 bits, so a geometry needing more hunks than 32 bits can express
    // is refused instead of matching a truncated number.
    return hdimage_hunk_count(h) == h->total_hunks;
}

// Packs length and offset into one big-endian 64-bit word. Offset 0x1000 with length 0x200 is
// stored as the words 0x00200000 and 0x00001000.
static void encode_entry(UINT8 *p, const HdImageMapEntry *e)
{
    UINT64 v = (e->offset & OFFSET_MASK) | ((UINT64)e->length << 44);
    put_be32(p, (UINT32)(v >> 32));
    put_be32(p + 4, (UINT32)v);
}

// Reads the map block by block, growing it only as its bytes arrive, so that
// a header claiming a huge disk in a short file fails on the short read
// instead of allocating for the claim; then the end marker.
static int hdimage_read_map(HdImage *image)
{
    UINT32 total = image->header.total_hunks;
    UINT64 position = image->header.length;
    UINT8 raw[8 * MAP_BLOCK_ENTRIES];
    UINT32 capacity = 0;
    // Becomes the highest end of any entry or of the map itself; hdimage_write_hunk appends new
    // data there.
    image->end_of_data = 0;
    for (UINT32 done = 0; done < total;) {
        UINT32 n = total - done < (UINT32)MAP_BLOCK_ENTRIES ? total - done : (UINT32)MAP_BLOCK_ENTRIES;
        if (hd.file_iface.read(image->file, position, 8 * n, raw) != 8 * n)
            return HDERR_READ_ERROR;
        if (done + n > capacity) {
            // Capacity doubles but is capped at the total. For 5000 hunks it goes 1024, 2048,
            // 4096, 5000.
            UINT64 grown = (UINT64)capacity * 2 > (UINT64)done + n ? (UINT64)capacity * 2 : (UINT64)done + n;
            capacity = grown < total ? (UINT32)grown : total;
            HdImageMapEntry *map = (HdImageMapEntry *)guarded_realloc(image->map, (size_t)capacity * sizeof(HdImageMapEntry));
            if (!map)
                return HDERR_OUT_OF_MEMORY;
            // Stored at once, so that if a later block fails the caller's hdimage_free releases
            // the current allocation.
            image->map = map;
        }
        for (UINT32 i = 0; i < n; i++) {
            UINT64 v = ((UINT64)be32(raw + 8 * i) << 32) | be32(raw + 8 * i + 4);
            HdImageMapEntry *e = &image->map[done + i];
            e->offset = v & OFFSET_MASK;
            e->length = (UINT32)(v >> 44);
            if (e->offset + e->length > image->end_of_data)
                image->end_of_data = e->offset + e->length;
        }
        done += n;
        position += 8 * (UINT64)n;
    }
    if (hd.file_iface.read(image->file, position, 8, raw) != 8)
        return HDERR_READ_ERROR;
    if (memcmp(raw, HD_END_MARKER, 8) != 0)
        return HDERR_INVALID_FILE;
    // On a new disk all entries are zero, so this puts the first hunk right behind the end marker
    // instead of over the map.
    if (position + 8 > image->end_of_data)
        image->end_of_data = position + 8;
    return HDERR_NONE;
}

// ---- codec ---------------------------------------------------------------

static int hdimage_codec_init(HdImage *image)
{
    HdImageCodec *codec = (HdImageCodec *)guarded_calloc(1, sizeof(HdImageCodec));
    if (!codec)
        return HDERR_OUT_OF_MEMORY;
    // zlib's init calls already allocate through the hooks in the stream, so attaching comes
    // first.
    zheap_attach(&codec->inflater);
    zheap_attach(&codec->deflater);
    // Negative window bits select raw deflate data without zlib header or checksum. Both streams
    // must agree on this, or the image could not read its own hunks.
    int err = inflateInit2(&codec->inflater, -MAX_WBITS);
    if (err != Z_OK) {
        guarded_free(codec);
        return err == Z_MEM_ERROR ? HDERR_OUT_OF_MEMORY : HDERR_CODEC_ERROR;
    }
    err = deflateInit2(&codec->deflater, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    if (err != Z_OK) {
        // The inflater is already live here and owns memory of its own, so it is ended before its
        // container goes.
        inflateEnd(&codec->inflater);
        guarded_free(codec);
        return err == Z_MEM_ERROR ? HDERR_OUT_OF_MEMORY : HDERR_CODEC_ERROR;
    }
    // Assigned only when both streams work, so hdimage_codec_free never meets a half-built codec.
    image->codec = codec;
    return HDERR_NONE;
}

// Does nothing for an uncompressed image, whose codec stays NULL.
static void hdimage_codec_free(HdImage *image)
{
    if (!image->codec)
        return;
    inflateEnd(&image->codec->inflater);
    deflateEnd(&image->codec->deflater);
    guarded_free(image->codec);
    image->codec = NULL;
}

// ---- create, open, close -------------------------------------------------

int hdimage_create(const char *name, const HdImageHeader *header)
{
    // Writes header, empty map and end marker but no hunk data. The file is closed again; callers
    // open it with hdimage_open to fill it.
    hd.last_error = HDERR_NONE;
    if (!hd.have_iface)
        return hd.last_error = HDERR_NO_INTERFACE;
    if (!name)
        return hd.last_error = HDERR_FILE_NOT_FOUND;
    if (!header)
        return hd.last_error = HDERR_INVALID_PARAMETER;
    HdImageHeader h = *header;
    // Length, version and hunk count are set here, so the caller's values for them are ignored.
    h.length = HDIMAGE_HEADER_BYTES;
    h.version = 1;
    static const UINT8 zero_md5[16] = {0};
    // An image flagged as having a parent must name it by a nonzero MD5, since hdimage_open
    // matches the parent by that value.
    if (((h.flags & HDFLAG_HAS_PARENT) && memcmp(h.parent_md5, zero_md5, 16) == 0) ||
        h.compression > HDCOMPRESSION_ZLIB || h.sectors_per_hunk < 1 ||
        h.sectors_per_hunk > HDIMAGE_MAX_SECTORS_PER_HUNK || !h.cylinders || !h.heads || !h.sectors)
        return hd.last_error = HDERR_INVALID_PARAMETER;
    UINT64 hunks = hdimage_hunk_count(&h);
    // The header stores the count in 32 bits.
    if (hunks > 0xffffffffu)
        return hd.last_error = HDERR_INVALID_PARAMETER;
    h.total_hunks = (UINT32)hunks;

    void *file = hd.file_iface.open(name, "wb");
    if (!file)
        return hd.last_error = HDERR_CANT_CREATE_FILE;
    int err = hdimage_write_header(file, &h);
    // An all-zero entry means the hunk is absent, so zero blocks form the map of an empty disk.
    UINT8 *zeros = (UINT8 *)guarded_calloc(MAP_BLOCK_ENTRIES, 8);
    if (!err && !zeros)
        err = HDERR_OUT_OF_MEMORY;
    UINT64 position = HDIMAGE_HEADER_BYTES;
    for (UINT32 left = h.total_hunks; !err && left;) {
        UINT32 n = left < (UINT32)MAP_BLOCK_ENTRIES ? left : (UINT32)MAP_BLOCK_ENTRIES;
        if (hd.file_iface.write(file, position, 8 * n, zeros) != 8 * n)
            err = HDERR_WRITE_ERROR;
        position += 8 * (UINT64)n;
        left -= n;
    }
    if (!err && hd.file_iface.write(file, position, 8, HD_END_MARKER) != 8)
        err = HDERR_WRITE_ERROR;
    guarded_free(zeros);
    hd.file_iface.close(file);
    return hd.last_error = err;
}

// Also cleans up after a failed open, when some members are still NULL. It does not unlink, so an
// image on the open list must be taken off first.
static void hdimage_free(HdImage *image)
{
    hdimage_codec_free(image);
    guarded_free(image->map);
    guarded_free(image->hunk_cache);
    guarded_free(image->compress_buffer);
    if (image->file)
        hd.file_iface.close(image->file);
    image->cookie = 0;
    guarded_free(image);
}

// The parent is borrowed: it must stay open as long as this image, which keeps a bare pointer to
// it. Any failure goes through one exit that frees what was built, sets the error and returns
// NULL.
HdImage *hdimage_open(const char *name, int writeable, HdImage *parent)
{
    hd.last_error = HDERR_NONE;
    if (!hd.have_iface) {
        hd.last_error = HDERR_NO_INTERFACE;
        return NULL;
    }
    if (!name) {
        hd.last_error = HDERR_FILE_NOT_FOUND;
        return NULL;
    }
    if (parent && parent->cookie != HDIMAGE_COOKIE) {
        hd.last_error = HDERR_INVALID_PARAMETER;
        return NULL;
    }
    HdImage *image = (HdImage *)guarded_calloc(1, sizeof(HdImage));
    if (!image) {
        hd.last_error = HDERR_OUT_OF_MEMORY;
        return NULL;
    }
    // 0 is a valid hunk number, so the zeroed structure would claim to have hunk 0 cached.
    image->cached_hunk = -1;
    image->file = hd.file_iface.open(name, writeable ? "rb+" : "rb");
    int err = image->file ? HDERR_NONE : HDERR_FILE_NOT_FOUND;
    if (!err)
        err = hdimage_read_header(image->file, &image->header);
    if (!err && !hdimage_header_valid(&image->header))
        err = HDERR_INVALID_PARAMETER;
    // Write access needs both the caller's request and the flag in the header.
    if (!err && writeable && !(image->header.flags & HDFLAG_WRITEABLE))
        err = HDERR_FILE_NOT_WRITEABLE;
    // A child may be opened without its parent; its own hunks then read normally, and sectors of
    // absent hunks fail with HDERR_INVALID_PARAMETER.
    if (!err && parent &&
        (!(image->header.flags & HDFLAG_HAS_PARENT) || memcmp(image->header.parent_md5, parent->header.md5, 16) != 0))
        err = HDERR_INVALID_PARENT;
    // a parent's hunks must be of the same size to stand in for ours
    if (!err && parent && (parent->header.sectors_per_hunk != image->header.sectors_per_hunk ||
                           parent->header.total_hunks != image->header.total_hunks))
        err = HDERR_INVALID_PARENT;
    if (!err)
        err = hdimage_read_map(image);
    if (!err) {
        image->hunk_cache = (UINT8 *)guarded_malloc(hunk_bytes(&image->header));
        image->compress_buffer = (UINT8 *)guarded_malloc(hunk_bytes(&image->header));
        if (!image->hunk_cache || !image->compress_buffer)
            err = HDERR_OUT_OF_MEMORY;
    }
    if (!err && image->header.compression == HDCOMPRESSION_ZLIB)
        err = hdimage_codec_init(image);
    if (err) {
        hdimage_free(image);
        hd.last_error = err;
        return NULL;
    }
    image->parent = parent;
    // Set last, when the image is complete; the public calls refuse an image without it.
    image->cookie = HDIMAGE_COOKIE;
    image->next = hd.open_images;
    hd.open_images = image;
    return image;
}

void hdimage_close(HdImage *image)
{
    hd.last_error = HDERR_NONE;
    if (!image || image->cookie != HDIMAGE_COOKIE) {
        hd.last_error = HDERR_INVALID_PARAMETER;
        return;
    }
    // Walks the links rather than the images, so removing the head needs no special case.
    for (HdImage **link = &hd.open_images; *link; link = &(*link)->next) {
        if (*link == image) {
            *link = image->next;
            break;
        }
    }
    hdimage_free(image);
}

// Each close removes the head, which ends the loop. A parent has to be open before its child, so
// it sits further down the list and children go first.
void hdimage_close_all()
{
    while (hd.open_images)
        hdimage_close(hd.open_images);
}

// The pointer leads into the image and is valid until it is closed.
const HdImageHeader *hdimage_get_header(HdImage *image)
{
    hd.last_error = HDERR_NONE;
    if (!image || image->cookie != HDIMAGE_COOKIE) {
        hd.last_error = HDERR_INVALID_PARAMETER;
        return NULL;
    }
    return &image->header;
}

// ---- hunks ---------------------------------------------------------------

// Reads a hunk of this image into its cache. A stored length of one hunk is
// raw data; a shorter one is deflated data (compression 1 only).
static int hdimage_read_hunk(HdImage *image, UINT32 hunk)
{
    const HdImageMapEntry *e = &image->map[hunk];
    UINT32 size = hunk_bytes(&image->header);
    if (e->length == size) {
        if (hd.file_iface.read(image->file, e->offset, size, image->hunk_cache) != size) {
            // A failed read may have overwritten part of the cache, so it no longer counts as any
            // hunk.
            image->cached_hunk = -1;
            return HDERR_READ_ERROR;
        }
    } else {
        // A longer length would overrun compress_buffer, which holds exactly one hunk.
        if (e->length > size || image->header.compression != HDCOMPRESSION_ZLIB) {
            image->cached_hunk = -1;
            return HDERR_DECOMPRESSION_ERROR;
        }
        if (hd.file_iface.read(image->file, e->offset, e->length, image->compress_buffer) != e->length) {
            image->cached_hunk = -1;
            return HDERR_READ_ERROR;
        }
        z_stream *z = &image->codec->inflater;
        // Inflating overwrites the cache, so it is invalid from here until the result has been
        // checked.
        image->cached_hunk = -1;
        if (inflateReset(z) != Z_OK)
            return HDERR_DECOMPRESSION_ERROR;
        z->next_in = image->compress_buffer;
        z->avail_in = e->length;
        z->next_out = image->hunk_cache;
        z->avail_out = size;
        int zerr = inflate(z, Z_FINISH);
        // The stream must end and fill the hunk exactly; a shorter result would leave bytes of an
        // earlier hunk in the cache.
        if (zerr != Z_STREAM_END || z->total_out != size)
            return HDERR_DECOMPRESSION_ERROR;
    }
    image->cached_hunk = hunk;
    return HDERR_NONE;
}

// Writes the cached hunk: deflated when that is shorter than a hunk, else
// raw, so that a stored length of one hunk always means raw data.
static int hdimage_write_hunk(HdImage *image, UINT32 hunk)
{
    UINT32 size = hunk_bytes(&image->header);
    const UINT8 *data = image->hunk_cache;
    UINT32 length = size;
    if (image->header.compression == HDCOMPRESSION_ZLIB) {
        z_stream *z = &image->codec->deflater;
        if (deflateReset(z) != Z_OK)
            return HDERR_COMPRESSION_ERROR;
        z->next_in = image->hunk_cache;
        z->avail_in = size;
        z->next_out = image->compress_buffer;
        // One byte less than a hunk, so a result that saves nothing cannot finish and the raw copy
        // is written.
        z->avail_out = size - 1;
        if (deflate(z, Z_FINISH) == Z_STREAM_END && z->total_out < size) {
            data = image->compress_buffer;
            length = (UINT32)z->total_out;
        }
    }
    HdImageMapEntry *e = &image->map[hunk];
    UINT64 offset = e->offset;
    // An absent hunk, or one that outgrew its place, goes to the end of the file. With 1500 bytes
    // stored, 1800 new ones are appended and the old space is left unused, while 1200 are written
    // in place. The map then says 1200, so a later 1300 moves to the end.
    if ((e->offset == 0 && e->length == 0) || e->length < length) {
        offset = image->end_of_data;
        if (offset + length > OFFSET_MASK)
            return HDERR_WRITE_ERROR;
        image->end_of_data += length;
    }
    // Data goes before the map entry: if writing an appended hunk fails, the map in the file still
    // points at the earlier data.
    if (hd.file_iface.write(image->file, offset, length, data) != length)
        return HDERR_WRITE_ERROR;
    e->offset = offset;
    e->length = length;
    UINT8 raw[8];
    encode_entry(raw, e);
    // The map follows the header directly, so hunk 3 has its entry 24 bytes into it.
    if (hd.file_iface.write(image->file, image->header.length + 8 * (UINT64)hunk, 8, raw) != 8)
        return HDERR_WRITE_ERROR;
    return HDERR_NONE;
}

static int hunk_present(const HdImage *image, UINT32 hunk)
{
    return image->map[hunk].offset != 0 || image->map[hunk].length != 0;
}

// One sector from this image or the nearest parent that holds its hunk.
static int hdimage_read_one(HdImage *image, UINT32 lba, UINT8 *out)
{
    // With 8 sectors per hunk, sector 21 is hunk 2, sector 5 within it.
    UINT32 sph = image->header.sectors_per_hunk;
    UINT32 hunk = lba / sph, within = lba % sph;
    if (hunk >= image->header.total_hunks)
        return HDERR_SECTOR_OUT_OF_RANGE;
    // The same hunk number works in every parent because hdimage_open insists on equal hunk size
    // and count. The hunk is cached in the image that holds it, not in the child.
    HdImage *source = image;
    while (source && !hunk_present(source, hunk))
        source = source->parent;
    if (!source)
        return HDERR_INVALID_PARAMETER;
    // Compared as 64-bit signed values, so the empty mark -1 cannot equal a hunk number.
    if (source->cached_hunk != (INT64)hunk) {
        int err = hdimage_read_hunk(source, hunk);
        if (err)
            return err;
    }
    memcpy(out, source->hunk_cache + (size_t)within * HDIMAGE_SECTOR_BYTES, HDIMAGE_SECTOR_BYTES);
    return HDERR_NONE;
}

// Returns how many sectors were read before the first error. The buffer must have room for count
// sectors.
UINT32 hdimage_read_sectors(HdImage *image, UINT32 lba, UINT32 count, void *buffer)
{
    hd.last_error = HDERR_NONE;
    if (!image || image->cookie != HDIMAGE_COOKIE) {
        hd.last_error = HDERR_INVALID_PARAMETER;
        return 0;
    }
    UINT8 *out = (UINT8 *)buffer;
    for (UINT32 i = 0; i < count; i++) {
        int err = hdimage_read_one(image, lba + i, out + (size_t)i * HDIMAGE_SECTOR_BYTES);
        if (err) {
            hd.last_error = err;
            return i;
        }
    }
    return count;
}

// Returns how many sectors were written before the first error; earlier ones stay written. Outside
// the raw case each sector stores its whole hunk again, so 8 sectors in one compressed hunk cost 8
// deflates.
UINT32 hdimage_write_sectors(HdImage *image, UINT32 lba, UINT32 count, const void *data)
{
    hd.last_error = HDERR_NONE;
    if (!image || image->cookie != HDIMAGE_COOKIE) {
        hd.last_error = HDERR_INVALID_PARAMETER;
        return 0;
    }
    const UINT8 *in = (const UINT8 *)data;
    UINT32 sph = image->header.sectors_per_hunk;
    UINT32 size = hunk_bytes(&image->header);
    for (UINT32 i = 0; i < count; i++) {
        UINT32 sector = lba + i;
        UINT32 hunk = sector / sph, within = sector % sph;
        const UINT8 *src = in + (size_t)i * HDIMAGE_SECTOR_BYTES;
        if (hunk >= image->header.total_hunks) {
            hd.last_error = HDERR_SECTOR_OUT_OF_RANGE;
            return i;
        }
        const HdImageMapEntry *e = &image->map[hunk];
        // Raw hunks keep each sector at a fixed place, so one sector can be overwritten in the
        // file with the map unchanged.
        if (image->header.compression == HDCOMPRESSION_NONE && hunk_present(image, hunk) && e->length == size) {
            UINT64 at = e->offset + (UINT64)within * HDIMAGE_SECTOR_BYTES;
            if (hd.file_iface.write(image->file, at, HDIMAGE_SECTOR_BYTES, src) != HDIMAGE_SECTOR_BYTES) {
                hd.last_error = HDERR_WRITE_ERROR;
                return i;
            }
            // Without this a later read served from the cache would return the old sector.
            if (image->cached_hunk == (INT64)hunk)
                memcpy(image->hunk_cache + (size_t)within * HDIMAGE_SECTOR_BYTES, src, HDIMAGE_SECTOR_BYTES);
            continue;
        }
        // assemble the whole hunk in this image's cache, from this file or
        // from the parents; a hunk that no image holds yet (a new disk)
        // starts as zeros
        if (image->cached_hunk != (INT64)hunk) {
            // The first write to a hunk held by a parent copies it whole into this image; the
            // parent's file is not touched. Later reads then stop at this image.
            const HdImage *holder = image;
            while (holder && !hunk_present(holder, hunk))
                holder = holder->parent;
            int ok = 1;
            if (holder == image)
                ok = hdimage_read_hunk(image, hunk) == HDERR_NONE;
            else if (holder)
                ok = hdimage_read_sectors(image->parent, hunk * sph, sph, image->hunk_cache) == sph;
            else
                memset(image->hunk_cache, 0, size);
            if (!ok) {
                image->cached_hunk = -1;
                hd.last_error = HDERR_READ_ERROR;
                return i;
            }
        }
        memcpy(image->hunk_cache + (size_t)within * HDIMAGE_SECTOR_BYTES, src, HDIMAGE_SECTOR_BYTES);
        image->cached_hunk = hunk;
        int err = hdimage_write_hunk(image, hunk);
        if (err) {
            hd.last_error = err;
            return i;
        }
    }
    return count;
}

// ---- compressing a raw disk ----------------------------------------------

int hdimage_compress(const char *source, UINT64 source_offset, const char *name, const HdImageHeader *header,
                     const char *parent_name, void (*progress)(const char *format, ...))
{
    // Errors from the inner calls also land in last_error, so the return statements set it again
    // with the result for the whole job.
    hd.last_error = HDERR_NONE;
    if (!hd.have_iface)
        return hd.last_error = HDERR_NO_INTERFACE;
    if (!source || !name || !header)
        return hd.last_error = HDERR_INVALID_PARAMETER;
    void *src = hd.file_iface.open(source, "rb");
    if (!src)
        return hd.last_error = HDERR_FILE_NOT_FOUND;
    HdImage *parent = NULL;
    if (parent_name) {
        parent = hdimage_open(parent_name, 0, NULL);
        if (!parent) {
            hd.file_iface.close(src);
            return hd.last_error = HDERR_FILE_NOT_FOUND;
        }
    }
    HdImageHeader h = *header;
    // hdimage_open refuses write access without this flag, so it is set for the fill and returned
    // to the caller's choice at the end.
    h.flags |= HDFLAG_WRITEABLE;
    int err = hdimage_create(name, &h);
    HdImage *image = NULL;
    if (!err) {
        image = hdimage_open(name, 1, parent);
        if (!image)
            err = HDERR_CANT_CREATE_FILE;
    }
    UINT8 *parent_hunk = NULL;
    if (!err) {
        // A separate buffer, since the image's own cache holds the source data it is compared
        // with.
        parent_hunk = (UINT8 *)guarded_malloc(hunk_bytes(&image->header));
        if (!parent_hunk)
            err = HDERR_OUT_OF_MEMORY;
    }
    if (!err) {
        Md5Context md5;
        md5_init(&md5);
        UINT32 size = hunk_bytes(&image->header);
        UINT32 sph = image->header.sectors_per_hunk;
        UINT64 offset = source_offset;
        INT64 next_report = plat_ticks();
        INT64 interval = plat_ticks_per_second() / 2;
        // A source that ends before the disk does goes on as zero hunks
        // instead of stopping: stopped early, the image would leave its
        // later hunks absent, their sectors unreadable, and its MD5 would
        // not be that of the whole disk.
        for (UINT32 hunk = 0; !err && hunk < image->header.total_hunks; hunk++) {
            memset(image->hunk_cache, 0, size);
            UINT32 got = hd.file_iface.read(src, offset, size, image->hunk_cache);
            offset += got;
            // Bytes handled before this hunk. It is 0 for hunk 0, which the test below skips,
            // avoiding a division by zero. With 1,000,000 bytes done and the image at 300,000, the
            // report shows 70%.
            UINT64 done = (UINT64)hunk * size;
            if (progress && done && plat_ticks() >= next_report) {
                next_report = plat_ticks() + interval;
                progress("Compressing block %d... (ratio=%d%%)  \r", (int)hunk,
                         (int)(100 - (INT64)(image->end_of_data * 100 / done)));
            }
            // Hashed before the parent comparison, so hunks left to the parent count too and the
            // MD5 covers the full contents.
            md5_update(&md5, image->hunk_cache, size);
            image->cached_hunk = hunk;
            // An identical hunk is not stored: its map entry stays zero and reads fall through to
            // the parent. If the parent cannot supply it, the hunk is written here.
            if (parent && hdimage_read_sectors(parent, hunk * sph, sph, parent_hunk) == sph &&
                memcmp(parent_hunk, image->hunk_cache, size) == 0)
                continue;
            err = hdimage_write_hunk(image, hunk);
        }
        if (!err) {
            image->header.flags &= ~(UINT32)HDFLAG_WRITEABLE;
            image->header.flags |= header->flags & HDFLAG_WRITEABLE;
            md5_final(&md5, image->header.md5);
            // Rewrites the header with the final flags and MD5, which exist only after the last
            // hunk.
            err = hdimage_write_header(image->file, &image->header);
        }
    }
    guarded_free(parent_hunk);
    // The image closes before the parent it points to.
    if (image)
        hdimage_close(image);
    if (parent)
        hdimage_close(parent);
    hd.file_iface.close(src);
    return hd.last_error = err;
}

void hdimage_reset()
{
    // Closing needs the file interface, so it comes before the state is cleared. Afterwards an
    // interface must be set again before images can be opened.
    hdimage_close_all();
    hd = {};
}
MODULE_RESET(hdimage_reset);
