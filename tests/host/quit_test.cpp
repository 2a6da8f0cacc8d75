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
#include <cstdlib>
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

// The watchdog: a request to end that the run does not serve within five
// seconds ends it at once, without the saves, with a status of its own (3)
// and a line on stderr; the temporaries of the writes still open are
// removed. The run is held in its orderly end by a blocking write to
// stderr: the settings cannot be saved (their folder is a file), and the
// line saying so does not fit in the pipe, which the test has filled but
// for the room of the watchdog's shorter line. The recording, written as
// it goes, keeps what it wrote; the old one it replaces, waiting under a
// temporary name, is removed.
using QuitWatchdog = TempDirTest;

TEST_F(QuitWatchdog, ARequestNotServedInTimeEndsWithItsOwnStatusAndNoTemporaries)
{
    const std::string cfg = "a_settings_folder_that_is_a_plain_file";
    write_file(dir + "/" + cfg, "x\n");
    ASSERT_EQ(system(("mkdir -p '" + dir + "/inp'").c_str()), 0);
    write_file(dir + "/inp/rec.inp", "the last recording");
    write_file(dir + "/.keys", "xOKx\033[24~");

    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const long page = sysconf(_SC_PAGESIZE);
    ASSERT_EQ(fcntl(err[1], F_SETPIPE_SZ, (int)page), page);
    const std::string watchdog_line = "quit not served within 5 s: ended without saving\n";
    // room for the watchdog's line, none for the line of the failed save
    const std::string filler((size_t)page - watchdog_line.size() - 8, 'f');
    ASSERT_EQ(write(err[1], filler.data(), filler.size()), (ssize_t)filler.size());

    ChildLaunch launch;
    launch.program = ZYLA_PROGRAM;
    launch.args = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound", "-frames_to_run",
                 "10000000", "-record", "rec", "-cfg_directory", cfg};
    launch.dir = dir;
    launch.env = {"ZYLA_HEADLESS=1"};
    int in = open((dir + "/.keys").c_str(), O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    launch.fds[0] = in;
    launch.fds[1] = out;
    launch.fds[2] = err[1];
    pid_t pid = child_start(launch);
    close(in);
    close(out);
    close(err[1]);
    for (int i = 0; i < 600 && !file_exists(dir + "/snap/gradius2.png"); i++)
        usleep(50000);
    if (!file_exists(dir + "/snap/gradius2.png")) {
        kill(pid, SIGKILL);
        child_wait(pid, 30);
        FAIL() << "the run took no snapshot";
    }
    usleep(100000);
    kill(pid, SIGTERM);
    EXPECT_EQ(child_wait(pid, 30), 3);

    fcntl(err[0], F_SETFL, O_NONBLOCK);
    std::string said((size_t)page * 2, 0);
    ssize_t n = read(err[0], said.data(), said.size());
    close(err[0]);
    ASSERT_GE(n, (ssize_t)filler.size());
    EXPECT_EQ(said.substr(filler.size(), (size_t)n - filler.size()), watchdog_line);

    std::string left = read_file(dir + "/inp/rec.inp");
    ASSERT_GT(left.size(), 32u);
    EXPECT_EQ(left.substr(0, 9), std::string("gradius2\0", 9));
    FILE *listing = popen(("ls -a '" + dir + "/inp' '" + dir + "'").c_str(), "r");
    std::string names;
    char line[256];
    while (fgets(line, sizeof line, listing))
        names += line;
    pclose(listing);
    EXPECT_EQ(names.find(".tmp"), std::string::npos) << names;
}

// The watchdog on a slow disk: each fsync of the run's orderly end takes
// seconds, so that the watchdog comes while a write is closing (its data
// being synced before its rename): the second settings file or the first,
// by the delay (the run's end writes the two, each synced before its
// rename). No temporary is left whatever the step, and what has its name
// is whole.
TEST_F(QuitWatchdog, AWriteClosingOnASlowDiskLeavesNoTemporary)
{
    write_file(dir + "/.keys", "xOKx\033[24~");
    const std::string flag = dir + "/.fsync_delay";
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    // the sanitizers' runtime need not come before the preloaded library
    asan += std::string(asan.empty() ? "" : ":") + "verify_asan_link_order=0";
    for (int delay_ms : {2600, 4000, 7000}) {
        SCOPED_TRACE(delay_ms);
        ASSERT_EQ(system(("cd '" + dir + "' && rm -rf cfg hi inp snap .fsync_delay && mkdir inp").c_str()), 0);
        write_file(dir + "/inp/rec.inp", "the last recording");
        ChildLaunch launch;
        launch.program = "/usr/bin/timeout";
        // (in the foreground: timeout sends our signal on once, not twice)
        launch.args = {"--foreground", "-s", "KILL", "60", ZYLA_PROGRAM, "gradius2", "-rompath",
                       ZYLA_TESTSET_ROMPATH, "-nosound", "-frames_to_run", "10000000",
                       "-record", "rec"};
        launch.dir = dir;
        launch.env = {"ZYLA_HEADLESS=1", std::string("LD_PRELOAD=") + FSYNC_DELAY_SHIM,
                      "ZYLA_TEST_FSYNC_DELAY=" + flag, "ASAN_OPTIONS=" + asan};
        int in = open((dir + "/.keys").c_str(), O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        int err = open((dir + "/.stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        launch.fds[0] = in;
        launch.fds[1] = out;
        launch.fds[2] = err;
        pid_t pid = child_start(launch);
        close(in);
        close(out);
        close(err);
        for (int i = 0; i < 600 && !file_exists(dir + "/snap/gradius2.png"); i++)
            usleep(50000);
        if (!file_exists(dir + "/snap/gradius2.png")) {
            kill(pid, SIGKILL);
            child_wait(pid, 30);
            FAIL() << "the run took no snapshot: " << read_file(dir + "/.stderr");
        }
        usleep(100000);
        write_file(flag, std::to_string(delay_ms));
        kill(pid, SIGTERM);
        EXPECT_EQ(child_wait(pid, 30), 3) << read_file(dir + "/.stderr");
        EXPECT_NE(read_file(dir + "/.stderr").find("quit not served within 5 s: ended without saving\n"),
                  std::string::npos)
            << read_file(dir + "/.stderr");

        FILE *listing = popen(("cd '" + dir + "' && ls -A . cfg hi inp snap 2>/dev/null").c_str(), "r");
        std::string names;
        char line[256];
        while (fgets(line, sizeof line, listing))
            names += line;
        pclose(listing);
        EXPECT_EQ(names.find(".tmp"), std::string::npos) << names;
        // a file under its name is whole: the old one or the new one
        for (const char *f : {"cfg/default.cfg", "cfg/gradius2.cfg"}) {
            if (file_exists(dir + "/" + f)) {
                EXPECT_EQ(read_file(dir + "/" + f).substr(0, 4), "ZYLA") << f;
            }
        }
        std::string recording = read_file(dir + "/inp/rec.inp");
        EXPECT_EQ(recording.substr(0, 9), std::string("gradius2\0", 9));
    }
}
