// The profiler over the whole board: Shift+F11 pressed while the test set
// runs at its own pace switches the table on, and after some frames every
// activity the board uses has a share of the measured time.
#include <gtest/gtest.h>

#include "board_run.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/profiler.h"

namespace {

void press_show_profiler(int frame, const BoardRun &)
{
    if (frame == 10 || frame == 14) {
        plat_input_press(KEYCODE_LSHIFT, frame == 10);
        plat_input_press(KEYCODE_F11, frame == 10);
    }
}

} // namespace

TEST(BoardProfiler, ShowsAShareForEveryActivityOfTheBoard)
{
    BoardRunOptions o;
    o.rompath = board_rompath();
    o.frames_to_run = 90;
    o.keys = board_start_keys();
    o.start_keys = o.keys.size();
    o.on_frame = press_show_profiler;
    BoardRun run = board_run(o);
    ASSERT_EQ(run.status, 0);

    const ProfilerState *ps = profiler_state();
    EXPECT_EQ(ps->on, 1) << "Shift+F11 switches the profiler on";
    static const struct {
        int category;
        const char *name;
    } shown[] = {
        {PROFILER_CPU1, "main 68000"},      {PROFILER_CPU1 + 1, "sub 68000"},
        {PROFILER_CPU1 + 2, "sound Z80"},   {PROFILER_MEMREAD, "memory read handlers"},
        {PROFILER_MEMWRITE, "memory write handlers"}, {PROFILER_VIDEO, "video update"},
        {PROFILER_DRAWGFX, "drawgfx"},      {PROFILER_BLIT, "blit"},
        {PROFILER_SOUND, "sound"},          {PROFILER_MIXER, "mixer"},
        {PROFILER_TIMER_CALLBACK, "timer callbacks"}, {PROFILER_HISCORE, "high scores"},
        {PROFILER_INPUT, "input"},          {PROFILER_IDLE, "throttle idle wait"},
    };
    UINT64 total = 0;
    for (int c = 0; c < PROFILER_TOTAL; c++)
        for (int f = 0; f < PROFILER_FRAMES; f++)
            total += ps->sums[f][c];
    ASSERT_GT(total, 0u);
    for (const auto &row : shown) {
        UINT64 sum = 0;
        for (int f = 0; f < PROFILER_FRAMES; f++)
            sum += ps->sums[f][row.category];
        EXPECT_GT(sum, 0u) << row.name;
    }
    // Some frames of a run at its own pace are spent waiting.
    UINT64 idle = 0;
    for (int f = 0; f < PROFILER_FRAMES; f++)
        idle += ps->sums[f][PROFILER_IDLE];
    EXPECT_GT(idle * 100 / total, 10u);
}
