// 68000 core in the CPU interface: slots, register ids, info texts, the
// save-state items, and the bus adapter over the real memory system.
#include "m68k_testbus.h"

#include "cpu/m68000/m68kbus.h"
#include "cpu/m68000/m68kops.h"
#include "cpu/m68000/m68kzyla.h"
#include "cpuintrf.h"
#include "memory.h"
#include "state.h"
#include "support/fake_memory.h"
#include "support/zyla_test.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class M68kAdapter : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        m68k_testbus_setup_cpu(1);
        for (UINT32 v = 0; v < 256; v++) m68k_testbus_poke32(v * 4, 0x10000 + 0x100 * v);
        m68k_regs().stack_bank[4] = 0x2000;
        m68k_set_sr(0x2700);
        m68k_regs().dar[15] = 0x2000;
    }
};

TEST_F(M68kAdapter, RowOfTheTypeTable)
{
    const CpuTypeRecord &t = m68000_cpu_type;
    EXPECT_EQ(t.id, CPU_TYPE_M68000);
    EXPECT_EQ(t.icount, &m68k_remaining_cycles);
    EXPECT_EQ(t.irq_line_count, 8u);
    EXPECT_EQ(t.default_irq_vector, -1);
    EXPECT_EQ(t.databus_width, 16);
    EXPECT_EQ(t.address_bits, 24u);
    EXPECT_EQ(t.endianess, 1u);
    EXPECT_EQ(t.align_unit, 2u);
    EXPECT_EQ(t.max_inst_len, 10u);
    EXPECT_EQ(t.burn_cycles, nullptr);
    EXPECT_EQ(t.set_op_base, mem_set_opcode_base_a24d16be);
}

TEST_F(M68kAdapter, ContextCopies)
{
    EXPECT_EQ(m68000_cpu_get_context(nullptr), (int)sizeof(M68kRegisterFile));
    std::vector<UINT8> a(sizeof(M68kRegisterFile));
    m68k_regs().dar[2] = 0x1234;
    EXPECT_EQ(m68000_cpu_get_context(a.data()), (int)a.size());
    m68k_regs().dar[2] = 0;
    m68000_cpu_set_context(nullptr);
    EXPECT_EQ(m68k_regs().dar[2], 0u);
    // A context brings its own callbacks with it.
    m68k_set_interrupt_ack_callback([](int) { return 7; });
    m68000_cpu_set_context(a.data());
    EXPECT_EQ(m68k_regs().dar[2], 0x1234u);
    EXPECT_EQ(m68k_regs().int_ack_callback, m68k_autovector_ack);
    // set_context puts the memory system's adapter back in place.
    EXPECT_EQ(m68k_live_adapter.read_byte, mem_read_byte_a24d16be);
    EXPECT_EQ(m68k_live_adapter.read_long, m68k_read_long_a24d16be);
}

TEST_F(M68kAdapter, IrqLines)
{
    m68000_cpu_set_irq_line(IRQ_LINE_NMI, 1);   // level 7, taken whatever the mask
    EXPECT_EQ(m68k_regs().pc, 0x10000u + 0x100 * 31);
    m68k_set_interrupt_ack_callback([](int) { return -1; });
    m68000_cpu_set_irq_line(5, 1);
    EXPECT_EQ(m68k_regs().int_level, 0x500u);
    m68000_cpu_set_irq_line(5, 0);
    EXPECT_EQ(m68k_regs().int_level, 0u);
    m68000_cpu_set_irq_line(3, 1);
    m68000_cpu_set_irq_line(6, 0);   // any clear drops the one pending level
    EXPECT_EQ(m68k_regs().int_level, 0u);
    m68000_cpu_set_irq_ack_callback(nullptr);
    EXPECT_EQ(m68k_regs().int_ack_callback, m68k_autovector_ack);
}

TEST_F(M68kAdapter, RegisterIds)
{
    m68k_regs().pc = 0x12345678;
    m68k_regs().ppc = 0x1000;
    m68k_regs().dar[3] = 3;
    m68k_regs().dar[9] = 9;
    EXPECT_EQ(m68000_cpu_get_reg(M68K_PC), 0x12345678u);
    EXPECT_EQ(m68000_cpu_get_reg(REG_PC), 0x345678u);
    EXPECT_EQ(m68000_cpu_get_reg(REG_PREVIOUSPC), 0x1000u);
    EXPECT_EQ(m68000_cpu_get_reg(M68K_D0 + 3), 3u);
    EXPECT_EQ(m68000_cpu_get_reg(M68K_A0 + 1), 9u);
    EXPECT_EQ(m68000_cpu_get_reg(M68K_SR), 0x2700u);
    EXPECT_EQ(m68000_cpu_get_reg(M68K_ISP), 0x2000u);
    for (int id : {0, 5, 7, 11, 30, (int)REG_SP_CONTENTS}) EXPECT_EQ(m68000_cpu_get_reg(id), 0u) << id;
    m68000_cpu_set_reg(REG_PREVIOUSPC, 5);
    EXPECT_EQ(m68k_regs().ppc, 0x1000u);
    m68000_cpu_set_reg(REG_PC, 0xAB123456);
    EXPECT_EQ(m68k_regs().pc, 0x123456u);
    m68000_cpu_set_reg(M68K_PREF_DATA, 5);
    EXPECT_NE(m68k_regs().pref_data, 5u);
}

TEST_F(M68kAdapter, StackEntries)
{
    m68k_regs().dar[15] = 0x3000;
    m68k_testbus_poke32(0x3004, 0xDEADBEEF);
    m68k_testbus_poke32(0x3008, 0x01020304);
    EXPECT_EQ(m68000_cpu_get_reg(-5), 0xDEADBEEFu);
    EXPECT_EQ(m68000_cpu_get_reg(-6), 0x01020304u);
    m68000_cpu_set_reg(-5, 0x12345678);   // only a word at the entry's address
    EXPECT_EQ(m68000_cpu_get_reg(-5), 0x5678BEEFu);
    m68k_regs().dar[15] = 0xFFFFFC;         // A7 + 4 is above the bound
    EXPECT_EQ(m68000_cpu_get_reg(-5), 0u);
    m68000_cpu_set_reg(-5, 0x1111);
    EXPECT_EQ(m68k_testbus_peek32(0), 0x10000u);   // nothing wrapped round to 0
}

TEST_F(M68kAdapter, SrWriteSwapsStackAndTakesPendingInterrupt)
{
    m68k_regs().stack_bank[0] = 0x7000;
    m68k_set_interrupt_ack_callback([](int) { return -1; });
    m68k_set_interrupt_level(4);
    m68000_cpu_set_reg(M68K_SR, 0x0300);
    // User mode first (A7 = USP), then level 4 taken on the ISP.
    EXPECT_EQ(m68k_regs().stack_bank[0], 0x7000u);
    EXPECT_EQ(m68k_regs().dar[15], 0x2000u - 6);
    EXPECT_EQ(m68k_testbus_peek16(0x2000 - 6), 0x0300u);
    EXPECT_EQ(m68k_regs().pc, 0x10000u + 0x100 * 28);
}

TEST_F(M68kAdapter, InfoTexts)
{
    M68kRegisterFile ctx;
    m68k_regs().stack_bank[4] = 0x4444;
    m68k_regs().dar[15] = 0x1234;
    m68k_regs().flag_S = 0;   // a user-mode context
    m68000_cpu_get_context(&ctx);
    EXPECT_STREQ(m68000_cpu_info(&ctx, M68K_ISP), "ISP:00004444");
    EXPECT_STREQ(m68000_cpu_info(&ctx, M68K_USP), "USP:00001234");
    EXPECT_STREQ(m68000_cpu_info(&ctx, M68K_A0 + 7), "A7 :00001234");
    EXPECT_STREQ(m68000_cpu_info(&ctx, M68K_D0 + 2), "D2 :00000000");
    m68k_regs().flag_S = 4;
    m68k_set_sr(0x2704);
    EXPECT_STREQ(m68000_cpu_info(nullptr, CPU_INFO_FLAGS), "..S..III.....Z..");
    m68k_set_sr(0xA711);
    m68k_set_sr(0x8011 | 0x2000);
    EXPECT_STREQ(m68000_cpu_info(nullptr, CPU_INFO_FLAGS), "T.S........X...C");
    EXPECT_STREQ(m68000_cpu_info(nullptr, M68K_SR), "SR :A011");
    EXPECT_STREQ(m68000_cpu_info(nullptr, CPU_INFO_NAME), "68000");
    EXPECT_STREQ(m68000_cpu_info(nullptr, CPU_INFO_FAMILY), "Motorola 68K");
    EXPECT_STREQ(m68000_cpu_info(nullptr, CPU_INFO_VERSION), "3.2");
    EXPECT_STREQ(m68000_cpu_info(nullptr, CPU_INFO_FILE), "src/cpu/m68000/m68kzyla");
    EXPECT_STREQ(m68000_cpu_info(nullptr, 99), "");
    const UINT8 *layout = (const UINT8 *)m68000_cpu_info(nullptr, CPU_INFO_REG_LAYOUT);
    EXPECT_EQ(layout[0], 1);
    EXPECT_EQ(layout[29], 0);
    const UINT8 *win = (const UINT8 *)m68000_cpu_info(nullptr, CPU_INFO_WIN_LAYOUT);
    EXPECT_EQ(win[0], 48);
    EXPECT_EQ(win[18], 80);
    // The last 32 texts stay valid.
    const char *first = m68000_cpu_info(nullptr, M68K_D0);
    for (int i = 0; i < 31; i++) m68000_cpu_info(nullptr, M68K_PC);
    EXPECT_STREQ(first, "D0 :00000000");
}

TEST_F(M68kAdapter, DasmPrintsOpcodeWord)
{
    m68k_testbus_poke16(0x1000, 0x4E71);
    char buf[16];
    EXPECT_EQ(m68000_cpu_dasm(buf, 0x1000), 2);
    EXPECT_STREQ(buf, "$4E71");
}

// A save-state system stand-in that records what is registered.
struct Item {
    std::string name;
    char type;
    unsigned count;
    void *data;
};
std::vector<Item> items;
std::vector<void (*)()> hooks;

TEST_F(M68kAdapter, SaveStateItems)
{
    items.clear();
    hooks.clear();
    M68kStateSaveOps saved = m68k_state_save_ops;
    m68k_state_save_ops = {
        [](const char *m, int, const char *n, UINT16 *d, unsigned c) { EXPECT_STREQ(m, "m68000"); items.push_back({n, 'h', c, d}); },
        [](const char *m, int, const char *n, UINT32 *d, unsigned c) { EXPECT_STREQ(m, "m68000"); items.push_back({n, 'w', c, d}); },
        [](const char *m, int, const char *n, int *d) { EXPECT_STREQ(m, "m68000"); items.push_back({n, 'i', 1, d}); },
        [](void (*h)()) { hooks.push_back(h); },
        [](void (*h)()) { hooks.push_back(h); },
    };
    m68k_register_save_state("m68000");
    m68k_state_save_ops = saved;
    const char *names[] = {"D", "A", "PPC", "PC", "USP", "ISP", "MSP", "VBR", "SFC", "DFC",
                           "CACR", "CAAR", "SR", "INT_LEVEL", "INT_CYCLES", "STOPPED", "HALTED",
                           "PREF_ADDR", "PREF_DATA"};
    ASSERT_EQ(items.size(), std::size(names));
    for (size_t i = 0; i < items.size(); i++) EXPECT_EQ(items[i].name, names[i]);
    EXPECT_EQ(items[0].count, 8u);
    EXPECT_EQ(items[12].type, 'h');
    EXPECT_EQ(items[15].type, 'i');
    ASSERT_EQ(hooks.size(), 2u);
    EXPECT_EQ(hooks[0], m68k_pack_state_for_save);
    EXPECT_EQ(hooks[1], m68k_unpack_state_after_load);

    // Stopped and halted loads back as both; T0 and M never load on the
    // 68000.
    m68k_regs().stop_bits = 3;
    m68k_set_ccr(0x1F);
    m68k_pack_state_for_save();
    EXPECT_EQ(*(int *)items[15].data, 1);
    EXPECT_EQ(*(int *)items[16].data, 1);
    *(UINT16 *)items[12].data = 0x7005;   // T0, M, S, ... as a hostile file holds
    static_cast<UINT32 *>(items[1].data)[7] = 0x5555;   // A7 as the file holds it
    m68k_unpack_state_after_load();
    EXPECT_EQ(m68k_regs().stop_bits, 3u);
    EXPECT_EQ(m68k_get_sr(), 0x2005u);
    EXPECT_EQ(m68k_regs().dar[15], 0x5555u);   // A7 came with "A"
}

// ---------------------------------------------------------------------------
// The adapter over the real memory system
// ---------------------------------------------------------------------------

class M68kMemoryBus : public M68kAdapter {
protected:
    std::vector<UINT8> rom = std::vector<UINT8>(0x110000);
    void SetUp() override
    {
        M68kAdapter::SetUp();
        static const MemReadEntry reads[] = {
            MEMORY_READ_MAP16,
            {0x000000, 0x00FFFF, MemHandler(MH_ROM)},
            {0x100000, 0x10FFFF, MemHandler(MH_RAM)},
            MAP_END,
        };
        static const MemWriteEntry writes[] = {
            MEMORY_WRITE_MAP16,
            {0x100000, 0x10FFFF, MemHandler(MH_RAM)},
            MAP_END,
        };
        ASSERT_EQ(fake_memory_build({ fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads, writes,
                                                               rom.data(), (UINT32)rom.size()) }),
                  1);
        memory_set_context(0);
        m68k_live_adapter = m68k_bus_a24d16be;
        m68k_opview_forget();
        m68k_opview_sync(0);
    }
    void TearDown() override { memory_shutdown(); }

    // Region words are kept in host order.
    void rom_word(UINT32 a, UINT16 w) { std::memcpy(&rom[a], &w, 2); }
};

TEST_F(M68kMemoryBus, LongAccessIsTwoWordsHighFirst)
{
    m68k_bus_write32(0x100010, 0x11223344);
    EXPECT_EQ(m68k_bus_read16(0x100010), 0x1122u);
    EXPECT_EQ(m68k_bus_read16(0x100012), 0x3344u);
    EXPECT_EQ(m68k_bus_read32(0x100010), 0x11223344u);
    EXPECT_EQ(m68k_bus_read8(0x100011), 0x22u);
    m68k_bus_write8(0x100013, 0xAA);
    EXPECT_EQ(m68k_bus_read32(0x100010), 0x112233AAu);
    // Addresses are masked to 24 bits before the bus.
    EXPECT_EQ(m68k_bus_read32(0xFF100010), 0x112233AAu);
}

TEST_F(M68kMemoryBus, ResetAndFetchThroughTheOpcodeView)
{
    rom_word(0, 0x0010);
    rom_word(2, 0x8000);
    rom_word(4, 0x0000);
    rom_word(6, 0x0400);
    rom_word(0x400, 0x4AFC);
    m68k_reset_core();
    EXPECT_EQ(m68k_regs().dar[15], 0x108000u);
    EXPECT_EQ(m68k_regs().pc, 0x400u);
    EXPECT_EQ(m68k_fetch_imm16(), 0x4AFCu);
    // The view ends with the region: past it a fetch reads 0xFFFF.
    m68k_regs().pc = 0x10FFFE;
    EXPECT_EQ(m68k_fetch_imm32(), 0x0000FFFFu);
}

TEST_F(M68kMemoryBus, ChangePcFollowsTheMemorySystem)
{
    m68k_bus_write16(0x100400, 0x4E75);
    m68k_jump(0x100400);
    EXPECT_EQ(m68k_fetch_imm16(), 0x4E75u);
    m68k_jump(0x000400);
    m68k_regs().pref_addr = 1;
    rom_word(0x400, 0x1234);
    EXPECT_EQ(m68k_fetch_imm16(), 0x1234u);
    char buf[8];
    m68000_cpu_dasm(buf, 0x100400);
    EXPECT_STREQ(buf, "$4E75");
}

// Inside a slice, in place: a word written into the long the prefetch holds
// is not seen by the next fetch, one written further on is; after the slice
// the prefetch registers hold the last long fetched.
TEST_F(M68kMemoryBus, SliceFetchesKeepThePrefetchedLong)
{
    struct { UINT32 target; UINT32 sr; } cases[] = {
        {0x100402, 0x2700},   // the MOVEQ after the write: the old one runs
        {0x100406, 0x2202},   // STOP's operand, in the next long: the new one
    };
    for (const auto &c : cases) {
        rom_word(0, 0x0010);
        rom_word(2, 0x8000);
        rom_word(4, 0x0010);
        rom_word(6, 0x0400);
        m68k_bus_write16(0x100400, 0x3080);   // MOVE.W D0,(A0)
        m68k_bus_write16(0x100402, 0x7201);   // MOVEQ #1,D1
        m68k_bus_write16(0x100404, 0x4E72);   // STOP #$2700
        m68k_bus_write16(0x100406, 0x2700);
        m68k_reset_core();
        m68k_regs().dar[0] = 0x7202;            // MOVEQ #2,D1 as a word
        m68k_regs().dar[1] = 0;
        m68k_regs().dar[8] = c.target;
        m68k_run_cycles(1000);
        EXPECT_EQ(m68k_bus_read16(c.target), 0x7202u);
        EXPECT_EQ(m68k_regs().dar[1], 1u) << std::hex << c.target;
        EXPECT_EQ(m68k_get_sr(), c.sr) << std::hex << c.target;
        EXPECT_EQ(m68k_regs().pc, 0x100408u);
        EXPECT_EQ(m68k_regs().pref_addr, 0x100404u);
        EXPECT_EQ(m68k_regs().pref_data, 0x4E720000u | m68k_bus_read16(0x100406));
    }
}

// Inside a slice, an instruction near the end of the memory behind the view
// takes its words by the view's rule: the words past the end read 0xFFFF.
TEST_F(M68kMemoryBus, SliceFetchesStopAtTheEndOfTheView)
{
    struct { UINT32 at; UINT32 d0; } cases[] = {
        {0x10FFC0, 0x12345678},   // well inside
        {0x10FFF8, 0x12345678},   // the last word is the region's last but one
        {0x10FFFA, 0x12345678},   // its last word is the region's last
        {0x10FFFC, 0x1234FFFF},   // its last word lies past the region
        {0x10FFFE, 0xFFFFFFFF},   // both extension words do
    };
    for (const auto &c : cases) {
        std::fill(rom.begin() + 0x100000, rom.end(), 0);
        rom_word(0, 0x0010);
        rom_word(2, 0x8000);
        rom_word(4, 0x0010);
        rom_word(6, 0x0400);
        for (UINT32 v : {4u, 11u}) {   // illegal instruction and line F: to the STOP
            rom_word(4 * v, 0x0010);
            rom_word(4 * v + 2, 0x0500);
        }
        rom_word(0x100400, 0x4EF9);     // JMP c.at
        rom_word(0x100402, (UINT16)(c.at >> 16));
        rom_word(0x100404, (UINT16)c.at);
        rom_word(0x100500, 0x4E72);     // STOP #$2700
        rom_word(0x100502, 0x2700);
        const UINT16 move[] = {0x203C, 0x1234, 0x5678};   // MOVE.L #$12345678,D0
        for (UINT32 i = 0; i < 3; i++)
            if (c.at + 2 * i < 0x110000) rom_word(c.at + 2 * i, move[i]);
        if (c.at + 6 < 0x110000) rom_word(c.at + 6, 0x4AFC);   // ILLEGAL
        m68k_reset_core();
        m68k_regs().dar[0] = 0;
        m68k_run_cycles(1000);
        EXPECT_EQ(m68k_regs().dar[0], c.d0) << std::hex << c.at;
        EXPECT_EQ(m68k_regs().pc, 0x100504u) << std::hex << c.at;
    }
}

// The same for a write that does not come through the core: an interrupt
// acknowledge that writes the next word straight into the region and
// refuses the interrupt leaves the prefetched word to run.
static UINT8 *ack_region;
static int ack_writing_the_next_word(int)
{
    const UINT16 moveq2 = 0x7402;   // MOVEQ #2,D2
    std::memcpy(ack_region + 0x100406, &moveq2, 2);
    return 300;
}

TEST_F(M68kMemoryBus, SliceFetchesKeepThePrefetchedLongAcrossACallback)
{
    rom_word(0, 0x0010);
    rom_word(2, 0x8000);
    rom_word(4, 0x0010);
    rom_word(6, 0x0400);
    const UINT16 program[] = {0x4E71,           // NOP
                              0x46FC, 0x2000,   // MOVE #$2000,SR: takes the pending level
                              0x7201,           // MOVEQ #1,D1
                              0x4E72, 0x2700};  // STOP #$2700
    for (UINT32 i = 0; i < std::size(program); i++) rom_word(0x100400 + 2 * i, program[i]);
    m68k_reset_core();
    ack_region = rom.data();
    m68k_set_interrupt_ack_callback(ack_writing_the_next_word);
    m68k_set_interrupt_level(3);
    m68k_regs().dar[1] = m68k_regs().dar[2] = 0;
    m68k_run_cycles(1000);
    EXPECT_EQ(m68k_bus_read16(0x100406), 0x7402u);
    EXPECT_EQ(m68k_regs().dar[1], 1u);
    EXPECT_EQ(m68k_regs().dar[2], 0u);
    EXPECT_EQ(m68k_regs().pc, 0x10040Cu);
    m68k_set_interrupt_ack_callback(nullptr);
}

// A memory handler called in the middle of a slice sees the registers as
// they are at that instruction (PC past it, SR, the cycles used), and what
// it changes holds: an interrupt it raises is taken at once, a cut of the
// slice ends it after the instruction.
struct SliceObserved {
    UINT32 pc, sr;
    int used;
};
static SliceObserved slice_observed;

static void write_raising_level_3(UINT32, UINT16, UINT16)
{
    slice_observed = {m68k_regs().pc, m68k_get_sr(), m68k_slice_cycles_used()};
    m68k_set_interrupt_level(3);
}

static UINT16 read_cutting_the_slice(UINT32, UINT16)
{
    m68k_cut_slice();
    return 0x1234;
}

TEST_F(M68kAdapter, HandlersInASliceSeeTheLiveStateAndWhatTheyChangeHolds)
{
    std::vector<UINT8> rom(0x110000);
    static const MemReadEntry reads[] = {
        MEMORY_READ_MAP16,
        {0x000000, 0x00FFFF, MemHandler(MH_ROM)},
        {0x100000, 0x10FFFF, MemHandler(MH_RAM)},
        {0x200000, 0x2000FF, MemHandler(read_cutting_the_slice)},
        MAP_END,
    };
    static const MemWriteEntry writes[] = {
        MEMORY_WRITE_MAP16,
        {0x100000, 0x10FFFF, MemHandler(MH_RAM)},
        {0x200000, 0x2000FF, MemHandler(write_raising_level_3)},
        MAP_END,
    };
    ASSERT_EQ(fake_memory_build({fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads, writes, rom.data(),
                                                          (UINT32)rom.size())}),
              1);
    memory_set_context(0);
    m68k_live_adapter = m68k_bus_a24d16be;
    m68k_opview_forget();
    m68k_opview_sync(0);
    auto word = [&](UINT32 a, UINT16 w) { std::memcpy(&rom[a], &w, 2); };
    const UINT16 vectors[] = {0x0010, 0x8000, 0x0010, 0x0400};
    for (int i = 0; i < 4; i++) word(2 * i, vectors[i]);
    word(27 * 4, 0x0010);        // level 3 autovector: 0x100500
    word(27 * 4 + 2, 0x0500);
    const UINT16 program[] = {0x46FC, 0x2000,   // MOVE #$2000,SR
                              0x70FF,           // MOVEQ #-1,D0
                              0x3080,           // MOVE.W D0,(A0): the write handler
                              0x7401};          // MOVEQ #1,D2: not reached
    for (UINT32 i = 0; i < std::size(program); i++) word(0x100400 + 2 * i, program[i]);
    word(0x100500, 0x3210);      // MOVE.W (A0),D1: the read handler
    word(0x100502, 0x7603);      // MOVEQ #3,D3: after the cut, not reached
    m68k_reset_core();
    for (int i = 0; i < 4; i++) m68k_regs().dar[i] = 0;
    m68k_regs().dar[8] = 0x200000;
    slice_observed = {};
    m68k_run_cycles(1000);
    m68k_set_interrupt_level(0);
    memory_shutdown();
    EXPECT_EQ(slice_observed.pc, 0x100408u);
    EXPECT_EQ(slice_observed.sr, 0x2008u);   // N of MOVEQ #-1
    EXPECT_EQ(slice_observed.used, m68k_cycle_tables[0][0x46FC] + m68k_cycle_tables[0][0x70FF]);
    EXPECT_EQ(m68k_regs().dar[1], 0x1234u);
    EXPECT_EQ(m68k_regs().dar[2], 0u);
    EXPECT_EQ(m68k_regs().dar[3], 0u);
    EXPECT_EQ(m68k_regs().pc, 0x100502u);
    EXPECT_EQ(m68k_regs().int_mask, 0x300u);
    EXPECT_EQ(m68k_regs().dar[15], 0x108000u - 6);   // SR and PC stacked
}

// A machine whose op-code copy differs from its data (an encrypted ROM):
// PC-relative reads inside the CPU's encrypted range take the op-code
// copy's bytes, every other read the data's. The program runs from the
// copy; it reads the word pair at 0x500 by each PC-relative form and once
// through (A0).
TEST_F(M68kMemoryBus, PcRelativeReadsInTheEncryptedRangeReadTheOpcodeCopy)
{
    std::vector<UINT8> ops(rom.size());
    auto ops_word = [&](UINT32 a, UINT16 w) { std::memcpy(&ops[a], &w, 2); };
    const UINT32 t = 0x500;
    std::vector<UINT16> prog;
    // The displacement from the extension word about to be added.
    auto disp = [&]() { return (UINT16)(t - (0x400 + 2 * (UINT32)prog.size())); };
    prog.push_back(0x303A); prog.push_back(disp());                    // MOVE.W (d16,PC),D0
    prog.push_back(0x123A); prog.push_back((UINT16)(disp() + 1));      // MOVE.B (d16,PC),D1 (odd byte)
    prog.push_back(0x243A); prog.push_back(disp());                    // MOVE.L (d16,PC),D2
    prog.push_back(0xD67A); prog.push_back(disp());                    // ADD.W (d16,PC),D3
    prog.push_back(0x4CBA); prog.push_back(0x0010); prog.push_back(disp());   // MOVEM.W (d16,PC),D4
    prog.push_back(0x307C); prog.push_back((UINT16)t);                 // MOVEA.W #t,A0
    prog.push_back(0x3A10);                                            // MOVE.W (A0),D5
    prog.push_back(0x3C3B);                                            // MOVE.W (0,PC,D7.W),D6
    const UINT32 d7 = disp();                                          //   D7 reaches t
    prog.push_back(0x7000);
    prog.push_back(0x4E72); prog.push_back(0x2700);                    // STOP #$2700
    const UINT32 vectors[] = {0x108000, 0x400};
    for (UINT32 i = 0; i < 2; i++) {
        ops_word(4 * i, (UINT16)(vectors[i] >> 16));
        ops_word(4 * i + 2, (UINT16)vectors[i]);
    }
    for (size_t i = 0; i < prog.size(); i++) ops_word(0x400 + 2 * (UINT32)i, prog[i]);
    ops_word(t, 0x1122);       // the op-code copy's pair
    ops_word(t + 2, 0x3344);
    rom_word(t, 0xAABB);       // the data's
    rom_word(t + 2, 0xCCDD);
    memory_set_opcode_base(0, ops.data());
    m68k_opview_forget();
    m68k_opview_sync(0);

    struct {
        UINT32 start, end;
        UINT32 d0, d1, d2, d6;
    } cases[] = {
        {0, 0, 0xAABB, 0xBB, 0xAABBCCDD, 0xAABB},                 // no range
        {0x400, 0x600, 0x1122, 0x22, 0x11223344, 0x1122},         // the pair inside
        {0x600, 0x800, 0xAABB, 0xBB, 0xAABBCCDD, 0xAABB},         // the pair below it
        {0x502, 0x600, 0xAABB, 0xBB, 0xAABB3344, 0xAABB},         // only its second word inside
        {0x400, 0x502, 0x1122, 0x22, 0x1122CCDD, 0x1122},         // only its first word inside
        {0x1000400, 0x1000600, 0xAABB, 0xBB, 0xAABBCCDD, 0xAABB}, // beyond 24 bits: no address
    };
    for (const auto &c : cases) {
        memory_set_encrypted_range(0, c.start, c.end);
        m68k_reset_core();
        for (int r = 0; r < 8; r++) m68k_regs().dar[r] = 0;
        m68k_regs().dar[3] = 1;
        m68k_regs().dar[7] = d7;
        m68k_run_cycles(1000);
        SCOPED_TRACE(testing::Message() << std::hex << c.start << "-" << c.end);
        EXPECT_EQ(m68k_regs().pc, 0x400u + 2 * (UINT32)prog.size());
        EXPECT_EQ(m68k_regs().dar[0], c.d0);
        EXPECT_EQ(m68k_regs().dar[1], c.d1);
        EXPECT_EQ(m68k_regs().dar[2], c.d2);
        EXPECT_EQ(m68k_regs().dar[3], c.d0 + 1);
        EXPECT_EQ(m68k_regs().dar[4], (c.d0 & 0x8000) ? 0xFFFF0000u | c.d0 : c.d0);
        EXPECT_EQ(m68k_regs().dar[5], 0xAABBu);   // not PC-relative: the data
        EXPECT_EQ(m68k_regs().dar[6], c.d6);
    }
    memory_set_encrypted_range(0, 0, 0);
}

// Two 68000s through the CPU interface: while a CPU runs, its own context
// buffer is the live register file, so a switch copies nothing and the
// other CPU's buffer is left as it was. A buffer that is not a CPU's own
// (a copy kept for a refused load) is copied in, and the live file never
// stays in a buffer that has been freed.
TEST_F(M68kMemoryBus, TwoCpusSwitchByTheirContextBuffers)
{
    memory_shutdown();
    static const MemReadEntry reads[] = {
        MEMORY_READ_MAP16, {0x000000, 0x00FFFF, MemHandler(MH_ROM)}, {0x100000, 0x10FFFF, MemHandler(MH_RAM)}, MAP_END,
    };
    static const MemWriteEntry writes[] = {
        MEMORY_WRITE_MAP16, {0x100000, 0x10FFFF, MemHandler(MH_RAM)}, MAP_END,
    };
    ASSERT_EQ(fake_memory_build_copies(
                  fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads, writes, rom.data(), (UINT32)rom.size()), 2),
              1);
    rom_word(0, 0x0010);
    rom_word(2, 0x8000);
    rom_word(4, 0x0000);
    rom_word(6, 0x0400);
    rom_word(0x400, 0x5281);   // ADDQ.L #1,D1
    rom_word(0x402, 0x60FC);   // BRA.S back
    state_save_clear_registry();
    ASSERT_EQ(cpuintrf_init(), 0);
    for (int cpu = 0; cpu < 2; cpu++) {
        state_save_select_tag(cpu + 1);
        ASSERT_EQ(cpunum_init(cpu, CPU_TYPE_M68000), 0);
    }
    state_save_select_tag(0);
    for (int cpu = 0; cpu < 2; cpu++) cpunum_reset(cpu, nullptr, nullptr);
    cpunum_set_reg(1, M68K_D0 + 3, 0xBEEF);

    cpunum_execute(0, 180);   // 10 rounds of 18 cycles
    std::vector<UINT8> cpu0(sizeof(M68kRegisterFile));
    std::memcpy(cpu0.data(), cpunum_context_buffer(0), cpu0.size());
    cpunum_execute(1, 360);
    cpu_push_context(1);
    EXPECT_EQ(static_cast<void *>(m68k_live_regs), cpunum_context_buffer(1));
    cpu_pop_context();
    EXPECT_EQ(std::memcmp(cpu0.data(), cpunum_context_buffer(0), cpu0.size()), 0);
    cpunum_execute(0, 180);
    EXPECT_EQ(cpunum_get_reg(0, M68K_D0 + 1), 20u);
    EXPECT_EQ(cpunum_get_reg(1, M68K_D0 + 1), 20u);
    EXPECT_EQ(cpunum_get_reg(0, M68K_D0 + 3), 0u);
    EXPECT_EQ(cpunum_get_reg(1, M68K_D0 + 3), 0xBEEFu);

    // A kept copy set back: copied into CPU 0's own buffer.
    {
        std::vector<UINT8> kept(sizeof(M68kRegisterFile));
        cpu_push_context(0);
        m68000_cpu_get_context(kept.data());
        m68k_regs().dar[1] = 99;
        m68000_cpu_set_context(kept.data());
        EXPECT_EQ(static_cast<void *>(m68k_live_regs), cpunum_context_buffer(0));
        cpu_pop_context();
    }
    EXPECT_EQ(cpunum_get_reg(0, M68K_D0 + 1), 20u);

    // The live CPU exits: its registers stay readable in the core's own file.
    cpu_push_context(1);
    cpu_pop_context();
    void *freed = cpunum_context_buffer(1);
    cpunum_exit(1);
    EXPECT_NE(static_cast<void *>(m68k_live_regs), freed);
    EXPECT_EQ(m68k_regs().dar[3], 0xBEEFu);
    cpunum_exit(0);
    state_save_clear_registry();
}

// Two machines, one after the other in one process: the second's 68000
// starts from a cleared register file, not from what the first left
// (reset keeps D0-D7, A0-A6, the pending level and the interrupt cycles).
TEST_F(M68kMemoryBus, ALaterMachineStartsFromClearedRegisters)
{
    rom_word(0, 0x0010);
    rom_word(2, 0x8000);
    rom_word(4, 0x0000);
    rom_word(6, 0x0400);
    rom_word(0x400, 0x5281);   // ADDQ.L #1,D1
    rom_word(0x402, 0x60FC);   // BRA.S back
    auto line = [](int level) {
        cpu_push_context(0);
        activecpu_set_irq_line(level, INTERNAL_ASSERT_LINE);
        cpu_pop_context();
    };
    state_save_clear_registry();
    for (int machine = 0; machine < 2; machine++) {
        SCOPED_TRACE(machine);
        ASSERT_EQ(cpuintrf_init(), 0);
        ASSERT_EQ(cpunum_init(0, CPU_TYPE_M68000), 0);
        cpunum_reset(0, nullptr, nullptr);
        EXPECT_EQ(cpunum_get_reg(0, M68K_D0 + 1), 0u);
        EXPECT_EQ(cpunum_get_reg(0, M68K_A0 + 3), 0u);
        EXPECT_EQ(cpunum_get_reg(0, REG_PREVIOUSPC), 0u);
        cpunum_set_reg(0, M68K_SR, 0x2000);   // nothing pending is taken
        EXPECT_EQ(cpunum_get_reg(0, M68K_PC), 0x400u);
        EXPECT_EQ(cpunum_execute(0, 180), 180);   // no interrupt cycles
        EXPECT_EQ(cpunum_get_reg(0, M68K_D0 + 1), 10u);
        // What this machine leaves: A3, interrupt cycles of a level-7
        // interrupt, a level-3 interrupt pending under mask 7.
        cpunum_set_reg(0, M68K_A0 + 3, 0x1234);
        line(7);
        cpunum_set_reg(0, M68K_SR, 0x2700);
        line(3);
        cpunum_exit(0);
        state_save_clear_registry();
    }
}

// One 68000 through the CPU interface and the real save-state module: it is
// initialised under its tag as the run loop does, stopped by STOP, saved,
// disturbed, and restored with its context live.
TEST_F(M68kMemoryBus, SavesAndRestoresThroughTheSaveStateModule)
{
    rom_word(0, 0x0010);
    rom_word(2, 0x8000);
    rom_word(4, 0x0000);
    rom_word(6, 0x0400);
    rom_word(0x400, 0x7205);   // MOVEQ #5,D1
    rom_word(0x402, 0x4E72);   // STOP #$2704
    rom_word(0x404, 0x2704);
    state_save_clear_registry();
    ASSERT_EQ(cpuintrf_init(), 0);
    state_save_select_tag(1);
    ASSERT_EQ(cpunum_init(0, CPU_TYPE_M68000), 0);
    state_save_select_tag(0);
    cpunum_reset(0, nullptr, nullptr);
    cpunum_set_reg(0, M68K_A0 + 3, 0xCAFEBABE);
    cpunum_execute(0, 200);
    ASSERT_EQ(cpunum_get_reg(0, M68K_SR), 0x2704u);
    const UINT32 pc = cpunum_get_reg(0, M68K_PC);

    state_save_save_begin(nullptr);
    cpu_push_context(0);
    state_save_select_tag(1);
    state_save_store_tag();
    cpu_pop_context();

    cpunum_set_reg(0, M68K_D0 + 1, 0);
    cpunum_set_reg(0, M68K_A0 + 3, 0);
    cpunum_set_reg(0, M68K_SR, 0x2000);
    cpunum_set_reg(0, M68K_PC, 0x500);

    cpu_push_context(0);
    state_save_restore_tag();
    cpu_pop_context();
    state_save_select_tag(0);
    state_save_release();

    EXPECT_EQ(cpunum_get_reg(0, M68K_D0 + 1), 5u);
    EXPECT_EQ(cpunum_get_reg(0, M68K_A0 + 3), 0xCAFEBABEu);
    EXPECT_EQ(cpunum_get_reg(0, M68K_SR), 0x2704u);
    EXPECT_EQ(cpunum_get_reg(0, M68K_PC), pc);
    // Still stopped: running on does not move the PC.
    cpunum_execute(0, 100);
    EXPECT_EQ(cpunum_get_reg(0, M68K_PC), pc);
    cpunum_exit(0);
    state_save_clear_registry();
}

} // namespace
