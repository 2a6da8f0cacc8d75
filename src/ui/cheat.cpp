// The cheat engine. Cheats of the running game are read from the cheat
// files at start; each cheat is a list of sub-cheats that write one byte of
// a CPU's memory in the way their type code chooses, every frame while the
// cheat is active.
#include "ui/cheat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "cpuintrf.h"
#include "devices/eeprom.h"
#include "driver.h"
#include "osd.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "inptport.h"
#include "input.h"
#include "memory.h"
#include "romload.h"
#include "ui/cheatsearch.h"
#include "ui/uitext.h"
#include "ui/usrintrf.h"
#include "video.h"
#include "zyla.h"

static int default_cpu_total() { return cpu_gettotalcpu(); }

// Table through which the engine reaches CPU memory and CPU properties, so a caller can swap in
// other functions; cheat_reset puts the cpunum_ routines back.
CheatCpuAccess cheat_cpu_access = {
    .read_byte = cpunum_read_byte,
    .write_byte = cpunum_write_byte,
    .address_bits = cpunum_address_bits,
    .databus_width = cpunum_databus_width,
    .cpu_total = default_cpu_total,
};

namespace {

// The cheat list (entries own their texts, freed by cheat_list_clear) and the
// watches; back to the start by cheat_reset.
struct CheatState {
    // Only the first count entries are live. Positions shift on insert and delete, so an index or
    // a CheatEntry pointer does not survive either.
    CheatEntry cheats[MAX_CHEATS];
    int count;
    // Must equal the number of entries with CHEAT_ACTIVE set; cheat_set_active and cheat_delete
    // adjust it together with the flag.
    int active_count;
    // First name of the cheat file list; cheat_save writes there and does nothing while it is
    // empty.
    char file_first[256];
    int enabled = 1;
    int was_used;
    // Holds for one cheat_periodic call, which ignores the cheat hot keys while it is set and
    // clears it at its end.
    int menu_shown;
    // The user's on/off switch for the watches, flipped by shift plus the cheat toggle key;
    // present_watches is set separately when a watch is created.
    int shown_watches = 1;
    int present_watches;
    WatchEntry watches[MAX_WATCHES];
};
CheatState ct;

// Falls back to an empty string, so callers can pass the result to strlen or a format without a
// null check.
const char *game_name() { return Machine && Machine->gamedrv ? Machine->gamedrv->name : ""; }

// Keeps the bits the CPU can address, e.g. 16 bits give 0xffff. Shifting a 32-bit 1 by 32 is
// undefined in C++, hence the separate case for 32 and more.
UINT32 address_mask(int cpu)
{
    UINT32 bits = cheat_cpu_access.address_bits(cpu);
    return bits >= 32 ? 0xffffffffu : (1u << bits) - 1;
}

// Hex digits needed for an address, rounded up: 16 bits give 4, 20 give 5 and 21 give 6.
int address_digits(int cpu) { return (int)(cheat_cpu_access.address_bits(cpu) + 3) / 4; }

// Zeroing the entry after the frees leaves no stale pointers in the slot and also drops its flags,
// key and last index.
void cheat_free_entry(CheatEntry *c)
{
    guarded_free(c->name);
    guarded_free(c->comment);
    guarded_free(c->subcheats);
    memset(c, 0, sizeof(*c));
}

// Turns a slot back into a free one: num_bytes 0 is what cheat_set_active looks for, and cheat -1
// matches no cheat index. The screen position x, y is left alone.
void watch_clear(int i)
{
    WatchEntry &w = ct.watches[i];
    w.cheat = -1;
    w.address = 0;
    w.cpu = 0;
    w.num_bytes = 0;
    w.display_type = 0;
    w.label_type = 0;
    w.label[0] = 0;
}

void watches_reset()
{
    // Watches are stacked one text line apart; without a loaded font the line height is taken as
    // 8, which puts watch 3 at y = 24.
    int ch = Machine && Machine->uifontheight ? Machine->uifontheight : 8;
    for (int i = 0; i < MAX_WATCHES; i++) {
        watch_clear(i);
        ct.watches[i].x = 0;
        ct.watches[i].y = i * ch;
    }
}

// Splits a line at ":" into at most 7 fields; the line end is removed from
// the last one. The number of fields.
int split_fields(char *line, char *fields[7])
{
    line[strcspn(line, "\r\n")] = 0;
    int n = 0;
    char *p = line;
    while (n < 7) {
        fields[n++] = p;
        char *colon = strchr(p, ':');
        if (!colon)
            break;
        *colon = 0;
        p = colon + 1;
    }
    return n;
}

// Appends one zeroed sub-cheat and makes it the last. Since last is an index and not a count, an
// existing list needs last + 2 elements (last 0 grows to 2), while a null list starts with 1. On
// failure the entry's fields are not changed.
bool sub_grow(CheatEntry *c)
{
    int n = c->subcheats ? c->last + 2 : 1;
    SubCheat *s = (SubCheat *)guarded_realloc(c->subcheats, (size_t)n * sizeof(SubCheat));
    if (!s)
        return false;
    memset(&s[n - 1], 0, sizeof(SubCheat));
    c->subcheats = s;
    c->last = n - 1;
    return true;
}

void write_line(OsdFile *f, const char *text) { osd_file_write(f, text, (UINT32)strlen(text)); }

// ---- byte routes -------------------------------------------------------------

// Where the byte at an address sits within its bus unit: units are held in
// host (little-endian) order, so on a big-endian bus the host offset of the
// byte at address a is a ^ (unit bytes - 1). -1 for an unsupported width.
int lane_xor(int cpu)
{
    int width = cheat_cpu_access.databus_width(cpu);
    // The result is 0 for an 8-bit bus, 1 for 16 bits and 3 for 32 bits when big-endian, so on a
    // 32-bit bus address 0x1002 lands on host offset 0x1001.
    if (width == 8 || width == 16 || width == 32)
        return cheat_cpu_access.endianess(cpu) ? width / 8 - 1 : 0;
    errorlog_printf("poke_endian_fix: cpu %d databus width (%d) unsupported\n", cpu, width);
    return -1;
}

// The host byte of a sub-cheat's address, its offset xor-ed with `lane`
// (lane_xor's, or 0 for the plain byte routes).
UINT8 *map_byte(const SubCheat *sub, int lane)
{
    if (!Machine || !Machine->drv || sub->cpu < 0 || sub->cpu >= MAX_CPU_SLOTS)
        return nullptr;
    const MemWriteEntry *map = Machine->drv->cpus[sub->cpu].memory_write;
    for (int i = 0; map && !map_row_is_end(map[i].start, map[i].end); i++) {
        if (map_row_is_marker(map[i].start, map[i].end))
            continue;
        if (sub->address < map[i].start || sub->address > map[i].end)
            continue;
        if (!map[i].base_out)
            return nullptr;
        // The base is read through the map's pointer on each call, so memory allocated or moved
        // after the map was set up is still found.
        UINT8 *base = *(UINT8 **)map[i].base_out;
        // The lane is applied to the offset within the row, not to the address: with a row
        // starting at 0x8000, address 0x8004 and lane 1 give base + 5.
        return base ? base + ((sub->address - map[i].start) ^ (UINT32)lane) : nullptr;
    }
    return nullptr;
}

UINT8 *region_byte(const SubCheat *sub, int lane)
{
    int region = REGION_CPU1 + sub->cpu;
    UINT8 *base = region_data(region);
    UINT32 offset = sub->address ^ (UINT32)lane;
    // The bound is checked on the offset after the xor, because that is the byte really touched.
    if (!base || offset >= region_length(region))
        return nullptr;
    return base + offset;
}

UINT8 *eeprom_byte(const SubCheat *sub)
{
    int size = 0;
    UINT8 *image = eeprom_image_get(&size);
    // The address must fit both the fixed limit of 1024 bytes and the size reported for the image.
    if (!image || sub->address >= 1024 || (int)sub->address >= size)
        return nullptr;
    return image + sub->address;
}

UINT8 cpu_read(const SubCheat *s) { return cheat_cpu_access.read_byte(s->cpu, s->address); }
void cpu_write(const SubCheat *s, UINT8 v) { cheat_cpu_access.write_byte(s->cpu, s->address, v); }

int fps_frames(double multiple)
{
    double fps = Machine && Machine->drv ? Machine->drv->refresh_rate_hz : 60.0;
    // Truncates to whole frames: 59.94 Hz for 1 second gives 59, 60 Hz for 5 seconds gives 300.
    return (int)(fps * multiple);
}

// The reload multiple of the timed variants: 1, 2 or 5 seconds.
double reload_seconds(int index) { return index == 0 ? 1 : index == 1 ? 2 : 5; }

// Performs one step of a sub-cheat; cheat_periodic calls it until SUBCHEAT_DONE is set. State
// between calls lives in countdown (calls still to skip), saved (a byte remembered earlier) and
// SUBCHEAT_ARMED (the second phase of the two-phase types).
void run_subcheat(SubCheat *s)
{
    // Type 0 writes on each call and never looks at the countdown.
    if (s->type == 0) {
        cpu_write(s, s->data);
        return;
    }
    if (s->countdown > 0) {
        s->countdown--;
        return;
    }
    // A value-selected cheat's chosen value lives in its first sub-cheat's
    // data; linked sub-cheats write their own data as loaded.
    const UINT8 value = s->data;
    int t = s->type;
    switch (t) {
    case 1:
    case 70: case 71: case 72: case 73: case 74: case 75:
        // One write and finished; once all its sub-cheats are done, cheat_periodic switches the
        // cheat off.
        cpu_write(s, value);
        s->flags |= SUBCHEAT_DONE;
        break;
    case 2: case 3: case 4:
        // Writes, then skips `frames` calls: with frames = 60 the next write comes on the 61st
        // call after this one.
        cpu_write(s, value);
        s->countdown = s->frames;
        break;
    case 5: case 6: case 7:
    case 15: case 16: case 17:
        // Two phases: when the byte is first seen to differ from the value, the delay starts;
        // after it the value is written without looking again. Types 5-7 then go back to watching,
        // types 15-17 are finished.
        if (s->flags & SUBCHEAT_ARMED) {
            cpu_write(s, value);
            s->flags &= (UINT16)~SUBCHEAT_ARMED;
            if (t >= 15)
                s->flags |= SUBCHEAT_DONE;
        } else if (cpu_read(s) != value) {
            s->countdown = s->frames;
            s->flags |= SUBCHEAT_ARMED;
        }
        break;
    case 8: case 9: case 10: case 11:
        if (s->flags & SUBCHEAT_ARMED) {
            // Compares with the byte saved in the earlier phase and leaves it alone only if it
            // moved by exactly t - 9, that is -1, 0, +1 or +2 for types 8 to 11. With saved = 5,
            // type 10 accepts 6 and overwrites anything else. The cast makes the sum wrap as a
            // byte does.
            if (cpu_read(s) != (UINT8)(s->saved + (t - 9)))
                cpu_write(s, value);
            s->flags &= (UINT16)~SUBCHEAT_ARMED;
        } else {
            s->saved = cpu_read(s);
            // Skips one call, so the comparison takes place two calls after the byte was saved.
            s->countdown = 1;
            s->flags |= SUBCHEAT_ARMED;
        }
        break;
    case 20: case 21: case 22: case 23: case 24:
        // Sets the bits of the value and keeps the others: 0x81 with value 0x06 becomes 0x87. Type
        // 20 repeats on each call, 21 runs once, 22-24 wait `frames` calls between writes.
        cpu_write(s, (UINT8)(cpu_read(s) | value));
        if (t == 21)
            s->flags |= SUBCHEAT_DONE;
        if (t >= 22)
            s->countdown = s->frames;
        break;
    case 40: case 41: case 42: case 43: case 44:
        // The counterpart of types 20-24, clearing the bits of the value: 0x87 with value 0x06
        // becomes 0x81.
        cpu_write(s, (UINT8)(cpu_read(s) & ~value));
        if (t == 41)
            s->flags |= SUBCHEAT_DONE;
        if (t >= 42)
            s->countdown = s->frames;
        break;
    case 60: case 61: case 62: case 63: case 64: case 65:
    case 80: case 81: case 82: case 83: case 84: case 85:
        if (s->flags & SUBCHEAT_ARMED) {
            // Waits for the byte to leave the value it had when armed. Types 60-65 then write once
            // and finish. Types 80-85 stay armed with the same saved byte, so they go on writing
            // on each call where the byte differs from it.
            if (cpu_read(s) != s->saved) {
                cpu_write(s, value);
                if (t <= 65)
                    s->flags |= SUBCHEAT_DONE;
            }
        } else {
            s->saved = cpu_read(s);
            s->countdown = 1;
            s->flags |= SUBCHEAT_ARMED;
        }
        break;
    case 90: case 91: case 92: case 93: case 94: case 95:
        cpu_write(s, value);
        break;
    case 100: case 101:
        // Types 100 and 102 write on each call, 101 and 103 once. The first pair applies the bus's
        // byte lane, the second uses the plain offset; types 110-113 follow the same scheme
        // through the memory map.
        cheat_region_write(s, value, 1);
        if (t == 101)
            s->flags |= SUBCHEAT_DONE;
        break;
    case 102: case 103:
        cheat_region_write(s, value, 0);
        if (t == 103)
            s->flags |= SUBCHEAT_DONE;
        break;
    case 110: case 111:
        cheat_map_write(s, value, 1);
        if (t == 111)
            s->flags |= SUBCHEAT_DONE;
        break;
    case 112: case 113:
        cheat_map_write(s, value, 0);
        if (t == 113)
            s->flags |= SUBCHEAT_DONE;
        break;
    case 120: case 121: case 122: {
        UINT8 *b = eeprom_byte(s);
        if (b)
            *b = t == 120 ? value : t == 121 ? (UINT8)(*b | value) : (UINT8)(*b & ~value);
        // Finished even if there was no EEPROM byte to change, so the cheat does not stay active
        // waiting for one.
        s->flags |= SUBCHEAT_DONE;
        break;
    }
    default:
        break;
    }
}

// The backup route of a direct type: region (lane) 100-103, map 110-113.
bool backup_route(int type, bool *map, int *lane)
{
    if (type >= 100 && type <= 103) {
        *map = false;
        *lane = type <= 101;
        return true;
    }
    if (type >= 110 && type <= 113) {
        *map = true;
        *lane = type <= 111;
        return true;
    }
    // The outputs are left unset here, so callers may read them only after a true result.
    return false;
}

}  // namespace

// ---- routes ----------------------------------------------------------------

// A lane route's byte, or null (with the message) for an unsupported bus.
static UINT8 *route_byte(const SubCheat *sub, int lane, bool map)
{
    // Without a lane the bus width is not asked for, so the plain routes also work on a width
    // lane_xor rejects.
    int x = lane ? lane_xor(sub->cpu) : 0;
    if (x < 0)
        return nullptr;
    return map ? map_byte(sub, x) : region_byte(sub, x);
}

// Returns 0 both for a byte that is 0 and for an address with no byte behind it.
UINT8 cheat_region_read(const SubCheat *sub, int lane)
{
    UINT8 *b = route_byte(sub, lane, false);
    return b ? *b : 0;
}

void cheat_region_write(const SubCheat *sub, UINT8 data, int lane)
{
    if (UINT8 *b = route_byte(sub, lane, false))
        *b = data;
}

UINT8 cheat_map_read(const SubCheat *sub, int lane)
{
    UINT8 *b = route_byte(sub, lane, true);
    return b ? *b : 0;
}

void cheat_map_write(const SubCheat *sub, UINT8 data, int lane)
{
    if (UINT8 *b = route_byte(sub, lane, true))
        *b = data;
}

// ---- list and file -----------------------------------------------------------

int cheat_count() { return ct.count; }
int cheat_active_count() { return ct.active_count; }
// Null outside the live entries. The pointer refers to a slot of the list, so it must not be kept
// across an insert or a delete.
CheatEntry *cheat_entry(int index) { return index >= 0 && index < ct.count ? &ct.cheats[index] : nullptr; }
const char *cheat_save_file() { return ct.file_first; }
int cheat_was_used() { return ct.was_used; }
int cheats_enabled() { return ct.enabled; }
void cheat_set_enabled(int on) { ct.enabled = on; }
int watches_shown() { return ct.shown_watches; }
int watches_present() { return ct.present_watches; }
void watch_set_present(int present) { ct.present_watches = present; }
// Has to be repeated before each cheat_periodic call for as long as the menu is up.
void cheat_set_menu_shown() { ct.menu_shown = 1; }
WatchEntry *watch_entry(int index)
{
    return index >= 0 && index < MAX_WATCHES ? &ct.watches[index] : nullptr;
}

// Reads the running game's cheats from one file and appends them to the list, which is emptied
// first unless keep is set. Emptying happens before the open, so a missing file with keep 0 leaves
// no cheats. The result tells whether the file opened, not whether a cheat was found.
int cheat_load_file(int keep, const char *filename)
{
    if (!keep) {
        for (int i = 0; i < ct.count; i++)
            cheat_free_entry(&ct.cheats[i]);
        ct.count = 0;
        ct.active_count = 0;
    }
    OsdFile *f = osd_fopen(nullptr, filename, FT_CHEAT, 0);
    if (!f)
        return 0;
    const char *game = game_name();
    size_t game_len = strlen(game);
    char line[2048];
    while (ct.count < MAX_CHEATS && osd_file_read_line(line, sizeof(line), f)) {
        line[sizeof(line) - 1] = 0;
        // Needs the colon right after the name, so a game called "abc" does not pick up lines of
        // "abcd". The index is in range because the compare has already matched that many
        // characters.
        if (line[0] == ';' || strncmp(line, game, game_len) != 0 || line[game_len] != ':')
            continue;
        // Field order is game, CPU, address, data, type, name, comment. Address and data are hex,
        // CPU and type decimal; the comment may be missing.
        char *fields[7];
        int n = split_fields(line, fields);
        if (n < 5)
            continue;
        int cpu = atoi(fields[1]);
        int type = atoi(fields[4]);
        if (type != 100 && type != 101 && (cpu < 0 || cpu >= cheat_cpu_access.cpu_total()))
            continue;
        UINT32 address = (UINT32)strtoul(fields[2], nullptr, 16) & address_mask(cpu);
        UINT8 data = (UINT8)strtoul(fields[3], nullptr, 16);
        CheatEntry *c;
        int index;
        // Types 500-699 link a further sub-cheat to the cheat last added, so they must follow
        // their main line: 620 is type 120 on that cheat. They need no name field.
        if (type >= 500 && type <= 699) {
            if (ct.count == 0 || ct.cheats[ct.count - 1].last + 1 >= MAX_SUBCHEATS)
                continue;
            type -= 500;
            index = ct.count - 1;
            c = &ct.cheats[index];
        } else {
            if (n < 6)
                continue;
            // The new entry is built in the slot just past the live ones and counted only at the
            // end of the loop, so a failure on the way leaves the list as it was.
            index = ct.count;
            c = &ct.cheats[index];
            memset(c, 0, sizeof(*c));
            c->key = -1;
            c->name = guarded_strdup(fields[5]);
            c->comment = guarded_strdup(n >= 7 ? fields[6] : "");
            if (!c->name || !c->comment) {
                cheat_free_entry(c);
                continue;
            }
        }
        if (!sub_grow(c)) {
            // Only a new entry is freed here; a linked line has index count - 1 and must not take
            // down the existing cheat.
            if (index == ct.count)
                cheat_free_entry(c);
            continue;
        }
        SubCheat *s = &c->subcheats[c->last];
        s->cpu = cpu;
        s->address = address;
        s->data = data;
        subcheat_set_type(s, type, index, 1);
        if (index == ct.count)
            ct.count++;
    }
    osd_file_close(f);
    return 1;
}

// Resets the counts without freeing, so the entries must already be released, as
// cheat_engine_start does.
void cheat_load_all()
{
    ct.active_count = 0;
    ct.count = 0;
    // Static because path_options keeps pointing to it after the return.
    static char default_name[] = "cheat.dat";
    if (!path_options.cheat_file || !path_options.cheat_file[0])
        path_options.cheat_file = default_name;
    const char *list = path_options.cheat_file;
    size_t first = strcspn(list, ";");
    snprintf(ct.file_first, sizeof(ct.file_first), "%.*s", (int)first, list);
    char name[256];
    for (const char *p = list; *p;) {
        size_t n = strcspn(p, ";");
        // Skips empty names and names too long for the buffer; "a.dat;;b.dat" loads two files,
        // each adding to the list.
        if (n > 0 && n < sizeof(name)) {
            memcpy(name, p, n);
            name[n] = 0;
            cheat_load_file(1, name);
        }
        p += n;
        if (*p == ';')
            p++;
    }
}

// Writes one line per sub-cheat in the format cheat_load_file reads, e.g.
// "game:0:4E14:05:001:name" for type 1 on a 16-bit address.
void cheat_save(int index)
{
    CheatEntry *c = cheat_entry(index);
    if (!c || !ct.file_first[0])
        return;
    OsdFile *f = osd_fopen(nullptr, ct.file_first, FT_CHEAT, 1);
    if (!f)
        return;
    osd_file_seek(f, 0, 2);
    char line[2300];
    for (int i = 0; i <= c->last; i++) {
        const SubCheat *s = &c->subcheats[i];
        // For value-selected types, data holds the value currently chosen and max the upper limit.
        // The limit is what goes to the file, since loading copies the data field back into max.
        int data = s->type >= 60 && s->type <= 95 && s->type % 10 <= 5 ? s->max : s->data;
        // Sub-cheats after the first get 500 added, which is how the loader recognises them as
        // linked.
        int type = s->type + (i > 0 ? 500 : 0);
        const char *name = c->name ? c->name : "";
        if (c->comment && c->comment[0])
            snprintf(line, sizeof(line), "%s:%d:%.*X:%02X:%03d:%s:%s\n", game_name(), s->cpu,
                     address_digits(s->cpu), s->address, data, type, name, c->comment);
        else
            snprintf(line, sizeof(line), "%s:%d:%.*X:%02X:%03d:%s\n", game_name(), s->cpu,
                     address_digits(s->cpu), s->address, data, type, name);
        write_line(f, line);
    }
    osd_file_close(f);
}

void cheat_insert_new(int position)
{
    if (ct.count >= MAX_CHEATS)
        return;
    if (position > ct.count)
        position = ct.count;
    if (position < 0)
        position = 0;
    // Built aside so that the list is not touched until all allocations have succeeded. The later
    // assignment hands the texts and the sub-cheat block to the list, so fresh must not be freed
    // after it.
    CheatEntry fresh{};
    fresh.name = guarded_strdup(ui_text(UI_none));
    fresh.comment = guarded_strdup("");
    fresh.subcheats = (SubCheat *)guarded_calloc(1, sizeof(SubCheat));
    if (!fresh.name || !fresh.comment || !fresh.subcheats) {
        cheat_free_entry(&fresh);
        return;
    }
    fresh.key = -1;
    memmove(&ct.cheats[position + 1], &ct.cheats[position], (size_t)(ct.count - position) * sizeof(CheatEntry));
    ct.cheats[position] = fresh;
    ct.count++;
    subcheat_set_type(&ct.cheats[position].subcheats[0], 0, position, 1);
}

void cheat_delete(int index)
{
    if (ct.count == 0)
        return;
    if (index > ct.count - 1)
        index = ct.count - 1;
    if (index < 0)
        index = 0;
    // Must come before the free, which zeroes the flags.
    if (ct.cheats[index].flags & CHEAT_ACTIVE)
        ct.active_count--;
    cheat_free_entry(&ct.cheats[index]);
    memmove(&ct.cheats[index], &ct.cheats[index + 1], (size_t)(ct.count - index - 1) * sizeof(CheatEntry));
    ct.count--;
    // After the move the old last slot still holds copies of pointers now owned by its neighbour;
    // zeroing it keeps them from being freed twice.
    memset(&ct.cheats[ct.count], 0, sizeof(CheatEntry));
}

void subcheat_insert_new(int cheat, int position)
{
    CheatEntry *c = cheat_entry(cheat);
    if (!c || c->last + 1 >= MAX_SUBCHEATS)
        return;
    // The position is limited to the current last index, so the new sub-cheat goes in front of an
    // existing one and never behind the last.
    if (position > c->last)
        position = c->last;
    if (position < 0)
        position = 0;
    SubCheat *s = (SubCheat *)guarded_realloc(c->subcheats, (size_t)(c->last + 2) * sizeof(SubCheat));
    if (!s) {
        errorlog_printf("subcheat_insert_new: null pointer\n");
        return;
    }
    // With last = 2 and position = 1, the block grows from 3 to 4 elements and 2 of them move up.
    memmove(&s[position + 1], &s[position], (size_t)(c->last + 1 - position) * sizeof(SubCheat));
    memset(&s[position], 0, sizeof(SubCheat));
    c->subcheats = s;
    c->last++;
}

void subcheat_delete(int cheat, int position)
{
    CheatEntry *c = cheat_entry(cheat);
    // The only sub-cheat cannot be deleted, because an entry in the list has at least one.
    if (!c || c->last == 0)
        return;
    if (position > c->last)
        position = c->last;
    if (position < 0)
        position = 0;
    memmove(&c->subcheats[position], &c->subcheats[position + 1],
            (size_t)(c->last - position) * sizeof(SubCheat));
    // The block keeps its size; a later insert or growth reallocates it from the new last.
    c->last--;
}

void cheat_add_from_address(UINT32 address, int value, int cpu)
{
    if (ct.count >= MAX_CHEATS)
        return;
    char name[64];
    // The name is made from the facts, e.g. "4E14 (0) = 05" for value 5 at 0x4E14 of CPU 0.
    snprintf(name, sizeof(name), "%.*X (%d) = %.2X", address_digits(cpu), address, cpu,
             value & 0xff);
    CheatEntry *c = &ct.cheats[ct.count];
    memset(c, 0, sizeof(*c));
    c->name = guarded_strdup(name);
    c->comment = guarded_strdup("");
    c->subcheats = (SubCheat *)guarded_calloc(1, sizeof(SubCheat));
    if (!c->name || !c->comment || !c->subcheats) {
        cheat_free_entry(c);
        return;
    }
    c->key = -1;
    c->subcheats[0].cpu = cpu;
    c->subcheats[0].address = address;
    c->subcheats[0].data = (UINT8)value;
    subcheat_set_type(&c->subcheats[0], 0, ct.count, 1);
    ct.count++;
}

// ---- types and activation ------------------------------------------------------

void subcheat_set_type(SubCheat *s, int type, int cheat, int clearing)
{
    // Checked against MAX_CHEATS and not the count, because callers also set the type of an entry
    // that is not counted yet.
    CheatEntry *c = cheat >= 0 && cheat < MAX_CHEATS ? &ct.cheats[cheat] : nullptr;
    if (c)
        c->flags &= CHEAT_ACTIVE | CHEAT_KEY_HELD;
    s->flags &= (UINT16)~(SUBCHEAT_WATCH_BITS | SUBCHEAT_WATCH_VALUE | SUBCHEAT_DIRECT |
                          SUBCHEAT_SELECT | SUBCHEAT_WATCH_ONLY | SUBCHEAT_EEPROM);
    UINT8 cflags = 0;
    UINT16 sflags = 0;
    int frames = 0, min = 0;
    int t = type;
    if (t == 0 || (t >= 8 && t <= 11)) {
        sflags = SUBCHEAT_WATCH_VALUE;
    } else if (t == 1) {
        cflags = CHEAT_ONE_SHOT;
        sflags = SUBCHEAT_WATCH_VALUE;
    } else if (t >= 2 && t <= 7) {
        // Both groups of three run through 1, 2 and 5 seconds: type 7 gives (7 - 2) % 3 = 2, so 5
        // seconds, or 300 frames at 60 Hz.
        frames = fps_frames(reload_seconds((t - 2) % 3));
        sflags = SUBCHEAT_WATCH_VALUE;
    } else if (t >= 15 && t <= 17) {
        frames = fps_frames(reload_seconds(t - 15));
        cflags = CHEAT_ONE_SHOT;
    } else if ((t >= 20 && t <= 24) || (t >= 40 && t <= 44)) {
        // Folds both bit groups onto 0-4: 23 and 43 give 3, which is reload index 1, so 2 seconds.
        int k = t % 20;
        sflags = SUBCHEAT_WATCH_BITS;
        if (k == 1)
            cflags = CHEAT_ONE_SHOT;
        if (k >= 2)
            frames = fps_frames(reload_seconds(k - 2));
    } else if (t >= 60 && t <= 95 && t % 10 <= 5) {
        // Value-selected types: x0-x2 hex, x3-x5 BCD; 60-75 one-shot.
        bool bcd = t % 10 >= 3;
        // Position within the hex or BCD triple: type 84 gives 4 % 3 = 1, so it is BCD and shown
        // plus one; type 85 gives 2 and a minimum of 1.
        int k = t % 10 % 3;
        bool oneshot = t < 80;
        cflags = (UINT8)((bcd ? CHEAT_SELECT_BCD : CHEAT_SELECT_HEX) |
                         (oneshot ? CHEAT_ONE_SHOT : 0) |
                         (!oneshot && k == 1 ? CHEAT_SHOW_PLUS_ONE : 0));
        sflags = SUBCHEAT_SELECT | SUBCHEAT_WATCH_VALUE;
        min = k == 2 ? 1 : 0;
    } else if (t == 100 || t == 102 || t == 110 || t == 112 || t == 103) {
        sflags = SUBCHEAT_WATCH_VALUE | SUBCHEAT_DIRECT;
    } else if (t == 101 || t == 111 || t == 113) {
        cflags = CHEAT_ONE_SHOT;
        sflags = SUBCHEAT_WATCH_VALUE | SUBCHEAT_DIRECT;
    } else if (t == 120) {
        cflags = CHEAT_ONE_SHOT;
        sflags = SUBCHEAT_WATCH_VALUE | SUBCHEAT_EEPROM;
    } else if (t == 121 || t == 122) {
        cflags = CHEAT_ONE_SHOT;
        sflags = SUBCHEAT_WATCH_BITS | SUBCHEAT_EEPROM;
    } else if (t == 998) {
        cflags = CHEAT_HAS_WATCH;
        sflags = SUBCHEAT_WATCH_ONLY;
        if (clearing)
            s->data = 0;
    } else if (t == 999) {
        cflags = CHEAT_COMMENT;
        if (clearing) {
            s->address = 0;
            s->data = 0;
        }
    }
    s->frames = frames;
    s->flags |= sflags;
    s->min = (UINT8)min;
    if (c)
        c->flags |= cflags;
    if (t >= 60 && t <= 95 && t % 10 <= 5) {
        // The data given at creation becomes the upper limit of the selection; data itself may
        // then change to the chosen value.
        if (clearing)
            s->max = s->data;
    } else {
        s->max = 255;
    }
    s->type = type;
}

// Switches a cheat on or off, keeping active_count in step. Switching on resets the run state,
// claims watches and saves the bytes behind direct writes; switching off puts back those of the
// repeating direct types and releases the watches.
void cheat_set_active(int index, int on)
{
    CheatEntry *c = cheat_entry(index);
    if (!c)
        return;
    if (on) {
        if (c->flags & CHEAT_ACTIVE)
            return;
        for (int i = 0; i <= c->last; i++) {
            SubCheat *s = &c->subcheats[i];
            // Clears what an earlier run left behind; with SUBCHEAT_DONE still set, a one-shot
            // cheat could not run a second time.
            s->countdown = 0;
            s->saved = 0;
            s->flags &= (UINT16)~(SUBCHEAT_DONE | SUBCHEAT_ARMED);
            if (s->flags & SUBCHEAT_WATCH_ONLY) {
                for (int w = 0; w < MAX_WATCHES; w++) {
                    // Takes the first free slot; if none is free, the cheat still becomes active
                    // but shows no watch.
                    if (ct.watches[w].num_bytes != 0)
                        continue;
                    ct.watches[w].cheat = index;
                    ct.watches[w].address = s->address;
                    ct.watches[w].cpu = s->cpu;
                    ct.watches[w].num_bytes = 1;
                    ct.watches[w].display_type = 0;
                    ct.watches[w].label_type = 0;
                    ct.present_watches = 1;
                    break;
                }
            }
            bool map;
            int lane;
            // Must happen before the first write, which would otherwise be saved as the original
            // byte.
            if (backup_route(s->type, &map, &lane))
                s->backup = map ? cheat_map_read(s, lane) : cheat_region_read(s, lane);
        }
        ct.active_count++;
        ct.was_used = 1;
        c->flags |= CHEAT_ACTIVE;
        return;
    }
    for (int i = 0; i <= c->last; i++) {
        SubCheat *s = &c->subcheats[i];
        s->countdown = 0;
        s->saved = 0;
        bool map;
        int lane;
        // Only the repeating direct types are undone. Types 101, 103, 111 and 113 finish by
        // themselves and come through here right after their write, which restoring would cancel.
        if ((s->type == 100 || s->type == 102 || s->type == 110 || s->type == 112) &&
            backup_route(s->type, &map, &lane)) {
            if (map)
                cheat_map_write(s, s->backup, lane);
            else
                cheat_region_write(s, s->backup, lane);
        }
    }
    // Guards the count, since this path also runs for a cheat that is not active.
    if (c->flags & CHEAT_ACTIVE)
        ct.active_count--;
    c->flags &= (UINT8)~CHEAT_ACTIVE;
    for (int w = 0; w < MAX_WATCHES; w++)
        if (ct.watches[w].cheat == index)
            watch_clear(w);
    vh_request_full_redraw();
}

void cheat_periodic(Bitmap *bitmap)
{
    // Comes before the enabled test, so the watches are handled even while the cheats are switched
    // off.
    watch_display(bitmap);
    if (ct.enabled) {
        for (int i = 0; i < ct.count; i++) {
            CheatEntry *c = &ct.cheats[i];
            // Hot keys are not taken by comments or value-selected cheats, nor while the menu is
            // shown; -1 means no key.
            if (c->key != -1 && !(c->flags & (CHEAT_COMMENT | CHEAT_SELECT_HEX | CHEAT_SELECT_BCD)) &&
                !ct.menu_shown) {
                if (code_down((InputCodeId)c->key)) {
                    // CHEAT_KEY_HELD turns a held key into a single press; without it the cheat
                    // would flip on each call.
                    if (!(c->flags & CHEAT_KEY_HELD)) {
                        // A one-shot cheat is only switched on by its key; it goes off by itself
                        // when all its sub-cheats are done.
                        if (c->flags & CHEAT_ONE_SHOT)
                            cheat_set_active(i, 1);
                        else
                            cheat_set_active(i, !(c->flags & CHEAT_ACTIVE));
                        c->flags |= CHEAT_KEY_HELD;
                    }
                } else {
                    c->flags &= (UINT8)~CHEAT_KEY_HELD;
                }
            }
            if (!(c->flags & CHEAT_ACTIVE))
                continue;
            // One repeating sub-cheat never reports done and so keeps the whole cheat active,
            // while its finished one-shot neighbours are skipped.
            bool all_done = true;
            for (int k = 0; k <= c->last; k++) {
                SubCheat *s = &c->subcheats[k];
                if (!(s->flags & SUBCHEAT_DONE))
                    run_subcheat(s);
                if (!(s->flags & SUBCHEAT_DONE))
                    all_done = false;
            }
            if (all_done)
                cheat_set_active(i, 0);
        }
    }
    if (input_type_hit(IPT_UI_TOGGLE_CHEAT)) {
        if (code_down(KEYCODE_LSHIFT) || code_down(KEYCODE_RSHIFT)) {
            ct.shown_watches ^= 1;
            ui_show_message_seconds(1, "%s %s", ui_text(UI_watchpoints),
                                    ui_text(ct.shown_watches ? UI_on : UI_off));
        } else if (ct.active_count != 0) {
            ct.enabled ^= 1;
            ui_show_message_seconds(1, "%s %s", ui_text(UI_cheats),
                                    ui_text(ct.enabled ? UI_on : UI_off));
        }
    }
    ct.menu_shown = 0;
}

// Brings the engine up for a game. The old entries are freed before the array is zeroed, since
// their pointers would be lost; the watches are laid out here because their spacing depends on the
// machine's font.
void cheat_engine_start()
{
    ct.was_used = 0;
    ct.enabled = 1;
    for (int i = 0; i < ct.count; i++)
        cheat_free_entry(&ct.cheats[i]);
    memset(ct.cheats, 0, sizeof(ct.cheats));
    ct.count = 0;
    search_engine_start();
    ct.shown_watches = 1;
    ct.present_watches = 0;
    watches_reset();
    cheat_load_all();
    search_select_areas(search_settings()->cpu);
}

void cheat_list_clear()
{
    for (int i = 0; i < ct.count; i++)
        cheat_free_entry(&ct.cheats[i]);
    ct.count = 0;
    ct.active_count = 0;
}

void cheat_engine_stop()
{
    cheat_list_clear();
    search_free_all();
}

// Stops the engine before overwriting the state, because the assignment would drop the pointers to
// the texts and sub-cheats. The watches are reset after it, since a zeroed watch would name cheat
// 0 as its owner instead of -1.
void cheat_reset()
{
    cheat_engine_stop();
    ct = {};
    search_engine_start();
    watches_reset();
    cheat_cpu_access = {
        .read_byte = cpunum_read_byte,
        .write_byte = cpunum_write_byte,
        .address_bits = cpunum_address_bits,
        .databus_width = cpunum_databus_width,
        .endianess = cpunum_endianess,
        .cpu_total = default_cpu_total,
    };
}
MODULE_RESET(cheat_reset);
