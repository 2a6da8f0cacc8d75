// The zyla program, run headless on the board test set, against the user's
// own files that a bad neighbour once spoiled: a command in zyla.ini, a
// refused settings file, an overdumped ROM. Each run is bounded by
// `timeout -s KILL` and may not write a file larger than 16 MB.
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "run_program.h"
#include "support/zyla_test.h"

namespace {

class UserFiles : public TempDirTest {
protected:
    std::string path(const std::string &name) { return dir + "/" + name; }
    // The game for a few frames; the ROM warnings and the disclaimer are
    // passed by keys on standard input.
    ProgramResult zyla(std::vector<std::string> args, const std::string &rompath = ZYLA_TESTSET_ROMPATH)
    {
        std::vector<std::string> run = {"-s", "KILL", "60", "/usr/bin/prlimit", "--fsize=16777216",
                                        ZYLA_PROGRAM, "gradius2", "-rompath", rompath, "-nosound",
                                        "-nothrottle", "-frames_to_run", "30"};
        run.insert(run.end(), args.begin(), args.end());
        return run_program("/usr/bin/timeout", run, dir, {"COLUMNS", "ZYLA_HEADLESS=1"}, "xOKx");
    }
};

}  // namespace

// A command in an ini file is told and passed over: zyla.ini is not
// rewritten (its comments and unknown lines stay), no help is printed, and
// the game runs (its settings are saved at the end). So with a game's ini.
TEST_F(UserFiles, ACommandInAnIniFileIsPassedOverAndTheGameRuns)
{
    const std::string ini = "# my settings\ncc\nsamplerate 22050\nh\nmy_own_line 1\n";
    write_file(path("zyla.ini"), ini);
    write_file(path("gradius2.ini"), "verifyroms\n");
    ProgramResult r = zyla({});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_file(path("zyla.ini")), ini);
    EXPECT_NE(r.err.find("zyla.ini, line 2: cc is a command, not a setting\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("zyla.ini, line 4: h is a command, not a setting\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("gradius2.ini, line 1: verifyroms is a command, not a setting\n"),
              std::string::npos) << r.err;
    EXPECT_NE(r.err.find("error: unknown option my_own_line, on line 5 of file: zyla.ini\n"),
              std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Usage:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("romset"), std::string::npos) << r.out;
    EXPECT_TRUE(file_exists(path("cfg/gradius2.cfg")));
}

// A refused settings file is named with its reason on stderr and in
// error.log, and kept as cfg/gradius2.cfg.bad; the run writes a new one.
TEST_F(UserFiles, ARefusedSettingsFileIsToldAndKept)
{
    ASSERT_EQ(mkdir(path("cfg").c_str(), 0755), 0);
    const std::string mine = std::string("ZYLACFG\x09", 8) + std::string(40, '\x01');
    write_file(path("cfg/gradius2.cfg"), mine);
    ProgramResult r = zyla({"-log"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string told = "settings file cfg/gradius2.cfg refused: unknown version 9; kept as "
                             "cfg/gradius2.cfg.bad\n";
    EXPECT_NE(r.err.find(told), std::string::npos) << r.err;
    EXPECT_NE(read_file(path("error.log")).find(told), std::string::npos);
    EXPECT_EQ(read_file(path("cfg/gradius2.cfg.bad")), mine);
    EXPECT_EQ(read_file(path("cfg/gradius2.cfg")).substr(0, 8), std::string("ZYLACFG\x08", 8));
}

// 4,096 bytes appended to 785_g14.d8: only its rows' 16 KiB are read, but
// the CRC told is the whole file's, beside its wrong length.
TEST_F(UserFiles, AnOverdumpedRomIsToldWithTheWholeFilesCrc)
{
    const std::string set = std::string(ZYLA_TESTSET_ROMPATH) + "/gradius2/";
    ASSERT_EQ(mkdir(path("roms").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(path("roms/gradius2").c_str(), 0755), 0);
    for (const auto &entry : std::filesystem::directory_iterator(set)) {
        const std::string name = entry.path().filename().string();
        if (name != "785_g14.d8") {
            ASSERT_EQ(symlink(entry.path().c_str(), path("roms/gradius2/" + name).c_str()), 0);
        }
    }
    std::string rom = read_file(set + "785_g14.d8");
    ASSERT_EQ(rom.size(), 0x4000u);
    rom += std::string(4096, '\xA5');
    write_file(path("roms/gradius2/785_g14.d8"), rom);
    char line[160];
    snprintf(line, sizeof line,
             "785_g14.d8   WRONG LENGTH (expected: 00004000 found: 00005000)\n"
             "785_g14.d8   WRONG CRC (expected: 9dcdad9d found: %08x)\n",
             (unsigned)crc32(0, (const Bytef *)rom.data(), (uInt)rom.size()));
    ProgramResult r = zyla({}, "roms");
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(line), std::string::npos) << r.out;
}
