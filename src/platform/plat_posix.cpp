// The system layer over POSIX (Linux): mmap pages, the monotonic clock,
// dirent scans, stat, the terminal and signal handlers.
#include "platform/plat.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The layer's state. It is the process's, not a run's: the terminal's saved
// mode and the signal handlers must outlive any machine, so that the
// terminal always gets its mode back. No module reset clears it.
namespace {

struct PosixState {
    size_t page_size = 0;   // asked once
    struct termios console_saved = {};
    volatile sig_atomic_t console_state = 0;   // 0 not looked at, 1 raw terminal, -1 no terminal
    volatile sig_atomic_t console_raw_now = 0; // the raw mode is in force
    volatile sig_atomic_t console_wanted = 0;  // raw mode until the program gives it back
    int stdin_ended = 0;
    int told_background = 0;   // "not the terminal's foreground job" was said
    plat_fault_handler fault_handler = nullptr;
    volatile sig_atomic_t fault_running = 0;
    // The fault handler runs on a stack of its own, so that a stack
    // overflow is reported too.
    alignas(16) char fault_stack[256 * 1024] = {};
};
PosixState posix;

}  // namespace

// ---------------------------------------------------------------------------
// Pages

size_t plat_page_size()
{
    if (posix.page_size == 0)
        posix.page_size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return posix.page_size;
}

void *plat_page_reserve(size_t bytes)
{
    void *base = mmap(nullptr, bytes, PROT_NONE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return base == MAP_FAILED ? nullptr : base;
}

int plat_page_commit(void *addr, size_t bytes)
{
    // A fresh anonymous mapping over the range: readable, writable, zeroed,
    // and charged against the system's commit limit.
    void *p = mmap(addr, bytes, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    return p == MAP_FAILED ? -1 : 0;
}

int plat_page_release(void *base, size_t bytes)
{
    return munmap(base, bytes);
}

void plat_page_advise_large(void *addr, size_t bytes)
{
#ifdef MADV_HUGEPAGE
    madvise(addr, bytes, MADV_HUGEPAGE);
#else
    (void)addr;
    (void)bytes;
#endif
}

// ---------------------------------------------------------------------------
// Clock

INT64 plat_ticks()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<INT64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

INT64 plat_ticks_per_second()
{
    return 1000000000;
}

void plat_sleep_ms(UINT32 ms)
{
    struct timespec left;
    left.tv_sec = ms / 1000;
    left.tv_nsec = static_cast<long>(ms % 1000) * 1000000;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

// ---------------------------------------------------------------------------
// Directories and file status

static void plat_stat_fill(const struct stat &s, PlatFileStat *st)
{
    st->size = S_ISREG(s.st_mode) ? static_cast<UINT64>(s.st_size) : 0;
    st->mtime = static_cast<INT64>(s.st_mtime);
    st->is_file = S_ISREG(s.st_mode) ? 1 : 0;
    st->is_dir = S_ISDIR(s.st_mode) ? 1 : 0;
}

int plat_stat(const char *path, PlatFileStat *st)
{
    struct stat s;
    if (stat(path, &s) != 0)
        return -1;
    plat_stat_fill(s, st);
    return 0;
}

int plat_dir_open(PlatDir *dir, const char *path)
{
    dir->handle = opendir(path);
    dir->entry = PlatDirEntry{};
    return dir->handle ? 0 : -1;
}

const PlatDirEntry *plat_dir_next(PlatDir *dir)
{
    DIR *d = static_cast<DIR *>(dir->handle);
    if (!d)
        return nullptr;
    for (;;) {
        struct dirent *e = readdir(d);
        if (!e)
            return nullptr;
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        dir->entry.name = e->d_name;
        if (e->d_type == DT_REG || e->d_type == DT_DIR) {
            dir->entry.is_file = e->d_type == DT_REG;
            dir->entry.is_dir = e->d_type == DT_DIR;
        } else {
            // Links and file systems that do not tell the type: ask.
            struct stat s;
            bool known = fstatat(dirfd(d), e->d_name, &s, 0) == 0;
            dir->entry.is_file = known && S_ISREG(s.st_mode);
            dir->entry.is_dir = known && S_ISDIR(s.st_mode);
        }
        return &dir->entry;
    }
}

void plat_dir_close(PlatDir *dir)
{
    if (dir->handle)
        closedir(static_cast<DIR *>(dir->handle));
    dir->handle = nullptr;
}

// ---------------------------------------------------------------------------
// Console keyboard and the terminal

static void plat_console_restore_mode()
{
    // Async-signal-safe. With SIGTTOU blocked, a process moved to the
    // background meanwhile is not stopped.
    if (posix.console_state == 1 && posix.console_raw_now) {
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        tcsetattr(STDIN_FILENO, TCSANOW, &posix.console_saved);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        posix.console_raw_now = 0;
    }
}

static void plat_console_restore_at_exit()
{
    plat_console_restore();
}

// The raw mode: bytes as they come, no echo, no flow control, Enter as CR.
// Signal keys (Ctrl-C, Ctrl-Z) keep working.
static void plat_console_apply_raw()
{
    struct termios raw = posix.console_saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    sigset_t ttou, old;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    sigprocmask(SIG_BLOCK, &ttou, &old);
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        posix.console_raw_now = 1;
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

static bool plat_console_foreground()
{
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Ctrl-Z: the terminal gets its mode back before the process stops, and the
// raw mode returns when it goes on in the foreground.
static void plat_console_on_stop(int)
{
    int saved_errno = errno;
    plat_console_restore_mode();
    signal(SIGTSTP, SIG_DFL);
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    raise(SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &tstp, nullptr);   // stops here until SIGCONT
    sigprocmask(SIG_BLOCK, &tstp, nullptr);
    signal(SIGTSTP, plat_console_on_stop);
    errno = saved_errno;
}

static void plat_console_on_continue(int)
{
    int saved_errno = errno;
    if (posix.console_state == 1 && posix.console_wanted && !posix.console_raw_now &&
        plat_console_foreground())
        plat_console_apply_raw();
    errno = saved_errno;
}

// A signal that ends the process by default: the terminal first.
static void plat_console_on_end(int sig)
{
    plat_console_restore();
    signal(sig, SIG_DFL);
    raise(sig);
}

// Takes a signal only when nobody else handles it yet.
static void plat_console_take_signal(int sig, void (*handler)(int))
{
    struct sigaction now;
    if (sigaction(sig, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) ||
        now.sa_handler != SIG_DFL)
        return;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// Switches a terminal on stdin to raw input without echo, once. A process
// in the background leaves the terminal alone and reads no keys until it is
// brought to the foreground; it says so once, or the keys typed there (which
// the terminal echoes) would seem lost.
static bool plat_console_ready()
{
    // (a terminal that is not ours to control has no foreground for us)
    if (posix.console_state == 0 && isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) > 0 &&
        !plat_console_foreground()) {
        if (!posix.told_background) {
            posix.told_background = 1;
            fprintf(stderr, "not the terminal's foreground job: keys typed there are read once "
                            "this run is brought to the foreground (fg, or timeout --foreground)\n");
        }
        return false;
    }
    if (posix.console_state == 0) {
        posix.console_state = -1;
        if (isatty(STDIN_FILENO) && plat_console_foreground() &&
            tcgetattr(STDIN_FILENO, &posix.console_saved) == 0) {
            posix.console_state = 1;
            atexit(plat_console_restore_at_exit);
            plat_console_take_signal(SIGTSTP, plat_console_on_stop);
            plat_console_take_signal(SIGCONT, plat_console_on_continue);
            static const int ending[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
            for (int sig : ending)
                plat_console_take_signal(sig, plat_console_on_end);
        }
    }
    return posix.console_state == 1;
}

int plat_stdin_is_terminal() { return isatty(STDIN_FILENO) ? 1 : 0; }

int plat_console_key_waiting()
{
    if (!plat_console_ready() || !plat_console_foreground())
        return 0;
    if (!posix.console_raw_now) {
        // The first key call, or the first after the mode was given back.
        posix.console_wanted = 1;
        plat_console_apply_raw();
        if (!posix.console_raw_now)
            return 0;
    }
    struct pollfd p = {STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN) ? 1 : 0;
}

int plat_console_read_key()
{
    if (!plat_console_key_waiting())
        return -1;
    unsigned char c;
    return read(STDIN_FILENO, &c, 1) == 1 ? c : -1;
}

int plat_stdin_read(UINT8 *buffer, int size)
{
    if (posix.stdin_ended || size <= 0)
        return posix.stdin_ended ? -1 : 0;
    if (isatty(STDIN_FILENO)) {
        // A terminal in the background, or one that cannot be switched,
        // gives no keys for now.
        if (!plat_console_key_waiting())
            return 0;
    } else {
        struct pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0)
            return 0;
        if (p.revents & POLLNVAL) {
            posix.stdin_ended = 1;
            return -1;
        }
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
            return 0;
    }
    ssize_t got = read(STDIN_FILENO, buffer, static_cast<size_t>(size));
    if (got > 0)
        return static_cast<int>(got);
    if (got < 0 && (errno == EAGAIN || errno == EINTR))
        return 0;
    // End of input (or an error that will not pass): no more keys.
    posix.stdin_ended = 1;
    return -1;
}

void plat_console_restore()
{
    // Async-signal-safe: the fault handler calls this too.
    posix.console_wanted = 0;
    plat_console_restore_mode();
}

// ---------------------------------------------------------------------------
// Fatal signals

static const int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};

static void plat_fault_registers(PlatFaultInfo *info, const ucontext_t *uc)
{
#if defined(__x86_64__)
    static const struct {
        const char *name;
        int index;
    } regs[] = {
        {"RAX", REG_RAX}, {"RBX", REG_RBX}, {"RCX", REG_RCX}, {"RDX", REG_RDX},
        {"RSI", REG_RSI}, {"RDI", REG_RDI}, {"RBP", REG_RBP}, {"RSP", REG_RSP},
        {"R8", REG_R8},   {"R9", REG_R9},   {"R10", REG_R10}, {"R11", REG_R11},
        {"R12", REG_R12}, {"R13", REG_R13}, {"R14", REG_R14}, {"R15", REG_R15},
        {"RIP", REG_RIP}, {"EFL", REG_EFL},
    };
    const greg_t *g = uc->uc_mcontext.gregs;
    for (const auto &r : regs) {
        PlatRegister &out = info->registers[info->register_count++];
        out.name = r.name;
        out.value = static_cast<UINT64>(g[r.index]);
    }
    info->pc = static_cast<UINT64>(g[REG_RIP]);
    info->sp = static_cast<UINT64>(g[REG_RSP]);
    // A page fault (trap 14) tells in bit 1 of its error code whether it wrote.
    if (info->signal == SIGSEGV && g[REG_TRAPNO] == 14)
        info->access = (g[REG_ERR] & 2) ? PLAT_ACCESS_WRITE : PLAT_ACCESS_READ;
#else
    (void)info;
    (void)uc;
#endif
}

static void plat_fault_default(int sig)
{
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_DFL;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
}

static void plat_fault_dispatch(int sig, siginfo_t *si, void *context)
{
    plat_console_restore();
    plat_fault_handler handler = posix.fault_handler;
    if (!posix.fault_running && handler) {
        posix.fault_running = 1;
        PlatFaultInfo info;
        memset(&info, 0, sizeof info);
        info.signal = sig;
        info.code = si->si_code;
        // A signal sent with kill() or sigqueue() carries the sender in
        // place of a fault address.
        if (si->si_code <= 0) {
            info.sent = 1;
            info.sender_pid = si->si_pid;
        } else {
            info.address = reinterpret_cast<UINT64>(si->si_addr);
        }
        info.access = PLAT_ACCESS_UNKNOWN;
        plat_fault_registers(&info, static_cast<const ucontext_t *>(context));
        handler(&info);
    }
    // End by the same signal: it stays blocked until this handler returns,
    // then the default action ends the process.
    plat_fault_default(sig);
    raise(sig);
}

int plat_fault_hook(plat_fault_handler handler)
{
    if (!handler) {
        for (int sig : fault_signals)
            plat_fault_default(sig);
        posix.fault_handler = nullptr;
        return 0;
    }

    stack_t ss;
    memset(&ss, 0, sizeof ss);
    ss.ss_sp = posix.fault_stack;
    ss.ss_size = sizeof posix.fault_stack;
    if (sigaltstack(&ss, nullptr) != 0)
        return -1;

    posix.fault_handler = handler;
    posix.fault_running = 0;
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = plat_fault_dispatch;
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&sa.sa_mask);
    // Block the other fatal signals while the handler runs: a second fault
    // in the handler then ends the process at once.
    for (int sig : fault_signals)
        sigaddset(&sa.sa_mask, sig);
    for (int sig : fault_signals)
        if (sigaction(sig, &sa, nullptr) != 0)
            return -1;
    return 0;
}
