// The whole board as a person runs it without a window: the zyla program on
// the test set, keys typed into its standard input (X past the ROM warning,
// O K past the legal notice, X past the game information), later F12 as the
// terminal sends it, ending through -frames_to_run. The snapshot F12 wrote
// is read back with libpng and compared with the picture computed from the
// test set's data.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "board_expect.h"
#include "board_png.h"
#include "board_run.h"

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Child {
    pid_t pid = -1;
    int input = -1;   // the write end of its standard input
};

Child start(const std::string &dir, const std::vector<std::string> &args)
{
    int fds[2];
    Child c;
    if (pipe(fds) != 0)
        return c;
    c.pid = fork();
    if (c.pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fds[0], 0);
        dup2(out, 1);
        dup2(err, 2);
        close(fds[0]);
        close(fds[1]);
        setenv("ZYLA_HEADLESS", "1", 1);
        // No file of the run grows past 16 MB.
        struct rlimit limit = {16 << 20, 16 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(fds[0]);
    c.input = fds[1];
    return c;
}

// Waits up to `seconds` for the child to end; kills it after that.
int finish(Child &c, int seconds)
{
    int status = 0;
    for (int i = 0; i < seconds * 20; i++) {
        if (waitpid(c.pid, &status, WNOHANG) == c.pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(50000);
    }
    kill(c.pid, SIGKILL);
    waitpid(c.pid, &status, 0);
    return -1;
}

bool type(int fd, const std::string &keys)
{
    return write(fd, keys.data(), keys.size()) == ssize_t(keys.size());
}

// Waits up to `seconds` for `text` in the file; its position, or npos.
size_t wait_for(const std::string &path, const std::string &text, int seconds)
{
    for (int i = 0; i < seconds * 20; i++) {
        size_t at = slurp(path).find(text);
        if (at != std::string::npos)
            return at;
        usleep(50000);
    }
    return std::string::npos;
}

} // namespace

TEST(BoardProcess, KeysFromStandardInputAndTheF12SnapshotShowTheTestSet)
{
    char pattern[] = "/tmp/zyla_board_process_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern;
    // Throttled to 60 frames a second: 400 frames take about 7 seconds.
    Child c = start(dir, {ZYLA_PROGRAM, "gradius2", "-rompath", board_rompath(), "-frames_to_run",
                          "400"});
    ASSERT_GT(c.pid, 0);
    signal(SIGPIPE, SIG_IGN);
    ASSERT_TRUE(type(c.input, "xOKx"));
    // The start screens pass within a second of the ROM warning; the
    // scrolling ends 64 frames into the game.
    bool prompted = false;
    for (int i = 0; i < 600 && !prompted; i++) {
        prompted = slurp(dir + "/out.txt").find("Press any key") != std::string::npos;
        usleep(50000);
    }
    EXPECT_TRUE(prompted) << "no ROM warning prompt";
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(type(c.input, "\033[24~"));
    close(c.input);
    int status = finish(c, 60);
    std::string err = slurp(dir + "/err.txt");
    ASSERT_EQ(status, 0) << slurp(dir + "/out.txt") << err;

    RgbImage snap;
    std::string error;
    ASSERT_TRUE(board_png_read(dir + "/snap/gradius2.png", &snap, &error)) << error;
    ASSERT_EQ(snap.width, BOARD_WIDTH);
    ASSERT_EQ(snap.height, BOARD_HEIGHT);
    std::vector<uint32_t> want = board_expected_frame(BoardExpect{});
    int first;
    int diff = board_frame_diff(snap.pixels, want, &first);
    EXPECT_EQ(diff, 0) << "first difference at x " << first % BOARD_WIDTH << " y "
                       << first / BOARD_WIDTH << ": got " << std::hex << snap.pixels[size_t(first)]
                       << " want " << want[size_t(first)];
    if (!HasFailure()) {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
}

// Without a window each start screen's text reaches the terminal as the
// screen appears: the legal notice says to type OK, and only once O K are
// typed does the game information ask for a key.
TEST(BoardProcess, HeadlessStartScreensPrintWhatToType)
{
    char pattern[] = "/tmp/zyla_board_screens_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string dir = pattern, out = dir + "/out.txt";
    Child c = start(dir, {ZYLA_PROGRAM, "gradius2", "-rompath", board_rompath(), "-frames_to_run",
                          "360"});
    ASSERT_GT(c.pid, 0);
    signal(SIGPIPE, SIG_IGN);
    size_t warning = wait_for(out, "Press any key to continue", 30);
    ASSERT_NE(warning, std::string::npos) << slurp(out);
    ASSERT_TRUE(type(c.input, "x"));
    const std::string type_ok = "Otherwise, type OK to continue";
    size_t notice = wait_for(out, type_ok, 10);
    ASSERT_NE(notice, std::string::npos) << slurp(out);
    EXPECT_GT(notice, warning);
    std::string text = slurp(out);
    EXPECT_NE(text.find("IF YOU ARE NOT LEGALLY ENTITLED TO PLAY \"Gradius II - Gofer no Yabou "
                        "(Japan New Ver.)\" ON THIS EMULATOR, PRESS ESC."),
              std::string::npos)
        << text;
    // The notice waits for O K: no game information yet.
    usleep(500000);
    EXPECT_EQ(slurp(out).find("Press Any Key"), std::string::npos) << slurp(out);
    ASSERT_TRUE(type(c.input, "OK"));
    size_t prompt = wait_for(out, "Press Any Key", 10);
    ASSERT_NE(prompt, std::string::npos) << slurp(out);
    text = slurp(out);
    size_t info = text.find("Gradius II - Gofer no Yabou (Japan New Ver.)\n1988 Konami\n", notice);
    EXPECT_NE(info, std::string::npos) << text;
    EXPECT_LT(info, prompt);
    EXPECT_EQ(text.find('\t'), std::string::npos) << "centring tabs are the screen's own";
    ASSERT_TRUE(type(c.input, "x"));
    close(c.input);
    int status = finish(c, 60);
    EXPECT_EQ(status, 0) << slurp(out) << slurp(dir + "/err.txt");
    // Each screen once, though it waits many frames.
    text = slurp(out);
    EXPECT_EQ(text.find("type OK", notice + type_ok.size()), std::string::npos);
    EXPECT_EQ(text.find("Press Any Key", prompt + 1), std::string::npos);
    if (!HasFailure()) {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
}
