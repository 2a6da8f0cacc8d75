// D flip-flops: preset and clear, clock edges, unchanged inputs and the
// output callback's calls.
#include "devices/flipflop.h"
#include "support/zyla_test.h"


namespace {

int calls;
void count_call() { calls++; }

class FlipFlopTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        calls = 0;
        static const FlipFlopInterface intf = {count_call};
        flipflop_setup(1, &intf);
    }
};

TEST_F(FlipFlopTest, StartsUnknownUntilAnInputDecides)
{
    flipflop_update(1, 0, 0, -1, -1);
    EXPECT_EQ(flipflop_q_r(1), -1);
    EXPECT_EQ(flipflop_q_bar_r(1), -1);
    EXPECT_EQ(calls, 0);

    // The clock starts high: a rising edge needs a low first.
    flipflop_update(1, -1, -1, 1, -1);
    EXPECT_EQ(calls, 0);
    flipflop_update(1, -1, -1, 0, -1);
    flipflop_update(1, -1, -1, 1, -1);
    EXPECT_EQ(flipflop_q_r(1), 1);
    EXPECT_EQ(flipflop_q_bar_r(1), 0);
    EXPECT_EQ(calls, 1);
}

TEST_F(FlipFlopTest, PresetAndClearTable)
{
    struct Case { int clear, preset, q, q_bar; };
    const Case cases[] = {{1, 1, 1, 1}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 1, 1, 1}};
    int expected_calls = 0;
    for (const Case &c : cases) {
        flipflop_update(1, c.clear, c.preset, -1, -1);
        EXPECT_EQ(flipflop_q_r(1), c.q) << c.clear << c.preset;
        EXPECT_EQ(flipflop_q_bar_r(1), c.q_bar) << c.clear << c.preset;
        EXPECT_EQ(calls, ++expected_calls);
    }
    // Asserted preset wins over a clock edge.
    flipflop_update(1, 0, 1, 0, 0);
    int before = calls;
    flipflop_update(1, -1, -1, 1, -1);
    EXPECT_EQ(flipflop_q_r(1), 1);
    EXPECT_EQ(calls, before);
}

TEST_F(FlipFlopTest, LatchesDOnRisingEdgeOnly)
{
    flipflop_update(1, 0, 0, 0, 0);
    flipflop_update(1, -1, -1, 1, -1);  // rise: Q = 0
    EXPECT_EQ(flipflop_q_r(1), 0);
    EXPECT_EQ(flipflop_q_bar_r(1), 1);
    EXPECT_EQ(calls, 1);

    flipflop_update(1, -1, -1, 1, 5);  // stays high: nothing
    flipflop_update(1, -1, -1, 0, -1); // falls: nothing
    EXPECT_EQ(flipflop_q_r(1), 0);
    EXPECT_EQ(calls, 1);

    flipflop_update(1, -1, -1, 1, -1);  // rise: non-zero D copied unchanged
    EXPECT_EQ(flipflop_q_r(1), 5);
    EXPECT_EQ(flipflop_q_bar_r(1), 0);
    EXPECT_EQ(calls, 2);

    // The same value latched again calls nothing; -1 everywhere re-evaluates.
    flipflop_update(1, -1, -1, 0, -1);
    flipflop_update(1, -1, -1, 1, -1);
    flipflop_update(1, -1, -1, -1, -1);
    EXPECT_EQ(calls, 2);
}

TEST_F(FlipFlopTest, OutOfRangeSetupIgnored)
{
    static const FlipFlopInterface intf = {count_call};
    flipflop_setup(4, &intf);
    flipflop_setup(-1, &intf);
    EXPECT_EQ(flipflop_q_r(3), -1);
}

}  // namespace
