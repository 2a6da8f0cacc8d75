// 6522 VIA: latches after setup, T1 one-shot and free-running with PB7,
// T2, the interrupt registers, port handshakes and the control lines.
#include <string>
#include <vector>

#include "device_fixture.h"
#include "devices/via6522.h"


namespace {

std::vector<std::string> calls;
std::vector<int> irqs;
void note(const char *what, int value) { calls.push_back(std::string(what) + "=" + std::to_string(value)); }
void out_a(UINT32, UINT8 data) { note("A", data); }
void out_b(UINT32, UINT8 data) { note("B", data); }
void out_ca2(UINT32, UINT8 data) { note("CA2", data); }
void out_cb2(UINT32, UINT8 data) { note("CB2", data); }
void irq(int state) { irqs.push_back(state); }
UINT8 in_a(UINT32) { return 0x3c; }

constexpr int CLOCK = 1000000;  // 1 us a cycle

class ViaTest : public DeviceTest {
protected:
    ViaInterface intf{};
    void SetUp() override
    {
        DeviceTest::SetUp();
        desc.cpus[0].clock = CLOCK;
        calls.clear();
        irqs.clear();
        intf.in_a = in_a;
        intf.out_a = out_a;
        intf.out_b = out_b;
        intf.out_ca2 = out_ca2;
        intf.out_cb2 = out_cb2;
        intf.irq = irq;
        via_setup(0, &intf);
        via_reset_all();
    }
    static int r(int reg) { return via0_r((UINT32)reg); }
    static void w(int reg, int data) { via0_w((UINT32)reg, (UINT8)data); }
    static int t1() { return r(4) | (r(5) << 8); }
    using Calls = std::vector<std::string>;
};

TEST_F(ViaTest, LatchesAfterSetup)
{
    EXPECT_EQ(r(6), 0xf3);
    EXPECT_EQ(r(7), 0xb5);
    w(9, 0x00);  // starts T2 from its latch low 0xff
    EXPECT_EQ(r(9), 0x01);
    EXPECT_EQ(r(14), 0x80);
}

TEST_F(ViaTest, Timer1OneShotInterruptsAndCountsOn)
{
    w(14, 0xc0);
    w(4, 0x10);
    w(5, 0x00);  // 19 cycles
    irqs.clear();  // the T1C-H write's flag clear reported the line low
    advance(0.0000185);
    EXPECT_EQ(r(13), 0x00);
    advance(0.000001);
    EXPECT_EQ(r(13), 0xc0);
    EXPECT_EQ(irqs, std::vector<int>{1});
    EXPECT_EQ(r(5), 0xff);  // counting on down from 0xffff
    advance(0.00001);
    int count = r(5) << 8 | 0xff;
    EXPECT_EQ(count, 0xffff);
    EXPECT_EQ(t1(), 0xffff - 10);  // the T1C-L read clears the flag
    EXPECT_EQ(irqs, (std::vector<int>{1, 0}));
    EXPECT_EQ(r(13), 0x00);
    advance(0.001);
    EXPECT_EQ(r(13), 0x00);  // not armed again
}

TEST_F(ViaTest, Timer1FreeRunningTogglesPb7)
{
    w(2, 0x01);  // DDR B non-zero: the port B function sees the pins
    calls.clear();
    w(6, 0x07);
    w(7, 0x00);
    w(11, 0xc0);  // free-running, PB7 output; T1 started: 10 cycles
    EXPECT_EQ(calls, Calls{"B=0"});
    EXPECT_EQ(r(0) & 0x80, 0x00);
    advance(0.0000105);
    EXPECT_EQ(r(0) & 0x80, 0x80);
    advance(0.00001);
    EXPECT_EQ(r(0) & 0x80, 0x00);
    EXPECT_EQ(calls.size(), 3u);
    w(0, 0xff);  // cannot change PB7
    EXPECT_EQ(r(0) & 0x80, 0x00);
}

TEST_F(ViaTest, Timer2TimedMode)
{
    w(14, 0xa0);
    w(8, 0x05);
    w(9, 0x00);  // 8 cycles
    irqs.clear();
    advance(0.0000085);
    EXPECT_EQ(r(13), 0xa0);
    EXPECT_EQ(irqs, std::vector<int>{1});
    r(8);
    EXPECT_EQ(r(13), 0x00);
}

TEST_F(ViaTest, Timer2PulseCountingReadsStoredCounter)
{
    w(11, 0x20);
    w(8, 0x34);
    w(9, 0x12);
    EXPECT_EQ(r(9), 0x12);
    advance(0.001);
    EXPECT_EQ(r(8), 0x34);
}

TEST_F(ViaTest, InterruptEnableAndFlagRegisters)
{
    w(14, 0x7f);
    EXPECT_EQ(r(14), 0x80);
    w(14, 0x82);
    EXPECT_EQ(r(14), 0x82);
    w(12, 0x01);            // CA1 rising
    via_ca1_set(0, 1);
    EXPECT_EQ(r(13), 0x82);
    EXPECT_EQ(irqs, std::vector<int>{1});

    // Flags clear by writing IFR: 0x80 and 0xff clear all.
    for (int clear : {0x80, 0xff}) {
        via_ca1_set(0, 0);
        via_ca1_set(0, 1);
        ASSERT_EQ(r(13), 0x82);
        w(13, clear);
        EXPECT_EQ(r(13), 0x00) << clear;
    }

    // Disabling a pending source drops the line.
    via_ca1_set(0, 0);
    via_ca1_set(0, 1);
    irqs.clear();
    w(14, 0x02);
    EXPECT_EQ(r(13), 0x02);
    EXPECT_EQ(irqs, std::vector<int>{0});
}

TEST_F(ViaTest, PortAHandshakeRegisters)
{
    w(12, 0x00);  // CA1 falling, CA2 falling
    via_ca1_set(0, 1);
    via_ca1_set(0, 0);
    via_ca2_set(0, 1);
    via_ca2_set(0, 0);
    EXPECT_EQ(r(13), 0x03);
    EXPECT_EQ(r(15), 0x3c);
    EXPECT_EQ(r(13), 0x03);  // register 15 leaves the flags
    EXPECT_EQ(r(1), 0x3c);
    EXPECT_EQ(r(13), 0x00);

    // CA2 as independent input: register 1 clears CA1 only.
    w(12, 0x02);
    via_ca2_set(0, 1);
    via_ca2_set(0, 0);
    via_ca1_set(0, 1);
    via_ca1_set(0, 0);
    r(1);
    EXPECT_EQ(r(13), 0x01);
}

TEST_F(ViaTest, Ca2OutputModes)
{
    w(12, 0x0e);  // manual high
    EXPECT_EQ(calls, Calls{"CA2=1"});
    calls.clear();
    w(12, 0x08);  // handshake: low on the port access, high on the CA1 edge
    r(1);
    EXPECT_EQ(calls, Calls{"CA2=0"});
    via_ca1_set(0, 1);  // PCR bit 0 clear: falling edge active, so no edge
    via_ca1_set(0, 0);
    EXPECT_EQ(calls, (Calls{"CA2=0", "CA2=1"}));

    calls.clear();
    w(12, 0xe0);  // CB2 manual high
    EXPECT_EQ(calls, Calls{"CB2=1"});
}

TEST_F(ViaTest, DirectionWritesDrivePins)
{
    w(1, 0x55);
    EXPECT_TRUE(calls.empty());  // DDR 0: nothing driven
    w(3, 0x0f);
    w(3, 0x0f);
    EXPECT_EQ(calls, Calls{"A=5"});
    EXPECT_EQ(r(15), 0x35);
}

TEST_F(ViaTest, ShiftRegister)
{
    static int shifted;
    shifted = -1;
    intf.out_shift_ext = [](int data) { shifted = data; };
    w(14, 0x84);
    w(11, 0x1c);
    w(10, 0x99);
    EXPECT_EQ(shifted, 0x99);
    EXPECT_EQ(r(13), 0x84);
    EXPECT_EQ(r(10), 0x99);
    via_shift_in_set(0, 0x42);
    EXPECT_EQ(r(10), 0x42);
}

}  // namespace
