// The platform's input devices as the input code system sees them: two
// lists of the controls it knows (keyboard; joysticks and mice), the state
// of each control, analog joystick positions and mouse movement.
// plat_input_headless.cpp keeps the states: tests and headless runs press
// keys and move sticks through the plat_input_set_* calls, and the SDL back
// end (sdl/plat_sdl_input.cpp) through the same calls from its devices.
#pragma once

#include "zytypes.h"

struct InputPortDefault;

// One control of a code list; a list ends with a row whose name is NULL.
struct OsCodeEntry {
    const char *name;
    UINT32 os_code;
    UINT32 standard_code;   // an InputCodeId 0-144, or 0x8001 for none
};

const OsCodeEntry *plat_keycode_table();
const OsCodeEntry *plat_joycode_table();
// Non-zero while the key / joystick or mouse control is active.
int plat_keycode_down(UINT32 os_code);
int plat_joycode_down(UINT32 os_code);
// The player's (0-3) joystick axes 0 and 1, -128..128; 0, 0 without one.
void plat_joystick_read_analog(int player, int *x, int *y);
// The movement of the player's mouse since the last call.
void plat_mouse_read_delta(int player, int *dx, int *dy);
// Adjusts the default input assignment table before the settings load:
// the first reserved row becomes "Toggle fullscreen" (left Alt + Enter).
void plat_input_defaults_adjust(InputPortDefault *table);

// OS codes of the lists. Keyboard: the PC scan code in bits 0-7. Joystick
// and mouse: stick << 12 | kind << 8 | index, kinds below; the index is the
// axis (0-7: X, Y, Z, X/Y/Z rotation, sliders 0 and 1), hat or button.
enum {
    PLAT_JOY_AXIS_MIN = 0, PLAT_JOY_AXIS_MAX = 1, PLAT_JOY_HAT_UP = 2, PLAT_JOY_HAT_DOWN = 3,
    PLAT_JOY_HAT_LEFT = 4, PLAT_JOY_HAT_RIGHT = 5, PLAT_JOY_BUTTON = 6, PLAT_MOUSE_BUTTON = 7,
};
constexpr UINT32 plat_joy_os_code(int stick, int kind, int index)
{
    return UINT32(stick) << 12 | UINT32(kind) << 8 | UINT32(index);
}
// The OS code of the headless keyboard key with this standard code; 0 when
// no key has it.
UINT32 plat_input_key_for(UINT32 standard_code);

// ---- Devices ---------------------------------------------------------------------
// What a back end opened: one keyboard, up to four mice and four joysticks,
// each with the names of its controls (the joystick list is built from them).
enum { PLAT_MICE = 4, PLAT_JOYSTICKS = 4, PLAT_JOY_AXES = 8, PLAT_JOY_BUTTONS = 32,
       PLAT_JOY_HATS = 4, PLAT_MOUSE_BUTTONS = 4 };
struct PlatJoyDevice {
    int axes;                 // bit a set: axis a (0-7) exists
    const char *axis_names[PLAT_JOY_AXES];
    int buttons;              // 0-32
    const char *button_names[PLAT_JOY_BUTTONS];
    int hats;                 // 0-4
    const char *hat_names[PLAT_JOY_HATS];
};
struct PlatMouseDevice {
    const char *button_names[PLAT_MOUSE_BUTTONS];   // NULL: no such button
};
struct PlatInputDevices {
    int keyboards;
    int mice;
    PlatMouseDevice mouse[PLAT_MICE];
    int joysticks;
    PlatJoyDevice joystick[PLAT_JOYSTICKS];
};

// The names the back ends give the controls: axes 0-7, buttons and hats
// from 1, mouse buttons (left, right, middle, side) B1-B4.
extern const char *const plat_joy_axis_names[PLAT_JOY_AXES];
extern const char *const plat_joy_button_names[PLAT_JOY_BUTTONS];
extern const char *const plat_joy_hat_names[PLAT_JOY_HATS];
extern const char *const plat_mouse_button_names[PLAT_MOUSE_BUTTONS];

// The back end that opens the devices: SDL's beside an SDL window, else the
// headless one. Its events and the calls below set the controls' states.
struct PlatInputBackend {
    const char *name;
    // Opens the keyboard, and the mice attached when `mice`, the joysticks
    // when `joysticks`; describes what it opened in *found (names stay
    // valid until close).
    void (*open)(int mice, int joysticks, PlatInputDevices *found);
    void (*close)();
};
extern const PlatInputBackend plat_input_headless;
const PlatInputBackend *plat_input_backend();
void plat_input_backend_use(const PlatInputBackend *backend);   // tests
// The devices the headless back end's open finds (copied; NULL: none, as
// without a test).
void plat_input_headless_devices(const PlatInputDevices *devices);

// The joystick and mouse list of the devices opened, as the host built it
// (kept by the caller); NULL goes back to the back end's own list: four
// stand-in joysticks and a mouse, so that the core's codes can be tried
// before any device is opened.
void plat_input_set_joy_list(const OsCodeEntry *list);

// ---- Headless controls -------------------------------------------------------
void plat_input_set_key(UINT32 os_code, int down);
void plat_input_set_joy(UINT32 os_code, int down);
void plat_input_set_analog(int player, int x, int y);
void plat_input_set_mouse_delta(int player, int dx, int dy);
// Adds movement to what the next plat_mouse_read_delta reports.
void plat_input_add_mouse_delta(int player, int dx, int dy);
// Presses or releases the first control of either list with this standard
// code.
void plat_input_press(UINT32 standard_code, int down);
// Releases every control and centres every stick.
void plat_input_release_all();

// ---- Polls ---------------------------------------------------------------------
// Ends a poll of the keys. A key that went down and up again between two
// polls reads as down (plat_keycode_raw) until the poll after it ends, so no
// press is lost (from the first poll on; plat_input_release_all goes back to
// plain states); then the terminal keyboard moves on.
void plat_input_poll();

// ---- Terminal keyboard ---------------------------------------------------------
// While on, standard input is the keyboard: each poll takes the bytes that
// have come (a terminal in raw mode, a pipe or a file; end of input means no
// more keys) and plays their key strokes one after another, each held for
// two polls and let go for two before the next. Turning it off releases
// the keys and gives the terminal its mode back.
void plat_input_terminal_use(int on);
int plat_input_terminal_in_use();
// Takes the first Enter stroke (Return or the keypad's Enter, without
// Alt or Ctrl) of the terminal keyboard before it is played, reading what
// standard input holds now (never blocking): 1 when one was taken, 0 while
// none has come, -1 once the input has ended (or the queue is full)
// without one. The other strokes stay queued for the keyboard. Turns the
// terminal keyboard on.
int plat_input_terminal_take_enter();

// ---- Host hooks ----------------------------------------------------------------
// The host layer's rules over the back end's raw states: the key filter gets
// a key's raw state and returns what the core sees; the defaults hook
// replaces the built-in adjustment. NULL members are skipped.
struct PlatInputHooks {
    int (*key_filter)(UINT32 os_code, int down);
    void (*defaults_adjust)(InputPortDefault *table);
};
void plat_input_set_hooks(const PlatInputHooks *hooks);
// A key's raw state, without the host's filter.
int plat_keycode_raw(UINT32 os_code);
