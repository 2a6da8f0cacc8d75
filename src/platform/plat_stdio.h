// The standard streams: descriptors 0-2 filled at start, and a standard
// output that a reader gone or a reader that takes nothing cannot stop.
#pragma once

#include <cstddef>

// Puts /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// no file opened later takes one of those numbers and receives the
// console's text. Called first thing in main. 0, or -1 (errno set) when
// /dev/null cannot be opened.
int plat_stdio_fill_closed();

// Sends standard output through a writer of this layer, and ignores
// SIGPIPE (a write to a pipe without a reader fails instead of ending the
// process). A write that fails (the reader gone, a full disk) closes the
// console: its text is dropped from then on, and a failure other than a
// reader gone is told once on stderr. Writes wait for the reader as usual
// unless plat_stdout_never_wait says otherwise.
void plat_stdout_install();

// With `on`, a write to standard output never waits (a game is about to
// run, or a prompt waits for its key): what the reader has no room for is
// kept in a bounded queue and written as room comes, in order; what does
// not fit in the queue is dropped, a line in its place and one on stderr
// saying how many bytes. Off again, the next write waits until the queue is
// out. At an exit with it on, what is queued is written out, the wait
// ending after PLAT_STDOUT_EXIT_WAIT_MS in which the reader took nothing;
// the bytes then lost are told on stderr. At an exit with it off, the exit
// waits for the reader as long as it takes.
void plat_stdout_never_wait(int on);

// Writes out what standard output holds, waiting as its writes wait. -1
// when a write to it has failed for a reason other than a reader gone (a
// full disk, an I/O error; told on stderr), else 0.
int plat_stdout_flush();

// Writes `n` bytes (at most PIPE_BUF) to descriptor `fd` at once or not at
// all, never waiting for a reader, even where others share its pipe or
// terminal in blocking mode. Safe in a signal handler. 0, or -1.
int plat_write_no_wait(int fd, const char *text, size_t n);

constexpr unsigned PLAT_STDOUT_QUEUE_BYTES = 64 * 1024;
constexpr unsigned PLAT_STDOUT_EXIT_WAIT_MS = 1000;
