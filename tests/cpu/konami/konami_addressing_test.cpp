// Konami CPU opcode tables and the post-byte decoder: the base cycle map,
// which opcodes take a memory operand, every indexed mode with its effective
// address, register change and extra cycles, the direct and extended forms,
// and the errors a program can cause.
#include "konami_fixture.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Base cycles by the opcode map; 0 marks an undefined opcode (which costs 1).
const UINT8 base_map[14][16] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 4, 4, 4, 4, 5, 5, 5, 5},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 7, 6},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 3, 3, 4, 4},
    {4, 4, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3, 0, 0, 0},
    {3, 3, 3, 3, 3, 3, 3, 3, 5, 5, 5, 5, 5, 5, 5, 5},
    {3, 3, 3, 3, 3, 3, 3, 3, 5, 5, 5, 5, 5, 5, 5, 5},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5},
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 6},
    {2, 2, 2, 4, 4, 4, 4, 4, 2, 2, 2, 2, 3, 3, 2, 0},
    {3, 2, 2, 11, 22, 11, 2, 4, 3, 3, 3, 3, 3, 3, 3, 3},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 3, 2},
    {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The opcodes with a memory operand ("m" in the map).
const std::set<int> memory_opcodes = {
    0x08, 0x09, 0x0A, 0x0B, 0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1E, 0x1F, 0x22, 0x23, 0x26,
    0x27, 0x2A, 0x2B, 0x2E, 0x2F, 0x32, 0x33, 0x36, 0x37, 0x39, 0x3A, 0x3B, 0x41, 0x43, 0x45,
    0x47, 0x49, 0x4B, 0x4D, 0x4F, 0x51, 0x53, 0x55, 0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x82,
    0x85, 0x88, 0x8B, 0x8E, 0x92, 0x95, 0x98, 0x9B, 0x9E, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7,
    0xA8, 0xA9, 0xB9, 0xBB, 0xBD, 0xBF, 0xC1, 0xC3, 0xC5, 0xC7, 0xC9, 0xCB};

TEST(KonamiTables, BaseCycles)
{
    int defined = 0;
    for (int op = 0; op < 256; op++) {
        UINT8 expected = op < 0xE0 ? base_map[op >> 4][op & 15] : 0;
        if (expected) defined++;
        EXPECT_EQ(konami_base_cycles((UINT8)op), expected ? expected : 1) << "opcode " << op;
    }
    EXPECT_EQ(defined, 197);
    EXPECT_EQ(memory_opcodes.size(), 72u);
}

TEST_F(KonamiTest, UndefinedOpcodeLogsAndCostsOne)
{
    code(0x1000, {0x00, 0xAE, 0xD1, 0xFF});
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x1001u);
    EXPECT_EQ(step(), 2);                    // the next byte runs as an opcode
    EXPECT_EQ(step(2), 2);
    EXPECT_EQ(log_text(), "KONAMI: illegal opcode at 1001\n"
                          "KONAMI: illegal opcode at 1003\n"
                          "KONAMI: illegal opcode at 1004\n");
}

// Every opcode run with an invalid post-byte: exactly the memory opcodes
// read one.
TEST_F(KonamiTest, MemoryOpcodesReadAPostbyte)
{
    std::set<int> found;
    size_t seen = 0;
    for (int op = 0; op < 256; op++) {
        set(KONAMI_S, 0x8000);
        set(KONAMI_U, 0);
        set(KONAMI_X, 0x3000);
        set(KONAMI_CC, 0);
        at(0x1000, {(UINT8)op, 0x27, 0x00, 0x00});
        step();
        std::string log = log_text();
        if (log.find("postbyte", seen) != std::string::npos) found.insert(op);
        seen = log.size();
    }
    EXPECT_EQ(found, memory_opcodes);
}

TEST_F(KonamiTest, InvalidPostbyteRunsOnAddressZero)
{
    ram[0x0000] = 0x77;
    code(0x1000, {0x12, 0x27, 0xAE});        // LDA with post-byte 0x27, NOP
    EXPECT_EQ(step(), 2);                    // no extra cycles
    EXPECT_EQ(reg(KONAMI_A), 0x77u);
    EXPECT_EQ(reg(KONAMI_PC), 0x1002u);
    EXPECT_EQ(log_text(), "KONAMI: Unknown/Invalid postbyte at PC = 1001\n");
    // The valid post-bytes: 104 of them log nothing.
    int valid = 0;
    for (int pb = 0; pb < 256; pb++) {
        size_t before = log_text().size();
        set(KONAMI_X, 0x3000);
        set(KONAMI_Y, 0x3000);
        set(KONAMI_U, 0x3000);
        set(KONAMI_S, 0x3000);
        at(0x1000, {0x12, (UINT8)pb, 0x00, 0x00});
        step();
        if (log_text().size() == before) valid++;
    }
    EXPECT_EQ(valid, 104);
}

// LDA through each mode. Code at 0x4000: 0x12, post-byte, tail bytes.
struct ModeCase {
    UINT8 postbyte;
    std::vector<UINT8> tail;
    UINT32 x, y, u, s, d;
    int pointer;          // address of the pointer word for indirect modes, -1 none
    UINT32 ea;
    int changed;          // register id changed by the mode, 0 none
    UINT32 changed_value;
    int extra;            // extra cycles
    UINT32 pc_after;      // 0: the address after the tail
};

const UINT32 X0 = 0x3000, Y0 = 0x3100, U0 = 0x3200, S0 = 0x3300;

const ModeCase mode_cases[] = {
    {0x20, {}, X0, Y0, U0, S0, 0, -1, 0x3000, KONAMI_X, 0x3001, 2, 0},
    {0x21, {}, 0xFFFF, Y0, U0, S0, 0, -1, 0xFFFF, KONAMI_X, 0x0001, 3, 0},
    {0x22, {}, X0, Y0, U0, S0, 0, -1, 0x2FFF, KONAMI_X, 0x2FFF, 2, 0},
    {0x23, {}, X0, Y0, U0, S0, 0, -1, 0x2FFE, KONAMI_X, 0x2FFE, 3, 0},
    {0x24, {0xFF}, 0x1000, Y0, U0, S0, 0, -1, 0x0FFF, 0, 0, 2, 0},
    {0x25, {0x12, 0x34}, 0x1000, Y0, U0, S0, 0, -1, 0x2234, 0, 0, 4, 0},
    {0x26, {}, X0, Y0, U0, S0, 0, -1, 0x3000, 0, 0, 0, 0},
    {0x30, {}, X0, Y0, U0, S0, 0, -1, 0x3100, KONAMI_Y, 0x3101, 2, 0},
    {0x53, {}, X0, Y0, U0, S0, 0, -1, 0x31FE, KONAMI_U, 0x31FE, 3, 0},
    {0x64, {0x10}, X0, Y0, U0, S0, 0, -1, 0x3310, 0, 0, 2, 0},
    {0x28, {}, X0, Y0, U0, S0, 0, 0x3000, 0x5000, KONAMI_X, 0x3001, 5, 0},
    {0x29, {}, 0xFFFF, Y0, U0, S0, 0, 0xFFFF, 0x5152, KONAMI_X, 0x0001, 6, 0},
    {0x2A, {}, X0, Y0, U0, S0, 0, 0x2FFF, 0x5003, KONAMI_X, 0x2FFF, 5, 0},
    {0x2B, {}, X0, Y0, U0, S0, 0, 0x2FFE, 0x5004, KONAMI_X, 0x2FFE, 6, 0},
    {0x2C, {0x10}, X0, Y0, U0, S0, 0, 0x3010, 0x5005, 0, 0, 4, 0},
    {0x2D, {0x01, 0x00}, X0, Y0, U0, S0, 0, 0x3100, 0x5006, 0, 0, 7, 0},
    {0x2E, {}, X0, Y0, U0, S0, 0, 0x3000, 0x5007, 0, 0, 3, 0},
    // The PC group counts from PC just after the post-byte.
    {0x74, {0x10}, X0, Y0, U0, S0, 0, -1, 0x4012, 0, 0, 2, 0},
    {0x75, {0x01, 0x00}, X0, Y0, U0, S0, 0, -1, 0x4102, 0, 0, 4, 0},
    {0x70, {}, X0, Y0, U0, S0, 0, -1, 0x4002, 0, 0, 2, 0x4003},
    {0x76, {}, X0, Y0, U0, S0, 0, -1, 0x4002, 0, 0, 0, 0},
    {0x7C, {0x20}, X0, Y0, U0, S0, 0, 0x4022, 0x5008, 0, 0, 4, 0},
    // Accumulator offsets: A and B signed, D unsigned.
    {0xA0, {}, X0, Y0, U0, S0, 0xF000, -1, 0x2FF0, 0, 0, 1, 0},
    {0xB1, {}, X0, Y0, U0, S0, 0x0010, -1, 0x3110, 0, 0, 1, 0},
    {0xA7, {}, 0xF000, Y0, U0, S0, 0x2000, -1, 0x1000, 0, 0, 4, 0},
    {0xA8, {}, X0, Y0, U0, S0, 0x0100, 0x3001, 0x5009, 0, 0, 4, 0},
    {0xE9, {}, X0, Y0, U0, S0, 0x0080, 0x3280, 0x500A, 0, 0, 4, 0},
    {0xDF, {}, X0, Y0, U0, S0, 0x0010, 0x3210, 0x500B, 0, 0, 7, 0},
    {0xF1, {}, X0, Y0, U0, S0, 0x0010, -1, 0x4012, 0, 0, 1, 0},
    // Absolute forms.
    {0x07, {0x56, 0x78}, X0, Y0, U0, S0, 0, -1, 0x5678, 0, 0, 2, 0},
    {0x0F, {0x60, 0x00}, X0, Y0, U0, S0, 0, 0x6000, 0x500C, 0, 0, 4, 0},
    {0xC4, {0x34}, X0, Y0, U0, S0, 0, -1, 0x1234, 0, 0, 1, 0},
    {0xCC, {0x40}, X0, Y0, U0, S0, 0, 0x1240, 0x500D, 0, 0, 4, 0},
};

TEST_F(KonamiTest, PostbyteModes)
{
    for (const ModeCase &c : mode_cases) {
        SCOPED_TRACE(testing::Message() << "post-byte 0x" << std::hex << (int)c.postbyte);
        std::memset(ram, 0, 0x10000);
        code(0x4000, {0x12, c.postbyte});
        for (size_t i = 0; i < c.tail.size(); i++) ram[0x4002 + i] = c.tail[i];
        set(KONAMI_PC, 0x4000);
        set(KONAMI_X, c.x);
        set(KONAMI_Y, c.y);
        set(KONAMI_U, c.u);
        set(KONAMI_S, c.s);
        set_d(c.d);
        set(KONAMI_DP, 0x12);
        if (c.pointer >= 0) put_word((UINT32)c.pointer, c.ea);
        ram[c.ea] = 0xA5;
        EXPECT_EQ(step(), 2 + c.extra);
        EXPECT_EQ(reg(KONAMI_A), 0xA5u);
        if (c.changed) {
            EXPECT_EQ(reg(c.changed), c.changed_value);
        }
        UINT32 pc = c.pc_after ? c.pc_after : 0x4002 + (UINT32)c.tail.size();
        EXPECT_EQ(reg(KONAMI_PC), pc);
    }
    EXPECT_EQ(log_text(), "");
}

// The decrement modes of the PC group move PC itself.
TEST_F(KonamiTest, PcDecrementModeRereadsThePostbyte)
{
    at(0x4000, {0x12, 0x72});                // LDA ,-PC: EA 0x4001
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(reg(KONAMI_A), 0x72u);
    EXPECT_EQ(reg(KONAMI_PC), 0x4001u);
}

TEST_F(KonamiTest, LeaHasNoDirectOrExtendedForm)
{
    set(KONAMI_X, 0x1234);
    code(0x1000, {0x08, 0x07, 0xAE, 0xAE});  // LEAX with post-byte 0x07
    EXPECT_EQ(step(), 4 + 2);
    EXPECT_EQ(reg(KONAMI_X), 0x1234u);
    EXPECT_EQ(reg(KONAMI_PC), 0x1002u);      // the address bytes run as opcodes
    EXPECT_EQ(step(), 2);
    code(0x1003, {0x0A, 0xC4});              // LEAU with post-byte 0xC4
    EXPECT_EQ(step(), 4 + 1);
    EXPECT_EQ(log_text(), "KONAMI: illegal opcode at 1002\nKONAMI: illegal opcode at 1005\n");
}

// The direct and extended forms of every memory instruction but LEA, JMP
// and JSR do the indexed form's work: the same registers, flags and memory
// afterwards, at one and two cycles more than ",X".
TEST_F(KonamiTest, DirectAndExtendedFormsMatchTheIndexedForm)
{
    struct Outcome {
        KonamiRegisterFile regs;
        std::vector<UINT8> memory;
        int cycles;
    };
    auto run = [&](int op, std::initializer_list<UINT8> operand) {
        std::memset(ram, 0, 0x10000);
        code(0x2080, {0x81, 0x02});
        KonamiRegisterFile start = {};
        start.d = 0x9234;
        start.dp = 0x2000;
        start.x = 0x2080;
        start.y = 0x2400;
        start.u = 3;
        start.s = 0x8000;
        start.cc = C_;
        konami_cpu_set_context(&start);
        set(KONAMI_PC, 0x1000);
        ram[0x1000] = (UINT8)op;
        code(0x1001, operand);
        Outcome o;
        o.cycles = step();
        konami_cpu_get_context(&o.regs);
        o.memory.assign(ram + 0x2000, ram + 0x3000);
        return o;
    };
    for (int op : memory_opcodes) {
        if (op <= 0x0B || op == 0xA8 || op == 0xA9) continue;
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << op);
        Outcome indexed = run(op, {0x26});
        Outcome direct = run(op, {0xC4, 0x80});
        Outcome extended = run(op, {0x07, 0x20, 0x80});
        for (const Outcome *o : {&direct, &extended}) {
            EXPECT_EQ(o->regs.d, indexed.regs.d);
            EXPECT_EQ(o->regs.x, indexed.regs.x);
            EXPECT_EQ(o->regs.y, indexed.regs.y);
            EXPECT_EQ(o->regs.u, indexed.regs.u);
            EXPECT_EQ(o->regs.s, indexed.regs.s);
            EXPECT_EQ(o->regs.dp, indexed.regs.dp);
            EXPECT_EQ(o->regs.cc, indexed.regs.cc);
            EXPECT_EQ(o->memory, indexed.memory);
        }
        EXPECT_EQ(direct.cycles, indexed.cycles + 1);
        EXPECT_EQ(extended.cycles, indexed.cycles + 2);
    }
    EXPECT_EQ(log_text(), "");
}

TEST_F(KonamiTest, JumpsThroughEachForm)
{
    set(KONAMI_DP, 0x20);
    at(0x1000, {0xA8, 0xC4, 0x40});          // JMP <0x40
    EXPECT_EQ(step(), 2 + 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x2040u);
    code(0x2040, {0xA9, 0x07, 0x30, 0x00});  // JSR 0x3000
    EXPECT_EQ(step(), 2 + 2);
    EXPECT_EQ(reg(KONAMI_PC), 0x3000u);
    EXPECT_EQ(reg(KONAMI_S), 0x7FFEu);
    EXPECT_EQ(word(0x7FFE), 0x2044u);        // the address after the JSR
    code(0x3000, {0x8F});                    // RTS
    EXPECT_EQ(step(), 5);
    EXPECT_EQ(reg(KONAMI_PC), 0x2044u);
    EXPECT_EQ(reg(KONAMI_S), 0x8000u);
}

} // namespace
