// A small machine for the sound tests: a description at 60 frames per
// second, an output rate, the timer pool and a way to let emulated time pass.
#pragma once

#include "core_hooks.h"
#include "core_test_cpu.h"
#include "driver.h"
#include "sndchips/k007232.h"
#include "sndchips/upd7759.h"
#include "sndchips/ym2151intf.h"
#include "sndintrf.h"
#include "state.h"
#include "support/zyla_test.h"
#include "timer.h"
#include "zyla.h"

inline void sound_test_reset()
{
    YM2151_reset_state();
    UPD7759_reset_state();
    sound_latches_reset_state();
}

// Collects what the error log receives while it lives.
using SoundLog = testcpu::LogCapture;

class SoundTest : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved_machine = nullptr;
    MachineDescription desc{};

    void SetUp() override
    {
        ZylaTest::SetUp();
        sound_test_reset();
        saved_machine = Machine;
        Machine = &machine;
        machine.drv = &desc;
        desc.refresh_rate_hz = 60.0f;
        machine.sample_rate = 44100;
        core_services = core_services_default;
        core_services.resource_tracking_level = [] { return 0; };
        timer_init();
        state_save_clear_registry();
        state_save_select_tag(0);
    }
    void TearDown() override
    {
        sound_test_reset();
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
    void add_sound(int type, const void *params)
    {
        machine_desc_add_sound(&desc, "snd", type, params);
    }
};

// A machine whose sound has been started through the core's entry point.
class SoundRun : public SoundTest {
protected:
    bool started = false;
    void start_sound()
    {
        ASSERT_EQ(sound_chips_start(), 0);
        started = true;
    }
    void TearDown() override
    {
        if (started)
            sound_chips_stop();
        SoundTest::TearDown();
    }
};
