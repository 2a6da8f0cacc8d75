// CPU memory and banks through the save-state module itself: what memory_init
// registers is stored and, after the CPUs change it, restored.
#include <vector>

#include "memory.h"
#include "state.h"
#include "support/fake_memory.h"
#include "support/zyla_test.h"

namespace {

// Fixture that lets memory registrations reach the real save-state module. Registry and memory are
// emptied before a test as well as after it, since entries of another machine would change what is
// stored and the layout checksum.
class MemoryStateModule : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        memory_shutdown();
        state_save_clear_registry();
        state_save_select_tag(0);
        memory_state_set_sink(nullptr);   // the save-state module
    }
    void TearDown() override
    {
        state_save_release();
        memory_shutdown();
        state_save_clear_registry();   // its entries point into freed memory
    }
    std::vector<UINT8> rom68 = std::vector<UINT8>(0x10000);
    UINT8 romz80[0x10000] = {};
};

TEST_F(MemoryStateModule, RamAndBanksAreRestoredOnLoad)
{
    static const MemReadEntry m68k_read[] = { MEMORY_READ_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                              { 0x040000, 0x043fff, MH_BANK1 },
                                              { 0x060000, 0x063fff, MH_RAM }, MAP_END };
    static const MemWriteEntry m68k_write[] = { MEMORY_WRITE_MAP16, { 0x000000, 0x00ffff, MH_ROM },
                                                { 0x040000, 0x043fff, MH_BANK1 },
                                                { 0x060000, 0x063fff, MH_RAM }, MAP_END };
    static const MemReadEntry z80_read[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                             { 0x8000, 0x87ff, MH_RAM }, MAP_END };
    static const MemWriteEntry z80_write[] = { MEMORY_WRITE_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                               { 0x8000, 0x87ff, MH_RAM }, MAP_END };
    // The checksum covers what is registered, so a change after the build shows that the
    // registrations reached the module.
    UINT32 crc_before = state_save_layout_crc();
    // The position in this array is the CPU number for memory_set_context: 0 is the 8-bit bus, 1
    // the 16-bit one.
    const MemoryCpuConfig cpus[] = {
        fake_memory_cpu_a16d8(1, z80_read, z80_write, romz80, sizeof romz80),
        fake_memory_cpu_a24d16be(3, m68k_read, m68k_write, rom68.data(), UINT32(rom68.size())),
    };
    ASSERT_EQ(fake_memory_build(cpus, 2), 1);
    EXPECT_NE(state_save_layout_crc(), crc_before);

    // Writes through the CPUs' own accessors, switching context first because they act on the
    // loaded CPU. It leaves CPU 0 loaded.
    auto poke = [](UINT16 ram, UINT16 bank, UINT8 z80) {
        memory_set_context(1);
        mem_write_word_a24d16be(0x060100, ram);
        mem_write_word_a24d16be(0x040200, bank);
        memory_set_context(0);
        mem_write_byte_a16d8(0x8010, z80);
    };
    poke(0x1234, 0x5678, 0x9a);
    state_save_save_begin(nullptr);
    state_save_store_tag();
    // Overwrites all three places after the store, so the old values below can only come from the
    // restore.
    poke(0xdead, 0xbeef, 0x00);
    state_save_restore_tag();

    // The restore is checked through the accessors: it must have reached the memory the CPUs
    // really read, bank included.
    memory_set_context(1);
    EXPECT_EQ(mem_read_word_a24d16be(0x060100), 0x1234);
    EXPECT_EQ(mem_read_word_a24d16be(0x040200), 0x5678);
    memory_set_context(0);
    EXPECT_EQ(mem_read_byte_a16d8(0x8010), 0x9a);
}

} // namespace
