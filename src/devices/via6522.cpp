// 6522 VIA. Counters are not stepped: a read derives the count from the
// time left on the running timer, or from the time since it ran out.
#include "devices/via6522.h"

#include "base/errorlog.h"
#include "base/reset.h"

#include "driver.h"
#include "timer.h"
#include "zyla.h"

namespace {

// Emulates up to VIA_MAX_CHIPS interface chips, each with two ports, two timers, a shift register
// and interrupt flags. Register accesses are dispatched on the low four offset bits; port writes
// go out through the interface's handlers, and reads combine output latches with sampled input.
// Timer expiry, control-line edges and shift transfers raise flags, and the flags together with
// the enable mask decide the irq handler's level. A chip must be set up before it is used, and
// via_reset_all creates the timers that later writes arm.
enum {
    INT_CA2 = 0x01, INT_CA1 = 0x02, INT_SR = 0x04, INT_CB2 = 0x08,
    INT_CB1 = 0x10, INT_T2 = 0x20, INT_T1 = 0x40, INT_ANY = 0x80
};

struct ViaChip {
    const ViaInterface *intf;
    UINT8 in_a, ca1, ca2, in_b, cb1, cb2;
    UINT8 out_a, out_b, out_ca2, out_cb2;
    UINT8 ddr_a, ddr_b;
    UINT8 t1ll, t1lh, t2ll, t2lh;
    UINT8 t2cl, t2ch;
    UINT8 sr, pcr, acr, ier, ifr;
    Timer *t1, *t2;
    bool t1_running, t2_running;
    double t1_stop, t2_stop;
    double cycle_time;
    double clock;
};

struct ViaState {
    ViaChip chips[VIA_MAX_CHIPS];
};
ViaState via_state;

int via_t1_latch(const ViaChip *v) { return v->t1ll | (v->t1lh << 8); }
int via_t2_latch(const ViaChip *v) { return v->t2ll | (v->t2lh << 8); }

void via_drive_a(const ViaChip *v)
{
    if (v->intf->out_a && v->ddr_a)
        v->intf->out_a(0, (UINT8)(v->out_a & v->ddr_a));
}

void via_drive_b(const ViaChip *v)
{
    if (v->intf->out_b && v->ddr_b)
        v->intf->out_b(0, (UINT8)(v->out_b & v->ddr_b));
}

void via_set_ca2(ViaChip *v, int level)
{
    v->out_ca2 = (UINT8)level;
    if (v->intf->out_ca2)
        v->intf->out_ca2(0, (UINT8)level);
}

void via_set_cb2(ViaChip *v, int level)
{
    v->out_cb2 = (UINT8)level;
    if (v->intf->out_cb2)
        v->intf->out_cb2(0, (UINT8)level);
}

void via_clear_int(ViaChip *v, int mask)
{
    // Bit 7 is a summary of the other flags, so it is dropped and worked out again. With ifr 0xC2
    // and ier 0x40, clearing T1 leaves 0x02, which is not enabled, and irq(0) is sent.
    v->ifr = (UINT8)(v->ifr & ~mask & 0x7f);
    if (v->ifr & v->ier)
        v->ifr |= INT_ANY;
    else if (v->intf->irq)
        v->intf->irq(0);
}

void via_set_int(ViaChip *v, int flag)
{
    v->ifr |= (UINT8)flag;
    if (v->ier & v->ifr) {
        v->ifr |= INT_ANY;
        if (v->intf->irq)
            v->intf->irq(1);
    }
}

int via_ca_clear_mask(const ViaChip *v)
{
    // When CA2 is an independent interrupt input, PCR bits 3 and 1 reading 0 and 1, a port access
    // must leave its flag for an explicit clear.
    return (v->pcr & 0x0a) == 0x02 ? INT_CA1 : INT_CA1 | INT_CA2;
}

int via_cb_clear_mask(const ViaChip *v)
{
    return (v->pcr & 0xa0) == 0x20 ? INT_CB1 : INT_CB1 | INT_CB2;
}

int via_pins_a(const ViaChip *v)
{
    return (v->out_a & v->ddr_a) | (v->in_a & ~v->ddr_a);
}

int via_pins_b(const ViaChip *v)
{
    // ACR bit 7 hands PB7 to timer 1, making it an output whatever the direction register says.
    int ddr = (v->acr & 0x80) ? v->ddr_b | 0x80 : v->ddr_b;
    return ((v->out_b & ddr) | (v->in_b & ~ddr)) & 0xff;
}

void via_arm(ViaChip *v, Timer *timer, int latch, int which)
{
    // The chip number travels with the timer and comes back as the expiry handler's argument. A
    // latch of 1000 at 1 MHz expires after 1003 cycles, 1.003 ms.
    if (timer)
        timer_arm(timer, (latch + 3) * v->cycle_time, which, 0);
}

// The count of a timer: from the time left while it runs (the latch when
// it was never armed), else from the cycles since it ran out.
int via_counter(const ViaChip *v, Timer *timer, bool running, double stop, int latch,
                bool free_running)
{
    if (running) {
        if (!timer)
            return latch;
        double left = timer_until_expiry(timer) * v->clock;
        // The negated test also sends a NaN to the latch, which keeps the conversion below within
        // range.
        if (!(left < 65536.0))
            return latch;
        return (int)left & 0xffff;
    }
    double since = (timer_now() - stop) * v->clock;
    UINT64 elapsed = since > 0 ? (UINT64)since : 0;
    // Free running wraps at the latch: latch 10 with 23 cycles elapsed gives 10 - 3 - 1 = 6. A
    // zero latch is answered apart, as it would divide by zero.
    if (free_running)
        return latch ? (int)(latch - (int)(elapsed % (UINT64)latch) - 1) : 0;
    // A one-shot keeps counting down from 0xffff after it ran out, so 5 cycles later it reads
    // 0xfffa.
    return (int)((0xffff - (elapsed & 0xffff)) & 0xffff);
}

int via_t1_counter(const ViaChip *v)
{
    return via_counter(v, v->t1, v->t1_running, v->t1_stop, via_t1_latch(v),
                       (v->acr & 0x40) != 0);
}

int via_t2_counter(const ViaChip *v)
{
    // In pulse-counting mode a stopped T2 reads back the value last loaded through register 9.
    if (!v->t2_running && (v->acr & 0x20))
        return v->t2cl | (v->t2ch << 8);
    return via_counter(v, v->t2, v->t2_running, v->t2_stop, via_t2_latch(v), false);
}

// Chip `which`, or NULL with an error-log line for a number out of range
// or a chip never set up.
ViaChip *via_chip(int which, const char *caller)
{
    if (which < 0 || which >= VIA_MAX_CHIPS || !via_state.chips[which].intf) {
        errorlog_printf("%s: VIA %d is not configured\n", caller, which);
        return nullptr;
    }
    return &via_state.chips[which];
}

// C1 lines: an active edge latches the port when latching is on, raises
// the flag and ends a C2 handshake.
void via_c1_set(int which, int side, int level)
{
    ViaChip *v = &via_state.chips[which];
    UINT8 *stored = side ? &v->cb1 : &v->ca1;
    level = level ? 1 : 0;
    int edge_bit = side ? 0x10 : 0x01;
    // PCR bit 0 for CA1 or bit 4 for CB1 selects the rising edge when set and the falling edge
    // when clear.
    if (level != *stored && ((level == 1) == ((v->pcr & edge_bit) != 0))) {
        // With latching on, register reads no longer sample the port, so the value must be
        // captured here, before the interrupt handler can read it.
        if (side == 0 && (v->acr & 0x01) && v->intf->in_a)
            v->in_a = v->intf->in_a(0);
        if (side == 1 && (v->acr & 0x02) && v->intf->in_b)
            v->in_b = v->intf->in_b(0);
        via_set_int(v, side ? INT_CB1 : INT_CA1);
        // PCR bits 3-2 equal to 10 make CA2 a handshake output; a port access pulled it low and
        // this edge releases it.
        if (side == 0 && (v->pcr & 0x0c) == 0x08 && v->out_ca2 == 0)
            via_set_ca2(v, 1);
        if (side == 1 && (v->pcr & 0xc0) == 0x80 && v->out_cb2 == 0)
            via_set_cb2(v, 1);
    }
    *stored = (UINT8)level;
}

// C2 lines as inputs: the edge is chosen by the two PCR bits above the
// output bit.
void via_c2_set(int which, int side, int level)
{
    ViaChip *v = &via_state.chips[which];
    int shift = side ? 4 : 0;
    int mode = (v->pcr >> shift) & 0x0c;
    UINT8 *stored = side ? &v->cb2 : &v->ca2;
    level = level ? 1 : 0;
    if ((mode & 0x08) || level == *stored)
        return;
    if ((level == 1 && mode == 0x04) || (level == 0 && mode == 0))
        via_set_int(v, side ? INT_CB2 : INT_CA2);
    *stored = (UINT8)level;
}

}  // namespace

void via_reset_state()
{
    via_state = {};
}
MODULE_RESET(via_reset_state);

void via_setup(int which, const ViaInterface *intf)
{
    if (which < 0 || which >= VIA_MAX_CHIPS || !intf) {
        errorlog_printf("via_setup: no VIA %d\n", which);
        return;
    }
    ViaChip *v = &via_state.chips[which];
    // Stored first, because via_chip turns away a chip without an interface and via_set_clock goes
    // through it.
    v->intf = intf;
    v->t1ll = 0xf3;
    v->t1lh = 0xb5;
    v->t2ll = 0xff;
    v->t2lh = 0xff;
    v->t1_stop = v->t2_stop = timer_now();
    int clock = (Machine && Machine->drv) ? Machine->drv->cpus[0].clock : 0;
    via_set_clock(which, clock);
}

void via_set_clock(int which, int clock)
{
    ViaChip *v = via_chip(which, "via_set_clock");
    if (!v)
        return;
    v->clock = clock;
    // A chip without a clock keeps its timers from being armed at time 0.
    v->cycle_time = clock > 0 ? 1.0 / clock : TIME_NEVER;
}

void via_reset_all()
{
    for (ViaChip &v : via_state.chips) {
        // Registers, ports and interrupt state start from zero, while the interface, latches, stop
        // times and clock are carried over.
        ViaChip kept{};
        kept.intf = v.intf;
        kept.t1ll = v.t1ll;
        kept.t1lh = v.t1lh;
        kept.t2ll = v.t2ll;
        kept.t2lh = v.t2lh;
        kept.t1_stop = v.t1_stop;
        kept.t2_stop = v.t2_stop;
        kept.clock = v.clock;
        kept.cycle_time = v.cycle_time;
        kept.t1 = timer_new(via_timer1_expired);
        kept.t2 = timer_new(via_timer2_expired);
        // Marked running though not yet armed, so a count read gives the latch until a write arms
        // the timer.
        kept.t1_running = kept.t2_running = true;
        v = kept;
    }
}

int via_register_r(int which, int offset)
{
    ViaChip *v = via_chip(which, "via_register_r");
    if (!v)
        return 0;
    switch (offset & 15) {
    case 0:
        if (!(v->acr & 0x02) && v->intf->in_b)
            v->in_b = v->intf->in_b(0);
        via_clear_int(v, via_cb_clear_mask(v));
        return via_pins_b(v);
    case 1: {
        if (!(v->acr & 0x01) && v->intf->in_a)
            v->in_a = v->intf->in_a(0);
        int value = via_pins_a(v);
        via_clear_int(v, via_ca_clear_mask(v));
        // Reading port A starts a handshake by pulling CA2 low; port B does this on writes alone.
        if ((v->pcr & 0x0c) == 0x08 && v->out_ca2)
            via_set_ca2(v, 0);
        return value;
    }
    // Same port as register 1, but with no flag clearing and no handshake.
    case 15:
        if (!(v->acr & 0x01) && v->intf->in_a)
            v->in_a = v->intf->in_a(0);
        return via_pins_a(v);
    case 2: return v->ddr_b;
    case 3: return v->ddr_a;
    case 4:
        via_clear_int(v, INT_T1);
        return via_t1_counter(v) & 0xff;
    case 5: return via_t1_counter(v) >> 8;
    case 6: return v->t1ll;
    case 7: return v->t1lh;
    case 8:
        via_clear_int(v, INT_T2);
        return via_t2_counter(v) & 0xff;
    case 9: return via_t2_counter(v) >> 8;
    case 10: return v->sr;
    case 11: return v->acr;
    case 12: return v->pcr;
    case 13: return v->ifr;
    default: return v->ier | 0x80;
    }
}

void via_register_w(int which, int offset, int data)
{
    ViaChip *v = via_chip(which, "via_register_w");
    if (!v)
        return;
    data &= 0xff;
    switch (offset & 15) {
    case 0:
        // While timer 1 owns PB7, a port write must not change that bit.
        v->out_b = (v->acr & 0x80) ? (UINT8)((v->out_b & 0x80) | (data & 0x7f)) : (UINT8)data;
        via_drive_b(v);
        via_clear_int(v, via_cb_clear_mask(v));
        if ((v->pcr & 0xc0) == 0x80 && v->out_cb2)
            via_set_cb2(v, 0);
        break;
    case 1:
        v->out_a = (UINT8)data;
        via_drive_a(v);
        via_clear_int(v, via_ca_clear_mask(v));
        if ((v->pcr & 0x0c) == 0x08 && v->out_ca2)
            via_set_ca2(v, 0);
        break;
    case 15:
        v->out_a = (UINT8)data;
        via_drive_a(v);
        break;
    case 2:
        if (data != v->ddr_b) {
            v->ddr_b = (UINT8)data;
            via_drive_b(v);
        }
        break;
    case 3:
        if (data != v->ddr_a) {
            v->ddr_a = (UINT8)data;
            via_drive_a(v);
        }
        break;
    case 4:
    case 6:
        v->t1ll = (UINT8)data;
        break;
    case 7:
        v->t1lh = (UINT8)data;
        via_clear_int(v, INT_T1);
        break;
    // Writing the high byte starts the timer, so the low byte has to be in the latch already: 0xE8
    // to register 4, then 0x03 here, gives 0x3E8 = 1000.
    case 5:
        v->t1lh = (UINT8)data;
        via_clear_int(v, INT_T1);
        if (v->acr & 0x80) {
            v->out_b &= 0x7f;
            via_drive_b(v);
        }
        via_arm(v, v->t1, via_t1_latch(v), which);
        v->t1_running = true;
        break;
    case 8:
        v->t2ll = (UINT8)data;
        break;
    case 9:
        v->t2lh = v->t2ch = (UINT8)data;
        v->t2cl = v->t2ll;
        via_clear_int(v, INT_T2);
        if (!(v->acr & 0x20)) {
            // Must come before arming, which would restart the elapsed time being reported.
            if (v->intf->t2_callback && v->t2)
                v->intf->t2_callback(timer_since_start(v->t2));
            via_arm(v, v->t2, via_t2_latch(v), which);
            v->t2_running = true;
        } else {
            v->t2_stop = timer_now();
        }
        break;
    case 10:
        v->sr = (UINT8)data;
        // The byte is passed on whole, not bit by bit; with external clocking the completion flag
        // follows immediately.
        if ((v->acr & 0x1c) == 0x18 && v->intf->out_shift)
            v->intf->out_shift(data);
        if ((v->acr & 0x1c) == 0x1c) {
            if (v->intf->out_shift_ext)
                v->intf->out_shift_ext(data);
            via_set_int(v, INT_SR);
        }
        break;
    case 11:
        v->acr = (UINT8)data;
        if (data & 0x80) {
            // PB7 must match the timer state when timer 1 takes it over: low while counting, high
            // when stopped.
            v->out_b = v->t1_running ? (UINT8)(v->out_b & 0x7f) : (UINT8)(v->out_b | 0x80);
            via_drive_b(v);
        }
        // Any ACR write with bit 6 set restarts timer 1 from its latch, even when it was already
        // free running.
        if (data & 0x40) {
            via_arm(v, v->t1, via_t1_latch(v), which);
            v->t1_running = true;
        }
        if ((data & 0x1c) == 0x0c && v->intf->in_shift_ext)
            v->intf->in_shift_ext();
        break;
    case 12:
        v->pcr = (UINT8)data;
        // Both mode bits set mean manual output, with the next lower bit as level: 0x0E drives CA2
        // high, 0x0C low.
        if ((data & 0x0c) == 0x0c) {
            int level = (data >> 1) & 1;
            if (level != v->out_ca2)
                via_set_ca2(v, level);
        }
        if ((data & 0xc0) == 0xc0) {
            int level = (data >> 5) & 1;
            if (level != v->out_cb2)
                via_set_cb2(v, level);
        }
        break;
    case 13:
        // Flags are cleared by writing ones; a value with bit 7 set clears all seven.
        via_clear_int(v, (data & 0x80) ? 0x7f : data);
        break;
    default:
        // Bit 7 picks the action for the ones below it: 0xC0 enables the T1 interrupt, 0x40
        // disables it, and zero bits keep their state.
        if (data & 0x80)
            v->ier |= (UINT8)(data & 0x7f);
        else
            v->ier &= (UINT8)~(data & 0x7f);
        // A changed mask can turn a pending flag into an interrupt or withdraw one, so the irq
        // handler is called just when the summary bit flips.
        if ((v->ifr & INT_ANY) && !(v->ifr & v->ier & 0x7f)) {
            v->ifr &= 0x7f;
            if (v->intf->irq)
                v->intf->irq(0);
        } else if (!(v->ifr & INT_ANY) && (v->ifr & v->ier & 0x7f)) {
            v->ifr |= INT_ANY;
            if (v->intf->irq)
                v->intf->irq(1);
        }
        break;
    }
}

void via_timer1_expired(int which)
{
    ViaChip *v = via_chip(which, "via_timer1_expired");
    if (!v)
        return;
    // Free running toggles PB7 and re-arms, so t1_running stays true; a one-shot raises PB7 and
    // notes the time for later count reads.
    if (v->acr & 0x40) {
        if (v->acr & 0x80)
            v->out_b ^= 0x80;
        via_arm(v, v->t1, via_t1_latch(v), which);
    } else {
        if (v->acr & 0x80)
            v->out_b |= 0x80;
        v->t1_running = false;
        v->t1_stop = timer_now();
    }
    via_drive_b(v);
    if (!(v->ifr & INT_T1))
        via_set_int(v, INT_T1);
}

void via_timer2_expired(int which)
{
    ViaChip *v = via_chip(which, "via_timer2_expired");
    if (!v)
        return;
    if (v->intf->t2_callback && v->t2)
        v->intf->t2_callback(timer_since_start(v->t2));
    // T2 has no free-running mode, so it stops here and its count goes on from 0xffff.
    v->t2_running = false;
    v->t2_stop = timer_now();
    if (!(v->ifr & INT_T2))
        via_set_int(v, INT_T2);
}

void via_input_a_set(int which, int data)
{
    // A later register read overwrites this value when latching is off and the interface has an
    // in_a handler.
    if (ViaChip *v = via_chip(which, "via_input_a_set"))
        v->in_a = (UINT8)data;
}
void via_input_b_set(int which, int data)
{
    if (ViaChip *v = via_chip(which, "via_input_b_set"))
        v->in_b = (UINT8)data;
}
void via_ca1_set(int which, int level)
{
    if (via_chip(which, "via_ca1_set"))
        via_c1_set(which, 0, level);
}
void via_cb1_set(int which, int level)
{
    if (via_chip(which, "via_cb1_set"))
        via_c1_set(which, 1, level);
}
void via_ca2_set(int which, int level)
{
    if (via_chip(which, "via_ca2_set"))
        via_c2_set(which, 0, level);
}
void via_cb2_set(int which, int level)
{
    if (via_chip(which, "via_cb2_set"))
        via_c2_set(which, 1, level);
}

void via_shift_in_set(int which, int data)
{
    ViaChip *v = via_chip(which, "via_shift_in_set");
    if (!v)
        return;
    v->sr = (UINT8)data;
    via_set_int(v, INT_SR);
}

// The port and line readers return the stored inputs directly, with no flag clearing or handshake,
// unlike a register read.
#define VIA_DEFINE_CHIP_HANDLERS(N)                                                      \
    UINT8 via##N##_r(UINT32 offset) { return (UINT8)via_register_r(N, (int)offset); }    \
    void via##N##_w(UINT32 offset, UINT8 data) { via_register_w(N, (int)offset, data); } \
    void via##N##_port_a_w(UINT32, UINT8 data) { via_input_a_set(N, data); }             \
    void via##N##_port_b_w(UINT32, UINT8 data) { via_input_b_set(N, data); }             \
    UINT8 via##N##_port_a_r(UINT32) { return via_state.chips[N].in_a; }                             \
    UINT8 via##N##_port_b_r(UINT32) { return via_state.chips[N].in_b; }                             \
    void via##N##_ca1_w(UINT32, UINT8 data) { via_ca1_set(N, data); }                    \
    void via##N##_ca2_w(UINT32, UINT8 data) { via_ca2_set(N, data); }                    \
    void via##N##_cb1_w(UINT32, UINT8 data) { via_cb1_set(N, data); }                    \
    void via##N##_cb2_w(UINT32, UINT8 data) { via_cb2_set(N, data); }                    \
    UINT8 via##N##_ca1_r(UINT32) { return via_state.chips[N].ca1; }                                 \
    UINT8 via##N##_ca2_r(UINT32) { return via_state.chips[N].ca2; }                                 \
    UINT8 via##N##_cb1_r(UINT32) { return via_state.chips[N].cb1; }                                 \
    UINT8 via##N##_cb2_r(UINT32) { return via_state.chips[N].cb2; }

// N indexes chips without a range check in the readers, so VIA_MAX_CHIPS must be at least 8.
VIA_DEFINE_CHIP_HANDLERS(0)
VIA_DEFINE_CHIP_HANDLERS(1)
VIA_DEFINE_CHIP_HANDLERS(2)
VIA_DEFINE_CHIP_HANDLERS(3)
VIA_DEFINE_CHIP_HANDLERS(4)
VIA_DEFINE_CHIP_HANDLERS(5)
VIA_DEFINE_CHIP_HANDLERS(6)
VIA_DEFINE_CHIP_HANDLERS(7)
