// Input rules of the host layer above the platform's devices.
#include "host/hostinput.h"

#include <cstdio>
#include <cstring>

#include "host/config.h"
#include "host/hostopts.h"
#include "host/throttle.h"
#include "host/window.h"
#include "base/profiler.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat.h"
#include "platform/plat_quit.h"
#include "base/reset.h"

namespace {

// Key queries a poll answers before the clock is read again (a frame's
// code checks ask about 40-220).
enum { QUERIES_PER_POLL = 256 };

// Room for every control of four mice and four joysticks, and the end entry.
enum { JOY_LIST_SIZE = PLAT_MICE * PLAT_MOUSE_BUTTONS +
                       PLAT_JOYSTICKS * (2 * PLAT_JOY_AXES + PLAT_JOY_BUTTONS + 4 * PLAT_JOY_HATS) + 1 };

// The devices opened and their code list; the keyboard as the last poll saw
// it, with the steady-key filter's copies.
struct HostInputState {
    // Null until directinput_start and again after dinput_exit, which tests it before closing.
    const PlatInputBackend *backend;   // open from the start to the exit
    PlatInputDevices devices;
    // Each entry's name points into the row of joy_names with the same index, so the two arrays
    // must live and be cleared together.
    OsCodeEntry joy_list[JOY_LIST_SIZE];
    char joy_names[JOY_LIST_SIZE][48];
    // All three are indexed by the low byte of the OS code. key_state is the last poll as read,
    // previous_state the state last given to hostinput_steady_step, and steady_state the filtered
    // answer.
    UINT8 key_state[256], previous_state[256], steady_state[256];
    int polled;         // a poll has filled key_state
    INT64 last_poll;    // osd_cycles() of the last poll
    int queries;        // key queries since the last poll
    int esc_toggle;     // Esc's answer while the program is ending
    int paused;
    int mouse_used;     // the game reads the mouse or an analog stick
    int polling;        // inside input_poll: the key filter stands aside
};
HostInputState hi;

int host_key_filter(UINT32 os_code, int down);
void host_defaults_adjust(InputPortDefault *table);
const PlatInputHooks host_hooks = {.key_filter = host_key_filter,
                                   .defaults_adjust = host_defaults_adjust};

// Turns the device's answer `down` into the one the core sees. The tests run from the most special
// case to the plainest: a running poll, Esc while ending, no window, no poll yet, then the stored
// state.
int host_key_filter(UINT32 os_code, int down)
{
    // A query made while input_poll gathers the keys gets the device's own answer. The stored
    // state would feed the previous poll back into the new one.
    if (hi.polling)
        return down;
    const int k = (int)(os_code & 0xff);
    // A frame polls once and asks each key about once: the clock is read
    // only once more queries than that came without a poll (the frames
    // have stopped), so that a poll 1/4 s old is renewed then.
    if (++hi.queries > QUERIES_PER_POLL &&
        osd_cycles() - hi.last_poll >= osd_cycles_per_second() / 4)
        input_poll();
    if (plat_quit_requested())
        throttle_state()->exit_flag = 1;   // also while a prompt waits for keys
    // Successive Esc queries now answer 1, 0, 1, 0, so code waiting for a press and code waiting
    // for a release both get on without a real key. This precedes the window test, so it works
    // without a window too.
    if (k == 1 && throttle_state()->exit_flag) {
        hi.esc_toggle ^= 1;
        return hi.esc_toggle;
    }
    // With no window, a waiting console key counts as whichever key is being asked about. Reading
    // it removes it, so one keystroke answers one query with 1.
    if (!window_state()->exists && !plat_input_terminal_in_use()) {
        if (plat_console_key_waiting()) {
            plat_console_read_key();
            return 1;
        }
        return 0;
    }
    // Before the first poll the stored arrays are all zero and would report a held key as up.
    if (!hi.polled)
        return down;
    return input_options.steadykey ? hi.steady_state[k] : hi.key_state[k];
}

// Replaces every code of `from` in the sequence by the one of `to`.
void seq_replace(CodeSequence *seq, const UINT32 *from, const UINT32 *to, int n)
{
    // The break leaves each slot after one replacement, so a code just written is not matched
    // against the later pairs.
    for (int i = 0; i < SEQ_MAX; i++)
        for (int j = 0; j < n; j++)
            if (seq->code[i] == from[j]) {
                seq->code[i] = to[j];
                break;
            }
}

// A `joy` of 0 means no joystick alternative, while a `key` of 0 is stored like any other code:
// the row "P2 Button 1" (0, 119) becomes 0, CODE_OR, 119.
void seq_set(CodeSequence *seq, UINT32 key, UINT32 joy)
{
    // Clears the whole sequence first, or the tail of a longer default would remain behind the new
    // codes.
    for (int i = 0; i < SEQ_MAX; i++)
        seq->code[i] = CODE_NONE;
    seq->code[0] = key;
    if (joy) {
        seq->code[1] = CODE_OR;
        seq->code[2] = joy;
    }
}

struct HotrodRow {
    const char *name;
    UINT32 key, joy;
};
// The names must equal those of the default table exactly, as they are compared with strcmp. The
// joystick column uses the numbering of hostinput_joy_standard: 109-114 are buttons 0-5 of the
// first stick, 119-124 those of the second.
const HotrodRow hotrod_rows[] = {
    {"UI Select", 95, 0},      {"1 Player Start", 27, 0}, {"2 Players Start", 28, 0},
    {"Coin 1", 29, 0},         {"Coin 2", 30, 0},         {"P1 Right/Up", 17, 0},
    {"P1 Right/Down", 5, 0},   {"P1 Right/Left", 3, 0},   {"P1 Right/Right", 6, 0},
    {"P1 Left/Up", 44, 0},     {"P1 Left/Down", 38, 0},   {"P1 Left/Left", 40, 0},
    {"P1 Left/Right", 42, 0},  {"P1 Button 1", 95, 109},  {"P1 Button 2", 97, 110},
    {"P1 Button 3", 74, 111},  {"P1 Button 4", 93, 112},  {"P1 Button 5", 25, 113},
    {"P1 Button 6", 23, 114},  {"P2 Button 1", 0, 119},   {"P2 Button 2", 18, 120},
    {"P2 Button 3", 16, 121},  {"P2 Button 4", 22, 122},  {"P2 Button 5", 4, 123},
    {"P2 Button 6", 64, 124},
};

void host_defaults_adjust(InputPortDefault *table) { osd_input_defaults_adjust(table); }

}  // namespace

// The devices are opened before the list is built, since their counts and names decide its
// entries, and the platform receives the list only once it is complete.
int directinput_start()
{
    plat_input_set_hooks(&host_hooks);
    hi.backend = plat_input_backend();
    hi.devices = {};
    hi.backend->open(input_options.mouse, input_options.joystick, &hi.devices);
    hostinput_build_joy_list(&hi.devices, hi.joy_list, JOY_LIST_SIZE, hi.joy_names);
    plat_input_set_joy_list(hi.joy_list);
    if (verbose_enabled)
        fprintf(stderr, "Keyboards=%d  Mice=%d  Joysticks=%d\n", hi.devices.keyboards,
                hi.devices.mice, hi.devices.joysticks);
    return 0;
}

// The hooks and the list are withdrawn before the backend closes. The null test lets this run
// twice or without a start, as hostinput_reset may do.
void dinput_exit()
{
    plat_input_set_hooks(nullptr);
    plat_input_set_joy_list(nullptr);
    if (hi.backend)
        hi.backend->close();
    hi.backend = nullptr;
    hi.devices = {};
}

void input_poll()
{
    profiler_mark(PROFILER_INPUT);
    // Time and count are renewed before the message pump runs, so key queries made from there do
    // not start a nested poll through host_key_filter.
    hi.last_poll = osd_cycles();
    hi.queries = 0;
    message_pump_if_due();
    // The new state is gathered aside and copied once complete, so key_state keeps the previous
    // poll until then. Codes missing from the key table stay 0.
    UINT8 state[256] = {};
    hi.polling = 1;
    for (const OsCodeEntry *e = plat_keycode_table(); e && e->name; e++)
        state[e->os_code & 0xff] = plat_keycode_raw(e->os_code) ? 1 : 0;
    hi.polling = 0;
    plat_input_poll();
    memcpy(hi.key_state, state, sizeof hi.key_state);
    hostinput_steady_step(hi.key_state);
    hi.polled = 1;
    profiler_mark(PROFILER_END);
}

// A change anywhere in the 256 keys holds back new presses; two equal polls in a row copy the
// state through. A key released before it was ever reported is latched as down, so a short tap is
// not lost: polls of 0, 1, 0, 0 give steady answers of 0, 0, 1, 0.
void hostinput_steady_step(const UINT8 *state)
{
    if (memcmp(state, hi.previous_state, 256)) {
        for (int k = 0; k < 256; k++)
            if (hi.previous_state[k] && !state[k] && !hi.steady_state[k])
                hi.steady_state[k] = 1;
    } else {
        memcpy(hi.steady_state, state, 256);
    }
    memcpy(hi.previous_state, state, 256);
}

const UINT8 *hostinput_steady_state() { return hi.steady_state; }
const UINT8 *hostinput_key_state() { return hi.key_state; }

void hostinput_reset()
{
    // Must come before the clearing, which would drop the backend pointer and leave the devices
    // open.
    dinput_exit();
    hi = {};
}
MODULE_RESET(hostinput_reset);

void input_devices_pause(int flag)
{
    hi.paused = flag;
    window_update_cursor();
}

// Needs all three: not paused, a first analog or mouse read by the game, and at least one mouse
// opened.
int mouse_in_use() { return !hi.paused && hi.mouse_used && hi.devices.mice > 0; }

int osd_keycode_down(UINT32 os_code) { return plat_keycode_down(os_code); }
int osd_joycode_down(UINT32 os_code) { return plat_joycode_down(os_code); }
const OsCodeEntry *osd_keycode_table() { return plat_keycode_table(); }
const OsCodeEntry *osd_joycode_table() { return plat_joycode_table(); }

namespace {
// The first analog or mouse read: the game uses the mouse from now on, and
// the window's cursor gives way to it.
void mouse_first_read()
{
    if (hi.mouse_used)
        return;
    hi.mouse_used = 1;
    window_update_cursor();
}
}  // namespace

void osd_joystick_read_analog(int player, int *x, int *y)
{
    mouse_first_read();
    plat_joystick_read_analog(player, x, y);
}

void osd_mouse_read_delta(int player, int *dx, int *dy)
{
    mouse_first_read();
    plat_mouse_read_delta(player, dx, dy);
}

void osd_input_defaults_adjust(InputPortDefault *table)
{
    // Paired by position: 83 becomes 44, 84 becomes 38, 81 becomes 40 and 82 becomes 42.
    static const UINT32 cursor[4] = {83, 84, 81, 82}, keypad[4] = {44, 38, 40, 42};
    bool toggle_done = false;
    const bool hotrod = input_options.hotrod || input_options.hotrodse;
    for (InputPortDefault *row = table; row->type != IPT_LIST_END; row++) {
        // Only the first reserved row is taken for the toggle; later ones stay reserved.
        if (!toggle_done && row->type == IPT_OSD_RESERVED) {
            row->type = IPT_OSD_1;
            row->name = "Toggle fullscreen";
            seq_from_code_pair(&row->seq, KEYCODE_LALT, KEYCODE_ENTER);
            toggle_done = true;
        }
        if (row->type == IPT_UI_CONFIGURE) {
            // Holds while 63 is down and neither 97 nor 98 is, so combinations with those two keys
            // do not open the menu.
            static const UINT32 tab_alone[5] = {63, CODE_NOT, 97, CODE_NOT, 98};
            for (int i = 0; i < SEQ_MAX; i++)
                row->seq.code[i] = i < 5 ? tab_alone[i] : CODE_NONE;
        }
        if (!hotrod)
            continue;
        // Comes before the name test so that unnamed rows are converted too, and before the named
        // assignments, which overwrite the whole sequence.
        seq_replace(&row->seq, cursor, keypad, 4);
        if (!row->name)
            continue;
        for (const HotrodRow &h : hotrod_rows)
            if (!strcmp(row->name, h.name))
                seq_set(&row->seq, h.key, h.joy);
    }
}

void osd_poll_input() { input_poll(); }
int osd_unicode_key_read(int) { return 0; }
int osd_calibration_required() { return 0; }
void osd_calibration_begin() {}
void osd_calibration_sample() {}
void osd_calibration_finish() {}
const char *osd_calibration_prompt() { return nullptr; }

// ---- Device rules --------------------------------------------------------------

UINT32 hostinput_joy_standard(UINT32 os_code)
{
    // The code packs the stick from bit 12 up, the kind in bits 8-11 and the index in the low
    // byte.
    const UINT32 stick = os_code >> 12, kind = (os_code >> 8) & 0xf, index = os_code & 0xff;
    if (stick > 3)
        return 0x8001;
    // Each stick owns ten codes: four for the directions of axes 0 and 1, then six buttons. Stick
    // 1 starts at 115, so its axis 1 towards the maximum is 115 + 2 + 1 = 118 and its button 0 is
    // 119.
    const UINT32 base = 105 + 10 * stick;
    if ((kind == PLAT_JOY_AXIS_MIN || kind == PLAT_JOY_AXIS_MAX) && index <= 1)
        return base + 2 * index + kind;
    if (kind == PLAT_JOY_BUTTON && index <= 5)
        return base + 4 + index;
    return 0x8001;
}

int hostinput_axis_active(int kind, INT32 v, INT32 min, INT32 max)
{
    // Widened to 64 bits because min + max can overflow 32. For 0..65535 the centre is 32767: the
    // upper end is active above 40959, the lower below 24576.
    const INT64 centre = ((INT64)min + max) / 2;
    if (kind == PLAT_JOY_AXIS_MAX)
        return v > centre + ((INT64)max - centre) / 4;
    if (kind == PLAT_JOY_AXIS_MIN)
        return v < centre - (centre - (INT64)min) / 4;
    return 0;
}

int hostinput_hat_active(int kind, UINT32 pov)
{
    if ((pov & 0xffff) == 0xffff)
        return 0;
    switch (kind) {
    // Up spans the wrap at 0, hence the "or". The sectors share their borders, so a diagonal such
    // as 4500 is both up and right.
    case PLAT_JOY_HAT_UP: return pov <= 4500 || pov >= 31500;
    case PLAT_JOY_HAT_RIGHT: return pov >= 4500 && pov <= 13500;
    case PLAT_JOY_HAT_DOWN: return pov >= 13500 && pov <= 22500;
    case PLAT_JOY_HAT_LEFT: return pov >= 22500 && pov <= 31500;
    default: return 0;
    }
}

int hostinput_analog(INT32 v, INT32 min, INT32 max)
{
    const INT64 range = (INT64)max - min;
    if (range <= 0)
        return 0;   // a device without a range reads as centred
    const INT64 centre = ((INT64)min + max) / 2;
    // For -32768..32767 a value of 16384 gives 16384 * 257 / 65535 = 64. The clamp catches
    // rounding past the ends and positions outside the stated range.
    INT64 a = ((INT64)v - centre) * 257 / range;
    return (int)(a < -128 ? -128 : a > 128 ? 128 : a);
}

int hostinput_build_joy_list(const PlatInputDevices *devices, OsCodeEntry *out, int capacity,
                             char (*names)[48])
{
    int n = 0;
    auto add = [&](UINT32 code) -> char * {
        // One slot is kept for the end entry; once the list is full, further controls are dropped
        // and the callers write no text.
        if (n >= capacity - 1)
            return nullptr;
        out[n] = {names[n], code, hostinput_joy_standard(code)};
        return names[n++];
    };
    const int mice = devices->mice < PLAT_MICE ? devices->mice : PLAT_MICE;
    for (int m = 0; m < mice; m++)
        for (int b = 0; b < PLAT_MOUSE_BUTTONS; b++) {
            const char *button = devices->mouse[m].button_names[b];
            // A button without a name is left out, but the others keep their own index in the
            // code.
            if (!button)
                continue;
            char *name = add((UINT32)m << 12 | (UINT32)PLAT_MOUSE_BUTTON << 8 | (UINT32)b);
            if (name && mice == 1)
                snprintf(name, 48, "Mouse %s", button);
            else if (name)
                snprintf(name, 48, "Mouse %d %s", m + 1, button);
        }
    auto text = [](const char *s) { return s ? s : ""; };
    const int joysticks = devices->joysticks < PLAT_JOYSTICKS ? devices->joysticks : PLAT_JOYSTICKS;
    for (int j = 0; j < joysticks; j++) {
        const PlatJoyDevice &d = devices->joystick[j];
        for (int a = 0; a < PLAT_JOY_AXES; a++) {
            // `axes` is a bit mask: 5 means axes 0 and 2, which give four entries, two directions
            // each.
            if (!(d.axes & (1 << a)))
                continue;
            for (int kind = PLAT_JOY_AXIS_MIN; kind <= PLAT_JOY_AXIS_MAX; kind++)
                if (char *name = add(plat_joy_os_code(j, kind, a)))
                    snprintf(name, 48, "J%d %s %s", j + 1, text(d.axis_names[a]),
                             kind == PLAT_JOY_AXIS_MAX ? "+" : "-");
        }
        for (int b = 0; b < d.buttons && b < PLAT_JOY_BUTTONS; b++)
            if (char *name = add(plat_joy_os_code(j, PLAT_JOY_BUTTON, b)))
                snprintf(name, 48, "J%d %s", j + 1, text(d.button_names[b]));
        static const char dirs[4] = {'U', 'D', 'L', 'R'};   // kinds 2-5
        for (int h = 0; h < d.hats && h < PLAT_JOY_HATS; h++)
            for (int k = 0; k < 4; k++)
                if (char *name = add(plat_joy_os_code(j, PLAT_JOY_HAT_UP + k, h)))
                    snprintf(name, 48, "J%d %s %c", j + 1, text(d.hat_names[h]), dirs[k]);
    }
    out[n] = {nullptr, 0, 0};
    return n;
}
