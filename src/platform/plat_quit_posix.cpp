// POSIX form of the requests to end.
#include "platform/plat_quit.h"

#include <csignal>
#include <cstring>

#include "platform/plat.h"

namespace {

const int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t requested;

void plat_quit_handler(int sig)
{
    if (!requested) {
        requested = sig;
        return;
    }
    // Asked twice: end now, as the signal does by default.
    plat_console_restore();
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    raise(sig);
}

int plat_quit_set(void (*handler)(int))
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // The three wait for each other, so a second one finds the first
    // recorded.
    for (int sig : quit_signals)
        sigaddset(&sa.sa_mask, sig);
    int result = 0;
    for (int sig : quit_signals)
        if (sigaction(sig, &sa, nullptr) != 0)
            result = -1;
    return result;
}

}  // namespace

int plat_quit_signals_install()
{
    requested = 0;
    return plat_quit_set(plat_quit_handler);
}

void plat_quit_signals_remove()
{
    plat_quit_set(SIG_DFL);
    requested = 0;
}

int plat_quit_requested() { return requested; }
