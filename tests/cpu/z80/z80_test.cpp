// Z80 core through its CPU type record on the flat test machine: the execute
// loop and its cycle accounting, registers and info texts, interrupts, NMI,
// the daisy chain, idle-loop skipping and the instruction rules the core
// defines beyond the Zilog documentation.
#include "z80_testbus.h"
#include "state.h"
#include "support/zyla_test.h"

#include "base/errorlog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

const CpuTypeRecord &cpu = z80_cpu_type;

// The built-in cycle tables, taken before any test replaces one; the extra
// table cannot be read back, so its contents are rebuilt from their rule.
const void *builtin_tables[5] = {
    z80_cpu_get_cycle_table(0), z80_cpu_get_cycle_table(1), z80_cpu_get_cycle_table(2),
    z80_cpu_get_cycle_table(3), z80_cpu_get_cycle_table(4)};
UINT8 builtin_extra[256];

void z80_test_restore_tables()
{
    std::memset(builtin_extra, 0, sizeof builtin_extra);
    for (int op : {0x10, 0x20, 0x28, 0x30, 0x38}) builtin_extra[op] = 5;
    for (int cc = 0; cc < 8; cc++) {
        builtin_extra[0xC0 + 8 * cc] = 6;
        builtin_extra[0xC4 + 8 * cc] = 7;
        builtin_extra[0xC7 + 8 * cc] = 2;
    }
    for (int op : {0xB0, 0xB1, 0xB2, 0xB3, 0xB8, 0xB9, 0xBA, 0xBB}) builtin_extra[op] = 5;
    for (int i = 0; i < 5; i++) z80_cpu_set_cycle_tbl(i, builtin_tables[i]);
    z80_cpu_set_cycle_tbl(Z80_TABLE_EX, builtin_extra);
}
ZYLA_TEST_RESET_HOOK(z80_test_restore_tables);

int ack_vector;
int ack_calls;
int test_ack(int line)
{
    (void)line;
    ack_calls++;
    return ack_vector;
}

// Cycle counter as seen by a port handler, to observe a slice's start.
int seen_cycles_left;
UINT8 record_cycles_in(UINT32 port)
{
    (void)port;
    seen_cycles_left = z80_cycles_left;
    return 0;
}

std::vector<std::pair<UINT32, UINT8>> port_writes;
int cycles_at_out;
void record_out(UINT32 port, UINT8 data)
{
    port_writes.emplace_back(port, data);
    cycles_at_out = z80_cycles_left;
}

class Z80Test : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        ASSERT_TRUE(z80t_machine_start());
        z80t_bus.port_in = nullptr;
        z80t_bus.port_out = record_out;
        port_writes.clear();
        ack_vector = 0xFF;
        ack_calls = 0;
        cpu.set_irq_ack_callback(test_ack);
    }
    void code(UINT32 address, std::initializer_list<UINT8> bytes)
    {
        for (UINT8 b : bytes) z80t_bus.ram[address++ & 0xFFFF] = b;
    }
    UINT32 reg(int id) { return cpu.get_reg(id); }
    void set(int id, UINT32 value) { cpu.set_reg(id, value); }
    // Runs n instructions one at a time; returns the cycles they took.
    int step(int n = 1)
    {
        int total = 0;
        while (n--) total += cpu.execute(1);
        return total;
    }
    UINT8 *ram = z80t_bus.ram;
};

// ---------------------------------------------------------------------------
// Record, reset, execute and burn.

TEST_F(Z80Test, TypeRecordSlots)
{
    EXPECT_EQ(cpu.id, CPU_TYPE_Z80);
    EXPECT_EQ(cpu.irq_line_count, 1u);
    EXPECT_EQ(cpu.default_irq_vector, 0xFF);
    EXPECT_EQ(cpu.icount, &z80_cycles_left);
    EXPECT_EQ(cpu.databus_width, 8);
    EXPECT_EQ(cpu.address_bits, 16u);
    EXPECT_EQ(cpu.max_inst_len, 4u);
    EXPECT_EQ(cpu.memory_read, mem_read_byte_a16d8);
    EXPECT_EQ(cpu.set_op_base, mem_set_opcode_base_a16d8);
}

TEST_F(Z80Test, ResetState)
{
    set(Z80_BC, 0x1234);
    set(Z80_IM, 2);
    cpu.reset(nullptr);
    EXPECT_EQ(reg(Z80_AF), 0x0040u);
    EXPECT_EQ(reg(Z80_IX), 0xFFFFu);
    EXPECT_EQ(reg(Z80_IY), 0xFFFFu);
    for (int id : {Z80_PC, Z80_SP, Z80_BC, Z80_DE, Z80_HL, Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2,
                   Z80_R, Z80_I, Z80_IM, Z80_IFF1, Z80_IFF2, Z80_HALT, Z80_NMI_STATE,
                   Z80_IRQ_STATE})
        EXPECT_EQ(reg(id), 0u) << "register " << id;
}

TEST_F(Z80Test, ExecuteRunsWholeInstructions)
{
    EXPECT_EQ(cpu.execute(0), 4);       // one NOP even with no budget
    EXPECT_EQ(cpu.execute(-5), 4);
    EXPECT_EQ(cpu.execute(10), 12);     // three NOPs
    EXPECT_EQ(reg(Z80_PC), 5u);
}

TEST_F(Z80Test, ConditionalBranchCycles)
{
    code(0, {0x20, 0x00, 0x20, 0x00});   // JR NZ,+0 twice
    set(Z80_AF, 0x0040);                 // Z set: not taken
    EXPECT_EQ(step(), 7);
    EXPECT_EQ(reg(Z80_PC), 2u);
    set(Z80_AF, 0x0000);
    EXPECT_EQ(step(), 12);
    // A replaced extra table: a taken JR NZ costs its base time.
    static const UINT8 no_extra[256] = {};
    cpu.set_cycle_tbl(Z80_TABLE_EX, no_extra);
    set(REG_PC, 0);
    EXPECT_EQ(step(), 7);
    cpu.set_cycle_tbl(Z80_TABLE_EX, nullptr);   // ignored
    EXPECT_EQ(cpu.get_cycle_table(Z80_TABLE_EX), nullptr);
}

TEST_F(Z80Test, BuiltInCycleTables)
{
    auto table = [](int which) { return static_cast<const UINT8 *>(cpu.get_cycle_table(which)); };
    EXPECT_EQ(table(Z80_TABLE_OP)[0xCD], 17);
    EXPECT_EQ(table(Z80_TABLE_OP)[0xCB], 0);
    EXPECT_EQ(table(Z80_TABLE_CB)[0x46], 12);
    EXPECT_EQ(table(Z80_TABLE_CB)[0x06], 15);
    EXPECT_EQ(table(Z80_TABLE_ED)[0x4D], 8);
    EXPECT_EQ(table(Z80_TABLE_ED)[0xB0], 16);
    EXPECT_EQ(table(Z80_TABLE_ED)[0x00], 8);
    EXPECT_EQ(table(Z80_TABLE_XY)[0x26], 9);
    EXPECT_EQ(table(Z80_TABLE_XY)[0x00], 4);
    EXPECT_EQ(table(Z80_TABLE_XY)[0xE3], 23);
    EXPECT_EQ(table(Z80_TABLE_XYCB)[0x46], 20);
    EXPECT_EQ(table(Z80_TABLE_XYCB)[0x06], 23);
    EXPECT_EQ(table(6), nullptr);
}

TEST_F(Z80Test, RefreshRegister)
{
    set(Z80_R, 0xFF);          // R = 0xFF, bit 7 remembered
    step();
    EXPECT_EQ(reg(Z80_R), 0x80u);
    set(Z80_R, 0x7F);
    step();
    EXPECT_EQ(reg(Z80_R), 0x00u);
    // 1 per unprefixed, 2 per CB or ED, 3 per index form.
    set(REG_PC, 0x100);
    set(Z80_R, 0);
    code(0x100, {0x00, 0xCB, 0x00, 0xED, 0x47, 0xDD, 0x21, 0x00, 0x00, 0xFD, 0x64});
    step();
    EXPECT_EQ(reg(Z80_R), 1u);
    step();
    EXPECT_EQ(reg(Z80_R), 3u);
    step();
    EXPECT_EQ(reg(Z80_R), 5u);
    step();
    EXPECT_EQ(reg(Z80_R), 8u);
    step();
    EXPECT_EQ(reg(Z80_R), 11u);
    // Burning 10 cycles: 3 NOPs' worth.
    z80_cycles_left = 0;
    cpu.burn_cycles(10);
    EXPECT_EQ(reg(Z80_R), 14u);
    EXPECT_EQ(z80_cycles_left, -12);
    cpu.burn_cycles(0);
    EXPECT_EQ(z80_cycles_left, -12);
}

TEST_F(Z80Test, ProgramCounterWraps)
{
    code(0xFFFF, {0x01});        // LD BC,nn with nn's high byte at 0x0000
    ram[0x0000] = 0x34;
    ram[0x0001] = 0x12;
    set(REG_PC, 0xFFFF);
    step();
    EXPECT_EQ(reg(Z80_BC), 0x1234u);
    EXPECT_EQ(reg(Z80_PC), 0x0002u);
}

TEST_F(Z80Test, ContextAndRegisters)
{
    int size = cpu.get_context(nullptr);
    EXPECT_EQ(size, (int)sizeof(Z80RegisterFile));
    set(Z80_HL, 0xBEEF);
    std::vector<UINT8> saved(size);
    EXPECT_EQ(cpu.get_context(saved.data()), size);
    set(Z80_HL, 0);
    cpu.set_context(saved.data());
    EXPECT_EQ(reg(Z80_HL), 0xBEEFu);
    cpu.set_context(nullptr);   // only re-selects the op-code base
    EXPECT_EQ(reg(Z80_HL), 0xBEEFu);

    // Stack words.
    set(Z80_SP, 0xFFFF);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 0u);
    set(Z80_SP, 0xFFFE);
    ram[0xFFFE] = 0x34;
    ram[0xFFFF] = 0x12;
    EXPECT_EQ(reg(REG_SP_CONTENTS), 0x1234u);
    set(Z80_SP, 0xFFFC);
    set(REG_SP_CONTENTS - 1, 0xA55A);
    EXPECT_EQ(ram[0xFFFE], 0x5A);
    EXPECT_EQ(ram[0xFFFF], 0xA5);
    EXPECT_EQ(reg(0), 0u);
    EXPECT_EQ(reg(25), 0u);
    set(Z80_R, 0xC5);
    EXPECT_EQ(reg(Z80_R), 0xC5u);
}

TEST_F(Z80Test, InfoTexts)
{
    set(Z80_AF, 0x1241);
    set(Z80_DE, 0xABCD);
    EXPECT_STREQ(cpu.info(nullptr, Z80_AF), "AF:1241");
    EXPECT_STREQ(cpu.info(nullptr, Z80_DE2), "DE'0000");
    EXPECT_STREQ(cpu.info(nullptr, CPU_INFO_FLAGS), ".Z.....C");
    EXPECT_STREQ(cpu.info(nullptr, Z80_DC0), "");   // no daisy chain
    EXPECT_STREQ(cpu.info(nullptr, CPU_INFO_NAME), "Z80");
    EXPECT_STREQ(cpu.info(nullptr, 200), "");
    // Up to 32 results stay valid at once.
    const char *first = cpu.info(nullptr, Z80_DE);
    for (int i = 0; i < 31; i++) cpu.info(nullptr, Z80_PC);
    EXPECT_STREQ(first, "DE:ABCD");
    // A saved context is described, not the live one.
    Z80RegisterFile ctx;
    cpu.get_context(&ctx);
    set(Z80_AF, 0);
    EXPECT_STREQ(cpu.info(&ctx, Z80_AF), "AF:1241");
    const UINT8 *layout = reinterpret_cast<const UINT8 *>(cpu.info(nullptr, CPU_INFO_REG_LAYOUT));
    EXPECT_EQ(layout[0], Z80_PC);
    EXPECT_EQ(layout[6], 255);
    char text[16];
    ram[0x0010] = 0xC3;
    EXPECT_EQ(cpu.dasm(text, 0x0010), 1);
    EXPECT_STREQ(text, "$C3");
}

// ---------------------------------------------------------------------------
// Flag rules, as a table of small programs.

struct FlagCase {
    const char *name;
    std::vector<UINT8> program;
    std::vector<std::pair<int, UINT32>> before, after;
};

TEST_F(Z80Test, FlagRules)
{
    const FlagCase cases[] = {
        {"ADD A,n overflow", {0xC6, 0x01}, {{Z80_AF, 0x7F00}}, {{Z80_AF, 0x8094}}},
        {"SUB n", {0xD6, 0x01}, {{Z80_AF, 0x8000}}, {{Z80_AF, 0x7F3E}}},
        {"CP n takes 5/3 from n", {0xFE, 0x28}, {{Z80_AF, 0x0000}}, {{Z80_AF, 0x00BB}}},
        {"INC A to 0x80", {0x3C}, {{Z80_AF, 0x7F01}}, {{Z80_AF, 0x8095}}},
        {"DEC A to 0x7F", {0x3D}, {{Z80_AF, 0x8000}}, {{Z80_AF, 0x7F3E}}},
        {"AND n", {0xE6, 0x28}, {{Z80_AF, 0xFF00}}, {{Z80_AF, 0x283C}}},
        {"SUB A", {0x97}, {{Z80_AF, 0x5500}}, {{Z80_AF, 0x0042}}},
        {"SBC A,A carry clear", {0x9F}, {{Z80_AF, 0x5500}}, {{Z80_AF, 0x0042}}},
        {"SBC A,A carry set", {0x9F}, {{Z80_AF, 0x5501}}, {{Z80_AF, 0xFFBB}}},
        {"DAA after 15+27", {0x27}, {{Z80_AF, 0x3C00}}, {{Z80_AF, 0x4214}}},
        {"CPL", {0x2F}, {{Z80_AF, 0x0F00}}, {{Z80_AF, 0xF032}}},
        {"CCF with carry", {0x3F}, {{Z80_AF, 0x0001}}, {{Z80_AF, 0x0010}}},
        {"CCF without carry", {0x3F}, {{Z80_AF, 0x0000}}, {{Z80_AF, 0x0001}}},
        {"SCF 5/3 from A", {0x37}, {{Z80_AF, 0x28C4}}, {{Z80_AF, 0x28ED}}},
        {"ADD HL,DE half carry", {0x19}, {{Z80_AF, 0}, {Z80_HL, 0x0FFF}, {Z80_DE, 1}},
         {{Z80_HL, 0x1000}, {Z80_AF, 0x0010}}},
        {"NEG 0x80", {0xED, 0x44}, {{Z80_AF, 0x8000}}, {{Z80_AF, 0x8087}}},
        {"NEG 0", {0xED, 0x44}, {{Z80_AF, 0x0000}}, {{Z80_AF, 0x0042}}},
        {"SBC HL,DE borrow", {0xED, 0x52}, {{Z80_AF, 0}, {Z80_HL, 0}, {Z80_DE, 1}},
         {{Z80_HL, 0xFFFF}, {Z80_AF, 0x00BB}}},
        {"ADC HL,BC overflow", {0xED, 0x4A}, {{Z80_AF, 1}, {Z80_HL, 0x7FFF}, {Z80_BC, 0}},
         {{Z80_HL, 0x8000}, {Z80_AF, 0x0094}}},
        {"LD A,I with IFF2", {0xED, 0x57}, {{Z80_AF, 0}, {Z80_I, 0x80}, {Z80_IFF2, 1}},
         {{Z80_AF, 0x8084}}},
        {"SLL B", {0xCB, 0x30}, {{Z80_AF, 0}, {Z80_BC, 0x8000}}, {{Z80_BC, 0x0100}, {Z80_AF, 0x0001}}},
        {"SLL A", {0xCB, 0x37}, {{Z80_AF, 0xFF00}}, {{Z80_AF, 0xFFAD}}},
        {"SRA A", {0xCB, 0x2F}, {{Z80_AF, 0x8100}}, {{Z80_AF, 0xC085}}},
        {"RL C", {0xCB, 0x11}, {{Z80_AF, 0}, {Z80_BC, 0x0080}}, {{Z80_BC, 0}, {Z80_AF, 0x0045}}},
        {"RR A with carry", {0xCB, 0x1F}, {{Z80_AF, 0x0001}}, {{Z80_AF, 0x8080}}},
        {"BIT 7,H", {0xCB, 0x7C}, {{Z80_AF, 0x0001}, {Z80_HL, 0x8000}}, {{Z80_AF, 0x0091}}},
        {"BIT 0,A", {0xCB, 0x47}, {{Z80_AF, 0xFE00}}, {{Z80_AF, 0xFE54}}},
        {"BIT 5,B", {0xCB, 0x68}, {{Z80_AF, 0}, {Z80_BC, 0xFF00}}, {{Z80_AF, 0x0030}}},
        {"BIT 4,B hides 5/3", {0xCB, 0x60}, {{Z80_AF, 0}, {Z80_BC, 0xFF00}}, {{Z80_AF, 0x0010}}},
        {"BIT 3,(HL)", {0xCB, 0x5E}, {{Z80_AF, 0}, {Z80_HL, 0x0100}}, {{Z80_AF, 0x0018}}},
        {"BIT 0,(IX+d) 5/3 from the address", {0xDD, 0xCB, 0x00, 0x46},
         {{Z80_AF, 0x0001}, {Z80_IX, 0x2800}}, {{Z80_AF, 0x007D}}},
        {"BIT 7,(IY+d)", {0xFD, 0xCB, 0x34, 0x7E}, {{Z80_AF, 0}, {Z80_IY, 0x1200}},
         {{Z80_AF, 0x0090}}},
        {"CP IXh", {0xDD, 0xBC}, {{Z80_AF, 0}, {Z80_IX, 0x2800}}, {{Z80_AF, 0x00BB}}},
        {"ADD IX,IX", {0xDD, 0x29}, {{Z80_AF, 0x00C4}, {Z80_IX, 0x8800}},
         {{Z80_IX, 0x1000}, {Z80_AF, 0x00D5}}},
        {"DEC IX keeps F", {0xDD, 0x2B}, {{Z80_AF, 0x00FF}, {Z80_IX, 0}},
         {{Z80_IX, 0xFFFF}, {Z80_AF, 0x00FF}}},
    };
    for (const FlagCase &c : cases) {
        cpu.reset(nullptr);
        std::memset(ram, 0, 0x10000);
        ram[0x0100] = 0x08;    // BIT 3,(HL) reads this
        ram[0x1234] = 0x80;    // BIT 7,(IY+d) reads this
        for (size_t i = 0; i < c.program.size(); i++) ram[0x8000 + i] = c.program[i];
        for (auto [id, v] : c.before) set(id, v);
        set(REG_PC, 0x8000);
        step();
        for (auto [id, v] : c.after) EXPECT_EQ(reg(id), v) << c.name << ", register " << id;
        EXPECT_EQ(reg(Z80_PC), 0x8000u + c.program.size()) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Interrupts.

TEST_F(Z80Test, Mode1BetweenSlices)
{
    code(0x38, {0xDB, 0x00});     // IN A,(0) records the counter
    z80t_bus.port_in = record_cycles_in;
    set(Z80_IM, 1);
    set(Z80_IFF1, 1);
    set(Z80_IFF2, 1);
    set(REG_PC, 0x1234);
    set(Z80_SP, 0x2000);
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(reg(Z80_PC), 0x38u);
    EXPECT_EQ(reg(Z80_IFF1), 0u);
    EXPECT_EQ(reg(Z80_IFF2), 0u);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 0x1234u);
    EXPECT_EQ(reg(REG_PREVIOUSPC), 0xFFFFu);
    EXPECT_GE(cpu.execute(100), 100);
    EXPECT_EQ(seen_cycles_left, 100 - 13 - 11);
}

TEST_F(Z80Test, Mode0Vectors)
{
    struct { int vector; UINT32 pc; bool pushed; int cycles; } cases[] = {
        {0xFF, 0x0038, true, 13},
        {0xCD1234, 0x1234, true, 19},
        {0xC35678, 0x5678, false, 12},
        {0x000010, 0x0010, true, 13},
    };
    for (auto &c : cases) {
        cpu.reset(nullptr);
        cpu.set_irq_ack_callback(test_ack);
        ack_vector = c.vector;
        set(Z80_IFF1, 1);
        set(REG_PC, 0x4000);
        set(Z80_SP, 0x2000);
        ram[c.pc] = 0x00;
        cpu.set_irq_line(0, 1);
        EXPECT_EQ(reg(Z80_PC), c.pc) << std::hex << c.vector;
        EXPECT_EQ(reg(Z80_SP), c.pushed ? 0x1FFEu : 0x2000u) << std::hex << c.vector;
        // A NOP after the entry: the entry cycles come on top.
        EXPECT_EQ(cpu.execute(1), 4 + c.cycles) << std::hex << c.vector;
    }
}

TEST_F(Z80Test, Mode2Table)
{
    set(Z80_IM, 2);
    set(Z80_I, 0x80);
    set(Z80_IFF1, 1);
    set(Z80_SP, 0x2000);
    ram[0x8021] = 0x78;
    ram[0x8022] = 0x56;
    ack_vector = 0x21;
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(reg(Z80_PC), 0x5678u);
    EXPECT_EQ(cpu.execute(1), 4 + 17);
}

TEST_F(Z80Test, NoAcknowledgeCallbackGivesVectorFF)
{
    cpu.set_irq_ack_callback(nullptr);
    set(Z80_IM, 0);
    set(Z80_IFF1, 1);
    set(Z80_SP, 0x2000);
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(reg(Z80_PC), 0x38u);
}

TEST_F(Z80Test, EnableDelaysByOneInstruction)
{
    // DI; EI; NOP; NOP with the line asserted after DI.
    code(0, {0xF3, 0xFB, 0x00, 0x00});
    set(Z80_IM, 1);
    set(Z80_SP, 0x2000);
    step();                          // DI
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(reg(Z80_PC), 1u);      // not taken while disabled
    EXPECT_EQ(step(), 8 + 13);       // EI, NOP, then the interrupt
    EXPECT_EQ(reg(Z80_PC), 0x38u);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 3u);
}

TEST_F(Z80Test, RunOfEnablesActsAsOne)
{
    code(0, {0xFB, 0xFB, 0xFB, 0x00, 0x00});
    set(Z80_IM, 1);
    set(Z80_SP, 0x2000);
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(step(), 12 + 4 + 13);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 4u);
}

TEST_F(Z80Test, EnableWhileEnabledTakesNothing)
{
    code(0, {0xFB, 0x00});
    set(Z80_IFF1, 1);
    cpu.set_irq_line(0, 0);
    cpu.set_irq_line(IRQ_LINE_NMI, 0);
    // Line asserted with IFF1 = 1 would be taken at once; assert with IFF1 = 0.
    set(Z80_IFF1, 0);
    cpu.set_irq_line(0, 1);
    set(Z80_IFF1, 1);
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(reg(Z80_PC), 1u);
    EXPECT_EQ(ack_calls, 0);
}

TEST_F(Z80Test, MemoryFullOfEnablesDoesNotHang)
{
    std::memset(ram, 0xFB, 0x10000);
    EXPECT_GE(cpu.execute(1000), 1000);
    EXPECT_EQ(reg(Z80_IFF1), 1u);
    EXPECT_GE(cpu.execute(1000000), 1000000);
}

TEST_F(Z80Test, EnableThenHaltLetsTheInterruptIn)
{
    code(0, {0xFB, 0x76});
    set(Z80_IM, 1);
    set(Z80_SP, 0x2000);
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(step(), 8 + 13);          // HALT did not burn
    EXPECT_EQ(reg(Z80_PC), 0x38u);
    EXPECT_EQ(reg(Z80_HALT), 0u);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 2u);
}

TEST_F(Z80Test, HaltBurnsTheSlice)
{
    code(0, {0x76});
    for (int i = 0; i < 3; i++) {
        UINT32 r = reg(Z80_R);
        EXPECT_GE(cpu.execute(1000), 1000);
        EXPECT_EQ(reg(Z80_PC), 0u);
        EXPECT_EQ(reg(Z80_HALT), 1u);
        EXPECT_EQ((reg(Z80_R) - r) & 0x7F, 250u & 0x7F);
    }
}

TEST_F(Z80Test, NmiWhileHaltedAndRetn)
{
    code(0, {0x76});
    code(0x66, {0xED, 0x45});        // RETN
    set(Z80_SP, 0x2000);
    set(Z80_IFF1, 1);
    set(Z80_IFF2, 1);
    cpu.execute(100);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    EXPECT_EQ(reg(Z80_PC), 0x66u);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 1u);   // the byte after HALT
    EXPECT_EQ(reg(Z80_IFF1), 0u);
    EXPECT_EQ(reg(Z80_IFF2), 1u);
    EXPECT_EQ(reg(Z80_HALT), 0u);
    step();
    EXPECT_EQ(reg(Z80_PC), 1u);
    EXPECT_EQ(reg(Z80_IFF1), 1u);
}

TEST_F(Z80Test, NmiCharge)
{
    code(0x66, {0xDB, 0x00});
    z80t_bus.port_in = record_cycles_in;
    set(Z80_SP, 0x2000);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    EXPECT_GE(cpu.execute(100), 100);
    EXPECT_EQ(seen_cycles_left, 100 - 11 - 11);
}

TEST_F(Z80Test, NmiOnEdgesOnly)
{
    set(Z80_SP, 0x2000);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    EXPECT_EQ(reg(Z80_SP), 0x1FFEu);
    cpu.set_irq_line(IRQ_LINE_NMI, 0);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    EXPECT_EQ(reg(Z80_SP), 0x1FFCu);
    EXPECT_EQ(reg(Z80_NMI_STATE), 1u);
}

TEST_F(Z80Test, RetnWithPendingLineTakesIt)
{
    code(0x66, {0xED, 0x45});
    set(Z80_SP, 0x2000);
    set(Z80_IM, 1);
    set(Z80_IFF1, 1);
    set(Z80_IFF2, 1);
    cpu.set_irq_line(IRQ_LINE_NMI, 1);
    set(Z80_IFF1, 0);
    cpu.set_irq_line(0, 1);           // held off: IFF1 is 0 in the NMI routine
    EXPECT_EQ(reg(Z80_PC), 0x66u);
    step();                           // RETN enables and takes it at once
    EXPECT_EQ(reg(Z80_PC), 0x38u);
}

TEST_F(Z80Test, PulseWhileDisabledIsLost)
{
    code(0, {0xFB, 0x00, 0x00});
    set(Z80_IM, 1);
    cpu.set_irq_line(0, 1);
    cpu.set_irq_line(0, 0);
    EXPECT_EQ(reg(Z80_IRQ_STATE), 0u);
    step(2);
    EXPECT_EQ(reg(Z80_PC), 3u);
    EXPECT_EQ(ack_calls, 0);
}

// ---------------------------------------------------------------------------
// Daisy chain.

struct ChainLog {
    int resets, acks[4], returns[4];
} chain_log;

void chain_reset(int param) { (void)param; chain_log.resets++; }
int chain_ack(int param)
{
    chain_log.acks[param]++;
    return 0x10 + 2 * param;
}
void chain_return(int param) { chain_log.returns[param]++; }

TEST_F(Z80Test, DaisyChainPriorities)
{
    chain_log = {};
    static const Z80DaisyDevice chain[] = {
        {chain_reset, chain_ack, chain_return, 0},
        {chain_reset, chain_ack, chain_return, 1},
        {nullptr, nullptr, nullptr, -1},
    };
    cpu.reset(const_cast<Z80DaisyDevice *>(chain));
    cpu.set_irq_ack_callback(test_ack);
    EXPECT_EQ(chain_log.resets, 2);
    EXPECT_STREQ(cpu.info(nullptr, Z80_DC1), "DC1:0");
    EXPECT_STREQ(cpu.info(nullptr, Z80_DC2), "");
    set(Z80_IM, 2);
    set(Z80_I, 0x90);
    set(Z80_SP, 0x2000);
    set(Z80_IFF1, 1);
    ram[0x9010] = 0x00; ram[0x9011] = 0x30;     // device 0 -> 0x3000
    ram[0x9012] = 0x00; ram[0x9013] = 0x31;     // device 1 -> 0x3100
    code(0x3100, {0xED, 0x4D});                 // RETI

    // Device 0 in service, then device 1 requests: it gets through.
    ack_vector = 0x0002;
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(ack_calls, 1);
    set(Z80_IFF1, 1);
    ack_vector = 0x0101;
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(chain_log.acks[1], 1);
    EXPECT_EQ(reg(Z80_PC), 0x3100u);

    // Device 1 in service, device 0 requests: blocked.
    ack_vector = 0x0102;
    cpu.set_irq_line(0, 1);
    set(Z80_IFF1, 1);
    ack_vector = 0x0001;
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(chain_log.acks[0], 0);
    EXPECT_EQ(reg(Z80_PC), 0x3100u);

    // RETI reaches the device in service.
    step();
    EXPECT_EQ(chain_log.returns[1], 1);

    // Reports for absent devices are ignored.
    ack_vector = 0x0701;
    cpu.set_irq_line(0, 1);
    ack_vector = -1;
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(reg(Z80_DC0), 1u);
    EXPECT_EQ(reg(Z80_DC1), 2u);
}

TEST_F(Z80Test, RetiWithoutServiceOnlyPops)
{
    code(0, {0xED, 0x4D});
    set(Z80_SP, 0x2000);
    ram[0x2000] = 0x34;
    ram[0x2001] = 0x12;
    set(Z80_IFF1, 0);
    set(Z80_IFF2, 1);
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(reg(Z80_PC), 0x1234u);
    EXPECT_EQ(reg(Z80_IFF1), 0u);
}

// ---------------------------------------------------------------------------
// Idle-loop skipping.

TEST_F(Z80Test, JumpToItselfUsesTheSlice)
{
    code(0x200, {0x18, 0xFE});       // JR $
    set(REG_PC, 0x200);
    set(Z80_R, 0);
    // 112 asked: 100 left after the first JR's 12, then 8 passes skipped,
    // 4 left, one more JR.
    EXPECT_EQ(cpu.execute(112), 112 + 8);
    EXPECT_EQ(reg(Z80_R), 1u + 8 + 1);
    EXPECT_EQ(reg(Z80_PC), 0x200u);
}

TEST_F(Z80Test, EnableThenJumpToItselfStillTakesTheInterrupt)
{
    code(0, {0xFB, 0x18, 0xFE});
    set(Z80_IM, 1);
    set(Z80_SP, 0x2000);
    cpu.set_irq_line(0, 1);
    EXPECT_EQ(step(), 4 + 12 + 13);
    EXPECT_EQ(reg(Z80_PC), 0x38u);
    EXPECT_EQ(reg(REG_SP_CONTENTS), 1u);
}

TEST_F(Z80Test, NopAndLoadSpLoopsSkip)
{
    code(0x300, {0x00, 0xC3, 0x00, 0x03});   // NOP; JP 0x300
    set(REG_PC, 0x300);
    set(Z80_R, 0);
    // NOP and JP (986 left), 70 passes of 14 skipped (6 left), NOP and JP.
    EXPECT_EQ(cpu.execute(1000), 1008);
    EXPECT_EQ(reg(Z80_R), (2u + 140 + 2) & 0x7F);
    code(0x500, {0x31, 0x00, 0x20, 0x18, 0xFB});   // LD SP,0x2000; JR back
    set(REG_PC, 0x500);
    set(Z80_R, 0);
    // LD and JR (978 left), 44 passes of 22 skipped (10 left), LD.
    EXPECT_EQ(cpu.execute(1000), 1000);
    EXPECT_EQ(reg(Z80_R), (2u + 88 + 1) & 0x7F);
}

// DEC rr; LD A,hi; OR lo; JR NZ back, then OUT (0),A, which notes the
// cycles left.
struct DelayCase {
    UINT32 at;
    std::vector<UINT8> loop;
    int pair;
    UINT32 count;
    int cycles_before_out;
};

TEST_F(Z80Test, DelayLoopSkip)
{
    const DelayCase cases[] = {
        // Two passes skipped at 20 each, then LD, OR and JR falling through.
        {0x400, {0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z80_BC, 3, 6 + 40 + 15},
        {0x400, {0x1B, 0x7B, 0xB2, 0x20, 0xFB}, Z80_DE, 3, 6 + 40 + 15},
        // The JP NZ form: passes of 18.
        {0x400, {0x2B, 0x7C, 0xB5, 0xC2, 0x00, 0x04}, Z80_HL, 3, 6 + 36 + 18},
        // 1 after the DEC: no skipping, every pass runs (26 with the DEC).
        {0x400, {0x0B, 0x78, 0xB1, 0x20, 0xFB}, Z80_BC, 2, 6 + 26 + 15},
        // Too close to the end of memory: no skipping.
        {0xFFFB, {0x1B, 0x7A, 0xB3, 0x20, 0xFB}, Z80_DE, 3, 6 + 52 + 15},
        // Not the loop's own pair: no skipping.
        {0x400, {0x0B, 0x7A, 0xB3, 0x20, 0xFB}, Z80_BC, 3, 6 + 15},
    };
    for (const DelayCase &c : cases) {
        cpu.reset(nullptr);
        std::memset(ram, 0, 0x10000);
        UINT32 end = c.at;
        for (UINT8 b : c.loop) ram[end++ & 0xFFFF] = b;
        code(end, {0xD3, 0x00, 0x76});
        set(REG_PC, c.at);
        set(c.pair, c.count);
        if (c.pair != Z80_DE) set(Z80_DE, 0);
        cpu.execute(1000);
        EXPECT_EQ(cycles_at_out, 1000 - c.cycles_before_out - 11) << std::hex << c.at << " "
                                                                  << (int)c.loop[0];
    }
}

// ---------------------------------------------------------------------------
// ED, DD/FD and DD CB forms.

TEST_F(Z80Test, UndefinedEdActsAsTwoNops)
{
    code(0, {0xED, 0x00});
    set(Z80_R, 0);
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(reg(Z80_PC), 2u);
    EXPECT_EQ(reg(Z80_R), 2u);
}

TEST_F(Z80Test, BlockTransferRepeats)
{
    code(0, {0xED, 0xB0});                  // LDIR
    set(Z80_HL, 0x1000);
    set(Z80_DE, 0x2000);
    set(Z80_BC, 3);
    ram[0x1000] = 1; ram[0x1001] = 2; ram[0x1002] = 3;
    EXPECT_EQ(step(), 21);
    EXPECT_EQ(reg(Z80_PC), 0u);
    EXPECT_EQ(step(), 21);
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(reg(Z80_PC), 2u);
    EXPECT_EQ(reg(Z80_BC), 0u);
    EXPECT_EQ(reg(Z80_AF) & Z80_FLAG_PV, 0u);
    EXPECT_EQ(ram[0x2002], 3);
}

TEST_F(Z80Test, CompareRepeatStopsAtMatch)
{
    code(0, {0xED, 0xB1});                  // CPIR
    set(Z80_AF, 0x4200);
    set(Z80_HL, 0x1000);
    set(Z80_BC, 10);
    ram[0x1002] = 0x42;
    step(3);
    EXPECT_EQ(reg(Z80_PC), 2u);
    EXPECT_EQ(reg(Z80_HL), 0x1003u);
    EXPECT_EQ(reg(Z80_BC), 7u);
    EXPECT_NE(reg(Z80_AF) & Z80_FLAG_Z, 0u);
    EXPECT_NE(reg(Z80_AF) & Z80_FLAG_PV, 0u);
}

UINT8 port_echo_high(UINT32 port) { return (UINT8)(port >> 8); }

TEST_F(Z80Test, BlockPortsUseBAroundTheDecrement)
{
    z80t_bus.port_in = port_echo_high;
    code(0, {0xED, 0xA2, 0xED, 0xA3});     // INI; OUTI
    set(Z80_BC, 0x0510);
    set(Z80_HL, 0x1000);
    step();
    EXPECT_EQ(ram[0x1000], 0x05);           // read with B before the decrement
    ram[0x1001] = 0x77;
    step();
    ASSERT_EQ(port_writes.size(), 1u);
    EXPECT_EQ(port_writes[0].first, 0x0310u);   // written with B after it
    EXPECT_EQ(port_writes[0].second, 0x77);
    // INIR with B = 1: one transfer, Z set.
    code(4, {0xED, 0xB2});
    set(REG_PC, 4);
    set(Z80_BC, 0x0110);
    EXPECT_EQ(step(), 16);
    EXPECT_EQ(reg(Z80_BC) >> 8, 0u);
    EXPECT_NE(reg(Z80_AF) & Z80_FLAG_Z, 0u);
}

TEST_F(Z80Test, IndexFallbacksAndChains)
{
    struct { std::vector<UINT8> program; int cycles; UINT32 r; int id; UINT32 value; } cases[] = {
        {{0xDD, 0x00}, 4, 2, Z80_PC, 2},                        // DD NOP
        {{0xDD, 0x21, 0x34, 0x12}, 14, 3, Z80_IX, 0x1234},
        {{0xDD, 0xDD, 0x21, 0x34, 0x12}, 18, 4, Z80_IX, 0x1234},
        {{0xDD, 0xFD, 0x21, 0x34, 0x12}, 18, 4, Z80_IY, 0x1234},
        {{0xFD, 0x64}, 9, 3, Z80_IY, 0xFFFF},
        {{0xDD, 0xEB}, 4, 2, Z80_HL, 0x5555},                   // exchanges DE and HL
        {{0xDD, 0x20, 0x10}, 9, 2, Z80_PC, 0x13},               // JR NZ taken
        {{0xDD, 0xCB, 0x05, 0x06}, 23, 3, Z80_PC, 4},
    };
    for (auto &c : cases) {
        cpu.reset(nullptr);
        std::memset(ram, 0, 0x10000);
        for (size_t i = 0; i < c.program.size(); i++) ram[i] = c.program[i];
        set(Z80_DE, 0x5555);
        set(Z80_AF, 0);
        EXPECT_EQ(step(), c.cycles) << std::hex << (int)c.program[1];
        EXPECT_EQ(reg(Z80_R), c.r) << std::hex << (int)c.program[1];
        EXPECT_EQ(reg(c.id), c.value) << std::hex << (int)c.program[1];
    }
}

TEST_F(Z80Test, IndexedAddressing)
{
    // LD (IX+d),n reads d then n; IX + d wraps at 16 bits.
    code(0, {0xDD, 0x36, 0x01, 0x99, 0xDD, 0x36, 0x80, 0x42, 0xFD, 0xCB, 0xFF, 0x1E});
    set(Z80_IX, 0xFFFF);
    EXPECT_EQ(step(), 19);
    EXPECT_EQ(ram[0x0000], 0x99);
    set(Z80_IX, 0x0010);
    step();
    EXPECT_EQ(ram[0xFF90], 0x42);
    // RR (IY-1) with IY = 0: address 0xFFFF.
    set(Z80_IY, 0);
    ram[0xFFFF] = 0x02;
    set(Z80_AF, 0);
    step();
    EXPECT_EQ(ram[0xFFFF], 0x01);
}

TEST_F(Z80Test, IndexedBitForms)
{
    // RLC (IX+5) copied into B; RES 0,(IX+5) copied into B; BIT 0 with z = 7.
    code(0, {0xDD, 0xCB, 0x05, 0x00, 0xDD, 0xCB, 0x05, 0x80, 0xDD, 0xCB, 0x05, 0x47,
             0xDD, 0xCB, 0x05, 0x04});
    set(Z80_IX, 0x1000);
    ram[0x1005] = 0x81;
    set(Z80_HL, 0xAAAA);
    step();
    EXPECT_EQ(ram[0x1005], 0x03);
    EXPECT_EQ(reg(Z80_BC) >> 8, 0x03u);
    UINT32 f = reg(Z80_AF) & 0xFF;
    step();
    EXPECT_EQ(ram[0x1005], 0x02);
    EXPECT_EQ(reg(Z80_BC) >> 8, 0x02u);
    EXPECT_EQ(reg(Z80_AF) & 0xFF, f);      // RES leaves F alone
    set(Z80_AF, 0x1200);
    step();
    EXPECT_EQ(reg(Z80_AF) >> 8, 0x12u);     // BIT writes no register
    step();                                 // RLC with the copy in H, not IXh
    EXPECT_EQ(reg(Z80_HL) >> 8, 0x04u);
    EXPECT_EQ(reg(Z80_IX), 0x1000u);
}

TEST_F(Z80Test, IndexedOperandsComeFromTheOperandBase)
{
    // An op-code copy that differs from RAM: prefixes and opcodes are read
    // from it, d and the final DD CB byte from RAM.
    static UINT8 opcodes[0x10000];
    std::memset(opcodes, 0, sizeof opcodes);
    opcodes[0] = 0xDD; opcodes[1] = 0xCB; opcodes[2] = 0x99; opcodes[3] = 0x99;
    code(0, {0x00, 0x00, 0x02, 0xC6});      // d = 2, op = SET 0,(IX+2)
    memory_set_opcode_base(0, opcodes);
    set(Z80_IX, 0x1000);
    step();
    EXPECT_EQ(ram[0x1002], 0x01);
    EXPECT_EQ(reg(Z80_PC), 4u);
}

TEST_F(Z80Test, StackOrderAndExchange)
{
    code(0, {0xF5, 0xC1, 0xE3});            // PUSH AF; POP BC; EX (SP),HL
    set(Z80_AF, 0x12C5);
    set(Z80_SP, 0x2000);
    step();
    EXPECT_EQ(ram[0x1FFE], 0xC5);
    step();
    EXPECT_EQ(reg(Z80_BC), 0x12C5u);
    set(Z80_SP, 0x3000);
    ram[0x3000] = 0x78;
    ram[0x3001] = 0x56;
    set(Z80_HL, 0x1234);
    EXPECT_EQ(step(), 19);
    EXPECT_EQ(reg(Z80_HL), 0x5678u);
    EXPECT_EQ(ram[0x3000], 0x34);
    EXPECT_EQ(ram[0x3001], 0x12);
}

TEST_F(Z80Test, PortAddresses)
{
    code(0, {0xD3, 0x10, 0xED, 0x79});      // OUT (0x10),A; OUT (C),A
    set(Z80_AF, 0xAB00);
    set(Z80_BC, 0x1234);
    step(2);
    ASSERT_EQ(port_writes.size(), 2u);
    EXPECT_EQ(port_writes[0].first, 0xAB10u);
    EXPECT_EQ(port_writes[1].first, 0x1234u);
}

} // namespace

// ---------------------------------------------------------------------------
// Two Z80s through the CPU interface: one live register file, swapped by the
// context operations.

namespace {

UINT8 second_ram[0x10000];

// Two Z80s with RAM of their own, set up as the run loop does: each one
// initialised under its save-state tag, then reset.
void start_two_z80s(const UINT8 *program0, const UINT8 *program1, size_t size)
{
    static const MemReadEntry read_map[] = {MEMORY_READ_MAP8, {0x0000, 0xFFFF, MH_RAM}, MAP_END};
    static const MemWriteEntry write_map[] = {MEMORY_WRITE_MAP8, {0x0000, 0xFFFF, MH_RAM}, MAP_END};
    UINT8 *rams[2] = {z80t_bus.ram, second_ram};
    const UINT8 *programs[2] = {program0, program1};
    MemoryCpuConfig cpus[2];
    for (int i = 0; i < 2; i++) {
        cpus[i] = fake_memory_cpu_a16d8(CPU_TYPE_Z80, read_map, write_map, rams[i], 0x10000);
        std::memset(rams[i], 0, 0x10000);
        std::memcpy(rams[i], programs[i], size);
    }
    state_save_clear_registry();
    ASSERT_TRUE(fake_memory_build(cpus, 2));
    cpuintrf_init();
    for (int cpu = 0; cpu < 2; cpu++) {
        state_save_select_tag(cpu + 1);
        ASSERT_EQ(cpunum_init(cpu, CPU_TYPE_Z80), 0);
    }
    state_save_select_tag(0);
    cpunum_reset(0, nullptr, nullptr);
    cpunum_reset(1, nullptr, nullptr);
}

void stop_two_z80s()
{
    cpunum_exit(0);
    cpunum_exit(1);
    state_save_release();
    memory_shutdown();
    state_save_clear_registry();
}

TEST(Z80Interface, TwoZ80sKeepTheirOwnRegisters)
{
    // CPU 0: INC B; JR back. CPU 1: INC C; JR back.
    const UINT8 loop0[] = {0x04, 0x18, 0xFD}, loop1[] = {0x0C, 0x18, 0xFD};
    start_two_z80s(loop0, loop1, sizeof loop0);

    EXPECT_EQ(cpunum_execute(0, 100), 100);
    EXPECT_EQ(cpunum_execute(1, 100), 100);
    EXPECT_EQ(cpunum_execute(0, 100), 108);
    EXPECT_EQ(cpunum_get_reg(0, Z80_BC), 0x0D00u);
    EXPECT_EQ(cpunum_get_reg(1, Z80_BC), 0x0007u);
    EXPECT_EQ(cpunum_get_reg(1, REG_PC), 1u);
    EXPECT_STREQ(cpunum_name(1), "Z80");
    EXPECT_STREQ(cpunum_flags(0), "....3...");   // INC B to 0x0D
    stop_two_z80s();
}

// Stores or restores every CPU's items with its context live, as the run
// loop does.
void each_cpu_state(void (*step)())
{
    for (int cpu = 0; cpu < 2; cpu++) {
        cpu_push_context(cpu);
        state_save_select_tag(cpu + 1);
        step();
        cpu_pop_context();
    }
    state_save_select_tag(0);
}

TEST(Z80State, EachZ80SavesItsOwnRegisters)
{
    const UINT8 loop0[] = {0x04, 0x18, 0xFD}, loop1[] = {0x0C, 0x18, 0xFD};
    start_two_z80s(loop0, loop1, sizeof loop0);
    cpunum_set_reg(0, Z80_IX, 0x1234);
    cpunum_set_reg(0, Z80_R, 0x85);
    cpunum_set_reg(1, Z80_HL2, 0xBEEF);
    cpunum_set_reg(1, Z80_IM, 2);
    cpunum_execute(0, 50);
    cpunum_execute(1, 70);
    UINT32 bc0 = cpunum_get_reg(0, Z80_BC), bc1 = cpunum_get_reg(1, Z80_BC);
    UINT32 pc1 = cpunum_get_reg(1, Z80_PC), r0 = cpunum_get_reg(0, Z80_R);

    state_save_save_begin(nullptr);
    each_cpu_state(state_save_store_tag);
    cpunum_execute(0, 500);
    cpunum_execute(1, 300);
    cpunum_set_reg(0, Z80_IX, 0);
    cpunum_set_reg(1, Z80_HL2, 0);
    cpunum_set_reg(1, Z80_IM, 0);
    each_cpu_state(state_save_restore_tag);

    EXPECT_EQ(cpunum_get_reg(0, Z80_BC), bc0);
    EXPECT_EQ(cpunum_get_reg(1, Z80_BC), bc1);
    EXPECT_EQ(cpunum_get_reg(0, Z80_IX), 0x1234u);
    EXPECT_EQ(cpunum_get_reg(0, Z80_R), r0);
    EXPECT_EQ(cpunum_get_reg(1, Z80_HL2), 0xBEEFu);
    EXPECT_EQ(cpunum_get_reg(1, Z80_IM), 2u);
    EXPECT_EQ(cpunum_get_reg(1, Z80_PC), pc1);
    stop_two_z80s();
}

} // namespace

// ---------------------------------------------------------------------------
// Data accesses as a memory handler sees them, and the four-device limit.

namespace {

std::string access_log;
UINT8 logged_read(UINT32 offset)
{
    access_log += "r" + std::to_string(offset) + " ";
    return 0x81;
}
void logged_write(UINT32 offset, UINT8 data)
{
    access_log += "w" + std::to_string(offset) + "=" + std::to_string(data) + " ";
}

TEST(Z80Bus, HandlersSeeEachAccessOnce)
{
    // RAM everywhere except 0x8000-0x80FF, which logs its accesses.
    static const MemReadEntry read_map[] = {
        MEMORY_READ_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0x80FF, mem_read8_handler(logged_read)},
        {0x8100, 0xFFFF, MH_RAM}, MAP_END};
    static const MemWriteEntry write_map[] = {
        MEMORY_WRITE_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0x80FF, mem_write8_handler(logged_write)},
        {0x8100, 0xFFFF, MH_RAM}, MAP_END};
    ASSERT_TRUE(z80t_machine_start_maps(read_map, write_map, nullptr, nullptr));

    struct { std::vector<UINT8> program; const char *log; } cases[] = {
        {{0x34}, "r16 w16=130 "},                          // INC (HL)
        {{0xCB, 0x06}, "r16 w16=3 "},                      // RLC (HL)
        {{0xCB, 0x46}, "r16 "},                            // BIT 0,(HL)
        {{0xCB, 0xC6}, "r16 w16=129 "},                    // SET 0,(HL)
        {{0xDD, 0x35, 0x01}, "r33 w33=128 "},              // DEC (IX+1)
        {{0xDD, 0xCB, 0x01, 0x0E}, "r33 w33=192 "},        // RRC (IX+1)
        {{0xE3}, "r48 r49 w48=16 w49=128 "},               // EX (SP),HL
        {{0xED, 0x67}, "r16 w16=248 "},                    // RRD
        {{0xED, 0xA0}, "r16 w64=129 "},                    // LDI
        {{0xF5}, "w46=0 w47=255 "},                        // PUSH AF: low byte first
    };
    for (auto &t : cases) {
        z80_cpu_reset(nullptr);
        for (size_t i = 0; i < t.program.size(); i++) z80t_bus.ram[i] = t.program[i];
        z80_cpu_set_reg(Z80_AF, 0xFF00);
        z80_cpu_set_reg(Z80_HL, 0x8010);
        z80_cpu_set_reg(Z80_IX, 0x8020);
        z80_cpu_set_reg(Z80_SP, 0x8030);
        z80_cpu_set_reg(Z80_DE, 0x8040);
        z80_cpu_set_reg(Z80_BC, 1);
        access_log.clear();
        z80_cpu_execute(1);
        EXPECT_EQ(access_log, t.log) << std::hex << (int)t.program[0];
    }
}

int resets_seen;
void count_reset(int param) { (void)param; resets_seen++; }
int no_vector(int param) { return param; }
void no_return(int param) { (void)param; }

TEST(Z80Daisy, AtMostFourDevicesAreInstalled)
{
    ASSERT_TRUE(z80t_machine_start());
    static const Z80DaisyDevice chain[] = {
        {count_reset, no_vector, no_return, 0}, {nullptr, no_vector, no_return, 1},
        {count_reset, no_vector, no_return, 2}, {count_reset, no_vector, no_return, 3},
        {count_reset, no_vector, no_return, 4}, {nullptr, nullptr, nullptr, -1},
    };
    resets_seen = 0;
    z80_cpu_reset(const_cast<Z80DaisyDevice *>(chain));
    EXPECT_EQ(resets_seen, 3);
    EXPECT_STREQ(z80_cpu_info(nullptr, Z80_DC3), "DC3:0");
    Z80RegisterFile ctx;
    z80_cpu_get_context(&ctx);
    EXPECT_EQ(ctx.irq_max, 4);
    // An empty list installs nothing.
    static const Z80DaisyDevice empty[] = {{nullptr, nullptr, nullptr, -1}};
    z80_cpu_reset(const_cast<Z80DaisyDevice *>(empty));
    z80_cpu_get_context(&ctx);
    EXPECT_EQ(ctx.irq_max, 0);
}

} // namespace

// ---------------------------------------------------------------------------
// Re-selection of the op-code base: only when a jump lands in a 16-byte block
// that maps elsewhere.

namespace {

std::vector<UINT32> opbase_calls;
UINT32 note_opbase(UINT32 pc)
{
    opbase_calls.push_back(pc);
    return pc;
}

TEST(Z80Bus, OpcodeBaseReselectedOnlyAcrossMappings)
{
    // RAM below 0x8000, a bank above: two different lookup entries.
    static const MemReadEntry read_map[] = {
        MEMORY_READ_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
    static const MemWriteEntry write_map[] = {
        MEMORY_WRITE_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
    ASSERT_TRUE(z80t_machine_start_maps(read_map, write_map, nullptr, nullptr));
    // 0x0000: JR +2 (same mapping); 0x0004: JP 0x8000 (the bank); there
    // JP (IY) back to 0x0100.
    const UINT8 rom[] = {0x18, 0x02, 0x00, 0x00, 0xC3, 0x00, 0x80};
    std::memcpy(z80t_bus.ram, rom, sizeof rom);
    z80t_bus.ram[0x8000] = 0xFD;
    z80t_bus.ram[0x8001] = 0xE9;
    memory_set_opbase_handler(0, note_opbase);
    z80_cpu_set_reg(Z80_IY, 0x0100);

    z80_cpu_execute(1);                  // JR: same mapping
    EXPECT_TRUE(opbase_calls.empty());
    z80_cpu_execute(1);                  // JP into the bank
    z80_cpu_execute(1);                  // JP (IY) back into RAM
    EXPECT_EQ(opbase_calls, (std::vector<UINT32>{0x8000, 0x0100}));
    z80_cpu_set_reg(Z80_PC, 0x9000);     // id 1 never re-selects
    EXPECT_EQ(opbase_calls.size(), 2u);
    z80_cpu_set_reg(Z80_PC, 0x0100);
    z80_cpu_set_reg(REG_PC, 0x9000);     // id -2 does
    EXPECT_EQ(opbase_calls.size(), 3u);
    memory_set_opbase_handler(0, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Opcodes a program should not use: one error-log line each, then they run.

namespace {

class Z80LogTest : public Z80Test {
protected:
    void SetUp() override
    {
        Z80Test::SetUp();
        dir = test_temp_dir("z80");
        ASSERT_FALSE(dir.empty());
        old_cwd = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        log_enabled = 1;
        errorlog_open();
    }
    void TearDown() override
    {
        errorlog_close();
        log_enabled = 0;
        std::filesystem::current_path(old_cwd);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string log_text()
    {
        std::fflush(errorlog_file());
        std::ifstream in(dir + "/error.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string dir;
    std::filesystem::path old_cwd;
};

TEST_F(Z80LogTest, IllegalOpcodesLogOneLineEach)
{
    code(0, {0xED, 0x00,                  // undefined ED
             0xDD, 0x00,                  // DD NOP: the byte after it is 0xDD
             0xDD, 0xDD, 0x21, 0x34, 0x12,
             0xFD, 0xED, 0xB0,            // LDIR behind FD
             0xDD, 0xCB, 0x01, 0x06});    // an index form: nothing logged
    set(Z80_BC, 1);
    step(5);
    char cpu[16];
    std::snprintf(cpu, sizeof cpu, "Z80 #%d", cpu_getactivecpu());
    std::string c = cpu;
    EXPECT_EQ(log_text(), c + " ill. opcode $ed $00\n" + c + " ill. opcode $00 $dd\n" + c +
                              " ill. opcode $dd $21\n" + c + " ill. opcode $ed $b0\n");
    EXPECT_EQ(reg(Z80_IX), 0x1234u);
    EXPECT_EQ(reg(Z80_BC), 0u);          // the LDIR ran
    EXPECT_EQ(reg(Z80_PC), 0x10u);
}

} // namespace
