// The SDL sound device over SDL's disk driver, which writes what the device
// plays to a file: a ring written whole is played once, every sample in
// order from the play position round the ring, and then silence (a played
// sample reads as zero until written again). The ring is written in one
// locked step, so what is played does not hang on when the device runs.
#include <gtest/gtest.h>

#if ZYLA_HAVE_SDL2
#include <SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/plat_sdl.h"
#include "support/zyla_test.h"

namespace {

class SdlAudio : public ZylaTest {
protected:
    std::string dir, file;
    const PlatAudioBackend &be = plat_audio_sdl;

    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = test_temp_dir("sdl-audio");
        ASSERT_FALSE(dir.empty());
        file = dir + "/played.raw";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    void TearDown() override
    {
        be.close();
        SDL_Quit();
        unlink(file.c_str());
        rmdir(dir.c_str());
        ZylaTest::TearDown();
    }
    std::vector<INT16> played()
    {
        std::vector<INT16> samples;
        if (FILE *f = fopen(file.c_str(), "rb")) {
            INT16 s;
            while (fread(&s, sizeof s, 1, f) == 1)
                samples.push_back(s);
            fclose(f);
        }
        return samples;
    }
};

TEST_F(SdlAudio, AWholeRingIsPlayedOnceInOrderThenSilence)
{
    enum { FRAMES = 16384, RING = FRAMES * 4 };
    ASSERT_EQ(be.open(44100, 2, RING), 0) << SDL_GetError();
    // Frame k: left k + 1, right -(k + 1), so each played frame tells which
    // frame of the ring it was.
    std::vector<INT16> ring(2 * FRAMES);
    for (int k = 0; k < FRAMES; k++) {
        ring[size_t(2 * k)] = INT16(k + 1);
        ring[size_t(2 * k + 1)] = INT16(-(k + 1));
    }
    ASSERT_EQ(be.write(0, ring.data(), RING), 0);
    // Once round the ring (0.37 s) and as much again, at most 10 s.
    int travelled = 0, last = be.play_position();
    for (int i = 0; i < 1000 && travelled < 2 * RING; i++) {
        SDL_Delay(10);
        const int now = be.play_position();
        travelled += (now - last + RING) % RING;
        last = now;
    }
    ASSERT_GE(travelled, 2 * RING) << "the device did not play";
    be.close();

    const std::vector<INT16> got = played();
    size_t first = 0;
    while (first < got.size() && got[first] == 0)
        first++;
    ASSERT_LT(first, got.size()) << "only silence was played";
    ASSERT_EQ(first % 2, 0u) << "a frame split";
    const int from = got[first] - 1;   // the ring frame played first
    ASSERT_GE(from, 0);
    ASSERT_LT(from, FRAMES);
    ASSERT_GE(got.size(), first + 2 * FRAMES);
    int wrong = 0;
    for (int j = 0; j < FRAMES; j++) {
        const int k = (from + j) % FRAMES;
        wrong += got[first + size_t(2 * j)] != INT16(k + 1) ||
                 got[first + size_t(2 * j + 1)] != INT16(-(k + 1));
    }
    EXPECT_EQ(wrong, 0) << "frames not played in the ring's order";
    int loud_after = 0;
    for (size_t i = first + 2 * FRAMES; i < got.size(); i++)
        loud_after += got[i] != 0;
    EXPECT_EQ(loud_after, 0) << "a played sample was played again";
}

}  // namespace
#endif
