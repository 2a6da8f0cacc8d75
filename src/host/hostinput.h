// The host's input rules over the platform's devices: the devices opened at
// the start and their joystick and mouse code list, the poll with the
// steady-key filter, Esc after an exit request, joystick thresholds, hats,
// analog scaling, and the adjustments of the default input assignments.
#pragma once

#include "osd.h"
#include "platform/plat_input.h"
#include "zytypes.h"

struct InputPortDefault;

int directinput_start();
void dinput_exit();
void input_poll();
void input_devices_pause(int paused);
int mouse_in_use();

int osd_keycode_down(UINT32 os_code);
int osd_joycode_down(UINT32 os_code);
const OsCodeEntry *osd_keycode_table();
const OsCodeEntry *osd_joycode_table();
void osd_input_defaults_adjust(InputPortDefault *table);

// The core's standard code of a joystick OS code, or 0x8001.
UINT32 hostinput_joy_standard(UINT32 os_code);
// An axis at `value` in min..max is active towards its end (kind 0 or 1)
// beyond a quarter of the way from the centre.
int hostinput_axis_active(int kind, INT32 value, INT32 min, INT32 max);
// A hat at `pov` (hundredths of a degree; low word 0xFFFF = centred) points
// the way of `kind` (2-5).
int hostinput_hat_active(int kind, UINT32 pov);
// An axis position scaled to -128..128.
int hostinput_analog(INT32 value, INT32 min, INT32 max);

// Builds the joystick list of the devices (mice first, then joysticks) into
// `out` of `capacity` entries including the end entry; `names` holds the
// texts. Returns the number of entries before the end.
int hostinput_build_joy_list(const PlatInputDevices *devices, OsCodeEntry *out, int capacity,
                             char (*names)[48]);

// The steady-key step over `state` (256 bytes); tests reach it directly.
void hostinput_steady_step(const UINT8 *state);
const UINT8 *hostinput_steady_state();
const UINT8 *hostinput_key_state();
// Puts the input state back to its start (tests).
void hostinput_reset();
