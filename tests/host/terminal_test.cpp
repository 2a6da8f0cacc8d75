// A headless run started in the background of its terminal (a pty of the
// test's own, whose session leader is a child of the test): it says once on
// stderr that it is not the terminal's foreground job and reads no keys;
// brought to the foreground, it reads them, here passing the start screens
// and taking a snapshot (F12), and ends on Escape with status 0.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

constexpr int KILL_AFTER_S = 60;

class TerminalBackground : public TempDirTest {
protected:
    int master = -1;
    std::string seen;   // what the run printed on the terminal
    // Reads the terminal for `ms`, or until the file `want` exists.
    bool read_until(int ms, const std::string &want = "")
    {
        for (int waited = 0; waited < ms; waited += 20) {
            if (!want.empty() && file_exists(want))
                return true;
            struct pollfd p = {master, POLLIN, 0};
            if (poll(&p, 1, 20) > 0) {
                char block[4096];
                ssize_t n = read(master, block, sizeof block);
                if (n > 0)
                    seen.append(block, (size_t)n);
            }
        }
        return !want.empty() && file_exists(want);
    }
    void type(const std::string &keys)
    {
        ASSERT_EQ(write(master, keys.data(), keys.size()), (ssize_t)keys.size());
    }
};

TEST_F(TerminalBackground, ARunInTheBackgroundSaysSoAndReadsKeysOnceInTheForeground)
{
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    int go[2];   // the test tells the session leader to bring the run forward
    ASSERT_EQ(pipe(go), 0);
    const std::string err_path = dir + "/.stderr";
    fflush(nullptr);
    pid_t leader = fork();
    if (leader == 0) {
        // The session leader: the pty becomes its terminal, its own process
        // group the foreground one; the run gets a group of its own.
        close(master);
        close(go[1]);
        if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0 || chdir(dir.c_str()) != 0)
            _exit(126);
        pid_t run = fork();
        if (run == 0) {
            setpgid(0, 0);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(slave, 0);
            dup2(slave, 1);
            dup2(err, 2);
            close(slave);
            close(err);
            close(go[0]);
            setenv("ZYLA_HEADLESS", "1", 1);
            // in the run's group, so that it stays the group brought forward
            const char *argv[] = {"/usr/bin/timeout", "--foreground", "-s", "KILL", "60",
                                  ZYLA_PROGRAM, "gradius2", "-rompath", ZYLA_TESTSET_ROMPATH,
                                  "-nosound", "-frames_to_run", "100000", nullptr};
            execv(argv[0], const_cast<char **>(argv));
            _exit(127);
        }
        setpgid(run, run);
        char c;
        if (read(go[0], &c, 1) == 1) {
            signal(SIGTTOU, SIG_IGN);
            tcsetpgrp(slave, run);
        }
        int status = 0;
        waitpid(run, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    }
    close(slave);
    close(go[0]);

    // In the background: said once, and typed keys are not read.
    const std::string told = "not the terminal's foreground job: keys typed there are read once "
                             "this run is brought to the foreground (fg, or timeout --foreground)\n";
    for (int i = 0; i < 200 && read_file(err_path).find(told) == std::string::npos; i++)
        read_until(50);
    type("xOKx\033[24~");
    read_until(2000);
    EXPECT_EQ(read_file(err_path), told);
    EXPECT_FALSE(file_exists(dir + "/snap/gradius2.png"));

    // Forward: the keys are read now (typed again: the terminal's own
    // line buffer may keep or drop what came before).
    ASSERT_EQ(write(go[1], "f", 1), 1);
    close(go[1]);
    read_until(500);
    type("xOKx");
    read_until(3000);
    type("\033[24~");
    const bool shot = read_until(20000, dir + "/snap/gradius2.png");
    EXPECT_TRUE(shot) << seen;
    type("\033");
    int status = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(KILL_AFTER_S);
    while (std::chrono::steady_clock::now() < deadline) {
        int w = 0;
        if (waitpid(leader, &w, WNOHANG) == leader) {
            status = WIFEXITED(w) ? WEXITSTATUS(w) : 128 + WTERMSIG(w);
            break;
        }
        read_until(100);
    }
    if (status < 0) {
        kill(leader, SIGKILL);
        waitpid(leader, nullptr, 0);
    }
    close(master);
    EXPECT_EQ(status, 0) << seen << read_file(err_path);
    EXPECT_EQ(read_file(err_path).find(told), 0u);
    EXPECT_EQ(read_file(err_path).find(told, 1), std::string::npos) << read_file(err_path);
}

}  // namespace
