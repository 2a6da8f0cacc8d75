#include "base/errorlog.h"

#include <cstdarg>

int log_enabled = 0;
static FILE *errorlog_fp = nullptr;

int errorlog_open()
{
    if (!log_enabled || errorlog_fp)
        return 0;
    errorlog_fp = fopen("error.log", "w");
    return errorlog_fp ? 0 : 1;
}

void errorlog_close()
{
    if (errorlog_fp)
        fclose(errorlog_fp);
    errorlog_fp = nullptr;
}

FILE *errorlog_file()
{
    return errorlog_fp;
}

void errorlog_printf(const char *format, ...)
{
    if (!log_enabled || !errorlog_fp)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(errorlog_fp, format, args);
    va_end(args);
}
