// POSIX form of the requests to end.
#include "platform/plat_quit.h"

#include <csignal>
#include <cstring>
#include <ctime>
#include <unistd.h>

#include "platform/plat.h"
#include "platform/plat_stdio.h"

namespace {

const int quit_signals[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t requested;
// Who sent the first request, and when: tools such as timeout signal the
// process and then its whole group, so one request arrives twice at once.
pid_t requested_by;
struct timespec requested_at;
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

// The same signal again from the same sending process within this time is
// the same request, not a second one.
constexpr long PLAT_QUIT_ECHO_NS = 500000000L;

long plat_quit_ns_since(const struct timespec &t)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long)(now.tv_sec - t.tv_sec) * 1000000000L + (now.tv_nsec - t.tv_nsec);
}

void plat_quit_handler(int sig, siginfo_t *info, void *)
{
    pid_t sender = info && info->si_code == SI_USER ? info->si_pid : 0;
    if (!requested) {
        requested = sig;
        requested_by = sender;
        clock_gettime(CLOCK_MONOTONIC, &requested_at);
        // A run stuck inside a frame never reaches its orderly end: it is
        // ended by the watchdog when the end is not done in time.
        alarm(PLAT_QUIT_GRACE_SECONDS);
        return;
    }
    if (sender != 0 && sender == requested_by && sig == requested &&
        plat_quit_ns_since(requested_at) < PLAT_QUIT_ECHO_NS)
        return;
    // asked twice: end now, what the unfinished writes left removed
    if (void (*hook)() = abandon_hook)
        hook();
    plat_quit_now(sig);
}

// The request was not served in time: the run is given up without its
// saves, what their unfinished writes left removed.
void plat_quit_watchdog(int, siginfo_t *, void *)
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

// Installs `action` for `sig` (it learns who sent the signal), or with
// `action` NULL the system's default.
int plat_quit_set(int sig, void (*action)(int, siginfo_t *, void *))
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    if (action) {
        sa.sa_sigaction = action;
        sa.sa_flags = SA_SIGINFO;
    } else {
        sa.sa_handler = SIG_DFL;
    }
    sigemptyset(&sa.sa_mask);
    // The three wait for each other, so a second one finds the first
    // recorded.
    for (int s : quit_signals)
        sigaddset(&sa.sa_mask, s);
    return sigaction(sig, &sa, nullptr);
}

int plat_quit_set_all(void (*handler)(int, siginfo_t *, void *), void (*watchdog)(int, siginfo_t *, void *))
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
    plat_quit_set_all(nullptr, nullptr);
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
