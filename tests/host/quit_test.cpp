// Ending on a signal: SIGINT, SIGTERM and SIGHUP end a run of the zyla
// program as its exit key does, with the settings and the high scores saved,
// and with status 128 + signal (130, 143, 129), so that a script can tell an
// interrupted run from a finished one. The run is the board test set (our own Twin 16 programs laid
// out as gradius2 by the build), passed through its start-up prompt and
// screens by keys on standard input; a snapshot taken by F12 shows that the
// frames run before the signal is sent. The high-score row covers the main
// 68000's input latches (CPU 2), which its program sets to 00ff at start.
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

class QuitSignal : public TempDirTest {
protected:
    // Starts the run, waits until its frames run, sends the signal and
    // returns the exit status (128 + signal when it killed).
    int run_and_signal(int sig)
    {
        std::string out_path = dir + "/.stdout", in_path = dir + "/.stdin";
        // x passes the warning, O then K the legal notice, x the
        // information; F12 takes the snapshot.
        write_file(in_path, "xOKx\033[24~");
        // The last run's output would show its prompt before this run starts.
        unlink(out_path.c_str());
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            int in = open(in_path.c_str(), O_RDONLY);
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(out, 2);
            setenv("ZYLA_HEADLESS", "1", 1);
            const char *argv[] = {ZYLA_PROGRAM, "gradius2", "-rompath", ZYLA_TESTSET_ROMPATH,
                                  "-nosound", "-frames_to_run", "10000000", nullptr};
            execv(ZYLA_PROGRAM, const_cast<char **>(argv));
            _exit(127);
        }
        for (int i = 0; i < 600 && !file_exists(dir + "/snap/gradius2.png"); i++)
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
    write_file(dir + "/hiscore.dat", "gradius2:\n2:060006:6:00:ff\n\n");
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        std::string cmd = "rm -rf '" + dir + "/cfg' '" + dir + "/hi' '" + dir + "/snap'";
        ASSERT_EQ(system(cmd.c_str()), 0);

        EXPECT_EQ(run_and_signal(sig), 128 + sig) << read_file(dir + "/.stdout");
        ASSERT_TRUE(file_exists(dir + "/snap/gradius2.png")) << read_file(dir + "/.stdout");
        EXPECT_EQ(read_file(dir + "/cfg/gradius2.cfg").substr(0, 7), "ZYLACFG");
        EXPECT_EQ(read_file(dir + "/cfg/default.cfg").substr(0, 7), "ZYLADEF");
        // the scores folder is made by the first write into it
        EXPECT_EQ(read_file(dir + "/hi/gradius2.hi"), std::string("\0\xff\0\xff\0\xff", 6));
    }
}

}  // namespace
