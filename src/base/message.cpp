/*
 * Keeps one process-wide hook and formats each message on the stack, cutting it at 255 characters
 * before delivery.
 */
#include "base/message.h"

#include <cstdarg>
#include <cstdio>

#include "base/errorlog.h"

namespace {

message_hook installed_hook;

}  // namespace

void message_set_hook(message_hook hook) { installed_hook = hook; }
int message_has_hook() { return installed_hook != nullptr; }

void message_show(const char *format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The buffer is gone on return, so a hook that keeps the message must copy it.
    if (installed_hook)
        installed_hook(text);
    else
        errorlog_printf("%s\n", text);
}
