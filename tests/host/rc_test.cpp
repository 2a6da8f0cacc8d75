// Option parser: defaults and priorities, the command line with its "no"
// form, value checks, ini files (quotes, comments, bad lines), the writer
// reading back to the same values, and the help printer's columns.
#include "host/rc.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/zyla_test.h"

namespace {

// The option tables below hold the addresses of these variables, so they need static storage. They
// outlive each test, and SetUp clears them so that a value seen after registration comes from the
// parser and not from an earlier test.
INT32 t_sound, t_rate, t_count, t_usage, t_pow;
float t_gamma;
char *t_path, *t_name;
std::vector<std::string> callback_args;

// Notes the call for the test to compare, with a null argument turned into text because a
// std::string cannot be built from a null pointer. It sets the entry's priority itself, and its 0
// lets the parse succeed.
int record_callback(OptionDef *entry, const char *arg, int priority)
{
    callback_args.push_back(arg ? arg : "(null)");
    entry->priority = priority;
    return 0;
}

// Holds one entry for each kind of value. The bounds are inclusive where tested: gamma takes 2 but
// refuses 0.4, and samplerate refuses 60000. The writer, help and man page tests spell out these
// entries in this order, so a change here changes their expected texts.
OptionDef sub_table[] = {
    OPTION_TITLE("Sub options"),
    {"samplerate", "sr", OPTION_TYPE_INT, &t_rate, "44100", 5000, 50000, nullptr, "set samplerate", 0},
    OPTION_BOOL("sound", nullptr, &t_sound, "1", "enable/disable sound"),
    {"gamma", nullptr, OPTION_TYPE_FLOAT, &t_gamma, "1.0", 0.5f, 2.0f, nullptr, "gamma correction", 0},
    {"rompath", "rp", OPTION_TYPE_STRING, &t_path, "roms", 0, 0, nullptr, "path to romsets", 0},
    OPTION_SET_INT("showusage", "su", &t_usage, 1, "show this help"),
    OPTION_END};

// The link comes first, so the sub options print before the main ones. Bounds of 0 and 0 set no
// range: count takes everything from INT32_MIN to INT32_MAX. The name entry has no default, which
// leaves t_name null until a source sets it.
OptionDef root_table[] = {
    OPTION_LINK(sub_table),
    OPTION_TITLE("Main options"),
    {"count", nullptr, OPTION_TYPE_INT, &t_count, "0", 0, 0, nullptr, nullptr, 0},
    {"name", "n", OPTION_TYPE_STRING, &t_name, nullptr, 0, 0, nullptr, "a name", 0},
    {"hook", nullptr, OPTION_TYPE_CALLBACK_ARG, nullptr, nullptr, 0, 0, record_callback, "hook", 0},
    {"pow", nullptr, OPTION_TYPE_INT, &t_pow, "1", 0, 0, rc_power_of_two_check, nullptr, 0},
    OPTION_END};

// Puts every priority back to 0, following links into their tables, and stops at the entry whose
// type is 0. The tables are static, so a priority of 2 left by one test would make the next
// registration's defaults, applied at 0, lose against it.
void reset_table(OptionDef *table)
{
    for (OptionDef *e = table; e->type; e++) {
        e->priority = 0;
        if (e->type == OPTION_TYPE_LINK)
            reset_table((OptionDef *)e->dest);
    }
}

// Gives each test a new parser over the same static tables, with helpers that feed it a command
// line or ini text and hand back what it printed on stderr.
class RcTest : public ZylaTest {
protected:
    rc_struct *rc = nullptr;
    // The parser keeps pointers to the non-option arguments.
    std::vector<std::vector<std::string>> kept_args;

    void SetUp() override
    {
        ZylaTest::SetUp();
        // The help printer takes its width from COLUMNS, so a value from the caller's shell would
        // change the wrapping.
        unsetenv("COLUMNS");
        // This must come before rc_register_option, which applies the defaults at priority 0.
        reset_table(root_table);
        t_path = t_name = nullptr;
        t_sound = t_rate = t_count = t_usage = t_pow = 0;
        t_gamma = 0;
        callback_args.clear();
        rc = rc_new();
        ASSERT_NE(rc, nullptr);
        ASSERT_EQ(rc_register_option(rc, root_table), 0);
    }
    void TearDown() override
    {
        rc_free(rc);
        unsetenv("COLUMNS");
    }

    // Parses a command line; stderr is returned in *err.
    int parse(std::vector<std::string> args, std::string *err = nullptr)
    {
        args.insert(args.begin(), "prog");
        // The pointers are taken from this kept copy, since args dies on return while rc_arguments
        // still hands the strings out. A later push_back may move the inner vectors, but their
        // heap buffers stay in place, so pointers from an earlier parse remain valid.
        kept_args.push_back(args);
        std::vector<char *> argv;
        for (std::string &a : kept_args.back())
            argv.push_back(a.data());
        testing::internal::CaptureStderr();
        // The 2 is the priority of the command line, above the 1 that read_ini uses and the 0 of
        // the defaults. The pointer array has no closing null, so argc alone bounds it.
        int r = rc_parse_commadline(rc, (int)argv.size(), argv.data(), 2, nullptr);
        std::string text = testing::internal::GetCapturedStderr();
        if (err)
            *err = text;
        return r;
    }

    // Reads the text through a memory stream, at priority 1 unless told otherwise. The cast drops
    // const only to suit fmemopen, as mode "r" never writes. With cont at 1 bad lines are reported
    // and skipped; with 0 the first one ends the read with -1.
    int read_ini(const std::string &text, int priority = 1, int cont = 1, std::string *err = nullptr)
    {
        FILE *f = fmemopen((void *)text.data(), text.size(), "r");
        testing::internal::CaptureStderr();
        int r = rc_read_ini(rc, f, "test.ini", priority, cont);
        std::string msg = testing::internal::GetCapturedStderr();
        fclose(f);
        if (err)
            *err = msg;
        return r;
    }

    std::string write_ini(const char *title)
    {
        char *buf = nullptr;
        size_t size = 0;
        FILE *f = open_memstream(&buf, &size);
        rc_write_ini(rc, f, title);
        // The stream sets buf and size for certain only when flushed or closed, so the close must
        // come before the copy. The buffer is then ours to free.
        fclose(f);
        std::string text(buf, size);
        free(buf);
        return text;
    }
};

TEST_F(RcTest, RegistrationAppliesDefaultsAtPriorityZero)
{
    EXPECT_EQ(t_rate, 44100);
    EXPECT_EQ(t_sound, 1);
    EXPECT_FLOAT_EQ(t_gamma, 1.0f);
    EXPECT_STREQ(t_path, "roms");
    EXPECT_EQ(t_name, nullptr);
    EXPECT_EQ(rc_priority(rc, "samplerate"), 0);
    // Lookup by long and short name, through the link, titles never match.
    EXPECT_EQ(rc_find(rc, "sr"), rc_find(rc, "samplerate"));
    EXPECT_EQ(rc_find(rc, "Sub options"), nullptr);
    // A bool counts as needing an argument, as its ini line carries a value ("sound 1"), although
    // -sound on the command line takes none.
    EXPECT_EQ(rc_needs_argument(rc, "sound"), 1);
    EXPECT_EQ(rc_needs_argument(rc, "showusage"), 0);
}

TEST_F(RcTest, CommandLineForms)
{
    // -sound takes no argument: "0" is a non-option argument.
    ASSERT_EQ(parse({"-nosound", "--samplerate", "22050", "game", "-sound", "0", "-su", "-rp",
                     "a;b"}),
              0);
    // The first option, -nosound, stored 0; the later -sound has the same priority and replaces it
    // with 1.
    EXPECT_EQ(t_sound, 1);
    EXPECT_EQ(t_rate, 22050);
    EXPECT_EQ(t_usage, 1);
    EXPECT_STREQ(t_path, "a;b");
    EXPECT_EQ(rc_priority(rc, "sr"), 2);
    int count;
    char **args;
    rc_arguments(rc, &count, &args);
    ASSERT_EQ(count, 2);
    EXPECT_STREQ(args[0], "game");
    EXPECT_STREQ(args[1], "0");

    // A second parse on the same parser still takes effect: 11025 replaces 22050 because an equal
    // priority may overwrite.
    ASSERT_EQ(parse({"-sr", "11025", "-nosound", "-hook", "x"}), 0);
    EXPECT_EQ(t_rate, 11025);
    EXPECT_EQ(t_sound, 0);
    EXPECT_EQ(callback_args, std::vector<std::string>{"x"});
}

TEST_F(RcTest, CommandLineErrors)
{
    // A refused value is reported under the long name, even when given as -sr, while an unknown
    // option is echoed with the dashes as typed. The "no" form exists for bools only, so
    // -nosamplerate is unknown.
    struct Case {
        std::vector<std::string> args;
        const char *message;
    } cases[] = {
        {{"-sr", "60000"}, "error invalid value for samplerate: 60000\n"},
        {{"-nosamplerate"}, "error: unknown option -nosamplerate\n"},
        {{"--bogus"}, "error: unknown option --bogus\n"},
        {{"-"}, "error: unknown option -\n"},
        {{"-samplerate"}, "error: -samplerate requires an argument\n"},
        {{"-count", "99999999999"}, "error invalid value for count: 99999999999\n"},
        {{"-pow", "12"}, "error invalid value for pow: 12\n"},
    };
    for (const Case &c : cases) {
        std::string err;
        EXPECT_EQ(parse(c.args, &err), -1) << c.message;
        // The whole of stderr is compared, so a second message for the same mistake would fail
        // too.
        EXPECT_EQ(err, c.message);
    }
}

TEST_F(RcTest, NumbersMustFitTheirField)
{
    OptionDef *count = rc_find(rc, "count");
    OptionDef *gamma = rc_find(rc, "gamma");
    struct Case {
        OptionDef *entry;
        const char *text;
        bool ok;
        // Numbers follow C notation: 0x5622 is 22050 and 010 is octal 8. The value 4294967296 is 2
        // to the 32nd, which would pass as 0 if it were cut to 32 bits before the check.
        double value;
    } cases[] = {
        {count, "0x5622", true, 22050},   {count, "010", true, 8},
        {count, "-2147483648", true, INT32_MIN}, {count, "2147483647", true, INT32_MAX},
        {count, "2147483648", false, 0},  {count, "-2147483649", false, 0},
        {count, "4294967296", false, 0},  {count, "12abc", false, 0},
        {count, "", false, 0},            {gamma, "1.5", true, 1.5},
        {gamma, "2", true, 2},            {gamma, "0.4", false, 0},
        {gamma, "nan", false, 0},         {gamma, "1.0x", false, 0},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        int r = rc_apply_value(c.entry, c.text, 2);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(r == 0, c.ok) << c.text;
        if (c.ok) {
            // A double holds every INT32 and every float exactly, so one column serves both types
            // and the exact comparison is sound.
            double v = c.entry == count ? (double)t_count : (double)t_gamma;
            EXPECT_EQ(v, c.value) << c.text;
        } else {
            EXPECT_EQ(err, std::string("error invalid value for ") + c.entry->name + ": " + c.text + "\n");
        }
    }
}

TEST_F(RcTest, PrioritiesOfSources)
{
    ASSERT_EQ(parse({"-sr", "22050"}), 0);
    // The read succeeds even though its samplerate loses to the command line: a value of lower
    // priority is dropped without an error.
    EXPECT_EQ(read_ini("samplerate 11025\ngamma 1.5\n"), 0);
    EXPECT_EQ(t_rate, 22050);   // the command line wins over an ini file
    EXPECT_FLOAT_EQ(t_gamma, 1.5f);
    EXPECT_EQ(read_ini("gamma 0.75\n"), 0);
    EXPECT_FLOAT_EQ(t_gamma, 0.75f);   // a later ini file overrides an earlier one
    EXPECT_EQ(rc_priority(rc, "gamma"), 1);
    // Again 0 is returned although nothing is stored, so success does not prove that the value was
    // taken.
    EXPECT_EQ(rc_apply_by_name(rc, "gamma", "1.25", 0), 0);
    EXPECT_FLOAT_EQ(t_gamma, 0.75f);
}

TEST_F(RcTest, IniLines)
{
    std::string err;
    EXPECT_EQ(read_ini("# comment\n"
                       "\n"
                       "   rompath   \"my roms;other dir\"   # a comment\n"
                       "name 'say \"hi\"'\r\n"
                       "sr 0x5622\n"
                       "nosound 1\n"
                       "samplerate\n"
                       "gamma 1.5 junk\n"
                       "count \"7\" x\n",
                       1, 1, &err),
              0);
    EXPECT_STREQ(t_path, "my roms;other dir");
    EXPECT_STREQ(t_name, "say \"hi\"");
    EXPECT_EQ(t_rate, 22050);
    // Trailing garbage throws away the whole line, so the valid 1.5 before it is not applied and
    // the default stays.
    EXPECT_FLOAT_EQ(t_gamma, 1.0f);
    EXPECT_EQ(t_count, 0);
    EXPECT_EQ(err,
              "error: unknown option nosound, on line 6 of file: test.ini\n"
              "   ignoring line\n"
              "error: samplerate requires an argument, on line 7 of file: test.ini\n"
              "   ignoring line\n"
              "error: trailing garbage: \"junk\" on line: 8 of file: test.ini\n"
              "   ignoring line\n"
              "error: trailing garbage: \"x\" on line: 9 of file: test.ini\n"
              "   ignoring line\n");

    // Without the continue flag the first bad line stops the read.
    EXPECT_EQ(read_ini("bogus 1\ncount 5\n", 1, 0, &err), -1);
    EXPECT_EQ(t_count, 0);
    EXPECT_EQ(err, "error: unknown option bogus, on line 1 of file: test.ini\n");

    // A quote without its end runs to the end of the line.
    EXPECT_EQ(read_ini("name \"open ended\r\n"), 0);
    EXPECT_STREQ(t_name, "open ended");
    // An empty quoted value is a value: it gives an empty string, not a missing argument and not
    // null.
    EXPECT_EQ(read_ini("name \"\"\n"), 0);
    EXPECT_STREQ(t_name, "");
}

// A command named in an ini file (by name or short name, with or without a
// value) is told and passed over, whatever the continue flag; the lines
// around it still apply.
TEST_F(RcTest, CommandInIniIsPassedOver)
{
    for (int cont : {1, 0}) {
        SCOPED_TRACE(cont);
        // Cleared by hand, since both rounds share one parser. The priority left at 1 by the first
        // round does not block the second, as an equal priority overwrites.
        t_usage = 0;
        t_count = 0;
        std::string err;
        EXPECT_EQ(read_ini("count 4\nshowusage\n  su 1 # again\nsr 22050\n", 1, cont, &err), 0);
        EXPECT_EQ(t_usage, 0);
        EXPECT_EQ(t_count, 4);
        EXPECT_EQ(t_rate, 22050);
        EXPECT_EQ(err,
                  "test.ini, line 2: showusage is a command, not a setting\n"
                  "test.ini, line 3: su is a command, not a setting\n");
    }
    // On the command line it is still a command.
    EXPECT_EQ(parse({"-su"}), 0);
    EXPECT_EQ(t_usage, 1);
}

TEST_F(RcTest, OverlongIniLineIsSkippedWhole)
{
    std::string err;
    // With "name " the 506 characters make 511, the longest line allowed, so a reader that cut
    // there would start its next piece exactly at "count 9".
    std::string long_value(600, 'x');
    // The tail of the long line would read as "count 9" if it were split.
    std::string line = "name " + long_value.substr(0, 506) + "count 9" + long_value + "\n";
    std::string fits = "rompath " + std::string(503, 'y') + "\n";   // 511 characters
    ASSERT_EQ(fits.size(), 512u);
    EXPECT_EQ(read_ini(line + fits + "count 3\n", 1, 1, &err), 0);
    EXPECT_EQ(t_name, nullptr);
    // The two lines after the long one still apply, which shows that the skip ends at its newline.
    EXPECT_EQ(t_count, 3);
    EXPECT_EQ(std::string(t_path), std::string(503, 'y'));
    EXPECT_EQ(err,
              "error: line too long (over 511 characters), on line 1 of file: test.ini\n"
              "   ignoring line\n");
}

TEST_F(RcTest, WrittenValuesReadBack)
{
    const char *values[] = {"plain", "with blank", "hash#tag", "\"leading quote", "it's",
                            "both \" and '", "", "tab\there", "a\"b'c"};
    for (const char *v : values) {
        ASSERT_EQ(rc_apply_by_name(rc, "name", v, 2), 0);
        ASSERT_EQ(rc_apply_by_name(rc, "gamma", "1.23456789", 2), 0);
        float gamma = t_gamma;
        std::string text = write_ini("test");
        reset_table(root_table);
        ASSERT_EQ(rc_apply_by_name(rc, "name", "other", 0), 0);
        ASSERT_EQ(rc_apply_by_name(rc, "gamma", "1.0", 0), 0);
        std::string err;
        EXPECT_EQ(read_ini(text, 1, 1, &err), 0);
        EXPECT_EQ(err, "") << text;
        if (!strcmp(v, "both \" and '")) {
            // No quoting keeps both marks and a blank: the line is left out.
            EXPECT_STREQ(t_name, "other");
            EXPECT_NE(text.find("# name"), std::string::npos);
        } else {
            EXPECT_STREQ(t_name, v) << text;
        }
        // Exact equality on purpose: the writer must print enough digits for 1.23456789 to come
        // back as the very same float.
        EXPECT_EQ(t_gamma, gamma);
    }
}

TEST_F(RcTest, WriterFormat)
{
    // Names are padded to 24 characters. The command showusage and the callback hook get no line,
    // and the unset name is written as a comment, so reading the file back leaves it unset.
    std::string text = write_ini("zyla.ini");
    EXPECT_EQ(text,
              "### zyla.ini ###\n"
              "\n### Sub options ###\n"
              "samplerate              44100\n"
              "sound                   1\n"
              "gamma                   1.000000\n"
              "rompath                 roms\n"
              "\n### Main options ###\n"
              "count                   0\n"
              "# name                  <NULL> (not set)\n"
              "pow                     1\n"
              "\n");
}

TEST_F(RcTest, RemovedTableIsNoLongerSeen)
{
    // Removal looks only at registered tables; one reached through a link is not found and gives
    // -1.
    EXPECT_EQ(rc_remove_table(rc, sub_table), -1);   // only the root is linked
    EXPECT_EQ(rc_remove_table(rc, root_table), 0);
    EXPECT_EQ(rc_find(rc, "count"), nullptr);
    EXPECT_EQ(rc_remove_table(rc, root_table), -1);
    // A new table takes the removed slot.
    EXPECT_EQ(rc_register_option(rc, sub_table), 0);
    EXPECT_NE(rc_find(rc, "samplerate"), nullptr);
    EXPECT_EQ(rc_find(rc, "count"), nullptr);
}

TEST_F(RcTest, ManyTablesGrowTheLinkTable)
{
    // Static because the parser keeps the table's address until TearDown, after the test body has
    // ended. The same table may be registered many times.
    static OptionDef empty[] = {OPTION_END};
    for (int i = 0; i < 1100; i++)
        ASSERT_EQ(rc_register_option(rc, empty), 0);
    // The 1100 empty tables and the root make 1101, and room for one more is expected. The lookup
    // below checks that the root survived the growth.
    EXPECT_GE(rc->option_size, 1102);
    EXPECT_NE(rc_find(rc, "count"), nullptr);
}

std::string help_of(OptionDef *table)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    rc_help_table(table, f);
    fclose(f);
    std::string text(buf, size);
    free(buf);
    return text;
}

TEST_F(RcTest, HelpColumns)
{
    // The expected widths fit two fifths of one less than COLUMNS, rounded down, with the rest on
    // the right: 39 gives 15 and 24. "-samplerate / -sr" has 17 characters, so it breaks at the
    // blank.
    setenv("COLUMNS", "40", 1);   // left column 15, right column 24
    std::string text = help_of(root_table);
    EXPECT_EQ(text,
              "\n*** Sub options ***\n"
              "-samplerate /  set samplerate          \n"
              "-sr <int>                              \n"
              "-[no]sound     enable/disable sound    \n"
              "-gamma <float> gamma correction        \n"
              "-rompath / -rp path to romsets         \n"
              "<string>                               \n"
              "-showusage /   show this help          \n"
              "-su                                    \n"
              "\n*** Main options ***\n"
              "-count <int>   no help available       \n"
              "-name / -n     a name                  \n"
              "<string>                               \n"
              "-hook <arg>    hook                    \n"
              "-pow <int>     no help available       \n");
}

TEST_F(RcTest, ColumnsWrapAndCut)
{
    // The left text keeps one blank before the right column. At width 12 the left column is 4, so
    // the long word is cut into pieces of 3, and the right column is filled with blanks once its
    // text runs out.
    struct Case {
        const char *columns;
        const char *left, *right;
        const char *expect;
    } cases[] = {
        // Default 80: 31 and 48 characters.
        {nullptr, "-a", "short",
         "-a                             short                                           \n"},
        // 12: 4 and 7. A word longer than the column is cut hard.
        {"12", "-abcdefghij", "x",
         "-ab x      \n"
         "cde        \n"
         "fgh        \n"
         "ij         \n"},
        // 20: 7 and 12. A newline inside the help ends its chunk.
        {"20", "-a", "one\ntwo",
         "-a     one         \n"
         "       two         \n"},
        // A tiny width counts as 6: 2 and 3.
        {"3", "-ab", "cd", "- cd \na    \nb    \n"},
    };
    for (const Case &c : cases) {
        if (c.columns)
            setenv("COLUMNS", c.columns, 1);
        else
            unsetenv("COLUMNS");
        char *buf = nullptr;
        size_t size = 0;
        FILE *f = open_memstream(&buf, &size);
        print_columns(f, c.left, c.right);
        fclose(f);
        EXPECT_EQ(std::string(buf, size), c.expect) << (c.columns ? c.columns : "80");
        free(buf);
    }
}

TEST_F(RcTest, ManPage)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    // Works on the table directly, without a parser. Each entry becomes an mdoc list item, with Ar
    // and the type only where an argument is taken, and the bool shows its [no] form.
    rc_man_table(sub_table, f);
    fclose(f);
    std::string text(buf, size);
    free(buf);
    EXPECT_EQ(text,
              ".It \\fB*** Sub options ***\\fR\n"
              ".It Fl samplerate , sr Ar int\nset samplerate\n"
              ".It Fl [no]sound\nenable/disable sound\n"
              ".It Fl gamma Ar float\ngamma correction\n"
              ".It Fl rompath , rp Ar string\npath to romsets\n"
              ".It Fl showusage , su\nshow this help\n");
}

// Uses no fixture, as the function needs no parser. The result is the count of numbers read before
// the text ends, the separator is missing or a number does not fit: an overflowing first number
// gives 0, even with a good one after it.
TEST(RcScanInts, LikeScanfButBounded)
{
    int v[3] = {-1, -1, -1};
    EXPECT_EQ(rc_scan_ints("800x600", 'x', v, 2), 2);
    EXPECT_EQ(v[0], 800);
    EXPECT_EQ(v[1], 600);
    EXPECT_EQ(rc_scan_ints("640x480x16junk", 'x', v, 3), 3);
    // The third number ends at the first non-digit, so trailing text does not spoil it.
    EXPECT_EQ(v[2], 16);
    EXPECT_EQ(rc_scan_ints("800", 'x', v, 2), 1);
    EXPECT_EQ(rc_scan_ints("4:3", ':', v, 2), 2);
    EXPECT_EQ(rc_scan_ints("99999999999x1", 'x', v, 2), 0);
    EXPECT_EQ(rc_scan_ints("", 'x', v, 2), 0);
}

}  // namespace
