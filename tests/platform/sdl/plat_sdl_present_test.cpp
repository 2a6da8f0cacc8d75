// The SDL display over SDL's dummy driver, which saves every frame it is
// given to a file: a picture the same as the one shown is not shown again
// (pause, waiting screens), a changed one or an exposed window is.
#include <gtest/gtest.h>

#if ZYLA_HAVE_SDL2
#include <SDL.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/plat_display.h"
#include "platform/sdl/plat_sdl.h"
#include "support/zyla_test.h"

namespace {

class SdlPresent : public ZylaTest {
protected:
    // The dummy driver saves its frames into the current directory, so the test moves into dir for
    // its duration, and was holds the path to go back to.
    std::string dir, was;
    const PlatDisplayBackend &be = plat_display_sdl;
    std::string headless;   // ZYLA_HEADLESS as the test found it

    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = test_temp_dir("sdl-present");
        ASSERT_FALSE(dir.empty());
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        was = cwd;
        ASSERT_EQ(chdir(dir.c_str()), 0);
        if (const char *h = getenv("ZYLA_HEADLESS"))
            headless = h;
        // The variables have to be in place before the first SDL video call below, since SDL reads
        // the driver's name when its video part starts.
        unsetenv("ZYLA_HEADLESS");
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_VIDEO_DUMMY_SAVE_FRAMES", "1", 1);
        ASSERT_TRUE(plat_sdl_video_available()) << SDL_GetError();
        ASSERT_EQ(be.open("test", 64, 48), 0);
    }
    void TearDown() override
    {
        be.close();
        SDL_Quit();
        // The environment as the next test expects it.
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("SDL_VIDEO_DUMMY_SAVE_FRAMES");
        if (!headless.empty())
            setenv("ZYLA_HEADLESS", headless.c_str(), 1);
        if (DIR *d = opendir(dir.c_str())) {
            // Names with a leading dot are passed over, which keeps "." and ".." out of the unlink
            // calls.
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    unlink((dir + "/" + e->d_name).c_str());
            closedir(d);
        }
        // The process leaves the directory before removing it. rmdir works on an empty directory,
        // hence the unlink loop first.
        EXPECT_EQ(chdir(was.c_str()), 0);
        rmdir(dir.c_str());
        ZylaTest::TearDown();
    }
    // Frames the driver was given so far.
    int frames()
    {
        // Counts the saved files by their first ten characters, "SDL_window", so one more file
        // means one more frame was shown.
        int n = 0;
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d))
                n += strncmp(e->d_name, "SDL_window", 10) == 0;
            closedir(d);
        }
        return n;
    }
    // Queues an exposed event and pumps it through the back end, which has to report it. The next
    // present or flip must then show its picture even if nothing in it changed.
    void expose()
    {
        SDL_Event e = {};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_EXPOSED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        EXPECT_NE(be.pump() & PLAT_EVENT_EXPOSE, 0);
    }
};

TEST_F(SdlPresent, TheWindowsOwnPictureIsShownOnlyWhenItChanged)
{
    UINT32 px[16 * 8] = {};
    px[5] = 0xff0000;
    be.present(px, 16 * 4, 16, 8, 32, 4, 4, 0);
    EXPECT_EQ(frames(), 1);
    be.present(px, 16 * 4, 16, 8, 32, 4, 4, 0);
    EXPECT_EQ(frames(), 1) << "the same picture again";
    // The pixels are the same and x alone goes from 4 to 5, so the position counts as part of the
    // picture.
    be.present(px, 16 * 4, 16, 8, 32, 5, 4, 0);
    EXPECT_EQ(frames(), 2) << "moved";
    px[6] = 0x00ff00;
    be.present(px, 16 * 4, 16, 8, 32, 5, 4, 0);
    EXPECT_EQ(frames(), 3) << "changed";
    expose();
    be.present(px, 16 * 4, 16, 8, 32, 5, 4, 0);
    EXPECT_EQ(frames(), 4) << "the window asked for its picture";
}

TEST_F(SdlPresent, AStretchedSurfaceIsShownOnlyWhenItChanged)
{
    int caps = 0;
    ASSERT_EQ(be.output_open(0, &caps), PLAT_OK);
    PlatPixelFormat f;
    int w = 0, h = 0;
    ASSERT_EQ(be.primary_create(0, &f, &w, &h), PLAT_OK);
    ASSERT_EQ(be.blit_surface_create(32, 16, 0, &f), PLAT_OK);
    const PlatRect src = {0, 0, 32, 16}, dst = {0, 0, 64, 32};
    // Fills all 16 rows of the blit surface with one byte value, stretches it to twice its size
    // (32x16 to 64x32) and flips. Equal values therefore give equal pictures.
    auto draw = [&](UINT8 value) {
        UINT8 *pixels = nullptr;
        int pitch = 0;
        ASSERT_EQ(be.surface_lock(PLAT_SURFACE_BLIT, 1, &pixels, &pitch), PLAT_OK);
        memset(pixels, value, (size_t)pitch * 16);
        be.surface_unlock(PLAT_SURFACE_BLIT);
        ASSERT_EQ(be.stretch(&src, &dst), PLAT_OK);
        ASSERT_EQ(be.flip(0), PLAT_OK);
    };
    // Counted from here, so frames shown while the output was opened do not matter.
    const int before = frames();
    draw(0x40);
    EXPECT_EQ(frames(), before + 1);
    draw(0x40);
    draw(0x40);
    EXPECT_EQ(frames(), before + 1) << "the same picture again";
    draw(0x80);
    EXPECT_EQ(frames(), before + 2) << "changed";
    const PlatRect corner = {0, 0, 4, 4};
    // The source stays at 0x80, but the primary surface no longer matches it. The next draw must
    // therefore be shown, although its value is the one drawn last.
    ASSERT_EQ(be.fill(PLAT_SURFACE_PRIMARY, &corner), PLAT_OK);
    draw(0x80);
    EXPECT_EQ(frames(), before + 3) << "a fill took part of it away";
    expose();
    draw(0x80);
    EXPECT_EQ(frames(), before + 4) << "the window asked for its picture";
    be.output_close();
}

}  // namespace
#endif
