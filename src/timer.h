// Emulated time: the timer pool, the per-CPU local times and the scheduler
// that lets the CPUs take turns up to the next due timer.
#pragma once

#include "zytypes.h"

constexpr int MAX_TIMERS = 256;

typedef void (*timer_callback)(int param);

// One timer of the pool. Callers keep the handle and use the operations below.
struct Timer {
    Timer *next, *prev;      // due-time list (the free list uses next only)
    timer_callback callback; // NULL = a stopwatch
    int param;
    int tag;                 // tracking level at creation; -1 = free
    UINT8 enabled;           // 0 = sorts as due never
    UINT8 one_shot;          // back to the pool after firing
    double period;           // 0 = fire once
    double start;            // last armed or fired
    double expire;           // due time; TIME_NEVER = never
    UINT32 serial;           // order of creation within the run
};

// Reasons a CPU may be suspended; several may hold at once.
enum {
    SUSPEND_REASON_HALT = 0x0001,
    SUSPEND_REASON_RESET = 0x0002,
    SUSPEND_REASON_TRIGGER = 0x0008,
    SUSPEND_REASON_DISABLE = 0x0010,
    SUSPEND_ANY_REASON = ~0
};

// Per-CPU clock rates, mirrored from the scheduler's records.
extern double cycles_per_second[8];
extern double sec_per_cycle[8];

// Every timer free, every CPU without time (registered as a module reset).
void timer_reset_state();
// Sets the scheduler up for the machine and registers its state (the CPUs'
// times, every timer's times, the due order) for save states.
void timer_init();
// Names a one-shot callback for save states: a one-shot pending at a save
// is put back at the load only when its callback was named (in the same
// order) by the loading run. Modules name theirs at start.
void timer_name_callback(timer_callback callback);
Timer *timer_new(timer_callback callback);
void timer_arm(Timer *timer, double duration, int param, double period);
void timer_oneshot(double duration, int param, timer_callback callback);
void timer_pulse(double period, int param, timer_callback callback);
void timer_reset(Timer *timer, double duration);
void timer_remove(Timer *timer);
void timer_free_level();
int timer_set_enabled(Timer *timer, int enable);
double timer_since_start(Timer *timer);
double timer_until_expiry(Timer *timer);
double timer_now();
double timer_start_time(Timer *timer);
double timer_expire_time(Timer *timer);

// The scheduler: fires what is due and names the next CPU and its budget
// (1 = a CPU should run); then the cycles it ran are charged to it.
int timer_schedule_cpu(int *cpu, int *cycles);
void timer_update_cpu(int cpu, int ran);

void timer_suspendcpu(int cpu, int suspend, int reason);
void timer_holdcpu(int cpu, int hold, int reason);
void timer_suspendcpu_trigger(int cpu, int trigger);
void timer_holdcpu_trigger(int cpu, int trigger);
int timer_iscpususpended(int cpu, int reason);
int timer_iscpuheld(int cpu, int reason);
void timer_trigger(int trigger);
double timer_cpu_clock_scale(int cpu);
void timer_set_cpu_clock_scale(int cpu, double factor);
