// The on-screen user interface: messages, start-up screens and the
// per-frame step.
#pragma once

struct Bitmap;

// Shows a formatted one-line message for two seconds of emulated time,
// replacing any message shown.
void ui_show_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The message now shown ("" when none) and the frames it has left.
const char *ui_message_text();
int ui_message_frames_left();

// 0 when the user confirmed, non-zero when the user cancelled.
int ui_disclaimer_screen(Bitmap *bitmap);
int ui_known_problems_screen(Bitmap *bitmap);

// Resets the UI at machine start.
void ui_reset();
// The per-frame step: 1 when the user asked to quit.
int ui_frame_update(Bitmap *bitmap);
