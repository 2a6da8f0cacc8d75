// The error log: the single diagnostic channel of the core, CPU cores,
// sound chips and drivers.
#pragma once

#include <cstdio>

#include "zytypes.h"

// Set by the "log" option; the log is written only while this is on.
extern int log_enabled;

// The most the log grows to; its last line then says it was cut.
constexpr UINT64 ERRORLOG_MAX_BYTES = 16u << 20;

// Opens "error.log" when logging is on and it is not open yet, through a
// link, as a file, a character device or a FIFO; 0 on success, 1 with errno
// set (ENXIO: a FIFO that no one reads; EISDIR: a folder; EINVAL: anything
// else that is neither).
int errorlog_open();
void errorlog_close();
// Nonzero once a write to the log has failed (told on stderr) in this run.
int errorlog_write_failed();
// The open log file, or NULL.
FILE *errorlog_file();

// Of a run of one line, at most this many are written; the rest are counted
// ("last line repeated N more times" when the run ends).
constexpr UINT64 ERRORLOG_REPEATS_SHOWN = 256;

// Writes printf-style text to the log when it is enabled and open. Whole
// lines beyond ERRORLOG_REPEATS_SHOWN in a run of the same line are counted
// instead, and the count written when another line comes or the log closes. The first failed write is told
// on stderr and ends the log.
void errorlog_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
