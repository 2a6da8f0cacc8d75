// Math box: register loads, rotation stages, the division as a Q15
// fraction, bisection, distance and the logged unknown command.
#include "device_fixture.h"
#include "devices/mathbox.h"


namespace {

class MathboxTest : public DeviceTest {
protected:
    static void load(int low_cmd, int value)
    {
        mathbox_go_w((UINT32)low_cmd, (UINT8)(value & 0xff));
        mathbox_go_w((UINT32)low_cmd + 1, (UINT8)((value >> 8) & 0xff));
    }
    static int result() { return (INT16)(mathbox_lo_r(0) | mathbox_hi_r(0) << 8); }
};

TEST_F(MathboxTest, LoadsSetRegistersAndResult)
{
    struct Case { int cmd, reg; };
    const Case cases[] = {{0, 0}, {2, 1}, {4, 2}, {6, 3}, {8, 4}, {13, 10}, {15, 11}, {21, 7}, {26, 8}};
    int value = 0x1234;
    for (const Case &c : cases) {
        load(c.cmd, value);
        EXPECT_EQ(mathbox_reg(c.reg), value) << c.cmd;
        EXPECT_EQ(result(), value) << c.cmd;
        value += 0x0101;
    }
    mathbox_go_w(12, 0xff);
    EXPECT_EQ(mathbox_reg(6), 0xff);
    EXPECT_EQ(mathbox_status_r(0), 0);
    mathbox_go_w(24, 0);
    EXPECT_EQ(result(), mathbox_reg(9));
}

TEST_F(MathboxTest, DivisionGivesFraction)
{
    struct Case { int h, l, divisor, rounds_minus_one, quotient; };
    const Case cases[] = {
        {0x40, 0, 0x100, 15, 0x2000},  // 0.25 in Q15
        {0x30, 0, 0x100, 15, 0x1800},
        {0x40, 0, -0x100, 15, -0x2000},
        {0x40, 0, 0x100, 7, 0x20},     // 8 rounds
        {-0x40, 0, 0x100, 15, -8064},  // negative H with L = 0: NOT H
    };
    for (const Case &c : cases) {
        mathbox_go_w(12, (UINT8)c.rounds_minus_one);
        load(21, c.divisor);
        // Command 20 divides R11:R10 (R9 has no load of its own).
        load(15, c.h);
        load(13, c.l);
        mathbox_go_w(20, 0);
        EXPECT_EQ(result(), c.quotient) << c.h << "/" << c.divisor;
    }
}

TEST_F(MathboxTest, RotationStages)
{
    load(0, 0x4000);
    load(2, 0);
    load(4, 0x0123);  // R2
    load(8, 0x0100);  // R4
    mathbox_go_w(10, 0);
    mathbox_go_w(12, 15);
    mathbox_go_w(17, 0);  // R5 = 0, full run
    EXPECT_EQ(mathbox_reg(7), 0x0040 + 0x0123);

    // Command 11 stops after the X part with R15 = -1, and a following
    // command 18 computes R8 and R9 only.
    mathbox_reset_state();
    load(0, 0x4000);
    load(8, 0x0100);
    load(6, 0x0010);  // R3
    mathbox_go_w(11, 0);
    EXPECT_EQ(mathbox_reg(15), -1);
    EXPECT_EQ(mathbox_reg(4), 0x0100);
    EXPECT_EQ(mathbox_reg(5), -0x0010);
    EXPECT_EQ(result(), 0x0040);
    mathbox_go_w(18, 0);
    // Y: R1*R4 = 0, R0*R5 = 0x4000 * -0x10 = -0x40000 -> hi -4.
    EXPECT_EQ(mathbox_reg(8), -4);
    EXPECT_EQ(result(), -4);
    EXPECT_EQ(mathbox_reg(15), -1);
}

TEST_F(MathboxTest, Distance)
{
    load(4, 100);
    load(6, 40);
    mathbox_go_w(30, 0);
    EXPECT_EQ(result(), 115);

    mathbox_reset_state();
    load(0, 50);      // R0
    load(2, 10);      // R1
    load(4, 10);      // R2: |10 - 50| = 40
    mathbox_go_w(6, 110);
    mathbox_go_w(29, 0);  // R3 = 110: |110 - 10| = 100
    EXPECT_EQ(result(), 115);
}

TEST_F(MathboxTest, BisectionRunsR6PlusOneRounds)
{
    load(8, 0);       // R4
    load(21, 0x100);  // R7
    load(26, 0);      // R8
    load(15, 0x10);   // R11
    mathbox_go_w(10, 0);
    mathbox_go_w(12, 3);
    mathbox_go_w(28, 0);
    EXPECT_EQ(mathbox_reg(6), -1);
    // Midpoints 0x80, 0x40, 0x20 lie above R11 and move R7 down; the
    // fourth, 0x10, does not and moves R4 up.
    EXPECT_EQ(mathbox_reg(7), 0x20);
    EXPECT_EQ(mathbox_reg(4), 0x10);
    EXPECT_EQ(result(), 0);
}

TEST_F(MathboxTest, UnknownCommandOnlyLogs)
{
    load(0, 0x55);
    DeviceLog log;
    mathbox_go_w(31, 0x12);
    EXPECT_TRUE(log.has("math box function 0x1f\n"));
    EXPECT_EQ(result(), 0x55);
}

}  // namespace
