// The file access layer: every game-related file (ROMs, disk images,
// samples, artwork, NVRAM, high scores, settings, recordings, states,
// snapshots, data files) is opened here by game, name and file type, along
// the type's directory list, as a plain file or as a zip member.
#pragma once

#include <cstdio>

#include "zytypes.h"
#include "osd.h"

// generic_fopen flags. The low two bits choose the mode: 0 or 1 "rb",
// 2 "wb", 3 "r+b" falling back to "w+b".
enum {
    FILEFLAG_OPENREAD = 0x01,
    FILEFLAG_OPENWRITE = 0x02,
    FILEFLAG_CRC = 0x04,            // load a plain file whole, compute its CRC
    FILEFLAG_REVERSE_SEARCH = 0x08, // walk the directories last to first
    FILEFLAG_VERIFY_ONLY = 0x10     // in a zip keep only the CRC and length of the member's data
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

OsdFile *generic_fopen(int pathc, const char *const *pathv, const char *dirname,
                       const char *filename, const char *extension, UINT32 crc, int flags);

// Finds a ROM along the ROM list (whole plain file with CRC, or a zip
// member's directory entry, by name or by the expected *crc); 0 or -1.
int osd_rom_crc_length(const char *game, const char *filename, UINT32 *length, UINT32 *crc);

// 1 when the archive of the ROM set `name` along the ROM list was found
// damaged (and told) this run.
int fileio_archive_damaged(const char *name);

// Reads a whole plain file; 0 or -1. *data (when asked for) is malloc'ed.
int file_load_with_crc(const char *path, UINT8 **data, UINT64 *length, UINT32 *crc);

// A replacing write of the file at `path` (no search, no type): what is
// written goes to a temporary file in the same folder, which the checked
// close puts in place. NULL (errno set) when it cannot be made. Failures of
// such a handle are not told by the layer: the caller tells them.
OsdFile *osd_fopen_replacing(const char *path);

// ---- names ---------------------------------------------------------------

const char *osd_basename(const char *path);
char *osd_dirname(const char *path);    // guarded_malloc'ed
char *osd_newname(const char *path);    // guarded_malloc'ed

// ---- helpers -------------------------------------------------------------

void stat_cache_flush();
// 0 when path exists (matched case-insensitively per component when the
// exact spelling is absent), filling *record; otherwise non-zero.
int stat_cached(const char *path, OsdStat *record);
// The on-disk spelling of an existing path, malloc'ed, or NULL.
char *stat_resolve(const char *path);
// Splits at ';' and ':' (never inside a drive letter form such as C:\roms
// or C:/roms), keeping empty pieces; `extra` (when given) comes first.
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

// Writes that failed (and were reported) since start-up: a run that could
// not keep what it wrote does not end with status 0.
int fileio_write_failures();

// Why the last osd_fopen that gave no file failed: the errno (EWOULDBLOCK
// for a recording another run is making; EACCES for a file the user may
// not write), with the file it tried copied to `path` (a read along several
// folders: the first, unless a later one has the file but could not read
// it). 0 when it tried no file.
int fileio_open_failure(char *path, int size);

// Gives up the writes still open, from the quit watchdog's signal handler
// (only calls safe there): their temporaries and the empty names they
// claimed are removed, the files they replace stay as they were; a direct
// write (a recording) keeps what it wrote, its old file removed.
void fileio_abandon_writes();

// Puts the layer back to its start-up state (options, lists, cache).
void fileio_reset();
