// POSIX form of the file-system services.
#include "platform/plat_file.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int plat_make_directories(const char *path)
{
    if (!path || !*path) {
        errno = ENOENT;
        return -1;
    }
    std::string p = path;
    // Each prefix ending before a separator, then the whole path.
    for (size_t at = 1; at <= p.size(); at++) {
        if (at < p.size() && p[at] != '/')
            continue;
        if (p[at - 1] == '/')
            continue;
        std::string part = p.substr(0, at);
        if (mkdir(part.c_str(), 0777) == 0 || errno == EEXIST)
            continue;
        return -1;
    }
    struct stat st;
    if (stat(path, &st) != 0)
        return -1;
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return -1;
    }
    return 0;
}

int plat_stream_sync(FILE *stream)
{
    if (!stream) {
        errno = EBADF;
        return -1;
    }
    // Not every file can be synced (a pipe, some special files): that is
    // no write failure.
    if (fsync(fileno(stream)) != 0 && errno != EINVAL && errno != EROFS)
        return -1;
    return 0;
}
