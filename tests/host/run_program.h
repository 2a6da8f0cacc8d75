// Runs a program of the build in a directory of its own and collects its
// exit status, standard output and standard error.
#pragma once

#include <gtest/gtest.h>

#include <string>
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
