// 6821 PIA: ports, direction registers, control lines with edge-triggered
// interrupt flags and the CA2/CB2 strobe and manual output modes.
#include "devices/pia6821.h"

#include "base/errorlog.h"
#include "base/reset.h"

namespace {

// The fields of one port side (A or B) of a chip.
struct PiaSide {
    UINT8 in;       // input pins
    UINT8 c1, c2;   // control line input levels
    UINT8 out;      // output register
    UINT8 c2_out;   // C2 output level
    UINT8 ddr;
    UINT8 ctl;
    // Latched edges; they are set even while the interrupt is masked in ctl, and a read of the
    // data port clears both.
    UINT8 irq1, irq2;
    // Request level after the last update, kept so that the callback runs only on a change.
    UINT8 irq_state;
};

struct PiaChip {
    // Null means the chip is not set up. The pointer itself is kept, so the interface must stay
    // valid as long as the chip is in use.
    const PiaInterface *intf;
    UINT8 addressing;
    PiaSide side[2];
};

struct PiaState {
    PiaChip chips[PIA_MAX_CHIPS];
};
PiaState pia_state;

// Chip `which`, or NULL with an error-log line for a number out of range
// or a chip never set up.
PiaChip *pia_chip(int which, const char *caller)
{
    if (which < 0 || which >= PIA_MAX_CHIPS || !pia_state.chips[which].intf) {
        errorlog_printf("%s: PIA %d is not configured\n", caller, which);
        return nullptr;
    }
    return &pia_state.chips[which];
}

// What the interface gives each side.
struct PiaSideIo {
    mem_read8_handler in, in_c1, in_c2;
    mem_write8_handler out, out_c2;
    void (*irq)(int state);
};

PiaSideIo pia_io(const PiaInterface *intf, int s)
{
    if (s == 0)
        return {intf->in_a, intf->in_ca1, intf->in_ca2, intf->out_a, intf->out_ca2, intf->irq_a};
    return {intf->in_b, intf->in_cb1, intf->in_cb2, intf->out_b, intf->out_cb2, intf->irq_b};
}

// The level on a callback that several chips' IRQ outputs may share.
int pia_wired_level(void (*callback)(int))
{
    // Sides naming the same function act as a wired OR: when one drops its request while another
    // still holds one, the callback must be told 1, not 0.
    for (const PiaChip &chip : pia_state.chips) {
        if (!chip.intf)
            continue;
        if ((chip.intf->irq_a == callback && chip.side[0].irq_state) ||
            (chip.intf->irq_b == callback && chip.side[1].irq_state))
            return 1;
    }
    return 0;
}

void pia_update_irqs(PiaChip *chip)
{
    for (int s = 0; s < 2; s++) {
        PiaSide *p = &chip->side[s];
        int level = (p->irq1 && (p->ctl & 0x01)) || (p->irq2 && (p->ctl & 0x08));
        if (level == p->irq_state)
            continue;
        // Stored before the callback because pia_wired_level reads it to work out the shared
        // level.
        p->irq_state = (UINT8)level;
        void (*callback)(int) = pia_io(chip->intf, s).irq;
        if (callback)
            callback(pia_wired_level(callback));
    }
}

void pia_set_c2_out(PiaChip *chip, int s, int level)
{
    mem_write8_handler out_c2 = pia_io(chip->intf, s).out_c2;
    if (out_c2)
        out_c2(0, (UINT8)level);
    chip->side[s].c2_out = (UINT8)level;
}

// C2 in strobe mode (bits 5-4 = 10): goes low on the access, and with
// bit 3 set comes straight back high.
void pia_c2_strobe(PiaChip *chip, int s)
{
    PiaSide *p = &chip->side[s];
    if ((p->ctl & 0x30) != 0x20)
        return;
    if (p->c2_out)
        pia_set_c2_out(chip, s, 0);
    p->c2_out = 0;
    if (p->ctl & 0x08)
        pia_set_c2_out(chip, s, 1);
}

int pia_data_r(PiaChip *chip, int s)
{
    PiaSide *p = &chip->side[s];
    // Bit 2 of ctl selects the data port; when it is clear, the same address shows the direction
    // register and neither the flags nor C2 are touched.
    if (!(p->ctl & 0x04))
        return p->ddr;
    PiaSideIo io = pia_io(chip->intf, s);
    if (io.in)
        p->in = io.in(0);
    // Set direction bits read back the output register, clear ones the pins: out 0xA5, ddr 0xF0
    // and in 0x3C give 0xA0 | 0x0C = 0xAC.
    int value = (p->out & p->ddr) | (p->in & ~p->ddr);
    p->irq1 = p->irq2 = 0;
    pia_update_irqs(chip);
    // Side A strobes C2 on a data read, side B on a data write.
    if (s == 0)
        pia_c2_strobe(chip, 0);
    return value & 0xff;
}

void pia_c1_set(int which, int s, int level);
void pia_c2_set(int which, int s, int level);

// Polls the C lines first, so that an edge since the last access is already in the flags reported
// here. There is no range check: the chip number must have passed pia_chip.
int pia_control_r(int which, int s)
{
    PiaChip *chip = &pia_state.chips[which];
    PiaSideIo io = pia_io(chip->intf, s);
    if (io.in_c1)
        pia_c1_set(which, s, io.in_c1(0));
    if (io.in_c2)
        pia_c2_set(which, s, io.in_c2(0));
    const PiaSide *p = &chip->side[s];
    int value = p->ctl;
    if (p->irq1)
        value |= 0x80;
    if (p->irq2 && !(p->ctl & 0x20))
        value |= 0x40;
    return value;
}

void pia_data_w(PiaChip *chip, int s, int data)
{
    PiaSide *p = &chip->side[s];
    mem_write8_handler out = pia_io(chip->intf, s).out;
    if (p->ctl & 0x04) {
        p->out = (UINT8)data;
        // Input bits go out as 0, and with no output bit at all the handler is not called.
        if (out && p->ddr)
            out(0, (UINT8)(data & p->ddr));
        // Comes after the output handler, so the receiver has the byte when CB2 falls.
        if (s == 1)
            pia_c2_strobe(chip, 1);
        return;
    }
    if (data == p->ddr)
        return;
    p->ddr = (UINT8)data;
    // Newly enabled output bits expose what was written earlier: out 0xFF with ddr going from 0x00
    // to 0x0F sends 0x0F.
    if (out && p->ddr)
        out(0, (UINT8)(data & p->out));
}

void pia_control_w(PiaChip *chip, int s, int data)
{
    PiaSide *p = &chip->side[s];
    // Bits 7 and 6 are the flag bits of a read and cannot be written.
    data &= 0x3f;
    if (data & 0x20) {
        // Bit 5 makes C2 an output and bit 3 is then the level to drive: 0x38 sets it high, 0x30
        // low.
        int level = (data >> 3) & 1;
        if (level != p->c2_out) {
            mem_write8_handler out_c2 = pia_io(chip->intf, s).out_c2;
            if (out_c2)
                out_c2(0, (UINT8)level);
        }
        p->c2_out = (UINT8)level;
    }
    p->ctl = (UINT8)data;
    // An edge latched while masked raises the interrupt as soon as its enable bit is written.
    pia_update_irqs(chip);
}

// Callers test first that the level changed, and pass it as exactly 0 or 1. A set bit picks the
// rising edge, a clear one the falling edge.
bool pia_active_edge(int level, int edge_bit_set)
{
    return (level == 1 && edge_bit_set) || (level == 0 && !edge_bit_set);
}

void pia_c1_set(int which, int s, int level)
{
    PiaChip *chip = &pia_state.chips[which];
    PiaSide *p = &chip->side[s];
    level = level ? 1 : 0;
    if (level != p->c1 && pia_active_edge(level, p->ctl & 0x02)) {
        p->irq1 = 1;
        pia_update_irqs(chip);
        // CA2 handshake output returns high on the CA1 edge. On port B the
        // same step would need IRQB1 clear just after this edge set it, so
        // CB2 is never changed here.
        if (s == 0 && (p->ctl & 0x38) == 0x20) {
            if (p->c2_out == 0)
                pia_set_c2_out(chip, 0, 1);
            p->c2_out = 1;
        }
    }
    // Also recorded for the inactive edge, or the next active one would not look like a change.
    p->c1 = (UINT8)level;
}

void pia_c2_set(int which, int s, int level)
{
    PiaChip *chip = &pia_state.chips[which];
    PiaSide *p = &chip->side[s];
    level = level ? 1 : 0;
    // As an output, C2 sets no flag, but its input level is still tracked below, so a later switch
    // back to input does not compare against a stale level.
    if (!(p->ctl & 0x20) && level != p->c2 && pia_active_edge(level, p->ctl & 0x10)) {
        p->irq2 = 1;
        pia_update_irqs(chip);
    }
    p->c2 = (UINT8)level;
}

// The result has bit 0 set for control and clear for data, with the side in bit 1. With alternate
// ordering, offset 1 becomes register 2, the data port of side B.
int pia_register_of(const PiaChip *chip, int offset)
{
    static const int alternate[4] = {0, 2, 1, 3};
    offset &= 3;
    return (chip->addressing & PIA_ALTERNATE_ORDERING) ? alternate[offset] : offset;
}

}  // namespace

void pia_clear_all()
{
    pia_state = {};
}
MODULE_RESET(pia_clear_all);

void pia_setup(int which, int addressing, const PiaInterface *intf)
{
    if (which < 0 || which >= PIA_MAX_CHIPS || !intf) {
        errorlog_printf("pia_setup: no PIA %d\n", which);
        return;
    }
    pia_state.chips[which].intf = intf;
    pia_state.chips[which].addressing = (UINT8)addressing;
}

// Clears registers, flags and line levels but keeps interfaces and addressing, unlike
// pia_clear_all. No callback runs.
void pia_reset_all()
{
    for (PiaChip &chip : pia_state.chips) {
        chip.side[0] = PiaSide{};
        chip.side[1] = PiaSide{};
    }
}

int pia_register_r(int which, int offset)
{
    PiaChip *chip = pia_chip(which, "pia_register_r");
    if (!chip)
        return 0;
    int reg = pia_register_of(chip, offset);
    return (reg & 1) ? pia_control_r(which, reg >> 1) : pia_data_r(chip, reg >> 1);
}

void pia_register_w(int which, int offset, int data)
{
    PiaChip *chip = pia_chip(which, "pia_register_w");
    if (!chip)
        return;
    int reg = pia_register_of(chip, offset);
    // pia_data_w compares this with the stored 8-bit direction value, so wider bits must go first.
    data &= 0xff;
    if (reg & 1)
        pia_control_w(chip, reg >> 1, data);
    else
        pia_data_w(chip, reg >> 1, data);
}

// The value stored here counts only on a side without an input handler; where one exists,
// pia_data_r overwrites it on each read of the data port.
void pia_input_a_set(int which, int data)
{
    if (PiaChip *chip = pia_chip(which, "pia_input_a_set"))
        chip->side[0].in = (UINT8)data;
}
void pia_input_b_set(int which, int data)
{
    if (PiaChip *chip = pia_chip(which, "pia_input_b_set"))
        chip->side[1].in = (UINT8)data;
}
void pia_ca1_set(int which, int level)
{
    if (pia_chip(which, "pia_ca1_set"))
        pia_c1_set(which, 0, level);
}
void pia_ca2_set(int which, int level)
{
    if (pia_chip(which, "pia_ca2_set"))
        pia_c2_set(which, 0, level);
}
void pia_cb1_set(int which, int level)
{
    if (pia_chip(which, "pia_cb1_set"))
        pia_c1_set(which, 1, level);
}
void pia_cb2_set(int which, int level)
{
    if (pia_chip(which, "pia_cb2_set"))
        pia_c2_set(which, 1, level);
}

// In the 16-bit forms a set mask bit marks a bit not accessed, so a write reaches the chip only if
// its whole byte is accessed: mask 0xFF00 passes lsb_w and blocks msb_w. Reads ignore the mask and
// have all the side effects of pia_register_r. The port and line readers return stored levels
// without polling handlers or clearing flags.
#define PIA_DEFINE_CHIP_HANDLERS(N)                                                        \
    UINT8 pia##N##_r(UINT32 offset) { return (UINT8)pia_register_r(N, (int)offset); }      \
    void pia##N##_w(UINT32 offset, UINT8 data) { pia_register_w(N, (int)offset, data); }   \
    UINT16 pia##N##_lsb_r(UINT32 offset, UINT16)                                           \
    {                                                                                      \
        return (UINT16)(pia_register_r(N, (int)offset) & 0xff);                            \
    }                                                                                      \
    void pia##N##_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask)                       \
    {                                                                                      \
        if (!(mem_mask & 0x00ff))                                                          \
            pia_register_w(N, (int)offset, data & 0xff);                                   \
    }                                                                                      \
    UINT16 pia##N##_msb_r(UINT32 offset, UINT16)                                           \
    {                                                                                      \
        return (UINT16)((pia_register_r(N, (int)offset) & 0xff) << 8);                     \
    }                                                                                      \
    void pia##N##_msb_w(UINT32 offset, UINT16 data, UINT16 mem_mask)                       \
    {                                                                                      \
        if (!(mem_mask & 0xff00))                                                          \
            pia_register_w(N, (int)offset, data >> 8);                                     \
    }                                                                                      \
    void pia##N##_port_a_w(UINT32, UINT8 data) { pia_input_a_set(N, data); }               \
    void pia##N##_port_b_w(UINT32, UINT8 data) { pia_input_b_set(N, data); }               \
    UINT8 pia##N##_port_a_r(UINT32) { return pia_state.chips[N].side[0].in; }                         \
    UINT8 pia##N##_port_b_r(UINT32) { return pia_state.chips[N].side[1].in; }                         \
    void pia##N##_ca1_w(UINT32, UINT8 data) { pia_ca1_set(N, data); }                      \
    void pia##N##_ca2_w(UINT32, UINT8 data) { pia_ca2_set(N, data); }                      \
    void pia##N##_cb1_w(UINT32, UINT8 data) { pia_cb1_set(N, data); }                      \
    void pia##N##_cb2_w(UINT32, UINT8 data) { pia_cb2_set(N, data); }                      \
    UINT8 pia##N##_ca1_r(UINT32) { return pia_state.chips[N].side[0].c1; }                            \
    UINT8 pia##N##_ca2_r(UINT32) { return pia_state.chips[N].side[0].c2; }                            \
    UINT8 pia##N##_cb1_r(UINT32) { return pia_state.chips[N].side[1].c1; }                            \
    UINT8 pia##N##_cb2_r(UINT32) { return pia_state.chips[N].side[1].c2; }

// One expansion per chip; the numbers must stay below PIA_MAX_CHIPS, since the port and line
// readers index the table without a check.
PIA_DEFINE_CHIP_HANDLERS(0)
PIA_DEFINE_CHIP_HANDLERS(1)
PIA_DEFINE_CHIP_HANDLERS(2)
PIA_DEFINE_CHIP_HANDLERS(3)
PIA_DEFINE_CHIP_HANDLERS(4)
PIA_DEFINE_CHIP_HANDLERS(5)
PIA_DEFINE_CHIP_HANDLERS(6)
PIA_DEFINE_CHIP_HANDLERS(7)
