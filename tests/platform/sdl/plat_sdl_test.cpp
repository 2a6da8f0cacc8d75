// The SDL input back end over SDL's dummy video driver: key events pushed
// into SDL's queue reach the key states under their PC scan codes, and a
// press and release that both arrive between two polls is not lost.
#include <gtest/gtest.h>

#if ZYLA_HAVE_SDL2
#include <SDL.h>

#include <cstdlib>
#include <string>

#include "platform/plat_display.h"
#include "platform/plat_input.h"
#include "platform/sdl/plat_sdl.h"
#include "support/zyla_test.h"

namespace {

const UINT32 PC_X = 45;   // the X key's PC scan code

class SdlInput : public ZylaTest {
protected:
    std::string headless;
    bool had_headless = false;

    void SetUp() override
    {
        ZylaTest::SetUp();
        // The dummy driver needs no display; the tests run with
        // ZYLA_HEADLESS set, which keeps SDL away, so it is lifted here.
        if (const char *h = getenv("ZYLA_HEADLESS")) {
            had_headless = true;
            headless = h;
        }
        unsetenv("ZYLA_HEADLESS");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(plat_sdl_video_available()) << SDL_GetError();
        ASSERT_EQ(plat_display_sdl.open("test", 64, 48), 0);
    }
    void TearDown() override
    {
        plat_display_sdl.close();
        plat_input_release_all();
        if (had_headless)
            setenv("ZYLA_HEADLESS", headless.c_str(), 1);
        ZylaTest::TearDown();
    }
    static void push_key(SDL_Scancode code, bool down)
    {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = code;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
};

TEST_F(SdlInput, ATapBetweenTwoPollsReadsDownAtTheNextPollOnly)
{
    plat_input_poll();
    // Down and up within one frame: both events come in the same pump.
    push_key(SDL_SCANCODE_X, true);
    push_key(SDL_SCANCODE_X, false);
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 1) << "the poll after the tap sees it";
    plat_input_poll();
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 0) << "and the one after sees it released";

    // A held key stays down across polls and reads up once released.
    push_key(SDL_SCANCODE_X, true);
    plat_display_sdl.pump();
    plat_input_poll();
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 1);
    push_key(SDL_SCANCODE_X, false);
    plat_display_sdl.pump();
    EXPECT_EQ(plat_keycode_raw(PC_X), 0);
}

}  // namespace
#endif
