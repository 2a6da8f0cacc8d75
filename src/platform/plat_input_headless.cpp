// Headless input back end: the PC keyboard and the joystick and mouse
// controls of the host's list (until the host opens devices, four stand-in
// joysticks with two axes and eight buttons each and a mouse with two
// buttons), with no devices behind them. Controls change only through the
// plat_input_set_* calls, which the SDL back end's events use too.
#include <cstdio>
#include <cstring>

#include "host/hostinput.h"
#include "inptport.h"
#include "platform/plat.h"
#include "platform/plat_input.h"
#include "platform/plat_input_term.h"
#include "base/reset.h"

namespace {

// Keyboard OS code: scan code | virtual key << 8 | ASCII << 16.
#define KEY(name, scan, vk, ascii, standard) \
    { name, UINT32(scan) | UINT32(vk) << 8 | UINT32(ascii) << 16, standard }

// Keeps the state of every key, joystick control and mouse in one object, `hin`, which setters
// write and the input core reads. Keys are found by the low byte of their OS code, joystick and
// mouse controls by the fields that joy_slot unpacks. With the terminal keyboard on,
// plat_input_poll also reads standard input, decodes it to strokes, queues them and plays them
// through plat_input_set_key like any other press. Reads of keys pass through the host's filter
// when one is set. The order within a poll matters: latches are cleared before new strokes are
// played.
const OsCodeEntry key_list[] = {
    KEY("Esc", 1, 27, 27, 58),
    KEY("1", 2, 49, 49, 27),
    KEY("2", 3, 50, 50, 28),
    KEY("3", 4, 51, 51, 29),
    KEY("4", 5, 52, 52, 30),
    KEY("5", 6, 53, 53, 31),
    KEY("6", 7, 54, 54, 32),
    KEY("7", 8, 55, 55, 33),
    KEY("8", 9, 56, 56, 34),
    KEY("9", 10, 57, 57, 35),
    KEY("0", 11, 48, 48, 26),
    KEY("Minus", 12, 189, 45, 60),
    KEY("Equals", 13, 187, 61, 61),
    KEY("Backspace", 14, 8, 8, 62),
    KEY("Tab", 15, 9, 9, 63),
    KEY("Q", 16, 81, 81, 16),
    KEY("W", 17, 87, 87, 22),
    KEY("E", 18, 69, 69, 4),
    KEY("R", 19, 82, 82, 17),
    KEY("T", 20, 84, 84, 19),
    KEY("Y", 21, 89, 89, 24),
    KEY("U", 22, 85, 85, 20),
    KEY("I", 23, 73, 73, 8),
    KEY("O", 24, 79, 79, 14),
    KEY("P", 25, 80, 80, 15),
    KEY("Open bracket", 26, 219, 91, 64),
    KEY("Close bracket", 27, 221, 93, 65),
    KEY("Enter", 28, 13, 13, 66),
    KEY("Left Ctrl", 29, 17, 0, 95),
    KEY("A", 30, 65, 65, 0),
    KEY("S", 31, 83, 83, 18),
    KEY("D", 32, 68, 68, 3),
    KEY("F", 33, 70, 70, 5),
    KEY("G", 34, 71, 71, 6),
    KEY("H", 35, 72, 72, 7),
    KEY("J", 36, 74, 74, 9),
    KEY("K", 37, 75, 75, 10),
    KEY("L", 38, 76, 76, 11),
    KEY("Semicolon", 39, 186, 59, 67),
    KEY("Apostrophe", 40, 222, 39, 68),
    KEY("Grave accent", 41, 192, 96, 59),
    KEY("Left Shift", 42, 16, 0, 93),
    KEY("Backslash", 43, 220, 92, 69),
    KEY("Z", 44, 90, 90, 25),
    KEY("X", 45, 88, 88, 23),
    KEY("C", 46, 67, 67, 2),
    KEY("V", 47, 86, 86, 21),
    KEY("B", 48, 66, 66, 1),
    KEY("N", 49, 78, 78, 13),
    KEY("M", 50, 77, 77, 12),
    KEY("Comma", 51, 188, 44, 71),
    KEY("Period", 52, 190, 46, 72),
    KEY("Slash", 53, 191, 47, 73),
    KEY("Right Shift", 54, 16, 0, 94),
    KEY("Keypad *", 55, 106, 42, 86),
    KEY("Left Alt", 56, 18, 0, 97),
    KEY("Space", 57, 32, 32, 74),
    KEY("Caps Lock", 58, 20, 0, 101),
    KEY("F1", 59, 112, 0, 46),
    KEY("F2", 60, 113, 0, 47),
    KEY("F3", 61, 114, 0, 48),
    KEY("F4", 62, 115, 0, 49),
    KEY("F5", 63, 116, 0, 50),
    KEY("F6", 64, 117, 0, 51),
    KEY("F7", 65, 118, 0, 52),
    KEY("F8", 66, 119, 0, 53),
    KEY("F9", 67, 120, 0, 54),
    KEY("F10", 68, 121, 0, 55),
    KEY("Num Lock", 69, 144, 0, 100),
    KEY("Scroll Lock", 70, 145, 0, 99),
    KEY("Keypad 7", 71, 103, 0, 43),
    KEY("Keypad 8", 72, 104, 0, 44),
    KEY("Keypad 9", 73, 105, 0, 45),
    KEY("Keypad -", 74, 109, 0, 87),
    KEY("Keypad 4", 75, 100, 0, 40),
    KEY("Keypad 5", 76, 101, 0, 41),
    KEY("Keypad 6", 77, 102, 0, 42),
    KEY("Keypad +", 78, 107, 0, 88),
    KEY("Keypad 1", 79, 97, 0, 37),
    KEY("Keypad 2", 80, 98, 0, 38),
    KEY("Keypad 3", 81, 99, 0, 39),
    KEY("Keypad 0", 82, 96, 0, 36),
    KEY("Keypad .", 83, 110, 0, 89),
    KEY("F11", 87, 122, 0, 56),
    KEY("F12", 88, 123, 0, 57),
    KEY("F13", 100, 124, 0, 0x8001),
    KEY("F14", 101, 125, 0, 0x8001),
    KEY("F15", 102, 126, 0, 0x8001),
    KEY("Keypad Enter", 156, 13, 0, 90),
    KEY("Right Ctrl", 157, 17, 0, 96),
    KEY("Keypad /", 181, 111, 0, 85),
    KEY("SysRq", 183, 0, 0, 91),
    KEY("Right Alt", 184, 18, 0, 98),
    KEY("Home", 199, 36, 0, 77),
    KEY("Up", 200, 38, 0, 83),
    KEY("Page Up", 201, 33, 0, 79),
    KEY("Left", 203, 37, 0, 81),
    KEY("Right", 205, 39, 0, 82),
    KEY("End", 207, 35, 0, 78),
    KEY("Down", 208, 40, 0, 84),
    KEY("Page Down", 209, 34, 0, 80),
    KEY("Insert", 210, 45, 0, 75),
    KEY("Delete", 211, 46, 0, 76),
    KEY("Left Windows", 219, 91, 0, 102),
    KEY("Right Windows", 220, 92, 0, 103),
    KEY("Menu", 221, 93, 0, 104),
    { nullptr, 0, 0 },
};
#undef KEY

// A joystick's kinds of control: 0-6 (kind 7 is a mouse button).
enum { PLAYERS = 4, JOY_KINDS = PLAT_MOUSE_BUTTON, STAND_IN_ROWS = 2 + PLAT_JOYSTICKS * (4 + 8) + 1 };

// The terminal keyboard.
struct Terminal {
    // Always 0 or 1; plat_input_terminal_use compares it with the wanted state to see a change.
    int on;
    // Set once standard input reports its end and not cleared afterwards, even when the terminal
    // keyboard is turned off and on, since input that has ended brings nothing more.
    int ended;
    PlatTermDecoder decoder;
    PlatTermQueue queue;
};

// What is held down, cleared by plat_input_release_all.
struct HeldInputs {
    // Indexed by scan code, the low byte of the OS code: Enter's 0x0D0D1C uses entry 0x1C.
    UINT8 key_state[256];
    // A key that went down since the last poll reads as down until that poll
    // has read it, even when it is already up again.
    // Latching starts with the first poll: without polls the state is as set.
    UINT8 key_latch[256];
    // Set by the first plat_input_poll and cleared with the rest of the held inputs. A caller that
    // never polls thus sees a released key as up at once.
    int latch_armed;
    UINT8 joy_state[PLAT_JOYSTICKS][JOY_KINDS][PLAT_JOY_BUTTONS];   // [stick][kind][index]
    // Apart from joy_state because mice have their own stick numbers: mouse 0 and joystick 0 do
    // not share a slot.
    UINT8 mouse_state[PLAT_MICE][PLAT_MOUSE_BUTTONS];
    int analog_x[PLAYERS], analog_y[PLAYERS];
    // Movement gathered since the last read; reading sets it back to zero.
    int mouse_dx[PLAYERS], mouse_dy[PLAYERS];
};

// The back end's state. A reset releases what is held and forgets a test's
// devices; the stand-in list (built once), the host's list and hooks (the
// host sets and clears them itself) and the terminal (standard input is the
// process's) are kept.
struct HeadlessInputState {
    // Room for 51 rows: 2 mouse buttons, 4 joysticks with 12 rows each (two directions for each of
    // 2 axes, and 8 buttons), and the closing row.
    OsCodeEntry stand_in_list[STAND_IN_ROWS];
    char stand_in_names[STAND_IN_ROWS][48];
    // Borrowed, not copied: the host must keep the list alive until it sets another or NULL.
    const OsCodeEntry *host_list;
    Terminal terminal;
    // Borrowed as well, and read afresh at each key query, so the structure must outlive its use
    // here.
    const PlatInputHooks *host_hooks;
    HeldInputs held;
    PlatInputDevices devices;   // what open finds
};
HeadlessInputState hin;

const OsCodeEntry *joy_list()
{
    if (hin.host_list)
        return hin.host_list;
    if (!hin.stand_in_list[0].name) {
        PlatInputDevices d = {};
        d.mice = 1;
        d.mouse[0] = {{plat_mouse_button_names[0], plat_mouse_button_names[1], nullptr, nullptr}};
        d.joysticks = PLAT_JOYSTICKS;
        for (PlatJoyDevice &j : d.joystick) {
            // Bits 0 and 1: the X and Y axes exist, the other six do not, though all eight get
            // names below.
            j.axes = 0x3;
            j.buttons = 8;
            for (int a = 0; a < PLAT_JOY_AXES; a++)
                j.axis_names[a] = plat_joy_axis_names[a];
            for (int b = 0; b < PLAT_JOY_BUTTONS; b++)
                j.button_names[b] = plat_joy_button_names[b];
        }
        hostinput_build_joy_list(&d, hin.stand_in_list, STAND_IN_ROWS, hin.stand_in_names);
    }
    return hin.stand_in_list;
}

// Finds the state byte of a joystick or mouse control, or nullptr when a field is out of range, so
// that callers ignore unknown codes. For 0x1603 the stick is 1, the kind 6 (a button) and the
// index 3, giving joy_state[1][6][3].
UINT8 *joy_slot(UINT32 os_code)
{
    UINT32 stick = (os_code >> 12) & 0xF, kind = (os_code >> 8) & 0xF, index = os_code & 0xFF;
    if (kind == PLAT_MOUSE_BUTTON)
        return stick < PLAT_MICE && index < PLAT_MOUSE_BUTTONS ? &hin.held.mouse_state[stick][index]
                                                               : nullptr;
    if (stick >= PLAT_JOYSTICKS || kind >= JOY_KINDS || index >= PLAT_JOY_BUTTONS)
        return nullptr;
    return &hin.held.joy_state[stick][kind][index];
}

bool player_ok(int player) { return player >= 0 && player < PLAYERS; }

} // namespace

const OsCodeEntry *plat_keycode_table() { return key_list; }

const OsCodeEntry *plat_joycode_table() { return joy_list(); }

void plat_input_set_joy_list(const OsCodeEntry *list) { hin.host_list = list; }

void plat_input_headless_devices(const PlatInputDevices *devices)
{
    // The structure is copied but the control names in it are pointers, so their strings must stay
    // valid as long as these devices are in use.
    hin.devices = devices ? *devices : PlatInputDevices{};
}

namespace {

// Reports the devices set by plat_input_headless_devices. A kind not asked for keeps a count of 0,
// as does one for which no devices were set.
void headless_open(int mice, int joysticks, PlatInputDevices *found)
{
    *found = {};
    found->keyboards = 1;   // the terminal keyboard, or a test's presses
    if (mice) {
        found->mice = hin.devices.mice;
        memcpy(found->mouse, hin.devices.mouse, sizeof found->mouse);
    }
    if (joysticks) {
        found->joysticks = hin.devices.joysticks;
        memcpy(found->joystick, hin.devices.joystick, sizeof found->joystick);
    }
}

void headless_close() {}

}  // namespace

const PlatInputBackend plat_input_headless = {
    .name = "headless",
    .open = headless_open,
    .close = headless_close,
};

int plat_keycode_raw(UINT32 os_code)
{
    // Both bytes hold 0 or 1, so the result does too: 1 while the key is held, or was pressed
    // since the last poll.
    return hin.held.key_state[os_code & 0xFF] | hin.held.key_latch[os_code & 0xFF];
}

// The filter gets the whole OS code and the latched state, and its answer is final: it can hide a
// press or report one that the raw state lacks.
int plat_keycode_down(UINT32 os_code)
{
    int down = plat_keycode_raw(os_code);
    const PlatInputHooks *hooks = hin.host_hooks;
    return hooks && hooks->key_filter ? hooks->key_filter(os_code, down) : down;
}

void plat_input_set_hooks(const PlatInputHooks *hooks) { hin.host_hooks = hooks; }

int plat_joycode_down(UINT32 os_code)
{
    const UINT8 *slot = joy_slot(os_code);
    return slot ? *slot : 0;
}

void plat_joystick_read_analog(int player, int *x, int *y)
{
    *x = player_ok(player) ? hin.held.analog_x[player] : 0;
    *y = player_ok(player) ? hin.held.analog_y[player] : 0;
}

// Reading uses up the movement: a second call with nothing new in between gives 0, 0, as does a
// player outside 0-3.
void plat_mouse_read_delta(int player, int *dx, int *dy)
{
    *dx = *dy = 0;
    if (!player_ok(player))
        return;
    *dx = hin.held.mouse_dx[player];
    *dy = hin.held.mouse_dy[player];
    hin.held.mouse_dx[player] = hin.held.mouse_dy[player] = 0;   // movement since the last call
}

// A host hook takes over completely. Without one, only the first reserved row is rewritten, and a
// table with none stays as it was; the walk relies on the IPT_LIST_END row to stop.
void plat_input_defaults_adjust(InputPortDefault *table)
{
    if (hin.host_hooks && hin.host_hooks->defaults_adjust)
        return hin.host_hooks->defaults_adjust(table);
    for (InputPortDefault *row = table; row->type != IPT_LIST_END; row++) {
        if (row->type == IPT_OSD_RESERVED) {
            row->type = IPT_OSD_1;
            row->name = "Toggle fullscreen";
            seq_from_code_pair(&row->seq, KEYCODE_LALT, KEYCODE_ENTER);
            return;
        }
    }
}

// 0 can mean "none" because no row of the key list has scan code 0. Where several keys share a
// standard code, as F13 to F15 share 0x8001, the first is returned.
UINT32 plat_input_key_for(UINT32 standard_code)
{
    for (const OsCodeEntry *e = key_list; e->name; e++)
        if (e->standard_code == standard_code)
            return e->os_code;
    return 0;
}

void plat_input_set_key(UINT32 os_code, int down)
{
    hin.held.key_state[os_code & 0xFF] = down != 0;
    // Only a press sets the latch and a release leaves it alone: down and up between two polls
    // gives key_state 0 but key_latch 1, which still reads as down.
    if (down && hin.held.latch_armed)
        hin.held.key_latch[os_code & 0xFF] = 1;
}

void plat_input_terminal_use(int on)
{
    // Only a real change from on to off releases keys and restores the console, so turning off
    // what is already off leaves keys set by other callers alone.
    if (hin.terminal.on && !on) {
        for (int k = 0; k < 256; k++)
            hin.held.key_state[k] = 0;
        plat_console_restore();
    }
    // The decoder and queue start afresh only when the state changes. Repeated calls with 1, as
    // plat_input_terminal_take_enter makes, keep the strokes already waiting.
    if (hin.terminal.on != (on != 0)) {
        plat_term_decoder_reset(&hin.terminal.decoder);
        plat_term_queue_reset(&hin.terminal.queue);
    }
    hin.terminal.on = on != 0;
}

int plat_input_terminal_in_use() { return hin.terminal.on; }

namespace {

void terminal_key(UINT32 scan, int down) { plat_input_set_key(scan, down); }

// Takes what standard input holds while the queue has room for it.
void terminal_read()
{
    Terminal &t = hin.terminal;
    PlatTermStroke made[PLAT_TERM_SEQUENCE_MAX];
    // Whole milliseconds: at 1,000,000 ticks a second, 5,000,000 ticks give 5000. Taken once, so
    // all bytes of this call carry the same time.
    const INT64 now_ms = plat_ticks() / (plat_ticks_per_second() / 1000);
    // The margin is tested before each read of up to 16 bytes, not before each push, so it has to
    // leave space for what one more read and the idle step can add. Bytes not read stay in
    // standard input for a later call.
    while (!t.ended && t.queue.count < PLAT_TERM_QUEUE - 2 * PLAT_TERM_SEQUENCE_MAX) {
        UINT8 bytes[16];
        int got = plat_stdin_read(bytes, (int)sizeof bytes);
        if (got < 0)
            t.ended = 1;
        // Negative means the end of the input, 0 only that nothing is there now; both stop this
        // round, but only the first is remembered.
        if (got <= 0)
            break;
        for (int i = 0; i < got; i++) {
            int n = plat_term_decode(&t.decoder, bytes[i], now_ms, made);
            for (int j = 0; j < n; j++)
                plat_term_queue_push(&t.queue, made[j]);
        }
    }
    // Runs even when no byte came, because the decoder also works from the time passed and the end
    // of the input; strokes it gives now are queued behind the others.
    int n = plat_term_decode_idle(&t.decoder, now_ms, t.ended, made);
    for (int j = 0; j < n; j++)
        plat_term_queue_push(&t.queue, made[j]);
}

}  // namespace

int plat_input_terminal_take_enter()
{
    plat_input_terminal_use(1);
    Terminal &t = hin.terminal;
    terminal_read();
    PlatTermStroke s;
    // The queue is searched before the end of input is looked at, so an Enter among the last bytes
    // still counts.
    if (plat_term_queue_take_enter(&t.queue, &s))
        return 1;
    // a full queue reads no more: no Enter can come
    const int full = t.queue.count >= PLAT_TERM_QUEUE - 2 * PLAT_TERM_SEQUENCE_MAX;
    return t.ended || full ? -1 : 0;
}

void plat_input_poll()
{
    // From here on presses are latched. Clearing comes before the queue step below, because a key
    // that step presses sets its latch anew and must keep it until the next poll.
    hin.held.latch_armed = 1;
    memset(hin.held.key_latch, 0, sizeof hin.held.key_latch);
    if (!hin.terminal.on)
        return;
    terminal_read();
    plat_term_queue_step(&hin.terminal.queue, terminal_key);
}

void plat_input_set_joy(UINT32 os_code, int down)
{
    // Codes without a slot are dropped silently, and any non-zero `down` is stored as 1.
    if (UINT8 *slot = joy_slot(os_code))
        *slot = down != 0;
}

void plat_input_press(UINT32 standard_code, int down)
{
    // The keyboard is searched first, so a joystick or mouse control is reached only when no key
    // has the code. A code in neither list does nothing.
    for (const OsCodeEntry *e = key_list; e->name; e++)
        if (e->standard_code == standard_code)
            return plat_input_set_key(e->os_code, down);
    for (const OsCodeEntry *e = plat_joycode_table(); e->name; e++)
        if (e->standard_code == standard_code)
            return plat_input_set_joy(e->os_code, down);
}

void plat_input_set_analog(int player, int x, int y)
{
    if (!player_ok(player))
        return;
    // Positions are held to -128..128: 200 is stored as 128 and -300 as -128.
    hin.held.analog_x[player] = x < -128 ? -128 : x > 128 ? 128 : x;
    hin.held.analog_y[player] = y < -128 ? -128 : y > 128 ? 128 : y;
}

// The movement the next plat_mouse_read_delta reports.
void plat_input_set_mouse_delta(int player, int dx, int dy)
{
    if (!player_ok(player))
        return;
    // Replaces movement not yet read, where plat_input_add_mouse_delta adds to it: 5 then 3 leaves
    // 3 here and 8 there.
    hin.held.mouse_dx[player] = dx;
    hin.held.mouse_dy[player] = dy;
}

void plat_input_add_mouse_delta(int player, int dx, int dy)
{
    if (!player_ok(player))
        return;
    hin.held.mouse_dx[player] += dx;
    hin.held.mouse_dy[player] += dy;
}

void plat_input_release_all()
{
    // Beyond keys and sticks this drops unread mouse movement and disarms the latch until the next
    // poll. Strokes waiting in the terminal queue are not part of it and play on.
    hin.held = {};
}

static void headless_input_reset()
{
    hin.held = {};
    // Unlike plat_input_release_all, a reset also forgets the devices, so a later open finds only
    // the keyboard until they are set again.
    hin.devices = {};
}
MODULE_RESET(headless_input_reset);
