// The SDL input back end over SDL's dummy video driver: key events pushed
// into SDL's queue reach the key states under their PC scan codes, and a
// press and release that both arrive between two polls is not lost. With
// SDL's own virtual devices: a pad of 6 axes, 12 buttons and a hat gives the
// joystick list its rows, opened only with the joystick option; hats, far
// axes and buttons and the mouse are read through the list's codes.
#include <gtest/gtest.h>

#if ZYLA_HAVE_SDL2
#include <SDL.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/config.h"
#include "host/hostinput.h"
#include "host/hostopts.h"
#include "platform/plat_display.h"
#include "platform/plat_input.h"
#include "platform/sdl/plat_sdl.h"
#include "platform/sdl/plat_sdl_input.h"
#include "support/zyla_test.h"

namespace {

void sdl_input_test_reset()
{
    input_options = {};
    verbose_enabled = 0;
    plat_input_backend_use(nullptr);
}
ZYLA_TEST_RESET_HOOK(sdl_input_test_reset);

class SdlDevices : public ZylaTest {
protected:
    std::string headless;
    bool had_headless = false;
    int pad = -1;
    SDL_Joystick *pad_handle = nullptr;

    void SetUp() override
    {
        ZylaTest::SetUp();
        // The tests run with ZYLA_HEADLESS set, which keeps SDL away.
        if (const char *h = getenv("ZYLA_HEADLESS")) {
            had_headless = true;
            headless = h;
        }
        unsetenv("ZYLA_HEADLESS");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // The dummy window never has the focus, without which SDL drops
        // presses (as the program's devices read nothing without it).
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        ASSERT_TRUE(plat_sdl_video_available()) << SDL_GetError();
        ASSERT_EQ(plat_display_sdl.open("test", 64, 48), 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 12, 1);
        ASSERT_GE(pad, 0) << SDL_GetError();
        plat_input_backend_use(&plat_input_sdl);
    }
    void TearDown() override
    {
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, nullptr);
        dinput_exit();
        if (pad_handle)
            SDL_JoystickClose(pad_handle);
        if (pad >= 0)
            SDL_JoystickDetachVirtual(pad);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        plat_display_sdl.close();
        plat_input_release_all();
        // SDL's video and its driver stay with this test, not the next.
        SDL_Quit();
        unsetenv("SDL_VIDEODRIVER");
        if (had_headless)
            setenv("ZYLA_HEADLESS", headless.c_str(), 1);
        ZylaTest::TearDown();
    }
    // The virtual pad as the test moves it (the back end has its own handle).
    SDL_Joystick *handle()
    {
        if (!pad_handle)
            pad_handle = SDL_JoystickOpen(pad);
        return pad_handle;
    }
    static std::vector<OsCodeEntry> list()
    {
        std::vector<OsCodeEntry> rows;
        for (const OsCodeEntry *e = osd_joycode_table(); e && e->name; e++)
            rows.push_back(*e);
        return rows;
    }
    // Whether the list's row of this name reads active.
    static int down(const char *name)
    {
        for (const OsCodeEntry *e = osd_joycode_table(); e && e->name; e++)
            if (std::string(e->name) == name)
                return osd_joycode_down(e->os_code);
        ADD_FAILURE() << "no row " << name;
        return -1;
    }
};

TEST_F(SdlDevices, APadOfSixAxesTwelveButtonsAndAHatGivesItsRows)
{
    // Without the option no joystick is opened.
    directinput_start();
    EXPECT_EQ(list().size(), 0u);
    dinput_exit();

    input_options.joystick = 1;
    verbose_enabled = 1;
    testing::internal::CaptureStderr();
    directinput_start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Keyboards=1  Mice=0  Joysticks=1\n");
    struct Row {
        const char *name;
        UINT32 os_code, standard_code;
    };
    const Row want[] = {
        {"J1 X -", 0x000, 105},           {"J1 X +", 0x100, 106},
        {"J1 Y -", 0x001, 107},           {"J1 Y +", 0x101, 108},
        {"J1 Z -", 0x002, 0x8001},        {"J1 Z +", 0x102, 0x8001},
        {"J1 X Rotation -", 0x003, 0x8001}, {"J1 X Rotation +", 0x103, 0x8001},
        {"J1 Y Rotation -", 0x004, 0x8001}, {"J1 Y Rotation +", 0x104, 0x8001},
        {"J1 Z Rotation -", 0x005, 0x8001}, {"J1 Z Rotation +", 0x105, 0x8001},
        {"J1 Button 1", 0x600, 109},      {"J1 Button 2", 0x601, 110},
        {"J1 Button 3", 0x602, 111},      {"J1 Button 4", 0x603, 112},
        {"J1 Button 5", 0x604, 113},      {"J1 Button 6", 0x605, 114},
        {"J1 Button 7", 0x606, 0x8001},   {"J1 Button 8", 0x607, 0x8001},
        {"J1 Button 9", 0x608, 0x8001},   {"J1 Button 10", 0x609, 0x8001},
        {"J1 Button 11", 0x60A, 0x8001},  {"J1 Button 12", 0x60B, 0x8001},
        {"J1 Hat 1 U", 0x200, 0x8001},    {"J1 Hat 1 D", 0x300, 0x8001},
        {"J1 Hat 1 L", 0x400, 0x8001},    {"J1 Hat 1 R", 0x500, 0x8001},
    };
    std::vector<OsCodeEntry> rows = list();
    ASSERT_EQ(rows.size(), std::size(want));
    for (size_t i = 0; i < rows.size(); i++) {
        EXPECT_STREQ(rows[i].name, want[i].name) << i;
        EXPECT_EQ(rows[i].os_code, want[i].os_code) << want[i].name;
        EXPECT_EQ(rows[i].standard_code, want[i].standard_code) << want[i].name;
    }
    // The core's table is built from the same list.
    EXPECT_EQ(plat_joycode_table(), osd_joycode_table());
}

TEST_F(SdlDevices, HatsFarAxesAndButtonsAreRead)
{
    input_options.joystick = 1;
    directinput_start();
    SDL_Joystick *j = handle();
    ASSERT_NE(j, nullptr);
    struct Case {
        Uint8 hat;
        int up, down_, left, right;
    } cases[] = {
        {SDL_HAT_RIGHTUP, 1, 0, 0, 1}, {SDL_HAT_DOWN, 0, 1, 0, 0}, {SDL_HAT_LEFTDOWN, 0, 1, 1, 0},
        {SDL_HAT_LEFTUP, 1, 0, 1, 0},  {SDL_HAT_CENTERED, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(SDL_JoystickSetVirtualHat(j, 0, c.hat), 0) << SDL_GetError();
        plat_display_sdl.pump();
        EXPECT_EQ(down("J1 Hat 1 U"), c.up) << int(c.hat);
        EXPECT_EQ(down("J1 Hat 1 D"), c.down_) << int(c.hat);
        EXPECT_EQ(down("J1 Hat 1 L"), c.left) << int(c.hat);
        EXPECT_EQ(down("J1 Hat 1 R"), c.right) << int(c.hat);
    }
    // Axis 5 past a quarter of the way to its end, then back in the middle.
    SDL_JoystickSetVirtualAxis(j, 5, 9000);
    SDL_JoystickSetVirtualButton(j, 11, SDL_PRESSED);
    plat_display_sdl.pump();
    EXPECT_EQ(down("J1 Z Rotation +"), 1);
    EXPECT_EQ(down("J1 Z Rotation -"), 0);
    EXPECT_EQ(down("J1 Button 12"), 1);
    EXPECT_EQ(down("J1 Button 11"), 0);
    SDL_JoystickSetVirtualAxis(j, 5, 8000);
    SDL_JoystickSetVirtualButton(j, 11, SDL_RELEASED);
    plat_display_sdl.pump();
    EXPECT_EQ(down("J1 Z Rotation +"), 0);
    EXPECT_EQ(down("J1 Button 12"), 0);
    // The first two axes are the player's analog stick.
    SDL_JoystickSetVirtualAxis(j, 0, 32767);
    SDL_JoystickSetVirtualAxis(j, 1, -32768);
    plat_display_sdl.pump();
    int x, y;
    osd_joystick_read_analog(0, &x, &y);
    EXPECT_EQ(x, 128);
    EXPECT_EQ(y, -128);
}

TEST_F(SdlDevices, TheMouseOnlyWithItsOption)
{
    auto push_button = [](Uint8 button, bool pressed) {
        SDL_Event e = {};
        e.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    directinput_start();
    push_button(SDL_BUTTON_RIGHT, true);
    plat_display_sdl.pump();
    EXPECT_EQ(plat_joycode_down(plat_joy_os_code(0, PLAT_MOUSE_BUTTON, 1)), 0);
    dinput_exit();

    input_options.mouse = 1;
    verbose_enabled = 1;
    testing::internal::CaptureStderr();
    directinput_start();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Keyboards=1  Mice=1  Joysticks=0\n");
    std::vector<OsCodeEntry> rows = list();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_STREQ(rows[0].name, "Mouse B1");
    EXPECT_STREQ(rows[3].name, "Mouse B4");
    push_button(SDL_BUTTON_RIGHT, true);
    plat_display_sdl.pump();
    EXPECT_EQ(down("Mouse B2"), 1);
    EXPECT_EQ(down("Mouse B3"), 0);
}

const UINT32 PC_X = 45;   // the X key's PC scan code

void push_key(SDL_Scancode code, bool down)
{
    SDL_Event e = {};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(SdlDevices, ATapBetweenTwoPollsReadsDownAtTheNextPollOnly)
{
    plat_input_poll();
    // Down and up within one frame: both events come in the same pump.
    push_key(SDL_SCANCODE_X, true);
    push_key(SDL_SCANCODE_X, false);
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 1) << "the poll after the tap sees it";
    plat_input_poll();
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 0) << "and the one after sees it released";

    // A held key stays down across polls and reads up once released.
    push_key(SDL_SCANCODE_X, true);
    plat_display_sdl.pump();
    plat_input_poll();
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 1);
    push_key(SDL_SCANCODE_X, false);
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 0);
}

}  // namespace
#endif
