// Z80 core where the program runs past the end of a host block: a 32 KB
// region (ROM 0000-7FFF, a heap block of exactly that size), 2 KB of RAM at
// 8000-87FF (a block of exactly its size) and nothing above. Every fetch
// must give what the bus gives there, so each case runs on that machine and
// on the flat 64 KB machine with the same bytes (whose unmapped part reads
// 0 as the flat RAM does), and the two must agree in every register, every
// slice's cycles and the RAM. The flat machine's bases cover the whole
// space, where the execute loop tests no bound: each case runs there in
// that form and, forced, in the tested one, and both must agree too.
#include "z80_testbus.h"
#include "support/zyla_test.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

const CpuTypeRecord &cpu = z80_cpu_type;

std::unique_ptr<UINT8[]> split_rom;

void z80_split_rom_release()
{
    split_rom.reset();
    z80t_bus.port_out = nullptr;
}
ZYLA_TEST_RESET_HOOK(z80_split_rom_release);

// OUT to port FE moves the op-code bases as for a PC in the RAM at 8000
// (on the flat machine that is where they are already).
void edge_port_out(UINT32 port, UINT8)
{
    if ((port & 0xFF) == 0xFE) mem_set_opcode_base_a16d8(0x8000);
}

bool split_machine_start()
{
    static const MemReadEntry read_map[] = {
        MEMORY_READ_MAP8, {0x0000, 0x7FFF, MH_ROM}, {0x8000, 0x87FF, MH_RAM}, MAP_END};
    static const MemWriteEntry write_map[] = {
        MEMORY_WRITE_MAP8, {0x0000, 0x7FFF, MH_ROM}, {0x8000, 0x87FF, MH_RAM}, MAP_END};
    static const MemReadEntry port_write_map[] = {
        PORT_WRITE_MAP8, {0x0000, 0xFFFF, mem_write8_handler(edge_port_out)}, MAP_END};
    split_rom.reset(new UINT8[0x8000]());
    const MemoryCpuConfig config =
        fake_memory_cpu_a16d8((UINT32)CPU_TYPE_Z80 | CPUFLAG_WIDE_PORTS, read_map, write_map,
                              split_rom.get(), 0x8000, nullptr, port_write_map);
    if (!fake_memory_build({config})) return false;
    memory_set_context(0);
    mem_set_opcode_base_a16d8(0);
    z80_cpu_init();
    z80_cpu_reset(nullptr);
    return true;
}

struct Bytes {
    UINT32 address;
    std::vector<UINT8> bytes;
};

struct EdgeCase {
    const char *name;
    UINT32 pc;
    std::vector<Bytes> memory;     // ROM below 0x8000, RAM from 0x8000
    std::vector<int> slices;       // execute() counts, in order
    std::vector<std::pair<int, UINT32>> expect;   // registers at the end
};

// The registers the CPU interface shows, prev_pc included.
constexpr int shown_regs[] = {REG_PREVIOUSPC, Z80_PC, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL,
                              Z80_IX, Z80_IY, Z80_R, Z80_IFF1, Z80_IFF2, Z80_HALT};

struct RunResult {
    std::vector<int> cycles;
    std::vector<UINT32> regs;
    std::vector<UINT8> ram;        // 8000-87FF
};

// Loads the case into the machine just started (ram: host memory of
// 8000-87FF; rom: of 0000-7FFF), runs it and takes the end state.
RunResult run_case(const EdgeCase &c, UINT8 *rom, UINT8 *ram)
{
    for (const Bytes &b : c.memory)
        for (size_t i = 0; i < b.bytes.size(); i++) {
            UINT32 a = b.address + (UINT32)i;
            (a < 0x8000 ? rom[a] : ram[a - 0x8000]) = b.bytes[i];
        }
    ram[0x102] = 0x81;                              // an operand of the (IX+d) cases
    cpu.set_reg(Z80_SP, 0x8700);
    cpu.set_reg(Z80_IX, 0x8100);
    cpu.set_reg(Z80_BC, 0xBEEF);
    cpu.set_reg(Z80_AF, 0x8100);
    cpu.set_reg(REG_PC, c.pc);
    RunResult r;
    for (int n : c.slices) r.cycles.push_back(cpu.execute(n));
    for (int id : shown_regs) r.regs.push_back(cpu.get_reg(id));
    r.ram.assign(ram, ram + 0x800);
    return r;
}

const EdgeCase edge_cases[] = {
    {"LdANOperandInRam", 0x7FFF, {{0x7FFF, {0x3E}}, {0x8000, {0x5A}}}, {1},
     {{Z80_PC, 0x8001}, {Z80_AF, 0x5A00}}},
    {"NopThenLdAInRam", 0x7FFF, {{0x7FFF, {0x00}}, {0x8000, {0x3E, 0x77}}}, {1, 1},
     {{Z80_PC, 0x8002}, {Z80_AF, 0x7700}}},
    {"LdHlWordAcrossTheEnd", 0x7FFE, {{0x7FFE, {0x21, 0x34}}, {0x8000, {0x12}}}, {1},
     {{Z80_HL, 0x1234}, {Z80_PC, 0x8001}}},
    {"DdPrefixThenOpcodeInRam", 0x7FFF, {{0x7FFF, {0xDD}}, {0x8000, {0x21, 0x78, 0x56}}}, {1},
     {{Z80_IX, 0x5678}, {Z80_PC, 0x8003}}},
    {"CbPrefixThenOpcodeInRam", 0x7FFF, {{0x7FFF, {0xCB}}, {0x8000, {0x07}}}, {1},
     {{Z80_PC, 0x8001}, {Z80_AF, 0x0305}}},
    {"EdLdNnBcAddressAcross", 0x7FFD, {{0x7FFD, {0xED, 0x43, 0x00}}, {0x8000, {0x81}}}, {1},
     {{Z80_PC, 0x8001}}},
    {"DdCbDisplacementInRam", 0x7FFE, {{0x7FFE, {0xDD, 0xCB}}, {0x8000, {0x02, 0x06}}}, {1},
     {{Z80_PC, 0x8002}}},
    {"JrOffsetInRam", 0x7FFF, {{0x7FFF, {0x18}}, {0x8000, {0x02, 0x00, 0x00, 0x3E, 0x11}}}, {1, 1},
     {{Z80_PC, 0x8005}, {Z80_AF, 0x1100}}},
    {"EiRunAcrossTheEnd", 0x7FFE, {{0x7FFE, {0xFB, 0xFB}}, {0x8000, {0xFB, 0x3E, 0x66}}}, {1},
     {{Z80_PC, 0x8003}, {Z80_AF, 0x6600}, {Z80_IFF1, 1}}},
    {"CallIntoRamAndBack", 0x7FFD, {{0x7FFD, {0xCD, 0x00, 0x81}}, {0x8000, {0x3E, 0x99}},
                                    {0x8100, {0xC9}}}, {1, 1, 1},
     {{Z80_PC, 0x8002}, {Z80_AF, 0x9900}, {Z80_SP, 0x8700}}},
    {"JpToRamThenOffItsEnd", 0x7FFD, {{0x7FFD, {0xC3, 0xFE, 0x87}}, {0x87FE, {0x00, 0x00}}},
     {1, 1, 1, 1}, {{Z80_PC, 0x8801}}},
    {"JpHighByteUnmapped", 0x87FE, {{0x87FE, {0xC3, 0x34}}, {0x0034, {0x3E, 0x42}}}, {1, 1},
     {{Z80_PC, 0x0036}, {Z80_AF, 0x4200}}},
    // NOPs from the unmapped 8800 up to FFFF, on into the region at 0000.
    {"NopAtRamEndRunsOnThroughUnmapped", 0x87FF, {{0x0000, {0x3E, 0x42, 0x76}}}, {130000},
     {{Z80_PC, 0x0002}, {Z80_AF, 0x4200}, {Z80_HALT, 1}}},
    // Idle loops whose bytes lie on both sides of the end.
    {"JrToItselfAcross", 0x7FFF, {{0x7FFF, {0x18}}, {0x8000, {0xFE}}}, {1000},
     {{Z80_PC, 0x7FFF}}},
    {"JrToNopBeforeItAcross", 0x7FFF, {{0x7FFF, {0x00}}, {0x8000, {0x00, 0x18, 0xFD}}}, {1000},
     {}},
    // A handler moves the bases onto the RAM block while PC is in the
    // region: the fetches that follow still give the region's bytes.
    {"HandlerMovesTheBasesOntoRam", 0x0100, {{0x0100, {0xD3, 0xFE, 0x3E, 0x5A, 0x06, 0x33}}},
     {1, 1, 1}, {{Z80_PC, 0x0106}, {Z80_AF, 0x5A00}, {Z80_BC, 0x33EF}}},
};

class Z80BlockEdgeTest : public ZylaTest {};
class Z80BlockEdge : public Z80BlockEdgeTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Z80BlockEdge, FetchGivesWhatTheBusGives)
{
    const EdgeCase &c = GetParam();
    ASSERT_TRUE(split_machine_start());
    UINT8 *ram = memory_find_ram_pointer(0, 0x8000);
    ASSERT_NE(ram, nullptr);
    const RunResult split = run_case(c, split_rom.get(), ram);

    ASSERT_TRUE(z80t_machine_start());
    z80t_bus.port_out = edge_port_out;
    const RunResult flat = run_case(c, z80t_bus.ram, z80t_bus.ram + 0x8000);

    ASSERT_TRUE(z80t_machine_start());
    z80t_bus.port_out = edge_port_out;
    z80_whole_space_loop = false;
    const RunResult flat_tested = run_case(c, z80t_bus.ram, z80t_bus.ram + 0x8000);
    z80_whole_space_loop = true;

    for (const RunResult *other : {&flat, &flat_tested}) {
        const char *which = other == &flat ? "flat" : "flat, tested form";
        EXPECT_EQ(split.cycles, other->cycles) << which;
        for (size_t i = 0; i < std::size(shown_regs); i++)
            EXPECT_EQ(split.regs[i], other->regs[i]) << which << ", register " << shown_regs[i];
        EXPECT_EQ(split.ram, other->ram) << which;
    }
    for (auto [id, value] : c.expect) {
        size_t i = 0;
        while (shown_regs[i] != id) i++;
        EXPECT_EQ(split.regs[i], value) << "register " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Z80BlockEdge, ::testing::ValuesIn(edge_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The two forms of the execute loop on a machine whose bases cover the
// whole space in its RAM (0000-7FFF, a 64 KB region) and a bank of other
// host memory above: calls into the bank leave the whole run in the middle
// of a slice, and the returns come back to it. Run in the form each slice picks, and
// forced into the tested form throughout, the program must give the same
// cycles per slice, registers and memory.
struct LoopFormRun {
    std::vector<int> cycles;
    std::vector<UINT32> regs;
    std::vector<UINT8> ram;
    std::vector<UINT8> bank;
};

UINT8 bank_memory[0x8000];

LoopFormRun run_bank_calls(bool whole_form)
{
    static const MemReadEntry read_map[] = {
        MEMORY_READ_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
    static const MemWriteEntry write_map[] = {
        MEMORY_WRITE_MAP8, {0x0000, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
    LoopFormRun r;
    if (!z80t_machine_start_maps(read_map, write_map, nullptr, nullptr)) return r;
    std::memset(bank_memory, 0, sizeof bank_memory);
    active_memory.bank_base[1] = bank_memory;
    memory_refresh_host_bases();
    z80_whole_space_loop = whole_form;
    static const UINT8 main_code[] = {
        0x21, 0x00, 0x40,        // 0100: LD HL,4000
        0x06, 0x10,              // 0103: LD B,10
        0x70,                    // 0105: LD (HL),B
        0x23,                    // 0106: INC HL
        0xCD, 0x00, 0x80,        // 0107: CALL 8000 (the bank)
        0xCB, 0x07,              // 010A: RLC A
        0xDD, 0x23,              // 010C: INC IX
        0x10, 0xF5,              // 010E: DJNZ 0105
        0xED, 0x44,              // 0110: NEG
        0x32, 0x00, 0x50,        // 0112: LD (5000),A
        0xC3, 0x00, 0x01,        // 0115: JP 0100
    };
    static const UINT8 bank_code[] = {
        0x80,                    // 8000: ADD A,B
        0xDD, 0x77, 0x10,        // 8001: LD (IX+10),A
        0x32, 0x00, 0x90,        //       LD (9000),A (the bank)
        0x3A, 0x00, 0x50,        // 8004: LD A,(5000)
        0x8E,                    // 8007: ADC A,(HL)
        0xED, 0x44,              // 8008: NEG
        0x18, 0x00,              //       JR +0
        0xC9,                    //       RET
    };
    z80t_load(0x0100, main_code, sizeof main_code);
    std::memcpy(bank_memory, bank_code, sizeof bank_code);
    z80_cpu_set_reg(Z80_SP, 0x7000);
    z80_cpu_set_reg(Z80_IX, 0x6000);
    z80_cpu_set_reg(REG_PC, 0x0100);
    for (int n : {1, 2, 5, 11, 17, 40, 64, 100, 333, 1000, 4000, 25000})
        r.cycles.push_back(z80_cpu_execute(n));
    for (int id : shown_regs) r.regs.push_back(z80_cpu_get_reg(id));
    r.ram.assign(z80t_bus.ram, z80t_bus.ram + 0x10000);
    r.bank.assign(bank_memory, bank_memory + sizeof bank_memory);
    z80_whole_space_loop = true;
    return r;
}

TEST_F(Z80BlockEdgeTest, BothLoopFormsAgreeAcrossBankCalls)
{
    const LoopFormRun whole = run_bank_calls(true);
    const LoopFormRun tested = run_bank_calls(false);
    ASSERT_EQ(whole.cycles.size(), 12u);
    EXPECT_EQ(whole.cycles, tested.cycles);
    for (size_t i = 0; i < std::size(shown_regs); i++)
        EXPECT_EQ(whole.regs[i], tested.regs[i]) << "register " << shown_regs[i];
    EXPECT_TRUE(whole.ram == tested.ram);
    EXPECT_TRUE(whole.bank == tested.bank);
    // The program ran in both places: the bank's stores and the loop's.
    EXPECT_NE(whole.ram[0x5000] | whole.ram[0x6010] | whole.bank[0x1000], 0);
    EXPECT_EQ(whole.ram[0x4000], 0x10);
    EXPECT_EQ(whole.bank[0], 0x80);
}

// Every unprefixed opcode (prefixes with a first byte 00) run where each
// of its data and port accesses reaches a handler that moves the bases onto
// the bank, away from the code: the loop must see that the run is no
// longer whole wherever an opcode may call out, so the two forms agree
// (the one that tests no bound would otherwise fetch the next instruction
// from the bank's host memory as if it held the region).
int handler_calls;
void move_bases_onto_the_bank()
{
    handler_calls++;
    mem_set_opcode_base_a16d8(0x8000);
}
UINT8 moving_read(UINT32) { move_bases_onto_the_bank(); return 0x5A; }
void moving_write(UINT32, UINT8) { move_bases_onto_the_bank(); }

LoopFormRun run_opcode_beside_handlers(int op, bool whole_form)
{
    static const MemReadEntry read_map[] = {
        MEMORY_READ_MAP8, {0x0000, 0x6FFF, MH_RAM}, {0x7000, 0x70FF, mem_read8_handler(moving_read)},
        {0x7100, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
    static const MemWriteEntry write_map[] = {
        MEMORY_WRITE_MAP8, {0x0000, 0x6FFF, MH_RAM}, {0x7000, 0x70FF, mem_write8_handler(moving_write)},
        {0x7100, 0x7FFF, MH_RAM}, {0x8000, 0xFFFF, MH_BANK(1)}, MAP_END};
    static const MemReadEntry port_read_map[] = {
        PORT_READ_MAP8, {0x0000, 0xFFFF, mem_read8_handler(moving_read)}, MAP_END};
    static const MemReadEntry port_write_map[] = {
        PORT_WRITE_MAP8, {0x0000, 0xFFFF, mem_write8_handler(moving_write)}, MAP_END};
    LoopFormRun r;
    if (!z80t_machine_start_maps(read_map, write_map, port_read_map, port_write_map)) return r;
    std::memset(bank_memory, 0x76, sizeof bank_memory);   // HALT, should it run there
    active_memory.bank_base[1] = bank_memory;
    memory_refresh_host_bases();
    z80_whole_space_loop = whole_form;
    handler_calls = 0;
    // The opcode, an address 7000 as its operand, then LD A,n; INC B; NOPs.
    const UINT8 code[] = {(UINT8)op, 0x00, 0x70, 0x3E, 0x99, 0x04, 0x00, 0x00, 0x00, 0x00};
    z80t_load(0x0100, code, sizeof code);
    z80t_bus.ram[0x0000] = 0x18;                         // JR -2 there and at the restarts
    z80t_bus.ram[0x0001] = 0xFE;
    for (UINT32 rst = 0x08; rst <= 0x38; rst += 8) {
        z80t_bus.ram[rst] = 0x18;
        z80t_bus.ram[rst + 1] = 0xFE;
    }
    for (int id : {Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY}) z80_cpu_set_reg(id, 0x7000);
    z80_cpu_set_reg(Z80_SP, 0x7010);
    z80_cpu_set_reg(Z80_AF, 0x1200);
    z80_cpu_set_reg(REG_PC, 0x0100);
    for (int n : {30, 30}) r.cycles.push_back(z80_cpu_execute(n));
    for (int id : shown_regs) r.regs.push_back(z80_cpu_get_reg(id));
    r.regs.push_back((UINT32)handler_calls);
    r.ram.assign(z80t_bus.ram, z80t_bus.ram + 0x10000);
    r.bank.assign(bank_memory, bank_memory + sizeof bank_memory);
    z80_whole_space_loop = true;
    return r;
}

TEST_F(Z80BlockEdgeTest, BothLoopFormsAgreeWhenHandlersMoveTheBases)
{
    int moved = 0;
    for (int op = 0; op < 256; op++) {
        const LoopFormRun whole = run_opcode_beside_handlers(op, true);
        const LoopFormRun tested = run_opcode_beside_handlers(op, false);
        ASSERT_EQ(whole.cycles.size(), 2u);
        EXPECT_EQ(whole.cycles, tested.cycles) << "opcode " << op;
        EXPECT_EQ(whole.regs, tested.regs) << "opcode " << op;
        EXPECT_TRUE(whole.ram == tested.ram) << "opcode " << op;
        EXPECT_TRUE(whole.bank == tested.bank) << "opcode " << op;
        if (whole.regs.back()) moved++;
    }
    EXPECT_GT(moved, 100);   // most opcodes with a memory or port operand reached a handler
}

// The disassembler shows what a fetch would give, also past the end.
TEST_F(Z80BlockEdgeTest, DasmPastTheRegionShowsTheBus)
{
    ASSERT_TRUE(split_machine_start());
    UINT8 *ram = memory_find_ram_pointer(0, 0x8000);
    ASSERT_NE(ram, nullptr);
    ram[0] = 0xC9;
    split_rom[0x7FFF] = 0x3E;
    char text[16];
    EXPECT_EQ(cpu.dasm(text, 0x7FFF), 1);
    EXPECT_STREQ(text, "$3E");
    cpu.dasm(text, 0x8000);
    EXPECT_STREQ(text, "$C9");
    cpu.dasm(text, 0x8800);
    EXPECT_STREQ(text, "$00");
}

} // namespace
