// Z80 PIO: control-word sequences, the handshake of each mode, strobes,
// bit-mode interrupts and the daisy-chain acknowledge and return.
#include <vector>

#include "device_fixture.h"
#include "devices/z80pio.h"


namespace {

std::vector<int> states, rdy_a, rdy_b;
void record_state(int state) { states.push_back(state); }
void record_a(int level) { rdy_a.push_back(level); }
void record_b(int level) { rdy_b.push_back(level); }

class PioTest : public DeviceTest {
protected:
    void SetUp() override
    {
        DeviceTest::SetUp();
        static const PioInterface intf = {1, record_state, record_a, record_b};
        pio_start(&intf);
        states.clear();
        rdy_a.clear();
        rdy_b.clear();
    }
    // Chip-0 control and data registers of a port.
    static void control(int port, int data) { pio0_w((UINT32)(port * 2 + 1), (UINT8)data); }
    static void data_w(int port, int data) { pio0_w((UINT32)(port * 2), (UINT8)data); }
    static int data_r(int port) { return pio0_r((UINT32)(port * 2)); }
    static int last(const std::vector<int> &v) { return v.empty() ? -1 : v.back(); }
};

TEST_F(PioTest, BitModeSelectTakesDirectionWord)
{
    DeviceLog log;
    control(0, 0xcf);
    control(0, 0x0f);  // direction, not a mode word
    EXPECT_TRUE(log.has("PIO-A Mode 13\n"));
    EXPECT_FALSE(log.has("PIO-A Mode 0\n"));
    data_w(0, 0xa5);
    pio0_port_a_w(0, 0x3c);
    EXPECT_EQ(data_r(0), 0xac);  // low nibble from pins, high from the CPU
    EXPECT_EQ(pio0_port_a_r(0), 0xac);
}

TEST_F(PioTest, WaitingForDirectionReadsZero)
{
    DeviceLog log;
    control(1, 0xcf);
    EXPECT_EQ(data_r(1), 0);
    EXPECT_TRUE(log.has("PIO-B data read,bad mode\n"));
    data_w(1, 1);
    EXPECT_TRUE(log.has("PIO-B data write,bad mode\n"));
}

TEST_F(PioTest, MaskWordFollowsControlWord)
{
    DeviceLog log;
    control(0, 0xcf);
    control(0, 0xff);   // all pins input
    control(0, 0xb7);   // enable, OR, active high, mask follows
    control(0, 0x0f);   // mask: whatever its nibble (only pins 4-7 monitored)
    EXPECT_TRUE(log.has("PIO-A interrupt mask 0f\n"));
    pio0_port_a_w(0, 0x01);  // unmonitored pin
    EXPECT_EQ(last(states), -1);
    pio0_port_a_w(0, 0x10);
    EXPECT_EQ(last(states), 1);
    pio0_port_a_w(0, 0x00);
    EXPECT_EQ(last(states), 0);
}

TEST_F(PioTest, BitModeAndCondition)
{
    control(1, 0xcf);
    control(1, 0x03);        // pins 0-1 input
    control(1, 0xc7);        // enable, AND, active low; mask reset to 0
    EXPECT_EQ(last(states), 1);  // pins read 0: both active
    pio0_port_b_w(0, 0x01);
    EXPECT_EQ(last(states), 0);
    pio0_port_b_w(0, 0xfc);  // both monitored pins low
    EXPECT_EQ(last(states), 1);
}

TEST_F(PioTest, OutputModeStrobeHandshake)
{
    control(0, 0x0f);  // mode 0
    control(0, 0x83);  // enable
    data_w(0, 0x55);
    EXPECT_EQ(last(rdy_a), 1);
    EXPECT_EQ(pio0_port_a_r(0) , 0x55);  // peripheral read lowers RDY
    EXPECT_EQ(last(rdy_a), 0);
    ASSERT_EQ(last(states), 1);
    pio_daisy_ack(0);
    pio_daisy_reti(0);
    states.clear();

    data_w(0, 0x56);
    EXPECT_EQ(last(states), 0);
    pio_strobe_a_w(0, 1);  // rising: RDY low, request
    EXPECT_EQ(last(rdy_a), 0);
    EXPECT_EQ(last(states), 1);
    size_t n = states.size();
    pio_strobe_a_w(0, 1);  // repeated level: reported again only
    pio_strobe_a_w(0, 0);
    EXPECT_EQ(states.size(), n + 2);
    EXPECT_EQ(last(states), 1);
}

TEST_F(PioTest, StrobeIgnoredOutsideOutputMode)
{
    const int modes[] = {0x4f, 0x8f, 0xcf};
    for (int mode : modes) {
        pio_reset(0);
        control(1, mode);
        if (mode == 0xcf)
            control(1, 0x00);
        states.clear();
        pio_strobe_b_w(0, 1);
        EXPECT_TRUE(states.empty()) << mode;
    }
}

TEST_F(PioTest, InputModeHandshake)
{
    control(0, 0x4f);
    control(0, 0x83);
    EXPECT_EQ(last(states), 1);  // RDY already low after reset
    EXPECT_EQ(data_r(0), 0);
    EXPECT_EQ(last(rdy_a), 1);
    EXPECT_EQ(last(states), 0);
    pio0_port_a_w(0, 0x77);
    EXPECT_EQ(last(rdy_a), 0);
    EXPECT_EQ(last(states), 1);
    EXPECT_EQ(data_r(0), 0x77);
    EXPECT_EQ(last(states), 0);
}

TEST_F(PioTest, BidirectionalUsesPortBReady)
{
    control(0, 0x8f);  // port A mode 2
    control(1, 0x4f);  // port B input
    control(1, 0x83);
    data_r(0);
    EXPECT_EQ(last(rdy_b), 1);
    data_r(1);  // port B re-evaluated with RDY high: request withdrawn
    EXPECT_EQ(last(states), 0);
    pio0_port_a_w(0, 0x12);
    EXPECT_EQ(last(rdy_b), 0);
    EXPECT_EQ(last(states), 1);  // port B's request
    EXPECT_EQ(data_r(0), 0x12);
}

TEST_F(PioTest, DaisyChainPortAFirst)
{
    control(0, 0x20);
    control(1, 0xfe);  // a vector keeps all its bits
    control(0, 0x4f);
    control(1, 0x4f);
    control(0, 0x83);
    control(1, 0x83);
    EXPECT_EQ(pio_daisy_ack(0), 0x20);
    EXPECT_EQ(last(states), 2);
    pio_daisy_reti(0);
    EXPECT_EQ(last(states), 1);  // both conditions still hold
    EXPECT_EQ(pio_daisy_ack(0), 0x20);
    pio_daisy_reti(0);
    data_r(0);  // port A's condition goes away
    EXPECT_EQ(pio_daisy_ack(0), 0xfe);
}

TEST_F(PioTest, AckWithNothingRequested)
{
    DeviceLog log;
    control(0, 0x44);
    EXPECT_EQ(pio_daisy_ack(0), 0x44);
    EXPECT_TRUE(log.has("PIO entry INT : non IRQ\n"));
    EXPECT_EQ(pio0_r(1), 0);
    EXPECT_TRUE(log.has("PIO-A controll read\n"));
    control(0, 0x05);
    EXPECT_TRUE(log.has("PIO-A illegal command 05\n"));
}

}  // namespace
