// The file access layer: search along directory lists, plain files and zip
// members behind one handle, and a most-recently-used cache of lookups.
#include "host/fileio.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>
#include <vector>

#include <zlib.h>

#include "formats/zip.h"
#include "base/errorlog.h"
#include "base/message.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "platform/plat.h"
#include "platform/plat_file.h"
#include "platform/plat_quit.h"

// ---- option values -------------------------------------------------------

// The directory options, by name, with their defaults.
struct DirOption {
    const char *name;
    const char *fallback;
    char *value;    // owned; NULL means the default
};

enum {
    OPT_ROMPATH, OPT_SAMPLEPATH, OPT_CFG, OPT_NVRAM, OPT_MEMCARD, OPT_INPUT, OPT_HISCORE,
    OPT_STATE, OPT_ARTWORK, OPT_SNAPSHOT, OPT_DIFF, OPT_COUNT,
    OPT_CURRENT = -1
};

// The module's state, back to its start by fileio_reset (which frees what
// it owns first).
struct FileioState {
    DirOption dir_options[OPT_COUNT] = {
        {"rompath", "roms", NULL},
        {"samplepath", "samples", NULL},
        {"cfg_directory", "cfg", NULL},
        {"nvram_directory", "nvram", NULL},
        {"memcard_directory", "memcard", NULL},
        {"input_directory", "inp", NULL},
        {"hiscore_directory", "hi", NULL},
        {"state_directory", "sta", NULL},
        {"artwork_directory", "artwork", NULL},
        {"snapshot_directory", "snap", NULL},
        {"diff_directory", "diff", NULL},
    };

    char *game_directory = NULL;
    int (*highscores_allowed_fn)() = NULL;

    PathList rom_list = {0, NULL, 1};
    PathList sample_list = {0, NULL, 1};
    const char *single_entry[1] = {};   // the one-entry list of the other types

    // The lookup cache.
    StatCacheEntry stat_entries[STAT_CACHE_SIZE] = {};
    StatCacheEntry *stat_order[STAT_CACHE_SIZE] = {};
    int stat_ready = 0;

    int write_failures = 0;
    // The path and error of the last write open that failed, for its report.
    std::string failed_write_path;
    int failed_write_error = 0;     // errno, or FILEIO_READ_ONLY
    int refused_read_only = 0;      // the last write open found its file read-only
    int name_taken = 0;             // an exclusive open found its name taken
    int write_busy = 0;             // the last write open found its file locked by another run
    // The last read open that found nothing: the file tried and why.
    std::string failed_read_path;
    int failed_read_error = 0;

    // The files told this run not to be regular files.
    std::vector<std::string> told_not_regular;
    // The bytes of a ROM to read (osd_fopen_rom); 0 for all.
    UINT64 rom_use = 0;

    // The next temporary-file number, seeded from the clock on first use;
    // a reset keeps it, so that names already handed out are not tried again.
    UINT32 temp_serial = 0;
};
static FileioState fio;

static const char *option_value(int option)
{
    return fio.dir_options[option].value ? fio.dir_options[option].value : fio.dir_options[option].fallback;
}

void fileio_set_option(const char *name, const char *value)
{
    for (DirOption &opt : fio.dir_options) {
        if (strcmp(opt.name, name) == 0) {
            guarded_free(opt.value);
            opt.value = value ? guarded_strdup(value) : NULL;
            if (&opt == &fio.dir_options[OPT_ROMPATH])
                fio.rom_list.resplit = 1;
            if (&opt == &fio.dir_options[OPT_SAMPLEPATH])
                fio.sample_list.resplit = 1;
            return;
        }
    }
}

void fileio_set_game_directory(const char *directory)
{
    guarded_free(fio.game_directory);
    fio.game_directory = directory ? guarded_strdup(directory) : NULL;
    fio.rom_list.resplit = 1;
}

void fileio_rompath_changed() { fio.rom_list.resplit = 1; }
void fileio_samplepath_changed() { fio.sample_list.resplit = 1; }
void fileio_set_highscores_allowed(int (*allowed)()) { fio.highscores_allowed_fn = allowed; }

// ---- the file-type table -------------------------------------------------

enum NameRule { NAMES_GAME_FILE, NAMES_FILE, NAMES_GAME, NAMES_GAME_DASH_FILE };

struct FileTypeInfo {
    int option;             // OPT_* or OPT_CURRENT
    const char *extension;  // NULL for none
    NameRule names;
    UINT8 writable;
    UINT8 readable;
};

static const FileTypeInfo filetypes[FT_END] = {
    {OPT_CURRENT, NULL, NAMES_FILE, 0, 0},                // 0: not a type
    {OPT_ROMPATH, NULL, NAMES_GAME_FILE, 0, 1},           // FT_ROM
    {OPT_ROMPATH, NULL, NAMES_GAME_FILE, 0, 1},           // FT_ROM_STREAM
    {OPT_ROMPATH, "chd", NAMES_GAME_FILE, 0, 1},          // FT_DISK_IMAGE
    {OPT_ROMPATH, "chd", NAMES_GAME_FILE, 1, 1},          // FT_DISK_IMAGE_RW
    {OPT_DIFF, "dif", NAMES_GAME_FILE, 1, 1},             // FT_DISK_DIFF
    {OPT_SAMPLEPATH, "wav", NAMES_GAME_FILE, 0, 1},       // FT_SAMPLE
    {OPT_ARTWORK, "png", NAMES_GAME_FILE, 0, 1},          // FT_ARTWORK
    {OPT_NVRAM, "nv", NAMES_GAME, 1, 1},                  // FT_NVRAM
    {OPT_HISCORE, "hi", NAMES_GAME, 1, 1},                // FT_HISCORE
    {OPT_CURRENT, NULL, NAMES_FILE, 0, 1},                // FT_HISCORE_DB
    {OPT_CFG, "cfg", NAMES_GAME, 1, 1},                   // FT_CONFIG
    {OPT_INPUT, "inp", NAMES_GAME, 1, 1},                 // FT_INPUT_LOG
    {OPT_STATE, "sta", NAMES_GAME_DASH_FILE, 1, 1},       // FT_STATE
    {OPT_MEMCARD, "mem", NAMES_FILE, 1, 1},               // FT_MEMCARD
    {OPT_SNAPSHOT, "png", NAMES_FILE, 1, 0},              // FT_SNAPSHOT
    {OPT_CURRENT, NULL, NAMES_FILE, 0, 1},                // FT_DATA_FILE
    {OPT_CURRENT, NULL, NAMES_FILE, 1, 1},                // FT_CHEAT
    {OPT_CURRENT, "lng", NAMES_FILE, 0, 1},               // FT_LANGUAGE
};

static void *fileio_alloc_or_exit(size_t size)
{
    void *p = guarded_malloc(size);
    if (!p) {
        fprintf(stderr, "Out of memory!\n");
        exit(1);
    }
    return p;
}

static char *fileio_strdup_or_exit(const char *text, size_t length)
{
    char *copy = (char *)fileio_alloc_or_exit(length + 1);
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

void path_list_free(PathList *list)
{
    for (int i = 0; i < list->count; i++)
        guarded_free(list->entries[i]);
    guarded_free(list->entries);
    list->entries = NULL;
    list->count = 0;
}

// The end of the folder entry that starts at p: the next ';' or ':', where
// the ':' of a drive letter form (C:\roms, C:/roms) does not count.
static const char *path_entry_end(const char *p)
{
    const char *from = p;
    if (((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':' &&
        (p[2] == '\\' || p[2] == '/'))
        from = p + 2;
    return strpbrk(from, ";:");
}

void path_list_split(const char *text, const char *extra, PathList *list)
{
    path_list_free(list);
    int pieces = 1;
    for (const char *p = text; (p = path_entry_end(p)) != NULL; p++)
        pieces++;
    list->entries = (char **)fileio_alloc_or_exit(sizeof(char *) * (pieces + 1));
    if (extra)
        list->entries[list->count++] = fileio_strdup_or_exit(extra, strlen(extra));
    for (const char *p = text;;) {
        const char *end = path_entry_end(p);
        size_t length = end ? (size_t)(end - p) : strlen(p);
        list->entries[list->count++] = fileio_strdup_or_exit(p, length);
        if (!end)
            break;
        p = end + 1;
    }
    list->resplit = 0;
}

int filetype_paths(int filetype, const char *const **paths, const char **extension)
{
    if (fio.rom_list.resplit)
        path_list_split(option_value(OPT_ROMPATH), fio.game_directory, &fio.rom_list);
    if (fio.sample_list.resplit)
        path_list_split(option_value(OPT_SAMPLEPATH), NULL, &fio.sample_list);
    if (filetype < 1 || filetype >= FT_END) {
        errorlog_printf("osd_fopen(): unknown filetype %02x\n", filetype);
        fio.single_entry[0] = NULL;
        *paths = fio.single_entry;
        *extension = NULL;
        return 1;
    }
    const FileTypeInfo &info = filetypes[filetype];
    *extension = info.extension;
    if (info.option == OPT_ROMPATH) {
        *paths = fio.rom_list.entries;
        return fio.rom_list.count;
    }
    if (info.option == OPT_SAMPLEPATH) {
        *paths = fio.sample_list.entries;
        return fio.sample_list.count;
    }
    fio.single_entry[0] = info.option == OPT_CURRENT ? NULL : option_value(info.option);
    *paths = fio.single_entry;
    return 1;
}

// ---- the lookup cache ----------------------------------------------------


// Status of an exact path, without following case. 0 when it exists.
static int fileio_stat_exact(const std::string &path, OsdStat *record)
{
    PlatFileStat st;
    if (plat_stat(path.c_str(), &st) != 0)
        return -1;
    record->is_directory = st.is_dir != 0;
    record->is_regular = st.is_file != 0;
    record->size = st.is_file ? st.size : 0;
    return 0;
}

// The name in directory dir that equals name ignoring case; the first in
// sorted order when several do. Empty when none.
static std::string fileio_match_in_directory(const std::string &dir, const std::string &name)
{
    std::vector<std::string> matches;
    PlatDir scan;
    if (plat_dir_open(&scan, dir.empty() ? "." : dir.c_str()) != 0)
        return std::string();
    while (const PlatDirEntry *entry = plat_dir_next(&scan))
        if (strcasecmp(entry->name, name.c_str()) == 0)
            matches.push_back(entry->name);
    plat_dir_close(&scan);
    if (matches.empty())
        return std::string();
    std::sort(matches.begin(), matches.end());
    return matches.front();
}

// Finds path on disk, matching each component case-insensitively within
// its directory when the exact spelling is absent. 0 when found.
static int fileio_stat_resolve(const char *path, OsdStat *record, std::string *actual)
{
    if (!*path)
        return -1;
    if (fileio_stat_exact(path, record) == 0) {
        *actual = path;
        return 0;
    }
    std::string done;
    const char *p = path;
    if (*p == '/') {
        done = "/";
        while (*p == '/')
            p++;
    }
    while (*p) {
        const char *end = strchr(p, '/');
        std::string component = end ? std::string(p, end) : std::string(p);
        std::string candidate = done + component;
        OsdStat st;
        if (component != "." && component != ".." && fileio_stat_exact(candidate, &st) != 0) {
            std::string match = fileio_match_in_directory(done, component);
            if (match.empty())
                return -1;
            candidate = done + match;
        }
        if (!end) {
            done = candidate;
            break;
        }
        done = candidate + "/";
        p = end;
        while (*p == '/')
            p++;
    }
    *actual = done;
    return fileio_stat_exact(done, record);
}

static void stat_cache_init()
{
    if (fio.stat_ready)
        return;
    for (int i = 0; i < STAT_CACHE_SIZE; i++)
        fio.stat_order[i] = &fio.stat_entries[i];
    fio.stat_ready = 1;
}

// The cache entry of path, looked up or filled; moved to the front.
static StatCacheEntry *stat_cache_lookup(const char *path)
{
    stat_cache_init();
    for (int i = 0; i < STAT_CACHE_SIZE; i++) {
        StatCacheEntry *entry = fio.stat_order[i];
        if (entry->path && strcmp(entry->path, path) == 0) {
            memmove(fio.stat_order + 1, fio.stat_order, i * sizeof(fio.stat_order[0]));
            fio.stat_order[0] = entry;
            return entry;
        }
    }
    StatCacheEntry *entry = fio.stat_order[STAT_CACHE_SIZE - 1];
    guarded_free(entry->path);
    guarded_free(entry->actual);
    entry->path = NULL;
    entry->actual = NULL;
    memmove(fio.stat_order + 1, fio.stat_order, (STAT_CACHE_SIZE - 1) * sizeof(fio.stat_order[0]));
    fio.stat_order[0] = entry;
    std::string actual;
    memset(&entry->record, 0, sizeof(entry->record));
    entry->result = fileio_stat_resolve(path, &entry->record, &actual);
    entry->path = guarded_strdup(path);
    if (entry->result == 0)
        entry->actual = guarded_strdup(actual.c_str());
    if (!entry->path || (entry->result == 0 && !entry->actual)) {
        // out of memory: answered as not found, and never found again
        guarded_free(entry->path);
        guarded_free(entry->actual);
        entry->path = NULL;
        entry->actual = NULL;
        entry->result = -1;
    }
    return entry;
}

int stat_cached(const char *path, OsdStat *record)
{
    StatCacheEntry *entry = stat_cache_lookup(path);
    if (entry->result == 0 && record)
        *record = entry->record;
    return entry->result;
}

char *stat_resolve(const char *path)
{
    StatCacheEntry *entry = stat_cache_lookup(path);
    if (entry->result != 0)
        return NULL;
    return entry->actual ? guarded_strdup(entry->actual) : guarded_strdup(path);
}

void stat_cache_flush()
{
    for (StatCacheEntry &entry : fio.stat_entries) {
        guarded_free(entry.path);
        guarded_free(entry.actual);
        entry.path = NULL;
        entry.actual = NULL;
    }
}

// ---- opening -------------------------------------------------------------

// Tells once a run that the file at path is not a regular file (a FIFO,
// a device, a socket) and so is not read.
static void fileio_tell_not_regular(const char *path)
{
    if (std::find(fio.told_not_regular.begin(), fio.told_not_regular.end(), path) !=
        fio.told_not_regular.end())
        return;
    fio.told_not_regular.push_back(path);
    fprintf(stderr, "%s is not a regular file, not read\n", path);
    errorlog_printf("%s is not a regular file, not read\n", path);
}

// Opens an existing regular file for reading ("rb"); a file of another kind
// is told and refused.
static FILE *fileio_open_regular(const char *path)
{
    int not_regular = 0;
    FILE *f = plat_fopen_regular(path, &not_regular);
    if (!f && not_regular) {
        int saved = errno;
        fileio_tell_not_regular(path);
        errno = saved;
    }
    return f;
}

// zlib's crc32 takes a 32-bit length: fed in pieces.
static uLong fileio_crc(uLong c, const UINT8 *data, UINT64 size)
{
    for (UINT64 done = 0; done < size;) {
        UINT64 piece = std::min<UINT64>(size - done, 1u << 30);
        c = crc32(c, data + done, (uInt)piece);
        done += piece;
    }
    return c;
}

// Reads a plain file: with `data` its first min(size, limit) bytes are kept
// (*kept of them). The CRC is always the whole file's: what is not kept
// passes through a small block. 0 or -1.
static int fileio_load_part(const char *path, UINT64 limit, UINT8 **data, UINT64 *kept,
                            UINT64 *length, UINT32 *crc)
{
    enum { CRC_BLOCK = 16384 };
    FILE *f = fileio_open_regular(path);
    if (!f)
        return -1;
    long size = -1;
    if (fseek(f, 0, SEEK_END) == 0)
        size = ftell(f);
    if (size < 0 || fseek(f, 0, SEEK_SET) != 0) {
        fclose(f);
        return -1;
    }
    UINT64 keep = data ? std::min<UINT64>((UINT64)size, limit) : 0;
    UINT8 *buffer = data ? (UINT8 *)guarded_malloc(keep ? (size_t)keep : 1) : NULL;
    UINT8 *block = keep < (UINT64)size ? (UINT8 *)guarded_malloc(CRC_BLOCK) : NULL;
    uLong c = crc32(0L, Z_NULL, 0);
    int ok = (!data || buffer) && (keep == (UINT64)size || block);
    if (ok && keep) {
        ok = fread(buffer, 1, (size_t)keep, f) == (size_t)keep;
        c = fileio_crc(c, buffer, keep);
    }
    for (UINT64 done = keep; ok && done < (UINT64)size;) {
        size_t n = fread(block, 1, (size_t)std::min<UINT64>((UINT64)size - done, CRC_BLOCK), f);
        ok = n > 0;
        c = fileio_crc(c, block, n);
        done += n;
    }
    fclose(f);
    guarded_free(block);
    if (!ok) {
        guarded_free(buffer);
        return -1;
    }
    *crc = (UINT32)c;
    *length = (UINT64)size;
    if (kept)
        *kept = keep;
    if (data)
        *data = buffer;
    return 0;
}

int file_load_with_crc(const char *path, UINT8 **data, UINT64 *length, UINT32 *crc)
{
    return fileio_load_part(path, data ? ~(UINT64)0 : 0, data, NULL, length, crc);
}

// ---- writing -------------------------------------------------------------

// A write open replaces the file through a temporary beside it: for mode
// 2 unless it writes directly (a recording, whose frames are kept as they
// come), for mode 3 on request. An exclusive open makes a file whose name
// is free; an unnamed one writes a temporary alone, which a link names.
// (Internal flags beside the public FILEFLAG_* bits.)
enum {
    FILEFLAG_REPLACE = 0x100, FILEFLAG_DIRECT = 0x200, FILEFLAG_EXCLUSIVE = 0x400,
    FILEFLAG_UNNAMED = 0x800
};

// Seconds after which a temporary of our own naming is taken as left
// behind by a write that never finished.
enum { STALE_TEMP_AGE = 60 };

// The pseudo error of a file not replaced because its user may not write it.
enum { FILEIO_READ_ONLY = -1 };

int fileio_write_failures() { return fio.write_failures; }

int fileio_open_failure(char *path, int size)
{
    const std::string &tried = fio.failed_write_path.empty() ? fio.failed_read_path : fio.failed_write_path;
    int error = fio.failed_write_path.empty() ? fio.failed_read_error
                : fio.write_busy                ? EWOULDBLOCK
                                                : fio.failed_write_error;
    if (size > 0)
        snprintf(path, (size_t)size, "%s", tried.c_str());
    return tried.empty() ? 0 : error == FILEIO_READ_ONLY ? EACCES : error;
}

// The write handles open now that left something for their close to finish
// (a temporary, a claimed empty name, an old file waiting), for
// fileio_abandon_writes. Kept apart from the module's state: a reset does
// not close handles. Beyond the table's size the removal of stale
// temporaries takes care of what a given-up write leaves.
enum { FILEIO_OPEN_WRITES = 32 };
static OsdFile *volatile open_writes[FILEIO_OPEN_WRITES];

static void fileio_track_write(OsdFile *file)
{
    if (!file->writing || !(file->temp || file->claimed || file->backup))
        return;
    // the handle is whole before a signal handler can find it
    std::atomic_signal_fence(std::memory_order_seq_cst);
    for (OsdFile *volatile &slot : open_writes) {
        if (!slot) {
            slot = file;
            return;
        }
    }
}

static void fileio_untrack_write(OsdFile *file)
{
    for (OsdFile *volatile &slot : open_writes)
        if (slot == file)
            slot = NULL;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

void fileio_abandon_writes()
{
    for (OsdFile *volatile &slot : open_writes) {
        OsdFile *file = slot;
        if (!file)
            continue;
        slot = NULL;
        if (file->temp)
            unlink(file->temp);
        if (file->claimed)
            unlink(file->target);
        if (file->backup)
            unlink(file->backup);
    }
}

// One line on the console and in the error log, and the hook's message;
// once per handle (a handle of NULL: an open that failed).
static void fileio_report(OsdFile *file, const char *path, int error)
{
    if (file) {
        if (file->reported || file->quiet)
            return;
        file->reported = 1;
    }
    fio.write_failures++;
    char message[600];
    if (error == FILEIO_READ_ONLY)
        snprintf(message, sizeof message, "%s is read-only, not saved", path);
    else
        snprintf(message, sizeof message, "Error writing %s: %s", path, strerror(error));
    fprintf(stderr, "%s\n", message);
    errorlog_printf("%s\n", message);
    // the message line, when the UI has put its hook in
    if (message_has_hook())
        message_show("%s", message);
}

// Opens an existing regular file for reading; the spelling found on disk
// is used.
static FILE *fileio_open_plain(const char *path)
{
    const StatCacheEntry *entry = stat_cache_lookup(path);
    if (entry->result != 0 || entry->record.is_directory) {
        errno = entry->result != 0 ? ENOENT : EISDIR;
        return NULL;
    }
    return fileio_open_regular(entry->actual ? entry->actual : path);
}

// The name of path inside its existing folder, the folder spelled as on
// disk. 0, or -1 with errno set.
static int fileio_in_folder(const char *path, std::string *spelled)
{
    const char *slash = strrchr(path, '/');
    if (!slash) {
        *spelled = path;
        return 0;
    }
    std::string dir(path, slash);
    char *dir_actual = stat_resolve(dir.empty() ? "/" : dir.c_str());
    if (!dir_actual) {
        errno = ENOENT;
        return -1;
    }
    *spelled = std::string(dir_actual) + slash;
    guarded_free(dir_actual);
    return 0;
}

// Where a write to path goes: the existing file in its spelling on disk
// (*exists 1), or the name as given inside the existing folder, matched
// on disk. 0, or -1 with errno set.
static int fileio_write_target(const char *path, std::string *target, int *exists)
{
    std::string spelled;
    const StatCacheEntry *entry = stat_cache_lookup(path);
    if (entry->result == 0) {
        if (!entry->record.is_regular) {
            errno = entry->record.is_directory ? EISDIR : EINVAL;
            return -1;
        }
        spelled = entry->actual ? entry->actual : path;
        *exists = 1;
    } else {
        *exists = 0;
        if (fileio_in_folder(path, &spelled) != 0)
            return -1;
    }
    // a link stays a link: the file it names is the one written
    return plat_link_target(spelled.c_str(), target);
}

// A new temporary file beside target, opened for reading and writing.
static FILE *fileio_create_temp(const std::string &target, std::string *temp)
{
    UINT32 &serial = fio.temp_serial;
    if (!serial)
        serial = (UINT32)plat_ticks() | 1;
    for (int attempt = 0; attempt < 64; attempt++) {
        char suffix[24];
        snprintf(suffix, sizeof suffix, ".tmp%06x", (unsigned)(serial++ & 0xffffff));
        *temp = target + suffix;
        FILE *f = fopen(temp->c_str(), "w+bx");
        if (f || errno != EEXIST)
            return f;
    }
    return NULL;
}

// Copies the file at path into stream and goes back to its start.
static int fileio_copy_into(const std::string &path, FILE *stream)
{
    FILE *in = fopen(path.c_str(), "rb");
    if (!in)
        return -1;
    char block[8192];
    size_t n;
    int result = 0;
    while (result == 0 && (n = fread(block, 1, sizeof block, in)) > 0)
        if (fwrite(block, 1, n, stream) != n)
            result = -1;
    if (ferror(in))
        result = -1;
    int saved = errno;
    fclose(in);
    errno = saved;
    if (result == 0 && fseek(stream, 0, SEEK_SET) != 0)
        result = -1;
    return result;
}

// How a write open makes its file (beside the public FILEFLAG_* bits).
enum {
    WRITE_REPLACE = 1,      // through a temporary that the close puts in place
    WRITE_EXCLUSIVE = 2,    // the name must be free; it is taken at once
    WRITE_DIRECT = 4,       // straight into the file (mode 2), the old one kept
                            // under a temporary name until the close
    WRITE_UNNAMED = 8       // a temporary alone, named later by a link (mode 2)
};

// An unnamed write: a new temporary named after the file at path, in its
// folder. 0, or -1 with errno set.
static int fileio_open_unnamed(const char *path, OsdFile *file)
{
    std::string target, temp;
    if (fileio_in_folder(path, &target) != 0)
        return -1;
    file->stream = fileio_create_temp(target, &temp);
    if (!file->stream)
        return -1;
    file->target = guarded_strdup(target.c_str());
    file->temp = guarded_strdup(temp.c_str());
    if (!file->target || !file->temp) {
        fclose(file->stream);
        remove(temp.c_str());
        guarded_free(file->target);
        guarded_free(file->temp);
        file->stream = NULL;
        file->target = file->temp = NULL;
        errno = ENOMEM;
        return -1;
    }
    file->unnamed = 1;
    file->writing = 1;
    return 0;
}

// fileio_open_stream, its folder taken for it (for a direct write).
static int fileio_open_stream_in(const char *path, int mode, int create, int how, OsdFile *file)
{
    if (mode != 2 && mode != 3) {
        file->stream = fileio_open_plain(path);
        return file->stream ? 0 : -1;
    }
    if ((how & WRITE_UNNAMED) && mode == 2)
        return fileio_open_unnamed(path, file);
    std::string target, temp;
    int exists = 0;
    int replace = (how & WRITE_REPLACE) != 0;
    if (fileio_write_target(path, &target, &exists) != 0)
        return -1;
    if (mode == 3 && !exists && !create) {
        errno = ENOENT;
        return -1;
    }
    PlatFileKeep keep;
    int direct = (how & WRITE_DIRECT) && mode == 2;
    // A recording another run is still making is not taken from it.
    if (direct && exists && plat_file_locked(target.c_str())) {
        fio.write_busy = 1;
        errno = EWOULDBLOCK;
        return -1;
    }
    int keeping = (replace || direct) && exists && plat_file_attributes(target.c_str(), &keep) == 0;
    if (keeping && !plat_file_user_writable(&keep)) {
        fio.refused_read_only = 1;
        errno = EACCES;
        return -1;
    }
    if (how & WRITE_EXCLUSIVE) {
        // the name is claimed now, empty, and filled by the close
        FILE *claim = fopen(target.c_str(), "wbx");
        if (!claim)
            return -1;
        fclose(claim);
        file->claimed = 1;
    }
    std::string backup;
    if (direct && exists) {
        // the old file waits under a free temporary name
        FILE *free_name = fileio_create_temp(target, &backup);
        if (!free_name)
            return -1;
        fclose(free_name);
        if (rename(target.c_str(), backup.c_str()) != 0) {
            int saved = errno;
            remove(backup.c_str());
            errno = saved;
            return -1;
        }
    }
    if (!replace) {
        file->stream = fopen(target.c_str(), mode == 2 ? (direct ? "wbxe" : "wb") : exists ? "r+b" : "w+b");
        // held until the close, or until the process ends however it ends
        // (a file system without locks records unguarded)
        if (file->stream && direct)
            (void)plat_stream_lock(file->stream);
        if (file->stream && keeping && plat_stream_keep(file->stream, &keep) != 0) {
            int saved = errno;
            fclose(file->stream);
            remove(target.c_str());
            file->stream = NULL;
            errno = saved;
        }
        if (!file->stream && !backup.empty()) {
            int saved = errno;
            rename(backup.c_str(), target.c_str());
            errno = saved;
        }
    } else {
        file->stream = fileio_create_temp(target, &temp);
        if (file->stream && ((keeping && plat_stream_keep(file->stream, &keep) != 0) ||
                             (mode == 3 && exists && fileio_copy_into(target, file->stream) != 0))) {
            int saved = errno;
            fclose(file->stream);
            remove(temp.c_str());
            file->stream = NULL;
            errno = saved;
        }
    }
    if (!file->stream) {
        int saved = errno;
        if (file->claimed)
            remove(target.c_str());
        file->claimed = 0;
        errno = saved;
        return -1;
    }
    file->target = guarded_strdup(target.c_str());
    file->temp = replace ? guarded_strdup(temp.c_str()) : NULL;
    file->backup = backup.empty() ? NULL : guarded_strdup(backup.c_str());
    if (!file->target || (replace && !file->temp) || (!backup.empty() && !file->backup)) {
        fclose(file->stream);
        if (replace)
            remove(temp.c_str());
        if (file->claimed)
            remove(target.c_str());
        if (!backup.empty())
            rename(backup.c_str(), target.c_str());
        guarded_free(file->target);
        guarded_free(file->temp);
        guarded_free(file->backup);
        file->stream = NULL;
        file->target = file->temp = file->backup = NULL;
        file->claimed = 0;
        errno = ENOMEM;
        return -1;
    }
    file->writing = 1;
    return 0;
}

// Opens path into file's stream: mode 1 reads; mode 2 writes a new file;
// mode 3 reads and writes, creating the file only when create is set. A
// replacing write goes to a temporary (holding the old contents for mode
// 3) that gets the old file's mode and owner; a file the user may not
// write is not replaced. A direct write (a recording) locks its file
// while it is open, and refuses one another run holds locked (errno
// EWOULDBLOCK): its folder is taken from finding the old file to locking
// the new, so that two runs starting at once cannot both pass. 0, or -1
// with errno set.
static int fileio_open_stream(const char *path, int mode, int create, int how, OsdFile *file)
{
    const int direct = (how & WRITE_DIRECT) && mode == 2;
    int folder = direct ? plat_folder_take(path) : -1;
    if (direct)
        stat_cache_flush();   // what another run made while we waited
    int result = fileio_open_stream_in(path, mode, create, how, file);
    int saved = errno;
    plat_folder_give(folder);
    errno = saved;
    return result;
}

// The plain file dir/dirname/file, the extension added when the last name
// has none; *prefix is the folder part dir/dirname.
static std::string fileio_plain_path(const char *dir, const char *dirname, const char *filename,
                                     const char *extension, std::string *prefix)
{
    prefix->clear();
    if (dir)
        *prefix = dir;
    if (dir && dirname)
        *prefix += "/";
    if (dirname)
        *prefix += dirname;
    std::string path;
    if (dir)
        path = dir;
    if (dir && (dirname || filename))
        path += "/";
    if (dirname)
        path += dirname;
    if (dirname && filename)
        path += "/";
    if (filename)
        path += filename;
    const char *last = filename ? filename : dirname;
    if (last && extension && !strchr(last, '.')) {
        path += ".";
        path += extension;
    }
    return path;
}

// A read open that found nothing at path: the first folder's answer is
// kept, unless a later one has the file but could not read it.
static void fileio_note_read_failure(const std::string &path, int error)
{
    if (fio.failed_read_path.empty() || (fio.failed_read_error == ENOENT && error != ENOENT)) {
        fio.failed_read_path = path;
        fio.failed_read_error = error;
    }
}

// The search of generic_fopen; with create 0 the mode "r+b" does not fall
// back to creating the file.
static OsdFile *fileio_search(int pathc, const char *const *pathv, const char *dirname,
                              const char *filename, const char *extension, UINT32 crc,
                              int flags, int create)
{
    if ((flags & FILEFLAG_CRC) && (flags & FILEFLAG_OPENWRITE))
        fprintf(stderr, "Can't use CRC option with WRITE option in generic_fopen!\n");

    OsdFile file;
    memset(&file, 0, sizeof(file));
    int found = 0;
    for (int n = 0; n < pathc && !found; n++) {
        const char *dir = pathv[(flags & FILEFLAG_REVERSE_SEARCH) ? pathc - 1 - n : n];

        // plain file: dir/dirname/file
        std::string prefix;
        std::string path = fileio_plain_path(dir, dirname, filename, extension, &prefix);
        OsdStat st;
        int prefix_there = !prefix.empty() && stat_cached(prefix.c_str(), &st) == 0;
        int prefix_ok = prefix.empty() || (prefix_there && st.is_directory);
        // A write that makes a file makes its missing folders first.
        int creating = (flags & 3) == 2 || ((flags & 3) == 3 && create);
        if (!prefix_ok && creating && (dirname || filename)) {
            if (plat_make_directories(prefix.c_str()) == 0) {
                prefix_ok = 1;
            } else {
                fio.failed_write_path = path;
                fio.failed_write_error = errno;
            }
            stat_cache_flush();
        }
        if (!prefix_ok && !creating && (dirname || filename))
            fileio_note_read_failure(path, prefix_there ? ENOTDIR : ENOENT);
        if (prefix_ok && (dirname || filename)) {
            if (flags & FILEFLAG_CRC) {
                // a verify needs no contents; a ROM only what its rows use
                const StatCacheEntry *entry = stat_cache_lookup(path.c_str());
                int verify = (flags & FILEFLAG_VERIFY_ONLY) != 0;
                UINT64 limit = fio.rom_use ? fio.rom_use : ~(UINT64)0;
                if (entry->result == 0 && !entry->record.is_directory &&
                    fileio_load_part(entry->actual, limit, verify ? NULL : &file.data, &file.length,
                                     &file.full_length, &file.crc) == 0) {
                    file.kind = verify ? OSD_KIND_CRC_ONLY : OSD_KIND_MEMORY;
                    if (verify)
                        file.length = file.full_length;
                    if (file.full_length == file.length)
                        file.full_length = 0;
                    found = 1;
                }
            } else {
                int mode = flags & 3;
                int how = (mode == 2 && !(flags & FILEFLAG_DIRECT)) ||
                                  (mode == 3 && (flags & FILEFLAG_REPLACE))
                              ? WRITE_REPLACE
                              : 0;
                if (flags & FILEFLAG_EXCLUSIVE)
                    how |= WRITE_EXCLUSIVE;
                if (flags & FILEFLAG_DIRECT)
                    how |= WRITE_DIRECT;
                if (flags & FILEFLAG_UNNAMED)
                    how = WRITE_UNNAMED;
                if (fileio_open_stream(path.c_str(), mode, create, how, &file) == 0) {
                    file.kind = OSD_KIND_PLAIN;
                    found = 1;
                } else if ((how & WRITE_EXCLUSIVE) && errno == EEXIST) {
                    fio.name_taken = 1;
                } else if (mode == 2 || mode == 3) {
                    fio.failed_write_path = path;
                    fio.failed_write_error = fio.refused_read_only ? FILEIO_READ_ONLY : errno;
                } else {
                    fileio_note_read_failure(path, errno ? errno : ENOENT);
                }
                if ((flags & FILEFLAG_OPENWRITE))
                    stat_cache_flush();
            }
        }
        if (found || (flags & FILEFLAG_OPENWRITE) || !filename)
            continue;

        // zip member: dir/dirname.zip (the prefix, ".zip" added when its
        // last component has no extension), member file
        if (prefix.empty())
            continue;
        size_t last_slash = prefix.rfind('/');
        std::string zippath = prefix;
        if (prefix.find('.', last_slash == std::string::npos ? 0 : last_slash + 1) == std::string::npos)
            zippath += ".zip";
        const StatCacheEntry *zip_entry = stat_cache_lookup(zippath.c_str());
        if (zip_entry->result != 0 || !zip_entry->record.is_regular) {
            if (zip_entry->result == 0 && !zip_entry->record.is_directory)
                fileio_tell_not_regular(zippath.c_str());
            continue;
        }
        const char *actual = zip_entry->actual;
        std::string member = filename;
        if (extension && !strchr(filename, '.')) {
            member += ".";
            member += extension;
        }
        if (flags & FILEFLAG_VERIFY_ONLY) {
            UINT32 length = 0, member_crc = crc;
            if (zip_crc_and_length(actual, member.c_str(), &length, &member_crc) == 0 &&
                zip_member_crc(actual, member.c_str(), &length, &member_crc) == 0) {
                file.kind = OSD_KIND_CRC_ONLY;
                file.length = length;
                file.crc = member_crc;
                found = 1;
            }
        } else {
            UINT8 *data = NULL;
            UINT32 length = 0, full = 0, claimed = 0;
            UINT32 limit = fio.rom_use && fio.rom_use < 0xffffffffu ? (UINT32)fio.rom_use : 0xffffffffu;
            if (load_zipped_file_part(actual, member.c_str(), limit, &data, &length, &full, &claimed) == 0) {
                file.kind = OSD_KIND_ZIPPED;
                file.data = data;
                file.length = length;
                file.full_length = full != length ? full : 0;
                file.crc = full != length ? claimed : (UINT32)crc32(0L, data, length);
                found = 1;
            }
        }
    }
    if (!found)
        return NULL;
    OsdFile *handle = (OsdFile *)guarded_malloc(sizeof(OsdFile));
    if (!handle) {
        if (file.stream)
            fclose(file.stream);
        if (file.temp)
            remove(file.temp);
        if (file.claimed)
            remove(file.target);
        if (file.backup)
            rename(file.backup, file.target);
        guarded_free(file.target);
        guarded_free(file.temp);
        guarded_free(file.backup);
        guarded_free(file.data);
        fio.failed_write_error = ENOMEM;
        return NULL;
    }
    *handle = file;
    fileio_track_write(handle);
    return handle;
}

OsdFile *generic_fopen(int pathc, const char *const *pathv, const char *dirname,
                       const char *filename, const char *extension, UINT32 crc, int flags)
{
    return fileio_search(pathc, pathv, dirname, filename, extension, crc, flags, 1);
}

// The directory part and the file part a type's file is searched by; a
// state's "game-file" is made in *joined.
static void fileio_names(int filetype, const char *game, const char *filename,
                         std::string *joined, const char **dirname, const char **file)
{
    *dirname = NULL;
    *file = filename;
    switch (filetypes[filetype].names) {
    case NAMES_GAME_DASH_FILE:
        *joined = std::string(game ? game : "") + "-" + (filename ? filename : "");
        *file = joined->c_str();
        break;
    case NAMES_GAME:
        *file = game;
        break;
    case NAMES_FILE:
        break;
    case NAMES_GAME_FILE:
        *dirname = game;
        break;
    }
}

// A recording named by a path (a name with a slash: from the current
// folder, or absolute) is that file, the extension added when its last
// component has none; a bare name is looked for in the input folder.
static OsdFile *fileio_open_input_log(int count, const char *const *paths, const char *name,
                                      const char *extension, int flags)
{
    if (!name || !strchr(name, '/'))
        return generic_fopen(count, paths, NULL, name, extension, 0, flags);
    std::string path = name;
    if (!strchr(strrchr(name, '/'), '.'))
        path += std::string(".") + extension;
    const char *const here[1] = {NULL};
    return generic_fopen(1, here, NULL, path.c_str(), NULL, 0, flags);
}

// osd_fopen with extra flags for a write.
static OsdFile *fileio_fopen(const char *game, const char *filename, int filetype, int openforwrite,
                             int write_flags)
{
    const char *const *paths;
    const char *extension;
    int count = filetype_paths(filetype, &paths, &extension);
    if (filetype < 1 || filetype >= FT_END)
        return NULL;
    const FileTypeInfo &info = filetypes[filetype];
    if (openforwrite && !info.writable) {
        errorlog_printf("osd_fopen: type %02x write not supported\n", filetype);
        return NULL;
    }
    if (!openforwrite && !info.readable) {
        errorlog_printf("osd_fopen: type %02x read not supported\n", filetype);
        return NULL;
    }
    if (filetype == FT_HISCORE && fio.highscores_allowed_fn && !fio.highscores_allowed_fn())
        return NULL;
    if (openforwrite)
        stat_cache_flush();

    int flags;
    switch (filetype) {
    case FT_ROM: flags = FILEFLAG_OPENREAD | FILEFLAG_CRC; break;
    case FT_DISK_IMAGE_RW: flags = 3 | FILEFLAG_REVERSE_SEARCH; break;
    case FT_DISK_DIFF: flags = 3; break;
    case FT_SNAPSHOT: flags = FILEFLAG_OPENWRITE; break;
    case FT_INPUT_LOG: flags = openforwrite ? (int)FILEFLAG_OPENWRITE | FILEFLAG_DIRECT : (int)FILEFLAG_OPENREAD; break;
    case FT_CHEAT: flags = openforwrite ? 3 | FILEFLAG_REPLACE : FILEFLAG_OPENREAD; break;
    default: flags = info.writable && openforwrite ? FILEFLAG_OPENWRITE : FILEFLAG_OPENREAD; break;
    }
    if (openforwrite)
        flags |= write_flags;

    // An image opened read-write is searched for along the whole list
    // first; only when none exists is one created, in the first directory
    // searched.
    if (filetype == FT_DISK_IMAGE_RW) {
        OsdFile *existing = fileio_search(count, paths, game, filename, extension, 0, flags, 0);
        if (existing)
            return existing;
    }

    fio.failed_write_path.clear();
    fio.failed_write_error = 0;
    fio.refused_read_only = 0;
    fio.write_busy = 0;
    fio.failed_read_path.clear();
    fio.failed_read_error = 0;
    std::string joined;
    const char *dirname, *file_part;
    fileio_names(filetype, game, filename, &joined, &dirname, &file_part);
    OsdFile *file = filetype == FT_INPUT_LOG
                        ? fileio_open_input_log(count, paths, file_part, extension, flags)
                        : generic_fopen(count, paths, dirname, file_part, extension, 0, flags);
    if (!file && (flags & FILEFLAG_OPENWRITE) && !fio.failed_write_path.empty() && !fio.write_busy)
        fileio_report(NULL, fio.failed_write_path.c_str(), fio.failed_write_error ? fio.failed_write_error : EIO);
    if (file && file->stream && (flags & FILEFLAG_DIRECT))
        setvbuf(file->stream, NULL, _IONBF, 0);
    return file;
}

OsdFile *osd_fopen(const char *game, const char *filename, int filetype, int openforwrite)
{
    return fileio_fopen(game, filename, filetype, openforwrite, 0);
}

OsdFile *osd_fopen_new(const char *game, const char *filename, int filetype)
{
    fio.name_taken = 0;
    OsdFile *file = fileio_fopen(game, filename, filetype, 1, FILEFLAG_EXCLUSIVE);
    if (!file)
        errno = fio.name_taken ? EEXIST : EIO;
    return file;
}

// Puts what was written to a file on the disk: 0, or the first failure's
// errno (an earlier write's included).
static int fileio_flush_sync(OsdFile *file)
{
    int error = file->write_error;
    errno = 0;
    if (!error && fflush(file->stream) != 0)
        error = errno ? errno : EIO;
    if (!error && ferror(file->stream))
        error = EIO;
    if (!error && plat_stream_sync(file->stream) != 0)
        error = errno ? errno : EIO;
    return error;
}

OsdFile *osd_fopen_unnamed(const char *filename, int filetype)
{
    return fileio_fopen(NULL, filename, filetype, 1, FILEFLAG_UNNAMED);
}

int osd_file_link_name(OsdFile *file, const char *filename, int filetype)
{
    if (!file || !file->unnamed || file->named || !file->stream || !filename ||
        filetype < 1 || filetype >= FT_END) {
        errno = EINVAL;
        return -1;
    }
    // the picture is on the disk before any name shows it
    int error = fileio_flush_sync(file);
    if (error) {
        osd_file_fail(file, error);
        errno = error;
        return -1;
    }
    std::string name = file->target;
    size_t slash = name.rfind('/');
    name.erase(slash == std::string::npos ? 0 : slash + 1);
    name += filename;
    const char *extension = filetypes[filetype].extension;
    if (extension && !strchr(filename, '.'))
        name += std::string(".") + extension;
    // not cut between claiming the name and filling it
    plat_quit_hold();
    int linked = plat_link_new(file->temp, name.c_str());
    error = errno;
    plat_quit_release();
    stat_cache_flush();
    if (linked != 0) {
        if (error != EEXIST) {
            file->write_error = error;
            fileio_report(file, name.c_str(), error);
        }
        errno = error;
        return -1;
    }
    file->named = 1;
    file->linked = guarded_strdup(name.c_str());
    return 0;
}

OsdFile *osd_fopen_replacing(const char *path)
{
    OsdFile file;
    memset(&file, 0, sizeof(file));
    file.quiet = 1;
    stat_cache_flush();
    int result = path && *path ? fileio_open_stream(path, 2, 1, 1, &file) : (errno = ENOENT, -1);
    stat_cache_flush();
    if (result != 0)
        return NULL;
    file.kind = OSD_KIND_PLAIN;
    OsdFile *handle = (OsdFile *)guarded_malloc(sizeof(OsdFile));
    if (!handle) {
        fclose(file.stream);
        remove(file.temp);
        guarded_free(file.target);
        guarded_free(file.temp);
        errno = ENOMEM;
        return NULL;
    }
    *handle = file;
    fileio_track_write(handle);
    return handle;
}

int osd_file_exists(const char *name, int filetype)
{
    const char *const *paths;
    const char *extension;
    int count = filetype_paths(filetype, &paths, &extension);
    std::string full = name;
    if (extension) {
        size_t dot = full.find('.');
        if (dot != std::string::npos)
            full.erase(dot);
        full += ".";
        full += extension;
    }
    for (int n = 0; n < count; n++) {
        if (!paths[n])
            continue;
        std::string path = std::string(paths[n]) + "/" + full;
        if (stat_cached(path.c_str(), NULL) == 0)
            return 1;
        path += ".zip";
        if (stat_cached(path.c_str(), NULL) == 0)
            return 1;
    }
    return 0;
}

OsdFile *osd_fopen_rom(const char *game, const char *filename, UINT64 use)
{
    fio.rom_use = use;
    OsdFile *file = osd_fopen(game, filename, FT_ROM, 0);
    fio.rom_use = 0;
    return file;
}

int osd_file_path(const char *game, const char *filename, int filetype, char *path, int size)
{
    const char *const *paths;
    const char *extension;
    int count = filetype_paths(filetype, &paths, &extension);
    if (filetype < 1 || filetype >= FT_END || count < 1 || size <= 0)
        return -1;
    std::string joined, prefix;
    const char *dirname, *file;
    fileio_names(filetype, game, filename, &joined, &dirname, &file);
    if (!dirname && !file)
        return -1;
    std::string plain = fileio_plain_path(paths[0], dirname, file, extension, &prefix);
    const StatCacheEntry *entry = stat_cache_lookup(plain.c_str());
    if (entry->result == 0 && entry->actual)
        plain = entry->actual;
    if (plain.size() >= (size_t)size)
        return -1;
    memcpy(path, plain.c_str(), plain.size() + 1);
    return 0;
}

int osd_file_move_aside(const char *path, char *moved, int size)
{
    enum { MOVE_ASIDE_NAMES = 1000 };
    stat_cache_flush();
    for (int n = 0; n < MOVE_ASIDE_NAMES; n++) {
        std::string name = std::string(path) + ".bad" + (n ? std::to_string(n) : "");
        if (name.size() >= (size_t)size) {
            errno = ENAMETOOLONG;
            return -1;
        }
        if (plat_rename_no_replace(path, name.c_str()) == 0) {
            memcpy(moved, name.c_str(), name.size() + 1);
            stat_cache_flush();
            return 0;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

void osd_rom_folders(char *text, int size)
{
    const char *const *paths;
    const char *extension;
    int count = filetype_paths(FT_ROM, &paths, &extension);
    std::string folders;
    for (int n = 0; n < count; n++) {
        if (n)
            folders += ", ";
        folders += std::string("\"") + (paths[n] ? paths[n] : "") + "\"";
    }
    if (size > 0)
        snprintf(text, (size_t)size, "%s", folders.c_str());
}

int fileio_archive_damaged(const char *name)
{
    const char *const *paths;
    const char *extension;
    int count = filetype_paths(FT_ROM, &paths, &extension);
    for (int n = 0; n < count; n++) {
        if (!paths[n])
            continue;
        std::string zip = std::string(paths[n]) + "/" + name + ".zip";
        const StatCacheEntry *entry = stat_cache_lookup(zip.c_str());
        if (entry->result == 0 && zip_was_refused(entry->actual ? entry->actual : zip.c_str()))
            return 1;
    }
    return 0;
}

int osd_rom_crc_length(const char *game, const char *filename, UINT32 *length, UINT32 *crc)
{
    const char *const *paths;
    const char *extension;
    int count = filetype_paths(FT_ROM, &paths, &extension);
    OsdFile *f = generic_fopen(count, paths, game, filename, extension, *crc,
                               FILEFLAG_OPENREAD | FILEFLAG_CRC | FILEFLAG_VERIFY_ONLY);
    if (!f)
        return -1;
    *length = (UINT32)f->length;
    *crc = f->crc;
    osd_file_close(f);
    return 0;
}

// ---- handles -------------------------------------------------------------

// Bytes an in-memory read may take from the current offset.
static UINT32 fileio_memory_available(const OsdFile *file, UINT32 length)
{
    if (file->offset >= file->length)
        return 0;
    UINT64 left = file->length - file->offset;
    return left < length ? (UINT32)left : length;
}

UINT32 osd_file_read(OsdFile *file, void *buffer, UINT32 length)
{
    switch (file->kind) {
    case OSD_KIND_PLAIN:
        return (UINT32)fread(buffer, 1, length, file->stream);
    case OSD_KIND_MEMORY:
    case OSD_KIND_ZIPPED: {
        UINT32 n = fileio_memory_available(file, length);
        memcpy(buffer, file->data + file->offset, n);
        file->offset += n;
        return n;
    }
    default:
        return 0;
    }
}

static void fileio_swap_pairs(void *buffer, UINT32 length)
{
    UINT8 *p = (UINT8 *)buffer;
    for (UINT32 i = 0; i + 1 < length; i += 2)
        std::swap(p[i], p[i + 1]);
}

UINT32 osd_file_read_swapped(OsdFile *file, void *buffer, UINT32 length)
{
    UINT32 n = osd_file_read(file, buffer, length);
    fileio_swap_pairs(buffer, n);
    return n;
}

UINT32 osd_file_write(OsdFile *file, const void *buffer, UINT32 length)
{
    if (file->kind != OSD_KIND_PLAIN || file->write_error)
        return 0;
    errno = 0;
    size_t n = fwrite(buffer, 1, length, file->stream);
    if (n != length)
        osd_file_fail(file, errno);
    return (UINT32)n;
}

// The file a handle's messages name: the one the user asked for, never the
// temporary it is written through.
static const char *fileio_shown_name(const OsdFile *file)
{
    if (file->linked)
        return file->linked;
    return file->target ? file->target : "a file";
}

void osd_file_fail(OsdFile *file, int error)
{
    if (!file || file->write_error)
        return;
    file->write_error = error ? error : EIO;
    fileio_report(file, fileio_shown_name(file), file->write_error);
}

int osd_file_failed(const OsdFile *file) { return file && file->write_error != 0; }

UINT32 osd_file_write_swapped(OsdFile *file, void *buffer, UINT32 length)
{
    fileio_swap_pairs(buffer, length);
    UINT32 n = osd_file_write(file, buffer, length);
    fileio_swap_pairs(buffer, length);
    return n;
}

int osd_file_seek(OsdFile *file, INT64 offset, int whence)
{
    switch (file->kind) {
    case OSD_KIND_PLAIN:
        if (whence < 0 || whence > 2)
            return -1;
        return fseek(file->stream, (long)offset, whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END);
    case OSD_KIND_MEMORY:
    case OSD_KIND_ZIPPED: {
        INT64 base;
        if (whence == 0)
            base = 0;
        else if (whence == 1)
            base = (INT64)file->offset;
        else if (whence == 2)
            base = (INT64)file->length;
        else
            return 0;
        INT64 target = base + offset;
        // a position before the start is kept at the start
        file->offset = target < 0 ? 0 : (UINT64)target;
        return 0;
    }
    default:
        return 0;
    }
}

void osd_file_close(OsdFile *file) { (void)osd_file_close_checked(file); }

int osd_file_close_checked(OsdFile *file)
{
    if (!file)
        return 0;
    // A write stays tracked, for the quit watchdog's clean-up, until what
    // it left is renamed or removed: that step and the untracking are not
    // cut by the watchdog, so it never removes a file just put in place
    // (a claimed name) nor misses a temporary. The flush and sync before
    // it may take long and stay open to the watchdog.
    int error = 0;
    if (file->stream && file->unnamed) {
        // what got its name was put on the disk then; the temporary goes
        error = file->write_error;
        fclose(file->stream);
        plat_quit_hold();
        remove(file->temp);
        fileio_untrack_write(file);
        plat_quit_release();
        if (file->named && !error && plat_sync_folder_of(file->target) != 0)
            error = errno ? errno : EIO;
        if (file->named && !error)
            plat_remove_stale_temps(file->target, STALE_TEMP_AGE);
        stat_cache_flush();
        if (error)
            fileio_report(file, fileio_shown_name(file), error);
    } else if (file->stream) {
        if (file->writing)
            error = fileio_flush_sync(file);
        errno = 0;
        if (fclose(file->stream) != 0 && file->writing && !error)
            error = errno ? errno : EIO;
        if (file->temp) {
            plat_quit_hold();
            if (!error && rename(file->temp, file->target) != 0)
                error = errno ? errno : EIO;
            if (error) {
                remove(file->temp);
                if (file->claimed)
                    remove(file->target);
            }
            fileio_untrack_write(file);
            plat_quit_release();
            // the rename itself is kept by syncing the folder; what earlier
            // writes there left unfinished goes
            if (!error && plat_sync_folder_of(file->target) != 0)
                error = errno ? errno : EIO;
            if (!error)
                plat_remove_stale_temps(file->target, STALE_TEMP_AGE);
            stat_cache_flush();
        }
        if (file->backup) {
            // a failed direct write gives the old file back
            plat_quit_hold();
            if (error)
                rename(file->backup, file->target);
            else
                remove(file->backup);
            fileio_untrack_write(file);
            plat_quit_release();
            if (!error && plat_sync_folder_of(file->target) != 0)
                error = errno ? errno : EIO;
            if (!error)
                plat_remove_stale_temps(file->target, STALE_TEMP_AGE);
            stat_cache_flush();
        }
        if (error)
            fileio_report(file, fileio_shown_name(file), error);
    }
    fileio_untrack_write(file);
    guarded_free(file->target);
    guarded_free(file->temp);
    guarded_free(file->backup);
    guarded_free(file->linked);
    guarded_free(file->data);
    guarded_free(file);
    if (error) {
        errno = error;
        return -1;
    }
    return 0;
}

UINT64 osd_file_size(OsdFile *file)
{
    if (file->kind == OSD_KIND_PLAIN) {
        long here = ftell(file->stream);
        fseek(file->stream, 0, SEEK_END);
        long end = ftell(file->stream);
        fseek(file->stream, here, SEEK_SET);
        return end < 0 ? 0 : (UINT64)end;
    }
    if (file->kind == OSD_KIND_CRC_ONLY)
        return 0;
    return file->full_length > file->length ? file->full_length : file->length;
}

UINT32 osd_file_crc(OsdFile *file) { return file->crc; }

int osd_file_getc(OsdFile *file)
{
    if (file->kind == OSD_KIND_PLAIN)
        return fgetc(file->stream);
    if (file->kind == OSD_KIND_CRC_ONLY || file->offset >= file->length)
        return -1;
    return file->data[file->offset++];
}

int osd_file_ungetc(int c, OsdFile *file)
{
    if (file->kind == OSD_KIND_PLAIN)
        return ungetc(c, file->stream);
    if (file->kind == OSD_KIND_CRC_ONLY || file->offset == 0)
        return -1;
    file->offset--;
    return c;
}

int osd_file_eof(OsdFile *file)
{
    if (file->kind == OSD_KIND_PLAIN)
        return feof(file->stream);
    if (file->kind == OSD_KIND_CRC_ONLY)
        return 1;
    return file->offset >= file->length;
}

INT64 osd_file_tell(OsdFile *file)
{
    if (file->kind == OSD_KIND_PLAIN)
        return ftell(file->stream);
    if (file->kind == OSD_KIND_CRC_ONLY)
        return -1;
    return (INT64)file->offset;
}

char *osd_file_read_line(char *buffer, int size, OsdFile *file)
{
    if (size <= 0)
        return NULL;
    int stored = 0;
    int read_any = 0;
    while (stored < size - 1) {
        int c = osd_file_getc(file);
        if (c < 0)
            break;
        read_any = 1;
        if (c == '\r') {
            int next = osd_file_getc(file);
            if (next >= 0 && next != '\n')
                osd_file_ungetc(next, file);
            buffer[stored++] = '\r';
            break;
        }
        if (c == '\n') {
            buffer[stored++] = '\r';
            break;
        }
        buffer[stored++] = (char)c;
    }
    buffer[stored] = 0;
    return read_any ? buffer : NULL;
}

// ---- names ---------------------------------------------------------------

static int fileio_is_separator(char c) { return c == '/' || c == '\\' || c == ':'; }

const char *osd_basename(const char *path)
{
    if (!path)
        return NULL;
    const char *base = path;
    for (const char *p = path; *p; p++)
        if (fileio_is_separator(*p))
            base = p + 1;
    return base;
}

char *osd_dirname(const char *path)
{
    if (!path)
        return NULL;
    size_t length = (size_t)(osd_basename(path) - path);
    char *dir = (char *)guarded_malloc(length + 1);
    if (!dir) {
        fprintf(stderr, "error: malloc failed in osd_dirname\n");
        return NULL;
    }
    memcpy(dir, path, length);
    dir[length] = 0;
    return dir;
}

char *osd_newname(const char *path)
{
    if (!path)
        return NULL;
    size_t length = strlen(path);
    char *copy = (char *)guarded_malloc(length + 1);
    if (!copy) {
        fprintf(stderr, "error: malloc failed in osd_newname\n");
        return NULL;
    }
    memcpy(copy, path, length + 1);
    for (char *p = copy + strlen(copy); p-- > copy;) {
        if (fileio_is_separator(*p))
            break;
        if (*p == '.') {
            *p = 0;
            break;
        }
    }
    return copy;
}

int osd_show_loading(const char *name)
{
    if (name)
        printf("loading %-12s\r", name);
    else
        printf("                    \r");
    fflush(stdout);
    return 0;
}

void fileio_reset()
{
    for (DirOption &opt : fio.dir_options)
        guarded_free(opt.value);
    guarded_free(fio.game_directory);
    path_list_free(&fio.rom_list);
    path_list_free(&fio.sample_list);
    stat_cache_flush();
    const UINT32 temp_serial = fio.temp_serial;
    fio = {};
    fio.temp_serial = temp_serial;
    zip_cache_clear();
}
MODULE_RESET(fileio_reset);
