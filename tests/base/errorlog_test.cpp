// The error log keeps to its bounds: a run of one line is cut to its count,
// the file stops at its limit with a line saying so, the first failed write
// is told once on the console and ends the log, and the log follows links
// and takes devices and FIFOs, never waiting on one.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errorlog.h"
#include "formats/format_test_util.h"
#include "support/file_limit.h"

namespace {

// In a scratch folder of its own, with the log open there.
class ErrorLog : public fmt_test::ScratchTest {
protected:
    std::string text(const std::string &name = "error.log")
    {
        std::ifstream in(path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

std::string times(const std::string &line, int n)
{
    std::string all;
    for (int i = 0; i < n; i++)
        all += line;
    return all;
}

TEST_F(ErrorLog, ARunOfOneLineIsCutToItsCount)
{
    const int shown = int(ERRORLOG_REPEATS_SHOWN);
    for (int i = 0; i < shown + 44; i++)
        errorlog_printf("UPD7759.%d unknown command %02x\n", 0, 0);
    errorlog_printf("other\n");
    errorlog_printf("other\n");
    // A line given in pieces is written as it comes, and not compared.
    errorlog_printf("piece");
    errorlog_printf(" and end\n");
    errorlog_printf("piece and end\n");
    for (int i = 0; i < shown + 1; i++)
        errorlog_printf("last\n");
    errorlog_close();
    EXPECT_EQ(text(), times("UPD7759.0 unknown command 00\n", shown) +
                          "last line repeated 44 more times\n"
                          "other\nother\npiece and end\npiece and end\n" +
                          times("last\n", shown) + "last line repeated 1 more time\n");
}

TEST_F(ErrorLog, StopsAtItsLimitWithALineSayingSo)
{
    const std::string filler(100, 'x');
    for (int i = 0; i < int(ERRORLOG_MAX_BYTES / 100) + 100; i++)
        errorlog_printf("%d %s\n", i, filler.c_str());
    errorlog_printf("after the limit\n");
    errorlog_close();
    std::string log = text();
    EXPECT_LE(log.size(), ERRORLOG_MAX_BYTES);
    EXPECT_GT(log.size(), ERRORLOG_MAX_BYTES - 200);
    const std::string cut = "error.log cut here: it reached its limit; nothing more is logged\n";
    ASSERT_GE(log.size(), cut.size());
    EXPECT_EQ(log.substr(log.size() - cut.size()), cut);
    EXPECT_EQ(log.find("after the limit"), std::string::npos);
}

TEST_F(ErrorLog, AFailedWriteIsToldOnceAndEndsTheLog)
{
    errorlog_close();
    LimitedRun run = run_with_file_size_limit(4096, [] {
        if (errorlog_open() != 0)
            return 10;
        for (int i = 0; i < 10000; i++)
            errorlog_printf("line %d of a log on a full disk\n", i);
        errorlog_close();
        return errorlog_write_failed() ? 0 : 11;   // the program's status then says so
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error writing error.log: File too large\n");
    EXPECT_LE(text().size(), 4096u);
}

// The log goes where the user points it: through a link, to a character
// device, into a FIFO that someone reads. The open never waits: a FIFO no
// one reads fails at once (ENXIO). A folder cannot take it.
TEST_F(ErrorLog, FollowsLinksAndTakesDevicesAndFifosButNoFolder)
{
    errorlog_close();
    ASSERT_EQ(unlink("error.log"), 0);
    std::ofstream(path("target")) << "the last log\n";
    ASSERT_EQ(symlink("target", "error.log"), 0);
    ASSERT_EQ(errorlog_open(), 0);
    errorlog_printf("through the link\n");
    errorlog_close();
    EXPECT_EQ(text("target"), "through the link\n");

    // a link to a file not there yet makes it, as a plain open would
    ASSERT_EQ(unlink("error.log"), 0);
    ASSERT_EQ(symlink("missing", "error.log"), 0);
    ASSERT_EQ(errorlog_open(), 0);
    errorlog_close();
    EXPECT_TRUE(std::filesystem::exists(path("missing")));

    ASSERT_EQ(unlink("error.log"), 0);
    ASSERT_EQ(symlink("/dev/null", "error.log"), 0);
    ASSERT_EQ(errorlog_open(), 0);
    errorlog_printf("into nothing\n");
    errorlog_close();
    EXPECT_FALSE(errorlog_write_failed());

    ASSERT_EQ(unlink("error.log"), 0);
    ASSERT_EQ(mkfifo("error.log", 0600), 0);
    errno = 0;
    EXPECT_EQ(errorlog_open(), 1);
    EXPECT_EQ(errno, ENXIO);
    EXPECT_EQ(errorlog_file(), nullptr);
    int reader = open("error.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_EQ(errorlog_open(), 0);
    errorlog_printf("to the reader\n");
    errorlog_close();
    char got[64] = {};
    EXPECT_EQ(read(reader, got, sizeof got - 1), 14);
    EXPECT_STREQ(got, "to the reader\n");
    close(reader);

    ASSERT_EQ(unlink("error.log"), 0);
    ASSERT_EQ(mkdir("error.log", 0700), 0);
    errno = 0;
    EXPECT_EQ(errorlog_open(), 1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(errorlog_file(), nullptr);
}

}  // namespace
