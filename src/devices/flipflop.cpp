// D flip-flops: outputs follow preset and clear, else latch D on a rising
// clock; the output callback runs only when an output actually changes.
#include "devices/flipflop.h"

#include "base/errorlog.h"
#include "base/reset.h"

namespace {

struct FlipFlop {
    void (*output_cb)();
    int clear = 0, preset = 0, clock = 1, d = 1;
    int q = -1, q_bar = -1;  // -1 until first computed
};

struct FlipFlopState {
    FlipFlop chips[FLIPFLOP_MAX];
};
FlipFlopState ffs;

// Flip-flop `which`, or NULL with an error-log line for a number out of range.
FlipFlop *flipflop_of(int which, const char *caller)
{
    if (which < 0 || which >= FLIPFLOP_MAX) {
        errorlog_printf("%s: no flip-flop %d\n", caller, which);
        return nullptr;
    }
    return &ffs.chips[which];
}

}  // namespace

void flipflop_reset_state()
{
    ffs = {};
}
MODULE_RESET(flipflop_reset_state);

void flipflop_setup(int which, const FlipFlopInterface *intf)
{
    if (FlipFlop *ff = flipflop_of(which, "flipflop_setup"))
        *ff = FlipFlop{.output_cb = intf ? intf->output_cb : nullptr, .clock = 1, .d = 1, .q = -1, .q_bar = -1};
}

void flipflop_update(int which, int clear, int preset, int clock, int d)
{
    FlipFlop *ff = flipflop_of(which, "flipflop_update");
    if (!ff)
        return;
    if (clear != -1)
        ff->clear = clear;
    if (preset != -1)
        ff->preset = preset;
    if (d != -1)
        ff->d = d;

    int q = ff->q, q_bar = ff->q_bar;
    if (ff->preset && ff->clear) {
        q = 1;
        q_bar = 1;
    } else if (ff->preset) {
        q = 1;
        q_bar = 0;
    } else if (ff->clear) {
        q = 0;
        q_bar = 1;
    } else if (clock != -1 && ff->clock == 0 && clock != 0) {
        q = ff->d;
        q_bar = ff->d == 0 ? 1 : 0;
    }

    if (clock != -1)
        ff->clock = clock;

    if (q != ff->q || q_bar != ff->q_bar) {
        ff->q = q;
        ff->q_bar = q_bar;
        if (ff->output_cb)
            ff->output_cb();
    }
}

int flipflop_q_r(int which)
{
    const FlipFlop *ff = flipflop_of(which, "flipflop_q_r");
    return ff ? ff->q : 0;
}

int flipflop_q_bar_r(int which)
{
    const FlipFlop *ff = flipflop_of(which, "flipflop_q_bar_r");
    return ff ? ff->q_bar : 0;
}
