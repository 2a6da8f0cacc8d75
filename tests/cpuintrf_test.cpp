// The CPU interface layer: instances from type records, the active CPU by
// push and pop, context swaps within a family, and the activecpu_, cpunum_
// and cputype_ families.
#include <cstdlib>
#include <cstring>

#include "core_hooks.h"
#include "core_test_cpu.h"
#include "cpuintrf.h"
#include "state.h"
#include "support/zyla_test.h"

using testcpu::LogCapture;
using TestA = testcpu::TestCore<0>;
using TestB = testcpu::TestCore<1>;

namespace {

// Holds the CPU numbers passed to the memory_set_context hook, oldest first. It stands at
// namespace scope because the lambda that fills it captures nothing. Tests read the last entry or
// compare the size to see whether a switch took place.
std::vector<int> memory_contexts;

// Runs the layer on two small test cores, with a recorder in place of the memory system's context
// switch, so that no memory map has to be built. A test creates its own CPUs after SetUp.
class CpuIntrfTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        testcpu::install();
        core_services = core_services_default;
        memory_contexts.clear();
        // Only records the number and does not forward it to memory_set_context, so a CPU can be
        // made active here without any memory behind it.
        core_services.memory_set_context = [](int cpu) { memory_contexts.push_back(cpu); };
        ASSERT_EQ(cpuintrf_init(), 0);
    }
    void TearDown() override
    {
        // Goes by cpu_count, not a fixed three, because the tests create from none to three CPUs.
        for (int cpu = 0; cpu < cpu_count; cpu++)
            cpunum_exit(cpu);
        testcpu::uninstall();
        core_services = core_services_default;
    }
    // CPU 0 and CPU 2 are of core A (types 1 and 3), CPU 1 of core B.
    void init_three()
    {
        // CPUs 0 and 2 share one set of live registers, so making one active must save the other.
        // CPU 1 has core B to itself.
        ASSERT_EQ(cpunum_init(0, 1), 0);
        ASSERT_EQ(cpunum_init(1, 2), 0);
        ASSERT_EQ(cpunum_init(2, 3), 0);
        testcpu::log().clear();
    }
};

TEST_F(CpuIntrfTest, InitCreatesEachCpuFromItsTypeRecordWithNoCpuActive)
{
    ASSERT_EQ(cpunum_init(0, 1), 0);
    ASSERT_EQ(cpunum_init(1, 3), 0);
    EXPECT_EQ(cpu_count, 2);
    EXPECT_EQ(activecpu, -1);
    // init ran with each CPU active, then the fresh registers were saved.
    EXPECT_EQ(testcpu::log()[0], "init 0 core 0");
    // The second CPU is type 3 but still logs core 0: types 1 and 3 are two rows of the same core.
    EXPECT_EQ(testcpu::log()[1], "init 1 core 0");
    EXPECT_EQ(cpunum_get_type(1), 3);
    EXPECT_EQ(cpunum_type_record(1)->address_bits, 24u);
    // Neither CPU's registers are live after init: both contexts are saved.
    EXPECT_NE(cpunum_get_context_ptr(0), nullptr);
    EXPECT_NE(cpunum_get_context_ptr(1), nullptr);
}

TEST_F(CpuIntrfTest, SwitchingWithinAFamilySavesAndRestoresRegisters)
{
    init_three();
    // No CPU is active here, so each call has to make its CPU active for the access and then step
    // back. CPU 2's write takes core A over, so 0x1111 can only come back from CPU 0's buffer.
    cpunum_set_reg(0, 1, 0x1111);
    cpunum_set_reg(2, 1, 0x2222);
    cpunum_set_reg(1, 1, 0x3333);
    EXPECT_EQ(cpunum_get_reg(0, 1), 0x1111u);
    EXPECT_EQ(cpunum_get_reg(2, 1), 0x2222u);
    EXPECT_EQ(cpunum_get_reg(1, 1), 0x3333u);

    // CPU 0 live; a CPU of the other core between does not disturb it.
    cpu_push_context(0);
    // Cleared after the first push, which may itself load CPU 0. The count below then covers only
    // the pushes of CPU 1 and CPU 0 on top of it.
    testcpu::log().clear();
    cpu_push_context(1);
    cpu_push_context(0);
    EXPECT_EQ(testcpu::count("set_context 0"), 0) << "core A's live CPU was reloaded";
    EXPECT_EQ(activecpu_get_reg(1), 0x1111u);
    cpu_pop_context();
    cpu_pop_context();

    // CPU 2 takes core A over: CPU 0's registers go to its buffer.
    cpu_push_context(2);
    EXPECT_EQ(activecpu_get_reg(1), 0x2222u);
    // The serial tells whose registers the core holds: 0x100 for CPU 0, 0x102 for CPU 2. It would
    // show a register set that was swapped only in part.
    EXPECT_EQ(TestA::live.serial, 0x102u);
    cpu_pop_context();
    EXPECT_EQ(activecpu, 0);
    EXPECT_EQ(activecpu_get_reg(1), 0x1111u);
    EXPECT_EQ(TestA::live.serial, 0x100u);
    cpu_pop_context();
    EXPECT_EQ(activecpu, -1);

    // The memory system followed every switch.
    ASSERT_FALSE(memory_contexts.empty());
    // The last pop goes from CPU 0 to no CPU and adds no entry, so the newest one is still the 0
    // from popping CPU 2.
    EXPECT_EQ(memory_contexts.back(), 0);
    // A null pointer means that the registers are live in the core, not in a buffer. CPU 0 was the
    // last of core A to run, so it stays live even with no CPU active.
    EXPECT_EQ(cpunum_get_context_ptr(0), nullptr);
    EXPECT_NE(cpunum_get_context_ptr(2), nullptr);
}

TEST_F(CpuIntrfTest, PushingTheActiveCpuAgainOnlyRecordsIt)
{
    init_three();
    cpu_push_context(0);
    // The size before the second push. An equal size afterwards shows that the memory context was
    // not set again for a CPU that is already active.
    size_t switches = memory_contexts.size();
    cpu_push_context(0);
    EXPECT_EQ(memory_contexts.size(), switches);
    cpu_pop_context();
    EXPECT_EQ(activecpu, 0);
    cpu_pop_context();
    EXPECT_EQ(activecpu, -1);
}

// The stack takes four pushes. After 0, 1, 2, 1 a push of CPU 0 is refused and CPU 1 stays active,
// but the refused push still counts, so that callers can pair each push with a pop. The five pops
// then leave 1, 2, 1, 0 and finally -1 active.
TEST_F(CpuIntrfTest, ADeeperPushIsLoggedAndRefusedAndItsPopUndoesNothing)
{
    LogCapture log;
    init_three();
    cpu_push_context(0);
    cpu_push_context(1);
    cpu_push_context(2);
    cpu_push_context(1);
    cpu_push_context(0);  // fifth: refused
    EXPECT_EQ(activecpu, 1);
    EXPECT_TRUE(log.has("context stack full"));
    cpu_pop_context();    // pairs with the refused push
    EXPECT_EQ(activecpu, 1);
    cpu_pop_context();
    EXPECT_EQ(activecpu, 2);
    cpu_pop_context();
    cpu_pop_context();
    EXPECT_EQ(activecpu, 0);
    cpu_pop_context();
    EXPECT_EQ(activecpu, -1);
}

TEST_F(CpuIntrfTest, ExecuteAndResetBracketTheCoreCallWithTheCpuActive)
{
    init_three();
    cpunum_set_reg(2, REG_PC, 0x1234);
    testcpu::log().clear();
    // The test core spends 7 cycles a step and finishes the step it is in, so a budget of 20 takes
    // three steps and returns 21.
    testcpu::step_cycles() = 7;
    EXPECT_EQ(cpunum_execute(2, 20), 21);
    EXPECT_EQ(activecpu, -1);
    ASSERT_GE(testcpu::log().size(), 2u);
    // The op-code base must be set for the PC, here 0x1234, before the core runs, since the core
    // fetches through it. The context load may log lines ahead of these two, so they are counted
    // from the end.
    EXPECT_EQ(testcpu::log()[testcpu::log().size() - 2], "op_base 2 1234");
    EXPECT_EQ(testcpu::log().back(), "execute 2 20");

    int marker = 0;
    irq_ack_callback ack = [](int line) { return line + 1; };
    testcpu::log().clear();
    cpunum_reset(1, &marker, ack);
    // Core B's registers are loaded first, then the reset sequence runs.
    ASSERT_EQ(testcpu::log().size(), 3u);
    EXPECT_EQ(testcpu::log()[0], "set_context 1 serial 101");
    EXPECT_EQ(testcpu::log()[1], "op_base 1 0");
    // Compares only the start of the line, because the parameter logged after it is the address of
    // a local and differs between runs.
    EXPECT_EQ(testcpu::log()[2].rfind("reset 1 param", 0), 0u);
    cpu_push_context(1);
    EXPECT_EQ(TestB::live.ack, ack);
    cpu_pop_context();
}

TEST_F(CpuIntrfTest, QueriesWithoutActiveCpuOrWithInvalidNumbersLogAndAnswerDefaults)
{
    LogCapture log;
    init_three();
    char buffer[64];
    EXPECT_EQ(activecpu_get_reg(REG_PC), 0u);
    EXPECT_EQ(activecpu_get_icount(), 0);
    EXPECT_STREQ(activecpu_name(), "");
    EXPECT_EQ(activecpu_dasm(buffer, 0), 1);
    EXPECT_TRUE(log.has("activecpu_get_reg() called with no active cpu!\n"));
    EXPECT_TRUE(log.has("activecpu_name() called with no active cpu!\n"));

    // With three CPUs, 3 is the first number out of range; -1 checks the lower end. Both must be
    // turned down before they index anything.
    EXPECT_EQ(cpunum_get_reg(3, REG_PC), 0u);
    EXPECT_EQ(cpunum_get_reg(-1, REG_PC), 0u);
    EXPECT_STREQ(cpunum_name(7), "");
    EXPECT_EQ(cpunum_dasm(3, buffer, 0), 1);
    EXPECT_EQ(cpunum_execute(3, 10), 0);
    EXPECT_EQ(cpunum_execute(-1, 10), 0);
    EXPECT_EQ(activecpu, -1);
    EXPECT_TRUE(log.has("cpunum_execute() called for invalid cpu num!\n"));
    EXPECT_TRUE(log.has("cpunum_get_reg() called for invalid cpu num!\n"));
    EXPECT_TRUE(log.has("cpunum_dasm() called for invalid cpu num!\n"));

    EXPECT_STREQ(cputype_name(4), "");
    EXPECT_EQ(cputype_address_bits(4), 0u);
    EXPECT_TRUE(log.has("cputype_name() called with invalid cpu type!\n"));
    EXPECT_TRUE(log.has("cputype_address_bits() called with invalid cpu type!\n"));
}

TEST_F(CpuIntrfTest, TheFamiliesAnswerFromTheRecords)
{
    init_three();
    // The flag byte of a type word is ignored.
    EXPECT_STREQ(cputype_name(0x8001), "TESTA");
    EXPECT_STREQ(cputype_name(0x4002), "TESTB");
    // The mask follows from the row's address bits: 24 bits give 0x00ffffff, 16 bits give 0xffff.
    EXPECT_EQ(cputype_address_mask(3), 0x00ffffffu);
    EXPECT_EQ(cputype_address_mask(1), 0x0000ffffu);
    EXPECT_EQ(cputype_default_irq_vector(2), 0x42);
    EXPECT_EQ(cpunum_address_mask(2), 0x00ffffffu);
    EXPECT_EQ(cpunum_max_inst_len(1), 6u);
    EXPECT_STREQ(cpunum_core_file(1), "tests/core_test_cpu_b");
    cpu_push_context(2);
    EXPECT_EQ(activecpu_address_mask(), 0x00ffffffu);
    EXPECT_EQ(activecpu_databus_width(), 8);
    EXPECT_EQ(activecpu_endianess(), 1u);
    EXPECT_STREQ(activecpu_core_version(), "1.0");
    activecpu_set_reg(REG_PC, 0x4321);
    EXPECT_EQ(activecpu_get_pc_byte(), 0x4321u);
    cpu_pop_context();
    // The PC was written while CPU 2 was active; reading it by number after the pop shows that the
    // value stayed with the CPU.
    EXPECT_EQ(cpunum_get_pc_byte(2), 0x4321u);
    // The test core answers a read with the address XOR 0x5a, so 0x12 gives 0x48.
    EXPECT_EQ(cpunum_read_byte(1, 0x12), 0x12 ^ 0x5a);
    testcpu::log().clear();
    // The value is wider than a byte on purpose: only its low eight bits, AB, reach the core.
    cpunum_write_byte(1, 0x34, 0x1ab);
    EXPECT_EQ(testcpu::log().back(), "write 1 34 AB");
    char buffer[32];
    EXPECT_EQ(cpunum_dasm(0, buffer, 0x10), 2);
    EXPECT_STREQ(buffer, "NOP @10");
}

TEST_F(CpuIntrfTest, ActivecpuSetIrqLineTakesOnlyTheInternalStates)
{
    LogCapture log;
    init_three();
    cpu_push_context(0);
    testcpu::log().clear();
    // A plain state of 1 is logged and dropped before it reaches the core, which the empty log
    // shows. The INTERNAL_ states below pass, and the core sees them as 1 and 0.
    activecpu_set_irq_line(0, 1);
    EXPECT_TRUE(log.has("activecpu_set_irq_line called when cpu_set_irq_line should have been used!\n"));
    EXPECT_TRUE(testcpu::log().empty());
    activecpu_set_irq_line(0, INTERNAL_ASSERT_LINE);
    activecpu_set_irq_line(IRQ_LINE_NMI, INTERNAL_CLEAR_LINE);
    cpu_pop_context();
    ASSERT_EQ(testcpu::log().size(), 2u);
    EXPECT_EQ(testcpu::log()[0], "irq 0 line 0 state 1");
    EXPECT_EQ(testcpu::log()[1], "irq 0 line 127 state 0");
}

TEST_F(CpuIntrfTest, IcountIsReadAndAdjustedThroughTheRecord)
{
    init_three();
    cpu_push_context(1);
    // Set directly in the core's own counter, so that reading 42 after the adjustment by -8 shows
    // the layer working on that variable and not on a copy.
    TestB::icount = 50;
    activecpu_adjust_icount(-8);
    EXPECT_EQ(activecpu_get_icount(), 42);
    cpu_pop_context();
}

TEST_F(CpuIntrfTest, StateDumpWrapsItsRegisterLineBeforeColumn79)
{
    init_three();
    // Eight 11-character register texts: six fit in 79 columns.
    static const UINT8 layout[] = { 1, 2, 3, 4, 1, 2, 3, 4, 0 };
    memcpy(testcpu::reg_layout(), layout, sizeof(layout));
    cpunum_set_reg(2, REG_PC, 0xabc);
    std::string dump = cpunum_dump_state(2);
    EXPECT_EQ(dump.rfind("CPU #2 [TESTA]\n", 0), 0u);
    // The heading with its newline is 15 characters long, so the register line starts at offset
    // 15. Its six texts take 66 characters and the spacing 6, which makes 72; a seventh text would
    // go past 79.
    std::string first = dump.substr(15, dump.find('\n', 15) - 15);
    EXPECT_EQ(first.size(), 72u) << dump;
    EXPECT_NE(dump.find("\n000ABC: NOP @ABC\n\n"), std::string::npos) << dump;
    for (size_t start = 0, end; (end = dump.find('\n', start)) != std::string::npos; start = end + 1)
        EXPECT_LE(end - start, 79u);
}

TEST_F(CpuIntrfTest, TheNoCpuCoreRunsAndCannotBeInitialised)
{
    LogCapture log;
    const CpuTypeRecord *none = cputype_record(CPU_TYPE_NONE);
    ASSERT_NE(none, nullptr);
    // With no core to run, the whole budget is reported as used.
    EXPECT_EQ(none->execute(1234), 1234);
    EXPECT_EQ(none->get_context(nullptr), 0);
    EXPECT_EQ(none->burn_cycles, nullptr);
    char buffer[8];
    EXPECT_EQ(none->dasm(buffer, 0), 1);
    EXPECT_STREQ(buffer, "???");
    EXPECT_STREQ(cputype_name(0), "");
    EXPECT_STREQ(cputype_core_family(0), "no CPU");
    EXPECT_STREQ(cputype_core_version(0), "0.0");
    EXPECT_STREQ(cputype_core_file(0), "src/cpuintrf");
    EXPECT_EQ(cputype_address_mask(0), 0xffffu);
    // The row reports a context size of 0, and cpunum_init takes that as a failure and returns 1.
    EXPECT_EQ(cpunum_init(0, 0), 1);
    EXPECT_TRUE(log.has("CPU #0 claims to need no context buffer!\n"));
    // A switch to the slot that failed runs the no-CPU core's slots.
    cpu_push_context(0);
    EXPECT_EQ(activecpu, 0);
    cpu_pop_context();
    EXPECT_EQ(activecpu, -1);
}

// A module reset forgets the CPUs but keeps the type rows a program put in.
TEST_F(CpuIntrfTest, AResetKeepsTheReplacedTypeRows)
{
    init_three();
    const CpuTypeRecord *row = cputype_record(2);   // the test core B
    // The CPU count returns to 0, so number 0 can be initialised again below. No cpuintrf_init
    // comes between, so the row found there is the one that was put in before the reset.
    cpuintrf_reset_state();
    EXPECT_EQ(cpu_count, 0);
    EXPECT_EQ(activecpu, -1);
    EXPECT_EQ(cputype_record(2), row);
    testcpu::log().clear();
    ASSERT_EQ(cpunum_init(0, 2), 0);
    EXPECT_EQ(testcpu::count("init 0 core 1"), 1);
}

TEST_F(CpuIntrfTest, AWrongTypeIdEndsTheProgram)
{
    // Static, because the row stays set until TearDown, after this function's locals are gone.
    static CpuTypeRecord wrong = TestA::record(1, 16, 0);
    wrong.id = 2;
    cpuintrf_set_type_record(1, &wrong);
    // EXPECT_EXIT makes the call in a child process, so the exit with code 1 does not end the test
    // run.
    EXPECT_EXIT(cpuintrf_init(), ::testing::ExitedWithCode(1), "");
}

TEST_F(CpuIntrfTest, A68000ResetCallbackOnAnotherTypeEndsTheProgram)
{
    init_three();
    EXPECT_EXIT(cpunum_set_m68k_reset_callback(1, nullptr), ::testing::ExitedWithCode(1), "");
}

} // namespace

namespace {

// The cores' own rows through the layer.
TEST_F(CpuIntrfTest, TheZ80And68000CoresAnswerThroughTheirRows)
{
    // A null row brings back the core's built-in one in place of the test core that SetUp
    // installed. The layer is then initialised again on the new rows.
    cpuintrf_set_type_record(CPU_TYPE_Z80, nullptr);
    cpuintrf_set_type_record(CPU_TYPE_M68000, nullptr);
    ASSERT_EQ(cpuintrf_init(), 0);
    EXPECT_EQ(cputype_record(CPU_TYPE_Z80), &z80_cpu_type);
    EXPECT_STREQ(cputype_name(0x8001), "Z80");
    EXPECT_EQ(cputype_address_mask(CPU_TYPE_Z80), 0x0000ffffu);
    EXPECT_EQ(cputype_default_irq_vector(CPU_TYPE_Z80), 255);
    EXPECT_EQ(cputype_max_inst_len(CPU_TYPE_Z80), 4u);
    ASSERT_EQ(cpunum_init(0, CPU_TYPE_Z80), 0);
    cpu_push_context(0);
    EXPECT_EQ(activecpu_address_mask(), 0x0000ffffu);
    EXPECT_STREQ(activecpu_name(), "Z80");
    activecpu_set_reg(REG_SP, 0x1234);
    cpu_pop_context();
    EXPECT_EQ(cpunum_get_reg(0, REG_SP), 0x1234u);

    EXPECT_EQ(cputype_record(CPU_TYPE_M68000), &m68000_cpu_type);
    EXPECT_STREQ(cputype_name(CPU_TYPE_M68000), "68000");
    EXPECT_EQ(cputype_address_mask(CPU_TYPE_M68000), 0x00ffffffu);
    EXPECT_EQ(cputype_default_irq_vector(CPU_TYPE_M68000), -1);
    // Each 68000 registers its save-state items under its own tag, as the
    // run loop initialises them.
    for (int cpu = 1; cpu <= 2; cpu++) {
        state_save_select_tag(cpu + 1);
        ASSERT_EQ(cpunum_init(cpu, CPU_TYPE_M68000), 0);
    }
    // Selects tag 0 again so that later registrations do not land under CPU 2's tag, 3.
    state_save_select_tag(0);
    // Both 68000s share one set of live registers, so the second write moves CPU 1's stack pointer
    // out to its buffer; the reads below must bring each one back.
    cpunum_set_reg(1, REG_SP, 0x1000);
    cpunum_set_reg(2, REG_SP, 0x2000);
    EXPECT_EQ(cpunum_get_reg(1, REG_SP), 0x1000u);
    EXPECT_EQ(cpunum_get_reg(2, REG_SP), 0x2000u);
    EXPECT_EQ(cpunum_get_reg(0, REG_SP), 0x1234u) << "the Z80 between them kept its registers";
    cpu_push_context(1);
    EXPECT_EQ(activecpu_address_mask(), 0x00ffffffu);
    cpu_pop_context();
}

} // namespace
