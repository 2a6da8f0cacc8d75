// Input codes and code sequences. Every key, joystick direction and button
// the emulator reads is an input code; a sequence joins up to 16 codes with
// "and", "not" and "or". The platform layer supplies the lists of its keys
// and joystick controls (platform/plat_input.h) and reads their state.
#pragma once

#include "zytypes.h"

typedef UINT32 InputCodeId;

// Standard keyboard codes 0-104.
enum : InputCodeId {
    KEYCODE_A = 0, KEYCODE_B, KEYCODE_C, KEYCODE_D, KEYCODE_E, KEYCODE_F, KEYCODE_G, KEYCODE_H,
    KEYCODE_I, KEYCODE_J, KEYCODE_K, KEYCODE_L, KEYCODE_M, KEYCODE_N, KEYCODE_O, KEYCODE_P,
    KEYCODE_Q, KEYCODE_R, KEYCODE_S, KEYCODE_T, KEYCODE_U, KEYCODE_V, KEYCODE_W, KEYCODE_X,
    KEYCODE_Y, KEYCODE_Z,
    KEYCODE_0 = 26, KEYCODE_1, KEYCODE_2, KEYCODE_3, KEYCODE_4, KEYCODE_5, KEYCODE_6, KEYCODE_7,
    KEYCODE_8, KEYCODE_9,
    KEYCODE_0_PAD = 36, KEYCODE_1_PAD, KEYCODE_2_PAD, KEYCODE_3_PAD, KEYCODE_4_PAD,
    KEYCODE_5_PAD, KEYCODE_6_PAD, KEYCODE_7_PAD, KEYCODE_8_PAD, KEYCODE_9_PAD,
    KEYCODE_F1 = 46, KEYCODE_F2, KEYCODE_F3, KEYCODE_F4, KEYCODE_F5, KEYCODE_F6, KEYCODE_F7,
    KEYCODE_F8, KEYCODE_F9, KEYCODE_F10, KEYCODE_F11, KEYCODE_F12,
    KEYCODE_ESC = 58, KEYCODE_TILDE, KEYCODE_MINUS, KEYCODE_EQUALS, KEYCODE_BACKSPACE,
    KEYCODE_TAB, KEYCODE_OPENBRACE, KEYCODE_CLOSEBRACE, KEYCODE_ENTER, KEYCODE_COLON,
    KEYCODE_QUOTE, KEYCODE_BACKSLASH,
    KEYCODE_RESERVED_70 = 70,
    KEYCODE_COMMA = 71, KEYCODE_STOP, KEYCODE_SLASH, KEYCODE_SPACE,
    KEYCODE_INSERT = 75, KEYCODE_DEL, KEYCODE_HOME, KEYCODE_END, KEYCODE_PGUP, KEYCODE_PGDN,
    KEYCODE_LEFT, KEYCODE_RIGHT, KEYCODE_UP, KEYCODE_DOWN,
    KEYCODE_SLASH_PAD = 85, KEYCODE_ASTERISK, KEYCODE_MINUS_PAD, KEYCODE_PLUS_PAD,
    KEYCODE_DEL_PAD, KEYCODE_ENTER_PAD, KEYCODE_PRTSCR,
    KEYCODE_RESERVED_92 = 92,
    KEYCODE_LSHIFT = 93, KEYCODE_RSHIFT, KEYCODE_LCONTROL, KEYCODE_RCONTROL, KEYCODE_LALT,
    KEYCODE_RALT, KEYCODE_SCRLOCK, KEYCODE_NUMLOCK, KEYCODE_CAPSLOCK, KEYCODE_LWIN,
    KEYCODE_RWIN, KEYCODE_MENU,
};

// Standard joystick codes 105-144: joystick j (1-4) owns the ten codes from
// 105 + 10 (j - 1): left, right, up, down, buttons 1-6.
enum : InputCodeId {
    JOYCODE_BASE = 105,
    JOYCODE_LEFT = 0, JOYCODE_RIGHT, JOYCODE_UP, JOYCODE_DOWN, JOYCODE_BUTTON1,
    STANDARD_CODE_COUNT = 145,
};
constexpr InputCodeId joycode(int joystick, int control)
{
    return JOYCODE_BASE + 10 * InputCodeId(joystick - 1) + InputCodeId(control);
}
constexpr InputCodeId joycode_button(int joystick, int button)
{
    return joycode(joystick, int(JOYCODE_BUTTON1) + button - 1);
}

// Special values.
enum : InputCodeId {
    CODE_NONE = 0x8000,       // an empty place; ends a sequence
    CODE_OTHER = 0x8001,      // in a platform list: no standard code
    CODE_DEFAULT = 0x8002,    // a port row takes its type's default sequence
    CODE_PREVIOUS = 0x8003,   // a port row takes the previous row's sequence
    CODE_NOT = 0x8004,        // inverts the next code
    CODE_OR = 0x8005,         // separates alternatives
};

// Kinds of a code table row.
enum { CODE_KIND_NONE = 0, CODE_KIND_KEYBOARD = 1, CODE_KIND_JOYSTICK = 2 };

// One row of the code table; the index is the code.
struct InputCodeEntry {
    UINT32 reported;   // a once-per-press poll has reported this press
    UINT32 os_code;    // the platform's code of an appended row, 0 for standard rows
    UINT32 kind;       // CODE_KIND_*
};

enum { SEQ_MAX = 16 };

struct CodeSequence {
    InputCodeId code[SEQ_MAX];
};

// ---- The code table --------------------------------------------------------
int code_init();                 // 0, or -1 when the table cannot be allocated
void code_table_free();
void code_table_update();        // appends platform codes without a standard code
UINT32 code_table_count();
const InputCodeEntry *code_table_entry(InputCodeId code);   // NULL outside the table
InputCodeId code_find_os(UINT32 os_code, UINT32 kind);
InputCodeId code_from_os_key(UINT32 os_code);
InputCodeId code_from_os_joy(UINT32 os_code);

// ---- Reading codes ---------------------------------------------------------
int code_pressed(InputCodeId code);
int code_down(InputCodeId code);
int code_down_once(InputCodeId code);
int code_down_repeat(InputCodeId code, int speed);
InputCodeId code_first_new_press();
int code_hex_digit_new_press();

// ---- Names and the saved form ----------------------------------------------
const char *code_table_name(InputCodeId code);
const char *code_text(InputCodeId code);
UINT32 code_to_saved(InputCodeId code);
InputCodeId code_from_saved(UINT32 saved);

// ---- Sequences -------------------------------------------------------------
void seq_clear(CodeSequence *seq);
void seq_from_code(CodeSequence *seq, InputCodeId a);
void seq_from_code_pair(CodeSequence *seq, InputCodeId a, InputCodeId b);
void seq_from_code_triple(CodeSequence *seq, InputCodeId a, InputCodeId b, InputCodeId c);
void seq_assign(CodeSequence *dst, const CodeSequence *src);
int seq_differs(const CodeSequence *a, const CodeSequence *b);   // 0 equal, -1 not
int seq_length(const CodeSequence *seq);                         // codes before the first None
int seq_active(const CodeSequence *seq);
void seq_record_begin();
int seq_record_step(CodeSequence *seq, int replace);   // -1 going on, 0 done, 1 cancelled
void seq_to_text(const CodeSequence *seq, char *buffer, int size);

// ---- UI keys by input type -------------------------------------------------
int input_type_hit(UINT32 type);
int input_type_hit_repeat(UINT32 type, int speed);

// The millisecond clock that recording times against (the C library's clock
// at 1000 ticks per second); tests may set their own. NULL restores it.
void input_set_clock(INT64 (*clock_ms)());
// Clears the once-per-press flags, repeat state, latches and recording.
void input_reset_state();
