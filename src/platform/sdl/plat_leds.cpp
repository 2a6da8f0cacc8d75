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

// The connection to the keyboard's LEDs, chosen on first use; plat_leds_close
// closes it and puts the state back to this start.
struct LedsState {
    int tried = 0;
    const char *method = "none";
    int console_fd = -1;
#if ZYLA_HAVE_X11
    Display *x_display = nullptr;
    unsigned int num_mask = 0;   // the modifier Num Lock locks
#endif
};
LedsState led_state;

#if ZYLA_HAVE_X11

bool x11_open()
{
    const char *name = getenv("DISPLAY");
    if (!name || !*name)
        return false;
    int major = XkbMajorVersion, minor = XkbMinorVersion, event, error, reason;
    led_state.x_display =
        XkbOpenDisplay(const_cast<char *>(name), &event, &error, &major, &minor, &reason);
    if (!led_state.x_display)
        return false;
    led_state.num_mask = XkbKeysymToModifiers(led_state.x_display, XK_Num_Lock);
    return true;
}

int x11_read()
{
    XkbStateRec state;
    if (XkbGetState(led_state.x_display, XkbUseCoreKbd, &state) != Success)
        return -1;
    int bits = 0;
    if (led_state.num_mask && (state.locked_mods & led_state.num_mask))
        bits |= NUM;
    if (state.locked_mods & LockMask)
        bits |= CAPS;
    Bool on = False;
    Display *d = led_state.x_display;
    if (XkbGetNamedIndicator(d, XInternAtom(d, "Scroll Lock", False), nullptr, &on, nullptr,
                             nullptr) &&
        on)
        bits |= SCROLL;
    return bits;
}

int x11_write(int bits)
{
    Display *d = led_state.x_display;
    unsigned int affect = LockMask | led_state.num_mask;
    unsigned int values = (bits & CAPS ? LockMask : 0) | (bits & NUM ? led_state.num_mask : 0);
    if (!XkbLockModifiers(d, XkbUseCoreKbd, affect, values))
        return -1;
    XkbSetNamedIndicator(d, XInternAtom(d, "Scroll Lock", False), True,
                         (bits & SCROLL) ? True : False, False, nullptr);
    XSync(d, False);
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
            led_state.console_fd = fd;
            return true;
        }
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0 && ioctl(fd, KDGETLED, &leds) == 0) {
        led_state.console_fd = fd;
        return true;
    }
    if (fd >= 0)
        close(fd);
    return false;
}
#endif

void choose()
{
    if (led_state.tried)
        return;
    led_state.tried = 1;
#if ZYLA_HAVE_X11
    if (x11_open()) {
        led_state.method = "x11";
        return;
    }
#endif
#if defined(__linux__)
    if (console_open())
        led_state.method = "console";
#endif
}

}  // namespace

int plat_leds_read()
{
    choose();
#if ZYLA_HAVE_X11
    if (led_state.x_display)
        return x11_read();
#endif
#if defined(__linux__)
    char leds;
    if (led_state.console_fd >= 0 && ioctl(led_state.console_fd, KDGETLED, &leds) == 0)
        return (leds & LED_NUM ? NUM : 0) | (leds & LED_CAP ? CAPS : 0) |
               (leds & LED_SCR ? SCROLL : 0);
#endif
    return -1;
}

int plat_leds_write(int bits)
{
    choose();
#if ZYLA_HAVE_X11
    if (led_state.x_display)
        return x11_write(bits);
#endif
#if defined(__linux__)
    if (led_state.console_fd >= 0)
        return ioctl(led_state.console_fd, KDSETLED, (unsigned long)to_console(bits)) == 0 ? 0 : -1;
#endif
    (void)bits;
    return -1;
}

const char *plat_leds_method()
{
    choose();
    return led_state.method;
}

void plat_leds_close()
{
#if ZYLA_HAVE_X11
    if (led_state.x_display)
        XCloseDisplay(led_state.x_display);
#endif
    if (led_state.console_fd > 2)
        close(led_state.console_fd);
    led_state = {};
}
