// Input rules: steady keys, Esc after an exit request, axis and hat
// thresholds, analog scaling, the joystick code list and the default
// assignment adjustments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/config.h"
#include "host/hostinput.h"
#include "host/hostopts.h"
#include "host/throttle.h"
#include "host/window.h"
#include "inptport.h"
#include "input.h"
#include "support/zyla_test.h"

namespace {

// Checks the input rules in two ways: by calling the rule functions with plain numbers, and by
// setting keys, sticks and mice on the headless back end and reading them through the osd calls.
// For the second way a test starts the input, marks the window as existing where keys are read,
// and polls before it queries. Options, window state and the throttle clock are globals shared by
// all tests. The hook restores the options and the verbose flag, while the tests put back the
// window flag and the clock themselves.
void hostinput_test_reset()
{
    input_options = {};
    verbose_enabled = 0;
}
ZYLA_TEST_RESET_HOOK(hostinput_test_reset);

class HostInput : public ZylaTest {};

// Walks one key through the polls. A press shows one poll late, so a key already released by the
// second poll still reads as down once, and the third poll clears it.
TEST_F(HostInput, SteadyKeySeesATapOnce)
{
    UINT8 state[256] = {};
    // This step with every key up gives the next one a known state to compare with.
    hostinput_steady_step(state);
    state[30] = 1;                         // pressed before poll 1
    hostinput_steady_step(state);
    EXPECT_EQ(hostinput_steady_state()[30], 0);   // changed: steady keeps up
    state[30] = 0;                         // released before poll 2
    hostinput_steady_step(state);
    EXPECT_EQ(hostinput_steady_state()[30], 1);   // the tap reads as down once
    hostinput_steady_step(state);
    EXPECT_EQ(hostinput_steady_state()[30], 0);
    state[31] = 1;                         // held over two polls
    hostinput_steady_step(state);
    hostinput_steady_step(state);
    EXPECT_EQ(hostinput_steady_state()[31], 1);
}

// The same tap as in the direct test, but sent through the back end and input_poll, with the
// option deciding which state a query sees.
TEST_F(HostInput, SteadyKeyOptionThroughThePoll)
{
    directinput_start();
    window_state()->exists = 1;
    UINT32 a = plat_input_key_for(KEYCODE_A);
    input_options.steadykey = 1;
    input_poll();
    plat_input_set_key(a, 1);
    input_poll();
    EXPECT_EQ(osd_keycode_down(a), 0);
    plat_input_set_key(a, 0);
    input_poll();
    EXPECT_EQ(osd_keycode_down(a), 1);
    // Clearing the option works without another poll: the query goes back to the real key state,
    // which is already up.
    input_options.steadykey = 0;
    EXPECT_EQ(osd_keycode_down(a), 0);
    window_state()->exists = 0;
}

// A clock that counts how often it is read.
struct CountingClock {
    INT64 now = 0;
    int reads = 0;
};
// Shared by the callback and the test, because the clock's function takes no argument that could
// carry it.
CountingClock counting;
INT64 counting_ticks()
{
    counting.reads++;
    return counting.now;
}
// At 1000 ticks a second, adding 1000 to now moves the time on by one second.
const ThrottleClock counting_clock = {counting_ticks, 1000, nullptr};

// Key queries read the keys the last poll saw, not the clock; once the
// frames have stopped (more queries than a frame asks) a poll 1/4 s old is
// renewed.
TEST_F(HostInput, KeyQueriesReadTheClockOnlyOnceTheFramesStopped)
{
    // The counter is a global, so time and reads left from an earlier run are cleared first.
    counting = {};
    throttle_set_clock(&counting_clock);
    directinput_start();
    window_state()->exists = 1;
    const UINT32 a = plat_input_key_for(KEYCODE_A), b = plat_input_key_for(KEYCODE_B);
    input_poll();
    // Reads made by the poll itself do not count; only those made by queries are of interest.
    counting.reads = 0;
    for (int i = 0; i < 200; i++)
        osd_keycode_down(b);
    EXPECT_EQ(counting.reads, 0);
    plat_input_set_key(a, 1);
    // Far more than the quarter second after which a poll is too old, so only the number of
    // queries still holds back the renewal.
    counting.now += 1000;   // a second without a poll
    int queries = 0;
    // The limit of 1000 ends the loop if the poll is never renewed, so the test fails and does not
    // hang.
    while (!osd_keycode_down(a) && queries < 1000)
        queries++;
    // 200 queries were already made since the poll. Another 56 still see the old keys, which makes
    // 256, and the next one renews the poll and finds the key down.
    EXPECT_EQ(queries, 256 - 200) << "renewed after the frame's share of queries";
    counting.reads = 0;
    osd_keycode_down(b);
    EXPECT_EQ(counting.reads, 0) << "the renewed poll answers again";
    window_state()->exists = 0;
    // Takes the counting clock out again, so that later tests do not run on a time that stands
    // still.
    throttle_set_clock(nullptr);
}

// The key is never pressed here. With the exit flag set, each query flips the answer, so code that
// waits for a press and code that waits for a release both get on.
TEST_F(HostInput, EscapeAlternatesOnceTheProgramShouldEnd)
{
    directinput_start();
    window_state()->exists = 1;
    UINT32 esc = plat_input_key_for(KEYCODE_ESC);
    EXPECT_EQ(osd_keycode_down(esc), 0);
    throttle_state()->exit_flag = 1;
    EXPECT_EQ(osd_keycode_down(esc), 1);
    EXPECT_EQ(osd_keycode_down(esc), 0);
    EXPECT_EQ(osd_keycode_down(esc), 1);
    window_state()->exists = 0;
}

// For a range of 0 to 65535 the upper direction starts at 40960, five eighths of the way, and the
// lower one ends just below 24576, three eighths. Between them the stick counts as centred. A
// button kind is never active as an axis, whatever its value.
TEST_F(HostInput, AxisThresholdsAndAnalog)
{
    struct Case { int kind; INT32 v; int active; } cases[] = {
        {PLAT_JOY_AXIS_MAX, 40000, 0}, {PLAT_JOY_AXIS_MAX, 41000, 1}, {PLAT_JOY_AXIS_MAX, 40959, 0},
        {PLAT_JOY_AXIS_MAX, 40960, 1}, {PLAT_JOY_AXIS_MIN, 24576, 0}, {PLAT_JOY_AXIS_MIN, 24575, 1},
        {PLAT_JOY_AXIS_MIN, 0, 1},     {PLAT_JOY_AXIS_MAX, 65535, 1}, {PLAT_JOY_BUTTON, 65535, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(hostinput_axis_active(c.kind, c.v, 0, 65535), c.active) << c.kind << " " << c.v;
    // The range is scaled to -128 to 128 around its middle.
    EXPECT_EQ(hostinput_analog(32767, 0, 65535), 0);
    EXPECT_EQ(hostinput_analog(65535, 0, 65535), 128);
    EXPECT_EQ(hostinput_analog(0, 0, 65535), -128);
    // An empty range also must not lead to a division by its width.
    EXPECT_EQ(hostinput_analog(5, 5, 5), 0);   // no range: centred
}

// Angles are in hundredths of a degree, clockwise from up. A diagonal belongs to both of its
// neighbours: 4500 is up and right, and 31500 still counts as up.
TEST_F(HostInput, HatDirections)
{
    EXPECT_TRUE(hostinput_hat_active(PLAT_JOY_HAT_UP, 4500));
    EXPECT_TRUE(hostinput_hat_active(PLAT_JOY_HAT_RIGHT, 4500));
    EXPECT_FALSE(hostinput_hat_active(PLAT_JOY_HAT_DOWN, 4500));
    EXPECT_TRUE(hostinput_hat_active(PLAT_JOY_HAT_UP, 0));
    EXPECT_TRUE(hostinput_hat_active(PLAT_JOY_HAT_DOWN, 18000));
    EXPECT_TRUE(hostinput_hat_active(PLAT_JOY_HAT_LEFT, 27000));
    EXPECT_TRUE(hostinput_hat_active(PLAT_JOY_HAT_UP, 31500));
    // 0xFFFF means that the hat is centred, so no direction may be active. The loop relies on the
    // four hat kinds having consecutive values.
    for (int k = PLAT_JOY_HAT_UP; k <= PLAT_JOY_HAT_RIGHT; k++)
        EXPECT_FALSE(hostinput_hat_active(k, 0xFFFF));
}

// The low byte is the axis or button, the next digit the kind, and the top digit the stick. Each
// stick has ten standard codes from 105 on, four for directions and six for buttons: 0x3605 is the
// fourth stick's sixth button, 105 + 30 + 4 + 5 = 144. Anything beyond those gets 0x8001.
TEST_F(HostInput, JoystickStandardCodes)
{
    EXPECT_EQ(hostinput_joy_standard(0x000), 105u);
    EXPECT_EQ(hostinput_joy_standard(0x100), 106u);
    EXPECT_EQ(hostinput_joy_standard(0x001), 107u);
    EXPECT_EQ(hostinput_joy_standard(0x101), 108u);
    EXPECT_EQ(hostinput_joy_standard(0x600), 109u);
    EXPECT_EQ(hostinput_joy_standard(0x605), 114u);
    EXPECT_EQ(hostinput_joy_standard(0x3605), 144u);
    EXPECT_EQ(hostinput_joy_standard(0x606), 0x8001u);
    EXPECT_EQ(hostinput_joy_standard(0x002), 0x8001u);   // axis Z
    EXPECT_EQ(hostinput_joy_standard(0x200), 0x8001u);   // hat
    EXPECT_EQ(hostinput_joy_standard(0x700), 0x8001u);   // mouse button
}

TEST_F(HostInput, JoystickListNamesAndCodes)
{
    PlatInputDevices d = {};
    d.mice = 2;
    d.mouse[0] = {{"Button 0", "Button 1", nullptr, nullptr}};
    d.mouse[1] = {{"Left", nullptr, nullptr, nullptr}};
    d.joysticks = 1;
    PlatJoyDevice &joy = d.joystick[0];
    // A bit mask, not a count: bits 0 and 1 stand for the X and Y axes.
    joy.axes = 0x3;
    joy.axis_names[0] = "X Axis";
    joy.axis_names[1] = "Y Axis";
    joy.buttons = 2;
    joy.button_names[0] = "Button 0";
    joy.button_names[1] = "Button 1";
    joy.hats = 1;
    joy.hat_names[0] = "POV";
    OsCodeEntry list[64];
    char names[64][48];
    int n = hostinput_build_joy_list(&d, list, 64, names);
    // Three named mouse buttons, two directions for each of two axes, two buttons and four hat
    // directions, 13 rows. Null names give no row.
    ASSERT_EQ(n, 3 + 4 + 2 + 4);
    EXPECT_STREQ(list[0].name, "Mouse 1 Button 0");
    // The top digit is the device, counted from 0, so this is the first button of the second
    // mouse.
    EXPECT_EQ(list[2].os_code, 0x1700u);
    EXPECT_STREQ(list[3].name, "J1 X Axis -");
    EXPECT_EQ(list[3].standard_code, 105u);
    EXPECT_STREQ(list[4].name, "J1 X Axis +");
    EXPECT_STREQ(list[7].name, "J1 Button 0");
    EXPECT_EQ(list[7].standard_code, 109u);
    EXPECT_STREQ(list[9].name, "J1 POV U");
    EXPECT_EQ(list[12].os_code, 0x500u);
    // The end entry has a null name and is not part of the returned count.
    EXPECT_EQ(list[13].name, nullptr);

    // With a single mouse the number is left out of its name.
    d.mice = 1;
    d.joysticks = 0;
    n = hostinput_build_joy_list(&d, list, 64, names);
    EXPECT_STREQ(list[0].name, "Mouse Button 0");
    // A small list is bounded, keeping its end entry.
    d.mice = 2;
    d.joysticks = 1;
    // Room for four entries means three rows, since the end entry takes the last place.
    n = hostinput_build_joy_list(&d, list, 4, names);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(list[3].name, nullptr);
}

// Depends on the end entry with a null name; without one it would run past the list.
int rows_of(const OsCodeEntry *list)
{
    int n = 0;
    while (list[n].name)
        n++;
    return n;
}

// The headless back end's devices, as a test lays them out, are opened as
// the options say and counted on the verbose line.
TEST_F(HostInput, DevicesOpenedUnderTheOptionsAndCounted)
{
    // Before the host opens devices the core sees the stand-in sticks.
    EXPECT_STREQ(osd_joycode_table()[2].name, "J1 X -");
    PlatInputDevices d = {};
    d.mice = 2;
    for (PlatMouseDevice &m : d.mouse)
        m = {{plat_mouse_button_names[0], plat_mouse_button_names[1], nullptr, nullptr}};
    d.joysticks = 1;
    // Six bits, so six axes, which give twelve rows in the counts below.
    d.joystick[0].axes = 0x3f;
    d.joystick[0].buttons = 12;
    d.joystick[0].hats = 1;
    for (int a = 0; a < PLAT_JOY_AXES; a++)
        d.joystick[0].axis_names[a] = plat_joy_axis_names[a];
    for (int b = 0; b < PLAT_JOY_BUTTONS; b++)
        d.joystick[0].button_names[b] = plat_joy_button_names[b];
    d.joystick[0].hat_names[0] = plat_joy_hat_names[0];
    // The layout has to be in place before directinput_start, which opens devices from it.
    plat_input_headless_devices(&d);
    verbose_enabled = 1;
    struct Case {
        int mouse, joystick;
        const char *line;
        int rows;
    } cases[] = {
        {0, 0, "Keyboards=1  Mice=0  Joysticks=0\n", 0},
        {1, 0, "Keyboards=1  Mice=2  Joysticks=0\n", 4},
        {0, 1, "Keyboards=1  Mice=0  Joysticks=1\n", 12 + 12 + 4},
        {1, 1, "Keyboards=1  Mice=2  Joysticks=1\n", 4 + 12 + 12 + 4},
    };
    for (const Case &c : cases) {
        input_options.mouse = c.mouse;
        input_options.joystick = c.joystick;
        testing::internal::CaptureStderr();
        directinput_start();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
        EXPECT_EQ(rows_of(osd_joycode_table()), c.rows) << c.line;
        EXPECT_EQ(plat_joycode_table(), osd_joycode_table());
        // Closes the devices so that the next case opens them afresh under its own options.
        dinput_exit();
    }
    input_options.mouse = 1;
    input_options.joystick = 1;
    directinput_start();
    const OsCodeEntry *list = osd_joycode_table();
    EXPECT_STREQ(list[0].name, "Mouse 1 B1");
    EXPECT_STREQ(list[3].name, "Mouse 2 B2");
    EXPECT_EQ(list[3].os_code, 0x1701u);
    // Rows come as mouse buttons, axis directions, stick buttons and hat directions, so the
    // offsets add up: 4 mouse rows, then 12 axis rows of which this is the last.
    EXPECT_STREQ(list[4 + 11].name, "J1 Z Rotation +");
    EXPECT_STREQ(list[4 + 12 + 11].name, "J1 Button 12");
    EXPECT_STREQ(list[4 + 24 + 3].name, "J1 Hat 1 R");
    // A hat pressed to the right reads through its row.
    plat_input_set_joy(list[4 + 24 + 3].os_code, 1);
    EXPECT_EQ(osd_joycode_down(list[4 + 24 + 3].os_code), 1);
    EXPECT_EQ(osd_joycode_down(list[4 + 24 + 2].os_code), 0);
    // The cursor gives way to a mouse that exists once the game reads it.
    EXPECT_EQ(mouse_in_use(), 0);
    int dx, dy;
    // The first read of the movement is what marks the mouse as in use; opening it was not enough.
    osd_mouse_read_delta(0, &dx, &dy);
    EXPECT_EQ(mouse_in_use(), 1);
    dinput_exit();
    EXPECT_EQ(mouse_in_use(), 0);
    EXPECT_STREQ(osd_joycode_table()[2].name, "J1 X -");
}

// Fills the whole sequence with CODE_NONE first, so the codes given are always followed by an end
// mark if there is room. Callers must pass no more than SEQ_MAX codes.
InputPortDefault row(UINT32 type, const char *name, std::initializer_list<UINT32> codes)
{
    InputPortDefault r = {};
    r.type = type;
    r.name = name;
    for (int i = 0; i < SEQ_MAX; i++)
        r.seq.code[i] = CODE_NONE;
    int i = 0;
    for (UINT32 c : codes)
        r.seq.code[i++] = c;
    return r;
}

// Only the first reserved row is taken for the full-screen key; the second stays free. The
// configure key gets two exclusions, so it no longer fires while code 97 or 98 is held.
TEST_F(HostInput, DefaultsGetTheFullScreenKeyAndConfigMenuRule)
{
    InputPortDefault table[] = {
        row(IPT_UI_CONFIGURE, "Config Menu", {63}),
        row(IPT_OSD_RESERVED, nullptr, {}),
        row(IPT_OSD_RESERVED, nullptr, {}),
        row(10, "P1 Up", {83}),
        row(IPT_LIST_END, nullptr, {}),
    };
    osd_input_defaults_adjust(table);
    EXPECT_EQ(table[1].type, (UINT32)IPT_OSD_1);
    EXPECT_STREQ(table[1].name, "Toggle fullscreen");
    EXPECT_EQ(table[1].seq.code[0], (UINT32)KEYCODE_LALT);
    EXPECT_EQ(table[1].seq.code[1], (UINT32)KEYCODE_ENTER);
    EXPECT_EQ(table[2].type, (UINT32)IPT_OSD_RESERVED);
    const UINT32 tab[] = {63, CODE_NOT, 97, CODE_NOT, 98, CODE_NONE};
    // Comparing the whole array also checks the end mark, so a code left over behind it would be
    // noticed.
    EXPECT_EQ(0, memcmp(table[0].seq.code, tab, sizeof tab));
    EXPECT_EQ(table[3].seq.code[0], 83u);   // no hotrod: cursor keys stay
}

// Three kinds of change: a key is swapped while the joystick alternative behind it stays (83
// becomes 44, 107 is kept), an alternative is added with CODE_OR (97 or 110), and a coin key is
// replaced outright (34 becomes 29).
TEST_F(HostInput, HotrodRemapsCursorKeysAndPlayerRows)
{
    input_options.hotrodse = 1;
    InputPortDefault table[] = {
        row(10, "P1 Up", {83, CODE_OR, 107}),
        row(20, "P1 Button 2", {97}),
        row(21, "Coin 1", {34}),
        row(IPT_LIST_END, nullptr, {}),
    };
    osd_input_defaults_adjust(table);
    EXPECT_EQ(table[0].seq.code[0], 44u);
    EXPECT_EQ(table[0].seq.code[2], 107u);
    const UINT32 b2[] = {97, CODE_OR, 110, CODE_NONE};
    EXPECT_EQ(0, memcmp(table[1].seq.code, b2, sizeof b2));
    EXPECT_EQ(table[2].seq.code[0], 29u);
    EXPECT_EQ(table[2].seq.code[1], (UINT32)CODE_NONE);
}

}  // namespace
