// Timers and CPU time slicing: the pool, the due-time order and its tie
// rule, the timer operations and time queries, rebasing over a long run, the
// circular scheduler with slice shortening, suspend, hold and triggers.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core_hooks.h"
#include "core_test_cpu.h"
#include "cpuintrf.h"
#include "driver.h"
#include "host/fileio.h"
#include "state.h"
#include "support/zyla_test.h"
#include "timer.h"
#include "zyla.h"

using testcpu::LogCapture;

namespace {

// Callbacks that log to both vectors keep them in step, so fired[i] happened at fired_at[i]. A
// callback that pushes to one alone breaks that pairing for its test. SetUp empties both.
std::vector<std::string> fired;
std::vector<double> fired_at;
// Stands at namespace scope because the hook set in SetUp is a lambda without captures. A new
// timer takes the current value as its tag.
int tracking_level;

// Inside a callback timer_now() gives the moment the timer fires, so the logged time can be
// compared with the due time.
void record_fire(int param)
{
    fired.push_back(std::to_string(param));
    fired_at.push_back(timer_now());
}

class TimerTest : public ZylaTest {
protected:
    MachineDescription desc{};

    // The base class resets run first, so they cannot undo what is installed here. The services go
    // back to their defaults before two are replaced, which keeps a hook changed by an earlier
    // test from leaking in.
    void SetUp() override
    {
        ZylaTest::SetUp();
        testcpu::install();
        core_services = core_services_default;
        core_services.resource_tracking_level = [] { return tracking_level; };
        core_services.memory_set_context = [](int) {};
        tracking_level = 0;
        fired.clear();
        fired_at.clear();
        Machine->drv = &desc;
    }
    // The CPUs exit while the test CPU types are still installed. Machine->drv is cleared because
    // desc is a member and dies with the fixture.
    void TearDown() override
    {
        for (int cpu = 0; cpu < cpu_count; cpu++)
            cpunum_exit(cpu);
        testcpu::uninstall();
        core_services = core_services_default;
        Machine->drv = nullptr;
    }

    // Builds the machine's CPUs (test types) and starts the timers; every
    // CPU starts free to run.
    void machine(std::initializer_list<std::pair<int, int>> cpus)
    {
        // The list position becomes the CPU number, and the first of each pair is a test type
        // number that type_of() later turns into the real type. The timers are started before the
        // CPUs.
        int i = 0;
        for (auto [type, clock] : cpus) {
            desc.cpus[i].type = (UINT32)type;
            desc.cpus[i].clock = clock;
            i++;
        }
        timer_init();
        cpuintrf_init();
        for (int cpu = 0; cpu < i; cpu++) {
            // An ASSERT in a helper returns from the helper alone; the test that called machine()
            // still goes on after a failure here.
            ASSERT_EQ(cpunum_init(cpu, type_of(cpu)), 0);
            // The 0 clears the given reasons, here every one, so no CPU is left waiting from its
            // start-up.
            timer_suspendcpu(cpu, 0, SUSPEND_ANY_REASON);
        }
        // Drops what the set-up logged, so that executions() begins with the test's first slice.
        testcpu::log().clear();
    }
    int type_of(int cpu) const { return (int)cpu_type_of(desc.cpus[cpu].type); }

    // One pass of the run loop; returns the CPU that ran or -1.
    int step()
    {
        // Due timers fire inside timer_schedule_cpu(), before it picks a CPU. With no CPU able to
        // run it returns 0 after moving time on to the next timer, so a pass can fire timers and
        // still return -1.
        int cpu, cycles;
        if (!timer_schedule_cpu(&cpu, &cycles))
            return -1;
        // The cycles really run are handed back, not the budget: a core may overrun or be cut
        // short, and the next budget is worked out from this count.
        int ran = cpunum_execute(cpu, cycles);
        timer_update_cpu(cpu, ran);
        return cpu;
    }

    static std::vector<std::string> executions()
    {
        // The log can hold other entries than slices; rfind() at position 0 is a plain "starts
        // with" test.
        std::vector<std::string> runs;
        for (const std::string &e : testcpu::log())
            if (e.rfind("execute", 0) == 0)
                runs.push_back(e);
        return runs;
    }

    void run_until(double t)
    {
        // Works in whole passes, so the clock may stop beyond t. When a CPU slice brings it there,
        // a timer due at that very moment has not fired yet; it does so at the start of the next
        // pass. The loop ends only if time moves, so a test needs something pending that carries
        // the clock to t.
        while (timer_now() < t)
            step();
    }
};

TEST_F(TimerTest, ThePoolHolds256TimersAndAnEmptyPoolIsLoggedNotDereferenced)
{
    LogCapture log;
    timer_init();
    std::vector<Timer *> timers;
    for (int i = 0; i < MAX_TIMERS; i++) {
        Timer *t = timer_new(record_fire);
        ASSERT_NE(t, nullptr) << i;
        timers.push_back(t);
    }
    // The 257th request gets a null pointer and a log line, and the pool stays usable.
    EXPECT_EQ(timer_new(record_fire), nullptr);
    EXPECT_TRUE(log.has("timer_new: all 256 timers are in use!\n"));
    // The helpers that take a timer themselves lose the request quietly.
    timer_oneshot(0.0, 1, record_fire);
    timer_pulse(0.5, 2, record_fire);
    // A null timer, which is what a full pool hands out, must be accepted by both calls; reaching
    // the next line is the check.
    timer_arm(nullptr, 0.0, 0, 0.0);
    timer_remove(nullptr);

    timer_remove(timers[10]);
    // The second removal must find the slot already inactive and do no more than log it.
    timer_remove(timers[10]);
    EXPECT_TRUE(log.has("timer_remove: removed an inactive timer!\n"));
    Timer *again = timer_new(record_fire);
    EXPECT_EQ(again, timers[10]) << "a removed slot is reused";
    EXPECT_EQ(again->tag, 0);
}

TEST_F(TimerTest, TimersFireInDueOrderAndTiesInTheOrderTheyWereArmed)
{
    // No CPU exists here, so each pass goes straight to the next due time. The parameters are
    // labels, and the expected list below gives their order.
    timer_init();
    timer_arm(timer_new(record_fire), 0.3, 3, 0.0);
    // Due times 5e-10 s apart count as a tie and keep the order of arming, so 1 comes before 2
    // although it is due later. The 2e-9 s lead of timer 4 is enough to put it before 5 and 6.
    timer_arm(timer_new(record_fire), 0.1 + 5e-10, 1, 0.0);  // armed first...
    timer_arm(timer_new(record_fire), 0.1, 2, 0.0);          // ...so fires first
    timer_arm(timer_new(record_fire), 0.2, 5, 0.0);
    timer_arm(timer_new(record_fire), 0.2, 6, 0.0);
    timer_arm(timer_new(record_fire), 0.2 - 2e-9, 4, 0.0);   // clearly earlier
    // Ten passes for six timers: the spare ones must add nothing to the list.
    for (int i = 0; i < 10; i++)
        step();
    EXPECT_EQ(fired, (std::vector<std::string>{ "1", "2", "4", "5", "6", "3" }));
}

TEST_F(TimerTest, OneShotPulseResetRemoveAndEnable)
{
    timer_init();
    timer_oneshot(0.25, 1, record_fire);
    timer_pulse(0.1, 2, record_fire);
    Timer *adjusted = timer_new(record_fire);
    // Would fire at 0.05 with parameter 3; the reset moves that to 0.35, and the 3 must still
    // arrive.
    timer_arm(adjusted, 0.05, 3, 0.0);
    timer_reset(adjusted, 0.35);                 // keeps param, moves due time
    Timer *removed = timer_new(record_fire);
    timer_arm(removed, 0.15, 4, 0.0);
    timer_remove(removed);
    Timer *disabled = timer_new(record_fire);
    timer_arm(disabled, 0.12, 5, 0.0);
    // The call returns the former state, hence 1 and then 0. The timer keeps its slot but must not
    // fire at 0.12.
    EXPECT_EQ(timer_set_enabled(disabled, 0), 1);
    EXPECT_EQ(timer_set_enabled(disabled, 0), 0);

    // The pulse gives 2 at 0.1, 0.2, 0.3 and 0.4, the one-shot 1 at 0.25 and the moved timer 3 at
    // 0.35. Merged by time that is 2 2 1 2 3 2, without 4 or 5.
    run_until(0.4);
    EXPECT_EQ(fired, (std::vector<std::string>{ "2", "2", "1", "2", "3", "2" }));
    ASSERT_EQ(fired_at.size(), 6u);
    EXPECT_NEAR(fired_at[2], 0.25, 1e-12);
    EXPECT_NEAR(fired_at[4], 0.35, 1e-12);
    EXPECT_NEAR(fired_at[5], 0.40, 1e-12);

    // The one-shot went back to the pool; the others hold their slots.
    int free_slots = 0;
    while (timer_new(nullptr))
        free_slots++;
    // The three slots still held are the pulse, the moved timer, which stays allocated after
    // firing, and the disabled one. The one-shot and the removed timer gave theirs back.
    EXPECT_EQ(free_slots, MAX_TIMERS - 3);
}

TEST_F(TimerTest, TimeQueriesCountFromStartAndToExpiry)
{
    timer_init();
    // Never armed, so it serves as a stopwatch: its start is the moment of its creation and its
    // due time lies out of reach.
    Timer *watch = timer_new(nullptr);
    Timer *alarm = timer_new(record_fire);
    timer_arm(alarm, 0.5, 7, 0.0);
    // Logs the time alone, so fired stays empty in this test.
    timer_oneshot(0.2, 0, [](int) {
        fired_at.push_back(timer_now());
    });
    // The first pass stops at the nearest timer, 0.2, which leaves the alarm 0.5 - 0.2 = 0.3 s to
    // go.
    step();
    ASSERT_EQ(fired_at.size(), 1u);
    EXPECT_DOUBLE_EQ(fired_at[0], 0.2);
    EXPECT_DOUBLE_EQ(timer_now(), 0.2);
    EXPECT_DOUBLE_EQ(timer_since_start(watch), 0.2);
    EXPECT_DOUBLE_EQ(timer_until_expiry(alarm), 0.3);
    EXPECT_DOUBLE_EQ(timer_start_time(alarm), 0.0);
    EXPECT_DOUBLE_EQ(timer_expire_time(alarm), 0.5);
    EXPECT_GE(timer_until_expiry(watch), 1e29) << "a new timer is due never";
}

TEST_F(TimerTest, TimeNeverNeverFires)
{
    machine({ { 1, 1000 } });
    Timer *watch = timer_new(record_fire);
    // This due time must survive the rebasing at each second passed; if seconds were taken off it,
    // the final check against TIME_NEVER would fail.
    timer_arm(watch, TIME_NEVER, 9, 0.0);
    timer_pulse(0.5, 1, record_fire);
    // Pulses fall at 0.5, 1.0, 1.5, 2.0, 2.5 and 3.0, which makes six. The last slice carries the
    // clock on to 3.5, but that pulse would need one more pass.
    run_until(3.2);
    EXPECT_EQ(fired, (std::vector<std::string>(6, "1")));
    EXPECT_GE(timer_expire_time(watch), TIME_NEVER);
}

TEST_F(TimerTest, AnHourOfEmulatedTimeIsRebasedEverySecondWithoutDrift)
{
    // At 60 frames a second these clocks give 100 and 66.67 cycles per frame, so the second CPU
    // cannot end its slices exactly on a frame.
    machine({ { 1, 6000 }, { 2, 4000 } });
    // Static because a lambda without captures must reach them; a static outlives the test, so the
    // count is set to 0 by hand.
    static int frames;
    static double last;
    frames = 0;
    timer_pulse(1.0 / 60.0, 0, [](int) {
        frames++;
        last = timer_now();
    });
    // Half a frame beyond the hour keeps a rounding error from deciding whether frame 3600 * 60 =
    // 216000 is counted. The clock then stands on the next frame's due time, which has not fired.
    run_until(3600.0 + 0.5 / 60.0);
    EXPECT_EQ(frames, 216000);
    EXPECT_NEAR(last, 3600.0, 1e-6);
    EXPECT_NEAR(timer_now(), 3600.0 + 1.0 / 60.0, 1e-6);
}

TEST_F(TimerTest, RebasingKeepsAbsoluteTimesWhenACpuPassesOneSecond)
{
    machine({ { 1, 1000 }, { 2, 1000 } });
    Timer *alarm = timer_new(record_fire);
    timer_arm(alarm, 1.5, 1, 0.0);
    // Does nothing itself, but limits each slice to 0.1 s so that the CPUs cross the one-second
    // mark in small steps.
    timer_pulse(0.1, 0, [](int) {});
    run_until(0.95);
    double before = timer_expire_time(alarm);
    run_until(1.2);
    // The public time must stay at 1.5 while the stored field drops by the second taken off, to
    // about 0.5. Code reading expire directly would therefore see a time relative to the current
    // base.
    EXPECT_DOUBLE_EQ(timer_expire_time(alarm), before);
    EXPECT_LT(alarm->expire, 1.0) << "stored times were rebased";
    run_until(1.6);
    ASSERT_EQ(fired_at.size(), 1u);
    EXPECT_NEAR(fired_at[0], 1.5, 1e-12);
}

// Clocks and periods in these cases are binary fractions, so that every
// local time is exact and the budgets can be stated.
TEST_F(TimerTest, CpusRunInCircularOrderUpToTheNextTimerAndAreChargedWhatTheyRan)
{
    machine({ { 1, 1024 }, { 2, 2048 }, { 3, 512 } });
    timer_pulse(0.125, 0, record_fire);
    // Instructions of 7 cycles: a budget of 128 ends after 19 of them, at 133. In the second round
    // CPU 0 runs 126 for its 123, which makes 259, so reaching 0.375 s (384 cycles) takes 125
    // more.
    testcpu::step_cycles() = 7;  // cores overrun their budget a little
    std::vector<int> order;
    while (fired.size() < 2) {
        int cpu = step();
        if (cpu >= 0)
            order.push_back(cpu);
    }
    // First round: 128, 256 and 64 cycles; they ran 133, 259 and 70, so the
    // second round asks for what is left to reach 0.25 s, and the third
    // starts with the first CPU right after the timer fired.
    EXPECT_EQ(order, (std::vector<int>{ 0, 1, 2, 0, 1, 2, 0 }));
    EXPECT_EQ(executions(), (std::vector<std::string>{ "execute 0 128", "execute 1 256", "execute 2 64",
                                                       "execute 0 123", "execute 1 253", "execute 2 58",
                                                       "execute 0 125" }));
}

TEST_F(TimerTest, AOneShotArmedInsideASliceEndsItAndFiresOnceAllCaughtUp)
{
    machine({ { 1, 1024 }, { 2, 1024 } });
    timer_pulse(0.125, 0, record_fire);
    static int armed;
    armed = 0;
    // The hook runs within CPU 0's slice, and the flag lets it arm the timer once. A delay of 0.0
    // makes the one-shot due at the CPU's local time, still 0 here, so the whole remaining budget
    // must go.
    testcpu::step_hook() = [](int cpu) {
        if (cpu == 0 && !armed) {
            armed = 1;
            timer_oneshot(0.0, 42, record_fire);
            EXPECT_EQ(activecpu_get_icount(), 0) << "the rest of the slice is taken";
        }
    };
    EXPECT_EQ(step(), 0);  // CPU 0 stops after the instruction that armed it
    EXPECT_TRUE(fired.empty());
    // CPU 1 stands at the due time already: the one-shot fires, then CPU 0
    // goes on from the 10 cycles it ran.
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(fired, (std::vector<std::string>{ "42" }));
    EXPECT_EQ(testcpu::log().back(), "execute 0 118");
    // CPU 1 did not run while CPU 0 was cut short, so it still has its full 0.125 s, or 128
    // cycles.
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(testcpu::log().back(), "execute 1 128");
}

TEST_F(TimerTest, APeriodicTimerArmedInsideASliceLeavesCyclesToItsDueTimePlusOne)
{
    machine({ { 1, 1000 } });
    timer_pulse(0.1, 0, record_fire);
    static int left;
    left = -1;
    testcpu::step_cycles() = 1;
    // At the first instruction the budget is 100 cycles, up to the pulse at 0.1 s. The new pulse
    // is due after 30.5 cycles, and 31 is the smallest whole count that reaches it.
    testcpu::step_hook() = [](int) {
        if (left < 0) {
            timer_pulse(0.0305, 1, record_fire);
            left = activecpu_get_icount();
        }
    };
    step();
    EXPECT_EQ(left, 31);  // trunc(30.5) + 1
}

TEST_F(TimerTest, TheBurnOperationTakesTheCyclesWhenTheCoreHasOne)
{
    machine({ { 2, 1000 } });  // core B has burn
    timer_pulse(0.1, 0, record_fire);
    // No CPU waits for this trigger, yet raising it gives up the running slice. The core's burn
    // operation then receives all 100 cycles of the 0.1 s budget, and the hook stops once it sees
    // a count.
    testcpu::step_hook() = [](int) {
        if (testcpu::TestCore<1>::burned == 0)
            timer_trigger(12345);
    };
    step();
    EXPECT_EQ(testcpu::TestCore<1>::burned, 100);
}

TEST_F(TimerTest, AYieldingCpuCatchesUpAfterItsTriggerASpinningOneDoesNot)
{
    machine({ { 1, 1024 }, { 2, 1024 }, { 3, 1024 } });
    // 8 divides both 128 and 512, so no slice overruns and the expected budgets stay round.
    testcpu::step_cycles() = 8;
    timer_pulse(0.125, 0, record_fire);
    timer_holdcpu_trigger(1, 77);       // yield: held, time stands still
    timer_suspendcpu_trigger(2, 77);    // spin: time passes
    EXPECT_TRUE(timer_iscpuheld(1, SUSPEND_REASON_TRIGGER));
    EXPECT_FALSE(timer_iscpususpended(1, SUSPEND_REASON_TRIGGER));
    EXPECT_TRUE(timer_iscpususpended(2, SUSPEND_REASON_TRIGGER));
    // The one-shot's parameter doubles as the trigger number, 77, which both waiting CPUs share.
    timer_oneshot(0.375, 77, [](int trigger) { timer_trigger(trigger); });
    // Ends with the clock at 0.375 but the trigger still to come, so the log cleared next holds
    // just the slices after the release. CPU 1 then runs from 0 to 0.5 s, 512 cycles, while CPU 2
    // starts at 0.375 and gets 128.
    run_until(0.375);
    testcpu::log().clear();
    while (fired.size() < 4)
        step();
    // From 0.375 to 0.5: the held CPU also runs the 0.375 s it waited.
    EXPECT_EQ(executions(), (std::vector<std::string>{ "execute 0 128", "execute 1 512",
                                                       "execute 2 128", "execute 0 128" }));
}

TEST_F(TimerTest, SuspendReasonsAccumulateAndSuspendingTheRunningCpuEndsItsSlice)
{
    machine({ { 1, 1000 }, { 2, 1000 } });
    timer_pulse(0.1, 0, record_fire);
    // Reasons add up like flags: clearing HALT leaves RESET, and CPU 1 stays suspended until the
    // last one is gone.
    timer_suspendcpu(1, 1, SUSPEND_REASON_HALT);
    timer_suspendcpu(1, 1, SUSPEND_REASON_RESET);
    timer_suspendcpu(1, 0, SUSPEND_REASON_HALT);
    EXPECT_TRUE(timer_iscpususpended(1, SUSPEND_REASON_RESET));
    EXPECT_FALSE(timer_iscpususpended(1, SUSPEND_REASON_HALT));
    static int stopped;
    stopped = 0;
    testcpu::step_hook() = [](int cpu) {
        // During a slice timer_now() follows the running CPU's own cycles, so the hook can stop it
        // about halfway through its 0.1 s.
        if (cpu == 0 && !stopped && timer_now() > 0.05) {
            stopped = 1;
            timer_suspendcpu(0, 1, SUSPEND_REASON_HALT);
            EXPECT_EQ(activecpu_get_icount(), 0);
        }
    };
    EXPECT_EQ(step(), 0);
    // With both CPUs suspended the pass moves time to 0.1 and fires the pulse, which is why fired
    // already has an entry.
    EXPECT_EQ(step(), -1) << "nothing left to run before the pulse";
    ASSERT_EQ(fired.size(), 1u);
    timer_suspendcpu(1, 0, SUSPEND_ANY_REASON);
    EXPECT_EQ(step(), 1);
    // 100 cycles and not 200: the first 0.1 s passed while CPU 1 was suspended and is not made up.
    EXPECT_EQ(testcpu::log().back(), "execute 1 100") << "a suspended CPU lets time pass";
}

TEST_F(TimerTest, TheClockScaleChangesTheCyclesPerSecond)
{
    machine({ { 1, 1000 } });
    EXPECT_DOUBLE_EQ(timer_cpu_clock_scale(0), 1.0);
    timer_set_cpu_clock_scale(0, 1.5);
    EXPECT_DOUBLE_EQ(cycles_per_second[0], 1500.0);
    EXPECT_DOUBLE_EQ(sec_per_cycle[0], 1.0 / 1500.0);
    timer_pulse(0.1, 0, record_fire);
    // 0.1 s at the scaled rate of 1500 cycles a second gives the 150 asked for.
    step();
    EXPECT_EQ(testcpu::log().back(), "execute 0 150");
}

TEST_F(TimerTest, TheTimersOfALevelAreRemovedWhenItCloses)
{
    timer_init();
    Timer *outer = timer_new(record_fire);
    // From here new timers belong to level 1. Closing the level frees those with its tag, marking
    // the slot -1, and must leave the level 0 timer alone.
    tracking_level = 1;
    Timer *inner = timer_new(record_fire);
    timer_arm(inner, 0.1, 1, 0.1);
    EXPECT_EQ(inner->tag, 1);
    timer_free_level();
    EXPECT_EQ(inner->tag, -1);
    EXPECT_EQ(outer->tag, 0);
}

} // namespace

// ---- Save states ------------------------------------------------------------

namespace {

// A second callback, since names are given per callback: these tests name record_fire and leave
// this one unnamed. The prefix tells the two apart in the log.
void other_fire(int param)
{
    fired.push_back("other " + std::to_string(param));
    fired_at.push_back(timer_now());
}

// The timers' part of a save state, saved to and loaded from a state file
// as the run loop does (tag 0 only: the test CPUs register nothing).
class TimerStateTest : public TimerTest {
protected:
    std::string dir;
    GameRecord game{};

    void SetUp() override
    {
        TimerTest::SetUp();
        dir = test_temp_dir("sta");
        ASSERT_FALSE(dir.empty());
        // The folder is set after the base set-up, because the resets there run first; it sends
        // the state files into this test's own folder.
        fileio_set_option("state_directory", dir.c_str());
        game.name = "gradius2";
        Machine->gamedrv = &game;
    }
    // The registry and the game pointer are dropped first, as game dies with the fixture; the base
    // class then takes the CPUs down.
    void TearDown() override
    {
        state_save_clear_registry();
        Machine->gamedrv = nullptr;
        fileio_reset();
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
        TimerTest::TearDown();
    }
    void save()
    {
        OsdFile *f = osd_fopen(game.name, "1", FT_STATE, 1);
        ASSERT_NE(f, nullptr);
        // The order matters: the header is begun, tag 0 is selected and its values are stored, and
        // then the file is written.
        state_save_save_begin(f);
        state_save_select_tag(0);
        state_save_store_tag();
        state_save_write_file();
        osd_file_close(f);
    }
    // 1 when refused.
    int load()
    {
        // Returns -1 without a file, 0 when the state was taken over, and otherwise the result of
        // the file check or 1 for a refusal.
        OsdFile *f = osd_fopen(game.name, "1", FT_STATE, 0);
        if (!f)
            return -1;
        int r = state_save_check_file(f);
        if (r == 0) {
            state_save_select_tag(0);
            state_save_restore_tag();
            // A refusal shows after the tag has been restored, when values may already have
            // changed, so the rollback puts the run's own back before the image is released.
            if (state_save_refused()) {
                r = 1;
                state_save_rollback_tag();
            }
            state_save_release();
        }
        osd_file_close(f);
        return r;
    }
    std::string path() { return dir + "/gradius2-1.sta"; }
};

} // namespace

TEST_F(TimerStateTest, ALoadPutsBackEveryTimerAndCpuTimeAndDropsTheLoadingRunsOneShots)
{
    LogCapture log;
    machine({ { 1, 1000000 }, { 2, 3000000 } });
    timer_name_callback(record_fire);
    Timer *pulse = timer_new(other_fire);
    // First due at 0.004 and then every 0.0035 s. Its callback has no name, yet it is kept,
    // because the timer itself holds a slot in both runs.
    timer_arm(pulse, 0.004, 7, 0.0035);
    timer_new(nullptr);   // a stopwatch
    run_until(0.0101);
    // Pending at the save: two one-shots due together (their order counts)
    // and one whose callback has no name, which cannot be kept.
    timer_oneshot(0.002, 1, record_fire);
    timer_oneshot(0.002, 2, record_fire);
    timer_oneshot(0.001, 3, other_fire);
    save();
    EXPECT_TRUE(log.has("timer: a pending one-shot without a name is not saved\n"));
    const double saved_at = timer_now();
    fired.clear();
    fired_at.clear();
    // This continuation is the reference: the same 0.02 s is run again after the load and must
    // fire the same timers.
    run_until(saved_at + 0.02);
    std::vector<std::string> once = fired;
    std::vector<double> once_at = fired_at;
    ASSERT_GE(once.size(), 5u);

    // The loading run has its own one-shot pending and its pulse re-armed.
    timer_oneshot(0.0005, 99, record_fire);
    // Parameter, due time and period all differ from the saved ones, so a load that missed one of
    // them would change the firing list.
    timer_arm(pulse, 0.0001, 8, 0.001);
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(timer_now(), saved_at);
    fired.clear();
    fired_at.clear();
    run_until(saved_at + 0.02);
    std::vector<std::string> want = once;
    // The unnamed one-shot fired in the reference run but was not saved, so it is taken out of the
    // expectation.
    want.erase(std::find(want.begin(), want.end(), "other 3"));
    std::vector<double> want_at = once_at;
    // The position is looked up in once, since want has already lost the entry; equal indexes in
    // both vectors make it the matching time.
    want_at.erase(want_at.begin() + (std::find(once.begin(), once.end(), "other 3") - once.begin()));
    EXPECT_EQ(fired, want);
    EXPECT_EQ(fired_at, want_at) << "the times, to the last bit";
}

TEST_F(TimerStateTest, AnImageNamingNoSuchTimerIsRefusedAndTheRunKeepsItsTimers)
{
    machine({ { 1, 1000000 } });
    timer_name_callback(record_fire);
    Timer *pulse = timer_new(other_fire);
    timer_arm(pulse, 0.004, 7, 0.004);
    run_until(0.005);
    save();
    run_until(0.011);
    timer_oneshot(0.0005, 42, record_fire);
    const double now = timer_now();

    // One damaged value: element is an index into the named entry, counted in units of size bytes.
    struct Bad {
        const char *name;
        UINT32 element, size;
        UINT64 value;
        const char *message;
    };
    const Bad bad[] = {
        {"who", 0, 4, 5, "timer system timer out of range"},
        {"who", 0, 4, 0x10000 + 9, "timer system one-shot out of range"},
        {"who", 0, 4, 0xffffffff, "timer system timer count out of range"},
        {"cpu_time", 0, 8, 0x7ff8000000000000ull, "timer system cpu time out of range"},
        {"last_chosen", 0, 4, 5, "timer system last_chosen out of range"},
    };
    FILE *f = fopen(path().c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string good;
    for (int c; (c = fgetc(f)) != EOF;)
        good.push_back(char(c));
    fclose(f);
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.message);
        // Each case starts from the good image, so exactly one field is wrong and the message
        // belongs to it.
        std::string data = good;
        UINT32 at = state_save_entry_offset("timer", 0, b.name) + b.element * b.size;
        ASSERT_GT(at, 0u);
        // Written low byte first: 0x10009 becomes 09 00 01 00.
        for (UINT32 i = 0; i < b.size; i++)
            data[at + i] = char(b.value >> (8 * i));
        f = fopen(path().c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(data.data(), 1, data.size(), f);
        fclose(f);
        // Each refused load must leave the clock where it was, and the next case relies on that.
        EXPECT_EQ(load(), 1);
        EXPECT_EQ(timer_now(), now);
    }
    fired.clear();
    // The window is one pulse period long, so one "other 7" is due in it, along with the 42 that
    // was armed after the save.
    run_until(now + 0.004);
    // The run's own one-shot and pulse go on.
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "42"), 1);
    EXPECT_EQ(std::count(fired.begin(), fired.end(), "other 7"), 1);
}
