// The run loop and the frame road, interrupts, triggers and waits.
//
// The run loop only asks the timer system for the next CPU and runs it;
// everything else happens in timer callbacks: the vblank ticks with the
// per-CPU vblank interrupts and the screen update at the frame's end, the
// end of vblank with the watchdog, the periodic interrupts, the time slices,
// and the zero-time timers that carry interrupt, reset and halt requests to
// their CPU between two slices.
#include "cpuexec.h"

#include <climits>
#include <cstdio>
#include <vector>

#include "core_hooks.h"
#include "driver.h"
#include "base/errorlog.h"
#include "base/profiler.h"
#include "base/reset.h"
#include "osd.h"
#include "timer.h"
#include "zyla.h"

// Runs the emulated CPUs slice by slice and delivers their interrupts, resets, halts and waits.
// The state lives in the static cx, with one record per CPU; cpu_init registers it for save
// states, machine_reset creates the frame timers, and cpu_run alternates between scheduling and
// executing. Interrupt requests are packed into a zero-time timer, unpacked by
// cpu_manualirqcallback, and answered through cpu_irq_ack when the core acknowledges them.
// cpu_init_refresh_timer has to run before the first vblank ends, since that callback restarts the
// refresh timer and the beam queries read it.
struct CpuExecRecord {
    int iloops;                // vblank interrupts still to come this frame
    UINT32 total_cycles;       // since the last reset (wraps)
    int vblank_countdown;      // ticks until its next vblank interrupt
    int vblank_reload;         // ticks between them; -1 = none
    Timer *vblank_stopwatch;   // started at its last vblank interrupt
    double vblank_irq_period;
    Timer *timed_timer;
    double timed_irq_period;
};

// The module's state, back to its start by cpuexec_reset_state. The timers
// belong to the timer system; the save-state registry holds the addresses
// of the watchdog count and the interrupt arrays, which stay put.
struct CpuExecState {
    // Run loop and frame.
    int quit_requested;
    // Looked at between slices, so the running slice finishes first.
    int reset_requested;
    int state_request;         // 0 none, 1 save, 2 load
    char state_request_slot;
    // -1 while disarmed, otherwise the frames left. It stops at 0 after firing, until
    // machine_reset disarms it again.
    INT32 watchdog_counter = -1;

    Timer *timeslice_timer;
    double timeslice_period;
    Timer *vblank_timer;
    double vblank_period;
    int vblank_multiplier;
    // Runs from vblank_multiplier down to 1; the tick that brings it to 0 begins vblank and
    // reloads it.
    int vblank_countdown;
    int in_vblank;
    int frame_number;

    CpuExecRecord cpu_exec[MAX_CPU];

    // Interrupts.
    UINT8 irq_enable[MAX_CPU];
    // The vector a new request on the line picks up when its caller names none.
    INT32 irq_vector[MAX_CPU][MAX_IRQ_LINES];
    UINT8 irqline_state[MAX_CPU][MAX_IRQ_LINES];
    // The vector that came with the latest delivered request, handed to the core at acknowledge.
    // It is separate from irq_vector, so a later change there does not alter a request already
    // delivered.
    INT32 irqline_vector[MAX_CPU][MAX_IRQ_LINES];
    irq_ack_callback drv_irq_callback[MAX_CPU];

    // Frame timing for the cycle and beam queries.
    double refresh_period;
    double refresh_rate;
    Timer *refresh_timer;
    double scanline_period;
    double scanlines_per_second;
    // Cycles granted to the current slice. The core's count runs down from it, so the difference
    // between the two is what has run so far.
    int cycles_running;

    // Rotating counters of the timed waits.
    int yield_time_index;
    // Both counters wrap at 256 and are saved, because a pending wake-up timer carries a trigger
    // number made from them.
    int spin_time_index;
};

static CpuExecState cx;

static inline const CpuSlot &cpu_slot(int cpu) { return Machine->drv->cpus[cpu]; }

// A zero or negative rate becomes a period of 0 instead of a division by zero; users of the result
// test for that or multiply by it.
static inline double inverse(double x) { return x > 0.0 ? 1.0 / x : 0.0; }

// Truncation toward zero, held inside the int range.
static inline int trunc_int(double x)
{
    // Converting a double outside the int range is undefined in C++, so both ends are held before
    // the cast.
    if (x >= (double)INT_MAX)
        return INT_MAX;
    if (x <= (double)INT_MIN)
        return INT_MIN;
    return (int)x;
}

// Calls fn with CPU cpu made active.
template <typename Fn> static inline void with_cpu_active(int cpu, Fn fn)
{
    // Functions run this way find their CPU in activecpu, as cpu_irq_function does. The push and
    // pop have to stay paired, or the wrong CPU remains active afterwards.
    cpu_push_context(cpu);
    fn();
    cpu_pop_context();
}

// ---- Machine reset and the frame timers ----------------------------------------

static void cpu_irq_reset_state(int cpu);
static int cpu_irq_ack(int cpu, int line);

// The core passes the line number alone, so the CPU number is fixed by having one function per
// CPU.
int cpu_irq_ack_0(int line) { return cpu_irq_ack(0, line); }
int cpu_irq_ack_1(int line) { return cpu_irq_ack(1, line); }
int cpu_irq_ack_2(int line) { return cpu_irq_ack(2, line); }
int cpu_irq_ack_3(int line) { return cpu_irq_ack(3, line); }
int cpu_irq_ack_4(int line) { return cpu_irq_ack(4, line); }
int cpu_irq_ack_5(int line) { return cpu_irq_ack(5, line); }
int cpu_irq_ack_6(int line) { return cpu_irq_ack(6, line); }
int cpu_irq_ack_7(int line) { return cpu_irq_ack(7, line); }

// The position in the table is the CPU number; an entry out of order would acknowledge another
// CPU's interrupt.
static const irq_ack_callback cpu_irq_ack_table[MAX_CPU] = {
    cpu_irq_ack_0, cpu_irq_ack_1, cpu_irq_ack_2, cpu_irq_ack_3,
    cpu_irq_ack_4, cpu_irq_ack_5, cpu_irq_ack_6, cpu_irq_ack_7,
};

static void cpu_reset_one(int cpu)
{
    cpunum_reset(cpu, cpu_slot(cpu).reset_param, cpu_irq_ack_table[cpu]);
}

// iloops for a new frame: the vblank interrupts still to come.
static void cpu_set_frame_iloops()
{
    // The interrupt function runs before its count is lowered, so a CPU with 4 interrupts per
    // frame sees 3, 2, 1 and 0. A disabled CPU gets -1.
    for (int cpu = 0; cpu < cpu_count; cpu++)
        cx.cpu_exec[cpu].iloops = timer_iscpususpended(cpu, SUSPEND_REASON_DISABLE)
                                   ? -1
                                   : cpu_slot(cpu).vblank_irqs_per_frame - 1;
}

static void cpu_frame_start_inputs()
{
    profiler_mark(PROFILER_HISCORE);
    core_services.hiscore_poll();
    profiler_mark(PROFILER_END);
    profiler_mark(PROFILER_INPUT);
    core_services.input_port_frame_update();
    profiler_mark(PROFILER_END);
    cpu_set_frame_iloops();
}

static void cpu_vblankcallback(int param);

static void cpu_firstvblankcallback(int param)
{
    // The first tick comes after an odd delay, so the periodic timer is armed from here and later
    // ticks stay one vblank_period apart from this point.
    timer_arm(cx.vblank_timer, cx.vblank_period, param, cx.vblank_period);
    cpu_vblankcallback(param);
}

static void cpu_timedintcallback(int cpu)
{
    void (*fn)() = cpu_slot(cpu).timed_irq;
    // The timer keeps running while the CPU is suspended; the interrupts that fall due in that
    // time are skipped, not saved up.
    if (fn && cpu_getstatus(cpu))
        with_cpu_active(cpu, fn);
}

static void cpu_timeslicecallback(int) { timer_trigger(TRIGGER_TIMESLICE); }

static void cpu_inittimers()
{
    const MachineDescription *drv = Machine->drv;
    double fps = drv->refresh_rate_hz;

    int slices = drv->slices_per_frame < 1 ? 1 : drv->slices_per_frame;
    cx.timeslice_period = inverse(fps * slices);
    cx.timeslice_timer = timer_new(cpu_timeslicecallback);
    timer_arm(cx.timeslice_timer, cx.timeslice_period, 0, cx.timeslice_period);

    // The least common multiple of the CPUs' vblank interrupts per frame.
    int largest = 1;
    for (int cpu = 0; cpu < cpu_count; cpu++)
        if (cpu_slot(cpu).vblank_irqs_per_frame > largest)
            largest = cpu_slot(cpu).vblank_irqs_per_frame;
    // Starts from the largest count and adds it until every nonzero count divides the result.
    // Counts of 4 and 6 try 6, then settle on 12 ticks per frame. CPUs with a count of 0 take no
    // part.
    cx.vblank_multiplier = largest;
    for (;;) {
        int divides = 1;
        for (int cpu = 0; cpu < cpu_count; cpu++) {
            int n = cpu_slot(cpu).vblank_irqs_per_frame;
            if (n > 0 && cx.vblank_multiplier % n != 0)
                divides = 0;
        }
        if (divides)
            break;
        cx.vblank_multiplier += largest;
    }

    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuExecRecord *exec = &cx.cpu_exec[cpu];
        int n = cpu_slot(cpu).vblank_irqs_per_frame;
        // With 12 ticks per frame, a CPU wanting 4 interrupts gets one every 3 ticks. The -1 marks
        // a CPU without vblank interrupts, which cpu_vblankcallback tests for.
        exec->vblank_countdown = exec->vblank_reload = n > 0 ? cx.vblank_multiplier / n : -1;
    }

    cx.vblank_period = inverse(cx.vblank_multiplier * fps);
    cx.vblank_timer = timer_new(cpu_vblankcallback);
    cx.vblank_countdown = cx.vblank_multiplier;

    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuExecRecord *exec = &cx.cpu_exec[cpu];
        const CpuSlot &slot = cpu_slot(cpu);
        int n = slot.vblank_irqs_per_frame;
        // A CPU without vblank interrupts is treated as having one per frame, so cpu_geticount
        // still has a period to measure against.
        exec->vblank_irq_period = inverse(fps * (n > 1 ? n : 1));
        // A timer without a callback serves as a stopwatch: it is restarted with TIME_NEVER and
        // read through the time since its start.
        exec->vblank_stopwatch = timer_new(nullptr);
        exec->timed_timer = nullptr;
        if (slot.timed_irq_rate != 0) {
            int rate = slot.timed_irq_rate;
            // Below 50000 the rate is interrupts per second; from there on it is a period in
            // nanoseconds. So 100 gives 0.01 s, and 1000000 gives 0.001 s.
            exec->timed_irq_period = rate < 0 ? 0.0 : rate < 50000 ? 1.0 / rate : rate * 1e-9;
            exec->timed_timer = timer_new(cpu_timedintcallback);
            timer_arm(exec->timed_timer, exec->timed_irq_period, cpu, exec->timed_irq_period);
        }
    }

    // The first vblank; a vblank longer than a tick runs silent ticks first.
    double first = cx.vblank_period - drv->vblank_duration * 1e-6;
    // At 60 frames and 4 ticks per frame a tick lasts about 4167 us. A vblank of 5000 us gives
    // first = -833 us, so one silent tick runs and first becomes 3333 us. The test of the period
    // keeps a rate of 0 from looping forever.
    while (first < 0.0 && cx.vblank_period > 0.0) {
        cpu_vblankcallback(-1);
        first += cx.vblank_period;
    }
    timer_oneshot(first, 0, cpu_firstvblankcallback);
}

void machine_reset()
{
    errorlog_printf("Machine reset\n");
    core_services.begin_resource_tracking();
    core_services.state_save_on_machine_reset();

    core_services.hiscore_parse_dat(Machine->gamedrv ? Machine->gamedrv->name : "");
    core_services.hiscore_arm();

    cpu_inittimers();
    // The watchdog stays off after a reset until the program touches it again.
    cx.watchdog_counter = -1;

    core_services.sound_chips_reset();

    for (int cpu = 0; cpu < cpu_count; cpu++) {
        // Without sound output an audio CPU stays disabled for the whole run; any other CPU is
        // freed from whatever suspended it before the reset.
        if ((cpu_slot(cpu).type & CPUFLAG_AUDIO) && Machine->sample_rate == 0)
            timer_suspendcpu(cpu, 1, SUSPEND_REASON_DISABLE);
        else
            timer_suspendcpu(cpu, 0, SUSPEND_ANY_REASON);
        cpu_irq_reset_state(cpu);
        cx.cpu_exec[cpu].total_cycles = 0;
    }

    cx.in_vblank = 0;
    // Runs after cpu_irq_reset_state, so an acknowledge callback or vector that the driver
    // installs here is not wiped, and before the CPUs themselves are reset.
    if (Machine->drv->on_reset)
        Machine->drv->on_reset();

    for (int cpu = 0; cpu < cpu_count; cpu++)
        cpu_reset_one(cpu);

    // Needs the suspend reasons settled above, because iloops depends on whether a CPU is
    // disabled.
    cpu_frame_start_inputs();
    cx.frame_number = 0;
}

// ---- The frame road ------------------------------------------------------------

static void cpu_endvblankcallback(int)
{
    // The same flag is tested the other way round at the start of vblank, so a frame is drawn at
    // one of the two places and not at both.
    if (Machine->drv->video_flags & VIDEO_DRAW_AFTER_VBLANK)
        cx.quit_requested = core_services.machine_update_screen();

    cx.in_vblank = 0;
    core_services.input_port_vblank_restore();
    core_services.vh_partial_lines_reset();

    // The test for a positive count leaves a disarmed watchdog at -1 and keeps a fired one from
    // going below 0.
    if (cx.watchdog_counter > 0 && --cx.watchdog_counter == 0) {
        errorlog_printf("reset caused by the watchdog\n");
        cx.reset_requested = 1;
    }

    cx.frame_number++;
    // Restarting here makes the end of vblank the zero point of the scanline and beam queries.
    timer_reset(cx.refresh_timer, TIME_NEVER);
}

static void cpu_vblankcallback(int param)
{
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuExecRecord *exec = &cx.cpu_exec[cpu];
        if (exec->vblank_reload != -1) {
            if (--exec->vblank_countdown == 0) {
                // A param of -1 is a silent tick from cpu_inittimers: the countdowns move on, but
                // no interrupt function runs and iloops stays.
                if (param != -1) {
                    void (*fn)() = cpu_slot(cpu).vblank_irq;
                    if (fn && cpu_getstatus(cpu))
                        with_cpu_active(cpu, fn);
                    // Lowered even when the CPU is suspended or has no function, so the count
                    // follows the position in the frame and not the interrupts delivered.
                    exec->iloops--;
                }
                exec->vblank_countdown = exec->vblank_reload;
                // cpu_geticount measures the time to the next vblank interrupt from this restart.
                timer_reset(exec->vblank_stopwatch, TIME_NEVER);
            }
        } else if (cx.vblank_countdown == 1) {
            // A CPU without vblank interrupts has its stopwatch restarted once per frame. The
            // shared countdown is lowered further down, so 1 here means the frame's last tick.
            timer_reset(exec->vblank_stopwatch, TIME_NEVER);
        }
    }

    // The frame's last tick: vblank begins.
    if (--cx.vblank_countdown == 0) {
        if (!(Machine->drv->video_flags & VIDEO_DRAW_AFTER_VBLANK))
            cx.quit_requested = core_services.machine_update_screen();
        timer_oneshot(Machine->drv->vblank_duration * 1e-6, 0, cpu_endvblankcallback);
        cx.in_vblank = 1;
        // Reloads iloops after the loop above has served this tick, so the last interrupt of the
        // old frame still sees the old count.
        cpu_frame_start_inputs();
        cx.vblank_countdown = cx.vblank_multiplier;
    }
}

// ---- The run loop --------------------------------------------------------------

static void machine_serve_state_request()
{
    const char name[2] = { cx.state_request_slot, 0 };
    const char *game = Machine->gamedrv->name;
    const CoreServices &s = core_services;

    if (cx.state_request == 1) {
        OsdFile *file = s.osd_fopen(game, name, FT_STATE, 1);
        if (!file) {
            s.state_save_open_failed(game, name);
        } else {
            // Tag 0 holds the shared state and tag cpu + 1 that of a CPU, matching the tags
            // selected while cpu_init registers them. The tags are stored first and written to the
            // file together.
            s.state_save_save_begin(file);
            s.state_save_select_tag(0);
            s.state_save_store_tag();
            for (int cpu = 0; cpu < cpu_count; cpu++) {
                with_cpu_active(cpu, [&] {
                    activecpu_reset_banking();
                    s.state_save_select_tag(cpu + 1);
                    s.state_save_store_tag();
                });
            }
            s.state_save_write_file();
            if (s.state_save_write_failed())
                errorlog_printf("state save %s-%s failed\n", game, name);
            s.osd_file_close(file);
        }
    } else if (cx.state_request == 2) {
        OsdFile *file = s.osd_fopen(game, name, FT_STATE, 0);
        if (!file) {
            s.state_save_load_open_failed(game, name);
        } else {
            if (s.state_save_check_file(file) == 0) {
                // Each CPU's registers as they are, for a load that is refused.
                std::vector<std::vector<UINT8>> contexts((size_t)cpu_count);
                for (int cpu = 0; cpu < cpu_count; cpu++)
                    with_cpu_active(cpu, [&] {
                        // get_context with a null pointer returns the size needed, and the second
                        // call fills the buffer. A core without get_context leaves its vector
                        // empty.
                        const CpuTypeRecord *intf = cpunum_type_record(cpu);
                        if (intf && intf->get_context) {
                            contexts[(size_t)cpu].resize((size_t)intf->get_context(nullptr));
                            intf->get_context(contexts[(size_t)cpu].data());
                        }
                    });
                // Restore and rollback take the same walk through the tags with a different step,
                // so both cover the same set. The registers are put back after the step for their
                // CPU, and on rollback alone.
                auto each_tag = [&](void (*step)(), bool put_contexts_back) {
                    s.state_save_select_tag(0);
                    step();
                    for (int cpu = 0; cpu < cpu_count; cpu++) {
                        with_cpu_active(cpu, [&] {
                            activecpu_reset_banking();
                            s.state_save_select_tag(cpu + 1);
                            step();
                            const CpuTypeRecord *intf = cpunum_type_record(cpu);
                            if (put_contexts_back && intf && intf->set_context &&
                                !contexts[(size_t)cpu].empty())
                                intf->set_context(contexts[(size_t)cpu].data());
                        });
                    }
                };
                // Load hooks such as cpu_irq_state_loaded may refuse a value, which is why the
                // refusal is tested after the walk and not before.
                each_tag(s.state_save_restore_tag, false);
                // A value out of its range: the machine goes back as it was.
                if (s.state_save_refused())
                    each_tag(s.state_save_rollback_tag, true);
                s.state_save_release();
            }
            s.osd_file_close(file);
        }
    }
    // Cleared whatever the outcome, so a file that cannot be opened is reported once and not tried
    // again on the next pass.
    cx.state_request = 0;
}

CPU_SLICE_PATH void cpu_run()
{
    // Cleared once for the whole call; a reset goes round the outer loop without touching it.
    cx.quit_requested = 0;
    do {
        machine_reset();
        // Comes after machine_reset, so a request made while resetting does not cause a second
        // reset.
        cx.reset_requested = 0;
        while (!cx.quit_requested && !cx.reset_requested) {
            // Served between slices, when no CPU is in the middle of an instruction.
            if (cx.state_request)
                machine_serve_state_request();
            int cpu, cycles;
            // When no CPU can be scheduled the loop simply goes round and tests the requests
            // again.
            if (timer_schedule_cpu(&cpu, &cycles)) {
                cx.cycles_running = cycles;
                // A core can run a little past its grant, since an instruction is not split. The
                // count it returns, not the one asked for, is what gets added up and charged to
                // the timers.
                int ran = cpunum_execute(cpu, cycles);
                cx.cpu_exec[cpu].total_cycles += (UINT32)ran;
                timer_update_cpu(cpu, ran);
            }
        }
        profiler_mark(PROFILER_HISCORE);
        // The scores are written before the driver's on_stop, and on a reset as well as on a quit.
        core_services.hiscore_write_close();
        profiler_mark(PROFILER_END);
        if (Machine->drv->on_stop)
            Machine->drv->on_stop();
        core_services.end_resource_tracking();
    } while (!cx.quit_requested);
}

void machine_request_reset() { cx.reset_requested = 1; }

void machine_request_state_io(int mode, char slot)
{
    // There is one pending request: a second one before the next slice boundary replaces the
    // first.
    cx.state_request = mode;
    cx.state_request_slot = slot;
}

void machine_cancel_state_io()
{
    cx.state_request = 0;
    cx.state_request_slot = 0;
}

// ---- Reset and halt lines ----------------------------------------------------------

static void cpu_resetcallback(int param)
{
    // The low 8 bits are the CPU and the rest is the state, as packed by cpu_set_reset_line: CPU 2
    // with state 1 travels as 0x102.
    int cpu = param & 0xff;
    int state = param >> 8;
    if (cpu >= cpu_count)
        return;
    // Asserting just stops the CPU; the reset itself is done when the line is released.
    if (state == ASSERT_LINE) {
        timer_suspendcpu(cpu, 1, SUSPEND_REASON_RESET);
        return;
    }
    if (state == CLEAR_LINE) {
        // Clearing a line that was not held must not reset a running CPU, so the suspend reason is
        // checked before it is removed below.
        if (timer_iscpususpended(cpu, SUSPEND_REASON_RESET))
            cpu_reset_one(cpu);
    } else if (state == PULSE_LINE) {
        cpu_reset_one(cpu);
    }
    timer_suspendcpu(cpu, 0, SUSPEND_REASON_RESET);
}

static void cpu_haltcallback(int param)
{
    int cpu = param & 0xff;
    int state = param >> 8;
    if (cpu >= cpu_count)
        return;
    // A halt keeps the registers and suspends under its own reason, so releasing it does not
    // release a CPU that is also held in reset.
    if (state == ASSERT_LINE)
        timer_suspendcpu(cpu, 1, SUSPEND_REASON_HALT);
    else if (state == CLEAR_LINE)
        timer_suspendcpu(cpu, 0, SUSPEND_REASON_HALT);
}

void cpu_set_reset_line(int cpu, int state)
{
    // The change goes through a zero-time timer, so it takes effect in a timer callback and not
    // inside the instruction that asked for it.
    timer_oneshot(0.0, (int)(((UINT32)state << 8) | (UINT32)(cpu & 0xff)), cpu_resetcallback);
}

void cpu_set_halt_line(int cpu, int state)
{
    timer_oneshot(0.0, (int)(((UINT32)state << 8) | (UINT32)(cpu & 0xff)), cpu_haltcallback);
}

int cpu_getstatus(int cpu)
{
    // An index out of range counts as not running. A CPU waiting for a trigger is not excluded
    // here, so interrupts can still reach it.
    return cpu >= 0 && cpu < cpu_count &&
           !timer_iscpususpended(cpu, SUSPEND_REASON_HALT | SUSPEND_REASON_RESET |
                                          SUSPEND_REASON_DISABLE);
}

int cpu_getiloops()
{
    if (activecpu < 0) {
        errorlog_printf("cpu_getiloops() called with no active cpu!\n");
        return 0;
    }
    return cx.cpu_exec[activecpu].iloops;
}

int cpu_frame_number() { return cx.frame_number; }
int cpu_getvblank() { return cx.in_vblank; }

// ---- Watchdog --------------------------------------------------------------------

static void watchdog_reset()
{
    if (cx.watchdog_counter == -1)
        errorlog_printf("watchdog armed\n");
    // Three seconds counted in frames: 60 Hz gives 180. The product is cut, not rounded, so 59.94
    // Hz gives 179.
    cx.watchdog_counter = trunc_int(Machine->drv->refresh_rate_hz * 3.0);
}

void watchdog_reset_w(UINT32, UINT8) { watchdog_reset(); }
void watchdog_reset16_w(UINT32, UINT16, UINT16) { watchdog_reset(); }
void watchdog_reset32_w(UINT32, UINT32, UINT32) { watchdog_reset(); }

UINT8 watchdog_reset_r(UINT32)
{
    // A read restarts the count just as a write does, and returns a value with all bits set.
    watchdog_reset();
    return 0xff;
}

UINT16 watchdog_reset16_r(UINT32, UINT16)
{
    watchdog_reset();
    return 0xffff;
}

UINT32 watchdog_reset32_r(UINT32, UINT32)
{
    watchdog_reset();
    return 0xffffffff;
}

// ---- Set-up and teardown ---------------------------------------------------------


// A loaded line state is compared against the line-state names only: any
// other value is refused.
static void cpu_irq_state_loaded()
{
    for (int cpu = 0; cpu < cpu_count; cpu++)
        for (int line = 0; line < MAX_IRQ_LINES; line++)
            if (cx.irqline_state[cpu][line] > PULSE_LINE) {
                // The first bad value is enough: the refusal makes machine_serve_state_request
                // roll the whole load back.
                core_services.state_save_refuse("cpu %d irq line %d state %u out of range", cpu, line,
                                                cx.irqline_state[cpu][line]);
                return;
            }
}

static int cpu_irq_init()
{
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        int vector = cpunum_default_irq_vector(cpu);
        for (int line = 0; line < MAX_IRQ_LINES; line++) {
            cx.irqline_state[cpu][line] = CLEAR_LINE;
            cx.irq_vector[cpu][line] = cx.irqline_vector[cpu][line] = vector;
        }
    }
    // The two-dimensional arrays are registered as one flat run of cpus * MAX_IRQ_LINES entries,
    // which works because the rows lie one after another.
    unsigned cpus = (unsigned)cpu_count;
    core_services.state_save_add_u8("cpu", 0, "irq enable", cx.irq_enable, cpus);
    core_services.state_save_add_s32("cpu", 0, "irq vector", &cx.irq_vector[0][0], cpus * MAX_IRQ_LINES);
    core_services.state_save_add_u8("cpu", 0, "irqline state", &cx.irqline_state[0][0],
                                    cpus * MAX_IRQ_LINES);
    core_services.state_save_add_s32("cpu", 0, "irqline vector", &cx.irqline_vector[0][0],
                                     cpus * MAX_IRQ_LINES);
    if (core_services.state_save_add_load_hook)
        core_services.state_save_add_load_hook(cpu_irq_state_loaded);
    return 0;
}

static void cpu_manualirqcallback(int param);
static void cpu_clearintcallback(int cpu);
static void cpu_triggercallback(int trigger);

int cpu_init()
{
    cpuintrf_init();
    for (int cpu = 0; cpu < MAX_CPU; cpu++) {
        // The first empty slot ends the list, so CPUs placed after a gap are not started.
        UINT32 type = cpu_type_of(cpu_slot(cpu).type);
        if (type == CPU_TYPE_NONE)
            break;
        core_services.state_save_select_tag(cpu + 1);
        // A core that fails to start makes cpu_init return 1 before any of the shared state is
        // registered.
        if (cpunum_init(cpu, (int)type))
            return 1;
    }
    core_services.state_save_select_tag(0);
    core_services.state_save_add_s32("cpu", 0, "watchdog count", &cx.watchdog_counter, 1);
    // Where the frame stands, and each CPU's interrupts still to come in it.
    core_services.state_save_add_s32("cpuexec", 0, "vblank countdown", &cx.vblank_countdown, 1);
    core_services.state_save_add_s32("cpuexec", 0, "in vblank", &cx.in_vblank, 1);
    core_services.state_save_add_s32("cpuexec", 0, "frame number", &cx.frame_number, 1);
    core_services.state_save_add_s32("cpuexec", 0, "yield time index", &cx.yield_time_index, 1);
    core_services.state_save_add_s32("cpuexec", 0, "spin time index", &cx.spin_time_index, 1);
    for (int cpu = 0; cpu < cpu_count; cpu++) {
        CpuExecRecord *exec = &cx.cpu_exec[cpu];
        core_services.state_save_add_s32("cpuexec", cpu, "iloops", &exec->iloops, 1);
        core_services.state_save_add_s32("cpuexec", cpu, "vblank countdown", &exec->vblank_countdown, 1);
        // The unsigned count is registered through a signed pointer of the same size; the bits are
        // kept, so a count past the signed range survives.
        core_services.state_save_add_s32("cpuexec", cpu, "total cycles",
                                         reinterpret_cast<INT32 *>(&exec->total_cycles), 1);
    }
    // The one-shots that may be pending at a save.
    for (timer_callback cb : {cpu_firstvblankcallback, cpu_endvblankcallback, cpu_resetcallback,
                              cpu_haltcallback, cpu_manualirqcallback, cpu_clearintcallback,
                              cpu_triggercallback})
        timer_name_callback(cb);
    return cpu_irq_init();
}

void cpu_exit()
{
    for (int cpu = 0; cpu < cpu_count; cpu++)
        cpunum_exit(cpu);
}

void cpu_init_refresh_timer()
{
    const MachineDescription *drv = Machine->drv;
    cx.refresh_period = inverse(drv->refresh_rate_hz);
    cx.refresh_rate = inverse(cx.refresh_period);
    cx.refresh_timer = timer_new(nullptr);
    // With a vblank duration given, the visible lines share the time outside vblank. At 60 Hz with
    // 2500 us of vblank and 240 lines, a line lasts about 59 us. Without one, the full screen
    // height shares the whole frame.
    int lines = drv->vblank_duration != 0 ? drv->visible_rect.max_y - drv->visible_rect.min_y + 1
                                          : drv->screen_h;
    double frame = drv->vblank_duration != 0 ? cx.refresh_period - drv->vblank_duration * 1e-6
                                             : cx.refresh_period;
    cx.scanline_period = lines > 0 ? frame / lines : 0.0;
    cx.scanlines_per_second = inverse(cx.scanline_period);
}

// ---- Interrupt lines ---------------------------------------------------------------

static void cpu_manualirqcallback(int param)
{
    UINT32 word = (UINT32)param;
    int cpu = word & 0xf;
    int state = (word >> 4) & 0xf;
    int line = (word >> 8) & 0x7f;
    int has_vector = (word & 0x8000) != 0;
    int vector = (INT16)(UINT16)(word >> 16);

    cpu_push_context(cpu);
    // State and vector are recorded before the line is raised, because the core may acknowledge
    // from inside activecpu_set_irq_line. A line past the arrays is passed on without being
    // recorded.
    if (line < MAX_IRQ_LINES) {
        cx.irqline_state[cpu][line] = (UINT8)state;
        if (has_vector)
            cx.irqline_vector[cpu][line] = vector;
    }
    switch (state) {
    case CLEAR_LINE:
        activecpu_set_irq_line(line, INTERNAL_CLEAR_LINE);
        break;
    case ASSERT_LINE:
    // To the core, held and asserted lines look the same; the recorded HOLD_LINE is what makes
    // cpu_irq_ack drop the line.
    case HOLD_LINE:
        activecpu_set_irq_line(line, INTERNAL_ASSERT_LINE);
        break;
    case PULSE_LINE:
        activecpu_set_irq_line(line, INTERNAL_ASSERT_LINE);
        activecpu_set_irq_line(line, INTERNAL_CLEAR_LINE);
        break;
    default:
        errorlog_printf("cpu_manualirqcallback cpu #%d, line %d, unknown state %d\n", cpu, line, state);
        break;
    }
    cpu_pop_context();

    // Wakes a CPU waiting in cpu_spinuntil_int or cpu_yielduntil_int. Clearing a line is no
    // interrupt and wakes nobody.
    if (state != CLEAR_LINE)
        cpu_triggerint(cpu);
}

static void cpu_queue_irq(int cpu, int line, int state, int vector)
{
    timer_oneshot(0.0, (int)irq_line_param(cpu, state, line, vector), cpu_manualirqcallback);
}

void cpu_set_irq_line(int cpu, int line, int state)
{
    // A request to a suspended CPU is dropped, not kept for later.
    if (!cpu_getstatus(cpu))
        return;
    // The vector is fixed at the moment of the request, so changing irq_vector before the timer
    // fires has no effect on it.
    int vector = line >= 0 && line < MAX_IRQ_LINES ? cx.irq_vector[cpu][line] : 255;
    cpu_queue_irq(cpu, line, state, vector);
}

void cpu_set_irq_line_vectored(int cpu, int line, int state, int vector)
{
    if (!cpu_getstatus(cpu))
        return;
    cpu_queue_irq(cpu, line, state, vector);
}

void cpu_irq_line_vector_w(int cpu, int line, int vector)
{
    if (cpu >= 0 && cpu < cpu_count && line >= 0 && line < MAX_IRQ_LINES)
        cx.irq_vector[cpu][line] = vector;
}

void cpu_set_irq_callback(int cpu, irq_ack_callback callback)
{
    if (cpu >= 0 && cpu < MAX_CPU)
        cx.drv_irq_callback[cpu] = callback;
}

// Clears the NMI and every interrupt line of the CPU.
static void cpu_clearintcallback(int cpu)
{
    const CpuTypeRecord *row = cpunum_type_record(cpu);
    if (!row)
        return;
    with_cpu_active(cpu, [&] {
        // The NMI has a line number of its own outside the counted lines, so the loop below does
        // not reach it.
        activecpu_set_irq_line(IRQ_LINE_NMI, INTERNAL_CLEAR_LINE);
        for (UINT32 line = 0; line < row->irq_line_count; line++)
            activecpu_set_irq_line((int)line, INTERNAL_CLEAR_LINE);
    });
}

void cpu_interrupt_enable(int cpu, int enabled)
{
    if (cpu < 0 || cpu >= MAX_CPU)
        return;
    cx.irq_enable[cpu] = (UINT8)(enabled & 0xff);
    // Disabling also withdraws interrupts already raised. This goes through a timer, since the
    // caller may be the CPU whose lines are cleared.
    if (enabled == 0)
        timer_oneshot(0.0, cpu, cpu_clearintcallback);
}

void interrupt_enable_w(UINT32, UINT8 data)
{
    if (activecpu < 0) {
        errorlog_printf("interrupt_enable_w() called with no active cpu!\n");
        return;
    }
    cpu_interrupt_enable(activecpu, data);
}

UINT8 interrupt_enable_r(UINT32)
{
    if (activecpu < 0) {
        errorlog_printf("interrupt_enable_r() called with no active cpu!\n");
        return 1;
    }
    return cx.irq_enable[activecpu];
}

void interrupt_vector_w(UINT32, UINT8 data)
{
    if (activecpu < 0) {
        errorlog_printf("interrupt_vector_w() called with no active cpu!\n");
        return;
    }
    // Writing the value already set does nothing; a real change also clears the CPU's pending
    // lines.
    if (cx.irq_vector[activecpu][0] != data) {
        cx.irq_vector[activecpu][0] = data;
        timer_oneshot(0.0, activecpu, cpu_clearintcallback);
    }
}

static void cpu_irq_reset_state(int cpu)
{
    int vector = cpunum_default_irq_vector(cpu);
    cx.irq_enable[cpu] = 1;
    for (int line = 0; line < MAX_IRQ_LINES; line++)
        cx.irq_vector[cpu][line] = vector;
    cx.drv_irq_callback[cpu] = nullptr;
}

static int cpu_irq_ack(int cpu, int line)
{
    // Lines past the arrays have no recorded state or vector, so the driver's callback or the
    // core's default answers.
    if (line < 0 || line >= MAX_IRQ_LINES)
        return cx.drv_irq_callback[cpu] ? cx.drv_irq_callback[cpu](line) : cpunum_default_irq_vector(cpu);
    int vector = cx.irqline_vector[cpu][line];
    // A held line stays up until the core takes the interrupt, then falls here, so one request
    // gives one interrupt. An asserted line stays up until it is cleared by a request.
    if (cx.irqline_state[cpu][line] == HOLD_LINE) {
        activecpu_set_irq_line(line, INTERNAL_CLEAR_LINE);
        cx.irqline_state[cpu][line] = CLEAR_LINE;
    }
    // The driver's callback has the last word on the vector, and runs after a held line was
    // dropped.
    return cx.drv_irq_callback[cpu] ? cx.drv_irq_callback[cpu](line) : vector;
}

// ---- Interrupt functions for vblank_irq and timed_irq ----------------------------

template <int Line, int State> static void cpu_irq_function()
{
    int cpu = activecpu;
    // irq_enable holds back the NMI forms as well as the numbered lines, unlike a direct call to
    // cpu_set_irq_line.
    if (cpu < 0 || !cx.irq_enable[cpu] || !cpu_getstatus(cpu))
        return;
    int vector = Line == IRQ_LINE_NMI ? 255 : cx.irq_vector[cpu][Line];
    cpu_queue_irq(cpu, Line, State, vector);
}

void nmi_line_pulse() { cpu_irq_function<IRQ_LINE_NMI, PULSE_LINE>(); }
void nmi_line_assert() { cpu_irq_function<IRQ_LINE_NMI, ASSERT_LINE>(); }

// One function per line and state, because the driver's interrupt slots take plain functions
// without arguments.
#define CPU_IRQ_FUNCTIONS(N)                                          \
    void irq##N##_line_hold() { cpu_irq_function<N, HOLD_LINE>(); }   \
    void irq##N##_line_pulse() { cpu_irq_function<N, PULSE_LINE>(); } \
    void irq##N##_line_assert() { cpu_irq_function<N, ASSERT_LINE>(); }
CPU_IRQ_FUNCTIONS(0)
CPU_IRQ_FUNCTIONS(1)
CPU_IRQ_FUNCTIONS(2)
CPU_IRQ_FUNCTIONS(3)
CPU_IRQ_FUNCTIONS(4)
CPU_IRQ_FUNCTIONS(5)
CPU_IRQ_FUNCTIONS(6)
CPU_IRQ_FUNCTIONS(7)

// ---- Waits and triggers ----------------------------------------------------------

static void cpu_wait(const char *name, int trigger, int hold)
{
    if (activecpu < 0) {
        errorlog_printf("%s() called with no active cpu!\n", name);
        return;
    }
    // The spin calls suspend the CPU and the yield calls hold it; both end with the same trigger.
    if (hold)
        timer_holdcpu_trigger(activecpu, trigger);
    else
        timer_suspendcpu_trigger(activecpu, trigger);
}

void cpu_spinuntil_trigger(int trigger) { cpu_wait("cpu_spinuntil_trigger", trigger, 0); }
void cpu_yielduntil_trigger(int trigger) { cpu_wait("cpu_yielduntil_trigger", trigger, 1); }
// One trigger number per CPU, the same sum as in cpu_triggerint. With no active CPU the number is
// meaningless, but cpu_wait returns before using it.
void cpu_spinuntil_int() { cpu_wait("cpu_spinuntil_int", TRIGGER_INT + activecpu, 0); }
void cpu_yielduntil_int() { cpu_wait("cpu_yielduntil_int", TRIGGER_INT + activecpu, 1); }
void cpu_spin() { cpu_spinuntil_trigger(TRIGGER_TIMESLICE); }
void cpu_yield() { cpu_yielduntil_trigger(TRIGGER_TIMESLICE); }

static void cpu_triggercallback(int trigger) { timer_trigger(trigger); }

void cpu_spinuntil_time(double seconds)
{
    // Rotating through 256 trigger numbers keeps overlapping waits apart, so the end of one does
    // not wake the CPU of another. The wait is set up before the timer that ends it.
    int trigger = TRIGGER_SUSPENDTIME + cx.spin_time_index;
    cx.spin_time_index = (cx.spin_time_index + 1) & 255;
    cpu_spinuntil_trigger(trigger);
    cpu_triggertime(seconds, trigger);
}

void cpu_yielduntil_time(double seconds)
{
    int trigger = TRIGGER_YIELDTIME + cx.yield_time_index;
    cx.yield_time_index = (cx.yield_time_index + 1) & 255;
    cpu_yielduntil_trigger(trigger);
    cpu_triggertime(seconds, trigger);
}

void cpu_trigger(int trigger) { timer_trigger(trigger); }
void cpu_triggertime(double seconds, int trigger) { timer_oneshot(seconds, trigger, cpu_triggercallback); }
void cpu_triggerint(int cpu) { timer_trigger(TRIGGER_INT + cpu); }

// ---- Cycle and beam queries --------------------------------------------------------

int cycles_currently_ran()
{
    if (activecpu < 0) {
        errorlog_printf("cycles_currently_ran() called with no active cpu!\n");
        return 0;
    }
    // With 1000 cycles granted and 400 left, 600 have run.
    return cx.cycles_running - activecpu_get_icount();
}

int cycles_left_to_run()
{
    if (activecpu < 0) {
        errorlog_printf("cycles_left_to_run() called with no active cpu!\n");
        return 0;
    }
    return activecpu_get_icount();
}

int cpu_gettotalcycles()
{
    if (activecpu < 0) {
        errorlog_printf("cpu_gettotalcycles() called with no active cpu!\n");
        return 0;
    }
    // Unsigned arithmetic lets the total wrap cleanly; callers should compare differences, not
    // absolute values.
    UINT32 ran = (UINT32)cx.cycles_running - (UINT32)activecpu_get_icount();
    return (int)(cx.cpu_exec[activecpu].total_cycles + ran);
}

int cpu_geticount()
{
    if (activecpu < 0) {
        errorlog_printf("cpu_geticount() called with no active cpu!\n");
        return 0;
    }
    const CpuExecRecord *exec = &cx.cpu_exec[activecpu];
    // The time left until the next vblank interrupt, turned into cycles of this CPU. It is held at
    // 0 when the interrupt is overdue.
    double left = exec->vblank_irq_period - timer_since_start(exec->vblank_stopwatch);
    int result = trunc_int(left * cycles_per_second[activecpu]);
    return result < 0 ? 0 : result;
}

int cpu_scalebyfcount(int value)
{
    // Scales value by the part of the frame gone since vblank ended: 200 gives 50 after a quarter.
    // The result stops at value itself, with the comparison turned round for a negative one.
    int result = trunc_int(value * timer_since_start(cx.refresh_timer) * cx.refresh_rate);
    if (value >= 0)
        return result < value ? result : value;
    return result > value ? result : value;
}

int cpu_getscanline() { return trunc_int(timer_since_start(cx.refresh_timer) * cx.scanlines_per_second); }

double cpu_getscanlineperiod() { return cx.scanline_period; }

int cpu_gethorzbeampos()
{
    double t = timer_since_start(cx.refresh_timer);
    // The whole lines are taken off and the rest scaled to the width: 10.5 lines into the frame on
    // a 320 wide screen gives 160.
    int line = trunc_int(t * cx.scanlines_per_second);
    return trunc_int((t - line * cx.scanline_period) * cx.scanlines_per_second * Machine->drv->screen_w);
}

double cpu_getscanlinetime(int scanline)
{
    double target = timer_start_time(cx.refresh_timer) + scanline * cx.scanline_period;
    double now = timer_now();
    // A line already passed in this frame is looked for in the next one.
    if (target <= now)
        target += cx.refresh_period;
    double result = target - now;
    // A line that is practically now returns a full frame, so a caller that rearms itself for the
    // same line does not fire again at once.
    return result < 1e-9 ? cx.refresh_period : result;
}

// Assigning an empty value brings back the initializers too, so the watchdog returns to -1 while
// the rest becomes zero. Timer pointers are dropped, not freed.
void cpuexec_reset_state() { cx = {}; }
MODULE_RESET(cpuexec_reset_state);
