// Compressed hard-disk images: 512-byte sectors grouped in hunks, each hunk
// stored raw or deflated and found through a map; an image may be a
// difference file over a parent. Files are reached through four callbacks.
#pragma once

#include "zytypes.h"

enum { HDIMAGE_SECTOR_BYTES = 512, HDIMAGE_HEADER_BYTES = 76, HDIMAGE_MAX_SECTORS_PER_HUNK = 2047 };

enum {
    HDFLAG_HAS_PARENT = 1,
    HDFLAG_WRITEABLE = 2
};

enum {
    HDCOMPRESSION_NONE = 0,
    HDCOMPRESSION_ZLIB = 1
};

// The last error of the module.
enum {
    HDERR_NONE = 0,
    HDERR_NO_INTERFACE = 1,
    HDERR_OUT_OF_MEMORY = 2,
    HDERR_INVALID_FILE = 3,
    HDERR_INVALID_PARAMETER = 4,
    HDERR_INVALID_DATA = 5,
    HDERR_FILE_NOT_FOUND = 6,
    HDERR_REQUIRES_PARENT = 7,   // not produced
    HDERR_FILE_NOT_WRITEABLE = 8,
    HDERR_READ_ERROR = 9,
    HDERR_WRITE_ERROR = 10,
    HDERR_CODEC_ERROR = 11,
    HDERR_INVALID_PARENT = 12,
    HDERR_SECTOR_OUT_OF_RANGE = 13,
    HDERR_DECOMPRESSION_ERROR = 14,
    HDERR_COMPRESSION_ERROR = 15,
    HDERR_CANT_CREATE_FILE = 16
};

struct HdImageHeader {
    UINT32 length;            // 76
    UINT32 version;           // 1
    UINT32 flags;             // HDFLAG_*
    UINT32 compression;       // HDCOMPRESSION_*
    UINT32 sectors_per_hunk;  // 1-2047
    UINT32 total_hunks;
    UINT32 cylinders;
    UINT32 heads;
    UINT32 sectors;
    UINT8 md5[16];            // of the whole disk's data
    UINT8 parent_md5[16];     // zero without a parent
};

// One hunk's place in the file, in host form; both 0: not in this file.
// On disk a big-endian 64-bit value: offset in the low 44 bits, length in
// the high 20.
struct HdImageMapEntry {
    UINT64 offset;
    UINT32 length;
};

// The four file callbacks; files are the installer's own handles.
struct HdImageFileInterface {
    void *(*open)(const char *name, const char *mode);   // "rb", "rb+", "wb"
    void (*close)(void *file);
    UINT32 (*read)(void *file, UINT64 offset, UINT32 count, void *buffer);
    UINT32 (*write)(void *file, UINT64 offset, UINT32 count, const void *data);
};

struct HdImageCodec;

struct HdImage {
    UINT32 cookie;            // HDIMAGE_COOKIE while valid
    HdImage *next;            // the open images, newest first
    void *file;
    HdImageHeader header;
    HdImage *parent;
    HdImageMapEntry *map;
    UINT64 end_of_data;       // first free byte after all data
    UINT8 *hunk_cache;        // one hunk
    INT64 cached_hunk;        // -1 for none
    UINT8 *compress_buffer;   // one hunk
    HdImageCodec *codec;      // zlib streams, compression 1 only
};

enum : UINT32 { HDIMAGE_COOKIE = 0xbaadf00d };

void hdimage_set_file_interface(const HdImageFileInterface *iface);
int hdimage_create(const char *name, const HdImageHeader *header);
HdImage *hdimage_open(const char *name, int writeable, HdImage *parent);
void hdimage_close(HdImage *image);
void hdimage_close_all();
UINT32 hdimage_read_sectors(HdImage *image, UINT32 lba, UINT32 count, void *buffer);
UINT32 hdimage_write_sectors(HdImage *image, UINT32 lba, UINT32 count, const void *data);
const HdImageHeader *hdimage_get_header(HdImage *image);
int hdimage_get_last_error();
// Builds a complete image from a raw disk file. progress, when given, gets
// a printf-style text from time to time.
int hdimage_compress(const char *source, UINT64 source_offset, const char *name, const HdImageHeader *header,
                     const char *parent_name, void (*progress)(const char *format, ...));

// Closes every image and clears the interface and last error (tests).
void hdimage_reset();
