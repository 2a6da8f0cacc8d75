/*
 * Tests the reader of game text files at each level: tokens, the index of games, the text under
 * one tag, and the joined history and information text. The lower levels work on a file the test
 * opens and hands to datafile_set_file. The top level opens files by the names in path_options, so
 * that test works in a temporary directory. An index is built first, and entries are then looked
 * up through it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "base/guardalloc.h"
#include "drivers/twin16.h"
#include "host/config.h"
#include "host/fileio.h"
#include "ui/datafile.h"
#include "ui_test_util.h"
#include "support/zyla_test.h"


namespace {

class DataFileTest : public ZylaTest {
protected:
    std::string load(TextFile &f, const GameRecord *g, const char *tag, int size = 1024,
                     int *result = nullptr)
    {
        datafile_set_file(f.get());
        DataFileIndexEntry *index = nullptr;
        datafile_build_index(&index);
        std::string out(size, 'x');
        int r = index ? datafile_load_entry(g, out.data(), size, index, tag) : 1;
        if (result)
            *result = r;
        guarded_free(index);
        return r == 0 ? std::string(out.c_str()) : std::string("<none>");
    }
};

TEST_F(DataFileTest, TokensAndLineEnds)
{
    TextFile f("$info=a, b\r\nword\r\n\r\nnext\n\nlast\rx");
    datafile_set_file(f.get());
    char t[256];
    INT64 pos;
    struct Want {
        int kind;
        const char *text;
        // The position is the byte offset where the token starts. Kind 2 is a word, 1 the equals
        // sign, 0 the comma, 3 a blank line and -1 the end. A single line end yields no token:
        // after "b" at 9 comes "word" at 12, past the CR LF. Two line ends in a row give one
        // token, at 16 for CR LF pairs and at 24 for bare LFs.
        INT64 pos;
    } want[] = {{2, "$info", 0}, {1, "", 5},  {2, "a", 6},     {0, "", 7},
                {2, "b", 9},     {2, "word", 12}, {3, "", 16},  {2, "next", 20},
                {3, "", 24},     {2, "last", 26}, {2, "x", 31}, {-1, "", 32}};
    for (const Want &w : want) {
        int k = datafile_read_token(t, &pos);
        EXPECT_EQ(k, w.kind) << w.text;
        // Only words have their text compared; for the other kinds the position and the kind are
        // enough.
        if (k == 2) {
            EXPECT_STREQ(t, w.text);
        }
        EXPECT_EQ(pos, w.pos) << w.text;
    }
}

TEST_F(DataFileTest, IndexTakesTheFirstOfferedName)
{
    TextFile f("$info=vulcan,GRADIUS2,grdius2a\n$bio\nFirst text.\n\n$end\n"
               "$info=grdius2a\n$bio\nOld version.\n\n$end\n");
    datafile_set_file(f.get());
    DataFileIndexEntry *index = nullptr;
    // Each $info line gives one entry here, for the first name that is taken, in either letter
    // case. So grdius2a in the first line adds nothing, and its entry comes from the second line.
    // The entry with a null game ends the index and is not counted.
    EXPECT_EQ(datafile_build_index(&index), 2);
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index[0].game, &twin16_game_gradius2);
    EXPECT_EQ(index[1].game, &twin16_game_grdius2a);
    EXPECT_EQ(index[2].game, nullptr);
    guarded_free(index);
    EXPECT_EQ(load(f, &twin16_game_gradius2, "$bio"), "First text. \n");
    EXPECT_EQ(load(f, &twin16_game_grdius2a, "$bio"), "Old version. \n");
}

TEST_F(DataFileTest, TextJoinsLinesAndEndsAtTagAfterBlankLine)
{
    TextFile f("$info=gradius2\n$bio\nline one,\nline  two\n\nfurther $word\n\n$end\n");
    // Each word is followed by one space, whatever spaces or line end stood in the file, and a
    // blank line becomes a newline. "$word" stays in the text because no blank line comes before
    // it, while "$end" follows one and stops the reading.
    EXPECT_EQ(load(f, &twin16_game_gradius2, "$BIO"), "line one, line two \nfurther $word \n");
    // No such tag before the next entry: none.
    TextFile g("$info=gradius2\n$zyla\ntext\n\n$end\n$info=grdius2a\n$bio\nother\n");
    int r = 0;
    EXPECT_EQ(load(g, &twin16_game_gradius2, "$bio", 1024, &r), "<none>");
    EXPECT_EQ(r, 1);
}

TEST_F(DataFileTest, LongTextCutAtLastWholeWord)
{
    TextFile f("$info=gradius2\n$bio\naaaa bbbb cccc dddd\n");
    // 16 bytes hold "aaaa bbbb cccc " (15) and the terminator.
    EXPECT_EQ(load(f, &twin16_game_gradius2, "$bio", 16), "aaaa bbbb cccc ");
    // The space after a word must fit as well: "aaaa bbbb cccc" and a terminator would fill 15
    // bytes, but with its space the third word needs 16 and is dropped.
    EXPECT_EQ(load(f, &twin16_game_gradius2, "$bio", 15), "aaaa bbbb ");
}

TEST_F(DataFileTest, CollectsHistoryThenInfoAlongParents)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zyla_datafile_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    char *saved_h = path_options.history_file, *saved_i = path_options.zylainfo_file;
    path_options.history_file = (char *)"hist_test.dat";
    path_options.zylainfo_file = (char *)"info_test.dat";

    char buf[8192];
    // Neither file exists yet, so there is no text and the call reports failure.
    EXPECT_NE(datafile_collect_game_text(&twin16_game_gradius2, buf, sizeof buf), 0);
    FILE *i = fopen("info_test.dat", "wb");
    fputs("$info=grdius2a\n$zyla\nInfo text.\n\n$end\n", i);
    fclose(i);
    stat_cache_flush();
    // Only the information file: its text and success.
    EXPECT_EQ(datafile_collect_game_text(&twin16_game_grdius2a, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Info text. \n");

    // The reset drops what the calls above left behind before the history file appears, so the
    // next call can find both files.
    datafile_reset();
    FILE *h = fopen("hist_test.dat", "wb");
    fputs("$info=grdius2a\n$bio\nHistory.\n\n$end\n", h);
    fclose(h);
    stat_cache_flush();
    EXPECT_EQ(datafile_collect_game_text(&twin16_game_grdius2a, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "History. \nInfo text. \n");
    // A game with no entry of its own or its parents': nothing.
    EXPECT_NE(datafile_collect_game_text(&twin16_game_gradius2, buf, sizeof buf), 0);

    path_options.history_file = saved_h;
    path_options.zylainfo_file = saved_i;
    fs::current_path(old);
    fs::remove_all(dir);
}

}  // namespace
