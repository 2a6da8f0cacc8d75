// POSIX form of the file-system services.
#include "platform/plat_file.h"

#include <cerrno>
#include <fcntl.h>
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

FILE *plat_file_create_regular(const char *path)
{
    // Not blocking: a FIFO without a reader fails at once instead of
    // waiting for one.
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == ENXIO)
            errno = EINVAL;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *f = fdopen(fd, "w");
    if (!f) {
        int e = errno;
        close(fd);
        errno = e;
    }
    return f;
}
