#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "host/fileio.h"
#include "ui/hiscore.h"
#include "support/file_limit.h"
#include "support/zyla_test.h"

ZYLA_TEST_RESET_HOOK(hiscore_reset);

namespace {

std::map<UINT32, UINT8> ram;
UINT8 fake_read(int cpu, UINT32 a) { return ram[(UINT32)cpu << 24 | a]; }
void fake_write(int cpu, UINT32 a, UINT32 d) { ram[(UINT32)cpu << 24 | a] = (UINT8)d; }

class HiscoreTest : public ZylaTest {
protected:
    std::filesystem::path dir, old;
    void SetUp() override
    {
        ZylaTest::SetUp();
        namespace fs = std::filesystem;
        dir = fs::temp_directory_path() / ("zyla_hiscore_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "hi");
        old = fs::current_path();
        fs::current_path(dir);
        stat_cache_flush();
        ram.clear();
        hiscore_memory = {fake_read, fake_write};
        write("hiscore.dat",
              "; high scores\n"
              "other:\n0:1000:2:00:00\n\n"
              "gradius2:\n"
              "grdius2a:\n"
              "0:c000:10:00:05\n"
              "0:c100:4:01:ff\n"
              "\n"
              "vulcan:\n0:d000:2:00:00\n");
    }
    void TearDown() override
    {
        hiscore_reset();
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
        stat_cache_flush();
    }
    static void write(const char *name, const std::string &text)
    {
        std::ofstream(name, std::ios::binary) << text;
        stat_cache_flush();
    }
    static void game_writes_markers()
    {
        ram[0xc000] = 0x00;
        ram[0xc00f] = 0x05;
        ram[0xc100] = 0x01;
        ram[0xc103] = 0xff;
    }
};

TEST_F(HiscoreTest, ParsesSharedBlockAndArmsInvertedMarkers)
{
    for (const char *g : {"gradius2", "grdius2a"}) {
        hiscore_parse_dat(g);
        const HiscoreRange *r = hiscore_ranges();
        ASSERT_NE(r, nullptr) << g;
        EXPECT_EQ(r->address, 0xc000);
        EXPECT_EQ(r->length, 0x10);
        EXPECT_EQ(r->end_value, 5);
        ASSERT_NE(r->next, nullptr);
        EXPECT_EQ(r->next->address, 0xc100);
        EXPECT_EQ(r->next->start_value, 1);
        EXPECT_EQ(r->next->end_value, 0xff);
        EXPECT_EQ(r->next->next, nullptr);
    }
    hiscore_arm();
    EXPECT_EQ(ram[0xc000], 0xff);
    EXPECT_EQ(ram[0xc00f], 0xfa);
    EXPECT_EQ(ram[0xc100], 0xfe);
    EXPECT_EQ(ram[0xc103], 0x00);
    hiscore_parse_dat("nosuch");
    EXPECT_EQ(hiscore_ranges(), nullptr);
}

TEST_F(HiscoreTest, LoadsOnlyWhenEveryMarkerMatchesAndSavesAtTheEnd)
{
    hiscore_parse_dat("gradius2");
    hiscore_arm();
    hiscore_poll();
    EXPECT_FALSE(hiscore_loaded());
    ram[0xc000] = 0x00;
    ram[0xc00f] = 0x05;
    ram[0xc100] = 0x01;
    hiscore_poll();
    EXPECT_FALSE(hiscore_loaded());
    ram[0xc103] = 0xff;
    hiscore_poll();
    EXPECT_TRUE(hiscore_loaded());  // no saved file: loaded all the same
    ram[0xc005] = 0x42;
    hiscore_write_close();
    EXPECT_EQ(hiscore_ranges(), nullptr);
    ASSERT_TRUE(std::filesystem::exists("hi/gradius2.hi"));
    EXPECT_EQ(std::filesystem::file_size("hi/gradius2.hi"), 0x14u);

    // The next pass loads the saved bytes once the game has set its markers.
    ram.clear();
    stat_cache_flush();
    hiscore_parse_dat("gradius2");
    hiscore_arm();
    game_writes_markers();
    hiscore_poll();
    EXPECT_TRUE(hiscore_loaded());
    EXPECT_EQ(ram[0xc005], 0x42);
}

TEST_F(HiscoreTest, AScoreFileCutShortKeepsTheOldOne)
{
    const std::string old_scores(20, 'S');
    write("hi/gradius2.hi", old_scores);
    hiscore_parse_dat("gradius2");
    hiscore_arm();
    game_writes_markers();
    hiscore_poll();
    ASSERT_TRUE(hiscore_loaded());
    ram[0xc005] = 0x42;
    // the disk takes 8 bytes of the 20
    LimitedRun run = run_with_file_size_limit(8, [] {
        hiscore_write_close();
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error writing hi/gradius2.hi: File too large\n");
    std::ifstream in("hi/gradius2.hi", std::ios::binary);
    std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, old_scores);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("hi"),
                            std::filesystem::directory_iterator()), 1);
}

TEST_F(HiscoreTest, NeverMatchedNeverSaves)
{
    hiscore_parse_dat("grdius2a");
    hiscore_arm();
    for (int i = 0; i < 10; i++)
        hiscore_poll();
    hiscore_write_close();
    EXPECT_FALSE(std::filesystem::exists("hi/grdius2a.hi"));
}

}  // namespace

// A block with a row outside the machine (no such CPU, an empty range, a
// length past the address space, lengths that overflow) is
// ignored whole: nothing is planted, loaded or written, and the saved table
// stays as it was.
TEST(HiscoreRows, ARowOutsideTheMachineKeepsTheSavedTable)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zyla_hiscore_rows_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "hi");
    fs::path old = fs::current_path();
    fs::current_path(dir);
    const std::string saved(20, 'S');
    const char *bad_rows[] = {
        "2:c000:10:00:05",          // CPU 2 of a two-CPU machine
        "0:c000:0:00:05",           // empty
        "0:fff0:20:00:05",          // past a 16-bit space
        "0:c000:7fffffff:00:05",    // huge
        "0:c000:ffffffff:00:05",    // negative as a length
        "1:ffffffff:2:00:05",       // past the end of a 32-bit space
    };
    for (const char *row : bad_rows) {
        std::ofstream("hiscore.dat", std::ios::binary) << "gradius2:\n0:c100:4:01:ff\n" << row << "\n";
        std::ofstream("hi/gradius2.hi", std::ios::binary) << saved;
        stat_cache_flush();
        ram.clear();
        hiscore_memory = {.read_byte = fake_read, .write_byte = fake_write,
                          .cpu_total = [] { return 2; },
                          .address_bits = [](int cpu) { return cpu == 0 ? 16u : 32u; }};
        hiscore_parse_dat("gradius2");
        EXPECT_EQ(hiscore_ranges(), nullptr) << row;
        hiscore_arm();
        EXPECT_TRUE(ram.empty()) << row;
        hiscore_poll();
        hiscore_load();
        hiscore_write_close();
        std::ifstream in("hi/gradius2.hi", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), saved) << row;
        hiscore_reset();
    }
    // ranges up to the end of the space are kept; addresses past the signed
    // range are no overflow
    std::ofstream("hiscore.dat", std::ios::binary)
        << "gradius2:\n0:ff00:100:00:05\n1:ffffff00:100:00:05\n1:7fffffff:2:00:05\n";
    stat_cache_flush();
    hiscore_memory = {.read_byte = fake_read, .write_byte = fake_write, .cpu_total = [] { return 2; },
                      .address_bits = [](int cpu) { return cpu == 0 ? 16u : 32u; }};
    hiscore_parse_dat("gradius2");
    ASSERT_NE(hiscore_ranges(), nullptr);
    ASSERT_NE(hiscore_ranges()->next, nullptr);
    ASSERT_NE(hiscore_ranges()->next->next, nullptr);
    hiscore_arm();
    EXPECT_EQ(ram[0xffff], 0xfa);
    EXPECT_EQ(ram[1u << 24 | 0x80000000u], 0xfa);   // the end marker at 0x80000000 on CPU 1
    hiscore_reset();
    fs::current_path(old);
    fs::remove_all(dir);
    stat_cache_flush();
}
