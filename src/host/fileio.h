// The file access layer: every game-related file (ROMs, disk images,
// samples, artwork, NVRAM, high scores, settings, recordings, states,
// snapshots, data files) is opened here by game, name and file type, along
// the type's directory list, as a plain file or as a zip member.
#pragma once

#include <cstdio>

#include "zytypes.h"

// File-type codes passed to osd_fopen; the values are part of the interface.
enum OsdFileType {
    FT_ROM = 1,          // ROM list, read whole with its CRC
    FT_ROM_STREAM,       // ROM list, read
    FT_DISK_IMAGE,       // ROM list, ".chd", read
    FT_DISK_IMAGE_RW,    // ROM list searched last entry first, ".chd", read-write
    FT_DISK_DIFF,        // diff_directory, ".dif", read-write
    FT_SAMPLE,           // sample list, ".wav", read
    FT_ARTWORK,          // artwork_directory, ".png", read
    FT_NVRAM,            // nvram_directory, ".nv"
    FT_HISCORE,          // hiscore_directory, ".hi"
    FT_HISCORE_DB,       // current directory, read
    FT_CONFIG,           // cfg_directory, ".cfg"
    FT_INPUT_LOG,        // input_directory, ".inp"
    FT_STATE,            // state_directory, ".sta", "game-file"
    FT_MEMCARD,          // memcard_directory, ".mem"
    FT_SNAPSHOT,         // snapshot_directory, ".png", write only
    FT_DATA_FILE,        // current directory, read
    FT_CHEAT,            // current directory, read or read-write
    FT_LANGUAGE,         // current directory, ".lng", read
    FT_END
};

// What an OsdFile wraps.
enum OsdFileKind : UINT8 {
    OSD_KIND_PLAIN = 0,     // an open stream
    OSD_KIND_MEMORY = 1,    // a whole plain file loaded into data
    OSD_KIND_ZIPPED = 2,    // a zip member loaded into data
    OSD_KIND_CRC_ONLY = 3   // a zip member's CRC and length, no contents
};

// An open file. Offsets and lengths are 64-bit so that plain files over
// 4 GiB are addressed whole.
struct OsdFile {
    FILE *stream;       // kind 0
    UINT8 *data;        // kinds 1 and 2, owned by the handle
    UINT64 offset;      // read position in data
    UINT64 length;      // kinds 1, 2, 3
    UINT8 kind;         // OsdFileKind
    UINT32 crc;         // CRC-32 of the contents (kinds 1, 2, 3); 0 for kind 0
    // A replacing write (kind 0): the stream is a temporary file beside
    // `target`, put in its place by osd_file_close. Both owned; NULL for
    // any other handle.
    char *target;
    char *temp;
    int write_error;    // the first write failure's errno, 0 while none
    UINT8 writing;      // opened in a writing mode
    UINT8 reported;     // the failure was reported
    UINT8 quiet;        // failures are left to the caller to report
};

// generic_fopen flags. The low two bits choose the mode: 0 or 1 "rb",
// 2 "wb", 3 "r+b" falling back to "w+b".
enum {
    FILEFLAG_OPENREAD = 0x01,
    FILEFLAG_OPENWRITE = 0x02,
    FILEFLAG_CRC = 0x04,            // load a plain file whole, compute its CRC
    FILEFLAG_REVERSE_SEARCH = 0x08, // walk the directories last to first
    FILEFLAG_VERIFY_ONLY = 0x10     // in a zip take only the member's CRC and length
};

// The directory list of one option. The entry of a current-directory list
// is NULL (no directory prefix).
struct PathList {
    int count;
    char **entries;
    int resplit;        // rebuild from the option text at the next use
};

// What the layer needs of a directory entry.
struct OsdStat {
    UINT8 is_directory;
    UINT8 is_regular;
    UINT64 size;
};

// One entry of the 64-entry most-recently-used lookup cache.
struct StatCacheEntry {
    OsdStat record;
    int result;         // 0 found, otherwise not found
    char *path;         // the path asked for, owned; NULL when free
    char *actual;       // its spelling on disk (case-insensitive match), owned
};

enum { STAT_CACHE_SIZE = 64 };

// ---- opening -------------------------------------------------------------

OsdFile *osd_fopen(const char *game, const char *filename, int filetype, int openforwrite);
OsdFile *generic_fopen(int pathc, const char *const *pathv, const char *dirname,
                       const char *filename, const char *extension, UINT32 crc, int flags);

// 1 when name (with the type's extension) or name.zip is present directly in
// a directory of the type's list.
int osd_file_exists(const char *name, int filetype);

// Finds a ROM along the ROM list (whole plain file with CRC, or a zip
// member's directory entry, by name or by the expected *crc); 0 or -1.
int osd_rom_crc_length(const char *game, const char *filename, UINT32 *length, UINT32 *crc);

// Reads a whole plain file; 0 or -1. *data (when asked for) is malloc'ed.
int file_load_with_crc(const char *path, UINT8 **data, UINT64 *length, UINT32 *crc);

// ---- handles -------------------------------------------------------------

UINT32 osd_file_read(OsdFile *file, void *buffer, UINT32 length);
UINT32 osd_file_read_swapped(OsdFile *file, void *buffer, UINT32 length);
UINT32 osd_file_write(OsdFile *file, const void *buffer, UINT32 length);
UINT32 osd_file_write_swapped(OsdFile *file, void *buffer, UINT32 length);
int osd_file_seek(OsdFile *file, INT64 offset, int whence);   // 0 start, 1 current, 2 end
void osd_file_close(OsdFile *file);
// Closes like osd_file_close; for a file opened for writing, the data are
// flushed and synced and a replacing write is put in place. 0 when all of
// it succeeded; otherwise -1 (errno set), the old file left as it was and
// the failure reported.
int osd_file_close_checked(OsdFile *file);
// Marks a file being written as failed (errno value `error`): nothing more
// is written and closing leaves the old file as it was.
void osd_file_fail(OsdFile *file, int error);
// 1 once a write to the file has failed.
int osd_file_failed(const OsdFile *file);
UINT64 osd_file_size(OsdFile *file);
UINT32 osd_file_crc(OsdFile *file);
int osd_file_getc(OsdFile *file);
int osd_file_ungetc(int c, OsdFile *file);
int osd_file_eof(OsdFile *file);
INT64 osd_file_tell(OsdFile *file);
char *osd_file_read_line(char *buffer, int size, OsdFile *file);

// A replacing write of the file at `path` (no search, no type): what is
// written goes to a temporary file in the same folder, which the checked
// close puts in place. NULL (errno set) when it cannot be made. Failures of
// such a handle are not reported by the layer: the caller reports them.
OsdFile *osd_fopen_replacing(const char *path);

// Failures to write a file are reported on the console and in the error
// log, and through this hook (the running UI's message line) while one is
// set; NULL removes it.
void fileio_set_failure_hook(void (*hook)(const char *message));

// ---- names ---------------------------------------------------------------

const char *osd_basename(const char *path);
char *osd_dirname(const char *path);    // malloc'ed
char *osd_newname(const char *path);    // malloc'ed
int osd_show_loading(const char *name);

// ---- helpers -------------------------------------------------------------

void stat_cache_flush();
// 0 when path exists (matched case-insensitively per component when the
// exact spelling is absent), filling *record; otherwise non-zero.
int stat_cached(const char *path, OsdStat *record);
// The on-disk spelling of an existing path, malloc'ed, or NULL.
char *stat_resolve(const char *path);
void path_list_split(const char *text, const char *extra, PathList *list);
void path_list_free(PathList *list);
int filetype_paths(int filetype, const char *const **paths, const char **extension);

// ---- option values -------------------------------------------------------
// The directory options the layer reads (rompath, samplepath and the
// *_directory options by their option names) and game_directory.
void fileio_set_option(const char *name, const char *value);
void fileio_set_game_directory(const char *directory);
// The option callbacks mark a list for re-splitting at its next use.
void fileio_rompath_changed();
void fileio_samplepath_changed();
// Whether high scores may be read or written this run (default: yes).
void fileio_set_highscores_allowed(int (*allowed)());

// Puts the layer back to its start-up state (options, lists, cache).
void fileio_reset();
