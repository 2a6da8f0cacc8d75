/*
 * Starts programs as child processes for the host tests and turns how they ended into one status
 * number. There are two ways in: run_program waits without a time limit and also measures time and
 * memory, while child_start and child_wait give control over descriptors, limits and a deadline.
 * Both collected forms pass the streams through hidden files in the run's folder, so a child can
 * print any amount without blocking on a full pipe. Those files have fixed names, so two collected
 * runs must not share a folder at the same time.
 */
#include "run_program.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <ctime>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/zyla_test.h"

std::string make_temp_dir() { return test_temp_dir("host"); }

void TempDirTest::TearDown()
{
    // Tests leave nested folders behind, hence the recursive removal; its result is dropped on
    // purpose.
    std::string cmd = "rm -rf '" + dir + "'";
    (void)!system(cmd.c_str());
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream f(path, std::ios::binary);
    f << text;
}

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty asks file_exists.
std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// True for folders and other kinds of file too, not just regular ones.
bool file_exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The child opens the stream files after its chdir, so `dir` has to be an absolute path. Nothing
// here bounds the run; a caller that needs a bound wraps the program, for instance in timeout.
ProgramResult run_program(const std::string &program, const std::vector<std::string> &args,
                          const std::string &dir, const std::vector<std::string> &env,
                          const std::string &input)
{
    std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr",
                in_path = dir + "/.stdin";
    write_file(in_path, input);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // putenv keeps the pointer rather than a copy, which is fine because the strings live
        // until execv replaces the process.
        for (const std::string &e : env) {
            if (e.find('=') == std::string::npos)
                unsetenv(e.c_str());
            else
                putenv(const_cast<char *>(e.c_str()));
        }
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(program.c_str()));
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers
        // inherited from the test program.
        _exit(127);
    }
    int wstatus = 0;
    struct rusage usage = {};
    struct timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    // wait4 rather than waitpid, as it also returns the resource usage of this one child.
    wait4(pid, &wstatus, 0, &usage);
    clock_gettime(CLOCK_MONOTONIC, &end);
    ProgramResult r;
    r.max_rss_kb = usage.ru_maxrss;
    r.cpu_seconds = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    r.seconds = (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9;
    // A child ended by SIGKILL (9) gives 137.
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    unlink(in_path.c_str());
    return r;
}

pid_t child_start(const ChildLaunch &launch)
{
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    if (chdir(launch.dir.c_str()) != 0)
        _exit(126);
    // 0-2 as asked, through copies above them so that none is lost
    int copies[3];
    // Copying to 10 and above first keeps one dup2 from overwriting a source still needed: with
    // fds {1, 0, 2}, a direct dup2(1, 0) would destroy the descriptor meant for 1.
    for (int i = 0; i < 3; i++)
        copies[i] = launch.fds[i] >= 0 ? fcntl(launch.fds[i], F_DUPFD, 10) : -1;
    for (int i = 0; i < 3; i++) {
        if (copies[i] >= 0)
            dup2(copies[i], i);
        else
            close(i);
    }
    // nothing of the test program's own is inherited
    for (int fd = 3; fd < 1024; fd++)
        close(fd);
    // Ignored signals stay ignored across execv, so the defaults are restored in case the test
    // program ignores these two.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    struct rlimit fsize = {launch.file_bytes, launch.file_bytes};
    setrlimit(RLIMIT_FSIZE, &fsize);
    // Applied after the descriptors are in place, since a low RLIMIT_NOFILE such as 4 would make
    // the copies to 10 and above fail. Soft and hard limits are equal, so an unprivileged child
    // cannot raise them again.
    for (const auto &[resource, value] : launch.limits) {
        struct rlimit limit = {value, value};
        setrlimit(resource, &limit);
    }
    for (const std::string &e : launch.env)
        putenv(const_cast<char *>(e.c_str()));
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(launch.program.c_str()));
    for (const std::string &a : launch.args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execv(launch.program.c_str(), argv.data());
    _exit(127);
}

// Polls every 5 ms against the monotonic clock, which changes to the system time do not disturb.
// -1 also comes back when waitpid itself fails.
int child_wait(pid_t pid, double seconds)
{
    struct timespec start, now;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int wstatus = 0;
        pid_t done = waitpid(pid, &wstatus, WNOHANG);
        if (done == pid)
            return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        if (done < 0)
            return -1;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((double)(now.tv_sec - start.tv_sec) + (now.tv_nsec - start.tv_nsec) / 1e9 > seconds) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this blocking wait ends soon, and it reaps the child so
            // that no zombie remains.
            waitpid(pid, &wstatus, 0);
            return -1;
        }
        usleep(5000);
    }
}

int child_run(const ChildLaunch &launch) { return child_wait(child_start(launch), launch.seconds); }

// `launch` is taken by value, so setting its descriptors leaves the caller's copy alone.
ProgramResult child_run_captured(ChildLaunch launch, const std::string &input)
{
    const std::string in_path = launch.dir + "/.stdin", out_path = launch.dir + "/.stdout",
                      err_path = launch.dir + "/.stderr";
    write_file(in_path, input);
    int fds[3] = {open(in_path.c_str(), O_RDONLY),
                  open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644),
                  open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)};
    for (int i = 0; i < 3; i++)
        launch.fds[i] = fds[i];
    // Only the status and the two texts are filled in; the time and memory fields stay zero.
    ProgramResult r = {};
    r.status = child_run(launch);
    // child_start leaves these open in the parent, so they are closed here.
    for (int fd : fds)
        close(fd);
    // Read even after a kill at the deadline, so what the child had written by then is still
    // returned.
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    unlink(in_path.c_str());
    unlink(out_path.c_str());
    unlink(err_path.c_str());
    return r;
}
