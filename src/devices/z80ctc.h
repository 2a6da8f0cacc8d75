// Zilog Z80 CTC, up to two chips of four counter/timer channels each. A
// chip joins the Z80 daisy chain with ctc_reset, ctc_daisy_ack and
// ctc_daisy_reti as its operations and the chip number as their parameter.
#pragma once

#include "memory.h"

constexpr int CTC_MAX_CHIPS = 2;

struct CtcInterface {
    int num;                              // 1 or 2 chips
    int baseclock[CTC_MAX_CHIPS];         // system clock in Hz
    int notimer[CTC_MAX_CHIPS];           // bit n: channel n never times
    void (*intr[CTC_MAX_CHIPS])(int state);  // daisy-chain state; may be null
    mem_write8_handler zc0[CTC_MAX_CHIPS];   // zero-count outputs; may be null
    mem_write8_handler zc1[CTC_MAX_CHIPS];
    mem_write8_handler zc2[CTC_MAX_CHIPS];
};

void ctc_start(const CtcInterface *intf);
void ctc_reset(int which);
void ctc_register_w(int which, int offset, int data);
int ctc_counter_r(int which, int channel);
void ctc_trigger_w(int which, int channel, int offset, int data);
double ctc_channel_period(int which, int channel);
int ctc_daisy_ack(int which);
void ctc_daisy_reti(int which);
void ctc_zero_count(int param);  // param: chip * 4 + channel

// Handlers bound to one chip.
void ctc0_reset(int param);
void ctc1_reset(int param);
void ctc0_w(UINT32 offset, UINT8 data);
void ctc1_w(UINT32 offset, UINT8 data);
UINT8 ctc0_r(UINT32 offset);
UINT8 ctc1_r(UINT32 offset);
void ctc0_trigger0_w(UINT32 offset, UINT8 data);
void ctc0_trigger1_w(UINT32 offset, UINT8 data);
void ctc0_trigger2_w(UINT32 offset, UINT8 data);
void ctc0_trigger3_w(UINT32 offset, UINT8 data);
void ctc1_trigger0_w(UINT32 offset, UINT8 data);
void ctc1_trigger1_w(UINT32 offset, UINT8 data);
void ctc1_trigger2_w(UINT32 offset, UINT8 data);
void ctc1_trigger3_w(UINT32 offset, UINT8 data);

void ctc_reset_state();
