// Start-up pieces that need no process of their own: the closest-match
// distance and its ten slots, and the map file's name.
#include "host/startup.h"

#include <string>

#include "driver.h"
#include "support/zyla_test.h"

namespace {

TEST(FuzzyDistance, CountsRunsOfMismatches)
{
    struct Case {
        const char *typed, *candidate;
        int distance;
    } cases[] = {
        {"grad", "gradius2", 0},   // typed text used up first
        {"xyz", "abc", 4},         // one run plus three characters left
        {"GRADIUS2", "gradius2", 0},
        {"gr2", "gradius2", 1},
        {"gradius3", "gradius2", 2},
        {"", "anything", 0},
        {"abc", "", 3},
        {"ac", "abc", 1},
        {"vulkan", "vulcan", 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fuzzy_distance(c.typed, c.candidate), c.distance)
            << c.typed << " / " << c.candidate;
}

void no_builder(MachineDescription *) {}

#define RECORD(name, description) \
    {"src/drivers/t", nullptr, name, description, "", "", no_builder, nullptr, nullptr, nullptr, 0}

const GameRecord records[] = {
    RECORD("aaaa", "zzzz"),  RECORD("gradius", "x"), RECORD("gradius2", "x"), RECORD("b1", "y"),
    RECORD("b2", "y"),       RECORD("b3", "y"),      RECORD("b4", "y"),       RECORD("b5", "y"),
    RECORD("b6", "y"),       RECORD("b7", "y"),      RECORD("b8", "y"),       RECORD("b9", "y"),
    RECORD("gradiusx", "Gradius Best"),
};

class StartupTest : public ZylaTest {
protected:
    void SetUp() override
    {
        ZylaTest::SetUp();
        startup_reset();
    }
    void TearDown() override
    {
        startup_set_game_list(nullptr);
        startup_reset();
    }
};

// A reset forgets the game name of the command line (a new run may name
// one again) and keeps the list the program set for all its runs.
TEST_F(StartupTest, AResetForgetsTheGameNameAndKeepsTheGameList)
{
    const GameRecord *list[] = { &records[1], nullptr };
    startup_set_game_list(list);
    char first[] = "vulcan", second[] = "gradius";
    ASSERT_EQ(gamename_arg_set(first), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(gamename_arg_set(second), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: duplicate gamename: gradius\n");
    startup_reset();
    EXPECT_EQ(game_name_arg, nullptr);
    ASSERT_EQ(gamename_arg_set(second), 0);
    testing::internal::CaptureStderr();
    show_approximate_matches();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gradius   x\n");
}

TEST_F(StartupTest, TenClosestMatchesBestFirst)
{
    const GameRecord *list[sizeof(records) / sizeof(records[0]) + 1] = {};
    for (size_t i = 0; i < sizeof(records) / sizeof(records[0]); i++)
        list[i] = &records[i];
    startup_set_game_list(list);
    game_name_arg = "gradius";
    testing::internal::CaptureStderr();
    show_approximate_matches();
    std::string err = testing::internal::GetCapturedStderr();
    // Distances: gradius 0, gradius2 0, gradiusx 0 (by short name), the b's
    // 8 each, aaaa 8. Ties keep list order; the tenth slot is the last b
    // that still beat the worst.
    EXPECT_EQ(err,
              "gradius   x\n"
              "gradius2  x\n"
              "gradiusx  Gradius Best\n"
              "aaaa      zzzz\n"
              "b1        y\n"
              "b2        y\n"
              "b3        y\n"
              "b4        y\n"
              "b5        y\n"
              "b6        y\n");
}

TEST_F(StartupTest, MapFileNameBesideTheProgram)
{
    struct Case {
        const char *argv0, *map;
    } cases[] = {
        {"/opt/zyla/zyla", "/opt/zyla/zyla.map"},
        {"./zyla", "./zyla.map"},
        {"/opt/zyla.d/zyla", "/opt/zyla.d/zyla.map"},   // a '.' in a directory does not count
        {"c:/zyla/zyla.exe", "c:/zyla/zyla.map"},
        {"build/zyla.x.y", "build/zyla.map"},
    };
    for (const Case &c : cases) {
        startup_map_file_name(c.argv0);
        EXPECT_STREQ(map_file_name, c.map) << c.argv0;
    }
    startup_map_file_name(("/" + std::string(5000, 'a')).c_str());
    EXPECT_STREQ(map_file_name, "");
}

}  // namespace
