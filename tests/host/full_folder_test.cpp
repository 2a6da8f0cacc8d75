// A snapshot folder that is full (a tmpfs of its own, filled up, in a mount
// namespace of the child's, so nothing stays mounted): the failed snapshot
// is told by the name the user knows, never by the temporary it was written
// through, no temporary is left, and the run ends with status 1. Skipped
// where the test may not mount (not root, or no mount namespaces).
#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

constexpr int SKIP_STATUS = 77;

// In the child: a full tmpfs at `folder`; false when it cannot be had.
bool full_tmpfs_at(const std::string &folder)
{
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    mkdir(folder.c_str(), 0755);
    if (mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0)
        return false;
    int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    char block[4096] = {};
    while (fd >= 0 && write(fd, block, sizeof block) > 0) {
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

using FullFolder = TempDirTest;

TEST_F(FullFolder, AFailedSnapshotIsToldByItsNameAndLeavesNoTemporary)
{
    write_file(dir + "/.keys", "xOKx\033[24~");
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        if (!full_tmpfs_at(dir + "/snap"))
            _exit(SKIP_STATUS);
        ChildLaunch launch;
        launch.program = "/usr/bin/timeout";
        launch.args = {"-s", "KILL", "60", ZYLA_PROGRAM, "gradius2", "-rompath", ZYLA_TESTSET_ROMPATH,
                       "-nosound", "-nothrottle", "-frames_to_run", "300"};
        launch.dir = dir;
        launch.env = {"ZYLA_HEADLESS=1"};
        launch.fds[0] = open(".keys", O_RDONLY);
        launch.fds[1] = open("/dev/null", O_WRONLY);
        launch.fds[2] = open(".stderr", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int status = child_run(launch);
        // what the full folder holds, seen from inside the namespace
        (void)!system("ls -A snap > .snap_names");
        _exit(status < 0 ? 125 : status);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    if (WEXITSTATUS(wstatus) == SKIP_STATUS)
        GTEST_SKIP() << "no tmpfs of our own here";
    const std::string err = read_file(dir + "/.stderr");
    EXPECT_EQ(WEXITSTATUS(wstatus), 1) << err;
    EXPECT_NE(err.find("Error writing snap/gradius2.png: No space left on device\n"), std::string::npos)
        << err;
    EXPECT_EQ(err.find(".tmp"), std::string::npos) << err;
    EXPECT_EQ(read_file(dir + "/.snap_names"), "filler\n");
}

}  // namespace
