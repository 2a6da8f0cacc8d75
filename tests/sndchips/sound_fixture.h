// A small machine for the sound tests: a description at 60 frames per
// second, an output rate, the timer pool and a way to let emulated time pass.
#pragma once

#include "core_test_cpu.h"
#include "sndchips/k007232.h"
#include "sndchips/upd7759.h"
#include "sndchips/ym2151intf.h"
#include "sndintrf.h"
#include "support/timed_machine.h"

inline void sound_test_reset()
{
    YM2151_reset_state();
    UPD7759_reset_state();
    sound_latches_reset_state();
}

// Collects what the error log receives while it lives.
using SoundLog = testcpu::LogCapture;

class SoundTest : public TimedMachineTest {
protected:
    void SetUp() override
    {
        TimedMachineTest::SetUp();
        sound_test_reset();
        machine.sample_rate = 44100;
    }
    void TearDown() override
    {
        sound_test_reset();
        TimedMachineTest::TearDown();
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
