// MOS 6522 VIA, up to eight chips: two ports with direction registers,
// control lines CA1/CA2/CB1/CB2, timers T1 and T2 on core timers at the
// chip's clock, a shift register, and the interrupt flag/enable registers.
#pragma once

#include "memory.h"

constexpr int VIA_MAX_CHIPS = 8;

// All entries may be null; port handlers are called with offset 0.
struct ViaInterface {
    mem_read8_handler in_a, in_b;
    mem_write8_handler out_a, out_b;
    mem_write8_handler out_ca2, out_cb2;
    void (*irq)(int state);
    void (*out_shift)(int data);       // SR written, shift out under phase 2
    void (*t2_callback)(double seconds);  // T2's run time
    void (*out_shift_ext)(int data);   // SR written, shift out on external clock
    void (*in_shift_ext)();            // shift in on external clock selected
};

void via_setup(int which, const ViaInterface *intf);
void via_set_clock(int which, int clock);
void via_reset_all();
int via_register_r(int which, int offset);
void via_register_w(int which, int offset, int data);
void via_input_a_set(int which, int data);
void via_input_b_set(int which, int data);
void via_ca1_set(int which, int level);
void via_ca2_set(int which, int level);
void via_cb1_set(int which, int level);
void via_cb2_set(int which, int level);
void via_shift_in_set(int which, int data);
void via_timer1_expired(int which);
void via_timer2_expired(int which);

// Handlers bound to chip N (via0_r ... via7_cb2_r).
#define VIA_DECLARE_CHIP_HANDLERS(N)                \
    UINT8 via##N##_r(UINT32 offset);                \
    void via##N##_w(UINT32 offset, UINT8 data);     \
    void via##N##_port_a_w(UINT32 offset, UINT8 data); \
    void via##N##_port_b_w(UINT32 offset, UINT8 data); \
    UINT8 via##N##_port_a_r(UINT32 offset);         \
    UINT8 via##N##_port_b_r(UINT32 offset);         \
    void via##N##_ca1_w(UINT32 offset, UINT8 data); \
    void via##N##_ca2_w(UINT32 offset, UINT8 data); \
    void via##N##_cb1_w(UINT32 offset, UINT8 data); \
    void via##N##_cb2_w(UINT32 offset, UINT8 data); \
    UINT8 via##N##_ca1_r(UINT32 offset);            \
    UINT8 via##N##_ca2_r(UINT32 offset);            \
    UINT8 via##N##_cb1_r(UINT32 offset);            \
    UINT8 via##N##_cb2_r(UINT32 offset);

VIA_DECLARE_CHIP_HANDLERS(0)
VIA_DECLARE_CHIP_HANDLERS(1)
VIA_DECLARE_CHIP_HANDLERS(2)
VIA_DECLARE_CHIP_HANDLERS(3)
VIA_DECLARE_CHIP_HANDLERS(4)
VIA_DECLARE_CHIP_HANDLERS(5)
VIA_DECLARE_CHIP_HANDLERS(6)
VIA_DECLARE_CHIP_HANDLERS(7)

void via_reset_state();
