#include "host/crash.h"

#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <link.h>

#include "host/startup.h"
#include "base/reset.h"

enum { MAP_LINE_SIZE = 1024, MAP_NAME_SIZE = 1024 };

namespace {

struct CrashState {
    volatile sig_atomic_t once = 0;   // a report was printed
    // The program's load address is fixed for the life of the process, so
    // a reset keeps it.
    bool bias_known = false;
    UINT64 load_bias = 0;             // run-time minus link-time address
    char symbol_text[MAP_NAME_SIZE + 32] = {};   // what map_symbol_lookup returns
};
CrashState crash;

}  // namespace

static const struct {
    UINT32 code;
    const char *name;
} crash_exception_table[] = {
    {CRASH_ACCESS_VIOLATION, "ACCESS VIOLATION"},
    {CRASH_DATATYPE_MISALIGNMENT, "DATATYPE MISALIGNMENT"},
    {CRASH_BREAKPOINT, "BREAKPOINT"},
    {CRASH_SINGLE_STEP, "SINGLE STEP"},
    {CRASH_ARRAY_BOUNDS_EXCEEDED, "ARRAY BOUNDS EXCEEDED"},
    {CRASH_FLOAT_DENORMAL_OPERAND, "FLOAT DENORMAL OPERAND"},
    {CRASH_FLOAT_DIVIDE_BY_ZERO, "FLOAT DIVIDE BY ZERO"},
    {CRASH_FLOAT_INEXACT_RESULT, "FLOAT INEXACT RESULT"},
    {CRASH_FLOAT_INVALID_OPERATION, "FLOAT INVALID OPERATION"},
    {CRASH_FLOAT_OVERFLOW, "FLOAT OVERFLOW"},
    {CRASH_FLOAT_STACK_CHECK, "FLOAT STACK CHECK"},
    {CRASH_FLOAT_UNDERFLOW, "FLOAT UNDERFLOW"},
    {CRASH_INTEGER_DIVIDE_BY_ZERO, "INTEGER DIVIDE BY ZERO"},
    {CRASH_INTEGER_OVERFLOW, "INTEGER OVERFLOW"},
    {CRASH_PRIVILEGED_INSTRUCTION, "PRIVILEGED INSTRUCTION"},
    {CRASH_IN_PAGE_ERROR, "IN PAGE ERROR"},
    {CRASH_ILLEGAL_INSTRUCTION, "ILLEGAL INSTRUCTION"},
    {CRASH_NONCONTINUABLE_EXCEPTION, "NONCONTINUABLE EXCEPTION"},
    {CRASH_STACK_OVERFLOW, "STACK OVERFLOW"},
    {CRASH_INVALID_DISPOSITION, "INVALID DISPOSITION"},
    {CRASH_GUARD_PAGE_VIOLATION, "GUARD PAGE VIOLATION"},
    {CRASH_INVALID_HANDLE, "INVALID HANDLE"},
    {0, "UNKNOWN EXCEPTION"},
};

const char *crash_exception_name(UINT32 code)
{
    int i = 0;
    while (crash_exception_table[i].code && crash_exception_table[i].code != code)
        i++;
    return crash_exception_table[i].name;
}

UINT32 crash_fault_code(const PlatFaultInfo *info)
{
    switch (info->signal) {
    case SIGSEGV:
        // A fault just below the stack pointer is the stack running out.
        if (!info->sent && info->sp && info->address + 0x10000 >= info->sp &&
            info->address <= info->sp + 256)
            return CRASH_STACK_OVERFLOW;
        return CRASH_ACCESS_VIOLATION;
    case SIGBUS:
        return info->code == BUS_ADRALN ? CRASH_DATATYPE_MISALIGNMENT : CRASH_IN_PAGE_ERROR;
    case SIGILL:
        return (info->code == ILL_PRVOPC || info->code == ILL_PRVREG)
                   ? CRASH_PRIVILEGED_INSTRUCTION
                   : CRASH_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (info->code) {
        case FPE_INTDIV: return CRASH_INTEGER_DIVIDE_BY_ZERO;
        case FPE_INTOVF: return CRASH_INTEGER_OVERFLOW;
        case FPE_FLTDIV: return CRASH_FLOAT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF: return CRASH_FLOAT_OVERFLOW;
        case FPE_FLTUND: return CRASH_FLOAT_UNDERFLOW;
        case FPE_FLTRES: return CRASH_FLOAT_INEXACT_RESULT;
        case FPE_FLTINV: return CRASH_FLOAT_INVALID_OPERATION;
        case FPE_FLTSUB: return CRASH_ARRAY_BOUNDS_EXCEEDED;
        default: return 0;
        }
    case SIGTRAP:
        return info->code == TRAP_TRACE ? CRASH_SINGLE_STEP : CRASH_BREAKPOINT;
    default:
        return 0;
    }
}

// The first object reported is the program itself.
static int crash_bias_callback(struct dl_phdr_info *phdr, size_t, void *data)
{
    *(UINT64 *)data = (UINT64)phdr->dlpi_addr;
    return 1;
}

// Map-file addresses are link-time ones; a position-independent program
// runs shifted by its load address.
static UINT64 crash_bias()
{
    if (!crash.bias_known) {
        dl_iterate_phdr(crash_bias_callback, &crash.load_bias);
        crash.bias_known = true;
    }
    return crash.load_bias;
}

// Reads one map-file line; a longer line is cut, its tail read as a line.
static bool map_line(FILE *f, char *line)
{
    return fgets(line, MAP_LINE_SIZE - 1, f) != nullptr;
}

const char *map_symbol_lookup(UINT64 address)
{
    char *text = crash.symbol_text;
    text[0] = 0;
    FILE *f = map_file_name[0] ? fopen(map_file_name, "r") : nullptr;
    if (!f)
        return text;

    UINT64 target = address - crash_bias();
    UINT64 best = 0;
    bool found = false;
    char best_name[MAP_NAME_SIZE] = "";
    char line[MAP_LINE_SIZE];
    while (map_line(f, line)) {
        if (strncmp(line, "                0x", 18))
            continue;
        // The name is the rest of the line: a demangled C++ name has blanks.
        UINT64 symbol;
        int end = 0;
        if (sscanf(line + 18, "%" SCNx64 " %n", &symbol, &end) != 1 || end == 0)
            continue;
        char name[MAP_NAME_SIZE];
        snprintf(name, sizeof name, "%s", line + 18 + end);
        name[strcspn(name, "\r\n")] = 0;
        if (char *assign = strstr(name, " = "))
            *assign = 0;                       // "symbol = ." assignments
        for (size_t n = strlen(name); n > 0 && name[n - 1] == ' '; n--)
            name[n - 1] = 0;
        // A section's part wrapped onto its own line ("0x<size> <file>"),
        // as the debug sections' are, whose offsets are no code addresses.
        if (!name[0] || !strcmp(name, ".") || !strncmp(name, "0x", 2))
            continue;
        if (symbol <= target && (!found || symbol > best)) {
            best = symbol;
            found = true;
            strcpy(best_name, name);
        }
    }
    fclose(f);
    if (found && target - best <= 0x10000)
        snprintf(text, sizeof crash.symbol_text, " (%s+0x%04" PRIx64 ")", best_name,
                 target - best);
    return text;
}

int map_text_segment_read(UINT64 *start, UINT64 *length)
{
    FILE *f = map_file_name[0] ? fopen(map_file_name, "r") : nullptr;
    if (!f)
        return 0;
    int found = 0;
    char line[MAP_LINE_SIZE];
    while (!found && map_line(f, line)) {
        if (!strncmp(line, ".text           0x", 18) &&
            sscanf(line + 18, "%" SCNx64 " 0x%" SCNx64, start, length) == 2)
            found = 1;
    }
    fclose(f);
    if (found)
        *start += crash_bias();
    return found;
}

// End of the readable mapping that holds addr, so that the crawl never
// reads past the stack; addr itself when none is found.
static UINT64 crash_readable_end(UINT64 addr)
{
    FILE *f = fopen("/proc/self/maps", "r");
    if (!f)
        return addr;
    UINT64 end = addr;
    char line[MAP_LINE_SIZE];
    while (fgets(line, sizeof(line), f)) {
        UINT64 lo, hi;
        char perms[8];
        if (sscanf(line, "%" SCNx64 "-%" SCNx64 " %7s", &lo, &hi, perms) == 3 && lo <= addr &&
            addr < hi && perms[0] == 'r') {
            end = hi;
            break;
        }
    }
    fclose(f);
    return end;
}

// Raw reads of code and stack memory, which holds the sanitizer's
// red zones too: they are read as they are, unchecked.
__attribute__((no_sanitize_address)) static UINT8 crash_byte(UINT64 addr)
{
    return *(const volatile UINT8 *)(uintptr_t)addr;
}

__attribute__((no_sanitize_address)) static UINT64 crash_stack_word(UINT64 addr)
{
    return *(const volatile UINT64 *)(uintptr_t)addr;   // addr is 8-byte aligned
}

UINT64 crash_call_target(UINT64 v, UINT64 text_start)
{
    if (v - 5 < text_start || crash_byte(v - 5) != 0xE8)
        return 0;
    UINT32 disp = 0;
    for (int i = 0; i < 4; i++)
        disp |= (UINT32)crash_byte(v - 4 + i) << (8 * i);
    // An x86 CALL rel32 counts its displacement from the next instruction,
    // the return address v itself, not from the call's first byte v - 5.
    return v + (UINT64)(INT64)(INT32)disp;
}

// Whether the code just before v is a call that returns to v: a direct
// call into the 4 KB below the last address printed, or any indirect call.
static bool crash_is_call_site(UINT64 v, UINT64 text_start, UINT64 last)
{
    if (UINT64 target = crash_call_target(v, text_start))
        if (last - 4096 <= target && target < last)
            return true;
    for (int k = 2; k <= 7; k++) {
        if (v - k >= text_start && crash_byte(v - k) == 0xFF &&
            (crash_byte(v - k + 1) & 0x38) == 0x10)
            return true;
    }
    return false;
}

static void crash_stack_crawl(const PlatFaultInfo *info, UINT64 text_start, UINT64 text_length)
{
    fprintf(stderr, "-----------------------------------------------------\n");
    fprintf(stderr, "Stack crawl:\n");
    UINT64 last = info->pc;
    char last_symbol[MAP_NAME_SIZE + 32];
    snprintf(last_symbol, sizeof(last_symbol), "%s", map_symbol_lookup(last));
    fprintf(stderr, "exception-> %016" PRIX64 "%s\n", last, last_symbol);

    UINT64 text_end = text_start + text_length;
    UINT64 end = (info->sp | 0xFFFF) + 1;
    UINT64 readable = crash_readable_end(info->sp);
    if (end > readable)
        end = readable;
    for (UINT64 slot = info->sp & ~(UINT64)7; slot + 8 <= end; slot += 8) {
        UINT64 v = crash_stack_word(slot);
        if (v < text_start + 7 || v >= text_end || !crash_is_call_site(v, text_start, last))
            continue;
        const char *symbol = map_symbol_lookup(v);
        // Several return addresses into one function print once.
        const char *plus = strchr(last_symbol, '+');
        if (plus && !strncmp(symbol, last_symbol, (size_t)(plus - last_symbol)) &&
            symbol[plus - last_symbol] == '+')
            continue;
        fprintf(stderr, "  %016" PRIX64 ": %016" PRIX64 "%s\n", slot, v, symbol);
        last = v;
        snprintf(last_symbol, sizeof(last_symbol), "%s", symbol);
    }
}

void crash_exception_filter(const PlatFaultInfo *info)
{
    if (crash.once)
        return;
    crash.once = 1;

    UINT32 code = crash_fault_code(info);
    fprintf(stderr, "\n-----------------------------------------------------\n");
    fprintf(stderr, "Exception at RIP=%016" PRIX64 "%s: %s\n", info->pc,
            map_symbol_lookup(info->pc), crash_exception_name(code));
    if (info->sent)
        fprintf(stderr, "Signal %d (%s) was sent by process %d\n", info->signal,
                strsignal(info->signal), info->sender_pid);
    else if (code == CRASH_ACCESS_VIOLATION)
        fprintf(stderr, "While attempting to %s memory at %016" PRIX64 "\n",
                info->access == PLAT_ACCESS_WRITE ? "write" : "read", info->address);
    fprintf(stderr, "-----------------------------------------------------\n");
    for (int i = 0; i < info->register_count; i++)
        fprintf(stderr, "%s=%016" PRIX64 "%s", info->registers[i].name, info->registers[i].value,
                (i % 4 == 3 || i == info->register_count - 1) ? "\n" : " ");

    UINT64 start, length;
    if (info->sp && map_text_segment_read(&start, &length))
        crash_stack_crawl(info, start, length);

    startup_files_close();
    fflush(stderr);
}

int crash_install()
{
    crash_bias();
    return plat_fault_hook(crash_exception_filter);
}

void crash_reset()
{
    const bool bias_known = crash.bias_known;
    const UINT64 load_bias = crash.load_bias;
    crash = {};
    crash.bias_known = bias_known;
    crash.load_bias = load_bias;
}
MODULE_RESET(crash_reset);
