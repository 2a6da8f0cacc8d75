// 68000 core: state and flags, the execute loop, exceptions, interrupts,
// reset, the prefetch and the effective addresses, on the flat test bus.
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"
#include "support/zyla_test.h"

namespace {

// The CPU state is global (m68k_regs()), so nothing in it belongs to the fixture object. A test
// may call standard() again in mid-body to start afresh, often on another model, without leftovers
// from its previous case.
class M68kCore : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        m68k_testbus_setup_cpu(1);
    }

    // Supervisor mode, mask 7, stack at 0x2000, VBR 0; every vector n points
    // at 0x10000 + 0x100 * n.
    void standard(int model)
    {
        m68k_testbus_setup_cpu(model);
        // Each vector gets its own handler address, so the PC after an exception tells which
        // vector was taken: vector 4 leads to 0x10400, vector 30 to 0x11E00.
        for (UINT32 v = 0; v < 256; v++) m68k_testbus_poke32(v * 4, 0x10000 + 0x100 * v);
        // Slot 4 of stack_bank is the supervisor stack while another stack is live; dar[15] is the
        // live A7. Writing SR can swap the two, so the slot is filled before m68k_set_sr and A7 is
        // written after it. Both then hold 0x2000 whatever the mode was.
        m68k_regs().stack_bank[4] = 0x2000;
        m68k_set_sr(0x2700);
        m68k_regs().dar[15] = 0x2000;
        m68k_regs().pc = 0x1000;
        // The prefetch holds one long at an address that is a multiple of 4. An odd pref_addr
        // matches no such address, so the next fetch must read memory.
        m68k_regs().pref_addr = 1;
    }

    // Writes the words one after another from a. It does not touch the prefetch: words placed over
    // a long that is still held stay unseen until another long is fetched or pref_addr is set to
    // 1.
    static void place(UINT32 a, std::initializer_list<UINT16> words)
    {
        for (UINT16 w : words) { m68k_testbus_poke16(a, w); a += 2; }
    }
};

// ---------------------------------------------------------------------------
// Status register and flags
// ---------------------------------------------------------------------------

TEST_F(M68kCore, SrMaskByModel)
{
    standard(1);
    // All ones show which bits a model keeps. Model 1 keeps T1, S, the mask and the five flags
    // (0xA71F); model 4 adds T0 and M (0xF71F). Setting M there also switches A7 to slot 6, and
    // the old A7 goes back to slot 4.
    m68k_set_sr(0xFFFF);
    EXPECT_EQ(m68k_get_sr(), 0xA71Fu);
    standard(4);
    m68k_regs().stack_bank[6] = 0x3000;
    m68k_set_sr(0xFFFF);
    EXPECT_EQ(m68k_get_sr(), 0xF71Fu);
    EXPECT_EQ(m68k_regs().dar[15], 0x3000u);   // the MSP
    EXPECT_EQ(m68k_regs().stack_bank[4], 0x2000u);
}

TEST_F(M68kCore, StackSwapOnSupervisorChange)
{
    standard(1);
    m68k_regs().dar[15] = 0x1000;
    m68k_regs().stack_bank[0] = 0x2000;
    // Clearing S saves the live A7 (0x1000) in slot 4 and loads slot 0 (0x2000). Setting S again
    // below reverses this and finds 0x1000 where the first switch left it.
    m68k_set_sr(0x0000);
    EXPECT_EQ(m68k_regs().dar[15], 0x2000u);
    EXPECT_EQ(m68k_regs().stack_bank[4], 0x1000u);
    EXPECT_EQ(m68k_get_register(nullptr, M68K_REG_USP), 0x2000u);   // live A7, not the slot
    m68k_set_sr(0x2000);
    EXPECT_EQ(m68k_regs().dar[15], 0x1000u);
}

TEST_F(M68kCore, CcrAndSplitFlagWords)
{
    standard(1);
    m68k_set_ccr(0x1F);
    EXPECT_EQ(m68k_get_sr(), 0x271Fu);
    // 0xE0 has none of the five flag bits, so the flags become clear, and the upper byte of SR
    // (0x27) must survive the write.
    m68k_set_ccr(0xE0);
    EXPECT_EQ(m68k_get_sr(), 0x2700u);
    // Only the named bit of each word counts.
    m68k_regs().flag_N = 0x180;
    m68k_regs().flag_C = 0x80;
    m68k_regs().flag_not_Z = 0x10000;
    m68k_regs().flag_X = 0x2FF;
    m68k_regs().flag_V = 0x17F;
    // Bit 7 of flag_N is set, so N is 1. Bit 8 is clear in flag_C (0x80) and flag_X (0x2FF), and
    // bit 7 is clear in flag_V (0x17F). Z is the odd one: the whole word counts, and 0x10000 is
    // not zero, so Z is 0. N alone gives 0x08.
    EXPECT_EQ(m68k_get_sr() & 0x1F, 0x08u);
}

// Each condition over every combination of X, N, Z, V and C, against the
// processor's definitions.
template <int CC> static bool cond_template() { return m68k_cond<CC>(); }
// Turns a run-time condition number into a template argument: the fold compares cc with each CC of
// the sequence and calls the one instantiation that matches. A number outside the sequence gives
// false.
template <int... CC> static bool cond_dispatch(int cc, std::integer_sequence<int, CC...>)
{
    bool r = false;
    ((cc == CC ? (r = cond_template<CC>(), 0) : 0), ...);
    return r;
}

TEST_F(M68kCore, ConditionsOverAllFlagCombinations)
{
    standard(1);
    for (UINT32 ccr = 0; ccr < 32; ccr++) {
        bool c = ccr & 1, v = ccr & 2, z = ccr & 4, n = ccr & 8;
        // The index is the processor's condition code: T, F, HI, LS, CC, CS, NE, EQ, VC, VS, PL,
        // MI, GE, LT, GT, LE. With ccr 0x09, for example, N and C are set and V and Z clear, so
        // LS, CS, NE, VC, MI, LT and LE hold, and T as ever.
        const bool want[16] = {true, false, !c && !z, c || z, !c, c, !z, z, !v, v, !n, n,
                               n == v, n != v, n == v && !z, z || n != v};
        m68k_set_ccr(ccr);
        // Wider stored words: readers must look at their bit only.
        m68k_regs().flag_N |= 0x300 & ~(n ? 0 : 0x80);
        // The noise is ORed in and leaves out the bit that carries the flag (0x100 for C, 0x80 for
        // V), so the flag's value stays as m68k_set_ccr stored it. A reader that tested the whole
        // word for non-zero would fail here.
        m68k_regs().flag_C |= 0x6FF & ~0x100u;
        m68k_regs().flag_V |= 0x17F & ~0x80u;
        for (int cc = 0; cc < 16; cc++) {
            EXPECT_EQ(m68k_condition_true(cc), want[cc]) << "cc " << cc << " ccr " << ccr;
            EXPECT_EQ(cond_dispatch(cc, std::make_integer_sequence<int, 16>()), want[cc]);
        }
    }
}

TEST_F(M68kCore, RegistersByNumber)
{
    standard(1);
    // Model 5 is not accepted and leaves the model at 1. Model 3 is accepted and has a 24-bit
    // address mask, unlike model 4, whose mask is the full 32 bits.
    m68k_set_register(M68K_REG_CPU_MODEL, 5);
    EXPECT_EQ(m68k_get_register(nullptr, M68K_REG_CPU_MODEL), 1u);
    m68k_set_register(M68K_REG_CPU_MODEL, 3);
    EXPECT_EQ(m68k_get_register(nullptr, M68K_REG_CPU_MODEL), 3u);
    EXPECT_EQ(m68k_regs().address_mask, 0xFFFFFFu);
    // Registers narrower than 32 bits are cut on writing: SFC keeps three bits (0x1F becomes 7)
    // and IR sixteen (0x12345 becomes 0x2345).
    m68k_set_register(M68K_REG_SFC, 0x1F);
    EXPECT_EQ(m68k_get_register(nullptr, M68K_REG_SFC), 7u);
    m68k_set_register(M68K_REG_IR, 0x12345);
    EXPECT_EQ(m68k_get_register(nullptr, M68K_REG_IR), 0x2345u);
    m68k_set_register(M68K_REG_PREF_ADDR, 0x40);
    EXPECT_EQ(m68k_get_register(nullptr, M68K_REG_PREF_ADDR), 1u);   // ignored
    EXPECT_EQ(m68k_get_register(nullptr, 99), 0u);
    m68k_set_register(M68K_REG_PC, 0x123456);
    EXPECT_EQ(m68k_regs().pc, 0x123456u);
    // Writing PC by number counts as a jump, so the bus must be told of the new address; the other
    // register writes above must not add to the count.
    EXPECT_EQ(m68k_testbus_change_pc_calls(), 1);
}

TEST_F(M68kCore, ModelAdjustments)
{
    standard(1);
    EXPECT_EQ(m68k_regs().adj_scc_true, 2);
    EXPECT_EQ(m68k_regs().reset_instruction_cycles, 132);
    standard(2);
    EXPECT_EQ(m68k_regs().adj_short_branch_fallthrough, -4);
    EXPECT_EQ(m68k_regs().adj_dbcc_exhausted, 6);
    standard(4);
    EXPECT_EQ(m68k_regs().reset_instruction_cycles, 518);
    EXPECT_EQ(m68k_regs().shift_count_cycle_shift, 0);
    EXPECT_EQ(m68k_regs().address_mask, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------------------
// Execute loop
// ---------------------------------------------------------------------------

TEST_F(M68kCore, StoppedSliceReturnsBudget)
{
    standard(1);
    m68k_regs().stop_bits = M68K_STOP_STOPPED;
    // Pending interrupt cycles are dropped, not subtracted, when the CPU is stopped: the slice
    // reports 100 cycles used, and int_cycles must not carry over into the next one.
    m68k_regs().int_cycles = 44;
    EXPECT_EQ(m68k_run_cycles(100), 100);
    EXPECT_EQ(m68k_remaining_cycles, 0);
    EXPECT_EQ(m68k_regs().int_cycles, 0u);
}

TEST_F(M68kCore, LoopChargesTableCyclesAndInterruptCycles)
{
    standard(1);
    // A run of line-A opcodes (4 cycles each) whose vector points back.
    m68k_testbus_poke32(10 * 4, 0x1000);
    place(0x1000, {0xA000, 0xA000});
    m68k_regs().int_cycles = 44;
    // Each pass takes the line-A exception and pushes a 6-byte frame. The 14 passes take 84 bytes
    // below 0x2000, well clear of the code at 0x1000.
    int used = m68k_run_cycles(100);
    // 56 remaining at the start: 14 instructions of 4 cycles.
    EXPECT_EQ(used, 100);
    EXPECT_EQ(m68k_remaining_cycles, 0);
    // The handler address is the opcode's own address, so the previous PC and the next PC are the
    // same.
    EXPECT_EQ(m68k_regs().ppc, m68k_regs().pc);
    // Overshoot is reported: a 34-cycle ILLEGAL with 10 cycles left.
    standard(1);
    m68k_testbus_poke32(4 * 4, 0x1000);
    place(0x1000, {0x4AFC});
    // An instruction that has started is charged in full: 10 - 34 leaves -24, and the slice
    // reports budget minus remainder, 10 + 24 = 34. The caller has to allow for more cycles than
    // it asked for.
    EXPECT_EQ(m68k_run_cycles(10), 34);
    EXPECT_EQ(m68k_remaining_cycles, -24);
}

TEST_F(M68kCore, SliceOperations)
{
    standard(1);
    m68k_slice_budget = 100;
    m68k_remaining_cycles = 60;
    // Cycles used are the budget minus the remainder, 100 - 60. Extending the slice raises both by
    // the same amount, so the count of used cycles does not move.
    EXPECT_EQ(m68k_slice_cycles_used(), 40);
    EXPECT_EQ(m68k_slice_cycles_left(), 60);
    m68k_extend_slice(10);
    EXPECT_EQ(m68k_slice_budget, 110);
    EXPECT_EQ(m68k_remaining_cycles, 70);
    // Cutting zeroes the remainder but leaves the budget at 110, so the 70 cycles not run are
    // counted as used.
    m68k_cut_slice();
    EXPECT_EQ(m68k_remaining_cycles, 0);
    EXPECT_EQ(m68k_slice_cycles_used(), 110);
    m68k_enter_halt();
    EXPECT_EQ(m68k_regs().stop_bits, (UINT32)M68K_STOP_HALTED);
}

// ---------------------------------------------------------------------------
// Exceptions
// ---------------------------------------------------------------------------

struct FrameCase {
    const char *what;
    int model;
    UINT16 opcode;
    UINT32 vector;
    int cycles;
    // 6 bytes are the SR word and the PC long, as on the 68000; 8 bytes add the format word of the
    // later models.
    int frame_bytes;
    // The top four bits are the frame format and the rest is the vector's offset, vector * 4:
    // vector 4 gives 0x0010, vector 10 gives 0x0028, vector 11 gives 0x002C.
    UINT16 format_word;   // 0: no format word
    bool stacks_opcode;   // stacked PC = opcode address (else address + 2)
};

// Here the exception's cycles stand in place of the opcode's own, unlike the TRAP class below. An
// opcode a model does not have must raise its exception before any operand work, so registers,
// memory and flags are checked for side effects.
TEST_F(M68kCore, ReplacingExceptionFramesAndCycles)
{
    const FrameCase cases[] = {
        {"ILLEGAL 68000", 1, 0x4AFC, 4, 34, 6, 0, true},
        {"ILLEGAL 68010", 2, 0x4AFC, 4, 38, 8, 0x0010, true},
        {"ILLEGAL 68020", 4, 0x4AFC, 4, 20, 8, 0x0010, true},
        {"unclaimed 0x4AFB", 1, 0x4AFB, 4, 34, 6, 0, true},
        {"unclaimed 0x4E7C", 1, 0x4E7C, 4, 34, 6, 0, true},
        {"line A 68000", 1, 0xA123, 10, 4, 6, 0, true},
        {"line A 68010", 2, 0xA000, 10, 4, 8, 0x0028, true},
        {"line F 68000", 1, 0xFFFF, 11, 4, 6, 0, true},
        {"cpGEN cp1 68000", 1, 0xF200, 11, 4, 6, 0, true},
        {"cpBcc 68020", 4, 0xF280, 11, 20, 8, 0x002C, true},
        {"CAS.W (A0) 68020", 8 / 2, 0x0CD0, 4, 20, 8, 0x0010, true},
        {"TRAPT.W 68000", 1, 0x50FA, 4, 34, 6, 0, true},
        {"BRA.L 68020", 4, 0x60FF, 4, 20, 8, 0x0010, true},
        {"BSR.L 68020", 4, 0x61FF, 4, 20, 8, 0x0010, true},
        {"BKPT #3 68010", 2, 0x484B, 4, 38, 8, 0x0010, true},
        {"BFTST (A0)+ unclaimed", 1, 0xE8D8, 4, 34, 6, 0, true},
        {"MULU.L 68000", 1, 0x4C00, 4, 34, 6, 0, true},
        {"LINK.L A7 68020", 4, 0x480F, 4, 20, 8, 0x0010, true},
        {"TST.W A0 68020", 4, 0x4A48, 4, 20, 8, 0x0010, true},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.what);
        standard(c.model);
        // Several of the opcodes address memory through A0. A known A0, with zero at the place it
        // points to, exposes a stray post-increment or write; CCR 0x15 (X, Z and C) does the same
        // for the flags.
        m68k_regs().dar[8] = 0x5000;
        m68k_set_ccr(0x15);
        place(0x1000, {c.opcode, 0x1234, 0x5678});
        UINT32 sr_before = m68k_get_sr();
        int cycles = m68k_testbus_step();
        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(m68k_regs().pc, 0x10000 + 0x100 * c.vector);
        UINT32 sp = m68k_regs().dar[15];
        EXPECT_EQ(sp, 0x2000u - c.frame_bytes);
        EXPECT_EQ(m68k_testbus_peek16(sp), sr_before);
        EXPECT_EQ(m68k_testbus_peek32(sp + 2), c.stacks_opcode ? 0x1000u : 0x1002u);
        if (c.format_word) { EXPECT_EQ(m68k_testbus_peek16(sp + 6), c.format_word); }
        EXPECT_EQ(m68k_regs().dar[8], 0x5000u);   // no operand touched
        EXPECT_EQ(m68k_testbus_peek16(0x5000), 0u);
        EXPECT_TRUE(m68k_regs().flag_S);
        EXPECT_EQ(m68k_get_sr() & 0x1F, 0x15u);
    }
}

TEST_F(M68kCore, ExceptionFromUserModeRunsOnInterruptStack)
{
    standard(1);
    m68k_set_sr(0x8000);   // user mode, T1 set
    // A7 must be set after the switch to user mode, because m68k_set_sr has just loaded it from
    // slot 0. The same call saved 0x2000 in slot 4, which is where the exception finds its stack.
    m68k_regs().dar[15] = 0x7000;
    place(0x1000, {0x4AFC});
    m68k_testbus_step();
    EXPECT_EQ(m68k_regs().dar[15], 0x2000u - 6);
    EXPECT_EQ(m68k_regs().stack_bank[0], 0x7000u);
    EXPECT_EQ(m68k_testbus_peek16(0x2000 - 6), 0x8000u);
    EXPECT_EQ(m68k_get_sr(), 0x2000u);   // T cleared, S set, mask unchanged
}

TEST_F(M68kCore, TrapClassFrames)
{
    // TRAP-class exceptions are charged on top of the row's cycles; on the
    // 68020 CHK, TRAPV and divide by zero push a format-2 frame.
    standard(4);
    // No instruction runs here, so the test supplies what one would have left: ppc is the
    // instruction's address and pc the one after it. The format-2 frame stacks both, pc at offset
    // 2 and ppc at offset 8.
    m68k_regs().ppc = 0x1000;
    m68k_regs().pc = 0x1004;
    m68k_remaining_cycles = 100;
    m68k_raise_trap(6);
    EXPECT_EQ(m68k_remaining_cycles, 100 - 40);
    UINT32 sp = m68k_regs().dar[15];
    ASSERT_EQ(sp, 0x2000u - 12);
    EXPECT_EQ(m68k_testbus_peek16(sp), 0x2700u);
    EXPECT_EQ(m68k_testbus_peek32(sp + 2), 0x1004u);
    EXPECT_EQ(m68k_testbus_peek16(sp + 6), 0x2018u);
    EXPECT_EQ(m68k_testbus_peek32(sp + 8), 0x1000u);
    EXPECT_EQ(m68k_regs().pc, 0x10600u);

    standard(4);   // TRAP #n stays format 0 on the 68020
    m68k_regs().pc = 0x1002;
    // TRAP #3 is vector 35, and 35 * 4 = 0x8C with format 0. The frame is 8 bytes, so the format
    // word lies at 0x1FFE.
    m68k_raise_trap(32 + 3);
    EXPECT_EQ(m68k_regs().dar[15], 0x2000u - 8);
    EXPECT_EQ(m68k_testbus_peek16(0x2000 - 2), 0x008Cu);

    standard(1);
    m68k_regs().pc = 0x1002;
    m68k_remaining_cycles = 0;
    m68k_raise_trap(32);
    // Raising a trap does not look at the budget: with nothing remaining, the count simply goes to
    // -34.
    EXPECT_EQ(m68k_remaining_cycles, -34);
    EXPECT_EQ(m68k_regs().dar[15], 0x2000u - 6);
    EXPECT_EQ(m68k_testbus_peek32(0x2000 - 4), 0x1002u);
}

TEST_F(M68kCore, PrivilegeViolationStacksOpcodeAddress)
{
    standard(2);
    m68k_set_sr(0x0000);
    m68k_regs().dar[15] = 0x7000;
    m68k_regs().ppc = 0x1000;
    m68k_regs().pc = 0x1002;
    // The check takes the cycles of the current opcode from cycle_table by IR, so IR has to be set
    // by hand when no opcode was fetched.
    m68k_regs().ir = 0x46FC;
    m68k_remaining_cycles = 100;
    EXPECT_FALSE(m68k_check_supervisor());
    // The violation costs 38 cycles in place of the opcode's own. Those are charged elsewhere, so
    // they are added back here; the two together come to exactly 38.
    EXPECT_EQ(m68k_remaining_cycles, 100 - 38 + m68k_regs().cycle_table[0x46FC]);
    EXPECT_EQ(m68k_testbus_peek32(0x2000 - 6), 0x1000u);
    EXPECT_EQ(m68k_testbus_peek16(0x2000 - 2), 0x0020u);
    EXPECT_EQ(m68k_regs().pc, 0x10800u);
    // The exception has entered supervisor mode, so the same check now passes and raises nothing.
    EXPECT_TRUE(m68k_check_supervisor());
}

// ---------------------------------------------------------------------------
// Interrupts
// ---------------------------------------------------------------------------

static int ack_answer;
static int ack_calls;
static int ack_level;
// Records each acknowledge and answers as the test chose: -1 asks for the autovector (24 + level),
// -2 for the spurious interrupt (24), and another value is taken as a vector number. The variables
// outlive a test, so a test that counts calls must clear ack_calls first.
static int test_ack(int level)
{
    ack_calls++;
    ack_level = level;
    return ack_answer;
}

TEST_F(M68kCore, MaskLoweredBySrTakesPendingInterrupt)
{
    standard(1);
    ack_answer = -1;
    ack_calls = 0;
    m68k_set_interrupt_ack_callback(test_ack);
    m68k_set_interrupt_level(6);
    EXPECT_EQ(ack_calls, 0);
    m68k_regs().pc = 0x1234;
    // An interrupt is taken when its level is above the mask. Level 6 stays pending under masks 7
    // and 6, and the write of mask 5 takes it at once, inside m68k_set_sr. That is why the stacked
    // SR is already 0x2500.
    m68k_set_sr(0x2600);
    EXPECT_EQ(ack_calls, 0);
    m68k_set_sr(0x2500);
    EXPECT_EQ(ack_calls, 1);
    EXPECT_EQ(ack_level, 6);
    EXPECT_EQ(m68k_regs().pc, 0x10000u + 0x100 * 30);
    EXPECT_EQ(m68k_get_sr() & 0x700, 0x600u);
    EXPECT_EQ(m68k_testbus_peek16(0x2000 - 6), 0x2500u);
    EXPECT_EQ(m68k_testbus_peek32(0x2000 - 4), 0x1234u);
    // The cost is put aside in int_cycles, not charged at once; the next slice pays for it.
    EXPECT_EQ(m68k_regs().int_cycles, 44u);
}

TEST_F(M68kCore, Level7IsAnEdge)
{
    standard(1);
    ack_answer = -1;
    ack_calls = 0;
    m68k_set_interrupt_ack_callback(test_ack);   // leaves INT_LEVEL alone
    // The mask is 7 here, and level 7 is still taken, because it is the change to 7 that counts.
    // Holding the level gives no second interrupt; it must drop and rise again.
    m68k_set_interrupt_level(7);
    EXPECT_EQ(ack_calls, 1);
    m68k_set_interrupt_level(7);
    EXPECT_EQ(ack_calls, 1);
    m68k_set_interrupt_level(0);
    m68k_set_interrupt_level(7);
    EXPECT_EQ(ack_calls, 2);
    // Under the default acknowledge every call with 7 is an edge.
    m68k_set_interrupt_ack_callback(nullptr);
    m68k_set_interrupt_level(0);
    m68k_set_interrupt_level(7);
    // The default acknowledge clears the level once the interrupt is taken, which is why the next
    // call with 7 interrupts again without a drop to 0 between.
    EXPECT_EQ(m68k_regs().int_level, 0u);
    UINT32 sp = m68k_regs().dar[15];
    m68k_set_interrupt_level(7);
    EXPECT_EQ(m68k_regs().dar[15], sp - 6);
}

TEST_F(M68kCore, AcknowledgeAnswers)
{
    // Level 3 gives vector 27 for -1. The answer 300 is beyond the 256 vectors, so no exception is
    // taken and PC stays at 0x1000, yet the CPU still leaves the stopped state.
    struct { int answer; UINT32 pc; } cases[] = {{-1, 0x10000 + 0x100 * 27}, {-2, 0x10000 + 0x100 * 24}, {64, 0x10000 + 0x100 * 64}, {300, 0x1000}};
    for (auto &c : cases) {
        standard(1);
        m68k_set_sr(0x2000);
        m68k_regs().stop_bits = M68K_STOP_STOPPED;
        ack_answer = c.answer;
        m68k_set_interrupt_ack_callback(test_ack);
        m68k_set_interrupt_level(3);
        EXPECT_EQ(m68k_regs().pc, c.pc) << c.answer;
        EXPECT_EQ(m68k_regs().stop_bits, 0u);
        // The level is stored where SR keeps its mask, level << 8, so the two can be compared
        // directly. This callback does not clear it, so the request stays.
        EXPECT_EQ(m68k_regs().int_level, 0x300u);
    }
}

TEST_F(M68kCore, ZeroVectorFallsBackToVector15)
{
    standard(2);
    m68k_set_sr(0x2000);
    m68k_testbus_poke32(64 * 4, 0);
    ack_answer = 64;
    m68k_set_interrupt_ack_callback(test_ack);
    m68k_set_interrupt_level(2);
    EXPECT_EQ(m68k_regs().pc, 0x10000u + 0x100 * 15);
    // Only the handler's address comes from vector 15; the frame still names the vector that was
    // acknowledged, 64 * 4 = 0x0100.
    EXPECT_EQ(m68k_testbus_peek16(0x2000 - 2), 0x0100u);
    EXPECT_EQ(m68k_regs().int_cycles, 4u);
}

TEST_F(M68kCore, HaltedTakesNoInterrupt)
{
    standard(1);
    m68k_set_sr(0x2000);
    m68k_regs().stop_bits = M68K_STOP_STOPPED | M68K_STOP_HALTED;
    m68k_set_interrupt_level(5);
    // The request ends the stopped state even though the halt keeps the exception from being
    // taken.
    EXPECT_EQ(m68k_regs().stop_bits, (UINT32)M68K_STOP_HALTED);
    EXPECT_EQ(m68k_regs().pc, 0x1000u);
    EXPECT_EQ(m68k_regs().int_cycles, 0u);
}

TEST_F(M68kCore, InterruptBetweenSlicesShortensNext)
{
    standard(1);
    m68k_testbus_poke32(10 * 4, 0x1000);
    place(0x1000, {0xA000, 0xA000});
    m68k_set_sr(0x2000);
    // Level 5 autovectors through 24 + 5 = 29. Pointing it at 0x1000 too puts the CPU back on the
    // line-A loop, so the slice holds nothing but 4-cycle instructions after the interrupt.
    m68k_testbus_poke32(29 * 4, 0x1000);
    m68k_set_interrupt_level(5);
    EXPECT_EQ(m68k_regs().int_cycles, 44u);
    // The first instruction starts with 56 cycles; the return still counts 44.
    EXPECT_EQ(m68k_run_cycles(100), 100);
}

// ---------------------------------------------------------------------------
// Reset
// ---------------------------------------------------------------------------

TEST_F(M68kCore, ResetLoadsStackAndPc)
{
    standard(1);
    m68k_testbus_poke32(0, 0xFF8000);
    m68k_testbus_poke32(4, 0x1000);
    m68k_set_sr(0x0013);   // user mode with X, V, C
    m68k_regs().vbr = 0x400;
    m68k_regs().stop_bits = 3;
    m68k_regs().dar[3] = 0x33;
    // Reset reads the stack pointer from address 0 and PC from address 4, although VBR was 0x400.
    // It sets S and mask 7 but keeps the flags (0x13) and the data registers.
    m68k_reset_core();
    EXPECT_EQ(m68k_regs().dar[15], 0xFF8000u);
    EXPECT_EQ(m68k_regs().pc, 0x1000u);
    EXPECT_EQ(m68k_get_sr(), 0x2713u);
    EXPECT_EQ(m68k_regs().vbr, 0u);
    EXPECT_EQ(m68k_regs().stop_bits, 0u);
    EXPECT_EQ(m68k_regs().dar[3], 0x33u);
    EXPECT_EQ(m68k_regs().pref_addr, 4u);
}

// ---------------------------------------------------------------------------
// Prefetch and opcode view
// ---------------------------------------------------------------------------

TEST_F(M68kCore, FetchLongAcrossPrefetchHalves)
{
    standard(1);
    place(0x1000, {0x1111, 0x2222, 0x3333, 0x4444});
    m68k_regs().pc = 0x1000;
    EXPECT_EQ(m68k_fetch_imm32(), 0x11112222u);
    EXPECT_EQ(m68k_regs().pref_addr, 0x1000u);
    EXPECT_EQ(m68k_regs().pc, 0x1004u);
    m68k_regs().pc = 0x1002;
    // The first word is the low half of the held long at 0x1000; the second needs the long at
    // 0x1004, which replaces it.
    EXPECT_EQ(m68k_fetch_imm32(), 0x22223333u);
    EXPECT_EQ(m68k_regs().pref_addr, 0x1004u);
    EXPECT_EQ(m68k_regs().pc, 0x1006u);
    m68k_regs().pc = 0x1005;   // odd: the word at PC - 1
    EXPECT_EQ(m68k_fetch_imm16(), 0x3333u);
}

TEST_F(M68kCore, WritesIntoPrefetchedLongAreNotSeen)
{
    standard(1);
    place(0x1000, {0x1111, 0x2222, 0x3333});
    m68k_regs().pc = 0x1000;
    // This one-word fetch already reads the whole long at 0x1000, including the word at 0x1002
    // that is overwritten next.
    m68k_fetch_imm16();
    m68k_testbus_poke16(0x1002, 0xBEEF);
    EXPECT_EQ(m68k_fetch_imm16(), 0x2222u);   // still the prefetched word
    m68k_testbus_poke16(0x1004, 0xCAFE);
    EXPECT_EQ(m68k_fetch_imm16(), 0xCAFEu);   // the next long is read now
    // A jump back inside the prefetched long reuses it.
    m68k_testbus_poke16(0x1006, 0xD00D);
    m68k_jump(0x1004);
    EXPECT_EQ(m68k_fetch_imm16(), 0xCAFEu);
    // The long at 0x1004 was read before 0xD00D was written to 0x1006, so its low half is still 0.
    EXPECT_EQ(m68k_fetch_imm16(), 0x0000u);
}

TEST_F(M68kCore, FetchOutsideTheViewReadsFFFF)
{
    standard(1);
    place(0x0FFC, {0x1111, 0x2222, 0x3333, 0x4444});
    m68k_opview.lo = 0x0800;
    // The upper bound is the first address outside the view: the long at 0x0FFC is still read,
    // while the word at 0x1000 gives 0xFFFF although memory holds 0x3333 there.
    m68k_opview.hi = 0x1000;
    m68k_regs().pc = 0x0FFC;
    EXPECT_EQ(m68k_fetch_imm32(), 0x11112222u);
    EXPECT_EQ(m68k_fetch_imm16(), 0xFFFFu);
    m68k_regs().pc = 0x07FE;
    EXPECT_EQ(m68k_fetch_imm16(), 0xFFFFu);
    m68k_regs().pc = 0xFFFFFC;
    EXPECT_EQ(m68k_fetch_imm16(), 0xFFFFu);
}

// ---------------------------------------------------------------------------
// Effective addresses
// ---------------------------------------------------------------------------

TEST_F(M68kCore, StepsOfPostIncrementAndPreDecrement)
{
    standard(1);
    m68k_areg(7) = 0x3000;
    m68k_areg(6) = 0x4000;
    // A byte step on A7 is 2, to keep the stack pointer even; on the other address registers it is
    // 1. The address returned is the one before a post-increment and after a pre-decrement.
    EXPECT_EQ((m68k_ea_address<M68K_EA_PI7, 1>(7)), 0x3000u);
    EXPECT_EQ(m68k_areg(7), 0x3002u);
    EXPECT_EQ((m68k_ea_address<M68K_EA_PI, 1>(6)), 0x4000u);
    EXPECT_EQ(m68k_areg(6), 0x4001u);
    EXPECT_EQ((m68k_ea_address<M68K_EA_PD7, 1>(7)), 0x3000u);
    EXPECT_EQ((m68k_ea_address<M68K_EA_PD, 4>(6)), 0x3FFDu);
    EXPECT_EQ((m68k_ea_address<M68K_EA_PI, 2>(6)), 0x3FFDu);
    EXPECT_EQ(m68k_areg(6), 0x3FFFu);
}

TEST_F(M68kCore, DisplacementAbsoluteAndPcModes)
{
    standard(1);
    place(0x1000, {0xFFFE, 0x8000, 0x0012, 0x3456, 0x8010});
    m68k_regs().pc = 0x1000;
    m68k_areg(2) = 0x100;
    // (d16,PC) with -2 addresses the opcode before the extension word.
    EXPECT_EQ((m68k_ea_address<M68K_EA_PCDI, 2>(0)), 0x0FFEu);
    // Each mode takes its extension words at PC and moves PC on, so these checks depend on their
    // order. The absolute word is sign-extended and not cut to 24 bits at this stage.
    EXPECT_EQ((m68k_ea_address<M68K_EA_AW, 2>(0)), 0xFFFF8000u);
    EXPECT_EQ((m68k_ea_address<M68K_EA_AL, 2>(0)), 0x00123456u);
    EXPECT_EQ((m68k_ea_address<M68K_EA_DI, 2>(2)), 0x100u - 0x7FF0u);
    // A read of an abs.w address goes to its low 24 bits.
    m68k_testbus_poke16(0xFF8000, 0xABCD);
    place(0x1000, {0x8000});
    m68k_regs().pc = 0x1000;
    EXPECT_EQ((m68k_ea_read<M68K_EA_AW, 2>(0)), 0xABCDu);
}

TEST_F(M68kCore, ImmediateAndRegisterOperands)
{
    standard(1);
    place(0x1000, {0x12AB, 0xBEEF, 0x1234, 0x5678});
    m68k_regs().pc = 0x1000;
    // A byte immediate takes up a full word and uses its low half, so PC moves by 2 and the next
    // operand starts at 0xBEEF.
    EXPECT_EQ((m68k_ea_read<M68K_EA_IMM, 1>(0)), 0xABu);
    EXPECT_EQ((m68k_ea_read<M68K_EA_IMM, 2>(0)), 0xBEEFu);
    EXPECT_EQ((m68k_ea_read<M68K_EA_IMM, 4>(0)), 0x12345678u);
    m68k_dreg(3) = 0x11223344;
    m68k_ea_write<M68K_EA_DN, 1>(3, 0x1FF);
    EXPECT_EQ(m68k_dreg(3), 0x112233FFu);
    m68k_ea_write<M68K_EA_DN, 2>(3, 0xABCDEF);
    EXPECT_EQ(m68k_dreg(3), 0x1122CDEFu);
    m68k_areg(1) = 0x2100;
    // The operand works out its address once and uses it for both the read and the write.
    // Computing it for each access would decrement A1 twice and write to another word.
    auto op = m68k_ea_operand<M68K_EA_PD, 2>(1);
    op.write(op.read() + 5);
    EXPECT_EQ(m68k_areg(1), 0x20FEu);
    EXPECT_EQ(m68k_testbus_peek16(0x20FE), 5u);
}

TEST_F(M68kCore, BriefIndexWords)
{
    standard(1);
    m68k_dreg(1) = 0x0001FFFF;   // low word -1
    m68k_areg(2) = 0x1000;
    // D1.W, displacement +4: 0x1000 - 1 + 4.
    place(0x1000, {0x1004, 0x1F04});
    m68k_regs().pc = 0x1000;
    EXPECT_EQ(m68k_index_ea(m68k_areg(2)), 0x1003u);
    // On the 68000 bit 8 and the scale bits are ignored.
    m68k_dreg(1) = 2;
    // 0x1F04 is D1.L with scale 8 and bit 8 set. With both ignored the sum is 0x1000 + 2 + 4.
    EXPECT_EQ(m68k_index_ea(m68k_areg(2)), 0x1006u);
    // On the 68020 the scale applies: D1.L * 8 + 4.
    standard(4);
    m68k_dreg(1) = 2;
    place(0x1000, {0x1E04});
    m68k_regs().pc = 0x1000;
    EXPECT_EQ(m68k_index_ea(0x1000), 0x1014u);
}

TEST_F(M68kCore, FullFormatIndexWords)
{
    standard(4);
    m68k_remaining_cycles = 100;
    // Base and index suppressed, no displacements: address 0, no extra cycles.
    place(0x1000, {0x01D0});
    m68k_regs().pc = 0x1000;
    EXPECT_EQ(m68k_index_ea(0x5000), 0u);
    EXPECT_EQ(m68k_regs().pc, 0x1002u);
    EXPECT_EQ(m68k_remaining_cycles, 100);
    // Long base displacement, word outer, pre-indexed memory indirect.
    m68k_dreg(0) = 0x10;
    place(0x1000, {0x0132, 0x0000, 0x3000, 0x0008});
    m68k_testbus_poke32(0x3000 + 0x200 + 0x10, 0x00400000);
    m68k_regs().pc = 0x1000;
    // The previous fetch left the long at 0x1000 in the prefetch. Without this the old extension
    // word 0x01D0 would be decoded again.
    m68k_regs().pref_addr = 1;
    // The base, the displacement and D0.W are added before the memory access: 0x200 + 0x3000 +
    // 0x10 = 0x3210. The long there, 0x00400000, plus the outer displacement 8 is the address.
    EXPECT_EQ(m68k_index_ea(0x200), 0x00400008u);
    EXPECT_EQ(m68k_regs().pc, 0x1008u);
    EXPECT_EQ(m68k_remaining_cycles, 100 - 13);
}

} // namespace
