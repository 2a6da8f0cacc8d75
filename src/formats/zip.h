// Reader of single-disk zip archives with stored and deflated members, and
// a cache of the five most recently used archives.
#pragma once

#include <cstdio>

#include "zytypes.h"

// One central directory entry.
struct ZipEntry {
    UINT32 signature;
    UINT8 version;
    UINT8 os;
    UINT8 version_needed;
    UINT8 os_needed;
    UINT16 flag;
    UINT16 compression_method;
    UINT16 last_mod_file_time;
    UINT16 last_mod_file_date;
    UINT32 crc32;
    UINT32 compressed_size;
    UINT32 uncompressed_size;
    UINT16 filename_length;
    UINT16 extra_field_length;
    UINT16 file_comment_length;
    UINT16 disk_number_start;
    UINT16 internal_file_attrib;
    UINT32 external_file_attrib;
    UINT32 offset_lcl_hdr_frm_frst_disk;
    char *name;     // zero-terminated copy, replaced at every read
};

// One opened archive: its directory in memory, its file open or suspended.
struct ZipArchive {
    char *path;
    FILE *file;            // NULL while suspended
    UINT64 length;
    UINT8 *ecd;            // from the end record's signature to the end of the file
    UINT32 ecd_length;
    UINT8 *cd;             // the whole central directory
    UINT32 cd_pos;         // next entry to read
    ZipEntry entry;
    UINT32 end_of_cent_dir_sig;
    UINT16 number_of_this_disk;
    UINT16 number_of_disk_start_cent_dir;
    UINT16 total_entries_cent_dir_this_disk;
    UINT16 total_entries_cent_dir;
    UINT32 size_of_cent_dir;
    UINT32 offset_to_start_of_cent_dir;
    UINT16 zipfile_comment_length;
    const char *zipfile_comment;    // points into ecd
};

enum { ZIP_CACHE_SIZE = 5 };

ZipArchive *zip_open(const char *path);
ZipEntry *zip_read_next_entry(ZipArchive *zip);
void zip_rewind(ZipArchive *zip);
void zip_suspend(ZipArchive *zip);
void zip_close(ZipArchive *zip);
// 0 ok, -1 read or seek error, -2 unsupported, -3 corrupt data.
int zip_read_uncompressed(ZipArchive *zip, const ZipEntry *entry, void *buffer);
int zip_read_raw(ZipArchive *zip, const ZipEntry *entry, void *buffer);

ZipArchive *zip_cache_open(const char *path);
void zip_cache_discard(ZipArchive *zip);
void zip_cache_clear();

// A member by name (ignoring case and any directory in the archive) or by
// its CRC written as "%08x": 0 with a new malloc'ed buffer, -1 otherwise.
int load_zipped_file(const char *zippath, const char *filename, UINT8 **buffer, UINT32 *length);
// The same, read only up to `limit` bytes: the buffer holds *length =
// min(limit, member size) bytes; *full_length is the member's uncompressed
// size and *directory_crc the CRC its directory claims.
int load_zipped_file_part(const char *zippath, const char *filename, UINT32 limit, UINT8 **buffer,
                          UINT32 *length, UINT32 *full_length, UINT32 *directory_crc);
// The uncompressed length and the CRC-32 of a member's inflated data, read
// through a small buffer. The member is found by name (as above), else by
// the directory CRC *crc when that is not 0. 0 or -1.
int zip_member_crc(const char *zippath, const char *filename, UINT32 *length, UINT32 *crc);
// The member's uncompressed length and CRC from the directory; falls back to
// the given CRC when no name matches. 0 or -1.
int zip_crc_and_length(const char *zippath, const char *filename, UINT32 *length, UINT32 *crc);

// The console text is printed once a run per archive, each detail logged
// once per archive.
void zip_report_error(const char *detail, const char *console_text, const char *path);
// 1 when an error of the archive at path was told this run.
int zip_was_refused(const char *path);
