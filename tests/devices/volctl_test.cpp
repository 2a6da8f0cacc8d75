// Volume controller: the step table against its formula, the write
// sequence of one channel, the enable input.
#include <cmath>
#include <utility>
#include <vector>

#include "devices/volctl.h"
#include "support/zyla_test.h"


namespace {

// Control writes (select 1) choose a channel and its switches, and data writes (select 0) set the
// level of the channel chosen last. The callback appends each reported change to levels, which the
// tests compare with the percent and dB getters.
std::vector<std::pair<int, int>> levels;
void record(int channel, int percent) { levels.emplace_back(channel, percent); }

class VolctlTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        levels.clear();
        // Static, so that it outlives the fixture object.
        static const VolumeControllerInterface intf = {record};
        volctl_setup(2, &intf);
    }
};

TEST_F(VolctlTest, SetupStartsAtFullLevelWithoutCallbacks)
{
    EXPECT_TRUE(levels.empty());
    for (int ch = 0; ch < 4; ch++)
        EXPECT_EQ(volctl_percent_get(2, ch), 100);
}

TEST_F(VolctlTest, ChannelSequence)
{
    struct Case { int data, select; int calls; int percent; float db; };
    // The rows run in order on one chip, and calls is a running total. Level 0 is step 63, or
    // -31.5 dB: 2.66 percent, cut to 2. 0x15 lowers it by another 0.5 dB, which is reported
    // although the percent stays 2.
    const Case cases[] = {
        {0x05, 1, 0, 100, 0.0f},    {0x3f, 0, 0, 100, 0.0f},   {0x00, 0, 1, 2, -31.5f},
        {0x15, 1, 2, 2, -32.0f},    {0x01, 1, 3, 0, -256.0f},  {0x0d, 1, 4, 100, 0.0f},
    };
    for (const Case &c : cases) {
        volctl_w(2, c.data, c.select);
        EXPECT_EQ((int)levels.size(), c.calls) << c.data;
        if (c.calls) {
            EXPECT_EQ(levels.back(), std::make_pair(1, c.percent)) << c.data;
        }
        EXPECT_EQ(volctl_percent_get(2, 1), c.percent) << c.data;
        EXPECT_FLOAT_EQ(volctl_db_get(2, 1), c.db) << c.data;
    }
}

TEST_F(VolctlTest, PercentTableFollowsFormula)
{
    // Select channel 0 and walk its level: step = 63 - level.
    volctl_w(2, 0x04, 1);
    for (int level = 63; level >= 0; level--) {
        volctl_w(2, level, 0);
        int step = 63 - level;
        // The 1e-9 keeps floor from dropping a whole result by one, as at step 40, where -20 dB is
        // exactly 10.
        int expected = (int)std::floor(100.0 * std::pow(10.0, -0.5 * step / 20.0) + 1e-9);
        EXPECT_EQ(volctl_percent_get(2, 0), expected) << step;
    }
}

TEST_F(VolctlTest, EnableInput)
{
    volctl_w(2, 0x05, 1);
    volctl_w(2, 0x10, 0);
    volctl_w(2, 0x02, 1);  // channel 2 off
    levels.clear();
    volctl_enable_w(2, 0);
    // Channels 0 and 3 were already at 100, so they are not reported.
    EXPECT_EQ(levels, (std::vector<std::pair<int, int>>{{1, 100}, {2, 100}}));
    levels.clear();
    volctl_w(2, 0x06, 1);  // ignored while held
    volctl_w(2, 0x00, 0);
    EXPECT_TRUE(levels.empty());
    volctl_enable_w(2, 1);
    volctl_w(2, 0x00, 0);  // level of the still-selected channel 2
    // Channel 2 was off before the hold. It now follows its level, so the hold also switched it
    // on.
    EXPECT_EQ(levels, (std::vector<std::pair<int, int>>{{2, 2}}));
}

}  // namespace
