// Save-state registration of CPU memory: every CPU's plain memory, merged
// into runs, and the memory of every bank the maps use.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/guardalloc.h"
#include "memory.h"
#include "state.h"

namespace {

void default_add(const char *module, int instance, const char *name, void *data, int unit_bytes,
                 UINT32 count)
{
    if (unit_bytes == 1)
        state_save_add_u8(module, instance, name, static_cast<UINT8 *>(data), count);
    else if (unit_bytes == 2)
        state_save_add_u16(module, instance, name, static_cast<UINT16 *>(data), count);
    else if (unit_bytes == 4)
        state_save_add_u32(module, instance, name, static_cast<UINT32 *>(data), count);
}

const MemoryStateSink default_sink = { .add = default_add };
// The module's mutable state: where the registrations go.
struct RegistrationState {
    const MemoryStateSink *sink = &default_sink;
};
RegistrationState registration;

// Kinds of a range, per direction: 1 saved, 2 not saved, 0 not set.
enum { KIND_SAVED = 1, KIND_NOT_SAVED = 2 };

struct StateRange {
    UINT32 start, end;   // inclusive
    UINT32 kinds;        // read kind in bits 0-7, write kind in bits 8-15
};

// The range list of one CPU: disjoint ranges sorted by start.
struct RangeList {
    StateRange *r;
    int count, capacity;
};

void range_insert(RangeList *list, int at, StateRange range)
{
    memmove(list->r + at + 1, list->r + at, sizeof(StateRange) * size_t(list->count - at));
    list->r[at] = range;
    list->count++;
}

// Splits range i at address a (its start < a <= its end).
void range_split(RangeList *list, int i, UINT32 a)
{
    StateRange right = list->r[i];
    right.start = a;
    list->r[i].end = a - 1;
    range_insert(list, i + 1, right);
}

UINT32 merge_kinds(UINT32 old, UINT32 given)
{
    for (int shift = 0; shift < 16; shift += 8)
        if (given & (0xFFu << shift))
            old = (old & ~(0xFFu << shift)) | (given & (0xFFu << shift));
    return old;
}

// Adds [a, b] with the given kinds; a zero kind byte leaves a range's byte.
void state_range_add(RangeList *list, UINT32 a, UINT32 b, UINT32 kinds)
{
    int i = 0;
    while (i < list->count && list->r[i].end < a)
        i++;
    UINT64 at = a;
    while (at <= b) {
        if (i == list->count || list->r[i].start > at) {
            UINT32 e = i == list->count ? b : (list->r[i].start - 1 < b ? list->r[i].start - 1 : b);
            range_insert(list, i, { UINT32(at), e, kinds });
            i++;
            at = UINT64(e) + 1;
            continue;
        }
        if (list->r[i].start < at) {
            range_split(list, i, UINT32(at));
            i++;
        }
        if (list->r[i].end > b)
            range_split(list, i, b + 1);
        list->r[i].kinds = merge_kinds(list->r[i].kinds, kinds);
        at = UINT64(list->r[i].end) + 1;
        i++;
    }
}

UINT32 read_kind(const MemHandler &h, int *bank)
{
    *bank = 0;
    if (!h.is_code())
        return KIND_NOT_SAVED;
    switch (h.code) {
    case MH_RAM:
    case MH_RAMROM:
        return KIND_SAVED;
    case MH_ROM:
    case MH_NOP:
        return KIND_NOT_SAVED;
    default:
        if (h.code >= MH_BANK1 && h.code <= MH_BANK24) {
            *bank = h.code;
            return KIND_NOT_SAVED;
        }
        // Codes 0, 29, 30 and 31 in a map row are an internal error.
        fprintf(stderr, "memory map row with handler code %d\n", h.code);
        abort();
    }
}

struct BankRecord {
    UINT32 size;
    int cpu;
};

// The last address from x on that the same block of host memory holds (a
// RamBlock or the region), so one registration never spans two blocks;
// returns false when nothing holds x.
bool backing_end(int cpu, UINT32 x, UINT32 *last)
{
    int count;
    const RamBlock *blocks = memory_ram_blocks(&count);
    UINT64 limit = UINT64(1) << 32;
    for (int i = 0; i < count; i++) {
        if (blocks[i].region != 0x81 + cpu)
            continue;
        if (x >= blocks[i].start && x <= blocks[i].end) {
            *last = blocks[i].end;
            return true;
        }
        if (blocks[i].start > x && blocks[i].start < limit)
            limit = blocks[i].start;
    }
    const MemoryContext *c = memory_get_context(cpu);
    if (!c->ram_base || x >= c->ram_length)
        return false;
    UINT64 end = c->ram_length < limit ? c->ram_length : limit;
    *last = UINT32(end - 1);
    return true;
}

// The bytes from p to the end of the block of host memory (a RamBlock or a
// CPU's region) that holds p; 0xFFFFFFFF when p lies in none of them (the
// memory of a bank a driver set itself).
UINT32 bytes_behind(const UINT8 *p)
{
    uintptr_t at = reinterpret_cast<uintptr_t>(p);
    int count;
    const RamBlock *blocks = memory_ram_blocks(&count);
    for (int i = 0; i < count; i++) {
        uintptr_t lo = reinterpret_cast<uintptr_t>(blocks[i].data);
        uintptr_t size = uintptr_t(blocks[i].end) - blocks[i].start + 1;
        if (at >= lo && at - lo < size)
            return UINT32(size - (at - lo));
    }
    for (int cpu = 0; const MemoryContext *c = memory_get_context(cpu); cpu++) {
        uintptr_t lo = reinterpret_cast<uintptr_t>(c->ram_base);
        if (c->ram_base && at >= lo && at - lo < c->ram_length)
            return UINT32(c->ram_length - (at - lo));
    }
    return 0xFFFFFFFF;
}

void register_piece(int cpu, UINT32 a, UINT32 b)
{
    char name[32];
    snprintf(name, sizeof name, "%08x-%08x", a, b);
    UINT8 *data = memory_find_ram_pointer(cpu, a);
    int width = memory_cpu_config(cpu)->databus_width;
    UINT64 bytes = UINT64(b) - a + 1;
    if (!data || (width != 8 && width != 16 && width != 32))
        return;
    registration.sink->add("memory", cpu, name, data, width / 8, UINT32(bytes / UINT64(width / 8)));
}

// Registers one run, in pieces where different blocks of host memory back it.
void state_register_memory_range(int cpu, UINT32 a, UINT32 b)
{
    UINT64 x = a;
    while (x <= b) {
        UINT32 last;
        if (!backing_end(cpu, UINT32(x), &last)) {
            x++;   // nothing holds this address: it cannot be saved
            continue;
        }
        if (last > b)
            last = b;
        register_piece(cpu, UINT32(x), last);
        x = UINT64(last) + 1;
    }
}

} // namespace

void memory_state_set_sink(const MemoryStateSink *s)
{
    registration = {};
    if (s)
        registration.sink = s;
}

void memory_state_register()
{
    BankRecord banks[MEM_BANK_COUNT + 1] = {};
    for (int cpu = 0; const MemoryCpuConfig *cfg = memory_cpu_config(cpu); cpu++) {
        const MemoryContext *c = memory_get_context(cpu);
        int rows =
            1 + map_row_count(cfg->memory_read_map) + map_row_count(cfg->memory_write_map);
        // Every range starts at some row's start or one past some row's end.
        RangeList list = { nullptr, 0, 2 * rows + 2 };
        list.r = static_cast<StateRange *>(
            guarded_malloc(sizeof(StateRange) * size_t(list.capacity)));
        if (!list.r)
            return;

        int bits = c->memory.address_bits;
        if (bits <= 20 && c->ram_length) {
            UINT64 space = UINT64(1) << bits;
            UINT64 len = c->ram_length < space ? c->ram_length : space;
            state_range_add(&list, 0, UINT32(len - 1), KIND_SAVED | KIND_SAVED << 8);
        }
        auto note_bank = [&](int bank, UINT32 start, UINT32 end) {
            if (!bank)
                return;
            if (end - start + 1 > banks[bank].size)
                banks[bank].size = end - start + 1;
            banks[bank].cpu = cpu;
        };
        // Rows from the last to the first: the first row has the final say.
        const MemReadEntry *mr = cfg->memory_read_map;
        for (int k = map_row_count(mr); k-- > 0;) {
            const MemReadEntry &r = mr[k];
            if (map_row_is_marker(r.start, r.end) || r.start > r.end)
                continue;
            int bank;
            UINT32 kind = read_kind(r.handler, &bank);
            note_bank(bank, r.start, r.end);
            state_range_add(&list, r.start, r.end, kind);
        }
        const MemWriteEntry *mw = cfg->memory_write_map;
        for (int k = map_row_count(mw); k-- > 0;) {
            const MemWriteEntry &w = mw[k];
            if (map_row_is_marker(w.start, w.end) || w.start > w.end)
                continue;
            int bank = 0;
            UINT32 kind = w.base_out ? UINT32(KIND_SAVED) : UINT32(KIND_NOT_SAVED);
            if (w.handler.is_code())
                kind = read_kind(w.handler, &bank);
            note_bank(bank, w.start, w.end);
            state_range_add(&list, w.start, w.end, kind << 8);
        }

        // Runs of touching ranges with a saved kind in either direction.
        auto saved = [](const StateRange &r) {
            return (r.kinds & 0xFF) == KIND_SAVED || ((r.kinds >> 8) & 0xFF) == KIND_SAVED;
        };
        for (int i = 0; i < list.count;) {
            if (!saved(list.r[i])) {
                i++;
                continue;
            }
            UINT32 a = list.r[i].start, b = list.r[i].end;
            i++;
            while (i < list.count && saved(list.r[i]) && b != 0xFFFFFFFF &&
                   list.r[i].start == b + 1)
                b = list.r[i++].end;
            state_register_memory_range(cpu, a, b);
        }
        guarded_free(list.r);
    }

    for (int bank = 1; bank <= MEM_BANK_COUNT; bank++) {
        if (!banks[bank].size)
            continue;
        int width = memory_cpu_config(banks[bank].cpu)->databus_width;
        UINT8 *base = active_memory.bank_base[bank];
        if ((width != 8 && width != 16 && width != 32) || !base)
            continue;
        // A bank shared by CPUs with rows of different sizes holds the memory
        // of the last one: register no more than that memory holds.
        UINT32 size = banks[bank].size;
        UINT32 behind = bytes_behind(base);
        if (size > behind)
            size = behind;
        registration.sink->add("bank", bank, "ram", base, width / 8, size / UINT32(width / 8));
    }
}
