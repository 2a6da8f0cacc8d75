// The profiler's marks. Stretches nest through a small FILO: the open
// stretch stops counting while an inner one runs and restarts when it closes.
#include "base/profiler.h"

#include <cstring>

#include "base/errorlog.h"
#include "base/reset.h"
#include "platform/plat.h"

ProfilerState profiler;


void profiler_mark_on(int category)
{
    ProfilerState &ps = profiler;
    if (category >= PROFILER_CPU1 && category < PROFILER_CPU1 + 8)
        ps.cpu_switches[ps.slot]++;
    // One reading both ends one stretch and starts the other, so no time falls between them.
    UINT32 t = ps.clock ? ps.clock() : (UINT32)plat_ticks();
    if (category >= 0) {
        if (category >= PROFILER_TOTAL)
            return;
        if (ps.depth >= PROFILER_FILO_DEPTH) {
            errorlog_printf("Profiler error: FILO buffer overflow\n");
            return;
        }
        if (ps.depth > 0) {
            int top = ps.depth - 1;
            // The 32-bit difference survives one clock wrap: from 0xfffffff0 to 0x10 is 0x20
            // ticks.
            ps.sums[ps.slot][ps.filo_category[top]] += (UINT32)(t - ps.filo_start[top]);
        }
        ps.filo_category[ps.depth] = category;
        ps.filo_start[ps.depth] = t;
        ps.depth++;
        return;
    }
    // Any negative category closes the innermost stretch, whatever it was opened as.
    if (ps.depth == 0) {
        errorlog_printf("Profiler error: FILO buffer underflow\n");
        return;
    }
    ps.depth--;
    ps.sums[ps.slot][ps.filo_category[ps.depth]] += (UINT32)(t - ps.filo_start[ps.depth]);
    // Restarting the outer stretch keeps inner time out of it: outer 100 to 180 around inner 130
    // to 150 adds 60 and 20.
    if (ps.depth > 0)
        ps.filo_start[ps.depth - 1] = t;
}

void profiler_start()
{
    profiler.on = 1;
    // Drops stretches left open; the sums stay.
    profiler.depth = 0;
}

void profiler_stop() { profiler.on = 0; }

ProfilerState *profiler_state() { return &profiler; }
void profiler_set_clock(UINT32 (*clock)()) { profiler.clock = clock; }
// Also turns profiling off and returns to the host's ticks.
void profiler_reset() { profiler = {}; }
MODULE_RESET(profiler_reset);
