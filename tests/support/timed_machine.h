// A small running machine for tests of timer-driven chips: a description at
// 60 frames per second, the core's own services, the timer pool, an empty
// save-state registry, and a way to let emulated time pass.
#pragma once

#include "core_hooks.h"
#include "driver.h"
#include "state.h"
#include "support/zyla_test.h"
#include "timer.h"
#include "zyla.h"

class TimedMachineTest : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved_machine = nullptr;
    MachineDescription desc{};

    void SetUp() override
    {
        ZylaTest::SetUp();
        saved_machine = Machine;
        Machine = &machine;
        machine.drv = &desc;
        desc.refresh_rate_hz = 60.0f;
        core_services = core_services_default;
        core_services.resource_tracking_level = [] { return 0; };
        timer_init();
        state_save_clear_registry();
        state_save_select_tag(0);
    }
    void TearDown() override
    {
        state_save_clear_registry();
        Machine = saved_machine;
    }
    // Lets `seconds` of emulated time pass, firing the timers due meanwhile.
    static void advance(double seconds)
    {
        static int reached;
        reached = 0;
        timer_oneshot(seconds, 0, [](int) { reached = 1; });
        int cpu, cycles;
        while (!reached)
            timer_schedule_cpu(&cpu, &cycles);
    }
};
