// The user interface. Menus, sliders and screens grow here; what the core
// calls is in place: the message line, the start-up screens and the
// per-frame step.
#include "ui/usrintrf.h"

#include <cstdarg>
#include <cstdio>

#include "driver.h"
#include "zyla.h"

static char ui_message[256];
static int ui_message_frames;

void ui_show_message(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(ui_message, sizeof(ui_message), format, args);
    va_end(args);
    double fps = Machine->drv ? Machine->drv->refresh_rate_hz : 60.0;
    ui_message_frames = (int)(2.0 * fps);
}

const char *ui_message_text() { return ui_message_frames > 0 ? ui_message : ""; }
int ui_message_frames_left() { return ui_message_frames; }

int ui_disclaimer_screen(Bitmap *) { return 0; }
int ui_known_problems_screen(Bitmap *) { return 0; }

void ui_reset()
{
    ui_message[0] = 0;
    ui_message_frames = 0;
}

int ui_frame_update(Bitmap *)
{
    if (ui_message_frames > 0)
        ui_message_frames--;
    return 0;
}
