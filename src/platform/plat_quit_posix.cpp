// POSIX form of the requests to end.
#include "platform/plat_quit.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "platform/plat.h"
#include "platform/plat_stdio.h"

namespace {

const int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t requested;
void (*volatile abandon_hook)();
int hold_depth;
sigset_t hold_saved;

// Ends the process by `sig` as the system would, the console put back
// first; nothing of the program's own exit runs (no half-made saves).
[[noreturn]] void plat_quit_now(int sig)
{
    plat_console_restore();
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

void plat_quit_handler(int sig)
{
    if (!requested) {
        requested = sig;
        // A run stuck inside a frame never reaches its orderly end: it is
        // ended by the watchdog when the end is not done in time.
        alarm(PLAT_QUIT_GRACE_SECONDS);
        return;
    }
    // asked twice: end now, what the unfinished writes left removed
    if (void (*hook)() = abandon_hook)
        hook();
    plat_quit_now(sig);
}

// The request was not served in time: the run is given up without its
// saves, what their unfinished writes left removed.
void plat_quit_watchdog(int)
{
    if (!requested)
        return;
    if (void (*hook)() = abandon_hook)
        hook();
    plat_console_restore();
    static_assert(PLAT_QUIT_GRACE_SECONDS == 5, "the message names the grace time");
    static const char message[] = "quit not served within 5 s: ended without saving\n";
    // a stderr that takes nothing cannot hold the end
    plat_write_no_wait(STDERR_FILENO, message, sizeof message - 1);
    _exit(PLAT_QUIT_ABANDONED_STATUS);
}

int plat_quit_set(int sig, void (*handler)(int))
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // The three wait for each other, so a second one finds the first
    // recorded.
    for (int s : quit_signals)
        sigaddset(&sa.sa_mask, s);
    return sigaction(sig, &sa, nullptr);
}

int plat_quit_set_all(void (*handler)(int), void (*watchdog)(int))
{
    int result = 0;
    for (int sig : quit_signals)
        if (plat_quit_set(sig, handler) != 0)
            result = -1;
    if (plat_quit_set(SIGALRM, watchdog) != 0)
        result = -1;
    return result;
}

}  // namespace

int plat_quit_signals_install()
{
    requested = 0;
    return plat_quit_set_all(plat_quit_handler, plat_quit_watchdog);
}

void plat_quit_signals_remove()
{
    alarm(0);
    plat_quit_set_all(SIG_DFL, SIG_DFL);
    requested = 0;
}

int plat_quit_requested() { return requested; }

void plat_quit_hold()
{
    if (hold_depth++ > 0)
        return;
    sigset_t set;
    sigemptyset(&set);
    for (int s : quit_signals)
        sigaddset(&set, s);
    sigaddset(&set, SIGALRM);
    sigprocmask(SIG_BLOCK, &set, &hold_saved);
}

void plat_quit_release()
{
    if (hold_depth <= 0 || --hold_depth > 0)
        return;
    sigprocmask(SIG_SETMASK, &hold_saved, nullptr);
}

void plat_quit_on_abandon(void (*remove_temporaries)()) { abandon_hook = remove_temporaries; }

void plat_quit_ignore_size_limit() { signal(SIGXFSZ, SIG_IGN); }
