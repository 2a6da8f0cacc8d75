// Emulated time. Every CPU keeps a local time; the timers wait in one list
// sorted by due time. The scheduler lets the CPUs run, one at a time in a
// fixed circular order, until each has reached the head's due time, then
// fires what is due. Times are seconds relative to global_offset, which takes
// a whole second out of every time each time a CPU passes 1.0, so that the
// doubles keep their precision over runs of any length.
#include "timer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core_hooks.h"
#include "cpuintrf.h"
#include "driver.h"
#include "base/errorlog.h"
#include "base/profiler.h"
#include "base/reset.h"
#include "state.h"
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
    UINT32 next_serial;           // given to the next timer made
};
static TimerState tm;

// The scheduler as a save state holds it. Times are kept as they are, with
// the offset they count from, so that the loaded run computes with the
// saving run's numbers. The timers follow in due order (the order of
// timers due together is their firing order): a timer made by a module
// (its owner keeps the handle) is named by its rank in the order of
// creation, a one-shot by the number of its callback's name.
enum { TIMER_IMAGE_END = -1, TIMER_IMAGE_ONESHOT = 0x10000, TIMER_MAX_NAMES = 64 };
struct TimerImage {
    double base_time, global_offset;
    double cpu_time[MAX_CPU];
    UINT32 cpu_suspended[MAX_CPU];
    INT32 cpu_trigger[MAX_CPU], cpu_nocount[MAX_CPU];
    INT32 last_chosen;             // -1 = none
    INT32 who[MAX_TIMERS];         // TIMER_IMAGE_END after the last
    INT32 param[MAX_TIMERS];
    UINT8 enabled[MAX_TIMERS];
    double period[MAX_TIMERS], start[MAX_TIMERS], expire[MAX_TIMERS];
};

struct TimerSaveState {
    TimerImage image;              // the registered items
    TimerImage before_load;        // the run as it was, for a refused load
    UINT32 applied_load;           // the load whose image was put in; 0 = none
    timer_callback names[TIMER_MAX_NAMES];
    int name_count;
};
static TimerSaveState ts;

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
    ts = {};
    for (Timer &timer : tm.pool)
        timer_free_list_append(&timer);
    for (int i = 0; i < MAX_CPU; i++) {
        tm.cpu_time[i].icount = &tm.no_icount;
        tm.cpu_time[i].clock_scale = 1.0;
        cycles_per_second[i] = sec_per_cycle[i] = 0.0;
    }
}
MODULE_RESET(timer_reset_state);

// ---- Save states ----------------------------------------------------------------

void timer_name_callback(timer_callback callback)
{
    for (int i = 0; i < ts.name_count; i++)
        if (ts.names[i] == callback)
            return;
    if (ts.name_count < TIMER_MAX_NAMES)
        ts.names[ts.name_count++] = callback;
    else
        errorlog_printf("timer_name_callback: more than %d names\n", TIMER_MAX_NAMES);
}

static int timer_callback_name(timer_callback callback)
{
    for (int i = 0; i < ts.name_count; i++)
        if (ts.names[i] == callback)
            return i;
    return -1;
}

// The timers made by modules (every timer in use but the one-shots), in
// the order they were made; their count.
static int timer_kept(Timer **kept)
{
    int n = 0;
    for (Timer &t : tm.pool)
        if (t.tag != -1 && !t.one_shot)
            kept[n++] = &t;
    std::sort(kept, kept + n, [](const Timer *a, const Timer *b) { return a->serial < b->serial; });
    return n;
}

static void timer_pack(TimerImage *im)
{
    *im = {};
    im->base_time = tm.base_time;
    im->global_offset = tm.global_offset;
    for (int i = 0; i < MAX_CPU; i++) {
        im->cpu_time[i] = tm.cpu_time[i].time;
        im->cpu_suspended[i] = tm.cpu_time[i].suspended;
        im->cpu_trigger[i] = tm.cpu_time[i].trigger;
        im->cpu_nocount[i] = tm.cpu_time[i].nocount;
    }
    im->last_chosen = tm.last_chosen ? INT32(tm.last_chosen - tm.cpu_time) : -1;
    Timer *kept[MAX_TIMERS];
    int n = timer_kept(kept);
    int p = 0;
    for (Timer *t = tm.head; t; t = t->next) {
        INT32 who;
        if (t->one_shot) {
            int name = timer_callback_name(t->callback);
            if (name < 0) {
                errorlog_printf("timer: a pending one-shot without a name is not saved\n");
                continue;
            }
            who = TIMER_IMAGE_ONESHOT + name;
        } else {
            who = INT32(std::find(kept, kept + n, t) - kept);
        }
        im->who[p] = who;
        im->param[p] = t->param;
        im->enabled[p] = t->enabled;
        im->period[p] = t->period;
        im->start[p] = t->start;
        im->expire[p] = t->expire;
        p++;
    }
    for (; p < MAX_TIMERS; p++)
        im->who[p] = TIMER_IMAGE_END;
}

static void timer_state_pack() { timer_pack(&ts.image); }

// Why the image cannot be put in, or NULL.
static const char *timer_image_fault(const TimerImage *im)
{
    Timer *kept[MAX_TIMERS];
    int n = timer_kept(kept);
    bool seen[MAX_TIMERS] = {};
    int kept_seen = 0;
    // The CPUs' times lie within a second or so of the run's time; a
    // timer's may be far in the past (a stopwatch) or never.
    auto bad_time = [](double t) { return !std::isfinite(t); };
    auto bad_now = [](double t) { return !(t >= -2.0 && t <= 2.0); };
    for (int p = 0; p < MAX_TIMERS && im->who[p] != TIMER_IMAGE_END; p++) {
        INT32 who = im->who[p];
        if (who >= TIMER_IMAGE_ONESHOT) {
            if (who - TIMER_IMAGE_ONESHOT >= ts.name_count)
                return "one-shot";
        } else if (who < 0 || who >= n || seen[who]) {
            return "timer";
        } else {
            seen[who] = true;
            kept_seen++;
        }
        if (im->enabled[p] > 1 || bad_time(im->start[p]) || bad_time(im->expire[p]) ||
            bad_time(im->period[p]) || im->period[p] < 0.0)
            return "timer time";
    }
    if (kept_seen != n)
        return "timer count";
    if (bad_now(im->base_time) || bad_time(im->global_offset) || im->global_offset < 0.0 ||
        im->global_offset != std::floor(im->global_offset))
        return "time";
    int cpus = tm.last_in_use ? int(tm.last_in_use - tm.cpu_time) + 1 : 0;
    for (int i = 0; i < cpus; i++)
        if (bad_now(im->cpu_time[i]))
            return "cpu time";
    if (im->last_chosen < -1 || im->last_chosen >= cpus)
        return "last_chosen";
    return nullptr;
}

// Puts the image in: the loading run's one-shots go back to the pool, the
// image's are made, every timer takes the image's times and due order.
static void timer_apply(const TimerImage *im)
{
    for (Timer *t = tm.head, *next; t; t = next) {
        next = t->next;
        if (t->one_shot) {
            timer_list_unlink(t);
            timer_free_list_append(t);
        }
    }
    Timer *kept[MAX_TIMERS];
    int n = timer_kept(kept);
    for (int i = 0; i < n; i++)
        kept[i]->next = kept[i]->prev = nullptr;
    tm.head = nullptr;
    Timer *tail = nullptr;
    for (int p = 0; p < MAX_TIMERS && im->who[p] != TIMER_IMAGE_END; p++) {
        Timer *t;
        if (im->who[p] >= TIMER_IMAGE_ONESHOT) {
            t = tm.free_head;
            if (!t)
                break;
            tm.free_head = t->next;
            if (!tm.free_head)
                tm.free_tail = nullptr;
            t->callback = ts.names[im->who[p] - TIMER_IMAGE_ONESHOT];
            t->one_shot = 1;
            t->tag = core_services.resource_tracking_level();
            t->serial = tm.next_serial++;
        } else {
            t = kept[im->who[p]];
        }
        t->param = im->param[p];
        t->enabled = im->enabled[p];
        t->period = im->period[p];
        t->start = im->start[p];
        t->expire = im->expire[p];
        t->prev = tail;
        t->next = nullptr;
        if (tail)
            tail->next = t;
        else
            tm.head = t;
        tail = t;
    }
    tm.base_time = im->base_time;
    tm.global_offset = im->global_offset;
    for (int i = 0; i < MAX_CPU; i++) {
        CpuTimeRecord *c = &tm.cpu_time[i];
        c->time = im->cpu_time[i];
        // A CPU kept off by this run's set-up (no sound) stays off.
        c->suspended = (im->cpu_suspended[i] & ~UINT32(SUSPEND_REASON_DISABLE)) |
                       (c->suspended & UINT32(SUSPEND_REASON_DISABLE));
        c->trigger = im->cpu_trigger[i];
        c->nocount = im->cpu_nocount[i];
        c->lost = 0;
    }
    tm.last_chosen = im->last_chosen >= 0 ? &tm.cpu_time[im->last_chosen] : tm.last_in_use;
    tm.time_active = nullptr;
    tm.callback_timer = nullptr;
}

// After a load: the image goes in unless the load is refused; a refused
// load that had put it in gets the run's own timers back.
static void timer_state_loaded()
{
    UINT32 load = state_save_load_serial();
    if (state_save_refused()) {
        if (ts.applied_load == load) {
            timer_apply(&ts.before_load);
            ts.applied_load = 0;
        }
        return;
    }
    if (const char *fault = timer_image_fault(&ts.image)) {
        state_save_refuse("timer system %s out of range", fault);
        return;
    }
    timer_pack(&ts.before_load);
    timer_apply(&ts.image);
    ts.applied_load = load;
}

static void timer_register_state()
{
    state_save_select_tag(0);
    if (state_save_has_load_hook(timer_state_loaded))
        return;
    TimerImage &im = ts.image;
    const char *m = "timer";
    state_save_add_double(m, 0, "base_time", &im.base_time, 1);
    state_save_add_double(m, 0, "global_offset", &im.global_offset, 1);
    state_save_add_double(m, 0, "cpu_time", im.cpu_time, MAX_CPU);
    state_save_add_u32(m, 0, "cpu_suspended", im.cpu_suspended, MAX_CPU);
    state_save_add_s32(m, 0, "cpu_trigger", im.cpu_trigger, MAX_CPU);
    state_save_add_s32(m, 0, "cpu_nocount", im.cpu_nocount, MAX_CPU);
    state_save_add_s32(m, 0, "last_chosen", &im.last_chosen, 1);
    state_save_add_s32(m, 0, "who", im.who, MAX_TIMERS);
    state_save_add_s32(m, 0, "param", im.param, MAX_TIMERS);
    state_save_add_u8(m, 0, "enabled", im.enabled, MAX_TIMERS);
    state_save_add_double(m, 0, "period", im.period, MAX_TIMERS);
    state_save_add_double(m, 0, "start", im.start, MAX_TIMERS);
    state_save_add_double(m, 0, "expire", im.expire, MAX_TIMERS);
    state_save_add_save_hook(timer_state_pack);
    state_save_add_load_hook(timer_state_loaded);
}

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
    timer_register_state();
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
    timer->serial = tm.next_serial++;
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
