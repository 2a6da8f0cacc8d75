// Votrax speech samples: phoneme and intonation to volume and rate, the
// STOP code, and samples switched off.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "devices/votrax.h"
#include "formats/wav.h"
#include "host/config.h"
#include "host/fileio.h"
#include "sndchips/mixer.h"
#include "sndchips/sound_fixture.h"


namespace {

// Phoneme codes are played on a mixer channel, and the tests check the log line, the status and
// the channel's own fields. SetUp writes two short WAV files and sets the sample path before it
// starts sound and allocates the channel. Each test calls votrax_start itself, so that it can
// change use_samples first.
class VotraxTest : public SoundRun {
protected:
    SoundLog *log = nullptr;  // also a scratch folder
    int channel = -1;
    int saved_use_samples = 0;

    void SetUp() override
    {
        SoundRun::SetUp();
        log = new SoundLog;
        saved_use_samples = core_options.use_samples;
        core_options.use_samples = 1;
        // With a null buffer getcwd allocates the string, so it is freed once copied into folder.
        char *here = getcwd(nullptr, 0);
        folder = here;
        free(here);
        mkdir("votrax", 0755);
        write_wav("votrax/A1.wav", 400);
        write_wav("votrax/STOP.wav", 100);
        fileio_set_option("samplepath", folder.c_str());
        start_sound();
        channel = mixer_allocate_channel(100);
    }
    void TearDown() override
    {
        // The files go before rmdir, which needs an empty folder, and before log, whose scratch
        // folder holds them.
        unlink("votrax/A1.wav");
        unlink("votrax/STOP.wav");
        rmdir("votrax");
        core_options.use_samples = saved_use_samples;
        delete log;
        SoundRun::TearDown();
    }
    static void write_wav(const char *name, int count)
    {
        std::vector<INT16> data((size_t)count, 1000);
        WavFile *wav = wav_file_open(name, 8000, 1);
        ASSERT_NE(wav, nullptr);
        wav_write_16(wav, data.data(), count);
        wav_file_close(wav);
    }
    std::string folder;
};

TEST_F(VotraxTest, IntonationSetsVolumeAndRate)
{
    votrax_start(channel);
    // The low six bits are the phoneme and the top two the intonation: 0xc5 is phoneme 5 at
    // intonation 3.
    votrax_w(0xc5);
    EXPECT_TRUE(log->has("Speech : A1 at intonation 3\n"));
    EXPECT_EQ(votrax_status_r(), 1);
    EXPECT_EQ(mixer_channel(channel)->left_volume, 239);
    // 768 above the file's 8000 Hz.
    EXPECT_EQ(mixer_channel(channel)->from_frequency, 8768u);

    const int volumes[] = {230, 233, 236, 239};
    for (int intonation = 0; intonation < 4; intonation++) {
        votrax_w(intonation << 6 | 5);
        EXPECT_EQ(mixer_channel(channel)->left_volume, volumes[intonation]) << intonation;
    }
}

TEST_F(VotraxTest, MissingPhonemeOnlyLogs)
{
    votrax_start(channel);
    // SetUp writes files for A1 and STOP only, so nothing starts playing.
    votrax_w(0x0c);  // M: no file
    EXPECT_TRUE(log->has("Speech : M at intonation 0\n"));
    EXPECT_EQ(votrax_status_r(), 0);
}

TEST_F(VotraxTest, StopStopsThenPlaysStopSample)
{
    votrax_start(channel);
    votrax_w(0x05);
    ASSERT_EQ(votrax_status_r(), 1);
    votrax_w(0x3f);
    EXPECT_TRUE(log->has("Speech : STOP at intonation 0\n"));
    EXPECT_EQ(votrax_status_r(), 1);  // the STOP sample
    // The length tells which sample is loaded: 100 samples of 16 bits are 200 bytes, while A1
    // would give 800.
    EXPECT_EQ(mixer_channel(channel)->data_end - mixer_channel(channel)->data_start, 200);
}

TEST_F(VotraxTest, SamplesOffOnlyLog)
{
    // Overrides SetUp's 1, before votrax_start runs.
    core_options.use_samples = 0;
    votrax_start(channel);
    votrax_w(0xc5);
    EXPECT_TRUE(log->has("Speech : A1 at intonation 3\n"));
    EXPECT_EQ(votrax_status_r(), 0);
    votrax_stop();
}

}  // namespace
