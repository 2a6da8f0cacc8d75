// SDL2 input back end. Keys go to the keyboard state under their PC scan
// codes; the mouse (with the option) and up to four joysticks (with theirs)
// are opened when the host starts its input, and their buttons, axes and
// hats go to the joystick states under the OS codes of the host's list.
#include "platform/sdl/plat_sdl_input.h"

#include <SDL.h>

#include "host/hostinput.h"
#include "platform/plat_input.h"

namespace {

// ---- Keyboard: SDL scancodes to PC set-1 scan codes ----------------------------

struct KeyMap {
    SDL_Scancode sdl;
    // Must not be 0, which the lookup table keeps for scancodes without a PC key.
    UINT8 pc;
};
// Order is free, because the table below is filled by scancode; if a scancode were listed twice,
// the later row would win. Codes above 127 are the extended keys: right Control is 157, that is
// left Control's 29 plus 128. A key left out, such as Pause, is dropped by the event handler.
constexpr KeyMap key_map[] = {
    {SDL_SCANCODE_ESCAPE, 1}, {SDL_SCANCODE_1, 2}, {SDL_SCANCODE_2, 3}, {SDL_SCANCODE_3, 4},
    {SDL_SCANCODE_4, 5}, {SDL_SCANCODE_5, 6}, {SDL_SCANCODE_6, 7}, {SDL_SCANCODE_7, 8},
    {SDL_SCANCODE_8, 9}, {SDL_SCANCODE_9, 10}, {SDL_SCANCODE_0, 11}, {SDL_SCANCODE_MINUS, 12},
    {SDL_SCANCODE_EQUALS, 13}, {SDL_SCANCODE_BACKSPACE, 14}, {SDL_SCANCODE_TAB, 15},
    {SDL_SCANCODE_Q, 16}, {SDL_SCANCODE_W, 17}, {SDL_SCANCODE_E, 18}, {SDL_SCANCODE_R, 19},
    {SDL_SCANCODE_T, 20}, {SDL_SCANCODE_Y, 21}, {SDL_SCANCODE_U, 22}, {SDL_SCANCODE_I, 23},
    {SDL_SCANCODE_O, 24}, {SDL_SCANCODE_P, 25}, {SDL_SCANCODE_LEFTBRACKET, 26},
    {SDL_SCANCODE_RIGHTBRACKET, 27}, {SDL_SCANCODE_RETURN, 28}, {SDL_SCANCODE_LCTRL, 29},
    {SDL_SCANCODE_A, 30}, {SDL_SCANCODE_S, 31}, {SDL_SCANCODE_D, 32}, {SDL_SCANCODE_F, 33},
    {SDL_SCANCODE_G, 34}, {SDL_SCANCODE_H, 35}, {SDL_SCANCODE_J, 36}, {SDL_SCANCODE_K, 37},
    {SDL_SCANCODE_L, 38}, {SDL_SCANCODE_SEMICOLON, 39}, {SDL_SCANCODE_APOSTROPHE, 40},
    {SDL_SCANCODE_GRAVE, 41}, {SDL_SCANCODE_LSHIFT, 42}, {SDL_SCANCODE_BACKSLASH, 43},
    {SDL_SCANCODE_Z, 44}, {SDL_SCANCODE_X, 45}, {SDL_SCANCODE_C, 46}, {SDL_SCANCODE_V, 47},
    {SDL_SCANCODE_B, 48}, {SDL_SCANCODE_N, 49}, {SDL_SCANCODE_M, 50}, {SDL_SCANCODE_COMMA, 51},
    {SDL_SCANCODE_PERIOD, 52}, {SDL_SCANCODE_SLASH, 53}, {SDL_SCANCODE_RSHIFT, 54},
    {SDL_SCANCODE_KP_MULTIPLY, 55}, {SDL_SCANCODE_LALT, 56}, {SDL_SCANCODE_SPACE, 57},
    {SDL_SCANCODE_CAPSLOCK, 58}, {SDL_SCANCODE_F1, 59}, {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61}, {SDL_SCANCODE_F4, 62}, {SDL_SCANCODE_F5, 63}, {SDL_SCANCODE_F6, 64},
    {SDL_SCANCODE_F7, 65}, {SDL_SCANCODE_F8, 66}, {SDL_SCANCODE_F9, 67}, {SDL_SCANCODE_F10, 68},
    {SDL_SCANCODE_NUMLOCKCLEAR, 69}, {SDL_SCANCODE_SCROLLLOCK, 70}, {SDL_SCANCODE_KP_7, 71},
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_MINUS, 74},
    {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_5, 76}, {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_PLUS, 78}, {SDL_SCANCODE_KP_1, 79}, {SDL_SCANCODE_KP_2, 80},
    {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82}, {SDL_SCANCODE_KP_PERIOD, 83},
    {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_F12, 88}, {SDL_SCANCODE_F13, 100},
    {SDL_SCANCODE_F14, 101}, {SDL_SCANCODE_F15, 102}, {SDL_SCANCODE_KP_ENTER, 156},
    {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_KP_DIVIDE, 181}, {SDL_SCANCODE_PRINTSCREEN, 183},
    {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_HOME, 199}, {SDL_SCANCODE_UP, 200},
    {SDL_SCANCODE_PAGEUP, 201}, {SDL_SCANCODE_LEFT, 203}, {SDL_SCANCODE_RIGHT, 205},
    {SDL_SCANCODE_END, 207}, {SDL_SCANCODE_DOWN, 208}, {SDL_SCANCODE_PAGEDOWN, 209},
    {SDL_SCANCODE_INSERT, 210}, {SDL_SCANCODE_DELETE, 211}, {SDL_SCANCODE_LGUI, 219},
    {SDL_SCANCODE_RGUI, 220}, {SDL_SCANCODE_APPLICATION, 221},
};

// The same map indexed by SDL scancode (0: no PC key), built at compile time.
struct PcCodeTable {
    UINT8 of[SDL_NUM_SCANCODES];
};

constexpr PcCodeTable pc_code_table()
{
    // The empty initializer zeroes every entry, so scancodes missing from key_map read as 0.
    PcCodeTable table{};
    for (const KeyMap &k : key_map)
        table.of[k.sdl] = k.pc;
    return table;
}

constexpr PcCodeTable pc_code = pc_code_table();

// ---- Joysticks and mice ----------------------------------------------------------

// SDL's axis range.
constexpr INT32 AXIS_MIN = -32768, AXIS_MAX = 32767;

struct SdlStick {
    // Opened by sticks_open and owned here until sdl_input_close closes it.
    SDL_Joystick *joystick;
    int axes, buttons, hats;   // as many as the code list has
};

// The input back end's state; the devices are released when input closes.
struct SdlInputState {
    // Only the first stick_count entries are open. An entry's index is also the joystick number in
    // the OS codes and in the device list given to the host.
    SdlStick sticks[PLAT_JOYSTICKS];
    int stick_count;
    // Lets close quit the subsystem once for each successful start, as SDL counts these starts.
    int joystick_started;   // open started SDL's joystick subsystem
    // Mouse events are ignored while this is 0.
    int mouse_open;
};
SdlInputState sdl_in;

// Finds the slot of an open stick by its instance ID, which is what SDL's events carry; the device
// index passed to SDL_JoystickOpen is a different number. Gives -1 for a stick that was not
// opened, for instance one beyond PLAT_JOYSTICKS.
int stick_index(SDL_JoystickID id)
{
    for (int s = 0; s < sdl_in.stick_count; s++)
        if (SDL_JoystickInstanceID(sdl_in.sticks[s].joystick) == id)
            return s;
    return -1;
}

// Turns one axis value into on/off states for its direction codes, and for the first two axes into
// the stick's analog position as well.
void stick_axis(int s, int axis, INT32 value)
{
    const SdlStick &st = sdl_in.sticks[s];
    if (axis < 0 || axis >= st.axes)
        return;
    // Every kind is written on each change, not just the active one, so a direction that was on
    // goes off when the axis leaves it.
    for (int kind = PLAT_JOY_AXIS_MIN; kind <= PLAT_JOY_AXIS_MAX; kind++)
        plat_input_set_joy(plat_joy_os_code(s, kind, axis),
                           hostinput_axis_active(kind, value, AXIS_MIN, AXIS_MAX));
    // The analog position is set as a pair but an event brings one axis, so both are read back
    // from SDL. A stick with a single axis gets 0 for y.
    if (axis < 2) {
        int x = st.axes > 0 ? hostinput_analog(SDL_JoystickGetAxis(st.joystick, 0), AXIS_MIN, AXIS_MAX) : 0;
        int y = st.axes > 1 ? hostinput_analog(SDL_JoystickGetAxis(st.joystick, 1), AXIS_MIN, AXIS_MAX) : 0;
        plat_input_set_analog(s, x, y);
    }
}

// SDL's hat position as hundredths of a degree clockwise from up, 0xFFFFFFFF
// when centred.
UINT32 hat_angle(Uint8 value)
{
    // SDL's diagonals are values of their own, the two direction bits combined, so they need their
    // own cases: right and up together give 4500, or 45 degrees.
    switch (value) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return 0xFFFFFFFFu;
    }
}

// One hat value decides all its direction codes, so each is set again on every change and those no
// longer held are released.
void stick_hat(int s, int hat, Uint8 value)
{
    if (hat < 0 || hat >= sdl_in.sticks[s].hats)
        return;
    const UINT32 angle = hat_angle(value);
    for (int kind = PLAT_JOY_HAT_UP; kind <= PLAT_JOY_HAT_RIGHT; kind++)
        plat_input_set_joy(plat_joy_os_code(s, kind, hat), hostinput_hat_active(kind, angle));
}

void stick_button(int s, int button, int down)
{
    if (button >= 0 && button < sdl_in.sticks[s].buttons)
        plat_input_set_joy(plat_joy_os_code(s, PLAT_JOY_BUTTON, button), down);
}

// SDL's mouse buttons in the list's order: left, right, middle, side.
int mouse_button_index(Uint8 button)
{
    // SDL numbers the middle button before the right one, so its numbers can't serve as list
    // indexes. Buttons past the first side button give -1 and are dropped.
    switch (button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    default: return -1;
    }
}

// Opens the sticks SDL lists, describes each in *found and sets its starting state. If the
// subsystem does not start, found->joysticks keeps the 0 set by sdl_input_open.
void sticks_open(PlatInputDevices *found)
{
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK))
        return;
    sdl_in.joystick_started = 1;
    for (int i = 0; i < SDL_NumJoysticks() && sdl_in.stick_count < PLAT_JOYSTICKS; i++) {
        SDL_Joystick *j = SDL_JoystickOpen(i);
        // A device that fails to open uses up no slot: if device 0 fails and device 1 opens,
        // device 1 becomes stick 0.
        if (!j)
            continue;
        const int s = sdl_in.stick_count++;
        SdlStick &st = sdl_in.sticks[s];
        // SDL reports a failed count as a negative number, which becomes 0 here; counts above the
        // code list's size are cut to it.
        auto bound = [](int n, int most) { return n < 0 ? 0 : n > most ? most : n; };
        // Has to be filled before the stick_ calls below, which check their index against these
        // counts and read the handle.
        st = {j, bound(SDL_JoystickNumAxes(j), PLAT_JOY_AXES),
              bound(SDL_JoystickNumButtons(j), PLAT_JOY_BUTTONS),
              bound(SDL_JoystickNumHats(j), PLAT_JOY_HATS)};
        PlatJoyDevice &d = found->joystick[s];
        d = {};
        // One bit for each axis present: 3 axes give (1 << 3) - 1 = 7, and none give 0.
        d.axes = (1 << st.axes) - 1;
        d.buttons = st.buttons;
        d.hats = st.hats;
        for (int a = 0; a < PLAT_JOY_AXES; a++)
            d.axis_names[a] = plat_joy_axis_names[a];
        for (int b = 0; b < PLAT_JOY_BUTTONS; b++)
            d.button_names[b] = plat_joy_button_names[b];
        for (int h = 0; h < PLAT_JOY_HATS; h++)
            d.hat_names[h] = plat_joy_hat_names[h];
        // SDL tells changes only: the state the stick is in now first.
        for (int a = 0; a < st.axes; a++)
            stick_axis(s, a, SDL_JoystickGetAxis(j, a));
        for (int h = 0; h < st.hats; h++)
            stick_hat(s, h, SDL_JoystickGetHat(j, h));
        for (int b = 0; b < st.buttons; b++)
            stick_button(s, b, SDL_JoystickGetButton(j, b));
    }
    found->joysticks = sdl_in.stick_count;
}

// Closes the sticks before quitting their subsystem, then clears the state, so a second call finds
// nothing to release and later mouse or stick events are ignored.
void sdl_input_close()
{
    for (int s = 0; s < sdl_in.stick_count; s++)
        SDL_JoystickClose(sdl_in.sticks[s].joystick);
    if (sdl_in.joystick_started)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    sdl_in = {};
}

void sdl_input_open(int mice, int joysticks, PlatInputDevices *found)
{
    // Opening again first releases the devices of the previous open, whose handles would otherwise
    // be lost.
    sdl_input_close();
    *found = {};
    found->keyboards = 1;
    // SDL joins every pointing device into one mouse.
    if (mice && SDL_WasInit(SDL_INIT_VIDEO)) {
        // SDL's mouse events come with its video subsystem, so the mouse counts only if video is
        // already up when input opens.
        sdl_in.mouse_open = 1;
        found->mice = 1;
        for (int b = 0; b < PLAT_MOUSE_BUTTONS; b++)
            found->mouse[0].button_names[b] = plat_mouse_button_names[b];
    }
    if (joysticks)
        sticks_open(found);
}

}  // namespace

const PlatInputBackend plat_input_sdl = {
    .name = "sdl",
    .open = sdl_input_open,
    .close = sdl_input_close,
};

// Routes one SDL event to the input states. Mouse and stick events count only for devices that
// sdl_input_open opened, while keys pass through regardless.
void plat_sdl_input_event(const SDL_Event *event)
{
    const SDL_Event &e = *event;
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Looked up by scancode, the key's physical position, so the user's keyboard layout has no
        // effect.
        if (UINT8 pc = pc_code.of[e.key.keysym.scancode])
            plat_input_set_key(pc, e.type == SDL_KEYDOWN);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        // Mouse buttons share the joystick state, under the codes of mouse 0.
        if (int b = mouse_button_index(e.button.button); sdl_in.mouse_open && b >= 0)
            plat_input_set_joy(plat_joy_os_code(0, PLAT_MOUSE_BUTTON, b),
                               e.type == SDL_MOUSEBUTTONDOWN);
        break;
    case SDL_MOUSEMOTION:
        // Relative motion is handed on as a delta to add, so several motion events between two
        // reads all count.
        if (sdl_in.mouse_open)
            plat_input_add_mouse_delta(0, e.motion.xrel, e.motion.yrel);
        break;
    case SDL_JOYAXISMOTION:
        if (int s = stick_index(e.jaxis.which); s >= 0)
            stick_axis(s, e.jaxis.axis, e.jaxis.value);
        break;
    case SDL_JOYHATMOTION:
        if (int s = stick_index(e.jhat.which); s >= 0)
            stick_hat(s, e.jhat.hat, e.jhat.value);
        break;
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
        if (int s = stick_index(e.jbutton.which); s >= 0)
            stick_button(s, e.jbutton.button, e.type == SDL_JOYBUTTONDOWN);
        break;
    default:
        break;
    }
}
