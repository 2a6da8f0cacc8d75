/*
 * Checks the profiler's time keeping and its on-screen percentages against a clock the tests move
 * by hand. Marks open stretches and PROFILER_END closes the innermost, so time between two calls
 * goes to whichever stretch is on top.
 */
#include <gtest/gtest.h>

#include "ui/profiler.h"
#include "ui_fixture.h"


namespace {

UINT32 now;
UINT32 fake_clock() { return now; }

class ProfilerTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The clock starts 16 ticks before it wraps, so the first stretch measured already crosses
        // zero.
        now = 0xfffffff0u;  // differences wrap modulo 2^32
        profiler_set_clock(fake_clock);
        profiler_start();
        record_bodies();
    }
    const ProfilerState &ps() { return *profiler_state(); }
};

TEST_F(ProfilerTest, NestedStretchesCountToTheInnermost)
{
    profiler_mark(PROFILER_CPU1);
    now += 100;
    profiler_mark(PROFILER_MEMREAD);
    now += 30;
    profiler_mark(PROFILER_END);
    now += 20;
    profiler_mark(PROFILER_END);
    // The outer stretch gets 100 before the inner one and 20 after it; the 30 in between are not
    // counted twice.
    EXPECT_EQ(ps().sums[0][PROFILER_CPU1], 120u);
    EXPECT_EQ(ps().sums[0][PROFILER_MEMREAD], 30u);
    EXPECT_EQ(ps().cpu_switches[0], 1);
    EXPECT_EQ(ps().depth, 0);
}

TEST_F(ProfilerTest, FiloOverflowAndUnderflowLeaveItUnchanged)
{
    profiler_mark(PROFILER_END);
    EXPECT_EQ(ps().depth, 0);
    for (int i = 0; i < 11; i++)
        profiler_mark(PROFILER_VIDEO);
    // The stack holds ten, and the eleventh mark is ignored.
    EXPECT_EQ(ps().depth, 10);
    profiler_stop();
    profiler_mark(PROFILER_VIDEO);
    // Stopping empties the stack, and marks made while stopped do not open anything.
    EXPECT_EQ(ps().depth, 0);
}

TEST_F(ProfilerTest, SharesOfTotalAndWork)
{
    // Nothing measured: nothing drawn and the slot stays.
    profiler_show(screen);
    EXPECT_TRUE(body_calls().empty());
    EXPECT_EQ(ps().slot, 0);

    profiler_mark(PROFILER_CPU1);
    now += 500;
    profiler_mark(PROFILER_END);
    profiler_mark(PROFILER_IDLE);
    now += 500;
    profiler_mark(PROFILER_END);
    profiler_show(screen);
    auto r = rows();
    // The first figure is the share of all time, 500 of 1000; the second leaves idle time out, 500
    // of 500. Idle itself has only the first.
    EXPECT_EQ(r[0], "CPU 1   50%100%");
    EXPECT_EQ(r[8], "Idle    50%");
    EXPECT_EQ(r[16], "CPU switches   0");
    EXPECT_EQ(ps().slot, 1);
}

}  // namespace
