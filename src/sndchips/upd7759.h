// The NEC uPD7759 ADPCM speech chip: standalone mode plays samples from its
// own ROM, slave mode decodes a stream a CPU feeds it byte by byte.
#pragma once

#include "zytypes.h"

struct SoundChipSlot;

int UPD7759_sound_start(const SoundChipSlot *slot);
void UPD7759_port_w(int chip, int data);
int UPD7759_busy_r(int chip);
void UPD7759_start_w(int chip, int data);
void UPD7759_reset_w(int chip, int data);
void UPD7759_set_bank_base(int chip, UINT32 offset);
void UPD7759_data_request_tick(int chip);
void UPD7759_stream_fill(int chip, INT16 *buffer, int length);

void UPD7759_chip0_port_w(UINT32 offset, UINT8 data);
UINT8 UPD7759_chip0_busy_r(UINT32 offset);
void UPD7759_chip0_start_w(UINT32 offset, UINT8 data);
void UPD7759_chip0_reset_w(UINT32 offset, UINT8 data);

// For the tests: forgets every chip.
void UPD7759_reset_state();
