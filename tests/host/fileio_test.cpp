// File access layer: the file types along their directories, the search
// order, directories before zips, whole-file CRCs, the lookup cache, case-
// insensitive names, and the handle operations.
#include "host/fileio.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "base/guardalloc.h"
#include "formats/format_test_util.h"
#include "base/message.h"
#include "formats/zip.h"
#include "support/file_limit.h"

using namespace fmt_test;


namespace {

// Everything a handle yields from its position on.
std::string contents(OsdFile *f)
{
    std::string s;
    char buf[256];
    UINT32 n;
    while ((n = osd_file_read(f, buf, sizeof buf)) > 0)
        s.append(buf, n);
    return s;
}

std::string read_and_close(OsdFile *f)
{
    if (!f)
        return "<null>";
    std::string s = contents(f);
    osd_file_close(f);
    return s;
}

// A stored one-member zip written with Python's zipfile (independent).
void make_zip(const std::string &zip, const std::string &member, const std::string &text)
{
    std::filesystem::create_directories(std::filesystem::path(zip).parent_path());
    std::string cmd = "python3 -c \"import zipfile\nz = zipfile.ZipFile('" + zip +
                      "', 'w', zipfile.ZIP_DEFLATED)\nz.writestr('" + member + "', '" + text +
                      "')\nz.close()\"";
    ASSERT_EQ(run(cmd), 0);
}

class FileioTest : public ScratchTest {};

}  // namespace

TEST_F(FileioTest, EveryTypeOpensAlongItsDirectoryWithItsExtension)
{
    struct Case {
        int type;
        const char *game, *file;
        const char *option;   // directory option, or NULL for the current directory
        const char *on_disk;  // expected path relative to the scratch dir
        int write;
    };
    static const Case cases[] = {
        {FT_ROM, "g", "a.bin", "rompath", "r/g/a.bin", 0},
        {FT_ROM_STREAM, "g", "a.bin", "rompath", "r/g/a.bin", 0},
        {FT_DISK_IMAGE, "g", "disk", "rompath", "r/g/disk.chd", 0},
        {FT_DISK_IMAGE_RW, "g", "disk", "rompath", "r/g/disk.chd", 1},
        {FT_DISK_DIFF, "g", "disk", "diff_directory", "d/g/disk.dif", 1},
        {FT_SAMPLE, "g", "boom", "samplepath", "s/g/boom.wav", 0},
        {FT_ARTWORK, "g", "back", "artwork_directory", "a/g/back.png", 0},
        {FT_NVRAM, "g", NULL, "nvram_directory", "n/g.nv", 1},
        {FT_HISCORE, "g", NULL, "hiscore_directory", "h/g.hi", 1},
        {FT_HISCORE_DB, NULL, "hiscore.dat", NULL, "hiscore.dat", 0},
        {FT_CONFIG, "default", NULL, "cfg_directory", "c/default.cfg", 1},
        {FT_INPUT_LOG, "rec", NULL, "input_directory", "i/rec.inp", 1},
        {FT_STATE, "g", "1", "state_directory", "st/g-1.sta", 1},
        {FT_MEMCARD, NULL, "card", "memcard_directory", "m/card.mem", 1},
        {FT_SNAPSHOT, NULL, "shot", "snapshot_directory", "sn/shot.png", 1},
        {FT_DATA_FILE, NULL, "history.dat", NULL, "history.dat", 0},
        {FT_CHEAT, NULL, "cheat.dat", NULL, "cheat.dat", 1},
        {FT_LANGUAGE, NULL, "english", NULL, "english.lng", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.on_disk);
        if (c.option) {
            std::string dir = std::string(c.on_disk).substr(0, std::string(c.on_disk).find('/'));
            fileio_set_option(c.option, dir.c_str());
        }
        write_text(path(c.on_disk), std::string("data of ") + c.on_disk);
        if (c.type != FT_SNAPSHOT) {
            EXPECT_EQ(read_and_close(osd_fopen(c.game, c.file, c.type, 0)), std::string("data of ") + c.on_disk);
        }
        if (c.write) {
            OsdFile *f = osd_fopen(c.game, c.file, c.type, 1);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->kind, OSD_KIND_PLAIN);
            EXPECT_EQ(osd_file_write(f, "new", 3), 3u);
            osd_file_close(f);
            // read-write types keep the contents, the others start anew
            std::string expect = c.type == FT_DISK_IMAGE_RW || c.type == FT_DISK_DIFF || c.type == FT_CHEAT
                                     ? std::string("new") + "a of " + c.on_disk
                                     : "new";
            EXPECT_EQ(read_text(path(c.on_disk)), expect);
        } else {
            EXPECT_EQ(osd_fopen(c.game, c.file, c.type, 1), nullptr);
            char expect[64];
            snprintf(expect, sizeof expect, "osd_fopen: type %02x write not supported\n", c.type);
            EXPECT_NE(log_text().find(expect), std::string::npos);
        }
    }
}

TEST_F(FileioTest, RefusalsAreLogged)
{
    write_text(path("snap/x.png"), "png");
    EXPECT_EQ(osd_fopen(NULL, "x", FT_SNAPSHOT, 0), nullptr);
    EXPECT_EQ(osd_fopen("g", "x", FT_ROM, 1), nullptr);
    EXPECT_EQ(osd_fopen("g", "x", 19, 0), nullptr);
    EXPECT_EQ(osd_fopen("g", "x", 0, 0), nullptr);
    std::string log = log_text();
    EXPECT_NE(log.find("osd_fopen: type 0f read not supported\n"), std::string::npos);
    EXPECT_NE(log.find("osd_fopen: type 01 write not supported\n"), std::string::npos);
    EXPECT_NE(log.find("osd_fopen(): unknown filetype 13\n"), std::string::npos);
    EXPECT_NE(log.find("osd_fopen(): unknown filetype 00\n"), std::string::npos);
}

TEST_F(FileioTest, HighScoresRefusedWhenNotAllowed)
{
    write_text(path("hi/g.hi"), "scores");
    fileio_set_highscores_allowed([] { return 0; });
    EXPECT_EQ(osd_fopen("g", NULL, FT_HISCORE, 0), nullptr);
    EXPECT_EQ(osd_fopen("g", NULL, FT_HISCORE, 1), nullptr);
    EXPECT_EQ(read_text(path("hi/g.hi")), "scores");
    fileio_set_highscores_allowed([] { return 1; });
    EXPECT_EQ(read_and_close(osd_fopen("g", NULL, FT_HISCORE, 0)), "scores");
}

TEST_F(FileioTest, SearchOrderGameDirectoryThenPathThenReversedForWritableImages)
{
    fileio_set_option("rompath", "a;b");
    fileio_set_game_directory("gd");
    write_text(path("b/g/x"), "b");
    EXPECT_EQ(read_and_close(osd_fopen("g", "x", FT_ROM, 0)), "b");
    write_text(path("a/g/x"), "a");
    stat_cache_flush();
    EXPECT_EQ(read_and_close(osd_fopen("g", "x", FT_ROM, 0)), "a");
    write_text(path("gd/g/x"), "gd");
    stat_cache_flush();
    EXPECT_EQ(read_and_close(osd_fopen("g", "x", FT_ROM, 0)), "gd");

    // writable images: b, then a, then the game directory
    write_text(path("gd/g/d.chd"), "gd");
    write_text(path("a/g/d.chd"), "a");
    stat_cache_flush();
    EXPECT_EQ(read_and_close(osd_fopen("g", "d", FT_DISK_IMAGE_RW, 0)), "a");
    write_text(path("b/g/d.chd"), "b");
    stat_cache_flush();
    EXPECT_EQ(read_and_close(osd_fopen("g", "d", FT_DISK_IMAGE_RW, 0)), "b");
}

TEST_F(FileioTest, WritableImageFoundFurtherAlongIsNotHiddenByANewOne)
{
    fileio_set_option("rompath", "a;b");
    std::filesystem::create_directories(path("b/g"));
    write_text(path("a/g/d.chd"), "real image");
    EXPECT_EQ(read_and_close(osd_fopen("g", "d", FT_DISK_IMAGE_RW, 0)), "real image");
    EXPECT_FALSE(std::filesystem::exists(path("b/g/d.chd")));
    // with none anywhere, one is created in the first directory searched
    OsdFile *f = osd_fopen("g", "new", FT_DISK_IMAGE_RW, 1);
    ASSERT_NE(f, nullptr);
    osd_file_close(f);
    EXPECT_TRUE(std::filesystem::exists(path("b/g/new.chd")));
    EXPECT_FALSE(std::filesystem::exists(path("a/g/new.chd")));
}

TEST_F(FileioTest, DirectoryBeforeZipAndZipMembersCarryTheirCrc)
{
    FMT_REQUIRE_TOOL("python3");
    write_text(path("roms/gradius2/x"), "from the directory");
    make_zip(path("roms/gradius2.zip"), "x", "from the zip");
    OsdFile *f = osd_fopen("gradius2", "x", FT_ROM, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, OSD_KIND_MEMORY);
    EXPECT_EQ(osd_file_crc(f), (UINT32)crc32(0, (const Bytef *)"from the directory", 18));
    EXPECT_EQ(osd_file_size(f), 18u);
    EXPECT_EQ(read_and_close(f), "from the directory");

    std::filesystem::remove_all(path("roms/gradius2"));
    stat_cache_flush();
    f = osd_fopen("gradius2", "x", FT_ROM, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, OSD_KIND_ZIPPED);
    EXPECT_EQ(osd_file_crc(f), (UINT32)crc32(0, (const Bytef *)"from the zip", 12));
    EXPECT_EQ(read_and_close(f), "from the zip");

    // sample and artwork zips take the type's extension for the member
    make_zip(path("samples/g.zip"), "boom.wav", "wave");
    EXPECT_EQ(read_and_close(osd_fopen("g", "boom", FT_SAMPLE, 0)), "wave");
}

TEST_F(FileioTest, RomCrcAndLengthFromFileOrZipDirectory)
{
    FMT_REQUIRE_TOOL("python3");
    write_text(path("roms/g/check"), "123456789");
    UINT32 length = 0, crc = 0;
    EXPECT_EQ(osd_rom_crc_length("g", "check", &length, &crc), 0);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(crc, 0xCBF43926u);   // the CRC-32 check value

    make_zip(path("roms/z.zip"), "sub/ROM.BIN", "123456789");
    length = 0;
    crc = 0;
    EXPECT_EQ(osd_rom_crc_length("z", "rom.bin", &length, &crc), 0);
    EXPECT_EQ(length, 9u);
    EXPECT_EQ(crc, 0xCBF43926u);
    // a member of another name is found by the expected CRC
    crc = 0xCBF43926u;
    EXPECT_EQ(osd_rom_crc_length("z", "renamed.bin", &length, &crc), 0);
    crc = 0;
    EXPECT_EQ(osd_rom_crc_length("z", "renamed.bin", &length, &crc), -1);

    // a kind-3 handle holds no contents
    const char *const roms[] = {"roms"};
    OsdFile *f = generic_fopen(1, roms, "z", "rom.bin", NULL, 0, 0x11);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, OSD_KIND_CRC_ONLY);
    char c;
    EXPECT_EQ(osd_file_read(f, &c, 1), 0u);
    EXPECT_EQ(osd_file_getc(f), -1);
    EXPECT_EQ(osd_file_tell(f), -1);
    EXPECT_TRUE(osd_file_eof(f));
    EXPECT_EQ(osd_file_size(f), 0u);
    osd_file_close(f);
}

TEST_F(FileioTest, NamesMatchWhateverTheirCaseOnDisk)
{
    FMT_REQUIRE_TOOL("python3");
    write_text(path("roms/GRADIUS2/785_G03.10A"), "upper");
    EXPECT_EQ(read_and_close(osd_fopen("gradius2", "785_g03.10a", FT_ROM, 0)), "upper");
    make_zip(path("roms/Vulcan.ZIP"), "785_f01.5a", "zipped");
    EXPECT_EQ(read_and_close(osd_fopen("vulcan", "785_F01.5A", FT_ROM, 0)), "zipped");
    write_text(path("Nvram/G.NV"), "nv");
    fileio_set_option("nvram_directory", "nvram");
    EXPECT_EQ(read_and_close(osd_fopen("g", NULL, FT_NVRAM, 0)), "nv");
    // writing reaches the same file
    OsdFile *f = osd_fopen("g", NULL, FT_NVRAM, 1);
    ASSERT_NE(f, nullptr);
    osd_file_write(f, "w", 1);
    osd_file_close(f);
    EXPECT_EQ(read_text(path("Nvram/G.NV")), "w");
    EXPECT_EQ(osd_file_exists("Gradius2", FT_ROM), 1);
}

TEST_F(FileioTest, OnlyRegularFilesOpen)
{
    std::filesystem::create_directories(path("roms/g/dir"));
    std::filesystem::create_directories(path("roms/g.zip"));
    EXPECT_EQ(osd_fopen("g", "dir", FT_ROM, 0), nullptr);
    EXPECT_EQ(osd_fopen("g", "dir", FT_ROM_STREAM, 0), nullptr);
    std::filesystem::create_directories(path("cheat.dat"));
    EXPECT_EQ(osd_fopen(NULL, "cheat.dat", FT_CHEAT, 1), nullptr);
    EXPECT_EQ(osd_fopen(NULL, "cheat.dat", FT_CHEAT, 0), nullptr);
}

TEST_F(FileioTest, WritingMakesTheFoldersAndKeepsAGivenExtension)
{
    // a missing output folder is made, all its levels, on the first write
    fileio_set_option("nvram_directory", "out/nv");
    EXPECT_EQ(osd_fopen("g", NULL, FT_NVRAM, 0), nullptr);
    EXPECT_FALSE(std::filesystem::exists(path("out")));      // not for reading
    OsdFile *nv = osd_fopen("g", NULL, FT_NVRAM, 1);
    ASSERT_NE(nv, nullptr);
    EXPECT_EQ(osd_file_write(nv, "nv", 2), 2u);
    EXPECT_EQ(osd_file_close_checked(nv), 0);
    EXPECT_EQ(read_text(path("out/nv/g.nv")), "nv");
    write_text(path("samples/g/x.raw"), "raw");
    EXPECT_EQ(read_and_close(osd_fopen("g", "x.raw", FT_SAMPLE, 0)), "raw");
    // a cheat file that does not exist is created
    OsdFile *f = osd_fopen(NULL, "cheat.dat", FT_CHEAT, 1);
    ASSERT_NE(f, nullptr);
    osd_file_close(f);
    EXPECT_TRUE(std::filesystem::exists(path("cheat.dat")));
    // a created file is found at once: the cache was emptied
    std::filesystem::create_directories(path("snap"));
    EXPECT_EQ(osd_file_exists("shot", FT_SNAPSHOT), 0);
    f = osd_fopen(NULL, "shot", FT_SNAPSHOT, 1);
    ASSERT_NE(f, nullptr);
    osd_file_close(f);
    EXPECT_EQ(osd_file_exists("shot", FT_SNAPSHOT), 1);
    EXPECT_EQ(osd_file_exists("shot.bmp", FT_SNAPSHOT), 1);   // extension replaced
}

TEST_F(FileioTest, StatCacheAnswersRepeatsIncludingMisses)
{
    EXPECT_NE(stat_cached("later", NULL), 0);
    write_text(path("later"), "x");
    EXPECT_NE(stat_cached("later", NULL), 0);   // the miss was cached
    stat_cache_flush();
    OsdStat st;
    EXPECT_EQ(stat_cached("later", &st), 0);
    EXPECT_TRUE(st.is_regular);
    EXPECT_FALSE(st.is_directory);
    EXPECT_EQ(st.size, 1u);
    // 64 other lookups push it out; it is asked afresh
    std::filesystem::remove(path("later"));
    char name[16];
    for (int i = 0; i < STAT_CACHE_SIZE - 1; i++) {
        snprintf(name, sizeof name, "n%d", i);
        stat_cached(name, NULL);
    }
    EXPECT_EQ(stat_cached("later", NULL), 0);   // still the 64th entry
    for (int i = 0; i < STAT_CACHE_SIZE; i++) {
        snprintf(name, sizeof name, "m%d", i);
        stat_cached(name, NULL);
    }
    EXPECT_NE(stat_cached("later", NULL), 0);
}

TEST_F(FileioTest, MemoryHandlesReadSeekAndEnd)
{
    write_text(path("roms/g/f"), "0123456789");
    OsdFile *f = osd_fopen("g", "f", FT_ROM, 0);
    ASSERT_NE(f, nullptr);
    char buf[16];
    EXPECT_EQ(osd_file_seek(f, -4, 2), 0);
    EXPECT_EQ(osd_file_read(f, buf, 10), 4u);
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_TRUE(osd_file_eof(f));
    EXPECT_EQ(osd_file_seek(f, 20, 0), 0);
    EXPECT_EQ(osd_file_read(f, buf, 1), 0u);
    EXPECT_TRUE(osd_file_eof(f));
    EXPECT_EQ(osd_file_getc(f), -1);
    osd_file_seek(f, 0, 0);
    EXPECT_EQ(osd_file_ungetc('x', f), -1);
    EXPECT_EQ(osd_file_getc(f), '0');
    EXPECT_EQ(osd_file_ungetc('0', f), '0');
    EXPECT_EQ(osd_file_tell(f), 0);
    osd_file_seek(f, 2, 1);
    EXPECT_EQ(osd_file_read_swapped(f, buf, 5), 5u);
    EXPECT_EQ(std::string(buf, 5), "32546");   // pairs swapped, the odd byte kept
    EXPECT_EQ(osd_file_write(f, "x", 1), 0u);   // memory is not written
    osd_file_close(f);

    // plain handle: the swapped write leaves the caller's data as it was
    std::filesystem::create_directories(path("nvram"));
    f = osd_fopen("g", NULL, FT_NVRAM, 1);
    ASSERT_NE(f, nullptr);
    char data[] = "abcd";
    EXPECT_EQ(osd_file_write_swapped(f, data, 4), 4u);
    EXPECT_STREQ(data, "abcd");
    osd_file_close(f);
    EXPECT_EQ(read_text(path("nvram/g.nv")), "badc");
}

TEST_F(FileioTest, ReadLineStoresEveryLineEndAsOneCr)
{
    write_text(path("lines.txt"), "one\r\ntwo\nthree\rfour\r\rfive-long-line");
    OsdFile *f = osd_fopen(NULL, "lines.txt", FT_DATA_FILE, 0);
    ASSERT_NE(f, nullptr);
    char buf[8];
    std::vector<std::string> lines;
    while (osd_file_read_line(buf, sizeof buf, f))
        lines.push_back(buf);
    osd_file_close(f);
    std::vector<std::string> expect = {"one\r", "two\r", "three\r", "four\r", "\r", "five-lo", "ng-line"};
    EXPECT_EQ(lines, expect);
}

TEST_F(FileioTest, PathNames)
{
    EXPECT_STREQ(osd_basename("roms/g/x.zip"), "x.zip");
    EXPECT_STREQ(osd_basename("c:x"), "x");
    EXPECT_STREQ(osd_basename("a\\b"), "b");
    EXPECT_STREQ(osd_basename("plain"), "plain");
    EXPECT_EQ(osd_basename(NULL), nullptr);
    struct Case {
        const char *in, *dir, *newname;
    };
    static const Case cases[] = {
        {"roms/gradius2.zip", "roms/", "roms/gradius2"},
        {"dir.x/file", "dir.x/", "dir.x/file"},
        {"a.b.c", "", "a.b"},
        {"c:\\g\\x.y", "c:\\g\\", "c:\\g\\x"},
    };
    for (const Case &c : cases) {
        char *d = osd_dirname(c.in), *n = osd_newname(c.in);
        EXPECT_STREQ(d, c.dir);
        EXPECT_STREQ(n, c.newname);
        guarded_free(d);
        guarded_free(n);
    }
    EXPECT_EQ(osd_dirname(NULL), nullptr);
    EXPECT_EQ(osd_newname(NULL), nullptr);
    testing::internal::CaptureStdout();
    osd_show_loading("785_g03.10a");
    osd_show_loading(NULL);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "loading 785_g03.10a \r                    \r");
}

TEST_F(FileioTest, PathListsSplitAtSemicolonsKeepingEmptyPieces)
{
    PathList list = {0, NULL, 1};
    path_list_split("a;;b;", "first", &list);
    ASSERT_EQ(list.count, 5);
    EXPECT_STREQ(list.entries[0], "first");
    EXPECT_STREQ(list.entries[1], "a");
    EXPECT_STREQ(list.entries[2], "");
    EXPECT_STREQ(list.entries[3], "b");
    EXPECT_STREQ(list.entries[4], "");
    EXPECT_EQ(list.resplit, 0);
    path_list_split("only", NULL, &list);
    ASSERT_EQ(list.count, 1);
    // ':' separates as ';' does, but not inside a drive letter form
    struct Split {
        const char *text;
        std::vector<std::string> entries;
    };
    const Split splits[] = {
        {"a:b", {"a", "b"}},
        {"a:b;c", {"a", "b", "c"}},
        {"/x/y::z", {"/x/y", "", "z"}},
        {"C:\\roms", {"C:\\roms"}},
        {"C:/roms;d:\\sets:e", {"C:/roms", "d:\\sets", "e"}},
        {"a:b:/c", {"a", "b:/c"}},      // a one-letter folder before "/": a drive
        {"ab:/c", {"ab", "/c"}},
        {"C:", {"C", ""}},
    };
    for (const Split &c : splits) {
        path_list_split(c.text, NULL, &list);
        std::vector<std::string> got(list.entries, list.entries + list.count);
        EXPECT_EQ(got, c.entries) << c.text;
    }
    path_list_free(&list);

    // the ROM list is rebuilt only when marked
    const char *const *paths;
    const char *ext;
    fileio_set_option("rompath", "x;y");
    EXPECT_EQ(filetype_paths(FT_ROM, &paths, &ext), 2);
    EXPECT_STREQ(paths[1], "y");
    EXPECT_EQ(ext, nullptr);
    EXPECT_EQ(filetype_paths(FT_SAMPLE, &paths, &ext), 1);
    EXPECT_STREQ(paths[0], "samples");
    EXPECT_STREQ(ext, "wav");
    EXPECT_EQ(filetype_paths(FT_CHEAT, &paths, &ext), 1);
    EXPECT_EQ(paths[0], nullptr);
}

TEST_F(FileioTest, PlainFilesOver4GiBAreAddressedWhole)
{
    std::filesystem::create_directories(path("memcard"));
    write_text(path("memcard/big.mem"), "");
    std::error_code ec;
    const UINT64 size = (5ull << 30) + 3;
    std::filesystem::resize_file(path("memcard/big.mem"), size, ec);   // sparse
    if (ec)
        GTEST_SKIP() << "cannot make a sparse 5 GiB file here";
    OsdFile *f = osd_fopen(NULL, "big", FT_MEMCARD, 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(osd_file_size(f), size);
    EXPECT_EQ(osd_file_seek(f, (INT64)size - 1, 0), 0);
    EXPECT_EQ(osd_file_tell(f), (INT64)size - 1);
    EXPECT_EQ(osd_file_getc(f), 0);
    EXPECT_EQ(osd_file_getc(f), -1);
    osd_file_close(f);
    std::filesystem::remove(path("memcard/big.mem"));
}

// ---- replacing writes ------------------------------------------------------

namespace {

// The names in a folder (the temporaries a write leaves, if any).
std::vector<std::string> names_in(const std::string &dir)
{
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string hook_message;
void record_hook(const char *message) { hook_message = message; }

}  // namespace

TEST_F(FileioTest, AWriteReplacesTheOldFileOnlyWhenClosed)
{
    write_text(path("cfg/g.cfg"), "old settings");
    OsdFile *f = osd_fopen("g", NULL, FT_CONFIG, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(osd_file_write(f, "new", 3), 3u);
    // while it is written the old file stands, the new data in a temporary
    // of the same folder
    EXPECT_EQ(read_text(path("cfg/g.cfg")), "old settings");
    EXPECT_EQ(names_in(path("cfg")).size(), 2u);
    EXPECT_EQ(osd_file_close_checked(f), 0);
    EXPECT_EQ(read_text(path("cfg/g.cfg")), "new");
    EXPECT_EQ(names_in(path("cfg")), std::vector<std::string>{"g.cfg"});
}

TEST_F(FileioTest, AFailedWriteLeavesTheOldFileAndIsReported)
{
    const std::string old(3000, 'o');
    write_text(path("hi/g.hi"), old);
    message_set_hook(record_hook);
    hook_message.clear();
    // cut short by the file-size limit, as on a full disk
    LimitedRun run = run_with_file_size_limit(1024, [] {
        OsdFile *f = osd_fopen("g", NULL, FT_HISCORE, 1);
        if (!f)
            return 10;
        std::string data(4096, 'n');
        osd_file_write(f, data.data(), (UINT32)data.size());
        int closed = osd_file_close_checked(f);
        return closed == -1 && hook_message == "Error writing hi/g.hi: File too large" ? 0 : 11;
    });
    message_set_hook(NULL);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error writing hi/g.hi: File too large\n");
    EXPECT_EQ(read_text(path("hi/g.hi")), old);
    EXPECT_EQ(names_in(path("hi")), std::vector<std::string>{"g.hi"});
    EXPECT_NE(log_text().find("Error writing hi/g.hi: File too large\n"), std::string::npos);

    // a writer that gives up marks the file failed: the same outcome
    OsdFile *f = osd_fopen("g", NULL, FT_HISCORE, 1);
    ASSERT_NE(f, nullptr);
    osd_file_write(f, "x", 1);
    osd_file_fail(f, ENOMEM);
    EXPECT_TRUE(osd_file_failed(f));
    EXPECT_EQ(osd_file_write(f, "y", 1), 0u);   // nothing more is written
    EXPECT_EQ(osd_file_close_checked(f), -1);
    EXPECT_EQ(read_text(path("hi/g.hi")), old);
    EXPECT_EQ(names_in(path("hi")), std::vector<std::string>{"g.hi"});
}

TEST_F(FileioTest, CheatFileIsExtendedThroughATemporary)
{
    write_text(path("cheat.dat"), "line one\n");
    OsdFile *f = osd_fopen(NULL, "cheat.dat", FT_CHEAT, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(osd_file_seek(f, 0, 2), 0);
    osd_file_write(f, "line two\n", 9);
    EXPECT_EQ(read_text(path("cheat.dat")), "line one\n");
    EXPECT_EQ(osd_file_close_checked(f), 0);
    EXPECT_EQ(read_text(path("cheat.dat")), "line one\nline two\n");
}

TEST_F(FileioTest, ACheatFileCutShortKeepsTheOldOne)
{
    const std::string old(3000, 'c');
    write_text(path("cheat.dat"), old);
    // the temporary takes a copy of the old file first: 1024 bytes of it fit
    LimitedRun run = run_with_file_size_limit(1024, [] {
        OsdFile *f = osd_fopen(NULL, "cheat.dat", FT_CHEAT, 1);
        if (!f)
            return 0;   // the copy failed: told, and nothing to write
        osd_file_seek(f, 0, 2);
        osd_file_write(f, "new:cheat\n", 10);
        return osd_file_close_checked(f) == -1 ? 0 : 11;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error writing cheat.dat: File too large\n");
    EXPECT_EQ(read_text(path("cheat.dat")), old);
    for (const std::string &name : names_in(path("")))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;   // no temporary left
}

TEST_F(FileioTest, AnOpenThatCannotWriteIsReportedOnce)
{
    // an output folder that cannot be made: a file stands in its way
    write_text(path("blocker"), "");
    fileio_set_option("state_directory", "blocker/sta");
    testing::internal::CaptureStderr();
    EXPECT_EQ(osd_fopen("g", "1", FT_STATE, 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing blocker/sta/g-1.sta: Not a directory\n");
}

TEST_F(FileioTest, ANamedFileIsReplacedQuietly)
{
    write_text(path("x.ini"), "old");
    OsdFile *f = osd_fopen_replacing("x.ini");
    ASSERT_NE(f, nullptr);
    fputs("new ini\n", f->stream);
    EXPECT_EQ(read_text(path("x.ini")), "old");
    EXPECT_EQ(osd_file_close_checked(f), 0);
    EXPECT_EQ(read_text(path("x.ini")), "new ini\n");

    // a folder in the way: refused with errno, nothing printed
    std::filesystem::create_directories(path("d.ini"));
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(osd_fopen_replacing("d.ini"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// ---- what a replacing write keeps ---------------------------------------

namespace {

bool file_exists(const std::string &p)
{
    return std::filesystem::exists(std::filesystem::symlink_status(p));
}

mode_t mode_of(const std::string &p)
{
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Saves text as the settings of game g (cfg/g.cfg); the close's result.
int save_cfg(const char *text)
{
    OsdFile *f = osd_fopen("g", NULL, FT_CONFIG, 1);
    if (!f)
        return -2;
    osd_file_write(f, text, (UINT32)strlen(text));
    return osd_file_close_checked(f);
}

void set_age(const std::string &p, int seconds)
{
    struct timespec times[2];
    clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    utimensat(AT_FDCWD, p.c_str(), times, 0);
}

}  // namespace

// A private file stays private and a shared one shared: the new file has
// the old one's mode (and owner, which the test's user keeps anyway).
TEST_F(FileioTest, AReplacedFileKeepsItsMode)
{
    for (mode_t mode : {(mode_t)0600, (mode_t)0640, (mode_t)0664}) {
        write_text(path("cfg/g.cfg"), "old");
        ASSERT_EQ(chmod(path("cfg/g.cfg").c_str(), mode), 0);
        EXPECT_EQ(save_cfg("new"), 0);
        EXPECT_EQ(read_text(path("cfg/g.cfg")), "new");
        EXPECT_EQ(mode_of(path("cfg/g.cfg")), mode) << std::oct << mode;
    }
    // the owner too, where the process may give it (the superuser may)
    if (geteuid() == 0) {
        write_text(path("cfg/g.cfg"), "old");
        ASSERT_EQ(chown(path("cfg/g.cfg").c_str(), 1234, 5678), 0);
        EXPECT_EQ(save_cfg("new"), 0);
        struct stat st;
        ASSERT_EQ(stat(path("cfg/g.cfg").c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 1234u);
        EXPECT_EQ(st.st_gid, 5678u);
    }
}

// A settings file kept elsewhere through a link: the link stays, its
// target gets the new contents, replaced within its own folder (no
// temporary is left in either folder).
TEST_F(FileioTest, ALinkedFileIsReplacedThroughItsLink)
{
    write_text(path("elsewhere/real.cfg"), "old");
    std::filesystem::create_directories(path("cfg"));
    ASSERT_EQ(symlink("../elsewhere/real.cfg", path("cfg/g.cfg").c_str()), 0);
    OsdFile *f = osd_fopen("g", NULL, FT_CONFIG, 1);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(f->target), path("cfg/../elsewhere/real.cfg").substr(dir_.size() + 1));
    osd_file_write(f, "new", 3);
    ASSERT_EQ(osd_file_close_checked(f), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("cfg/g.cfg")));
    EXPECT_EQ(read_text(path("elsewhere/real.cfg")), "new");
    EXPECT_EQ(names_in(path("cfg")), std::vector<std::string>{"g.cfg"});
    EXPECT_EQ(names_in(path("elsewhere")), std::vector<std::string>{"real.cfg"});
    // a second save goes the same way; a dangling link makes its target
    EXPECT_EQ(save_cfg("newer"), 0);
    EXPECT_EQ(read_text(path("elsewhere/real.cfg")), "newer");
    std::filesystem::remove(path("elsewhere/real.cfg"));
    EXPECT_EQ(save_cfg("made"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(path("cfg/g.cfg")));
    EXPECT_EQ(read_text(path("elsewhere/real.cfg")), "made");
}

// A file its user may not write is not replaced, whoever runs the program
// (the superuser too): told in its own words, counted as a failed write.
TEST_F(FileioTest, AReadOnlyFileIsNotReplaced)
{
    write_text(path("cfg/g.cfg"), "kept");
    ASSERT_EQ(chmod(path("cfg/g.cfg").c_str(), 0444), 0);
    int failures = fileio_write_failures();
    testing::internal::CaptureStderr();
    EXPECT_EQ(save_cfg("new"), -2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "cfg/g.cfg is read-only, not saved\n");
    EXPECT_EQ(fileio_write_failures(), failures + 1);
    EXPECT_EQ(read_text(path("cfg/g.cfg")), "kept");
    EXPECT_EQ(names_in(path("cfg")), std::vector<std::string>{"g.cfg"});
    EXPECT_NE(log_text().find("cfg/g.cfg is read-only, not saved\n"), std::string::npos);
}

// Temporaries of our own naming older than a minute go when the next write
// to the same file succeeds; other names, young ones and other files' stay.
TEST_F(FileioTest, StaleTemporariesGoWithTheNextWrite)
{
    struct Case {
        const char *name;
        int age;
        bool stays;
    };
    const Case cases[] = {
        {"g.cfg.tmp1a2b3c", 3600, false},
        {"g.cfg.tmp000001", 61 + 5, false},
        {"g.cfg.tmp000002", 5, true},           // may still be written
        {"g.cfg.tmp12345", 3600, true},         // not our pattern
        {"g.cfg.tmp1234567", 3600, true},
        {"h.cfg.tmp123456", 3600, true},        // another file's
        {"g.cfg.old123456", 3600, true},
    };
    write_text(path("cfg/g.cfg"), "old");
    for (const Case &c : cases) {
        write_text(path(std::string("cfg/") + c.name), "left over");
        set_age(path(std::string("cfg/") + c.name), c.age);
    }
    EXPECT_EQ(save_cfg("new"), 0);
    for (const Case &c : cases)
        EXPECT_EQ(file_exists(path(std::string("cfg/") + c.name)), c.stays) << c.name;
}

// An exclusive open takes a free name at once and refuses a taken one
// quietly (EEXIST), leaving it as it is; the new file holds its data only
// when closed, and a write that fails gives the name up again.
TEST_F(FileioTest, ANewFileTakesOnlyAFreeName)
{
    OsdFile *f = osd_fopen_new(NULL, "shot", FT_SNAPSHOT);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(file_exists(path("snap/shot.png")));   // taken, still empty
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(osd_fopen_new(NULL, "shot", FT_SNAPSHOT), nullptr);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    osd_file_write(f, "picture", 7);
    EXPECT_EQ(osd_file_close_checked(f), 0);
    EXPECT_EQ(read_text(path("snap/shot.png")), "picture");
    EXPECT_EQ(osd_fopen_new(NULL, "shot", FT_SNAPSHOT), nullptr);
    EXPECT_EQ(read_text(path("snap/shot.png")), "picture");

    f = osd_fopen_new(NULL, "lost", FT_SNAPSHOT);
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    osd_file_fail(f, ENOSPC);
    EXPECT_EQ(osd_file_close_checked(f), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(file_exists(path("snap/lost.png")));
}

// A recording goes straight into its file, so that what was written is
// there should the program die; the old recording waits aside until the
// close and comes back when the write fails.
TEST_F(FileioTest, ARecordingIsWrittenIntoItsOwnFile)
{
    write_text(path("inp/rec.inp"), "older recording");
    ASSERT_EQ(chmod(path("inp/rec.inp").c_str(), 0600), 0);
    OsdFile *f = osd_fopen("rec", NULL, FT_INPUT_LOG, 1);
    ASSERT_NE(f, nullptr);
    osd_file_write(f, "frame1", 6);
    EXPECT_EQ(read_text(path("inp/rec.inp")), "frame1");   // not buffered
    EXPECT_EQ(names_in(path("inp")).size(), 2u);             // the old one aside
    EXPECT_EQ(osd_file_close_checked(f), 0);
    EXPECT_EQ(names_in(path("inp")), std::vector<std::string>{"rec.inp"});
    EXPECT_EQ(mode_of(path("inp/rec.inp")), 0600u);
}

// A recording named by a path (a name with a slash) is that file, from the
// current folder or absolute, with the extension added when its last
// component has none; a bare name is in the input folder. A path's folder
// must exist.
TEST_F(FileioTest, ARecordingNamedByAPathIsThatFile)
{
    struct Case {
        std::string name, on_disk;   // on_disk relative to the scratch folder
    };
    const Case cases[] = {
        {"rec", "inp/rec.inp"},
        {"bare.inp", "inp/bare.inp"},
        {"takes/rec", "takes/rec.inp"},
        {"takes/named.inp", "takes/named.inp"},
        {"takes.d/rec", "takes.d/rec.inp"},
        {"./here", "here.inp"},
        {path("abs/rec"), "abs/rec.inp"},
        {path("abs/rec2.inp"), "abs/rec2.inp"},
    };
    for (const char *folder : {"takes", "takes.d", "abs"})
        ASSERT_EQ(mkdir(path(folder).c_str(), 0755), 0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OsdFile *f = osd_fopen(c.name.c_str(), NULL, FT_INPUT_LOG, 1);
        ASSERT_NE(f, nullptr);
        osd_file_write(f, c.name.data(), (UINT32)c.name.size());
        EXPECT_EQ(osd_file_close_checked(f), 0);
        EXPECT_EQ(read_text(path(c.on_disk)), c.name);
        EXPECT_EQ(read_and_close(osd_fopen(c.name.c_str(), NULL, FT_INPUT_LOG, 0)), c.name);
    }
    EXPECT_FALSE(file_exists(path("inp/takes")));

    testing::internal::CaptureStderr();
    EXPECT_EQ(osd_fopen("missing/rec", NULL, FT_INPUT_LOG, 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing missing/rec.inp: No such file or directory\n");
    EXPECT_FALSE(file_exists(path("missing")));
    EXPECT_EQ(osd_fopen(path("abs/none").c_str(), NULL, FT_INPUT_LOG, 0), nullptr);
}

// An unnamed file is written as its temporary alone; a link gives it a
// free name only (a taken one is refused quietly with EEXIST and left as it
// is), and the close removes the temporary, named or not.
TEST_F(FileioTest, AnUnnamedFileGetsOnlyAFreeNameAndLeavesNoTemporary)
{
    write_text(path("snap/taken.png"), "theirs");
    OsdFile *f = osd_fopen_unnamed("shot", FT_SNAPSHOT);
    ASSERT_NE(f, nullptr);
    std::vector<std::string> names = names_in(path("snap"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind("shot.png.tmp", 0), 0u) << names[0];
    osd_file_write(f, "picture", 7);
    testing::internal::CaptureStderr();
    errno = 0;
    EXPECT_EQ(osd_file_link_name(f, "taken", FT_SNAPSHOT), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(read_text(path("snap/taken.png")), "theirs");
    EXPECT_EQ(osd_file_link_name(f, "mine", FT_SNAPSHOT), 0);
    EXPECT_EQ(osd_file_close_checked(f), 0);
    EXPECT_EQ(names_in(path("snap")), (std::vector<std::string>{"mine.png", "taken.png"}));
    EXPECT_EQ(read_text(path("snap/mine.png")), "picture");

    // closed without a name: nothing stays
    f = osd_fopen_unnamed("shot", FT_SNAPSHOT);
    ASSERT_NE(f, nullptr);
    osd_file_write(f, "lost", 4);
    EXPECT_EQ(osd_file_close_checked(f), 0);
    EXPECT_EQ(names_in(path("snap")), (std::vector<std::string>{"mine.png", "taken.png"}));

    // a write that failed is given no name
    f = osd_fopen_unnamed("shot", FT_SNAPSHOT);
    ASSERT_NE(f, nullptr);
    testing::internal::CaptureStderr();
    osd_file_fail(f, ENOSPC);
    EXPECT_EQ(osd_file_link_name(f, "full", FT_SNAPSHOT), -1);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(osd_file_close_checked(f), -1);
    // told by the name it was to have, not the temporary's
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error writing snap/shot.png: No space left on device\n");
    EXPECT_EQ(names_in(path("snap")), (std::vector<std::string>{"mine.png", "taken.png"}));
}

// A recording being made is locked: a second open of its name (here in the
// same process, as from another run) is refused quietly with EWOULDBLOCK,
// the first going on undisturbed, and names the file and why; once the
// first is closed the name opens again.
TEST_F(FileioTest, ARecordingBeingMadeIsNotTakenByASecondOpen)
{
    write_text(path("inp/rec.inp"), "older recording");
    OsdFile *first = osd_fopen("rec", NULL, FT_INPUT_LOG, 1);
    ASSERT_NE(first, nullptr);
    osd_file_write(first, "frame1", 6);
    testing::internal::CaptureStderr();
    EXPECT_EQ(osd_fopen("rec", NULL, FT_INPUT_LOG, 1), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    char tried[256];
    EXPECT_EQ(fileio_open_failure(tried, sizeof tried), EWOULDBLOCK);
    EXPECT_STREQ(tried, "inp/rec.inp");
    osd_file_write(first, "frame2", 6);
    EXPECT_EQ(read_text(path("inp/rec.inp")), "frame1frame2");
    EXPECT_EQ(names_in(path("inp")).size(), 2u);   // the older one waits aside
    // a playback of it is no recording: it opens
    EXPECT_EQ(read_and_close(osd_fopen("rec", NULL, FT_INPUT_LOG, 0)), "frame1frame2");
    EXPECT_EQ(osd_file_close_checked(first), 0);

    OsdFile *second = osd_fopen("rec", NULL, FT_INPUT_LOG, 1);
    ASSERT_NE(second, nullptr);
    osd_file_write(second, "again", 5);
    EXPECT_EQ(osd_file_close_checked(second), 0);
    EXPECT_EQ(names_in(path("inp")), std::vector<std::string>{"rec.inp"});
    EXPECT_EQ(read_text(path("inp/rec.inp")), "again");
}

// A read that finds nothing tells the file it tried and why.
TEST_F(FileioTest, AFailedReadTellsTheFileTriedAndWhy)
{
    char tried[256];
    EXPECT_EQ(osd_fopen("none", NULL, FT_INPUT_LOG, 0), nullptr);
    EXPECT_EQ(fileio_open_failure(tried, sizeof tried), ENOENT);
    EXPECT_STREQ(tried, "inp/none.inp");
    std::filesystem::create_directories(path("inp/dir.inp"));
    stat_cache_flush();
    EXPECT_EQ(osd_fopen("dir", NULL, FT_INPUT_LOG, 0), nullptr);
    EXPECT_EQ(fileio_open_failure(tried, sizeof tried), EISDIR);
    EXPECT_STREQ(tried, "inp/dir.inp");
    write_text(path("inp/there.inp"), "x");
    stat_cache_flush();
    EXPECT_EQ(read_and_close(osd_fopen("there", NULL, FT_INPUT_LOG, 0)), "x");
    EXPECT_EQ(fileio_open_failure(tried, sizeof tried), 0);
}

// Given up (the quit watchdog), the writes still open leave no temporary:
// a replacing write leaves the old file as it was, an exclusive one gives
// its claimed name back, a recording keeps what it wrote and loses the old
// recording it waited to replace. Writes already closed are not touched.
TEST_F(FileioTest, AbandonedWritesLeaveNoTemporaries)
{
    write_text(path("cfg/g.cfg"), "old settings");
    write_text(path("inp/rec.inp"), "older recording");
    OsdFile *done = osd_fopen("h", NULL, FT_CONFIG, 1);
    ASSERT_NE(done, nullptr);
    osd_file_write(done, "saved", 5);
    ASSERT_EQ(osd_file_close_checked(done), 0);
    OsdFile *replacing = osd_fopen("g", NULL, FT_CONFIG, 1);
    OsdFile *claiming = osd_fopen_new(NULL, "shot", FT_SNAPSHOT);
    OsdFile *recording = osd_fopen("rec", NULL, FT_INPUT_LOG, 1);
    ASSERT_TRUE(replacing && claiming && recording);
    osd_file_write(replacing, "new", 3);
    osd_file_write(claiming, "picture", 7);
    osd_file_write(recording, "frame1", 6);
    ASSERT_EQ(names_in(path("cfg")).size(), 3u);

    fileio_abandon_writes();
    EXPECT_EQ(names_in(path("cfg")), (std::vector<std::string>{"g.cfg", "h.cfg"}));
    EXPECT_EQ(read_text(path("cfg/g.cfg")), "old settings");
    EXPECT_EQ(read_text(path("cfg/h.cfg")), "saved");
    EXPECT_EQ(names_in(path("snap")), std::vector<std::string>{});
    EXPECT_EQ(names_in(path("inp")), std::vector<std::string>{"rec.inp"});
    EXPECT_EQ(read_text(path("inp/rec.inp")), "frame1");

    // the handles still close (what they miss is told)
    testing::internal::CaptureStderr();
    osd_file_close(replacing);
    osd_file_close(claiming);
    osd_file_close(recording);
    testing::internal::GetCapturedStderr();
}

// Readers refuse what is not a regular file, naming it once a run, and
// never wait on it: a FIFO with no writer, a link to a device.
TEST_F(FileioTest, NonRegularFilesAreRefusedByName)
{
    std::filesystem::create_directories(path("cfg"));
    ASSERT_EQ(mkfifo(path("cfg/g.cfg").c_str(), 0644), 0);
    ASSERT_EQ(symlink("/dev/zero", path("hiscore.dat").c_str()), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(osd_fopen("g", NULL, FT_CONFIG, 0), nullptr);
    EXPECT_EQ(osd_fopen("g", NULL, FT_CONFIG, 0), nullptr);
    EXPECT_EQ(osd_fopen(NULL, "hiscore.dat", FT_HISCORE_DB, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "cfg/g.cfg is not a regular file, not read\n"
              "hiscore.dat is not a regular file, not read\n");
    // a ROM in a FIFO, and a zip archive that is one
    std::filesystem::create_directories(path("roms/g"));
    ASSERT_EQ(mkfifo(path("roms/g/rom.bin").c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(path("roms/h.zip").c_str(), 0644), 0);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    EXPECT_EQ(osd_fopen("g", "rom.bin", FT_ROM, 0), nullptr);
    EXPECT_EQ(osd_fopen("h", "rom.bin", FT_ROM, 0), nullptr);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "roms/g/rom.bin is not a regular file, not read\n"
                                                      "roms/h.zip is not a regular file, not read\n");
}

// A ROM is read only as far as its rows use it, from a plain file or a
// zip member, while its size is the whole file's.
TEST_F(FileioTest, ARomIsReadOnlyAsFarAsItIsUsed)
{
    std::string data(100000, 'r');
    write_text(path("roms/g/plain.bin"), data);
    make_zip(path("roms/h.zip"), "member.bin", std::string(5000, 'm'));
    OsdFile *f = osd_fopen_rom("g", "plain.bin", 4096);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->length, 4096u);
    EXPECT_EQ(osd_file_size(f), 100000u);
    EXPECT_EQ(contents(f), data.substr(0, 4096));
    osd_file_close(f);
    f = osd_fopen_rom("h", "member.bin", 1000);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->length, 1000u);
    EXPECT_EQ(osd_file_size(f), 5000u);
    EXPECT_EQ(f->crc, (UINT32)crc32(0, (const Bytef *)std::string(5000, 'm').data(), 5000));
    osd_file_close(f);
    // asked for at least its size: whole, with the CRC of its contents
    f = osd_fopen_rom("g", "plain.bin", 200000);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->length, 100000u);
    EXPECT_EQ(osd_file_size(f), 100000u);
    EXPECT_EQ(f->crc, (UINT32)crc32(0, (const Bytef *)data.data(), 100000));
    osd_file_close(f);
}

// A plain ROM read in part still has the whole file's CRC (the rest runs
// through a small block), so an overdump with a good prefix is told; the
// parts kept are the same.
TEST_F(FileioTest, APlainRomReadInPartHasTheWholeFilesCrc)
{
    struct Case {
        size_t size;
        UINT64 use;
    };
    const Case cases[] = {
        {8192, 4096},      // the case: 4 KiB appended to a 4 KiB ROM
        {100000, 1},       // one byte used, many blocks of rest
        {16385, 16384},    // one byte past a block
        {65536 + 7, 3},    // a rest that is no multiple of the block
        {5000, 5000},      // used whole
        {0, 16},           // empty
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, " << c.use << " used");
        std::string data(c.size, 0);
        for (size_t i = 0; i < c.size; i++)
            data[i] = (char)(i * 131 + (i >> 9));
        write_text(path("roms/g/part.bin"), data);
        stat_cache_flush();
        OsdFile *f = osd_fopen_rom("g", "part.bin", c.use);
        ASSERT_NE(f, nullptr);
        size_t kept = std::min<size_t>(c.size, (size_t)c.use);
        EXPECT_EQ(f->length, kept);
        EXPECT_EQ(osd_file_size(f), c.size);
        EXPECT_EQ(contents(f), data.substr(0, kept));
        EXPECT_EQ(osd_file_crc(f), (UINT32)crc32(0, (const Bytef *)data.data(), (uInt)c.size));
        osd_file_close(f);
    }
}
