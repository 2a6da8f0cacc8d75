// The program on a disk that takes no more than a few bytes per file (the
// file-size limit, inherited by the program, which ignores SIGXFSZ itself,
// so a write past it fails with EFBIG): every file it would rewrite keeps
// its old bytes, no temporary is left beside it, each failure is told on
// the console with the file's name and the system's error, and the status
// is 1.
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "support/file_limit.h"
#include "support/zyla_test.h"

namespace {

class FullDisk : public TempDirTest {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }

    // Runs the program in dir under a file-size limit of `bytes`, with
    // `input` as its standard input and its output thrown away; the exit
    // status and what it wrote to standard error.
    LimitedRun zyla_limited(rlim_t bytes, const std::vector<std::string> &args,
                            const std::string &input = "")
    {
        write_file(path(".stdin"), input);
        return run_with_file_size_limit(bytes, [&] {
            if (chdir(dir.c_str()) != 0)
                return 126;
            int in = open(".stdin", O_RDONLY), out = open("/dev/null", O_WRONLY);
            dup2(in, 0);
            dup2(out, 1);
            setenv("ZYLA_HEADLESS", "1", 1);
            // The program starts with the system's handling of the limit,
            // which would end it by the signal.
            signal(SIGXFSZ, SIG_DFL);
            std::vector<char *> argv = {const_cast<char *>(ZYLA_PROGRAM)};
            for (const std::string &a : args)
                argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(ZYLA_PROGRAM, argv.data());
            return 127;
        });
    }
    std::vector<std::string> names_in(const std::string &folder)
    {
        std::vector<std::string> names;
        if (DIR *d = opendir(path(folder).c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
};

TEST_F(FullDisk, ARunKeepsTheOldSettingsAndScoresAndSaysSo)
{
    // A first run on a roomy disk makes every file (the high-score row
    // covers the main 68000's input latches, which its program sets).
    write_file(path("hiscore.dat"), "gradius2:\n2:060006:6:00:ff\n\n");
    const std::vector<std::string> args = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH,
                                           "-nosound", "-nothrottle", "-frames_to_run", "30"};
    ProgramResult first = run_program(ZYLA_PROGRAM, args, dir, {"ZYLA_HEADLESS=1"}, "xOKx");
    ASSERT_EQ(first.status, 0) << first.err;
    const char *const files[] = {"cfg/default.cfg", "cfg/gradius2.cfg", "hi/gradius2.hi"};
    for (const char *f : files)
        ASSERT_TRUE(file_exists(path(f))) << f;
    // Old contents: the first run's files, the game's with coin counters of
    // its own (a file the loader refuses would be moved aside instead).
    std::string game_cfg = read_file(path("cfg/gradius2.cfg"));
    ASSERT_GT(game_cfg.size(), 52u);
    game_cfg.replace(game_cfg.size() - 52, 4, "\x00\x00\x01\x07", 4);
    write_file(path("cfg/gradius2.cfg"), game_cfg);
    std::vector<std::string> old;
    for (const char *f : files)
        old.push_back(read_file(path(f)));

    LimitedRun run = zyla_limited(4, args, "xOKx");   // less than any of the files
    EXPECT_EQ(run.status, 1);   // what it could not keep, it does not call success
    for (const char *f : files) {
        SCOPED_TRACE(f);
        EXPECT_NE(run.err.find(std::string("Error writing ") + f + ": File too large\n"),
                  std::string::npos)
            << run.err;
    }
    for (size_t i = 0; i < old.size(); i++)
        EXPECT_EQ(read_file(path(files[i])), old[i]) << files[i];
    EXPECT_EQ(names_in("cfg").size(), 2u);
    EXPECT_EQ(names_in("hi").size(), 1u);
}

TEST_F(FullDisk, AnErrorLogThatCannotBeWrittenIsToldOnceWithStatus1)
{
    LimitedRun run = zyla_limited(64, {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-log", "-nosound",
                                       "-nothrottle", "-frames_to_run", "30"},
                                  "xOKx");
    EXPECT_EQ(run.status, 1);
    const std::string told = "Error writing error.log: File too large\n";
    size_t at = run.err.find(told);
    EXPECT_NE(at, std::string::npos) << run.err;
    EXPECT_EQ(run.err.find(told, at + 1), std::string::npos) << run.err;
}

TEST_F(FullDisk, CreateConfigCutShortKeepsTheOldIni)
{
    ProgramResult made = run_program(ZYLA_PROGRAM, {"-gamma", "1.5", "-createconfig"}, dir);
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string old = read_file(path("zyla.ini"));
    ASSERT_GT(old.size(), 1024u);

    LimitedRun run = zyla_limited(1024, {"-gamma", "1.25", "-createconfig"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "error: cannot write zyla.ini: File too large\n");
    EXPECT_EQ(read_file(path("zyla.ini")), old);
    EXPECT_EQ(names_in("").size(), 1u);   // zyla.ini alone
}

} // namespace
