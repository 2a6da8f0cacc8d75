/*
 * Loads language files from memory and checks which UI texts they replace. ui_text() gives the
 * built-in English until uisting_init() finds that exact text in the [Strings] section, followed
 * by a line with its translation. The [LangInfo] section fills a separate header record.
 * uisting_free(), another load or a module reset drops earlier translations. A TextFile has to
 * stay alive during the load, since its OsdFile points into its string.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/reset.h"
#include "ui/uitext.h"
#include "ui_test_util.h"
#include "support/zyla_test.h"

namespace {

class UiTextTest : public ZylaTest {};

TEST_F(UiTextTest, BuiltInTextsWithoutLanguageFile)
{
    ASSERT_EQ(uisting_init(nullptr), 0);
    EXPECT_STREQ(ui_text(4), "Return to Main Menu");
    EXPECT_STREQ(ui_text(36), "\x1a");
    EXPECT_STREQ(ui_text(0), "ZYLA");
    EXPECT_STREQ(ui_text(131), "One match found - added to list");
    EXPECT_STREQ(ui_text(UI_returntogame), "Return to Game");
    EXPECT_STREQ(ui_text(UI_search_one_match_found_added), "One match found - added to list");
}

TEST_F(UiTextTest, StringsSectionTranslatesExactMatchesOnly)
{
    TextFile f(
        "; comment\n"
        "Return to Game\nignored before any section\n"
        "[Strings]\n"
        "Return to Game\nZurueck zum Spiel\n"
        "reset game\nnot taken: case differs\n"
        "Version=12\n"
        "On\nAn\n");
    ASSERT_EQ(uisting_init(f.get()), 0);
    EXPECT_STREQ(ui_text(58), "Zurueck zum Spiel");
    EXPECT_STREQ(ui_text(57), "Reset Game");
    EXPECT_STREQ(ui_text(7), "An");
    // In this section "Version=12" is no header field, so the version stays 0. As an unknown text
    // it must not swallow the next line either, or "On" would lose its translation.
    EXPECT_EQ(ui_language_info()->version, 0);
    uisting_free();
    EXPECT_STREQ(ui_text(58), "Return to Game");
}

// The module registers its own reset: a clean machine has no translations
// and no language header left from a loaded file.
TEST_F(UiTextTest, ModuleResetDropsTheLoadedLanguage)
{
    TextFile f("[LangInfo]\nVersion=3\nAuthor=Someone\n[Strings]\nReturn to Game\nZurueck\n");
    ASSERT_EQ(uisting_init(f.get()), 0);
    ASSERT_STREQ(ui_text(58), "Zurueck");
    reset_all_modules();
    EXPECT_STREQ(ui_text(58), "Return to Game");
    EXPECT_EQ(ui_language_info()->version, 0);
    EXPECT_STREQ(ui_language_info()->author, "");
}

TEST_F(UiTextTest, LangInfoAndLineEnds)
{
    const char *ends[] = {"\n", "\r\n", "\r"};
    for (const char *e : ends) {
        std::string t = std::string("[LangInfo]") + e + "Version=12" + e + "Language= Deutsch" + e +
                        "Author=A. N. Other" + e + "Version = 5" + e + "[Strings]" + e + "Off" + e +
                        "Aus" + e;
        TextFile f(t);
        ASSERT_EQ(uisting_init(f.get()), 0);
        const LanguageInfo *li = ui_language_info();
        // "Version = 5" must not override the 12: with a space before the equals sign it is not
        // taken as the field. A space after the sign belongs to the value, as in " Deutsch".
        EXPECT_EQ(li->version, 12) << "line end " << (int)e[0] << (int)strlen(e);
        EXPECT_STREQ(li->langname, " Deutsch");
        EXPECT_STREQ(li->author, "A. N. Other");
        EXPECT_STREQ(ui_text(8), "Aus");
        uisting_free();
    }
}

TEST_F(UiTextTest, KeyAtEndOfFileAndLongLines)
{
    std::string longline(600, 'x');
    // "OK" is the last line and has no translation after it, so the built-in text has to remain.
    TextFile f("[Strings]\n" + longline + "\nOK\n");
    ASSERT_EQ(uisting_init(f.get()), 0);
    EXPECT_STREQ(ui_text(10), "OK");
    // A second load replaces the translations without leaking them.
    TextFile g("[Strings]\nOK\nJa\n");
    ASSERT_EQ(uisting_init(g.get()), 0);
    EXPECT_STREQ(ui_text(10), "Ja");
    TextFile h("[Strings]\nNA\n");
    ASSERT_EQ(uisting_init(h.get()), 0);
    EXPECT_STREQ(ui_text(9), "NA");
    // This file does not translate "OK", so "Ja" from the previous load must be gone.
    EXPECT_STREQ(ui_text(10), "OK");
}

}  // namespace
