// The user interface's per-frame step: snapshots, cheats, the setup menu,
// the sliders, reset, state positions, pause, the message line and the
// profiler. Every subsystem's messages go through ui_show_message.
#include "ui/usrintrf.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common.h"
#include "core_hooks.h"
#include "cpuexec.h"
#include "cpuintrf.h"
#include "devices/vector.h"
#include "driver.h"
#include "osd.h"
#include "inptport.h"
#include "input.h"
#include "sndchips/mixer.h"
#include "timer.h"
#include "ui/cheat.h"
#include "ui/gfxviewer.h"
#include "ui/profiler.h"
#include "ui/setupmenu.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "video.h"
#include "zyla.h"
#include "base/reset.h"

namespace {

// Polls the UI keys in a fixed order once a frame and draws the open menu or slider, the message
// and the profiler over the picture. Menu, sliders and message share one state block, and opening
// the menu closes the sliders or the reverse. Showing a message only stores it; the next frame
// step or pause pass draws it. Pause and the position prompt loop inside the step and hand frames
// to the display themselves, so emulation waits for them. A quit from the menu travels up as a
// result of 1, and ui_reset must run first to build the slider list.
enum { MIXER_CHANNELS = 16 };

// Kept across resets: the last-used slider, the relative-volume base and
// the profiler display switch.
struct UiKeptState {
    // Zero-based, whereas slider_state holds the position plus 1. A rebuilt list may be shorter,
    // so slider_step checks the range before using it.
    int last_slider;
    int profiler_on;
    // Channel levels captured as the reference for Alt adjustments. They count only while
    // relative_base_for equals the current driver; setting that pointer to null forces a new
    // capture.
    int relative_base[MIXER_CHANNELS];
    const MachineDescription *relative_base_for;
};

// The module's state, back to the start of a run by ui_reset (all but
// `kept`).
struct UiState {
    char message[UI_MESSAGE_SIZE];
    // The text counts as shown only while this is above 0. The pause loop does not count it down,
    // so a message stays up for the whole pause.
    int message_frames;
    UiMenuState menu_state;
    int slider_state;
    // Set when pause is left with Shift held. The next frame step then enters the pause loop again
    // without a key press, so one frame runs in between.
    int single_step;
    SliderEntry sliders[MAX_SLIDERS];
    int slider_total;
    UiKeptState kept;
};
UiState ui;

bool shift_down() { return code_down(KEYCODE_LSHIFT) || code_down(KEYCODE_RSHIFT); }
bool ctrl_down() { return code_down(KEYCODE_LCONTROL) || code_down(KEYCODE_RCONTROL); }
bool alt_down() { return code_down(KEYCODE_LALT) || code_down(KEYCODE_RALT); }

// Without a driver the rate is taken as 60, so a two-second message still gets a length, 120
// frames.
double frames_per_second() { return Machine->drv ? Machine->drv->refresh_rate_hz : 60.0; }

void message_vformat(double seconds, const char *format, va_list args)
{
    // Text longer than 255 characters is cut to fit the buffer.
    vsnprintf(ui.message, sizeof(ui.message), format, args);
    // The product is truncated: two seconds at 59.94 Hz give 119 frames. A message that is already
    // showing is replaced and its remaining time is dropped.
    ui.message_frames = (int)(seconds * frames_per_second());
}

template <typename T>
T clamp_value(T v, T lo, T hi)
{
    return v < lo ? lo : v > hi ? hi : v;
}

// ---- sliders ------------------------------------------------------------------

void slider_volume(Bitmap *bitmap, int increment, int)
{
    int db = osd_attenuation_get();
    if (increment) {
        db = clamp_value(db + increment, -32, 0);
        osd_attenuation_set(db);
    }
    char text[80];
    snprintf(text, sizeof(text), "%s %3ddB", ui_text(UI_volume), db);
    // Maps -32 to 0 dB onto a bar of 0 to 100 in whole numbers: -8 dB gives (-800 + 3200) / 32 =
    // 75.
    ui_slider_display(bitmap, text, (db * 100 + 3200) / 32, 100);
}

// Scales all channels by one factor to keep their balance. The factor applies to the captured
// levels, not the current ones, so rounding does not build up over many steps. With captured
// levels 40 and 80, a step of 5 on the first gives 45 / 40 = 1.125 and the levels 45 and 90.
void slider_channel_relative(int channel, int increment)
{
    if (ui.kept.relative_base_for != Machine->drv) {
        for (int c = 0; c < MIXER_CHANNELS; c++)
            ui.kept.relative_base[c] = mixer_channel_level(c);
        ui.kept.relative_base_for = Machine->drv;
    }
    // A captured level of 0 keeps the factor at 1, which avoids a division by zero and sets the
    // channels to their captured levels.
    float factor = 1.0f;
    if (ui.kept.relative_base[channel] != 0)
        factor = (float)(mixer_channel_level(channel) + increment) /
                 (float)ui.kept.relative_base[channel];
    // Every named channel is checked before one is changed, because clipping a single channel
    // would spoil the balance. With captured levels 40 and 80, raising the first to 55 would put
    // the second at 110, so nothing changes.
    for (int c = 0; c < MIXER_CHANNELS; c++) {
        int v = (int)((float)ui.kept.relative_base[c] * factor);
        if (mixer_channel_name(c) && (v > 100 || v < 0))
            return;
    }
    for (int c = 0; c < MIXER_CHANNELS; c++)
        mixer_change_channel_level(c, (int)((float)ui.kept.relative_base[c] * factor));
}

void slider_channel(Bitmap *bitmap, int increment, int channel)
{
    // Read even when there is no increment, because the label drawn below depends on them too. Alt
    // takes precedence over Shift.
    bool shift = shift_down(), alt = alt_down();
    if (increment) {
        increment *= ctrl_down() ? 1 : 5;
        if (alt) {
            slider_channel_relative(channel, increment);
        } else {
            // An absolute change alters the balance, so the captured levels are dropped and the
            // next Alt step takes new ones.
            ui.kept.relative_base_for = nullptr;
            // Computed from the selected channel alone. With Shift held the others receive this
            // same level, whatever they had before.
            int level = clamp_value(mixer_channel_level(channel) + increment, 0, 100);
            if (shift)
                for (int c = 0; c < MIXER_CHANNELS; c++)
                    mixer_change_channel_level(c, level);
            else
                mixer_change_channel_level(channel, level);
        }
    }
    int level = mixer_channel_level(channel);
    const char *name = mixer_channel_name(channel);
    char text[80];
    snprintf(text, sizeof(text), "%s %s %3d%%",
             (shift || alt || !name) ? ui_text(UI_allchannels) : name,
             ui_text(alt ? UI_relative : UI_volume), level);
    ui_slider_display(bitmap, text, level, mixer_channel_default_level(channel));
}

void slider_overclock(Bitmap *bitmap, int increment, int cpu)
{
    bool shift = shift_down();
    double scale = timer_cpu_clock_scale(cpu);
    if (increment) {
        // The lower limit of 0.01 keeps the clock scale above zero. A step is 5 percentage points,
        // or 1 with Ctrl.
        scale = clamp_value(scale + increment * (ctrl_down() ? 0.01 : 0.05), 0.01, 2.0);
        if (shift)
            for (int c = 0; c < cpu_gettotalcpu(); c++)
                timer_set_cpu_clock_scale(c, scale);
        else
            timer_set_cpu_clock_scale(cpu, scale);
    }
    // Adding 0.5 rounds to the nearest percent; plain truncation could show 28 for a scale of
    // 0.29, whose product falls just short of 29 in binary.
    int percent = (int)(scale * 100 + 0.5);
    char text[80];
    if (shift)
        snprintf(text, sizeof(text), "%s %s %3d%%", ui_text(UI_allcpus), ui_text(UI_overclock),
                 percent);
    else
        snprintf(text, sizeof(text), "%s %s%d %3d%%", ui_text(UI_overclock), ui_text(UI_cpu), cpu,
                 percent);
    // The scale reaches 200 percent, so half of it fits the bar and normal speed sits at the
    // default mark of 50.
    ui_slider_display(bitmap, text, percent / 2, 50);
}

void slider_brightness(Bitmap *bitmap, int increment, int)
{
    int value = osd_brightness_get();
    if (increment) {
        value = clamp_value(value + increment * 5, 0, 100);
        osd_brightness_set(value);
    }
    char text[80];
    snprintf(text, sizeof(text), "%s %3d%%", ui_text(UI_brightness), value);
    ui_slider_display(bitmap, text, value, 100);
}

// The sliders of a float value shown as "%s %1.2f", by argument: a step
// per key press (ctrl_step with Ctrl held), the range, and the bar at the
// value's place in the range.
struct FloatSlider {
    float (*get)();
    void (*set)(float);
    float step, ctrl_step, lo, hi;
    UiTextIndex name;
    int default_percent;
};
enum { SLIDER_GAMMA, SLIDER_VECTOR_FLICKER, SLIDER_VECTOR_INTENSITY };  // in the table's order
// The last number marks the default as a percentage of the range: 33 is about 1.0 within gamma's
// 0.5 to 2.0, and 40 is 1.5 within the intensity's 0.5 to 3.0. It must be worked out again if a
// range changes.
const FloatSlider float_sliders[] = {
    {osd_gamma_get, osd_gamma_set, 0.05f, 0.05f, 0.5f, 2.0f, UI_gamma, 33},
    {vector_flicker_amount_get, vector_flicker_amount_set, 5.0f, 1.0f, 0.0f, 100.0f,
     UI_vectorflicker, 0},
    {vector_intensity_scale_get, vector_intensity_scale_set, 0.05f, 0.05f, 0.5f, 3.0f,
     UI_vectorintensity, 40},
};

void slider_float(Bitmap *bitmap, int increment, int which)
{
    const FloatSlider &f = float_sliders[which];
    float value = f.get();
    if (increment) {
        value = clamp_value(value + (float)increment * (ctrl_down() ? f.ctrl_step : f.step), f.lo,
                            f.hi);
        f.set(value);
    }
    char text[80];
    snprintf(text, sizeof(text), "%s %1.2f", ui_text(f.name), (double)value);
    // Uses the distance from the low end: gamma 1.25 gives 0.75 * 100 / 1.5 = 50.
    ui_slider_display(bitmap, text, (int)((value - f.lo) * 100 / (f.hi - f.lo)), f.default_percent);
}

void slider_add(void (*func)(Bitmap *, int, int), int arg)
{
    // Once the list is full, further sliders are left out without a message.
    if (ui.slider_total < MAX_SLIDERS)
        ui.sliders[ui.slider_total++] = {.func = func, .arg = arg};
}

// ---- the steps of a frame ----------------------------------------------------

void full_redraw() { vh_request_full_redraw(); }

// 1 when UI Cancel with the menu closed asks to quit.
int menu_step(Bitmap *bitmap)
{
    // Cancel means quit only while the menu is closed. An open menu skips this block and leaves
    // the key to setup_menu_step.
    if (ui.menu_state == 0) {
        if (input_type_hit(IPT_UI_CANCEL))
            return 1;
        if (input_type_hit(IPT_UI_CONFIGURE)) {
            // The second test below sees this -1 in the same call, so the menu appears in the
            // frame of the key press.
            ui.menu_state = -1;
            if (ui.slider_state != 0) {
                ui.slider_state = 0;
                full_redraw();
            }
        }
    }
    if (ui.menu_state != 0)
        ui.menu_state = setup_menu_step(bitmap, ui.menu_state);
    return 0;
}

void slider_step(Bitmap *bitmap)
{
    // The key is asked for only while the sliders are closed. When they are open, the check at the
    // end of the step handles it as the close key.
    if (!core_options.debug_enabled && ui.slider_state == 0 &&
        input_type_hit(IPT_UI_ON_SCREEN_DISPLAY)) {
        ui.slider_state = -1;
        if (ui.menu_state != 0) {
            ui.menu_state = 0;
            full_redraw();
        }
    }
    if (ui.slider_state == 0 || ui.slider_total == 0)
        return;
    // -1 stands for the slider used last. An index outside the present list falls back to the
    // first slider.
    int selected = ui.slider_state == -1 ? ui.kept.last_slider : ui.slider_state - 1;
    if (selected < 0 || selected >= ui.slider_total)
        selected = 0;
    int increment = 0;
    if (input_type_hit_repeat(IPT_UI_LEFT, 8))
        increment = -1;
    if (input_type_hit_repeat(IPT_UI_RIGHT, 8))
        increment = 1;
    if (input_type_hit_repeat(IPT_UI_DOWN, 8))
        selected = (selected + 1) % ui.slider_total;
    // The total is added before the subtraction to avoid a negative remainder: with 10 sliders,
    // going up from 0 gives (0 + 10 - 1) % 10 = 9.
    if (input_type_hit_repeat(IPT_UI_UP, 8))
        selected = (selected + ui.slider_total - 1) % ui.slider_total;
    // Called with an increment of 0 as well, since this call also draws the slider. If the
    // selection moved in this step, the increment goes to the new slider.
    ui.sliders[selected].func(bitmap, increment, ui.sliders[selected].arg);
    ui.kept.last_slider = selected;
    if (input_type_hit(IPT_UI_ON_SCREEN_DISPLAY)) {
        ui.slider_state = 0;
        // The slider was drawn just above, so a full redraw is needed to remove it from the
        // picture.
        full_redraw();
    } else {
        ui.slider_state = selected + 1;
    }
}

void state_keys(Bitmap *bitmap)
{
    if (input_type_hit(IPT_UI_SAVE_STATE))
        ui_state_position_prompt(bitmap, 1);
    if (input_type_hit(IPT_UI_LOAD_STATE))
        ui_state_position_prompt(bitmap, 2);
}

void hand_frame_to_display()
{
    core_services.vh_show_frame();
    // Puts the next line to draw back to 0. Otherwise the next vh_draw_frame would find every line
    // already done and leave the old picture standing.
    core_services.vh_partial_lines_reset();
}

// What the UI draws over the game's picture each pass of the pause loop and
// whose picture may differ from pass to pass: the setup menu, the sliders,
// the cheat watches.
bool pause_overlay_open()
{
    return ui.menu_state != 0 || ui.slider_state != 0 ||
           (core_options.cheat_enabled && watches_present() && watches_shown());
}

// The pause loop: frames go on to the display until Pause is hit again.
// 1 when the user quits from inside it.
// Nothing runs while paused, so the game's picture stands still: it is drawn
// again only where what lies over it may have changed (a menu, the sliders
// or the watches open in the last pass, a message that came, went or
// changed) or a full redraw is asked for. Otherwise the bitmap is handed on
// as it is, with the same message drawn over it again; the display paces
// the paused frames by sleeping (as it does a start screen's).
int pause_loop(Bitmap *bitmap)
{
    bool redraw = true;
    char message_drawn[UI_MESSAGE_SIZE] = "";
    for (;;) {
        const char *message = ui.message_frames > 0 ? ui.message : "";
        if (pause_overlay_open() || strcmp(message, message_drawn) ||
            vh_full_redraw_pending())
            redraw = true;
        // While the display skips frames, redraw stays true, so a needed drawing is put off and
        // not lost.
        if (redraw && !core_services.osd_frame_will_skip()) {
            core_services.vh_draw_frame();
            redraw = false;
        }
        if (input_type_hit(IPT_UI_SNAPSHOT))
            osd_take_snapshot(bitmap);
        state_keys(bitmap);
        if (input_type_hit(IPT_UI_SHOW_GFX))
            ui_graphics_viewer(bitmap);
        if (menu_step(bitmap))
            return 1;
        slider_step(bitmap);
        if (core_options.cheat_enabled)
            watch_display(bitmap);
        // An empty string records that no message was drawn in this pass, which the next pass
        // compares with the current one.
        message_drawn[0] = 0;
        if (ui.message_frames > 0) {
            ui_draw_message(bitmap, ui.message);
            snprintf(message_drawn, sizeof message_drawn, "%s", ui.message);
        }
        hand_frame_to_display();
        if (input_type_hit(IPT_UI_PAUSE))
            break;
    }
    // With Shift the display stays paused and the sound muted for the single frame. Otherwise both
    // settings made by ui_frame_update before the loop are undone.
    if (shift_down()) {
        ui.single_step = 1;
    } else {
        ui.single_step = 0;
        osd_display_pause_state(0);
        osd_audio_set_audible(1);
    }
    return 0;
}

}  // namespace

void ui_show_message(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    message_vformat(2.0, format, args);
    va_end(args);
}

// Going through "%s" keeps percent signs in the text from being read as format directives.
void ui_show_message_text(const char *text) { ui_show_message("%s", text); }

void ui_show_message_seconds(int seconds, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    message_vformat(seconds, format, args);
    va_end(args);
}

const char *ui_message_text() { return ui.message_frames > 0 ? ui.message : ""; }
int ui_message_frames_left() { return ui.message_frames; }
void ui_message_clear()
{
    ui.message[0] = 0;
    ui.message_frames = 0;
}

UiMenuState ui_menu_state() { return ui.menu_state; }
int ui_slider_state() { return ui.slider_state; }
int ui_profiler_on() { return ui.kept.profiler_on; }

// Starts from an empty list, so building again adds no duplicates. Positions depend on the machine
// and the options: volume sliders need a sample rate, overclock sliders need cheats enabled, and
// the last two need a vector game.
void slider_list_build()
{
    ui.slider_total = 0;
    if (Machine->sample_rate != 0) {
        slider_add(slider_volume, 0);
        for (int c = 0; c < MIXER_CHANNELS; c++)
            if (mixer_channel_name(c))
                slider_add(slider_channel, c);
    }
    if (core_options.cheat_enabled)
        for (int cpu = 0; cpu < cpu_gettotalcpu(); cpu++)
            slider_add(slider_overclock, cpu);
    slider_add(slider_brightness, 0);
    slider_add(slider_float, SLIDER_GAMMA);
    if (Machine->drv && (Machine->drv->video_flags & VIDEO_IS_VECTOR)) {
        slider_add(slider_float, SLIDER_VECTOR_FLICKER);
        slider_add(slider_float, SLIDER_VECTOR_INTENSITY);
    }
}

int slider_count() { return ui.slider_total; }
const SliderEntry *slider_entry(int index)
{
    return index >= 0 && index < ui.slider_total ? &ui.sliders[index] : nullptr;
}

void ui_reset()
{
    // A run starts without a message: the graphics code and its tests rely
    // on a reset dropping one left from before.
    const UiKeptState kept = ui.kept;
    // Clears the whole state, which is why the kept part was copied out before and is put back
    // after.
    ui = {};
    ui.kept = kept;
    snapno = 0;
    setup_menu_init();
    // Must follow the clearing above, which sets the slider total to 0. It reads Machine, so the
    // machine's settings have to be in place.
    slider_list_build();
    ui_orientation_reset();
}

// The program's start: what a run keeps across resets goes too.
static void ui_reset_program_state()
{
    // Done first, because ui_reset carries over whatever kept holds when it is called.
    ui.kept = {};
    ui_reset();
}
MODULE_RESET(ui_reset_program_state);

void ui_state_position_prompt(Bitmap *bitmap, int mode)
{
    osd_audio_set_audible(0);
    osd_display_pause_state(1);
    // 0 means that no position was chosen, and after the loop it leads to the cancelled message.
    char position = 0;
    for (;;) {
        ui_draw_message(bitmap, mode == 1 ? "Select position to save to"
                                          : "Select position to load from");
        hand_frame_to_display();
        if (input_type_hit(IPT_UI_CANCEL))
            break;
        InputCodeId code = code_first_new_press();
        if (code <= KEYCODE_Z) {
            // Relies on the letter key codes counting up from 0: code 2 gives 'c'.
            position = (char)('a' + code);
            break;
        }
        if (code >= KEYCODE_0 && code <= KEYCODE_9_PAD) {
            // The remainder folds the second run of ten digit codes onto the first: an offset of
            // 13 from KEYCODE_0 gives '3', just as an offset of 3 does.
            position = (char)('0' + (code - KEYCODE_0) % 10);
            break;
        }
    }
    osd_display_pause_state(0);
    osd_audio_set_audible(1);
    if (position) {
        ui_show_message(mode == 1 ? "Save to position %c" : "Load from position %c", position);
        machine_request_state_io(mode, position);
    } else {
        ui_show_message(mode == 1 ? "Save cancelled" : "Load cancelled");
    }
}

int ui_frame_update(Bitmap *bitmap)
{
    if (input_type_hit(IPT_UI_SNAPSHOT))
        osd_take_snapshot(bitmap);
    if (core_options.cheat_enabled)
        cheat_periodic(bitmap);
    if (menu_step(bitmap))
        return 1;
    slider_step(bitmap);
    if (input_type_hit(IPT_UI_RESET_MACHINE))
        machine_request_reset();
    state_keys(bitmap);

    if (ui.single_step || input_type_hit(IPT_UI_PAUSE)) {
        // After a single step the sound is still muted and the display still paused, so only a
        // fresh pause sets them.
        if (!ui.single_step) {
            osd_audio_set_audible(0);
            osd_display_pause_state(1);
        }
        if (pause_loop(bitmap))
            return 1;
    }

    if (ui.message_frames > 0) {
        ui_draw_message(bitmap, ui.message);
        // The message is drawn one last time in the frame where the count reaches 0; the redraw
        // then clears it from the picture.
        if (--ui.message_frames == 0)
            full_redraw();
    }
    if (input_type_hit(IPT_UI_SHOW_PROFILER)) {
        ui.kept.profiler_on ^= 1;
        if (ui.kept.profiler_on) {
            profiler_start();
        } else {
            profiler_stop();
            full_redraw();
        }
    }
    if (ui.kept.profiler_on) {
        // Puts the time spent drawing the profiler under an entry of its own.
        profiler_mark(PROFILER_PROFILER);
        profiler_show(bitmap);
        profiler_mark(PROFILER_END);
    }
    if (input_type_hit(IPT_UI_SHOW_GFX)) {
        osd_audio_set_audible(0);
        ui_graphics_viewer(bitmap);
        osd_audio_set_audible(1);
    }
    return 0;
}
