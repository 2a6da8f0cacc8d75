// D flip-flops: outputs follow preset and clear, else latch D on a rising
// clock; the output callback runs only when an output actually changes.
#include "devices/flipflop.h"

namespace {

struct FlipFlop {
    void (*output_cb)();
    int clear, preset, clock, d;
    int q, q_bar;  // -1 until first computed
};

FlipFlop flipflops[FLIPFLOP_MAX];

}  // namespace

void flipflop_reset_state()
{
    for (FlipFlop &ff : flipflops)
        ff = FlipFlop{.clock = 1, .d = 1, .q = -1, .q_bar = -1};
}

void flipflop_setup(int which, const FlipFlopInterface *intf)
{
    if (which < 0 || which >= FLIPFLOP_MAX)
        return;
    flipflops[which] =
        FlipFlop{.output_cb = intf->output_cb, .clock = 1, .d = 1, .q = -1, .q_bar = -1};
}

void flipflop_update(int which, int clear, int preset, int clock, int d)
{
    FlipFlop *ff = &flipflops[which];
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
    return flipflops[which].q;
}

int flipflop_q_bar_r(int which)
{
    return flipflops[which].q_bar;
}
