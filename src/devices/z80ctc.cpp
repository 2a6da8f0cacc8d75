// Z80 CTC: channels time on the prescaled clock or count input edges; a
// count that runs out reloads, pulses the zero-count output and, when
// enabled, requests an interrupt through the daisy chain.
#include "devices/z80ctc.h"

#include "base/errorlog.h"
#include "base/reset.h"
#include "timer.h"
#include "zytypes.h"

namespace {

// Mode bits: the control word plus one internal flag.
enum {
    // Set in a control word; a byte without it is the interrupt vector, unless a time constant is
    // due.
    CTC_CONTROL = 0x01,
    CTC_RESET = 0x02,
    // The next write to the channel is its time constant, whatever its bits.
    CTC_CONSTANT = 0x04,
    CTC_TRIGGER_START = 0x08,
    CTC_RISING_EDGE = 0x10,
    CTC_PRESCALE256 = 0x20,
    CTC_COUNTER = 0x40,
    CTC_INT_ENABLE = 0x80,
    // Timer loaded but held until the selected input edge. The bit lies above the data byte, so no
    // byte written by the CPU can set it, and a new control word clears it.
    CTC_WAITING = 0x100
};

// One chip. Timer channels run on a periodic core timer, counter channels on down[], and both end
// in ctc_zero_count. tick16 and tick256 are the seconds per prescaled clock tick. In int_state,
// bit 0 is a pending request and bit 1 means the channel is in service; each change is followed by
// ctc_report, so that the daisy chain sees it.
struct CtcChip {
    int vector;
    int clock;
    double tick16, tick256;
    void (*intr)(int state);
    mem_write8_handler zc[4];
    int notimer;
    int mode[4];
    int tconst[4];
    int down[4];
    int level[4];
    Timer *timer[4];
    int int_state[4];
};

struct CtcState {
    CtcChip chips[CTC_MAX_CHIPS];
    int count;   // chips set up by ctc_start
};
CtcState ctc_state;

// Chip `which`, or NULL with an error-log line for a number out of range
// or a chip never set up.
CtcChip *ctc_chip(int which, const char *caller)
{
    if (which < 0 || which >= ctc_state.count) {
        errorlog_printf("%s: CTC %d is not configured\n", caller, which);
        return nullptr;
    }
    return &ctc_state.chips[which];
}

// The chip's four channel states folded into one: a channel in service
// hides the requests of the channels below it in priority.
void ctc_report(CtcChip *ctc)
{
    int state = 0;
    // Runs from the lowest priority, channel 3, up to channel 0, so an in-service channel
    // overwrites what the channels below it gathered. States 0, 2, 1, 0 for channels 0 to 3 report
    // 2: the request of channel 2 stays hidden until channel 1 is done.
    for (int ch = 3; ch >= 0; ch--) {
        if (ctc->int_state[ch] & 2)
            state = ctc->int_state[ch];
        else
            state |= ctc->int_state[ch];
    }
    if (ctc->intr)
        ctc->intr(state);
}

double ctc_tick(const CtcChip *ctc, int ch)
{
    return (ctc->mode[ch] & CTC_PRESCALE256) ? ctc->tick256 : ctc->tick16;
}

void ctc_stop_timer(CtcChip *ctc, int ch)
{
    if (ctc->timer[ch])
        timer_arm(ctc->timer[ch], TIME_NEVER, 0, 0);
}

void ctc_start_timer(int which, int ch)
{
    CtcChip *ctc = &ctc_state.chips[which];
    // At 4 MHz with the divide by 16, a tick is 4 microseconds, and a time constant of 250 gives a
    // period of 1 ms.
    double period = ctc_tick(ctc, ch) * ctc->tconst[ch];
    if (!ctc->timer[ch])
        return;
    // Such a channel keeps its registers and can still count edges, but its timer never fires.
    if (ctc->notimer & (1 << ch))
        timer_arm(ctc->timer[ch], TIME_NEVER, 0, 0);
    else
        timer_arm(ctc->timer[ch], period, which * 4 + ch, period);
}

}  // namespace

void ctc_reset_state()
{
    ctc_state = {};
}
MODULE_RESET(ctc_reset_state);

void ctc_start(const CtcInterface *intf)
{
    ctc_reset_state();
    // Set before the loop because ctc_reset goes through ctc_chip, which refuses chip numbers at
    // or above the count.
    ctc_state.count = intf->num < CTC_MAX_CHIPS ? intf->num : CTC_MAX_CHIPS;
    for (int i = 0; i < ctc_state.count; i++) {
        CtcChip *ctc = &ctc_state.chips[i];
        ctc->clock = intf->baseclock[i];
        ctc->tick16 = 16.0 / ctc->clock;
        ctc->tick256 = 256.0 / ctc->clock;
        ctc->notimer = intf->notimer[i];
        ctc->intr = intf->intr[i];
        for (int ch = 0; ch < 4; ch++)
            ctc->timer[ch] = timer_new(ctc_zero_count);
        ctc->zc[0] = intf->zc0[i];
        ctc->zc[1] = intf->zc1[i];
        ctc->zc[2] = intf->zc2[i];
        // Channel 3 has no zero-count output in the interface; the null entry makes ctc_zero_count
        // skip the pulse.
        ctc->zc[3] = nullptr;
        ctc_reset(i);
    }
}

// Stops all four channels and drops their requests, then reports once. The vector and the last
// seen input levels are kept.
void ctc_reset(int which)
{
    CtcChip *ctc = ctc_chip(which, "ctc_reset");
    if (!ctc)
        return;
    for (int ch = 0; ch < 4; ch++) {
        ctc->mode[ch] = CTC_RESET;
        ctc->tconst[ch] = 256;
        ctc_stop_timer(ctc, ch);
        ctc->int_state[ch] = 0;
    }
    ctc_report(ctc);
}

void ctc_register_w(int which, int offset, int data)
{
    CtcChip *ctc = ctc_chip(which, "ctc_register_w");
    if (!ctc)
        return;
    int ch = offset & 3;
    int mode = ctc->mode[ch];

    // Has to be tested before the control bit: a time constant may be odd and would otherwise be
    // taken as a control word.
    if (mode & CTC_CONSTANT) {
        // Zero stands for the longest count, 256.
        ctc->tconst[ch] = data ? data : 256;
        // Constant and mode are stored before the timer starts, as ctc_start_timer takes the
        // period from both.
        ctc->mode[ch] = mode & ~(CTC_RESET | CTC_CONSTANT);
        if (!(mode & CTC_COUNTER)) {
            if (!(mode & CTC_TRIGGER_START))
                ctc_start_timer(which, ch);
            else
                ctc->mode[ch] |= CTC_WAITING;
        }
        ctc->down[ch] = ctc->tconst[ch];
        return;
    }

    if (data & CTC_CONTROL) {
        ctc->mode[ch] = data;
        errorlog_printf("CTC ch.%d mode = %02x\n", ch, data);
        if (data & CTC_RESET) {
            ctc_stop_timer(ctc, ch);
            // Reported only if something was pending or in service, so resetting an idle channel
            // does not call the interrupt handler.
            if (ctc->int_state[ch]) {
                ctc->int_state[ch] = 0;
                ctc_report(ctc);
            }
        }
        return;
    }

    if (ch == 0) {
        // The low three bits are left clear for the channel: ctc_daisy_ack adds twice its number.
        ctc->vector = data & 0xf8;
        errorlog_printf("CTC Vector = %02x\n", ctc->vector);
    }
}

// In counter mode the count is returned as it stands, so a full 256 reads as 0 through the
// byte-wide handlers. In timer mode the count is worked out from the time left on the core timer.
int ctc_counter_r(int which, int channel)
{
    CtcChip *ctc = ctc_chip(which, "ctc_counter_r");
    if (!ctc)
        return 0;
    int ch = channel & 3;
    if (ctc->mode[ch] & CTC_COUNTER)
        return ctc->down[ch];

    double tick = ctc_tick(ctc, ch);
    errorlog_printf("CTC clock %f\n", 1.0 / tick);
    if (!ctc->timer[ch])
        return 0;
    // The fraction is cut off and one added on return: 124.5 ticks left read as 125, and 255.5
    // give 256, which the mask turns into 0.
    double left = timer_until_expiry(ctc->timer[ch]) / tick;
    // A stopped timer has no count left to show: read the time constant.
    if (!(left < 65536.0))
        return ctc->tconst[ch] & 0xff;
    return ((int)left + 1) & 0xff;
}

// Works on edges: a repeated level is dropped, and so is an edge of the polarity not selected. An
// active edge either starts a waiting timer or counts down once in counter mode.
void ctc_trigger_w(int which, int channel, int, int data)
{
    CtcChip *ctc = ctc_chip(which, "ctc_trigger_w");
    if (!ctc)
        return;
    int ch = channel & 3;
    int level = data != 0;
    if (level == ctc->level[ch])
        return;
    ctc->level[ch] = level;

    bool rising = (ctc->mode[ch] & CTC_RISING_EDGE) != 0;
    if (rising != (level == 1))
        return;

    if ((ctc->mode[ch] & (CTC_WAITING | CTC_COUNTER)) == CTC_WAITING) {
        errorlog_printf("CTC clock %f\n", 1.0 / ctc_tick(ctc, ch));
        ctc_start_timer(which, ch);
    }
    ctc->mode[ch] &= ~CTC_WAITING;

    // With a time constant of 3 the third active edge gets here with zero, and ctc_zero_count
    // reloads the 3.
    if ((ctc->mode[ch] & CTC_COUNTER) && --ctc->down[ch] == 0)
        ctc_zero_count(which * 4 + ch);
}

// Seconds between zero counts in timer mode, taken from the settings alone: a timer still waiting
// for its edge gives the same result as a running one.
double ctc_channel_period(int which, int channel)
{
    const CtcChip *ctc = ctc_chip(which, "ctc_channel_period");
    if (!ctc)
        return 0;
    int ch = channel & 3;
    if (ctc->mode[ch] & CTC_RESET)
        return 0;
    if (ctc->mode[ch] & CTC_COUNTER) {
        errorlog_printf("CTC %d is CounterMode : Can't calcrate period\n", ch);
        return 0;
    }
    return ctc_tick(ctc, ch) * ctc->tconst[ch];
}

// Reached from the core timer and from ctc_trigger_w, with the chip and channel packed in the
// parameter: 6 is chip 1, channel 2.
void ctc_zero_count(int param)
{
    CtcChip *ctc = ctc_chip(param >> 2, "ctc_zero_count");
    if (!ctc)
        return;
    int ch = param & 3;
    // A request still pending is not repeated, so several zero counts before the acknowledge give
    // one interrupt. A channel in service can gain a new request, making its state 3.
    if ((ctc->mode[ch] & CTC_INT_ENABLE) && !(ctc->int_state[ch] & 1)) {
        ctc->int_state[ch] |= 1;
        ctc_report(ctc);
    }
    if (ctc->zc[ch]) {
        ctc->zc[ch](0, 1);
        ctc->zc[ch](0, 0);
    }
    ctc->down[ch] = ctc->tconst[ch];
}

// Takes the first channel with any state set, channel 0 being the highest priority, and moves a
// plain request into service. With vector 0x40, channel 2 answers 0x44; with nothing pending, the
// vector of channel 0 is returned.
int ctc_daisy_ack(int which)
{
    CtcChip *ctc = ctc_chip(which, "ctc_daisy_ack");
    if (!ctc)
        return 0;
    int ch = 0;
    while (ch < 4 && !ctc->int_state[ch])
        ch++;
    if (ch == 4) {
        errorlog_printf("CTC entry INT : non IRQ\n");
        ch = 0;
    } else if (ctc->int_state[ch] == 1) {
        ctc->int_state[ch] = 2;
    }
    ctc_report(ctc);
    return ctc->vector + 2 * ch;
}

void ctc_daisy_reti(int which)
{
    CtcChip *ctc = ctc_chip(which, "ctc_daisy_reti");
    if (!ctc)
        return;
    for (int ch = 0; ch < 4; ch++) {
        if (ctc->int_state[ch] & 2) {
            // Ends only the highest-priority service, leaving interrupted ones below it active. A
            // request that came in meanwhile survives, as state 3 becomes 1 and is reported again.
            ctc->int_state[ch] &= ~2;
            break;
        }
    }
    ctc_report(ctc);
}

void ctc0_reset(int) { ctc_reset(0); }
void ctc1_reset(int) { ctc_reset(1); }
void ctc0_w(UINT32 offset, UINT8 data) { ctc_register_w(0, (int)offset, data); }
void ctc1_w(UINT32 offset, UINT8 data) { ctc_register_w(1, (int)offset, data); }
UINT8 ctc0_r(UINT32 offset) { return (UINT8)ctc_counter_r(0, (int)(offset & 3)); }
UINT8 ctc1_r(UINT32 offset) { return (UINT8)ctc_counter_r(1, (int)(offset & 3)); }
void ctc0_trigger0_w(UINT32 offset, UINT8 data) { ctc_trigger_w(0, 0, (int)offset, data); }
void ctc0_trigger1_w(UINT32 offset, UINT8 data) { ctc_trigger_w(0, 1, (int)offset, data); }
void ctc0_trigger2_w(UINT32 offset, UINT8 data) { ctc_trigger_w(0, 2, (int)offset, data); }
void ctc0_trigger3_w(UINT32 offset, UINT8 data) { ctc_trigger_w(0, 3, (int)offset, data); }
void ctc1_trigger0_w(UINT32 offset, UINT8 data) { ctc_trigger_w(1, 0, (int)offset, data); }
void ctc1_trigger1_w(UINT32 offset, UINT8 data) { ctc_trigger_w(1, 1, (int)offset, data); }
void ctc1_trigger2_w(UINT32 offset, UINT8 data) { ctc_trigger_w(1, 2, (int)offset, data); }
void ctc1_trigger3_w(UINT32 offset, UINT8 data) { ctc_trigger_w(1, 3, (int)offset, data); }
