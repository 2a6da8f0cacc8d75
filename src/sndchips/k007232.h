// The Konami 007232 PCM chip: two channels of 7-bit samples from a sample
// ROM, each heard on the chip's two outputs with separate levels.
#pragma once

#include "zytypes.h"

struct SoundChipSlot;

int K007232_chip_count(const SoundChipSlot *slot);
int K007232_sound_start(const SoundChipSlot *slot);
void K007232_write_reg(int r, int v, int chip);
void K007232_stream_fill(int chip, INT16 **buffers, int length);
void K007232_set_channel_levels(int chip, int channel, int level0, int level1);
void K007232_bankswitch(int chip, const UINT8 *rom_a, const UINT8 *rom_b);

void K007232_chip0_w(UINT32 offset, UINT8 data);
void K007232_chip1_w(UINT32 offset, UINT8 data);
void K007232_chip2_w(UINT32 offset, UINT8 data);
UINT8 K007232_chip0_r(UINT32 offset);
UINT8 K007232_chip1_r(UINT32 offset);
UINT8 K007232_chip2_r(UINT32 offset);

// For the tests: one channel's play flag and its position in 1/4096 samples.
int K007232_channel_playing(int chip, int channel);
UINT32 K007232_channel_step(int chip, int channel);
