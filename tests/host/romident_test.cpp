// ROM identification in the process: the 8-character wildcard comparison
// and the summary that isknown reports.
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "driver.h"
#include "harness/frontend_roms.h"
#include "host/frontend.h"
#include "host/romident.h"
#include "romload.h"
#include "support/zyla_test.h"

namespace {

// Each pair is tried both ways round, so a one-sided rule would show. The table fixes the edges:
// case is ignored, an empty name matches "vulcan", and "ab?" matches "ab", so a question mark may
// stand for a missing character. "gradius2x" equals "gradius2" because they differ only at the
// ninth character, while "gradius" fails against "gradius2" at the eighth.
TEST(WildcardCompare8, MatchesOnTheFirstEightCharacters)
{
    struct Case {
        const char *a, *b;
        bool match;
    } cases[] = {
        {"gra*", "gradius2", true},   {"gradius2", "gra*", true},  {"gr*", "grdius2a", true},
        {"gra*", "grdius2a", false},  {"gradius2x", "gradius2", true},
        {"gradius2", "gradius2abc", true}, {"ab?", "ab", true},    {"ab", "ab?", true},
        {"GRADIUS2", "gradius2", true}, {"*", "anything", true},   {"", "vulcan", true},
        {"vulcan", "", true},         {"vulca", "vulcan", false},  {"v?lcan", "vulcan", true},
        {"vulcan", "vulcans", false}, {"a*z", "abcdefgh", true},   {"gradius", "gradius2", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(wildcard_compare8(c.a, c.b) == 0, c.match);
        EXPECT_EQ(wildcard_compare8(c.b, c.a) == 0, c.match);   // symmetric
    }
}

// One ROM of 0x400 bytes, so frontend_crc(1) is the only checksum that counts as known in the
// tests below.
const RomModule roms[] = {
    rom_region(0x400, REGION_CPU1),
    rom_load("a.bin", 0, 0x400, frontend_crc(1)),
    rom_end(),
};
const GameRecord game = {"src/drivers/t", nullptr, "game", "Game", "1988", "K", nullptr,
                         nullptr, nullptr, roms, 0};
// The null entry ends the list.
const GameRecord *const games[] = {&game, nullptr};

class RomidentTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        frontend_set_game_list(games);
        ident_quiet = 1;
        ident_result = 0;
    }
    void TearDown() override
    {
        // The game list and the quiet flag are globals of the process, so both are put back for
        // whichever test runs next.
        ident_quiet = 0;
        frontend_set_game_list(nullptr);
    }
};

// The third number of a step is ident_result after that report: 1 all known, 2 none known, 3 a
// mixture. In the second run 3000 bytes leave it at 0, 0x1000 unknown bytes make it 2, and the
// complemented checksum then makes it 3, since it counts as a match.
TEST_F(RomidentTest, SummaryFollowsEveryFile)
{
    struct Step {
        UINT32 crc;
        UINT64 length;
        int result;
    };
    const UINT32 known = frontend_crc(1);
    // Known, then unknown gives partly known; a non-ROM length changes nothing.
    for (const auto &run : std::vector<std::vector<Step>>{
             {{known, 0x400, 1}, {known, 0x400, 1}, {1, 0x1000, 3}, {known, 0x400, 3}},
             {{1, 3000, 0}, {1, 0x1000, 2}, {~known, 0x400, 3}},
             {{1, 0, 2}, {1, 1, 2}, {1, 3, 2}},
         }) {
        // Reports accumulate in ident_result, so each run has to start from 0.
        ident_result = 0;
        for (const Step &s : run) {
            romident_report("x", s.crc, s.length);
            EXPECT_EQ(ident_result, s.result) << std::hex << s.crc << " " << s.length;
        }
    }
}

TEST_F(RomidentTest, PrintsTheNameAfterTheLastSeparator)
{
    // SetUp silenced the reports, and here their text is what is compared.
    ident_quiet = 0;
    testing::internal::CaptureStdout();
    // Both kinds of slash separate folders. The name is padded to 12 columns, and the 18 letters
    // of the last one are printed whole.
    romident_report("dir\\sub/a_file.bin", frontend_crc(1), 0x400);
    romident_report("a\\b.bin", ~frontend_crc(1), 0x400);
    romident_report("long_file_name.bin", 5, 0x400);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a_file.bin   = a.bin         Game\n"
                                                      "b.bin        = (BAD) a.bin         Game\n"
                                                      "long_file_name.bin NO MATCH\n");
}

// A FIFO among the files is named and passed over, never waited on.
TEST_F(RomidentTest, AFifoIsNamedAndPassedOver)
{
    std::string dir = test_temp_dir("romident");
    ASSERT_FALSE(dir.empty());
    // Nothing ever writes to this FIFO, so a plain blocking open for reading would hang the test.
    ASSERT_EQ(mkfifo((dir + "/pipe.bin").c_str(), 0644), 0);
    ident_quiet = 0;
    testing::internal::CaptureStdout();
    romident_path(dir.c_str(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), dir + "/pipe.bin: not a regular file\n");
    // rmdir removes only an empty folder, so the FIFO goes first.
    unlink((dir + "/pipe.bin").c_str());
    rmdir(dir.c_str());
}

} // namespace
