// The whole board, end to end: the test set run through the real start-up
// with keys queued; its last frame against the picture computed from the
// test set's data, and each sound chip's tone against its frequency.
#include <gtest/gtest.h>

#include <cmath>

#include "board_expect.h"
#include "board_run.h"
#include "input.h"

namespace {

BoardRun run_with_game_keys()
{
    BoardRunOptions o = board_unthrottled(200);
    o.key_gap = 20;
    for (uint32_t k : {KEYCODE_5, KEYCODE_1, KEYCODE_RIGHT, KEYCODE_LCONTROL})
        o.keys.push_back(k);
    return board_run(o);
}

} // namespace

TEST(Board, LastFrameIsThePictureOfTheTestSet)
{
    BoardRun run = run_with_game_keys();
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.width, BOARD_WIDTH);
    ASSERT_EQ(run.height, BOARD_HEIGHT);
    BoardExpect e;
    e.latched[0] = 0xf6;   // Coin 1 (bit 0) and 1 Player Start (bit 3)
    e.latched[1] = 0xdd;   // P1 Right (bit 1) and P1 Button 1 (bit 5)
    std::vector<uint32_t> want = board_expected_frame(e);
    int first;
    int diff = board_frame_diff(run.frame, want, &first);
    EXPECT_EQ(diff, 0) << "first difference at x " << first % BOARD_WIDTH << " y "
                       << first / BOARD_WIDTH << ": got " << std::hex << run.frame[size_t(first)]
                       << " want " << want[size_t(first)];
}

TEST(Board, EachSoundChipPlaysItsTone)
{
    BoardRun run = run_with_game_keys();
    ASSERT_EQ(run.status, 0);
    ASSERT_GT(run.sample_rate, 0);
    std::vector<double> left = board_channel(run.audio, run.channels, 0);
    std::vector<Stretch> loud = board_loud_stretches(left, run.sample_rate);
    ASSERT_EQ(loud.size(), 3u) << "the YM2151 tone, the K007232 sample, the uPD7759 sample";
    const double want[3] = {board_ym2151_hz(), board_k007232_hz(run.sample_rate),
                            board_upd7759_hz(run.sample_rate)};
    const char *const chip[3] = {"YM2151", "K007232", "uPD7759"};
    for (int i = 0; i < 3; i++) {
        double f = board_frequency(left, loud[size_t(i)], run.sample_rate);
        EXPECT_NEAR(f, want[i], want[i] * 0.005) << chip[i];
    }
}
