// Runs of the zyla program on the board test set under resource limits:
// what the limits keep from being read or saved is said, not passed over
// or reported as something else. Each run bounded in time and file size.
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

class ResourceLimits : public TempDirTest {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }

    ProgramResult run(std::vector<std::string> extra, std::vector<std::pair<int, rlim_t>> limits)
    {
        ChildLaunch launch;
        launch.program = ZYLA_PROGRAM;
        launch.args = {"gradius2", "-rompath", ZYLA_TESTSET_ROMPATH, "-nosound", "-nothrottle",
                     "-frames_to_run", "300"};
        launch.args.insert(launch.args.end(), extra.begin(), extra.end());
        launch.dir = dir;
        launch.env = {"ZYLA_HEADLESS=1"};
        launch.limits = limits;
        return child_run_captured(launch, "xOKx");
    }
};

// With no descriptor left for them (the three streams and the log take
// the four allowed), the ROMs are not "NOT FOUND": they could not be
// opened, and the report says why.
TEST_F(ResourceLimits, RomsThatCannotBeOpenedForWantOfDescriptorsSaySo)
{
    ProgramResult r = run({"-log"}, {{RLIMIT_NOFILE, 4}});
    EXPECT_EQ(r.status, 1);
    const std::string &out = r.out;
    EXPECT_EQ(out.find("NOT FOUND"), std::string::npos) << out;
    EXPECT_NE(out.find("785_g03.10a  NOT READ: too many open files\n"), std::string::npos) << out;
    EXPECT_NE(out.find("\nERROR: too many open files to read the ROMs, the game cannot be run.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("required files are missing"), std::string::npos);
}

// Short of address space, the high scores may not be kept: then stderr
// says so, naming them. 72 MiB lets the game run but leaves too little for
// reading hiscore.dat (the run needs about 60 MiB, the scores about 90).
TEST_F(ResourceLimits, HighScoresNotKeptForWantOfMemoryAreSaid)
{
#if defined(ZYLA_ALLOC_ON_MALLOC)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#endif
    write_file(path("hiscore.dat"), "gradius2:\n2:060006:6:00:ff\n\n");
    const std::string err = run({"-log"}, {{RLIMIT_AS, 72u << 20}}).err;
    // the run got as far as its saves
    ASSERT_EQ(read_file(path("cfg/gradius2.cfg")).substr(0, 7), "ZYLACFG") << err;
    if (!file_exists(path("hi/gradius2.hi"))) {
        EXPECT_NE(err.find("hiscore.dat: gradius2: "), std::string::npos) << err;
        EXPECT_NE(err.find("high scores are not kept\n"), std::string::npos) << err;
        EXPECT_NE(read_file(path("error.log")).find("high scores are not kept\n"),
                  std::string::npos);
    }
}

}  // namespace
