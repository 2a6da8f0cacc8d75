// Konami CPU core through its CPU type record: the record's slots, reset,
// the execute loop and its cycle accounting, the three interrupts, context
// and register access, info texts and the op-code base re-selection.
#include "konami_fixture.h"

#include "core_hooks.h"

#include <cstring>
#include <set>
#include <string>

namespace {

const CpuTypeRecord &cpu = konami_cpu_type;

TEST_F(KonamiTest, TypeRecordSlots)
{
    EXPECT_EQ(cpu.id, CPU_TYPE_KONAMI);
    EXPECT_EQ(cpu.init, konami_cpu_init);
    EXPECT_EQ(cpu.execute, konami_cpu_execute);
    EXPECT_EQ(cpu.burn_cycles, nullptr);
    EXPECT_EQ(cpu.get_cycle_table, nullptr);
    EXPECT_EQ(cpu.set_cycle_tbl, nullptr);
    EXPECT_EQ(cpu.irq_line_count, 2u);
    EXPECT_EQ(cpu.default_irq_vector, 0);
    EXPECT_EQ(cpu.icount, &konami_icount);
    EXPECT_EQ(cpu.clock_scale, 1.0);
    EXPECT_EQ(cpu.databus_width, 8);
    EXPECT_EQ(cpu.memory_read, mem_read_byte_a16d8);
    EXPECT_EQ(cpu.memory_write, mem_write_byte_a16d8);
    EXPECT_EQ(cpu.onchip_read, nullptr);
    EXPECT_EQ(cpu.set_op_base, mem_set_opcode_base_a16d8);
    EXPECT_EQ(cpu.address_shift, 0);
    EXPECT_EQ(cpu.address_bits, 16u);
    EXPECT_EQ(cpu.endianess, 1u);
    EXPECT_EQ(cpu.align_unit, 1u);
    EXPECT_EQ(cpu.max_inst_len, 4u);
    // The interface layer's row is this record.
    EXPECT_STREQ(cputype_name(CPU_TYPE_KONAMI), "KONAMI");
}

TEST_F(KonamiTest, ResetState)
{
    code(0xFFFE, {0x12, 0x34});
    set(KONAMI_CC, 0x2B);
    set(KONAMI_DP, 0x55);
    set(KONAMI_FIRQ_STATE, 1);
    set(KONAMI_IRQ_STATE, 1);
    set(KONAMI_NMI_STATE, 1);
    cpu.reset(nullptr);
    EXPECT_EQ(reg(KONAMI_PC), 0x1234u);
    EXPECT_EQ(reg(KONAMI_DP), 0u);
    EXPECT_EQ(reg(KONAMI_CC), 0x2Bu | F_ | I_);
    EXPECT_EQ(reg(KONAMI_IRQ_STATE), 0u);
    EXPECT_EQ(reg(KONAMI_NMI_STATE), 0u);
    EXPECT_EQ(reg(KONAMI_FIRQ_STATE), 1u);   // line 1 keeps its state
    // NMI disarmed: an edge is recorded and ignored.
    set(KONAMI_FIRQ_STATE, 0);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x1234u);
    EXPECT_EQ(reg(KONAMI_NMI_STATE), 1u);
}

TEST_F(KonamiTest, ExecuteRunsWholeInstructions)
{
    code(0x1000, {0xB4, 0xAE, 0xAE, 0xAE});  // MULXY (22), NOP, NOP, NOP
    EXPECT_EQ(cpu.execute(1), 22);
    EXPECT_EQ(reg(KONAMI_PC), 0x1001u);
    EXPECT_EQ(reg(REG_PREVIOUSPC), 0x1000u);
    EXPECT_EQ(cpu.execute(0), 2);            // one instruction even with no budget
    EXPECT_EQ(cpu.execute(3), 4);            // the second NOP overruns by 1
}

TEST_F(KonamiTest, SliceEndsAfterTheBudget)
{
    // Five NOPs of 2 cycles: a budget of 5 runs three of them.
    code(0x1000, {0xAE, 0xAE, 0xAE, 0xAE, 0xAE});
    EXPECT_EQ(cpu.execute(5), 6);
    EXPECT_EQ(reg(KONAMI_PC), 0x1003u);
    EXPECT_EQ(konami_icount, -1);
}

TEST_F(KonamiTest, BranchToItselfEndsTheSlice)
{
    code(0x1000, {0x60, 0xFE});              // BRA *
    EXPECT_EQ(cpu.execute(1000), 1003);
    EXPECT_EQ(reg(KONAMI_PC), 0x1000u);
    at(0x2000, {0x68, 0xFF, 0xFD});          // LBRA *
    EXPECT_EQ(cpu.execute(500), 505);
    EXPECT_EQ(reg(KONAMI_PC), 0x2000u);
    at(0x3000, {0x60, 0x00, 0xAE});          // BRA +0 does not end it
    EXPECT_EQ(cpu.execute(4), 5);
}

// ---------------------------------------------------------------------------
// Interrupts.

TEST_F(KonamiTest, FirqBeforeIrq)
{
    set(KONAMI_S, 0x8000);
    code(0x5000, {0x9F});                    // FIRQ handler: RTI
    code(0x6000, {0xAE});
    set(KONAMI_CC, F_ | I_);
    cpu.set_irq_line(KONAMI_FIRQ_LINE, 1);
    cpu.set_irq_line(KONAMI_IRQ_LINE, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x1000u);
    set(KONAMI_CC, 0);                       // the check takes FIRQ first
    EXPECT_EQ(reg(KONAMI_PC), 0x5000u);
    EXPECT_EQ(reg(KONAMI_S), 0x7FFDu);       // CC, PC high, PC low
    EXPECT_EQ(ram[0x7FFD], 0x00);            // pushed CC with E clear
    EXPECT_EQ(word(0x7FFE), 0x1000u);
    EXPECT_EQ(reg(KONAMI_CC), F_ | I_);
    EXPECT_EQ(kont_ack_lines, std::vector<int>{1});
    // 10 entry cycles from between slices, the RTI (6), and the RTI's pulled
    // CC = 0 with both lines still up takes FIRQ again (10).
    EXPECT_EQ(cpu.execute(1), 26);
    EXPECT_EQ(reg(KONAMI_PC), 0x5000u);
    set(KONAMI_FIRQ_STATE, 0);
    EXPECT_EQ(cpu.execute(1), 6 + 19);       // RTI: now IRQ follows
    EXPECT_EQ(reg(KONAMI_PC), 0x6000u);
    EXPECT_EQ(kont_ack_lines, (std::vector<int>{1, 1, 0}));
}

TEST_F(KonamiTest, MaskedFirqLetsIrqThrough)
{
    set(KONAMI_S, 0x8000);
    set(KONAMI_CC, F_);
    set(KONAMI_U, 0x1111);
    set(KONAMI_Y, 0x2222);
    set(KONAMI_X, 0x3333);
    set(KONAMI_DP, 0x44);
    set_d(0x5566);
    code(0x1000, {0xAE});
    cpu.set_irq_line(KONAMI_FIRQ_LINE, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x1000u);
    EXPECT_TRUE(kont_ack_lines.empty());
    cpu.set_irq_line(KONAMI_IRQ_LINE, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x6000u);
    EXPECT_EQ(reg(KONAMI_S), 0x8000u - 12);
    const UINT8 frame[12] = {E_ | F_, 0x55, 0x66, 0x44, 0x33, 0x33, 0x22, 0x22, 0x11, 0x11, 0x10, 0x00};
    EXPECT_EQ(std::memcmp(&ram[0x8000 - 12], frame, 12), 0);
    EXPECT_EQ(reg(KONAMI_CC), E_ | F_ | I_);
    EXPECT_EQ(kont_ack_lines, std::vector<int>{0});
    code(0x6000, {0xAE});
    EXPECT_EQ(cpu.execute(1), 19 + 2);
}

TEST_F(KonamiTest, IrqWhileMaskedWaitsForAndcc)
{
    set(KONAMI_S, 0x8000);
    set(KONAMI_CC, I_);
    code(0x1000, {0x3C, 0xEF});              // ANDCC #~I
    cpu.set_irq_line(KONAMI_IRQ_LINE, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x1000u);
    EXPECT_EQ(cpu.execute(1), 3 + 19);       // taken inside the slice, charged at its end
    EXPECT_EQ(reg(KONAMI_PC), 0x6000u);
    EXPECT_EQ(word(0x8000 - 2), 0x1002u);    // the return address
}

TEST_F(KonamiTest, ClearingALineTakesNothing)
{
    set(KONAMI_CC, 0);
    cpu.set_irq_line(KONAMI_IRQ_LINE, 0);
    cpu.set_irq_line(5, 1);                  // not a line of this CPU
    EXPECT_EQ(reg(KONAMI_PC), 0x1000u);
    EXPECT_EQ(reg(KONAMI_IRQ_STATE), 0u);
    // set_reg of a line records it without a check.
    set(KONAMI_IRQ_STATE, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x1000u);
    set(KONAMI_CC, 0);                       // set_reg of CC checks
    EXPECT_EQ(reg(KONAMI_PC), 0x6000u);
}

TEST_F(KonamiTest, NmiArmedByLdsOrLeasOnEdges)
{
    set(KONAMI_S, 0x8000);
    set(KONAMI_CC, 0);
    code(0x1000, {0xAE});
    cpu.set_irq_line(IRQ_LINE_NMI, 1);       // not armed: recorded only
    cpu.set_irq_line(IRQ_LINE_NMI, 0);
    EXPECT_EQ(reg(KONAMI_PC), 0x1000u);
    // Loading S by TFR, a pull or set_reg does not arm it.
    code(0x1000, {0x3F, 0x42,                // TFR X -> S
                  0x0E, 0x40});              // PULS U
    set(KONAMI_X, 0x9000);
    step(2);
    set(KONAMI_S, 0x8000);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    cpu.set_irq_line(IRQ_LINE_NMI, 0);
    EXPECT_EQ(reg(KONAMI_PC), 0x1004u);
    code(0x1004, {0x48, 0x7F, 0x00});        // LDS #0x7F00 arms it
    step();
    kont_ack_lines.clear();
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x7000u);
    EXPECT_EQ(reg(KONAMI_S), 0x7F00u - 12);
    EXPECT_EQ(ram[0x7F00 - 12], E_);         // pushed CC
    EXPECT_EQ(reg(KONAMI_CC), E_ | F_ | I_);
    EXPECT_TRUE(kont_ack_lines.empty());     // no acknowledge for NMI
    code(0x7000, {0xAE});
    EXPECT_EQ(cpu.execute(1), 19 + 2);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);       // held: no second entry
    EXPECT_EQ(reg(KONAMI_PC), 0x7001u);
    cpu.set_irq_line(IRQ_LINE_NMI, 0);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);       // a new edge enters again
    EXPECT_EQ(reg(KONAMI_PC), 0x7000u);
    // LEAS arms it too (after a reset disarmed it).
    cpu.reset(nullptr);
    EXPECT_EQ(reg(KONAMI_NMI_STATE), 0u);
    at(0x2000, {0x0B, 0x26});                // LEAS ,X
    set(KONAMI_X, 0x8000);
    step();
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x7000u);
}

TEST_F(KonamiTest, RtiUndoesEitherFrame)
{
    // The entire frame: CC with E, A, B, DP, X, Y, U, PC.
    set(KONAMI_S, 0x7FF4);
    code(0x7FF4, {E_ | N_, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x11, 0x20, 0x00});
    at(0x1000, {0x9F});
    EXPECT_EQ(step(), 6 + 9);
    EXPECT_EQ(reg(KONAMI_CC), E_ | N_);
    EXPECT_EQ(d(), 0x1234u);
    EXPECT_EQ(reg(KONAMI_DP), 0x56u);
    EXPECT_EQ(reg(KONAMI_X), 0x789Au);
    EXPECT_EQ(reg(KONAMI_Y), 0xBCDEu);
    EXPECT_EQ(reg(KONAMI_U), 0xF011u);
    EXPECT_EQ(reg(KONAMI_PC), 0x2000u);
    EXPECT_EQ(reg(KONAMI_S), 0x8000u);
    // The short frame: CC without E, PC.
    set(KONAMI_S, 0x7FFD);
    code(0x7FFD, {C_, 0x30, 0x00});
    code(0x2000, {0x9F});
    EXPECT_EQ(step(), 6);
    EXPECT_EQ(reg(KONAMI_CC), C_);
    EXPECT_EQ(reg(KONAMI_PC), 0x3000u);
    EXPECT_EQ(reg(KONAMI_X), 0x789Au);
}

TEST_F(KonamiTest, NoAcknowledgeCallbackIsSkipped)
{
    konami_cpu_set_irq_ack_callback(nullptr);
    cpu.set_irq_line(KONAMI_FIRQ_LINE, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x5000u);
    EXPECT_TRUE(kont_ack_lines.empty());
}

TEST_F(KonamiTest, InterruptBetweenSlicesChargesTheNextSlice)
{
    set(KONAMI_S, 0x8000);
    set(KONAMI_CC, 0);
    cpu.set_irq_line(KONAMI_FIRQ_LINE, 1);
    code(0x5000, {0xAE, 0xAE, 0xAE, 0xAE, 0xAE, 0xAE, 0xAE});
    // 10 pending cycles eat the budget of 12: one NOP runs.
    EXPECT_EQ(cpu.execute(12), 12);
    EXPECT_EQ(reg(KONAMI_PC), 0x5001u);
    EXPECT_EQ(cpu.execute(2), 2);            // nothing left pending
}

// ---------------------------------------------------------------------------
// Context, registers and info texts.

TEST_F(KonamiTest, ContextSwapsAndChecksPending)
{
    EXPECT_EQ(cpu.get_context(nullptr), (int)sizeof(KonamiRegisterFile));
    set(KONAMI_X, 0x1234);
    set(KONAMI_S, 0x8000);
    KonamiRegisterFile a;
    cpu.get_context(&a);
    set(KONAMI_X, 0x4321);
    cpu.set_context(&a);
    EXPECT_EQ(reg(KONAMI_X), 0x1234u);
    // A context set with an unmasked FIRQ pending takes it at once.
    a.line_state[KONAMI_FIRQ_LINE] = 1;
    a.cc = 0;
    cpu.set_context(&a);
    EXPECT_EQ(reg(KONAMI_PC), 0x5000u);
    cpu.set_context(nullptr);                // no buffer: only the checks
    EXPECT_EQ(reg(KONAMI_PC), 0x5000u);
}

TEST_F(KonamiTest, RegistersById)
{
    const struct { int id; UINT32 value, back; } cases[] = {
        {KONAMI_S, 0x12345, 0x2345}, {KONAMI_CC, 0x1D0, 0xD0}, {KONAMI_A, 0x1AB, 0xAB},
        {KONAMI_B, 0xCD, 0xCD}, {KONAMI_U, 0x1111, 0x1111}, {KONAMI_X, 0x2222, 0x2222},
        {KONAMI_Y, 0x3333, 0x3333}, {KONAMI_DP, 0x1FE, 0xFE}, {KONAMI_NMI_STATE, 1, 1},
        {KONAMI_IRQ_STATE, 1, 1}, {KONAMI_FIRQ_STATE, 1, 1}, {KONAMI_PC, 0x4567, 0x4567},
    };
    for (const auto &c : cases) {
        set(c.id, c.value);
        EXPECT_EQ(reg(c.id), c.back) << "register " << c.id;
    }
    EXPECT_EQ(reg(REG_PC), 0x4567u);
    EXPECT_EQ(reg(REG_SP), 0x2345u);
    EXPECT_EQ(reg(0), 0u);
    EXPECT_EQ(reg(13), 0u);
    set(REG_SP, 0x8000);
    EXPECT_EQ(reg(KONAMI_S), 0x8000u);
    set(13, 5);                              // ignored
}

TEST_F(KonamiTest, StackWords)
{
    set(KONAMI_S, 0x8000);
    code(0x8000, {0x12, 0x34, 0x56, 0x78});
    EXPECT_EQ(reg(REG_SP_CONTENTS), 0x1234u);
    EXPECT_EQ(reg(REG_SP_CONTENTS - 1), 0x5678u);
    set(REG_SP_CONTENTS - 1, 0xABCD);
    EXPECT_EQ(word(0x8002), 0xABCDu);
    set(KONAMI_S, 0xFFFF);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 0u);
    set(KONAMI_S, 0xFFFE);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 0x1000u); // the reset vector
    EXPECT_EQ(reg(REG_SP_CONTENTS - 1), 0u);
    set(REG_SP_CONTENTS - 1, 0x5555);         // beyond the top: nothing written
    EXPECT_EQ(ram[0x0000], 0);
    EXPECT_EQ(reg(-2147483647 - 1), 0u);       // far beyond, no overflow
}

TEST_F(KonamiTest, InfoTexts)
{
    set(KONAMI_PC, 0x1234);
    set(KONAMI_S, 0x5678);
    set(KONAMI_CC, 0xA5);
    set_d(0x9ABC);
    set(KONAMI_U, 0x0102);
    set(KONAMI_X, 0x0304);
    set(KONAMI_Y, 0x0506);
    set(KONAMI_DP, 0x07);
    set(KONAMI_NMI_STATE, 1);
    set(KONAMI_FIRQ_STATE, 1);
    const char *expected[] = {"PC:1234", "S:5678", "CC:A5", "A:9A", "B:BC", "U:0102", "X:0304",
                              "Y:0506", "DP:07", "NMI:1", "IRQ:0", "FIRQ:1"};
    // Sixteen results stay valid at once.
    const char *texts[16];
    for (int id = 1; id <= 12; id++) texts[id - 1] = cpu.info(nullptr, id);
    texts[12] = cpu.info(nullptr, CPU_INFO_FLAGS);
    texts[13] = cpu.info(nullptr, 0);
    texts[14] = cpu.info(nullptr, 200);
    for (int id = 1; id <= 12; id++) EXPECT_STREQ(texts[id - 1], expected[id - 1]);
    EXPECT_STREQ(texts[12], "E.H..Z.C");
    EXPECT_STREQ(texts[13], "");
    EXPECT_STREQ(texts[14], "");
    EXPECT_STREQ(cpu.info(nullptr, CPU_INFO_NAME), "KONAMI");
    EXPECT_STREQ(cpu.info(nullptr, CPU_INFO_FAMILY), "KONAMI 5000x");
    EXPECT_STREQ(cpu.info(nullptr, CPU_INFO_VERSION), "1.0");
    EXPECT_STREQ(cpu.info(nullptr, CPU_INFO_FILE), "src/cpu/konami/konami");
    EXPECT_GT(std::strlen(cpu.info(nullptr, CPU_INFO_CREDITS)), 0u);
    const UINT8 regs[] = {1, 2, 3, 4, 5, 7, 255, 8, 6, 9, 10, 11, 12, 0};
    EXPECT_EQ(std::memcmp(cpu.info(nullptr, CPU_INFO_REG_LAYOUT), regs, sizeof regs), 0);
    const UINT8 win[] = {27, 0, 53, 4, 0, 0, 26, 22, 27, 5, 53, 8, 27, 14, 53, 8, 0, 23, 80, 1};
    EXPECT_EQ(std::memcmp(cpu.info(nullptr, CPU_INFO_WIN_LAYOUT), win, sizeof win), 0);
    // A given context instead of the live one.
    KonamiRegisterFile other = {};
    other.pc = 0xBEEF;
    other.cc = 0xFF;
    EXPECT_STREQ(cpu.info(&other, KONAMI_PC), "PC:BEEF");
    EXPECT_STREQ(cpu.info(&other, CPU_INFO_FLAGS), "EFHINZVC");
}

TEST_F(KonamiTest, DasmShowsTheOpcodeByte)
{
    code(0x1000, {0x3A});
    char buffer[16];
    EXPECT_EQ(cpu.dasm(buffer, 0x1000), 1);
    EXPECT_STREQ(buffer, "$3A");
}

TEST_F(KonamiTest, ExitRemovesTheOutputCallback)
{
    konami_output_line_callback = kont_output;
    cpu.exit();
    EXPECT_EQ(konami_output_line_callback, nullptr);
}

// ---------------------------------------------------------------------------
// The op-code base.

std::vector<UINT32> opbase_calls;
UINT32 note_opbase(UINT32 pc)
{
    opbase_calls.push_back(pc);
    return pc;
}

class KonamiBankTest : public KonamiTest {
protected:
    bool start() override
    {
        // RAM below 0x8000, a bank above: two different lookup entries.
        static const MemReadEntry read_map[] = {
            MEMORY_READ_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
        static const MemWriteEntry write_map[] = {
            MEMORY_WRITE_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
        return kont_machine_start_maps(read_map, write_map, 0x1000);
    }
};

TEST_F(KonamiBankTest, OpcodeBaseReselectedOnlyAcrossMappings)
{
    opbase_calls.clear();
    // BRA +2 (same mapping), then JMP 0x8000 (the bank), there JMP ,X.
    code(0x1000, {0x60, 0x02, 0x00, 0x00, 0xA8, 0x07, 0x80, 0x00});
    ram[0x8000] = 0xA8;
    ram[0x8001] = 0x26;
    set(KONAMI_X, 0x0100);
    memory_set_opbase_handler(0, note_opbase);
    step();
    EXPECT_TRUE(opbase_calls.empty());
    step(2);
    EXPECT_EQ(opbase_calls, (std::vector<UINT32>{0x8000, 0x0100}));
    set(KONAMI_PC, 0x9000);                  // set_reg of PC re-selects
    EXPECT_EQ(opbase_calls.size(), 3u);
    memory_set_opbase_handler(0, nullptr);
}

TEST_F(KonamiTest, OperandsComeFromTheOperandBase)
{
    // A decrypted op-code copy: the opcode is read from it, the post-byte
    // and address bytes from RAM.
    static UINT8 opcodes[0x10000];
    std::memset(opcodes, 0, sizeof opcodes);
    opcodes[0x1000] = 0x12;                  // LDA m
    opcodes[0x1001] = 0x99;
    opcodes[0x1002] = 0x99;
    code(0x1000, {0xAE, 0x07, 0x20, 0x00});  // RAM: NOP, extended 0x2000
    ram[0x2000] = 0x5A;
    memory_set_opcode_base(0, opcodes);
    step();
    EXPECT_EQ(reg(KONAMI_A), 0x5Au);
    EXPECT_EQ(reg(KONAMI_PC), 0x1004u);
}

// ---------------------------------------------------------------------------
// Two Konami CPUs through the CPU interface layer: each keeps its own
// register file across the context swaps.

int interface_ack(int line) { return line; }

class KonamiInterfaceTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        core_services = core_services_default;
        cpuintrf_set_type_record(CPU_TYPE_KONAMI, nullptr);
        ASSERT_TRUE(kont_machine_start(0x2000, 2));
        ASSERT_EQ(cpuintrf_init(), 0);
        ASSERT_EQ(cpunum_init(0, CPU_TYPE_KONAMI), 0);
        ASSERT_EQ(cpunum_init(1, CPU_TYPE_KONAMI), 0);
    }
    void TearDown() override
    {
        for (int cpu = 0; cpu < cpu_count; cpu++) cpunum_exit(cpu);
    }
};

TEST_F(KonamiInterfaceTest, TwoCpusKeepTheirOwnRegisters)
{
    EXPECT_EQ(cputype_record(CPU_TYPE_KONAMI), &konami_cpu_type);
    EXPECT_STREQ(cpunum_name(0), "KONAMI");
    EXPECT_EQ(cpunum_address_mask(0), 0xFFFFu);
    EXPECT_EQ(cpunum_databus_width(1), 8);
    EXPECT_EQ(cpunum_endianess(1), 1u);
    cpunum_reset(0, nullptr, interface_ack);
    cpunum_reset(1, nullptr, interface_ack);
    EXPECT_EQ(cpunum_get_reg(0, KONAMI_PC), 0x2000u);
    // CPU 0 counts A up, CPU 1 counts B down, each in its own loop.
    const UINT8 loop[] = {0x89, 0x8D, 0x60, 0xFC};   // INCA; DECB; BRA -4
    std::memcpy(kont_ram + 0x2000, loop, sizeof loop);
    cpunum_set_reg(0, KONAMI_A, 0x10);
    cpunum_set_reg(1, KONAMI_A, 0x80);
    cpunum_set_reg(1, KONAMI_X, 0x2222);
    EXPECT_EQ(cpunum_execute(0, 7), 7);              // INCA, DECB, BRA
    EXPECT_EQ(cpunum_execute(1, 14), 14);            // twice round
    EXPECT_EQ(cpunum_get_reg(0, KONAMI_A), 0x11u);
    EXPECT_EQ(cpunum_get_reg(1, KONAMI_A), 0x82u);
    EXPECT_EQ(cpunum_get_reg(0, KONAMI_X), 0u);
    EXPECT_EQ(cpunum_get_reg(1, KONAMI_X), 0x2222u);
    EXPECT_STREQ(cpunum_flags(1), ".F.IN...");       // DECB of 0xFF left N
    // The reset set I and F; the register layout comes from the record.
    EXPECT_EQ(std::memcmp(cpunum_reg_layout(0), "\x01\x02\x03", 3), 0);
}

} // namespace
