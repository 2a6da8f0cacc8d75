// Motorola 6821 PIA register model, up to eight chips: two 8-bit ports
// with data direction and control registers, control lines CA1/CA2/CB1/CB2
// and two interrupt outputs, wired together where chips share a callback.
#pragma once

#include "memory.h"

constexpr int PIA_MAX_CHIPS = 8;
constexpr int PIA_ALTERNATE_ORDERING = 1;  // registers in order 0, 2, 1, 3

// All entries may be null; handlers are called with offset 0.
struct PiaInterface {
    mem_read8_handler in_a, in_b;
    mem_read8_handler in_ca1, in_cb1, in_ca2, in_cb2;
    mem_write8_handler out_a, out_b;
    mem_write8_handler out_ca2, out_cb2;
    void (*irq_a)(int state);
    void (*irq_b)(int state);
};

void pia_clear_all();
void pia_setup(int which, int addressing, const PiaInterface *intf);
void pia_reset_all();
int pia_register_r(int which, int offset);
void pia_register_w(int which, int offset, int data);
void pia_input_a_set(int which, int data);
void pia_input_b_set(int which, int data);
void pia_ca1_set(int which, int level);
void pia_ca2_set(int which, int level);
void pia_cb1_set(int which, int level);
void pia_cb2_set(int which, int level);

// Handlers bound to chip N (pia0_r ... pia7_cb2_r).
#define PIA_DECLARE_CHIP_HANDLERS(N)                                      \
    UINT8 pia##N##_r(UINT32 offset);                                      \
    void pia##N##_w(UINT32 offset, UINT8 data);                           \
    UINT16 pia##N##_lsb_r(UINT32 offset, UINT16 mem_mask);                \
    void pia##N##_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);     \
    UINT16 pia##N##_msb_r(UINT32 offset, UINT16 mem_mask);                \
    void pia##N##_msb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);     \
    void pia##N##_port_a_w(UINT32 offset, UINT8 data);                    \
    void pia##N##_port_b_w(UINT32 offset, UINT8 data);                    \
    UINT8 pia##N##_port_a_r(UINT32 offset);                               \
    UINT8 pia##N##_port_b_r(UINT32 offset);                               \
    void pia##N##_ca1_w(UINT32 offset, UINT8 data);                       \
    void pia##N##_ca2_w(UINT32 offset, UINT8 data);                       \
    void pia##N##_cb1_w(UINT32 offset, UINT8 data);                       \
    void pia##N##_cb2_w(UINT32 offset, UINT8 data);                       \
    UINT8 pia##N##_ca1_r(UINT32 offset);                                  \
    UINT8 pia##N##_ca2_r(UINT32 offset);                                  \
    UINT8 pia##N##_cb1_r(UINT32 offset);                                  \
    UINT8 pia##N##_cb2_r(UINT32 offset);

PIA_DECLARE_CHIP_HANDLERS(0)
PIA_DECLARE_CHIP_HANDLERS(1)
PIA_DECLARE_CHIP_HANDLERS(2)
PIA_DECLARE_CHIP_HANDLERS(3)
PIA_DECLARE_CHIP_HANDLERS(4)
PIA_DECLARE_CHIP_HANDLERS(5)
PIA_DECLARE_CHIP_HANDLERS(6)
PIA_DECLARE_CHIP_HANDLERS(7)
