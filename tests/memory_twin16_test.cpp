// The Twin 16 boards' memory maps build and behave: two 68000s sharing bank
// 1, RAM far above the program regions, handler rows with pointers, and a
// Z80 with an 8-bit bus.
#include <cstring>
#include <string>
#include <vector>

#include "cpuintrf.h"
#include "driver.h"
#include "memory.h"
#include "support/fake_memory.h"
#include "support/zyla_test.h"

namespace {

// Detaches the naming sink that SetUp attaches, so that registrations made after a test no longer
// add to saved_names.
void twin16_test_reset()
{
    memory_state_set_sink(nullptr);
}
ZYLA_TEST_RESET_HOOK(twin16_test_reset);

// Stand-ins for the driver's handlers: the maps only need their kinds.
UINT8 r8(UINT32) { return 0; }
void w8(UINT32, UINT8) {}
UINT16 r16(UINT32, UINT16) { return 0; }
void w16(UINT32, UINT16, UINT16) {}

// The build fills these in from the pointer column of the write maps. The main and single-board
// maps share them, so a test may use one only after building a map whose rows name it; the
// single-board map names neither twin16_nvram nor the two gfx pointers.
UINT16 *palette_ram, *twin16_nvram, *text_ram, *tile_ram, *spriteram;
UINT16 *tile_gfx_ram, *sprite_gfx_ram;

// offset counts words from the start of the row, and the set bits of mem_mask are the ones to
// keep. A byte 0x00 written at 0x080005 over 0x7fff arrives with mask 0xff00: the old word leaves
// 0x7f00 and the new low byte adds nothing.
void palette_w(UINT32 offset, UINT16 data, UINT16 mem_mask)
{
    palette_ram[offset] = UINT16((palette_ram[offset] & mem_mask) | (data & ~mem_mask));
}

// In both Z80 maps ROM and RAM end at 0x8fff and the rows above go to handlers, some in one
// direction only: 0xa000 is just read, 0xd000 just written.
const MemReadEntry twin16_z80_readmem[] = {
    MEMORY_READ_MAP8,
    { 0x0000, 0x7fff, MH_ROM }, { 0x8000, 0x8fff, MH_RAM }, { 0x9000, 0x9000, r8 },
    { 0xa000, 0xa000, r8 }, { 0xb000, 0xb00d, r8 }, { 0xc001, 0xc001, r8 },
    { 0xf000, 0xf000, r8 }, MAP_END };
const MemWriteEntry twin16_z80_writemem[] = {
    MEMORY_WRITE_MAP8,
    { 0x0000, 0x7fff, MH_ROM }, { 0x8000, 0x8fff, MH_RAM }, { 0x9000, 0x9000, w8 },
    { 0xb000, 0xb00d, w8 }, { 0xc000, 0xc000, w8 }, { 0xc001, 0xc001, w8 },
    { 0xd000, 0xd000, w8 }, { 0xe000, 0xe000, w8 }, MAP_END };

// Six RAM rows lie above the 0x40000-byte program region and so need memory from elsewhere. The
// palette row at 0x080000 is one of them, since its reads are plain RAM even though its writes go
// to a handler.
const MemReadEntry twin16_main_readmem[] = {
    MEMORY_READ_MAP16,
    { 0x000000, 0x03ffff, MH_ROM }, { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM }, { 0x080000, 0x080fff, MH_RAM },
    { 0x0a0000, 0x0a001b, r16 }, { 0x0b0000, 0x0b3fff, MH_RAM },
    { 0x0c000e, 0x0c000f, r16 }, { 0x100000, 0x103fff, MH_RAM },
    { 0x120000, 0x123fff, MH_RAM }, { 0x140000, 0x143fff, MH_RAM }, MAP_END };
const MemWriteEntry twin16_main_writemem[] = {
    MEMORY_WRITE_MAP16,
    { 0x000000, 0x03ffff, MH_ROM }, { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM }, { 0x080000, 0x080fff, palette_w, &palette_ram },
    { 0x081000, 0x081fff, MH_NOP }, { 0x0a0000, 0x0a0001, w16 }, { 0x0a0008, 0x0a0009, w16 },
    { 0x0a0010, 0x0a0011, MH_NOP }, { 0x0b0000, 0x0b3fff, MH_RAM, &twin16_nvram },
    { 0x0c0000, 0x0c000f, w16 }, { 0x100000, 0x103fff, MH_RAM, &text_ram },
    { 0x120000, 0x123fff, MH_RAM, &tile_ram }, { 0x140000, 0x143fff, MH_RAM, &spriteram },
    MAP_END };

// The row at 0x060000 has the same addresses as in the main map but is separate memory for each
// CPU; of the two maps' rows only MH_BANK1 leads to common storage.
const MemReadEntry twin16_sub_readmem[] = {
    MEMORY_READ_MAP16,
    { 0x000000, 0x03ffff, MH_ROM }, { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM }, { 0x080000, 0x09ffff, r16 }, { 0x400000, 0x403fff, r16 },
    { 0x480000, 0x483fff, r16 }, { 0x500000, 0x53ffff, MH_RAM }, { 0x600000, 0x6fffff, r16 },
    { 0x700000, 0x77ffff, r16 }, { 0x780000, 0x79ffff, MH_RAM }, MAP_END };
const MemWriteEntry twin16_sub_writemem[] = {
    MEMORY_WRITE_MAP16,
    { 0x000000, 0x03ffff, MH_ROM }, { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM }, { 0x0a0000, 0x0a0001, w16 }, { 0x400000, 0x403fff, w16 },
    { 0x480000, 0x483fff, w16 }, { 0x500000, 0x53ffff, MH_RAM, &tile_gfx_ram },
    { 0x780000, 0x79ffff, MH_RAM, &sprite_gfx_ram }, MAP_END };

const MemReadEntry twin16_single_readmem[] = {
    MEMORY_READ_MAP16,
    { 0x000000, 0x03ffff, MH_ROM }, { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM }, { 0x080000, 0x080fff, MH_RAM },
    { 0x0a0000, 0x0a001b, r16 }, { 0x0c000e, 0x0c000f, r16 }, { 0x100000, 0x103fff, MH_RAM },
    { 0x120000, 0x123fff, MH_RAM }, { 0x140000, 0x143fff, MH_RAM },
    { 0x500000, 0x6fffff, r16 }, MAP_END };
const MemWriteEntry twin16_single_writemem[] = {
    MEMORY_WRITE_MAP16,
    { 0x000000, 0x03ffff, MH_ROM }, { 0x040000, 0x043fff, MH_BANK1 },
    { 0x060000, 0x063fff, MH_RAM }, { 0x080000, 0x080fff, palette_w, &palette_ram },
    { 0x0a0000, 0x0a0001, w16 }, { 0x0a0008, 0x0a0009, w16 }, { 0x0a0010, 0x0a0011, MH_NOP },
    { 0x0c0000, 0x0c000f, w16 }, { 0x0e0000, 0x0e0001, w16 },
    { 0x100000, 0x103fff, MH_RAM, &text_ram }, { 0x120000, 0x123fff, MH_RAM, &tile_ram },
    { 0x140000, 0x143fff, MH_RAM, &spriteram }, MAP_END };

std::vector<std::string> saved_names;
// Builds "module/instance/name", for example "memory/2/00060000-00063fff", where the instance of a
// "memory" entry is the CPU's number and the name its address range in hex.
void note_registration(const char *module, int instance, const char *name, void *, int, UINT32)
{
    saved_names.push_back(std::string(module) + "/" + std::to_string(instance) + "/" + name);
}
const MemoryStateSink naming_sink = { note_registration };

class MemoryTwin16 : public ZylaTest {
protected:
    // The list is emptied before the sink goes in, and both happen before a test builds its maps,
    // so the names checked later come from that test's own build.
    void SetUp() override
    {
        ZylaTest::SetUp();
        saved_names.clear();
        memory_state_set_sink(&naming_sink);
    }
    // The region spans the Z80's whole 64 KiB address space, so its RAM at 0x8000 is simply
    // cpu1[0x8000] and takes no bank.
    MemoryCpuConfig z80()
    {
        return fake_memory_cpu_a16d8(CPU_TYPE_Z80 | 0x8000u, twin16_z80_readmem,
                                     twin16_z80_writemem, cpu1, sizeof cpu1);
    }
    // The size passed here must match cpu2 and cpu3 and reach the end of the ROM row at 0x03ffff;
    // a smaller region would leave ROM addresses without memory behind them.
    MemoryCpuConfig m68k(const MemReadEntry *mr, const MemWriteEntry *mw, UINT8 *region)
    {
        return fake_memory_cpu_a24d16be(CPU_TYPE_M68000, mr, mw, region, 0x40000);
    }
    UINT8 cpu1[0x10000] = {};
    std::vector<UINT8> cpu2 = std::vector<UINT8>(0x40000);
    std::vector<UINT8> cpu3 = std::vector<UINT8>(0x40000);
};

TEST_F(MemoryTwin16, TwinBoardBuildsAndSharesBankOne)
{
    // The position in this list is the number given to memory_set_context and seen in the
    // registered names: 0 is the Z80, 1 the sub 68000, 2 the main one.
    ASSERT_EQ(fake_memory_build({ z80(), m68k(twin16_sub_readmem, twin16_sub_writemem, cpu2.data()),
                                  m68k(twin16_main_readmem, twin16_main_writemem, cpu3.data()) }),
              1);

    for (UINT16 *p : { palette_ram, twin16_nvram, text_ram, tile_ram, spriteram, tile_gfx_ram,
                       sprite_gfx_ram })
        EXPECT_NE(p, nullptr);

    // The main 68000 writes the shared RAM, the sub 68000 reads it.
    memory_set_context(2);
    mem_write_word_a24d16be(0x040010, 0x1234);
    memory_set_context(1);
    EXPECT_EQ(mem_read_word_a24d16be(0x040010), 0x1234);
    // On the big-endian bus an odd address is the low half of its word, so 0x56 at 0x040013 reads
    // back as 0x0056 at 0x040012; the high half is still zero from the build.
    mem_write_byte_a24d16be(0x040013, 0x56);
    memory_set_context(2);
    EXPECT_EQ(mem_read_word_a24d16be(0x040012), 0x0056);

    // Write rows with pointers: what the CPU writes, the driver sees, and the
    // RAM read row over the same range reads back what the handler stored.
    mem_write_word_a24d16be(0x100002, 0xabcd);
    // Byte address 0x100002 is 2 bytes into the row, hence word index 1; likewise 0x080004 becomes
    // palette_ram[2].
    EXPECT_EQ(text_ram[1], 0xabcd);
    mem_write_word_a24d16be(0x080004, 0x7fff);
    EXPECT_EQ(palette_ram[2], 0x7fff);
    EXPECT_EQ(mem_read_word_a24d16be(0x080004), 0x7fff);
    mem_write_byte_a24d16be(0x080005, 0x00);   // low byte only
    EXPECT_EQ(palette_ram[2], 0x7f00);
    // sprite_gfx_ram belongs to a row of the sub map alone, so the write needs context 1.
    memory_set_context(1);
    mem_write_word_a24d16be(0x780000, 0x4242);
    EXPECT_EQ(sprite_gfx_ram[0], 0x4242);

    // The program regions are read as ROM; a ROM write changes nothing.
    cpu3[0x100] = 0x71;   // host order: the word at 0x100 is 0x4e71
    cpu3[0x101] = 0x4e;
    memory_set_context(2);
    EXPECT_EQ(mem_read_word_a24d16be(0x000100), 0x4e71);
    mem_write_word_a24d16be(0x000100, 0);
    EXPECT_EQ(mem_read_word_a24d16be(0x000100), 0x4e71);
    mem_set_opcode_base_a24d16be(0x000100);
    // The base is the start of the region, not the address of the opcode, so a fetch adds the full
    // program counter to it.
    EXPECT_EQ(mem_opcode_base, cpu3.data());

    // The Z80: ROM and work RAM in its region, handlers elsewhere.
    memory_set_context(0);
    cpu1[0x10] = 0xc3;
    EXPECT_EQ(mem_read_byte_a16d8(0x0010), 0xc3);
    mem_write_byte_a16d8(0x8000, 0x99);
    EXPECT_EQ(cpu1[0x8000], 0x99);

    // Banks in use: bank 1 and the sparse RAM ranges of both 68000s.
    int used = 0;
    const BankEntry *banks = memory_bank_entries();
    // Banks are numbered from 1, so the loop includes MEM_BANK_COUNT itself.
    for (int n = 1; n <= MEM_BANK_COUNT; n++)
        used += banks[n].used;
    // Bank 1 counts once although both 68000s map it. The main map adds 0x060000, 0x080000,
    // 0x0b0000, 0x100000, 0x120000 and 0x140000; the sub map adds 0x060000, 0x500000 and 0x780000.
    // A RAM row added to either map above its region changes this sum.
    EXPECT_EQ(used, 1 + 6 + 3);

    // Plain memory is registered; ROM and handler windows are not.
    auto has = [](const std::string &s) {
        for (const std::string &n : saved_names)
            if (n == s)
                return true;
        return false;
    };
    EXPECT_TRUE(has("memory/0/00008000-00008fff"));
    EXPECT_TRUE(has("memory/2/00060000-00063fff"));
    // The palette is registered even though its writes go through palette_w, because it is still
    // backed by RAM.
    EXPECT_TRUE(has("memory/2/00080000-00080fff"));
    EXPECT_TRUE(has("memory/1/00500000-0053ffff"));
    EXPECT_TRUE(has("bank/1/ram"));
    // Searching for the start address alone catches the handler window at 0x600000 whatever end
    // address a name might carry.
    for (const std::string &n : saved_names)
        EXPECT_EQ(n.find("memory/1/00600000"), std::string::npos) << n;
}

TEST_F(MemoryTwin16, SingleBoardBuilds)
{
    // With a single 68000 in the list the CPU numbers shift: context 1 is now the board's only
    // 68000.
    ASSERT_EQ(fake_memory_build({ z80(), m68k(twin16_single_readmem, twin16_single_writemem,
                                              cpu2.data()) }),
              1);
    memory_set_context(1);
    mem_write_word_a24d16be(0x140000, 0x0102);
    EXPECT_EQ(spriteram[0], 0x0102);
    EXPECT_EQ(mem_read_word_a24d16be(0x140000), 0x0102);
}

} // namespace
