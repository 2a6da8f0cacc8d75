// The memory system: map verification, RAM blocks, lookup tables, contexts,
// the accessor sets and op-code base updates, the built-in handlers and the
// run-time installers.
#include "memory.h"
#include "memory_opbase.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "cpuintrf.h"
#include "driver.h"
#include "base/errorlog.h"
#include "base/guardalloc.h"
#include "base/profiler.h"
#include "base/reset.h"

MemoryState memory_state;

namespace {

// Short names for the parts of the state.
constexpr auto &handler_arrays = memory_state.handler_arrays.entry;
constexpr auto &contexts = memory_state.contexts;
constexpr auto &machine = memory_state.machine;
constexpr auto &banks = memory_state.banks;
constexpr auto &ram_blocks = memory_state.ram_blocks;
constexpr auto &ram_block_count = memory_state.ram_block_count;

constexpr int width_index(int data_bits) { return data_bits == 8 ? 0 : data_bits == 16 ? 1 : 2; }
constexpr bool is_bank(UINT32 code) { return code >= MH_BANK1 && code <= MH_BANK24; }

// The handler kind a handler array of this direction and width holds.
MemHandler::Kind array_kind(int direction, int data_bits)
{
    static const MemHandler::Kind kinds[2][3] = {
        { MemHandler::READ8, MemHandler::READ16, MemHandler::READ32 },
        { MemHandler::WRITE8, MemHandler::WRITE16, MemHandler::WRITE32 } };
    return kinds[direction][width_index(data_bits)];
}

HandlerEntry *handler_array(int space, int direction, int data_bits)
{
    return handler_arrays[space][direction][width_index(data_bits)];
}

inline UINT8 *ram_here() { return active_memory.bank_base[MH_RAM]; }

// Host memory holds bus units in host (little-endian) order.
template <typename T> inline T host_load(const UINT8 *p)
{
    T v;
    memcpy(&v, p, sizeof v);
    return v;
}
template <typename T> inline void host_store(UINT8 *p, T v) { memcpy(p, &v, sizeof v); }
template <typename T> inline void host_merge(UINT8 *p, T data, T mem_mask)
{
    host_store<T>(p, T((host_load<T>(p) & mem_mask) | (data & ~mem_mask)));
}

// The log lines start with the active CPU and its PC.
UINT32 active_pc() { return activecpu_get_reg(REG_PC); }

} // namespace

int console_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    fflush(stdout);
    return 0;
}

// ---------------------------------------------------------------------------
// RAM behind addresses.

UINT8 *memory_find_ram_pointer(int cpu, UINT32 address)
{
    if (cpu < 0 || cpu >= MEM_MAX_CPU)
        return nullptr;
    for (int i = 0; i < ram_block_count; i++) {
        const RamBlock &b = ram_blocks[i];
        if (b.region == 0x81 + cpu && address >= b.start && address <= b.end)
            return b.data + (address - b.start);
    }
    const MemoryContext &c = contexts[cpu];
    if (c.ram_base && address < c.ram_length)
        return c.ram_base + address;
    return nullptr;
}

namespace {

// The host memory behind [address, address + size - 1] of a CPU when one
// block (a RamBlock or the region) holds all of it; null otherwise.
UINT8 *ram_span(int cpu, UINT32 address, UINT32 size)
{
    UINT8 *first = memory_find_ram_pointer(cpu, address);
    UINT32 last = address + size - 1;
    if (!first || last < address || memory_find_ram_pointer(cpu, last) != first + (size - 1))
        return nullptr;
    return first;
}

// A RamBlock for [start, end] of a CPU; 0 on failure (message printed).
int ram_block_add(int cpu, UINT32 start, UINT32 end)
{
    if (ram_block_count == MEM_MAX_RAMBLOCKS) {
        console_printf("cpu #%d: out of RAM blocks (lowest: %x - end: %x)\n", cpu, start, end);
        return 0;
    }
    UINT64 size = UINT64(end) - start + 1;   // the allocator zero-fills
    UINT8 *data = size <= 0xFFFFFFFFu ? static_cast<UINT8 *>(guarded_malloc(size)) : nullptr;
    if (!data) {
        console_printf("malloc(%d) failed (lowest: %x - end: %x)\n", int(size), start, end);
        return 0;
    }
    ram_blocks[ram_block_count++] = { start, end, UINT8(0x81 + cpu), data };
    return 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Lookup tables.

namespace {

struct Geometry {
    int l1, l2, shift;
};

Geometry space_geometry(const AddressSpace *space)
{
    int l1 = mem_level1_bits(space->effective_bits);
    return { l1, space->effective_bits - l1, mem_bus_shift(space->data_bits) };
}

// Brings a context's view of its address spaces in step with them.
void context_view_refresh(MemoryContext &c)
{
    c.memory_read_table = c.memory.read.table;
    c.memory_write_table = c.memory.write.table;
    c.port_read_table = c.ports.read.table;
    c.port_write_table = c.ports.write.table;
    c.memory_read_page = c.memory.read.page;
    c.memory_write_page = c.memory.write.page;
    c.memory_address_mask = c.memory.address_mask;
    c.port_address_mask = c.ports.address_mask;
}

// Points the CPU's view, and the active copies when it is loaded, at a
// table that moved.
void refresh_active_tables(const AddressSpace *space)
{
    MemoryContext &c = contexts[space->cpu];
    context_view_refresh(c);
    if (space->cpu != active_memory.context_cpu)
        return;
    active_memory.memory_read_table = c.memory_read_table;
    active_memory.memory_write_table = c.memory_write_table;
    active_memory.port_read_table = c.port_read_table;
    active_memory.port_write_table = c.port_write_table;
}

// The subtable behind level-1 entry l1 (made when the entry holds a code);
// null on failure.
UINT8 *subtable_get(AddressSpace *space, LookupTable *t, UINT32 l1)
{
    Geometry g = space_geometry(space);
    UINT32 l2size = 1u << g.l2;
    UINT8 entry = t->table[l1];
    if (entry >= MH_SUBTABLE)
        return t->table + (1u << g.l1) + (entry - MH_SUBTABLE) * l2size;

    if (t->subtable_count >= MEM_MAX_SUBTABLES - 1)
        console_printf("error: ran out of memory subtables\n");
    if (t->subtable_count >= MEM_MAX_SUBTABLES)
        return nullptr;
    if (t->subtable_count == t->subtable_alloc) {
        int alloc = t->subtable_alloc + 8;
        if (alloc > MEM_MAX_SUBTABLES)
            alloc = MEM_MAX_SUBTABLES;
        auto *grown = static_cast<UINT8 *>(
            guarded_realloc(t->table, (size_t(1) << g.l1) + size_t(alloc) * l2size));
        if (!grown) {
            console_printf("error: ran out of memory allocating memory subtable\n");
            return nullptr;
        }
        t->table = grown;
        t->subtable_alloc = UINT8(alloc);
        refresh_active_tables(space);
    }
    UINT8 *sub = t->table + (1u << g.l1) + t->subtable_count * l2size;
    memset(sub, entry, l2size);
    t->table[l1] = UINT8(MH_SUBTABLE + t->subtable_count);
    t->subtable_count++;
    return sub;
}

// The host base the page array of a memory table holds for level-1 byte
// `code` of a CPU's space: its RAM, or on 16- and 32-bit buses a bank's
// memory minus the start of the bank's range; 0 for everything else (and
// for RAM or a bank without memory, which the general path serves as ever).
uintptr_t page_base(const AddressSpace *space, const LookupTable *t, UINT32 code)
{
    if (code == MH_RAM)
        return reinterpret_cast<uintptr_t>(contexts[space->cpu].ram_base);
    if (space->data_bits != 8 && is_bank(code) && active_memory.bank_base[code])
        return reinterpret_cast<uintptr_t>(active_memory.bank_base[code]) - t->handlers[code].offset;
    return 0;
}

// Brings page entries first..last of one direction in step with its table.
void pages_refresh(const AddressSpace *space, const LookupTable *t, UINT32 first, UINT32 last)
{
    if (!t->page)
        return;
    for (UINT32 i = first; i <= last; i++)
        t->page[i] = page_base(space, t, t->table[i]);
}

// The bank entries of every CPU's pages, after a bank's memory or range
// start moved (8-bit buses serve banks through their handlers).
void pages_refresh_banks()
{
    for (int cpu = 0; cpu < machine.cpu_count; cpu++) {
        const AddressSpace *space = &contexts[cpu].memory;
        if (space->data_bits == 8)
            continue;
        UINT32 entries = 1u << mem_level1_bits(space->effective_bits);
        for (const LookupTable *t : { &space->read, &space->write })
            if (t->page && t->table)
                for (UINT32 i = 0; i < entries; i++)
                    if (is_bank(t->table[i]))
                        t->page[i] = page_base(space, t, t->table[i]);
    }
}

// The fill of the table bytes; 0 when a subtable could not be had.
int table_fill_codes(AddressSpace *space, int direction, UINT32 start, UINT32 end, UINT8 code)
{
    if (start > end)
        return 1;
    LookupTable *t = direction == MEM_DIR_READ ? &space->read : &space->write;
    if (code != MH_RAM && code != MH_ROM && code != MH_RAMROM) {
        t->handlers[code].offset = start;
        if (is_bank(code)) {
            if (direction == MEM_DIR_READ)
                banks[code].read_start = start;
            else
                banks[code].write_start = start;
        }
    }
    Geometry g = space_geometry(space);
    UINT32 l2mask = (1u << g.l2) - 1;
    UINT32 l1s = start >> (g.l2 + g.shift), l2s = (start >> g.shift) & l2mask;
    UINT32 l1e = end >> (g.l2 + g.shift), l2e = (end >> g.shift) & l2mask;

    if (l2s != 0) {
        UINT8 *sub = subtable_get(space, t, l1s);
        if (!sub)
            return 0;
        if (l1s == l1e) {
            memset(sub + l2s, code, l2e - l2s + 1);
            return 1;
        }
        memset(sub + l2s, code, l2mask - l2s + 1);
        l1s++;
    }
    if (l2e != l2mask) {
        UINT8 *sub = subtable_get(space, t, l1e);
        if (!sub)
            return 0;
        memset(sub, code, l2e + 1);
        if (l1s == l1e)
            return 1;
        l1e--;
    }
    if (l1s <= l1e)
        memset(t->table + l1s, code, l1e - l1s + 1);
    return 1;
}

// The fill proper, the pages of the level-1 entries it touched following.
int table_fill(AddressSpace *space, int direction, UINT32 start, UINT32 end, UINT8 code)
{
    int ok = table_fill_codes(space, direction, start, end, code);
    if (start <= end) {
        Geometry g = space_geometry(space);
        const LookupTable *t = direction == MEM_DIR_READ ? &space->read : &space->write;
        UINT32 last = end >> (g.l2 + g.shift), entries = 1u << g.l1;
        pages_refresh(space, t, start >> (g.l2 + g.shift), last < entries ? last : entries - 1);
    }
    return ok;
}

// The dynamic code of a function in one handler array: an entry with the
// same function and start, or the first empty one; 0 when all are taken.
UINT8 dynamic_code(HandlerEntry *array, MemHandlerFn fn, UINT32 start)
{
    for (int code = MH_DYNAMIC; code < MEM_HANDLER_SLOTS; code++) {
        HandlerEntry &e = array[code];
        if (!e.handler.read8) {
            e.handler = fn;
            e.offset = start;
            return UINT8(code);
        }
        // All members share one representation; compare as the stored kind.
        if (memcmp(&e.handler, &fn, sizeof fn) == 0 && e.offset == start)
            return UINT8(code);
    }
    return 0;
}

} // namespace

void lookup_table_fill(AddressSpace *space, int direction, UINT32 start, UINT32 end, UINT8 code)
{
    table_fill(space, direction, start, end, code);
    if (is_bank(code))
        memory_refresh_host_bases();   // the bank's range start moved
}

namespace {

// A row bound to code 0 has neither memory nor a handler.
int no_handler(const AddressSpace *space, UINT32 start, UINT32 end)
{
    console_printf("cpu #%d: no handler for %x-%x\n", space->cpu, start, end);
    return 0;
}

// The dynamic code of a handler function installed at `start`; 0 with a
// message when its kind does not suit the space or no slot is left.
UINT8 function_code(AddressSpace *space, int direction, MemHandler handler, UINT32 start)
{
    if (handler.kind != array_kind(direction, space->data_bits)) {
        console_printf("cpu #%d: handler of another bus width or direction in a %d-bit map\n",
                       space->cpu, space->data_bits);
        return 0;
    }
    LookupTable *t = direction == MEM_DIR_READ ? &space->read : &space->write;
    UINT8 code = dynamic_code(t->handlers, handler.fn, start);
    if (!code)
        console_printf("cpu #%d: ran out of handler slots\n", space->cpu);
    return code;
}

// A bank standing for the RAM range starting at `start` of a CPU: the one it
// already has, or the first unused one; 0 with a message when none is left.
UINT8 sparse_bank(int cpu, UINT32 start)
{
    for (int n = 1; n <= MEM_BANK_COUNT; n++) {
        BankEntry &b = banks[n];
        if (!b.used || (b.cpu == cpu && b.base_start == start)) {
            b.used = 1;
            b.cpu = UINT8(cpu);
            b.base_start = start;
            return UINT8(n);
        }
    }
    console_printf("cpu #%d: ran out of banks for sparse memory regions!\n", cpu);
    return 0;
}

// Whether [start, end] of a CPU lies inside its region.
bool in_region(int cpu, UINT32 start, UINT32 end)
{
    const MemoryContext &c = contexts[cpu];
    return c.ram_base && end < c.ram_length && start <= end;
}

} // namespace

// Installs one memory row. RAM that the region does not hold is served by a
// bank over its RamBlock, so accessors never reach past the region.
int address_space_install(AddressSpace *space, int direction, UINT32 start, UINT32 end,
                          MemHandler handler)
{
    int cpu = space->cpu;
    UINT8 code;
    if (handler.is_code()) {
        code = handler.code;
        if (code == MH_NONE)
            return no_handler(space, start, end);
        if (direction == MEM_DIR_READ && (code == MH_ROM || code == MH_RAMROM))
            code = MH_RAM;
        bool ram_like = code == MH_RAM || (direction == MEM_DIR_WRITE && code == MH_RAMROM);
        if (ram_like && start <= end && !in_region(cpu, start, end)) {
            if (!ram_span(cpu, start, end - start + 1)) {
                // Installed at run time over memory nothing holds yet.
                if (memory_find_ram_pointer(cpu, start) || memory_find_ram_pointer(cpu, end) ||
                    !ram_block_add(cpu, start, end)) {
                    console_printf("cpu #%d: no memory for RAM at %x-%x\n", cpu, start, end);
                    return 0;
                }
            }
            code = sparse_bank(cpu, start);
            if (!code)
                return 0;
        }
    } else {
        code = function_code(space, direction, handler, start);
    }
    if (code == MH_NONE)
        return 0;   // its message is printed
    if (!table_fill(space, direction, start, end, code))
        return 0;
    if (is_bank(code)) {
        active_memory.bank_base[code] = memory_find_ram_pointer(cpu, start);
        memory_refresh_host_bases();
    }
    return 1;
}

int port_space_install(AddressSpace *space, int direction, UINT32 start, UINT32 end,
                       MemHandler handler)
{
    UINT8 code;
    if (handler.is_code()) {
        code = handler.code;
        if (code == MH_NONE)
            return no_handler(space, start, end);
        // The port read arrays have no ROM handler: such rows read as RAM.
        if (direction == MEM_DIR_READ && (code == MH_ROM || code == MH_RAMROM))
            code = MH_RAM;
    } else {
        code = function_code(space, direction, handler, start);
    }
    if (code == MH_NONE)
        return 0;   // its message is printed
    return table_fill(space, direction, start, end, code);
}

// ---------------------------------------------------------------------------
// Built-in handlers.

namespace {

template <int N> UINT8 bank_read8(UINT32 offset) { return active_memory.bank_base[N][offset]; }
template <int N> void bank_write8(UINT32 offset, UINT8 data)
{
    active_memory.bank_base[N][offset] = data;
}

UINT8 ram_read8(UINT32 offset) { return ram_here()[offset]; }
void ram_write8(UINT32 offset, UINT8 data) { ram_here()[offset] = data; }
UINT8 nop_read8(UINT32) { return 0; }
UINT16 nop_read16(UINT32, UINT16) { return 0; }
UINT32 nop_read32(UINT32, UINT32) { return 0; }
void nop_write8(UINT32, UINT8) {}
void nop_write16(UINT32, UINT16, UINT16) {}
void nop_write32(UINT32, UINT32, UINT32) {}

// Distance from the op-code argument base to the op-code copy.
inline intptr_t opcode_copy_distance()
{
    return reinterpret_cast<intptr_t>(active_memory.opcode_base) -
           reinterpret_cast<intptr_t>(active_memory.opcode_arg_base);
}
inline UINT8 *opcode_copy_of(UINT8 *p)
{
    return reinterpret_cast<UINT8 *>(reinterpret_cast<intptr_t>(p) + opcode_copy_distance());
}

void ramrom_write8(UINT32 offset, UINT8 data)
{
    ram_here()[offset] = data;
    *opcode_copy_of(ram_here() + offset) = data;
}
template <typename T> void ramrom_write(UINT32 offset, T data, T mem_mask)
{
    UINT8 *p = ram_here() + size_t(offset) * sizeof(T);
    host_merge<T>(p, data, mem_mask);
    host_merge<T>(opcode_copy_of(p), data, mem_mask);
}

// The log lines of unmapped and ROM accesses. They start with the active CPU
// and its PC; the address is the handler offset times the unit size, the
// mask shown is that of the lanes accessed (NOT mem_mask).
void log_access(const char *what, int bytes, bool write, UINT32 address, UINT32 data,
                UINT32 lanes)
{
    static const char *const unit[] = { "", "byte", "word", "", "dword" };
    char tail[48];
    int digits = 2 * bytes;
    if (bytes == 1)
        snprintf(tail, sizeof tail, write ? " = %02X" : "", data & 0xFF);
    else if (write)
        snprintf(tail, sizeof tail, " = %0*X & %0*X", digits, data, digits, lanes);
    else
        snprintf(tail, sizeof tail, " & %0*X", digits, lanes);
    errorlog_printf("cpu #%d (PC=%08X): %s%s %s %08X%s\n", activecpu, active_pc(), what,
                    unit[bytes], write ? "write to" : "read from", address, tail);
}

// ROM: writes are logged and dropped.
template <typename T> void rom_write(UINT32 offset, T data, T mem_mask)
{
    UINT32 address = offset * UINT32(sizeof(T));
    if (sizeof(T) == 1)
        errorlog_printf("cpu #%d (PC=%08X): byte write to ROM %08X = %02X\n", activecpu,
                        active_pc(), address, UINT32(data) & 0xFF);
    else
        log_access("", sizeof(T), true, address, data, T(~mem_mask));
}
void rom_write8(UINT32 offset, UINT8 data) { rom_write<UINT8>(offset, data, 0); }

// Unmapped accesses are logged. On CPUs of 20 or fewer address bits a memory
// access then reaches RAM at the same place, as far as the CPU's memory
// goes; beyond it, and above 20 bits, reads give 0 and writes are dropped.
UINT8 *unmapped_ram(UINT32 address, UINT32 size)
{
    int cpu = active_memory.context_cpu;
    if (cpu < 0 || contexts[cpu].memory.address_bits > 20)
        return nullptr;
    return ram_span(cpu, address, size);
}

template <typename T, int SPACE> T unmapped_read(UINT32 offset, T mem_mask)
{
    UINT32 address = offset * UINT32(sizeof(T));
    log_access(SPACE == MEM_SPACE_MEMORY ? "unmapped memory " : "unmapped port ", sizeof(T),
               false, address, 0, T(~mem_mask));
    const UINT8 *p = SPACE == MEM_SPACE_MEMORY ? unmapped_ram(address, sizeof(T)) : nullptr;
    return p ? host_load<T>(p) : 0;
}
template <typename T, int SPACE> void unmapped_write(UINT32 offset, T data, T mem_mask)
{
    UINT32 address = offset * UINT32(sizeof(T));
    log_access(SPACE == MEM_SPACE_MEMORY ? "unmapped memory " : "unmapped port ", sizeof(T),
               true, address, data, T(~mem_mask));
    if (UINT8 *p = SPACE == MEM_SPACE_MEMORY ? unmapped_ram(address, sizeof(T)) : nullptr)
        host_merge<T>(p, data, mem_mask);
}
template <int SPACE> UINT8 unmapped_read8(UINT32 offset)
{
    return unmapped_read<UINT8, SPACE>(offset, 0);
}
template <int SPACE> void unmapped_write8(UINT32 offset, UINT8 data)
{
    unmapped_write<UINT8, SPACE>(offset, data, 0);
}

} // namespace

// The 8-bit memory functions of codes 0-31; banks 1-24 first.
#define BANK_HANDLERS(kind) \
    kind<1>, kind<2>, kind<3>, kind<4>, kind<5>, kind<6>, kind<7>, kind<8>, kind<9>, kind<10>, \
    kind<11>, kind<12>, kind<13>, kind<14>, kind<15>, kind<16>, kind<17>, kind<18>, kind<19>, \
    kind<20>, kind<21>, kind<22>, kind<23>, kind<24>
const mem_read8_handler static_read8_handlers[MEM_STATIC_CODES] = {
    nullptr, BANK_HANDLERS(bank_read8), ram_read8, nullptr, nullptr, nop_read8,
    nullptr, nullptr, unmapped_read8<MEM_SPACE_MEMORY> };
const mem_write8_handler static_write8_handlers[MEM_STATIC_CODES] = {
    nullptr, BANK_HANDLERS(bank_write8), ram_write8, rom_write8, ramrom_write8, nop_write8,
    nullptr, nullptr, unmapped_write8<MEM_SPACE_MEMORY> };
#undef BANK_HANDLERS

namespace {

void static_handlers_init()
{
    memory_state.handler_arrays = {};
    for (int space = 0; space < 2; space++) {
        HandlerEntry *r8 = handler_arrays[space][MEM_DIR_READ][0];
        HandlerEntry *w8 = handler_arrays[space][MEM_DIR_WRITE][0];
        for (int code = 1; code < MEM_STATIC_CODES; code++) {
            r8[code].handler.read8 = static_read8_handlers[code];
            w8[code].handler.write8 = static_write8_handlers[code];
        }
        HandlerEntry *r16 = handler_arrays[space][MEM_DIR_READ][1];
        HandlerEntry *w16 = handler_arrays[space][MEM_DIR_WRITE][1];
        HandlerEntry *r32 = handler_arrays[space][MEM_DIR_READ][2];
        HandlerEntry *w32 = handler_arrays[space][MEM_DIR_WRITE][2];
        r16[MH_NOP].handler.read16 = nop_read16;
        r32[MH_NOP].handler.read32 = nop_read32;
        w16[MH_NOP].handler.write16 = nop_write16;
        w32[MH_NOP].handler.write32 = nop_write32;
        w16[MH_ROM].handler.write16 = rom_write<UINT16>;
        w32[MH_ROM].handler.write32 = rom_write<UINT32>;
        w16[MH_RAMROM].handler.write16 = ramrom_write<UINT16>;
        w32[MH_RAMROM].handler.write32 = ramrom_write<UINT32>;
    }
    HandlerEntry (*mem)[3][MEM_HANDLER_SLOTS] = handler_arrays[MEM_SPACE_MEMORY];
    HandlerEntry (*port)[3][MEM_HANDLER_SLOTS] = handler_arrays[MEM_SPACE_PORT];
    mem[MEM_DIR_READ][1][MH_UNMAPPED].handler.read16 = unmapped_read<UINT16, MEM_SPACE_MEMORY>;
    mem[MEM_DIR_READ][2][MH_UNMAPPED].handler.read32 = unmapped_read<UINT32, MEM_SPACE_MEMORY>;
    mem[MEM_DIR_WRITE][1][MH_UNMAPPED].handler.write16 = unmapped_write<UINT16, MEM_SPACE_MEMORY>;
    mem[MEM_DIR_WRITE][2][MH_UNMAPPED].handler.write32 = unmapped_write<UINT32, MEM_SPACE_MEMORY>;
    port[MEM_DIR_READ][0][MH_UNMAPPED].handler.read8 = unmapped_read8<MEM_SPACE_PORT>;
    port[MEM_DIR_READ][1][MH_UNMAPPED].handler.read16 = unmapped_read<UINT16, MEM_SPACE_PORT>;
    port[MEM_DIR_READ][2][MH_UNMAPPED].handler.read32 = unmapped_read<UINT32, MEM_SPACE_PORT>;
    port[MEM_DIR_WRITE][0][MH_UNMAPPED].handler.write8 = unmapped_write8<MEM_SPACE_PORT>;
    port[MEM_DIR_WRITE][1][MH_UNMAPPED].handler.write16 = unmapped_write<UINT16, MEM_SPACE_PORT>;
    port[MEM_DIR_WRITE][2][MH_UNMAPPED].handler.write32 = unmapped_write<UINT32, MEM_SPACE_PORT>;
}

} // namespace

// ---------------------------------------------------------------------------
// Accessor sets: one template per (address bits, data bits, byte order,
// space). The geometry is built in: level 1 is indexed with a fixed shift and
// subtables sit at 2^L1 + (code - 192) x 2^L2.

namespace {

template <int ABITS, int DBITS, bool BE, int SPACE> struct Bus {
    static constexpr int S = mem_bus_shift(DBITS);
    static constexpr int E = ABITS - S;
    static constexpr int L1 = mem_level1_bits(E);
    static constexpr int L2 = E - L1;
    static constexpr int W = width_index(DBITS);
    static constexpr UINT32 L2MASK = (1u << L2) - 1;

    static UINT32 mask()
    {
        return SPACE == MEM_SPACE_MEMORY ? active_memory.memory_address_mask
                                         : active_memory.port_address_mask;
    }
    static const UINT8 *table(int direction)
    {
        if (SPACE == MEM_SPACE_MEMORY)
            return direction == MEM_DIR_READ ? active_memory.memory_read_table
                                             : active_memory.memory_write_table;
        return direction == MEM_DIR_READ ? active_memory.port_read_table
                                         : active_memory.port_write_table;
    }
    static HandlerEntry *handlers(int direction) { return handler_arrays[SPACE][direction][W]; }

    __attribute__((always_inline)) static UINT8 subtable_code(const UINT8 *t, UINT32 a,
                                                              UINT32 code)
    {
        return t[(1u << L1) + (UINT32(code - MH_SUBTABLE) << L2) + ((a >> S) & L2MASK)];
    }
    __attribute__((always_inline)) static UINT8 lookup(const UINT8 *t, UINT32 a)
    {
        UINT8 code = t[a >> (L2 + S)];
        if (code >= MH_SUBTABLE)
            code = subtable_code(t, a, code);
        return code;
    }

    // Host offset and lane shift of a narrow unit at address a (T = UINT8 or
    // UINT16 on a wider bus).
    template <typename T> static constexpr UINT32 host_xor()
    {
        return BE ? (DBITS / 8 - sizeof(T)) : 0;
    }
    // Host offset of a unit of T at offset a of a block: the aligned unit
    // that holds a (as the inline accessors take it), never past the block.
    template <typename T> static constexpr UINT32 host_offset(UINT32 a)
    {
        return (a & ~UINT32(sizeof(T) - 1)) ^ host_xor<T>();
    }
    template <typename T> static UINT32 lane_shift(UINT32 a)
    {
        UINT32 lane = a & (DBITS / 8 - 1) & ~UINT32(sizeof(T) - 1);
        return 8 * (BE ? (DBITS / 8 - sizeof(T) - lane) : lane);
    }

    typedef typename std::conditional<DBITS == 8, UINT8,
            typename std::conditional<DBITS == 16, UINT16, UINT32>::type>::type Unit;

    template <typename T> __attribute__((always_inline)) static T read(UINT32 address)
    {
        UINT32 a = address & mask();
        return read_code<T>(a, table(MEM_DIR_READ)[a >> (L2 + S)]);
    }

    // The access at masked address a whose level-1 byte is `code`.
    template <typename T> __attribute__((always_inline)) static T read_code(UINT32 a, UINT32 code)
    {
        if (code >= MH_SUBTABLE)
            code = subtable_code(table(MEM_DIR_READ), a, code);
        if (DBITS == 8) {
            if (code == MH_RAM)
                return active_memory.bank_base[MH_RAM][a];
            const HandlerEntry &h = handlers(MEM_DIR_READ)[code];
            profiler_mark(PROFILER_MEMREAD);
            T v = T(h.handler.read8(a - h.offset));
            profiler_mark(PROFILER_END);
            return v;
        }
        const HandlerEntry &h = handlers(MEM_DIR_READ)[code];
        a -= h.offset;
        if (code <= MH_RAM)
            return host_load<T>(active_memory.bank_base[code] + host_offset<T>(a));
        if (sizeof(T) == sizeof(Unit))
            return T(call_read(h, a >> S, 0));
        UINT32 shift = lane_shift<T>(a);
        Unit mem_mask = Unit(~(Unit(T(~T(0))) << shift));
        return T(call_read(h, a >> S, mem_mask) >> shift);
    }

    template <typename T> __attribute__((always_inline)) static void write(UINT32 address, T data)
    {
        UINT32 a = address & mask();
        write_code<T>(a, table(MEM_DIR_WRITE)[a >> (L2 + S)], data);
    }

    template <typename T>
    __attribute__((always_inline)) static void write_code(UINT32 a, UINT32 code, T data)
    {
        if (code >= MH_SUBTABLE)
            code = subtable_code(table(MEM_DIR_WRITE), a, code);
        if (DBITS == 8) {
            if (code == MH_RAM) {
                active_memory.bank_base[MH_RAM][a] = UINT8(data);
                return;
            }
            const HandlerEntry &h = handlers(MEM_DIR_WRITE)[code];
            profiler_mark(PROFILER_MEMWRITE);
            h.handler.write8(a - h.offset, UINT8(data));
            profiler_mark(PROFILER_END);
            return;
        }
        const HandlerEntry &h = handlers(MEM_DIR_WRITE)[code];
        a -= h.offset;
        if (code <= MH_RAM) {
            host_store<T>(active_memory.bank_base[code] + host_offset<T>(a), data);
            return;
        }
        if (sizeof(T) == sizeof(Unit)) {
            call_write(h, a >> S, Unit(data), 0);
            return;
        }
        UINT32 shift = lane_shift<T>(a);
        Unit mem_mask = Unit(~(Unit(T(~T(0))) << shift));
        call_write(h, a >> S, Unit(Unit(data) << shift), mem_mask);
    }

    static Unit call_read(const HandlerEntry &h, UINT32 offset, Unit mem_mask)
    {
        profiler_mark(PROFILER_MEMREAD);
        Unit v;
        if constexpr (DBITS == 16)
            v = h.handler.read16(offset, mem_mask);
        else
            v = h.handler.read32(offset, mem_mask);
        profiler_mark(PROFILER_END);
        return v;
    }
    static void call_write(const HandlerEntry &h, UINT32 offset, Unit data, Unit mem_mask)
    {
        profiler_mark(PROFILER_MEMWRITE);
        if constexpr (DBITS == 16)
            h.handler.write16(offset, data, mem_mask);
        else
            h.handler.write32(offset, data, mem_mask);
        profiler_mark(PROFILER_END);
    }

    // Moves the op-code bases to the memory behind a new PC.
    static void set_opcode_base(UINT32 pc)
    {
        if (active_memory.opbase_handler) {
            pc = active_memory.opbase_handler(pc);
            if (pc == 0xFFFFFFFF)
                return;
        }
        pc &= active_memory.memory_address_mask;
        UINT8 code = lookup(active_memory.memory_read_table, pc);
        bool ram = code == MH_RAM || code == MH_ROM || code == MH_RAMROM;
        // The bases are already those of the CPU's RAM (whose codes keep
        // handler offset 0): the update would store what is there.
        if (ram && code == active_memory.last_opcode_entry &&
            active_memory.opcode_arg_base == active_memory.bank_base[MH_RAM])
            return;
        UINT8 *base;
        if (ram)
            base = active_memory.bank_base[MH_RAM];
        else if (is_bank(code))
            base = active_memory.bank_base[code];
        else {
            // Refused: the bases and their entry stay together. Recording
            // this code would tell the cores that the old bases cover the
            // pages of the I/O entry.
            // (The loaded CPU's, which is the active one wherever a CPU is.)
            int cpu = active_memory.context_cpu;
            errorlog_printf("cpu #%d (PC=%08X): warning - op-code execute on mapped I/O\n", cpu,
                            cpunum_get_reg(cpu, REG_PC));
            return;
        }
        active_memory.last_opcode_entry = code;
        // Pointer arithmetic through integers: the bases may point before
        // the block they index into.
        intptr_t arg = reinterpret_cast<intptr_t>(base) -
                       intptr_t(handler_arrays[MEM_SPACE_MEMORY][MEM_DIR_READ][W][code].offset);
        intptr_t distance = opcode_copy_distance();
        active_memory.opcode_base = reinterpret_cast<UINT8 *>(arg + distance);
        active_memory.opcode_arg_base = reinterpret_cast<UINT8 *>(arg);
    }
};

} // namespace

// What the inline memory accessors leave to the memory system, one read and
// one write per unit of each set.
#define MEM_ACCESS_UNIT(T, abits, dbits, be) \
    template <> T mem_access_read<abits, dbits, be, T>(UINT32 a, UINT32 code) \
    { return Bus<abits, dbits, be, MEM_SPACE_MEMORY>::read_code<T>(a, code); } \
    template <> void mem_access_write<abits, dbits, be, T>(UINT32 a, UINT32 code, T data) \
    { Bus<abits, dbits, be, MEM_SPACE_MEMORY>::write_code<T>(a, code, data); }
#define MEM_DEFINE_D8(sfx, ...) MEM_ACCESS_UNIT(UINT8, __VA_ARGS__) \
    CPU_SLICE_PATH void mem_set_opcode_base_##sfx(UINT32 pc) \
    { Bus<__VA_ARGS__, MEM_SPACE_MEMORY>::set_opcode_base(pc); }
#define MEM_DEFINE_D16(sfx, ...) MEM_DEFINE_D8(sfx, __VA_ARGS__) MEM_ACCESS_UNIT(UINT16, __VA_ARGS__)
#define MEM_DEFINE_D32(sfx, ...) MEM_DEFINE_D16(sfx, __VA_ARGS__) MEM_ACCESS_UNIT(UINT32, __VA_ARGS__)

// One read and one write port accessor of a unit: port_read_unit_sfx and
// port_write_unit_sfx, e.g. port_read_byte_a16d8.
#define PORT_PAIR(unit, T, sfx, abits, dbits, be) \
    T port_read_##unit##_##sfx(UINT32 address) \
    { return Bus<abits, dbits, be, MEM_SPACE_PORT>::read<T>(address); } \
    void port_write_##unit##_##sfx(UINT32 address, T data) \
    { Bus<abits, dbits, be, MEM_SPACE_PORT>::write<T>(address, data); }
#define PORT_DEFINE_D8(sfx, ...) PORT_PAIR(byte, UINT8, sfx, __VA_ARGS__)
#define PORT_DEFINE_D16(sfx, ...) PORT_DEFINE_D8(sfx, __VA_ARGS__) \
    PORT_PAIR(word, UINT16, sfx, __VA_ARGS__)
#define PORT_DEFINE_D32(sfx, ...) PORT_DEFINE_D16(sfx, __VA_ARGS__) \
    PORT_PAIR(dword, UINT32, sfx, __VA_ARGS__)

MEM_SETS_D8(MEM_DEFINE_D8)
MEM_SETS_D16(MEM_DEFINE_D16)
MEM_SETS_D32(MEM_DEFINE_D32)
PORT_SETS_D8(PORT_DEFINE_D8)
PORT_SETS_D16(PORT_DEFINE_D16)
PORT_SETS_D32(PORT_DEFINE_D32)

#define READMEM_ROW(sfx, abits, ...) { abits, mem_read_byte_##sfx },
const ReadmemToBitsEntry readmem_to_bits[READMEM_TO_BITS_COUNT] = {
    MEM_SETS_D8(READMEM_ROW) MEM_SETS_D16(READMEM_ROW) MEM_SETS_D32(READMEM_ROW) };
#undef READMEM_ROW

int memory_address_bits(int cpu, UINT8 (*read_byte)(UINT32 address))
{
    for (const ReadmemToBitsEntry &e : readmem_to_bits)
        if (e.read_byte == read_byte)
            return e.address_bits;
    console_printf("CPU #%d memory handlers don't have a table entry in readmem_to_bits!\n", cpu);
    exit(1);
}

int port_address_bits(int)
{
    return 16;
}

// ---------------------------------------------------------------------------
// Building.

namespace {

int address_space_init(AddressSpace *space, int cpu, int space_kind, int address_bits,
                       int data_bits)
{
    space->cpu = cpu;
    space->address_bits = address_bits;
    space->data_bits = data_bits;
    space->effective_bits = address_bits - mem_bus_shift(data_bits);
    space->address_mask = 0xFFFFFFFFu >> (32 - address_bits);
    size_t l1size = size_t(1) << mem_level1_bits(space->effective_bits);
    // A direction's allocation, told when refused.
    auto got = [cpu](const void *p, const char *direction) {
        if (!p)
            console_printf("cpu #%d couldn't allocate %s table\n", cpu, direction);
        return p != nullptr;
    };
    space->read.table = static_cast<UINT8 *>(guarded_malloc(l1size));
    space->write.table = static_cast<UINT8 *>(guarded_malloc(l1size));
    if (!got(space->read.table, "read") || !got(space->write.table, "write"))
        return 0;
    memset(space->read.table, MH_UNMAPPED, l1size);
    memset(space->write.table, MH_UNMAPPED, l1size);
    // Fresh pages are all 0 (the allocator zero-fills): nothing in place.
    space->read.page = space->write.page = nullptr;
    if (space_kind == MEM_SPACE_MEMORY) {
        space->read.page = static_cast<uintptr_t *>(guarded_malloc(l1size * sizeof(uintptr_t)));
        space->write.page = static_cast<uintptr_t *>(guarded_malloc(l1size * sizeof(uintptr_t)));
        if (!got(space->read.page, "read") || !got(space->write.page, "write"))
            return 0;
    }
    space->read.subtable_count = space->read.subtable_alloc = 0;
    space->write.subtable_count = space->write.subtable_alloc = 0;
    space->read.handlers = handler_array(space_kind, MEM_DIR_READ, data_bits);
    space->write.handlers = handler_array(space_kind, MEM_DIR_WRITE, data_bits);
    return 1;
}

int width_code(int data_bits)
{
    return data_bits == 8 ? 1 : data_bits == 16 ? 2 : data_bits == 32 ? 3 : 0;
}

int memory_contexts_init()
{
    // The contexts and the encrypted ranges are fresh: memory_init_config
    // began with memory_shutdown.
    for (int i = 0; i < machine.cpu_count; i++) {
        const MemoryCpuConfig &cfg = machine.cpu[i];
        MemoryContext &c = contexts[i];
        c.ram_base = c.opcode_arg_base = c.opcode_base = cfg.region;
        c.ram_length = cfg.region ? cfg.region_length : 0;
        c.last_opcode_entry = MH_ROM;
        c.opbase_handler = nullptr;
        int width = cfg.databus_width;
        if (!width_code(width)) {
            console_printf("cpu #%d has invalid memory width!\n", i);
            return 0;
        }
        if (!address_space_init(&c.memory, i, MEM_SPACE_MEMORY,
                                memory_address_bits(i, cfg.memory_read), width))
            return 0;
        int port_bits = port_address_bits(cpu_type_of(cfg.type_word));
        if (!address_space_init(&c.ports, i, MEM_SPACE_PORT, port_bits, width))
            return 0;
        if (cpu_type_of(cfg.type_word) == CPU_TYPE_Z80 && !(cfg.type_word & CPUFLAG_WIDE_PORTS))
            c.ports.address_mask = 0xFF;
    }
    return 1;
}

// Marks the banks a map names.
template <typename Row> void mark_banks(const Row *map)
{
    for (const Row *r = map; !map_row_is_end(r->start, r->end); r++)
        if (!map_row_is_marker(r->start, r->end) && r->handler.is_code() &&
            is_bank(r->handler.code)) {
            banks[r->handler.code].used = 1;
            banks[r->handler.code].cpu = 0xFF;
        }
}

// What a map's first marker must say, with the message for each mismatch.
struct MarkerRule {
    UINT32 space, direction;
    const char *wrong_space, *wrong_direction;
};

// Checks a map's first marker: space, direction and width.
template <typename Row>
int check_marker(const Row *map, int cpu, int width, const MarkerRule &rule,
                 const char *wrong_width)
{
    if (!map || !map_row_is_marker(map->start, map->end))
        return 1;
    UINT32 flags = map->end;
    if ((flags & MAPMARK_SPACE_MASK) != rule.space) {
        console_printf(rule.wrong_space, cpu);
        return 0;
    }
    if ((flags & MAPMARK_DIRECTION_MASK) != rule.direction) {
        console_printf(rule.wrong_direction, cpu);
        return 0;
    }
    if (int(flags & MAPMARK_WIDTH_MASK) != width_code(width)) {
        console_printf(wrong_width, cpu, width, flags);
        return 0;
    }
    return 1;
}

// Checks the width of a CPU and the markers of one pair of its maps.
template <typename WriteRow>
int check_maps(int cpu, const MemReadEntry *read_map, const WriteRow *write_map,
               const MarkerRule rules[2], const char *wrong_width)
{
    int width = machine.cpu[cpu].databus_width;
    if (!width_code(width)) {
        console_printf("cpu #%d has invalid memory width!\n", cpu);
        return 0;
    }
    return check_marker(read_map, cpu, width, rules[0], wrong_width) &&
           check_marker(write_map, cpu, width, rules[1], wrong_width);
}

int memory_maps_verify()
{
    static const MarkerRule rules[2] = {
        { MAPMARK_MEMORY, MAPMARK_READ,
          "cpu #%d has port handlers in place of memory read handlers!\n",
          "cpu #%d has memory write handlers in place of memory read handlers!\n" },
        { MAPMARK_MEMORY, MAPMARK_WRITE,
          "cpu #%d has port handlers in place of memory write handlers!\n",
          "cpu #%d has memory read handlers in place of memory write handlers!\n" } };
    static const char wrong_width[] =
        "cpu #%d uses wrong data width memory handlers! (width = %d, memory = %08x)\n";
    for (BankEntry &b : banks)
        b = {};
    for (int i = 0; i < machine.cpu_count; i++) {
        const MemoryCpuConfig &cfg = machine.cpu[i];
        if (!check_maps(i, cfg.memory_read_map, cfg.memory_write_map, rules, wrong_width))
            return 0;
        if (cfg.memory_read_map)
            mark_banks(cfg.memory_read_map);
        if (cfg.memory_write_map)
            mark_banks(cfg.memory_write_map);
    }
    return 1;
}

int port_maps_verify()
{
    static const MarkerRule rules[2] = {
        { MAPMARK_PORT, MAPMARK_READ,
          "cpu #%d has memory handlers in place of I/O read handlers!\n",
          "cpu #%d has port write handlers in place of port read handlers!\n" },
        { MAPMARK_PORT, MAPMARK_WRITE,
          "cpu #%d has memory handlers in place of I/O write handlers!\n",
          "cpu #%d has port read handlers in place of port write handlers!\n" } };
    static const char wrong_width[] =
        "cpu #%d uses wrong data width port handlers! (width = %d, memory = %08x)\n";
    for (int i = 0; i < machine.cpu_count; i++)
        if (!check_maps(i, machine.cpu[i].port_read_map, machine.cpu[i].port_write_map, rules,
                        wrong_width))
            return 0;
    return 1;
}

// Whether a row needs memory of its own beyond the region.
bool row_qualifies(const MemHandler &h, bool has_base_out, int address_bits)
{
    if (has_base_out)
        return true;
    if (h.is_code() && h.code >= 1 && h.code <= MH_RAMROM)
        return true;
    return !(h.is_code() && h.code == MH_NOP) && address_bits > 20;
}

// Walks the qualifying rows of both memory maps of a CPU.
template <typename Fn> void for_each_qualifying_row(const MemoryCpuConfig &cfg, int bits, Fn fn)
{
    if (const MemReadEntry *r = cfg.memory_read_map)
        for (; !map_row_is_end(r->start, r->end); r++)
            if (!map_row_is_marker(r->start, r->end) && row_qualifies(r->handler, false, bits))
                fn(r->start, r->end);
    if (const MemWriteEntry *w = cfg.memory_write_map)
        for (; !map_row_is_end(w->start, w->end); w++)
            if (!map_row_is_marker(w->start, w->end) &&
                row_qualifies(w->handler, w->base_out != nullptr, bits))
                fn(w->start, w->end);
}

int ram_blocks_allocate()
{
    for (int i = 0; i < machine.cpu_count; i++) {
        const MemoryCpuConfig &cfg = machine.cpu[i];
        int bits = contexts[i].memory.address_bits;
        UINT64 p = contexts[i].ram_length;
        for (;;) {
            UINT64 lowest = UINT64(1) << 32;
            for_each_qualifying_row(cfg, bits, [&](UINT32 s, UINT32 e) {
                if (e >= p && s < lowest)
                    lowest = s;
            });
            if (lowest >> 32)
                break;
            UINT32 end = UINT32(lowest);
            bool changed = true;
            while (changed) {
                changed = false;
                for_each_qualifying_row(cfg, bits, [&](UINT32 s, UINT32 e) {
                    if (UINT64(s) <= UINT64(end) + 1 && e > end) {
                        end = e;
                        changed = true;
                    }
                });
            }
            if (!ram_block_add(i, UINT32(lowest), end))
                return 0;
            p = UINT64(end) + 1;
        }
    }
    return 1;
}

// Sets a space's address mask from the MAPMARK_ADDRBITS markers of a map.
template <typename Row> void apply_addrbits(const Row *map, AddressSpace *space)
{
    for (const Row *r = map; !map_row_is_end(r->start, r->end); r++)
        if (map_row_is_marker(r->start, r->end) && (r->end & MAPMARK_ADDRBITS)) {
            UINT32 n = r->end & 0xFF;
            space->address_mask = n >= 32 ? 0xFFFFFFFFu : UINT32((UINT64(1) << n) - 1);
        }
}

// The host pointer variable a write row names.
void store_base_out(void *base_out, UINT8 *pointer)
{
    memcpy(base_out, &pointer, sizeof pointer);
}

int memory_tables_populate()
{
    for (int i = 0; i < machine.cpu_count; i++) {
        const MemoryCpuConfig &cfg = machine.cpu[i];
        AddressSpace *space = &contexts[i].memory;
        if (const MemReadEntry *map = cfg.memory_read_map) {
            apply_addrbits(map, space);
            for (int k = map_row_count(map); k-- > 0;)
                if (!map_row_is_marker(map[k].start, map[k].end) &&
                    !address_space_install(space, MEM_DIR_READ, map[k].start, map[k].end,
                                           map[k].handler))
                    return 0;
        }
        if (const MemWriteEntry *map = cfg.memory_write_map) {
            apply_addrbits(map, space);
            for (int k = map_row_count(map); k-- > 0;) {
                const MemWriteEntry *w = &map[k];
                if (map_row_is_marker(w->start, w->end))
                    continue;
                if (!address_space_install(space, MEM_DIR_WRITE, w->start, w->end, w->handler))
                    return 0;
                if (w->base_out)
                    store_base_out(w->base_out, memory_find_ram_pointer(i, w->start));
                if (w->size_out)
                    *w->size_out = w->end - w->start + 1;
            }
        }
    }
    return 1;
}

int port_tables_populate()
{
    for (int i = 0; i < machine.cpu_count; i++) {
        const MemoryCpuConfig &cfg = machine.cpu[i];
        AddressSpace *space = &contexts[i].ports;
        const MemReadEntry *maps[2] = { cfg.port_read_map, cfg.port_write_map };
        for (int dir = MEM_DIR_READ; dir <= MEM_DIR_WRITE; dir++) {
            const MemReadEntry *map = maps[dir];
            if (!map)
                continue;
            apply_addrbits(map, space);
            for (int k = map_row_count(map); k-- > 0;)
                if (!map_row_is_marker(map[k].start, map[k].end) &&
                    !port_space_install(space, dir, map[k].start, map[k].end, map[k].handler))
                    return 0;
        }
    }
    return 1;
}

} // namespace

const MemoryCpuConfig *memory_cpu_config(int cpu)
{
    return cpu >= 0 && cpu < machine.cpu_count ? &machine.cpu[cpu] : nullptr;
}

int memory_init_config(const MemoryMachineConfig *config)
{
    memory_shutdown();
    machine = *config;
    if (machine.cpu_count < 0 || machine.cpu_count > MEM_MAX_CPU)
        machine.cpu_count = 0;
    active_memory.context_cpu = -1;
    static_handlers_init();
    if (!memory_contexts_init() || !memory_maps_verify() || !port_maps_verify() ||
        !ram_blocks_allocate() || !memory_tables_populate() || !port_tables_populate())
        return 0;
    for (int i = 0; i < machine.cpu_count; i++)
        context_view_refresh(contexts[i]);
    memory_state_register();
    return 1;
}

void memory_shutdown()
{
    for (MemoryContext &c : contexts) {
        guarded_free(c.memory.read.table);
        guarded_free(c.memory.write.table);
        guarded_free(c.memory.read.page);
        guarded_free(c.memory.write.page);
        guarded_free(c.ports.read.table);
        guarded_free(c.ports.write.table);
    }
    for (int i = 0; i < ram_block_count; i++)
        guarded_free(ram_blocks[i].data);
    // The built-in handlers stay set until the next memory_init clears them.
    MemoryHandlerArrays kept = memory_state.handler_arrays;
    memory_state = {};
    memory_state.handler_arrays = kept;
}
MODULE_RESET(memory_shutdown);

CPU_SLICE_PATH void memory_set_context(int cpu)
{
    // The active copies are the loaded CPU's own: loading it again would
    // change nothing.
    if (cpu == active_memory.context_cpu || cpu < 0 || cpu >= machine.cpu_count)
        return;
    if (active_memory.context_cpu >= 0) {
        MemoryContext &old = contexts[active_memory.context_cpu];
        old.opcode_arg_base = active_memory.opcode_arg_base;
        old.opcode_base = active_memory.opcode_base;
        old.last_opcode_entry = active_memory.last_opcode_entry;
    }
    const MemoryContext &c = contexts[cpu];
    static_cast<MemoryCpuView &>(active_memory) = c;
    active_memory.bank_base[MH_RAM] = c.ram_base;
    active_memory.context_cpu = cpu;
}

void memory_refresh_host_bases()
{
    pages_refresh_banks();
}

// ---------------------------------------------------------------------------
// Inspection.

const MemoryContext *memory_get_context(int cpu)
{
    if (cpu < 0 || cpu >= MEM_MAX_CPU)
        return nullptr;
    // The loaded CPU's op-code bases as they are now, not as last loaded:
    // the answer does not depend on whether a switch has saved them since.
    MemoryContext &c = contexts[cpu];
    if (cpu == active_memory.context_cpu) {
        c.opcode_arg_base = active_memory.opcode_arg_base;
        c.opcode_base = active_memory.opcode_base;
        c.last_opcode_entry = active_memory.last_opcode_entry;
    }
    return &c;
}

const RamBlock *memory_ram_blocks(int *count)
{
    *count = ram_block_count;
    return ram_blocks;
}

const BankEntry *memory_bank_entries()
{
    return banks;
}

const HandlerEntry *memory_handler_array(int space, int direction, int data_bits)
{
    return handler_array(space, direction, data_bits);
}

namespace {

// The code bound to an address in one table of a space (0 without a table).
UINT8 space_lookup_code(const AddressSpace &space, const LookupTable &t, UINT32 address)
{
    if (!t.table)
        return 0;
    Geometry g = space_geometry(&space);
    UINT32 a = address & space.address_mask;
    UINT8 code = t.table[a >> (g.l2 + g.shift)];
    if (code >= MH_SUBTABLE)
        code = t.table[(1u << g.l1) + ((code - MH_SUBTABLE) << g.l2) +
                       ((a >> g.shift) & ((1u << g.l2) - 1))];
    return code;
}

} // namespace

UINT8 memory_lookup_code(int cpu, int space_kind, int direction, UINT32 address)
{
    if (cpu < 0 || cpu >= MEM_MAX_CPU)
        return 0;
    const AddressSpace &space = space_kind == MEM_SPACE_MEMORY ? contexts[cpu].memory : contexts[cpu].ports;
    return space_lookup_code(space, direction == MEM_DIR_READ ? space.read : space.write, address);
}

// The update's steps (set_opcode_base) on the CPU's own copies, without
// storing anything.
CPU_SLICE_PATH int memory_opcode_base_settled(int cpu, UINT32 pc)
{
    if (unsigned(cpu) >= unsigned(machine.cpu_count))
        return 0;
    const MemoryContext &c = contexts[cpu];
    const MemoryCpuView &v = cpu == active_memory.context_cpu ? static_cast<const MemoryCpuView &>(active_memory)
                                                              : static_cast<const MemoryCpuView &>(c);
    if (v.opbase_handler)
        return 0;
    UINT8 code = space_lookup_code(c.memory, c.memory.read, pc);
    if (code != v.last_opcode_entry)
        return 0;
    // The CPU's RAM (its codes keep handler offset 0), or a bank.
    if (code == MH_RAM || code == MH_ROM || code == MH_RAMROM)
        return v.opcode_arg_base == c.ram_base;
    if (!is_bank(code) || !active_memory.bank_base[code])
        return 0;
    intptr_t arg = reinterpret_cast<intptr_t>(active_memory.bank_base[code]) -
                   intptr_t(handler_array(MEM_SPACE_MEMORY, MEM_DIR_READ, c.memory.data_bits)[code].offset);
    return reinterpret_cast<intptr_t>(v.opcode_arg_base) == arg;
}

// ---------------------------------------------------------------------------
// Run-time installation.

namespace {

AddressSpace *installer_space(const char *name, int cpu, int space_kind, int data_bits)
{
    if (cpu < 0 || cpu >= machine.cpu_count) {
        console_printf("fatal: %s called for invalid cpu #%d\n", name, cpu);
        exit(1);
    }
    AddressSpace *space = space_kind == MEM_SPACE_MEMORY ? &contexts[cpu].memory
                                                         : &contexts[cpu].ports;
    if (space->data_bits != data_bits) {
        console_printf("fatal: %s called on %d-bit cpu\n", name, space->data_bits);
        exit(1);
    }
    return space;
}

UINT8 *install_memory(const char *name, int data_bits, int direction, int cpu, UINT32 start,
                      UINT32 end, MemHandler handler)
{
    AddressSpace *space = installer_space(name, cpu, MEM_SPACE_MEMORY, data_bits);
    if (!address_space_install(space, direction, start, end, handler))
        exit(1);
    return memory_find_ram_pointer(cpu, start);
}

void install_port(const char *name, int data_bits, int direction, int cpu, UINT32 start,
                  UINT32 end, MemHandler handler)
{
    AddressSpace *space = installer_space(name, cpu, MEM_SPACE_PORT, data_bits);
    if (!port_space_install(space, direction, start, end, handler))
        exit(1);
}

} // namespace

// The twelve installers: name, result type, data width, direction.
#define MEM_INSTALLER(name, type, bits, dir) \
    type *name(int cpu, UINT32 start, UINT32 end, MemHandler handler) \
    { return reinterpret_cast<type *>(install_memory(#name, bits, dir, cpu, start, end, handler)); }
#define PORT_INSTALLER(name, bits, dir) \
    void name(int cpu, UINT32 start, UINT32 end, MemHandler handler) \
    { install_port(#name, bits, dir, cpu, start, end, handler); }
MEM_INSTALLER(install_mem_read_handler, UINT8, 8, MEM_DIR_READ)
MEM_INSTALLER(install_mem_read16_handler, UINT16, 16, MEM_DIR_READ)
MEM_INSTALLER(install_mem_read32_handler, UINT32, 32, MEM_DIR_READ)
MEM_INSTALLER(install_mem_write_handler, UINT8, 8, MEM_DIR_WRITE)
MEM_INSTALLER(install_mem_write16_handler, UINT16, 16, MEM_DIR_WRITE)
MEM_INSTALLER(install_mem_write32_handler, UINT32, 32, MEM_DIR_WRITE)
PORT_INSTALLER(install_port_read_handler, 8, MEM_DIR_READ)
PORT_INSTALLER(install_port_read16_handler, 16, MEM_DIR_READ)
PORT_INSTALLER(install_port_read32_handler, 32, MEM_DIR_READ)
PORT_INSTALLER(install_port_write_handler, 8, MEM_DIR_WRITE)
PORT_INSTALLER(install_port_write16_handler, 16, MEM_DIR_WRITE)
PORT_INSTALLER(install_port_write32_handler, 32, MEM_DIR_WRITE)
#undef MEM_INSTALLER
#undef PORT_INSTALLER

namespace {

// Gives entry `bank` of the 8-bit memory handler array of a direction another
// handler, seeing what it would see in its own place moved by `offset`.
void set_bank_handler(int direction, int bank, int offset, MemHandler handler)
{
    if (!is_bank(UINT32(bank)))
        return;
    HandlerEntry &e = handler_arrays[MEM_SPACE_MEMORY][direction][0][bank];
    auto start_of = [direction](int n) {
        return direction == MEM_DIR_READ ? banks[n].read_start : banks[n].write_start;
    };
    UINT32 moved = UINT32(offset);
    if (!handler.is_code()) {
        if (handler.kind != array_kind(direction, 8))
            return;
        e.offset = start_of(bank) - moved;
        e.handler = handler.fn;
        return;
    }
    UINT8 code = handler.code < MEM_STATIC_CODES ? handler.code : UINT8(MH_NONE);
    bool ram = code == MH_RAM || code == MH_ROM || code == MH_RAMROM;
    e.offset = ram ? 0u - moved : start_of(is_bank(code) ? code : bank) - moved;
    if (direction == MEM_DIR_READ)
        e.handler.read8 = static_read8_handlers[ram ? UINT8(MH_RAM) : code];
    else
        e.handler.write8 = static_write8_handlers[code];
}

} // namespace

void memory_set_bank_read_handler(int bank, int offset, MemHandler handler)
{
    set_bank_handler(MEM_DIR_READ, bank, offset, handler);
}

void memory_set_bank_write_handler(int bank, int offset, MemHandler handler)
{
    set_bank_handler(MEM_DIR_WRITE, bank, offset, handler);
}

opbase_handler_fn memory_set_opbase_handler(int cpu, opbase_handler_fn hook)
{
    if (cpu < 0 || cpu >= MEM_MAX_CPU)
        return nullptr;
    opbase_handler_fn previous = contexts[cpu].opbase_handler;
    contexts[cpu].opbase_handler = hook;
    if (cpu == active_memory.context_cpu)
        active_memory.opbase_handler = hook;
    return previous;
}

void memory_set_opcode_base(int cpu, UINT8 *base)
{
    if (cpu < 0 || cpu >= MEM_MAX_CPU)
        return;
    if (cpu == active_memory.context_cpu)
        active_memory.opcode_base = base;
    else
        contexts[cpu].opcode_base = base;
}

void memory_set_encrypted_range(int cpu, UINT32 start, UINT32 end)
{
    if (cpu < 0 || cpu >= MEM_MAX_CPU)
        return;
    encrypted_range_start[cpu] = start;
    encrypted_range_end[cpu] = end;
}
