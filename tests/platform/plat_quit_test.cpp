// Requests to end: the first signal is recorded, a second ends the process
// by that signal; removed handlers give the signals back to the system.
#include <csignal>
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
