// A ticket dispenser: one output bit runs its motor, one input bit pulses
// once per ticket while the motor runs.
#pragma once

#include "zytypes.h"

// Period: milliseconds per status half-cycle. The two flags say whether the
// motor runs on a 1 and whether the status reads 1 for a dispensed ticket.
void ticket_dispenser_start(int period_ms, int motor_on_high, int status_active_high);
UINT8 ticket_dispenser_r(UINT32 offset);
void ticket_dispenser_w(UINT32 offset, UINT8 data);

void ticket_dispenser_reset_state();
