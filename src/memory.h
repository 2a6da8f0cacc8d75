// The memory system: every CPU reaches its memory and its I/O ports through
// two-level byte lookup tables built from the driver's maps. A table byte is a
// handler code: RAM and banks are served inline by the accessors, everything
// else through one call via a handler array.
#pragma once

#include "zytypes.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// RAM, ROM and banks hold each bus unit in host order, and the accessors and
// the CPU cores' opcode fetches read them as host integers: the tables and
// the region layout assume a little-endian host.
static_assert(std::endian::native == std::endian::little,
              "the memory system assumes a little-endian host");

// ---------------------------------------------------------------------------
// Handler functions, by data width of the bus. `offset` is the bus address
// minus the start of the handler's range, divided by the bus width in bytes.
// In mem_mask the bits of the byte lanes NOT accessed are set (0 = the whole
// unit); a write keeps them: new = (old & mem_mask) | (data & ~mem_mask).
typedef UINT8 (*mem_read8_handler)(UINT32 offset);
typedef void (*mem_write8_handler)(UINT32 offset, UINT8 data);
typedef UINT16 (*mem_read16_handler)(UINT32 offset, UINT16 mem_mask);
typedef void (*mem_write16_handler)(UINT32 offset, UINT16 data, UINT16 mem_mask);
typedef UINT32 (*mem_read32_handler)(UINT32 offset, UINT32 mem_mask);
typedef void (*mem_write32_handler)(UINT32 offset, UINT32 data, UINT32 mem_mask);

// The op-code base hook: receives the new PC, returns the PC to use, or
// 0xFFFFFFFF when it has set the bases itself.
typedef UINT32 (*opbase_handler_fn)(UINT32 pc);

// ---------------------------------------------------------------------------
// Handler codes: the value of every table byte and of every map row that does
// not name a function.
enum MemHandlerCode : UINT8 {
    MH_NONE = 0,        // no handler: only the result of an exhausted search
    MH_BANK1 = 1,       // .. MH_BANK24 = 24: bank n reads and writes bank_base[n]
    MH_BANK24 = 24,
    MH_RAM = 25,        // plain RAM at ram_base
    MH_ROM = 26,        // reads as RAM, writes are logged and dropped
    MH_RAMROM = 27,     // RAM whose writes also reach the op-code copy
    MH_NOP = 28,        // reads give 0, writes are ignored
    MH_UNMAPPED = 31,   // logged; every table starts filled with it
    MH_DYNAMIC = 32,    // 32-191: handler-array slots given to functions
    MH_SUBTABLE = 192,  // 192-255 (table bytes only): subtable code - 192
};
constexpr int MEM_BANK_COUNT = 24;
constexpr int MEM_STATIC_CODES = 32;    // codes 0-31 are built in
constexpr int MEM_HANDLER_SLOTS = 192;  // entries of one handler array
constexpr int MEM_MAX_SUBTABLES = 64;
constexpr int MEM_MAX_RAMBLOCKS = 64;
constexpr int MEM_MAX_CPU = 8;

constexpr MemHandlerCode MH_BANK(int n) { return MemHandlerCode(n); }

// Any of the handler function types, as one pointer.
union MemHandlerFn {
    mem_read8_handler read8;
    mem_write8_handler write8;
    mem_read16_handler read16;
    mem_write16_handler write16;
    mem_read32_handler read32;
    mem_write32_handler write32;
};

// The handler field of a map row or an installer argument: a built-in code
// (0-31) or a function of one of the six handler types.
struct MemHandler {
    enum Kind : UINT8 { CODE, READ8, WRITE8, READ16, WRITE16, READ32, WRITE32 };
    Kind kind;
    UINT8 code;      // the built-in code when kind is CODE
    MemHandlerFn fn;

    constexpr MemHandler() : kind(CODE), code(MH_NONE), fn{.read8 = nullptr} {}
    constexpr MemHandler(MemHandlerCode c) : kind(CODE), code(c), fn{.read8 = nullptr} {}
    constexpr MemHandler(mem_read8_handler f) : kind(READ8), code(0), fn{.read8 = f} {}
    constexpr MemHandler(mem_write8_handler f) : kind(WRITE8), code(0), fn{.write8 = f} {}
    constexpr MemHandler(mem_read16_handler f) : kind(READ16), code(0), fn{.read16 = f} {}
    constexpr MemHandler(mem_write16_handler f) : kind(WRITE16), code(0), fn{.write16 = f} {}
    constexpr MemHandler(mem_read32_handler f) : kind(READ32), code(0), fn{.read32 = f} {}
    constexpr MemHandler(mem_write32_handler f) : kind(WRITE32), code(0), fn{.write32 = f} {}

    constexpr bool is_code() const { return kind == CODE; }
};

// ---------------------------------------------------------------------------
// Map rows. A map is an array of rows ended by MAP_END. Memory read maps and
// both port maps use MemReadEntry rows; memory write maps MemWriteEntry rows.
struct MemReadEntry {
    UINT32 start;        // first address
    UINT32 end;          // last address, inclusive
    MemHandler handler;
};

struct MemWriteEntry {
    UINT32 start;
    UINT32 end;
    MemHandler handler;
    // When set: the address of a host pointer variable (of any object pointer
    // type) that receives the host address of the memory backing `start`.
    void *base_out = nullptr;
    UINT32 *size_out = nullptr;  // when set: receives end - start + 1
};

// Marker rows: start 0xFFFFFFFF, end holding the flags below (neither 0 nor
// 0xFFFFFFFF). A map begins with one; MAPMARK_ADDRBITS is honoured in any
// marker row, so it is written as a second marker after the first.
constexpr UINT32 MAPMARK_START = 0xFFFFFFFF;
constexpr UINT32 MAPMARK_WRITE = 0x80000000;     // direction field, bits 30-31
constexpr UINT32 MAPMARK_READ = 0x40000000;
constexpr UINT32 MAPMARK_PORT = 0x20000000;      // space field, bits 28-29
constexpr UINT32 MAPMARK_MEMORY = 0x10000000;
constexpr UINT32 MAPMARK_ADDRBITS = 0x08000000;  // bits 0-7: address mask width
constexpr UINT32 MAPMARK_DIRECTION_MASK = 0xC0000000;
constexpr UINT32 MAPMARK_SPACE_MASK = 0x30000000;
constexpr UINT32 MAPMARK_WIDTH_MASK = 0x00000003;
constexpr UINT32 MAPMARK_WIDTH8 = 1;
constexpr UINT32 MAPMARK_WIDTH16 = 2;
constexpr UINT32 MAPMARK_WIDTH32 = 3;

// One-line row builders for maps.
#define MAP_MARKER(flags) { MAPMARK_START, (flags), MemHandler() }
#define MEMORY_READ_MAP8   MAP_MARKER(MAPMARK_READ | MAPMARK_MEMORY | MAPMARK_WIDTH8)
#define MEMORY_READ_MAP16  MAP_MARKER(MAPMARK_READ | MAPMARK_MEMORY | MAPMARK_WIDTH16)
#define MEMORY_READ_MAP32  MAP_MARKER(MAPMARK_READ | MAPMARK_MEMORY | MAPMARK_WIDTH32)
#define MEMORY_WRITE_MAP8  MAP_MARKER(MAPMARK_WRITE | MAPMARK_MEMORY | MAPMARK_WIDTH8)
#define MEMORY_WRITE_MAP16 MAP_MARKER(MAPMARK_WRITE | MAPMARK_MEMORY | MAPMARK_WIDTH16)
#define MEMORY_WRITE_MAP32 MAP_MARKER(MAPMARK_WRITE | MAPMARK_MEMORY | MAPMARK_WIDTH32)
#define PORT_READ_MAP8     MAP_MARKER(MAPMARK_READ | MAPMARK_PORT | MAPMARK_WIDTH8)
#define PORT_READ_MAP16    MAP_MARKER(MAPMARK_READ | MAPMARK_PORT | MAPMARK_WIDTH16)
#define PORT_READ_MAP32    MAP_MARKER(MAPMARK_READ | MAPMARK_PORT | MAPMARK_WIDTH32)
#define PORT_WRITE_MAP8    MAP_MARKER(MAPMARK_WRITE | MAPMARK_PORT | MAPMARK_WIDTH8)
#define PORT_WRITE_MAP16   MAP_MARKER(MAPMARK_WRITE | MAPMARK_PORT | MAPMARK_WIDTH16)
#define PORT_WRITE_MAP32   MAP_MARKER(MAPMARK_WRITE | MAPMARK_PORT | MAPMARK_WIDTH32)
#define MAP_ADDRESS_BITS(n) MAP_MARKER(MAPMARK_ADDRBITS | (n))
#define MAP_END { 0xFFFFFFFF, 0, MemHandler() }

inline bool map_row_is_end(UINT32 start, UINT32 end) { return start == 0xFFFFFFFF && end == 0; }
inline bool map_row_is_marker(UINT32 start, UINT32 end)
{
    return start == MAPMARK_START && end != 0 && end != 0xFFFFFFFF;
}
// The rows of a map before its end row (markers included); 0 for none.
template <typename Row> int map_row_count(const Row *map)
{
    int n = 0;
    while (map && !map_row_is_end(map[n].start, map[n].end))
        n++;
    return n;
}

// ---------------------------------------------------------------------------
// Records of the memory system.

// One entry of a handler array: its function (null for the codes served
// inline) and the start address of the range it was installed for.
struct HandlerEntry {
    MemHandlerFn handler;
    UINT32 offset;
};

enum { MEM_SPACE_MEMORY = 0, MEM_SPACE_PORT = 1 };
enum { MEM_DIR_READ = 0, MEM_DIR_WRITE = 1 };

// One direction of one address space: the level-1 table of 2^L1 bytes
// followed by subtables of 2^L2 bytes each.
struct LookupTable {
    UINT8 *table;
    UINT8 subtable_count;
    UINT8 subtable_alloc;
    HandlerEntry *handlers;  // the array of its space, direction and width
    // Memory spaces only (null for ports): per level-1 entry, the host base
    // of the memory the accessors serve in place there, 0 for any other
    // entry (a subtable, a handler code; a bank on an 8-bit bus). The host
    // address of the bus unit at masked address a is base + a. Integers, as
    // a base may lie before the memory it reaches. Derived from the level-1
    // bytes, the CPU's RAM, bank_base and the banks' range starts: the
    // memory system brings it in step whenever one of them changes.
    uintptr_t *page;
};

struct AddressSpace {
    int cpu;
    int address_bits;
    int data_bits;        // 8, 16 or 32
    int effective_bits;   // address_bits minus 0, 1 or 2: tables index bus units
    UINT32 address_mask;
    LookupTable read;
    LookupTable write;
};

struct BankEntry {
    UINT8 used;
    UINT8 cpu;            // CPU of a sparse bank; 0xFF for a bank named in a map
    UINT32 base_start;    // start of the sparse RAM range the bank stands for
    UINT32 read_start;    // start of the read range last installed with it
    UINT32 write_start;
};

struct RamBlock {
    UINT32 start;
    UINT32 end;           // inclusive
    UINT8 region;         // 0x81 + CPU index
    UINT8 *data;          // end - start + 1 zeroed bytes
};

// A CPU's share of the active copies below: what a context switch loads.
// Every context keeps its own, current while its CPU is not loaded; the
// table, page and mask fields repeat those of its address spaces (the
// memory system brings them in step whenever those change). Packed into
// two cache lines, the switch moves it as one block.
struct alignas(64) MemoryCpuView {
    UINT8 *opcode_arg_base;
    UINT8 *opcode_base;
    UINT32 memory_address_mask;
    UINT32 port_address_mask;
    UINT32 ram_length;            // length of the CPU's RAM region in bytes
    UINT8 last_opcode_entry;
    UINT8 *memory_read_table;
    UINT8 *memory_write_table;
    // The page arrays of the memory read and write tables
    // (LookupTable::page): what the inline accessors look up first.
    const uintptr_t *memory_read_page;
    const uintptr_t *memory_write_page;
    UINT8 *port_read_table;
    UINT8 *port_write_table;
    opbase_handler_fn opbase_handler;
};

struct MemoryContext : MemoryCpuView {
    UINT8 *ram_base;              // the CPU's region 0x81 + cpu, null when absent
    AddressSpace memory;
    AddressSpace ports;
};

// The copies the accessors and the CPU cores use for the CPU whose context is
// loaded. CPU cores read opcode_base, opcode_arg_base, memory_address_mask,
// memory_read_table (its level-1 part) and last_opcode_entry directly: the
// op-code byte at address a is opcode_base[a & memory_address_mask].
struct ActiveMemoryState : MemoryCpuView {
    int context_cpu = -1;         // -1 = none
    // Entries 1-24 the banks (machine-wide), entry 25 the loaded CPU's RAM.
    UINT8 *bank_base[26];
};

// What memory_init needs of one CPU of the machine.
struct MemoryCpuConfig {
    UINT32 type_word;                     // CPU type in bits 0-7, flags in 8-15
    int databus_width;                    // 8, 16 or 32
    UINT8 (*memory_read)(UINT32 address); // the type's byte read accessor
    const MemReadEntry *memory_read_map;  // each may be null
    const MemWriteEntry *memory_write_map;
    const MemReadEntry *port_read_map;
    const MemReadEntry *port_write_map;
    UINT8 *region;                        // region 0x81 + cpu, null when absent
    UINT32 region_length;
};

struct MemoryMachineConfig {
    int cpu_count;
    MemoryCpuConfig cpu[MEM_MAX_CPU];
};

// The twelve handler arrays: space, direction, width (8, 16, 32).
struct MemoryHandlerArrays {
    HandlerEntry entry[2][2][3][MEM_HANDLER_SLOTS];
};

// The memory system's whole mutable state. memory_shutdown returns it to {}
// (the built-in handlers excepted, which stay set until the next
// memory_init); the accessors and the CPU cores read `active` and the
// handler offsets directly.
struct MemoryState {
    ActiveMemoryState active;
    // Per CPU: addresses start <= a < end are, for the 68000 core's
    // PC-relative data reads, read from opcode_base. Both 0 (empty) after
    // memory_init.
    UINT32 encrypted_range_start[MEM_MAX_CPU];
    UINT32 encrypted_range_end[MEM_MAX_CPU];
    MemoryHandlerArrays handler_arrays;
    MemoryContext contexts[MEM_MAX_CPU];
    MemoryMachineConfig machine;          // the CPUs the system was built for
    BankEntry banks[MEM_BANK_COUNT + 1];  // index 0 unused
    RamBlock ram_blocks[MEM_MAX_RAMBLOCKS];
    int ram_block_count;
};

extern MemoryState memory_state;

inline constexpr ActiveMemoryState &active_memory = memory_state.active;

// The names the CPU cores use for the active copies.
inline constexpr UINT8 *&mem_opcode_base = active_memory.opcode_base;
inline constexpr UINT8 *&mem_opcode_arg_base = active_memory.opcode_arg_base;
inline constexpr UINT32 &mem_address_mask = active_memory.memory_address_mask;
inline constexpr UINT8 *&mem_read_lookup = active_memory.memory_read_table;
inline constexpr UINT8 &mem_opcode_entry = active_memory.last_opcode_entry;
inline constexpr UINT8 *(&bank_base)[26] = active_memory.bank_base;
inline constexpr UINT32 (&encrypted_range_start)[MEM_MAX_CPU] = memory_state.encrypted_range_start;
inline constexpr UINT32 (&encrypted_range_end)[MEM_MAX_CPU] = memory_state.encrypted_range_end;

// ---------------------------------------------------------------------------
// Building and switching.

// Builds everything for the running machine's CPUs: 1 ok, 0 failed (the
// message is already printed).
int memory_init();
// The same from an explicit description of the CPUs (memory_init gathers it
// from the running machine).
int memory_init_config(const MemoryMachineConfig *config);
void memory_shutdown();
void memory_set_context(int cpu);
// Brings the page arrays of every CPU in step with bank_base and the bank
// ranges (the memory system runs it itself; whoever writes a bank_base entry
// directly runs it after).
void memory_refresh_host_bases();

// printf-style write to standard output; returns 0.
int console_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The context of a CPU (for inspection); null for an invalid index.
const MemoryContext *memory_get_context(int cpu);
// The RAM blocks in creation order (count through *count).
const RamBlock *memory_ram_blocks(int *count);
// Bank records 1-24 (index 0 unused).
const BankEntry *memory_bank_entries();
// The handler array of a space, direction and data width (8, 16, 32).
const HandlerEntry *memory_handler_array(int space, int direction, int data_bits);
// The table code bound to an address (masked by the space's address mask).
UINT8 memory_lookup_code(int cpu, int space, int direction, UINT32 address);

// Binds [start, end] to the code in one direction's table.
void lookup_table_fill(AddressSpace *space, int direction, UINT32 start, UINT32 end, UINT8 code);
// Installs one memory row / port row (also at run time). Return 1 ok, 0 when
// no code, memory or subtable could be had (its message is printed).
int address_space_install(AddressSpace *space, int direction, UINT32 start, UINT32 end,
                          MemHandler handler);
int port_space_install(AddressSpace *space, int direction, UINT32 start, UINT32 end,
                       MemHandler handler);

// The host address behind an address of a CPU: inside the RamBlock that holds
// it, else inside the CPU's region; null when neither holds it.
UINT8 *memory_find_ram_pointer(int cpu, UINT32 address);

// ---------------------------------------------------------------------------
// Accessor sets, named by address bits, data-bus width and byte order. Each
// set works on active_memory. Word and dword accessors expect aligned
// addresses and do not clear the low address bits.
// Each X(suffix, address bits, data bits, big-endian) in the order of
// readmem_to_bits.
#define MEM_SETS_D8(X) X(a16d8, 16, 8, 0) X(a20d8, 20, 8, 0) X(a21d8, 21, 8, 0) X(a24d8, 24, 8, 0)
#define MEM_SETS_D16(X) \
    X(a16d16be, 16, 16, 1) X(a24d16be, 24, 16, 1) X(a32d16be, 32, 16, 1) \
    X(a16d16le, 16, 16, 0) X(a17d16le, 17, 16, 0) X(a24d16le, 24, 16, 0) \
    X(a29d16le, 29, 16, 0) X(a32d16le, 32, 16, 0)
#define MEM_SETS_D32(X) \
    X(a24d32be, 24, 32, 1) X(a29d32be, 29, 32, 1) X(a32d32be, 32, 32, 1) \
    X(a26d32le, 26, 32, 0) X(a29d32le, 29, 32, 0) X(a32d32le, 32, 32, 0) \
    X(a18d32be, 18, 32, 1)
#define PORT_SETS_D8(X) X(a16d8, 16, 8, 0)
#define PORT_SETS_D16(X) X(a16d16be, 16, 16, 1) X(a16d16le, 16, 16, 0) X(a24d16le, 24, 16, 0)
#define PORT_SETS_D32(X) X(a16d32be, 16, 32, 1) X(a16d32le, 16, 32, 0) X(a24d32le, 24, 32, 0)

// Level-1 shift of a configuration: a table with E effective bits has
// L1 = 12 (E <= 19) or (E + 4) / 2, L2 = E - L1; the level-1 index of a
// masked address a on a bus of 2^s bytes is a >> (L2 + s).
constexpr int mem_level1_bits(int effective_bits)
{
    return effective_bits <= 19 ? 12 : (effective_bits + 4) / 2;
}
constexpr int mem_bus_shift(int data_bits) { return data_bits == 8 ? 0 : data_bits == 16 ? 1 : 2; }
constexpr int mem_level1_shift(int address_bits, int data_bits)
{
    return address_bits - mem_level1_bits(address_bits - mem_bus_shift(data_bits));
}

// What the inline accessors leave to the memory system: the access at a
// masked address whose level-1 table byte `code` names no memory served in
// place (a subtable, a handler code, or a bank on an 8-bit bus).
template <int ABITS, int DBITS, bool BE, typename T> T mem_access_read(UINT32 a, UINT32 code);
template <int ABITS, int DBITS, bool BE, typename T>
void mem_access_write(UINT32 a, UINT32 code, T data);
// One read and one write per unit of each set, defined by the memory system.
#define MEM_ACCESS_DECLARE(T, abits, dbits, be) \
    template <> T mem_access_read<abits, dbits, be, T>(UINT32 a, UINT32 code); \
    template <> void mem_access_write<abits, dbits, be, T>(UINT32 a, UINT32 code, T data);
#define MEM_ACCESS_DECLARE_D8(sfx, ...) MEM_ACCESS_DECLARE(UINT8, __VA_ARGS__)
#define MEM_ACCESS_DECLARE_D16(sfx, ...) MEM_ACCESS_DECLARE_D8(sfx, __VA_ARGS__) \
    MEM_ACCESS_DECLARE(UINT16, __VA_ARGS__)
#define MEM_ACCESS_DECLARE_D32(sfx, ...) MEM_ACCESS_DECLARE_D16(sfx, __VA_ARGS__) \
    MEM_ACCESS_DECLARE(UINT32, __VA_ARGS__)
MEM_SETS_D8(MEM_ACCESS_DECLARE_D8)
MEM_SETS_D16(MEM_ACCESS_DECLARE_D16)
MEM_SETS_D32(MEM_ACCESS_DECLARE_D32)

// The in-place part of every memory accessor: a level-1 entry naming RAM (ROM
// reads as RAM) or, on 16- and 32-bit buses, a bank reaches host memory
// without a call, through the host base its page array holds for it (mask,
// shift, one load, test, the access). Everything else goes through
// mem_access_read / _write with the level-1 byte.
template <int ABITS, int DBITS, bool BE> struct MemInline {
    static constexpr int SHIFT = mem_level1_shift(ABITS, DBITS);
    // Host offset of a unit of T within its bus unit.
    template <typename T> static constexpr UINT32 HOST_XOR = BE ? DBITS / 8 - sizeof(T) : 0;
    // The bus unit: its host offset needs no xor.
    using Unit = std::conditional_t<DBITS == 8, UINT8,
                                    std::conditional_t<DBITS == 16, UINT16, UINT32>>;

    template <typename T> static T load(const UINT8 *p)
    {
        T v;
        memcpy(&v, p, sizeof v);
        return v;
    }
    // The page array of one direction, and the host base it holds for the
    // page of masked address a: 0 when the page is not served in place.
    template <int DIR> static const uintptr_t *pages()
    {
        return DIR == MEM_DIR_READ ? active_memory.memory_read_page : active_memory.memory_write_page;
    }
    template <int DIR> static uintptr_t page(UINT32 a) { return pages<DIR>()[a >> SHIFT]; }
    // The host address of a unit of T at masked address a of a page with
    // host base `base`. A bank's range starts on a bus unit, so the lane xor
    // may be taken on the CPU address. A unit at an address not aligned to
    // it is the aligned one that holds the address (the low address bits
    // select no lanes, as for a handler), so that no access reaches past
    // the end of its block.
    template <typename T> static UINT8 *host(uintptr_t base, UINT32 a)
    {
        return reinterpret_cast<UINT8 *>(base + ((a & ~UINT32(sizeof(T) - 1)) ^ HOST_XOR<T>));
    }

    template <typename T> __attribute__((always_inline)) static T read(UINT32 address)
    {
        UINT32 a = address & active_memory.memory_address_mask;
        if (uintptr_t base = page<MEM_DIR_READ>(a)) [[likely]]
            return load<T>(host<T>(base, a));
        return mem_access_read<ABITS, DBITS, BE, T>(a, active_memory.memory_read_table[a >> SHIFT]);
    }

    template <typename T> __attribute__((always_inline)) static void write(UINT32 address, T data)
    {
        UINT32 a = address & active_memory.memory_address_mask;
        if (uintptr_t base = page<MEM_DIR_WRITE>(a)) [[likely]]
            memcpy(host<T>(base, a), &data, sizeof data);
        else
            mem_access_write<ABITS, DBITS, BE, T>(a, active_memory.memory_write_table[a >> SHIFT],
                                                  data);
    }

    // Where an access in place reaches: true, with the host address of a unit
    // of T at `address` in *at, when the direction's level-1 entry names RAM
    // (ROM reads as RAM) or, on 16- and 32-bit buses, a bank.
    template <typename T, int DIR>
    __attribute__((always_inline)) static bool place(UINT32 address, UINT8 **at)
    {
        return place_in<T>(active_memory.memory_address_mask, pages<DIR>(), address, at);
    }

    // The same with the address mask and the direction's page array given,
    // for a caller that keeps its own copy of them.
    template <typename T>
    __attribute__((always_inline)) static bool place_in(UINT32 mask, const uintptr_t *pages,
                                                        UINT32 address, UINT8 **at)
    {
        UINT32 a = address & mask;
        uintptr_t base = pages[a >> SHIFT];
        if (!base)
            return false;
        *at = host<T>(base, a);
        return true;
    }

    // The same for BYTES bytes from `address` on, whole bus units inside one
    // level-1 page: the host address of the first (the units in host order,
    // as the unit accessors reach them one by one).
    template <int DIR, UINT32 BYTES>
    __attribute__((always_inline)) static bool place_run(UINT32 address, UINT8 **at)
    {
        return place_run_in<BYTES>(active_memory.memory_address_mask, pages<DIR>(), address, at);
    }

    template <UINT32 BYTES>
    __attribute__((always_inline)) static bool place_run_in(UINT32 mask, const uintptr_t *pages,
                                                            UINT32 address, UINT8 **at)
    {
        constexpr UINT32 page = 1u << SHIFT;
        if ((address & mask & (page - 1)) > page - BYTES)
            return false;
        return place_in<Unit>(mask, pages, address, at);
    }
};

#define MEM_INLINE_PAIR(unit, T, sfx, abits, dbits, be) \
    inline T mem_read_##unit##_##sfx(UINT32 address) \
    { return MemInline<abits, dbits, be>::read<T>(address); } \
    inline void mem_write_##unit##_##sfx(UINT32 address, T data) \
    { MemInline<abits, dbits, be>::write<T>(address, data); }
#define MEM_DECLARE_D8(sfx, ...) MEM_INLINE_PAIR(byte, UINT8, sfx, __VA_ARGS__) \
    void mem_set_opcode_base_##sfx(UINT32 pc);
#define MEM_DECLARE_D16(sfx, ...) MEM_DECLARE_D8(sfx, __VA_ARGS__) \
    MEM_INLINE_PAIR(word, UINT16, sfx, __VA_ARGS__)
#define MEM_DECLARE_D32(sfx, ...) MEM_DECLARE_D16(sfx, __VA_ARGS__) \
    MEM_INLINE_PAIR(dword, UINT32, sfx, __VA_ARGS__)
#define PORT_DECLARE_D8(sfx, ...) \
    UINT8 port_read_byte_##sfx(UINT32 port); \
    void port_write_byte_##sfx(UINT32 port, UINT8 data);
#define PORT_DECLARE_D16(sfx, ...) PORT_DECLARE_D8(sfx) \
    UINT16 port_read_word_##sfx(UINT32 port); \
    void port_write_word_##sfx(UINT32 port, UINT16 data);
#define PORT_DECLARE_D32(sfx, ...) PORT_DECLARE_D16(sfx) \
    UINT32 port_read_dword_##sfx(UINT32 port); \
    void port_write_dword_##sfx(UINT32 port, UINT32 data);

// mem_read_byte_a16d8, mem_write_byte_a16d8, mem_set_opcode_base_a16d8, ...
MEM_SETS_D8(MEM_DECLARE_D8)
// mem_read_byte_a24d16be, mem_read_word_a24d16be, mem_write_byte_a24d16be,
// mem_write_word_a24d16be, mem_set_opcode_base_a24d16be, ...
MEM_SETS_D16(MEM_DECLARE_D16)
// ... plus mem_read_dword_a24d32be, mem_write_dword_a24d32be, ...
MEM_SETS_D32(MEM_DECLARE_D32)
// port_read_byte_a16d8, port_write_byte_a16d8, port_read_word_a16d16be, ...
PORT_SETS_D8(PORT_DECLARE_D8)
PORT_SETS_D16(PORT_DECLARE_D16)
PORT_SETS_D32(PORT_DECLARE_D32)

// The op-code base rule for the cores: the update may be skipped when the
// level-1 byte at the new PC equals last_opcode_entry. One per configuration:
// mem_change_pc_a16d8(pc), mem_change_pc_a24d16be(pc), ...
#define MEM_DECLARE_CHANGE_PC(sfx, abits, dbits, be) \
    inline void mem_change_pc_##sfx(UINT32 pc) \
    { \
        constexpr int shift = mem_level1_shift(abits, dbits); \
        if (active_memory.memory_read_table[(pc & active_memory.memory_address_mask) >> shift] != \
            active_memory.last_opcode_entry) \
            mem_set_opcode_base_##sfx(pc); \
    }
MEM_SETS_D8(MEM_DECLARE_CHANGE_PC)
MEM_SETS_D16(MEM_DECLARE_CHANGE_PC)
MEM_SETS_D32(MEM_DECLARE_CHANGE_PC)

// The memory address width of a configuration, by its byte-read accessor.
struct ReadmemToBitsEntry {
    int address_bits;
    UINT8 (*read_byte)(UINT32 address);
};
constexpr int READMEM_TO_BITS_COUNT = 19;
extern const ReadmemToBitsEntry readmem_to_bits[READMEM_TO_BITS_COUNT];

// The address bits of CPU cpu whose type's byte-read accessor is read_byte;
// prints "CPU #%d memory handlers don't have a table entry in
// readmem_to_bits!" and exits with code 1 when it is not in the table.
int memory_address_bits(int cpu, UINT8 (*read_byte)(UINT32 address));
// Every port space has 16 address bits.
int port_address_bits(int cpu_type);

// ---------------------------------------------------------------------------
// Run-time installation. A width mismatch prints
// "fatal: <name> called on %d-bit cpu" and exits with code 1. The memory
// installers return the host address behind `start`.
UINT8 *install_mem_read_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
UINT16 *install_mem_read16_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
UINT32 *install_mem_read32_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
UINT8 *install_mem_write_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
UINT16 *install_mem_write16_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
UINT32 *install_mem_write32_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
void install_port_read_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
void install_port_read16_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
void install_port_read32_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
void install_port_write_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
void install_port_write16_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);
void install_port_write32_handler(int cpu, UINT32 start, UINT32 end, MemHandler handler);

// Gives an 8-bit memory bank (1-24) another read / write handler: address a
// of the bank then reaches what the handler would see at a + offset.
void memory_set_bank_read_handler(int bank, int offset, MemHandler handler);
void memory_set_bank_write_handler(int bank, int offset, MemHandler handler);
// Sets the CPU's op-code base hook; returns the previous one.
opbase_handler_fn memory_set_opbase_handler(int cpu, opbase_handler_fn hook);
// Points the CPU's op-code fetches at `base` (e.g. a decrypted copy).
void memory_set_opcode_base(int cpu, UINT8 *base);
void memory_set_encrypted_range(int cpu, UINT32 start, UINT32 end);

// ---------------------------------------------------------------------------
// Built-in handlers (RAM is bank_base[25], the loaded CPU's region).
extern const mem_read8_handler static_read8_handlers[MEM_STATIC_CODES];
extern const mem_write8_handler static_write8_handlers[MEM_STATIC_CODES];

// ---------------------------------------------------------------------------
// Save-state registration of CPU memory (the last step of memory_init).
void memory_state_register();

// What memory_init was given for a CPU; null for an invalid index.
const MemoryCpuConfig *memory_cpu_config(int cpu);

// Where the registrations go: by default the save-state module
// (state_save_add_u8 / _u16 / _u32 by unit size). Tests and tools may put
// their own in place; null restores the default.
struct MemoryStateSink {
    void (*add)(const char *module, int instance, const char *name, void *data,
                int unit_bytes, UINT32 count);
};
void memory_state_set_sink(const MemoryStateSink *sink);

// ---------------------------------------------------------------------------
// Inline forms of the a16d8 byte accessors for the 8-bit CPU cores: RAM (and
// ROM, which the read tables hold as RAM) is served without a call, a
// level-1 entry naming RAM tested first (through its page), then a
// subtable's byte; every other code goes the accessors' own way, so results
// and handler calls are those of mem_read_byte_a16d8 / mem_write_byte_a16d8.
__attribute__((always_inline)) inline UINT8 mem_a16d8_code(const UINT8 *table, UINT32 a)
{
    constexpr int l1 = mem_level1_bits(16), l2 = 16 - l1;
    UINT8 code = table[a >> l2];
    if (code >= MH_SUBTABLE)
        code = table[(1u << l1) + (UINT32(code - MH_SUBTABLE) << l2) + (a & ((1u << l2) - 1))];
    return code;
}
__attribute__((always_inline)) inline UINT8 mem_read_byte_a16d8_inline(UINT32 address)
{
    constexpr int l2 = 16 - mem_level1_bits(16);
    UINT32 a = address & active_memory.memory_address_mask;
    if (uintptr_t base = active_memory.memory_read_page[a >> l2]) [[likely]]
        return *reinterpret_cast<const UINT8 *>(base + a);
    UINT32 code = mem_a16d8_code(active_memory.memory_read_table, a);
    if (code == MH_RAM)
        return active_memory.bank_base[MH_RAM][a];
    return mem_access_read<16, 8, false, UINT8>(a, code);
}
__attribute__((always_inline)) inline void mem_write_byte_a16d8_inline(UINT32 address, UINT8 data)
{
    constexpr int l2 = 16 - mem_level1_bits(16);
    UINT32 a = address & active_memory.memory_address_mask;
    if (uintptr_t base = active_memory.memory_write_page[a >> l2]) [[likely]] {
        *reinterpret_cast<UINT8 *>(base + a) = data;
        return;
    }
    UINT32 code = mem_a16d8_code(active_memory.memory_write_table, a);
    if (code == MH_RAM)
        active_memory.bank_base[MH_RAM][a] = data;
    else
        mem_access_write<16, 8, false, UINT8>(a, code, data);
}
