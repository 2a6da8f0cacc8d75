// Sound frame time base: the part of a frame's quantity due at a moment.
#include "sndchips/sound_fixture.h"
#include "sndchips/timebase.h"

namespace {

// Checks how elapsed time becomes a share of a frame's quantity, first with explicit times, then
// from the running timer after sound_frame_setup().
class TimeBase : public SoundTest {};

TEST_F(TimeBase, PortionOfAFrame)
{
    sound_frame_setup();
    EXPECT_DOUBLE_EQ(sound_frame_rate(), 1.0 / (1.0 / double(60.0f)));
    // Half a frame of 735 is 367.5, cut towards zero for either sign; times beyond a frame clamp
    // to the whole quantity, even 1e30.
    struct { double elapsed; int n, want; } cases[] = {
        { 0.0, 735, 0 },
        { 1.0 / 120, 735, 367 },
        { 1.0 / 60, 735, 735 },
        { 1.0, 735, 735 },
        { 1e30, 735, 735 },
        { 1.0 / 120, -735, -367 },
        { 1.0, -735, -735 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(sound_frame_portion(c.elapsed, c.n), c.want) << c.elapsed << " " << c.n;
}

TEST_F(TimeBase, RestartCountsFromTheFrameEnd)
{
    sound_frame_setup();
    advance(0.5);
    EXPECT_EQ(sound_frame_position(735), 735);
    sound_frame_restart();
    EXPECT_EQ(sound_frame_position(735), 0);
    advance(1.0 / 120);
    EXPECT_EQ(sound_frame_position(735), 367);
}

TEST_F(TimeBase, NoFrameRateMeansNothingIsDue)
{
    // Must precede the setup call, which takes the rate from the description.
    desc.refresh_rate_hz = 0.0f;
    sound_frame_setup();
    advance(0.1);
    EXPECT_EQ(sound_frame_position(735), 0);
}

} // namespace
