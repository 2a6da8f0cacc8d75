// The YM2151 interface: sound-chip type functions, memory handlers, the two
// timers with their flags and interrupt output, and save-state registration.
#pragma once

#include "zytypes.h"

struct SoundChipSlot;

int YM2151_chip_count(const SoundChipSlot *slot);
int YM2151_input_clock(const SoundChipSlot *slot);
int YM2151_sound_start(const SoundChipSlot *slot);
void YM2151_sound_stop();
void YM2151_sound_reset();

// 0, 1 when the allocation fails, -1 when chips already exist.
int YM2151_init(int num, int clock, int rate);
void YM2151_shutdown();
void YM2151_reset_chip(int chip);
void YM2151_set_irq_handler(int chip, void (*handler)(int state));
void YM2151_set_port_write_handler(int chip, void (*handler)(UINT32 offset, UINT8 data));
void YM2151_update_request(int chip);
void YM2151_timer_a_expired(int chip);
void YM2151_timer_b_expired(int chip);

UINT8 YM2151_chip0_status_r(UINT32 offset);
UINT8 YM2151_chip1_status_r(UINT32 offset);
UINT8 YM2151_chip2_status_r(UINT32 offset);
void YM2151_chip0_address_w(UINT32 offset, UINT8 data);
void YM2151_chip1_address_w(UINT32 offset, UINT8 data);
void YM2151_chip2_address_w(UINT32 offset, UINT8 data);
void YM2151_chip0_data_w(UINT32 offset, UINT8 data);
void YM2151_chip1_data_w(UINT32 offset, UINT8 data);
void YM2151_chip2_data_w(UINT32 offset, UINT8 data);
UINT16 YM2151_chip0_status_lsb_r(UINT32 offset, UINT16 mem_mask);
UINT16 YM2151_chip1_status_lsb_r(UINT32 offset, UINT16 mem_mask);
UINT16 YM2151_chip2_status_lsb_r(UINT32 offset, UINT16 mem_mask);
void YM2151_chip0_address_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void YM2151_chip1_address_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void YM2151_chip2_address_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void YM2151_chip0_data_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void YM2151_chip1_data_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);
void YM2151_chip2_data_lsb_w(UINT32 offset, UINT16 data, UINT16 mem_mask);

// For the tests: forgets the interface state (chips are freed first).
void YM2151_reset_state();
