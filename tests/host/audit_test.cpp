// The ROM set audit in the process: record classification along the parent
// chain, plain files and zip members, a ROM list longer than any fixed
// table, and the set results.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "harness/frontend_roms.h"
#include "host/audit.h"
#include "host/fileio.h"
#include "host/frontend.h"
#include "romload.h"
#include "run_program.h"
#include "support/zyla_test.h"


namespace {

#define CRC(seed) frontend_crc(seed)

const RomModule parent_roms[] = {
    rom_region(0x1000, REGION_CPU1),
    rom_load("p1.bin", 0, 0x400, CRC(1)),
    rom_load("shared.bin", 0x400, 0x200, CRC(2)),
    rom_continue(0x800, 0x200),
    rom_end(),
};

// Every status: good from the parent's folder, found by CRC in a zip,
// complement CRC, one byte long, no good dump present and absent, a wrong
// image, and a missing file.
const RomModule clone_roms[] = {
    rom_region(0x1000, REGION_CPU1),
    rom_load("shared.bin", 0, 0x400, CRC(2)),
    rom_load("renamed.bin", 0, 0x100, CRC(3)),
    rom_load("redump.bin", 0, 0x100, ~CRC(6)),
    rom_load("long.bin", 0, 0x100, CRC(4)),
    rom_region(0x400, REGION_GFX1),
    rom_load("nodump.bin", 0, 0x400, 0),
    rom_load("nodump2.bin", 0, 0x400, 0),
    rom_load("wrong.bin", 0, 0x400, CRC(5)),
    rom_load("missing.bin", 0, 0x400, CRC(9)),
    rom_end(),
};

// 150 files, one with a name far past 19 characters.
std::vector<RomModule> many_roms;
std::vector<std::string> many_names;

const GameRecord root = {"src/driver", nullptr, "", "", "", "", nullptr, nullptr, nullptr, nullptr,
                         GAMEFLAG_NOT_A_GAME};
const GameRecord parent = {"src/drivers/t", &root, "parent", "Parent", "1988", "K", nullptr,
                           nullptr, nullptr, parent_roms, 0};
const GameRecord clone = {"src/drivers/t", &parent, "clone", "Clone", "1988", "K", nullptr,
                          nullptr, nullptr, clone_roms, 0};
const GameRecord noroms = {"src/drivers/t", &root, "noroms", "No ROMs", "1988", "K", nullptr,
                           nullptr, nullptr, nullptr, 0};
GameRecord many = {"src/drivers/t", &root, "many", "Many", "1988", "K", nullptr, nullptr, nullptr,
                   nullptr, 0};
const GameRecord *const games[] = {&parent, &clone, &noroms, &many, nullptr};

std::string printed;
int capture(const char *format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line, format, args);
    va_end(args);
    printed += line;
    return n;
}

class AuditTest : public ZylaTest {
protected:
    std::string dir;
    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = make_temp_dir();
        fileio_set_option("rompath", dir.c_str());
        frontend_set_game_list(games);
        printed.clear();
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + dir + "'";
        (void)!system(cmd.c_str());
    }
    void image(const std::string &name, int seed, unsigned length = 0)
    {
        std::string cmd = "mkdir -p \"$(dirname '" + dir + "/" + name + "')\"";
        ASSERT_EQ(system(cmd.c_str()), 0);
        write_file(dir + "/" + name,
                   frontend_rom_image(seed, length ? length : frontend_images[seed].length));
        stat_cache_flush();   // the lookups of this process remember absent files
    }
    void zip(const std::string &archive, const std::string &files)
    {
        std::string cmd = "cd '" + dir + "/work' && zip -q -X '" + dir + "/" + archive + "' " + files;
        ASSERT_EQ(system(cmd.c_str()), 0) << "Info-ZIP zip is needed";
        stat_cache_flush();
    }
};

TEST_F(AuditTest, ClassifiesEveryRecordAlongTheParentChain)
{
    const AuditRecord *r;
    EXPECT_EQ(audit_roms(1, &r), 0);            // neither set present
    EXPECT_EQ(audit_set_missing(1), 1);
    EXPECT_EQ(audit_verify_print(1, capture), AUDIT_SET_NOT_PRESENT);
    EXPECT_EQ(audit_roms(2, &r), -1);           // no ROM list
    EXPECT_EQ(audit_verify_print(2, capture), AUDIT_SET_GOOD);
    EXPECT_EQ(audit_set_missing(2), 0);         // the root counts as a parent record

    image("parent/p1.bin", 1);
    image("parent/shared.bin", 2);
    // Only the shared file present. The clone's own files are missing, but
    // those with no good dump are not 'not found' records: the set is bad,
    // not absent.
    EXPECT_EQ(audit_verify_print(1, capture), AUDIT_SET_BAD);
    EXPECT_EQ(printed.find("clone   : shared.bin"), std::string::npos) << printed;
    EXPECT_EQ(audit_set_missing(1), 0);
    printed.clear();

    image("work/other.bin", 3);
    image("work/redump.bin", 6);
    image("work/long.bin", 4, 0x101);
    image("work/nodump.bin", 8, 0x400);
    image("work/wrong.bin", 7);
    zip("clone.zip", "other.bin redump.bin long.bin nodump.bin wrong.bin");

    ASSERT_EQ(audit_roms(1, &r), 8);
    struct Want {
        const char *name;
        int status, expected, found;
        unsigned found_crc;
    } want[] = {
        {"shared.bin", AUDIT_STATUS_GOOD, 0x400, 0x400, CRC(2)},
        {"renamed.bin", AUDIT_STATUS_GOOD, 0x100, 0x100, CRC(3)},
        {"redump.bin", AUDIT_STATUS_NEEDS_REDUMP, 0x100, 0x100, CRC(6)},
        {"long.bin", AUDIT_STATUS_BAD_LENGTH, 0x100, 0x101, 0},
        {"nodump.bin", AUDIT_STATUS_NO_GOOD_DUMP, 0x400, 0x400, 0},
        {"nodump2.bin", AUDIT_STATUS_NOT_FOUND_NO_DUMP, 0x400, 0, 0},
        {"wrong.bin", AUDIT_STATUS_BAD_CRC, 0x400, 0x400, CRC(7)},
        {"missing.bin", AUDIT_STATUS_NOT_FOUND, 0x400, 0, 0},
    };
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(want[i].name);
        EXPECT_STREQ(r[i].name, want[i].name);
        EXPECT_EQ(r[i].status, want[i].status);
        EXPECT_EQ(r[i].expected_length, want[i].expected);
        EXPECT_EQ(r[i].found_length, want[i].found);
        if (want[i].found_crc) {
            EXPECT_EQ(r[i].found_crc, want[i].found_crc);
        }
    }
    EXPECT_EQ(audit_set_missing(1), 0);
    EXPECT_EQ(audit_verify_print(1, capture), AUDIT_SET_BAD);
    EXPECT_EQ(printed, "clone   : redump.bin       256 bytes ROM NEEDS REDUMP\n"
                       "clone   : long.bin         256 bytes 7f673636 INCORRECT LENGTH:      257\n"
                       "clone   : nodump.bin      1024 bytes NO GOOD DUMP KNOWN\n"
                       "clone   : nodump2.bin     1024 bytes NOT FOUND - NO GOOD DUMP KNOWN\n"
                       "clone   : wrong.bin       1024 bytes 49ead16d INCORRECT CHECKSUM: 5a984369\n"
                       "clone   : missing.bin     1024 bytes 335c952e NOT FOUND\n");
    // The parent alone is good, and prints nothing.
    printed.clear();
    EXPECT_EQ(audit_verify_print(0, capture), AUDIT_SET_GOOD);
    EXPECT_EQ(printed, "");
}

// A game with no parent record at all has no shared files: all its files
// missing is a bad set with every line printed, not "none of its own".
TEST_F(AuditTest, AGameWithoutParentRecordPrintsItsMissingFiles)
{
    const GameRecord orphan = {"src/drivers/t", nullptr, "orphan", "Orphan", "1988", "K", nullptr,
                               nullptr, nullptr, parent_roms, 0};
    const GameRecord *const list[] = {&orphan, nullptr};
    frontend_set_game_list(list);
    auto hex8 = [](UINT32 v) {
        char text[9];
        snprintf(text, sizeof text, "%08x", v);
        return std::string(text);
    };
    image("orphan/other.bin", 3);   // the set's folder is there, its files are not
    EXPECT_EQ(audit_set_missing(0), 0);
    EXPECT_EQ(audit_verify_print(0, capture), AUDIT_SET_BAD);
    EXPECT_EQ(printed, "orphan  : p1.bin          1024 bytes " + hex8(CRC(1)) + " NOT FOUND\n"
                       "orphan  : shared.bin      1024 bytes " + hex8(CRC(2)) + " NOT FOUND\n");
    frontend_set_game_list(games);
}

TEST_F(AuditTest, TableFollowsTheLengthOfTheRomList)
{
    many_names.clear();
    many_roms.clear();
    many_roms.push_back(rom_region(0x10000, REGION_CPU1));
    for (int i = 0; i < 150; i++) {
        char name[24];
        snprintf(name, sizeof name, "m%d.bin", i);
        many_names.push_back(i == 149 ? "a_rom_name_far_longer_than_nineteen.bin" : name);
    }
    for (int i = 0; i < 150; i++)
        many_roms.push_back(rom_load(many_names[i].c_str(), i * 0x100, 0x100, 0x1000 + i));
    many_roms.push_back(rom_end());
    many.rom_list = many_roms.data();
    image("many/m0.bin", 3);

    const AuditRecord *r;
    ASSERT_EQ(audit_roms(3, &r), 150);
    EXPECT_STREQ(r[149].name, "a_rom_name_far_longer_than_nineteen.bin");
    EXPECT_EQ(r[0].status, AUDIT_STATUS_BAD_CRC);
    EXPECT_EQ(r[149].status, AUDIT_STATUS_NOT_FOUND);
    EXPECT_EQ(audit_verify_print(3, print_nothing), AUDIT_SET_BAD);
    // A shorter list after it reuses the table.
    EXPECT_EQ(audit_roms(0, &r), 0);
    image("parent/p1.bin", 1);
    ASSERT_EQ(audit_roms(0, &r), 2);
    EXPECT_STREQ(r[1].name, "shared.bin");
    many.rom_list = nullptr;
}

TEST_F(AuditTest, RomInSetAndSamples)
{
    EXPECT_EQ(rom_in_set(&clone, CRC(2)), 1);
    EXPECT_EQ(rom_in_set(&clone, CRC(1)), 0);
    EXPECT_EQ(rom_in_set(&noroms, 0), 0);
    const char *const *missing;
    EXPECT_EQ(audit_samples(0, &missing), 0);
    EXPECT_EQ(audit_samples_print(0, capture), 0);
    EXPECT_EQ(printed, "");
    EXPECT_EQ(audit_rom_file_length(&parent_roms[2]), 0x400u);
}

} // namespace
