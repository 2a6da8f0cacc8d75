// Requests to end: the first signal is recorded, a second ends the process
// by that signal, and the first is given up when it is not served in time;
// removed handlers give the signals back to the system. A file-size limit
// becomes a write error.
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <ctime>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/plat_quit.h"
#include "support/zyla_test.h"

namespace {

// The way a forked child ended: its exit status, or 128 + signal.
template <typename Fn> int child_end(Fn fn)
{
    pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TEST(PlatQuit, FirstSignalIsARequestSecondEndsAtOnce)
{
    for (int first : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(child_end([first] {
                      if (plat_quit_signals_install() != 0 || plat_quit_requested() != 0)
                          return 10;
                      raise(first);
                      if (plat_quit_requested() != first)
                          return 11;
                      raise(SIGTERM);   // the second: the process ends here
                      return 12;
                  }),
                  128 + SIGTERM)
            << first;
    }
}

// One sender's signal to the process and then to its group (timeout does
// so) is one request; the same from another process, or from the same one
// later, is a second.
TEST(PlatQuit, OneSendersSignalTwiceAtOnceIsOneRequest)
{
    struct Case {
        const char *what;
        bool other_sender;
        useconds_t pause;
        int end;
    };
    const Case cases[] = {
        {"same sender at once", false, 0, 0},
        {"same sender later", false, 700000, 128 + SIGTERM},
        {"another sender at once", true, 0, 128 + SIGTERM},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(child_end([&c] {
                      setpgid(0, 0);   // a group of its own, for kill(0, ...)
                      if (plat_quit_signals_install() != 0)
                          return 10;
                      kill(getpid(), SIGTERM);
                      if (plat_quit_requested() != SIGTERM)
                          return 11;
                      usleep(c.pause);
                      if (c.other_sender) {
                          pid_t self = getpid();
                          pid_t sender = fork();
                          if (sender == 0) {
                              kill(self, SIGTERM);
                              _exit(0);
                          }
                          waitpid(sender, nullptr, 0);
                      } else {
                          kill(0, SIGTERM);
                      }
                      return 0;
                  }),
                  c.end)
            << c.what;
    }
}

TEST(PlatQuit, RemovedHandlersLeaveTheSystemsDefault)
{
    EXPECT_EQ(child_end([] {
                  plat_quit_signals_install();
                  plat_quit_signals_remove();
                  if (plat_quit_requested() != 0)
                      return 10;
                  raise(SIGHUP);
                  return 11;
              }),
              128 + SIGHUP);
}

// A first request the program does not serve (a run stuck inside a frame
// never polls) is given up once the grace time has passed: the abandon hook
// removes what unfinished writes left, a line on stderr says so, and the
// status is not that of an orderly end on the signal (128 + signal).
static int abandon_marks = -1;   // the hook writes here, in the child
static void abandon_hook()
{
    ssize_t ignored = write(abandon_marks, "removed\n", 8);
    (void)ignored;
}

TEST(PlatQuit, AFirstRequestNotServedInTimeIsGivenUpWithItsOwnStatus)
{
    int marks[2], err[2];
    ASSERT_EQ(pipe(marks), 0);
    ASSERT_EQ(pipe(err), 0);
    const int status = child_end([&] {
        dup2(err[1], STDERR_FILENO);
        abandon_marks = marks[1];
        plat_quit_on_abandon(abandon_hook);
        if (plat_quit_signals_install() != 0)
            return 10;
        raise(SIGTERM);
        // Stuck, but for a bound should the watchdog fail.
        const time_t start = time(nullptr);
        while (time(nullptr) - start < 30) {
        }
        return 11;
    });
    EXPECT_EQ(status, PLAT_QUIT_ABANDONED_STATUS);
    EXPECT_NE(status, 128 + SIGTERM);
    close(marks[1]);
    close(err[1]);
    char text[128] = {};
    EXPECT_EQ(read(marks[0], text, sizeof text - 1), 8);
    EXPECT_STREQ(text, "removed\n");
    char said[128] = {};
    EXPECT_GT(read(err[0], said, sizeof said - 1), 0);
    EXPECT_STREQ(said, "quit not served within 5 s: ended without saving\n");
    close(marks[0]);
    close(err[0]);
}

// A second signal ends the process at once but removes what unfinished
// writes left; held back over a step that must not be cut (a rename), it
// comes only once the hold is released.
TEST(PlatQuit, ASecondSignalHeldBackEndsAtTheReleaseRemovingTemporaries)
{
    int marks[2];
    ASSERT_EQ(pipe(marks), 0);
    const int status = child_end([&] {
        abandon_marks = marks[1];
        plat_quit_on_abandon(abandon_hook);
        if (plat_quit_signals_install() != 0)
            return 10;
        raise(SIGTERM);
        plat_quit_hold();
        raise(SIGINT);
        raise(SIGALRM);   // the watchdog waits as well
        if (write(marks[1], "held\n", 5) != 5)
            return 11;
        plat_quit_release();
        return 12;
    });
    EXPECT_TRUE(status == 128 + SIGINT || status == PLAT_QUIT_ABANDONED_STATUS) << status;
    close(marks[1]);
    char text[128] = {};
    EXPECT_EQ(read(marks[0], text, sizeof text - 1), 13);
    EXPECT_STREQ(text, "held\nremoved\n");
    close(marks[0]);
}

// With the limit's signal ignored, a write past a file-size limit fails
// with EFBIG and the process goes on.
TEST(PlatQuit, AFileSizeLimitBecomesAWriteError)
{
    char dir[] = "/tmp/zyla-quit-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/big";
    EXPECT_EQ(child_end([&file] {
                  signal(SIGXFSZ, SIG_DFL);
                  plat_quit_ignore_size_limit();
                  struct rlimit limit = {16, 16};
                  setrlimit(RLIMIT_FSIZE, &limit);
                  int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                  char block[64] = {};
                  if (fd < 0 || write(fd, block, sizeof block) != 16)
                      return 10;
                  errno = 0;
                  return write(fd, block, sizeof block) == -1 && errno == EFBIG ? 0 : 11;
              }),
              0);
    unlink(file.c_str());
    rmdir(dir);
}
