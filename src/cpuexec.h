// The run loop, machine reset, the frame road, interrupts, triggers, waits
// and the cycle and beam queries.
#pragma once

#include "cpuintrf.h"
#include "zytypes.h"

// Trigger numbers the core fires.
constexpr int TRIGGER_TIMESLICE = -1000;
constexpr int TRIGGER_INT = -2000;         // + CPU number
constexpr int TRIGGER_YIELDTIME = -3000;   // + 0-255
constexpr int TRIGGER_SUSPENDTIME = -4000; // + 0-255

// The 32-bit word that carries an interrupt request to its CPU.
constexpr UINT32 irq_line_param(int cpu, int state, int line, int vector)
{
    return (UINT32)(cpu & 0xf) | ((UINT32)(state & 0xf) << 4) | ((UINT32)(line & 0x7f) << 8) |
           0x8000u | ((UINT32)(vector & 0xffff) << 16);
}

// Set-up and teardown (machine initialisation and shutdown).
int cpu_init();
void cpu_exit();
// The run loop, frame and interrupt state back to its start (registered
// as a module reset).
void cpuexec_reset_state();
void cpu_init_refresh_timer();

// The run loop and its requests.
void cpu_run();
void machine_reset();
void machine_request_reset();
void machine_request_state_io(int mode, char slot);  // 1 save, 2 load
void machine_cancel_state_io();

void cpu_set_reset_line(int cpu, int state);
void cpu_set_halt_line(int cpu, int state);
int cpu_getstatus(int cpu);
int cpu_getiloops();
int cpu_frame_number();
int cpu_getvblank();

// Watchdog handlers for memory maps.
void watchdog_reset_w(UINT32 offset, UINT8 data);
void watchdog_reset16_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void watchdog_reset32_w(UINT32 offset, UINT32 data, UINT32 mem_mask);
UINT8 watchdog_reset_r(UINT32 offset);
UINT16 watchdog_reset16_r(UINT32 offset, UINT16 mem_mask);
UINT32 watchdog_reset32_r(UINT32 offset, UINT32 mem_mask);

// Interrupt lines.
void cpu_set_irq_line(int cpu, int line, int state);
void cpu_set_irq_line_vectored(int cpu, int line, int state, int vector);
void cpu_irq_line_vector_w(int cpu, int line, int vector);
void cpu_set_irq_callback(int cpu, irq_ack_callback callback);
void cpu_interrupt_enable(int cpu, int enabled);
void interrupt_enable_w(UINT32 offset, UINT8 data);
UINT8 interrupt_enable_r(UINT32 offset);
void interrupt_vector_w(UINT32 offset, UINT8 data);

// Interrupt functions for a CPU slot's vblank_irq or timed_irq.
void nmi_line_pulse();
void nmi_line_assert();
void irq0_line_hold();
void irq0_line_pulse();
void irq0_line_assert();
void irq1_line_hold();
void irq1_line_pulse();
void irq1_line_assert();
void irq2_line_hold();
void irq2_line_pulse();
void irq2_line_assert();
void irq3_line_hold();
void irq3_line_pulse();
void irq3_line_assert();
void irq4_line_hold();
void irq4_line_pulse();
void irq4_line_assert();
void irq5_line_hold();
void irq5_line_pulse();
void irq5_line_assert();
void irq6_line_hold();
void irq6_line_pulse();
void irq6_line_assert();
void irq7_line_hold();
void irq7_line_pulse();
void irq7_line_assert();

// The acknowledge callbacks, one per CPU number.
int cpu_irq_ack_0(int line);
int cpu_irq_ack_1(int line);
int cpu_irq_ack_2(int line);
int cpu_irq_ack_3(int line);
int cpu_irq_ack_4(int line);
int cpu_irq_ack_5(int line);
int cpu_irq_ack_6(int line);
int cpu_irq_ack_7(int line);

// Waits of the active CPU, and triggers.
void cpu_spinuntil_trigger(int trigger);
void cpu_yielduntil_trigger(int trigger);
void cpu_spinuntil_int();
void cpu_yielduntil_int();
void cpu_spin();
void cpu_yield();
void cpu_spinuntil_time(double seconds);
void cpu_yielduntil_time(double seconds);
void cpu_trigger(int trigger);
void cpu_triggertime(double seconds, int trigger);
void cpu_triggerint(int cpu);

// Cycle and beam queries.
int cycles_currently_ran();
int cycles_left_to_run();
int cpu_gettotalcycles();
int cpu_geticount();
int cpu_scalebyfcount(int value);
int cpu_getscanline();
double cpu_getscanlineperiod();
int cpu_gethorzbeampos();
double cpu_getscanlinetime(int scanline);
