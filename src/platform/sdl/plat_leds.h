// Keyboard LEDs of the machine's own keyboard: through the X server when
// the display is one (built in when Xlib is installed), else through the
// Linux console when the program runs on a virtual terminal. Bits: 0 Num
// Lock, 1 Caps Lock, 2 Scroll Lock.
#pragma once

// The LEDs now; -1 when neither way reaches them.
int plat_leds_read();
// Sets them; -1 when neither way reaches them (they are then left alone).
int plat_leds_write(int bits);
// Which way is in use: "x11", "console" or "none".
const char *plat_leds_method();
// Closes the connection (the LEDs keep their state).
void plat_leds_close();
