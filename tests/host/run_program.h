// Runs a program of the build in a directory of its own and collects its
// exit status, standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <sys/resource.h>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ProgramResult {
    int status;          // exit status; 128 + signal when a signal ended it
    std::string out;
    std::string err;
    long max_rss_kb;     // the process's peak resident memory
    double seconds;      // wall time from start to end
    double cpu_seconds;  // its processor time, user and system
};

// Runs `program` with `args` in `dir`; `env` entries ("NAME=value") are
// added to the environment (a bare "NAME" removes it), `input` is fed to its standard input.
ProgramResult run_program(const std::string &program, const std::vector<std::string> &args,
                          const std::string &dir, const std::vector<std::string> &env = {},
                          const std::string &input = "");

// A run with its standard streams, limits and time bound set by the test,
// for the cases that need descriptors, signals or limits of their own.
struct ChildLaunch {
    std::string program;
    std::vector<std::string> args;
    std::string dir;                     // the child's current folder
    std::vector<std::string> env;        // "NAME=value" entries added
    int fds[3] = {-1, -1, -1};           // put on descriptors 0-2; -1 leaves it closed
    std::vector<std::pair<int, rlim_t>> limits;   // setrlimit(resource, value)
    rlim_t file_bytes = 16 << 20;        // RLIMIT_FSIZE: a stuck run cannot fill the disk
    double seconds = 60;                 // killed with SIGKILL after this
};

// Starts the child; the descriptors of `fds` stay open in the caller.
pid_t child_start(const ChildLaunch &launch);
// Waits for the child up to `seconds`, then kills it with SIGKILL: its exit
// status, 128 + signal when a signal ended it, or -1 when the bound did.
int child_wait(pid_t pid, double seconds);
// child_start and child_wait in one.
int child_run(const ChildLaunch &launch);
// child_run with `input` on standard input and the output and error
// collected (through files in launch.dir); the status as child_wait's.
ProgramResult child_run_captured(ChildLaunch launch, const std::string &input = "");

// A new empty directory under the system's temporary folder.
std::string make_temp_dir();
void write_file(const std::string &path, const std::string &text);
std::string read_file(const std::string &path);
bool file_exists(const std::string &path);

// A test with a new empty directory `dir` of its own, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override;
};
