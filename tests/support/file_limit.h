// Cutting writes short: runs a piece of a test in a forked child whose
// files may not grow past a given size, as on a full disk. The child
// ignores SIGXFSZ, so a write past the limit fails with EFBIG.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct LimitedRun {
    int status;       // the child's exit status (fn's result), or -1
    std::string err;  // what it wrote to standard error
};

inline LimitedRun run_with_file_size_limit(rlim_t bytes, const std::function<int()> &fn)
{
    // Standard error goes through a pipe, which the limit does not cut.
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, "pipe failed"};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        int result = fn();
        fflush(nullptr);
        _exit(result);
    }
    close(fds[1]);
    LimitedRun run = {-1, ""};
    char block[512];
    ssize_t n;
    while ((n = read(fds[0], block, sizeof block)) > 0)
        run.err.append(block, (size_t)n);
    close(fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}
