// A small machine for the peripheral-chip tests: the timer pool, a way to
// let emulated time pass, and the error log's lines.
#pragma once

#include "core_test_cpu.h"
#include "support/timed_machine.h"

using DeviceLog = testcpu::LogCapture;

using DeviceTest = TimedMachineTest;
