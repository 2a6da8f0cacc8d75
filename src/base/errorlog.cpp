#include "base/errorlog.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "base/reset.h"
#include "platform/plat_file.h"

int log_enabled = 0;

namespace {

enum { ERRORLOG_LINE = 512 };

struct ErrorLogState {
    FILE *fp;
    UINT64 written;               // bytes handed to the file
    int ended;                    // cut at the limit or failed: nothing more is written
    int in_line;                  // a line begun without its end is on the file
    char last[ERRORLOG_LINE];     // the last whole line written, with its newline
    size_t last_length;           // 0: none to compare with
    UINT64 shown;                 // times it was written in a row
    UINT64 repeats;               // times it came again since, not written
    int write_failed;             // a write failed in this run (kept by a close)
};
ErrorLogState el;

void errorlog_tell_failure()
{
    fprintf(stderr, "Error writing error.log: %s\n", strerror(errno ? errno : EIO));
    el.write_failed = 1;
}

// The log's own state, from its open to its close.
void errorlog_forget()
{
    const int failed = el.write_failed;
    el = {};
    el.write_failed = failed;
}

// Hands bytes to the file; the first failure is told on the console and
// ends the log, as does reaching the limit (after a line saying so).
void errorlog_put(const char *text, size_t length)
{
    if (el.ended || !el.fp)
        return;
    static const char cut[] = "error.log cut here: it reached its limit; nothing more is logged\n";
    bool cutting = el.written + length + sizeof cut > ERRORLOG_MAX_BYTES;
    if (cutting) {
        text = cut;
        length = sizeof cut - 1;
    }
    errno = 0;
    if (fwrite(text, 1, length, el.fp) != length || ferror(el.fp)) {
        errorlog_tell_failure();
        el.ended = 1;
        return;
    }
    el.written += length;
    if (cutting)
        el.ended = 1;
}

void errorlog_put_repeats()
{
    if (el.repeats == 0)
        return;
    char text[64];
    int n = snprintf(text, sizeof text, "last line repeated %llu more time%s\n",
                     (unsigned long long)el.repeats, el.repeats == 1 ? "" : "s");
    el.repeats = 0;
    errorlog_put(text, size_t(n));
}

// Text as the callers give it: whole lines are compared with the last one;
// of a run of the same line the first ERRORLOG_REPEATS_SHOWN are written and
// the rest counted, the count written when the run ends. A line given in
// pieces is written as it comes.
void errorlog_take(const char *text, size_t length)
{
    while (length > 0 && !el.ended) {
        const char *nl = static_cast<const char *>(memchr(text, '\n', length));
        size_t piece = nl ? size_t(nl - text) + 1 : length;
        if (!el.in_line && nl && piece <= ERRORLOG_LINE) {
            if (piece == el.last_length && memcmp(text, el.last, piece) == 0) {
                if (el.shown < ERRORLOG_REPEATS_SHOWN) {
                    el.shown++;
                    errorlog_put(text, piece);
                } else {
                    el.repeats++;
                }
            } else {
                errorlog_put_repeats();
                errorlog_put(text, piece);
                memcpy(el.last, text, piece);
                el.last_length = piece;
                el.shown = 1;
            }
        } else {
            errorlog_put_repeats();
            errorlog_put(text, piece);
            el.last_length = 0;
            el.in_line = nl == nullptr;
        }
        text += piece;
        length -= piece;
    }
}

}  // namespace

int errorlog_open()
{
    if (!log_enabled || el.fp)
        return 0;
    errorlog_forget();
    el.fp = plat_file_open_log("error.log");
    return el.fp ? 0 : 1;
}

void errorlog_close()
{
    if (!el.fp)
        return;
    errorlog_put_repeats();
    errno = 0;
    if (fclose(el.fp) != 0 && !el.ended)
        errorlog_tell_failure();
    errorlog_forget();
}

static void errorlog_reset()
{
    errorlog_close();
    el = {};
}
MODULE_RESET(errorlog_reset);

int errorlog_write_failed() { return el.write_failed; }

FILE *errorlog_file()
{
    return el.fp;
}

void errorlog_printf(const char *format, ...)
{
    if (!log_enabled || !el.fp || el.ended)
        return;
    char text[ERRORLOG_LINE];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (size_t(n) < sizeof text) {
        errorlog_take(text, size_t(n));
        return;
    }
    std::vector<char> longer(size_t(n) + 1);
    va_start(args, format);
    vsnprintf(longer.data(), longer.size(), format, args);
    va_end(args);
    errorlog_take(longer.data(), size_t(n));
}
