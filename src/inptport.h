// Input ports. A driver describes its board's switches and controls as a
// list of definition rows; at machine start the list becomes runtime rows
// with a key sequence each. Once per frame the values of up to 20 ports are
// computed from the defaults and the keys; analog devices are updated at the
// end of the vertical blank and interpolated when the game reads them.
#pragma once

#include "input.h"
#include "zytypes.h"

// Input type codes (bits 0-7 of a type word), then the other fields.
enum : UINT32 {
    IPT_UNUSED = 0,
    IPT_LIST_END = 1,
    PORT_START = 2,
    IPT_JOYSTICK_UP = 3, IPT_JOYSTICK_DOWN, IPT_JOYSTICK_LEFT, IPT_JOYSTICK_RIGHT,
    IPT_JOYSTICKRIGHT_UP = 7, IPT_JOYSTICKRIGHT_DOWN, IPT_JOYSTICKRIGHT_LEFT, IPT_JOYSTICKRIGHT_RIGHT,
    IPT_JOYSTICKLEFT_UP = 11, IPT_JOYSTICKLEFT_DOWN, IPT_JOYSTICKLEFT_LEFT, IPT_JOYSTICKLEFT_RIGHT,
    IPT_BUTTON1 = 15, IPT_BUTTON2, IPT_BUTTON3, IPT_BUTTON4, IPT_BUTTON5, IPT_BUTTON6,
    IPT_BUTTON7, IPT_BUTTON8, IPT_BUTTON9, IPT_BUTTON10,
    IPT_PADDLE = 26, IPT_PADDLE_V, IPT_DIAL, IPT_DIAL_V, IPT_TRACKBALL_X, IPT_TRACKBALL_Y,
    IPT_AD_STICK_X, IPT_AD_STICK_Y, IPT_PEDAL,
    IPT_START1 = 36, IPT_START2, IPT_START3, IPT_START4,
    IPT_COIN1 = 40, IPT_COIN2, IPT_COIN3, IPT_COIN4,
    IPT_SERVICE1 = 44, IPT_SERVICE2, IPT_SERVICE3, IPT_SERVICE4,
    IPT_TILT = 49,
    IPT_DIP_TITLE = 50,
    IPT_DIP_CHOICE = 51,
    IPT_VBLANK = 52,
    IPT_UNKNOWN_BIT = 53,
    IPT_OSD_RESERVED = 54,
    IPT_OSD_1 = 55,
    IPT_KEY_OVERRIDE = 59,
    // User-interface keys.
    IPT_UI_CONFIGURE = 60, IPT_UI_ON_SCREEN_DISPLAY, IPT_UI_PAUSE, IPT_UI_RESET_MACHINE,
    IPT_UI_SHOW_GFX, IPT_UI_FRAMESKIP_DEC, IPT_UI_FRAMESKIP_INC, IPT_UI_THROTTLE,
    IPT_UI_SHOW_FPS, IPT_UI_SNAPSHOT, IPT_UI_TOGGLE_CHEAT, IPT_UI_UP, IPT_UI_DOWN, IPT_UI_LEFT,
    IPT_UI_RIGHT, IPT_UI_SELECT, IPT_UI_CANCEL, IPT_UI_PAN_UP, IPT_UI_PAN_DOWN, IPT_UI_PAN_LEFT,
    IPT_UI_PAN_RIGHT, IPT_UI_SHOW_PROFILER,
    IPT_UI_TOGGLE_DEBUG = 83, IPT_UI_SAVE_STATE, IPT_UI_LOAD_STATE, IPT_UI_ADD_CHEAT,
    IPT_UI_DELETE_CHEAT, IPT_UI_SAVE_CHEAT, IPT_UI_WATCH_VALUE,
    // The label added to an analog type for its second default-table row.
    IPT_EXTENSION = 59,

    // Type word fields and flags (one enumeration, so they combine freely).
    IPT_TYPE_MASK = 0x000000FF,
    IPT_PARAM_MASK = 0x0000FF00,
    IPF_PLAYERMASK = 0x00030000,
    IPF_PLAYER1 = 0x00000000, IPF_PLAYER2 = 0x00010000, IPF_PLAYER3 = 0x00020000,
    IPF_PLAYER4 = 0x00030000,
    IPF_4WAY = 0x00080000,
    IPF_IMPULSE = 0x00100000,
    IPF_FLIPFLOP = 0x00200000,
    IPF_REVERSE = 0x00400000,
    IPF_CENTER = 0x00800000,
    IPF_RESETCPU = 0x02000000,
    IPF_CHEAT = 0x40000000,
    IPF_SPARE = 0x80000000,
};

enum { MAX_INPUT_PORTS = 20 };

// One row of a driver's definition list; a list ends with IPT_LIST_END.
struct InputPortDef {
    UINT16 mask;
    UINT16 default_value;
    UINT32 type;
    const char *name;     // NULL, IP_NAME_DEFAULT or the text
};

// One runtime row; a runtime list ends with IPT_LIST_END.
struct InputPort {
    UINT16 mask;
    UINT16 default_value;
    UINT32 type;
    const char *name;
    CodeSequence seq;
};

// A row name that stands for the input type's default name.
extern const char ip_name_default[];
#define IP_NAME_DEFAULT (ip_name_default)

// Builders for definition lists.
constexpr InputPortDef ipd_port_start() { return { 0, 0, PORT_START, nullptr }; }
constexpr InputPortDef ipd_bit(UINT16 mask, UINT16 def, UINT32 type, const char *name = IP_NAME_DEFAULT)
{
    return { mask, def, type, name };
}
constexpr InputPortDef ipd_dip_name(UINT16 mask, UINT16 def, const char *name)
{
    return { mask, def, IPT_DIP_TITLE, name };
}
constexpr InputPortDef ipd_dip_setting(UINT16 def, const char *name)
{
    return { 0, def, IPT_DIP_CHOICE, name };
}
// Default codes for the row before: a keyboard code and a joystick code
// (CODE_NONE for none).
constexpr InputPortDef ipd_codes(UINT16 key, UINT16 joy)
{
    return { key, joy, IPT_KEY_OVERRIDE, nullptr };
}
// An analog device: its row and the second row (range, sensitivity, key step).
constexpr InputPortDef ipd_analog(UINT16 mask, UINT16 rest, UINT32 type)
{
    return { mask, rest, type, IP_NAME_DEFAULT };
}
constexpr InputPortDef ipd_analog_range(UINT16 min, UINT16 max, int sensitivity, int step)
{
    return { min, max, IPT_KEY_OVERRIDE | UINT32(sensitivity & 0xFF) << 8 | UINT32(step & 0xFF) << 16,
             IP_NAME_DEFAULT };
}
constexpr InputPortDef ipd_end() { return { 0, 0, IPT_LIST_END, nullptr }; }

// One row of the default input assignment table.
struct InputPortDefault {
    UINT32 type;          // input type with the player field
    const char *name;
    CodeSequence seq;
};

enum { INPUT_PORT_DEFAULT_ROWS = 179 };

// The live default table (ends with an IPT_LIST_END row) and its row count
// without the end row. The platform layer adjusts it once before the
// settings are loaded; the user interface edits its sequences. A row's type
// is changed only straight after this call (the lookups by type index the
// table afresh after each call).
InputPortDefault *input_port_default_table();
int input_port_default_count();
// Puts the built-in table back (tests, and before every run's load).
void input_port_default_table_reset();

// ---- Runtime lists ---------------------------------------------------------
// Runtime lists come only from input_port_expand: a hidden row before the
// first one marks the list's start for the "same as previous" walk.
InputPort *input_port_expand(const InputPortDef *defs);   // NULL when out of memory
void input_port_release(InputPort *ports);
int input_port_count(const InputPort *ports);             // rows before IPT_LIST_END

const CodeSequence *port_effective_seq(const InputPort *row);
const char *port_display_name(const InputPort *row);
const CodeSequence *default_seq_for_type(UINT32 type);

// ---- Per frame -------------------------------------------------------------
void input_port_frame_update();      // start of every vertical blank, reset, after load
void input_port_vblank_restore();    // end of every vertical blank
void update_analog_port(int port);
void joystick_4way_update(const InputPort *first);
void analog_port_read(int port);
UINT16 input_port_current(int port);
// Sets the first-time flags of every analog port (their values restart
// from the rest value at the next frame update).
void input_port_analog_reset();

// Readers for memory maps: port0_read8 ... port19_read8 give the low 8 bits
// of port n, port0_read16 ... port19_read16 all 16 bits.
#define INPUT_PORT_NUMBERS(X) \
    X(0) X(1) X(2) X(3) X(4) X(5) X(6) X(7) X(8) X(9) \
    X(10) X(11) X(12) X(13) X(14) X(15) X(16) X(17) X(18) X(19)
#define INPUT_PORT_DECLARE_READERS(n) \
    UINT8 port##n##_read8(UINT32 offset); \
    UINT16 port##n##_read16(UINT32 offset, UINT16 mem_mask);
INPUT_PORT_NUMBERS(INPUT_PORT_DECLARE_READERS)
#undef INPUT_PORT_DECLARE_READERS

// What the ports need of the run loop: the reset pulse of CPU 0 and the
// frame-fraction scaling of an analog move. Tests may replace them; NULL
// restores the run loop's own.
struct InputPortHooks {
    void (*pulse_reset)();
    int (*scale_by_frame)(int value);
};
void input_port_set_hooks(const InputPortHooks *hooks);

// Clears the module's per-run state (port values, per-row state, joystick
// states); called at machine start.
void input_port_reset_state();
