// The zyla program against outside files that once froze it, filled its
// memory or lost what it wrote: a huge file named like a ROM set, an ini
// file that is a FIFO or a device, a recording cut off by kill -9. Each
// run is bounded by `timeout -s KILL`.
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

class OutsideFiles : public TempDirTest {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }
    // The program, headless, killed after 60 s should it hang.
    ProgramResult zyla(std::vector<std::string> args, const std::string &input = "")
    {
        args.insert(args.begin(), {"-s", "KILL", "60", ZYLA_PROGRAM});
        return run_program("/usr/bin/timeout", args, dir, {"COLUMNS", "ZYLA_HEADLESS=1"}, input);
    }
};

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

off_t size_of(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

// A 1 GiB sparse file without an end record, named as the set's archive:
// one read of its tail refuses it, told once, in little time and memory.
TEST_F(OutsideFiles, AHugeFileThatIsNoZipIsRefusedAtOnce)
{
    auto refused = [&](off_t size) {
        int fd = open(path("gradius2.zip").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(ftruncate(fd, size), 0);
        close(fd);
        ProgramResult r = zyla({"gradius2", "-rompath", ".", "-nosound", "-frames_to_run", "1"});
        EXPECT_NE(r.status, 0);
        EXPECT_EQ(count_of(r.out, "Error in zipfile ./gradius2.zip\n"), 1u) << r.out;
        return r;
    };
    // the same refusal of a 1 KiB file: the program's own resident size
    // (larger under the sanitizers) that the huge file may not add to
    ProgramResult small = refused(1024);
    ProgramResult r = refused((off_t)1 << 30);
    // the old reader took 92 s and 1.07 GB; the wall-time bound is generous
    // for a loaded machine
    EXPECT_LT(r.cpu_seconds, 1.0);
    EXPECT_LT(r.seconds, 10.0);
    EXPECT_LT(r.max_rss_kb, small.max_rss_kb + 16 * 1024);
}

// An ini file that is a FIFO nobody writes, a link to an endless device, or
// a link loop is named and passed over; start-up goes on.
TEST_F(OutsideFiles, AnIniThatIsNoRegularFileIsNamedAndPassedOver)
{
    struct Case {
        const char *what;
        int (*make)(const char *path);
        const char *told;
    };
    const Case cases[] = {
        {"FIFO", [](const char *p) { return mkfifo(p, 0644); },
         "error: zyla.ini is not a regular file, not read\n"},
        {"device", [](const char *p) { return symlink("/dev/zero", p); },
         "error: zyla.ini is not a regular file, not read\n"},
        {"link loop", [](const char *p) { return symlink("zyla.ini", p); },
         "error: cannot read zyla.ini: Too many levels of symbolic links\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        unlink(path("zyla.ini").c_str());
        ASSERT_EQ(c.make(path("zyla.ini").c_str()), 0);
        ProgramResult r = zyla({"-showconfig"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.told);
        EXPECT_NE(r.out.find("running parameters"), std::string::npos);
    }
}

// A value an option's own check refuses names the file and line as well.
TEST_F(OutsideFiles, ABadIniValueNamesFileAndLine)
{
    write_file(path("zyla.ini"), "# colours\nbpp 7\nresolution 12\n");
    ProgramResult r = zyla({"-showconfig"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "error: invalid value for bpp: 7, on line 2 of file: zyla.ini\n"
              "   ignoring line\n"
              "error: invalid value for resolution: 12, on line 3 of file: zyla.ini\n"
              "   ignoring line\n");
}

// kill -9 during -record leaves the frames recorded so far in the
// recording's own file, which -playback then plays.
TEST_F(OutsideFiles, AKilledRecordingIsKeptAndPlaysBack)
{
    std::string in_path = path(".stdin");
    write_file(in_path, "xOKx");
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0)
            _exit(126);
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("ZYLA_HEADLESS", "1", 1);
        const char *argv[] = {ZYLA_PROGRAM, "gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound",
                              "-record", "rec", "-frames_to_run", "10000000", nullptr};
        execv(ZYLA_PROGRAM, const_cast<char **>(argv));
        _exit(127);
    }
    const std::string rec = path("inp/rec.inp");
    for (int i = 0; i < 600 && size_of(rec) < 1000; i++)
        usleep(50000);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    off_t size = size_of(rec);
    ASSERT_GE(size, 1000);
    EXPECT_EQ((size - 32) % 2, 0);   // whole values only
    EXPECT_EQ(read_file(rec).substr(0, 9), std::string("gradius2\0", 9));

    ProgramResult played = zyla({"-playback", "rec", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound",
                                 "-nothrottle", "-frames_to_run", "300"},
                                "\nxOKx");
    EXPECT_EQ(played.status, 0) << played.err;
    EXPECT_NE(played.out.find("Playing back previously recorded game gradius2 "), std::string::npos);
}

// A state load that is refused says why on the terminal and, with -log, in
// error.log: a run without a window shows no screen to read it from.
TEST_F(OutsideFiles, ARefusedStateLoadIsToldWithItsReason)
{
    const std::vector<std::string> run = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound",
                                          "-nothrottle", "-frames_to_run", "300", "-log"};
    // Shift+F7 then 1 saves slot 1; F7 then 1 loads it
    ProgramResult saved = zyla(run, "xOKx\033[18;2~1");
    ASSERT_EQ(saved.status, 0) << saved.err;
    off_t size = size_of(path("sta/gradius2-1.sta"));
    ASSERT_GT(size, 1000);
    ASSERT_EQ(truncate(path("sta/gradius2-1.sta").c_str(), 1000), 0);
    ProgramResult loaded = zyla(run, "xOKx\033[18~1");
    EXPECT_EQ(loaded.status, 0);
    const std::string told = "Error: Save file has the wrong size (1000 bytes, " + std::to_string(size) +
                             " expected)\n";
    EXPECT_EQ(loaded.err, told);
    EXPECT_NE(read_file(path("error.log")).find(told), std::string::npos);
    // a position that holds no state is told too
    ProgramResult empty = zyla(run, "xOKx\033[18~2");
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.err, "Error: Could not open save file gradius2-2\n");
}

// The ROM path takes ':' between folders as well as ';'; a set found in
// none of them says, once, where it was looked for.
TEST_F(OutsideFiles, RomPathFoldersAndWhereASetWasLookedFor)
{
    ProgramResult found = zyla({"gradius2", "-rompath", std::string("nowhere:") + ZYLA_TESTSET_ROMPATH,
                                "-nosound", "-nothrottle", "-frames_to_run", "30"},
                               "xOKx");
    EXPECT_EQ(found.status, 0) << found.out;
    ProgramResult missing = zyla({"gradius2", "-rompath", "nowhere;elsewhere", "-nosound",
                                  "-frames_to_run", "30"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(count_of(missing.out, "ROM folders searched: \"nowhere\", \"elsewhere\"\n"), 1u)
        << missing.out;
}

// A set whose member claims far more than its ROM's size is read only as
// far as the ROM list asks: told as a wrong length, in little memory (the
// whole 128 MiB member was once read into memory).
TEST_F(OutsideFiles, AnOversizedMemberIsReadOnlyAsFarAsTheRomAsks)
{
    const std::string set = std::string(ZYLA_TESTSET_ROMPATH) + "/gradius2";
    std::string script = "import os, zipfile\n"
                         "z = zipfile.ZipFile('gradius2.zip', 'w', zipfile.ZIP_DEFLATED)\n"
                         "for n in sorted(os.listdir('" + set + "')):\n"
                         "    if n == '785_f01.5a':\n"
                         "        z.writestr(n, bytes(128 << 20))\n"
                         "    else:\n"
                         "        z.write('" + set + "/' + n, n)\n"
                         "z.close()\n";
    write_file(path("make.py"), script);
    ASSERT_EQ(run_program("/usr/bin/python3", {"make.py"}, dir).status, 0);
    ProgramResult r = zyla({"gradius2", "-rompath", ".", "-nosound", "-nothrottle", "-frames_to_run", "30"},
                           "xOKx");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("785_f01.5a   WRONG LENGTH (expected: 00020000 found: 08000000)\n"), std::string::npos)
        << r.out;
    // against the same run on the set as it is (a sanitizer build needs
    // more of its own)
    ProgramResult plain = zyla({"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound", "-nothrottle",
                                "-frames_to_run", "30"},
                               "xOKx");
    EXPECT_LT(r.max_rss_kb, plain.max_rss_kb + 64 * 1024);
}

// What the user set on the settings file survives the save at the end of a
// run: a private mode, a link to where it is kept; one read-only for the
// user is not replaced, and the run says so and ends with status 1.
TEST_F(OutsideFiles, SavedSettingsKeepModeAndLinkAndReadOnlyIsToldNotSaved)
{
    const std::vector<std::string> run = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound",
                                          "-nothrottle", "-frames_to_run", "30"};
    ProgramResult first = zyla(run, "xOKx");
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(mkdir(path("kept").c_str(), 0755), 0);
    ASSERT_EQ(rename(path("cfg/gradius2.cfg").c_str(), path("kept/gradius2.cfg").c_str()), 0);
    ASSERT_EQ(symlink("../kept/gradius2.cfg", path("cfg/gradius2.cfg").c_str()), 0);
    ASSERT_EQ(chmod(path("kept/gradius2.cfg").c_str(), 0600), 0);
    ASSERT_EQ(chmod(path("cfg/default.cfg").c_str(), 0600), 0);
    write_file(path("kept/gradius2.cfg"), read_file(path("kept/gradius2.cfg")));   // same data
    struct stat before;
    ASSERT_EQ(stat(path("kept/gradius2.cfg").c_str(), &before), 0);
    ProgramResult second = zyla(run, "x");
    EXPECT_EQ(second.status, 0) << second.err;
    struct stat link_st, target_st, default_st;
    ASSERT_EQ(lstat(path("cfg/gradius2.cfg").c_str(), &link_st), 0);
    EXPECT_TRUE(S_ISLNK(link_st.st_mode));
    ASSERT_EQ(stat(path("kept/gradius2.cfg").c_str(), &target_st), 0);
    EXPECT_NE(target_st.st_ino, before.st_ino);   // replaced, in its own folder
    EXPECT_EQ(target_st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(path("cfg/default.cfg").c_str(), &default_st), 0);
    EXPECT_EQ(default_st.st_mode & 0777, 0600u);

    ASSERT_EQ(chmod(path("cfg/default.cfg").c_str(), 0444), 0);
    const std::string old = read_file(path("cfg/default.cfg"));
    ProgramResult third = zyla(run, "x");
    EXPECT_EQ(third.status, 1);
    EXPECT_EQ(count_of(third.err, "cfg/default.cfg is read-only, not saved\n"), 1u) << third.err;
    EXPECT_EQ(read_file(path("cfg/default.cfg")), old);
}
