// The output of the front-end commands (listings, help, the configuration
// commands, the audits, ROM identification) reaches its reader whole, as
// cat's would: however slowly the reader reads and however full its pipe,
// the program waits for it. Output that could not be written whole (a full
// disk, a file past its size limit) fails the command with status 1 after
// its message; a reader that closed early (`| head -1`) is no failure and
// is not told. Each run is bounded in time (then killed) and in the bytes
// it may write to files.
#include <cerrno>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

// The most a reader here takes of one run: far more than any listing.
constexpr size_t READ_LIMIT = 4 << 20;

class CommandOutput : public TempDirTest {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }

    ChildLaunch command(const std::vector<std::string> &args, int out, int err)
    {
        ChildLaunch launch;
        launch.program = ZYLA_PROGRAM;
        launch.args = args;
        launch.dir = dir;
        launch.fds[0] = own(open("/dev/null", O_RDONLY));
        launch.fds[1] = out;
        launch.fds[2] = err;
        launch.seconds = 30;
        return launch;
    }
    // The command's output into a file: what every reader must get.
    std::string reference(const std::vector<std::string> &args)
    {
        ProgramResult r = run_program(ZYLA_PROGRAM, args, dir);
        EXPECT_FALSE(r.out.empty()) << args[0];
        return r.out;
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
    std::vector<int> opened;
};

// A pipe whose ends close with the test.
struct Pipe {
    int r = -1, w = -1;
    Pipe()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            r = ends[0];
            w = ends[1];
        }
    }
    ~Pipe()
    {
        close_writer();
        if (r >= 0)
            close(r);
    }
    void close_writer()
    {
        if (w >= 0)
            close(w);
        w = -1;
    }
};

// Reads `fd` to its end, for at most `seconds`.
std::string read_to_end(int fd, double seconds)
{
    std::string text;
    char block[4096];
    struct pollfd p = {fd, POLLIN, 0};
    for (int waited_ms = 0; text.size() < READ_LIMIT && waited_ms < seconds * 1000;) {
        int ready = poll(&p, 1, 100);
        if (ready == 0) {
            waited_ms += 100;
            continue;
        }
        ssize_t n = read(fd, block, sizeof block);
        if (n <= 0)
            break;
        text.append(block, (size_t)n);
    }
    return text;
}

// How long a reader here takes nothing: longer than the program would
// wait at its exit for a reader of a game's console.
constexpr unsigned READER_DELAY_US = 1500 * 1000;

// A reader that reads only after a while: ten listings one after another
// into one pipe, or one command into a pipe nearly full before it starts,
// or into one of 4 KiB. Every run waits for the reader and the whole
// output arrives, after what was there before. All the cases run at once.
TEST_F(CommandOutput, AReaderThatReadsLateGetsEverything)
{
    const std::string rom = std::string(ZYLA_TESTSET_ROMPATH) + "/gradius2/785_f01.5a";
    struct Case {
        std::vector<std::string> args;
        size_t before;      // bytes put in the pipe first
        int pipe_size;      // 0: the system's
        int status;
        int times = 1;      // runs one after another into the pipe
    } cases[] = {
        {{"-listinfo"}, 0, 0, 0, 10},
        {{"-listinfo"}, 65000, 0, 0},
        {{"-help"}, 65000, 0, 0},
        {{"-listdetails"}, 65000, 0, 0},
        {{"-gamelist"}, 65000, 0, 0},
        {{"-listcrc"}, 65000, 0, 0},
        {{"-showconfig"}, 65000, 0, 0},
        {{"-showusage"}, 65000, 0, 0},
        {{"-list"}, 65000, 0, 0},
        {{"-listfull"}, 65000, 0, 0},
        {{"-romident", rom}, 65000, 0, 0},
        // the test set is not the real game's ROMs: a bad set
        {{"-verifyroms", "gradius2", "-rompath", ZYLA_TESTSET_ROMPATH}, 65000, 0, 2},
        {{"-listinfo"}, 0, 4096, 0},
        {{"-showusage"}, 0, 4096, 0},
        {{"-listinfo"}, 3000, 4096, 0},
    };
    struct Run {
        std::string expected;
        Pipe out;
        pid_t pid = -1;
    };
    std::vector<Run> runs(std::size(cases));
    for (size_t i = 0; i < runs.size(); i++) {
        const Case &c = cases[i];
        Run &run = runs[i];
        const std::string one = reference(c.args);
        run.expected = std::string(c.before, '\0');
        for (int t = 0; t < c.times; t++)
            run.expected += one;
        ASSERT_GE(run.out.w, 0);
        if (c.pipe_size) {
            ASSERT_EQ(fcntl(run.out.w, F_SETPIPE_SZ, c.pipe_size), c.pipe_size);
        }
        ASSERT_EQ(write(run.out.w, run.expected.data(), c.before), (ssize_t)c.before);
    }
    for (size_t i = 0; i < runs.size(); i++) {
        const Case &c = cases[i];
        ChildLaunch launch = command(c.args, runs[i].out.w, output(".err" + std::to_string(i)));
        if (c.times > 1) {
            // as a shell loop would: each run's status on stderr
            launch.program = "/bin/sh";
            launch.args = {"-c",
                           "i=0; while [ $i -lt " + std::to_string(c.times) + " ]; do\n"
                           "  timeout -s KILL 30 \"$0\" \"$@\"; echo \"status $?\" >&2\n"
                           "  i=$((i + 1))\n"
                           "done",
                           ZYLA_PROGRAM};
            launch.args.insert(launch.args.end(), c.args.begin(), c.args.end());
            launch.seconds = 60;
        }
        runs[i].pid = child_start(launch);
        runs[i].out.close_writer();
    }
    usleep(READER_DELAY_US);
    for (size_t i = 0; i < runs.size(); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.args[0] + (c.times > 1   ? " run ten times"
                                  : c.pipe_size ? " into a small pipe"
                                                : " after a full pipe"));
        std::string got = read_to_end(runs[i].out.r, 60);
        EXPECT_EQ(child_wait(runs[i].pid, 60), c.status);
        EXPECT_EQ(got.size(), runs[i].expected.size());
        EXPECT_TRUE(got == runs[i].expected);
        std::string err = read_file(path(".err" + std::to_string(i)));
        if (c.times > 1) {
            std::string statuses;
            for (int t = 0; t < c.times; t++)
                statuses += "status 0\n";
            EXPECT_EQ(err, statuses);
        }
        EXPECT_EQ(err.find("standard output"), std::string::npos) << err;
    }
}

// Output into a device or file that takes no more: the message, then
// status 1 (a command that failed otherwise keeps its own status).
TEST_F(CommandOutput, OutputNotWrittenWholeFailsTheCommand)
{
    const std::string rom = std::string(ZYLA_TESTSET_ROMPATH) + "/gradius2/785_f01.5a";
    const char *const no_space =
        "standard output failed: No space left on device; nothing more is written to it\n";
    const char *const too_large =
        "standard output failed: File too large; nothing more is written to it\n";
    struct Case {
        std::vector<std::string> args;
        bool file_limit;   // else /dev/full
        int status;
    } cases[] = {
        {{"-listinfo"}, false, 1},
        {{"-help"}, false, 1},
        {{"-showconfig"}, false, 1},
        {{"-showusage"}, false, 1},
        {{"-listfull"}, false, 1},
        {{"-listcrc"}, false, 1},
        {{"-romident", rom}, false, 1},
        {{"-verifyroms", "gradius2", "-rompath", ZYLA_TESTSET_ROMPATH}, false, 2},
        {{"-listinfo"}, true, 1},
        {{"-showusage"}, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[0] + (c.file_limit ? " past a file-size limit" : " into /dev/full"));
        int out = c.file_limit ? output("out.txt") : own(open("/dev/full", O_WRONLY));
        ChildLaunch launch = command(c.args, out, output(".err"));
        if (c.file_limit)
            launch.file_bytes = 1000;
        EXPECT_EQ(child_run(launch), c.status);
        std::string err = read_file(path(".err"));
        EXPECT_NE(err.find(c.file_limit ? too_large : no_space), std::string::npos) << err;
        if (c.file_limit) {
            std::string whole = reference(c.args);
            EXPECT_EQ(read_file(path("out.txt")), whole.substr(0, 1000));
        }
    }
}

// A full file system: a tmpfs of one page, mounted in a mount namespace of
// its own so that nothing stays mounted however the test ends. Skipped
// where mounting is not permitted.
TEST_F(CommandOutput, AFullFileSystemFailsTheCommand)
{
    ASSERT_EQ(mkdir(path("full").c_str(), 0755), 0);
    const std::vector<std::string> commands = {"-listinfo", "-showusage"};
    std::string script;
    for (const std::string &c : commands)
        script += "rm -f full/o.txt\n"
                  "timeout -s KILL 30 \"$0\" " + c + " >full/o.txt 2>err" + c + "\n"
                  "echo $? >status" + c + "\n"
                  "cp full/o.txt out" + c + "\n";
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (unshare(CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("zyla-full", path("full").c_str(), "tmpfs", 0, "size=4k") != 0)
            _exit(77);
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        execl("/bin/sh", "sh", "-c", script.c_str(), ZYLA_PROGRAM, (char *)nullptr);
        _exit(127);
    }
    int status = child_wait(pid, 90);
    if (status == 77)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_EQ(status, 0);
    for (const std::string &c : commands) {
        SCOPED_TRACE(c);
        EXPECT_EQ(read_file(path("status" + c)), "1\n");
        EXPECT_NE(read_file(path("err" + c))
                      .find("standard output failed: No space left on device"),
                  std::string::npos)
            << read_file(path("err" + c));
        // what the file system took, the start of the listing
        std::string got = read_file(path("out" + c));
        EXPECT_GT(got.size(), 0u);
        EXPECT_EQ(got, reference({c}).substr(0, got.size()));
    }
}

// A reader that takes one line and closes: the command ends as it would
// with the whole read, status 0, nothing said. The pipe of 4 KiB leaves
// the longer listings' writes without a reader.
TEST_F(CommandOutput, AReaderThatClosesEarlyIsNoFailure)
{
    for (const char *c : {"-listinfo", "-showusage", "-help", "-listfull"}) {
        SCOPED_TRACE(c);
        Pipe out;
        ASSERT_EQ(fcntl(out.w, F_SETPIPE_SZ, 4096), 4096);
        pid_t pid = child_start(command({c}, out.w, output(".err")));
        out.close_writer();
        std::string line;
        char byte;
        while (line.size() < 1000 && read(out.r, &byte, 1) == 1 && byte != '\n')
            line += byte;
        close(out.r);
        out.r = -1;
        EXPECT_EQ(child_wait(pid, 30), 0);
        EXPECT_FALSE(line.empty());
        EXPECT_EQ(read_file(path(".err")), "");
    }
}

}  // namespace
