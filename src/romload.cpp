// ROM loading: walks a game's ROM list, allocates and fills its memory
// regions, loads every file with its layout, checks lengths and CRCs and
// prints one report of what went wrong.
#include "romload.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpuintrf.h"
#include "driver.h"
#include "osd.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "platform/plat.h"
#include "zyla.h"

// The row kinds other than ROM_LOAD are marked by pointing into this array.
const char rom_row_codes[8] = {};

namespace {

constexpr size_t REPORT_SIZE = 4096;
constexpr size_t TEMP_SIZE = 65536;
// Room kept at the end of the report for its closing line.
constexpr size_t REPORT_RESERVE = 80;
// Regions up to this size start zeroed; larger ones are left as allocated.
constexpr UINT32 ZERO_LIMIT = 0x400000;
// Input codes of the warnings prompt.
constexpr UINT32 CODE_NONE = 0x8000;
constexpr UINT32 KEYCODE_C = 2;
constexpr UINT32 KEYCODE_LCONTROL = 95;
// Parent chains longer than this are taken as a loop in the game records.
constexpr int MAX_PARENT_DEPTH = 16;

struct RomLoadState {
    int warnings;
    int errors;
    int no_descriptors;   // ROMs not read for want of file descriptors
    int roms_loaded;
    int roms_total;
    OsdFile *file;
    UINT8 *region_base;
    UINT32 region_size;
    UINT32 layout;      // last length word without REPEAT_LAYOUT
    char report[REPORT_SIZE];
    size_t report_length;
    UINT8 temp_buffer[TEMP_SIZE];
    const RomModule *region_headers[REGION_MAX];   // of the regions loaded, by type
    const RomloadKeys *keys;   // the warnings prompt's keys: a load keeps them
};

RomLoadState state;

}  // namespace

// ---------------------------------------------------------------------------
// Regions
// ---------------------------------------------------------------------------

// Slot of region n (slot number below 32, else the first slot of that type).
static MemoryRegion *region_find(int n)
{
    if (n < 0)
        return nullptr;
    if (n < MAX_MEMORY_REGIONS)
        return &Machine->regions[n];
    for (MemoryRegion &r : Machine->regions)
        if (r.base && r.type == (UINT32)n)
            return &r;
    return nullptr;
}

UINT8 *region_data(int n)
{
    MemoryRegion *r = region_find(n);
    return r ? r->base : nullptr;
}

UINT32 region_length(int n)
{
    MemoryRegion *r = region_find(n);
    return r && r->base ? r->length : 0;
}

// Takes slot n (n < 32: only the length is stored) or the first free slot
// for type n, and allocates its base; NULL on failure.
static MemoryRegion *region_alloc(int n, UINT32 length, UINT32 flags)
{
    MemoryRegion *r = nullptr;
    if (n < 0)
        return nullptr;
    if (n < MAX_MEMORY_REGIONS) {
        r = &Machine->regions[n];
        // A slot named twice gets a fresh block; the old one is not lost.
        guarded_free(r->base);
        r->base = nullptr;
        r->length = length;
    } else {
        for (MemoryRegion &slot : Machine->regions)
            if (!slot.base) {
                r = &slot;
                break;
            }
        if (!r)
            return nullptr;
        r->length = length;
        r->type = (UINT32)n;
        r->flags = flags;
    }
    r->base = (UINT8 *)guarded_malloc(length);
    return r->base ? r : nullptr;
}

int region_new(int n, UINT32 length, UINT32 flags)
{
    return region_alloc(n, length, flags) ? 0 : 1;
}

void region_free(int n)
{
    MemoryRegion *r = region_find(n);
    if (!r)
        return;
    guarded_free(r->base);
    *r = MemoryRegion{};
}

static void regions_free_all()
{
    for (int i = 0; i < MAX_MEMORY_REGIONS; i++)
        region_free(i);
}

// ---------------------------------------------------------------------------
// List walking
// ---------------------------------------------------------------------------

const RomModule *romlist_of_game(const GameRecord *game)
{
    return game ? game->rom_list : nullptr;
}

const RomModule *romlist_region_after(const RomModule *header)
{
    const RomModule *row = header + 1;
    while (rom_row_code(row) != ROM_END && rom_row_code(row) != ROM_REGION)
        row++;
    return rom_row_code(row) == ROM_END ? nullptr : row;
}

// The next ROM_LOAD row from `row` on, NULL at the end of the region.
static const RomModule *file_from(const RomModule *row)
{
    for (;; row++) {
        int code = rom_row_code(row);
        if (code == ROM_LOAD)
            return row;
        if (code == ROM_END || code == ROM_REGION)
            return nullptr;
    }
}

const RomModule *romlist_region_first_file(const RomModule *header)
{
    return file_from(header + 1);
}

const RomModule *romlist_file_after(const RomModule *row)
{
    return file_from(row + 1);
}

const RomModule *romlist_file_first_piece(const RomModule *row)
{
    return rom_row_code(row) == ROM_LOAD ? row : nullptr;
}

const RomModule *romlist_piece_after(const RomModule *piece)
{
    return rom_row_code(piece + 1) == ROM_CONTINUE ? piece + 1 : nullptr;
}

void romlist_print_required(const RomModule *list, const char *gamename)
{
    printf("This is the list of the ROMs required for driver \"%s\".\n"
           "Name              Size       Checksum\n", gamename);
    if (!list)
        return;
    for (const RomModule *region = list; region; region = romlist_region_after(region))
        for (const RomModule *row = romlist_region_first_file(region); row;
             row = romlist_file_after(row)) {
            UINT64 length = 0;
            for (const RomModule *p = romlist_file_first_piece(row); p; p = romlist_piece_after(p))
                length += romrow_length(p);
            const char *name = row->name ? row->name : "";
            if (row->crc)
                printf("%-12s  %7d bytes  %08x\n", name, (int)length, (unsigned)row->crc);
            else
                printf("%-12s  %7d bytes  NO GOOD DUMP KNOWN\n", name, (int)length);
        }
}

void print_legal_notice()
{
    printf("ZYLA is an emulator: it reproduces, more or less faithfully, the behaviour\n"
           "of several arcade machines. But hardware is useless without software, so\n"
           "images of the ROMs which run on that hardware are required. Such ROMs, like\n"
           "any other commercial software, are copyrighted material and it is therefore\n"
           "illegal to use them if you don't own the original arcade machine. Needless\n"
           "to say, ROMs are not distributed together with ZYLA. Distribution of ZYLA\n"
           "together with ROM images is a violation of copyright law and should be\n"
           "promptly reported to the authors so that appropriate legal action can be\n"
           "taken.\n\n");
}

void romload_set_keys(const RomloadKeys *k)
{
    state.keys = k;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

// Appends one line to the report. Lines that would not fit before the room
// kept for the closing line are dropped, so the buffer never overflows.
static void report_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
static void report_line(const char *format, ...)
{
    char line[256];
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    size_t len = strlen(line);
    if (state.report_length + len >= REPORT_SIZE - REPORT_RESERVE)
        return;
    memcpy(state.report + state.report_length, line, len + 1);
    state.report_length += len;
}

static void report_closing_line(const char *line)
{
    size_t len = strlen(line);
    if (state.report_length + len < REPORT_SIZE) {
        memcpy(state.report + state.report_length, line, len + 1);
        state.report_length += len;
    }
}

// A set that is not there at all, the game's nor a parent's (no folder or
// archive of its name along the ROM list), is said so first: each of its
// ROMs is then "NOT FOUND".
static void report_set_absent()
{
    const GameRecord *game = Machine->gamedrv;
    if (!game || !game->name || !game->name[0])
        return;
    int depth = 0;
    for (const GameRecord *g = game; g && depth < MAX_PARENT_DEPTH; g = g->parent, depth++)
        if (g->name && g->name[0] && osd_file_exists(g->name, FT_ROM))
            return;
    char line[256];
    int n = snprintf(line, sizeof line, "no %s/ folder or %s.zip was found along the rom path",
                     game->name, game->name);
    depth = 1;
    for (const GameRecord *g = game->parent; g && depth < MAX_PARENT_DEPTH && n >= 0 &&
                                             (size_t)n < sizeof line;
         g = g->parent, depth++) {
        if (g->name && g->name[0])
            n += snprintf(line + n, sizeof line - (size_t)n, " (nor %s/ or %s.zip, %s)", g->name,
                          g->name, depth == 1 ? "its parent's" : "a parent's further up");
    }
    if (n >= 0 && (size_t)n + 2 < sizeof line) {
        line[n] = '\n';
        line[n + 1] = 0;
        report_line("%s", line);
    }
}

static void fill_random(UINT8 *buffer, UINT64 length)
{
    for (UINT64 i = 0; i < length; i++)
        buffer[i] = (UINT8)rand();
}

// Reads from the open file, or makes up random bytes when it is missing.
static UINT32 read_or_random(UINT8 *buffer, UINT32 length)
{
    if (state.file)
        return osd_file_read(state.file, buffer, length);
    fill_random(buffer, length);
    return length;
}

// The bytes the rows of one file use: its load row and the continue and
// reload rows after it. No more of the file than that is read.
static UINT64 rom_file_use(const RomModule *row)
{
    UINT64 total = romload_length_bytes(row->length);
    for (row++; rom_row_code(row) == ROM_CONTINUE || rom_row_code(row) == ROM_RELOAD; row++)
        total += romload_length_bytes(row->length);
    return total;
}

// Opens a ROM for the running game or one of its parents, by name and then
// by CRC.
// Opens the file of a ROM row; NULL when none is found, with *shortage
// the errno of an open refused for want of descriptors (EMFILE, ENFILE),
// else 0.
static OsdFile *open_rom_file(const RomModule *row, int *shortage)
{
    *shortage = 0;
    UINT64 use = rom_file_use(row);
    char crcname[16];
    snprintf(crcname, sizeof crcname, "%08x", (unsigned)row->crc);
    const char *names[2] = { row->name, crcname };
    for (const char *name : names) {
        int depth = 0;
        for (const GameRecord *g = Machine->gamedrv; g && depth < MAX_PARENT_DEPTH;
             g = g->parent, depth++) {
            if (!g->name || !g->name[0])
                continue;
            errno = 0;
            if (OsdFile *f = osd_fopen_rom(g->name, name, use))
                return f;
            if (errno == EMFILE || errno == ENFILE)
                *shortage = errno;
        }
    }
    return nullptr;
}

// Loads one load, reload or continue row whose length word is `word`
// (layout already resolved) from the current position of the file.
// 0 = success, 1 = definition error.
static int load_row(const RomModule *row, UINT32 word, const char *name)
{
    UINT64 length = romload_length_bytes(word);
    UINT32 groupsize = ((word & ROMLOAD_GROUP_MASK) >> 12) + 1;
    UINT32 skip = (word & ROMLOAD_SKIP_MASK) >> 16;
    bool reverse = (word & ROMLOAD_REVERSE) != 0;
    UINT32 width = (word & ROMLOAD_BITWIDTH_MASK) >> 21;
    UINT32 shift = (word & ROMLOAD_SHIFT_MASK) >> 24;
    if (width == 0)
        width = 8;
    UINT8 mask = (UINT8)(((1u << width) - 1) << shift);

    if (length % groupsize) {
        printf("Error in RomModule definition: %s length not an even multiple of group size\n", name);
        return 1;
    }
    INT64 groups = (INT64)(length / groupsize);
    INT64 end = (INT64)row->offset + (INT64)groupsize * groups + (INT64)skip * (groups - 1);
    if (end > (INT64)state.region_size || row->offset > state.region_size) {
        printf("Error in RomModule definition: %s out of memory region space\n", name);
        return 1;
    }
    if (length == 0) {
        printf("Error in RomModule definition: %s has an invalid length\n", name);
        return 1;
    }

    if (mask == 0xff && skip == 0 && (groupsize == 1 || !reverse)) {
        read_or_random(state.region_base + row->offset, (UINT32)length);
        return 0;
    }

    UINT32 chunk = (UINT32)(TEMP_SIZE / groupsize * groupsize);
    UINT32 stride = groupsize + skip;
    UINT64 group = row->offset;   // region offset of the current group
    UINT32 ingroup = 0;           // bytes of the current group already placed
    while (length > 0) {
        UINT32 want = length < chunk ? (UINT32)length : chunk;
        UINT32 got = read_or_random(state.temp_buffer, want);
        for (UINT32 i = 0; i < got; i++) {
            UINT8 *d = state.region_base + group + (reverse ? groupsize - 1 - ingroup : ingroup);
            UINT8 b = state.temp_buffer[i];
            *d = mask == 0xff ? b : (UINT8)((*d & ~mask) | ((b << shift) & mask));
            if (++ingroup == groupsize) {
                ingroup = 0;
                group += stride;
            }
        }
        if (got < want)
            break;
        length -= want;
    }
    return 0;
}

// Loads a row and the ROM_CONTINUE rows after it; returns the row after the
// last one loaded, or NULL on a definition error. Adds the lengths to
// *expected.
static const RomModule *load_with_continues(const RomModule *row, const char *name,
                                            UINT64 *expected)
{
    do {
        UINT32 word = row->length;
        if (word & ROMLOAD_REPEAT_LAYOUT)
            word = (word & ~ROMLOAD_LAYOUT_MASK) | (state.layout & ROMLOAD_LAYOUT_MASK);
        else
            state.layout = word;
        if (load_row(row, word, name))
            return nullptr;
        *expected += romload_length_bytes(word);
        row++;
    } while (rom_row_code(row) == ROM_CONTINUE);
    return row;
}

static void verify_file(const RomModule *row, UINT64 expected)
{
    if (!state.file)
        return;
    UINT64 size = osd_file_size(state.file);
    if (size != expected) {
        report_line("%-12s WRONG LENGTH (expected: %08x found: %08x)\n", row->name,
                    (unsigned)expected, (unsigned)size);
        state.warnings++;
    }
    UINT32 crc = osd_file_crc(state.file);
    if (crc != row->crc) {
        if (row->crc == 0)
            report_line("%-12s NO GOOD DUMP KNOWN\n", row->name);
        else if (row->crc == ~crc)
            report_line("%-12s ROM NEEDS REDUMP\n", row->name);
        else
            report_line("%-12s WRONG CRC (expected: %08x found: %08x)\n", row->name,
                        (unsigned)row->crc, (unsigned)crc);
        state.warnings++;
    }
}

// Loads one ROM_LOAD row with its continues and the reloads that follow.
// Returns the next row to process, NULL on a definition error.
static const RomModule *load_file(const RomModule *row)
{
    if (!row->name) {
        printf("Error in RomModule definition: ROM_LOAD without a file name\n");
        return nullptr;
    }
    state.roms_loaded++;
    osd_show_loading(row->name);
    int shortage = 0;
    state.file = open_rom_file(row, &shortage);
    if (!state.file) {
        if (shortage) {
            // there may well be a file: it could not be opened
            report_line("%-12s NOT READ: %s\n", row->name,
                        shortage == ENFILE ? "too many open files in the system"
                                           : "too many open files");
            state.no_descriptors++;
            state.errors++;
        } else if (romrow_optional(row)) {
            report_line("OPTIONAL %-12s NOT FOUND\n", row->name);
            state.warnings++;
        } else if (row->crc) {
            report_line("%-12s NOT FOUND\n", row->name);
            state.errors++;
        } else {
            report_line("%-12s NOT FOUND (NO GOOD DUMP KNOWN)\n", row->name);
            state.warnings++;
        }
    }

    UINT64 expected = 0;
    const RomModule *next = load_with_continues(row, row->name, &expected);
    if (next)
        verify_file(row, expected);
    while (next && rom_row_code(next) == ROM_RELOAD) {
        if (state.file)
            osd_file_seek(state.file, 0, 0);
        expected = 0;
        next = load_with_continues(next, row->name, &expected);
    }
    if (state.file) {
        osd_file_close(state.file);
        state.file = nullptr;
    }
    return next;
}

// Processes the rows of one region; returns the next region header or the
// end row, NULL on a definition error.
static const RomModule *process_region_rows(const RomModule *row)
{
    for (;;) {
        switch (rom_row_code(row)) {
        case ROM_REGION:
        case ROM_END:
            return row;
        case ROM_CONTINUE:
            printf("Error in RomModule definition: ROM_CONTINUE not preceded by ROM_LOAD\n");
            return nullptr;
        case ROM_RELOAD:
            printf("Error in RomModule definition: ROM_RELOAD not preceded by ROM_LOAD\n");
            return nullptr;
        case ROM_FILL: {
            UINT64 length = romrow_length(row);
            if ((UINT64)row->offset + length > state.region_size) {
                printf("Error in RomModule definition: FILL out of memory region space\n");
                return nullptr;
            }
            if (length == 0) {
                printf("Error in RomModule definition: FILL has an invalid length\n");
                return nullptr;
            }
            memset(state.region_base + row->offset, (int)(row->crc & 0xff), (size_t)length);
            row++;
            break;
        }
        case ROM_COPY: {
            UINT64 length = romload_length_bytes(row->length & 0x00ffffff);
            int source = (int)(row->length >> 24);
            if ((UINT64)row->offset + length > state.region_size) {
                printf("Error in RomModule definition: COPY out of target memory region space\n");
                return nullptr;
            }
            if (length == 0) {
                printf("Error in RomModule definition: COPY has an invalid length\n");
                return nullptr;
            }
            const UINT8 *src = region_data(source);
            if (!src) {
                printf("Error in RomModule definition: COPY from an invalid region\n");
                return nullptr;
            }
            if ((UINT64)region_length(source) < (UINT64)row->crc + length) {
                printf("Error in RomModule definition: COPY out of source memory region space\n");
                return nullptr;
            }
            memmove(state.region_base + row->offset, src + row->crc, (size_t)length);
            row++;
            break;
        }
        default:
            row = load_file(row);
            if (!row)
                return nullptr;
            break;
        }
    }
}

// Allocates the region of a header row; NULL when that fails.
static MemoryRegion *allocate_region(const RomModule *header)
{
    UINT32 type = romrow_region_type(header);
    if (type > (UINT32)INT32_MAX)
        return nullptr;
    return region_alloc((int)type, romrow_region_length(header), romrow_region_flags(header));
}

// Inverts and byte-swaps a region after loading.
static void postprocess_region(UINT32 type, UINT32 flags)
{
    UINT8 *base = region_data((int)type);
    UINT32 length = region_length((int)type);
    if (!base)
        return;
    UINT32 width = 1u << (flags & REGIONFLAG_WIDTH_MASK);
    bool big_endian = (flags & REGIONFLAG_BIG_ENDIAN_DATA) != 0;

    if (type >= REGION_CPU1 && type <= REGION_CPU8 && Machine->drv) {
        UINT32 cpu = type - REGION_CPU1;
        bool exists = true;
        for (UINT32 k = 0; k <= cpu; k++)
            if ((Machine->drv->cpus[k].type & 0xff) == CPU_TYPE_NONE)
                exists = false;
        if (exists) {
            UINT32 cputype = Machine->drv->cpus[cpu].type & 0xff;
            width = (UINT32)cputype_databus_width(cputype) / 8;
            big_endian = cputype_endianess(cputype) == 1;
        }
    }

    if (flags & REGIONFLAG_INVERTED)
        for (UINT32 i = 0; i < length; i++)
            base[i] ^= 0xff;

    if (width > 1 && big_endian)
        for (UINT32 i = 0; i + width <= length; i += width)
            for (UINT32 a = i, b = i + width - 1; a < b; a++, b--) {
                UINT8 t = base[a];
                base[a] = base[b];
                base[b] = t;
            }
}

// The warnings prompt: waits for a key; 1 when the user aborts with
// left Control + C.
static int wait_for_key()
{
    const RomloadKeys *keys = state.keys;
    if (!keys || !keys->first_new_press || !keys->down)
        return 0;
    static const char prompt[] = "Press any key to continue\n";
    printf("%s", prompt);
    fflush(stdout);  // the report must be seen before the wait
    osd_show_prompt(state.report, prompt);
    UINT32 code;
    while ((code = keys->first_new_press()) == CODE_NONE || code == KEYCODE_LCONTROL)
        plat_sleep_ms(10);
    osd_show_prompt(nullptr, nullptr);
    return keys->down(KEYCODE_LCONTROL) && keys->down(KEYCODE_C);
}

static int report_and_finish()
{
    osd_show_loading(nullptr);
    if (state.warnings == 0 && state.errors == 0)
        return 0;
    if (state.errors && state.errors == state.no_descriptors) {
        report_closing_line("ERROR: too many open files to read the ROMs, the game cannot be run.\n");
        error_printed = 1;
    } else if (state.errors) {
        report_closing_line("ERROR: required files are missing, the game cannot be run.\n");
        char folders[512], line[600];
        osd_rom_folders(folders, sizeof folders);
        snprintf(line, sizeof line, "ROM folders searched: %s\n", folders);
        report_closing_line(line);
        error_printed = 1;
    } else {
        report_closing_line("WARNING: the game might not run correctly.\n");
    }
    printf("%s", state.report);
    if (state.errors == 0 && !core_options.warnings_no_wait)
        return wait_for_key();
    return state.errors ? 1 : 0;
}

int readroms()
{
    const RomloadKeys *keys = state.keys;
    memset(&state, 0, sizeof state);
    state.keys = keys;

    const RomModule *row = Machine->gamedrv ? Machine->gamedrv->rom_list : nullptr;
    if (!row)
        return 0;
    for (const RomModule *r = row; rom_row_code(r) != ROM_END; r++)
        if (rom_row_code(r) == ROM_LOAD)
            state.roms_total++;
    if (state.roms_total)
        report_set_absent();

    int failed = 0;
    while (rom_row_code(row) != ROM_END) {
        if (rom_row_code(row) != ROM_REGION) {
            printf("Error: missing ROM_REGION header\n");
            failed = 1;
            break;
        }
        const RomModule *header = row;
        UINT32 type = romrow_region_type(header);
        UINT32 flags = romrow_region_flags(header);
        if (Machine->sample_rate == 0 && (flags & REGIONFLAG_NEEDS_SOUND)) {
            const RomModule *next = romlist_region_after(header);
            if (!next)
                break;
            row = next;
            continue;
        }
        MemoryRegion *region = allocate_region(header);
        if (!region) {
            printf("Error: unable to allocate memory for region %d\n", (int)type);
            failed = 1;
            break;
        }
        state.region_base = region->base;
        state.region_size = region->length;
        if (flags & REGIONFLAG_PREFILL)
            memset(region->base, (int)((flags >> 8) & 0xff), region->length);
        else if (region->length <= ZERO_LIMIT)
            memset(region->base, 0, region->length);

        row = process_region_rows(header + 1);
        if (!row) {
            failed = 1;
            break;
        }
        if (type < REGION_MAX)
            state.region_headers[type] = header;
    }

    if (!failed) {
        for (UINT32 t = 0; t < REGION_MAX; t++)
            if (state.region_headers[t])
                postprocess_region(t, romrow_region_flags(state.region_headers[t]));
        failed = report_and_finish();
    } else {
        osd_show_loading(nullptr);
    }
    if (state.file) {
        osd_file_close(state.file);
        state.file = nullptr;
    }
    if (failed)
        regions_free_all();
    return failed;
}

void romload_reset()
{
    if (state.file)
        osd_file_close(state.file);
    memset(&state, 0, sizeof state);
}
MODULE_RESET(romload_reset);
