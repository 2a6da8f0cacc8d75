// Z80 PIO: the mode of each port decides what CPU and peripheral accesses
// do to the RDY line; a port requests an interrupt while its RDY is low, or
// in bit mode when its monitored input pins match.
#include "devices/z80pio.h"

#include "base/errorlog.h"
#include "base/reset.h"

namespace {

// Keeps one chip of two ports, each with an input latch, an output latch, a mode and a RDY level.
// CPU accesses come in through the data and control functions, the peripheral's through the port
// and strobe functions, and both move RDY according to the mode. pio_update_irq then derives the
// port's request from RDY or, in bit mode, from the pins, and pio_report folds both ports into one
// daisy-chain state with port A first. pio_start must run before use, as it installs the callbacks
// that carry RDY and interrupt changes out.
constexpr int PIO_MODE_WAIT_DIR = 0x13;  // mode 3 selected, direction next

enum {
    PIO_INT_ENABLE = 0x80,
    PIO_INT_AND = 0x40,
    PIO_INT_HIGH = 0x20,
    // The next control byte is the pin mask, whatever its value.
    PIO_INT_MASK_FOLLOWS = 0x10
};

// Index 0 is port A and 1 is port B. A set bit in dir makes the pin an input, and a set bit in
// mask takes it out of the interrupt test. In int_state, bit 0 is the request and bit 1 means in
// service.
struct PioChip {
    int vector[2];
    void (*intr)(int state);
    void (*rdy[2])(int level);
    int mode[2];
    int enable[2];
    int mask[2];
    int dir[2];
    int ready[2];
    int in[2];
    int out[2];
    int strobe[2];
    int int_state[2];
};

PioChip pio_chip;

char pio_letter(int port) { return port ? 'B' : 'A'; }

// A port in service reports 2 without its own request, and port A in service also hides port B.
// With B in service a request from A still shows: states 1 and 3 for A and B report 3.
void pio_report(PioChip *pio)
{
    int state = (pio->int_state[1] & 2) ? 2 : pio->int_state[1];
    if (pio->int_state[0] & 2)
        state = 2;
    else
        state |= pio->int_state[0];
    if (pio->intr)
        pio->intr(state);
}

void pio_set_rdy(PioChip *pio, int port, int level)
{
    pio->ready[port] = level;
    if (pio->rdy[port])
        pio->rdy[port](level);
}

// Input pins read the peripheral's latch, output pins the CPU's: dir 0xF0, in 0xA5 and out 0x3C
// give 0xAC.
int pio_bit_value(const PioChip *pio, int port)
{
    return (pio->dir[port] & pio->in[port]) | (~pio->dir[port] & pio->out[port]);
}

// Recomputes the request bit from the current state, so it drops a request as well as raising one.
// The caller must have updated RDY or the latches first.
void pio_update_irq(PioChip *pio, int port)
{
    int request = 0;
    if (pio->enable[port] & PIO_INT_ENABLE) {
        if (pio->mode[port] == 3) {
            // Only input pins that are not masked count. With dir 0xFF and mask 0xF0 the low four
            // pins are watched; active high with input 0x05, the OR test requests and the AND test
            // does not.
            int monitored = pio->dir[port] & ~pio->mask[port] & 0xff;
            int level = (pio->enable[port] & PIO_INT_HIGH) ? pio->in[port] : ~pio->in[port];
            int active = level & monitored;
            if (pio->enable[port] & PIO_INT_AND)
                request = active == monitored;
            else
                request = active != 0;
            // While port A is bidirectional, the RDY line of port B serves A's input side, so a
            // low level there requests through B even in bit mode.
            if (port == 1 && pio->mode[0] == 2 && pio->ready[1] == 0)
                request = 1;
        } else {
            request = pio->ready[port] == 0;
        }
    }
    int old = pio->int_state[port];
    // The in-service bit is carried over; only ctc-style completion through pio_daisy_reti or a
    // reset clears it.
    pio->int_state[port] = request ? old | 1 : old & ~1;
    if (pio->int_state[port] != old)
        pio_report(pio);
}

}  // namespace

void pio_reset_state()
{
    pio_chip = PioChip{};
}
MODULE_RESET(pio_reset_state);

void pio_start(const PioInterface *intf)
{
    // With no chip in the interface the state stays zeroed and without callbacks.
    pio_chip = PioChip{};
    if (intf->num < 1)
        return;
    pio_chip.intr = intf->intr;
    pio_chip.rdy[0] = intf->rdyA;
    pio_chip.rdy[1] = intf->rdyB;
    pio_reset(0);
}

// Puts both ports into input mode with interrupts off and RDY low. The vectors and input latches
// are not touched, so a vector survives a reset but not a new pio_start.
void pio_reset(int)
{
    PioChip *pio = &pio_chip;
    for (int port = 0; port < 2; port++) {
        pio->mask[port] = 0xff;
        pio->enable[port] = 0;
        pio->mode[port] = 1;
        pio->dir[port] = 1;
        pio_set_rdy(pio, port, 0);
        pio->out[port] = 0;
        pio->int_state[port] = 0;
        pio->strobe[port] = 0;
    }
    pio_report(pio);
}

void pio_control_w(int, int port, int data)
{
    PioChip *pio = &pio_chip;
    port = port ? 1 : 0;
    char letter = pio_letter(port);
    // The two follow-up bytes, direction and then mask, are taken before any decoding, because
    // their values may look like commands.
    if (pio->mode[port] == PIO_MODE_WAIT_DIR) {
        pio->dir[port] = data;
        pio->mode[port] = 3;
        return;
    }
    if (pio->enable[port] & PIO_INT_MASK_FOLLOWS) {
        pio->mask[port] = data;
        pio->enable[port] &= ~PIO_INT_MASK_FOLLOWS;
        errorlog_printf("PIO-%c interrupt mask %02x\n", letter, data);
        return;
    }
    switch (data & 0x0f) {
    case 0x0f:
        // The top two bits are the mode: 0 output, 1 input, 2 bidirectional, 3 bit control. 0xCF
        // selects mode 3, which is held back until the direction byte arrives.
        pio->mode[port] = data >> 6;
        if (pio->mode[port] == 3)
            pio->mode[port] = PIO_MODE_WAIT_DIR;
        errorlog_printf("PIO-%c Mode %x\n", letter, pio->mode[port]);
        break;
    case 0x07:
        // 0xB7 enables interrupts with active-high pins, the OR test and a mask byte to follow.
        pio->enable[port] = data & 0xf0;
        pio->mask[port] = 0;
        errorlog_printf("PIO-%c Controll %02x\n", letter, data);
        break;
    case 0x03:
        // Changes the enable bit alone and keeps the pin test chosen earlier.
        pio->enable[port] = (pio->enable[port] & 0x7f) | (data & 0x80);
        errorlog_printf("PIO-%c enable %02x\n", letter, data & 0x80);
        break;
    default:
        // The commands above all have bit 0 set, so an even byte can only be a vector.
        if (!(data & 1)) {
            pio->vector[port] = data;
            errorlog_printf("PIO-%c vector %02x\n", letter, data);
        } else {
            errorlog_printf("PIO-%c illegal command %02x\n", letter, data);
        }
        break;
    }
    pio_update_irq(pio, port);
}

int pio_control_r(int, int)
{
    return 0;
}

void pio_data_w(int, int port, int data)
{
    PioChip *pio = &pio_chip;
    port = port ? 1 : 0;
    // Latched in every mode, so a value written in input mode is there when the port later drives
    // its pins.
    pio->out[port] = data;
    switch (pio->mode[port]) {
    case 0:
    case 2:
        // RDY high tells the peripheral that a byte is waiting; the update then withdraws the
        // request that asked the CPU for it.
        pio_set_rdy(pio, port, 1);
        pio_update_irq(pio, port);
        break;
    case 1:
    case 3:
        break;
    default:
        errorlog_printf("PIO-%c data write,bad mode\n", pio_letter(port));
        break;
    }
}

int pio_data_r(int, int port)
{
    PioChip *pio = &pio_chip;
    port = port ? 1 : 0;
    switch (pio->mode[port]) {
    case 0:
        return pio->out[port];
    case 1:
        // Reading frees the latch: RDY goes high to invite the next byte, and the request falls
        // with it.
        pio_set_rdy(pio, port, 1);
        pio_update_irq(pio, port);
        return pio->in[port];
    case 2:
        if (port == 1)
            errorlog_printf("PIO-B mode 2 \n");
        pio_set_rdy(pio, 1, 1);
        pio_update_irq(pio, port);
        return pio->in[port];
    case 3:
        return pio_bit_value(pio, port);
    default:
        errorlog_printf("PIO-%c data read,bad mode\n", pio_letter(port));
        return 0;
    }
}

void pio_port_w(int, int port, int data)
{
    PioChip *pio = &pio_chip;
    port = port ? 1 : 0;
    pio->in[port] = data;
    switch (pio->mode[port]) {
    case 0:
        errorlog_printf("PIO-%c OUTPUT mode and data write\n", pio_letter(port));
        break;
    case 1:
        // The peripheral has delivered a byte, so RDY drops and, if enabled, the CPU is asked to
        // read it.
        pio_set_rdy(pio, port, 0);
        pio_update_irq(pio, port);
        break;
    case 2:
        // Input in bidirectional mode uses port B's RDY and interrupt, since port A's own pair
        // serves the output side.
        pio_set_rdy(pio, 1, 0);
        pio_update_irq(pio, 1);
        break;
    case 3:
        pio_update_irq(pio, port);
        break;
    default:
        break;
    }
}

int pio_port_r(int, int port)
{
    PioChip *pio = &pio_chip;
    port = port ? 1 : 0;
    switch (pio->mode[port]) {
    case 0:
    case 2:
        // The peripheral has taken the byte; RDY low then requests the next one from the CPU.
        pio_set_rdy(pio, port, 0);
        pio_update_irq(pio, port);
        return pio->out[port];
    case 1:
        errorlog_printf("PIO-%c INPUT mode and data read\n", pio_letter(port));
        return pio->out[port];
    case 3:
        return pio_bit_value(pio, port);
    default:
        return pio->out[port];
    }
}

// Acts only in output mode, where a rising strobe means that the peripheral took the byte. In
// other modes the level is not even recorded.
void pio_strobe_w(int, int port, int state)
{
    PioChip *pio = &pio_chip;
    port = port ? 1 : 0;
    if (pio->mode[port] != 0)
        return;
    state &= 1;
    if (state != pio->strobe[port] && state == 1) {
        errorlog_printf("PIO-%c positive strobe\n", pio_letter(port));
        pio_set_rdy(pio, port, 0);
        if (pio->enable[port] & PIO_INT_ENABLE)
            pio->int_state[port] |= 1;
    }
    pio->strobe[port] = state;
    pio_report(pio);
}

void pio_strobe_a_w(int which, int state) { pio_strobe_w(which, 0, state); }
void pio_strobe_b_w(int which, int state) { pio_strobe_w(which, 1, state); }

// Port A goes first. State 1 becomes 3 and not 2, because the cause, such as a low RDY, lasts
// until the CPU serves the port; pio_report hides that request meanwhile. With nothing pending,
// the vector of port A is returned.
int pio_daisy_ack(int)
{
    PioChip *pio = &pio_chip;
    int port = 0;
    if (pio->int_state[0] == 1) {
        pio->int_state[0] = 3;
    } else if (pio->int_state[0] != 0) {
        // port A chosen unchanged
    } else if (pio->int_state[1] == 1) {
        pio->int_state[1] = 3;
        port = 1;
    } else {
        errorlog_printf("PIO entry INT : non IRQ\n");
    }
    pio_report(pio);
    return pio->vector[port];
}

// Ends one service, port A's before port B's. A port whose request bit is still set goes from 3
// back to 1 and interrupts again.
void pio_daisy_reti(int)
{
    PioChip *pio = &pio_chip;
    if (pio->int_state[0] & 2)
        pio->int_state[0] &= ~2;
    else if (pio->int_state[1] & 2)
        pio->int_state[1] &= ~2;
    pio_report(pio);
}

void pio0_reset(int) { pio_reset(0); }

void pio0_w(UINT32 offset, UINT8 data)
{
    // Offset bit 1 picks the port and bit 0 control over data: 2 is port B data and 3 is port B
    // control.
    int port = (int)(offset >> 1) & 1;
    if (offset & 1)
        pio_control_w(0, port, data);
    else
        pio_data_w(0, port, data);
}

UINT8 pio0_r(UINT32 offset)
{
    int port = (int)(offset >> 1) & 1;
    if (offset & 1) {
        errorlog_printf("PIO-%c controll read\n", pio_letter(port));
        return 0;
    }
    return (UINT8)pio_data_r(0, port);
}

void pio0_port_a_w(UINT32, UINT8 data) { pio_port_w(0, 0, data); }
void pio0_port_b_w(UINT32, UINT8 data) { pio_port_w(0, 1, data); }
UINT8 pio0_port_a_r(UINT32) { return (UINT8)pio_port_r(0, 0); }
UINT8 pio0_port_b_r(UINT32) { return (UINT8)pio_port_r(0, 1); }
