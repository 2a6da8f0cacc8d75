// The system layer: the few services of the operating system that the
// emulator uses, behind one small interface. plat_posix.cpp implements it
// for POSIX systems. Display, sound and input back ends join this layer
// later; their entry points will be declared in headers of their own.
#pragma once

#include <cstddef>

#include "zytypes.h"

// ---------------------------------------------------------------------------
// Pages
//
// A reservation is a range of address space that starts out with no access.
// Parts of it are then committed for reading and writing; nothing this layer
// maps is ever executable. Addresses and sizes passed to commit and release
// are multiples of plat_page_size().

size_t plat_page_size();

// Reserves `bytes` of address space with no access, at an address the system
// chooses. Returns NULL when the system refuses.
void *plat_page_reserve(size_t bytes);

// Makes `bytes` at `addr` (inside a reservation) readable and writable; the
// pages read as zero. Returns 0 on success, -1 when the system refuses.
int plat_page_commit(void *addr, size_t bytes);

// Releases a whole reservation of `bytes` starting at `base`. Returns 0 on
// success, -1 on failure.
int plat_page_release(void *base, size_t bytes);

// Asks the system to back `bytes` at `addr`, both multiples of
// PLAT_LARGE_PAGE, with large pages where it offers them: fewer address
// translations for memory read all over. A hint; it may do nothing.
constexpr size_t PLAT_LARGE_PAGE = 2 * 1024 * 1024;
void plat_page_advise_large(void *addr, size_t bytes);

// ---------------------------------------------------------------------------
// Clock

// Current reading of a monotonic high-resolution clock, in ticks.
INT64 plat_ticks();

// Ticks per second of plat_ticks(); constant for the life of the process.
INT64 plat_ticks_per_second();

// Gives up the processor for at least `ms` milliseconds.
void plat_sleep_ms(UINT32 ms);

// ---------------------------------------------------------------------------
// Directories and file status

// One entry of a directory scan. `name` stays valid until the next call of
// plat_dir_next or plat_dir_close on the same scan. Symbolic links are
// followed, as for plat_stat.
struct PlatDirEntry {
    const char *name;
    int is_file;  // a regular file
    int is_dir;   // a directory
};

// A directory scan in progress; the caller owns the record.
struct PlatDir {
    void *handle;
    PlatDirEntry entry;
};

// Starts scanning `path`. Returns 0 on success, -1 (errno set) when the
// directory cannot be opened.
int plat_dir_open(PlatDir *dir, const char *path);

// The next entry, or NULL at the end. "." and ".." are not reported.
const PlatDirEntry *plat_dir_next(PlatDir *dir);

// Ends the scan; safe on a scan that failed to open or is already closed.
void plat_dir_close(PlatDir *dir);

struct PlatFileStat {
    UINT64 size;   // bytes, for a regular file
    INT64 mtime;   // time of last modification, seconds since 1970
    int is_file;   // a regular file
    int is_dir;    // a directory
};

// Status of the file or directory at `path`. Returns 0 when it exists, -1
// otherwise; errno then tells why (strerror gives the system's text).
int plat_stat(const char *path, PlatFileStat *st);

// ---------------------------------------------------------------------------
// Console keyboard
//
// Key presses on the console the program runs in. When the standard input
// is not a terminal there are no keys: both calls return at once, read
// nothing and report none. On a terminal, the first call switches it to
// unbuffered input without echo; the previous mode comes back at exit and
// when a fatal signal arrives.

// Nonzero when standard input is a terminal (someone may read and type at
// it); 0 for a pipe, a file or nothing.
int plat_stdin_is_terminal();

// Nonzero when a key press is waiting to be read.
int plat_console_key_waiting();

// Reads one waiting key press: its byte value, or -1 when none is waiting.
// Never blocks.
int plat_console_read_key();

// Reads what standard input holds now into `buffer` (at most `size` bytes),
// never blocking: a terminal is read as the console keyboard above, a pipe
// or a file as it is. Returns the number of bytes read, 0 when none is
// waiting, -1 once the input has ended (no more bytes will come).
int plat_stdin_read(UINT8 *buffer, int size);

// Puts the terminal back into the mode it had before the first key call.
// Safe from any exit path and from signal handlers; the raw mode also gives
// way around Ctrl-Z and comes back when the program continues in the
// foreground. A terminal-ending signal (interrupt, hang-up, termination)
// that nobody else handles restores the terminal before it ends the process.
void plat_console_restore();

// ---------------------------------------------------------------------------
// Fatal signals

enum {
    PLAT_ACCESS_UNKNOWN = -1,
    PLAT_ACCESS_READ = 0,
    PLAT_ACCESS_WRITE = 1,
};

// One processor register as the fault left it.
struct PlatRegister {
    const char *name;  // the processor's own name, e.g. "RAX"
    UINT64 value;
};

enum { PLAT_MAX_REGISTERS = 24 };

// What is known of a fatal fault.
struct PlatFaultInfo {
    int signal;          // SIGSEGV, SIGBUS, SIGILL, SIGFPE or SIGTRAP
    int code;            // the signal's detail code (si_code), e.g. FPE_INTDIV
    UINT64 address;      // the memory address at fault (si_addr)
    int access;          // PLAT_ACCESS_* of a page fault
    int sent;            // 1: another process (or this one) sent the signal;
                         // `address` then means nothing
    int sender_pid;      // the sender's process id when `sent`
    UINT64 pc;           // address of the faulting instruction, 0 if unknown
    UINT64 sp;           // stack pointer at the fault, 0 if unknown
    int register_count;  // entries used in `registers`
    PlatRegister registers[PLAT_MAX_REGISTERS];
};

// Called once, on an alternate stack, when the process meets a fatal signal.
// When the handler returns, the process ends by that signal. A second fatal
// signal while the handler runs ends the process at once.
using plat_fault_handler = void (*)(const PlatFaultInfo *info);

// Installs `handler` for the fatal signals; NULL restores the system's
// default handling. Returns 0 on success, -1 on failure.
int plat_fault_hook(plat_fault_handler handler);
