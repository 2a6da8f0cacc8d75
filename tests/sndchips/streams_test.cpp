// Sound streams: catch-up at the moment of a write, end-of-frame filling,
// sound off, the RC filter.
#include <cmath>
#include <vector>

#include "sndchips/mixer.h"
#include "sndchips/sound_fixture.h"
#include "sndchips/streams.h"

namespace {

struct Call {
    int param, length;
};
std::vector<Call> calls;
INT16 next_value;

void ramp_fill(int param, INT16 *buffer, int length)
{
    calls.push_back({ param, length });
    for (int i = 0; i < length; i++)
        buffer[i] = next_value++;
}

void pair_fill(int param, INT16 **buffers, int length)
{
    calls.push_back({ param, length });
    for (int i = 0; i < length; i++) {
        buffers[0][i] = INT16(i);
        buffers[1][i] = INT16(-i);
    }
}

class Streams : public SoundRun {
protected:
    void SetUp() override
    {
        SoundRun::SetUp();
        calls.clear();
        next_value = 0;
    }
};

TEST_F(Streams, CatchUpRendersWhatIsDueOnce)
{
    start_sound();
    int ch = stream_init("ramp", 100, 44100, 7, ramp_fill);
    ASSERT_EQ(ch, 0);
    EXPECT_STREQ(mixer_channel_name(ch), "ramp");
    advance(1.0 / 120);
    stream_update(ch, 0);
    stream_update(ch, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].param, 7);
    EXPECT_EQ(calls[0].length, 368);      // half of 735 + 1
    EXPECT_EQ(stream_position(ch), 368);
    // A catch-up asking for a longer interval than is due renders nothing.
    advance(10e-6);
    stream_update(ch, 1000);
    EXPECT_EQ(calls.size(), 1u);

    sound_chips_update();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].length, 736 - 368);
    EXPECT_EQ(stream_position(ch), 0);
    // The whole frame reached the mixer in order; its extra last sample
    // opens the next frame.
    const INT16 *out = mixer_last_output();
    for (int i = 0; i < 735; i++)
        ASSERT_EQ(out[i], i) << i;
    sound_chips_update();
    EXPECT_EQ(mixer_last_output()[0], 735);
}

TEST_F(Streams, AQuietFrameRendersInOneCall)
{
    desc.sound_flags = SOUND_SUPPORTS_STEREO;
    start_sound();
    const char *names[2] = { "L", "R" };
    int words[2] = { mixer_level_word(100, MIXER_PAN_LEFT), mixer_level_word(100, MIXER_PAN_RIGHT) };
    int first = stream_init_multi(2, names, words, 44100, 3, pair_fill);
    EXPECT_STREQ(mixer_channel_name(first + 1), "R (Rt)");
    sound_chips_update();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].length, 736);
    const INT16 *out = mixer_last_output();
    EXPECT_EQ(out[2 * 5 + 0], 5);
    EXPECT_EQ(out[2 * 5 + 1], -5);
    // The next frame needs one sample less: one is already mixed.
    sound_chips_update();
    EXPECT_EQ(calls[1].length, 735);
}

TEST_F(Streams, SoundOffRendersNothing)
{
    machine.sample_rate = 0;
    start_sound();
    int ch = stream_init("quiet", 100, 0, 0, ramp_fill);
    advance(0.01);
    stream_update(ch, 0);
    sound_chips_update();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(mixer_samples_this_frame(), 0);
}

TEST_F(Streams, RcFilterSmoothsOnlyWhenACapacitorIsSet)
{
    start_sound();
    int ch = stream_init("rc", 100, 44100, 0, ramp_fill);
    std::vector<INT16> y = { 1000, 1000, 1000, 0 };
    stream_apply_RC_filter(ch, y.data(), 4, 44100);
    EXPECT_EQ(y, (std::vector<INT16>{ 1000, 1000, 1000, 0 }));
    stream_apply_RC_filter(ch, y.data(), 0, 44100);

    // Req = 1000 * 2000 / 3000 ohms, 10 nF: K = 65536 exp(-1 / (Req C) / rate).
    stream_set_RC_filter(ch, 1000, 1000, 1000, 10000);
    double req = 1000.0 * 2000.0 / 3000.0;
    INT64 K = INT64(65536.0 * std::exp(-1.0 / (req * double(float(10000 * 1e-12))) / 44100));
    stream_apply_RC_filter(ch, y.data(), 4, 44100);
    INT64 y0 = 1000 + (0 - 1000) * K / 65536;
    INT64 y1 = 1000 + (y0 - 1000) * K / 65536;
    EXPECT_EQ(y[0], y0);
    EXPECT_EQ(y[1], y1);
    // The memory carries into the next run.
    std::vector<INT16> z = { 0 };
    INT16 last = y[3];
    stream_apply_RC_filter(ch, z.data(), 1, 44100);
    EXPECT_EQ(z[0], INT16(0 + (last - 0) * K / 65536));
}

} // namespace
