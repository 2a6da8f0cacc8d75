// Emulated time. Every CPU keeps a local time; the timers wait in one list
// sorted by due time. The scheduler lets the CPUs run, one at a time in a
// fixed circular order, until each has reached the head's due time, then
// fires what is due. Times are seconds relative to global_offset, which takes
// a whole second out of every time each time a CPU passes 1.0, so that the
// doubles keep their precision over runs of any length.
#include "timer.h"

#include <climits>

#include "core_hooks.h"
#include "cpuintrf.h"
#include "driver.h"
#include "base/errorlog.h"
#include "base/profiler.h"
#include "base/reset.h"
#include "zyla.h"

// Timers due within this of each other keep the order they were placed in.
static constexpr double TIMER_SLOP = 1e-9;

// One CPU's time keeping.
struct CpuTimeRecord {
    int *icount;                 // the core's cycle counter
    void (*burn)(int cycles);
    int index;
    UINT32 suspended;            // SUSPEND_REASON_* bits
    int trigger;                 // awaited with SUSPEND_REASON_TRIGGER
    int nocount;                 // held: its time stands still while suspended
    int lost;                    // cycles taken away from the running slice
    double time;                 // local time
    double cycles_per_second;
    double sec_per_cycle;
    double clock_scale;
};

double cycles_per_second[8];
double sec_per_cycle[8];

// The module's state, back to its start by timer_reset_state.
struct TimerState {
    Timer pool[MAX_TIMERS];
    Timer *head;                  // due-time list
    Timer *free_head;             // free list: taken from the head...
    Timer *free_tail;             // ...refilled at the tail

    CpuTimeRecord cpu_time[MAX_CPU];
    CpuTimeRecord *time_active;   // the CPU now running; NULL = none
    CpuTimeRecord *last_chosen;   // the circular search resumes after it
    CpuTimeRecord *last_in_use;   // the machine's last CPU; NULL = no CPU

    double base_time;             // end of the running slice, else the current time
    double global_offset;         // whole seconds taken out by rebasing

    Timer *callback_timer;        // the timer whose callback runs
    int callback_timer_modified;  // that callback re-armed or removed it

    // A counter for CPUs whose core has none, so that the paths stay uniform.
    int no_icount;
};
static TimerState tm;

// The time the timer sorts by.
static inline double timer_key(const Timer *timer)
{
    return timer->enabled ? timer->expire : TIME_NEVER;
}

// The current time: inside a slice, counted from the instruction running.
static inline double time_now()
{
    const CpuTimeRecord *cpu = tm.time_active;
    if (cpu) {
        int left = cpu->lost + *cpu->icount;
        if (left > 0)
            return tm.base_time - left * cpu->sec_per_cycle;
    }
    return tm.base_time;
}

// Takes the rest of the running slice away from the core.
static inline void time_take_cycles(CpuTimeRecord *cpu, int cycles)
{
    if (cpu->burn)
        cpu->burn(cycles);
    else
        *cpu->icount -= cycles;
}

static void timer_list_unlink(Timer *timer)
{
    if (timer->prev)
        timer->prev->next = timer->next;
    else
        tm.head = timer->next;
    if (timer->next)
        timer->next->prev = timer->prev;
    timer->next = timer->prev = nullptr;
}

// Places the timer before the first one due more than TIMER_SLOP after it,
// so that timers due together fire in the order they were placed. A timer
// that is not enabled sorts as due never: disabled timers gather at the tail
// and never come before an enabled one.
static void timer_list_insert(Timer *timer)
{
    double key = timer_key(timer);
    Timer *prev = nullptr;
    for (Timer *t = tm.head; t; prev = t, t = t->next) {
        if (timer_key(t) - key > TIMER_SLOP)
            break;
    }
    timer->prev = prev;
    timer->next = prev ? prev->next : tm.head;
    if (timer->next)
        timer->next->prev = timer;
    if (prev)
        prev->next = timer;
    else
        tm.head = timer;
}

static void timer_free_list_append(Timer *timer)
{
    timer->tag = -1;
    timer->next = timer->prev = nullptr;
    if (tm.free_tail)
        tm.free_tail->next = timer;
    else
        tm.free_head = timer;
    tm.free_tail = timer;
}

void timer_reset_state()
{
    tm = {};
    for (Timer &timer : tm.pool)
        timer_free_list_append(&timer);
    for (int i = 0; i < MAX_CPU; i++) {
        tm.cpu_time[i].icount = &tm.no_icount;
        tm.cpu_time[i].clock_scale = 1.0;
        cycles_per_second[i] = sec_per_cycle[i] = 0.0;
    }
}
MODULE_RESET(timer_reset_state);

void timer_init()
{
    timer_reset_state();
    const MachineDescription *drv = Machine->drv;
    // CPUs of the description up to the first free slot.
    for (int i = 0; drv && i < MAX_CPU; i++) {
        const CpuSlot *slot = &drv->cpus[i];
        UINT32 type = cpu_type_of(slot->type);
        if (type == CPU_TYPE_NONE)
            break;
        const CpuTypeRecord *row = cputype_record(type);
        CpuTimeRecord *cpu = &tm.cpu_time[i];
        cpu->index = i;
        cpu->suspended = SUSPEND_REASON_RESET;
        if (row && row->icount)
            cpu->icount = row->icount;
        cpu->burn = row ? row->burn_cycles : nullptr;
        cpu->clock_scale = row ? row->clock_scale : 1.0;
        cpu->cycles_per_second = slot->clock * cpu->clock_scale;
        cpu->sec_per_cycle = cpu->cycles_per_second > 0.0 ? 1.0 / cpu->cycles_per_second : 0.0;
        cycles_per_second[i] = cpu->cycles_per_second;
        sec_per_cycle[i] = cpu->sec_per_cycle;
        tm.last_in_use = cpu;
    }
    tm.last_chosen = tm.last_in_use;
}

Timer *timer_new(timer_callback callback)
{
    Timer *timer = tm.free_head;
    if (!timer) {
        errorlog_printf("timer_new: all %d timers are in use!\n", MAX_TIMERS);
        return nullptr;
    }
    tm.free_head = timer->next;
    if (!tm.free_head)
        tm.free_tail = nullptr;

    timer->callback = callback;
    timer->param = 0;
    timer->enabled = 0;
    timer->one_shot = 0;
    timer->period = 0.0;
    timer->start = time_now();
    timer->expire = TIME_NEVER;
    timer->tag = core_services.resource_tracking_level();
    timer_list_insert(timer);
    return timer;
}

void timer_arm(Timer *timer, double duration, int param, double period)
{
    if (!timer)
        return;
    double now = time_now();
    timer->param = param;
    timer->enabled = 1;
    timer->period = period;
    timer->start = now;
    timer->expire = now + duration;
    timer_list_unlink(timer);
    timer_list_insert(timer);
    if (timer == tm.callback_timer)
        tm.callback_timer_modified = 1;

    // Due inside the running slice: shorten it so that the timer can fire on
    // time. A one-shot ends the slice at once.
    CpuTimeRecord *cpu = tm.time_active;
    if (cpu && timer->expire < tm.base_time) {
        int may_run = 0;
        if (period != 0.0) {
            double cycles = (timer->expire - now) * cpu->cycles_per_second;
            may_run = (cycles < (double)INT_MAX - 1 ? (int)cycles : INT_MAX - 1) + 1;
        }
        int over = *cpu->icount - may_run;
        if (over > 0) {
            cpu->lost += over;
            time_take_cycles(cpu, over);
        }
    }
}

void timer_oneshot(double duration, int param, timer_callback callback)
{
    Timer *timer = timer_new(callback);
    if (!timer)
        return;
    timer->one_shot = 1;
    timer_arm(timer, duration, param, 0.0);
}

void timer_pulse(double period, int param, timer_callback callback)
{
    Timer *timer = timer_new(callback);
    if (!timer)
        return;
    timer_arm(timer, period, param, period);
}

void timer_reset(Timer *timer, double duration)
{
    if (timer)
        timer_arm(timer, duration, timer->param, timer->period);
}

void timer_remove(Timer *timer)
{
    if (!timer)
        return;
    if (timer->tag == -1) {
        errorlog_printf("timer_remove: removed an inactive timer!\n");
        return;
    }
    if (timer == tm.callback_timer)
        tm.callback_timer_modified = 1;
    timer_list_unlink(timer);
    timer_free_list_append(timer);
}

void timer_free_level()
{
    int level = core_services.resource_tracking_level();
    for (Timer *timer = tm.head, *next; timer; timer = next) {
        next = timer->next;
        if (timer->tag == level)
            timer_remove(timer);
    }
}

int timer_set_enabled(Timer *timer, int enable)
{
    if (!timer)
        return 0;
    int old = timer->enabled;
    timer->enabled = enable ? 1 : 0;
    timer_list_unlink(timer);
    timer_list_insert(timer);
    return old;
}

double timer_since_start(Timer *timer) { return timer ? time_now() - timer->start : 0.0; }
double timer_until_expiry(Timer *timer) { return timer ? timer->expire - time_now() : TIME_NEVER; }
double timer_now() { return time_now() + tm.global_offset; }
double timer_start_time(Timer *timer) { return timer ? timer->start + tm.global_offset : 0.0; }
double timer_expire_time(Timer *timer) { return timer ? timer->expire + tm.global_offset : TIME_NEVER; }

// Picks the next CPU to run up to `target`, walking the CPUs once in a circle
// after the last one chosen. A CPU with less than one cycle to go ends the search.
// When none runs, CPUs that are suspended but not held let the time pass.
CPU_SLICE_PATH static int timer_pick_cpu(int *cpunum, int *cycles, double target)
{
    if (!tm.last_in_use)
        return 0;
    CpuTimeRecord *cpu = tm.last_chosen;
    do {
        cpu = cpu == tm.last_in_use ? tm.cpu_time : cpu + 1;
        if (cpu->suspended || cpu->time >= target)
            continue;
        tm.last_chosen = cpu;
        double budget = (target - cpu->time) * cpu->cycles_per_second;
        int run = budget < (double)INT_MAX ? (int)budget : INT_MAX;
        if (run > 0) {
            tm.time_active = cpu;
            tm.base_time = cpu->time + run * cpu->sec_per_cycle;
            *cpunum = cpu->index;
            *cycles = run;
            return 1;
        }
        break;
    } while (cpu != tm.last_chosen);

    for (CpuTimeRecord *c = tm.cpu_time; c <= tm.last_in_use; c++) {
        if (c->suspended && !c->nocount) {
            c->time = target;
            c->lost = 0;
        }
    }
    return 0;
}

static inline double timer_head_due() { return tm.head ? timer_key(tm.head) : TIME_NEVER; }

CPU_SLICE_PATH int timer_schedule_cpu(int *cpu, int *cycles)
{
    if (timer_pick_cpu(cpu, cycles, timer_head_due()))
        return 1;

    // Every CPU has caught up: fire what is due, in order. Timers armed by
    // the callbacks for a time not after `due` fire in the same pass.
    double due = timer_head_due();
    while (tm.head && due < TIME_NEVER && timer_key(tm.head) <= due) {
        Timer *timer = tm.head;
        tm.base_time = timer->expire;
        if (timer->period == 0.0)
            timer->enabled = 0;
        tm.callback_timer = timer;
        tm.callback_timer_modified = 0;
        if (timer->callback) {
            profiler_mark(PROFILER_TIMER_CALLBACK);
            timer->callback(timer->param);
            profiler_mark(PROFILER_END);
        }
        tm.callback_timer = nullptr;
        if (tm.callback_timer_modified)
            continue;
        if (timer->one_shot) {
            timer_remove(timer);
        } else {
            timer->start = timer->expire;
            timer->expire += timer->period;
            timer_list_unlink(timer);
            timer_list_insert(timer);
        }
    }

    tm.last_chosen = tm.last_in_use;
    return timer_pick_cpu(cpu, cycles, timer_head_due());
}

CPU_SLICE_PATH void timer_update_cpu(int cpunum, int ran)
{
    CpuTimeRecord *cpu = &tm.cpu_time[cpunum];
    if (!cpu->suspended)
        cpu->time += (ran - cpu->lost) * cpu->sec_per_cycle;
    cpu->lost = 0;

    if (cpu->time >= 1.0) {
        for (CpuTimeRecord *c = tm.cpu_time; c <= tm.last_in_use; c++)
            c->time -= 1.0;
        for (Timer *t = tm.head; t; t = t->next) {
            t->start -= 1.0;
            t->expire -= 1.0;
        }
        tm.global_offset += 1.0;
    }
    tm.base_time = cpu->time;
    tm.time_active = nullptr;
}

void timer_suspendcpu(int cpunum, int suspend, int reason)
{
    CpuTimeRecord *cpu = &tm.cpu_time[cpunum];
    UINT32 old = cpu->suspended;
    int old_nocount = cpu->nocount;
    if (suspend)
        cpu->suspended |= (UINT32)reason;
    else
        cpu->suspended &= ~(UINT32)reason;
    cpu->nocount = 0;

    if (cpu == tm.time_active && old == 0 && cpu->suspended != 0) {
        // The running CPU gives up the rest of its slice now.
        double now = time_now();
        tm.base_time = cpu->time = now;
        cpu->lost = 0;
        if (*cpu->icount > 0)
            time_take_cycles(cpu, *cpu->icount);
    } else if (old != 0 && cpu->suspended == 0 && !old_nocount) {
        double now = time_now();
        if (cpu->time < now)
            cpu->time = now;
        cpu->lost = 0;
    }
}

void timer_holdcpu(int cpunum, int hold, int reason)
{
    timer_suspendcpu(cpunum, hold, reason);
    if (hold)
        tm.cpu_time[cpunum].nocount = 1;
}

void timer_suspendcpu_trigger(int cpunum, int trigger)
{
    tm.cpu_time[cpunum].trigger = trigger;
    timer_suspendcpu(cpunum, 1, SUSPEND_REASON_TRIGGER);
}

void timer_holdcpu_trigger(int cpunum, int trigger)
{
    tm.cpu_time[cpunum].trigger = trigger;
    timer_holdcpu(cpunum, 1, SUSPEND_REASON_TRIGGER);
}

int timer_iscpususpended(int cpunum, int reason)
{
    const CpuTimeRecord *cpu = &tm.cpu_time[cpunum];
    return (cpu->suspended & (UINT32)reason) && !cpu->nocount;
}

int timer_iscpuheld(int cpunum, int reason)
{
    const CpuTimeRecord *cpu = &tm.cpu_time[cpunum];
    return (cpu->suspended & (UINT32)reason) && cpu->nocount;
}

void timer_trigger(int trigger)
{
    // The running CPU stops at once so that the CPUs it wakes get their turn.
    CpuTimeRecord *active = tm.time_active;
    if (active && *active->icount > 0) {
        int left = *active->icount;
        active->lost += left;
        time_take_cycles(active, left);
    }
    if (!tm.last_in_use)
        return;
    for (CpuTimeRecord *cpu = tm.cpu_time; cpu <= tm.last_in_use; cpu++) {
        if (cpu->suspended && cpu->trigger == trigger) {
            cpu->suspended &= ~(UINT32)SUSPEND_REASON_TRIGGER;
            cpu->trigger = 0;
        }
    }
}

double timer_cpu_clock_scale(int cpunum) { return tm.cpu_time[cpunum].clock_scale; }

void timer_set_cpu_clock_scale(int cpunum, double factor)
{
    CpuTimeRecord *cpu = &tm.cpu_time[cpunum];
    cpu->clock_scale = factor;
    cpu->cycles_per_second = Machine->drv->cpus[cpunum].clock * factor;
    cpu->sec_per_cycle = cpu->cycles_per_second > 0.0 ? 1.0 / cpu->cycles_per_second : 0.0;
    cycles_per_second[cpunum] = cpu->cycles_per_second;
    sec_per_cycle[cpunum] = cpu->sec_per_cycle;
}
