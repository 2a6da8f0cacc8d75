// Ending on a signal: SIGINT, SIGTERM and SIGHUP end a run of the zyla
// program as its exit key does, with the settings and the high scores saved
// and status 0. The run is a home-made set laid out as gradius2's (its ROMs
// all zero bytes, so they carry wrong CRCs) with a high-score row over memory
// that stays zero (ROM of the main 68000, CPU 1, where the inverted markers
// the table is armed with are never stored).
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

class QuitSignal : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }

    // The gradius2 ROM list as the program prints it, laid out in zeros.
    void make_rom_set()
    {
        ProgramResult list = run_program(ZYLA_PROGRAM, {"-listroms", "gradius2"}, dir);
        ASSERT_EQ(list.status, 0) << list.err;
        ASSERT_EQ(mkdir((dir + "/roms").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/roms/gradius2").c_str(), 0755), 0);
        std::istringstream lines(list.out);
        std::string line;
        int files = 0;
        while (std::getline(lines, line)) {
            char name[64];
            unsigned long size;
            if (sscanf(line.c_str(), "%63s %lu bytes", name, &size) != 2)
                continue;
            write_file(dir + "/roms/gradius2/" + name, std::string(size, '\0'));
            files++;
        }
        ASSERT_GT(files, 10);
    }

    // Starts the run, waits for it to reach the ROM warnings' prompt, sends
    // the signal and returns the exit status (128 + signal when it killed).
    int run_and_signal(int sig)
    {
        std::string out_path = dir + "/.stdout";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            int in = open("/dev/null", O_RDONLY);
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            setenv("ZYLA_HEADLESS", "1", 1);
            const char *argv[] = {ZYLA_PROGRAM, "gradius2", "-rompath", "roms",
                                  "-frames_to_run", "1000000", nullptr};
            execv(ZYLA_PROGRAM, const_cast<char **>(argv));
            _exit(127);
        }
        for (int i = 0; i < 600 && read_file(out_path).find("Press any key") == std::string::npos;
             i++)
            usleep(50000);
        usleep(100000);
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(QuitSignal, EndsTheRunInOrderWithSettingsAndScoresSaved)
{
    make_rom_set();
    write_file(dir + "/hiscore.dat", "gradius2:\n1:000100:10:00:00\n\n");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        // A settings file of the earlier run: the legal notice is passed.
        std::string cmd = "rm -rf '" + dir + "/cfg' '" + dir + "/hi'; mkdir '" + dir + "/cfg'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        write_file(dir + "/cfg/gradius2.cfg", "earlier");

        EXPECT_EQ(run_and_signal(sig), 0) << read_file(dir + "/.stdout");
        EXPECT_EQ(read_file(dir + "/cfg/gradius2.cfg").substr(0, 7), "ZYLACFG");
        EXPECT_EQ(read_file(dir + "/cfg/default.cfg").substr(0, 7), "ZYLADEF");
        // the scores folder is made by the first write into it
        EXPECT_EQ(read_file(dir + "/hi/gradius2.hi"), std::string(16, '\0'));
    }
}

}  // namespace
