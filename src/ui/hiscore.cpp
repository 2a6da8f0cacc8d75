// High-score saving. hiscore.dat names, per game, the memory ranges of its
// table and the values the game writes into their first and last bytes once
// the table is initialised; the game's ".hi" file holds the ranges' bytes.
#include "ui/hiscore.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cpuintrf.h"
#include "osd.h"

static int machine_cpu_total() { return cpu_gettotalcpu(); }

HiscoreMemory hiscore_memory = {.read_byte = cpunum_read_byte, .write_byte = cpunum_write_byte,
                                .cpu_total = machine_cpu_total, .address_bits = cpunum_address_bits};

namespace {

HiscoreRange *range_list;
int table_loaded;
char game_name[64];

void list_free()
{
    while (range_list) {
        HiscoreRange *next = range_list->next;
        free(range_list);
        range_list = next;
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
// and the end of the line leaves the rest 0.
void parse_fields(const char *p, int out[5])
{
    for (int f = 0; f < 5; f++) {
        unsigned v = 0;
        int d;
        while ((d = hex_value(*p)) >= 0) {
            v = (v << 4) | (unsigned)d;
            p++;
        }
        out[f] = (int)v;
        if (*p == 0 || *p == '\r' || *p == '\n') {
            for (f++; f < 5; f++)
                out[f] = 0;
            return;
        }
        p++;
    }
}

// A row's range lies within its CPU's address space and is not empty.
bool row_fits(const HiscoreRange *r)
{
    int cpus = hiscore_memory.cpu_total ? hiscore_memory.cpu_total() : 16;
    if (r->cpu < 0 || r->cpu >= cpus || r->length <= 0)
        return false;
    UINT32 bits = hiscore_memory.address_bits ? hiscore_memory.address_bits(r->cpu) : 32;
    UINT64 space = bits >= 32 ? (UINT64)1 << 32 : (UINT64)1 << bits;
    return (UINT64)(UINT32)r->address + (UINT64)r->length <= space;
}

}  // namespace

void hiscore_parse_dat(const char *game)
{
    list_free();
    snprintf(game_name, sizeof(game_name), "%s", game ? game : "");
    if (!game_name[0])
        return;
    OsdFile *f = osd_fopen(nullptr, "hiscore.dat", FT_HISCORE_DB, 0);
    if (!f)
        return;
    enum { SEARCHING, IN_BLOCK, IN_DATA } state = SEARCHING;
    size_t name_len = strlen(game_name);
    HiscoreRange **tail = &range_list;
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
            if (strncmp(line, game_name, name_len) == 0 && line[name_len] == ':')
                state = IN_BLOCK;
            continue;
        }
        bool data = is_data_line(line);
        if (!data) {
            if (state == IN_DATA)
                break;
            continue;
        }
        HiscoreRange *r = (HiscoreRange *)calloc(1, sizeof(HiscoreRange));
        if (!r) {
            list_free();
            break;
        }
        int v[5];
        parse_fields(line, v);
        r->cpu = v[0];
        r->address = v[1];
        r->length = v[2];
        r->start_value = v[3];
        r->end_value = v[4];
        *tail = r;
        tail = &r->next;
        state = IN_DATA;
        if (!row_fits(r)) {
            printf("hiscore.dat: the range %x:%x:%x of %s lies outside the machine; no high scores kept\n",
                   (unsigned)r->cpu, (unsigned)r->address, (unsigned)r->length, game_name);
            list_free();
            break;
        }
    }
    osd_file_close(f);
}

void hiscore_arm()
{
    table_loaded = 0;
    for (HiscoreRange *r = range_list; r; r = r->next) {
        hiscore_memory.write_byte(r->cpu, (UINT32)r->address, ~(UINT32)r->start_value & 0xff);
        hiscore_memory.write_byte(r->cpu, (UINT32)r->address + (UINT32)r->length - 1,
                                  ~(UINT32)r->end_value & 0xff);
    }
}

void hiscore_poll()
{
    if (!range_list || table_loaded)
        return;
    for (HiscoreRange *r = range_list; r; r = r->next) {
        if (hiscore_memory.read_byte(r->cpu, (UINT32)r->address) != (UINT8)r->start_value)
            return;
        if (hiscore_memory.read_byte(r->cpu, (UINT32)r->address + (UINT32)r->length - 1) !=
            (UINT8)r->end_value)
            return;
    }
    hiscore_load();
}

void hiscore_load()
{
    OsdFile *f = osd_fopen(game_name, nullptr, FT_HISCORE, 0);
    table_loaded = 1;
    if (!f)
        return;
    for (HiscoreRange *r = range_list; r; r = r->next) {
        if (r->length <= 0)
            continue;
        UINT8 *data = (UINT8 *)malloc((size_t)r->length);
        if (!data)
            continue;
        // Bytes past a short file's end stay as the game wrote them.
        UINT32 got = osd_file_read(f, data, (UINT32)r->length);
        for (UINT32 i = 0; i < got; i++)
            hiscore_memory.write_byte(r->cpu, (UINT32)r->address + i, data[i]);
        free(data);
    }
    osd_file_close(f);
}

void hiscore_write_close()
{
    if (table_loaded && range_list) {
        OsdFile *f = osd_fopen(game_name, nullptr, FT_HISCORE, 1);
        if (f) {
            for (HiscoreRange *r = range_list; r; r = r->next) {
                if (r->length <= 0)
                    continue;
                UINT8 *data = (UINT8 *)malloc((size_t)r->length);
                if (!data) {
                    // a table with a range missing would be wrong: keep the old file
                    osd_file_fail(f, ENOMEM);
                    break;
                }
                for (int i = 0; i < r->length; i++)
                    data[i] = hiscore_memory.read_byte(r->cpu, (UINT32)r->address + (UINT32)i);
                osd_file_write(f, data, (UINT32)r->length);
                free(data);
            }
            osd_file_close(f);
        }
    }
    list_free();
    table_loaded = 0;
}

const HiscoreRange *hiscore_ranges() { return range_list; }
int hiscore_loaded() { return table_loaded; }

void hiscore_reset()
{
    list_free();
    table_loaded = 0;
    game_name[0] = 0;
    hiscore_memory = {.read_byte = cpunum_read_byte, .write_byte = cpunum_write_byte,
                      .cpu_total = machine_cpu_total, .address_bits = cpunum_address_bits};
}
