#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "core_hooks.h"
#include "cpuexec.h"
#include "devices/vector.h"
#include "driver.h"
#include "host/config.h"
#include "host/display.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/usrintrf.h"
#include "ui_fixture.h"


namespace {

std::function<void()> on_show_frame;
int frames_shown;
void counting_show_frame()
{
    frames_shown++;
    if (on_show_frame)
        on_show_frame();
}
void no_lines_reset() {}
int never_skip() { return 0; }
void no_draw() {}

class UiFrameTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        core_services = core_services_default;
        core_services.vh_show_frame = counting_show_frame;
        core_services.vh_partial_lines_reset = no_lines_reset;
        core_services.osd_frame_will_skip = never_skip;
        core_services.vh_draw_frame = no_draw;
        on_show_frame = nullptr;
        frames_shown = 0;
        core_options.cheat_enabled = 0;
        core_options.debug_enabled = 0;
        machine.sample_rate = 0;
        ui_reset();
    }
    void TearDown() override
    {
        on_show_frame = nullptr;
        core_services = core_services_default;
        code_table_free();
        UiTest::TearDown();
    }
    // One frame with the key held, then one with it released.
    int tap(InputCodeId key)
    {
        plat_input_press(key, 1);
        int r = ui_frame_update(screen);
        plat_input_press(key, 0);
        ui_frame_update(screen);
        return r;
    }
};

TEST_F(UiFrameTest, MessageLastsTwoSecondsOfFrames)
{
    desc.refresh_rate_hz = 60;
    ui_show_message("Hello %d", 5);
    EXPECT_STREQ(ui_message_text(), "Hello 5");
    EXPECT_EQ(ui_message_frames_left(), 120);
    desc.refresh_rate_hz = 57.5f;
    ui_show_message_seconds(3, "x");
    EXPECT_EQ(ui_message_frames_left(), 172);
    ui_frame_update(screen);
    EXPECT_EQ(ui_message_frames_left(), 171);
    plat_input_release_all();
    // The buffer keeps 255 characters.
    desc.refresh_rate_hz = 60;
    ui_show_message("%s", std::string(300, 'm').c_str());
    EXPECT_EQ(strlen(ui_message_text()), 255u);
    // A reset starts the run without a message.
    ui_reset();
    EXPECT_EQ(ui_message_frames_left(), 0);
    EXPECT_STREQ(ui_message_text(), "");
}

TEST_F(UiFrameTest, CancelQuitsOnlyWithTheMenuClosed)
{
    EXPECT_EQ(tap(KEYCODE_TAB), 0);
    EXPECT_NE(ui_menu_state(), 0);
    EXPECT_EQ(tap(KEYCODE_ESC), 0);
    EXPECT_EQ(ui_menu_state(), 0);
    EXPECT_EQ(tap(KEYCODE_ESC), 1);
}

TEST_F(UiFrameTest, MenuAndSlidersCloseEachOther)
{
    tap(KEYCODE_TILDE);
    EXPECT_NE(ui_slider_state(), 0);
    tap(KEYCODE_TAB);
    EXPECT_NE(ui_menu_state(), 0);
    EXPECT_EQ(ui_slider_state(), 0);
    tap(KEYCODE_TILDE);
    EXPECT_NE(ui_slider_state(), 0);
    EXPECT_EQ(ui_menu_state(), 0);
    tap(KEYCODE_TILDE);
    EXPECT_EQ(ui_slider_state(), 0);
}

TEST_F(UiFrameTest, SlidersWrapAndClamp)
{
    // Sound off, no cheats: brightness and gamma.
    ASSERT_EQ(slider_count(), 2);
    tap(KEYCODE_TILDE);
    EXPECT_EQ(ui_slider_state(), 1);
    tap(KEYCODE_UP);
    EXPECT_EQ(ui_slider_state(), 2);
    tap(KEYCODE_DOWN);
    EXPECT_EQ(ui_slider_state(), 1);
    osd_brightness_set(98);
    tap(KEYCODE_RIGHT);
    EXPECT_EQ(osd_brightness_get(), 100);
    osd_brightness_set(3);
    tap(KEYCODE_LEFT);
    EXPECT_EQ(osd_brightness_get(), 0);
    // Closing and reopening returns to the last-used slider.
    tap(KEYCODE_UP);
    tap(KEYCODE_TILDE);
    tap(KEYCODE_TILDE);
    EXPECT_EQ(ui_slider_state(), 2);
    osd_gamma_set(1.98f);
    tap(KEYCODE_RIGHT);
    EXPECT_FLOAT_EQ(osd_gamma_get(), 2.0f);
}

TEST_F(UiFrameTest, PositionPromptTakesLettersAndDigitsOnly)
{
    int step = 0;
    on_show_frame = [&] {
        step++;
        if (step == 1)
            plat_input_press(KEYCODE_F1, 1);
        if (step == 2)
            plat_input_press(KEYCODE_5_PAD, 1);
    };
    ui_state_position_prompt(screen, 2);
    EXPECT_EQ(step, 2);
    EXPECT_STREQ(ui_message_text(), "Load from position 5");
    plat_input_release_all();
    step = 0;
    on_show_frame = [&] { plat_input_press(KEYCODE_ESC, 1); };
    ui_state_position_prompt(screen, 1);
    EXPECT_STREQ(ui_message_text(), "Save cancelled");
}

TEST_F(UiFrameTest, PauseWithShiftStepsOneFrame)
{
    // Frame 1 releases the Pause that opened the loop, frame 2 hits it again
    // with Shift held.
    on_show_frame = [&] {
        plat_input_press(KEYCODE_P, frames_shown % 2 == 0);
        plat_input_press(KEYCODE_LSHIFT, frames_shown == 2);
    };
    plat_input_press(KEYCODE_P, 1);
    EXPECT_EQ(ui_frame_update(screen), 0);
    EXPECT_EQ(frames_shown, 2);
    // The next frame pauses again without a key; Pause without Shift ends it.
    EXPECT_EQ(ui_frame_update(screen), 0);
    EXPECT_EQ(frames_shown, 4);
    // Unpaused now: a frame without keys shows nothing.
    plat_input_release_all();
    EXPECT_EQ(ui_frame_update(screen), 0);
    EXPECT_EQ(frames_shown, 4);
    // UI Cancel inside the pause loop quits.
    on_show_frame = [&] {
        plat_input_press(KEYCODE_ESC, 1);
        if (frames_shown > 20)
            plat_input_press(KEYCODE_P, frames_shown % 2 == 0);
    };
    plat_input_press(KEYCODE_P, 1);
    EXPECT_EQ(ui_frame_update(screen), 1);
}

// While paused the game's picture is drawn again only when what lies over
// it may change: once as the pause begins, every pass while the setup menu
// is open, once for its closing (the full redraw it asks for) and once for a
// new message; a still picture, or a message drawn again unchanged, costs no
// game redraw.
int game_redraws;
void counting_update(Bitmap *, const ClipRect *) { game_redraws++; }

TEST_F(UiFrameTest, APausedPictureIsDrawnAgainOnlyWhenItMayChange)
{
    desc.update_screen = counting_update;
    machine.scrbitmap = screen;
    machine.visible_area = {0, 319, 0, 223};
    core_services.vh_draw_frame = core_services_default.vh_draw_frame;
    core_services.vh_partial_lines_reset = core_services_default.vh_partial_lines_reset;
    game_redraws = 0;
    // The game redraws seen when pass n is handed on; keys and the message
    // come as pass n is handed on, for pass n + 1.
    struct Step {
        int pass;
        const char *what;
        int redraws;   // by the end of this pass
    };
    const Step steps[] = {
        {1, "the pause begins", 1},
        {10, "a still picture", 1},
        {11, "Tab opens the menu: drawn over the picture", 1},
        {12, "the menu stays open", 2},
        {20, "the menu stays open", 10},
        {21, "Tab closes the menu", 11},
        {22, "the full redraw the closing asked for", 12},
        {30, "a still picture again", 12},
        {31, "a message comes: drawn over a fresh picture", 13},
        {40, "the same message again", 13},
    };
    std::map<int, int> redraws_at;
    on_show_frame = [&] {
        const int pass = frames_shown;
        redraws_at[pass] = game_redraws;
        plat_input_press(KEYCODE_P, pass >= 50 && pass % 2 == 0);
        plat_input_press(KEYCODE_TAB, pass == 10 || pass == 20);
        if (pass == 30)
            ui_show_message("Saved");
    };
    plat_input_press(KEYCODE_P, 1);
    ASSERT_EQ(ui_frame_update(screen), 0);
    for (const Step &st : steps)
        EXPECT_EQ(redraws_at[st.pass], st.redraws) << "pass " << st.pass << ": " << st.what;
    EXPECT_STREQ(ui_message_text(), "Saved");
}

TEST_F(UiFrameTest, VectorGamesAddFlickerAndIntensitySliders)
{
    desc.video_flags = VIDEO_IS_VECTOR;
    ui_reset();
    // brightness, gamma, vector flicker, vector intensity
    ASSERT_EQ(slider_count(), 4);
    record_bodies();
    auto shown = [&](const std::string &text) {
        for (auto &[y, row] : rows())
            if (row == text)
                return true;
        return false;
    };
    struct Case {
        int state;  // the slider's state once selected
        void (*set)(float);
        float (*get)();
        float near_top, top, near_bottom, bottom;
        bool ctrl;        // one step of Ctrl for the last press
        float from, to;   // the last press, and its text
        const char *text;
    };
    const Case cases[] = {
        {4, vector_intensity_scale_set, vector_intensity_scale_get, 2.98f, 3.0f, 0.52f, 0.5f,
         false, 1.0f, 1.05f, "Vector Intensity 1.05"},
        {3, vector_flicker_amount_set, vector_flicker_amount_get, 98, 100, 3, 0, true, 50, 51,
         "Vector Flicker 51.00"},
    };
    tap(KEYCODE_TILDE);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        tap(KEYCODE_UP);
        EXPECT_EQ(ui_slider_state(), c.state);
        c.set(c.near_top);
        tap(KEYCODE_RIGHT);
        EXPECT_FLOAT_EQ(c.get(), c.top);
        c.set(c.near_bottom);
        tap(KEYCODE_LEFT);
        EXPECT_FLOAT_EQ(c.get(), c.bottom);
        c.set(c.from);
        plat_input_press(KEYCODE_LCONTROL, c.ctrl);
        body_calls().clear();
        tap(KEYCODE_RIGHT);
        plat_input_press(KEYCODE_LCONTROL, 0);
        EXPECT_FLOAT_EQ(c.get(), c.to);
        EXPECT_TRUE(shown(c.text));
    }

    // A raster game has neither.
    desc.video_flags = 0;
    ui_reset();
    EXPECT_EQ(slider_count(), 2);
}

}  // namespace
