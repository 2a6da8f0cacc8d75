// Whether the SDL back ends are used: without a display the program is
// headless as with ZYLA_HEADLESS=1 and SDL is never started (its probes
// print on the terminal); ZYLA_HEADLESS=0 or a named SDL video driver
// leaves the choice to SDL. Each test runs in a process of its own.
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
    const char *headless, *display, *wayland, *driver;  // nullptr = unset
    int video;     // plat_sdl_video_available
    bool started;  // SDL's video was started (and kept)
};

const Case cases[] = {
    {"headless_asked", "1", ":0", nullptr, nullptr, 0, false},
    {"headless_asked_over_a_driver", "1", nullptr, nullptr, "dummy", 0, false},
    {"no_display", nullptr, nullptr, nullptr, nullptr, 0, false},
    {"empty_display", nullptr, "", "", nullptr, 0, false},
    {"headless_0_without_display", "0", nullptr, nullptr, "dummy", 1, true},
    {"driver_named_without_display", nullptr, nullptr, nullptr, "dummy", 1, true},
    {"dummy_named_with_headless_0", "0", ":987654", nullptr, "dummy", 1, true},
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

void put(const char *name, const char *value)
{
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

// SDL's D-Bus use would start a session bus through the named X display and
// keep its blocks past the end: a bus that is not there.
void no_session_bus() { setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1); }

class SdlChoice : public ::testing::TestWithParam<Case> {};

TEST_P(SdlChoice, VideoAndSoundFollowTheDisplay)
{
    const Case &c = GetParam();
    no_session_bus();
    put("ZYLA_HEADLESS", c.headless);
    put("DISPLAY", c.display);
    put("WAYLAND_DISPLAY", c.wayland);
    put("SDL_VIDEODRIVER", c.driver);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_EQ(plat_sdl_video_available(), c.video);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO) != 0, c.started);
    EXPECT_EQ(plat_sdl_display_unreached(), nullptr) << "nothing unreached to tell";
    if (!c.video) {
        EXPECT_EQ(plat_sdl_audio_available(), 0);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "no sound device probed";
    }
    SDL_Quit();
}

INSTANTIATE_TEST_SUITE_P(Env, SdlChoice, ::testing::ValuesIn(cases),
                         [](const auto &info) { return std::string(info.param.name); });

// A display that is named but cannot be reached, with SDL left to choose:
// whatever SDL falls back to (nothing, or a driver that shows nothing), the
// program is headless, knows which display it missed, and SDL's probing
// (Wayland's complaint of XDG_RUNTIME_DIR) stays off the error stream.
TEST(SdlChoiceFallback, AnUnreachableDisplayIsNoDisplay)
{
    no_session_bus();
    unsetenv("ZYLA_HEADLESS");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_RUNTIME_DIR");
    setenv("DISPLAY", ":987654", 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(plat_sdl_video_available(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    ASSERT_NE(plat_sdl_display_unreached(), nullptr);
    EXPECT_STREQ(plat_sdl_display_unreached(), ":987654");
    SDL_Quit();
}

}  // namespace
#endif
