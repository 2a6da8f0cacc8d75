// The on-screen user interface: the per-frame step, the message line, the
// sliders, the state-position prompt and the start-up screens.
#pragma once

struct Bitmap;

// The setup menu's state word: 0 closed, -1 open where it was last closed.
typedef int UiMenuState;

// One on-screen slider: draws itself after applying increment (0 = draw only).
struct SliderEntry {
    void (*func)(Bitmap *bitmap, int increment, int arg);
    int arg;
};

// The message buffer is larger than one screen line so that the longer
// messages (save-state warnings) are kept whole; the message window wraps them.
enum { MAX_SLIDERS = 32, UI_MESSAGE_SIZE = 256 };

// Shows a formatted one-line message for two seconds of emulated time,
// replacing any message shown.
void ui_show_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The message hook the UI installs: shows text as ui_show_message does.
void ui_show_message_text(const char *text);
// The same for the given number of seconds.
void ui_show_message_seconds(int seconds, const char *format, ...)
    __attribute__((format(printf, 2, 3)));
// The message now shown ("" when none) and the frames it has left.
const char *ui_message_text();
int ui_message_frames_left();
// Drops the message now shown.
void ui_message_clear();

// 0 when the user confirmed, non-zero when the user cancelled.
int ui_disclaimer_screen(Bitmap *bitmap);
int ui_known_problems_screen(Bitmap *bitmap);

// Resets the UI at machine start.
void ui_reset();
// The per-frame step: 1 when the user asked to quit.
int ui_frame_update(Bitmap *bitmap);
// Asks for a lettered position and requests the save (mode 1) or load (2).
void ui_state_position_prompt(Bitmap *bitmap, int mode);

// The slider list, built by ui_reset.
void slider_list_build();
int slider_count();
const SliderEntry *slider_entry(int index);

UiMenuState ui_menu_state();
// 0 closed, -1 open at the last-used slider, else the selected slider + 1.
int ui_slider_state();
int ui_profiler_on();
