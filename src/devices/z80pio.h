// Zilog Z80 PIO: two 8-bit ports in output, input, bidirectional or bit
// mode, with RDY and STB handshake lines. One chip, a device of the Z80
// daisy chain (pio_reset, pio_daisy_ack, pio_daisy_reti; parameter 0).
#pragma once

#include "memory.h"

struct PioInterface {
    int num;                          // 1
    void (*intr)(int state);          // daisy-chain state; may be null
    void (*rdyA)(int level);          // RDY of port A; may be null
    void (*rdyB)(int level);          // RDY of port B; may be null
};

void pio_start(const PioInterface *intf);
void pio_reset(int which);
void pio_control_w(int which, int port, int data);
int pio_control_r(int which, int port);
void pio_data_w(int which, int port, int data);   // CPU side
int pio_data_r(int which, int port);
void pio_port_w(int which, int port, int data);   // peripheral side
int pio_port_r(int which, int port);
void pio_strobe_w(int which, int port, int state);
void pio_strobe_a_w(int which, int state);
void pio_strobe_b_w(int which, int state);
int pio_daisy_ack(int which);
void pio_daisy_reti(int which);

// Handlers of chip 0: offset bit 1 picks the port, bit 0 control or data.
void pio0_reset(int param);
void pio0_w(UINT32 offset, UINT8 data);
UINT8 pio0_r(UINT32 offset);
void pio0_port_a_w(UINT32 offset, UINT8 data);
void pio0_port_b_w(UINT32 offset, UINT8 data);
UINT8 pio0_port_a_r(UINT32 offset);
UINT8 pio0_port_b_r(UINT32 offset);

void pio_reset_state();
