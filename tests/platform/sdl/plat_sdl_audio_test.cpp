// The SDL sound device that cannot be opened: the open fails with SDL's
// reason, the sound library's own probing stays off the error stream, and
// SDL's sound is stopped again. Each test runs in a process of its own.
#include <gtest/gtest.h>

#if ZYLA_HAVE_SDL2
#include <SDL.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/sdl/plat_sdl.h"

namespace {

struct Case {
    const char *name;
    const char *driver, *card;   // SDL_AUDIODRIVER, ALSA_CARD (nullptr = unset)
    const char *reason;          // the start of SDL's reason
};

const Case cases[] = {
    // alsa-lib walks its configuration on stderr for a card that is not there.
    {"alsa_without_the_card", "alsa", "zyla_no_card", "ALSA: Couldn't open audio device"},
    {"driver_sdl_does_not_have", "zyla_no_driver", nullptr,
     "Audio target 'zyla_no_driver' not available"},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class SdlAudioOpen : public ::testing::TestWithParam<Case> {};

TEST_P(SdlAudioOpen, FailsWithSdlsReasonAndPrintsNothing)
{
    const Case &c = GetParam();
    setenv("SDL_AUDIODRIVER", c.driver, 1);
    if (c.card)
        setenv("ALSA_CARD", c.card, 1);
    testing::internal::CaptureStderr();
    int opened = plat_audio_sdl.open(44100, 2, 65536);
    std::string err = testing::internal::GetCapturedStderr();
    if (opened == 0) {
        plat_audio_sdl.close();
        GTEST_SKIP() << "a sound device opened";
    }
    EXPECT_EQ(opened, -1);
    EXPECT_EQ(err, "");
    ASSERT_NE(plat_audio_sdl.error, nullptr);
    EXPECT_EQ(std::string(plat_audio_sdl.error()).rfind(c.reason, 0), 0u) << plat_audio_sdl.error();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "SDL's sound left running";
    SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(Env, SdlAudioOpen, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
#endif
