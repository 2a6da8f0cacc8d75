// The front-end commands as a user meets them: the zyla program for the help
// and the empty game list, and the front-end harness (the same start-up and
// front end over a small game list with ROM lists, parents and clones) for
// every listing, the verify commands over ROM sets in directories and zip
// archives, and ROM identification. Whole outputs are compared.
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zlib.h>

#include "harness/frontend_roms.h"
#include "run_program.h"
#include "support/zyla_test.h"

namespace {

// Drives command-line programs as child processes inside a temporary folder and checks their
// output and exit status. A test first lays out files with mkdir_p, image and zip, then calls fe
// for the harness or run_program for the program itself, and compares what comes back. The state
// shared between the helpers is the folder dir: path turns a short name into a place in it, and
// the commands find "roms" or "id" there. Directories have to exist before images are written into
// them, and images before they are zipped. Exit status is 0 for success, 1 for something not found
// or not supported, and 2 for a bad ROM set.
class FrontendTest : public TempDirTest {
protected:
    // Runs the harness and expects exit status 0, as every front-end command gives.
    // The command's output; its exit status must be `status`.
    std::string fe(const std::vector<std::string> &args, std::string *err = nullptr, int status = 0)
    {
        // The check of the status is an EXPECT, so a wrong status is reported together with both
        // output streams and the caller still gets the text to compare. Commands that are meant to
        // fail must pass their status, since the default is 0.
        ProgramResult r = run_program(FRONTEND_HARNESS, args, dir, {"COLUMNS"});
        EXPECT_EQ(r.status, status) << r.out << r.err;
        // Standard error is handed over only on request. It carries the progress percentages of
        // the verify commands, which would otherwise go unnoticed by a test that looks at the
        // returned text.
        if (err)
            *err = r.err;
        return r.out;
    }
    std::string path(const std::string &name) { return dir + "/" + name; }
    void mkdir_p(const std::string &name)
    {
        // The single quotes keep a folder name with spaces in one piece, but a name with a quote
        // in it would end the string early. With -p the parents are made too, and a folder that
        // already exists is no error.
        std::string cmd = "mkdir -p '" + path(name) + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Writes the image of `seed` (its listed length unless given) and checks
    // the independently computed CRC of the listed length.
    void image(const std::string &name, int seed, unsigned length = 0)
    {
        // The seed is used directly as the index into the table and is not checked, so it must be
        // a valid entry. The same number also selects the contents that frontend_rom_image makes.
        const FrontendRomImage &img = frontend_images[seed];
        std::string data = frontend_rom_image(seed, length ? length : img.length);
        // The listed CRC holds only for the listed length, so it is not checked for an image made
        // deliberately too long or too short. A failed ASSERT leaves this helper before the file
        // is written, but does not stop the test that called it.
        if (!length || length == img.length) {
            ASSERT_EQ(crc32(0, (const Bytef *)data.data(), (uInt)data.size()), img.crc);
        }
        write_file(path(name), data);
    }
    // An Info-ZIP archive of files of a work folder.
    void zip(const std::string &archive, const std::string &from, const std::string &files)
    {
        // The shell changes folder first so that members are stored under bare names such as
        // 785_x01.bin. The archive path is used after that change, so dir has to be an absolute
        // path. The list of files is left unquoted on purpose, because the shell must split it at
        // the spaces. An archive that already exists is updated: members of the same name are
        // replaced and the others stay.
        std::string cmd = "cd '" + path(from) + "' && zip -q -X '" + path(archive) + "' " + files;
        ASSERT_EQ(system(cmd.c_str()), 0) << "Info-ZIP zip is needed";
    }
    // The ROM sets of the verify tests.
    void rom_sets()
    {
        // The folders come first because the images go straight into them. There is no folder or
        // archive for grdius2a, froundl or the sets without ROMs, and the expected verify results
        // depend on those gaps.
        mkdir_p("roms/vulcan");
        mkdir_p("roms/fround");
        mkdir_p("work");
        image("roms/vulcan/785_h01.bin", 1);
        image("roms/vulcan/785_h02.bin", 2);
        image("roms/vulcan/785_g03.bin", 3);
        image("roms/vulcan/785_s04.bin", 4);   // listed with no good dump
        // Seed 7 is the image that belongs to 785_y01.bin, so its checksum 5a984369 is what
        // verification reports against the listed 49ead16d.
        image("work/785_x01.bin", 7);          // the wrong image
        // The listed CRC is f249bbf3, so this image has 0db6440c, with each bit inverted.
        // Verification reports such a ROM as needing a redump, and identification marks it (BAD).
        image("work/gr_r05.bin", 6);           // complement of the listed CRC
        image("work/other.bin", 3);            // gr_g03.bin under another name
        zip("roms/gradius2.zip", "work", "785_x01.bin gr_r05.bin other.bin");
        // 0x201 is 513, while the list says 512. The expected output therefore complains about the
        // length and gives no checksum.
        image("roms/fround/fr_01.bin", 8, 0x201);   // one byte too long
    }
};

// Runs the program itself, whose list holds just gradius2 and grdius2a, rather than the harness
// with its eight games. A game known to the harness, such as vulcan, must be refused here.
TEST_F(FrontendTest, HelpWithoutArgumentsAndTheProgramsOwnGames)
{
    ProgramResult r = run_program(ZYLA_PROGRAM, {}, dir, {"COLUMNS"});
    EXPECT_EQ(r.status, 0);
    // rfind with position 0 can match only at the very start, so the result 0 means that the
    // output begins with this text. The wording of the description between this part and the usage
    // part is left open.
    EXPECT_EQ(r.out.rfind("ZYLA 0.1 - an emulator of the Konami Twin 16 arcade machines\n"
                          "Written by the ZYLA developers\n\n"
                          "ZYLA is an emulator:", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("taken.\n\nUsage:  zyla gamename [options]\n\n"
                         "        zyla -list         for a brief list of the supported games\n"
                         "        zyla -listfull     for a full list of the supported games\n"
                         "        zyla -showusage    to see the command line options\n"
                         "        zyla -showconfig   to see the current configuration\n"
                         "        zyla -createconfig to create zyla.ini\n\n"
                         "See the documentation that comes with ZYLA for more.\n"),
              std::string::npos) << r.out;
    // A game name after -help changes nothing: the text equals the one printed without arguments.
    // This comparison needs the first result, so it must stay ahead of the lines that reuse r.
    ProgramResult h = run_program(ZYLA_PROGRAM, {"-help", "gradius2"}, dir, {"COLUMNS"});
    EXPECT_EQ(h.status, 0);
    EXPECT_EQ(h.out, r.out);

    r = run_program(ZYLA_PROGRAM, {"-list"}, dir, {"COLUMNS"});
    EXPECT_EQ(r.status, 0);
    // Each name is padded to eight places and followed by two spaces. Both names here fill the
    // eight places, so just the two spaces show.
    EXPECT_EQ(r.out, "\nZYLA currently supports the following games:\n\n"
                     "gradius2  grdius2a  \n\n"
                     "Total ROM sets supported:    2\n");
    r = run_program(ZYLA_PROGRAM, {"-listroms", "gradius2"}, dir, {"COLUMNS"});
    EXPECT_EQ(r.status, 0);
    // Only the heading is compared, so the ROM table of the real driver can change without
    // touching this test.
    EXPECT_EQ(r.out.rfind("This is the list of the ROMs required for driver \"gradius2\".\n", 0), 0u)
        << r.out;
    r = run_program(ZYLA_PROGRAM, {"-listroms", "vulcan"}, dir, {"COLUMNS"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Game \"vulcan\" not supported!\n");
    r = run_program(ZYLA_PROGRAM, {"-verifyroms", "gradius2"}, dir, {"COLUMNS"});
    // The folder has no "roms" directory at all, and that counts as a set not found, with status
    // 1. Status 2 is kept for sets that are there but bad.
    EXPECT_EQ(r.status, 1) << "a missing set fails the verification";
    EXPECT_EQ(r.out, "romset \"gradius2\" not found!\nROM folders searched: \"roms\"\n");
}

// The two forms of the last line are checked here. A pattern or -noclones gives "displayed" beside
// "supported", while a plain list, sorted or not, gives the supported total alone.
TEST_F(FrontendTest, ListNamesWithPatternsClonesAndSorting)
{
    // Eight names fill a row. The eighth is padded to eight places but has no two spaces after it,
    // which is why "vecgame" is followed by one space here and by three in the shorter rows below.
    EXPECT_EQ(fe({"-list"}), "\nZYLA currently supports the following games:\n\n"
                             "vulcan    gradius2  grdius2a  fround    froundl   Quoted    mpatrol   vecgame \n"
                             "\nTotal ROM sets supported:    8\n");
    // The pattern "gra*" leaves out grdius2a, whose third letter is d, while "gr*" below takes
    // both Gradius sets.
    EXPECT_EQ(fe({"-list", "gra*"}), "\nZYLA currently supports the following games:\n\n"
                                     "gradius2  \n\n"
                                     "Total ROM sets displayed:    1 - Total ROM sets supported:    8\n");
    EXPECT_EQ(fe({"-list", "gr*"}), "\nZYLA currently supports the following games:\n\n"
                                    "gradius2  grdius2a  \n\n"
                                    "Total ROM sets displayed:    2 - Total ROM sets supported:    8\n");
    // Only 8 characters count: a longer name still matches.
    EXPECT_EQ(fe({"-list", "gradius2xyz"}), fe({"-list", "gra*"}));
    // Clones off: both Gradius sets are clones of a parent not asked for.
    EXPECT_EQ(fe({"-noclones", "-list", "gr*"}),
              "\nZYLA currently supports the following games:\n\n\n"
              "Total ROM sets displayed:    0 - Total ROM sets supported:    8\n");
    // The short form -ls works like -list. Of eight sets, gradius2, grdius2a and froundl are
    // clones, which leaves five.
    EXPECT_EQ(fe({"-noclones", "-ls"}), "\nZYLA currently supports the following games:\n\n"
                                        "vulcan    fround    Quoted    mpatrol   vecgame   \n\n"
                                        "Total ROM sets displayed:    5 - Total ROM sets supported:    8\n");
    // Short names in strcmp order (upper case first), then by description.
    EXPECT_EQ(fe({"-sortdriver", "-list"}),
              "\nZYLA currently supports the following games:\n\n"
              "Quoted    fround    froundl   gradius2  grdius2a  mpatrol   vecgame   vulcan  \n"
              "\nTotal ROM sets supported:    8\n");
    // The order follows the stored descriptions, not the rearranged ones that -listfull shows. The
    // two Final Round sets therefore sort under "The", after "Say" and before "Vulcan", and
    // version L comes before version M.
    EXPECT_EQ(fe({"-sortname", "-list"}),
              "\nZYLA currently supports the following games:\n\n"
              "vecgame   gradius2  grdius2a  mpatrol   Quoted    froundl   fround    vulcan  \n"
              "\nTotal ROM sets supported:    8\n");
}

// Descriptions go through two changes in these listings. A leading "The" moves behind the title
// but stays ahead of the bracketed part, and with -noclones the bracketed part is dropped. The
// sets named Quoted and fround are there to show this, and to show that quotes, accents,
// backslashes and tabs are printed raw.
TEST_F(FrontendTest, ListFullGamesAndClones)
{
    EXPECT_EQ(fe({"-listfull"}), "Name:     Description:\n"
                                 "vulcan    \"Vulcan Venture\"\n"
                                 "gradius2  \"Gradius II - GOFER no Yabou (Japan New Ver.)\"\n"
                                 "grdius2a  \"Gradius II - GOFER no Yabou (Japan Old Ver.)\"\n"
                                 "fround    \"Final Round, The (version M)\"\n"
                                 "froundl   \"Final Round, The (version L)\"\n"
                                 "Quoted    \"Say \"Hi\" \xe9t\xe9\\\ttab\"\n"
                                 "mpatrol   \"Moon Patrol\"\n"
                                 "vecgame   \"A Vector Game\"\n");
    // With clones off, "The Final Round (version M)" becomes "Final Round, The": once the variants
    // are gone, the text that tells them apart goes too.
    EXPECT_EQ(fe({"-noclones", "-ll", "f*"}), "Name:     Description:\n"
                                              "fround    \"Final Round, The\"\n");
    // The pattern of listgames matches descriptions.
    EXPECT_EQ(fe({"-listgames", "gradius*"}),
              "1988 Konami                               Gradius II - GOFER no Yabou (Japan New Ver.)\n"
              "1988 Konami                               Gradius II - GOFER no Yabou (Japan Old Ver.)\n");
    // The year is printed as text, so the incomplete "198?" appears as it stands.
    EXPECT_EQ(fe({"-noclones", "-listgames"}),
              "1988 Konami                               Vulcan Venture\n"
              "1988 Konami                               Final Round, The\n"
              "198? A\\B Games                            Say \"Hi\" \xe9t\xe9\\\ttab\n"
              "1982 Irem                                 Moon Patrol\n"
              "1982 Vectors                              A Vector Game\n");
    // Sets without a parent do not appear, so of the eight games three lines remain.
    EXPECT_EQ(fe({"-listclones"}), "Name:    Clone of:\n"
                                   "gradius2 vulcan  \n"
                                   "grdius2a vulcan  \n"
                                   "froundl  fround  \n");
    // A parent's name selects its clones.
    EXPECT_EQ(fe({"-lc", "fround"}), "Name:    Clone of:\n"
                                     "froundl  fround  \n");
    EXPECT_EQ(fe({"-listsourcefile", "*"}), "vulcan   src/drivers/twin16\n"
                                            "gradius2 src/drivers/twin16\n"
                                            "grdius2a src/drivers/twin16\n"
                                            "fround   src/drivers/twin16\n"
                                            "froundl  src/drivers/twin16\n"
                                            "Quoted   src/drivers/quoted.c\n"
                                            "mpatrol  src/drivers/mpatrol.c\n"
                                            "vecgame  src/drivers/vecdrv.c\n");
    // The clones modifier has no effect on this listing: froundl is a clone of fround and is still
    // shown.
    EXPECT_EQ(fe({"-noclones", "-listsourcefile", "fr*"}), "fround   src/drivers/twin16\n"
                                                           "froundl  src/drivers/twin16\n");
    // The pattern matches vulcan and vecgame, but neither has a line here, so the heading stands
    // alone.
    EXPECT_EQ(fe({"-listsamdir", "v*"}), "Name:     Samples dir:\n");
}

TEST_F(FrontendTest, ListDetailsAndGameList)
{
    // Five sound columns of eleven places and one space each. They are blank for each game in the
    // list.
    std::string blanks(5 * 12, ' ');
    // The CPU part takes eight columns of nine places: three used and five blank for these sets,
    // one used and seven blank in the next string. The brackets mark the CPU that -listinfo flags
    // as audio. If a column width changes, these multipliers must change with it.
    std::string twin = "68000    68000    [Z80   ] " + std::string(5 * 9, ' ') + blanks;
    std::string one = "Z80      " + std::string(7 * 9, ' ') + blanks;
    // Here the description is printed as stored, with "The" in front, unlike in -listfull and
    // -gamelist.
    EXPECT_EQ(fe({"-listdetails"}),
              " romname driver     cpu 1    cpu 2    cpu 3    cpu 4    cpu 5    cpu 6    cpu 7    "
              "cpu 8    sound 1     sound 2     sound 3     sound 4     sound 5     name\n"
              "-------- ---------- -------- -------- -------- -------- -------- -------- -------- "
              "-------- ----------- ----------- ----------- ----------- ----------- "
              "--------------------------\n"
              "vulcan   twin16     " + twin + "Vulcan Venture\n"
              "gradius2 twin16     " + twin + "Gradius II - GOFER no Yabou (Japan New Ver.)\n"
              "grdius2a twin16     " + twin + "Gradius II - GOFER no Yabou (Japan Old Ver.)\n"
              "fround   twin16     " + twin + "The Final Round (version M)\n"
              "froundl  twin16     " + twin + "The Final Round (version L)\n"
              "Quoted   quoted.c   " + one + "Say \"Hi\" \xe9t\xe9\\\ttab\n"
              "mpatrol  mpatrol.c  " + one + "Moon Patrol\n"
              "vecgame  vecdrv.c   " + one + "A Vector Game\n");

    // The first column has 34 dashes: one for the space after the bar and 33 for the name.
    const char *rule = "+----------------------------------+-------+-------+-------+-------+----------+\n";
    std::string head = std::string("\nThe list is generated automatically and is not guaranteed to be 100% accurate\n"
                                   "(particularly in the Screen Flip column). The columns mean:\n"
                                   "Working        the game runs and can be played to its end.\n"
                                   "Correct Colors the colours are those of the real machine.\n"
                                   "Sound          the sound is emulated (Partial: not all of it).\n"
                                   "Screen Flip    the screen turns for cocktail tables.\n"
                                   "Internal Name  the short name that starts the game.\n\n") +
                       rule +
                       "|                                  |       |Correct|       |Screen | Internal |\n"
                       "| Game Name                        |Working|Colors | Sound | Flip  |   Name   |\n" +
                       rule;
    std::string tail = std::string(rule) + "\n(1) There are variants of the game (usually bootlegs) that work correctly\n";
    // A name is cut after 33 characters, which makes the two Gradius rows look alike apart from
    // their short names. The words agree with the -listinfo entries: imperfect sound gives
    // "Partial", imperfect colour "Close" and preliminary "No". The mark in No(1) refers to the
    // footnote: fround does not work, but its clone froundl does.
    EXPECT_EQ(fe({"-gamelist"}),
              "This is the complete list of games supported by ZYLA 0.1.\n" + head +
                  "| Vulcan Venture                   |  Yes  |  Yes  |  Yes  |  Yes  | vulcan   |\n"
                  "| Gradius II - GOFER no Yabou (Japa|  Yes  |  Yes  |Partial|  Yes  | gradius2 |\n"
                  "| Gradius II - GOFER no Yabou (Japa|  Yes  | Close |  Yes  |   No  | grdius2a |\n"
                  "| Final Round, The (version M)     | No(1) |  Yes  |   No  |  Yes  | fround   |\n"
                  "| Final Round, The (version L)     |  Yes  |  Yes  |  Yes  |  Yes  | froundl  |\n"
                  "| Say \"Hi\" \xe9t\xe9\\\ttab                |   No  |   No  |  Yes  |  Yes  | Quoted   |\n"
                  "| Moon Patrol                      |  Yes  |  Yes  |  Yes  |  Yes  | mpatrol  |\n"
                  "| A Vector Game                    |  Yes  |  Yes  |  Yes  |  Yes  | vecgame  |\n" +
                  tail);
    // The clone froundl is not listed, but it still counts for the footnote, so fround keeps its
    // No(1). The extra two lines about variants appear because of -noclones.
    EXPECT_EQ(fe({"-noclones", "-gamelist", "f*"}),
              "This is the complete list of games supported by ZYLA 0.1.\n"
              "Variants of the same game are not included, you can use the -listclones command\n"
              "to get a list of the alternate versions of a given game.\n" + head +
                  "| Final Round, The                 | No(1) |  Yes  |   No  |  Yes  | fround   |\n" +
                  tail);
}

TEST_F(FrontendTest, ChecksumAndSizeListings)
{
    // A ROM without a known good dump is listed with CRC 00000000. The last ROM of grdius2a has no
    // name either, so its name column is blank.
    EXPECT_EQ(fe({"-listcrc"}),
              "7143a33c 785_h01.bin  Vulcan Venture\n"
              "2825c8d6 785_h02.bin  Vulcan Venture\n"
              "aa269a87 785_g03.bin  Vulcan Venture\n"
              "00000000 785_s04.bin  Vulcan Venture\n"
              "49ead16d 785_x01.bin  Gradius II - GOFER no Yabou (Japan New Ver.)\n"
              "2825c8d6 785_h02.bin  Gradius II - GOFER no Yabou (Japan New Ver.)\n"
              "aa269a87 gr_g03.bin   Gradius II - GOFER no Yabou (Japan New Ver.)\n"
              "f249bbf3 gr_r05.bin   Gradius II - GOFER no Yabou (Japan New Ver.)\n"
              "5a984369 785_y01.bin  Gradius II - GOFER no Yabou (Japan Old Ver.)\n"
              "2825c8d6 785_h02.bin  Gradius II - GOFER no Yabou (Japan Old Ver.)\n"
              "00000000              Gradius II - GOFER no Yabou (Japan Old Ver.)\n"
              "2fcdf60c fr_01.bin    The Final Round (version M)\n"
              "335c952e 785_h01.bin  The Final Round (version M)\n"
              "7e4c28dd fr_01.bin    The Final Round (version L)\n"
              "2fcdf60c fr_02.bin    The Final Round (version L)\n");
    // Same CRC under another name; same names with equal CRCs are not listed.
    EXPECT_EQ(fe({"-listdupcrc"}), "aa269a87 785_g03.bin  vulcan   <-> gr_g03.bin   gradius2\n"
                                   "2fcdf60c fr_01.bin    fround   <-> fr_02.bin    froundl \n");
    // Compared with -listdupcrc, this adds pairs of parent and clone that use one name for
    // different data, such as fr_01.bin in fround and froundl. The file 785_h01.bin also differs
    // between vulcan and fround, but those two are not related and are not listed. The two ROMs
    // with CRC 00000000 are not taken as duplicates in either listing.
    EXPECT_EQ(fe({"-listwrongmerge"}),
              "aa269a87 785_g03.bin  vulcan   <-> gr_g03.bin   gradius2\n"
              "fr_01.bin    2fcdf60c fround   <-> 7e4c28dd froundl \n"
              "2fcdf60c fr_01.bin    fround   <-> fr_02.bin    froundl \n");
    // The last column is the sum of the ROM sizes. For vulcan it is 1024 + 1024 + 256 + 256 =
    // 2560, for fround 512 + 512 = 1024, and games without ROMs give 0. Clones are left out even
    // without -noclones.
    EXPECT_EQ(fe({"-lrs"}), "vulcan  \t1988 \t2560\n"
                            "fround  \t1988 \t1024\n"
                            "Quoted  \t198? \t0\n"
                            "mpatrol \t1982 \t0\n"
                            "vecgame \t1982 \t0\n");
    // The last column is the palette size, the same number that -listinfo gives as palettesize.
    EXPECT_EQ(fe({"-lps"}), "vulcan  \t1988 \t1024\n"
                            "fround  \t1988 \t1024\n"
                            "Quoted  \t198? \t32\n"
                            "mpatrol \t1982 \t32\n"
                            "vecgame \t1982 \t256\n");
    std::string cpu = "\tZ80\tKONAMI\t68000\n";
    // A game counts once, under its main CPU, and clones do not count. The year 1988 therefore
    // shows 2 under 68000, for vulcan and fround, although each has two such chips and a Z80 for
    // sound. In 1982 mpatrol and vecgame give 2 under Z80. Quoted, with the year "198?", falls
    // into no row.
    for (int year = 1980; year <= 1995; year++)
        cpu += std::to_string(year) + (year == 1982 ? "\t2\t0\t0\n" : year == 1988 ? "\t0\t0\t2\n" : "\t0\t0\t0\n");
    EXPECT_EQ(fe({"-listcpu"}), cpu);
    // Tall raster screens except the listed exceptions (mpatrol) and vectors.
    EXPECT_EQ(fe({"-wrongorientation"}), "Quoted 224x256\n");
    // The rate alone does not decide: fround also runs at 60 Hz and is not listed. The vector game
    // at 40 Hz is left out as well.
    EXPECT_EQ(fe({"-wrongfps"}), "vulcan 320x256 60.000000Hz\n"
                                 "Quoted 224x256 59.500000Hz\n"
                                 "mpatrol 224x256 59.500000Hz\n");
}

TEST_F(FrontendTest, ListRomsAndSamples)
{
    // The game name is matched without regard to case, and the heading shows it as the list spells
    // it. ROMs shared with the parent, such as 785_h02.bin, are included.
    EXPECT_EQ(fe({"-listroms", "GRADIUS2"}),
              "This is the list of the ROMs required for driver \"gradius2\".\n"
              "Name              Size       Checksum\n"
              "785_x01.bin      1024 bytes  49ead16d\n"
              "785_h02.bin      1024 bytes  2825c8d6\n"
              "gr_g03.bin        256 bytes  aa269a87\n"
              "gr_r05.bin        256 bytes  f249bbf3\n");
    // A name must match in full here: "gradius" is not taken as the beginning of gradius2.
    EXPECT_EQ(fe({"-listroms", "gradius"}, nullptr, 1), "Game \"gradius\" not supported!\n");
    EXPECT_EQ(fe({"-listsamples", "gradius"}, nullptr, 1), "Game \"gradius\" not supported!\n");
    // This command ends with status 0 and prints nothing for the same game for which
    // -verifysamples below reports an error and gives status 1.
    EXPECT_EQ(fe({"-vsam", "gradius2"}), "");
    EXPECT_EQ(fe({"-listsamples", "vulcan"}), "");
    std::string err;
    EXPECT_EQ(fe({"-verifysamples", "gradius2"}, &err, 1), "sampleset \"gradius2\" not supported!\n");
    // Even a single game drives the progress display to 100%. The carriage return lets the next
    // text overwrite it on a terminal.
    EXPECT_EQ(err, "100%\r");
    // No front-end command: the game runs.
    EXPECT_EQ(fe({"grdius2a"}), "run grdius2a\n");
}

TEST_F(FrontendTest, GameInformationListing)
{
    // These three chip lines are the same for the five twin16 sets and are inserted into each of
    // their entries.
    const char *twin = "\tchip ( type cpu name 68000 clock 10000000 )\n"
                       "\tchip ( type cpu name 68000 clock 10000000 )\n"
                       "\tchip ( type cpu flags audio name Z80 clock 3579545 )\n";
    // Offsets are hexadecimal without a prefix: the second ROM of vulcan follows 1024 bytes, so
    // offs is 400. The merge field names the parent's ROM with the same CRC, even when the names
    // differ, as for gr_g03.bin and 785_g03.bin. Vertical games have width, height and aspect
    // exchanged, and the vector game has no size. Quoted tests the escapes: quotes and backslashes
    // get a backslash, the tab becomes \t and an accented byte is spelled \xe9. Its year "198?" is
    // left out.
    std::string expected = std::string(
        "game (\n\tname vulcan\n\tdescription \"Vulcan Venture\"\n\tyear 1988\n\tmanufacturer \"Konami\"\n"
        "\trom ( name 785_h01.bin size 1024 crc 7143a33c region cpu1 flags 0x5 offs 0 )\n"
        "\trom ( name 785_h02.bin size 1024 crc 2825c8d6 region cpu1 flags 0x5 offs 400 )\n"
        "\trom ( name 785_g03.bin size 256 crc aa269a87 region gfx1 flags dispose offs 0 )\n"
        "\trom ( name 785_s04.bin size 256 crc 00000000 region sound1 flags soundonly offs 0 )\n") +
        twin +
        "\tvideo ( screen raster orientation horizontal x 320 y 256 aspectx 4 aspecty 3 freq 60.000000 )\n"
        "\tsound ( channels 2 )\n\tinput ( players 0 )\n"
        "\tdriver ( status good color good sound good palettesize 1024 blit plain )\n)\n\n"
        "game (\n\tname gradius2\n\tdescription \"Gradius II - GOFER no Yabou (Japan New Ver.)\"\n"
        "\tyear 1988\n\tmanufacturer \"Konami\"\n\tcloneof vulcan\n\tromof vulcan\n"
        "\trom ( name 785_x01.bin size 1024 crc 49ead16d region cpu1 offs 0 )\n"
        "\trom ( name 785_h02.bin merge 785_h02.bin size 1024 crc 2825c8d6 region cpu1 offs 400 )\n"
        "\trom ( name gr_g03.bin merge 785_g03.bin size 256 crc aa269a87 region gfx1 offs 0 )\n"
        "\trom ( name gr_r05.bin size 256 crc f249bbf3 region user1 offs 0 )\n" +
        twin +
        "\tvideo ( screen raster orientation horizontal x 320 y 224 aspectx 4 aspecty 3 freq 60.000000 )\n"
        "\tsound ( channels 2 )\n\tinput ( players 0 )\n"
        "\tdriver ( status good color good sound imperfect palettesize 1024 blit dirty )\n)\n\n"
        "game (\n\tname grdius2a\n\tdescription \"Gradius II - GOFER no Yabou (Japan Old Ver.)\"\n"
        "\tyear 1988\n\tmanufacturer \"Konami\"\n\tcloneof vulcan\n\tromof vulcan\n"
        "\trom ( name 785_y01.bin size 1024 crc 5a984369 region cpu1 offs 0 )\n"
        "\trom ( name 785_h02.bin merge 785_h02.bin size 1024 crc 2825c8d6 region cpu1 offs 400 )\n"
        "\trom ( size 256 crc 00000000 region 0x40 offs 0 )\n" +
        twin +
        "\tvideo ( screen raster orientation horizontal x 320 y 224 aspectx 4 aspecty 3 freq 60.000000 )\n"
        "\tsound ( channels 2 )\n\tinput ( players 0 )\n"
        "\tdriver ( status good color imperfect sound good palettesize 1024 blit dirty )\n)\n\n"
        "game (\n\tname fround\n\tdescription \"The Final Round (version M)\"\n\tyear 1988\n"
        "\tmanufacturer \"Konami\"\n"
        "\trom ( name fr_01.bin size 512 crc 2fcdf60c region cpu1 offs 0 )\n"
        "\trom ( name 785_h01.bin size 512 crc 335c952e region cpu1 offs 200 )\n" +
        twin +
        "\tvideo ( screen raster orientation vertical x 224 y 320 aspectx 3 aspecty 4 freq 60.000000 )\n"
        "\tsound ( channels 2 )\n\tinput ( players 0 )\n"
        "\tdriver ( status preliminary color good sound preliminary palettesize 1024 blit dirty )\n)\n\n"
        "game (\n\tname froundl\n\tdescription \"The Final Round (version L)\"\n\tyear 1988\n"
        "\tmanufacturer \"Konami\"\n\tcloneof fround\n\tromof fround\n"
        "\trom ( name fr_01.bin size 512 crc 7e4c28dd region cpu1 offs 0 )\n"
        "\trom ( name fr_02.bin merge fr_01.bin size 512 crc 2fcdf60c region cpu1 offs 200 )\n" +
        twin +
        "\tvideo ( screen raster orientation vertical x 224 y 320 aspectx 3 aspecty 4 freq 60.000000 )\n"
        "\tsound ( channels 2 )\n\tinput ( players 0 )\n"
        "\tdriver ( status good color good sound good palettesize 1024 blit dirty )\n)\n\n"
        "game (\n\tname Quoted\n\tdescription \"Say \\\"Hi\\\" \\xe9t\\xe9\\\\\\ttab\"\n"
        "\tmanufacturer \"A\\\\B Games\"\n"
        "\tchip ( type cpu name Z80 clock 4000000 )\n"
        "\tchip ( type audio name  )\n"
        "\tvideo ( screen raster orientation horizontal x 224 y 256 aspectx 2 aspecty 1 freq 59.500000 )\n"
        "\tsound ( channels 1 )\n"
        "\tinput ( players 2 control dial buttons 3 coins 2 service yes tilt yes )\n"
        "\tdipswitch ( name \"Lives\" entry \"3\" entry \"5 \\\"many\\\"\" entry \"Infinite\" default \"5 \\\"many\\\"\" )\n"
        "\tdipswitch ( name \"Demo Sounds\" entry \"Off\" )\n"
        "\tdriver ( status good color preliminary sound good palettesize 32 blit plain )\n)\n\n"
        "game (\n\tname mpatrol\n\tdescription \"Moon Patrol\"\n\tyear 1982\n\tmanufacturer \"Irem\"\n"
        "\tchip ( type cpu name Z80 clock 4000000 )\n"
        "\tchip ( type audio name  )\n"
        "\tvideo ( screen raster orientation horizontal x 224 y 256 aspectx 2 aspecty 1 freq 59.500000 )\n"
        "\tsound ( channels 1 )\n\tinput ( players 0 )\n"
        "\tdriver ( status good color good sound good palettesize 32 blit plain )\n)\n\n"
        "game (\n\tname vecgame\n\tdescription \"A Vector Game\"\n\tyear 1982\n\tmanufacturer \"Vectors\"\n"
        "\tchip ( type cpu name Z80 clock 1500000 )\n"
        "\tvideo ( screen vector orientation horizontal aspectx 4 aspecty 3 freq 40.000000 )\n"
        "\tsound ( channels 0 )\n\tinput ( players 0 )\n"
        "\tdriver ( status good color good sound good palettesize 256 blit plain )\n)\n\n";
    EXPECT_EQ(fe({"-listinfo"}), expected);
    // Every game whatever the pattern and the clones modifier.
    EXPECT_EQ(fe({"-noclones", "-li", "vulcan"}), expected);
}

// No set on disk and no name given: said so plainly, not as a pattern "*"
// padded to eight places; a name given keeps its own line. (The program's
// own two games, in an empty folder.)
TEST_F(FrontendTest, VerifyingWithNoSetsSaysNoneWasFound)
{
    // The fixture's fe always starts the harness, so this small helper does the same work for the
    // program itself. The status is given in each call because the commands here fail on purpose.
    auto zyla = [&](std::vector<std::string> args, int status) {
        ProgramResult r = run_program(ZYLA_PROGRAM, args, dir, {"COLUMNS"});
        EXPECT_EQ(r.status, status);
        return r.out;
    };
    const std::string none = "no romsets found\nROM folders searched: \"roms\"\n";
    // Three spellings of the command must agree when nothing is found. The trace names the one in
    // use, since a failure inside the loop would otherwise not tell which it was.
    for (const char *command : {"-verifysets", "-verifyroms", "-vset"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(zyla({command}, 1), none);
        // An explicit "*" must read the same as giving no name at all.
        EXPECT_EQ(zyla({command, "*"}, 1), none);
    }
    EXPECT_EQ(zyla({"-verifysamples"}, 1), "no samplesets supported\n");
    // A pattern that was typed is repeated in the message, right-aligned in eight places: five
    // spaces and the three characters of "gr*".
    EXPECT_EQ(zyla({"-verifysets", "gr*"}, 1),
              "romset \"     gr*\" not found!\nROM folders searched: \"roms\"\n");
}

TEST_F(FrontendTest, VerifySetsInDirectoriesAndZipArchives)
{
    rom_sets();
    // Both Final Round sets are judged by the one folder roms/fround: froundl has none of its own
    // and finds its parent's fr_01.bin, which is 513 bytes long. No line is expected for
    // 785_h02.bin of gradius2, which is taken from the parent's folder, nor for gr_g03.bin, whose
    // data is present under other names. The parent's name follows in square brackets.
    const std::string bad_lines =
        "gradius2: 785_x01.bin     1024 bytes 49ead16d INCORRECT CHECKSUM: 5a984369\n"
        "gradius2: gr_r05.bin       256 bytes ROM NEEDS REDUMP\n"
        "romset gradius2 [vulcan] is bad\n"
        "fround  : fr_01.bin        512 bytes 2fcdf60c INCORRECT LENGTH:      513\n"
        "fround  : 785_h01.bin      512 bytes 335c952e NOT FOUND\n"
        "romset fround is bad\n"
        "froundl : fr_01.bin        512 bytes 7e4c28dd INCORRECT LENGTH:      513\n"
        "froundl : fr_02.bin        512 bytes 2fcdf60c NOT FOUND\n"
        "romset froundl [fround] is bad\n";
    // The file is present, but the list has no checksum to hold it against. Such a set is "best
    // available" and counts as OK.
    const std::string vulcan = "vulcan  : 785_s04.bin      256 bytes NO GOOD DUMP KNOWN\n"
                               "romset vulcan is best available\n";
    // grdius2a: its own ROM is missing, the parent's set is there: not found.
    std::string err;
    // Eight games less grdius2a make 7 found, and the three bad sets leave 4 OK. Those are vulcan
    // and the three games without ROMs, which this command counts but does not print.
    EXPECT_EQ(fe({"-verifyroms"}, &err, 2), vulcan + bad_lines + "7 romsets found, 4 were OK.\n");
    // One step for each of the eight games, including the one not found, with the fraction cut
    // off: 1 * 100 / 8 gives 12, and 3 * 100 / 8 gives 37.
    EXPECT_EQ(err, "12%\r25%\r37%\r50%\r62%\r75%\r87%\r100%\r");
    // This form also prints the sets that are good, between the bad ones and the total.
    EXPECT_EQ(fe({"-vset"}, nullptr, 2), vulcan + bad_lines +
                                 "romset Quoted is good\nromset mpatrol is good\nromset vecgame is good\n"
                                 "7 romsets found, 4 were OK.\n");
    // This form gives one result line for each set found and leaves out the lines about single
    // ROMs.
    EXPECT_EQ(fe({"-verifysets"}, nullptr, 2), "romset vulcan is best available\n"
                                   "romset gradius2 [vulcan] is bad\n"
                                   "romset fround is bad\n"
                                   "romset froundl [fround] is bad\n"
                                   "romset Quoted is good\nromset mpatrol is good\nromset vecgame is good\n"
                                   "7 romsets found, 4 were OK.\n");
    EXPECT_EQ(fe({"-verifyroms", "grdius2a"}, nullptr, 1),
              "romset \"grdius2a\" not found!\nROM folders searched: \"roms\"\n");
    // An unknown name is "not supported" rather than "not found", but the status is 1 in both
    // cases. The name is right-aligned in eight places, hence the two spaces.
    EXPECT_EQ(fe({"-verifyroms", "nosuch"}, nullptr, 1), "romset \"  nosuch\" not supported!\n");
    EXPECT_EQ(fe({"-verifyroms", "gradius2"}, nullptr, 2),
              "gradius2: 785_x01.bin     1024 bytes 49ead16d INCORRECT CHECKSUM: 5a984369\n"
              "gradius2: gr_r05.bin       256 bytes ROM NEEDS REDUMP\n"
              "romset gradius2 [vulcan] is bad\n"
              "1 romsets found, 0 were OK.\n");

    // Mended sets: the right image in the zip, the clone's own ROM in a folder.
    image("work/785_x01.bin", 5);
    // The archive from rom_sets is updated, not made anew. The corrected image replaces the wrong
    // one, while gr_r05.bin and other.bin stay in it, which the expected output below relies on.
    zip("roms/gradius2.zip", "work", "785_x01.bin");
    mkdir_p("roms/grdius2a");
    // Only the clone's own ROM is supplied. The shared 785_h02.bin is still found in the parent's
    // folder, and the nameless ROM cannot be supplied at all.
    image("roms/grdius2a/785_y01.bin", 7);
    // Status 0 is expected, because a ROM that needs a redump, or one that is absent with no good
    // dump known, does not make a set bad.
    EXPECT_EQ(fe({"-vset", "gr*"}), "gradius2: gr_r05.bin       256 bytes ROM NEEDS REDUMP\n"
                                    "romset gradius2 [vulcan] is best available\n"
                                    "grdius2a:                  256 bytes NOT FOUND - NO GOOD DUMP KNOWN\n"
                                    "romset grdius2a [vulcan] is best available\n"
                                    "2 romsets found, 2 were OK.\n");
}

// The directory of a zip only claims a CRC: verification checksums the
// member's data, so a member corrupted after zipping is found out.
TEST_F(FrontendTest, VerifyChecksumsTheDataOfZipMembers)
{
    mkdir_p("roms/vulcan");
    mkdir_p("work");
    image("roms/vulcan/785_h01.bin", 1);
    image("roms/vulcan/785_h02.bin", 2);
    image("roms/vulcan/785_g03.bin", 3);
    image("work/785_x01.bin", 5);
    image("work/gr_r05.bin", 6);
    image("work/other.bin", 3);
    // The command is written out because the zip helper does not pass -0. Stored members hold
    // their bytes uncompressed, so a byte of the image can be found and changed by its offset.
    std::string cmd = "cd '" + path("work") + "' && zip -q -X -0 '" + path("roms/gradius2.zip") +
                      "' 785_x01.bin gr_r05.bin other.bin";
    ASSERT_EQ(system(cmd.c_str()), 0) << "Info-ZIP zip is needed";
    const std::string good = "gradius2: gr_r05.bin       256 bytes ROM NEEDS REDUMP\n"
                             "romset gradius2 [vulcan] is best available\n"
                             "1 romsets found, 1 were OK.\n";
    // The intact archive has to pass first. Otherwise the failure expected later would not show
    // that the changed byte caused it.
    ASSERT_EQ(fe({"-verifyroms", "gradius2"}), good);
    // The first member is stored: its data follows a 30-byte header and
    // its name. Change one byte of it.
    std::string zipped = read_file(path("roms/gradius2.zip"));
    // Makes sure that the archive is laid out as assumed before a byte is changed by position: the
    // name of the first member, 11 characters, starts at offset 30. The -X option matters here,
    // since extra fields would stand between the name and the data.
    ASSERT_EQ(zipped.compare(30, 11, "785_x01.bin"), 0);
    // Offset 30 + 11 + 100 = 141 is byte 100 of the image. The length and the CRC recorded in the
    // archive stay as they were, so only a checksum of the data itself can show the change.
    zipped[30 + 11 + 100] ^= 0x5a;
    write_file(path("roms/gradius2.zip"), zipped);
    // The same byte is changed in a fresh copy of the image, so the checksum that the report must
    // show is computed rather than written down.
    std::string corrupted = frontend_rom_image(5, 1024);
    corrupted[100] ^= 0x5a;
    char found[16];
    // Eight digits with leading zeros, as the listings print them. The sixteen bytes leave room
    // for the digits and the closing zero.
    snprintf(found, sizeof found, "%08lx", crc32(0, (const Bytef *)corrupted.data(), 1024));
    std::string out = fe({"-verifyroms", "gradius2"}, nullptr, 2);
    EXPECT_NE(out.find(std::string("gradius2: 785_x01.bin     1024 bytes 49ead16d INCORRECT CHECKSUM: ") +
                       found + "\n"),
              std::string::npos) << out;
    EXPECT_NE(out.find("romset gradius2 [vulcan] is bad\n1 romsets found, 0 were OK.\n"),
              std::string::npos) << out;
}

TEST_F(FrontendTest, IdentifyFilesArchivesAndDirectories)
{
    mkdir_p("id/sub");
    mkdir_p("work");
    image("id/a_shared.bin", 2);
    image("id/b_bad.bin", 6);
    // Length 3000 is not a power of two and is reported as NOT A ROM. The next file, with 4096
    // bytes, is accepted as a possible ROM and ends as NO MATCH.
    write_file(path("id/c_odd.bin"), std::string(3000, 'x'));
    write_file(path("id/d_unknown.bin"), std::string(4096, 'y'));
    // Together with the empty file and the sub-directory, this is one of the entries that must
    // leave no line in the listing of the folder. The image is a known one, so it would show up if
    // hidden files were read.
    image("id/.hidden", 1);
    write_file(path("id/e_empty.bin"), "");
    image("id/sub/f.bin", 1);
    image("work/gr_r05.bin", 6);
    image("work/other.bin", 3);
    write_file(path("work/empty.bin"), "");
    write_file(path("work/z_unknown.bin"), std::string(4096, 'y'));
    // The archive mixes a bad dump, a good ROM, an empty file and an unknown one, so that each
    // case is also seen for members.
    zip("id/set.zip", "work", "gr_r05.bin other.bin empty.bin z_unknown.bin");
    // A named pipe is named and passed over, not read.
    ASSERT_EQ(system(("mkfifo '" + path("id/pipe.bin") + "'").c_str()), 0);

    const char *gr2 = "Gradius II - GOFER no Yabou (Japan New Ver.)";
    // Entries come in name order, and members of set.zip are listed under their own names. A file
    // that belongs to several sets gets one line for each, with blanks in place of the repeated
    // name: 785_h02.bin occurs in three sets. A pipe without a writer would block a reader
    // forever, so this call would hang if it were opened like a file.
    EXPECT_EQ(fe({"-romident", "id"}),
              std::string("a_shared.bin = 785_h02.bin   Vulcan Venture\n"
                          "             = 785_h02.bin   ") + gr2 + "\n"
              "             = 785_h02.bin   Gradius II - GOFER no Yabou (Japan Old Ver.)\n"
              "b_bad.bin    = (BAD) gr_r05.bin    " + gr2 + "\n"
              "c_odd.bin    NOT A ROM\n"
              "d_unknown.bin NO MATCH\n"
              "id/pipe.bin: not a regular file\n"
              "gr_r05.bin   = (BAD) gr_r05.bin    " + gr2 + "\n"
              "other.bin    = 785_g03.bin   Vulcan Venture\n"
              "             = gr_g03.bin    " + gr2 + "\n"
              "z_unknown.bin NO MATCH\n");
    EXPECT_EQ(fe({"-romident", path("id/a_shared.bin")}),
              std::string("a_shared.bin = 785_h02.bin   Vulcan Venture\n"
                          "             = 785_h02.bin   ") + gr2 + "\n"
              "             = 785_h02.bin   Gradius II - GOFER no Yabou (Japan Old Ver.)\n");
    // Naming the archive directly gives the same lines as meeting it in the folder, and empty.bin
    // is again left out.
    EXPECT_EQ(fe({"-romident", "id/set.zip"}),
              "gr_r05.bin   = (BAD) gr_r05.bin    " + std::string(gr2) + "\n"
              "other.bin    = 785_g03.bin   Vulcan Venture\n"
              "             = gr_g03.bin    " + gr2 + "\n"
              "z_unknown.bin NO MATCH\n");
    // Names are taken as they are spelled.
    EXPECT_EQ(fe({"-romident", "id/SET.ZIP"}), "id/SET.ZIP: No such file or directory\n");
    // A missing path is reported in the command's output, yet the status stays 0.
    EXPECT_EQ(fe({"-romident", "nothere"}), "nothere: No such file or directory\n");
    // A file given directly in a sub-directory is identified.
    EXPECT_EQ(fe({"-romident", "id/sub/f.bin"}), "f.bin        = 785_h01.bin   Vulcan Venture\n");

    // This command gives one verdict for the whole argument. The folder holds known and unknown
    // files, so it is partly known.
    EXPECT_EQ(fe({"-isknown", "id"}), "PARTKNOWN id\n");
    EXPECT_EQ(fe({"-isknown", "id/a_shared.bin"}), "KNOWN     id/a_shared.bin\n");
    EXPECT_EQ(fe({"-isknown", "id/set.zip"}), "PARTKNOWN id/set.zip\n");
    EXPECT_EQ(fe({"-isknown", "id/d_unknown.bin"}), "UNKNOWN   id/d_unknown.bin\n");
    // What -romident calls NOT A ROM becomes ERROR here, not UNKNOWN, and the status is still 0.
    EXPECT_EQ(fe({"-isknown", "id/c_odd.bin"}), "ERROR     id/c_odd.bin\n");
    // The folder was skipped when its parent was scanned, but it is read when named itself, and
    // its single file is known.
    EXPECT_EQ(fe({"-isknown", "id/sub"}), "KNOWN     id/sub\n");
    EXPECT_EQ(fe({"-isknown", "id/pipe.bin"}), "ERROR     id/pipe.bin\n");
}

} // namespace

// A damaged archive is told once, naming it, and makes its set bad (status
// 2), not missing.
TEST_F(FrontendTest, ADamagedArchiveIsABadSetToldOnce)
{
    mkdir_p("roms");
    // The file has the right name but none of the structure of a zip archive, so it is found and
    // then cannot be read.
    write_file(path("roms/fround.zip"), std::string(5000, 'x'));
    std::string out = fe({"-verifyroms", "fround"}, nullptr, 2);
    // Two ROMs are looked up, but the message about the archive must come only once. Because the
    // file exists, the set counts as found and bad, with its ROMs NOT FOUND, in contrast to the
    // "not found!" line and status 1 of a set with no file.
    EXPECT_EQ(out, "Error in zipfile roms/fround.zip\nThe zipfile seems to be corrupt, please check it\n"
                   "fround  : fr_01.bin        512 bytes 2fcdf60c NOT FOUND\n"
                   "fround  : 785_h01.bin      512 bytes 335c952e NOT FOUND\n"
                   "romset fround is bad\n"
                   "1 romsets found, 0 were OK.\n");
}
