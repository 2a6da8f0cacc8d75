// memory_init for the running machine: the maps of the machine description,
// the CPU types' accessors and the ROM regions, with contexts switched by the
// CPU interface and log lines naming the active CPU and its PC.
#include <cstring>

#include "core_hooks.h"
#include "core_test_cpu.h"
#include "cpuintrf.h"
#include "driver.h"
#include "memory.h"
#include "support/zyla_test.h"
#include "zyla.h"

namespace {

using testcpu::LogCapture;
using Core = testcpu::TestCore<0>;

UINT8 io_value = 0x3c;
UINT8 io_r(UINT32) { return io_value; }

const MemReadEntry readmem[] = { MEMORY_READ_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                 { 0x8000, 0x87ff, MH_RAM }, { 0xa000, 0xa000, io_r }, MAP_END };
const MemWriteEntry writemem[] = { MEMORY_WRITE_MAP8, { 0x0000, 0x7fff, MH_ROM },
                                   { 0x8000, 0x87ff, MH_RAM }, MAP_END };

void discard_registration(const char *, int, const char *, void *, int, UINT32) {}
const MemoryStateSink discard_sink = { discard_registration };

class MemoryMachine : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        // This machine's memory goes when the test ends: keep it out of the
        // save-state module.
        memory_state_set_sink(&discard_sink);
        testcpu::install();
        // Type 1 with the 16-address-bit, 8-bit bus of the memory system.
        static CpuTypeRecord record = Core::record(1, 16, 0);
        record.memory_read = mem_read_byte_a16d8;
        record.memory_write = mem_write_byte_a16d8;
        record.set_op_base = mem_set_opcode_base_a16d8;
        cpuintrf_set_type_record(1, &record);
        core_services = core_services_default;
        saved_machine = *Machine;
        memset(&desc, 0, sizeof desc);
        desc.cpus[0].type = 1;
        desc.cpus[0].memory_read = readmem;
        desc.cpus[0].memory_write = writemem;
        memset(Machine->regions, 0, sizeof Machine->regions);
        Machine->regions[0] = { region, sizeof region, 0x81, 0 };
        Machine->drv = &desc;
        ASSERT_EQ(cpuintrf_init(), 0);
        ASSERT_EQ(cpunum_init(0, 1), 0);
    }
    void TearDown() override
    {
        memory_shutdown();
        memory_state_set_sink(nullptr);
        cpunum_exit(0);
        testcpu::uninstall();
        core_services = core_services_default;
        *Machine = saved_machine;
    }
    RunningMachine saved_machine;
    MachineDescription desc;
    UINT8 region[0x8000] = {};
};

TEST_F(MemoryMachine, BuildsFromTheMachineAndServesTheActiveCpu)
{
    ASSERT_EQ(memory_init(), 1);
    region[0x0123] = 0x77;
    LogCapture log;
    cpu_push_context(0);
    activecpu_set_reg(REG_PC, 0x1234);
    EXPECT_EQ(mem_read_byte_a16d8(0x0123), 0x77);
    mem_write_byte_a16d8(0x8001, 0x42);
    EXPECT_EQ(mem_read_byte_a16d8(0x8001), 0x42);
    EXPECT_EQ(mem_read_byte_a16d8(0xa000), 0x3c);
    EXPECT_EQ(cpunum_read_byte(0, 0x0123), 0x77);
    mem_write_byte_a16d8(0x0123, 0x00);          // ROM: logged, dropped
    EXPECT_EQ(mem_read_byte_a16d8(0x9000), 0);  // beyond the 32 KB region
    cpu_pop_context();
    EXPECT_EQ(region[0x0123], 0x77);
    std::string text = log.text();
    EXPECT_NE(text.find("cpu #0 (PC=00001234): byte write to ROM 00000123 = 00\n"),
              std::string::npos) << text;
    EXPECT_NE(text.find("cpu #0 (PC=00001234): unmapped memory byte read from 00009000\n"),
              std::string::npos) << text;
}

TEST_F(MemoryMachine, FailsWithTheBuildMessage)
{
    static const MemReadEntry wrong[] = { MEMORY_READ_MAP16, MAP_END };
    desc.cpus[0].memory_read = wrong;
    testing::internal::CaptureStdout();
    EXPECT_EQ(memory_init(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "cpu #0 uses wrong data width memory handlers! (width = 8, memory = 50000002)\n");
}

} // namespace
