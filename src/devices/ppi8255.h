// Intel 8255 programmable peripheral interface, up to four chips: ports A,
// B and C plus a control register. Mode 0 fully, group A mode 2 as a
// bidirectional port; mode 1 is refused.
#pragma once

#include "memory.h"

constexpr int PPI_MAX_CHIPS = 4;

struct PpiInterface {
    int num;  // 1-4 chips
    mem_read8_handler port_a_r[PPI_MAX_CHIPS];
    mem_read8_handler port_b_r[PPI_MAX_CHIPS];
    mem_read8_handler port_c_r[PPI_MAX_CHIPS];
    mem_write8_handler port_a_w[PPI_MAX_CHIPS];
    mem_write8_handler port_b_w[PPI_MAX_CHIPS];
    mem_write8_handler port_c_w[PPI_MAX_CHIPS];
};

void ppi_start(const PpiInterface *intf);
int ppi_read(int which, int reg);
void ppi_write(int which, int reg, int data);
void ppi_set_mode(int which, int data, int call_handlers);

void ppi_set_port_a_r(int which, mem_read8_handler handler);
void ppi_set_port_b_r(int which, mem_read8_handler handler);
void ppi_set_port_c_r(int which, mem_read8_handler handler);
void ppi_set_port_a_w(int which, mem_write8_handler handler);
void ppi_set_port_b_w(int which, mem_write8_handler handler);
void ppi_set_port_c_w(int which, mem_write8_handler handler);

// Memory-map forms bound to one chip; the offset is the register.
UINT8 ppi0_r(UINT32 offset);
UINT8 ppi1_r(UINT32 offset);
UINT8 ppi2_r(UINT32 offset);
UINT8 ppi3_r(UINT32 offset);
void ppi0_w(UINT32 offset, UINT8 data);
void ppi1_w(UINT32 offset, UINT8 data);
void ppi2_w(UINT32 offset, UINT8 data);
void ppi3_w(UINT32 offset, UINT8 data);

void ppi_reset_state();
