// Sound ring arithmetic over the headless device: counts per frame with
// the carried fraction, buffer size, bias runs, attenuation, bytes written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/errorlog.h"

#include "driver.h"
#include "host/config.h"
#include "host/hostopts.h"
#include "host/sound.h"
#include "platform/plat_audio.h"
#include "support/zyla_test.h"
#include "zyla.h"

namespace {

// Drives the sound output over a device that exists only in memory, and checks how many samples
// each frame asks for and what reaches the ring. The fixture points the global Machine at a
// machine of its own and opens the sound, which returns the count for the first frame; every push
// then returns the count for the next. The tests move the play position by hand, so the fill of
// the ring is known exactly. Failure switches and volume are global, and the hook sets them back.
void sound_test_reset()
{
    plat_audio_use(&plat_audio_headless);
    plat_audio_headless_fail_writes(0);
    plat_audio_headless_fail_open(nullptr);
    volume_attenuation = 0;
}
ZYLA_TEST_RESET_HOOK(sound_test_reset);

class HostSound : public ZylaTest {
protected:
    RunningMachine machine = {};
    MachineDescription drv = {};
    RunningMachine *saved = nullptr;
    // Room for 8192 stereo pairs, far more than a frame needs. The two bytes of the value differ,
    // so their order in the ring can be checked.
    std::vector<INT16> samples = std::vector<INT16>(8192 * 2, 0x1234);

    // The machine must be filled in and made current before osd_audio_open, which takes no
    // arguments.
    void open(int rate, float fps, bool stereo)
    {
        drv.refresh_rate_hz = fps;
        drv.sound_flags = stereo ? UINT32(SOUND_SUPPORTS_STEREO) : 0u;
        machine.drv = &drv;
        machine.sample_rate = rate;
        // A test may open more than once; without this check the second call would save the
        // fixture's own machine over the real one.
        if (Machine != &machine)
            saved = Machine;
        Machine = &machine;
        first = osd_audio_open();
    }
    void TearDown() override
    {
        // Closes the sound while Machine still points to the fixture's machine, and only then puts
        // the old one back.
        osd_audio_close();
        if (saved)
            Machine = saved;
        ZylaTest::TearDown();
    }
    int first = 0;
    // A reference to the live state, so each use sees the current values.
    const AudioStreamState &as = *audio_stream_state();
};

// 44100 / 60 is exactly 735, so no fraction is left to carry. Throttling is off to keep the bias
// out of the counts.
TEST_F(HostSound, SixtyHertzGivesSevenThirtyFiveEveryFrame)
{
    video_options.throttle = 0;
    open(44100, 60.0f, true);
    EXPECT_EQ(first, 735);
    for (int i = 0; i < 50; i++)
        ASSERT_EQ(osd_audio_push_frame(samples.data()), 735);
    EXPECT_EQ(as.buffer_size, 65536);
}

// 44100 / 59.94 is about 735.74, so frames alternate between 735 and 736 and only the average
// shows that the fraction is kept.
TEST_F(HostSound, FractionIsCarriedFromFrameToFrame)
{
    video_options.throttle = 0;
    open(44100, 59.94f, false);
    long total = first;
    const int frames = 1000;
    for (int i = 1; i < frames; i++) {
        int n = osd_audio_push_frame(samples.data());
        ASSERT_TRUE(n == 735 || n == 736) << n;
        total += n;
    }
    EXPECT_NEAR((double)total / frames, 44100 / (double)59.94f, 0.01);
}

TEST_F(HostSound, BufferSizes)
{
    EXPECT_EQ(audio_buffer_size(44100, 4, 60.0), 65536);
    EXPECT_EQ(audio_buffer_size(22050, 4, 60.0), 32768);
    // A frame rate of zero gives size 0.
    EXPECT_EQ(audio_buffer_size(44100, 4, 0.0), 0);
}

// Below the low mark the bias grows by one per update and stops at 16. Between the marks it is
// held for ten updates and dropped at the eleventh. Above the high mark it falls by one each time,
// and with throttling off it is zero at once.
TEST_F(HostSound, BiasRunsBelowInAndAboveTheMarks)
{
    video_options.throttle = 1;
    open(44100, 60.0f, true);
    const int low = as.low_mark - 1, mid = as.low_mark + 1, high = as.high_mark + 1;
    for (int i = 1; i <= 20; i++) {
        audio_bias_update(low);
        EXPECT_EQ(as.bias, i < 16 ? i : 16);
    }
    for (int i = 1; i <= 10; i++) {
        audio_bias_update(mid);
        EXPECT_EQ(as.bias, 16) << i;
    }
    audio_bias_update(mid);
    EXPECT_EQ(as.bias, 0);
    audio_bias_update(high);
    audio_bias_update(high);
    EXPECT_EQ(as.bias, -2);
    video_options.throttle = 0;
    audio_bias_update(low);
    EXPECT_EQ(as.bias, 0);
}

TEST_F(HostSound, StarvedRingRaisesTheNextCounts)
{
    video_options.throttle = 1;
    open(44100, 60.0f, true);
    // The device plays up to 4 bytes short of the write position: the
    // fill stays below the low mark.
    plat_audio_headless_play(as.buffer_size - 4);
    int n = first;
    std::vector<int> counts;
    for (int i = 0; i < 3; i++) {
        n = osd_audio_push_frame(samples.data());
        // Plays from the current position to one stereo sample short of the write position. Adding
        // the buffer size keeps the distance positive when the writer has already wrapped round.
        plat_audio_headless_play(as.next_count ? (as.write_pos - plat_audio()->play_position() - 4 + as.buffer_size) % as.buffer_size : 0);
        counts.push_back(n);
    }
    // The plain count is 735, and the bias adds 1, 2 and 3.
    EXPECT_EQ(counts, (std::vector<int>{736, 737, 738}));
}

TEST_F(HostSound, StereoFrameWritesFourBytesASampleIntoTheRing)
{
    video_options.throttle = 0;
    open(44100, 60.0f, true);
    osd_audio_push_frame(samples.data());
    // Two channels of two bytes each, so 735 samples move the position by 2940 bytes.
    EXPECT_EQ(as.write_pos, 735 * 4);
    plat_audio_headless_play(735 * 4);
    size_t bytes = 0;
    const UINT8 *played = plat_audio_headless_played(&bytes);
    ASSERT_EQ(bytes, 735u * 4);
    EXPECT_EQ(played[0], 0x34);
    EXPECT_EQ(played[1], 0x12);
}

// A device that overtakes the writer plays silence, not the lap before.
TEST_F(HostSound, AnOvertakenWriterIsHeardAsSilence)
{
    video_options.throttle = 0;
    open(44100, 60.0f, true);
    osd_audio_push_frame(samples.data());
    // Two full laps, of which only the start of the first was ever written; everything in the
    // second must have been cleared.
    plat_audio_headless_play(2 * as.buffer_size);
    size_t bytes = 0;
    const UINT8 *played = plat_audio_headless_played(&bytes);
    ASSERT_EQ(bytes, 2u * (size_t)as.buffer_size);
    EXPECT_EQ(played[0], 0x34);
    EXPECT_EQ(played[1], 0x12);
    for (size_t i = (size_t)as.buffer_size; i < bytes; i++) ASSERT_EQ(played[i], 0) << i;
}

// The write position stays put when the write fails, so the lost frame leaves no gap in the ring.
TEST_F(HostSound, FailedWriteCountsAnUnderflow)
{
    video_options.throttle = 0;
    open(44100, 60.0f, false);
    plat_audio_headless_fail_writes(1);
    osd_audio_push_frame(samples.data());
    EXPECT_EQ(as.underflows, 1);
    EXPECT_EQ(as.write_pos, 0);
}

// A device that cannot be opened: one line on the terminal with the sound
// library's reason and the way to silence it, the code in the log, and the
// counts still follow the frame rate. The line without a reason has no
// empty brackets.
TEST_F(HostSound, NoSoundDeviceIsToldInOneLineAndLogged)
{
    const struct {
        const char *reason, *line;
    } cases[] = {
        {"ALSA: Couldn't open audio device: No such file or directory",
         "no sound device (ALSA: Couldn't open audio device: No such file or directory): "
         "running without sound; -nosound turns sound off\n"},
        {"", "no sound device: running without sound; -nosound turns sound off\n"},
    };
    std::string dir = test_temp_dir("nosound");
    ASSERT_FALSE(dir.empty());
    char old_cwd[4096];
    ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
    // error.log is opened in the current folder, so the test moves to one of its own.
    ASSERT_EQ(chdir(dir.c_str()), 0);
    for (const auto &c : cases) {
        video_options.throttle = 0;
        remove("error.log");
        log_enabled = 1;
        ASSERT_EQ(errorlog_open(), 0);
        plat_audio_headless_fail_open(c.reason);
        testing::internal::CaptureStderr();
        open(44100, 60.0f, true);
        std::string err = testing::internal::GetCapturedStderr();
        // Closing the log writes it out before it is read back below.
        errorlog_close();
        log_enabled = 0;
        EXPECT_EQ(err, c.line);
        std::ifstream log("error.log");
        std::string logged((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(logged, "Error creating sound device: 00000001\n");
        // There is no device, yet the counts stay at 735, so code that paces itself by samples
        // sees no difference.
        EXPECT_EQ(as.device, 0);
        EXPECT_EQ(first, 735);
        EXPECT_EQ(osd_audio_push_frame(samples.data()), 735);
        EXPECT_EQ(as.underflows, 0);
        osd_audio_close();
    }
    // Goes back first, since the folder about to be removed is still the current one.
    ASSERT_EQ(chdir(old_cwd), 0);
    std::filesystem::remove_all(dir);
}

// A sample rate of zero means sound is off, so no device is opened at all.
TEST_F(HostSound, SoundOffGivesZeroCountsAndNoDevice)
{
    open(0, 60.0f, true);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(as.device, 0);
    EXPECT_EQ(osd_audio_push_frame(samples.data()), 0);
}

// The attenuation is limited to -32 to 0 decibels and reaches the device in hundredths, so -40
// becomes -32 and then -3200. Muting sets the device to -10000 but keeps the chosen value, which
// comes back when sound is audible again.
TEST_F(HostSound, AttenuationIsClampedAndSetsTheVolume)
{
    open(44100, 60.0f, false);
    osd_attenuation_set(5);
    EXPECT_EQ(osd_attenuation_get(), 0);
    osd_attenuation_set(-40);
    EXPECT_EQ(osd_attenuation_get(), -32);
    EXPECT_EQ(plat_audio_headless_volume(), -3200);
    osd_audio_set_audible(0);
    EXPECT_EQ(plat_audio_headless_volume(), -10000);
    osd_audio_set_audible(1);
    EXPECT_EQ(plat_audio_headless_volume(), -3200);
}

}  // namespace
