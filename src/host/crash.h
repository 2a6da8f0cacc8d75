// Crash report: on a fatal fault, prints what happened and where (with the
// nearest symbol from the linker map file beside the program), the
// registers and a stack crawl of return addresses, then closes the
// start-up's open files.
#pragma once

#include "platform/plat.h"
#include "zytypes.h"

// Fault codes of the report's exception table.
enum : UINT32 {
    CRASH_ACCESS_VIOLATION = 0xC0000005,
    CRASH_DATATYPE_MISALIGNMENT = 0x80000002,
    CRASH_BREAKPOINT = 0x80000003,
    CRASH_SINGLE_STEP = 0x80000004,
    CRASH_ARRAY_BOUNDS_EXCEEDED = 0xC000008C,
    CRASH_FLOAT_DENORMAL_OPERAND = 0xC000008D,
    CRASH_FLOAT_DIVIDE_BY_ZERO = 0xC000008E,
    CRASH_FLOAT_INEXACT_RESULT = 0xC000008F,
    CRASH_FLOAT_INVALID_OPERATION = 0xC0000090,
    CRASH_FLOAT_OVERFLOW = 0xC0000091,
    CRASH_FLOAT_STACK_CHECK = 0xC0000092,
    CRASH_FLOAT_UNDERFLOW = 0xC0000093,
    CRASH_INTEGER_DIVIDE_BY_ZERO = 0xC0000094,
    CRASH_INTEGER_OVERFLOW = 0xC0000095,
    CRASH_PRIVILEGED_INSTRUCTION = 0xC0000096,
    CRASH_IN_PAGE_ERROR = 0xC0000006,
    CRASH_ILLEGAL_INSTRUCTION = 0xC000001D,
    CRASH_NONCONTINUABLE_EXCEPTION = 0xC0000025,
    CRASH_STACK_OVERFLOW = 0xC00000FD,
    CRASH_INVALID_DISPOSITION = 0xC0000026,
    CRASH_GUARD_PAGE_VIOLATION = 0x80000001,
    CRASH_INVALID_HANDLE = 0xC0000008,
};

// Installs crash_exception_filter for the fatal signals; 0 on success.
int crash_install();
// Writes the report for one fault to stderr and closes the start-up files;
// runs once, a later fault returns at once.
void crash_exception_filter(const PlatFaultInfo *info);

// The table code of a fault, and the table's name of a code ("UNKNOWN
// EXCEPTION" for a code outside the table).
UINT32 crash_fault_code(const PlatFaultInfo *info);
const char *crash_exception_name(UINT32 code);

// " (symbol+0xoffset)" for the nearest map-file symbol at or below a
// run-time address, within 0x10000; else "". Static buffer.
const char *map_symbol_lookup(UINT64 address);
// The code section's run-time start and length from the map file; 1 when
// found, else 0.
int map_text_segment_read(UINT64 *start, UINT64 *length);

// The target of the direct call (E8 rel32) that ends just before return
// address v, or 0 when the five bytes before v are no such call or lie
// below text_start.
UINT64 crash_call_target(UINT64 v, UINT64 text_start);

// Forgets the first report (tests).
void crash_reset();
