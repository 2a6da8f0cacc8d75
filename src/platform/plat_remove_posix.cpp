// POSIX form: the path of an open descriptor from /proc/self/fd.
#include "platform/plat_remove.h"

#include <unistd.h>

int plat_remove_open_file(FILE *stream)
{
    if (!stream)
        return -1;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fileno(stream));
    ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0)
        return -1;
    path[n] = 0;
    return unlink(path) == 0 ? 0 : -1;
}
