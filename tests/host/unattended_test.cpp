// The program run without a person at a window: keys come from standard
// input, the start-up prompt and screens are passed, and -frames_to_run ends
// the run. The ROM set is home-made (right names and sizes, zero bytes), so
// the loader warns of wrong checksums and waits for a key.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

class UnattendedTest : public ::testing::Test {
protected:
    std::string dir;

    void SetUp() override
    {
        dir = make_temp_dir();
        ASSERT_EQ(mkdir((dir + "/roms").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/roms/gradius2").c_str(), 0755), 0);
        static const struct {
            const char *name;
            size_t size;
        } files[] = {
            {"785_g03.10a", 0x8000},  {"785_p07.10n", 0x10000}, {"785_p06.8n", 0x10000},
            {"785_p13.10s", 0x10000}, {"785_p12.8s", 0x10000},  {"785_x05.6n", 0x10000},
            {"785_x04.4n", 0x10000},  {"785_x09.6r", 0x10000},  {"785_x08.4r", 0x10000},
            {"785_g14.d8", 0x4000},   {"785f17.p16", 0x80000},  {"785f18.p18", 0x80000},
            {"785f15.p13", 0x80000},  {"785f16.p15", 0x80000},  {"785_f01.5a", 0x20000},
            {"785_f02.7c", 0x20000},
        };
        for (const auto &f : files)
            write_file(dir + "/roms/gradius2/" + f.name, std::string(f.size, '\0'));
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    ProgramResult zyla(const std::vector<std::string> &args, const std::string &input)
    {
        std::vector<std::string> all = {"gradius2", "-rompath", "roms", "-nothrottle"};
        all.insert(all.end(), args.begin(), args.end());
        return run_program(ZYLA_PROGRAM, all, dir, {"ZYLA_HEADLESS=1"}, input);
    }
};

TEST_F(UnattendedTest, PipedKeysPassThePromptAndTheStartScreens)
{
    // x passes the warning, O then K the legal notice, x the information.
    ProgramResult r = zyla({"-frames_to_run", "30"}, "xOKx");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Press any key to continue"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Average FPS"), std::string::npos) << r.out;
}

// The playback prompt takes its Return alone: keys piped in the same write
// reach the ROM prompt and the start screens, and the game runs.
TEST_F(UnattendedTest, KeysPipedWithThePlaybackReturnReachTheGame)
{
    ASSERT_EQ(mkdir((dir + "/inp").c_str(), 0755), 0);
    std::string header("gradius2");
    header.resize(32, '\0');
    write_file(dir + "/inp/run.inp", header);
    for (const char *input : {"\nxOKx", "\r\nxOKx"}) {
        ProgramResult r = zyla({"-playback", "run", "-frames_to_run", "30"}, input);
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Playing back previously recorded game gradius2"), std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("Average FPS"), std::string::npos) << "the game never ran: " << r.out;
    }
}

// A run left waiting at a start-up screen ends by itself: the frames a
// screen waits count toward -frames_to_run, and a run asked to end passes
// the prompt and cancels the screens, with status 0.
TEST_F(UnattendedTest, FramesToRunEndsARunWaitingAtEachStartScreen)
{
    static const struct {
        const char *keys;
        const char *waits_at;
    } cases[] = {
        {"", "the ROM warning prompt"},
        {"x", "the legal notice"},
        {"xOK", "the game information screen"},
    };
    for (const auto &c : cases) {
        ProgramResult r = zyla({"-frames_to_run", "30"}, c.keys);
        EXPECT_EQ(r.status, 0) << c.waits_at << r.out << r.err;
        EXPECT_NE(r.out.find("Press any key to continue"), std::string::npos) << c.waits_at;
        EXPECT_EQ(r.out.find("Average FPS"), std::string::npos) << c.waits_at << ": the game never ran";
    }
}

// The snapshot folder is made by the first snapshot when it is missing.
TEST_F(UnattendedTest, F12FromStandardInputTakesASnapshot)
{
    for (bool folder_exists : {true, false}) {
        SCOPED_TRACE(folder_exists ? "snap/ exists" : "snap/ missing");
        std::string cmd = "rm -rf '" + dir + "/snap' '" + dir + "/cfg'";
        ASSERT_EQ(system(cmd.c_str()), 0);
        if (folder_exists) {
            ASSERT_EQ(mkdir((dir + "/snap").c_str(), 0755), 0);
        }
        ProgramResult r = zyla({"-frames_to_run", "30"}, "xOKx\033[24~");
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(file_exists(dir + "/snap/gradius2.png"));
    }
}

} // namespace
