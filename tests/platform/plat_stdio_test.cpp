// The standard streams: closed descriptors 0-2 are filled with /dev/null,
// and standard output's writer never holds a run that does not wait for
// its reader, drops only what the reader had no room for (saying how much,
// there and on stderr), waits at the exit for the reader of anything but a
// run, and closes the console on a failed write, telling only what is no
// reader gone. Each case runs in a forked child whose standard streams it sets.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/plat_stdio.h"
#include "support/zyla_test.h"

namespace {

// Starts `fn` in a child (its return value the exit status, reached through
// exit() so that the exit's writes run).
template <typename Fn> pid_t child_start(Fn fn)
{
    fflush(nullptr);   // nothing of the test's own output is written twice
    pid_t pid = fork();
    if (pid == 0) {
        alarm(30);   // a bound for a writer that would hang
        exit(fn());
    }
    return pid;
}

int child_status(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_all(int fd)
{
    std::string text;
    char block[4096];
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;)
        text.append(block, (size_t)n);
    return text;
}

// The text the writers below print: numbered lines, 1000 bytes each.
std::string numbered_lines(int count)
{
    std::string text;
    for (int i = 0; i < count; i++) {
        char head[24];
        snprintf(head, sizeof head, "line %05d ", i);
        text += head + std::string(1000 - 12, 'x') + "\n";
    }
    return text;
}

int print_numbered_lines(int count)
{
    std::string text = numbered_lines(count);
    for (size_t at = 0; at < text.size(); at += 1000)
        printf("%.1000s", text.c_str() + at);
    return 0;
}

// In the child: standard output through the writer into the pipe `out`.
void stdout_into(const int out[2], bool never_wait)
{
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    plat_stdout_install();
    if (never_wait)
        plat_stdout_never_wait(1);
}

}  // namespace

TEST(PlatStdio, ClosedStandardStreamsAreFilledWithDevNull)
{
    for (int closed : {0, 1, 2, 7}) {   // 7: all three
        SCOPED_TRACE(closed);
        pid_t pid = child_start([closed] {
            for (int fd = 0; fd < 3; fd++)
                if (closed == fd || closed == 7)
                    close(fd);
            if (plat_stdio_fill_closed() != 0)
                return 10;
            struct stat null_st, st;
            if (stat("/dev/null", &null_st) != 0)
                return 11;
            for (int fd = 0; fd < 3; fd++) {
                if (fstat(fd, &st) != 0)
                    return 12;
                if ((closed == fd || closed == 7) && st.st_rdev != null_st.st_rdev)
                    return 13;
            }
            // a file opened now gets a number above them
            int f = open("/dev/null", O_RDONLY);
            return f >= 3 ? 0 : 14;
        });
        EXPECT_EQ(child_status(pid), 0);
    }
}

// A reader that reads gets every byte in order, however slowly it reads:
// all of it while the writer may wait, and of a run that never waits a
// burst the pipe and the queue can hold.
TEST(PlatStdio, AReaderThatReadsGetsEverything)
{
    struct Case {
        bool never_wait;
        int lines;
    } cases[] = {{false, 300}, {true, 100}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.never_wait);
        int out[2];
        ASSERT_EQ(pipe(out), 0);
        pid_t pid = child_start([&] {
            stdout_into(out, c.never_wait);
            return print_numbered_lines(c.lines);
        });
        close(out[1]);
        std::string got;
        char block[700];
        for (ssize_t n; (n = read(out[0], block, sizeof block)) > 0; usleep(200))
            got.append(block, (size_t)n);
        close(out[0]);
        EXPECT_EQ(child_status(pid), 0);
        EXPECT_TRUE(got == numbered_lines(c.lines)) << got.size();
    }
}

// A reader that takes nothing while the text comes: the pipe and the
// queue take what they hold, the rest is dropped and a line says how many
// bytes; the program does not wait. Its exit writes out the queue to a
// reader that came meanwhile.
TEST(PlatStdio, WhatTheReaderHasNoRoomForIsDroppedAndCounted)
{
    int out[2], ready[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(err), 0);
    pid_t pid = child_start([&] {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        stdout_into(out, true);
        print_numbered_lines(400);
        fflush(stdout);
        // all printed without a reader: the test reads from here on
        ssize_t ignored = write(ready[1], "r", 1);
        (void)ignored;
        return 0;
    });
    close(out[1]);
    close(ready[1]);
    close(err[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    std::string got = read_all(out[0]);
    close(out[0]);
    EXPECT_EQ(child_status(pid), 0);

    const std::string all = numbered_lines(400);
    // "[N bytes of output dropped: the reader took none]\n" after what was kept
    const std::string tail = " bytes of output dropped: the reader took none]\n";
    const size_t kept = got.find('[');
    ASSERT_NE(kept, std::string::npos);
    const size_t digits = got.find_first_not_of("0123456789", kept + 1);
    ASSERT_GT(digits, kept + 1);
    ASSERT_EQ(got.compare(digits, tail.size(), tail), 0) << got.substr(kept, 80);
    const size_t dropped = std::stoul(got.substr(kept + 1, digits - kept - 1));
    const size_t line_length = digits + tail.size() - kept;
    // the pipe's 64 KiB and the queue's were taken, the rest not
    EXPECT_GE(kept, (size_t)PLAT_STDOUT_QUEUE_BYTES);
    EXPECT_EQ(got.substr(0, kept), all.substr(0, kept));
    ASSERT_LE(kept + dropped, all.size());
    EXPECT_EQ(got.substr(kept + line_length), all.substr(kept + dropped));
    // and told on stderr
    EXPECT_EQ(read_all(err[0]), "standard output: " + std::to_string(dropped) +
                                    " bytes dropped: the reader took none\n");
    close(err[0]);
}

// At the exit, with a pipe nearly full and a reader that reads only later:
// after a run (writes that never wait) the exit waits a while for the
// reader, then says on stderr how many bytes are lost; anything else waits
// for the reader as long as it takes, and all of it arrives.
TEST(PlatStdio, AtTheExitOnlyARunStopsWaitingForItsReader)
{
    const size_t before = 65000;
    struct Case {
        bool never_wait;
        int lines;
        int out[2], err[2];
        pid_t pid;
    } cases[] = {{false, 8, {}, {}, -1}, {false, 100, {}, {}, -1}, {true, 400, {}, {}, -1}};
    const std::string zeros(before, '\0');
    for (Case &c : cases) {   // all at once
        ASSERT_EQ(pipe(c.out), 0);
        ASSERT_EQ(pipe(c.err), 0);
        ASSERT_EQ(write(c.out[1], zeros.data(), before), (ssize_t)before);
        c.pid = child_start([&] {
            dup2(c.err[1], STDERR_FILENO);
            close(c.err[0]);
            close(c.err[1]);
            stdout_into(c.out, c.never_wait);
            return print_numbered_lines(c.lines);
        });
        close(c.out[1]);
        close(c.err[1]);
    }
    usleep(1500 * 1000);   // longer than a run's exit waits
    for (Case &c : cases) {
        SCOPED_TRACE(c.never_wait);
        SCOPED_TRACE(c.lines);
        int status = -1;
        if (c.never_wait)
            status = child_status(c.pid);   // it ends by itself, the reader taking nothing
        std::string got = read_all(c.out[0]);
        close(c.out[0]);
        if (!c.never_wait)
            status = child_status(c.pid);
        EXPECT_EQ(status, 0);
        std::string told = read_all(c.err[0]);
        close(c.err[0]);
        ASSERT_GE(got.size(), before);
        const std::string all = numbered_lines(c.lines);
        const std::string text = got.substr(before);
        if (!c.never_wait) {
            EXPECT_TRUE(text == all) << text.size();
            EXPECT_EQ(told, "");
            continue;
        }
        // what the pipe took is the start of the text; the rest is counted
        ASSERT_LT(text.size(), all.size());
        EXPECT_TRUE(text == all.substr(0, text.size()));
        EXPECT_EQ(told, "standard output: " + std::to_string(all.size() - text.size()) +
                            " bytes dropped at the exit: the reader took none for 1 s\n");
    }
}

// A failed write closes the console: a reader gone is no news (and no
// SIGPIPE ends the program); another failure is told once on stderr.
TEST(PlatStdio, AFailedWriteClosesTheConsole)
{
    char dir[] = "/tmp/zyla-stdio-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/out";
    struct Case {
        const char *name;
        bool reader_gone;    // else a file past a file-size limit
        const char *told;
    } cases[] = {
        {"reader gone", true, ""},
        {"file too large", false,
         "standard output failed: File too large; nothing more is written to it\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int out[2], err[2];
        ASSERT_EQ(pipe(out), 0);
        ASSERT_EQ(pipe(err), 0);
        if (c.reader_gone)
            close(out[0]);
        pid_t pid = child_start([&] {
            signal(SIGPIPE, SIG_DFL);
            int to = out[1];
            if (!c.reader_gone) {
                signal(SIGXFSZ, SIG_IGN);
                struct rlimit limit = {20000, 20000};
                setrlimit(RLIMIT_FSIZE, &limit);
                to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            }
            dup2(to, STDOUT_FILENO);
            dup2(err[1], STDERR_FILENO);
            plat_stdout_install();
            print_numbered_lines(100);
            fflush(stdout);
            plat_stdout_never_wait(1);
            print_numbered_lines(100);
            // the failure is the caller's to tell by the status
            return plat_stdout_flush() == 0 ? 0 : 1;
        });
        close(out[1]);
        close(err[1]);
        if (!c.reader_gone)
            close(out[0]);
        EXPECT_EQ(child_status(pid), c.reader_gone ? 0 : 1);
        EXPECT_EQ(read_all(err[0]), c.told);
        close(err[0]);
    }
    unlink(file.c_str());
    rmdir(dir);
}
