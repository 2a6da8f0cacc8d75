// The text screens of the setup menu; the game information screen is also
// the last start-up screen.
#include "ui/infoscreens.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common.h"
#include "base/guardalloc.h"
#include "base/reset.h"
#include "cpuintrf.h"
#include "driver.h"
#include "osd.h"
#include "inptport.h"
#include "input.h"
#include "sndintrf.h"
#include "ui/datafile.h"
#include "ui/uidraw.h"
#include "ui/uitext.h"
#include "video.h"
#include "zyla.h"

namespace {

// Builds the bookkeeping, game information and history screens as plain text and passes it to the
// ui drawing calls. The first two rebuild their text in a stack buffer through append on each
// call, while the history screen reads and wraps its text once and keeps it in the shared state
// until it is left. Each menu screen draws first and then lets text_screen_keys turn the keys into
// the next state.
enum { TEXT_SIZE = 2048, HISTORY_SIZE = 8192 };

// The history screen's text (owned, read on first show) and its scroll.
struct InfoScreensState {
    char *history_text;
    int history_scroll;
};
InfoScreensState is;

// Appends printf-formatted text to buf (size bytes), never past its end.
void append(char *buf, size_t size, const char *format, ...) __attribute__((format(printf, 3, 4)));
void append(char *buf, size_t size, const char *format, ...)
{
    // The text must already be terminated. The check also keeps size - len from wrapping when len
    // has reached size; longer output is cut by vsnprintf, which still terminates it.
    size_t len = strlen(buf);
    if (len + 1 >= size)
        return;
    va_list args;
    va_start(args, format);
    vsnprintf(buf + len, size - len, format, args);
    va_end(args);
}

void append_return_line(char *buf, size_t size)
{
    append(buf, size, "\n\t%s %s %s", ui_text(UI_rightarrow), ui_text(UI_returntomain),
           ui_text(UI_leftarrow));
}

// Integer arithmetic loses no digit: 3579545 gives 3.579545 MHz and 500000 gives 500.000 kHz. The
// zero padding matters, since 1005000 must read 1.005000.
void append_clock(char *buf, size_t size, int clock)
{
    if (clock >= 1000000)
        append(buf, size, "%d.%06d MHz", clock / 1000000, clock % 1000000);
    else
        append(buf, size, "%d.%03d kHz", clock / 1000, clock % 1000);
}

// The keys of a text screen from the menu.
int text_screen_keys(int state)
{
    // Select and Cancel are tested first, so they win over Config Menu when both hit at once. With
    // no key the state comes back unchanged and the screen stays open.
    if (input_type_hit(IPT_UI_SELECT) || input_type_hit(IPT_UI_CANCEL))
        state = 0;
    else if (input_type_hit(IPT_UI_CONFIGURE))
        state = -1;
    if (state <= 0)
        vh_request_full_redraw();
    return state;
}

void game_info_text(char *buf, size_t size)
{
    const GameRecord *g = Machine->gamedrv;
    const MachineDescription *d = Machine->drv;
    // Emptied here because callers pass uninitialised buffers and append looks for the terminator.
    buf[0] = 0;
    append(buf, size, "%s\n%s %s\n\n%s:\n", g ? g->description : "", g ? g->year : "",
           g ? g->manufacturer : "", ui_text(UI_cpu));
    if (!d)
        return;
    // A CPU type of 0 ends the list early. The low byte picks the name; the same word also carries
    // flags.
    for (int i = 0; i < MAX_CPU_SLOTS && d->cpus[i].type; i++) {
        append(buf, size, "%s ", cputype_name(d->cpus[i].type & 0xff));
        append_clock(buf, size, d->cpus[i].clock);
        if (d->cpus[i].type & CPUFLAG_AUDIO)
            append(buf, size, " (%s)", ui_text(UI_sound_lc));
        append(buf, size, "\n");
    }
    append(buf, size, "\n%s", ui_text(UI_sound));
    if (d->sound_flags & SOUND_SUPPORTS_STEREO)
        append(buf, size, " (%s)", ui_text(UI_stereo));
    append(buf, size, ":\n");
    for (int i = 0; i < MAX_SOUND_SLOTS && d->sounds[i].sound_type; i++) {
        const SoundChipSlot *s = &d->sounds[i];
        if (sound_chip_count(s))
            append(buf, size, "%dx", sound_chip_count(s));
        append(buf, size, "%s", sound_chip_name(s));
        if (sound_chip_clock(s)) {
            append(buf, size, " ");
            append_clock(buf, size, sound_chip_clock(s));
        }
        append(buf, size, "\n");
    }
    if (d->video_flags & VIDEO_IS_VECTOR) {
        append(buf, size, "\n%s\n", ui_text(UI_vectorgame));
    } else {
        const ClipRect &v = Machine->visible_area;
        append(buf, size, "\n%s:\n", ui_text(UI_screenres));
        // Both edges of visible_area are inclusive, hence the + 1: 0 to 255 is 256 wide.
        append(buf, size, "%d x %d (%s) %f Hz\n", v.max_x - v.min_x + 1, v.max_y - v.min_y + 1,
               g && (g->flags & ORIENT_SWAP_XY) ? "V" : "H", (double)d->refresh_rate_hz);
    }
}

// Wraps the history text in place at maxcols: a too-long line's last space
// becomes a newline; a line without spaces stops the wrapping.
void history_wrap(char *text, int maxcols)
{
    int col = 0;
    for (char *p = text; *p; p++) {
        if (*p == '\n') {
            col = 0;
            continue;
        }
        if (++col <= maxcols)
            continue;
        char *q = p;
        // Stopping at a newline as well keeps the search inside the current line.
        while (q > text && *q != ' ' && *q != '\n')
            q--;
        if (*q != ' ')
            return;
        *q = '\n';
        // The characters already on the new line. With maxcols 10, "hello brave world" overflows
        // at index 10, the space at 5 becomes the newline, and col restarts at 5 for "brave".
        col = (int)(p - q);
    }
}

}  // namespace

int ui_screen_bookkeeping(Bitmap *bitmap, int state)
{
    char buf[TEXT_SIZE] = "";
    if (dispensed_tickets)
        append(buf, sizeof(buf), "%s: %d\n\n", ui_text(UI_tickets), dispensed_tickets);
    for (int i = 0; i < COIN_COUNTERS; i++) {
        append(buf, sizeof(buf), "%s %c: ", ui_text(UI_coin), 'A' + i);
        if (coin_count[i])
            append(buf, sizeof(buf), "%d", coin_count[i]);
        else
            append(buf, sizeof(buf), "%s", ui_text(UI_NA));
        if (coin_lockedout[i])
            append(buf, sizeof(buf), " %s", ui_text(UI_locked));
        append(buf, sizeof(buf), "\n");
    }
    append_return_line(buf, sizeof(buf));
    ui_message_window(bitmap, buf);
    return text_screen_keys(state);
}

void ui_game_info_start_text(char *buf, size_t size)
{
    game_info_text(buf, size);
    append(buf, size, "\n\t%s %s\n\t%s", ui_text(UI_zyla), frontend_version, ui_text(UI_anykey));
}

int ui_screen_game_info(Bitmap *bitmap, int state)
{
    char buf[TEXT_SIZE];
    if (state) {
        game_info_text(buf, sizeof(buf));
        append_return_line(buf, sizeof(buf));
        ui_message_window(bitmap, buf);
        return text_screen_keys(state);
    }
    ui_game_info_start_text(buf, sizeof(buf));
    ui_draw_box(bitmap, 0, 0, Machine->uiwidth, Machine->uiheight);
    ui_message_window(bitmap, buf);
    return code_first_new_press() == CODE_NONE ? 1 : 0;
}

int ui_screen_history(Bitmap *bitmap, int state)
{
    const int cw = Machine->uifontwidth, ch = Machine->uifontheight;
    int maxcols = Machine->uiwidth / cw - 3;
    // A height of 240 with an 8 high font gives (480 - 8) / 24 - 8 = 11 rows.
    int maxrows = (2 * Machine->uiheight - ch) / (3 * ch) - 8;
    if (!is.history_text) {
        // The 64 extra bytes are withheld from the reader, so the return line has room even after
        // a full text. After a failed read the pointer goes back to null and the next call tries
        // again.
        is.history_text = (char *)guarded_malloc(HISTORY_SIZE + 64);
        if (is.history_text &&
            datafile_collect_game_text(Machine->gamedrv, is.history_text, HISTORY_SIZE) == 0) {
            history_wrap(is.history_text, maxcols);
            // The return line goes into the room kept past the text's end.
            snprintf(is.history_text + strlen(is.history_text), 64, "\n\t%s %s %s\n",
                     ui_text(UI_rightarrow), ui_text(UI_returntomain), ui_text(UI_leftarrow));
            // The keys below move the scroll even while the missing-text message is up, so a later
            // successful read must start from the top.
            is.history_scroll = 0;
        } else {
            guarded_free(is.history_text);
            is.history_text = nullptr;
        }
    }
    if (is.history_text) {
        ui_scroll_window(bitmap, &is.history_scroll, maxcols, maxrows, is.history_text);
    } else {
        char buf[256];
        snprintf(buf, sizeof(buf), "\t%s\n\n\t%s %s %s", ui_text(UI_historymissing),
                 ui_text(UI_rightarrow), ui_text(UI_returntomain), ui_text(UI_leftarrow));
        ui_message_window(bitmap, buf);
    }
    // Position 1 is skipped both ways: down goes 0, 2, 3 and up goes 3, 2, 0.
    if (input_type_hit_repeat(IPT_UI_UP, 4) && is.history_scroll > 0)
        is.history_scroll = is.history_scroll == 2 ? 0 : is.history_scroll - 1;
    if (input_type_hit_repeat(IPT_UI_DOWN, 4))
        is.history_scroll = is.history_scroll == 0 ? 2 : is.history_scroll + 1;
    state = text_screen_keys(state);
    if (state <= 0)
        ui_screen_history_reset();
    return state;
}

void ui_screen_history_reset()
{
    // Clearing the state after the free leaves no stale pointer, so the module reset after the
    // screen was left does not free the text twice.
    guarded_free(is.history_text);
    is = {};
}
MODULE_RESET(ui_screen_history_reset);
