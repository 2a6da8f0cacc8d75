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

#include <cstdio>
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

} // namespace
