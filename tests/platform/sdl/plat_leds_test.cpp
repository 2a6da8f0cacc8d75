// Keyboard LEDs through the X server: on a virtual X screen of its own
// (Xvfb), each combination of Num, Caps and Scroll Lock set is read back,
// and what was there before is put back.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sdl/plat_leds.h"

#if ZYLA_HAVE_X11
#include <X11/Xlib.h>
#endif

namespace {

#if ZYLA_HAVE_X11
// Starts Xvfb on a free display (the server picks it) and waits until it
// answers; its number, or -1. A server that meets another starting at the
// same time may move on to a further display and tell that one too, so
// the last number told is the one waited on. The server does not start
// over when the waiting probe, its first client, leaves (-noreset).
int start_xvfb(pid_t *pid)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    *pid = fork();
    if (*pid == 0) {
        close(fds[0]);
        std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-noreset", "-nolisten", "tcp", "-screen", "0",
               "640x480x24", (char *)nullptr);
        _exit(127);
    }
    close(fds[1]);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string told;
    int display = -1;
    for (int tries = 0; tries < 300; tries++) {
        char buf[64];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0)
            told.append(buf, (size_t)n);
        size_t end = told.rfind('\n');
        if (end != std::string::npos) {
            const std::string lines = told.substr(0, end);   // the complete lines
            size_t start = lines.rfind('\n');
            display = atoi(lines.c_str() + (start == std::string::npos ? 0 : start + 1));
            const std::string name = ":" + std::to_string(display);
            if (Display *d = XOpenDisplay(name.c_str())) {
                XCloseDisplay(d);
                close(fds[0]);
                return display;
            }
        }
        if (waitpid(*pid, nullptr, WNOHANG) == *pid) {
            *pid = 0;
            break;
        }
        usleep(100000);
    }
    close(fds[0]);
    return -1;
}

TEST(PlatLeds, SetThroughTheXServerAndReadBack)
{
    pid_t server = 0;
    const int display = start_xvfb(&server);
    if (display < 0) {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
        if (const char *ci = getenv("CI"); ci && std::string(ci) == "true")
            FAIL() << "no Xvfb";
        GTEST_SKIP() << "no Xvfb";
    }
    setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    EXPECT_STREQ(plat_leds_method(), "x11");
    const int before = plat_leds_read();
    EXPECT_GE(before, 0);
    for (int bits = 0; bits < 8; bits++) {
        SCOPED_TRACE(bits);
        EXPECT_EQ(plat_leds_write(bits), 0);
        EXPECT_EQ(plat_leds_read(), bits);
    }
    EXPECT_EQ(plat_leds_write(before), 0);
    EXPECT_EQ(plat_leds_read(), before);
    plat_leds_close();
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}
#endif

}  // namespace
