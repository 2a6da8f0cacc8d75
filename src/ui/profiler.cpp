// The profiler's table over the shares the marks measured.
#include "ui/profiler.h"

#include <cstdio>
#include <cstring>

#include "driver.h"
#include "ui/uidraw.h"
#include "zyla.h"

namespace {

// Turns the time sums held in a ring of frame slots into a table of percentages, one text line per
// active category, then opens the next slot. Drawing changes the shared profiler state, so each
// call counts as one frame.
ProfilerState &ps = profiler;

// Indexed by category, so the order must follow the PROFILER_ values; the equal width keeps the
// percentages in one column.
const char *const labels[PROFILER_TOTAL] = {
    "CPU 1  ", "CPU 2  ", "CPU 3  ", "CPU 4  ", "CPU 5  ", "CPU 6  ", "CPU 7  ", "CPU 8  ",
    "Mem rd ", "Mem wr ", "Video  ", "drawgfx", "copybmp", "tmdraw ", "tmdrroz", "tmupdat",
    "Blit   ", "Sound  ", "Mixer  ", "Callbck", "Hiscore", "Input  ", "Extra  ", "User1  ",
    "User2  ", "User3  ", "User4  ", "Profilr", "Idle   ",
};

UINT64 category_sum(int c)
{
    UINT64 s = 0;
    for (int f = 0; f < PROFILER_FRAMES; f++)
        s += ps.sums[f][c];
    return s;
}

// Adding half the divisor rounds to nearest: 2 of 3 gives 201 / 3 = 67. The divisor must not be 0.
int share(UINT64 s, UINT64 divisor) { return (int)((s * 100 + divisor / 2) / divisor); }

}  // namespace

void profiler_show(Bitmap *bitmap)
{
    if (!ps.on)
        return;
    UINT64 work = 0;
    for (int c = 0; c < PROFILER_PROFILER; c++)
        work += category_sum(c);
    UINT64 total = work + category_sum(PROFILER_PROFILER) + category_sum(PROFILER_IDLE);
    if (work == 0 || total == 0)
        return;
    int fps = Machine && Machine->drv ? (int)Machine->drv->refresh_rate_hz : 60;
    int ch = Machine->uifontheight;
    int line = 0;
    char text[40];
    for (int c = 0; c < PROFILER_TOTAL; c++) {
        UINT64 s = category_sum(c);
        if (s == 0 && ps.show_countdown[c] == 0)
            continue;
        if (s != 0)
            ps.show_countdown[c] = fps;
        // At 60 fps a category that falls to 0 stays listed for 59 more calls, so short bursts do
        // not make the lines jump.
        ps.show_countdown[c]--;
        if (c < PROFILER_PROFILER)
            snprintf(text, sizeof(text), "%s%3d%%%3d%%", labels[c], share(s, total),
                     share(s, work));
        else
            snprintf(text, sizeof(text), "%s%3d%%", labels[c], share(s, total));
        ui_draw_text(bitmap, text, 0, line++ * ch);
    }
    int switches = 0;
    for (int f = 0; f < PROFILER_FRAMES; f++)
        switches += ps.cpu_switches[f];
    snprintf(text, sizeof(text), "CPU switches%4d", switches / PROFILER_FRAMES);
    ui_draw_text(bitmap, text, 0, line * ch);

    // The slot ahead holds the oldest frame; clearing it slides the averaging window.
    ps.slot = (ps.slot + 1) % PROFILER_FRAMES;
    ps.cpu_switches[ps.slot] = 0;
    memset(ps.sums[ps.slot], 0, sizeof(ps.sums[ps.slot]));
}

