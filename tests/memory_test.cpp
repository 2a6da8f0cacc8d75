// The memory system: table building, accessors against a reference model,
// the op-code base, run-time installers, logging and state registration.
#include "memory.h"
#include "memory_opbase.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core_test_cpu.h"
#include "cpuintrf.h"
#include "driver.h"
#include "base/errorlog.h"
#include "support/fake_memory.h"
#include "support/zyla_test.h"

namespace {

// Puts back the default sink, the save-state module, so that a sink installed by a test, such as
// the recording one, does not stay in place after it.
void memory_test_reset()
{
    memory_state_set_sink(nullptr);
}
ZYLA_TEST_RESET_HOOK(memory_test_reset);

// The tests' machines come and go: their memory is kept out of the
// save-state module, whose registrations outlive a test.
void discard_registration(const char *, int, const char *, void *, int, UINT32) {}
const MemoryStateSink discard_sink = { discard_registration };

// Base of the fixtures that build machines. A derived SetUp must call this one before it chooses a
// sink of its own, or its choice is overwritten here.
class MemoryFixture : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        memory_state_set_sink(&discard_sink);
    }
};

// ---------------------------------------------------------------------------
// Helpers.

// The accessor set of a configuration, by its suffix.
struct AccessorSet {
    // The suffix shared by the functions of the set, such as "a24d16be". It names the set in
    // failure traces, and one test finds its set by it.
    const char *name;
    int address_bits, data_bits;
    bool big_endian;
    // A function wider than the bus is null: an 8-bit set has bytes only, a 16-bit set bytes and
    // words. Loops over access sizes must therefore stop at data_bits / 8.
    UINT8 (*read_byte)(UINT32);
    UINT16 (*read_word)(UINT32);
    UINT32 (*read_dword)(UINT32);
    void (*write_byte)(UINT32, UINT8);
    void (*write_word)(UINT32, UINT16);
    void (*write_dword)(UINT32, UINT32);
    // Null in the port sets, so only tests that walk memory_sets may call it.
    void (*set_opcode_base)(UINT32);
};

// Meant for the MEM_SETS lists, which call the macro once per configuration. The suffix is turned
// into text for the name and pasted onto the function names, and the comma at the end lets the
// calls stand side by side as array elements.
#define SET_D8(sfx, ab, db, be) { #sfx, ab, db, be, mem_read_byte_##sfx, nullptr, nullptr, \
    mem_write_byte_##sfx, nullptr, nullptr, mem_set_opcode_base_##sfx },
#define SET_D16(sfx, ab, db, be) { #sfx, ab, db, be, mem_read_byte_##sfx, mem_read_word_##sfx, \
    nullptr, mem_write_byte_##sfx, mem_write_word_##sfx, nullptr, mem_set_opcode_base_##sfx },
#define SET_D32(sfx, ab, db, be) { #sfx, ab, db, be, mem_read_byte_##sfx, mem_read_word_##sfx, \
    mem_read_dword_##sfx, mem_write_byte_##sfx, mem_write_word_##sfx, mem_write_dword_##sfx, \
    mem_set_opcode_base_##sfx },
// The 8-bit sets come first, then the 16-bit and the 32-bit ones. The order matters: a geometry
// test compares this array with readmem_to_bits index by index.
const AccessorSet memory_sets[] = { MEM_SETS_D8(SET_D8) MEM_SETS_D16(SET_D16) MEM_SETS_D32(SET_D32) };

// As the memory macros, but with the port functions and a null op-code base setter.
#define PSET_D8(sfx, ab, db, be) { #sfx, ab, db, be, port_read_byte_##sfx, nullptr, nullptr, \
    port_write_byte_##sfx, nullptr, nullptr, nullptr },
#define PSET_D16(sfx, ab, db, be) { #sfx, ab, db, be, port_read_byte_##sfx, port_read_word_##sfx, \
    nullptr, port_write_byte_##sfx, port_write_word_##sfx, nullptr, nullptr },
#define PSET_D32(sfx, ab, db, be) { #sfx, ab, db, be, port_read_byte_##sfx, \
    port_read_word_##sfx, port_read_dword_##sfx, port_write_byte_##sfx, port_write_word_##sfx, \
    port_write_dword_##sfx, nullptr },
const AccessorSet port_sets[] = { PORT_SETS_D8(PSET_D8) PORT_SETS_D16(PSET_D16)
                                  PORT_SETS_D32(PSET_D32) };

// The byte-read accessor of the set with this many address bits and this
// bus (the first in readmem_to_bits).
UINT8 (*reader_for(int address_bits, int data_bits, bool be))(UINT32)
{
    // Byte order is ignored for an 8-bit bus, which has none. The first match wins, and a
    // combination without a set gives null.
    for (const AccessorSet &s : memory_sets)
        if (s.address_bits == address_bits && s.data_bits == data_bits &&
            (data_bits == 8 || s.big_endian == be))
            return s.read_byte;
    return nullptr;
}

// Short description of a CPU for the tests. The defaults stand for 16 address bits and an 8-bit
// bus with no maps, so a test names just the fields that differ.
struct CpuDef {
    int address_bits = 16;
    int data_bits = 8;
    bool big_endian = false;
    UINT32 type_word = CPU_TYPE_NONE;
    const MemReadEntry *mr = nullptr;
    const MemWriteEntry *mw = nullptr;
    const MemReadEntry *pr = nullptr;
    // Port write maps use the row type of the read maps, holding write functions, since they have
    // no base or size outputs.
    const MemReadEntry *pw = nullptr;
    UINT8 *region = nullptr;
    UINT32 region_length = 0;
};

// Turns the short form into the structure the memory system takes. Fields not set here stay zero.
MemoryCpuConfig cpu_config(const CpuDef &d)
{
    MemoryCpuConfig c = {};
    c.type_word = d.type_word;
    c.databus_width = d.data_bits;
    // The address width is not passed as a number: the memory system finds it by looking up this
    // byte reader in readmem_to_bits. A null reader would leave it without a width.
    c.memory_read = reader_for(d.address_bits, d.data_bits, d.big_endian);
    c.memory_read_map = d.mr;
    c.memory_write_map = d.mw;
    c.port_read_map = d.pr;
    c.port_write_map = d.pw;
    c.region = d.region;
    c.region_length = d.region_length;
    return c;
}

// The position in the list becomes the CPU number. Returns 1 when the build worked and 0 when it
// failed, in which case the reason is on standard output.
int init_cpus(std::initializer_list<CpuDef> defs)
{
    std::vector<MemoryCpuConfig> cpus;
    for (const CpuDef &d : defs)
        cpus.push_back(cpu_config(d));
    return fake_memory_build(cpus.data(), int(cpus.size()));
}

// Captures what the memory system prints to standard output.
struct StdoutCapture {
    // Capturing starts with the object and text() ends it, so call text() once per object and
    // before another capture starts.
    StdoutCapture() { testing::internal::CaptureStdout(); }
    std::string text() { return testing::internal::GetCapturedStdout(); }
};

using testcpu::LogCapture;   // the error log into a scratch folder, text() to read it

// ---------------------------------------------------------------------------
// A handler device: emulated bytes seen through handler functions of every
// width, with the last offset and mask received.
struct Device {
    // Held in emulated address order whatever the byte order of the bus, unlike RAM, which is kept
    // in host order per bus unit. Offsets wrap at 0x100.
    UINT8 bytes[0x100];
    bool big_endian;
    int unit;                 // bytes per bus unit
    // The offset counts bus units from the start of the row, not bytes. The mask has the bits of
    // the lanes that are not accessed set.
    UINT32 last_offset, last_mask;
    int calls;
} dev;

// Builds one bus unit from the bytes. On a 32-bit big-endian bus offset 1 covers the bytes 4 to 7,
// and byte 4 goes to bits 24-31; on a little-endian one it goes to bits 0-7.
UINT32 dev_unit(UINT32 offset)
{
    UINT32 v = 0;
    for (int k = 0; k < dev.unit; k++) {
        int pos = dev.big_endian ? dev.unit - 1 - k : k;
        v |= UINT32(dev.bytes[(offset * dev.unit + k) & 0xFF]) << (8 * pos);
    }
    return v;
}
// Stores the lanes whose mask bits are clear and leaves the others. On a 16-bit big-endian bus
// mask 0x00FF writes the first byte from the high half of data and keeps the second.
void dev_store(UINT32 offset, UINT32 data, UINT32 mem_mask)
{
    for (int k = 0; k < dev.unit; k++) {
        int pos = dev.big_endian ? dev.unit - 1 - k : k;
        if (!((mem_mask >> (8 * pos)) & 0xFF))
            dev.bytes[(offset * dev.unit + k) & 0xFF] = UINT8(data >> (8 * pos));
    }
}
void dev_note(UINT32 offset, UINT32 mask)
{
    dev.last_offset = offset;
    dev.last_mask = mask;
    dev.calls++;
}
// 8-bit handlers are given no mask, so 0 is noted, the value that stands for a whole unit. The
// model expects the same for an 8-bit bus.
UINT8 dev_r8(UINT32 o) { dev_note(o, 0); return UINT8(dev_unit(o)); }
void dev_w8(UINT32 o, UINT8 d) { dev_note(o, 0); dev_store(o, d, 0); }
UINT16 dev_r16(UINT32 o, UINT16 m) { dev_note(o, m); return UINT16(dev_unit(o)); }
void dev_w16(UINT32 o, UINT16 d, UINT16 m) { dev_note(o, m); dev_store(o, d, m); }
UINT32 dev_r32(UINT32 o, UINT32 m) { dev_note(o, m); return dev_unit(o); }
void dev_w32(UINT32 o, UINT32 d, UINT32 m) { dev_note(o, m); dev_store(o, d, m); }

// The kind of function in the handler must match the bus width: the build refuses a row whose
// function belongs to another width or direction.
MemHandler dev_reader(int data_bits)
{
    return data_bits == 8 ? MemHandler(dev_r8) : data_bits == 16 ? MemHandler(dev_r16)
                                                                 : MemHandler(dev_r32);
}
MemHandler dev_writer(int data_bits)
{
    return data_bits == 8 ? MemHandler(dev_w8) : data_bits == 16 ? MemHandler(dev_w16)
                                                                 : MemHandler(dev_w32);
}

// Builds the flag word of a map's start marker at run time, for maps whose width is not fixed. The
// low digit is 1, 2 or 3 for 8, 16 or 32 bits; a 16-bit memory read map gets 0x50000002.
UINT32 marker(UINT32 dir, UINT32 space, int data_bits)
{
    return dir | space | (data_bits == 8 ? 1 : data_bits == 16 ? 2 : 3);
}

// ---------------------------------------------------------------------------
// Geometry.

TEST(MemoryGeometry, LevelsFollowEffectiveBits)
{
    // e is the number of effective address bits, l1 and l2 its split into the two table levels.
    // The rows fit l1 = max(12, e / 2 + 2): 24 gives 14 and 10, 27 gives 15 and 12, and 16 stays
    // at 12 and 4.
    const struct { int e, l1, l2; } cases[] = {
        { 16, 12, 4 }, { 20, 12, 8 }, { 21, 12, 9 }, { 22, 13, 9 }, { 23, 13, 10 },
        { 24, 14, 10 }, { 27, 15, 12 }, { 28, 16, 12 }, { 30, 17, 13 }, { 31, 17, 14 },
        { 15, 12, 3 }, { 14, 12, 2 } };
    for (const auto &c : cases) {
        EXPECT_EQ(mem_level1_bits(c.e), c.l1) << c.e;
        EXPECT_EQ(c.e - mem_level1_bits(c.e), c.l2) << c.e;
    }
    // The shift counts byte address bits below a level-1 index. 24 address bits on a 16-bit bus
    // leave 23 effective ones, split 13 and 10; the bit inside the word is added again, giving 11.
    EXPECT_EQ(mem_level1_shift(24, 16), 11);  // 2 KB pages of the 68000
    EXPECT_EQ(mem_level1_shift(16, 8), 4);
    // 32 address bits on a 32-bit bus leave 30 effective ones, split 17 and 13, and the two bits
    // inside the unit make 15.
    EXPECT_EQ(mem_level1_shift(32, 32), 15);
}

TEST(MemoryGeometry, ReadmemToBitsFollowsTheConfigurationOrder)
{
    // Address widths by position, and below the readers by position. A configuration added or
    // moved in one list must be added or moved in the others.
    const int bits[READMEM_TO_BITS_COUNT] = { 16, 20, 21, 24, 16, 24, 32, 16, 17, 24,
                                              29, 32, 24, 29, 32, 26, 29, 32, 18 };
    for (int i = 0; i < READMEM_TO_BITS_COUNT; i++) {
        EXPECT_EQ(readmem_to_bits[i].address_bits, bits[i]) << i;
        EXPECT_EQ(readmem_to_bits[i].read_byte, memory_sets[i].read_byte) << i;
    }
    EXPECT_EQ(readmem_to_bits[5].read_byte, mem_read_byte_a24d16be);
    // The lookup goes by function address; the CPU number serves the message when nothing matches.
    EXPECT_EQ(memory_address_bits(0, mem_read_byte_a24d16be), 24);
    EXPECT_EQ(port_address_bits(CPU_TYPE_Z80), 16);
}

TEST(MemoryGeometryDeath, UnknownReaderEndsTheProgram)
{
    // A reader of the right type that belongs to no configuration, so the lookup has to fail.
    auto reader = [](UINT32) -> UINT8 { return 0; };
    // The statement runs in a child process, and the test looks for the message on the child's
    // standard error. The message is printed to standard output, so descriptor 1 is pointed at
    // descriptor 2; the flush before it keeps older buffered text out. The exit tests further down
    // do the same.
    EXPECT_EXIT(
        {
            fflush(stdout);
            dup2(2, 1);
            memory_address_bits(3, reader);
        },
        testing::ExitedWithCode(1),
        "CPU #3 memory handlers don't have a table entry in readmem_to_bits!");
}

// ---------------------------------------------------------------------------
// Tables.

class MemoryTables : public MemoryFixture {
protected:
    // 64 KB cover the whole 16-bit address space, so an address on a 16-bit CPU can be compared
    // directly with region at the same index.
    UINT8 region[0x10000] = {};
};

UINT8 f1_r(UINT32) { return 1; }
UINT8 f2_r(UINT32) { return 2; }

TEST_F(MemoryTables, FirstRowWinsWhereRowsOverlap)
{
    // The narrow row lies inside the wide one and comes first in the map. 0x10ff is its last
    // address and 0x1100 the first that belongs to the wide row alone.
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x1000, 0x10ff, f1_r },
                                       { 0x1000, 0x1fff, f2_r }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    EXPECT_EQ(mem_read_byte_a16d8(0x1080), 1);
    EXPECT_EQ(mem_read_byte_a16d8(0x10ff), 1);
    EXPECT_EQ(mem_read_byte_a16d8(0x1100), 2);
}

TEST_F(MemoryTables, SubtablesOnlyWhereARangeEndsInsideABlock)
{
    // 16 address bits, 8-bit bus: blocks of 16 bytes.
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x1004, 0x1008, MH_NOP },
                                       { 0x2000, 0x2fff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    const MemoryContext *c = memory_get_context(0);
    // Only the first row needs a subtable: it covers five bytes of the 16-byte block
    // 0x1000-0x100f. The RAM row starts and ends on block borders and fits into level 1.
    EXPECT_EQ(c->memory.read.subtable_count, 1);
    // Level 1 is indexed by address >> 4 here, so 0x1004 is entry 0x100. The first subtable has
    // the code MH_SUBTABLE itself.
    EXPECT_EQ(c->memory.read.table[0x100], MH_SUBTABLE);
    EXPECT_EQ(c->memory.read.table[0x200], MH_RAM);
    EXPECT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x1003), MH_UNMAPPED);
    EXPECT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x1004), MH_NOP);
    EXPECT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x1008), MH_NOP);
    EXPECT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x1009), MH_UNMAPPED);
    // A range crossing blocks: a subtable at each end, level 1 between.
    install_mem_read_handler(0, 0x3008, 0x3047, MH_NOP);
    EXPECT_EQ(c->memory.read.subtable_count, 3);
    EXPECT_EQ(c->memory.read.table[0x302], MH_NOP);
    EXPECT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x3007), MH_UNMAPPED);
    EXPECT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x3047), MH_NOP);
    EXPECT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x3048), MH_UNMAPPED);
}

TEST_F(MemoryTables, The64thSubtableWarnsAndWorksThe65thFails)
{
    // One-byte rows 0x100 apart: each falls into a block of its own and covers only part of it, so
    // 64 rows need 64 subtables.
    std::vector<MemReadEntry> mr = { MEMORY_READ_MAP8 };
    for (UINT32 i = 0; i < 64; i++)
        mr.push_back({ 0x100 * i + 1, 0x100 * i + 1, MH_NOP });
    mr.push_back(MAP_END);
    StdoutCapture out;
    ASSERT_EQ(init_cpus({ { .mr = mr.data(), .region = region, .region_length = 0x10000 } }), 1);
    // The message appears when the last subtable is taken, yet the build succeeds and the table
    // must work.
    EXPECT_EQ(out.text(), "error: ran out of memory subtables\n");
    memory_set_context(0);
    // Rows are installed last to first: the first row got subtable 63.
    EXPECT_EQ(memory_get_context(0)->memory.read.table[0], 255);
    EXPECT_EQ(mem_read_byte_a16d8(0x0001), 0);   // no-op
    region[0] = 0x5a;
    EXPECT_EQ(mem_read_byte_a16d8(0x0000), 0x5a);   // unmapped: RAM at the same place
    // Inserted before the end marker, which must stay last. 0x6401 lies in a block none of the
    // other rows touch, so it needs the 65th subtable.
    mr.insert(mr.end() - 1, { 0x6401, 0x6401, MH_NOP });
    StdoutCapture out2;
    EXPECT_EQ(init_cpus({ { .mr = mr.data(), .region = region, .region_length = 0x10000 } }), 0);
    // One line for taking the last subtable, as before, and one for the request that could not be
    // met. This time the build returns 0.
    EXPECT_EQ(out2.text(), "error: ran out of memory subtables\nerror: ran out of memory subtables\n");
}

TEST_F(MemoryTables, EmptyMapInstallsNothing)
{
    // A map may consist of the end marker alone, without a start marker that names its kind.
    static const MemReadEntry mr[] = { MAP_END };
    static const MemWriteEntry mw[] = { MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    const MemoryContext *c = memory_get_context(0);
    // The step is the size of a level-1 block, so each block is looked at once.
    for (UINT32 a = 0; a < 0x10000; a += 0x10) {
        ASSERT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, a), MH_UNMAPPED);
        ASSERT_EQ(memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_WRITE, a), MH_UNMAPPED);
    }
    EXPECT_EQ(c->memory.read.subtable_count, 0);
}

// Returns the offset it was given, which lets a read show what the handler received. The second
// function sets the top bit so that the two can be told apart.
UINT16 h16_r(UINT32 o, UINT16) { return UINT16(o); }
UINT16 h16b_r(UINT32 o, UINT16) { return UINT16(0x8000 | o); }

TEST_F(MemoryTables, DynamicCodesPerFunctionAndStart)
{
    // A code stands for a function together with the start its offsets count from. h16_r at two
    // starts therefore needs two codes, while the identical last rows can share one.
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16,
                                       { 0x100000, 0x10000f, h16_r },
                                       { 0x200000, 0x20000f, h16_r },
                                       { 0x300000, 0x30000f, h16b_r },
                                       { 0x300000, 0x30000f, h16b_r }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .region = region, .region_length = 0x10000 } }), 1);
    UINT8 a = memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x100000);
    UINT8 b = memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x200000);
    UINT8 c = memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x300000);
    EXPECT_NE(a, b);
    EXPECT_GE(a, MH_DYNAMIC);
    EXPECT_GE(b, MH_DYNAMIC);
    const HandlerEntry *h = memory_handler_array(MEM_SPACE_MEMORY, MEM_DIR_READ, 16);
    int used = 0;
    // Counts the slots above the built-in codes that hold a function.
    for (int code = MH_DYNAMIC; code < MEM_HANDLER_SLOTS; code++)
        used += h[code].handler.read16 != nullptr;
    EXPECT_EQ(used, 3);   // the repeated row took no code of its own
    EXPECT_EQ(h[c].offset, 0x300000u);
    memory_set_context(0);
    // Offsets count words from the start of the row: 0x100006 is 6 bytes in, word 3, and 0x20000e
    // is word 7. The last read gives word 1 with the top bit of the second function.
    EXPECT_EQ(mem_read_word_a24d16be(0x100006), 3);      // offsets from each row's start
    EXPECT_EQ(mem_read_word_a24d16be(0x20000e), 7);
    EXPECT_EQ(mem_read_word_a24d16be(0x300002), 0x8001);
}

TEST_F(MemoryTables, SparseBankServesBothDirectionsAbove20Bits)
{
    // Static because the write map, itself static, holds their addresses.
    static UINT16 *work;
    static UINT32 work_size;
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                       { 0x060000, 0x063fff, MH_RAM }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                        { 0x060000, 0x063fff, MH_RAM, &work, &work_size }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    UINT8 rc = memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_READ, 0x060000);
    UINT8 wc = memory_lookup_code(0, MEM_SPACE_MEMORY, MEM_DIR_WRITE, 0x060000);
    // RAM beyond the region is reached through a bank the build picks by itself. Both directions
    // must get the same bank, or a CPU would not read back what it wrote.
    EXPECT_EQ(rc, wc);
    EXPECT_GE(rc, MH_BANK1);
    EXPECT_LE(rc, MH_BANK24);
    int count;
    const RamBlock *blocks = memory_ram_blocks(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(blocks[0].start, 0x060000u);
    EXPECT_EQ(blocks[0].end, 0x063fffu);
    // The map's base output receives the host address of the row's memory, here the start of the
    // RAM block, and the size output its length in bytes.
    EXPECT_EQ(reinterpret_cast<UINT8 *>(work), blocks[0].data);
    EXPECT_EQ(work_size, 0x4000u);
    memory_set_context(0);
    mem_write_word_a24d16be(0x060010, 0xbeef);
    EXPECT_EQ(mem_read_word_a24d16be(0x060010), 0xbeef);
    // 0x060010 is 16 bytes into the row and work is indexed in words, so the value is at index 8.
    // It is in host order, hence no swap.
    EXPECT_EQ(work[8], 0xbeef);
}

TEST_F(MemoryTables, RamBlocksMergeTouchingRows)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                       { 0x080000, 0x080fff, MH_RAM },
                                       { 0x081000, 0x081fff, MH_NOP },
                                       { 0x0a0000, 0x0a001b, h16_r },
                                       { 0x0a001c, 0x0a00ff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .region = region, .region_length = 0x10000 } }), 1);
    int count;
    const RamBlock *blocks = memory_ram_blocks(&count);
    // Four rows outside the ROM make two blocks: the no-op row gives none, and the handler row and
    // the RAM row that starts right after it, at 0x0a001c, share one.
    ASSERT_EQ(count, 2);
    EXPECT_EQ(blocks[0].start, 0x080000u);   // the no-op row needs no memory
    EXPECT_EQ(blocks[0].end, 0x080fffu);
    EXPECT_EQ(blocks[1].start, 0x0a0000u);   // handler rows above 20 bits do
    EXPECT_EQ(blocks[1].end, 0x0a00ffu);
    EXPECT_EQ(blocks[1].region, 0x81);
}

TEST_F(MemoryTables, MoreThan64RamBlocksFailTheBuild)
{
    // The rows are 0x100 bytes long and 0x1000 apart, so none of them touch and each needs a block
    // of its own.
    std::vector<MemReadEntry> mr = { MEMORY_READ_MAP16 };
    for (UINT32 i = 0; i < 65; i++)
        mr.push_back({ 0x100000 + 0x1000 * i, 0x100000 + 0x1000 * i + 0xff, MH_RAM });
    mr.push_back(MAP_END);
    StdoutCapture out;
    EXPECT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true,
                            .mr = mr.data(), .region = region, .region_length = 0x10000 } }), 0);
    // The text is searched, not compared whole: what matters is that the block limit is among the
    // reasons printed.
    EXPECT_NE(out.text().find("out of RAM blocks"), std::string::npos);
}

TEST_F(MemoryTables, RunningOutOfBanksFailsTheBuild)
{
    // 25 separate RAM rows: one more than the 24 banks, but well below the 64 blocks, so the bank
    // limit is the one that stops the build.
    std::vector<MemReadEntry> mr = { MEMORY_READ_MAP16 };
    for (UINT32 i = 0; i < 25; i++)
        mr.push_back({ 0x100000 + 0x1000 * i, 0x100000 + 0x1000 * i + 0xff, MH_RAM });
    mr.push_back(MAP_END);
    StdoutCapture out;
    EXPECT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true,
                            .mr = mr.data(), .region = region, .region_length = 0x10000 } }), 0);
    EXPECT_EQ(out.text(), "cpu #0: ran out of banks for sparse memory regions!\n");
}

TEST_F(MemoryTables, RunningOutOfHandlerSlotsFailsTheBuild)
{
    // The rows share a function but not a start, so each needs its own code. They cover whole
    // 16-byte blocks, which keeps subtables out of it and leaves the handler slots as the limit
    // that is reached.
    std::vector<MemReadEntry> mr = { MEMORY_READ_MAP8 };
    for (UINT32 i = 0; i < 161; i++)
        mr.push_back({ 0x10 * i, 0x10 * i + 0xf, f1_r });
    mr.push_back(MAP_END);
    StdoutCapture out;
    EXPECT_EQ(init_cpus({ { .mr = mr.data(), .region = region, .region_length = 0x10000 } }), 0);
    EXPECT_EQ(out.text(), "cpu #0: ran out of handler slots\n");
}

TEST_F(MemoryTables, RowsWithoutAHandlerFailTheBuild)
{
    // Code 0, and a function whose kind does not suit the map.
    static const MemReadEntry zero[] = { MEMORY_READ_MAP8, { 0x100, 0x1ff, MH_NONE }, MAP_END };
    static const MemReadEntry wrong[] = { MEMORY_READ_MAP8, { 0x100, 0x1ff, h16_r }, MAP_END };
    // One capture takes the output of both builds, so the two messages are expected one after the
    // other. The range in the first is printed in hex.
    StdoutCapture out;
    EXPECT_EQ(init_cpus({ { .mr = zero, .region = region, .region_length = 0x10000 } }), 0);
    EXPECT_EQ(init_cpus({ { .mr = wrong, .region = region, .region_length = 0x10000 } }), 0);
    EXPECT_EQ(out.text(), "cpu #0: no handler for 100-1ff\n"
                          "cpu #0: handler of another bus width or direction in a 8-bit map\n");
}

TEST_F(MemoryTables, Z80WithoutWidePortsDecodesEightBits)
{
    static UINT8 last;
    // The unary plus turns the lambda into a plain function pointer, from which a MemHandler can
    // be made.
    static const MemReadEntry pr[] = { PORT_READ_MAP8,
                                       { 0x34, 0x34, +[](UINT32) -> UINT8 { return 0x77; } },
                                       MAP_END };
    static const MemReadEntry pw[] = { PORT_WRITE_MAP8,
                                       { 0x34, 0x34, +[](UINT32, UINT8 d) { last = d; } },
                                       MAP_END };
    // The same maps on two CPUs that differ only in the flag: CPU 0 decodes 8 port address bits,
    // CPU 1 all 16.
    ASSERT_EQ(init_cpus({ { .type_word = CPU_TYPE_Z80, .pr = pr, .pw = pw, .region = region,
                            .region_length = 0x10000 },
                          { .type_word = UINT32(CPU_TYPE_Z80) | CPUFLAG_WIDE_PORTS, .pr = pr, .pw = pw,
                            .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    EXPECT_EQ(active_memory.port_address_mask, 0xFFu);
    // 0x1234 & 0xFF is 0x34, the mapped port. With the wide mask below the address stays 0x1234,
    // where no row is.
    EXPECT_EQ(port_read_byte_a16d8(0x1234), 0x77);
    port_write_byte_a16d8(0x1234, 0x12);
    EXPECT_EQ(last, 0x12);
    memory_set_context(1);
    EXPECT_EQ(active_memory.port_address_mask, 0xFFFFu);
    EXPECT_EQ(port_read_byte_a16d8(0x1234), 0);   // unmapped port
}

TEST_F(MemoryTables, WriteRowOutputsFilledForHandlerRows)
{
    static UINT8 *base;
    static UINT32 size;
    // A write row that goes to a function may ask for its memory as well. The pointer then names
    // the region at the row's start, and the size is 0x90ff - 0x9000 + 1 = 0x100.
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP8,
                                        { 0x9000, 0x90ff, +[](UINT32, UINT8) {}, &base, &size },
                                        MAP_END };
    ASSERT_EQ(init_cpus({ { .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    EXPECT_EQ(base, region + 0x9000);
    EXPECT_EQ(size, 0x100u);
}

TEST_F(MemoryTables, AddressBitsMarkerSetsTheMask)
{
    // The marker gives the map 20 address bits in place of the 24 of the reader, so the upper four
    // bits of a bus address are dropped.
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, MAP_ADDRESS_BITS(20),
                                       { 0x00000, 0x0ffff, MH_ROM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    EXPECT_EQ(active_memory.memory_address_mask, 0xFFFFFu);
    // 0xF01234 & 0xFFFFF is 0x01234. The exclusive or with 1 finds the host byte, since a
    // big-endian 16-bit bus keeps its words in host order.
    region[0x1234 ^ 1] = 0x42;
    EXPECT_EQ(mem_read_byte_a24d16be(0xF01234), 0x42);
}

// Every validation message, with the map that causes it.
TEST_F(MemoryTables, ValidationMessages)
{
    const struct {
        // Flag words for the start markers of the four maps; 0 means that the CPU gets no such
        // map. The other rows change one thing from a correct 8-bit CPU, the last one the bus
        // width itself.
        UINT32 read_flags, write_flags, port_read_flags, port_write_flags;
        int data_bits;
        const char *message;
    } cases[] = {
        { 0x50000002, 0, 0, 0, 8,
          "cpu #0 uses wrong data width memory handlers! (width = 8, memory = 50000002)\n" },
        { 0x60000001, 0, 0, 0, 8, "cpu #0 has port handlers in place of memory read handlers!\n" },
        { 0x90000001, 0, 0, 0, 8,
          "cpu #0 has memory write handlers in place of memory read handlers!\n" },
        { 0, 0xa0000001, 0, 0, 8, "cpu #0 has port handlers in place of memory write handlers!\n" },
        { 0, 0x50000001, 0, 0, 8,
          "cpu #0 has memory read handlers in place of memory write handlers!\n" },
        { 0, 0x90000003, 0, 0, 8,
          "cpu #0 uses wrong data width memory handlers! (width = 8, memory = 90000003)\n" },
        { 0, 0, 0x50000001, 0, 8, "cpu #0 has memory handlers in place of I/O read handlers!\n" },
        { 0, 0, 0xa0000001, 0, 8,
          "cpu #0 has port write handlers in place of port read handlers!\n" },
        { 0, 0, 0x60000002, 0, 8,
          "cpu #0 uses wrong data width port handlers! (width = 8, memory = 60000002)\n" },
        { 0, 0, 0, 0x90000001, 8, "cpu #0 has memory handlers in place of I/O write handlers!\n" },
        { 0, 0, 0, 0x60000001, 8,
          "cpu #0 has port read handlers in place of port write handlers!\n" },
        { 0, 0, 0, 0, 12, "cpu #0 has invalid memory width!\n" },
    };
    for (const auto &c : cases) {
        // A map of just a start marker and an end is enough, because the flags are checked
        // whatever rows follow.
        MemReadEntry mr[] = { MAP_MARKER(c.read_flags), MAP_END };
        MemWriteEntry mw[] = { { MAPMARK_START, c.write_flags, MemHandler() }, MAP_END };
        MemReadEntry pr[] = { MAP_MARKER(c.port_read_flags), MAP_END };
        MemReadEntry pw[] = { MAP_MARKER(c.port_write_flags), MAP_END };
        MemoryCpuConfig cpu = cpu_config({ .mr = c.read_flags ? mr : nullptr,
                                           .mw = c.write_flags ? mw : nullptr,
                                           .pr = c.port_read_flags ? pr : nullptr,
                                           .pw = c.port_write_flags ? pw : nullptr,
                                           .region = region, .region_length = 0x10000 });
        // Set after cpu_config, which needs a width that has a reader: with 12 bits reader_for
        // would find none.
        cpu.databus_width = c.data_bits;
        StdoutCapture out;
        EXPECT_EQ(fake_memory_build(&cpu, 1), 0) << c.message;
        EXPECT_EQ(out.text(), c.message);
    }
}

// ---------------------------------------------------------------------------
// Accessors against a reference model: a byte-addressed emulated memory.
// The host keeps each bus unit in host order, so the emulated byte a of a
// big-endian bus sits at host offset a ^ (unit - 1).

enum Kind { K_ROM, K_RAM, K_BANK, K_DEV, K_NOP, K_UNMAPPED, K_BEYOND_RAM, K_BEYOND };

// One row of the reference map. The end is inclusive, as in the real maps.
struct ModelRow { UINT32 start, end; Kind kind; };
// The device starts and ends off the level-1 borders, so its ends go through subtables. The last
// row lies beyond the 32 KB region and needs a RAM block. Addresses in no row are unmapped inside
// the region and empty beyond it.
const ModelRow model_rows[] = {
    { 0x0000, 0x0fff, K_ROM }, { 0x1000, 0x17ff, K_RAM }, { 0x1800, 0x1fff, K_BANK },
    { 0x2004, 0x2037, K_DEV }, { 0x3000, 0x30ff, K_NOP }, { 0x9000, 0x9fff, K_BEYOND_RAM } };
constexpr UINT32 REGION_LENGTH = 0x8000;

// Port spaces have no banks and no RAM beyond the region: there the bank
// row is RAM and the row beyond is left out.
bool port_model;
// Says what an address should be in the current model. It depends on port_model, which check_set
// has to set before the first call.
Kind kind_at(UINT32 a)
{
    for (const ModelRow &r : model_rows)
        if (a >= r.start && a <= r.end) {
            if (port_model && r.kind == K_BANK)
                return K_RAM;
            if (port_model && r.kind == K_BEYOND_RAM)
                return K_BEYOND;
            return r.kind;
        }
    return a < REGION_LENGTH ? K_UNMAPPED : K_BEYOND;
}

// The expected state of memory, in emulated byte order and without any tables. check_set does the
// same accesses on it and on the real accessors and compares. It has no copy of the device: device
// accesses go to dev.bytes.
struct Model {
    const AccessorSet *set;
    UINT8 bytes[0x10000];   // emulated bytes of the region and the RAM beyond it
    // Set by check_set from the kind and width of the accessor set.
    bool fallback;          // unmapped accesses reach RAM (20 address bits or fewer)

    // Joins n bytes in address order into a value: 0x12, 0x34 give 0x1234 on a big-endian bus and
    // 0x3412 on a little-endian one. decompose is the exact reverse.
    UINT32 compose(const UINT8 *b, int n) const
    {
        UINT32 v = 0;
        for (int i = 0; i < n; i++)
            v |= UINT32(b[i]) << (8 * (set->big_endian ? n - 1 - i : i));
        return v;
    }
    void decompose(UINT8 *b, int n, UINT32 v) const
    {
        for (int i = 0; i < n; i++)
            b[i] = UINT8(v >> (8 * (set->big_endian ? n - 1 - i : i)));
    }
    // 0x2004 is the start of the device row, so the difference is the index of its byte. ROM, RAM
    // and bank rows share the default branch, as a read does not tell them apart.
    UINT32 read(UINT32 a, int n) const
    {
        switch (kind_at(a)) {
        case K_DEV: return compose(dev.bytes + (a - 0x2004), n);
        case K_NOP: case K_BEYOND: return 0;
        case K_UNMAPPED: return fallback ? compose(bytes + a, n) : 0;
        default: return compose(bytes + a, n);
        }
    }
    void write(UINT32 a, int n, UINT32 v)
    {
        // ROM, no-op and empty addresses fall to the default and drop the value.
        switch (kind_at(a)) {
        case K_DEV: decompose(dev.bytes + (a - 0x2004), n, v); break;
        case K_RAM: case K_BANK: case K_BEYOND_RAM: decompose(bytes + a, n, v); break;
        case K_UNMAPPED: if (fallback) decompose(bytes + a, n, v); break;
        default: break;
        }
    }
    // The mask a handler must see: lanes not accessed set, 0 for a whole unit.
    UINT32 expected_mask(UINT32 a, int n) const
    {
        // Example: a byte at 0x1002 on a 32-bit bus is lane k = 2. Little-endian that is bits
        // 16-23, so the mask is 0xFF00FFFF; big-endian it is bits 8-15 and the mask 0xFFFF00FF.
        int unit = set->data_bits / 8;
        if (n == unit || unit == 1)
            return 0;
        UINT32 accessed = 0;
        for (int i = 0; i < n; i++) {
            int k = int((a + i) % unit);
            accessed |= 0xFFu << (8 * (set->big_endian ? unit - 1 - k : k));
        }
        UINT32 all = unit == 2 ? 0xFFFF : 0xFFFFFFFF;
        return ~accessed & all;
    }
};

// Builds the test map for a set: the rows above, in both directions.
struct TestMaps {
    // Room for the start marker, the six model rows and the end marker. check_set copies port
    // writes into an array of the same length.
    MemReadEntry mr[10];
    MemWriteEntry mw[10];
};
// Translates model_rows into a read map and a write map. The two differ only in the start marker
// and in the device functions.
void build_maps(TestMaps *m, int data_bits, bool port)
{
    UINT32 space = port ? MAPMARK_PORT : MAPMARK_MEMORY;
    int i = 0;
    // The marker has to be the first row and to agree with the bus, or the build refuses the map.
    m->mr[i++] = MAP_MARKER(marker(MAPMARK_READ, space, data_bits));
    for (const ModelRow &r : model_rows) {
        if (port && r.kind == K_BEYOND_RAM)
            continue;
        // Kinds become handler codes. A port space has no banks, so the bank row turns into RAM
        // there, just as kind_at reports it.
        MemHandler h = r.kind == K_ROM ? MemHandler(MH_ROM)
                     : r.kind == K_BANK ? MemHandler(port ? MH_RAM : MH_BANK1)
                     : r.kind == K_DEV ? dev_reader(data_bits) : r.kind == K_NOP ? MemHandler(MH_NOP)
                     : MemHandler(MH_RAM);
        m->mr[i++] = { r.start, r.end, h };
    }
    m->mr[i] = MAP_END;
    i = 0;
    m->mw[i++] = { MAPMARK_START, marker(MAPMARK_WRITE, space, data_bits), MemHandler() };
    for (const ModelRow &r : model_rows) {
        if (port && r.kind == K_BEYOND_RAM)
            continue;
        MemHandler h = r.kind == K_ROM ? MemHandler(MH_ROM)
                     : r.kind == K_BANK ? MemHandler(port ? MH_RAM : MH_BANK1)
                     : r.kind == K_DEV ? dev_writer(data_bits) : r.kind == K_NOP ? MemHandler(MH_NOP)
                     : MemHandler(MH_RAM);
        m->mw[i++] = { r.start, r.end, h };
    }
    m->mw[i] = MAP_END;
}

// The addresses tried: both ends of every row and gap, and places inside.
std::vector<UINT32> probe_addresses()
{
    std::vector<UINT32> v;
    // The points are multiples of 4 and the loop adds 0 to 3, so each byte lane of a 32-bit bus is
    // tried at each place. 23 points give 92 addresses.
    const UINT32 points[] = { 0x0000, 0x0ffc, 0x1000, 0x1234, 0x17fc, 0x1800, 0x1abc, 0x1ffc,
                              0x2000, 0x2004, 0x2010, 0x2034, 0x2038, 0x3000, 0x30fc, 0x4000,
                              0x7ffc, 0x8000, 0x8ffc, 0x9000, 0x9ffc, 0xa000, 0xfffc };
    for (UINT32 p : points)
        for (UINT32 d = 0; d < 4; d++)
            v.push_back(p + d);
    return v;
}

// A small generator that makes every run use the same data. It advances the state and returns it;
// callers take the upper bits, because the low bits of such a generator repeat after short
// periods.
UINT32 lcg(UINT32 *s) { return *s = *s * 1664525u + 1013904223u; }

// Host view of the emulated byte a of the region or the block beyond.
UINT8 host_byte(const AccessorSet &set, UINT8 *region, UINT32 a)
{
    // 0, 1 or 3, to turn an emulated address into a host index: on a 32-bit big-endian bus byte 0
    // is found at index 3.
    UINT32 x = set.big_endian ? UINT32(set.data_bits / 8 - 1) : 0;
    // Addresses from 0x9000 are in a RAM block, not in the region. The caller must leave out
    // 0x8000-0x8fff, where no memory is.
    if (a >= 0x9000)
        return memory_find_ram_pointer(0, 0x9000)[(a - 0x9000) ^ x];
    return region[a ^ x];
}

// Runs one accessor set against the model: fill both with the same bytes, build the map, do random
// reads and writes at the probe addresses, then compare the host memory byte for byte. Assertions
// in here end this function only, so the caller goes on with the next set.
void check_set(const AccessorSet &set, bool port)
{
    SCOPED_TRACE(std::string(port ? "port " : "memory ") + set.name);
    // Static because of their size. They keep the contents of the previous set, so everything that
    // counts is filled again below.
    static UINT8 region[REGION_LENGTH];
    static Model model;
    model.set = &set;
    port_model = port;
    // With up to 20 address bits an unmapped memory address still reaches the region at the same
    // place; with more it reads 0. Port spaces have no such fallback.
    model.fallback = !port && set.address_bits <= 20;
    UINT32 seed = 12345;
    // The gap from 0x8000 to 0x8fff has no memory behind it and is set to 0. The bytes from 0xa000
    // on get values too, but kind_at keeps reads away from them.
    for (UINT32 a = 0; a < sizeof model.bytes; a++)
        model.bytes[a] = a >= REGION_LENGTH && a < 0x9000 ? 0 : UINT8(lcg(&seed) >> 24);
    memset(model.bytes + 0x9000, 0, 0x1000);   // the RAM block starts zeroed
    // The region is filled in host order: the exclusive or swaps the bytes of each bus unit on a
    // big-endian bus.
    for (UINT32 a = 0; a < REGION_LENGTH; a++)
        region[a ^ (set.big_endian ? set.data_bits / 8 - 1 : 0)] = model.bytes[a];
    // The device has to be told the byte order and width of the bus, since its handlers receive
    // neither.
    dev.big_endian = set.big_endian;
    dev.unit = set.data_bits / 8;
    for (UINT8 &b : dev.bytes)
        b = UINT8(lcg(&seed) >> 24);

    TestMaps maps;
    build_maps(&maps, set.data_bits, port);
    CpuDef def;
    // A port set runs on a CPU whose memory bus has the same width and order.
    def.address_bits = set.address_bits;
    // The CPU needs a memory reader for the same bus, and reader_for would return null for an
    // address width that no memory set has. The width is therefore taken from a set that exists.
    if (port)
        for (const AccessorSet &m : memory_sets)
            if (m.data_bits == set.data_bits && (m.data_bits == 8 || m.big_endian == set.big_endian)) {
                def.address_bits = m.address_bits;
                break;
            }
    def.data_bits = set.data_bits;
    def.big_endian = set.big_endian;
    if (port) {
        def.pr = maps.mr;
    } else {
        def.mr = maps.mr;
        def.mw = maps.mw;
    }
    // Port write rows are read rows holding write functions.
    MemReadEntry pw[10];
    if (port) {
        // The base and size outputs of the write rows have no place in a port row, so only range
        // and handler are copied. The end marker is copied too before the loop stops.
        for (int i = 0; i < 10; i++) {
            pw[i] = { maps.mw[i].start, maps.mw[i].end, maps.mw[i].handler };
            if (map_row_is_end(pw[i].start, pw[i].end))
                break;
        }
        def.pw = pw;
    }
    def.region = region;
    def.region_length = REGION_LENGTH;
    ASSERT_EQ(init_cpus({ def }), 1);
    memory_set_context(0);

    // Address bits the CPU does not have. A 32-bit address has none to spare, and a shift by 32
    // would be undefined in C++.
    UINT32 high = set.address_bits < 32 ? (0xFFFFFFFFu << set.address_bits) : 0;
    // The port space is built with 16 address bits, whatever the memory side of the CPU has.
    if (port)
        high = 0xFFFF0000u;
    const std::vector<UINT32> addresses = probe_addresses();
    int unit = set.data_bits / 8;
    // The state carries over, so the later rounds read what the earlier ones wrote. The second
    // round repeats the work with the surplus address bits set.
    for (int round = 0; round < 3; round++) {
        for (UINT32 a0 : addresses) {
            // Access sizes 1, 2 and 4 up to the bus width, beyond which the function pointers are
            // null.
            for (int n = 1; n <= unit; n *= 2) {
                // Rounded down to the access size; units at odd places have a test of their own
                // below.
                UINT32 a = a0 & ~UINT32(n - 1);
                UINT32 bus = a | (round == 1 ? high : 0);   // bits above the mask are ignored
                bool writing = (lcg(&seed) >> 31) != 0;
                dev.calls = 0;
                UINT32 expect_mask = model.expected_mask(a, n);
                // In bus units from the start of the device. Below 0x2004 the subtraction wraps,
                // but the value is looked at only for device addresses.
                UINT32 expect_offset = (a - 0x2004) / UINT32(unit);
                if (writing) {
                    // The top n bytes of the random number: a shift of 24 for a byte, 16 for a
                    // word and none for a long.
                    UINT32 v = lcg(&seed) >> (32 - 8 * n);
                    if (n == 1) set.write_byte(bus, UINT8(v));
                    else if (n == 2) set.write_word(bus, UINT16(v));
                    else set.write_dword(bus, v);
                    model.write(a, n, v);
                } else {
                    UINT32 got = n == 1 ? set.read_byte(bus) : n == 2 ? set.read_word(bus)
                                                                     : set.read_dword(bus);
                    ASSERT_EQ(got, model.read(a, n)) << std::hex << "read " << n << " at " << a;
                }
                // One access must reach the handler exactly once. An access split in two or a lane
                // mask that is off would still give the right data in many cases, so the count,
                // offset and mask are checked on their own.
                if (kind_at(a) == K_DEV) {
                    ASSERT_EQ(dev.calls, 1) << std::hex << a;
                    ASSERT_EQ(dev.last_offset, expect_offset) << std::hex << a;
                    ASSERT_EQ(dev.last_mask, expect_mask) << std::hex << "mask " << n << " at " << a;
                }
            }
        }
    }
    // The reads above see just the probed places. This pass over the host memory finds a write
    // that landed anywhere else, in ROM or next to its target.
    for (UINT32 a = 0; a < 0xa000; a++) {
        if (a >= REGION_LENGTH && a < 0x9000)
            continue;
        if (port && a >= 0x9000)
            break;
        ASSERT_EQ(host_byte(set, region, a), model.bytes[a]) << std::hex << "host byte " << a;
    }
}

class MemoryAccessors : public MemoryFixture {};

TEST_F(MemoryAccessors, EveryMemorySetMatchesTheModel)
{
    // The maps of the set live inside check_set, and the machine is shut down before the next set
    // builds its own.
    for (const AccessorSet &set : memory_sets) {
        check_set(set, false);
        memory_shutdown();
    }
}

TEST_F(MemoryAccessors, PortSetsWithSixteenBitGeometryMatchTheModel)
{
    // Every port space is built with 16 address bits; the 24-bit port sets
    // index level 1 as for 24 bits and match no table the system builds.
    for (const AccessorSet &set : port_sets) {
        if (set.address_bits != 16)
            continue;
        check_set(set, true);
        memory_shutdown();
    }
}

TEST_F(MemoryAccessors, LaneRulesOfThePart)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP32, { 0x1000, 0x1fff, dev_r32 }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP32, { 0x1000, 0x1fff, dev_w32 }, MAP_END };
    static UINT8 region[0x1000];
    ASSERT_EQ(init_cpus({ { .address_bits = 32, .data_bits = 32, .big_endian = false, .mr = mr,
                            .mw = mw, .region = region, .region_length = sizeof region } }), 1);
    memory_set_context(0);
    // The device must be set to the order and width of the bus before the first access.
    dev.big_endian = false;
    dev.unit = 4;
    // 0x1002 lies in the first long of the row, so the offset is 0. The byte is lane 2, bits
    // 16-23, and the mask has the other three lanes set.
    mem_write_byte_a32d32le(0x1002, 0xab);
    EXPECT_EQ(dev.last_mask, 0xFF00FFFFu);
    EXPECT_EQ(dev.last_offset, 0u);
    EXPECT_EQ(dev.bytes[2], 0xab);
}

// A unit at an address it is not aligned to (a word at an odd address, a
// long at one not 4-aligned) is the aligned unit holding the address, in
// place as through a handler, so that the last bytes of a block reach
// nothing beyond it: the region and a bank each followed by guard bytes, a
// RAM block beyond the region (its own allocation), and a device.
struct UnalignedBlock { UINT32 start, end; };
// In order: the region, bank 1, a RAM block beyond the region and the device. The last is 0x100
// bytes long, as many as the device holds, so its offsets do not wrap.
const UnalignedBlock unaligned_blocks[] = {
    { 0x0000, 0x3fff }, { 0x4000, 0x7fff }, { 0x8000, 0xbfff }, { 0xc000, 0xc0ff } };
constexpr UINT8 GUARD = 0xa5;

class MemoryUnaligned : public MemoryFixture {
protected:
    // Four bytes more than the CPU is told of. They hold the guard value, so a long that runs over
    // the end by up to three bytes changes one of them.
    UINT8 region[0x4000 + 4];
    UINT8 banked[0x4000 + 4];
    MemReadEntry mr[6];
    MemWriteEntry mw[6];

    // Builds the four blocks for one set and loads the CPU. A failed assertion in here leaves only
    // this function, so a caller should ask HasFatalFailure before it goes on.
    void build(const AccessorSet &set)
    {
        memset(region, 0, sizeof region);
        memset(banked, 0, sizeof banked);
        memset(region + 0x4000, GUARD, 4);
        memset(banked + 0x4000, GUARD, 4);
        memset(dev.bytes, 0, sizeof dev.bytes);
        dev.big_endian = set.big_endian;
        dev.unit = set.data_bits / 8;
        const MemHandler read_kinds[] = { MemHandler(MH_RAM), MemHandler(MH_BANK1),
                                          MemHandler(MH_RAM), dev_reader(set.data_bits) };
        const MemHandler write_kinds[] = { MemHandler(MH_RAM), MemHandler(MH_BANK1),
                                           MemHandler(MH_RAM), dev_writer(set.data_bits) };
        mr[0] = MAP_MARKER(marker(MAPMARK_READ, MAPMARK_MEMORY, set.data_bits));
        mw[0] = { MAPMARK_START, marker(MAPMARK_WRITE, MAPMARK_MEMORY, set.data_bits), MemHandler() };
        for (int i = 0; i < 4; i++) {
            mr[i + 1] = { unaligned_blocks[i].start, unaligned_blocks[i].end, read_kinds[i] };
            mw[i + 1] = { unaligned_blocks[i].start, unaligned_blocks[i].end, write_kinds[i] };
        }
        mr[5] = MAP_END;
        mw[5] = MAP_END;
        ASSERT_EQ(init_cpus({ { .address_bits = set.address_bits, .data_bits = set.data_bits,
                                .big_endian = set.big_endian, .mr = mr, .mw = mw,
                                .region = region, .region_length = 0x4000 } }), 1);
        memory_set_context(0);
        // Done after the build, which gives the bank memory of its own. The accessors keep host
        // addresses derived from bank_base, so a direct change has to be followed by the refresh.
        bank_base[1] = banked;
        memory_refresh_host_bases();
    }
    // The host byte behind emulated byte a.
    UINT8 &host_at(const AccessorSet &set, UINT32 a)
    {
        UINT32 x = set.big_endian ? UINT32(set.data_bits / 8 - 1) : 0;
        if (a < 0x4000)
            return region[a ^ x];
        if (a < 0x8000)
            return banked[(a - 0x4000) ^ x];
        if (a < 0xc000)
            return memory_find_ram_pointer(0, 0x8000)[(a - 0x8000) ^ x];
        return dev.bytes[a - 0xc000];   // the device keeps emulated order
    }
};

TEST_F(MemoryUnaligned, AUnitIsTheAlignedOneHoldingItsAddressAndStaysInItsBlock)
{
    for (const AccessorSet &set : memory_sets) {
        // An 8-bit bus has no unit wider than a byte, so nothing can be unaligned.
        if (set.data_bits == 8)
            continue;
        SCOPED_TRACE(set.name);
        build(set);
        if (HasFatalFailure())
            return;
        static Model model;
        model.set = &set;
        memset(model.bytes, 0, sizeof model.bytes);
        UINT32 seed = 99;
        // One assignment writes the same byte to the host memory and to the model. All four blocks
        // start out with known, differing contents.
        for (const UnalignedBlock &b : unaligned_blocks)
            for (UINT32 a = b.start; a <= b.end; a++)
                host_at(set, a) = model.bytes[a] = UINT8(lcg(&seed) >> 24);
        int unit = set.data_bits / 8;
        for (const UnalignedBlock &b : unaligned_blocks) {
            // The last four bytes of the block, where an access could run over the end, and three
            // odd places in its middle.
            for (UINT32 a : { b.end - 3, b.end - 2, b.end - 1, b.end, b.start + 0x81,
                              b.start + 0x82, b.start + 0x83 }) {
                for (int n = 2; n <= unit; n *= 2) {
                    // The unit expected: for the last byte of the first block, 0x3fff, that is the
                    // word at 0x3ffe and the long at 0x3ffc. Addresses that are aligned already
                    // are skipped.
                    UINT32 aligned = a & ~UINT32(n - 1);
                    if (aligned == a)
                        continue;
                    UINT32 got = n == 2 ? set.read_word(a) : set.read_dword(a);
                    EXPECT_EQ(got, model.compose(model.bytes + aligned, n))
                        << std::hex << "read " << n << " at " << a;
                    // The write goes to the same unaligned address as the read, and the model puts
                    // it into the aligned unit. Later accesses of the loop then read the new
                    // value.
                    UINT32 v = lcg(&seed) >> (32 - 8 * n);
                    if (n == 2)
                        set.write_word(a, UINT16(v));
                    else
                        set.write_dword(a, v);
                    model.decompose(model.bytes + aligned, n, v);
                }
            }
        }
        // Each byte is compared, so a write that spilled into the neighbouring unit shows up here,
        // and one that left the block shows up in the guards below.
        for (const UnalignedBlock &b : unaligned_blocks)
            for (UINT32 a = b.start; a <= b.end; a++)
                ASSERT_EQ(host_at(set, a), model.bytes[a]) << std::hex << "host byte " << a;
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(region[0x4000 + i], GUARD);
            EXPECT_EQ(banked[0x4000 + i], GUARD);
        }
        memory_shutdown();
    }
}

// What the 68000 core reaches in place: the same aligned word, and a long at
// an odd address as the two aligned words its two word accesses reach.
TEST_F(MemoryUnaligned, PlacesOfTheSixteenBitBusAreTheAlignedWords)
{
    const AccessorSet *set = nullptr;
    for (const AccessorSet &s : memory_sets)
        if (std::string(s.name) == "a24d16be")
            set = &s;
    ASSERT_NE(set, nullptr);
    build(*set);
    using Mem = MemInline<24, 16, true>;
    UINT8 *p = nullptr;
    // place tells whether an address can be reached directly and hands back the host pointer. The
    // inner parentheses keep the commas of the template arguments from splitting the macro's
    // argument.
    ASSERT_TRUE((Mem::place<UINT16, MEM_DIR_WRITE>(0x3fff, &p)));
    EXPECT_EQ(p, region + 0x3ffe);
    // 0x7fff is the last byte of the bank, which starts at 0x4000, so its aligned word is at
    // 0x3ffe of the bank's memory.
    ASSERT_TRUE((Mem::place<UINT16, MEM_DIR_READ>(0x7fff, &p)));
    EXPECT_EQ(p, banked + 0x3ffe);
    // A run of four bytes from 0x3ff9 stands for the two words at 0x3ff8 and 0x3ffa, so the place
    // is that of the first.
    ASSERT_TRUE((Mem::place_run<MEM_DIR_READ, 4>(0x3ff9, &p)));
    EXPECT_EQ(p, region + 0x3ff8);
    // A long whose aligned words leave the page is not placed.
    EXPECT_FALSE((Mem::place_run<MEM_DIR_READ, 4>(0x3ffd, &p)));
    region[0x3ffe] = 0x34;   // host order: the word at 0x3ffe is 0x1234
    region[0x3fff] = 0x12;
    EXPECT_EQ(mem_read_word_a24d16be(0x3fff), 0x1234);
    // The word written is the one at 0x3ffe, low byte first in the host, and the guard after it
    // must keep its value.
    mem_write_word_a24d16be(0x3fff, 0xabcd);
    EXPECT_EQ(region[0x3ffe], 0xcd);
    EXPECT_EQ(region[0x3fff], 0xab);
    EXPECT_EQ(region[0x4000], GUARD);
}

// ---------------------------------------------------------------------------
// The op-code base.

class MemoryOpcodeBase : public MemoryFixture {
protected:
    UINT8 region[0x10000] = {};
};

UINT8 io_r(UINT32) { return 0xee; }

TEST_F(MemoryOpcodeBase, FollowsThePcAcrossRegionsAndBanks)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                       { 0x8000, 0xbfff, MH_BANK(3) },
                                       { 0xc000, 0xc0ff, io_r }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    static UINT8 banked[0x4000];
    bank_base[3] = banked;
    LogCapture log;
    // The update looks up the entry for the program counter and derives from it the base that
    // fetches add the full address to.
    mem_set_opcode_base_a16d8(0x8123);
    EXPECT_EQ(mem_opcode_entry, MH_BANK(3));
    // Compared as integers because the base lies outside the array. Adding the program counter
    // brings it back in: 0x8123 finds banked + 0x123.
    EXPECT_EQ(reinterpret_cast<intptr_t>(mem_opcode_arg_base),
              reinterpret_cast<intptr_t>(banked) - 0x8000);
    EXPECT_EQ(mem_opcode_base, mem_opcode_arg_base);
    // ROM is ordinary region memory for a fetch, so the entry recorded is MH_RAM, not MH_ROM, and
    // the base is the region itself, since the region starts at address 0.
    mem_set_opcode_base_a16d8(0x0100);
    EXPECT_EQ(mem_opcode_entry, MH_RAM);   // ROM reads as RAM
    EXPECT_EQ(mem_opcode_arg_base, region);
    // Mapped I/O: logged; the bases and the entry they came from kept.
    mem_set_opcode_base_a16d8(0xc010);
    EXPECT_EQ(mem_opcode_arg_base, region);
    EXPECT_EQ(mem_opcode_entry, MH_RAM);
    EXPECT_NE(log.text().find("): warning - op-code execute on mapped I/O\n"), std::string::npos);
}

// Counts how often an update was refused, by the warning each refusal logs. Moving on by one
// character is enough to get past a match.
int io_warnings(const std::string &log)
{
    int n = 0;
    for (size_t at = 0; (at = log.find("warning - op-code execute on mapped I/O\n", at)) != std::string::npos; at++)
        n++;
    return n;
}

// A refused update leaves the bases with the entry they were taken from, on
// every bus: a core that skips the update while the entry at PC equals the
// recorded one must not take the I/O pages for memory behind the old bases.
// Every later jump into the I/O asks (and is refused) again.
TEST_F(MemoryOpcodeBase, ARefusedUpdateKeepsTheBasesWithTheirEntryOnEveryBus)
{
    for (const AccessorSet &set : memory_sets) {
        SCOPED_TRACE(set.name);
        // Memory in the lower half and a device in the upper half, with a reader that suits the
        // width of the set.
        MemReadEntry mr[] = { MAP_MARKER(marker(MAPMARK_READ, MAPMARK_MEMORY, set.data_bits)),
                              { 0x0000, 0x7fff, MH_ROM }, { 0x8000, 0xffff, dev_reader(set.data_bits) },
                              MAP_END };
        ASSERT_EQ(init_cpus({ { .address_bits = set.address_bits, .data_bits = set.data_bits,
                                .big_endian = set.big_endian, .mr = mr, .region = region,
                                .region_length = 0x8000 } }), 1);
        memory_set_context(0);
        LogCapture log;
        set.set_opcode_base(0x0100);
        ASSERT_EQ(mem_opcode_entry, MH_RAM);
        ASSERT_EQ(mem_opcode_arg_base, region);
        // Two addresses in the same device: the second must be looked up and refused like the
        // first. Were the device's entry recorded at the first refusal, the second would pass for
        // settled.
        for (UINT32 pc : { 0x8010u, 0x8020u }) {
            set.set_opcode_base(pc);
            EXPECT_EQ(mem_opcode_entry, MH_RAM);
            EXPECT_EQ(mem_opcode_arg_base, region);
            EXPECT_EQ(mem_opcode_base, region);
            // Settled means that a core may skip the update for this address. 0 here keeps it
            // asking, while an address in the ROM gives 1 because the bases fit it.
            EXPECT_EQ(memory_opcode_base_settled(0, pc), 0);
        }
        EXPECT_EQ(memory_opcode_base_settled(0, 0x0200), 1);
        EXPECT_EQ(io_warnings(log.text()), 2);
        memory_shutdown();
    }
}

// The 68000's bus: from a bank, a jump into I/O keeps the bank's bases and
// its entry, so the next jump within the bank is still skipped and the next
// jump into the I/O is still asked.
TEST_F(MemoryOpcodeBase, AJumpIntoIoFromABankKeepsTheBank)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                       { 0x040000, 0x043fff, MH_BANK(1) },
                                       { 0x0a0000, 0x0a07ff, dev_r16 }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    static UINT8 banked[0x4000];
    bank_base[1] = banked;
    // The bank's memory was replaced directly, so the host bases kept by the accessors have to be
    // brought up to date before the jump.
    memory_refresh_host_bases();
    LogCapture log;
    mem_change_pc_a24d16be(0x040010);
    ASSERT_EQ(mem_opcode_entry, MH_BANK(1));
    // Kept to compare with after the refused jumps, and to put back after the base is cleared
    // below.
    UINT8 *arg = mem_opcode_arg_base;
    mem_change_pc_a24d16be(0x0a0000);
    EXPECT_EQ(mem_opcode_entry, MH_BANK(1));
    EXPECT_EQ(mem_opcode_arg_base, arg);
    EXPECT_EQ(mem_opcode_base, arg);
    EXPECT_EQ(memory_opcode_base_settled(0, 0x040100), 1);
    EXPECT_EQ(memory_opcode_base_settled(0, 0x0a0002), 0);
    // A null base is a probe: an update would replace it, so finding it still null shows that the
    // jump within the bank was skipped.
    mem_opcode_arg_base = nullptr;            // no update expected within the bank
    mem_change_pc_a24d16be(0x043ffe);
    EXPECT_EQ(mem_opcode_arg_base, nullptr);
    mem_opcode_arg_base = arg;
    EXPECT_EQ(io_warnings(log.text()), 1);
    mem_change_pc_a24d16be(0x0a0002);
    // The second jump into the device is refused and logged again, which shows it was not skipped
    // as belonging to the recorded entry.
    EXPECT_EQ(io_warnings(log.text()), 2);
    EXPECT_EQ(mem_opcode_entry, MH_BANK(1));
    EXPECT_EQ(mem_opcode_arg_base, arg);
}

TEST_F(MemoryOpcodeBase, DecryptedCopyDistanceIsKept)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                       { 0x8000, 0xbfff, MH_BANK(1) }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    static UINT8 decrypted[0x10000];
    // Op-codes now come from this copy while operands still come from the region. What the memory
    // system keeps is the distance between the two bases.
    memory_set_opcode_base(0, decrypted);
    // The ROM starts at address 0, so both bases equal the start of their memory after the update:
    // the copy for op-codes, the region for arguments.
    mem_set_opcode_base_a16d8(0x0010);
    EXPECT_EQ(mem_opcode_base, decrypted);
    EXPECT_EQ(mem_opcode_arg_base, region);
    // A context switch keeps it.
    memory_set_context(0);
    EXPECT_EQ(mem_opcode_base, decrypted);
}

TEST_F(MemoryOpcodeBase, HookCanReplaceOrTakeOverTheUpdate)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                       { 0x8000, 0xbfff, MH_BANK(1) }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    static UINT8 own[16];
    // Returning 0xFFFFFFFF tells the update that the hook has set bases and entry itself; the 0x99
    // seen below shows they were left alone. The call returns the previous hook, null here.
    EXPECT_EQ(memory_set_opbase_handler(0, [](UINT32) -> UINT32 {
                  mem_opcode_base = mem_opcode_arg_base = own;
                  mem_opcode_entry = 0x99;
                  return 0xFFFFFFFF;
              }),
              nullptr);
    mem_set_opcode_base_a16d8(0x8000);
    EXPECT_EQ(mem_opcode_base, own);
    EXPECT_EQ(mem_opcode_entry, 0x99);
    // Any other value is the address the update goes on with. The jump to 0x8000 would give the
    // bank, but the hook answers 0x0040, so the bases end up on the ROM.
    memory_set_opbase_handler(0, [](UINT32) -> UINT32 { return 0x0040; });
    mem_set_opcode_base_a16d8(0x8000);
    EXPECT_EQ(mem_opcode_entry, MH_RAM);
    EXPECT_EQ(mem_opcode_arg_base, region);
}

TEST_F(MemoryOpcodeBase, ChangePcSkipsTheUpdateWithinOneEntry)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                       { 0x040000, 0x043fff, MH_BANK(1) }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP16, { 0x040000, 0x043fff, MH_BANK(1) },
                                        MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    mem_change_pc_a24d16be(0x040010);
    EXPECT_EQ(mem_opcode_entry, MH_BANK(1));
    UINT8 *arg = mem_opcode_arg_base;
    // The host word at opcode_base + pc is the word at pc.
    mem_write_word_a24d16be(0x040020, 0x4e71);
    UINT16 w;
    // Copied bytewise, so the read does not depend on the alignment or type of the memory.
    memcpy(&w, mem_opcode_base + 0x040020, 2);
    EXPECT_EQ(w, 0x4e71);
    // The cleared base would be filled again by an update; it stays null because 0x043ffe has the
    // entry that is already recorded.
    mem_opcode_arg_base = nullptr;           // no update expected within the bank
    mem_change_pc_a24d16be(0x043ffe);
    EXPECT_EQ(mem_opcode_arg_base, nullptr);
    mem_opcode_arg_base = arg;
    // Leaving the bank changes the entry, so this jump does run the update.
    mem_change_pc_a24d16be(0x000100);
    EXPECT_EQ(mem_opcode_entry, MH_RAM);
    EXPECT_EQ(mem_opcode_arg_base, region);
}

TEST_F(MemoryOpcodeBase, ContextSwitchKeepsEachCpusBases)
{
    static UINT8 r2[0x10000];
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0xffff, MH_ROM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 },
                          { .mr = mr, .region = r2, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    EXPECT_EQ(mem_opcode_base, region);
    EXPECT_EQ(mem_opcode_entry, MH_ROM);   // as the context starts
    static UINT8 copy[16];
    // Changes the live base directly. The switch to the other CPU has to store it, or the switch
    // back would bring the region again.
    mem_opcode_base = copy;
    memory_set_context(1);
    EXPECT_EQ(mem_opcode_base, r2);
    // The slot of bank_base for plain RAM follows the loaded CPU, which is how shared code finds
    // that CPU's region.
    EXPECT_EQ(bank_base[MH_RAM], r2);
    memory_set_context(0);
    EXPECT_EQ(mem_opcode_base, copy);
    EXPECT_EQ(bank_base[MH_RAM], region);
}

// An update finding the bases already on the CPU's RAM changes nothing, but
// the hook still sees every update; a bank whose memory moved is followed
// although its code is the one recorded.
TEST_F(MemoryOpcodeBase, AnUpdateWithinTheRecordedEntryStillRunsTheHookAndFollowsABank)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                       { 0x8000, 0xbfff, MH_BANK(2) }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    // Static because a lambda that is used as a plain function pointer cannot capture; reset
    // below, since a repeated test would start with the old count.
    static int hook_calls;
    hook_calls = 0;
    memory_set_opbase_handler(0, [](UINT32 pc) -> UINT32 { hook_calls++; return pc; });
    mem_set_opcode_base_a16d8(0x0010);
    // Same entry and same bases as the call before, yet the hook must be called for this one too.
    mem_set_opcode_base_a16d8(0x0020);
    EXPECT_EQ(hook_calls, 2);
    EXPECT_EQ(mem_opcode_entry, MH_RAM);
    EXPECT_EQ(mem_opcode_arg_base, region);
    EXPECT_EQ(mem_opcode_base, region);
    memory_set_opbase_handler(0, nullptr);

    static UINT8 first[0x4000], second[0x4000];
    bank_base[2] = first;
    mem_set_opcode_base_a16d8(0x8100);
    EXPECT_EQ(reinterpret_cast<intptr_t>(mem_opcode_arg_base),
              reinterpret_cast<intptr_t>(first) - 0x8000);
    // The bank's code stays the same while its memory moves. An update that compared codes alone
    // would go on fetching from the old memory.
    bank_base[2] = second;
    memory_refresh_host_bases();
    mem_set_opcode_base_a16d8(0x8200);
    EXPECT_EQ(mem_opcode_entry, MH_BANK(2));
    EXPECT_EQ(reinterpret_cast<intptr_t>(mem_opcode_arg_base),
              reinterpret_cast<intptr_t>(second) - 0x8000);
    EXPECT_EQ(mem_opcode_base, mem_opcode_arg_base);
}

// A switch to the CPU already loaded keeps its live copies; what changed for
// a CPU while another was loaded (a table that grew and moved, its hook, its
// op-code base) is what the switch to it loads.
TEST_F(MemoryOpcodeBase, ASwitchLoadsWhatChangedForTheCpuMeanwhile)
{
    static UINT8 r2[0x10000];
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0xffff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 },
                          { .mr = mr, .region = r2, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    static UINT8 copy0[0x10000], copy1[0x10000];
    memory_set_opcode_base(0, copy0);
    // Loading the CPU that is loaded already must not throw away the op-code base just set.
    memory_set_context(0);
    EXPECT_EQ(mem_opcode_base, copy0);

    opbase_handler_fn hook = [](UINT32 pc) { return pc; };
    const UINT8 *table_before = memory_get_context(1)->memory.read.table;
    // CPU 1 is not the loaded one. 20 subtables with room for 8 at a time mean that its table is
    // enlarged, and the assertion below makes sure that it moved.
    for (UINT32 i = 0; i < 20; i++)   // subtables, room made 8 at a time
        install_mem_read_handler(1, 0x100 * i + 3, 0x100 * i + 3, MH_NOP);
    memory_set_opbase_handler(1, hook);
    memory_set_opcode_base(1, copy1);
    const MemoryContext *c1 = memory_get_context(1);
    ASSERT_NE(c1->memory.read.table, table_before);
    // None of this may reach CPU 0, whose table and hook are the live ones: its table pointer is
    // unchanged and it has no hook.
    EXPECT_EQ(active_memory.memory_read_table, memory_get_context(0)->memory.read.table);
    EXPECT_EQ(active_memory.opbase_handler, nullptr);
    // 0x1303 is the byte the last installer call, i = 19, turned into a no-op for CPU 1. Both
    // regions hold 0x22 there, so the two CPUs differ only in their tables: CPU 0 reads 0x22 and
    // CPU 1 reads 0.
    region[0x1303] = r2[0x1303] = 0x22;
    EXPECT_EQ(mem_read_byte_a16d8(0x1303), 0x22);

    // The switch must load the moved table. The old pointer would name memory the table has left.
    memory_set_context(1);
    EXPECT_EQ(active_memory.memory_read_table, c1->memory.read.table);
    EXPECT_EQ(active_memory.opbase_handler, hook);
    EXPECT_EQ(mem_opcode_base, copy1);
    EXPECT_EQ(bank_base[MH_RAM], r2);
    EXPECT_EQ(mem_read_byte_a16d8(0x1303), 0);

    memory_set_context(0);
    EXPECT_EQ(mem_opcode_base, copy0);
    EXPECT_EQ(bank_base[MH_RAM], region);
    EXPECT_EQ(mem_read_byte_a16d8(0x1303), 0x22);
}

// ---------------------------------------------------------------------------
// Run-time installation and built-in handlers.

class MemoryInstall : public MemoryFixture {
protected:
    UINT8 region[0x10000] = {};
};

TEST_F(MemoryInstall, HandlersChangeWhileRunning)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0xffff, MH_RAM }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP8, { 0x0000, 0xffff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    region[0x4005] = 0x33;
    EXPECT_EQ(mem_read_byte_a16d8(0x4005), 0x33);
    // Static for the handler lambda, which cannot capture, and emptied in case the test runs more
    // than once.
    static std::vector<std::pair<UINT32, UINT8>> writes;
    writes.clear();
    mem_write8_handler w = [](UINT32 o, UINT8 d) { writes.push_back({ o, d }); };
    // The installer returns the host memory behind the start of the range, whether or not the new
    // handler uses it.
    EXPECT_EQ(install_mem_write_handler(0, 0x4000, 0x40ff, w), region + 0x4000);
    EXPECT_EQ(install_mem_write_handler(0, 0x5000, 0x50ff, w), region + 0x5000);
    // The function is the same for both ranges, so the two offsets, 5 and 7, show that each range
    // counts from its own start.
    mem_write_byte_a16d8(0x4005, 0x11);
    mem_write_byte_a16d8(0x5007, 0x22);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0], std::make_pair(0x05u, UINT8(0x11)));   // offsets from each range
    EXPECT_EQ(writes[1], std::make_pair(0x07u, UINT8(0x22)));
    // The write went to the handler, so the RAM under it still has its old byte.
    EXPECT_EQ(region[0x4005], 0x33);
    // Read and write tables are separate: the writes above left reads untouched, and this call
    // changes reads alone.
    install_mem_read_handler(0, 0x4000, 0x40ff, MH_NOP);
    EXPECT_EQ(mem_read_byte_a16d8(0x4005), 0);
}

TEST_F(MemoryInstall, ActiveTablesFollowATableThatGrows)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0xffff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    // Each one-byte range makes a subtable; room is made 8 at a time.
    for (UINT32 i = 0; i < 20; i++)
        install_mem_read_handler(0, 0x100 * i + 3, 0x100 * i + 3, MH_NOP);
    const MemoryContext *c = memory_get_context(0);
    EXPECT_EQ(c->memory.read.subtable_count, 20);
    // The CPU is loaded while its table moves, so the live pointer has to be updated along with
    // the stored one.
    EXPECT_EQ(active_memory.memory_read_table, c->memory.read.table);
    // The two bytes share a subtable. The no-op covers 0x1303 alone, so its neighbour must still
    // read as RAM.
    region[0x1302] = 0x21;
    region[0x1303] = 0x22;
    EXPECT_EQ(mem_read_byte_a16d8(0x1302), 0x21);
    EXPECT_EQ(mem_read_byte_a16d8(0x1303), 0);
}

TEST_F(MemoryInstall, InstallerReturnsTheRamBlockBehindTheStart)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                       { 0x100000, 0x103fff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .region = region, .region_length = 0x10000 } }), 1);
    int count;
    const RamBlock *blocks = memory_ram_blocks(&count);
    ASSERT_EQ(count, 1);
    // The range starts 0x100 bytes into the block that serves 0x100000, and the pointer returned
    // is moved by as much.
    UINT16 *p = install_mem_write16_handler(0, 0x100100, 0x1001ff, MH_RAM);
    EXPECT_EQ(reinterpret_cast<UINT8 *>(p), blocks[0].data + 0x100);
    memory_set_context(0);
    mem_write_word_a24d16be(0x100100, 0x1234);
    EXPECT_EQ(p[0], 0x1234);
    EXPECT_EQ(mem_read_word_a24d16be(0x100100), 0x1234);
    // RAM installed where nothing holds memory yet gets its own block.
    UINT16 *q = install_mem_write16_handler(0, 0x200000, 0x2000ff, MH_RAM);
    // The read side is installed second and must find the block the write side got, so that a
    // value written can be read back.
    install_mem_read16_handler(0, 0x200000, 0x2000ff, MH_RAM);
    ASSERT_NE(q, nullptr);
    mem_write_word_a24d16be(0x200002, 0xcafe);
    EXPECT_EQ(q[1], 0xcafe);
    EXPECT_EQ(mem_read_word_a24d16be(0x200002), 0xcafe);
}

// The in-place accessors reach memory through a host base per level-1
// entry. Whatever changes what an entry names (an installer, a bank's memory
// or range start, a growing table, another loaded CPU), every entry of the
// loaded CPU must be served in place exactly when its table byte names RAM
// or (on a 16-bit bus) a bank with memory, at the address the general rule
// gives: the CPU's RAM + a, or bank_base[code] + (a - the bank's range start).
template <int AB, int DB, bool BE, int DIR> void expect_pages_follow(const char *when)
{
    using Mem = MemInline<AB, DB, BE>;
    // Works on whichever CPU is loaded, so the template arguments have to describe that CPU's bus.
    const MemoryContext *c = memory_get_context(active_memory.context_cpu);
    const LookupTable &t = DIR == MEM_DIR_READ ? c->memory.read : c->memory.write;
    const HandlerEntry *h = memory_handler_array(MEM_SPACE_MEMORY, DIR, DB);
    // Goes through the whole first level, one entry per page, not just the pages a test changed.
    for (UINT32 i = 0; i < (1u << mem_level1_bits(c->memory.effective_bits)); i++) {
        UINT32 code = t.table[i];
        // The first and the last whole unit of the page. For 24 address bits on a 16-bit bus page
        // 0 is tried at 0 and 0x7fe.
        for (UINT32 a : { i << Mem::SHIFT, ((i + 1) << Mem::SHIFT) - DB / 8 }) {
            // 0 means that the address must not be served in place; devices, ROM writes, no-ops
            // and subtables stay at it.
            uintptr_t want = 0;
            if (code == MH_RAM)
                want = reinterpret_cast<uintptr_t>(c->ram_base) + a;
            else if (DB != 8 && code >= MH_BANK1 && code <= MH_BANK24 && bank_base[code])
                want = reinterpret_cast<uintptr_t>(bank_base[code]) - h[code].offset + a;
            UINT8 *at = nullptr;
            bool in_place = Mem::template place<typename Mem::Unit, DIR>(a, &at);
            ASSERT_EQ(in_place, want != 0) << when << ", direction " << DIR << ", address " << a;
            if (in_place) {
                ASSERT_EQ(reinterpret_cast<uintptr_t>(at), want) << when << ", address " << a;
            }
        }
    }
}

TEST_F(MemoryInstall, InPlacePagesFollowEveryChange)
{
    // CPU 0: a 68000-like bus with ROM, RAM above its region (a sparse bank),
    // a named bank and a device; CPU 1: an 8-bit bus whose RAM ends inside a
    // level-1 block and whose bank is served by its handler.
    static const MemReadEntry mr16[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                         { 0x060000, 0x063fff, MH_RAM },
                                         { 0x080000, 0x087fff, MH_BANK(2) },
                                         { 0x0a0000, 0x0a0fff, dev_r16 }, MAP_END };
    static const MemWriteEntry mw16[] = { MEMORY_WRITE_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                          { 0x060000, 0x063fff, MH_RAM },
                                          { 0x080000, 0x087fff, MH_BANK(2) },
                                          { 0x0a0000, 0x0a0fff, dev_w16 }, MAP_END };
    static const MemReadEntry mr8[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                        { 0x8000, 0x8f17, MH_RAM }, { 0xa000, 0xafff, dev_r8 },
                                        { 0xc000, 0xdfff, MH_BANK(3) }, MAP_END };
    static const MemWriteEntry mw8[] = { MEMORY_WRITE_MAP8, { 0x8000, 0x8f17, MH_RAM },
                                         { 0xa000, 0xafff, dev_w8 },
                                         { 0xc000, 0xdfff, MH_BANK(3) }, MAP_END };
    // Static so that the lambdas in the table below can use it without a capture.
    static UINT8 region8[0x10000], other[0x10000];
    // Each case is one change, made on a freshly built machine with CPU 0 loaded. The pages are
    // checked afterwards for both CPUs and both directions.
    const struct {
        const char *when;
        void (*change)();
    } cases[] = {
        { "the build", [] {} },
        { "bank memory switched", [] {
              bank_base[2] = other;
              memory_refresh_host_bases();
          } },
        { "bank memory switched with the other CPU loaded", [] {
              memory_set_context(1);
              bank_base[2] = other;
              memory_refresh_host_bases();
              bank_base[3] = other;
              memory_refresh_host_bases();
          } },
        { "the bank's range start moved", [] {
              // Moves the read range of bank 2 from 0x080000 to 0x004000 while its write range
              // stays, so the two directions need different host bases for the same bank.
              install_mem_read16_handler(0, 0x004000, 0x007fff, MH_BANK(2));
          } },
        { "a handler over whole RAM pages", [] {
              install_mem_read16_handler(0, 0x060000, 0x060fff, dev_r16);
          } },
        { "a handler inside a RAM page", [] {
              // 16 bytes inside one 2 KB page: the page becomes a subtable for writes, so no write
              // in it may be served in place any more, although most of it is still RAM.
              install_mem_write16_handler(0, 0x061010, 0x06101f, dev_w16);
          } },
        { "RAM over a device", [] {
              install_mem_read16_handler(0, 0x0a0000, 0x0a07ff, MH_RAM);
              install_mem_write16_handler(0, 0x0a0000, 0x0a07ff, MH_RAM);
          } },
        { "a growing table", [] {
              // Each range lies in a page of its own, so 20 subtables are needed and the table
              // moves while it is loaded.
              for (UINT32 k = 0; k < 20; k++)
                  install_mem_read16_handler(0, 0x0b0010 + 0x800 * k, 0x0b001f + 0x800 * k,
                                             dev_r16);
          } },
        { "8-bit: handlers over RAM", [] {
              install_mem_read_handler(1, 0x8000, 0x87ff, dev_r8);
              install_mem_write_handler(1, 0x8800, 0x8803, MH_NOP);
          } },
        { "8-bit: RAM over a device and a bank", [] {
              install_mem_read_handler(1, 0xa000, 0xafff, MH_RAM);
              install_mem_write_handler(1, 0xc000, 0xc0ff, MH_RAM);
          } },
        { "another CPU loaded and back", [] {
              memory_set_context(1);
              memory_set_context(0);
          } },
    };
    for (const auto &k : cases) {
        // Built again for each case, so that no case starts from the changes of the one before.
        ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true,
                                .mr = mr16, .mw = mw16, .region = region,
                                .region_length = 0x10000 },
                              { .mr = mr8, .mw = mw8, .region = region8,
                                .region_length = 0x10000 } }),
                  1);
        memory_set_context(0);
        k.change();
        // CPU 0 is looked at twice, the second time after CPU 1 was loaded, so pages that a switch
        // fails to bring back are found too.
        for (int cpu : { 0, 1, 0 }) {
            memory_set_context(cpu);
            if (cpu == 0) {
                expect_pages_follow<24, 16, true, MEM_DIR_READ>(k.when);
                expect_pages_follow<24, 16, true, MEM_DIR_WRITE>(k.when);
            } else {
                expect_pages_follow<16, 8, false, MEM_DIR_READ>(k.when);
                expect_pages_follow<16, 8, false, MEM_DIR_WRITE>(k.when);
            }
        }
        memory_shutdown();
    }
    // A bank seen through its page: reads and writes reach the new memory.
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr16,
                            .mw = mw16, .region = region, .region_length = 0x10000 } }),
              1);
    memory_set_context(0);
    bank_base[2] = other;
    memory_refresh_host_bases();
    // Low byte first, as the host keeps the words of this bus: 0x34, 0x12 read as 0x1234.
    other[0x10] = 0x34;
    other[0x11] = 0x12;
    EXPECT_EQ(mem_read_word_a24d16be(0x080010), 0x1234);
    // A byte at an even address of the big-endian bus is the high half of its word, which the host
    // keeps at the odd index: 0x12 ^ 1 = 0x13.
    mem_write_byte_a24d16be(0x080012, 0x56);
    EXPECT_EQ(other[0x13], 0x56);
}

TEST_F(MemoryInstall, WidthMismatchEndsTheProgram)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    // Installers made for one bus width must not be used on a CPU of another. These are called on
    // an 8-bit CPU, and the message names the installer.
    const struct { void (*call)(); const char *message; } cases[] = {
        { [] { install_mem_write16_handler(0, 0, 1, MH_NOP); },
          "fatal: install_mem_write16_handler called on 8-bit cpu\n" },
        { [] { install_mem_read32_handler(0, 0, 3, MH_NOP); },
          "fatal: install_mem_read32_handler called on 8-bit cpu\n" },
        { [] { install_port_write16_handler(0, 0, 1, MH_NOP); },
          "fatal: install_port_write16_handler called on 8-bit cpu\n" },
    };
    // Each call ends a child process, so the machine built above stays as it is for the next one.
    for (const auto &c : cases)
        EXPECT_EXIT(
            {
                fflush(stdout);
                dup2(2, 1);
                c.call();
            },
            testing::ExitedWithCode(1), c.message);
}

TEST_F(MemoryInstall, InstallerExitsWhenNoCodeIsLeft)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = region, .region_length = 0x10000 } }), 1);
    // While a build returns 0 when codes run out, an installer has no result to report that with
    // and ends the program. The ranges cover whole blocks, so no subtables are used up first.
    EXPECT_EXIT(
        {
            fflush(stdout);
            dup2(2, 1);
            for (UINT32 i = 0; i < 200; i++)
                install_mem_read_handler(0, i * 0x10, i * 0x10 + 0xf, f1_r);
        },
        testing::ExitedWithCode(1), "cpu #0: ran out of handler slots\n");
}

// A bank that an 8-bit and a 16-bit CPU map at addresses of their own is
// reached in place by the 16-bit accessors at the 16-bit CPU's address across
// context switches, a run-time move of its range, and a change of its memory
// made directly (then told to the memory system).
TEST_F(MemoryInstall, SharedBankFollowsContextsInstallsAndItsMemory)
{
    static const MemReadEntry mr8[] = { MEMORY_READ_MAP8, { 0x8000, 0x87ff, MH_BANK(2) }, MAP_END };
    static const MemWriteEntry mw8[] = { MEMORY_WRITE_MAP8, { 0x8000, 0x87ff, MH_BANK(2) },
                                         MAP_END };
    static const MemReadEntry mr16[] = { MEMORY_READ_MAP16, { 0x040000, 0x0407ff, MH_BANK(2) },
                                         MAP_END };
    static const MemWriteEntry mw16[] = { MEMORY_WRITE_MAP16, { 0x040000, 0x0407ff, MH_BANK(2) },
                                          MAP_END };
    static UINT8 r16[0x10000];
    ASSERT_EQ(init_cpus({ { .mr = mr8, .mw = mw8, .region = region, .region_length = 0x10000 },
                          { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr16,
                            .mw = mw16, .region = r16, .region_length = 0x10000 } }),
              1);
    memory_set_context(1);
    // The 16-bit CPU's word is kept low byte first: bank byte 0x10 is 0x34 and byte 0x11 is 0x12.
    // The 8-bit CPU sees the bank's bytes in exactly this order.
    mem_write_word_a24d16be(0x040010, 0x1234);
    memory_set_context(0);
    EXPECT_EQ(mem_read_byte_a16d8(0x8010), 0x34);   // the low byte first in host order
    mem_write_byte_a16d8(0x8011, 0x56);
    memory_set_context(1);
    // The 8-bit CPU replaced bank byte 0x11, the high half of the word, so 0x1234 has become
    // 0x5634.
    EXPECT_EQ(mem_read_word_a24d16be(0x040010), 0x5634);
    EXPECT_EQ(mem_read_byte_a24d16be(0x040010), 0x56);
    // An odd address is the low half of a big-endian word, so the word reads 0x0078 and not
    // 0x7800.
    mem_write_byte_a24d16be(0x040013, 0x78);
    EXPECT_EQ(mem_read_word_a24d16be(0x040012), 0x0078);

    // Read at 0x4000 from now on: the bank's memory is the region there.
    install_mem_read16_handler(1, 0x4000, 0x47ff, MH_BANK(2));
    r16[0x4010] = 0x9a;
    r16[0x4011] = 0xbc;
    EXPECT_EQ(mem_read_word_a24d16be(0x4010), 0xbc9a);
    EXPECT_EQ(mem_read_byte_a24d16be(0x4011), 0x9a);
    // The write still goes through 0x040000 and the read through 0x4000. Both mean bank byte 0x20,
    // so the value comes back.
    mem_write_word_a24d16be(0x040020, 0xdef0);      // the write range stays at 0x040000
    EXPECT_EQ(mem_read_word_a24d16be(0x4020), 0xdef0);
    memory_set_context(0);
    // The 8-bit CPU keeps its own range at 0x8000 but sees the bank's new memory, here the byte at
    // 0x4010 of the other CPU's region.
    EXPECT_EQ(mem_read_byte_a16d8(0x8010), 0x9a);

    static UINT8 other[0x800];
    other[0x30] = 0x11;
    other[0x31] = 0x22;
    // The change is made with the 8-bit CPU loaded; the 16-bit one must find the new memory when
    // it is loaded later.
    bank_base[2] = other;
    memory_refresh_host_bases();
    EXPECT_EQ(mem_read_byte_a16d8(0x8031), 0x22);
    memory_set_context(1);
    EXPECT_EQ(mem_read_word_a24d16be(0x4030), 0x2211);
    mem_write_word_a24d16be(0x040032, 0x3344);
    EXPECT_EQ(other[0x32], 0x44);
}

TEST_F(MemoryInstall, BankHandlerWithAnOffset)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x8000, 0x8fff, MH_BANK(3) },
                                       { 0x9000, 0x9fff, MH_BANK(4) }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP8, { 0x8000, 0x8fff, MH_BANK(3) }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    region[0x8010] = 0x01;
    region[0x8110] = 0x02;
    EXPECT_EQ(mem_read_byte_a16d8(0x8010), 0x01);   // bank 3 starts over the region
    // The bank's reads now go to the RAM handler with 0x100 added: 0x8010 becomes 0x8110, where
    // the 0x02 was put.
    memory_set_bank_read_handler(3, 0x100, MH_RAM);
    EXPECT_EQ(mem_read_byte_a16d8(0x8010), 0x02);   // RAM byte at a + 0x100
    // Bank 4's handler sees a - 0x9000 + 0x1010: 0x8010 reads bank 4 byte 0x20.
    static UINT8 b4[0x1000];
    b4[0x20] = 0x44;
    bank_base[4] = b4;
    // A bank can lead to another bank: 0x8010 + 0x1010 = 0x9020, and bank 4 starts at 0x9000, so
    // its byte 0x20 is read.
    memory_set_bank_read_handler(3, 0x1010, MH_BANK(4));
    EXPECT_EQ(mem_read_byte_a16d8(0x8010), 0x44);
    // Reads and writes are redirected separately. This write to 0x8020 lands at 0x8120 while reads
    // of the bank still go to bank 4.
    memory_set_bank_write_handler(3, 0x100, MH_RAM);
    mem_write_byte_a16d8(0x8020, 0x55);
    EXPECT_EQ(region[0x8120], 0x55);
}

TEST_F(MemoryInstall, RomAndUnmappedAccessesAreLoggedAndEmulationGoesOn)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x0000, 0x3fff, MH_ROM }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP16, { 0x0000, 0x3fff, MH_ROM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    LogCapture log;
    region[0x2000] = 0x11;
    // Called directly, a handler takes its offset in words, so 0x1000 is logged as the byte
    // address 00002000. The log shows the lanes that are written, the inverse of the mask passed
    // in.
    memory_handler_array(MEM_SPACE_MEMORY, MEM_DIR_WRITE, 16)[MH_ROM].handler.write16(0x1000, 0x1234,
                                                                                       0x00FF);
    // An odd byte is the low lane of its word, hence 0099 & 00FF in the log.
    mem_write_byte_a24d16be(0x2001, 0x99);
    EXPECT_EQ(region[0x2000], 0x11);
    // With 24 address bits an unmapped read does not fall back to the region: it gives 0 and a log
    // line.
    EXPECT_EQ(mem_read_byte_a24d16be(0x800000), 0);
    mem_write_word_a24d16be(0x800002, 0xabcd);
    std::string text = log.text();
    EXPECT_NE(text.find("(PC=00000000): word write to 00002000 = 1234 & FF00\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("word write to 00002000 = 0099 & 00FF\n"), std::string::npos) << text;
    EXPECT_NE(text.find("unmapped memory word read from 00800000 & FF00\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("unmapped memory word write to 00800002 = ABCD & FFFF\n"),
              std::string::npos) << text;
}

TEST_F(MemoryInstall, EveryLoggerWritesItsLine)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    // Fetches the handler array of a space, direction and width, so the loggers can be called
    // without a CPU of that width.
    auto h = [](int space, int dir, int bits) { return memory_handler_array(space, dir, bits); };
    LogCapture log;
    const int M = MEM_SPACE_MEMORY, P = MEM_SPACE_PORT, R = MEM_DIR_READ, W = MEM_DIR_WRITE;
    // Memory and port loggers differ in their text alone, so both get the same calls.
    for (int space : { M, P }) {
        h(space, R, 8)[MH_UNMAPPED].handler.read8(0x1234);
        h(space, R, 16)[MH_UNMAPPED].handler.read16(0x1000, 0x00FF);
        // Offset 0x400 counts longs and is logged as address 00001000; mask 0x0000FFFF comes out
        // as FFFF0000.
        h(space, R, 32)[MH_UNMAPPED].handler.read32(0x400, 0x0000FFFF);
        h(space, W, 8)[MH_UNMAPPED].handler.write8(0x1234, 0x56);
        h(space, W, 16)[MH_UNMAPPED].handler.write16(0x1000, 0x1234, 0x00FF);
        h(space, W, 32)[MH_UNMAPPED].handler.write32(0x400, 0x12345678, 0);
    }
    // Three further lines for writes to ROM. Only the byte version names the ROM in its text.
    h(M, W, 8)[MH_ROM].handler.write8(0x1234, 0x56);
    h(M, W, 16)[MH_ROM].handler.write16(0x1000, 0x1234, 0x00FF);
    h(M, W, 32)[MH_ROM].handler.write32(0x400, 0x12345678, 0);
    const char *lines[] = {
        "unmapped memory byte read from 00001234", "unmapped memory word read from 00002000 & FF00",
        "unmapped memory dword read from 00001000 & FFFF0000",
        "unmapped memory byte write to 00001234 = 56",
        "unmapped memory word write to 00002000 = 1234 & FF00",
        "unmapped memory dword write to 00001000 = 12345678 & FFFFFFFF",
        "unmapped port byte read from 00001234", "unmapped port word read from 00002000 & FF00",
        "unmapped port dword read from 00001000 & FFFF0000",
        "unmapped port byte write to 00001234 = 56",
        "unmapped port word write to 00002000 = 1234 & FF00",
        "unmapped port dword write to 00001000 = 12345678 & FFFFFFFF",
        "byte write to ROM 00001234 = 56", "word write to 00002000 = 1234 & FF00",
        "dword write to 00001000 = 12345678 & FFFFFFFF" };
    std::string text = log.text();
    // A memory context is loaded but no CPU is active, so the lines begin with CPU -1 and a
    // program counter of 0. The whole line is searched for, line end included.
    for (const char *line : lines)
        EXPECT_NE(text.find(std::string("cpu #-1 (PC=00000000): ") + line + "\n"), std::string::npos)
            << line << "\n" << text;
}

TEST_F(MemoryInstall, UnmappedFallbackIsBoundedByTheRegion)
{
    // Smaller than the 16-bit address space, so that some unmapped addresses have memory behind
    // them and others do not. 0x0fff is the last one that has.
    static UINT8 small[0x1000];
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .region = small, .region_length = sizeof small } }), 1);
    memory_set_context(0);
    LogCapture log;
    small[0x0abc] = 0x5a;
    EXPECT_EQ(mem_read_byte_a16d8(0x0abc), 0x5a);   // 16 address bits: RAM at the same place
    mem_write_byte_a16d8(0x0abd, 0x6b);
    EXPECT_EQ(small[0x0abd], 0x6b);
    EXPECT_EQ(mem_read_byte_a16d8(0x1000), 0);      // beyond the region: 0
    mem_write_byte_a16d8(0xffff, 0x7c);             // dropped
    std::string text = log.text();
    EXPECT_NE(text.find("unmapped memory byte read from 00001000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("unmapped memory byte write to 0000FFFF = 7C\n"), std::string::npos) << text;
}

TEST_F(MemoryInstall, RamRomWritesReachTheOpcodeCopy)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_RAMROM }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP8, { 0x0000, 0x7fff, MH_RAMROM }, MAP_END };
    static UINT8 big[0x20000];
    ASSERT_EQ(init_cpus({ { .mr = mr, .mw = mw, .region = big, .region_length = sizeof big } }), 1);
    memory_set_context(0);
    // Puts the op-code copy 0x10000 bytes after the region's start, so RAM address 0x20 has its
    // twin at 0x10020.
    memory_set_opcode_base(0, big + 0x10000);
    // A single write must change both copies; otherwise the CPU would go on executing the old
    // op-code.
    mem_write_byte_a16d8(0x20, 0x3c);
    EXPECT_EQ(big[0x20], 0x3c);
    EXPECT_EQ(big[0x10020], 0x3c);
}

// ---------------------------------------------------------------------------
// Save-state registration.

struct Registration {
    // "memory" for RAM of a CPU, where instance is the CPU number and name the address range, or
    // "bank", where instance is the bank number.
    std::string module;
    int instance;
    std::string name;
    void *data;
    int unit;
    // Counted in units, so an item is count * unit bytes long.
    UINT32 count;
};
// Filled by the recording sink during a build and emptied in SetUp, since it outlives a test.
std::vector<Registration> registrations;
void record_registration(const char *module, int instance, const char *name, void *data, int unit,
                         UINT32 count)
{
    registrations.push_back({ module, instance, name, data, unit, count });
}
const MemoryStateSink recording_sink = { record_registration };

class MemoryState : public MemoryFixture {
protected:
    void SetUp() override
    {
        // The base fixture installs the discarding sink, so the recording one has to be set after
        // it.
        MemoryFixture::SetUp();
        registrations.clear();
        memory_state_set_sink(&recording_sink);
    }
    // Names in the order of registration, for one module; the banks are left out unless asked for.
    std::vector<std::string> names(const char *module = "memory")
    {
        std::vector<std::string> v;
        for (const Registration &r : registrations)
            if (r.module == module)
                v.push_back(r.name);
        return v;
    }
    UINT8 region[0x10000] = {};
};

UINT8 any_r(UINT32) { return 0; }
void any_w(UINT32, UINT8) {}

TEST_F(MemoryState, SixteenBitCpuSavesRamAndSkipsRomAndHandlers)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                       { 0x8000, 0x8fff, MH_RAM }, { 0x9000, 0x9000, any_r },
                                       { 0xa000, 0xa000, any_r }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                        { 0x8000, 0x8fff, MH_RAM }, { 0x9000, 0x9000, any_w },
                                        MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    // 0x9000 is a handler both ways; 0xa000 only for reads; the rest in
    // neither: saved.
    EXPECT_EQ(names(), (std::vector<std::string>{ "00008000-00008fff", "00009001-0000ffff" }));
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_EQ(registrations[0].data, region + 0x8000);
    // The count equals the length in bytes here because an 8-bit CPU registers units of one byte.
    EXPECT_EQ(registrations[0].count, 0x1000u);
    EXPECT_EQ(registrations[0].unit, 1);
    EXPECT_EQ(registrations[0].instance, 0);
}

TEST_F(MemoryState, M68000SavesOnlyRamAndBaseOutRows)
{
    static UINT16 *pal;
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                       { 0x060000, 0x063fff, MH_RAM },
                                       { 0x080000, 0x080fff, MH_RAM },
                                       { 0x0a0000, 0x0a001b, h16_r }, MAP_END };
    static const MemWriteEntry mw[] = {
        MEMORY_WRITE_MAP16, { 0x000000, 0x00ffff, MH_ROM }, { 0x060000, 0x063fff, MH_RAM },
        { 0x064000, 0x064fff, MH_RAM },
        { 0x080000, 0x080fff, +[](UINT32, UINT16, UINT16) {}, &pal },
        { 0x090000, 0x090fff, +[](UINT32, UINT16, UINT16) {}, &pal }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    // Touching rows form one run; a handler write row with base_out is saved.
    EXPECT_EQ(names(), (std::vector<std::string>{ "00060000-00064fff", "00080000-00080fff",
                                                  "00090000-00090fff" }));
    ASSERT_EQ(registrations.size(), 3u);
    EXPECT_EQ(registrations[0].unit, 2);
    // The run is 0x5000 bytes long and registered in words, which makes 0x2800.
    EXPECT_EQ(registrations[0].count, 0x5000u / 2);
    EXPECT_EQ(registrations[1].data, memory_find_ram_pointer(0, 0x080000));
    // Rows are installed last to first: the first row's pointer stays.
    EXPECT_EQ(reinterpret_cast<UINT8 *>(pal), memory_find_ram_pointer(0, 0x080000));
}

TEST_F(MemoryState, GapSplitsRuns)
{
    // 0x100100-0x1001ff belongs to no row, so the two rows may not be joined into one run.
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x100000, 0x1000ff, MH_RAM },
                                       { 0x100200, 0x1002ff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .region = region, .region_length = 0x10000 } }), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{ "00100000-001000ff", "00100200-001002ff" }));
}

TEST_F(MemoryState, BankUsedByTwoCpusRegisteredOnce)
{
    static const MemReadEntry mr_a[] = { MEMORY_READ_MAP8, { 0x8000, 0x87ff, MH_BANK(2) }, MAP_END };
    static const MemReadEntry mr_b[] = { MEMORY_READ_MAP16, { 0x040000, 0x040fff, MH_BANK(2) },
                                         MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr_a, .region = region, .region_length = 0x10000 },
                          { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr_b,
                            .region = region, .region_length = 0x10000 } }), 1);
    std::vector<Registration> banks;
    // Both CPUs map bank 2, the first with 0x800 bytes and the second with 0x1000, but the state
    // must hold it once.
    for (const Registration &r : registrations)
        if (r.module == "bank")
            banks.push_back(r);
    ASSERT_EQ(banks.size(), 1u);
    EXPECT_EQ(banks[0].instance, 2);
    EXPECT_EQ(banks[0].name, "ram");
    EXPECT_EQ(banks[0].unit, 2);               // the later CPU's width
    EXPECT_EQ(banks[0].count, 0x1000u / 2);    // the larger row
    EXPECT_EQ(banks[0].data, bank_base[2]);
}

TEST_F(MemoryState, BankRegistrationStaysInsideItsMemory)
{
    // The larger row belongs to the first CPU, the memory to the last one:
    // only what that memory holds is registered.
    static const MemReadEntry mr_a[] = { MEMORY_READ_MAP8, { 0x8000, 0x8fff, MH_BANK(2) }, MAP_END };
    static const MemReadEntry mr_b[] = { MEMORY_READ_MAP16, { 0x040000, 0x0407ff, MH_BANK(2) },
                                         MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr_a, .region = region, .region_length = 0x10000 },
                          { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr_b,
                            .region = region, .region_length = 0x10000 } }), 1);
    for (const Registration &r : registrations) {
        if (r.module == "bank") {
            // The first CPU maps 0x1000 bytes of the bank, but its memory comes from the second
            // CPU's row of 0x800 bytes. 0x400 words are that memory and no more.
            EXPECT_EQ(r.count, 0x800u / 2);
        }
    }
}

TEST_F(MemoryState, RamBeyondTheRegionIsSavedFromItsBlock)
{
    // 16 address bits, a region of 32 KB, RAM above it: the run is cut where
    // the region ends and the RAM block serves the rest.
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x6fff, MH_ROM },
                                       { 0x8000, 0x8fff, MH_RAM }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP8, { 0x0000, 0x6fff, MH_ROM },
                                        { 0x8000, 0x8fff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .mr = mr, .mw = mw, .region = region, .region_length = 0x8000 } }), 1);
    int count;
    const RamBlock *blocks = memory_ram_blocks(&count);
    ASSERT_EQ(count, 1);
    // 0x7000-0x7fff is in no map, yet the region holds it and the CPU can reach it, so it is
    // saved. Nothing from 0x9000 on has memory, so the second run ends at 0x8fff.
    EXPECT_EQ(names(), (std::vector<std::string>{ "00007000-00007fff", "00008000-00008fff" }));
    // The second run must point at the block: region + 0x8000 would be past the memory the CPU was
    // given.
    EXPECT_EQ(registrations[1].data, blocks[0].data);
    memory_set_context(0);
    mem_write_byte_a16d8(0x8010, 0x42);
    EXPECT_EQ(blocks[0].data[0x10], 0x42);
    EXPECT_EQ(mem_read_byte_a16d8(0x8010), 0x42);
}

TEST_F(MemoryState, RegisteredMemoryRestoresWhatTheCpuSees)
{
    static const MemReadEntry mr[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                       { 0x040000, 0x043fff, MH_BANK(1) },
                                       { 0x060000, 0x063fff, MH_RAM }, MAP_END };
    static const MemWriteEntry mw[] = { MEMORY_WRITE_MAP16, { 0x040000, 0x043fff, MH_BANK(1) },
                                        { 0x060000, 0x063fff, MH_RAM }, MAP_END };
    ASSERT_EQ(init_cpus({ { .address_bits = 24, .data_bits = 16, .big_endian = true, .mr = mr,
                            .mw = mw, .region = region, .region_length = 0x10000 } }), 1);
    memory_set_context(0);
    mem_write_word_a24d16be(0x060100, 0x1111);
    mem_write_word_a24d16be(0x040100, 0x2222);
    // Save: copy every registered item.
    std::vector<std::vector<UINT8>> saved;
    for (const Registration &r : registrations) {
        const UINT8 *p = static_cast<const UINT8 *>(r.data);
        // The length in bytes is the count times the unit; the items have 2-byte units here.
        saved.emplace_back(p, p + size_t(r.count) * r.unit);
    }
    mem_write_word_a24d16be(0x060100, 0x9999);
    mem_write_word_a24d16be(0x040100, 0x8888);
    // Plain copies into the registered memory, without telling the memory system. The reads below
    // find the old values only if the pointers registered are the memory the accessors use.
    for (size_t i = 0; i < registrations.size(); i++)
        memcpy(registrations[i].data, saved[i].data(), saved[i].size());
    EXPECT_EQ(mem_read_word_a24d16be(0x060100), 0x1111);
    EXPECT_EQ(mem_read_word_a24d16be(0x040100), 0x2222);
}

TEST(MemoryStateDeath, UnmappedCodeInAMapStopsTheProgram)
{
    // MH_UNMAPPED marks what no row covers and is not accepted as the handler of a row. The build
    // stops the process, so it runs in a child of the test.
    static const MemReadEntry mr[] = { MEMORY_READ_MAP8, { 0x0000, 0x00ff, MH_UNMAPPED }, MAP_END };
    static UINT8 region[0x100];
    EXPECT_DEATH(init_cpus({ { .mr = mr, .region = region, .region_length = sizeof region } }),
                 "handler code 31");
}

} // namespace
