// 6821 PIA: direction and output registers, interrupt flags and their
// wiring, CA2 output modes, alternate addressing and the 16-bit handlers.
#include <string>
#include <vector>

#include "devices/pia6821.h"
#include "support/zyla_test.h"

namespace {

std::vector<std::string> calls;
void note(const char *what, int value) { calls.push_back(std::string(what) + "=" + std::to_string(value)); }
void out_a(UINT32, UINT8 data) { note("A", data); }
void out_b(UINT32, UINT8 data) { note("B", data); }
void out_ca2(UINT32, UINT8 data) { note("CA2", data); }
void out_cb2(UINT32, UINT8 data) { note("CB2", data); }
void irq_shared(int state) { note("IRQ", state); }
UINT8 in_a(UINT32) { return 0x0f; }

class PiaTest : public ZylaTest {
protected:
    PiaInterface intf{};
    void SetUp() override
    {
        ZylaTest::SetUp();
        calls.clear();
        intf.in_a = in_a;
        intf.out_a = out_a;
        intf.out_b = out_b;
        intf.out_ca2 = out_ca2;
        intf.out_cb2 = out_cb2;
        intf.irq_a = irq_shared;
        pia_clear_all();
        pia_setup(0, 0, &intf);
        pia_setup(1, 0, &intf);
        pia_setup(8, 0, &intf);  // ignored
        pia_reset_all();
    }
    using Calls = std::vector<std::string>;
};

TEST_F(PiaTest, DirectionThenOutputRegister)
{
    pia0_w(0, 0xff);
    EXPECT_EQ(calls, Calls{"A=0"});
    pia0_w(0, 0xff);  // same DDR: nothing
    pia0_w(1, 0x04);
    pia0_w(0, 0x5a);
    EXPECT_EQ(calls, (Calls{"A=0", "A=90"}));
    EXPECT_EQ(pia0_r(0), 0x5a);

    calls.clear();
    pia1_w(0, 0x00);  // DDR of 0 equal to the current one
    pia1_w(0, 0xf0);
    pia1_w(0, 0x00);  // a DDR of 0 drives nothing
    EXPECT_EQ(calls, Calls{"A=0"});
    pia1_w(1, 0x04);
    EXPECT_EQ(pia1_r(0), 0x0f);  // input pins from the handler
}

TEST_F(PiaTest, Ca1EdgesAndWiredIrq)
{
    pia0_w(1, 0x03);  // CA1 enable, rising edge
    pia1_w(1, 0x03);
    pia_ca1_set(0, 0);  // repeat of the stored 0: no edge
    EXPECT_TRUE(calls.empty());
    pia_ca1_set(0, 1);
    EXPECT_EQ(calls, Calls{"IRQ=1"});
    EXPECT_EQ(pia0_r(1), 0x83);
    pia_ca1_set(0, 0);  // falling: nothing
    pia_ca1_set(1, 1);  // chip 1 on the same wire: still 1
    EXPECT_EQ(calls, (Calls{"IRQ=1", "IRQ=1"}));

    pia0_w(1, 0x07);
    pia0_r(0);  // clears chip 0's flags; chip 1 still holds the wire
    EXPECT_EQ(calls.back(), "IRQ=1");
    pia1_w(1, 0x07);
    pia1_r(0);
    EXPECT_EQ(calls.back(), "IRQ=0");
}

TEST_F(PiaTest, Irq2FlagShownOnlyWhileCa2Input)
{
    pia0_w(1, 0x18);  // CA2 enable, rising edge
    pia_ca2_set(0, 1);
    EXPECT_EQ(pia0_r(1), 0x58);
    EXPECT_EQ(calls, Calls{"IRQ=1"});
    pia0_w(1, 0x30);  // CA2 output, level 0
    EXPECT_EQ(pia0_r(1) & 0x40, 0);
}

TEST_F(PiaTest, Ca2ManualOutput)
{
    pia0_w(1, 0x3c);
    EXPECT_EQ(calls, Calls{"CA2=1"});
    pia0_w(1, 0x3c);  // same level: nothing
    pia0_w(1, 0x34);
    EXPECT_EQ(calls, (Calls{"CA2=1", "CA2=0"}));
}

TEST_F(PiaTest, StrobeModes)
{
    // CA2 read strobe with restore: each port A read pulses low then high.
    pia0_w(1, 0x2c);  // the control write drives its level 1 at once
    pia0_r(0);
    EXPECT_EQ(calls, (Calls{"CA2=1", "CA2=0", "CA2=1"}));

    // CA2 handshake: low on the read, back high on the CA1 edge.
    calls.clear();
    pia0_w(1, 0x26);  // CA1 rising, CA2 handshake
    pia0_r(0);
    EXPECT_EQ(calls, Calls{"CA2=0"});
    pia_ca1_set(0, 1);
    EXPECT_EQ(calls, (Calls{"CA2=0", "CA2=1"}));

    // CB2 write strobe on port B data writes; CB1 never raises CB2.
    calls.clear();
    pia0_w(2, 0xff);
    pia0_w(3, 0x26);
    pia0_w(2, 0x11);
    EXPECT_EQ(calls, (Calls{"B=0", "B=17"}));
    pia_cb1_set(0, 1);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(PiaTest, AlternateAddressing)
{
    pia_setup(2, PIA_ALTERNATE_ORDERING, &intf);
    pia2_w(1, 0xff);  // port B's DDR
    EXPECT_EQ(calls, Calls{"B=0"});
    pia2_w(2, 0x04);  // control A
    EXPECT_EQ(pia2_r(2), 0x04);
    EXPECT_EQ(pia2_r(3), 0x00);
}

TEST_F(PiaTest, SixteenBitHandlers)
{
    pia0_lsb_w(1, 0x1204, 0xff00);
    EXPECT_EQ(pia0_lsb_r(1, 0), 0x0004);
    pia0_lsb_w(1, 0x0000, 0x00ff);  // low byte masked: nothing
    EXPECT_EQ(pia0_msb_r(1, 0), 0x0400);
    pia0_msb_w(1, 0x0000, 0xff00);  // high byte masked: nothing
    EXPECT_EQ(pia0_r(1), 0x04);
    pia0_msb_w(1, 0x0000, 0x00ff);
    EXPECT_EQ(pia0_r(1), 0x00);

    pia0_port_a_w(0, 0x81);
    EXPECT_EQ(pia0_port_a_r(0), 0x81);
    pia0_cb1_w(0, 7);
    EXPECT_EQ(pia0_cb1_r(0), 1);
}

}  // namespace
