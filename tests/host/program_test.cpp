// The program's start-up as a user meets it: the zyla program for the
// configuration commands and option errors, the start-up harness (the same
// start-up over a small game list) for the game lookup, the ini chain, the
// playback and record files and the crash report.
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <unistd.h>

#include "host/config.h"
#include "run_program.h"
#include "support/zyla_test.h"

namespace {

// Runs a program in the test's own folder and hands back its status and output for comparison.
// Tests that need only options and settings use zyla; those that need a game chosen use harness,
// which can also feed standard input. Files a test writes through path are found by the runs that
// follow, so the order of writes, unlinks and runs within a test matters.
class ProgramTest : public TempDirTest {
protected:
    ProgramResult zyla(const std::vector<std::string> &args, std::vector<std::string> env = {})
    {
        // The bare name goes in front, so a COLUMNS=60 given by a test comes after it in the list.
        env.insert(env.begin(), "COLUMNS");
        return run_program(ZYLA_PROGRAM, args, dir, env);
    }
    ProgramResult harness(const std::vector<std::string> &args,
                          std::vector<std::string> env = {}, const std::string &input = "")
    {
        env.insert(env.begin(), "COLUMNS");
        return run_program(STARTUP_HARNESS, args, dir, env, input);
    }
    std::string path(const std::string &name) { return dir + "/" + name; }
};

// Every option of a table, through its links, with its type.
void all_options(OptionDef *table, std::vector<const OptionDef *> &out)
{
    // A table ends at the entry whose type is zero. A link's dest is itself a table and is walked
    // in place, which keeps the order of the root table; titles carry no option and are left out.
    for (OptionDef *e = table; e->type; e++) {
        if (e->type == OPTION_TYPE_LINK)
            all_options((OptionDef *)e->dest, out);
        else if (e->type != OPTION_TYPE_TITLE)
            out.push_back(e);
    }
}

// The newline is dropped from each line, and one at the very end adds no empty line, so the counts
// tested below are exact. Empty lines in the middle are kept.
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream s(text);
    for (std::string line; std::getline(s, line);)
        lines.push_back(line);
    return lines;
}

TEST_F(ProgramTest, ShowUsageListsEveryOptionWrappedToColumns)
{
    // 200 columns leave room for the long entries, so the searches below are not upset by
    // wrapping.
    ProgramResult r = zyla({"-showusage"}, {"COLUMNS=200"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: zyla [game] [options]\nOptions:\n", 0), 0u);
    std::vector<const OptionDef *> options;
    all_options(config_root_opts, options);
    // Guards the loop below, which would pass without checking anything if the tables came out
    // empty.
    ASSERT_GT(options.size(), 100u);
    for (const OptionDef *e : options) {
        // The leading newline ties the match to the start of a row. A boolean is listed with its
        // negative form, such as "-[no]flipx", other types by name alone.
        std::string left = std::string("\n-") + (e->type == OPTION_TYPE_BOOL ? "[no]" : "") +
                           e->name;
        EXPECT_NE(r.out.find(left), std::string::npos) << e->name;
    }
    EXPECT_NE(r.out.find("\n-samplerate / -sr <int>"), std::string::npos);

    // Wrapped: every row fits COLUMNS - 1, the long help takes two rows.
    ProgramResult narrow = zyla({"-su"}, {"COLUMNS=60"});
    ASSERT_EQ(narrow.status, 0);
    // The option column takes 23 characters and the help 36, which makes 59, one less than
    // COLUMNS. Rows are padded with spaces to that width, so the text expected below must keep its
    // trailing blanks.
    for (const std::string &line : lines_of(narrow.out))
        EXPECT_LE(line.size(), 59u) << line;
    EXPECT_NE(narrow.out.find("\n-bpp <int>             specify the colordepth the core     \n"
                              "                       should render in bits per pixel     \n"
                              "                       (bpp), one of: auto(0), 8, 16, 32   \n"),
              std::string::npos)
        << narrow.out;
    // The sections in the root table's order.
    const char *titles[] = {"Frontend Related", "Path and directory options",
                            "Video options", "Input device options",
                            "Zyla CORE video options", "Zyla CORE vector game options",
                            "Zyla CORE sound options", "Zyla CORE misc options",
                            "Configuration options"};
    // Each search starts where the last title was found, so a title that is present but out of
    // order fails too. The assertion stops the loop before a failed search could become the next
    // starting point.
    size_t at = 0;
    for (const char *t : titles) {
        size_t found = r.out.find(std::string("\n*** ") + t + " ***\n", at);
        ASSERT_NE(found, std::string::npos) << t;
        at = found;
    }
}

// The help speaks of this system: no Windows titles or DirectDraw, and each
// flip option says the way it turns the picture (flipx mirrors left-right).
TEST_F(ProgramTest, ShowUsageSaysWhatOptionsDoHere)
{
    ProgramResult r = zyla({"-showusage"}, {"COLUMNS=200"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char *word : {"Windows", "DirectDraw", "win_old"})
        EXPECT_EQ(r.out.find(word), std::string::npos) << word;
    struct Row {
        const char *option, *help;
    };
    // The trailing space closes the option's name, so a longer name with the same beginning does
    // not match.
    const Row rows[] = {
        {"-[no]flipx ", "flip screen left-right"},
        {"-[no]flipy ", "flip screen upside-down"},
        {"-[no]ddraw / -[no]dd ", "draw through SDL display surfaces"},
        {"-[no]hwstretch / -[no]hws ", "stretch the picture through SDL"},
    };
    for (const Row &row : rows) {
        size_t at = r.out.find(std::string("\n") + row.option);
        ASSERT_NE(at, std::string::npos) << row.option;
        // Cuts out the one row: at is the newline before it, so the text starts at at + 1 and its
        // length is the next newline's position less at + 1. The help must stand on the same row
        // as its option.
        std::string line = r.out.substr(at + 1, r.out.find('\n', at + 1) - at - 1);
        EXPECT_NE(line.find(row.help), std::string::npos) << line;
    }
}

TEST_F(ProgramTest, ShowConfigPrintsEveryOption)
{
    ProgramResult r = zyla({"-showconfig"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("###  zyla running parameters ###\n", 0), 0u);
    std::vector<const OptionDef *> options;
    all_options(config_root_opts, options);
    for (const OptionDef *e : options) {
        // Only these four types have a value to print. Comparing found with shown works both ways:
        // an option with a value must appear, and one of another type must not.
        bool shown = e->type == OPTION_TYPE_BOOL || e->type == OPTION_TYPE_INT ||
                     e->type == OPTION_TYPE_FLOAT || e->type == OPTION_TYPE_STRING;
        char start[64];
        snprintf(start, sizeof(start), "\n%-21s   ", e->name);
        char unset[64];
        // The "# " mark takes two of the 21 name columns, hence 19 here, so set and unset values
        // line up.
        snprintf(unset, sizeof(unset), "\n# %-19s   <NULL> (not set)\n", e->name);
        bool found = r.out.find(start) != std::string::npos ||
                     r.out.find(unset) != std::string::npos;
        EXPECT_EQ(found, shown) << e->name;
    }
    EXPECT_NE(r.out.find("\nsamplerate              44100\n"), std::string::npos);
    EXPECT_NE(r.out.find("\n# playback              <NULL> (not set)\n"), std::string::npos);
}

TEST_F(ProgramTest, CreateConfigReadsBackToTheSameValues)
{
    // The values are picked to strain the quoting: spaces, a ';', a '#' that would otherwise begin
    // a comment, single quotes and an empty string. The number has more digits than -showconfig
    // prints for gamma.
    std::vector<std::string> values = {"-rompath", "my roms;more #roms", "-sp", "'quoted'",
                                       "-cheat_file", "", "-gamma", "1.23456789",
                                       "-sr", "22050", "-nosound", "-resolution", "640x480",
                                       "-effect", "scan75", "-steady", "-flicker", "33.3"};
    std::vector<std::string> show = values;
    show.push_back("-showconfig");
    // Taken before zyla.ini is made, so these values come from the command line alone. The last
    // run below gives no values, so what it shows must come from the file.
    ProgramResult expected = zyla(show);
    ASSERT_EQ(expected.status, 0) << expected.err;

    std::vector<std::string> create = values;
    create.push_back("-createconfig");
    ProgramResult made = zyla(create);
    ASSERT_EQ(made.status, 0) << made.err;
    std::string ini = read_file(path("zyla.ini"));
    EXPECT_EQ(ini.rfind("### zyla.ini ###\n", 0), 0u);
    EXPECT_NE(ini.find("\nrompath                 \"my roms;more #roms\"\n"), std::string::npos);

    ProgramResult back = zyla({"-showconfig"});
    ASSERT_EQ(back.status, 0);
    // Nothing on the error output means that no line of the written file was refused when read
    // back.
    EXPECT_EQ(back.err, "");
    EXPECT_EQ(back.out, expected.out);
}

TEST_F(ProgramTest, CreateConfigThatCannotBeWrittenFails)
{
    // A folder in the file's place makes both the read at start-up and the write fail. The failed
    // read is only told; the failed write is what gives status 1.
    ASSERT_EQ(mkdir(path("zyla.ini").c_str(), 0755), 0);
    ProgramResult r = zyla({"-cc"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: zyla.ini is not a regular file, not read\n"
                     "error: cannot write zyla.ini: Is a directory\n");
}

TEST_F(ProgramTest, CommandLineErrorsEndWithStatusOne)
{
    // Only a boolean takes the "no" prefix, so -nosamplerate is unknown. --rompath is accepted
    // with two dashes but lacks its value, and 99999999999, too big for a 32-bit int, is refused
    // rather than wrapped. The message for an empty name ends in a space because the name is
    // printed as given.
    struct Case {
        std::vector<std::string> args;
        const char *err;
    } cases[] = {
        {{"-bogus"}, "error: unknown option -bogus\n"},
        {{"-nosamplerate"}, "error: unknown option -nosamplerate\n"},
        {{"--rompath"}, "error: --rompath requires an argument\n"},
        {{"-samplerate", "60000"}, "error invalid value for samplerate: 60000\n"},
        {{"-sr", "99999999999"}, "error invalid value for samplerate: 99999999999\n"},
        {{"-bpp", "24"}, "error: invalid value for bpp: 24\n"},
        {{"-dr", "800"}, "error: invalid value for debugres: 800\n"},
        {{"-frameskip", "13"}, "error invalid value for frameskip: 13\n"},
        {{"-resolution", "640"}, "error: invalid value for resolution: 640\n"},
        {{"a", "b"}, "error: duplicate gamename: b\n"},
        {{""}, "error: no gamename given in \n"},
    };
    for (const Case &c : cases) {
        ProgramResult r = zyla(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        // The whole error output is compared, so a case fails as well if a second complaint is
        // printed.
        EXPECT_EQ(r.err, std::string(c.err) + "error while parsing cmdline\n");
    }
}

TEST_F(ProgramTest, IniSourcesAndTheirPriorities)
{
    write_file(path("zyla.ini"),
               "# settings\n"
               "samplerate 11025\n"
               "gamma 1.5   # brighter\n"
               "bogus 3\n"
               "volume -40\n"
               "rompath \"a b\"\n");
    // The command line wins over the file: 22050 replaces 11025. Of -aa and -noaa the later one
    // counts, while gamma and rompath, not given here, keep the file's values.
    ProgramResult r = zyla({"-sr", "22050", "-nosound", "-aa", "-noaa", "-showconfig"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "error: unknown option bogus, on line 4 of file: zyla.ini\n"
              "   ignoring line\n"
              "error invalid value for volume: -40, on line 5 of file: zyla.ini\n"
              "   ignoring line\n");
    EXPECT_NE(r.out.find("\nsamplerate              22050\n"), std::string::npos);
    EXPECT_NE(r.out.find("\ngamma                   1.500000\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nsound                   0\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nantialias               0\n"), std::string::npos);
    // The refused -40 leaves volume at the value it had, 0.
    EXPECT_NE(r.out.find("\nvolume                  0\n"), std::string::npos);
    EXPECT_NE(r.out.find("\nrompath                 \"a b\"\n"), std::string::npos);

    // With -norc the file is not read at all: its two bad lines raise no complaint and samplerate
    // is back at 44100.
    ProgramResult off = zyla({"-norc", "-showconfig"});
    EXPECT_EQ(off.err, "");
    EXPECT_NE(off.out.find("\nsamplerate              44100\n"), std::string::npos);
}

TEST_F(ProgramTest, LogOptionOpensErrorLog)
{
    // The run without -log comes first, while the folder holds no error.log, so the file found
    // after the second run must come from the option.
    ProgramResult quiet = zyla({"-showconfig"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_FALSE(file_exists(path("error.log")));
    ProgramResult logged = zyla({"-log", "-showconfig"});
    EXPECT_EQ(logged.status, 0);
    EXPECT_TRUE(file_exists(path("error.log")));

    // Logging asked for only in the ini file opens the log while it is read.
    unlink(path("error.log").c_str());
    write_file(path("zyla.ini"), "log 1\n");
    EXPECT_EQ(zyla({"-sc"}).status, 0);
    EXPECT_TRUE(file_exists(path("error.log")));
}

// error.log is opened as the user set it up: a link is followed, a
// character device or a FIFO is written as it is; a FIFO that no one reads
// does not hold the start (said once, the run goes on without a log). Only
// what cannot take the log, such as a folder, is refused, in one line.
TEST_F(ProgramTest, LogOptionFollowsLinksAndTakesDevicesAndFifos)
{
    ChildLaunch launch;
    launch.program = ZYLA_PROGRAM;
    launch.dir = dir;
    launch.seconds = 30;
    // Only the arguments change from call to call; the rest of launch is shared. The environment
    // set further down therefore stays in force for all later runs.
    auto run = [&](std::vector<std::string> args, std::string *err) {
        launch.args = args;
        ProgramResult r = child_run_captured(launch);
        *err = r.err;
        return r.status;
    };
    std::string err;

    ASSERT_EQ(symlink("/dev/null", path("error.log").c_str()), 0);
    EXPECT_EQ(run({"-log", "-showconfig"}, &err), 0);
    EXPECT_EQ(err, "");

    // a link to a file: the file is the log
    unlink(path("error.log").c_str());
    write_file(path("target"), "the last log\n");
    ASSERT_EQ(symlink("target", path("error.log").c_str()), 0);
    const std::vector<std::string> game = {"-log", "gradius2", "-rompath", ZYLA_TESTSET_ROMPATH,
                                           "-nosound", "-nothrottle", "-frames_to_run", "30"};
    launch.env = {"ZYLA_HEADLESS=1"};
    EXPECT_EQ(run(game, &err), 0) << err;
    // Finding the game's line in target shows that the log went through the link and did not
    // replace it with a new file.
    EXPECT_NE(read_file(path("target")).find("width 320, height 224 depth 16\n"), std::string::npos);

    // a FIFO with a reader gets the log
    unlink(path("error.log").c_str());
    ASSERT_EQ(mkfifo(path("error.log").c_str(), 0600), 0);
    // The reader must be open before the program starts, so that the program finds someone at the
    // other end. O_NONBLOCK lets this open return at once although no one has the FIFO open for
    // writing yet; a plain open would wait here forever.
    int reader = open(path("error.log").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(run(game, &err), 0) << err;
    std::string logged(65536, 0);
    // Nothing drains the FIFO during the run; the text waits in the pipe, kept alive by the open
    // reader, until this one read. The check on n stops both an empty pipe (0) and an error (-1)
    // before n is used as a length.
    ssize_t n = read(reader, logged.data(), logged.size());
    // Closing the last reader also sets up the next case, a FIFO that no one reads.
    close(reader);
    ASSERT_GT(n, 0);
    EXPECT_NE(logged.substr(0, (size_t)n).find("width 320, height 224 depth 16\n"), std::string::npos);

    // without one: said once (the ini file asks for the log too), no log
    write_file(path("zyla.ini"), "log 1\n");
    EXPECT_EQ(run(game, &err), 0);
    // Both the ini file and -log ask for the log, so an exact match proves that the message is not
    // repeated for the second request.
    EXPECT_EQ(err, "error.log is a FIFO that no one reads: going on without a log\n");
    // Removed so that the folder case below is asked for by -log alone.
    unlink(path("zyla.ini").c_str());

    unlink(path("error.log").c_str());
    ASSERT_EQ(mkdir(path("error.log").c_str(), 0700), 0);
    EXPECT_EQ(run({"-log", "-showconfig"}, &err), 1);
    EXPECT_EQ(err, "unable to open log file: Is a directory\n");
}

TEST_F(ProgramTest, NoGameShowsHelp)
{
    ProgramResult r = zyla({});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("zyla"), std::string::npos);
}

// ---- the game lookup and the ini chain, over the harness's games -------

std::string chosen(const ProgramResult &r)
{
    // The harness reports its choice on the first line. Should there be no newline, the whole
    // output is returned, which makes a failed comparison easy to read.
    return r.out.substr(0, r.out.find('\n'));
}

TEST_F(ProgramTest, GameLookup)
{
    // The name is matched without regard to case and reported in the list's own spelling. A dash
    // stands for no directory given.
    ProgramResult r = harness({"GRADIUS2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(chosen(r), "game=gradius2 index=1 dir=- samplerate=44100 debug=640x480 gamma=1 "
                         "frameskip=0");

    // A path is split up: "roms/" becomes the game's directory, ".zip" is dropped and "gradius2"
    // is looked up. -nosound shows as a sample rate of 0.
    r = harness({"roms/gradius2.zip", "-nosound", "-fs", "3", "-rp", "a;b"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(chosen(r), "game=gradius2 index=1 dir=roms/ samplerate=0 debug=640x480 gamma=1 "
                         "frameskip=3");
    // The game's directory is searched for its ROMs first.
    EXPECT_NE(r.out.find("\nrom directories: roms/ a b\n"), std::string::npos) << r.out;

    // Naming the same game twice is still an error, even in another case, and the message repeats
    // the second name as typed.
    r = harness({"gradius2", "GRADIUS2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: duplicate gamename: GRADIUS2\nerror while parsing cmdline\n");
}

TEST_F(ProgramTest, UnknownGamePrintsClosestMatches)
{
    ProgramResult r = harness({"gradius3"});
    EXPECT_EQ(r.status, 1);
    const char *head = "\n\"gradius3\" approximately matches the following\n"
                       "supported games (best match first):\n\n";
    ASSERT_EQ(r.err.rfind(head, 0), 0u) << r.err;
    std::vector<std::string> lines = lines_of(r.err.substr(strlen(head)));
    // Asserted rather than expected, because the lines are indexed just below. Ten matches is the
    // full length of the list.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "gradius2  Gradius II - GOFER no Yabou (Japan New Ver.)");
    EXPECT_EQ(lines[1].substr(0, 10), "grdius2a  ");

    r = harness({"nothing"}, {"HARNESS_GAMES=2"});
    EXPECT_EQ(r.status, 1);
    // The heading counts as four lines, the empty ones before and after its two lines of text
    // included. With two games to offer, two matches follow, fewer than the usual ten.
    EXPECT_EQ(lines_of(r.err).size(), 4u + 2u);
}

TEST_F(ProgramTest, IniChainInOrder)
{
    // Each file sets a different gamma, so the value that comes out names the last file that set
    // it. samplerate stands in the first file only, to show that later files leave alone what they
    // do not mention.
    write_file(path("startup_harness.ini"), "gamma 0.6\nsamplerate 11025\n");
    write_file(path("twin16.ini"), "gamma 0.7\n");
    write_file(path("vulcan.ini"), "gamma 0.8\n");
    write_file(path("gradius2.ini"), "gamma 0.9\n");
    write_file(path("vector.ini"), "gamma 1.1\n");

    // The files run from the general to the particular, and the game's own, read last, wins with
    // 0.9. The command line's 22050 still stands over the 11025 of the first file.
    ProgramResult r = harness({"-v", "gradius2", "-sr", "22050"});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "trying to parse startup_harness.ini\n"
              "trying to parse twin16.ini\n"
              "trying to parse vulcan.ini\n"
              "trying to parse gradius2.ini\n");
    EXPECT_EQ(chosen(r), "game=gradius2 index=1 dir=- samplerate=22050 debug=640x480 gamma=0.9 "
                         "frameskip=0");

    // There is no grdius2a.ini, so the 0.8 from vulcan.ini is the last gamma set, and samplerate
    // comes from the first file.
    r = harness({"grdius2a"});
    EXPECT_NE(chosen(r).find("samplerate=11025 debug=640x480 gamma=0.8"), std::string::npos);

    // A vector game has vector.ini tried before its driver's file. The verbose lines also name
    // vecdrv.ini and vecgame.ini, which do not exist: a missing file is passed over without an
    // error.
    r = harness({"-verbose", "vecgame"});
    EXPECT_EQ(r.err,
              "trying to parse startup_harness.ini\n"
              "trying to parse vector.ini\n"
              "trying to parse vecdrv.ini\n"
              "trying to parse vecgame.ini\n");
    EXPECT_NE(chosen(r).find("gamma=1.1"), std::string::npos);

    r = harness({"-v", "-noreadconfig", "vecgame"});
    EXPECT_EQ(r.err, "");
    EXPECT_NE(chosen(r).find("samplerate=44100 debug=640x480 gamma=1 "), std::string::npos);
}

TEST_F(ProgramTest, PlaybackAndRecordHeaders)
{
    ASSERT_EQ(mkdir(path("inp").c_str(), 0755), 0);
    // A recording starts with 32 bytes holding the game's name, filled up with zeros. The eight
    // letters here are followed by 24 zeros, then four bytes of data.
    std::string header("grdius2a");
    header.resize(32, '\0');
    write_file(path("inp/old.inp"), header + "DATA");
    // No game is named on the command line, so it must come from the header. The newline on
    // standard input answers the "press return" prompt.
    ProgramResult r = harness({"-pb", "old"}, {}, "\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "Playing back previously recorded game grdius2a (Gradius II - GOFER no Yabou "
              "(Japan Old Ver.)) [press return]\n"
              "game=grdius2a index=2 dir=- samplerate=44100 debug=640x480 gamma=1 frameskip=0\n"
              "playback=1 record=0\n"
              "rom directories: roms\n");

    // No header: the game comes from the command line.
    write_file(path("inp/raw.inp"), std::string("\0\1\2", 3));
    r = harness({"-playback", "raw", "gradius2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(chosen(r).substr(0, 14), "game=gradius2 ");

    r = harness({"-pb", "missing", "gradius2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "failed to open inp/missing.inp for playback: No such file or directory\n");

    r = harness({"-rec", "new", "vulcan"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string expect("vulcan");
    expect.resize(32, '\0');
    // No input follows in this run, so the file is the header and nothing more: 6 letters and 26
    // zeros.
    EXPECT_EQ(read_file(path("inp/new.inp")), expect);

    // A missing folder is made; one that cannot be made fails the start.
    r = harness({"-rec", "new", "-input_directory", "made/here", "vulcan"});
    // Both levels of made/here are missing beforehand, so more than the last folder has to be
    // created.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(path("made/here/new.inp")), expect);
    // A plain file where a folder is needed makes plain/sub impossible to create. The first
    // message gives the path and the system's reason, the second the name as given to -rec.
    write_file(path("plain"), "a file");
    r = harness({"-rec", "new", "-input_directory", "plain/sub", "vulcan"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error writing plain/sub/new.inp: Not a directory\n"
                     "failed to open new for recording\n");
}

TEST_F(ProgramTest, CrashReportNamesTheFault)
{
    ProgramResult r = harness({"-log", "vulcan"}, {"HARNESS_CRASH=1"});
    // The status follows the shell's way of reporting a signal, 128 plus its number: 139 for
    // SIGSEGV, which is 11 on Linux.
    EXPECT_EQ(r.status, 128 + SIGSEGV);
    EXPECT_NE(r.err.find("\n-----------------------------------------------------\n"
                         "Exception at RIP="),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(": ACCESS VIOLATION\n"
                         "While attempting to write memory at 0000000000000000\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("\nRAX="), std::string::npos);
    EXPECT_NE(r.err.find("\nStack crawl:\nexception-> "), std::string::npos) << r.err;
    // Each caller once, innermost first.
    size_t at = r.err.find("\nexception-> ");
    // The search moves on from the "exception->" line, so the callers must come in this order, and
    // a second search after each hit makes sure that it is not listed again. at moves only on a
    // hit, so one missing caller does not spoil the search for the next.
    for (const char *caller : {"(crash_middle+0x", "(crash_outer+0x", "(main+0x"}) {
        size_t found = r.err.find(caller, at + 1);
        EXPECT_NE(found, std::string::npos) << caller << "\n" << r.err;
        if (found != std::string::npos) {
            EXPECT_EQ(r.err.find(caller, found + 1), std::string::npos) << r.err;
            at = found;
        }
    }
    // The error log was closed, its buffered line written.
    EXPECT_EQ(read_file(path("error.log")), "about to crash\n");
}

}  // namespace
