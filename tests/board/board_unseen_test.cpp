// A headless run whose picture nobody reads draws no frame into the window:
// nothing is converted or copied, and yet its frames and its F12 snapshot
// are those of a run whose every frame is presented (a test watching the
// headless window).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board_child.h"
#include "board_run.h"
#include "input.h"
#include "platform/plat_display.h"

namespace {

constexpr int FRAMES = 120;

// What a run's window was given: pictures presented and surfaces locked
// for drawing, counted from the first frame of the game on.
struct Drawn {
    int at_first = 0, at_last = 0;
} drawn;
bool watch;

int window_work()
{
    return plat_display_headless_frame()->presents + plat_display_headless_screen()->locks;
}

void on_frame(int frame, const BoardRun &)
{
    if (frame == 1) {
        plat_display_headless_watch(watch);
        drawn.at_first = window_work();
    }
    drawn.at_last = window_work();
}

struct ChildRun {
    bool ok = false;
    std::vector<uint64_t> frames;   // a hash per drawn frame
    int window_work = 0;            // presents and locks after frame 1
};

// One run in a child; the game keys show on screen, F12 takes the snapshot
// into `snap_dir`.
ChildRun run_child(bool watched, const std::string &snap_dir)
{
    std::vector<uint64_t> got = board_in_child([&](std::vector<uint64_t> *out) {
        watch = watched;
        BoardRunOptions o = board_unthrottled(FRAMES);
        o.args.insert(o.args.end(), {"-snapshot_directory", snap_dir});
        for (uint32_t k : {KEYCODE_5, KEYCODE_1, KEYCODE_RIGHT, KEYCODE_LCONTROL, KEYCODE_F12})
            o.keys.push_back(k);
        o.keep_frames = true;
        o.on_frame = on_frame;
        BoardRun run = board_run(o);
        out->push_back(uint64_t(drawn.at_last - drawn.at_first));
        for (const std::vector<uint32_t> &f : run.frames)
            out->push_back(board_fnv(f.data(), f.size() * sizeof f[0]));
        return run.status == 0;
    });
    ChildRun r;
    if (got.empty())
        return r;
    r.ok = true;
    r.window_work = int(got[0]);
    r.frames.assign(got.begin() + 1, got.end());
    return r;
}

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

TEST(BoardUnseen, NothingIsDrawnIntoAnUnwatchedWindowAndFramesAndSnapshotStayTheSame)
{
    char seen_dir[] = "/tmp/zyla_board_seen_XXXXXX", unseen_dir[] = "/tmp/zyla_board_unseen_XXXXXX";
    ASSERT_NE(mkdtemp(seen_dir), nullptr);
    ASSERT_NE(mkdtemp(unseen_dir), nullptr);
    ChildRun seen = run_child(true, seen_dir);
    ChildRun unseen = run_child(false, unseen_dir);
    ASSERT_TRUE(seen.ok);
    ASSERT_TRUE(unseen.ok);
    ASSERT_GE(seen.frames.size(), size_t(FRAMES - 1));
    // Watched, every frame after the first reaches the window.
    EXPECT_GE(seen.window_work, int(seen.frames.size()) - 1);
    EXPECT_EQ(unseen.window_work, 0);
    ASSERT_EQ(unseen.frames.size(), seen.frames.size());
    int differ = 0, first = -1;
    for (size_t k = 0; k < seen.frames.size(); k++)
        if (seen.frames[k] != unseen.frames[k] && differ++ == 0)
            first = int(k) + 1;
    EXPECT_EQ(differ, 0) << "first differing frame " << first;
    EXPECT_NE(seen.frames.front(), seen.frames.back()) << "the frames change (scrolling, inputs)";
    std::string a = slurp(std::string(seen_dir) + "/gradius2.png");
    std::string b = slurp(std::string(unseen_dir) + "/gradius2.png");
    EXPECT_GT(a.size(), 100u) << "F12 wrote a snapshot";
    EXPECT_EQ(a, b);
    for (const char *d : {seen_dir, unseen_dir}) {
        std::string cmd = "rm -rf '" + std::string(d) + "'";
        (void)!system(cmd.c_str());
    }
}
