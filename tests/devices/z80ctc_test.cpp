// Z80 CTC: time constants, timer and counter modes, trigger start, reads,
// zero-count outputs and the daisy-chain acknowledge and return.
#include <cmath>
#include <vector>

#include "device_fixture.h"
#include "devices/z80ctc.h"


namespace {

std::vector<int> states;
std::vector<int> pulses;

void record_state(int state) { states.push_back(state); }
void record_zc1(UINT32, UINT8 data) { pulses.push_back(data); }

constexpr int CLOCK = 1600000;  // tick16 = 10 us, tick256 = 160 us

class CtcTest : public DeviceTest {
protected:
    CtcInterface intf{};
    void SetUp() override
    {
        DeviceTest::SetUp();
        states.clear();
        pulses.clear();
        intf.num = 1;
        intf.baseclock[0] = CLOCK;
        intf.notimer[0] = 0x08;
        intf.intr[0] = record_state;
        intf.zc1[0] = record_zc1;
        ctc_start(&intf);
        states.clear();
    }
    int last_state() const { return states.empty() ? -1 : states.back(); }
};

TEST_F(CtcTest, TimerModeAutoStartRunsEveryPeriod)
{
    ctc0_w(1, 0x85);  // int enable, timer, prescaler 16, constant follows
    ctc0_w(1, 100);   // period 1 ms
    EXPECT_DOUBLE_EQ(ctc_channel_period(0, 1), 100 * 16.0 / CLOCK);
    advance(0.0009);
    EXPECT_TRUE(pulses.empty());
    EXPECT_EQ(ctc0_r(1), 11);  // 0.1 ms left = 10 ticks, plus one
    advance(0.0002);
    EXPECT_EQ(pulses, (std::vector<int>{1, 0}));
    EXPECT_EQ(last_state(), 1);

    // Still requesting: the next zero counts pulse but report nothing new.
    size_t reports = states.size();
    advance(0.002);
    EXPECT_EQ(pulses.size(), 6u);
    EXPECT_EQ(states.size(), reports);
}

TEST_F(CtcTest, ConstantZeroMeansFullCount)
{
    ctc0_w(2, 0x45);  // counter mode, constant follows
    ctc0_w(2, 0);
    EXPECT_EQ(ctc0_r(2), 0);  // 256 in the low 8 bits
    EXPECT_EQ(ctc_counter_r(0, 2), 256);
    EXPECT_DOUBLE_EQ(ctc_channel_period(0, 0), 0.0);  // channel 0 in reset
}

TEST_F(CtcTest, CounterModeCountsActiveEdges)
{
    ctc0_w(1, 0xd5);  // int, counter, rising edge, constant follows
    ctc0_w(1, 3);
    const int levels[] = {1, 1, 0, 1, 0};  // rises at 0, 3 (1 then 1 is no edge)
    for (int level : levels)
        ctc0_trigger1_w(0, (UINT8)level);
    EXPECT_EQ(ctc0_r(1), 1);
    EXPECT_TRUE(pulses.empty());
    ctc0_trigger1_w(0, 1);
    EXPECT_EQ(pulses, (std::vector<int>{1, 0}));
    EXPECT_EQ(ctc0_r(1), 3);  // reloaded
    EXPECT_EQ(last_state(), 1);
    {
        DeviceLog log;
        EXPECT_DOUBLE_EQ(ctc_channel_period(0, 1), 0.0);
        EXPECT_TRUE(log.has("CTC 1 is CounterMode : Can't calcrate period\n"));
    }
}

TEST_F(CtcTest, ConstantFollowsEvenWithBitZero)
{
    ctc0_w(1, 0x45);
    ctc0_w(1, 0x07);  // taken as the constant, not as a control word
    EXPECT_EQ(ctc0_r(1), 7);
}

TEST_F(CtcTest, TriggerStartWaitsForFirstEdge)
{
    ctc0_w(1, 0x1d);  // timer, trigger start on a rising edge
    ctc0_w(1, 10);    // 100 us
    advance(0.001);
    EXPECT_TRUE(pulses.empty());
    ctc0_trigger1_w(0, 1);
    advance(0.00005);
    ctc0_trigger1_w(0, 0);
    ctc0_trigger1_w(0, 1);  // further edges leave the timer alone
    advance(0.00006);
    EXPECT_EQ(pulses.size(), 2u);
}

TEST_F(CtcTest, NoTimerChannelNeverReachesZero)
{
    ctc0_w(3, 0x85);
    ctc0_w(3, 1);
    advance(0.01);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(ctc0_r(3), 1);  // stopped timer: the constant
}

TEST_F(CtcTest, VectorWordOnlyOnChannelZero)
{
    DeviceLog log;
    ctc0_w(1, 0x40);
    EXPECT_FALSE(log.has("CTC Vector"));
    ctc0_w(0, 0x46);
    EXPECT_TRUE(log.has("CTC Vector = 40\n"));
    EXPECT_EQ(ctc_daisy_ack(0), 0x40);
    EXPECT_TRUE(log.has("CTC entry INT : non IRQ\n"));
}

TEST_F(CtcTest, DaisyChainPriorityAckAndReti)
{
    ctc0_w(0, 0x20);
    ctc0_w(1, 0x85);
    ctc0_w(2, 0x85);
    ctc_zero_count(1);
    ctc_zero_count(2);
    EXPECT_EQ(last_state(), 1);
    EXPECT_EQ(ctc_daisy_ack(0), 0x22);
    EXPECT_EQ(last_state(), 2);  // channel 2's request hidden by channel 1
    ctc_daisy_reti(0);
    EXPECT_EQ(last_state(), 1);
    EXPECT_EQ(ctc_daisy_ack(0), 0x24);
    ctc_daisy_reti(0);
    EXPECT_EQ(last_state(), 0);
}

TEST_F(CtcTest, SoftwareResetStopsTimerAndClearsRequest)
{
    ctc0_w(1, 0x85);
    ctc0_w(1, 10);
    advance(0.00011);
    ASSERT_EQ(last_state(), 1);
    ctc0_w(1, 0x03);
    EXPECT_EQ(last_state(), 0);
    size_t n = pulses.size();
    advance(0.01);
    EXPECT_EQ(pulses.size(), n);
}

TEST_F(CtcTest, ControlWordWithoutResetKeepsTimerRunning)
{
    ctc0_w(1, 0x05);
    ctc0_w(1, 10);
    ctc0_w(1, 0x21);  // prescaler changes, no reset, no constant
    advance(0.00011);
    EXPECT_EQ(pulses.size(), 2u);
}

}  // namespace
