/*
 * Plays the part of a game writing its high-score table and checks when the table is loaded, saved
 * or left alone. A pass goes in a fixed order: parse the rows for a game, arm the markers, poll
 * until the game's own marker values appear, then write and close. Memory is a map reached through
 * hiscore_memory, and files live in a temporary directory. The saved file is the ranges' bytes one
 * after another, so its size must equal the table's for any byte to land in the right place.
 */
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


namespace {

std::map<UINT32, UINT8> ram;
// The CPU number goes in the top byte of the key, so equal addresses on different CPUs stay apart.
// Bytes never written read as 0.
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
        // The score files go in hi below the working directory, and it is made here beforehand.
        fs::create_directories(dir / "hi");
        old = fs::current_path();
        fs::current_path(dir);
        stat_cache_flush();
        ram.clear();
        // The third function is the range check. With null there, rows are judged by their numbers
        // alone.
        hiscore_memory = {fake_read, fake_write, nullptr};
        // A row is CPU, address, length, first byte and last byte, with the numbers in
        // hexadecimal: a length of 10 means 16 bytes. Names on consecutive lines share the rows
        // below them, and the blank line ends the block, so vulcan's row must not join the list.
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
        // Files change here outside the program's own file code, so the cached file lookups are
        // dropped each time.
        stat_cache_flush();
    }
    // Sets the first and last byte of both ranges to the values in the rows. The last byte is at
    // address + length - 1: 0xc000 + 0x10 - 1 is 0xc00f, and 0xc100 + 4 - 1 is 0xc103.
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
    // Arming writes the complement of each marker: 0x05 becomes 0xfa and 0x01 becomes 0xfe.
    // Leftover memory therefore cannot pass for a ready table; the match comes only after the game
    // has written the bytes itself.
    hiscore_arm();
    EXPECT_EQ(ram[0xc000], 0xff);
    EXPECT_EQ(ram[0xc00f], 0xfa);
    EXPECT_EQ(ram[0xc100], 0xfe);
    EXPECT_EQ(ram[0xc103], 0x00);
    // Parsing for an unknown game also drops the previous game's ranges.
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
    // Three of the four markers match, which is not enough. Loading now would let the game's
    // unfinished setup overwrite the scores.
    EXPECT_FALSE(hiscore_loaded());
    ram[0xc103] = 0xff;
    hiscore_poll();
    EXPECT_TRUE(hiscore_loaded());  // no saved file: loaded all the same
    // Stands for a new score inside the first range, away from the marker bytes.
    ram[0xc005] = 0x42;
    hiscore_write_close();
    EXPECT_EQ(hiscore_ranges(), nullptr);
    ASSERT_TRUE(std::filesystem::exists("hi/gradius2.hi"));
    // 0x10 + 0x4 bytes: both ranges and nothing else, with no header.
    EXPECT_EQ(std::filesystem::file_size("hi/gradius2.hi"), 0x14u);

    // The next pass loads the saved bytes once the game has set its markers.
    ram.clear();
    stat_cache_flush();
    hiscore_parse_dat("gradius2");
    hiscore_arm();
    game_writes_markers();
    hiscore_poll();
    EXPECT_TRUE(hiscore_loaded());
    // Memory was cleared and the markers do not touch this byte, so 0x42 can only have come from
    // the file.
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
    // Saving depends on a completed load, so without this the write below would prove nothing.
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
    // A single directory entry means the failed save left no partial file beside the old one.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("hi"),
                            std::filesystem::directory_iterator()), 1);
}

// A saved file whose size is not the table's (0x10 + 0x4 bytes) would put
// bytes in the wrong places: it is told once, naming it and both sizes, and
// is neither loaded nor written over in that run, over several passes.
TEST_F(HiscoreTest, AFileOfAnotherSizeIsNeitherLoadedNorWrittenOver)
{
    // One size far too big, one that ends inside the first range, one byte short, one byte over,
    // and an empty file.
    for (size_t size : {(size_t)1000, (size_t)6, (size_t)19, (size_t)21, (size_t)0}) {
        SCOPED_TRACE(size);
        // The refusal lasts for a run, so each size starts with a reset, after which the memory
        // functions are set again.
        hiscore_reset();
        hiscore_memory = {fake_read, fake_write, nullptr};
        const std::string saved(size, 'S');
        write("hi/gradius2.hi", saved);
        std::string told;
        // The output of both passes is added up and compared with a single message, so a second
        // telling in the later pass would fail.
        for (int pass = 0; pass < 2; pass++) {
            ram.clear();
            testing::internal::CaptureStdout();
            hiscore_parse_dat("gradius2");
            hiscore_arm();
            game_writes_markers();
            hiscore_poll();
            hiscore_poll();
            EXPECT_TRUE(hiscore_loaded());   // polled no more
            // A loaded file would have put the letter S here.
            EXPECT_EQ(ram[0xc001], 0);       // nothing read in
            // Changes the table, so a save that went ahead would leave a file different from the
            // old one.
            ram[0xc005] = 0x42;
            hiscore_write_close();
            told += testing::internal::GetCapturedStdout();
        }
        EXPECT_EQ(told, "hi/gradius2.hi is " + std::to_string(size) +
                            " bytes where the high-score table is 20: not loaded, and not written "
                            "over this run\n");
        std::ifstream in("hi/gradius2.hi", std::ios::binary);
        std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, saved);
    }
}

TEST_F(HiscoreTest, NeverMatchedNeverSaves)
{
    hiscore_parse_dat("grdius2a");
    hiscore_arm();
    // After arming, the markers hold their complements and nothing writes to them, so no number of
    // polls can match. Saving then would store a table the game never set up.
    for (int i = 0; i < 10; i++)
        hiscore_poll();
    hiscore_write_close();
    EXPECT_FALSE(std::filesystem::exists("hi/grdius2a.hi"));
}

// A row that cannot describe memory of the game's CPU is refused with a
// message, and the game keeps no table this run: its saved file is never
// read into the wrong places nor rewritten.
TEST_F(HiscoreTest, BadRowsKeepNoTableAndLeaveTheFileAlone)
{
    struct Case {
        const char *row;
        const char *why;
        // True where only the memory's own range check can refuse the row. The others must be
        // refused with no such check: 0xc000 + 0xffffffff does not fit in 32 bits, and 1fffffff0
        // has nine digits and would lose its top one.
        bool memory_refuses;
    } cases[] = {
        {"0:c000:80000000:00:05", "not memory of that CPU", true},
        {"0:c000:ffffffff:00:05", "past the end of the address space", false},
        {"0:1fffffff0:10:00:05", "longer than eight digits", false},
        {"0:c000:0:00:05", "its length is 0", false},
        {"3:c000:10:00:05", "not memory of that CPU", true},
    };
    const std::string saved(20, 'S');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row);
        // A good row comes before the bad one, so the test shows that one bad row discards the
        // ranges already read and not just itself.
        write("hiscore.dat", std::string("gradius2:\n0:c100:4:01:ff\n") + c.row + "\n");
        write("hi/gradius2.hi", saved);
        // Describes a machine with one CPU and 64K of memory. Row c000 with length 80000000 ends
        // far past 0x10000, and the row for CPU 3 fails on the CPU number.
        int (*cpu0_64k)(int, UINT32, UINT32) = [](int cpu, UINT32 a, UINT32 n) {
            return cpu == 0 && a + n <= 0x10000 ? 1 : 0;
        };
        hiscore_memory.range_ok = c.memory_refuses ? cpu0_64k : nullptr;
        testing::internal::CaptureStdout();
        hiscore_parse_dat("gradius2");
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string("hiscore.dat: gradius2: row \"") + c.row + "\" ignored: "),
                  std::string::npos) << out;
        EXPECT_NE(out.find(c.why), std::string::npos) << out;
        EXPECT_EQ(hiscore_ranges(), nullptr);
        // With no ranges, the rest of the pass still runs but must do nothing, even though the
        // bytes for the good row's markers are set.
        hiscore_arm();
        game_writes_markers();
        hiscore_poll();
        EXPECT_FALSE(hiscore_loaded());
        hiscore_write_close();
        std::ifstream in("hi/gradius2.hi", std::ios::binary);
        std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(now, saved);
    }
}

}  // namespace
