// High-score saving. hiscore.dat names, per game, the memory ranges of its
// table and the values the game writes into their first and last bytes once
// the table is initialised; the game's ".hi" file holds the ranges' bytes.
#include "ui/hiscore.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "cpuintrf.h"
#include "memory.h"
#include "osd.h"

int hiscore_range_in_ram(int cpu, UINT32 address, UINT32 length)
{
    if (cpu < 0 || cpu >= cpu_gettotalcpu() || length == 0)
        return 0;
    UINT32 bits = cpunum_address_bits(cpu);
    UINT64 top = bits >= 32 ? 0xffffffffull : (1ull << bits) - 1;
    UINT64 last = (UINT64)address + length - 1;
    if (last > top)
        return 0;
    return memory_find_ram_pointer(cpu, address) && memory_find_ram_pointer(cpu, (UINT32)last);
}

static const HiscoreMemory hiscore_machine_memory = {.read_byte = cpunum_read_byte, .write_byte = cpunum_write_byte, .range_ok = hiscore_range_in_ram};
HiscoreMemory hiscore_memory = hiscore_machine_memory;

namespace {

// The range list is owned (freed by list_free).
struct HiscoreState {
    HiscoreRange *range_list;
    int table_loaded;
    char game_name[64];
    // The game's file has another size than its ranges: read into them it
    // would misplace bytes, so it is neither loaded nor written over this
    // run (told once).
    int file_kept;
};
HiscoreState hs;

void list_free()
{
    while (hs.range_list) {
        HiscoreRange *next = hs.range_list->next;
        guarded_free(hs.range_list);
        hs.range_list = next;
    }
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = (char)tolower((unsigned char)c);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

bool is_data_line(const char *line)
{
    const char *colon = strchr(line, ':');
    return colon && hex_value(colon[1]) >= 0;
}

// Parses up to five hex fields; a field ends at the first non-hex character
// and the end of the line leaves the rest 0. False when a field has more
// than eight digits.
bool parse_fields(const char *p, UINT32 out[5])
{
    for (int f = 0; f < 5; f++) {
        UINT32 v = 0;
        int d, digits = 0;
        while ((d = hex_value(*p)) >= 0) {
            if (++digits > 8)
                return false;
            v = (v << 4) | (UINT32)d;
            p++;
        }
        out[f] = v;
        if (*p == 0 || *p == '\r' || *p == '\n') {
            for (f++; f < 5; f++)
                out[f] = 0;
            return true;
        }
        p++;
    }
    return true;
}

// Why a row cannot describe a table, or NULL when it can.
const char *row_fault(bool parsed, const UINT32 v[5])
{
    if (!parsed)
        return "a field is longer than eight digits";
    if (v[2] == 0)
        return "its length is 0";
    if ((UINT64)v[1] + v[2] - 1 > 0xffffffffull)
        return "it runs past the end of the address space";
    if (hiscore_memory.range_ok && !hiscore_memory.range_ok((int)v[0], v[1], v[2]))
        return "it is not memory of that CPU";
    return nullptr;
}

}  // namespace

void hiscore_parse_dat(const char *game)
{
    list_free();
    if (strcmp(hs.game_name, game ? game : ""))
        hs.file_kept = 0;
    snprintf(hs.game_name, sizeof(hs.game_name), "%s", game ? game : "");
    if (!hs.game_name[0])
        return;
    errno = 0;
    OsdFile *f = osd_fopen(nullptr, "hiscore.dat", FT_HISCORE_DB, 0);
    if (!f) {
        // No file is no news; one that could not be read for want of
        // memory or descriptors would lose the scores of this run unsaid.
        if (errno == ENOMEM || errno == EMFILE || errno == ENFILE) {
            const char *why = strerror(errno);
            fprintf(stderr, "hiscore.dat: %s: not read: %s; high scores are not kept\n",
                    hs.game_name, why);
            errorlog_printf("hiscore.dat: %s: not read: %s; high scores are not kept\n",
                            hs.game_name, why);
        }
        return;
    }
    enum { SEARCHING, IN_BLOCK, IN_DATA } state = SEARCHING;
    size_t name_len = strlen(hs.game_name);
    HiscoreRange **tail = &hs.range_list;
    // Lines longer than the buffer come in pieces; a piece that does not
    // start a line is skipped.
    char line[256];
    bool line_start = true;
    while (osd_file_read_line(line, sizeof(line), f)) {
        size_t len = strlen(line);
        bool whole = len > 0 && (line[len - 1] == '\r' || line[len - 1] == '\n');
        bool starts = line_start;
        line_start = whole;
        if (!starts)
            continue;
        if (state == SEARCHING) {
            if (strncmp(line, hs.game_name, name_len) == 0 && line[name_len] == ':')
                state = IN_BLOCK;
            continue;
        }
        bool data = is_data_line(line);
        if (!data) {
            if (state == IN_DATA)
                break;
            continue;
        }
        UINT32 v[5];
        bool parsed = parse_fields(line, v);
        if (const char *fault = row_fault(parsed, v)) {
            // One range wrong would misplace every byte of the saved table:
            // keep no table for this game, and leave its file alone.
            line[strcspn(line, "\r\n")] = 0;
            printf("hiscore.dat: %s: row \"%s\" ignored: %s; high scores are not kept\n", hs.game_name,
                   line, fault);
            errorlog_printf("hiscore.dat: %s: row \"%s\" ignored: %s\n", hs.game_name, line, fault);
            list_free();
            break;
        }
        HiscoreRange *r = (HiscoreRange *)guarded_calloc(1, sizeof(HiscoreRange));
        if (!r) {
            fprintf(stderr, "hiscore.dat: %s: out of memory; high scores are not kept\n",
                    hs.game_name);
            errorlog_printf("hiscore.dat: %s: out of memory; high scores are not kept\n",
                            hs.game_name);
            list_free();
            break;
        }
        r->cpu = (int)v[0];
        r->address = v[1];
        r->length = v[2];
        r->start_value = (int)v[3];
        r->end_value = (int)v[4];
        *tail = r;
        tail = &r->next;
        state = IN_DATA;
    }
    osd_file_close(f);
}

void hiscore_arm()
{
    hs.table_loaded = 0;
    for (HiscoreRange *r = hs.range_list; r; r = r->next) {
        hiscore_memory.write_byte(r->cpu, r->address, ~(UINT32)r->start_value & 0xff);
        hiscore_memory.write_byte(r->cpu, r->address + r->length - 1,
                                  ~(UINT32)r->end_value & 0xff);
    }
}

void hiscore_poll()
{
    if (!hs.range_list || hs.table_loaded)
        return;
    for (HiscoreRange *r = hs.range_list; r; r = r->next) {
        if (hiscore_memory.read_byte(r->cpu, r->address) != (UINT8)r->start_value)
            return;
        if (hiscore_memory.read_byte(r->cpu, r->address + r->length - 1) !=
            (UINT8)r->end_value)
            return;
    }
    hiscore_load();
}

// True when the open file's size is the sum of the ranges; told once a run
// when it is not.
static bool hiscore_file_fits(OsdFile *f)
{
    UINT64 expected = 0;
    for (const HiscoreRange *r = hs.range_list; r; r = r->next)
        expected += r->length;
    UINT64 size = osd_file_size(f);
    if (size == expected)
        return true;
    char path[1024];
    if (osd_file_path(hs.game_name, nullptr, FT_HISCORE, path, sizeof path) != 0)
        snprintf(path, sizeof path, "%s.hi", hs.game_name);
    char told[1200];
    snprintf(told, sizeof told,
             "%s is %llu bytes where the high-score table is %llu: not loaded, and not written "
             "over this run\n",
             path, (unsigned long long)size, (unsigned long long)expected);
    printf("%s", told);
    errorlog_printf("%s", told);
    return false;
}

void hiscore_load()
{
    hs.table_loaded = 1;
    if (hs.file_kept)
        return;
    OsdFile *f = osd_fopen(hs.game_name, nullptr, FT_HISCORE, 0);
    if (!f)
        return;
    if (!hiscore_file_fits(f)) {
        hs.file_kept = 1;
        osd_file_close(f);
        return;
    }
    for (HiscoreRange *r = hs.range_list; r; r = r->next) {
        UINT8 *data = (UINT8 *)guarded_malloc(r->length);
        if (!data)
            continue;
        UINT32 got = osd_file_read(f, data, r->length);
        for (UINT32 i = 0; i < got; i++)
            hiscore_memory.write_byte(r->cpu, r->address + i, data[i]);
        guarded_free(data);
    }
    osd_file_close(f);
}

void hiscore_write_close()
{
    if (hs.table_loaded && !hs.file_kept) {
        OsdFile *f = osd_fopen(hs.game_name, nullptr, FT_HISCORE, 1);
        if (f) {
            for (HiscoreRange *r = hs.range_list; r; r = r->next) {
                UINT8 *data = (UINT8 *)guarded_malloc(r->length);
                if (!data) {
                    // a table with a range missing would be wrong: keep the old file
                    osd_file_fail(f, ENOMEM);
                    break;
                }
                for (UINT32 i = 0; i < r->length; i++)
                    data[i] = hiscore_memory.read_byte(r->cpu, r->address + i);
                osd_file_write(f, data, r->length);
                guarded_free(data);
            }
            osd_file_close(f);
        }
    }
    list_free();
    hs.table_loaded = 0;
}

const HiscoreRange *hiscore_ranges() { return hs.range_list; }
int hiscore_loaded() { return hs.table_loaded; }

void hiscore_reset()
{
    list_free();
    hs = {};
    hiscore_memory = hiscore_machine_memory;
}
MODULE_RESET(hiscore_reset);
