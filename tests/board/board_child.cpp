/*
 * Forks to run a body that fills a vector, reads that vector back over a pipe as raw 8-byte
 * values, and supplies a byte hash that can be chained.
 */
#include "board_child.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

std::vector<uint64_t> board_in_child(const std::function<bool(std::vector<uint64_t> *)> &body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    // The child inherits the stdout buffer, so text left in it could be printed twice.
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::vector<uint64_t> out;
        bool ok = body(&out) &&
                  write(fds[1], out.data(), out.size() * 8) == ssize_t(out.size() * 8);
        _exit(ok ? 0 : 1);
    }
    // While the parent holds its own write end open, the read loop below never sees end of file.
    close(fds[1]);
    std::vector<uint64_t> got;
    uint64_t v;
    while (read(fds[0], &v, sizeof v) == sizeof v)
        got.push_back(v);
    close(fds[0]);
    int status = 0;
    if (pid > 0)
        waitpid(pid, &status, 0);
    if (pid <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return got;
}

uint64_t board_fnv(const void *data, size_t bytes, uint64_t h)
{
    const unsigned char *p = (const unsigned char *)data;
    for (size_t i = 0; i < bytes; i++)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
