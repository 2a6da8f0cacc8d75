// The standard streams of a run of the zyla program on the board test set:
// closed ones do not give their numbers to the files the run opens, and a
// standard output whose reader is gone or takes nothing neither ends nor
// holds the run. Each run is bounded in time and in the bytes it may
// write; keys come from a file on standard input.
#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

class StandardStreams : public TempDirTest {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }

    // A descriptor reading `keys`, or writing a new file `name`.
    int keys(const std::string &text)
    {
        write_file(path(".keys"), text);
        return own(open(path(".keys").c_str(), O_RDONLY));
    }
    int output(const std::string &name)
    {
        return own(open(path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    }
    int own(int fd)
    {
        opened.push_back(fd);
        return fd;
    }
    void TearDown() override
    {
        for (int fd : opened)
            close(fd);
        TempDirTest::TearDown();
    }

    // The game run headless: the start-up screens passed, F12 taking a
    // snapshot, `frames` frames unthrottled.
    ChildLaunch game(std::vector<std::string> extra, int frames = 300)
    {
        ChildLaunch launch;
        launch.program = ZYLA_PROGRAM;
        launch.args = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound", "-nothrottle",
                     "-frames_to_run", std::to_string(frames)};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        launch.dir = dir;
        launch.env = {"ZYLA_HEADLESS=1"};
        launch.fds[0] = keys("xOKx\033[24~");
        launch.fds[1] = output(".out");
        launch.fds[2] = output(".err");
        launch.seconds = 60;
        return launch;
    }

    std::vector<int> opened;
};

// Started with standard streams closed, the files the run opens (the
// recording, the log) would take their numbers and receive the console's
// text: the loading lines of stdout, a failed save's line of stderr.
TEST_F(StandardStreams, ClosedOnesAreFilledSoThatNoFileTakesTheirNumber)
{
    struct Case {
        const char *name;
        std::vector<int> closed;
        std::vector<std::string> args;
        const char *file;      // must hold no console text
        bool failed_save;      // cfg is a file: the settings' failed save says so on stderr
    } cases[] = {
        {"stdout closed, recording", {1}, {"-record", "rec"}, "inp/rec.inp", false},
        {"stdout closed, log", {1}, {"-log"}, "error.log", false},
        {"stderr closed, recording", {2}, {"-record", "rec"}, "inp/rec.inp", true},
        // no keys: the run waits at the start-up screens until its end
        {"all closed, log and recording", {0, 1, 2}, {"-log", "-record", "rec"}, "inp/rec.inp",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(system(("rm -rf '" + dir + "'/* '" + dir + "'/.??*").c_str()), 0);
        if (c.failed_save)
            write_file(path("cfg"), "not a folder\n");
        ChildLaunch launch = game(c.args, c.closed[0] == 0 ? 60 : 300);
        for (int fd : c.closed)
            launch.fds[fd] = -1;
        EXPECT_EQ(child_run(launch), c.failed_save ? 1 : 0) << read_file(path(".err"));
        std::string text = read_file(path(c.file));
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.find("loading"), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find("WRONG CRC"), std::string::npos) << text.substr(0, 200);
        EXPECT_EQ(text.find("Error writing"), std::string::npos) << text.substr(0, 200);
        if (std::string(c.file) == "inp/rec.inp") {
            // a recording: the header, then the frames' input words
            ASSERT_GT(text.size(), 32u);
            EXPECT_EQ(text.substr(0, 9), std::string("gradius2\0", 9));
        }
    }
}

// A reader gone from standard output: SIGPIPE does not end the run, which
// goes on to its end as with a reader, saying nothing.
TEST_F(StandardStreams, AReaderGoneFromStdoutDoesNotEndTheRun)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    own(ends[1]);
    close(ends[0]);
    ChildLaunch launch = game({});
    launch.fds[1] = ends[1];
    EXPECT_EQ(child_run(launch), 0);
    EXPECT_EQ(read_file(path(".err")), "");
    EXPECT_TRUE(file_exists(path("snap/gradius2.png")));
    EXPECT_EQ(read_file(path("cfg/gradius2.cfg")).substr(0, 7), "ZYLACFG");
}

// A standard output whose pipe is full and whose reader takes nothing
// (a pager left waiting) does not hold the run: it runs to its end, and
// waits no more than a second at its exit for the reader; stderr says how
// many bytes of its text are lost.
TEST_F(StandardStreams, AFullPipeOnStdoutDoesNotHoldTheRun)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    own(ends[0]);
    own(ends[1]);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::string block(4096, 'f');
    size_t filled = 0;
    while (write(ends[1], block.data(), block.size()) > 0)
        filled += block.size();
    ASSERT_EQ(errno, EAGAIN);
    fcntl(ends[1], F_SETFL, 0);

    ChildLaunch launch = game({});
    launch.fds[1] = ends[1];
    launch.seconds = 30;
    EXPECT_EQ(child_run(launch), 0) << "-1: held until killed";
    EXPECT_TRUE(file_exists(path("snap/gradius2.png")));
    EXPECT_EQ(read_file(path("cfg/gradius2.cfg")).substr(0, 7), "ZYLACFG");
    // the pipe holds what the test put there, and nothing of the run's
    fcntl(ends[0], F_SETFL, O_NONBLOCK);
    fcntl(ends[1], F_SETFL, O_NONBLOCK);
    std::string got(filled + 4096, 0);
    EXPECT_EQ(read(ends[0], got.data(), got.size()), (ssize_t)filled);
    // and what it could not write is told, with its number of bytes
    std::string err = read_file(path(".err"));
    const std::string told = "standard output: ";
    const std::string tail = " bytes dropped at the exit: the reader took none for 1 s\n";
    const size_t at = err.find(told);
    ASSERT_NE(at, std::string::npos) << err;
    const size_t digits = err.find_first_not_of("0123456789", at + told.size());
    ASSERT_GT(digits, at + told.size()) << err;
    EXPECT_EQ(err.compare(digits, tail.size(), tail), 0) << err;
    EXPECT_GT(std::stoul(err.substr(at + told.size())), 1000u) << err;

    // nor the prompt of a playback, before the game starts
    ASSERT_EQ(child_run(game({"-record", "rec"})), 0);
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
    fcntl(ends[1], F_SETFL, 0);
    launch = game({"-playback", "rec"});
    launch.fds[0] = keys("\nxOKx");
    launch.fds[1] = ends[1];
    launch.seconds = 30;
    EXPECT_EQ(child_run(launch), 0) << "-1: held until killed";
}

// With a reader that reads, the run's output through a pipe is what it is
// into a file: in order, nothing dropped.
TEST_F(StandardStreams, AReaderThatReadsGetsTheWholeOutput)
{
    ChildLaunch launch = game({"-record", "rec"});
    ASSERT_EQ(child_run(launch), 0);
    std::string to_file = read_file(path(".out"));
    ASSERT_NE(to_file.find("WRONG CRC"), std::string::npos);
    // the second run starts as the first did: the settings the first one
    // saved would pass over its legal notice
    std::filesystem::remove_all(path("cfg"));

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    own(ends[0]);
    launch = game({"-record", "rec"});
    launch.fds[1] = ends[1];
    pid_t pid = child_start(launch);
    close(ends[1]);
    std::string piped;
    char buffer[512];
    // a slow reader: small reads with pauses, for a minute at most
    struct pollfd p = {ends[0], POLLIN, 0};
    for (int i = 0; i < 20000 && poll(&p, 1, 3) >= 0; i++) {
        if (!p.revents)
            continue;
        ssize_t n = read(ends[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        piped.append(buffer, (size_t)n);
        usleep(2000);
    }
    EXPECT_EQ(child_wait(pid, 10), 0);
    // alike but for the measured frame rate
    auto cut = [](const std::string &s) { return s.substr(0, s.find("Average FPS")); };
    EXPECT_EQ(cut(piped), cut(to_file));
    EXPECT_NE(piped.find("Average FPS"), std::string::npos);
}

}  // namespace
