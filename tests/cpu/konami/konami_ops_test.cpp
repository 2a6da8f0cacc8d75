// Konami CPU instructions: results and flags of each family over tables of
// cases, branches under every flag combination, stacks, transfers, the
// block operations, decrement-and-branch and the output line.
#include "konami_fixture.h"

#include <cstring>
#include <vector>

namespace {

// One instruction at 0x1000 on D, X, Y and CC (U = 0x7000, S = 0x8000).
struct RegCase {
    // Label handed to SCOPED_TRACE, so a failed check says which row it came from.
    const char *name;
    // Opcode plus every post-byte and operand byte. The size doubles as the expected advance of
    // PC, so a missing or surplus byte here fails the row.
    std::vector<UINT8> code;
    // State before the instruction. D carries A in its high byte and B in its low byte, so 0x7F00
    // means A = 0x7F and B = 0.
    UINT32 d, x, y, cc;
    // State after it. All four are compared in full, so a register the instruction leaves alone
    // must repeat its input value.
    UINT32 d_out, x_out, y_out, cc_out;
};

// Input flags are often preset so that a row shows whether the instruction clears, sets or keeps
// them. "SUBA borrow keeps H" starts with H, takes 0 - 1 to 0xFF and expects H still there beside
// N and C. Results split over two registers follow the same layout: MULXY turns 0x1234 * 0x5678 =
// 0x06260060 into X = 0x0626 and Y = 0x0060, and DIVXB turns 1000 / 7 into X = 142 with the
// remainder 6 in B.
const RegCase reg_cases[] = {
    // 8-bit arithmetic and logic.
    {"ADDA overflow", {0x14, 0x01}, 0x7F00, 0, 0, 0, 0x8000, 0, 0, N_ | V_ | H_},
    {"ADDA carry", {0x14, 0x01}, 0xFF00, 0, 0, 0, 0x0000, 0, 0, Z_ | C_ | H_},
    {"ADCA", {0x18, 0x0F}, 0x1000, 0, 0, C_, 0x2000, 0, 0, H_},
    {"SUBA borrow keeps H", {0x1C, 0x01}, 0x0000, 0, 0, H_, 0xFF00, 0, 0, H_ | N_ | C_},
    {"SUBA overflow", {0x1C, 0x01}, 0x8000, 0, 0, 0, 0x7F00, 0, 0, V_},
    {"SBCA", {0x20, 0x00}, 0x0000, 0, 0, C_, 0xFF00, 0, 0, N_ | C_},
    {"CMPA equal", {0x34, 0x05}, 0x0500, 0, 0, N_ | C_, 0x0500, 0, 0, Z_},
    {"ANDA", {0x24, 0x0F}, 0xF000, 0, 0, V_ | C_, 0x0000, 0, 0, Z_ | C_},
    {"BITA", {0x28, 0x80}, 0x8000, 0, 0, 0, 0x8000, 0, 0, N_},
    {"EORA", {0x2C, 0x0F}, 0xFF00, 0, 0, 0, 0xF000, 0, 0, N_},
    {"ORA", {0x30, 0x00}, 0x0000, 0, 0, N_, 0x0000, 0, 0, Z_},
    {"LDA", {0x10, 0x00}, 0x1200, 0, 0, N_ | V_ | C_, 0x0000, 0, 0, Z_ | C_},
    {"ADDB overflow", {0x15, 0x01}, 0x007F, 0, 0, 0, 0x0080, 0, 0, N_ | V_ | H_},
    {"ADCB half carry", {0x19, 0x08}, 0x0008, 0, 0, C_, 0x0011, 0, 0, H_},
    {"SUBB", {0x1D, 0x10}, 0x0008, 0, 0, H_, 0x00F8, 0, 0, H_ | N_ | C_},
    {"CMPB", {0x35, 0x02}, 0x0001, 0, 0, 0, 0x0001, 0, 0, N_ | C_},
    {"ORB", {0x31, 0x80}, 0x0001, 0, 0, 0, 0x0081, 0, 0, N_},
    {"LDB", {0x11, 0x7F}, 0xAA00, 0, 0, Z_, 0xAA7F, 0, 0, 0},
    // 16-bit arithmetic.
    {"LDD", {0x40, 0x80, 0x00}, 0, 0, 0, 0, 0x8000, 0, 0, N_},
    {"ADDD overflow", {0x54, 0x00, 0x01}, 0x7FFF, 0, 0, H_, 0x8000, 0, 0, H_ | N_ | V_},
    {"ADDD carry", {0x54, 0x00, 0x01}, 0xFFFF, 0, 0, 0, 0x0000, 0, 0, Z_ | C_},
    {"SUBD borrow", {0x56, 0x00, 0x01}, 0x0000, 0, 0, 0, 0xFFFF, 0, 0, N_ | C_},
    {"CMPD equal", {0x4A, 0x12, 0x34}, 0x1234, 0, 0, 0, 0x1234, 0, 0, Z_},
    {"CMPX overflow", {0x4C, 0x00, 0x01}, 0, 0x8000, 0, N_ | C_, 0, 0x8000, 0, V_},
    {"CMPY borrow", {0x4E, 0x00, 0x02}, 0, 0, 0x0001, 0, 0, 0, 0x0001, N_ | C_},
    {"LDX", {0x42, 0x00, 0x00}, 0, 0x1234, 0, V_, 0, 0, 0, Z_},
    {"LDY", {0x44, 0xFF, 0xFF}, 0, 0, 0, 0, 0, 0, 0xFFFF, N_},
    // Single-operand operations on A and B.
    {"CLRA", {0x80}, 0x5500, 0, 0, 0x0F, 0x0000, 0, 0, Z_},
    {"CLRB", {0x81}, 0x0055, 0, 0, N_, 0x0000, 0, 0, Z_},
    {"COMA", {0x83}, 0x0F00, 0, 0, V_, 0xF000, 0, 0, N_ | C_},
    {"COMB", {0x84}, 0x00FF, 0, 0, 0, 0x0000, 0, 0, Z_ | C_},
    {"NEGA 0x80", {0x86}, 0x8000, 0, 0, 0, 0x8000, 0, 0, N_ | V_ | C_},
    {"NEGA 0", {0x86}, 0x0000, 0, 0, C_, 0x0000, 0, 0, Z_},
    {"NEGB 1", {0x87}, 0x0001, 0, 0, 0, 0x00FF, 0, 0, N_ | C_},
    {"INCA 0x7F", {0x89}, 0x7F00, 0, 0, C_, 0x8000, 0, 0, N_ | V_ | C_},
    {"INCA 0xFF", {0x89}, 0xFF00, 0, 0, 0, 0x0000, 0, 0, Z_},
    {"INCB", {0x8A}, 0x0080, 0, 0, V_, 0x0081, 0, 0, N_},
    {"DECA 0x80", {0x8C}, 0x8000, 0, 0, 0, 0x7F00, 0, 0, V_},
    {"DECA 1", {0x8C}, 0x0100, 0, 0, N_, 0x0000, 0, 0, Z_},
    {"DECB 0", {0x8D}, 0x0000, 0, 0, C_, 0x00FF, 0, 0, N_ | C_},
    {"TSTA", {0x90}, 0x8000, 0, 0, V_ | C_, 0x8000, 0, 0, N_ | C_},
    {"TSTB", {0x91}, 0x0000, 0, 0, 0, 0x0000, 0, 0, Z_},
    {"LSRA keeps V", {0x93}, 0x0100, 0, 0, N_ | V_, 0x0000, 0, 0, Z_ | V_ | C_},
    {"LSRB", {0x94}, 0x0081, 0, 0, 0, 0x0040, 0, 0, C_},
    {"RORA", {0x96}, 0x0200, 0, 0, C_, 0x8100, 0, 0, N_},
    {"RORB", {0x97}, 0x0001, 0, 0, 0, 0x0000, 0, 0, Z_ | C_},
    {"ASRA", {0x99}, 0x8100, 0, 0, 0, 0xC000, 0, 0, N_ | C_},
    {"ASRB", {0x9A}, 0x0040, 0, 0, 0, 0x0020, 0, 0, 0},
    {"ASLA keeps H", {0x9C}, 0x4000, 0, 0, H_, 0x8000, 0, 0, H_ | N_ | V_},
    {"ASLA carry", {0x9C}, 0x8000, 0, 0, 0, 0x0000, 0, 0, Z_ | V_ | C_},
    {"ASLB", {0x9D}, 0x00C0, 0, 0, 0, 0x0080, 0, 0, N_ | C_},
    {"ROLA", {0xA0}, 0x8000, 0, 0, C_, 0x0100, 0, 0, V_ | C_},
    {"ROLB", {0xA1}, 0x0040, 0, 0, 0, 0x0080, 0, 0, N_ | V_},
    // 16-bit operations on D.
    {"CLRD", {0xC2}, 0x1234, 0, 0, 0x0F, 0x0000, 0, 0, Z_},
    {"NEGD 0x8000", {0xC4}, 0x8000, 0, 0, 0, 0x8000, 0, 0, N_ | V_ | C_},
    {"NEGD 1", {0xC4}, 0x0001, 0, 0, 0, 0xFFFF, 0, 0, N_ | C_},
    {"NEGD 0", {0xC4}, 0x0000, 0, 0, C_, 0x0000, 0, 0, Z_},
    {"INCD 0x7FFF", {0xC6}, 0x7FFF, 0, 0, 0, 0x8000, 0, 0, N_ | V_},
    {"INCD 0x8000", {0xC6}, 0x8000, 0, 0, 0, 0x8001, 0, 0, N_ | V_},
    {"INCD 0xFFFF", {0xC6}, 0xFFFF, 0, 0, 0, 0x0000, 0, 0, Z_ | V_ | C_},
    {"INCD keeps C", {0xC6}, 0x1234, 0, 0, C_, 0x1235, 0, 0, C_},
    {"DECD 0", {0xC8}, 0x0000, 0, 0, 0, 0xFFFF, 0, 0, N_ | C_},
    {"DECD 0x8000", {0xC8}, 0x8000, 0, 0, V_, 0x7FFF, 0, 0, 0},
    {"DECD 0xFFFF", {0xC8}, 0xFFFF, 0, 0, 0, 0xFFFE, 0, 0, N_ | V_},
    {"DECD 1 keeps C", {0xC8}, 0x0001, 0, 0, C_, 0x0000, 0, 0, Z_ | C_},
    {"TSTD", {0xCA}, 0x8000, 0, 0, V_ | C_, 0x8000, 0, 0, N_ | C_},
    // ABS.
    {"ABSA 0xFE", {0xCC}, 0xFE00, 0, 0, 0, 0x0200, 0, 0, C_},
    {"ABSA 0x80", {0xCC}, 0x8000, 0, 0, 0, 0x8000, 0, 0, N_ | V_ | C_},
    {"ABSA 5", {0xCC}, 0x0500, 0, 0, C_, 0x0500, 0, 0, 0},
    {"ABSB 0xFF", {0xCD}, 0x00FF, 0, 0, 0, 0x0001, 0, 0, C_},
    {"ABSB 0", {0xCD}, 0x0000, 0, 0, 0, 0x0000, 0, 0, Z_},
    {"ABSD 0x8000", {0xCE}, 0x8000, 0, 0, 0, 0x8000, 0, 0, N_ | V_ | C_},
    {"ABSD 0xFFFE keeps H", {0xCE}, 0xFFFE, 0, 0, H_, 0x0002, 0, 0, H_ | C_},
    // Shifts and rotations of D by a count.
    {"LSRD 0", {0xB8, 0}, 0x1234, 0, 0, 0x0F, 0x1234, 0, 0, 0x0F},
    {"LSRD 16", {0xB8, 16}, 0x8001, 0, 0, 0, 0x0000, 0, 0, Z_ | C_},
    {"LSRD 4 keeps V", {0xB8, 4}, 0x1234, 0, 0, N_ | V_, 0x0123, 0, 0, V_},
    {"RORD 1", {0xBA, 1}, 0x0002, 0, 0, C_, 0x8001, 0, 0, N_},
    {"RORD 17 is 17-bit", {0xBA, 17}, 0x1234, 0, 0, C_, 0x1234, 0, 0, C_},
    {"ASRD 4", {0xBC, 4}, 0x8000, 0, 0, 0, 0xF800, 0, 0, N_},
    {"ASLD 1", {0xBE, 1}, 0x4000, 0, 0, H_, 0x8000, 0, 0, H_ | N_ | V_},
    {"ASLD 2", {0xBE, 2}, 0x4000, 0, 0, 0, 0x0000, 0, 0, Z_ | V_ | C_},
    {"ROLD 1", {0xC0, 1}, 0x8000, 0, 0, 0, 0x0001, 0, 0, C_},
    {"ROLD 1 ignores C", {0xC0, 1}, 0x4000, 0, 0, C_, 0x8000, 0, 0, N_},
    {"ROLD 16 is 16-bit", {0xC0, 16}, 0x1234, 0, 0, V_ | C_, 0x1234, 0, 0, V_},
    {"ROLD 255", {0xC0, 255}, 0x0001, 0, 0, 0, 0x8000, 0, 0, N_},
    // Multiply, divide and the rest.
    {"MUL", {0xB3}, 0x8002, 0, 0, 0, 0x0100, 0, 0, 0},
    {"MUL bit 7", {0xB3}, 0x8001, 0, 0, Z_, 0x0080, 0, 0, C_},
    {"MUL zero keeps N V", {0xB3}, 0x0005, 0, 0, N_ | V_ | C_, 0x0000, 0, 0, N_ | V_ | Z_},
    {"MULXY", {0xB4}, 0, 0x1234, 0x5678, 0, 0, 0x0626, 0x0060, 0},
    {"MULXY bit 15", {0xB4}, 0, 0x8000, 0x0001, 0, 0, 0x0000, 0x8000, C_},
    {"MULXY zero", {0xB4}, 0, 0x0000, 0x1234, N_ | V_, 0, 0x0000, 0x0000, N_ | V_ | Z_},
    {"DIVXB", {0xB5}, 0x0007, 1000, 0, 0, 0x0006, 142, 0, C_},
    {"DIVXB small", {0xB5}, 0x0003, 7, 0, Z_ | C_, 0x0001, 2, 0, 0},
    {"DIVXB by zero", {0xB5}, 0x1200, 0x1234, 0, 0, 0x1200, 0, 0, Z_},
    {"SEX negative", {0xB2}, 0x0080, 0, 0, V_, 0xFF80, 0, 0, N_},
    {"SEX zero", {0xB2}, 0x1200, 0, 0, 0, 0x0000, 0, 0, Z_},
    {"ABX", {0xB0}, 0x0002, 0xFFFF, 0, 0x0F, 0x0002, 0x0001, 0, 0x0F},
    {"DAA half carry", {0xB1}, 0x4100, 0, 0, H_, 0x4700, 0, 0, H_},
    {"DAA decimal carry", {0xB1}, 0x9A00, 0, 0, 0, 0x0000, 0, 0, Z_ | C_},
    {"DAA keeps C", {0xB1}, 0x1200, 0, 0, C_, 0x7200, 0, 0, C_},
    {"DAA high nibble 0x80", {0xB1}, 0x8A00, 0, 0, 0, 0x9000, 0, 0, N_},
    // Transfers: TFR's source is the low nibble.
    {"TFR X to B", {0x3F, 0x12}, 0x1111, 0xABCD, 0, 0, 0x11CD, 0xABCD, 0, 0},
    {"TFR A to X", {0x3F, 0x20}, 0x8011, 0x1234, 0, 0, 0x8011, 0x0080, 0, 0},
    {"TFR ignores bit 3", {0x3F, 0xA1}, 0x0055, 0x0000, 0, 0, 0x0055, 0x0055, 0, 0},
    {"EXG A X", {0x3E, 0x02}, 0x1234, 0xABCD, 0, 0, 0xCD34, 0x0012, 0, 0},
    {"EXG X Y", {0x3E, 0x23}, 0, 1, 2, 0, 0, 2, 1, 0},
    // Address loads.
    {"LEAX zero", {0x08, 0x26}, 0, 0, 0, N_ | C_, 0, 0, 0, N_ | Z_ | C_},
    {"LEAY", {0x09, 0x24, 0x01}, 0, 0x0FFF, 0, Z_, 0, 0x0FFF, 0x1000, 0},
    {"LEAX ,X+ keeps X", {0x08, 0x20}, 0, 0x1234, 0, 0, 0, 0x1234, 0, 0},
};

// Every row starts from a full set of registers, so rows do not depend on each other and can be
// added or reordered freely. The rows must use valid transfer codes, because the test ends by
// requiring an empty error log.
TEST_F(KonamiTest, RegisterInstructions)
{
    for (const RegCase &c : reg_cases) {
        // Lives until the end of the loop body, so it tags the checks of this row only.
        SCOPED_TRACE(c.name);
        set_d(c.d);
        set(KONAMI_X, c.x);
        set(KONAMI_Y, c.y);
        set(KONAMI_U, 0x7000);
        set(KONAMI_S, 0x8000);
        set(KONAMI_CC, c.cc);
        // A NOP behind the instruction replaces whatever a longer earlier row left there. It is
        // not meant to run: step() gives a budget of 1, which the first instruction already uses
        // up.
        ram[0x1000 + c.code.size()] = 0xAE;
        // The fixture's code() takes an initializer list, which cannot be made from a vector, so
        // the bytes are copied one by one.
        for (size_t i = 0; i < c.code.size(); i++) ram[0x1000 + i] = c.code[i];
        set(KONAMI_PC, 0x1000);
        int cycles = step();
        EXPECT_EQ(d(), c.d_out);
        EXPECT_EQ(reg(KONAMI_X), c.x_out);
        EXPECT_EQ(reg(KONAMI_Y), c.y_out);
        EXPECT_EQ(reg(KONAMI_CC), c.cc_out);
        // Shows that the instruction consumed exactly its own bytes, operands included.
        EXPECT_EQ(reg(KONAMI_PC), 0x1000u + c.code.size());
        // Only the LEA post-bytes other than ,X cost beyond the base count.
        int extra = (c.code[0] == 0x08 || c.code[0] == 0x09) && c.code[1] != 0x26 ? 2 : 0;
        // The extra term reads code[1] only after code[0] has matched a LEA opcode. That order
        // matters, because many rows have a single byte and no code[1].
        EXPECT_EQ(cycles, konami_base_cycles(c.code[0]) + extra);
        // No row names U or S as a target, so both must still hold the values set above.
        EXPECT_EQ(reg(KONAMI_U), 0x7000u);
        EXPECT_EQ(reg(KONAMI_S), 0x8000u);
    }
    EXPECT_EQ(log_text(), "");
}

// Decimal 19 + 28 = 47. The binary sum is 0x19 + 0x28 = 0x41, and the low digits 9 + 8 carry out
// of bit 3, so H is set. DAA relies on that H to add 6 and reach 0x47.
TEST_F(KonamiTest, DaaAfterAdd)
{
    code(0x1000, {0x10, 0x19, 0x14, 0x28, 0xB1});  // LDA #0x19; ADDA #0x28; DAA
    // Stops before DAA, so that the uncorrected sum and its half carry can be checked first.
    step(2);
    EXPECT_EQ(reg(KONAMI_A), 0x41u);
    EXPECT_TRUE(reg(KONAMI_CC) & H_);
    step();
    EXPECT_EQ(reg(KONAMI_A), 0x47u);
}

// One memory instruction on the word at 0x3000 through the extended form.
struct MemCase {
    // Printed through SCOPED_TRACE when a check of the row fails.
    const char *name;
    // Only the opcode is stored; the test adds the extended post-byte and the address 0x3000
    // itself.
    UINT8 opcode;
    // D and X are the register operands of the stores, the ALU rows and the compare; rows that
    // work on memory alone leave them 0. The word is stored high byte first, so an 8-bit
    // instruction sees only its upper half.
    UINT32 d, x, word, cc;
    // The word is compared whole, which also proves that an 8-bit write leaves the byte at 0x3001
    // alone. Rows that only read memory repeat the input word.
    UINT32 word_out, cc_out;
};

// CLR on 0x1234 gives 0x0034 because only the byte at 0x3000 is cleared, while CLR16 gives 0x0000.
// In the ADDA, SUBD and CMPD rows the result shows in the flags only, since D is not compared:
// ADDA adds the high byte 0x01 to A = 0x7F and so sets N, V and H.
const MemCase mem_cases[] = {
    {"CLR", 0x82, 0, 0, 0x1234, N_ | V_ | C_, 0x0034, Z_},
    {"COM", 0x85, 0, 0, 0x0F00, 0, 0xF000, N_ | C_},
    {"NEG", 0x88, 0, 0, 0x0100, 0, 0xFF00, N_ | C_},
    {"INC", 0x8B, 0, 0, 0x7F00, 0, 0x8000, N_ | V_},
    {"DEC", 0x8E, 0, 0, 0x0100, 0, 0x0000, Z_},
    {"TST", 0x92, 0, 0, 0x8000, V_, 0x8000, N_},
    {"LSR", 0x95, 0, 0, 0x0100, 0, 0x0000, Z_ | C_},
    {"ROR", 0x98, 0, 0, 0x0200, C_, 0x8100, N_},
    {"ASR", 0x9B, 0, 0, 0x8100, 0, 0xC000, N_ | C_},
    {"ASL", 0x9E, 0, 0, 0x4000, 0, 0x8000, N_ | V_},
    {"ROL", 0xA2, 0, 0, 0x8000, C_, 0x0100, V_ | C_},
    {"LSR16", 0xA3, 0, 0, 0x0001, 0, 0x0000, Z_ | C_},
    {"ROR16", 0xA4, 0, 0, 0x0002, C_, 0x8001, N_},
    {"ASR16", 0xA5, 0, 0, 0x8001, 0, 0xC000, N_ | C_},
    {"ASL16", 0xA6, 0, 0, 0x4000, 0, 0x8000, N_ | V_},
    {"ROL16", 0xA7, 0, 0, 0x8000, C_, 0x0001, V_ | C_},
    {"CLR16", 0xC3, 0, 0, 0x1234, 0, 0x0000, Z_},
    {"NEG16", 0xC5, 0, 0, 0x0001, 0, 0xFFFF, N_ | C_},
    {"INC16", 0xC7, 0, 0, 0xFFFF, 0, 0x0000, Z_ | V_ | C_},
    {"DEC16", 0xC9, 0, 0, 0x8000, 0, 0x7FFF, 0},
    {"TST16", 0xCB, 0, 0, 0x8000, 0, 0x8000, N_},
    {"STA", 0x3A, 0x8011, 0, 0x1234, Z_ | V_ | C_, 0x8034, N_ | C_},
    {"STB", 0x3B, 0x8000, 0, 0x1234, 0, 0x0034, Z_},
    {"STD", 0x58, 0x8001, 0, 0x0000, 0, 0x8001, N_},
    {"STX", 0x59, 0, 0x0000, 0x1234, 0, 0x0000, Z_},
    {"ADDA", 0x16, 0x7F00, 0, 0x0100, 0, 0x0100, N_ | V_ | H_},
    {"CMPD", 0x4B, 0x1234, 0, 0x1234, 0, 0x1234, Z_},
    {"SUBD", 0x57, 0x0000, 0, 0x0001, 0, 0x0001, N_ | C_},
};

// The first part runs the table; the second part chains two loads whose results the table cannot
// show, as it has no column for U or for D afterwards.
TEST_F(KonamiTest, MemoryInstructions)
{
    for (const MemCase &c : mem_cases) {
        SCOPED_TRACE(c.name);
        set_d(c.d);
        set(KONAMI_X, c.x);
        set(KONAMI_CC, c.cc);
        // Written anew for each row, since most rows modify it.
        put_word(0x3000, c.word);
        at(0x1000, {c.opcode, 0x07, 0x30, 0x00});
        // The extended address costs 2 cycles on top of the opcode's base count, the same for
        // 8-bit and 16-bit operations.
        EXPECT_EQ(step(), konami_base_cycles(c.opcode) + 2);
        EXPECT_EQ(word(0x3000), c.word_out);
        EXPECT_EQ(reg(KONAMI_CC), c.cc_out);
    }
    // The loads read the word; the 8-bit ALU forms the byte.
    put_word(0x3000, 0x8001);
    // ADCA reads the low byte at 0x3001, so the pair also checks that LDU preserves C: 0x10 + 0x01
    // + the carry set before LDU gives 0x12, and a lost carry would give 0x11.
    at(0x1000, {0x47, 0x07, 0x30, 0x00, 0x1A, 0x07, 0x30, 0x01});  // LDU 0x3000; ADCA 0x3001
    set(KONAMI_CC, C_);
    set_d(0x1000);
    step(2);
    EXPECT_EQ(reg(KONAMI_U), 0x8001u);
    EXPECT_EQ(reg(KONAMI_A), 0x12u);
}

// One run of straight-line code. The second batch is placed at 0x1006, right behind the two 3-byte
// compares, so PC carries on into it without being set.
TEST_F(KonamiTest, StackPointerCompares)
{
    set(KONAMI_U, 0x1234);
    set(KONAMI_S, 0x0001);
    at(0x1000, {0x50, 0x12, 0x34,            // CMPU #0x1234
                0x52, 0x00, 0x02});          // CMPS #2
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(reg(KONAMI_CC), Z_);
    step();
    // 1 - 2 borrows and leaves 0xFFFF, hence N and C. The next check shows that the compare
    // dropped this difference and left S at 1.
    EXPECT_EQ(reg(KONAMI_CC), N_ | C_);
    EXPECT_EQ(reg(KONAMI_S), 1u);
    code(0x1006, {0x46, 0x00, 0x00,          // LDU #0
                  0x0A, 0x24, 0x10,          // LEAU 0x10,X: no flags
                  0x5C, 0x07, 0x30, 0x00});  // STS 0x3000: does not arm NMI
    set(KONAMI_X, 0x2000);
    step(2);
    // 0x2000 from X plus the offset byte 0x10. LDU has just put 0 in U, so the value can only come
    // from LEAU.
    EXPECT_EQ(reg(KONAMI_U), 0x2010u);
    EXPECT_EQ(reg(KONAMI_CC), Z_ | C_);      // LDU kept C from CMPS
    set(KONAMI_S, 0x8000);
    step();
    EXPECT_EQ(word(0x3000), 0x8000u);
    konami_cpu_set_irq_line(IRQ_LINE_NMI, 1);
    // The three instructions from 0x1006 take 3 + 3 + 4 bytes and end at 0x1010. Had NMI been
    // armed, PC would be at its handler, 0x7000.
    EXPECT_EQ(reg(KONAMI_PC), 0x1010u);
}

// ---------------------------------------------------------------------------
// Branches.

// The condition of each of the eight branch pairs, from the flags.
bool branch_taken(int k, bool n, bool z, bool v, bool c)
{
    // Only the positive half of each pair is listed; the caller inverts the answer for opcodes
    // from 0x70 up. BGE and BGT compare N with V because the sign is wrong after an overflow: 0x80
    // - 0x01 gives 0x7F with N clear and V set, so N differs from V and -128 counts as less than
    // 1.
    switch (k) {
    case 0: return true;                     // BRA
    case 1: return !(c || z);                // BHI
    case 2: return !c;                       // BCC
    case 3: return !z;                       // BNE
    case 4: return !v;                       // BVC
    case 5: return !n;                       // BPL
    case 6: return n == v;                   // BGE
    // Reached for k = 7 only, as the caller masks k to three bits.
    default: return !z && n == v;            // BGT
    }
}

// Runs 16 flag sets against 32 opcodes and checks target, cost and flags. The expected outcome is
// computed rather than tabulated, so branch_taken() must stay independent of the core's own logic.
TEST_F(KonamiTest, BranchesUnderEveryFlagCombination)
{
    for (int flags = 0; flags < 16; flags++) {
        bool n = flags & N_, z = flags & Z_, v = flags & V_, c = flags & C_;
        for (int op = 0x60; op <= 0x7F; op++) {
            SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << op << " flags " << flags);
            int k = op & 7;
            // Bit 3 selects the 16-bit offset: 0x60 to 0x67 are short, 0x68 to 0x6F are their long
            // forms, and 0x70 to 0x7F repeat both with the condition inverted.
            bool negate = op >= 0x70, is_long = op & 8;
            // On two bools, != is an exclusive or: it flips the condition when negate is set and
            // passes it through otherwise. Opcode 0x70 therefore gives true != true and is not
            // taken under any flags.
            bool taken = branch_taken(k, n, z, v, c) != negate;
            set(KONAMI_CC, (UINT32)flags);
            if (is_long) {
                at(0x1000, {(UINT8)op, 0x01, 0x00});
                // A taken long branch costs one cycle more, except for the unconditional one,
                // which stays at 5. The inverse of that one is not taken and costs 5 as well.
                int cost = 5 + (taken && k != 0 ? 1 : 0);
                EXPECT_EQ(step(), cost);
                // The offset counts from the next instruction: 0x1000 + 3 + 0x0100 = 0x1103.
                EXPECT_EQ(reg(KONAMI_PC), taken ? 0x1103u : 0x1003u);
            } else {
                at(0x1000, {(UINT8)op, 0x10});
                // Short branches cost 3 whether taken or not.
                EXPECT_EQ(step(), 3);
                EXPECT_EQ(reg(KONAMI_PC), taken ? 0x1012u : 0x1002u);
            }
            EXPECT_EQ(reg(KONAMI_CC), (UINT32)flags);
        }
    }
}

// Offsets are signed and apply to the PC after the whole instruction. The two calls share one
// stack, so the second return address lies below the first.
TEST_F(KonamiTest, BackwardBranchesAndCalls)
{
    at(0x1000, {0x60, 0x80});                // BRA -128
    step();
    // 0x80 is extended to -128: 0x1002 - 0x80 = 0x0F82.
    EXPECT_EQ(reg(KONAMI_PC), 0x0F82u);
    at(0x1000, {0x68, 0xFF, 0x00});          // LBRA -256
    step();
    EXPECT_EQ(reg(KONAMI_PC), 0x0F03u);
    at(0x1000, {0xAA, 0x10});                // BSR +0x10
    EXPECT_EQ(step(), 2);
    EXPECT_EQ(reg(KONAMI_PC), 0x1012u);
    EXPECT_EQ(reg(KONAMI_S), 0x7FFEu);
    // The pushed address is that of the instruction behind the BSR, stored high byte first.
    EXPECT_EQ(word(0x7FFE), 0x1002u);
    at(0x2000, {0xAB, 0xF0, 0x00});          // LBSR -0x1000
    EXPECT_EQ(step(), 2);
    // 0x2003 - 0x1000 = 0x1003; the return address 0x2003 goes to 0x7FFC, since nothing has popped
    // the first call.
    EXPECT_EQ(reg(KONAMI_PC), 0x1003u);
    EXPECT_EQ(word(0x7FFC), 0x2003u);
    // The two bytes overwrite the reset vector, which does no harm here because no reset follows.
    at(0xFFFE, {0x60, 0x00});                // PC wraps past 0xFFFF
    step();
    EXPECT_EQ(reg(KONAMI_PC), 0x0000u);
}

// The register is decremented first and the branch depends on the new value: 1 becomes 0 and falls
// through, while 0 wraps to all ones and branches.
TEST_F(KonamiTest, DecrementAndBranch)
{
    // C goes through unchanged in every row. The two widths differ in V: B going from 0x80 to 0x7F
    // sets it, but X going from 0x8000 to 0x7FFF does not.
    const struct { UINT8 op; UINT32 in, cc; bool taken; UINT32 out, cc_out; } cases[] = {
        {0xAC, 1, C_, false, 0x00, Z_ | C_},
        {0xAC, 0, 0, true, 0xFF, N_},
        {0xAC, 0x80, 0, true, 0x7F, V_},
        {0xAC, 0x02, N_ | Z_ | V_, true, 0x01, 0},
        {0xAD, 1, V_, false, 0x0000, Z_},
        {0xAD, 0, C_, true, 0xFFFF, N_ | C_},
        {0xAD, 0x8000, 0, true, 0x7FFF, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "opcode " << (int)c.op << " in " << c.in);
        set(c.op == 0xAC ? KONAMI_B : KONAMI_X, c.in);
        set(KONAMI_CC, c.cc);
        // The offset -2 leads back to the instruction itself, so a taken branch shows as PC =
        // 0x1000. The budget of 1 in step() keeps it from going round again.
        at(0x1000, {c.op, 0xFE});
        EXPECT_EQ(step(), 3);
        EXPECT_EQ(reg(c.op == 0xAC ? KONAMI_B : KONAMI_X), c.out);
        EXPECT_EQ(reg(KONAMI_CC), c.cc_out);
        EXPECT_EQ(reg(KONAMI_PC), c.taken ? 0x1000u : 0x1002u);
    }
}

// ---------------------------------------------------------------------------
// Stacks and condition codes.

TEST_F(KonamiTest, PushAndPullAll)
{
    set(KONAMI_U, 0x1111);
    set(KONAMI_Y, 0x2222);
    set(KONAMI_X, 0x3333);
    set(KONAMI_DP, 0x44);
    set_d(0x5566);
    set(KONAMI_CC, 0xDF);                    // every flag but H
    at(0x1000, {0x0C, 0xFF});                // PSHS all
    // One cycle for each byte moved, on top of the base 5; all registers together make 12 bytes.
    EXPECT_EQ(step(), 5 + 12);
    EXPECT_EQ(reg(KONAMI_S), 0x7FF4u);
    // Listed from the lowest address up, so CC was pushed last and PC first. The saved PC is
    // 0x1002, behind the two bytes of PSHS.
    const UINT8 frame[12] = {0xDF, 0x55, 0x66, 0x44, 0x33, 0x33, 0x22, 0x22, 0x11, 0x11, 0x10, 0x02};
    EXPECT_EQ(std::memcmp(&ram[0x7FF4], frame, 12), 0);
    // Pull it back into cleared registers.
    for (int id : {KONAMI_U, KONAMI_Y, KONAMI_X, KONAMI_DP, KONAMI_A, KONAMI_B}) set(id, 0);
    set(KONAMI_CC, F_ | I_);
    at(0x1002, {0x0E, 0xFF});                // PULS all
    EXPECT_EQ(step(), 5 + 12);
    EXPECT_EQ(reg(KONAMI_CC), 0xDFu);
    EXPECT_EQ(d(), 0x5566u);
    EXPECT_EQ(reg(KONAMI_DP), 0x44u);
    EXPECT_EQ(reg(KONAMI_X), 0x3333u);
    EXPECT_EQ(reg(KONAMI_Y), 0x2222u);
    EXPECT_EQ(reg(KONAMI_U), 0x1111u);
    // This is the PC from the frame. Without the pull of PC it would be 0x1004, behind the PULS.
    EXPECT_EQ(reg(KONAMI_PC), 0x1002u);
    EXPECT_EQ(reg(KONAMI_S), 0x8000u);
}

// On the user stack, bit 6 of the post-byte selects S, where PSHS and PULS use the same bit for U.
// A stack pointer is thus never pushed onto its own stack by that bit.
TEST_F(KonamiTest, UserStackMovesS)
{
    set(KONAMI_U, 0x6000);
    set(KONAMI_S, 0xABCD);
    set(KONAMI_X, 0x1234);
    at(0x1000, {0x0D, 0x50,                  // PSHU S, X
                0x0F, 0x50});                // PULU S, X
    EXPECT_EQ(step(), 5 + 4);
    // Two words move U down by 4. S went first and lies at 0x5FFE, with X below it at 0x5FFC.
    EXPECT_EQ(reg(KONAMI_U), 0x5FFCu);
    EXPECT_EQ(word(0x5FFC), 0x1234u);
    EXPECT_EQ(word(0x5FFE), 0xABCDu);
    set(KONAMI_S, 0);
    set(KONAMI_X, 0);
    EXPECT_EQ(step(), 5 + 4);
    EXPECT_EQ(reg(KONAMI_S), 0xABCDu);
    EXPECT_EQ(reg(KONAMI_X), 0x1234u);
    EXPECT_EQ(reg(KONAMI_U), 0x6000u);
    // Loading S by a pull does not arm NMI.
    konami_cpu_set_irq_line(IRQ_LINE_NMI, 1);
    // An NMI entry would have moved PC to 0x7000; instead it stays behind the PULU.
    EXPECT_EQ(reg(KONAMI_PC), 0x1004u);
}

// New flags from a pull must be followed by an interrupt check, or a line raised while masked
// would stay waiting. The pulled CC of 0 clears I, and the IRQ enters within the same step.
TEST_F(KonamiTest, PullOfCcTakesAPendingIrq)
{
    set(KONAMI_CC, I_);
    konami_cpu_set_irq_line(KONAMI_IRQ_LINE, 1);
    ram[0x8000] = 0x00;                      // the CC to pull
    at(0x1000, {0x0E, 0x01});                // PULS CC
    // Base 5, one byte pulled, then 19 for the IRQ entry.
    EXPECT_EQ(step(), 5 + 1 + 19);
    EXPECT_EQ(reg(KONAMI_PC), 0x6000u);
    // The pull leaves S at 0x8001, so the return address fills 0x7FFF and 0x8000 and overwrites
    // the CC byte just pulled.
    EXPECT_EQ(word(0x8001 - 2), 0x1002u);    // return address on top of the frame
    EXPECT_EQ(kont_ack_lines, std::vector<int>{0});
}

TEST_F(KonamiTest, OrccMasksAndAndccUnmasks)
{
    set(KONAMI_CC, 0);
    at(0x1000, {0x3D, 0x50, 0x3C, 0xBF});    // ORCC #0x50; ANDCC #0xBF
    EXPECT_EQ(step(), 3);
    EXPECT_EQ(reg(KONAMI_CC), F_ | I_);
    konami_cpu_set_irq_line(KONAMI_FIRQ_LINE, 1);
    EXPECT_EQ(reg(KONAMI_PC), 0x1002u);
    EXPECT_EQ(step(), 3 + 10);               // F cleared: FIRQ at once
    EXPECT_EQ(reg(KONAMI_PC), 0x5000u);
}

// Codes are three bits wide, and 6 names no register. Reading it yields 0xFF in A, writing it
// changes nothing, and each such access logs one line. The log is never cleared here, so later
// checks expect the lines to add up.
TEST_F(KonamiTest, InvalidTransferCodesLog)
{
    set_d(0x1234);
    at(0x1000, {0x3F, 0x06});                // TFR invalid -> A
    step();
    EXPECT_EQ(reg(KONAMI_A), 0xFFu);
    // The logged PC is 0x1002 because both instruction bytes have been fetched by then.
    EXPECT_EQ(log_text(), "Unknown TFR/EXG idx at PC:1002\n");
    set_d(0x1234);
    at(0x1000, {0x3F, 0xE0});                // TFR A -> invalid (0xE AND 7 = 6)
    step();
    EXPECT_EQ(d(), 0x1234u);
    at(0x1000, {0x3E, 0x06});                // EXG A, invalid: logs twice
    step();
    EXPECT_EQ(reg(KONAMI_A), 0xFFu);
    // One line from each TFR and two from the EXG, which both reads and writes the invalid code.
    EXPECT_EQ(log_text(), "Unknown TFR/EXG idx at PC:1002\nUnknown TFR/EXG idx at PC:1002\n"
                          "Unknown TFR/EXG idx at PC:1002\nUnknown TFR/EXG idx at PC:1002\n");
    // S and U by code; TFR into S does not arm NMI (tested with the core).
    set(KONAMI_U, 0x4321);
    // Code 4 is S and 5 is U. S still holds 0x8000 from the fixture's SetUp, which is what U
    // receives.
    at(0x1000, {0x3E, 0x45});                // EXG S, U
    step();
    EXPECT_EQ(reg(KONAMI_S), 0x4321u);
    EXPECT_EQ(reg(KONAMI_U), 0x8000u);
}

// ---------------------------------------------------------------------------
// Block operations and the output line.

TEST_F(KonamiTest, BlockCopyAndFill)
{
    set(KONAMI_CC, 0x0F);
    set(KONAMI_U, 0);
    at(0x1000, {0xB6});                      // COPYN with U = 0
    // A count of zero copies nothing and costs just the base 2.
    EXPECT_EQ(step(), 2);
    code(0x2000, {1, 2, 3, 4});
    set(KONAMI_Y, 0x2000);
    set(KONAMI_X, 0x3000);
    set(KONAMI_U, 3);
    at(0x1000, {0xB6});
    // Base 2 plus 2 for each of the three bytes.
    EXPECT_EQ(step(), 8);
    EXPECT_EQ(word(0x3000), 0x0102u);
    EXPECT_EQ(ram[0x3002], 3);
    // The fourth source byte must stay behind, as U was 3.
    EXPECT_EQ(ram[0x3003], 0);
    EXPECT_EQ(reg(KONAMI_U), 0u);
    EXPECT_EQ(reg(KONAMI_X), 0x3003u);
    EXPECT_EQ(reg(KONAMI_Y), 0x2003u);
    // Continues from the advanced pointers, 0x2003 to 0x3003. This form ignores U as a limit: it
    // moves its byte and then decrements U from 0 to 0xFFFF.
    at(0x1000, {0xB7});                      // COPY1 with U = 0: one byte, U wraps
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(ram[0x3003], 4);
    EXPECT_EQ(reg(KONAMI_U), 0xFFFFu);
    set_d(0xAB12);
    set(KONAMI_X, 0xFFFF);
    set(KONAMI_U, 2);
    at(0x1000, {0xCF});                      // FILLA across the top of memory
    // Two bytes at 2 cycles each; X wraps from 0xFFFF to 0x0000 between them.
    EXPECT_EQ(step(), 2 + 4);
    EXPECT_EQ(ram[0xFFFF], 0xAB);
    EXPECT_EQ(ram[0x0000], 0xAB);
    EXPECT_EQ(reg(KONAMI_X), 0x0001u);
    set(KONAMI_X, 0x4000);
    set(KONAMI_U, 2);
    at(0x1000, {0xD0});                      // FILLD
    // U counts words here, so 2 means four bytes, at 3 cycles a word.
    EXPECT_EQ(step(), 2 + 6);
    EXPECT_EQ(word(0x4000), 0xAB12u);
    EXPECT_EQ(word(0x4002), 0xAB12u);
    EXPECT_EQ(reg(KONAMI_X), 0x4004u);
    EXPECT_EQ(reg(KONAMI_CC), 0x0Fu);        // no flag changed
}

// A block operation is not split across slices. With a budget of 10, all 100 bytes are copied for
// 2 + 100 * 2 = 202 cycles, and the NOP behind it is left for the next slice.
TEST_F(KonamiTest, LongCopyOverrunsTheSlice)
{
    set(KONAMI_U, 100);
    set(KONAMI_X, 0x3000);
    set(KONAMI_Y, 0x2000);
    code(0x1000, {0xB6, 0xAE});
    EXPECT_EQ(konami_cpu_execute(10), 2 + 200);
    EXPECT_EQ(reg(KONAMI_PC), 0x1001u);
}

// Runs the same two instructions twice, without and then with a callback. The missing callback
// must not stop execution, so PC has to reach 0x1006 in the first run too.
TEST_F(KonamiTest, OutputLine)
{
    ram[0x3000] = 0xC3;
    at(0x1000, {0x38, 0x5A,                  // OUTL #0x5A
                0x39, 0x07, 0x30, 0x00});    // OUTL 0x3000
    step(2);                                 // no callback: dropped
    EXPECT_EQ(reg(KONAMI_PC), 0x1006u);
    konami_output_line_callback = kont_output;
    set(KONAMI_CC, 0x0F);
    set(KONAMI_PC, 0x1000);
    EXPECT_EQ(step(), 2);
    // The extended address adds 2 cycles to the immediate form's 2.
    EXPECT_EQ(step(), 4);
    EXPECT_EQ(kont_output_values, (std::vector<int>{0x5A, 0xC3}));
    EXPECT_EQ(reg(KONAMI_CC), 0x0Fu);
}

// ---------------------------------------------------------------------------
// Memory handlers see every access in order.

std::vector<std::pair<char, UINT32>> bus_log;   // 'r' or 'w', offset or data
// Receives the offset from the start of its range, so address 0x9010 arrives as 0x10. The byte
// comes from the test's own RAM, which keeps values poked through ram[] visible to the CPU.
UINT8 logged_read(UINT32 offset)
{
    bus_log.emplace_back('r', offset);
    return kont_ram[0x9000 + offset];
}
void logged_write(UINT32 offset, UINT8 data)
{
    // Packs offset and data into one number: writing 0x01 to 0x9010 is logged as 0x1001.
    bus_log.emplace_back('w', offset << 8 | data);
    kont_ram[0x9000 + offset] = data;
}

// Puts logging handlers on 0x9000 to 0x9FFF and plain RAM elsewhere, so that code fetches, vectors
// and the stack stay out of the log.
class KonamiHandlerTest : public KonamiTest {
protected:
    // Called from the fixture's SetUp, before the vectors and registers are set.
    bool start() override
    {
        // Static, so the tables still exist after this function returns.
        static const MemReadEntry read_map[] = {
            MEMORY_READ_MAP8, {0x0000, 0x8FFF, MH_RAM},
            {0x9000, 0x9FFF, mem_read8_handler(logged_read)}, {0xA000, 0xFFFF, MH_RAM}, MAP_END};
        static const MemWriteEntry write_map[] = {
            MEMORY_WRITE_MAP8, {0x0000, 0x8FFF, MH_RAM},
            {0x9000, 0x9FFF, mem_write8_handler(logged_write)}, {0xA000, 0xFFFF, MH_RAM}, MAP_END};
        // The log is a global and would otherwise keep entries from an earlier test.
        bus_log.clear();
        return kont_machine_start_maps(read_map, write_map, 0x1000);
    }
    using Log = std::vector<std::pair<char, UINT32>>;
};

// A real device may react to each access, so the test fixes number, order and data of the
// accesses. Pokes through ram[] bypass the handlers and are not logged; clearing the log between
// steps keeps each list to one instruction.
TEST_F(KonamiHandlerTest, AccessOrder)
{
    ram[0x9010] = 0x12;
    ram[0x9011] = 0xFF;
    at(0x1000, {0x82, 0x07, 0x90, 0x10});    // CLR 0x9010: writes without reading
    step();
    EXPECT_EQ(bus_log, (Log{{'w', 0x1000}}));
    bus_log.clear();
    at(0x1000, {0xC7, 0x07, 0x90, 0x10});    // INC16: high byte first both ways
    step();
    // The CLR above left 0x00 at 0x9010, so the word is 0x00FF and becomes 0x0100. The carry into
    // the high byte makes both written bytes differ from those read.
    EXPECT_EQ(bus_log, (Log{{'r', 0x10}, {'r', 0x11}, {'w', 0x1001}, {'w', 0x1100}}));
    bus_log.clear();
    at(0x1000, {0xC3, 0x07, 0x90, 0x10});    // CLR16
    step();
    EXPECT_EQ(bus_log, (Log{{'w', 0x1000}, {'w', 0x1100}}));
    bus_log.clear();
    set_d(0xA1B2);
    set(KONAMI_X, 0x9020);
    set(KONAMI_U, 2);
    at(0x1000, {0xD0});                      // FILLD
    step();
    // A goes to the even address and B to the odd one, with addresses rising across both words.
    EXPECT_EQ(bus_log, (Log{{'w', 0x20A1}, {'w', 0x21B2}, {'w', 0x22A1}, {'w', 0x23B2}}));
    bus_log.clear();
    ram[0x9030] = 0x55;
    ram[0x9031] = 0x66;
    set(KONAMI_Y, 0x9030);
    set(KONAMI_X, 0x9040);
    set(KONAMI_U, 2);
    at(0x1000, {0xB6});                      // COPYN: read, write, read, write
    step();
    // Each byte is written before the next is read, so with overlapping ranges a later read would
    // see bytes already copied.
    EXPECT_EQ(bus_log, (Log{{'r', 0x30}, {'w', 0x4055}, {'r', 0x31}, {'w', 0x4166}}));
}

} // namespace
