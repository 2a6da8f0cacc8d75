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
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// Pages

size_t plat_page_size()
{
    static size_t size = 0;
    if (size == 0)
        size = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return size;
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
// Console keyboard

static struct termios console_saved;
static int console_state = 0;  // 0 not looked at, 1 raw terminal, -1 no terminal

static void plat_console_restore_at_exit()
{
    plat_console_restore();
}

// Switches a terminal on stdin to unbuffered input without echo, once. A
// process in the background leaves the terminal alone (and reads no keys).
static bool plat_console_ready()
{
    if (console_state == 0) {
        console_state = -1;
        if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp() &&
            tcgetattr(STDIN_FILENO, &console_saved) == 0) {
            struct termios raw = console_saved;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            raw.c_cc[VMIN] = 0;
            raw.c_cc[VTIME] = 0;
            if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) {
                console_state = 1;
                atexit(plat_console_restore_at_exit);
            }
        }
    }
    return console_state == 1;
}

int plat_console_key_waiting()
{
    if (!plat_console_ready())
        return 0;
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

void plat_console_restore()
{
    // Async-signal-safe: the fault handler calls this too. With SIGTTOU
    // blocked, a process moved to the background meanwhile is not stopped.
    if (console_state == 1) {
        sigset_t ttou, old;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        sigprocmask(SIG_BLOCK, &ttou, &old);
        tcsetattr(STDIN_FILENO, TCSANOW, &console_saved);
        sigprocmask(SIG_SETMASK, &old, nullptr);
    }
}

// ---------------------------------------------------------------------------
// Fatal signals

static const int fault_signals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
static plat_fault_handler fault_handler = nullptr;
static volatile sig_atomic_t fault_running = 0;

// The handler runs on a stack of its own, so that a stack overflow is
// reported too.
alignas(16) static char fault_stack[256 * 1024];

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
    plat_fault_handler handler = fault_handler;
    if (!fault_running && handler) {
        fault_running = 1;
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
        fault_handler = nullptr;
        return 0;
    }

    stack_t ss;
    memset(&ss, 0, sizeof ss);
    ss.ss_sp = fault_stack;
    ss.ss_size = sizeof fault_stack;
    if (sigaltstack(&ss, nullptr) != 0)
        return -1;

    fault_handler = handler;
    fault_running = 0;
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
