// 68000 core: the MicroCore Labs whole-program opcode test (mcl68/
// Test_Suite.bin) on the flat test bus. The program runs its test routines
// and ends in a branch to itself at 0x00F000; a failed check branches to
// itself where it stands. Checks that expect what this core's rules define
// otherwise are patched out (m68k_mcl68_patches.h), each with its rule and
// each checked to be needed.
#include "m68k_mcl68_patches.h"
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"
#include "cpuintrf.h"
#include "memory.h"
#include "support/fake_memory.h"
#include "support/zyla_test.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr INT64 MCL68_STEP_CAP = 50000000;

bool mcl68_load(std::vector<UINT8> *program)
{
    std::string path = test_data_dir("mcl68") + "/Test_Suite.bin";
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    UINT8 buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) program->insert(program->end(), buf, buf + n);
    std::fclose(f);
    return !program->empty();
}

class M68kMcl68 : public ZylaTest {};

TEST_F(M68kMcl68, TestSuiteRunsToTheEnd)
{
    ZYLA_REQUIRE_TESTDATA("mcl68");
    std::vector<UINT8> program;
    ASSERT_TRUE(mcl68_load(&program));
    ASSERT_LE(program.size(), 0x100000u);
    const Mcl68Patch *mismatch = nullptr;
    ASSERT_TRUE(mcl68_apply_patches(&program, &mismatch))
        << std::hex << "no BNE * at 0x" << mismatch->address << ": " << mismatch->rule;

    // Each patched check counts the times it would have failed (Z clear at
    // its BNE): a patch no run needs is not a rule of this core.
    std::vector<int> patch_at(program.size(), -1);
    for (size_t i = 0; i < std::size(mcl68_patches); i++) patch_at[mcl68_patches[i].address] = (int)i;
    std::vector<INT64> needed(std::size(mcl68_patches));

    m68k_testbus_setup_cpu(1);
    for (size_t i = 0; i < program.size(); i++) m68k_testbus_poke8((UINT32)i, program[i]);
    m68k_reset_core();
    INT64 steps = 0;
    while (m68k_regs().pc != MCL68_DONE && steps < MCL68_STEP_CAP) {
        if (m68k_regs().pc < patch_at.size() && patch_at[m68k_regs().pc] >= 0 && m68k_regs().flag_not_Z)
            needed[patch_at[m68k_regs().pc]]++;
        m68k_testbus_step();
        steps++;
        if (m68k_regs().pc == m68k_regs().ppc) break;   // a failed check's loop
    }
    EXPECT_EQ(m68k_regs().pc, MCL68_DONE) << std::hex << "stopped at 0x" << m68k_regs().pc << " after "
                                         << std::dec << steps << " instructions";
    for (size_t i = 0; i < std::size(mcl68_patches); i++)
        EXPECT_GT(needed[i], 0) << std::hex << "patch at 0x" << mcl68_patches[i].address
                                << " never needed: " << mcl68_patches[i].rule;
}

// The execute loop runs the bodies of its hot rows inline and every other
// opcode through the jump table. The program, run in slices of varied
// budgets, once so and once with every opcode sent to the table's call,
// ends every slice in the same state and leaves the same memory.
struct M68kSliceEnd {
    UINT32 dar[16], pc, ppc, sr, ir, pref_addr, pref_data;
    int used;
    INT32 remaining;
    bool operator==(const M68kSliceEnd &) const = default;
};

// Two runs' slices end alike, one by one; the first that differs is named.
void expect_same_slices(const std::vector<M68kSliceEnd> &a, const std::vector<M68kSliceEnd> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        ASSERT_TRUE(a[i] == b[i]) << "slice " << i << " of " << a.size() << std::hex << ": pc 0x" << a[i].pc
                                  << " / 0x" << b[i].pc;
}

constexpr UINT32 MCL68_RAM = 0x100000;
constexpr size_t MCL68_SLICE_CAP = 2000000;

m68k_handler mcl68_saved_table[0x10000];
void mcl68_via_table() { mcl68_saved_table[m68k_regs().ir](); }

// The slices of one run from reset, each's end state.
std::vector<M68kSliceEnd> mcl68_slices()
{
    m68k_reset_core();
    std::vector<M68kSliceEnd> ends;
    while (m68k_regs().pc != MCL68_DONE && ends.size() < MCL68_SLICE_CAP) {
        int budget = 1 + (int)((ends.size() * 7919) % 613);
        M68kSliceEnd e{};
        e.used = m68k_run_cycles(budget);
        const M68kRegisterFile &r = m68k_regs();
        std::memcpy(e.dar, r.dar, sizeof e.dar);
        e.pc = r.pc;
        e.ppc = r.ppc;
        e.sr = m68k_get_sr();
        e.ir = r.ir;
        e.pref_addr = r.pref_addr;
        e.pref_data = r.pref_data;
        e.remaining = m68k_remaining_cycles;
        ends.push_back(e);
    }
    return ends;
}

std::vector<M68kSliceEnd> mcl68_run_in_slices(const std::vector<UINT8> &program, std::vector<UINT8> *ram)
{
    m68k_testbus_setup_cpu(1);
    m68k_testbus_clear();
    for (size_t i = 0; i < program.size(); i++) m68k_testbus_poke8((UINT32)i, program[i]);
    std::vector<M68kSliceEnd> ends = mcl68_slices();
    ram->resize(MCL68_RAM);
    for (UINT32 a = 0; a < MCL68_RAM; a++) (*ram)[a] = m68k_testbus_peek8(a);
    return ends;
}

// The ways the execute loop can run one program: its fast paths, the fetch
// window kept shut (every fetch takes the whole prefetch rule), every
// opcode through the jump table.
enum class Mcl68Way { fast, window_shut, by_table };

// The same run on the memory system, the program in one RAM region (host-
// order words), one way.
std::vector<M68kSliceEnd> mcl68_run_on_memory(const std::vector<UINT8> &program, Mcl68Way way,
                                              std::vector<UINT8> *ram)
{
    static const MemReadEntry reads[] = {
        MEMORY_READ_MAP16,
        {0x000000, MCL68_RAM - 1, MemHandler(MH_RAM)},
        MAP_END,
    };
    static const MemWriteEntry writes[] = {
        MEMORY_WRITE_MAP16,
        {0x000000, MCL68_RAM - 1, MemHandler(MH_RAM)},
        MAP_END,
    };
    m68k_testbus_setup_cpu(1);
    ram->assign(MCL68_RAM, 0);
    for (size_t i = 0; i + 1 < program.size(); i += 2) {
        UINT16 w = (UINT16)((program[i] << 8) | program[i + 1]);
        std::memcpy(&(*ram)[i], &w, 2);
    }
    if (fake_memory_build({fake_memory_cpu_a24d16be(CPU_TYPE_M68000, reads, writes, ram->data(), MCL68_RAM)}) != 1)
        return {};
    memory_set_context(0);
    m68k_live_adapter = m68k_bus_a24d16be;
    m68k_set_window_shut(way == Mcl68Way::window_shut);
    m68k_set_table_dispatch(way == Mcl68Way::by_table);
    m68k_opview_forget();
    m68k_opview_sync(0);
    std::vector<M68kSliceEnd> ends = mcl68_slices();
    m68k_set_window_shut(false);
    m68k_set_table_dispatch(false);
    memory_shutdown();
    return ends;
}

// Opcodes whose loop case is not the table's call (that of an opcode no
// row claims).
int mcl68_inline_opcodes()
{
    return (int)std::count_if(std::begin(m68k_loop_targets), std::end(m68k_loop_targets),
                              [](void *t) { return t != m68k_loop_targets[0x4AFB]; });
}

TEST_F(M68kMcl68, InlineCasesEndEverySliceAsTheTableCalls)
{
    ZYLA_REQUIRE_TESTDATA("mcl68");
    std::vector<UINT8> program;
    ASSERT_TRUE(mcl68_load(&program));
    ASSERT_TRUE(mcl68_apply_patches(&program));

    std::vector<UINT8> inline_ram, table_ram;
    std::vector<M68kSliceEnd> inline_ends = mcl68_run_in_slices(program, &inline_ram);
    EXPECT_GT(mcl68_inline_opcodes(), 0);
    ASSERT_EQ(m68k_regs().pc, MCL68_DONE);

    std::memcpy(mcl68_saved_table, m68k_jump_table, sizeof mcl68_saved_table);
    std::fill(std::begin(m68k_jump_table), std::end(m68k_jump_table), mcl68_via_table);
    m68k_build_loop_cases();
    std::vector<M68kSliceEnd> table_ends = mcl68_run_in_slices(program, &table_ram);
    EXPECT_EQ(mcl68_inline_opcodes(), 0);
    std::memcpy(m68k_jump_table, mcl68_saved_table, sizeof mcl68_saved_table);
    m68k_build_loop_cases();

    expect_same_slices(inline_ends, table_ends);
    EXPECT_TRUE(inline_ram == table_ram);
}

// In the fetch window the loop takes each opcode by one host load below the
// window's bound, PC held as a host address. The program on the memory
// system, run in slices, once so, once with the window kept shut and once
// with every opcode through the table, ends every slice in the same state,
// the prefetch registers included, and leaves the same memory.
TEST_F(M68kMcl68, WindowFetchesEndEverySliceAsTheWholeRule)
{
    ZYLA_REQUIRE_TESTDATA("mcl68");
    std::vector<UINT8> program;
    ASSERT_TRUE(mcl68_load(&program));
    ASSERT_TRUE(mcl68_apply_patches(&program));

    std::vector<UINT8> window_ram, shut_ram, table_ram;
    std::vector<M68kSliceEnd> window_ends = mcl68_run_on_memory(program, Mcl68Way::fast, &window_ram);
    ASSERT_FALSE(window_ends.empty());
    EXPECT_EQ(m68k_regs().pc, MCL68_DONE);
    std::vector<M68kSliceEnd> shut_ends = mcl68_run_on_memory(program, Mcl68Way::window_shut, &shut_ram);
    std::vector<M68kSliceEnd> table_ends = mcl68_run_on_memory(program, Mcl68Way::by_table, &table_ram);

    expect_same_slices(window_ends, shut_ends);
    EXPECT_TRUE(window_ram == shut_ram);
    expect_same_slices(window_ends, table_ends);
    EXPECT_TRUE(window_ram == table_ram);
}

} // namespace
