// The math box of Atari vector games: sixteen 16-bit registers loaded byte
// by byte, with commands for a rotation with perspective division, a
// bisection search and a distance estimate. Every command completes at once.
#pragma once

#include "zytypes.h"

void mathbox_go_w(UINT32 offset, UINT8 data);  // offset: command 0-31
UINT8 mathbox_status_r(UINT32 offset);          // 0: never busy
UINT8 mathbox_lo_r(UINT32 offset);
UINT8 mathbox_hi_r(UINT32 offset);

// Register access for tests and debugging.
INT16 mathbox_reg(int n);
void mathbox_reset_state();
