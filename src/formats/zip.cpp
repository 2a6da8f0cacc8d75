// Zip archive reader. Archives come from outside: every length read from the
// file is checked against the bytes it describes before it is used.
#include "formats/zip.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include <zlib.h>

#include "formats/zheap.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "platform/plat_file.h"

static const char TEXT_FS_CORRUPT[] = "Your filesystem seems to be corrupt, please check it";
static const char TEXT_ZIP_CORRUPT[] = "The zipfile seems to be corrupt, please check it";
static const char TEXT_UNSUPPORTED[] = "The format of this zipfile is not supported, please recompress it";
static const char TEXT_NOT_REGULAR[] = "It is not a regular file";
static const char TEXT_ZIP64[] =
    "It is a zip64 archive, which is not read; please recompress it without zip64";

enum {
    ECD_SIZE = 22,
    CD_ENTRY_SIZE = 46,
    LOCAL_HEADER_SIZE = 30,
    INFLATE_CHUNK = 16384,
    // deflate cannot expand data by more than this factor
    DEFLATE_MAX_RATIO = 1032,
    // the end record with the longest comment it can hold
    ECD_SEARCH = ECD_SIZE + 65535,
    // the first tail searched for it
    ECD_FIRST_SEARCH = 1024
};

static const UINT8 SIG_ECD[4] = {'P', 'K', 0x05, 0x06};
static const UINT8 SIG_CD[4] = {'P', 'K', 0x01, 0x02};
static const UINT8 SIG_LOCAL[4] = {'P', 'K', 0x03, 0x04};
// the zip64 end record's locator, which stands just before the end record
static const UINT8 SIG_ZIP64_LOCATOR[4] = {'P', 'K', 0x06, 0x07};
enum { ZIP64_LOCATOR_SIZE = 20, ZIP64_EXTRA_ID = 0x0001 };

// The cached archives are owned (freed by zip_cache_clear). A damaged
// archive is told once a run: the paths told on the console, and each
// "path: detail" logged.
struct ZipState {
    ZipArchive *cache[ZIP_CACHE_SIZE];
    std::vector<std::string> told;
    std::vector<std::string> logged;
};
static ZipState zs;

static UINT16 read_le16(const UINT8 *p) { return (UINT16)(p[0] | (p[1] << 8)); }
static UINT32 read_le32(const UINT8 *p)
{
    return (UINT32)p[0] | ((UINT32)p[1] << 8) | ((UINT32)p[2] << 16) | ((UINT32)p[3] << 24);
}

// Adds text to list; false when it was there already.
static bool zip_first_time(std::vector<std::string> &list, const std::string &text)
{
    if (std::find(list.begin(), list.end(), text) != list.end())
        return false;
    list.push_back(text);
    return true;
}

void zip_report_error(const char *detail, const char *console_text, const char *path)
{
    if (zip_first_time(zs.told, path))
        printf("Error in zipfile %s\n%s\n", path, console_text);
    if (zip_first_time(zs.logged, std::string(path) + ": " + detail))
        errorlog_printf("Error in zipfile %s: %s\n", path, detail);
}

int zip_was_refused(const char *path)
{
    return std::find(zs.told.begin(), zs.told.end(), path) != zs.told.end();
}

// Reads count bytes at offset; 0 on success.
static int zip_read_at(FILE *file, UINT64 offset, void *buffer, size_t count)
{
    if (fseek(file, (long)offset, SEEK_SET) != 0)
        return -1;
    return fread(buffer, 1, count, file) == count ? 0 : -1;
}

// Finds the end of central directory record: the last 1024 bytes are
// searched, then twice as many at each retry (logged), up to the tail that
// can hold it, a record with a 65535-byte comment. A copy from its
// signature to the end is kept.
static int zip_find_end_record(ZipArchive *zip)
{
    UINT64 bound = zip->length < ECD_SEARCH ? zip->length : (UINT64)ECD_SEARCH;
    UINT8 *buffer = (UINT8 *)guarded_malloc(bound ? bound : 1);
    if (!buffer)
        return -1;
    // the tail read so far ends the buffer, so each retry reads only what
    // is new
    UINT64 have = 0;
    for (UINT64 n = std::min<UINT64>(ECD_FIRST_SEARCH, bound);;) {
        if (zip_read_at(zip->file, zip->length - n, buffer + bound - n, n - have) != 0)
            break;
        const UINT8 *tail = buffer + bound - n;
        for (UINT64 i = n >= ECD_SIZE ? n - ECD_SIZE + 1 : 0; i-- > 0;) {
            if (memcmp(tail + i, SIG_ECD, 4) == 0) {
                zip->ecd_length = (UINT32)(n - i);
                zip->ecd = (UINT8 *)guarded_malloc(zip->ecd_length);
                if (zip->ecd)
                    memcpy(zip->ecd, tail + i, zip->ecd_length);
                guarded_free(buffer);
                return zip->ecd ? 0 : -1;
            }
        }
        if (n >= bound)
            break;
        have = n;
        n = std::min<UINT64>(n * 2, bound);
        errorlog_printf("Retry reading of zip ecd for %d bytes\n", (int)n);
    }
    guarded_free(buffer);
    return -1;
}

static void zip_free(ZipArchive *zip)
{
    if (!zip)
        return;
    if (zip->file)
        fclose(zip->file);
    guarded_free(zip->path);
    guarded_free(zip->ecd);
    guarded_free(zip->cd);
    guarded_free(zip->entry.name);
    guarded_free(zip);
}

// Reports, frees and gives NULL: the common failure path of zip_open.
static ZipArchive *zip_open_failed(ZipArchive *zip, const char *path, const char *detail,
                                   const char *text)
{
    zip_report_error(detail, text, path);
    zip_free(zip);
    return NULL;
}

ZipArchive *zip_open(const char *path)
{
    ZipArchive *zip = (ZipArchive *)guarded_calloc(1, sizeof(ZipArchive));
    if (!zip)
        return NULL;
    int not_regular = 0;
    zip->file = plat_fopen_regular(path, &not_regular);
    if (!zip->file && not_regular)
        return zip_open_failed(zip, path, "Not a regular file", TEXT_NOT_REGULAR);
    if (!zip->file)
        return zip_open_failed(zip, path, "Opening for reading", TEXT_FS_CORRUPT);
    if (fseek(zip->file, 0, SEEK_END) != 0)
        return zip_open_failed(zip, path, "Seeking to end", TEXT_FS_CORRUPT);
    long length = ftell(zip->file);
    if (length < 0)
        return zip_open_failed(zip, path, "Get file size", TEXT_FS_CORRUPT);
    zip->length = (UINT64)length;
    if (zip->length == 0)
        return zip_open_failed(zip, path, "Empty file", TEXT_ZIP_CORRUPT);
    if (zip_find_end_record(zip) != 0)
        return zip_open_failed(zip, path, "Reading ECD (end of central directory)", TEXT_ZIP_CORRUPT);

    const UINT8 *e = zip->ecd;
    if (zip->ecd_length < ECD_SIZE)
        return zip_open_failed(zip, path, "Reading ECD (end of central directory)", TEXT_ZIP_CORRUPT);
    // A zip64 archive keeps its true directory place and counts in records
    // this reader does not read: told as such, not as damage.
    UINT8 locator[4];
    UINT64 record_at = zip->length - zip->ecd_length;
    if (record_at >= ZIP64_LOCATOR_SIZE &&
        zip_read_at(zip->file, record_at - ZIP64_LOCATOR_SIZE, locator, 4) == 0 &&
        memcmp(locator, SIG_ZIP64_LOCATOR, 4) == 0)
        return zip_open_failed(zip, path, "Zip64 archive, not read", TEXT_ZIP64);
    zip->end_of_cent_dir_sig = read_le32(e + 0);
    zip->number_of_this_disk = read_le16(e + 4);
    zip->number_of_disk_start_cent_dir = read_le16(e + 6);
    zip->total_entries_cent_dir_this_disk = read_le16(e + 8);
    zip->total_entries_cent_dir = read_le16(e + 10);
    zip->size_of_cent_dir = read_le32(e + 12);
    zip->offset_to_start_of_cent_dir = read_le32(e + 16);
    zip->zipfile_comment_length = read_le16(e + 20);
    // a comment longer than the bytes left is cut to them
    if (zip->zipfile_comment_length > zip->ecd_length - ECD_SIZE)
        zip->zipfile_comment_length = (UINT16)(zip->ecd_length - ECD_SIZE);
    zip->zipfile_comment = (const char *)(e + ECD_SIZE);

    if (zip->number_of_this_disk != zip->number_of_disk_start_cent_dir ||
        zip->total_entries_cent_dir_this_disk != zip->total_entries_cent_dir ||
        zip->total_entries_cent_dir < 1)
        return zip_open_failed(zip, path, "Cannot span disks", TEXT_UNSUPPORTED);

    // the directory must lie inside the file, before the end record
    UINT64 ecd_offset = zip->length - zip->ecd_length;
    if ((UINT64)zip->offset_to_start_of_cent_dir + zip->size_of_cent_dir > ecd_offset)
        return zip_open_failed(zip, path, "Seeking to central directory", TEXT_ZIP_CORRUPT);
    zip->cd = (UINT8 *)guarded_malloc(zip->size_of_cent_dir ? zip->size_of_cent_dir : 1);
    if (!zip->cd)
        return zip_open_failed(zip, path, "Reading central directory", TEXT_ZIP_CORRUPT);
    if (fseek(zip->file, (long)zip->offset_to_start_of_cent_dir, SEEK_SET) != 0)
        return zip_open_failed(zip, path, "Seeking to central directory", TEXT_ZIP_CORRUPT);
    if (fread(zip->cd, 1, zip->size_of_cent_dir, zip->file) != zip->size_of_cent_dir)
        return zip_open_failed(zip, path, "Reading central directory", TEXT_ZIP_CORRUPT);

    zip->path = guarded_strdup(path);
    if (!zip->path) {
        zip_free(zip);
        return NULL;
    }
    zip->cd_pos = 0;
    return zip;
}

// A member whose size or place stands in a zip64 extra block: its 32-bit
// field holds 0xffffffff and the entry's extra field has that block.
static bool zip_entry_is_zip64(const ZipEntry *e, const UINT8 *extra)
{
    if (e->compressed_size != 0xffffffffu && e->uncompressed_size != 0xffffffffu &&
        e->offset_lcl_hdr_frm_frst_disk != 0xffffffffu)
        return false;
    for (UINT32 at = 0; at + 4 <= e->extra_field_length;) {
        if (read_le16(extra + at) == ZIP64_EXTRA_ID)
            return true;
        at += 4 + (UINT32)read_le16(extra + at + 2);
    }
    return false;
}

ZipEntry *zip_read_next_entry(ZipArchive *zip)
{
    if (zip->cd_pos >= zip->size_of_cent_dir)
        return NULL;
    UINT32 left = zip->size_of_cent_dir - zip->cd_pos;
    const UINT8 *p = zip->cd + zip->cd_pos;
    if (left < CD_ENTRY_SIZE || memcmp(p, SIG_CD, 4) != 0) {
        zip_report_error("Invalid central directory entry", TEXT_ZIP_CORRUPT, zip->path);
        return NULL;
    }
    ZipEntry *e = &zip->entry;
    e->signature = read_le32(p + 0);
    e->version = p[4];
    e->os = p[5];
    e->version_needed = p[6];
    e->os_needed = p[7];
    e->flag = read_le16(p + 8);
    e->compression_method = read_le16(p + 10);
    e->last_mod_file_time = read_le16(p + 12);
    e->last_mod_file_date = read_le16(p + 14);
    e->crc32 = read_le32(p + 16);
    e->compressed_size = read_le32(p + 20);
    e->uncompressed_size = read_le32(p + 24);
    e->filename_length = read_le16(p + 28);
    e->extra_field_length = read_le16(p + 30);
    e->file_comment_length = read_le16(p + 32);
    e->disk_number_start = read_le16(p + 34);
    e->internal_file_attrib = read_le16(p + 36);
    e->external_file_attrib = read_le32(p + 38);
    e->offset_lcl_hdr_frm_frst_disk = read_le32(p + 42);

    UINT32 total = CD_ENTRY_SIZE + (UINT32)e->filename_length + e->extra_field_length +
                   e->file_comment_length;
    if (CD_ENTRY_SIZE + (UINT32)e->filename_length > left) {
        zip_report_error("Invalid filename length in directory", TEXT_ZIP_CORRUPT, zip->path);
        return NULL;
    }
    if (total > left) {
        zip_report_error("Invalid extra field or comment length in directory", TEXT_ZIP_CORRUPT,
                         zip->path);
        return NULL;
    }
    if (zip_entry_is_zip64(e, p + CD_ENTRY_SIZE + e->filename_length)) {
        zip_report_error("Zip64 member, not read", TEXT_ZIP64, zip->path);
        return NULL;
    }
    char *name = (char *)guarded_malloc((size_t)e->filename_length + 1);
    if (!name)
        return NULL;
    memcpy(name, p + CD_ENTRY_SIZE, e->filename_length);
    name[e->filename_length] = 0;
    guarded_free(e->name);
    e->name = name;
    zip->cd_pos += total;
    return e;
}

void zip_rewind(ZipArchive *zip) { zip->cd_pos = 0; }

void zip_suspend(ZipArchive *zip)
{
    if (zip->file) {
        fclose(zip->file);
        zip->file = NULL;
    }
}

void zip_close(ZipArchive *zip) { zip_free(zip); }

// Positions the file at the member's data; 0 or -1 (reported). The data
// must fit between the local header and the start of the directory.
static int zip_seek_data(ZipArchive *zip, const ZipEntry *entry)
{
    if (!zip->file) {
        int not_regular = 0;
        zip->file = plat_fopen_regular(zip->path, &not_regular);
        if (!zip->file) {
            zip_report_error("Opening for reading", TEXT_FS_CORRUPT, zip->path);
            return -1;
        }
    }
    UINT8 header[LOCAL_HEADER_SIZE];
    if (fseek(zip->file, (long)entry->offset_lcl_hdr_frm_frst_disk, SEEK_SET) != 0) {
        zip_report_error("Seeking to header", TEXT_ZIP_CORRUPT, zip->path);
        return -1;
    }
    if (fread(header, 1, LOCAL_HEADER_SIZE, zip->file) != LOCAL_HEADER_SIZE ||
        memcmp(header, SIG_LOCAL, 4) != 0) {
        zip_report_error("Reading header", TEXT_ZIP_CORRUPT, zip->path);
        return -1;
    }
    UINT64 data = (UINT64)entry->offset_lcl_hdr_frm_frst_disk + LOCAL_HEADER_SIZE +
                  read_le16(header + 26) + read_le16(header + 28);
    if (data + entry->compressed_size > zip->length ||
        fseek(zip->file, (long)data, SEEK_SET) != 0) {
        zip_report_error("Seeking to compressed data", TEXT_ZIP_CORRUPT, zip->path);
        return -1;
    }
    return 0;
}

// Where a member's data go: its first `keep` bytes to `out`; with `crc`
// set the whole member is read (the rest through a scratch block) and its
// CRC-32 stored there, else the read ends after `keep` bytes. Reading the
// whole member checks that it holds exactly its uncompressed size.
struct ZipSink {
    UINT8 *out;
    UINT32 keep;
    UINT32 *crc;
};

// The next window of output after `done` bytes of a `total`-byte member:
// the kept bytes, else scratch (one byte past the end, to catch data that
// run over). Room 0 when the read may stop.
static UINT32 zip_sink_window(const ZipSink &sink, UINT32 done, UINT32 total, UINT8 *scratch,
                              UINT8 **at)
{
    if (done < sink.keep) {
        *at = sink.out + done;
        return sink.keep - done;
    }
    if (!sink.crc && sink.keep < total)
        return 0;
    *at = scratch;
    UINT32 left = total - done;
    return left == 0 ? 1 : left < (UINT32)INFLATE_CHUNK ? left : (UINT32)INFLATE_CHUNK;
}

// Inflates compressed_size raw-deflate bytes from the file, a member of
// uncompressed_size bytes, into the sink; 0 or -1.
static int zip_inflate_into(FILE *file, UINT32 compressed_size, UINT32 uncompressed_size,
                            const ZipSink &sink)
{
    z_stream d;
    memset(&d, 0, sizeof(d));
    zheap_attach(&d);
    int err = inflateInit2(&d, -MAX_WBITS);
    if (err != Z_OK) {
        errorlog_printf("inflateInit error: %d\n", err);
        return -1;
    }
    UINT8 *in = (UINT8 *)guarded_malloc(2 * INFLATE_CHUNK + 1);
    if (!in) {
        inflateEnd(&d);
        return -1;
    }
    UINT8 *scratch = in + INFLATE_CHUNK + 1;
    uLong crc = crc32(0L, Z_NULL, 0);
    UINT32 done = 0;
    UINT32 left = compressed_size;
    int result = -1;
    for (;;) {
        UINT8 *at = NULL;
        UINT32 room = zip_sink_window(sink, done, uncompressed_size, scratch, &at);
        if (room == 0) {
            result = 0;
            break;
        }
        if (d.avail_in == 0 && left > 0) {
            UINT32 chunk = left < (UINT32)INFLATE_CHUNK ? left : (UINT32)INFLATE_CHUNK;
            if (fread(in, 1, chunk, file) != chunk) {
                errorlog_printf("inflate error: compressed size too small\n");
                break;
            }
            left -= chunk;
            d.next_in = in;
            d.avail_in = chunk;
        }
        d.next_out = at;
        d.avail_out = room;
        err = inflate(&d, Z_NO_FLUSH);
        UINT32 made = room - d.avail_out;
        if (made > uncompressed_size - done) {
            errorlog_printf("zip size mismatch. %i\n", (int)(left + d.avail_in));
            break;
        }
        if (sink.crc)
            crc = crc32(crc, at, made);
        done += made;
        if (err == Z_STREAM_END) {
            if (done == uncompressed_size && left == 0 && d.avail_in == 0)
                result = 0;
            else
                errorlog_printf("zip size mismatch. %i\n", (int)(left + d.avail_in));
            break;
        }
        if (err == Z_BUF_ERROR && d.avail_in == 0 && left == 0) {
            errorlog_printf("inflate error: compressed size too small\n");
            break;
        }
        if (err != Z_OK && err != Z_BUF_ERROR) {
            errorlog_printf("inflate error: %d\n", err);
            break;
        }
    }
    guarded_free(in);
    err = inflateEnd(&d);
    if (err != Z_OK) {
        errorlog_printf("inflateEnd error: %d\n", err);
        result = -1;
    }
    if (result == 0 && sink.crc)
        *sink.crc = (UINT32)crc;
    return result;
}

// Copies a stored member of size bytes from the file into the sink; 0 or -1.
static int zip_copy_into(FILE *file, UINT32 size, const ZipSink &sink)
{
    UINT8 scratch[INFLATE_CHUNK];
    uLong crc = crc32(0L, Z_NULL, 0);
    for (UINT32 done = 0;;) {
        UINT8 *at = NULL;
        UINT32 room = done == size ? 0 : zip_sink_window(sink, done, size, scratch, &at);
        if (room == 0)
            break;
        if (fread(at, 1, room, file) != room)
            return -1;
        if (sink.crc)
            crc = crc32(crc, at, room);
        done += room;
    }
    if (sink.crc)
        *sink.crc = (UINT32)crc;
    return 0;
}

// The sizes of an entry must be possible for its method and the file's
// length before they drive an allocation or a read; 0, -2 for a method that
// is not decoded, -3 for sizes the method cannot give, -1 for data that
// cannot lie inside the file (reported).
static int zip_check_sizes(ZipArchive *zip, const ZipEntry *entry)
{
    if (entry->compression_method != 0 && entry->compression_method != 8) {
        zip_report_error("Compression method unsupported", TEXT_UNSUPPORTED, zip->path);
        return -2;
    }
    if (entry->compression_method == 0 && entry->compressed_size != entry->uncompressed_size) {
        zip_report_error("Wrong uncompressed size in store compression", TEXT_ZIP_CORRUPT, zip->path);
        return -3;
    }
    if (entry->compression_method == 8 &&
        (UINT64)entry->uncompressed_size > (UINT64)entry->compressed_size * DEFLATE_MAX_RATIO + 64) {
        zip_report_error("Wrong uncompressed size in deflate compression", TEXT_ZIP_CORRUPT, zip->path);
        return -3;
    }
    if (entry->compressed_size > zip->length) {
        zip_report_error("Seeking to compressed data", TEXT_ZIP_CORRUPT, zip->path);
        return -1;
    }
    return 0;
}

// zip_read_uncompressed into a sink.
static int zip_read_member(ZipArchive *zip, const ZipEntry *entry, const ZipSink &sink)
{
    if (entry->compression_method == 0) {
        if (int err = zip_check_sizes(zip, entry))
            return err;
        if (zip_seek_data(zip, entry) != 0)
            return -1;
        if (zip_copy_into(zip->file, entry->compressed_size, sink) != 0) {
            zip_report_error("Reading compressed data", TEXT_ZIP_CORRUPT, zip->path);
            return -1;
        }
        return 0;
    }
    if (entry->compression_method == 8) {
        if (entry->version_needed > 20) {
            zip_report_error("Version too new", TEXT_UNSUPPORTED, zip->path);
            return -2;
        }
        if (entry->os_needed != 0) {
            zip_report_error("OS not supported", TEXT_UNSUPPORTED, zip->path);
            return -2;
        }
        if (entry->disk_number_start != zip->number_of_this_disk) {
            zip_report_error("Cannot span disks", TEXT_UNSUPPORTED, zip->path);
            return -2;
        }
        if (int err = zip_check_sizes(zip, entry))
            return err;
        if (zip_seek_data(zip, entry) != 0)
            return -1;
        if (zip_inflate_into(zip->file, entry->compressed_size, entry->uncompressed_size, sink) != 0) {
            zip_report_error("Inflating compressed data", TEXT_ZIP_CORRUPT, zip->path);
            return -3;
        }
        return 0;
    }
    zip_report_error("Compression method unsupported", TEXT_UNSUPPORTED, zip->path);
    return -2;
}

int zip_read_uncompressed(ZipArchive *zip, const ZipEntry *entry, void *buffer)
{
    return zip_read_member(zip, entry, {(UINT8 *)buffer, entry->uncompressed_size, NULL});
}

int zip_read_raw(ZipArchive *zip, const ZipEntry *entry, void *buffer)
{
    if (zip_seek_data(zip, entry) != 0)
        return -1;
    if (fread(buffer, 1, entry->compressed_size, zip->file) != entry->compressed_size) {
        zip_report_error("Reading compressed data", TEXT_ZIP_CORRUPT, zip->path);
        return -1;
    }
    return 0;
}

// ---- the cache -----------------------------------------------------------

ZipArchive *zip_cache_open(const char *path)
{
    for (int i = 0; i < ZIP_CACHE_SIZE; i++) {
        ZipArchive *zip = zs.cache[i];
        if (zip && strcmp(zip->path, path) == 0) {
            memmove(zs.cache + 1, zs.cache, i * sizeof(zs.cache[0]));
            zs.cache[0] = zip;
            zip_rewind(zip);
            return zip;
        }
    }
    ZipArchive *zip = zip_open(path);
    if (!zip)
        return NULL;
    // an empty slot is taken first, else the least recently used is freed
    int last = ZIP_CACHE_SIZE - 1;
    for (int i = 0; i < ZIP_CACHE_SIZE; i++) {
        if (!zs.cache[i]) {
            last = i;
            break;
        }
    }
    zip_free(zs.cache[last]);
    memmove(zs.cache + 1, zs.cache, last * sizeof(zs.cache[0]));
    zs.cache[0] = zip;
    return zip;
}

void zip_cache_discard(ZipArchive *zip)
{
    for (int i = 0; i < ZIP_CACHE_SIZE; i++) {
        if (zs.cache[i] == zip) {
            memmove(zs.cache + i, zs.cache + i + 1, (size_t)(ZIP_CACHE_SIZE - 1 - i) * sizeof(zs.cache[0]));
            zs.cache[ZIP_CACHE_SIZE - 1] = NULL;
            break;
        }
    }
    zip_free(zip);
}

void zip_cache_clear()
{
    for (ZipArchive *z : zs.cache)
        zip_free(z);
    zs = {};
}
MODULE_RESET(zip_cache_clear);

// ---- members -------------------------------------------------------------

static int zip_name_matches(const ZipEntry *entry, const char *filename)
{
    const char *slash = strrchr(entry->name, '/');
    return strcasecmp(slash ? slash + 1 : entry->name, filename) == 0;
}

static int zip_crc_text_matches(const ZipEntry *entry, const char *filename)
{
    char crc[9];
    if (entry->crc32 == 0)
        return 0;
    snprintf(crc, sizeof(crc), "%08x", entry->crc32);
    return strcmp(crc, filename) == 0;
}

// The first entry whose name matches, else the first whose CRC text does.
static ZipEntry *zip_find_member(ZipArchive *zip, const char *filename)
{
    ZipEntry *entry;
    zip_rewind(zip);
    while ((entry = zip_read_next_entry(zip)) != NULL)
        if (zip_name_matches(entry, filename))
            return entry;
    zip_rewind(zip);
    while ((entry = zip_read_next_entry(zip)) != NULL)
        if (zip_crc_text_matches(entry, filename))
            return entry;
    return NULL;
}

int load_zipped_file_part(const char *zippath, const char *filename, UINT32 limit, UINT8 **buffer,
                          UINT32 *length, UINT32 *full_length, UINT32 *directory_crc)
{
    ZipArchive *zip = zip_cache_open(zippath);
    if (!zip)
        return -1;
    ZipEntry *entry = zip_find_member(zip, filename);
    if (!entry) {
        zip_suspend(zip);
        return -1;
    }
    if (zip_check_sizes(zip, entry) != 0) {
        zip_cache_discard(zip);
        return -1;
    }
    UINT32 keep = entry->uncompressed_size < limit ? entry->uncompressed_size : limit;
    UINT8 *data = (UINT8 *)guarded_malloc(keep ? keep : 1);
    if (!data) {
        printf("load_zipped_file(): Unable to allocate %d bytes of RAM\n", (int)keep);
        zip_cache_discard(zip);
        return -1;
    }
    if (zip_read_member(zip, entry, {data, keep, NULL}) != 0) {
        guarded_free(data);
        zip_cache_discard(zip);
        return -1;
    }
    *buffer = data;
    *length = keep;
    *full_length = entry->uncompressed_size;
    *directory_crc = entry->crc32;
    zip_suspend(zip);
    return 0;
}

int load_zipped_file(const char *zippath, const char *filename, UINT8 **buffer, UINT32 *length)
{
    UINT32 full, crc;
    return load_zipped_file_part(zippath, filename, 0xffffffffu, buffer, length, &full, &crc);
}

// The member by name (zip_find_member), else, when crc is not 0, the first
// whose directory CRC it is.
static ZipEntry *zip_find_member_or_crc(ZipArchive *zip, const char *filename, UINT32 crc)
{
    ZipEntry *entry = zip_find_member(zip, filename);
    if (!entry && crc != 0) {
        zip_rewind(zip);
        while ((entry = zip_read_next_entry(zip)) != NULL)
            if (entry->crc32 == crc)
                break;
    }
    return entry;
}

int zip_member_crc(const char *zippath, const char *filename, UINT32 *length, UINT32 *crc)
{
    ZipArchive *zip = zip_cache_open(zippath);
    if (!zip)
        return -1;
    ZipEntry *entry = zip_find_member_or_crc(zip, filename, *crc);
    if (!entry) {
        zip_suspend(zip);
        return -1;
    }
    UINT32 found = 0;
    if (zip_read_member(zip, entry, {NULL, 0, &found}) != 0) {
        zip_cache_discard(zip);
        return -1;
    }
    *length = entry->uncompressed_size;
    *crc = found;
    zip_suspend(zip);
    return 0;
}

int zip_crc_and_length(const char *zippath, const char *filename, UINT32 *length, UINT32 *crc)
{
    ZipArchive *zip = zip_cache_open(zippath);
    if (!zip)
        return -1;
    ZipEntry *entry = zip_find_member_or_crc(zip, filename, *crc);
    if (entry) {
        *length = entry->uncompressed_size;
        *crc = entry->crc32;
    }
    zip_suspend(zip);
    return entry ? 0 : -1;
}
