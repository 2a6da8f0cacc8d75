// 68000 core: instructions NBCD to UNPK on the flat test bus. The single-step
// suite covers the 68000 model's results; these tests hold the returns and
// traps with each model's frames, RESET, STOP and the stopped state, the
// run-time cycle charges by model and the forms the suite does not reach.
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"
#include "cpu/m68000/m68kzyla.h"
#include "support/zyla_test.h"

namespace {

class M68kReturnsTraps : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        standard(1);
    }

    // ISP 0x2000, USP 0x3000, MSP 0x4000, vector n at 0x10000 + 0x100 * n.
    static void standard(int model) { m68k_testbus_setup_standard(model); }

    // Code words; the prefetch is emptied so that the next fetch sees them.
    static void place(UINT32 a, std::initializer_list<UINT16> words)
    {
        for (UINT16 w : words) { m68k_testbus_poke16(a, w); a += 2; }
        m68k_regs().pref_addr = 1;
    }

    static UINT32 vector_pc(UINT32 v) { return 0x10000 + 0x100 * v; }
    static UINT32 sp() { return m68k_regs().dar[15]; }
};

int reset_calls;
void count_reset() { reset_calls++; }

// ---------------------------------------------------------------------------
// Returns
// ---------------------------------------------------------------------------

TEST_F(M68kReturnsTraps, RtsRtrAndRtd)
{
    place(0x1000, {0x4E75});   // rts
    m68k_testbus_poke32(0x2000, 0x5000);
    EXPECT_EQ(m68k_testbus_step(), 16);
    EXPECT_EQ(m68k_regs().pc, 0x5000u);
    EXPECT_EQ(sp(), 0x2004u);

    // RTR takes only the five condition codes from the popped word.
    standard(1);
    m68k_set_sr(0x251F);
    place(0x1000, {0x4E77});
    m68k_testbus_poke16(0x2000, 0xFFE0);
    m68k_testbus_poke32(0x2002, 0x6000);
    EXPECT_EQ(m68k_testbus_step(), 20);
    EXPECT_EQ(m68k_get_sr(), 0x2500u);
    EXPECT_EQ(m68k_regs().pc, 0x6000u);
    EXPECT_EQ(sp(), 0x2006u);

    // RTD #-4 on the 68010 leaves A7 where it was overall.
    standard(2);
    place(0x1000, {0x4E74, 0xFFFC});
    m68k_testbus_poke32(0x2000, 0x7000);
    EXPECT_EQ(m68k_testbus_step(), 16);
    EXPECT_EQ(m68k_regs().pc, 0x7000u);
    EXPECT_EQ(sp(), 0x2000u);

    // The 68000 has no RTD: vector 4, the opcode's address stacked.
    standard(1);
    place(0x1000, {0x4E74, 0xFFFC});
    EXPECT_EQ(m68k_testbus_step(), 34);
    EXPECT_EQ(m68k_regs().pc, vector_pc(4));
    EXPECT_EQ(sp(), 0x2000u - 6);
    EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1000u);
}

// Pushes a frame at A7 (from the top down) as the processor would have.
static void push_frame(UINT32 sr, UINT32 pc, int format_word = -1, UINT32 extra_long = 0, bool extra = false)
{
    if (extra) m68k_push32(extra_long);
    if (format_word >= 0) m68k_push16((UINT32)format_word);
    m68k_push32(pc);
    m68k_push16(sr);
}

TEST_F(M68kReturnsTraps, RteOnThe68000SwitchesToTheUserStack)
{
    push_frame(0x0013, 0x5000);
    place(0x1000, {0x4E73});
    EXPECT_EQ(m68k_testbus_step(), 20);
    EXPECT_EQ(m68k_regs().pc, 0x5000u);
    EXPECT_EQ(m68k_get_sr(), 0x0013u);
    EXPECT_EQ(sp(), 0x3000u);                      // the user stack
    EXPECT_EQ(m68k_regs().stack_bank[4], 0x2000u);   // just above the frame
}

TEST_F(M68kReturnsTraps, RteFramesOfThe68010)
{
    standard(2);
    push_frame(0x2004, 0x5000, 0x0000);
    place(0x1000, {0x4E73});
    EXPECT_EQ(m68k_testbus_step(), 24);
    EXPECT_EQ(m68k_regs().pc, 0x5000u);
    EXPECT_EQ(sp(), 0x2000u);
    EXPECT_EQ(m68k_get_sr(), 0x2004u);

    // Any other format is a format error; the frame stays on the stack.
    standard(2);
    push_frame(0x2004, 0x5000, 0x8008);
    place(0x1000, {0x4E73});
    EXPECT_EQ(m68k_testbus_step(), 4);
    EXPECT_EQ(m68k_regs().pc, vector_pc(14));
    EXPECT_EQ(sp(), 0x2000u - 8 - 8);
    EXPECT_EQ(m68k_testbus_peek16(sp()), 0x2700u);
    EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1000u);
    EXPECT_EQ(m68k_testbus_peek16(sp() + 6), 0x0038u);
    EXPECT_EQ(m68k_testbus_peek16(sp() + 14), 0x8008u);
}

TEST_F(M68kReturnsTraps, RteFramesOfThe68020)
{
    // Format 2: 12 bytes.
    standard(4);
    push_frame(0x2000, 0x5000, 0x201C, 0x0FFE, true);
    place(0x1000, {0x4E73});
    EXPECT_EQ(m68k_testbus_step(), 20);
    EXPECT_EQ(m68k_regs().pc, 0x5000u);
    EXPECT_EQ(sp(), 0x2000u);

    // A throwaway frame on the master stack whose SR selects the interrupt
    // stack: the return continues with the frame found there.
    standard(4);
    m68k_set_sr(0x3700);   // M set: A7 is the MSP
    ASSERT_EQ(sp(), 0x4000u);
    push_frame(0x2700, 0xDEAD, 0x1000 | 0x64);
    m68k_regs().stack_bank[4] = 0x2000 - 8;
    m68k_testbus_poke16(0x2000 - 8, 0x0015);
    m68k_testbus_poke32(0x2000 - 6, 0x5000);
    m68k_testbus_poke16(0x2000 - 2, 0x0064);
    place(0x1000, {0x4E73});
    EXPECT_EQ(m68k_testbus_step(), 20);
    EXPECT_EQ(m68k_regs().pc, 0x5000u);
    EXPECT_EQ(m68k_get_sr(), 0x0015u);
    EXPECT_EQ(sp(), 0x3000u);                      // user stack
    EXPECT_EQ(m68k_regs().stack_bank[6], 0x4000u);   // MSP above its frame
    EXPECT_EQ(m68k_regs().stack_bank[4], 0x2000u);   // ISP above its frame

    // Formats 3 to 15 are format errors.
    standard(4);
    push_frame(0x2000, 0x5000, 0x3000);
    place(0x1000, {0x4E73});
    EXPECT_EQ(m68k_testbus_step(), 4);
    EXPECT_EQ(m68k_regs().pc, vector_pc(14));
}

// A stack full of throwaway frames, each selecting the master stack again:
// RTE follows a bounded number of them, then takes the format error.
TEST_F(M68kReturnsTraps, RteThrowawayChainIsBounded)
{
    standard(4);
    m68k_set_sr(0x3700);
    for (UINT32 a = 0x4000; a < 0x4400; a += 8) {
        m68k_testbus_poke16(a, 0x3700);
        m68k_testbus_poke32(a + 2, 0xDEAD);
        m68k_testbus_poke16(a + 6, 0x1064);
    }
    place(0x1000, {0x4E73});
    EXPECT_EQ(m68k_testbus_step(), 4);
    EXPECT_EQ(m68k_regs().pc, vector_pc(14));
    UINT32 popped = sp() + 8 - 0x4000;   // the format error's 8-byte frame
    EXPECT_GT(popped, 0u);
    EXPECT_LE(popped, 8u * 8);
}

TEST_F(M68kReturnsTraps, RteTakesAnInterruptDueUnderTheNewMask)
{
    m68k_set_interrupt_level(3);   // pending, masked
    EXPECT_EQ(m68k_regs().pc, 0x1000u);
    push_frame(0x2000, 0x5000);
    place(0x1000, {0x4E73});
    m68k_testbus_step();
    EXPECT_EQ(m68k_regs().pc, vector_pc(27));
    EXPECT_EQ(m68k_get_sr() & 0x700, 0x300u);
    EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x5000u);   // the PC just popped
    EXPECT_EQ(m68k_regs().int_cycles, 44u);
}

TEST_F(M68kReturnsTraps, PrivilegedFormsInUserMode)
{
    const UINT16 opcodes[] = {0x4E73, 0x4E70, 0x4E72, 0x007C};   // rte, reset, stop, ori to sr
    for (UINT16 op : opcodes) {
        SCOPED_TRACE(op);
        standard(1);
        m68k_set_reset_callback(count_reset);
        reset_calls = 0;
        m68k_set_sr(0x0000);
        place(0x1000, {op, 0x2700});
        EXPECT_EQ(m68k_testbus_step(), 34);
        EXPECT_EQ(m68k_regs().pc, vector_pc(8));
        EXPECT_EQ(sp(), 0x2000u - 6);
        EXPECT_EQ(m68k_testbus_peek16(sp()), 0x0000u);
        EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1000u);
        EXPECT_EQ(m68k_regs().stop_bits, 0u);
        EXPECT_EQ(reset_calls, 0);
        EXPECT_EQ(m68k_regs().stack_bank[0], 0x3000u);
    }
}

// ---------------------------------------------------------------------------
// TRAP and TRAPV
// ---------------------------------------------------------------------------

struct TrapCase {
    int model;
    UINT16 opcode;
    UINT32 vector;
    int cycles;
    int frame_bytes;
    int format_word;   // -1: short frame
};

TEST_F(M68kReturnsTraps, TrapAndTrapvFramesByModel)
{
    const TrapCase cases[] = {
        {1, 0x4E4F, 47, 38, 6, -1},     {2, 0x4E4F, 47, 42, 8, 0x00BC},
        {4, 0x4E4F, 47, 24, 8, 0x00BC}, {1, 0x4E40, 32, 38, 6, -1},
        {1, 0x4E76, 7, 38, 6, -1},      {2, 0x4E76, 7, 38, 8, 0x001C},
        {4, 0x4E76, 7, 24, 12, 0x201C},
    };
    for (const TrapCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " op " << std::hex << c.opcode);
        standard(c.model);
        m68k_set_sr(0x2702);   // V set
        place(0x1000, {c.opcode});
        EXPECT_EQ(m68k_testbus_step(), c.cycles);
        EXPECT_EQ(m68k_regs().pc, vector_pc(c.vector));
        EXPECT_EQ(sp(), 0x2000u - c.frame_bytes);
        EXPECT_EQ(m68k_testbus_peek16(sp()), 0x2702u);
        EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1002u);   // the next instruction
        if (c.format_word >= 0) { EXPECT_EQ(m68k_testbus_peek16(sp() + 6), (UINT32)c.format_word); }
        if (c.frame_bytes == 12) { EXPECT_EQ(m68k_testbus_peek32(sp() + 8), 0x1000u); }
    }
    // TRAPV with V clear: the table's 4 cycles, nothing pushed.
    standard(1);
    place(0x1000, {0x4E76});
    EXPECT_EQ(m68k_testbus_step(), 4);
    EXPECT_EQ(m68k_regs().pc, 0x1002u);
    EXPECT_EQ(sp(), 0x2000u);
    // TRAP #n reads its vector relative to VBR.
    standard(2);
    m68k_regs().vbr = 0x8000;
    m68k_testbus_poke32(0x8000 + 0xBC, 0x9000);
    place(0x1000, {0x4E4F});
    m68k_testbus_step();
    EXPECT_EQ(m68k_regs().pc, 0x9000u);
}

// ---------------------------------------------------------------------------
// RESET and STOP
// ---------------------------------------------------------------------------

TEST_F(M68kReturnsTraps, ResetCallsTheCallbackAndCostsTheModelsCycles)
{
    const int cost[] = {132, 130, 518, 518};
    for (int model = 1; model <= 4; model++) {
        standard(model);
        m68k_set_reset_callback(count_reset);
        reset_calls = 0;
        m68k_regs().dar[0] = 0x1234;
        place(0x1000, {0x4E70});
        EXPECT_EQ(m68k_testbus_step(), cost[model - 1]);
        EXPECT_EQ(reset_calls, 1);
        EXPECT_EQ(m68k_regs().pc, 0x1002u);
        EXPECT_EQ(m68k_regs().dar[0], 0x1234u);
        EXPECT_EQ(m68k_get_sr(), 0x2700u);
    }
    // Without a callback of its own the core ignores it.
    standard(1);
    m68k_set_reset_callback(nullptr);
    place(0x1000, {0x4E70});
    EXPECT_EQ(m68k_testbus_step(), 132);
}

TEST_F(M68kReturnsTraps, StopWaitsForAnInterrupt)
{
    place(0x1000, {0x4E72, 0x2700, 0x4E71});
    EXPECT_EQ(m68k_run_cycles(100), 104);   // STOP ends the slice, its 4 charged
    EXPECT_EQ(m68k_regs().stop_bits, (UINT32)M68K_STOP_STOPPED);
    EXPECT_EQ(m68k_regs().pc, 0x1004u);
    EXPECT_EQ(m68k_run_cycles(50), 50);     // stopped: the whole budget
    EXPECT_EQ(m68k_regs().pc, 0x1004u);
    m68k_set_interrupt_level(3);            // masked: still stopped
    EXPECT_EQ(m68k_regs().stop_bits, (UINT32)M68K_STOP_STOPPED);
    m68k_set_interrupt_level(7);            // level 7 from below: taken
    EXPECT_EQ(m68k_regs().stop_bits, 0u);
    EXPECT_EQ(m68k_regs().pc, vector_pc(31));
    EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1004u);
}

TEST_F(M68kReturnsTraps, StopWithAnInterruptAlreadyDue)
{
    m68k_set_interrupt_level(3);
    place(0x1000, {0x4E72, 0x2000});
    EXPECT_EQ(m68k_run_cycles(100), 100 + 4 + 44);   // with the interrupt's cycles
    EXPECT_EQ(m68k_regs().stop_bits, 0u);
    EXPECT_EQ(m68k_regs().pc, vector_pc(27));
    EXPECT_EQ(m68k_testbus_peek16(sp()), 0x2000u);          // the SR STOP loaded
    EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1004u);
    EXPECT_EQ(m68k_get_sr() & 0x700, 0x300u);
}

TEST_F(M68kReturnsTraps, StopLoadsTheWholeStatusRegister)
{
    place(0x1000, {0x4E72, 0xFFFF});
    m68k_testbus_step();
    EXPECT_EQ(m68k_get_sr(), 0xA71Fu);   // the 68000's SR mask
    EXPECT_TRUE(m68k_regs().stop_bits & M68K_STOP_STOPPED);
    // Leaving supervisor mode swaps to the user stack.
    standard(1);
    place(0x1000, {0x4E72, 0x0000});
    m68k_testbus_step();
    EXPECT_EQ(sp(), 0x3000u);
    EXPECT_EQ(m68k_regs().stack_bank[4], 0x2000u);
}

TEST_F(M68kReturnsTraps, SavedStateKeepsBothStopBits)
{
    const UINT32 bits[] = {0, M68K_STOP_STOPPED, M68K_STOP_HALTED, M68K_STOP_STOPPED | M68K_STOP_HALTED};
    for (UINT32 b : bits) {
        m68k_regs().stop_bits = b;
        m68k_pack_state_for_save();
        m68k_regs().stop_bits = 0;
        m68k_unpack_state_after_load();
        EXPECT_EQ(m68k_regs().stop_bits, b);
    }
}

// ---------------------------------------------------------------------------
// Run-time cycles by model
// ---------------------------------------------------------------------------

struct CycleCase {
    const char *what;
    int model;
    UINT16 opcode;
    UINT32 d1;
    int cycles;
};

TEST_F(M68kReturnsTraps, RunTimeCyclesByModel)
{
    const CycleCase cases[] = {
        {"shi d0 true", 1, 0x52C0, 0, 6},      {"shi d0 true 68010", 2, 0x52C0, 0, 4},
        {"shi d0 true 68020", 4, 0x52C0, 0, 4}, {"sls d0 false", 1, 0x53C0, 0, 4},
        {"st d0", 1, 0x50C0, 0, 6},             {"sf d0", 1, 0x51C0, 0, 4},
        {"ror.b #8,d0", 1, 0xE018, 0, 22},      {"ror.b #1,d0", 1, 0xE218, 0, 8},
        {"roxl.l #8,d0", 1, 0xE190, 0, 24},     {"roxl.l #8,d0 68020", 4, 0xE190, 0, 12},
        {"ror.b d1,d0 63", 1, 0xE238, 63, 132}, {"ror.b d1,d0 63 68020", 4, 0xE238, 63, 71},
        {"rol.l d1,d0 32", 1, 0xE3B8, 32, 72},  {"rol.l d1,d0 33", 1, 0xE3B8, 33, 74},
        {"ror.l d1,d0 64", 1, 0xE2B8, 64, 8},   {"roxl.l d1,d0 33", 1, 0xE3B0, 33, 74},
        {"subq.w #1,a0", 1, 0x5348, 0, 8},      {"subq.w #1,a0 68010", 2, 0x5348, 0, 4},
        {"tst.w a0", 1, 0x4A48, 0, 34},         {"tst.w a0 68020", 4, 0x4A48, 0, 20},
    };
    for (const CycleCase &c : cases) {
        SCOPED_TRACE(c.what);
        standard(c.model);
        m68k_set_sr(0x2700);   // C and Z clear: HI holds
        m68k_regs().dar[1] = c.d1;
        place(0x1000, {c.opcode});
        EXPECT_EQ(m68k_testbus_step(), c.cycles);
    }
}

// ---------------------------------------------------------------------------
// Results the suite's cases do not pin down
// ---------------------------------------------------------------------------

struct RotateCase {
    const char *what;
    UINT16 opcode;
    UINT32 d0, d1;
    UINT32 x;          // X before, 0 or 1
    UINT32 d0_after;
    UINT32 ccr_after;
};

TEST_F(M68kReturnsTraps, RotateCountEdges)
{
    const RotateCase cases[] = {
        {"ror.l d1,d0 by 0", 0xE2B8, 0x80000001, 0, 1, 0x80000001, 0x18},
        {"ror.l d1,d0 by 64", 0xE2B8, 0x80000001, 64, 0, 0x80000001, 0x08},
        {"rol.l d1,d0 by 32", 0xE3B8, 0x00000003, 32, 0, 0x00000003, 0x01},
        {"roxr.b d1,d0 by 0", 0xE230, 0x12345600, 0, 1, 0x12345600, 0x15},
        {"roxr.b d1,d0 by 9", 0xE230, 0x12345600, 9, 1, 0x12345600, 0x15},
        {"roxr.b d1,d0 by 10", 0xE230, 0x12345601, 10, 0, 0x12345600, 0x15},
        {"roxl.l d1,d0 by 33", 0xE3B0, 0x00000001, 33, 1, 0x00000001, 0x11},
        {"roxl.l d1,d0 by 32", 0xE3B0, 0x00000001, 32, 1, 0x80000000, 0x19},
        {"roxl.w #1,d0", 0xE350, 0xFFFF8000, 0, 1, 0xFFFF0001, 0x11},
        {"ror.b #8,d0", 0xE018, 0x000000A5, 0, 0, 0x000000A5, 0x09},
        {"rol.b #8,d0", 0xE118, 0x000000A4, 0, 1, 0x000000A4, 0x18},
    };
    for (const RotateCase &c : cases) {
        SCOPED_TRACE(c.what);
        standard(1);
        m68k_set_ccr(c.x ? 0x10 : 0);
        m68k_regs().dar[0] = c.d0;
        m68k_regs().dar[1] = c.d1;
        place(0x1000, {c.opcode});
        m68k_testbus_step();
        EXPECT_EQ(m68k_regs().dar[0], c.d0_after);
        EXPECT_EQ(m68k_get_sr() & 0x1F, c.ccr_after);
    }
}

TEST_F(M68kReturnsTraps, SubqToAnAddressRegisterIsWholeAndKeepsTheFlags)
{
    m68k_set_ccr(0x15);
    m68k_regs().dar[8] = 0x10000;
    place(0x1000, {0x5348});   // subq.w #1,a0
    m68k_testbus_step();
    EXPECT_EQ(m68k_regs().dar[8], 0xFFFFu);
    EXPECT_EQ(m68k_get_sr() & 0x1F, 0x15u);
    m68k_regs().dar[8] = 0x10;
    place(0x1002, {0x5188});   // subq.l #8,a0
    m68k_testbus_step();
    EXPECT_EQ(m68k_regs().dar[8], 0x8u);
}

TEST_F(M68kReturnsTraps, MemoryTrafficOfTheReadModifyWriteForms)
{
    m68k_regs().dar[8] = 0x5000;
    m68k_testbus_log(true);
    place(0x1000, {0x4810});   // nbcd (a0) of 0 with X clear: read, no write
    m68k_set_ccr(0x02);
    m68k_testbus_step();
    ASSERT_EQ(m68k_testbus_accesses().size(), 1u);
    EXPECT_EQ(m68k_testbus_accesses()[0].kind, 'r');
    EXPECT_EQ(m68k_get_sr() & 0x1F, 0x0Au);   // N set, V kept, C and X clear

    m68k_testbus_poke8(0x5000, 0x80);
    m68k_testbus_log(true);
    place(0x1002, {0x4AD0});   // tas (a0) writes even an unchanged byte
    m68k_testbus_step();
    ASSERT_EQ(m68k_testbus_accesses().size(), 2u);
    EXPECT_EQ(m68k_testbus_accesses()[1].kind, 'w');
    EXPECT_EQ(m68k_testbus_accesses()[1].value, 0x80u);

    m68k_testbus_log(true);
    place(0x1004, {0x57D0});   // seq (a0): one write, no read
    m68k_testbus_step();
    ASSERT_EQ(m68k_testbus_accesses().size(), 1u);
    EXPECT_EQ(m68k_testbus_accesses()[0].kind, 'w');
    m68k_testbus_log(false);
}

TEST_F(M68kReturnsTraps, PeaPushesTheWholeAddressFormedFirst)
{
    place(0x1000, {0x4857});   // pea (a7)
    m68k_testbus_step();
    EXPECT_EQ(sp(), 0x2000u - 4);
    EXPECT_EQ(m68k_testbus_peek32(sp()), 0x2000u);
    place(0x1002, {0x4879, 0x7F12, 0x3456});   // pea abs.l, unmasked
    m68k_testbus_step();
    EXPECT_EQ(m68k_testbus_peek32(sp()), 0x7F123456u);
    place(0x1008, {0x487A, 0xFFFE});   // pea (-2,pc): the opcode's own address
    m68k_testbus_step();
    EXPECT_EQ(m68k_testbus_peek32(sp()), 0x1008u);
}

TEST_F(M68kReturnsTraps, OriToSrServesAPendingInterrupt)
{
    m68k_set_sr(0x2300);
    m68k_regs().int_level = 0x500;   // raised, not yet served
    place(0x1000, {0x007C, 0x0010});   // ori #$10,sr
    m68k_testbus_step();
    EXPECT_EQ(m68k_regs().pc, vector_pc(29));
    EXPECT_EQ(m68k_testbus_peek16(sp()), 0x2310u);
    EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1004u);
    // On the 68000 the SR mask removes T0 and M.
    standard(1);
    place(0x1000, {0x007C, 0x5000});
    m68k_testbus_step();
    EXPECT_EQ(m68k_get_sr(), 0x2700u);
}

// The 68020-only forms of TRAPcc, PACK, UNPK and RTM take vector 4 on every
// model, stacking the opcode's address and reading no operand.
TEST_F(M68kReturnsTraps, Only68020FormsAreIllegalOnEveryModel)
{
    const UINT16 opcodes[] = {0x50FC, 0x51FA, 0x5FFB, 0x8140, 0x8F4F, 0x818F, 0x8F88, 0x06CB};
    const int cost[] = {34, 38, 20, 20};
    for (int model = 1; model <= 4; model++)
        for (UINT16 op : opcodes) {
            SCOPED_TRACE(testing::Message() << "model " << model << " op " << std::hex << op);
            standard(model);
            m68k_regs().dar[15] = 0x2000;
            place(0x1000, {op, 0x1234, 0x5678});
            EXPECT_EQ(m68k_testbus_step(), cost[model - 1]);
            EXPECT_EQ(m68k_regs().pc, vector_pc(4));
            EXPECT_EQ(sp(), 0x2000u - (model == 1 ? 6 : 8));
            EXPECT_EQ(m68k_testbus_peek32(sp() + 2), 0x1000u);
        }
}

} // namespace
