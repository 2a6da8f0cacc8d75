// The error log: the single diagnostic channel of the core, CPU cores,
// sound chips and drivers.
#pragma once

#include <cstdio>

// Set by the "log" option; the log is written only while this is on.
extern int log_enabled;

// Opens "error.log" when logging is on and it is not open yet; 0 on success.
int errorlog_open();
void errorlog_close();
// The open log file, or NULL.
FILE *errorlog_file();

// Writes printf-style text to the log when it is enabled and open.
void errorlog_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
