// Keyboard LEDs through Xlib's keyboard extension or the console's LED
// ioctls. On X, Num Lock and Caps Lock are set as their lock modifiers (as
// pressing the keys would), Scroll Lock as its named indicator; on a
// virtual terminal the console's LED state is set.
#include "platform/sdl/plat_leds.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <initializer_list>

#if defined(__linux__)
#include <linux/kd.h>
#endif

#if ZYLA_HAVE_X11
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

namespace {

enum { NUM = 1, CAPS = 2, SCROLL = 4 };

int tried;
const char *method = "none";
int console_fd = -1;

#if ZYLA_HAVE_X11
Display *x_display;
unsigned int num_mask;

bool x11_open()
{
    const char *name = getenv("DISPLAY");
    if (!name || !*name)
        return false;
    int major = XkbMajorVersion, minor = XkbMinorVersion, event, error, reason;
    x_display = XkbOpenDisplay(const_cast<char *>(name), &event, &error, &major, &minor, &reason);
    if (!x_display)
        return false;
    num_mask = XkbKeysymToModifiers(x_display, XK_Num_Lock);
    return true;
}

int x11_read()
{
    XkbStateRec state;
    if (XkbGetState(x_display, XkbUseCoreKbd, &state) != Success)
        return -1;
    int bits = 0;
    if (num_mask && (state.locked_mods & num_mask))
        bits |= NUM;
    if (state.locked_mods & LockMask)
        bits |= CAPS;
    Bool on = False;
    if (XkbGetNamedIndicator(x_display, XInternAtom(x_display, "Scroll Lock", False), nullptr,
                             &on, nullptr, nullptr) &&
        on)
        bits |= SCROLL;
    return bits;
}

int x11_write(int bits)
{
    unsigned int affect = LockMask | num_mask;
    unsigned int values = (bits & CAPS ? LockMask : 0) | (bits & NUM ? num_mask : 0);
    if (!XkbLockModifiers(x_display, XkbUseCoreKbd, affect, values))
        return -1;
    XkbSetNamedIndicator(x_display, XInternAtom(x_display, "Scroll Lock", False), True,
                         (bits & SCROLL) ? True : False, False, nullptr);
    XSync(x_display, False);
    return 0;
}
#endif

#if defined(__linux__)
// The console LED bits: LED_SCR 1, LED_NUM 2, LED_CAP 4.
int to_console(int bits)
{
    return (bits & NUM ? LED_NUM : 0) | (bits & CAPS ? LED_CAP : 0) |
           (bits & SCROLL ? LED_SCR : 0);
}

bool console_open()
{
    char leds;
    for (int fd : {0, 1, 2})
        if (isatty(fd) && ioctl(fd, KDGETLED, &leds) == 0) {
            console_fd = fd;
            return true;
        }
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && ioctl(fd, KDGETLED, &leds) == 0) {
        console_fd = fd;
        return true;
    }
    if (fd >= 0)
        close(fd);
    return false;
}
#endif

void choose()
{
    if (tried)
        return;
    tried = 1;
#if ZYLA_HAVE_X11
    if (x11_open()) {
        method = "x11";
        return;
    }
#endif
#if defined(__linux__)
    if (console_open())
        method = "console";
#endif
}

}  // namespace

int plat_leds_read()
{
    choose();
#if ZYLA_HAVE_X11
    if (x_display)
        return x11_read();
#endif
#if defined(__linux__)
    char leds;
    if (console_fd >= 0 && ioctl(console_fd, KDGETLED, &leds) == 0)
        return (leds & LED_NUM ? NUM : 0) | (leds & LED_CAP ? CAPS : 0) |
               (leds & LED_SCR ? SCROLL : 0);
#endif
    return -1;
}

int plat_leds_write(int bits)
{
    choose();
#if ZYLA_HAVE_X11
    if (x_display)
        return x11_write(bits);
#endif
#if defined(__linux__)
    if (console_fd >= 0)
        return ioctl(console_fd, KDSETLED, (unsigned long)to_console(bits)) == 0 ? 0 : -1;
#endif
    (void)bits;
    return -1;
}

const char *plat_leds_method()
{
    choose();
    return method;
}

void plat_leds_close()
{
#if ZYLA_HAVE_X11
    if (x_display)
        XCloseDisplay(x_display);
    x_display = nullptr;
#endif
    if (console_fd > 2)
        close(console_fd);
    console_fd = -1;
    tried = 0;
    method = "none";
}
