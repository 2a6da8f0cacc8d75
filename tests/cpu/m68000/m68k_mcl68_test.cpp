// 68000 core: the MicroCore Labs whole-program opcode test (mcl68/
// Test_Suite.bin) on the flat test bus. The program runs its test routines
// and ends in a branch to itself at 0x00F000; a failed check branches to
// itself where it stands. Checks that expect what this core's rules define
// otherwise are patched out (m68k_mcl68_patches.h), each with its rule and
// each checked to be needed.
#include "m68k_mcl68_patches.h"
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"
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
    UINT32 dar[16], pc, ppc, sr, ir, pref_addr;
    int used;
    INT32 remaining;
    bool operator==(const M68kSliceEnd &) const = default;
};

constexpr UINT32 MCL68_RAM = 0x100000;
constexpr size_t MCL68_SLICE_CAP = 2000000;

m68k_handler mcl68_saved_table[0x10000];
void mcl68_via_table() { mcl68_saved_table[m68k_regs().ir](); }

std::vector<M68kSliceEnd> mcl68_run_in_slices(const std::vector<UINT8> &program, std::vector<UINT8> *ram)
{
    m68k_testbus_setup_cpu(1);
    m68k_testbus_clear();
    for (size_t i = 0; i < program.size(); i++) m68k_testbus_poke8((UINT32)i, program[i]);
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
        e.remaining = m68k_remaining_cycles;
        ends.push_back(e);
    }
    ram->resize(MCL68_RAM);
    for (UINT32 a = 0; a < MCL68_RAM; a++) (*ram)[a] = m68k_testbus_peek8(a);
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

    ASSERT_EQ(inline_ends.size(), table_ends.size());
    for (size_t i = 0; i < inline_ends.size(); i++)
        ASSERT_TRUE(inline_ends[i] == table_ends[i]) << "slice " << i << " of " << inline_ends.size() << std::hex
                                                     << ": pc 0x" << inline_ends[i].pc << " / 0x"
                                                     << table_ends[i].pc;
    EXPECT_TRUE(inline_ram == table_ram);
}

} // namespace
