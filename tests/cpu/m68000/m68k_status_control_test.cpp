// 68000 core, instructions ABCD to MULU and the MOVE family: the rules the
// single-step suite cannot show (privilege and model tests, the interrupt
// check after an SR write, stack switches, the 32-bit CHK forms, divide by
// zero, MOVEC and MOVES by model, rejected 68020 forms, idle loops that end
// the slice) and the MOVE cycle rule over every opcode.
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"
#include "base/errorlog.h"
#include "support/zyla_test.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

constexpr UINT32 CODE = 0x1000;
constexpr UINT32 SSP = 0x2000;
constexpr UINT32 USP = 0x3000;

// The handler address of vector n.
constexpr UINT32 vector_pc(UINT32 n) { return 0x10000 + 0x100 * n; }

class M68kStatusControl : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        standard(1);
    }

    // Supervisor mode, mask 7, SSP 0x2000, USP 0x3000, code at 0x1000,
    // vector n handled at 0x10000 + 0x100 * n.
    void standard(int model)
    {
        m68k_testbus_setup_cpu(model);
        for (UINT32 v = 0; v < 256; v++) m68k_testbus_poke32(v * 4, vector_pc(v));
        m68k_set_sr(0x2700);
        m68k_regs().stack_bank[4] = SSP;
        m68k_regs().stack_bank[0] = USP;
        m68k_regs().dar[15] = SSP;
        at(CODE);
    }

    void user_mode() { m68k_set_sr(0x0000); }

    static void at(UINT32 pc)
    {
        m68k_regs().pc = pc;
        m68k_regs().pref_addr = 1;
    }

    static void place(UINT32 a, std::initializer_list<UINT16> words)
    {
        for (UINT16 w : words) {
            m68k_testbus_poke16(a, w);
            a += 2;
        }
    }

    // Places the words at CODE and runs one instruction; its cycles.
    static int run(std::initializer_list<UINT16> words)
    {
        place(CODE, words);
        at(CODE);
        return m68k_testbus_step();
    }

    // The 68000 frame at A7: SR word, then PC long.
    static UINT32 stacked_sr() { return m68k_testbus_peek16(m68k_regs().dar[15]); }
    static UINT32 stacked_pc() { return m68k_testbus_peek32(m68k_regs().dar[15] + 2); }
};

// The error log into a file of a scratch folder while it lives.
class LogCapture {
public:
    LogCapture()
    {
        dir_ = test_temp_dir("m68k-status");
        if (dir_.empty()) dir_ = "/tmp";
        old_ = getcwd(nullptr, 0);
        if (chdir(dir_.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir_;
        log_enabled = 1;
        errorlog_open();
    }
    ~LogCapture()
    {
        errorlog_close();
        log_enabled = 0;
        unlink((dir_ + "/error.log").c_str());
        if (old_ && chdir(old_) != 0) ADD_FAILURE() << "cannot return to " << old_;
        std::free(old_);
        rmdir(dir_.c_str());
    }
    std::string text() const
    {
        std::fflush(errorlog_file());
        std::ifstream file(dir_ + "/error.log");
        std::stringstream all;
        all << file.rdbuf();
        return all.str();
    }

private:
    std::string dir_;
    char *old_;
};

// ---------------------------------------------------------------------------
// Privilege: the test comes before the extension word is fetched
// ---------------------------------------------------------------------------

TEST_F(M68kStatusControl, PrivilegedFormsInUserModeTakeVector8)
{
    struct Case {
        const char *name;
        UINT16 opcode;
    };
    const Case cases[] = {
        {"andi to sr", 0x027C}, {"eori to sr", 0x0A7C}, {"move #imm,sr", 0x46FC},
        {"move abs.l,sr", 0x46F9}, {"move a0,usp", 0x4E60}, {"move usp,a0", 0x4E68},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standard(1);
        user_mode();
        m68k_regs().dar[8] = 0x1234;
        m68k_set_ccr(0x15);
        int cycles = run({c.opcode, 0x0000, 0x0000});
        EXPECT_EQ(cycles, 34);
        EXPECT_EQ(m68k_regs().pc, vector_pc(8));
        EXPECT_EQ(m68k_regs().dar[15], SSP - 6);
        EXPECT_EQ(stacked_pc(), CODE);         // the opcode's address
        EXPECT_EQ(stacked_sr(), 0x0015u);      // the SR before, user mode
        EXPECT_EQ(m68k_regs().stack_bank[0], USP);
        EXPECT_EQ(m68k_regs().dar[8], 0x1234u);
        EXPECT_EQ(m68k_regs().int_mask, 0u);
    }
}

TEST_F(M68kStatusControl, MoveFromSrByModel)
{
    // The 68000 lets user mode read SR.
    user_mode();
    m68k_regs().dar[3] = 0xAAAA5555;
    m68k_set_ccr(0x04);
    EXPECT_EQ(run({0x40C3}), 6);
    EXPECT_EQ(m68k_regs().dar[3], 0xAAAA0004u);
    EXPECT_EQ(m68k_regs().pc, CODE + 2);

    // From the 68010 on it is privileged: 8-byte frame ending with 0x0020.
    standard(2);
    user_mode();
    EXPECT_EQ(run({0x40C3}), 38);
    EXPECT_EQ(m68k_regs().dar[15], SSP - 8);
    EXPECT_EQ(m68k_testbus_peek16(SSP - 2), 0x0020u);
    EXPECT_EQ(m68k_testbus_peek32(SSP - 6), CODE);
    EXPECT_EQ(m68k_testbus_peek16(SSP - 8), 0x0000u);
}

TEST_F(M68kStatusControl, MoveFromCcrIsIllegalOnThe68000Only)
{
    // abs.L form: the two address words stay unread, nothing is written.
    m68k_testbus_poke16(0x4000, 0xBEEF);
    EXPECT_EQ(run({0x42F9, 0x0000, 0x4000}), 34);
    EXPECT_EQ(m68k_regs().pc, vector_pc(4));
    EXPECT_EQ(stacked_pc(), CODE);
    EXPECT_EQ(m68k_testbus_peek16(0x4000), 0xBEEFu);

    standard(2);
    user_mode();
    m68k_regs().dar[3] = 0xFFFFFFFF;
    m68k_set_ccr(0x1F);
    EXPECT_EQ(run({0x42C3}), 4);
    EXPECT_EQ(m68k_regs().dar[3], 0xFFFF001Fu);
}

// ---------------------------------------------------------------------------
// SR writes: mask, stack switch, pending interrupt
// ---------------------------------------------------------------------------

TEST_F(M68kStatusControl, SrWriteTakesAPendingInterruptAboveTheNewMask)
{
    struct Case {
        const char *name;
        std::initializer_list<UINT16> code;
        int level;
        bool taken;
    };
    const Case cases[] = {
        {"move #0x2500,sr, level 6", {0x46FC, 0x2500}, 6, true},
        {"move #0x2700,sr, level 7", {0x46FC, 0x2700}, 7, false},
        {"move #0x2600,sr, level 6", {0x46FC, 0x2600}, 6, false},
        {"andi #0xf8ff,sr, level 1", {0x027C, 0xF8FF}, 1, true},
        {"eori #0x0700,sr, level 3", {0x0A7C, 0x0700}, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standard(1);
        m68k_regs().int_level = (UINT32)c.level << 8;   // pending under mask 7
        m68k_regs().int_cycles = 0;
        place(CODE, c.code);
        at(CODE);
        int cycles = m68k_testbus_step();
        EXPECT_EQ(cycles, c.code.begin()[0] == 0x46FC ? 16 : 20);   // the row only
        if (c.taken) {
            EXPECT_EQ(m68k_regs().pc, vector_pc(24 + c.level));
            EXPECT_EQ(stacked_pc(), CODE + 4);   // the instruction after
            EXPECT_EQ(m68k_regs().int_mask, (UINT32)c.level << 8);
            EXPECT_EQ(m68k_regs().int_cycles, 44u);
        } else {
            EXPECT_EQ(m68k_regs().pc, CODE + 4);
            EXPECT_EQ(m68k_regs().int_cycles, 0u);
        }
    }
}

TEST_F(M68kStatusControl, SrWriteSwitchesTheStackPointer)
{
    // ANDI clears S: the supervisor A7 goes to its slot, A7 becomes USP.
    run({0x027C, 0xDFFF});
    EXPECT_EQ(m68k_regs().flag_S, 0u);
    EXPECT_EQ(m68k_regs().dar[15], USP);
    EXPECT_EQ(m68k_regs().stack_bank[4], SSP);

    // EORI with 0x2000 toggles S the same way.
    standard(1);
    run({0x0A7C, 0x2000});
    EXPECT_EQ(m68k_regs().dar[15], USP);

    // MOVE A7,USP then MOVE #0,SR: the copied value is the active A7.
    standard(1);
    run({0x4E67});
    EXPECT_EQ(m68k_regs().stack_bank[0], SSP);
    run({0x46FC, 0x0000});
    EXPECT_EQ(m68k_regs().dar[15], SSP);
    EXPECT_EQ(m68k_get_sr(), 0x0000u);

    // MOVE (A7)+,SR steps A7 before the switch saves it.
    standard(1);
    m68k_testbus_poke16(SSP, 0x0000);
    run({0x46DF});
    EXPECT_EQ(m68k_regs().stack_bank[4], SSP + 2);
    EXPECT_EQ(m68k_regs().dar[15], USP);
}

TEST_F(M68kStatusControl, SrMaskAndCcrForms)
{
    run({0x46FC, 0xFFFF});
    EXPECT_EQ(m68k_get_sr(), 0xA71Fu);
    standard(4);
    m68k_regs().stack_bank[6] = 0x5000;
    run({0x46FC, 0xFFFF});
    EXPECT_EQ(m68k_get_sr(), 0xF71Fu);
    EXPECT_EQ(m68k_regs().dar[15], 0x5000u);   // the master stack

    standard(1);
    run({0x44FC, 0x00FF});
    EXPECT_EQ(m68k_get_sr(), 0x271Fu);       // the system byte unchanged
    run({0x023C, 0x0000});
    EXPECT_EQ(m68k_get_sr(), 0x2700u);
    m68k_set_ccr(0x1F);
    run({0x0A3C, 0xFFE0});
    EXPECT_EQ(m68k_get_sr(), 0x271Fu);
}

// ---------------------------------------------------------------------------
// Traps charged on top of the row: CHK and divide by zero
// ---------------------------------------------------------------------------

TEST_F(M68kStatusControl, DivideByZeroTrapsWithNothingChanged)
{
    m68k_regs().dar[8] = 0x4000;
    m68k_testbus_poke16(0x4000, 0);
    m68k_regs().dar[1] = 1234;
    m68k_set_ccr(0x0B);
    EXPECT_EQ(run({0x82D8}), 144 + 38);   // divu.w (a0)+,d1
    EXPECT_EQ(m68k_regs().dar[8], 0x4002u);
    EXPECT_EQ(m68k_regs().dar[1], 1234u);
    EXPECT_EQ(m68k_regs().pc, vector_pc(5));
    EXPECT_EQ(stacked_pc(), CODE + 2);     // the next instruction
    EXPECT_EQ(stacked_sr(), 0x270Bu);

    standard(1);
    EXPECT_EQ(run({0x83FC, 0x0000}), 162 + 38);   // divs.w #0,d1
    EXPECT_EQ(stacked_pc(), CODE + 4);
}

TEST_F(M68kStatusControl, DivsSpecialPairsAndOverflow)
{
    m68k_regs().dar[1] = 0x80000000;
    run({0x83FC, 0xFFFF});
    EXPECT_EQ(m68k_regs().dar[1], 0u);
    EXPECT_EQ(m68k_get_sr() & 0x0F, 0x04u);

    // 32768 / 1 overflows: V set, C and the register unchanged.
    m68k_regs().dar[1] = 32768;
    m68k_set_ccr(0x01);
    run({0x83FC, 0x0001});
    EXPECT_EQ(m68k_regs().dar[1], 32768u);
    EXPECT_EQ(m68k_get_sr() & 0x03, 0x03u);

    m68k_regs().dar[1] = (UINT32)-7;
    run({0x83FC, 0x0002});
    EXPECT_EQ(m68k_regs().dar[1], 0xFFFFFFFDu);
    EXPECT_EQ(m68k_get_sr() & 0x0F, 0x08u);
}

TEST_F(M68kStatusControl, ChkTrapWritesOnlyN)
{
    struct Case {
        UINT16 value, bound;
        bool traps;
        UINT32 n;
    };
    const Case cases[] = {
        {0x0005, 0x0005, false, 0}, {0x0000, 0x0000, false, 0}, {0xFFFF, 0x0005, true, 8},
        {0x0006, 0x0005, true, 0}, {0x0006, 0xFFFF, true, 0}, {0xFFFF, 0xFFFF, true, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        standard(1);
        m68k_regs().dar[0] = 0x12340000 | c.value;
        m68k_regs().dar[1] = c.bound;
        m68k_set_ccr(c.n ? 0x07 : 0x0F);   // N opposite to what a trap writes
        int cycles = run({0x4181});        // chk.w d1,d0
        if (c.traps) {
            EXPECT_EQ(cycles, 10 + 40);
            EXPECT_EQ(m68k_regs().pc, vector_pc(6));
            EXPECT_EQ(stacked_sr() & 0x0F, (c.n ? 0x07u : 0x0Fu) ^ 0x08u);
        } else {
            EXPECT_EQ(cycles, 10);
            EXPECT_EQ(m68k_get_sr() & 0x1F, 0x0Fu);
        }
    }
}

TEST_F(M68kStatusControl, ChkLongLogsAndTakesTheIllegalInstruction)
{
    const int models[] = {1, 2, 4};
    const int cost[] = {34, 38, 20};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(models[i]);
        LogCapture log;
        standard(models[i]);
        m68k_regs().dar[8] = 0x4000;
        EXPECT_EQ(run({0x4100}), cost[i]);   // chk.l d0,d0
        EXPECT_EQ(m68k_regs().pc, vector_pc(4));
        at(CODE + 0x10);
        place(CODE + 0x10, {0x4118, 0x0000});   // chk.l (a0)+,d0
        EXPECT_EQ(m68k_testbus_step(), cost[i]);
        EXPECT_EQ(m68k_regs().dar[8], 0x4000u);   // nothing addressed
        EXPECT_EQ(log.text(), "00001002: Chk 32d\n00001012: Chk 32\n");
        if (models[i] != 1) {
            // Format-0 frame with the vector offset 0x10.
            EXPECT_EQ(m68k_testbus_peek16(m68k_regs().dar[15] + 6), 0x0010u);
            EXPECT_EQ(m68k_testbus_peek32(m68k_regs().dar[15] + 2), CODE + 0x10);
        }
    }
    // CHK on an An bound has no row: no log line.
    LogCapture log;
    standard(1);
    EXPECT_EQ(run({0x4188}), 34);
    EXPECT_EQ(log.text(), "");
}

TEST_F(M68kStatusControl, LongMultiplyAndLongBranchTakeTheIllegalInstruction)
{
    const UINT16 opcodes[] = {0x4C3C, 0x4C18, 0x67FF, 0x60FF, 0x61FF};
    const int models[] = {1, 2, 4};
    const int cost[] = {34, 38, 20};
    for (UINT16 op : opcodes)
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(op);
            SCOPED_TRACE(models[i]);
            standard(models[i]);
            m68k_regs().dar[8 + 2] = 0x4000;
            m68k_regs().dar[0] = 7;
            EXPECT_EQ(run({op, 0x0000, 0x1234, 0x5678}), cost[i]);
            EXPECT_EQ(m68k_regs().pc, vector_pc(4));
            EXPECT_EQ(m68k_regs().dar[0], 7u);
            EXPECT_EQ(m68k_regs().dar[15], SSP - (models[i] == 1 ? 6 : 8));
            EXPECT_EQ(m68k_testbus_peek32(m68k_regs().dar[15] + 2), CODE);
        }
}

// ---------------------------------------------------------------------------
// MOVEC and MOVES by model
// ---------------------------------------------------------------------------

TEST_F(M68kStatusControl, MovecAndMovesAreIllegalOnThe68000)
{
    const std::initializer_list<UINT16> forms[] = {
        {0x4E7A, 0x0801}, {0x4E7B, 0x0801}, {0x0E10, 0x0800}, {0x0EB9, 0x0800, 0x0000, 0x4000},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.begin()[0]);
        standard(1);
        m68k_regs().vbr = 0;
        EXPECT_EQ(run(f), 34);
        EXPECT_EQ(m68k_regs().pc, vector_pc(4));
        EXPECT_EQ(stacked_pc(), CODE);
        EXPECT_EQ(m68k_regs().vbr, 0u);
    }
}

TEST_F(M68kStatusControl, MovecOnThe68010)
{
    // User mode: privilege violation, VBR unchanged, 38 cycles.
    standard(2);
    user_mode();
    m68k_regs().dar[0] = 0x1000;
    EXPECT_EQ(run({0x4E7B, 0x0801}), 38);
    EXPECT_EQ(m68k_regs().vbr, 0u);
    EXPECT_EQ(m68k_testbus_peek16(SSP - 2), 0x0020u);

    // Supervisor: VBR moves the vector table.
    standard(2);
    m68k_regs().dar[0] = 0x1000;
    EXPECT_EQ(run({0x4E7B, 0x0801}), 10);
    EXPECT_EQ(m68k_regs().vbr, 0x1000u);
    m68k_testbus_poke32(0x1010, 0x7000);
    run({0x4AFC});
    EXPECT_EQ(m68k_regs().pc, 0x7000u);

    // SFC keeps three bits; reading back clears the rest of the register.
    standard(2);
    m68k_regs().dar[0] = 0xFFFFFF79;
    m68k_regs().dar[1] = 0xFFFFFFFF;
    run({0x4E7B, 0x0000});
    run({0x4E7A, 0x1000});
    EXPECT_EQ(m68k_regs().sfc, 1u);
    EXPECT_EQ(m68k_regs().dar[1], 1u);

    // USP both ways through A7.
    standard(2);
    run({0x4E7B, 0xF800});
    EXPECT_EQ(m68k_regs().stack_bank[0], SSP);
    m68k_regs().stack_bank[0] = 0x4444;
    run({0x4E7A, 0xF800});
    EXPECT_EQ(m68k_regs().dar[15], 0x4444u);

    // Codes not served (CACR, MSP): one illegal instruction at the opcode.
    for (int model : {2, 4})
        for (UINT16 op : {0x4E7A, 0x4E7B})
            for (UINT16 code : {0x0002, 0x0803}) {
                SCOPED_TRACE(code);
                standard(model);
                m68k_regs().dar[1] = 0x55;
                EXPECT_EQ(run({op, (UINT16)(0x1000 | code)}), model == 2 ? 38 : 20);
                EXPECT_EQ(m68k_regs().pc, vector_pc(4));
                EXPECT_EQ(m68k_testbus_peek32(SSP - 6), CODE);
                EXPECT_EQ(m68k_testbus_peek16(SSP - 2), 0x0010u);
                EXPECT_EQ(m68k_regs().dar[1], 0x55u);
            }
}

TEST_F(M68kStatusControl, MovesOnThe68010)
{
    standard(2);
    m68k_regs().dar[15] = 0x4000;
    m68k_regs().dar[0] = 0xAB;
    EXPECT_EQ(run({0x0E1F, 0x0800}), 18);   // moves.b d0,(a7)+
    EXPECT_EQ(m68k_regs().dar[15], 0x4002u);
    EXPECT_EQ(m68k_testbus_peek8(0x4000), 0xABu);

    m68k_regs().dar[8] = 0x5000;
    run({0x0E18, 0x0800});                  // moves.b d0,(a0)+
    EXPECT_EQ(m68k_regs().dar[8], 0x5001u);

    m68k_regs().dar[8] = 0x6000;
    run({0x0E98, 0x8800});                  // moves.l a0,(a0)+
    EXPECT_EQ(m68k_testbus_peek32(0x6000), 0x6004u);

    m68k_regs().dar[8] = 0x7000;
    m68k_testbus_poke16(0x7000, 0x8000);
    m68k_regs().dar[1] = 0x12345678;
    run({0x0E50, 0x9000});                  // moves.w (a0),a1
    EXPECT_EQ(m68k_regs().dar[9], 0xFFFF8000u);
    run({0x0E50, 0x1000});                  // moves.w (a0),d1
    EXPECT_EQ(m68k_regs().dar[1], 0x12348000u);
}

// ---------------------------------------------------------------------------
// Idle loops end the slice; other self-branches do not
// ---------------------------------------------------------------------------

TEST_F(M68kStatusControl, BranchOrJumpToItselfEndsTheSlice)
{
    struct Case {
        const char *name;
        std::initializer_list<UINT16> code;
        int cost;
    };
    const Case cases[] = {
        {"bra.b *", {0x60FE}, 10},
        {"bra.w *", {0x6000, 0xFFFE}, 10},
        {"jmp (d16,pc) *", {0x4EFA, 0xFFFE}, 10},
        {"jmp abs.l *", {0x4EF9, 0x0000, 0x1000}, 12},
        {"jmp (a0) *", {0x4ED0}, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standard(1);
        m68k_regs().dar[8] = CODE;
        place(CODE, c.code);
        at(CODE);
        EXPECT_EQ(m68k_run_cycles(1000), 1000 + c.cost);
        EXPECT_EQ(m68k_regs().pc, CODE);
        EXPECT_EQ(m68k_run_cycles(5), 5 + c.cost);
    }
}

TEST_F(M68kStatusControl, OtherSelfBranchesRunOn)
{
    // beq.b * with Z set: 8 cycles a pass until the budget is gone.
    m68k_set_ccr(0x04);
    place(CODE, {0x67FE});
    at(CODE);
    EXPECT_EQ(m68k_run_cycles(80), 80);

    // jsr to itself pushes and does not end the slice.
    standard(1);
    place(CODE, {0x4EB9, 0x0000, 0x1000});
    at(CODE);
    EXPECT_EQ(m68k_run_cycles(200), 200);
    EXPECT_EQ(m68k_regs().dar[15], SSP - 4 * 10);
}

TEST_F(M68kStatusControl, BranchCostsByOutcome)
{
    struct Case {
        const char *name;
        int model;
        UINT16 ccr;
        std::initializer_list<UINT16> code;
        int cost;
        UINT32 pc;
    };
    const Case cases[] = {
        {"bne.b taken", 1, 0x00, {0x6610}, 8, CODE + 0x12},
        {"bne.b not taken", 1, 0x04, {0x6610}, 6, CODE + 2},
        {"bne.b not taken 68010", 2, 0x04, {0x6610}, 4, CODE + 2},
        {"bne.w not taken", 1, 0x04, {0x6600, 0x0100}, 12, CODE + 4},
        {"bne.w taken", 1, 0x00, {0x6600, 0x0100}, 10, CODE + 0x102},
        {"dbne taken", 1, 0x04, {0x56C8, 0xFFF0}, 10, CODE + 2 - 0x10},
        {"dbne true", 1, 0x00, {0x56C8, 0xFFF0}, 12, CODE + 4},
        {"dbf taken", 1, 0x00, {0x51C8, 0xFFF0}, 14, CODE + 2 - 0x10},
        {"dbne taken 68010", 2, 0x04, {0x56C8, 0xFFF0}, 12, CODE + 2 - 0x10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standard(c.model);
        m68k_set_ccr(c.ccr);
        m68k_regs().dar[0] = 0x00070001;
        EXPECT_EQ(run(c.code), c.cost);
        EXPECT_EQ(m68k_regs().pc, c.pc);
    }
    // The count expires: 14 on the 68000, 18 on the 68010; the high word stays.
    for (int model : {1, 2}) {
        standard(model);
        m68k_set_ccr(0x04);
        m68k_regs().dar[3] = 0x00050000;
        EXPECT_EQ(run({0x56CB, 0xFFF0}), model == 1 ? 14 : 18);
        EXPECT_EQ(m68k_regs().dar[3], 0x0005FFFFu);
        EXPECT_EQ(m68k_regs().pc, CODE + 4);
    }
}

TEST_F(M68kStatusControl, BranchOutOfTheOpcodeViewReselectsIt)
{
    // A taken branch beyond the memory the view covers asks the adapter
    // for the new base, as a jump does; inside it, it does not.
    m68k_opview.hi = 0x8000;
    int before = m68k_testbus_change_pc_calls();
    place(CODE, {0x6000, 0x7000});   // bra.w to 0x8002
    at(CODE);
    m68k_testbus_step();
    EXPECT_EQ(m68k_regs().pc, 0x8002u);
    EXPECT_EQ(m68k_testbus_change_pc_calls(), before + 1);
    place(0x8002, {0x6000, 0x0010});
    m68k_testbus_step();
    EXPECT_EQ(m68k_testbus_change_pc_calls(), before + 1);
}

// ---------------------------------------------------------------------------
// Run-time charges: shift counts and MOVEM registers
// ---------------------------------------------------------------------------

TEST_F(M68kStatusControl, ShiftAndMovemRunTimeCharges)
{
    struct Case {
        const char *name;
        int model;
        std::initializer_list<UINT16> code;
        UINT32 d1;
        int cost;
    };
    const Case cases[] = {
        {"asr.l d1,d0 by 10", 1, {0xE2A0}, 10, 28},
        {"lsr.l d1,d0 by 63", 1, {0xE2A8}, 63, 134},
        {"lsl.b d1,d0 by 64 (0)", 1, {0xE328}, 64, 6},
        {"asl.w #8,d0", 1, {0xE140}, 0, 22},
        {"lsl.l #8,d0", 1, {0xE188}, 0, 24},
        {"lsr.l d1,d0 by 10 on the 68020", 4, {0xE2A8}, 10, 16},
        {"movem.l all,-(a7)", 1, {0x48E7, 0xFFFF}, 0, 8 + 16 * 8},
        {"movem.w d0-d1,(a0)", 1, {0x4890, 0x0003}, 0, 12 + 2 * 4},
        {"movem.l (a0)+,none", 1, {0x4CD8, 0x0000}, 0, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        standard(c.model);
        m68k_regs().dar[1] = c.d1;
        m68k_regs().dar[8] = 0x4000;
        EXPECT_EQ(run(c.code), c.cost);
    }
}

TEST_F(M68kStatusControl, MovemPredecrementStoresTheOldRegister)
{
    for (int i = 0; i < 15; i++) m68k_regs().dar[i] = 0x100 * (UINT32)i;
    run({0x48E7, 0xFFFF});
    EXPECT_EQ(m68k_regs().dar[15], SSP - 64);
    EXPECT_EQ(m68k_testbus_peek32(SSP - 4), SSP);   // A7 from before
    EXPECT_EQ(m68k_testbus_peek32(SSP - 64), 0u);   // D0 lowest
    EXPECT_EQ(m68k_testbus_peek32(SSP - 60), 0x100u);
}

// ---------------------------------------------------------------------------
// The MOVE cycle rule over every opcode
// ---------------------------------------------------------------------------

// Modes by index: Dn An (An) (An)+ -(An) (d16,An) (d8,An,Xn) abs.w abs.l
// (d16,PC) (d8,PC,Xn) #imm; -1 for an encoding that is no mode.
int mode_index(UINT32 mode, UINT32 reg)
{
    if (mode < 7) return (int)mode;
    return reg <= 4 ? 7 + (int)reg : -1;
}

// Source and destination terms of the byte and word moves: base 4 (2 on
// the 68020) plus a term for each side.
const int bw_src[2][12] = {{0, 0, 4, 4, 6, 8, 10, 8, 12, 8, 10, 4}, {0, 0, 4, 4, 5, 5, 7, 4, 4, 5, 7, 2}};
const int bw_dst[2][9] = {{0, -1, 4, 4, 4, 8, 10, 8, 12}, {0, -1, 2, 2, 3, 3, 5, 2, 4}};
// The long moves: the 68010 takes 2 more into -(An).
const int l_src[2][12] = {{0, 0, 8, 8, 10, 12, 14, 12, 16, 12, 14, 8}, {0, 0, 4, 4, 5, 5, 7, 4, 4, 5, 7, 4}};
const int l_dst[2][9] = {{0, -1, 8, 8, 8, 12, 14, 12, 16}, {0, -1, 2, 2, 3, 3, 5, 2, 4}};

TEST_F(M68kStatusControl, MoveCycleRuleOverEveryOpcode)
{
    int moves = 0;
    for (UINT32 op = 0; op < 0x10000; op++) {
        UINT32 size = op >> 12;
        if (size < 1 || size > 3) continue;
        int src = mode_index((op >> 3) & 7, op & 7);
        int dst = mode_index((op >> 6) & 7, (op >> 9) & 7);
        bool byte = size == 1;
        bool valid = src >= 0 && dst >= 0 && dst <= 8 && !(byte && src == 1);
        if (valid && dst == 1) {
            // MOVEA for word and long; no byte form.
            if (byte) EXPECT_EQ(m68k_jump_table[op], m68k_raise_illegal_instruction) << std::hex << op;
            else EXPECT_NE(m68k_jump_table[op], m68k_raise_illegal_instruction) << std::hex << op;
            continue;
        }
        SCOPED_TRACE(std::to_string(op));
        if (!valid) {
            EXPECT_EQ(m68k_jump_table[op], m68k_raise_illegal_instruction);
            continue;
        }
        moves++;
        EXPECT_NE(m68k_jump_table[op], m68k_raise_illegal_instruction);
        bool lng = size == 2;
        const int(*s)[12] = lng ? l_src : bw_src;
        const int(*d)[9] = lng ? l_dst : bw_dst;
        int c000 = 4 + s[0][src] + d[0][dst];
        int c010 = c000 + (lng && dst == 4 ? 2 : 0);
        int c020 = 2 + s[1][src] + d[1][dst];
        EXPECT_EQ(m68k_cycle_tables[0][op], c000);
        EXPECT_EQ(m68k_cycle_tables[1][op], c010);
        EXPECT_EQ(m68k_cycle_tables[2][op], c020);
    }
    // Source opcodes 53 (byte) and 61 (word, long), destinations 50.
    EXPECT_EQ(moves, 53 * 50 + 2 * 61 * 50);
    for (UINT32 op = 0x7000; op < 0x8000; op++) {
        if (op & 0x100) EXPECT_EQ(m68k_jump_table[op], m68k_raise_illegal_instruction);
        else EXPECT_EQ(m68k_cycle_tables[0][op], 4);
    }
}

} // namespace
