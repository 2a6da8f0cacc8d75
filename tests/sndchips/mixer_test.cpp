// Mixer: level words, clipping, panning, resampling paths, one-shot
// samples, the saved levels of the settings file.
#include <cstdlib>
#include <vector>

#include "host/config.h"
#include "host/fileio.h"
#include "sndchips/filter.h"
#include "sndchips/mixer.h"
#include "sndchips/sound_fixture.h"

namespace {

// Drives the mixer from channel allocation to finished frame and compares the samples that come
// out. A test starts the sound, allocates channels from level words, hands in streams or samples,
// then calls mixer_frame_end() and reads mixer_last_output(); where resampling matters it reads
// the accumulators before the frame ends. At 44100 Hz and 60 frames a second a frame is 735
// samples, interleaved left and right in stereo. The resampling filter option is global, so the
// fixture turns it off for each test and puts the old value back. Levels from the settings file
// are loaded before channels are allocated, because allocation applies them.
class Mixer : public SoundRun {
protected:
    int saved_filter = 0;
    void SetUp() override
    {
        SoundRun::SetUp();
        saved_filter = core_options.resample_filter;
        core_options.resample_filter = 0;
    }
    void TearDown() override
    {
        core_options.resample_filter = saved_filter;
        SoundRun::TearDown();
    }
    // Stereo sound with a left and a right channel at level 100 and a
    // centre one at `centre_level`.
    void start_stereo(int *l, int *r, int *c, int centre_level)
    {
        // Without this flag the output is mono: one value per sample, with right-panned channels
        // mixed into the left accumulator.
        desc.sound_flags = SOUND_SUPPORTS_STEREO;
        start_sound();
        *l = mixer_allocate_channel(mixer_level_word(100, MIXER_PAN_LEFT));
        *r = mixer_allocate_channel(mixer_level_word(100, MIXER_PAN_RIGHT));
        *c = mixer_allocate_channel(mixer_level_word(centre_level, MIXER_PAN_CENTER));
    }
    // One frame of a constant value on a channel at the output rate.
    static void stream_constant(int ch, INT16 value, int rate = 44100)
    {
        // The mixer is asked for the count because it varies: a stream's first frame takes 736
        // samples, later ones 735, as one is already mixed. The play call takes its length in
        // bytes, hence the factor of two.
        std::vector<INT16> data(mixer_need_samples_this_frame(ch, rate), value);
        mixer_play_streamed_sample_16(ch, data.data(), int(2 * data.size()), rate);
    }
};

// The low byte of a level word is the level and the bits above it hold the pan: 0x0164 is level
// 0x64 = 100, panned left. A level byte over 100, such as 0xff, gives the default of 25.
TEST_F(Mixer, LevelWordsGiveLevelPanAndName)
{
    start_sound();
    int a = mixer_allocate_channel(0x00ff);
    int b = mixer_allocate_channel(0x0164);
    int c = mixer_allocate_channel(mixer_level_word(50, MIXER_PAN_RIGHT, 1));
    EXPECT_EQ(mixer_channel_default_level(a), 25);
    EXPECT_EQ(mixer_channel_level(b), 100);
    EXPECT_EQ(mixer_channel(b)->pan, MIXER_PAN_LEFT);
    EXPECT_STREQ(mixer_channel_name(b), "<channel #1> (Lt)");
    EXPECT_EQ(mixer_channel(c)->gain, 1);
    mixer_set_name(c, "A name much longer than the thirty-nine characters");
    // The pan suffix counts towards the 39 characters, so the name itself is cut to 34 to leave
    // room for the five of " (Rt)".
    EXPECT_STREQ(mixer_channel_name(c), "A name much longer than the thirty (Rt)");
    EXPECT_EQ(mixer_channel_name(5), nullptr);
}

TEST_F(Mixer, SumsClipAtTheFrameEnd)
{
    start_sound();
    int a = mixer_allocate_channel(100), b = mixer_allocate_channel(100);
    // Two channels of 30000 add up to 60000, beyond the INT16 range, and must saturate rather than
    // wrap; 1000 + 1000 shows that a sum in range is left alone.
    struct { INT16 value; INT16 want; } cases[] = { { 30000, 32767 }, { -30000, -32768 }, { 1000, 2000 } };
    for (const auto &c : cases) {
        stream_constant(a, c.value);
        stream_constant(b, c.value);
        int n = mixer_samples_this_frame();
        mixer_frame_end();
        // A stream runs one sample ahead: the frame's first sample is the
        // previous frame's extra one.
        const INT16 *out = mixer_last_output();
        EXPECT_EQ(out[1], c.want);
        EXPECT_EQ(out[n - 1], c.want);
    }
}

TEST_F(Mixer, StereoPansToTheAccumulators)
{
    int l, r, c;
    start_stereo(&l, &r, &c, 50);
    stream_constant(l, 100);
    stream_constant(r, 1000);
    stream_constant(c, 10000);
    mixer_frame_end();
    const INT16 *out = mixer_last_output();
    // The centre channel goes to both sides at half level, 10000 * 50 / 100 = 5000, on top of the
    // one channel panned to each side.
    EXPECT_EQ(out[0], 100 + 5000);
    EXPECT_EQ(out[1], 1000 + 5000);
}

// Frame after frame, through the accumulator rings' wrap, the output is
// the streams' samples in the order they were handed in, summed per side
// and clipped (frames of 735 samples: runs of any length and start).
TEST_F(Mixer, OutputIsTheStreamsSamplesSummedAndClippedAcrossTheRingsWrap)
{
    int l, r, c;
    start_stereo(&l, &r, &c, 100);
    std::vector<INT16> in[3];
    std::vector<INT16> out;
    UINT32 seed = 12345;
    // A fixed seed makes every run use the same values. They lie within -20000..20000, so one
    // stream never clips alone but a side's sum can reach 40000 and clip.
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return INT16(int((seed >> 16) % 40001u) - 20000);
    };
    // Rounding down and adding one frame takes the total past twice the ring size, so both rings
    // wrap whatever MIXER_ACCUM_SIZE is.
    for (int frame = 0; frame < 2 * MIXER_ACCUM_SIZE / 735 + 1; frame++) {
        const int chans[3] = {l, r, c};
        for (int k = 0; k < 3; k++) {
            std::vector<INT16> data(mixer_need_samples_this_frame(chans[k], 44100));
            for (INT16 &v : data)
                v = next();
            mixer_play_streamed_sample_16(chans[k], data.data(), int(2 * data.size()), 44100);
            // The inputs end up one sample longer than the output, since streams run one ahead;
            // sample j of the output still matches sample j of each input.
            in[k].insert(in[k].end(), data.begin(), data.end());
        }
        int n = mixer_samples_this_frame();
        mixer_frame_end();
        out.insert(out.end(), mixer_last_output(), mixer_last_output() + 2 * n);
    }
    auto clip = [](int v) { return INT16(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
    size_t differ = 0, first = 0, clipped = 0;
    for (size_t j = 0; j < out.size() / 2; j++) {
        INT16 want_l = clip(in[0][j] + in[2][j]), want_r = clip(in[1][j] + in[2][j]);
        clipped += want_l != in[0][j] + in[2][j];
        // Differences are counted and only the first position is kept, so a failure gives one
        // message instead of thousands.
        if ((out[2 * j] != want_l || out[2 * j + 1] != want_r) && differ++ == 0)
            first = j;
    }
    EXPECT_EQ(differ, 0u) << "first differing sample " << first;
    // These two checks guard the test itself: the output must be longer than the ring, and some
    // left sums must really have clipped.
    EXPECT_GT(out.size() / 2, size_t(MIXER_ACCUM_SIZE));
    EXPECT_GT(clipped, 0u);
}

TEST_F(Mixer, MonoTakesARightPannedChannelOnTheLeft)
{
    start_sound();
    int r = mixer_allocate_channel(mixer_level_word(100, MIXER_PAN_RIGHT));
    // Only the left volume is set, yet it scales this right-panned channel: 1000 * 50 / 100 = 500.
    // The right accumulator stays at zero in mono.
    mixer_set_stereo_volume(r, 50, 0);
    stream_constant(r, 1000);
    EXPECT_EQ(mixer_accumulator(1)[0], 0);
    mixer_frame_end();
    EXPECT_EQ(mixer_last_output()[0], 500);
}

TEST_F(Mixer, VolumeFactorAndGain)
{
    start_sound();
    // Gain acts as a power of two: gain 2 multiplies by four, turning 100 into 400.
    int a = mixer_allocate_channel(mixer_level_word(100, MIXER_PAN_CENTER, 2));
    stream_constant(a, 100);
    mixer_frame_end();
    EXPECT_EQ(mixer_last_output()[0], 400);
    mixer_sound_enable_global_w(0);
    stream_constant(a, 100);
    mixer_frame_end();
    // Sample 0 was mixed during the previous frame, while sound was still enabled, so silence can
    // be expected only from sample 1 on.
    EXPECT_EQ(mixer_last_output()[1], 0);
}

// The factor of a volume far above 100 no longer fits 16 bits; 16-bit
// samples are scaled by it all the same, negative ones rounding down.
TEST_F(Mixer, AFactorBeyondSixteenBitsScalesAsAnyOther)
{
    start_sound();
    // Volume is a percentage: 20000 scales by 200, so 7 becomes 1400. With volume 10, -1 becomes
    // -0.1, which rounds down to -1 and not to zero.
    struct { int volume; INT16 value; INT16 want; } cases[] = {
        {100, -3, -3}, {20000, 7, 1400}, {20000, -7, -1400}, {30000, -1, -300}, {10, -1, -1},
    };
    for (const auto &c : cases) {
        int a = mixer_allocate_channel(100);
        mixer_set_volume(a, c.volume);
        stream_constant(a, c.value);
        mixer_frame_end();
        // Index 20 keeps clear of sample 0, which may still hold the extra sample of the previous
        // case's channel.
        EXPECT_EQ(mixer_last_output()[20], c.want) << c.volume << " " << c.value;
        mixer_set_volume(a, 0);
    }
}

TEST_F(Mixer, StepsAHalfRateChannelWithoutTheFilter)
{
    start_sound();
    int a = mixer_allocate_channel(100);
    std::vector<INT16> ramp(400);
    for (size_t i = 0; i < ramp.size(); i++)
        ramp[i] = INT16(i);
    UINT32 need = mixer_need_samples_this_frame(a, 22050);
    // 735 * 22050 / 44100 is 367.5, cut to 367; the extra sample makes it 368.
    EXPECT_EQ(need, 735u * 22050 / 44100 + 1);
    mixer_play_streamed_sample_16(a, ramp.data(), int(2 * need), 22050);
    EXPECT_EQ(mixer_channel(a)->filter, nullptr);
    const INT32 *acc = mixer_accumulator(0);
    // Without the filter each input sample is simply repeated for two output samples, so the ramp
    // climbs by one every second position.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(acc[i], i / 2) << i;
}

TEST_F(Mixer, FiltersAnUpsampledChannel)
{
    core_options.resample_filter = 1;
    start_sound();
    int a = mixer_allocate_channel(100);
    std::vector<INT16> dc(400, 1000);
    // 400 samples at half rate give about 800 output samples, so the range checked below stays
    // clear of both the filter's start and the end of the data.
    mixer_play_streamed_sample_16(a, dc.data(), int(2 * dc.size()), 22050);
    ASSERT_NE(mixer_channel(a)->filter, nullptr);
    EXPECT_EQ(mixer_channel(a)->filter->order, 31);
    const INT32 *acc = mixer_accumulator(0);
    // Past the filter's length a constant comes through at about unity gain.
    for (int i = 64; i < 700; i++)
        EXPECT_NEAR(acc[i], 1000, 3) << i;
    // The equal-rate channel of this system takes the copy path.
    int b = mixer_allocate_channel(100);
    stream_constant(b, 7);
    EXPECT_EQ(mixer_channel(b)->filter, nullptr);
}

TEST_F(Mixer, LoopingSampleRestartsWithinTheFrame)
{
    start_sound();
    int a = mixer_allocate_channel(100);
    static const INT8 data[3] = { 1, 2, 3 };
    mixer_play_sample(a, data, 3, 44100, 1);
    EXPECT_TRUE(mixer_is_sample_playing(a));
    int n = mixer_samples_this_frame();
    mixer_frame_end();
    const INT16 *out = mixer_last_output();
    // A one-shot sample is not mixed ahead as a stream is, so output 0 is the first byte. Signed
    // 8-bit data is scaled by 256: 3 becomes 768. The modulo shows that no sample is lost or
    // doubled at the loop point.
    for (int i = 0; i < n; i++)
        ASSERT_EQ(out[i], data[i % 3] * 256) << i;
    EXPECT_TRUE(mixer_is_sample_playing(a));

    int b = mixer_allocate_channel(100);
    mixer_play_sample(b, data, 3, 44100, 0);
    mixer_frame_end();
    EXPECT_FALSE(mixer_is_sample_playing(b));
    // An empty looping sample stops instead of spinning.
    mixer_play_sample(b, data, 0, 44100, 1);
    mixer_frame_end();
    EXPECT_FALSE(mixer_is_sample_playing(b));
}

TEST_F(Mixer, TooManyChannelsEndsTheProgram)
{
    start_sound();
    int words[16] = {};
    mixer_allocate_channels(15, words);
    // 15 channels are accepted and two more make 17. The exit happens in the death test's child
    // process, so this process and its mixer carry on to a normal TearDown.
    EXPECT_EXIT(mixer_allocate_channels(2, words), ::testing::ExitedWithCode(1), "");
}

// The settings-file section, through a real file of the file layer.
class MixerLevels : public Mixer {
protected:
    std::string dir;
    void SetUp() override
    {
        Mixer::SetUp();
        dir = test_temp_dir("mix");
        ASSERT_FALSE(dir.empty());
        fileio_set_option("cfg_directory", dir.c_str());
    }
    void TearDown() override
    {
        Mixer::TearDown();
        fileio_reset();
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Writes the bytes as a settings file and lets the mixer read them back. Call it before
    // allocating channels; levels already given out are not what these tests look at.
    void load(const std::vector<UINT8> &bytes)
    {
        OsdFile *f = osd_fopen("mixer", "mixer", FT_CONFIG, 1);
        ASSERT_NE(f, nullptr);
        osd_file_write(f, bytes.data(), UINT32(bytes.size()));
        osd_file_close(f);
        f = osd_fopen("mixer", "mixer", FT_CONFIG, 0);
        ASSERT_NE(f, nullptr);
        mixer_load_levels(f);
        osd_file_close(f);
    }
    std::vector<UINT8> save()
    {
        OsdFile *f = osd_fopen("mixer", "mixer", FT_CONFIG, 1);
        EXPECT_NE(f, nullptr);
        mixer_save_levels(f);
        osd_file_close(f);
        f = osd_fopen("mixer", "mixer", FT_CONFIG, 0);
        // The buffer is larger than the 32-byte section, so a section written too long shows up in
        // the returned size.
        std::vector<UINT8> bytes(40);
        bytes.resize(osd_file_read(f, bytes.data(), 40));
        osd_file_close(f);
        return bytes;
    }
};

TEST_F(MixerLevels, SavedLevelsApplyUntilTheFirstMismatch)
{
    // Bytes 0 to 15 hold the default level of each channel and bytes 16 to 31 the current one;
    // 0xff means unset. A saved current level is applied only if the saved default equals the one
    // the channel asks for.
    std::vector<UINT8> file(32, 0xff);
    file[0] = 100, file[1] = 20, file[2] = 20;       // defaults
    file[16] = 70, file[17] = 5, file[18] = 9;       // current
    load(file);
    start_sound();
    int a = mixer_allocate_channel(100), b = mixer_allocate_channel(20);
    EXPECT_EQ(mixer_channel_level(a), 70);
    EXPECT_EQ(mixer_channel_level(b), 5);
    // Channel 2 asks for 30, the file says 20: every level falls back.
    int c = mixer_allocate_channel(30);
    int d = mixer_allocate_channel(20);
    EXPECT_EQ(mixer_channel_level(a), 100);
    EXPECT_EQ(mixer_channel_level(b), 20);
    EXPECT_EQ(mixer_channel_level(c), 30);
    EXPECT_EQ(mixer_channel_level(d), 20);
    // After the mismatch the save holds what the channels really use, and the slots of channels
    // never allocated are 0xff in both halves.
    std::vector<UINT8> bytes = save();
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(bytes[0], 100);
    EXPECT_EQ(bytes[3], 20);
    EXPECT_EQ(bytes[4], 0xff);
    EXPECT_EQ(bytes[16 + 2], 30);
    EXPECT_EQ(bytes[31], 0xff);
}

// The levels read from the settings file outlive a reset of the mixer.
TEST_F(MixerLevels, LoadedLevelsOutliveAReset)
{
    std::vector<UINT8> file(32, 0xff);
    file[0] = 100;   // default
    file[16] = 70;   // current
    load(file);
    // The reset comes between loading and allocating, so the 70 can only come from levels the
    // reset left in place.
    mixer_reset_state();
    start_sound();
    EXPECT_EQ(mixer_channel_level(mixer_allocate_channel(100)), 70);
}

TEST_F(MixerLevels, AShortSectionReadsAsUnsetLevels)
{
    load({ 100 });
    start_sound();
    int a = mixer_allocate_channel(100);
    EXPECT_EQ(mixer_channel_level(a), 100);    // the missing current level is not applied
    int b = mixer_allocate_channel(100);       // default 0xff in the file: mismatch
    EXPECT_EQ(mixer_channel_level(a), 100);
    EXPECT_EQ(mixer_channel_level(b), 100);
}

TEST_F(MixerLevels, LevelsLoadedOutsideARunSaveBackUnchanged)
{
    std::vector<UINT8> file(32);
    // Each byte is different, 0x40 to 0x5f, so a swapped, shifted or dropped level would show in
    // the comparison.
    for (int i = 0; i < 32; i++)
        file[size_t(i)] = UINT8(0x40 + i);
    load(file);
    EXPECT_EQ(save(), file);
}

} // namespace
