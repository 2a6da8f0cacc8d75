// Konami CPU core where the program runs past the end of a host block: a
// 32 KB region (ROM 0000-7FFF, a heap block of exactly that size), 2 KB of
// RAM at 8000-87FF (a block of exactly its size) and nothing above. Every
// fetch must give what the bus gives there, so each case runs on that
// machine and on the flat 64 KB machine with the same bytes (whose unmapped
// part reads 0 as the flat RAM does), and the two must agree in every
// register, every slice's cycles and the RAM. The flat machine's bases
// cover the whole space, where the execute loop tests no instruction: each
// case runs there in that form and, forced, in the tested one, and both
// must agree too.
#include "konami_testbus.h"
#include "support/zyla_test.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<UINT8[]> split_rom;

void konami_split_rom_release() { split_rom.reset(); }
ZYLA_TEST_RESET_HOOK(konami_split_rom_release);

bool split_machine_start()
{
    static const MemReadEntry read_map[] = {
        MEMORY_READ_MAP8, {0x0000, 0x7FFF, MH_ROM}, {0x8000, 0x87FF, MH_RAM}, MAP_END};
    static const MemWriteEntry write_map[] = {
        MEMORY_WRITE_MAP8, {0x0000, 0x7FFF, MH_ROM}, {0x8000, 0x87FF, MH_RAM}, MAP_END};
    split_rom.reset(new UINT8[0x8000]());
    const MemoryCpuConfig config =
        fake_memory_cpu_a16d8(CPU_TYPE_KONAMI, read_map, write_map, split_rom.get(), 0x8000);
    if (!fake_memory_build({config})) return false;
    memory_set_context(0);
    mem_set_opcode_base_a16d8(0);
    konami_cpu_init();
    KonamiRegisterFile cleared = {};
    konami_cpu_set_context(&cleared);
    konami_cpu_reset(nullptr);   // the vector reads 0000 from the unmapped top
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
    std::vector<int> slices;       // konami_cpu_execute() counts, in order
    std::vector<std::pair<int, UINT32>> expect;   // registers at the end
};

constexpr int shown_regs[] = {REG_PREVIOUSPC, KONAMI_PC, KONAMI_S, KONAMI_CC, KONAMI_A,
                              KONAMI_B,       KONAMI_X,  KONAMI_Y, KONAMI_U,  KONAMI_DP};

struct RunResult {
    std::vector<int> cycles;
    std::vector<UINT32> regs;
    std::vector<UINT8> ram;        // 8000-87FF
};

RunResult run_case(const EdgeCase &c, UINT8 *rom, UINT8 *ram)
{
    for (const Bytes &b : c.memory)
        for (size_t i = 0; i < b.bytes.size(); i++) {
            UINT32 a = b.address + (UINT32)i;
            (a < 0x8000 ? rom[a] : ram[a - 0x8000]) = b.bytes[i];
        }
    ram[0x180] = 0x3C;                              // the datum of the extended-load case
    konami_cpu_set_reg(KONAMI_CC, 0x50);            // FIRQ and IRQ masked
    konami_cpu_set_reg(KONAMI_S, 0x8700);
    konami_cpu_set_reg(KONAMI_PC, c.pc);
    RunResult r;
    for (int n : c.slices) r.cycles.push_back(konami_cpu_execute(n));
    for (int id : shown_regs) r.regs.push_back(konami_cpu_get_reg(id));
    r.ram.assign(ram, ram + 0x800);
    return r;
}

// Opcodes: 10 LDA #n, 12 LDA with a post-byte, 40 LDD #nn, A8 JMP, AE NOP,
// 60 BRA; post-byte 07 is the extended form (a 16-bit address follows);
// 00 is undefined (logged, one cycle).
const EdgeCase edge_cases[] = {
    {"LdaOperandInRam", 0x7FFF, {{0x7FFF, {0x10}}, {0x8000, {0x5A}}}, {1},
     {{KONAMI_PC, 0x8001}, {KONAMI_A, 0x5A}}},
    {"NopThenLdaInRam", 0x7FFF, {{0x7FFF, {0xAE}}, {0x8000, {0x10, 0x77}}}, {1, 1},
     {{KONAMI_PC, 0x8002}, {KONAMI_A, 0x77}}},
    {"LddWordAcrossTheEnd", 0x7FFE, {{0x7FFE, {0x40, 0x12}}, {0x8000, {0x34}}}, {1},
     {{KONAMI_A, 0x12}, {KONAMI_B, 0x34}, {KONAMI_PC, 0x8001}}},
    {"PostbyteAndAddressInRam", 0x7FFF, {{0x7FFF, {0x12}}, {0x8000, {0x07, 0x81, 0x80}}}, {1},
     {{KONAMI_A, 0x3C}, {KONAMI_PC, 0x8003}}},
    {"JmpAddressAcross", 0x7FFD, {{0x7FFD, {0xA8, 0x07, 0x81}}, {0x8000, {0x20}},
                                  {0x8120, {0x10, 0x66}}}, {1, 1},
     {{KONAMI_PC, 0x8122}, {KONAMI_A, 0x66}}},
    {"JmpLowByteUnmapped", 0x87FD, {{0x87FD, {0xA8, 0x07, 0x12}}, {0x1200, {0x10, 0x42}}}, {1, 1},
     {{KONAMI_PC, 0x1202}, {KONAMI_A, 0x42}}},
    {"NopAtRamEndThenUnmapped", 0x87FF, {{0x87FF, {0xAE}}}, {1, 1}, {{KONAMI_PC, 0x8801}}},
    // Undefined opcodes from the unmapped 8800 up to FFFF, on into the
    // region at 0000, where a branch to itself ends the slice.
    {"RunsOnThroughUnmapped", 0x87FF, {{0x87FF, {0xAE}}, {0x0000, {0x10, 0x42, 0x60, 0xFE}}},
     {40000}, {{KONAMI_PC, 0x0002}, {KONAMI_A, 0x42}}},
};

class KonamiBlockEdgeTest : public ZylaTest {};
class KonamiBlockEdge : public KonamiBlockEdgeTest,
                        public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(KonamiBlockEdge, FetchGivesWhatTheBusGives)
{
    const EdgeCase &c = GetParam();
    ASSERT_TRUE(split_machine_start());
    UINT8 *ram = memory_find_ram_pointer(0, 0x8000);
    ASSERT_NE(ram, nullptr);
    const RunResult split = run_case(c, split_rom.get(), ram);

    ASSERT_TRUE(kont_machine_start(0x0000));
    kont_ram[0xFFFE] = kont_ram[0xFFFF] = 0;        // read as unmapped 0 on the split machine
    const RunResult flat = run_case(c, kont_ram, kont_ram + 0x8000);

    ASSERT_TRUE(kont_machine_start(0x0000));
    kont_ram[0xFFFE] = kont_ram[0xFFFF] = 0;
    konami_whole_space_loop = false;
    const RunResult flat_tested = run_case(c, kont_ram, kont_ram + 0x8000);
    konami_whole_space_loop = true;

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

INSTANTIATE_TEST_SUITE_P(Cases, KonamiBlockEdge, ::testing::ValuesIn(edge_cases),
                         [](const auto &info) { return std::string(info.param.name); });

// The two forms of the execute loop on a machine whose bases cover the
// whole space in its RAM (0000-7FFF, a 64 KB region) and a bank of other
// host memory above: jumps into the bank leave the whole run in the middle
// of a slice, and the returns come back to it. Run in the form each slice
// picks, and forced into the tested form throughout, the program must give
// the same cycles per slice, registers and memory.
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
    if (!kont_machine_start_maps(read_map, write_map, 0x1000)) return r;
    std::memset(bank_memory, 0, sizeof bank_memory);
    active_memory.bank_base[1] = bank_memory;
    memory_refresh_host_bases();
    konami_whole_space_loop = whole_form;
    // 1000: LDX #3000; 1003: LDA ,X; ADDA #3; STA ,X+; JMP 8000 (the
    // bank); 100D: LDD #1234; BRA 1003. The bank: ADDA #5; STA 9000 (the
    // bank itself); LDA 3000; JMP 100D.
    static const UINT8 main_code[] = {0x42, 0x30, 0x00, 0x12, 0x26, 0x14, 0x03, 0x3A, 0x20,
                                      0xA8, 0x07, 0x80, 0x00, 0x40, 0x12, 0x34, 0x60, 0xF1};
    static const UINT8 bank_code[] = {0x14, 0x05, 0x3A, 0x07, 0x90, 0x00, 0x12, 0x07, 0x30,
                                      0x00, 0xA8, 0x07, 0x10, 0x0D};
    std::memcpy(kont_ram + 0x1000, main_code, sizeof main_code);
    std::memcpy(bank_memory, bank_code, sizeof bank_code);
    konami_cpu_set_reg(KONAMI_CC, 0x50);
    konami_cpu_set_reg(KONAMI_S, 0x7000);
    konami_cpu_set_reg(KONAMI_PC, 0x1000);
    for (int n : {1, 2, 5, 11, 17, 40, 64, 100, 333, 1000, 4000, 25000})
        r.cycles.push_back(konami_cpu_execute(n));
    for (int id : shown_regs) r.regs.push_back(konami_cpu_get_reg(id));
    r.ram.assign(kont_ram, kont_ram + 0x10000);
    r.bank.assign(bank_memory, bank_memory + sizeof bank_memory);
    konami_whole_space_loop = true;
    return r;
}

TEST_F(KonamiBlockEdgeTest, BothLoopFormsAgreeAcrossBankJumps)
{
    const LoopFormRun whole = run_bank_calls(true);
    const LoopFormRun tested = run_bank_calls(false);
    ASSERT_EQ(whole.cycles.size(), 12u);
    EXPECT_EQ(whole.cycles, tested.cycles);
    for (size_t i = 0; i < std::size(shown_regs); i++)
        EXPECT_EQ(whole.regs[i], tested.regs[i]) << "register " << shown_regs[i];
    EXPECT_TRUE(whole.ram == tested.ram);
    EXPECT_TRUE(whole.bank == tested.bank);
    // The program ran in both places: the stores of the loop and the bank's.
    EXPECT_NE(whole.ram[0x3000], 0);
    EXPECT_NE(whole.bank[0x1000], 0);
}

// The disassembler shows what a fetch would give, also past the end.
TEST_F(KonamiBlockEdgeTest, DasmPastTheRegionShowsTheBus)
{
    ASSERT_TRUE(split_machine_start());
    UINT8 *ram = memory_find_ram_pointer(0, 0x8000);
    ASSERT_NE(ram, nullptr);
    ram[0] = 0x10;
    split_rom[0x7FFF] = 0xAE;
    char text[16];
    EXPECT_EQ(konami_cpu_dasm(text, 0x7FFF), 1);
    EXPECT_STREQ(text, "$AE");
    konami_cpu_dasm(text, 0x8000);
    EXPECT_STREQ(text, "$10");
    konami_cpu_dasm(text, 0x8800);
    EXPECT_STREQ(text, "$00");
}

} // namespace
