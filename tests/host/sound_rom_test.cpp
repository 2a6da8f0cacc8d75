// A sound ROM whose own table points the wrong way: the board test set with
// its uPD7759 sample table running backwards (sample 0 from 0x10000 back to
// 0x10) neither freezes the run in the chip's walk through the ROM nor
// floods error.log. The run is bounded all the same: CPU seconds, file
// sizes and a wall-clock deadline.
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

struct BoundedRun {
    int status = -1;        // exit status, 128 + signal, -1 when killed at the deadline
    double cpu_seconds = 0;
};

// Runs the program in `dir` with `input` as its standard input and its
// output thrown away, under limits a runaway run cannot get past.
BoundedRun run_bounded(const std::string &dir, const std::vector<std::string> &args,
                       const std::string &input)
{
    write_file(dir + "/.stdin", input);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int in = open(".stdin", O_RDONLY), out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        struct rlimit cpu = {30, 30}, size = {64 << 20, 64 << 20};
        setrlimit(RLIMIT_CPU, &cpu);
        setrlimit(RLIMIT_FSIZE, &size);
        setenv("ZYLA_HEADLESS", "1", 1);
        std::vector<char *> argv = {const_cast<char *>(ZYLA_PROGRAM)};
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZYLA_PROGRAM, argv.data());
        _exit(127);
    }
    BoundedRun r;
    int wstatus = 0;
    struct rusage usage = {};
    for (int waited = 0;; waited++) {
        pid_t done = wait4(pid, &wstatus, WNOHANG, &usage);
        if (done == pid)
            break;
        if (done < 0)
            return r;
        if (waited == 1200) {   // two minutes
            kill(pid, SIGKILL);
            wait4(pid, &wstatus, 0, &usage);
            unlink((dir + "/.stdin").c_str());
            return r;
        }
        usleep(100000);
    }
    unlink((dir + "/.stdin").c_str());
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    r.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                    double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    return r;
}

class SoundRom : public TempDirTest {};

TEST_F(SoundRom, ABackwardsUpd7759TableNeitherFreezesTheRunNorFloodsTheLog)
{
    std::string cmd = "mkdir -p '" + dir + "/roms' && cp -r '" + ZYLA_TESTSET_ROMPATH +
                      "/gradius2' '" + dir + "/roms/'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const std::string rom_path = dir + "/roms/gradius2/785_f02.7c";
    std::string rom = read_file(rom_path);
    ASSERT_EQ(rom.size(), 0x20000u);
    // Sample 0 (of 0 and 1) from word 0x8000 (0x10000) back to word 8.
    rom[5] = char(0x80), rom[6] = 0, rom[7] = 0, rom[8] = 8;
    write_file(rom_path, rom);

    // x passes the ROM warning, O K the legal notice, x the information;
    // the test set starts the sample at its main 68000's frame 100.
    BoundedRun run = run_bounded(
        dir, {"gradius2", "-rompath", "roms", "-log", "-nothrottle", "-frames_to_run", "300"},
        "xOKx");
    ASSERT_EQ(run.status, 0);
    EXPECT_LT(run.cpu_seconds, 2.0);
    std::string log = read_file(dir + "/error.log");
    EXPECT_NE(log.find("UPD7759.0: Sample 0 runs from 10000 back to 00010, not played\n"),
              std::string::npos)
        << log;
    size_t lines = 0;
    for (char c : log)
        lines += c == '\n';
    EXPECT_LT(lines, 100u) << log.substr(0, 2000);
}

}  // namespace
