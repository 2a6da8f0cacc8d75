// 8255 PPI: each port drives its latch on output bits and 1 on the others;
// reads merge input pins (through the board's handler) with output latches.
#include "devices/ppi8255.h"

#include "cpuintrf.h"
#include "base/errorlog.h"
#include "base/reset.h"

namespace {

// Models parallel port chips whose directions are kept as two bit masks per port. ppi_start
// installs the board's handlers and makes the ports inputs; a control write with bit 7 set
// rebuilds the masks through ppi_set_mode. A port write goes to the latch and from there through
// ppi_driven to the write handler, while a read merges handler and latch by the masks. Where a bit
// is set in both masks, reads take the pin and writes drive the latch.
struct PpiChip {
    mem_read8_handler read[3];
    mem_write8_handler write[3];
    int in_mask[3];
    int out_mask[3];
    int latch[3];
};

struct PpiState {
    int count;
    PpiChip chips[PPI_MAX_CHIPS];
};
PpiState ppi;

// With out_mask 0x0F and latch 0x35 the port drives 0x05 | 0xF0 = 0xF5.
int ppi_driven(const PpiChip *chip, int port)
{
    return (chip->out_mask[port] & chip->latch[port]) | (~chip->out_mask[port] & 0xff);
}

// Logs and refuses an access to a chip or register that does not exist.
bool ppi_check(int which, int reg)
{
    // Until ppi_start runs the count is 0, so every chip number is refused.
    if (which < 0 || which >= ppi.count) {
        errorlog_printf("Attempting to access an unmapped 8255 chip.  PC: %04X\n",
                        activecpu_get_reg(-2));
        return false;
    }
    if (reg < 0 || reg > 3) {
        errorlog_printf("Attempting to access an invalid 8255 register.  PC: %04X\n",
                        activecpu_get_reg(-2));
        return false;
    }
    return true;
}

}  // namespace

void ppi_reset_state()
{
    ppi = {};
}
MODULE_RESET(ppi_reset_state);

void ppi_start(const PpiInterface *intf)
{
    // More chips than there is storage for would index past the table.
    ppi.count = intf->num < 0 ? 0 : intf->num > PPI_MAX_CHIPS ? PPI_MAX_CHIPS : intf->num;
    for (int i = 0; i < ppi.count; i++) {
        PpiChip *chip = &ppi.chips[i];
        *chip = PpiChip{};
        chip->read[0] = intf->port_a_r[i];
        chip->read[1] = intf->port_b_r[i];
        chip->read[2] = intf->port_c_r[i];
        chip->write[0] = intf->port_a_w[i];
        chip->write[1] = intf->port_b_w[i];
        chip->write[2] = intf->port_c_w[i];
        // 0x1b makes all three ports inputs in mode 0. The count must already be set, since
        // ppi_set_mode checks the chip number against it.
        ppi_set_mode(i, 0x1b, 0);
    }
}

void ppi_set_mode(int which, int data, int call_handlers)
{
    if (!ppi_check(which, 3))
        return;
    PpiChip *chip = &ppi.chips[which];
    int group_a = (data >> 5) & 3;
    int group_b = (data >> 2) & 1;
    // A refused mode returns before any mask or latch changes, so the chip goes on in its old
    // mode.
    if (group_a == 1 || group_b == 1) {
        errorlog_printf("8255 chip %d: Setting an unsupported mode %02X.  PC: %04X\n",
                        which, data & 0x64, activecpu_get_reg(-2));
        return;
    }

    if (group_a == 0) {
        chip->in_mask[0] = (data & 0x10) ? 0xff : 0x00;
        chip->out_mask[0] = (data & 0x10) ? 0x00 : 0xff;
        // Port C is split: bit 3 sets the direction of its upper half and bit 0, further down,
        // that of its lower half, so each step must keep the other half.
        if (data & 0x08) {
            chip->in_mask[2] |= 0xf0;
            chip->out_mask[2] &= 0x0f;
        } else {
            chip->in_mask[2] &= 0x0f;
            chip->out_mask[2] |= 0xf0;
        }
    } else {
        // Group A values 2 and 3 both come here: port A is input and output at once.
        chip->in_mask[0] = 0xff;
        chip->out_mask[0] = 0xff;
        chip->in_mask[2] = 0xf7;
        chip->out_mask[2] = 0xff;
    }

    chip->in_mask[1] = (data & 0x02) ? 0xff : 0x00;
    chip->out_mask[1] = (data & 0x02) ? 0x00 : 0xff;

    if (data & 0x01) {
        chip->in_mask[2] |= 0x0f;
        chip->out_mask[2] &= 0xf0;
    } else {
        chip->in_mask[2] &= 0xf0;
        chip->out_mask[2] |= 0x0f;
    }

    // Ports whose direction stays the same lose their latch too. All three are cleared before the
    // first handler runs, so no handler sees a half-changed chip.
    for (int port = 0; port < 3; port++)
        chip->latch[port] = 0;

    if (call_handlers)
        for (int port = 0; port < 3; port++)
            if (chip->write[port])
                chip->write[port](0, (UINT8)ppi_driven(chip, port));
}

int ppi_read(int which, int reg)
{
    if (!ppi_check(which, reg))
        return 0xff;
    if (reg == 3)
        return 0xff;
    const PpiChip *chip = &ppi.chips[which];
    // Input bits read as 0 when the port has no handler.
    int value = 0;
    if (chip->in_mask[reg] && chip->read[reg])
        value = chip->read[reg](0) & chip->in_mask[reg];
    // With in_mask 0xF0, out_mask 0x0F, pins 0x5A and latch 0x33 the result is 0x50 | 0x03 = 0x53.
    return value | (chip->latch[reg] & chip->out_mask[reg] & ~chip->in_mask[reg]);
}

void ppi_write(int which, int reg, int data)
{
    if (!ppi_check(which, reg))
        return;
    PpiChip *chip = &ppi.chips[which];
    data &= 0xff;
    if (reg < 3) {
        chip->latch[reg] = data;
        int driven = ppi_driven(chip, reg);
        if (chip->write[reg])
            chip->write[reg](0, (UINT8)driven);
        else
            errorlog_printf("8255 chip %d: Port %c is being written to but has no handler."
                            "  PC: %08X - %02X\n",
                            which, 'A' + reg, activecpu_get_reg(-2), driven);
        return;
    }
    if (data & 0x80) {
        ppi_set_mode(which, data & 0x7f, 1);
        return;
    }
    // With bit 7 clear, bits 3-1 pick a port C bit and bit 0 is its new value: 0x0D sets bit 6.
    int bit = (data >> 1) & 7;
    if (data & 1)
        chip->latch[2] |= 1 << bit;
    else
        chip->latch[2] &= ~(1 << bit);
    if (chip->write[2])
        chip->write[2](0, (UINT8)ppi_driven(chip, 2));
}

// Port handlers set after the start; a chip that does not exist is refused.
template <int Port> void ppi_set_read(int which, mem_read8_handler handler)
{
    if (ppi_check(which, Port))
        ppi.chips[which].read[Port] = handler;
}
// The new handler is not called here; it first hears of the port at the next write or mode change.
// ppi_start replaces handlers set this way, so it must come first.
template <int Port> void ppi_set_write(int which, mem_write8_handler handler)
{
    if (ppi_check(which, Port))
        ppi.chips[which].write[Port] = handler;
}

void ppi_set_port_a_r(int which, mem_read8_handler handler) { ppi_set_read<0>(which, handler); }
void ppi_set_port_b_r(int which, mem_read8_handler handler) { ppi_set_read<1>(which, handler); }
void ppi_set_port_c_r(int which, mem_read8_handler handler) { ppi_set_read<2>(which, handler); }
void ppi_set_port_a_w(int which, mem_write8_handler handler) { ppi_set_write<0>(which, handler); }
void ppi_set_port_b_w(int which, mem_write8_handler handler) { ppi_set_write<1>(which, handler); }
void ppi_set_port_c_w(int which, mem_write8_handler handler) { ppi_set_write<2>(which, handler); }

// The offset is not wrapped: one above 3 is logged and reads as 0xFF.
UINT8 ppi0_r(UINT32 offset) { return (UINT8)ppi_read(0, (int)offset); }
UINT8 ppi1_r(UINT32 offset) { return (UINT8)ppi_read(1, (int)offset); }
UINT8 ppi2_r(UINT32 offset) { return (UINT8)ppi_read(2, (int)offset); }
UINT8 ppi3_r(UINT32 offset) { return (UINT8)ppi_read(3, (int)offset); }
void ppi0_w(UINT32 offset, UINT8 data) { ppi_write(0, (int)offset, data); }
void ppi1_w(UINT32 offset, UINT8 data) { ppi_write(1, (int)offset, data); }
void ppi2_w(UINT32 offset, UINT8 data) { ppi_write(2, (int)offset, data); }
void ppi3_w(UINT32 offset, UINT8 data) { ppi_write(3, (int)offset, data); }
