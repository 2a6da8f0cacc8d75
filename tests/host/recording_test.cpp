// Input recordings as a user meets them: the playback prompt at a terminal
// (a pty of the test's own), recordings made for a game not supported here,
// and recordings named by a path. The start-up harness (the real start-up
// over a small game list) and the zyla program on the board test set run
// as children, each killed after 60 s should it hang, their files held to
// 16 MiB.
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

constexpr int KILL_AFTER_S = 60;
constexpr rlim_t FILE_LIMIT = 16 << 20;

// A child on a terminal of its own: the pty's master side.
struct PtyChild {
    pid_t pid = -1;
    int master = -1;
    std::string seen;   // what it printed so far
};

PtyChild pty_start(const std::string &dir, const std::vector<std::string> &args)
{
    PtyChild c;
    fflush(nullptr);
    c.pid = forkpty(&c.master, nullptr, nullptr, nullptr);
    if (c.pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        alarm(KILL_AFTER_S);
        struct rlimit limit = {FILE_LIMIT, FILE_LIMIT};
        setrlimit(RLIMIT_FSIZE, &limit);
        setenv("ZYLA_HEADLESS", "1", 1);
        unsetenv("COLUMNS");
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return c;
}

// Reads what the child prints for up to `ms`, or until `want` shows (when
// given). False when it did not show.
bool pty_read(PtyChild &c, int ms, const std::string &want = "")
{
    for (int waited = 0; waited < ms; waited += 20) {
        if (!want.empty() && c.seen.find(want) != std::string::npos)
            return true;
        struct pollfd p = {c.master, POLLIN, 0};
        if (poll(&p, 1, 20) > 0) {
            char block[4096];
            ssize_t n = read(c.master, block, sizeof block);
            if (n <= 0)
                break;   // the child has gone
            c.seen.append(block, (size_t)n);
        }
    }
    return !want.empty() && c.seen.find(want) != std::string::npos;
}

bool pty_type(PtyChild &c, const std::string &keys)
{
    return write(c.master, keys.data(), keys.size()) == (ssize_t)keys.size();
}

// -1 while the child runs, else its status (128 + a signal's number).
int pty_status(PtyChild &c)
{
    int status = 0;
    if (waitpid(c.pid, &status, WNOHANG) != c.pid)
        return -1;
    c.pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reads until the child ends (killed after `seconds`); its status.
int pty_finish(PtyChild &c, int seconds)
{
    // By the clock: once the child has closed its terminal, a read returns
    // at once, while the exit may take a moment to be reaped.
    int status = -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while ((status = pty_status(c)) < 0 && std::chrono::steady_clock::now() < deadline)
        if (!pty_read(c, 100))
            usleep(10000);
    if (status < 0 && c.pid > 0) {
        kill(c.pid, SIGKILL);
        waitpid(c.pid, nullptr, 0);
        c.pid = -1;
    }
    pty_read(c, 50);
    close(c.master);
    return status;
}

class RecordingTest : public TempDirTest {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }
    // The harness, killed after a minute, its files held to FILE_LIMIT.
    ProgramResult harness(std::vector<std::string> args, const std::string &input = "")
    {
        args.insert(args.begin(), {"-s", "KILL", std::to_string(KILL_AFTER_S), "/usr/bin/prlimit",
                                   "--fsize=" + std::to_string(FILE_LIMIT), STARTUP_HARNESS});
        return run_program("/usr/bin/timeout", args, dir, {"COLUMNS"}, input);
    }
    void write_recording(const std::string &name, std::string header)
    {
        mkdir(path("inp").c_str(), 0755);
        if (header.size() < 32)
            header.resize(32, '\0');
        write_file(path(name), header + "DATA");
    }
};

std::string header_of(const std::string &file)
{
    return read_file(file).substr(0, 32);
}

std::string padded(std::string name)
{
    name.resize(32, '\0');
    return name;
}

}  // namespace

// At a terminal the playback prompt waits for Return or the keypad's
// Enter: a letter, F12 or Alt+Enter typed first does not pass it.
TEST_F(RecordingTest, ThePlaybackPromptAtATerminalPassesOnReturnOnly)
{
    write_recording("inp/old.inp", "grdius2a");
    struct Case {
        const char *what, *passes;
    } cases[] = {{"Return", "\r"}, {"keypad Enter", "\033OM"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PtyChild child = pty_start(dir, {STARTUP_HARNESS, "-pb", "old"});
        ASSERT_GT(child.pid, 0);
        ASSERT_TRUE(pty_read(child, 20000, "[press return]")) << child.seen;
        for (const char *key : {"x", " ", "\033[24~", "\033\r"}) {
            ASSERT_TRUE(pty_type(child, key));
            pty_read(child, 300);
            EXPECT_EQ(pty_status(child), -1) << "passed on " << testing::PrintToString(key);
            EXPECT_EQ(child.seen.find("game="), std::string::npos) << child.seen;
        }
        ASSERT_TRUE(child.pid < 0 || pty_type(child, c.passes));
        int status = pty_finish(child, KILL_AFTER_S);
        EXPECT_EQ(status, 0) << child.seen;
        EXPECT_NE(child.seen.find("game=grdius2a index=2"), std::string::npos) << child.seen;
    }
}

// The keys typed at the playback prompt before its Return stay queued for
// the game: here they pass the ROM warning, the legal notice and the game
// information of the board test set, and the recorded game runs.
TEST_F(RecordingTest, KeysTypedBeforeThePlaybackReturnReachTheGame)
{
    write_recording("inp/run.inp", "gradius2");
    PtyChild child = pty_start(dir, {ZYLA_PROGRAM, "-playback", "run", "-rompath",
                                     ZYLA_TESTSET_ROMPATH, "-nothrottle", "-frames_to_run", "30"});
    ASSERT_GT(child.pid, 0);
    ASSERT_TRUE(pty_read(child, 20000, "[press return]")) << child.seen;
    ASSERT_TRUE(pty_type(child, "xOKx"));
    pty_read(child, 200);
    ASSERT_TRUE(pty_type(child, "\r"));
    int status = pty_finish(child, KILL_AFTER_S);
    EXPECT_EQ(status, 0) << child.seen;
    EXPECT_NE(child.seen.find("Average FPS"), std::string::npos) << "the game never ran: "
                                                                 << child.seen;
}

// A recording whose header names a game not supported here (or 32 letters
// with no end) is refused, naming that game, with status 1, as a recording
// that does not open; the header of a supported game still chooses it.
TEST_F(RecordingTest, ARecordingOfAnotherGameIsRefused)
{
    struct Case {
        std::string header;
        const char *told;   // the game as named in the message; NULL: plays
    } cases[] = {
        {"xyzgame", "xyzgame"},
        {std::string(32, 'A'), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"},
        {"GRADIUS2", "GRADIUS2"},   // the comparison is exact
        {"gr\x01\xff", "gr\\x01\\xff"},
        {"gradius2", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told ? c.told : "gradius2");
        write_recording("inp/other.inp", c.header);
        ProgramResult r = harness({"-pb", "other", "vulcan"}, "\n");
        if (!c.told) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_NE(r.out.find("game=gradius2 "), std::string::npos) << r.out;
            continue;
        }
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("other is a recording of \"") + c.told +
                             "\", a game not supported here: not played back\n");
        EXPECT_EQ(r.out, "");
    }
}

// -record and -playback take a path (a name with a slash: from the current
// folder, or absolute) as that file, ".inp" added when its last component
// has no extension; a bare name is inp/<name>.inp as ever.
TEST_F(RecordingTest, RecordingsNamedByAPath)
{
    ASSERT_EQ(mkdir(path("takes").c_str(), 0755), 0);
    struct Case {
        std::string name, on_disk;
    } cases[] = {
        {path("takes/abs"), "takes/abs.inp"},
        {path("takes/abs2.inp"), "takes/abs2.inp"},
        {"takes/rel", "takes/rel.inp"},
        {"./here", "here.inp"},
        {"bare", "inp/bare.inp"},
        {"bare2.inp", "inp/bare2.inp"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramResult r = harness({"-record", c.name, "gradius2"});
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(header_of(path(c.on_disk)), padded("gradius2"));
        r = harness({"-playback", c.name}, "\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Playing back previously recorded game gradius2 "), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("game=gradius2 "), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("playback=1"), std::string::npos) << r.out;
    }
    // the absolute path given whole to playback, as the user types it
    ProgramResult r = harness({"-pb", path("takes/abs.inp")}, "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("game=gradius2 "), std::string::npos) << r.out;

    // a path's folder is not made
    r = harness({"-record", "missing/rec", "gradius2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error writing missing/rec.inp: No such file or directory\n"
                     "failed to open missing/rec for recording\n");
    EXPECT_FALSE(file_exists(path("missing")));
    r = harness({"-playback", path("takes/none"), "gradius2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "failed to open " + path("takes/none.inp") +
                         " for playback: No such file or directory\n");
}

// A recording that does not open names the file tried, as the name became
// a path, and the system's reason.
TEST_F(RecordingTest, APlaybackThatDoesNotOpenNamesTheFileAndWhy)
{
    ASSERT_EQ(mkdir(path("inp").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("inp/folder.inp").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo(path("inp/fifo.inp").c_str(), 0644), 0);
    write_file(path("plain"), "a file");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"-playback", "nothere"},
         "failed to open inp/nothere.inp for playback: No such file or directory\n"},
        {{"-pb", "nothere.inp", "gradius2"},
         "failed to open inp/nothere.inp for playback: No such file or directory\n"},
        {{"-pb", "takes/none"}, "failed to open takes/none.inp for playback: No such file or directory\n"},
        {{"-pb", "rec", "-input_directory", "elsewhere"},
         "failed to open elsewhere/rec.inp for playback: No such file or directory\n"},
        {{"-pb", "rec", "-input_directory", "plain"},
         "failed to open plain/rec.inp for playback: Not a directory\n"},
        {{"-pb", "folder"}, "failed to open inp/folder.inp for playback: Is a directory\n"},
        {{"-pb", "fifo"},
         "inp/fifo.inp is not a regular file, not read\n"
         "failed to open inp/fifo.inp for playback: Invalid argument\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args[1]);
        ProgramResult r = harness(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

// Two runs recording to one name: while the first records, the second is
// told so and ends with status 1 before its game starts, leaving the first
// run's recording alone; once the first has ended, by its end or killed,
// the name is free again (the lock goes with the process).
TEST_F(RecordingTest, ASecondRunRecordingToTheSameNameIsRefused)
{
    write_recording("inp/rec.inp", "an older one");
    write_file(path(".keys"), "xOKx");
    auto start_first = [&]() {
        ChildLaunch first;   // bounded by child_wait below
        first.program = ZYLA_PROGRAM;
        first.args = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound", "-frames_to_run", "10000000",
                      "-record", "rec"};
        first.dir = dir;
        first.env = {"ZYLA_HEADLESS=1"};
        first.fds[0] = open(path(".keys").c_str(), O_RDONLY);
        first.fds[1] = first.fds[2] = open("/dev/null", O_WRONLY);
        pid_t pid = child_start(first);
        close(first.fds[0]);
        close(first.fds[1]);
        return pid;
    };
    auto second = [&]() {
        ChildLaunch launch;
        launch.program = ZYLA_PROGRAM;
        launch.seconds = KILL_AFTER_S;
        launch.args = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound", "-nothrottle",
                       "-frames_to_run", "30", "-record", "rec"};
        launch.dir = dir;
        launch.env = {"ZYLA_HEADLESS=1"};
        return child_run_captured(launch, "xOKx");
    };
    // a recording under way: its header and some frames
    auto recording_grows = [&]() {
        for (int i = 0; i < 400; i++) {
            if (read_file(path("inp/rec.inp")).size() > 32 + 4096)
                return true;
            usleep(50000);
        }
        return false;
    };

    for (int end_by : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(end_by);
        pid_t first = start_first();
        if (!recording_grows()) {
            kill(first, SIGKILL);
            child_wait(first, KILL_AFTER_S);
            FAIL() << "the first run does not record";
        }
        ProgramResult r = second();
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "failed to open inp/rec.inp for recording: another run is recording to it\n");
        EXPECT_EQ(r.out.find("Gradius"), std::string::npos) << r.out;   // the game never started
        // the first run records on into its file
        const size_t had = read_file(path("inp/rec.inp")).size();
        usleep(500000);
        EXPECT_GT(read_file(path("inp/rec.inp")).size(), had);
        EXPECT_EQ(header_of(path("inp/rec.inp")), padded("gradius2"));
        kill(first, end_by);
        EXPECT_EQ(child_wait(first, KILL_AFTER_S), 128 + end_by);
        const std::string kept = read_file(path("inp/rec.inp"));
        EXPECT_GT(kept.size(), had);

        // free again: a new run records over it
        r = second();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_LT(read_file(path("inp/rec.inp")).size(), kept.size());
        EXPECT_EQ(header_of(path("inp/rec.inp")), padded("gradius2"));
    }
}
