// ROM loading into memory regions: layouts, checks, the report and its
// prompt, definition errors, regions and the list walkers.
#include "romload.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "cpuintrf.h"
#include "driver.h"
#include "host/config.h"
#include "host/fileio.h"
#include "zyla.h"
#include "support/zyla_test.h"


namespace {

using Bytes = std::vector<UINT8>;

// Each byte is seed + 7 * i, plus one more for every 256 bytes passed, cut to 8 bits. With seed 1
// the file starts 1, 8, 15, and byte 256 is 2 instead of 1, so a block loaded at the wrong
// 256-byte offset shows up as a difference.
Bytes pattern(size_t n, UINT8 seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (UINT8)(seed + i * 7 + (i >> 8));
    return b;
}

// The zlib CRC-32 of the whole buffer, the value the ROM rows carry for a good file.
UINT32 crc_of(const Bytes &b)
{
    return (UINT32)crc32(0L, b.data(), (uInt)b.size());
}

// Gives the loader a machine of its own: the global Machine points at a zeroed record whose game
// is gradius2 with vulcan as its parent, and the ROM path is a fresh directory. A test writes its
// files there, calls load() with a row list, and then looks at the return value, the report and
// the regions.
class RomloadTest : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved_machine = nullptr;
    MachineDescription desc{};
    GameRecord root{};
    GameRecord parent{};
    GameRecord game{};
    std::string dir;
    std::string out;      // standard output of the last load

    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = test_temp_dir("romload");
        ASSERT_FALSE(dir.empty());
        fileio_set_option("rompath", dir.c_str());
        root.name = "";
        parent.name = "vulcan";
        parent.parent = &root;
        game.name = "gradius2";
        game.parent = &parent;
        saved_machine = Machine;
        Machine = &machine;
        machine.gamedrv = &game;
        machine.drv = &desc;
        machine.sample_rate = 44100;
        // Without this a load that ends in a warning would stop at the key prompt. The prompt has
        // its own test, which turns the option off again.
        core_options.warnings_no_wait = 1;
        error_printed = 0;
    }

    void TearDown() override
    {
        // The regions belong to machine, so they are freed while Machine still points to it. Going
        // by slot number reaches each of them even when several share a type, which a single free
        // by type code would not.
        for (int i = 0; i < MAX_MEMORY_REGIONS; i++)
            region_free(i);
        Machine = saved_machine;
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }

    // Creates one folder level at most, so path may be "file" or "folder/file" and nothing deeper.
    // The result of mkdir is ignored because the folder is often there already. The ASSERT lines
    // return from this helper alone; the test that called it goes on.
    void write_file(const std::string &path, const Bytes &data)
    {
        std::string full = dir + "/" + path;
        std::string sub = full.substr(0, full.rfind('/'));
        mkdir(sub.c_str(), 0755);
        FILE *f = fopen(full.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
        fclose(f);
    }

    void write_rom(const char *name, const Bytes &data, const char *set = "gradius2")
    {
        write_file(std::string(set) + "/" + name, data);
    }

    // Runs readroms() on the list with standard output captured into out. The result is 0 when the
    // game can run, warnings included, and 1 when it cannot. After a 0 the regions stay allocated,
    // so a test that loads the same type again frees them in between.
    int load(const RomModule *list)
    {
        game.rom_list = list;
        testing::internal::CaptureStdout();
        int result = readroms();
        out = testing::internal::GetCapturedStdout();
        return result;
    }

    // The report: the output without the loading lines (each ends in '\r').
    std::string report() const
    {
        // The last '\r' ends the last loading line, and what follows it is the report. A clean
        // load therefore gives an empty string, and output with no loading line at all is returned
        // whole.
        size_t cr = out.rfind('\r');
        return cr == std::string::npos ? out : out.substr(cr + 1);
    }

    // Returns a copy, which stays valid after region_free. An absent region comes back as an empty
    // vector, so a comparison fails with a readable message instead of reading through a null
    // pointer.
    Bytes region(UINT32 type) const
    {
        const UINT8 *p = region_data((int)type);
        return p ? Bytes(p, p + region_length((int)type)) : Bytes();
    }
};

TEST_F(RomloadTest, TwoFilesInterleaveByteByByte)
{
    Bytes even = pattern(0x10000, 1), odd = pattern(0x10000, 99);
    write_rom("even.bin", even);
    write_rom("odd.bin", odd);
    // With SKIP1 each file byte is followed by one untouched byte. The first file lands on 0, 2, 4
    // and so on, the second on 1, 3, 5, and its last byte falls on 1 + 2 * 0xffff = 0x1ffff, the
    // end of the region.
    const RomModule list[] = {
        rom_region(0x20000, REGION_USER1),
        rom_load("even.bin", 0, 0x10000, crc_of(even), ROMLOAD_SKIP1),
        rom_load("odd.bin", 1, 0x10000, crc_of(odd), ROMLOAD_SKIP1),
        rom_end(),
    };
    ASSERT_EQ(load(list), 0) << out;
    EXPECT_EQ(report(), "");
    Bytes r = region(REGION_USER1);
    ASSERT_EQ(r.size(), 0x20000u);
    for (size_t i = 0; i < 0x10000; i++) {
        ASSERT_EQ(r[2 * i], even[i]) << i;
        ASSERT_EQ(r[2 * i + 1], odd[i]) << i;
    }
    // The loading line pads the name to 12 columns and ends in '\r', which is what report() cuts
    // at.
    EXPECT_NE(out.find("loading even.bin    \r"), std::string::npos);
}

TEST_F(RomloadTest, ByteOrderOfRegions)
{
    // 68000 regions follow the CPU's bus; others their width and order flags.
    // A 68000 type record: 16-bit big-endian bus.
    CpuTypeRecord m68k{};
    m68k.id = CPU_TYPE_M68000;
    m68k.databus_width = 16;
    m68k.endianess = 1;
    cpuintrf_set_type_record(CPU_TYPE_M68000, &m68k);
    // Two CPUs are 68000s and the third is left unset, so CPU2 and CPU3 regions with the same
    // flags of 0 can be told apart below.
    desc.cpus[0].type = CPU_TYPE_M68000;
    desc.cpus[1].type = CPU_TYPE_M68000;
    Bytes data = { 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07 };
    write_rom("d.bin", data);
    // The file holds 0 to 7. Big-endian data is stored with the bytes of each unit reversed: pairs
    // for 16 bits (1, 0, 3, 2), fours for 32 bits (3, 2, 1, 0) and all eight for 64 bits. The
    // width flag or the order flag alone changes nothing. Inversion flips each bit, so 0x00
    // becomes 0xff and 0x07 becomes 0xf8.
    struct Case {
        UINT32 type, flags;
        Bytes expect;
    } cases[] = {
        { REGION_CPU2, 0, { 1, 0, 3, 2, 5, 4, 7, 6 } },
        { REGION_USER1, REGIONFLAG_16BIT | REGIONFLAG_BIG_ENDIAN_DATA, { 1, 0, 3, 2, 5, 4, 7, 6 } },
        { REGION_USER1, REGIONFLAG_32BIT | REGIONFLAG_BIG_ENDIAN_DATA, { 3, 2, 1, 0, 7, 6, 5, 4 } },
        { REGION_USER1, REGIONFLAG_64BIT | REGIONFLAG_BIG_ENDIAN_DATA, { 7, 6, 5, 4, 3, 2, 1, 0 } },
        { REGION_USER1, REGIONFLAG_16BIT, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { REGION_USER1, REGIONFLAG_BIG_ENDIAN_DATA, { 0, 1, 2, 3, 4, 5, 6, 7 } },
        { REGION_CPU3, 0, { 0, 1, 2, 3, 4, 5, 6, 7 } },   // no third CPU
        { REGION_USER1, REGIONFLAG_INVERTED, { 0xff, 0xfe, 0xfd, 0xfc, 0xfb, 0xfa, 0xf9, 0xf8 } },
    };
    for (const Case &c : cases) {
        const RomModule list[] = {
            rom_region(8, c.type, c.flags),
            rom_load("d.bin", 0, 8, crc_of(data)),
            rom_end(),
        };
        ASSERT_EQ(load(list), 0) << out;
        EXPECT_EQ(region(c.type), c.expect) << std::hex << c.type << " flags " << c.flags;
        // A type code answers with the first slot of that type, so a region left here could be
        // read in place of the next case's.
        region_free((int)c.type);
    }
    // The record is a local of this test, so the type's entry is cleared before the record goes
    // out of scope.
    cpuintrf_set_type_record(CPU_TYPE_M68000, nullptr);
}

TEST_F(RomloadTest, LayoutsFillsCopiesContinuesAndReloads)
{
    Bytes a = { 0x12, 0x34, 0x56, 0x78 };
    write_rom("a.bin", a);
    UINT32 ca = crc_of(a);
    // Each case loads the bytes 12 34 56 78. Reversed groups of 2 with a skip of 2 give 34 12, two
    // untouched bytes, then 78 56. Both nibble modes take the low nibble of the file byte:
    // NIBBLE_HIGH puts it in the upper half (0x12 over 0xaa gives 0x2a), NIBBLE_LOW in the lower
    // half (0x12 over 0xa0 gives 0xa2). The other half keeps the fill value.
    struct Case {
        const char *what;
        // The rows come without an end row, which the loop adds. In rom_copy the numbers are
        // source offset, target offset and length: 1, 6, 2 takes 34 56 from offset 1 to offset 6.
        // The continue at 5 keeps the load's SKIP1, so its two bytes land on 5 and 7.
        std::vector<RomModule> rows;
        Bytes expect;
    } cases[] = {
        { "reverse groups of 2 with skip 2",
          { rom_region(8, REGION_USER1),
            rom_load("a.bin", 0, 4, ca, ROMLOAD_GROUP(2) | ROMLOAD_SKIP(2) | ROMLOAD_REVERSE) },
          { 0x34, 0x12, 0, 0, 0x78, 0x56, 0, 0 } },
        { "groups of 2 without reversal",
          { rom_region(4, REGION_USER1), rom_load("a.bin", 0, 4, ca, ROMLOAD_GROUP(2)) },
          { 0x12, 0x34, 0x56, 0x78 } },
        { "low then high nibbles",
          { rom_region(4, REGION_USER1, REGIONFLAG_FILLVALUE(0xaa)),
            rom_load("a.bin", 0, 4, ca, ROMLOAD_NIBBLE_HIGH) },
          { 0x2a, 0x4a, 0x6a, 0x8a } },
        { "low nibble keeps the high one",
          { rom_region(4, REGION_USER1, REGIONFLAG_FILLVALUE(0xa0)),
            rom_load("a.bin", 0, 4, ca, ROMLOAD_NIBBLE_LOW) },
          { 0xa2, 0xa4, 0xa6, 0xa8 } },
        { "prefill, fill and copy",
          { rom_region(8, REGION_USER1, REGIONFLAG_FILLVALUE(0x55)),
            rom_load("a.bin", 0, 4, ca),
            rom_fill(4, 2, 0xee),
            rom_copy(REGION_USER1, 1, 6, 2) },
          { 0x12, 0x34, 0x56, 0x78, 0xee, 0xee, 0x34, 0x56 } },
        { "continue goes on in the same file with the load's layout",
          { rom_region(8, REGION_USER1),
            rom_load("a.bin", 0, 2, ca, ROMLOAD_SKIP1),
            rom_continue(5, 2) },
          { 0x12, 0, 0x34, 0, 0, 0x56, 0, 0x78 } },
        { "reload starts the file again",
          { rom_region(8, REGION_USER1), rom_load("a.bin", 0, 4, ca), rom_reload(4, 4) },
          { 0x12, 0x34, 0x56, 0x78, 0x12, 0x34, 0x56, 0x78 } },
    };
    for (Case &c : cases) {
        c.rows.push_back(rom_end());
        ASSERT_EQ(load(c.rows.data()), 0) << c.what << "\n" << out;
        // No report line also means the lengths added up. A load of 2 and a continue of 2 count as
        // the file's 4 bytes, while a reload of 4 is not added to the load's 4.
        EXPECT_EQ(report(), "") << c.what;
        EXPECT_EQ(region(REGION_USER1), c.expect) << c.what;
        region_free(REGION_USER1);
    }
}

TEST_F(RomloadTest, ShortFileLeavesTheRestAsFilled)
{
    // The rows ask for 6 bytes of a 3-byte file. That is a warning and no failure: the three bytes
    // are loaded, and the region keeps its fill value from there on.
    Bytes a = { 1, 2, 3 };
    write_rom("a.bin", a);
    const RomModule straight[] = {
        rom_region(6, REGION_USER1, REGIONFLAG_FILLVALUE(0x99)),
        rom_load("a.bin", 0, 6, crc_of(a)),
        rom_end(),
    };
    ASSERT_EQ(load(straight), 0);
    EXPECT_EQ(region(REGION_USER1), Bytes({ 1, 2, 3, 0x99, 0x99, 0x99 }));
    // Searching backwards from position 0 can match at the start alone, so this tests that the
    // report begins with the line. Lengths are printed as eight hex digits.
    EXPECT_EQ(report().rfind("a.bin        WRONG LENGTH (expected: 00000006 found: 00000003)\n", 0), 0u)
        << report();
    region_free(REGION_USER1);

    const RomModule spread[] = {
        rom_region(12, REGION_USER1, REGIONFLAG_FILLVALUE(0x99)),
        rom_load("a.bin", 0, 6, crc_of(a), ROMLOAD_SKIP1),
        rom_end(),
    };
    ASSERT_EQ(load(spread), 0);
    // Bytes 0, 2 and 4 come from the file. The skipped bytes between them and everything after the
    // file's end keep 0x99.
    EXPECT_EQ(region(REGION_USER1), Bytes({ 1, 0x99, 2, 0x99, 3, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99 }));
}

TEST_F(RomloadTest, ReportLinesAndTheirOutcome)
{
    Bytes a = pattern(16, 3);
    write_rom("a.bin", a);
    UINT32 ca = crc_of(a);
    // The CRC in the row picks the line. The complement of the file's real CRC means a dump known
    // to be bad, 0 means no good dump is known, and another mismatch is a wrong CRC. A missing
    // file stops the game unless its CRC is 0 or the row says it may be missing. The wrong CRC
    // case stops at "found: ", as the value after it is computed and is checked further down.
    struct Case {
        RomModule row;
        const char *line;
        int result;
    } cases[] = {
        { rom_load("a.bin", 0, 16, ~ca), "a.bin        ROM NEEDS REDUMP\n", 0 },
        { rom_load("a.bin", 0, 16, 0x12345678),
          "a.bin        WRONG CRC (expected: 12345678 found: " , 0 },
        { rom_load("a.bin", 0, 8, ca), "a.bin        WRONG LENGTH (expected: 00000008 found: 00000010)\n", 0 },
        { rom_load("a.bin", 0, 16, 0), "a.bin        NO GOOD DUMP KNOWN\n", 0 },
        { rom_load("gone.bin", 0, 16, 0x1234), "gone.bin     NOT FOUND\n", 1 },
        { rom_load("gone.bin", 0, 16, 0), "gone.bin     NOT FOUND (NO GOOD DUMP KNOWN)\n", 0 },
        { rom_load("gone.bin", 0, 16, 0x1234, ROMLOAD_MAY_BE_MISSING),
          "OPTIONAL gone.bin     NOT FOUND\n", 0 },
    };
    for (const Case &c : cases) {
        const RomModule list[] = { rom_region(16, REGION_USER1), c.row, rom_end() };
        // A failing load sets this to 1, so it is cleared before each case for the checks below to
        // tell the two outcomes apart.
        error_printed = 0;
        EXPECT_EQ(load(list), c.result) << out;
        std::string r = report();
        EXPECT_EQ(r.rfind(c.line, 0), 0u) << r;
        if (c.result) {
            EXPECT_NE(r.find("\nERROR: required files are missing, the game cannot be run.\n"),
                      std::string::npos) << r;
            EXPECT_EQ(error_printed, 1);
            EXPECT_EQ(region_data(REGION_USER1), nullptr);   // every region freed
        } else {
            EXPECT_NE(r.find("\nWARNING: the game might not run correctly.\n"), std::string::npos) << r;
            EXPECT_EQ(error_printed, 0);
            EXPECT_NE(region_data(REGION_USER1), nullptr);
        }
        // Does nothing after a failed load, which has freed its regions already.
        region_free(REGION_USER1);
    }
    // A redump is still loaded; a wrong CRC shows both values.
    const RomModule list[] = { rom_region(16, REGION_USER1), rom_load("a.bin", 0, 16, ~ca), rom_end() };
    ASSERT_EQ(load(list), 0);
    EXPECT_EQ(region(REGION_USER1), a);
    char wrong[96];
    snprintf(wrong, sizeof wrong, "WRONG CRC (expected: 12345678 found: %08x)\n", ca);
    // Uses another region type because the USER1 region of the load above is still allocated.
    const RomModule list2[] = { rom_region(16, REGION_USER2), rom_load("a.bin", 0, 16, 0x12345678), rom_end() };
    ASSERT_EQ(load(list2), 0);
    EXPECT_NE(report().find(wrong), std::string::npos) << report();
}

TEST_F(RomloadTest, SoundRegionSkippedWithSoundOff)
{
    const RomModule list[] = {
        rom_region(16, REGION_SOUND1, REGIONFLAG_NEEDS_SOUND),
        rom_load("samples.bin", 0, 16, 0x1234),
        rom_region(4, REGION_USER1),
        rom_fill(0, 4, 0x77),
        rom_end(),
    };
    // With a sample rate of 0 the loader passes over the sound region together with its file rows.
    // The missing samples.bin is not even looked for, and the region after it still has to be
    // filled.
    machine.sample_rate = 0;
    ASSERT_EQ(load(list), 0) << out;
    EXPECT_EQ(report(), "");
    EXPECT_EQ(out.find("samples.bin"), std::string::npos);
    EXPECT_EQ(region_data(REGION_SOUND1), nullptr);
    EXPECT_EQ(region(REGION_USER1), Bytes(4, 0x77));

    // The same list with sound on now needs samples.bin, so the missing file fails the load.
    machine.sample_rate = 44100;
    EXPECT_EQ(load(list), 1);
    EXPECT_NE(report().find("samples.bin  NOT FOUND\n"), std::string::npos) << out;
}

// Keys pressed in turn; the held set is what down() answers.
struct FakeKeys {
    // The script of answers, one for each call. An entry of 0x8000 stands for a call that finds no
    // new key.
    std::vector<UINT32> presses;
    size_t next = 0;
    // Grows with each press and is not emptied by a release, so a Control key pressed early in the
    // script still counts as down when a later key arrives.
    std::vector<UINT32> held;
};
FakeKeys fake;

UINT32 fake_first_new_press()
{
    // A script that has run out answers "no key" from then on. A script should therefore end with
    // the key that is expected to end the prompt.
    if (fake.next >= fake.presses.size())
        return 0x8000;
    UINT32 code = fake.presses[fake.next++];
    fake.held.push_back(code);
    return code;
}

int fake_down(UINT32 code)
{
    for (UINT32 c : fake.held)
        if (c == code)
            return 1;
    return 0;
}

const RomloadKeys fake_keys = { fake_first_new_press, fake_down };

TEST_F(RomloadTest, WarningsWaitForAKeyAndControlCAborts)
{
    const RomModule list[] = {
        rom_region(16, REGION_USER1),
        rom_load("gone.bin", 0, 16, 0x1234, ROMLOAD_MAY_BE_MISSING),
        rom_end(),
    };
    core_options.warnings_no_wait = 0;
    romload_set_keys(&fake_keys);
    // none is the same value fake_first_new_press gives for no key; the others are key codes as
    // the loader numbers them.
    const UINT32 none = 0x8000, lcontrol = 95, c = 2, space = 74;

    fake = FakeKeys{ { none, none, space }, 0, {} };
    EXPECT_EQ(load(list), 0);
    // All three entries were used, so the prompt asked again after each empty answer and the space
    // ended it.
    EXPECT_EQ(fake.next, 3u);
    EXPECT_NE(report().find("WARNING: the game might not run correctly.\nPress any key to continue\n"),
              std::string::npos) << report();
    EXPECT_NE(region_data(REGION_USER1), nullptr);
    region_free(REGION_USER1);

    // Control alone does not end the prompt: the loader goes on to the third entry, where C
    // arrives with Control still held. That makes the load fail with 1 and frees the region,
    // although the missing file was optional.
    fake = FakeKeys{ { lcontrol, none, c }, 0, {} };
    EXPECT_EQ(load(list), 1);
    EXPECT_EQ(fake.next, 3u);
    EXPECT_EQ(region_data(REGION_USER1), nullptr);

    // With the no-wait option nothing is asked.
    core_options.warnings_no_wait = 1;
    fake = FakeKeys{ { space }, 0, {} };
    EXPECT_EQ(load(list), 0);
    // The script was not touched, so the loader did not ask for a key at all.
    EXPECT_EQ(fake.next, 0u);
    EXPECT_EQ(report().find("Press any key"), std::string::npos);
}

TEST_F(RomloadTest, DefinitionErrors)
{
    Bytes a = pattern(16, 5);
    write_rom("a.bin", a);
    UINT32 ca = crc_of(a);
    // Most cases miss a limit by a little. The fill at 8 of 16 bytes would end at 24, past a
    // region of 16, and the copy from 14 of 4 bytes would read up to 18. The SKIP1 load at 2 puts
    // its sixteenth byte at 2 + 15 * 2 = 32, one past the last byte of a 32-byte region. A length
    // of 0x101 has no length code and so counts as invalid.
    struct Case {
        std::vector<RomModule> rows;
        const char *message;
    } cases[] = {
        { { rom_load("a.bin", 0, 16, ca) }, "Error: missing ROM_REGION header\n" },
        { { rom_region(16, REGION_USER1), rom_continue(0, 16) },
          "Error in RomModule definition: ROM_CONTINUE not preceded by ROM_LOAD\n" },
        { { rom_region(16, REGION_USER1), rom_reload(0, 16) },
          "Error in RomModule definition: ROM_RELOAD not preceded by ROM_LOAD\n" },
        { { rom_region(16, REGION_USER1), rom_fill(8, 16, 0) },
          "Error in RomModule definition: FILL out of memory region space\n" },
        { { rom_region(16, REGION_USER1), rom_fill(0, 0, 0) },
          "Error in RomModule definition: FILL has an invalid length\n" },
        { { rom_region(16, REGION_USER1), rom_copy(REGION_USER1, 0, 8, 16) },
          "Error in RomModule definition: COPY out of target memory region space\n" },
        { { rom_region(16, REGION_USER1), rom_copy(REGION_USER1, 0, 0, 0) },
          "Error in RomModule definition: COPY has an invalid length\n" },
        { { rom_region(16, REGION_USER1), rom_copy(REGION_USER2, 0, 0, 4) },
          "Error in RomModule definition: COPY from an invalid region\n" },
        { { rom_region(16, REGION_USER1), rom_copy(REGION_USER1, 14, 0, 4) },
          "Error in RomModule definition: COPY out of source memory region space\n" },
        { { rom_region(16, REGION_USER1), rom_load("a.bin", 0, 15, ca, ROMLOAD_GROUP(2)) },
          "Error in RomModule definition: a.bin length not an even multiple of group size\n" },
        { { rom_region(16, REGION_USER1), rom_load("a.bin", 1, 16, ca) },
          "Error in RomModule definition: a.bin out of memory region space\n" },
        { { rom_region(32, REGION_USER1), rom_load("a.bin", 2, 16, ca, ROMLOAD_SKIP1) },
          "Error in RomModule definition: a.bin out of memory region space\n" },
        { { rom_region(16, REGION_USER1), rom_load("a.bin", 0, 0, ca) },
          "Error in RomModule definition: a.bin has an invalid length\n" },
        { { rom_region(16, REGION_USER1), rom_load("a.bin", 0, 0x101, ca) },   // no exact encoding
          "Error in RomModule definition: a.bin has an invalid length\n" },
        { { rom_region(16, REGION_USER1), RomModule{ nullptr, 0, romload_length_code(16), 0 } },
          "Error in RomModule definition: ROM_LOAD without a file name\n" },
    };
    for (Case &c : cases) {
        c.rows.push_back(rom_end());
        EXPECT_EQ(load(c.rows.data()), 1) << c.message;
        // Looks through the whole output, since a definition error can come after loading lines or
        // before the first of them.
        EXPECT_NE(out.find(c.message), std::string::npos) << "wanted " << c.message << "got " << out;
        // A definition error leaves no region behind, not even one that was allocated before the
        // bad row was reached.
        EXPECT_EQ(region_data(REGION_USER1), nullptr) << c.message;
    }

    // All 32 slots in use: the region cannot be allocated.
    for (int i = 0; i < MAX_MEMORY_REGIONS; i++)
        ASSERT_EQ(region_new(REGION_GFX1, 4, 0), 0);
    // The slots were filled with another type, so it is the lack of a free slot that fails here.
    // TearDown frees them by number.
    const RomModule full[] = { rom_region(16, REGION_USER1), rom_end() };
    EXPECT_EQ(load(full), 1);
    EXPECT_NE(out.find("Error: unable to allocate memory for region 154\n"), std::string::npos) << out;
}

TEST_F(RomloadTest, FilesFoundThroughParentsAndByCrc)
{
    Bytes a = pattern(32, 7), b = pattern(32, 11);
    // The game has no folder or zip of its own here, so a.bin can come from the parent's folder
    // alone.
    write_rom("a.bin", a, "vulcan");
    // b is stored in the parent's zip under another name: found by its CRC.
    write_file("src/other.bin", b);
    // The zip is made from inside src so that its member is stored without a folder. src is not a
    // set of this game, so the loose copy left there does not count.
    std::string cmd = "cd '" + dir + "/src' && zip -q '" + dir + "/vulcan.zip' other.bin";
    ASSERT_EQ(system(cmd.c_str()), 0);
    const RomModule list[] = {
        rom_region(64, REGION_USER1),
        rom_load("a.bin", 0, 32, crc_of(a)),
        rom_load("b.bin", 32, 32, crc_of(b)),
        rom_end(),
    };
    ASSERT_EQ(load(list), 0) << out;
    EXPECT_EQ(report(), "");
    // The region should hold a in its first 32 bytes and b in the next 32, with an empty report: a
    // match by CRC under another name is not worth a warning.
    Bytes expect = a;
    expect.insert(expect.end(), b.begin(), b.end());
    EXPECT_EQ(region(REGION_USER1), expect);
}

// An overdump whose first bytes are the good dump: the region holds the
// good bytes, and the report gives both its length and the whole file's CRC
// (a plain file's rest streamed for it, a zip member's from the directory),
// so its WRONG CRC line is not lost.
TEST_F(RomloadTest, AnOverdumpWithAGoodPrefixIsToldByTheWholeFilesCrc)
{
    Bytes good = pattern(0x4000, 5);
    Bytes over = good;
    // 0x4000 good bytes and 4096 zeros make 0x5000, the length the report has to give as found.
    over.insert(over.end(), 4096, 0);
    write_rom("a.bin", over);
    write_file("src/b.bin", over);
    // a.bin stays a plain file in the set's folder and b.bin goes into the set's zip, so the loop
    // below takes both ways of reading a file.
    std::string cmd = "cd '" + dir + "/src' && zip -q '" + dir + "/gradius2.zip' b.bin";
    ASSERT_EQ(system(cmd.c_str()), 0);
    for (const char *name : {"a.bin", "b.bin"}) {
        SCOPED_TRACE(name);
        const RomModule list[] = {rom_region(0x4000, REGION_USER1), rom_load(name, 0, 0x4000, crc_of(good)),
                                  rom_end()};
        ASSERT_EQ(load(list), 0) << out;
        char lines[256];
        // The whole report is compared, so no other line may appear. The CRC given as found covers
        // all 0x5000 bytes; one taken over the 0x4000 bytes loaded would equal the expected CRC
        // and hide the mismatch.
        snprintf(lines, sizeof lines,
                 "%-12s WRONG LENGTH (expected: 00004000 found: 00005000)\n"
                 "%-12s WRONG CRC (expected: %08x found: %08x)\n"
                 "WARNING: the game might not run correctly.\n",
                 name, name, (unsigned)crc_of(good), (unsigned)crc_of(over));
        EXPECT_EQ(report(), lines);
        EXPECT_EQ(region(REGION_USER1), good);
        region_free(REGION_USER1);
    }
}

// A set that is not there at all (no folder or zip of the game or its
// parent along the ROM path) is said so before its "NOT FOUND" lines; a
// set that is there, however empty, or a parent's, is not.
TEST_F(RomloadTest, AnAbsentSetIsSaidFirst)
{
    // One required and one optional file, both missing. The required one makes the load fail in
    // each case, whatever the path holds.
    const RomModule list[] = {rom_region(16, REGION_USER1), rom_load("a.bin", 0, 16, 0x1234),
                              rom_load("b.bin", 0, 16, 0x5678, ROMLOAD_MAY_BE_MISSING), rom_end()};
    const std::string absent =
        "no gradius2/ folder or gradius2.zip was found along the rom path "
        "(nor vulcan/ or vulcan.zip, its parent's)\n"
        "a.bin        NOT FOUND\n";
    // A trailing slash in made asks for a folder, another name for a file, and null for an empty
    // path. The last entry, gradius2a/, shows that a folder whose name merely starts with the
    // set's name does not count as the set.
    struct Case {
        const char *made;   // what the ROM path holds
        bool said;
    } cases[] = {
        {nullptr, true},
        {"gradius2/", false},
        {"gradius2.zip", false},
        {"vulcan/", false},
        {"vulcan.zip", false},
        {"gradius2a/", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.made ? c.made : "nothing");
        // The star stands outside the quotes so that the shell expands it, which empties the
        // directory but keeps the directory itself.
        ASSERT_EQ(system(("rm -rf '" + dir + "'/* && mkdir -p '" + dir + "'").c_str()), 0);
        if (c.made && c.made[strlen(c.made) - 1] == '/')
            ASSERT_EQ(mkdir((dir + "/" + c.made).c_str(), 0755), 0);
        else if (c.made)
            write_file(c.made, Bytes(22, 0));   // only its name counts here
        // The files on the ROM path have just changed, so lookups remembered from the case before
        // must not be used again.
        stat_cache_flush();
        error_printed = 0;
        EXPECT_EQ(load(list), 1);
        std::string r = report();
        // Compares in both directions: the sentence must open the report when the set is absent
        // and must not open it otherwise.
        EXPECT_EQ(r.rfind(absent, 0) == 0, c.said) << r;
        EXPECT_NE(r.find("a.bin        NOT FOUND\n"), std::string::npos) << r;
        region_free(REGION_USER1);
    }
}

TEST_F(RomloadTest, ReportStaysWithinItsBuffer)
{
    // 400 missing files give far more than 4096 bytes of lines: the report
    // keeps what fits and still ends with its closing line.
    std::vector<std::string> names;
    // All names are made before the first row takes a c_str() pointer, as a growing vector can
    // move its strings and leave such pointers dangling. The lines are 29 to 31 bytes long, about
    // 12000 bytes together.
    for (int i = 0; i < 400; i++)
        names.push_back("missing_file_" + std::to_string(i) + ".bin");
    std::vector<RomModule> rows = { rom_region(16, REGION_USER1) };
    for (const std::string &n : names)
        rows.push_back(rom_load(n.c_str(), 0, 16, 0x1000 + (UINT32)rows.size()));
    rows.push_back(rom_end());
    EXPECT_EQ(load(rows.data()), 1);
    std::string r = report();
    EXPECT_LT(r.size(), 4096u);
    EXPECT_NE(r.find("missing_file_0.bin NOT FOUND\n"), std::string::npos);
    const std::string closing = "ERROR: required files are missing, the game cannot be run.\n";
    ASSERT_GE(r.size(), closing.size());
    // The closing line has to be the very end of the report, so room for it must be left when the
    // file lines are cut short.
    EXPECT_EQ(r.substr(r.size() - closing.size()), closing);
}

TEST_F(RomloadTest, RegionSlots)
{
    // Slot numbers address the slot directly; type codes the first of that type.
    ASSERT_EQ(region_new(3, 50, 0), 0);
    ASSERT_EQ(region_new(3, 100, 0), 0);   // the first block is freed, not lost
    EXPECT_EQ(region_length(3), 100u);
    EXPECT_NE(region_data(3), nullptr);
    // A region made by slot number has no type, so a search by type code does not find it.
    EXPECT_EQ(machine.regions[3].type, 0u);

    ASSERT_EQ(region_new(REGION_GFX2, 64, REGIONFLAG_16BIT), 0);
    ASSERT_EQ(region_new(REGION_GFX2, 32, 0), 0);
    // A type code takes the lowest free slot, here 0, although slot 3 was filled earlier.
    EXPECT_EQ(machine.regions[0].type, (UINT32)REGION_GFX2);
    EXPECT_EQ(machine.regions[0].flags, REGIONFLAG_16BIT);
    EXPECT_EQ(region_length(REGION_GFX2), 64u);   // the first one
    EXPECT_EQ(region_data(REGION_GFX2), machine.regions[0].base);

    // Freeing by type code releases the first slot of that type alone, so the 32-byte region
    // becomes the one that lookups find.
    region_free(REGION_GFX2);
    EXPECT_EQ(machine.regions[0].base, nullptr);
    EXPECT_EQ(machine.regions[0].type, 0u);
    EXPECT_EQ(region_length(REGION_GFX2), 32u);   // now the second one
    region_free(REGION_GFX2);
    region_free(REGION_GFX2);                     // absent: nothing happens
    EXPECT_EQ(region_data(REGION_GFX2), nullptr);
    EXPECT_EQ(region_length(REGION_GFX2), 0u);
    EXPECT_EQ(region_data(-1), nullptr);
}

// The two tests below address these rows by index, so a row added or moved here changes what they
// check. The list holds a file with a continue (2 and 3), a region with no file (4 and 5) and a
// file with a reload (7 and 8).
const RomModule walk_list[] = {
    rom_region(0x40000, REGION_CPU1),
    rom_load("785_g03.10a", 0x00000, 0x20000, 0x8f00a5cd, ROMLOAD_SKIP1),
    rom_load("785_g05.10c", 0x00001, 0x10000, 0, ROMLOAD_SKIP1),
    rom_continue(0x20001, 0x10000),
    rom_region(0x100, REGION_PROMS),
    rom_fill(0, 0x100, 0xff),
    rom_region(0x200, REGION_USER1),
    rom_load("x.bin", 0, 0x100, 0x12),
    rom_reload(0x100, 0x100),
    rom_load("y.bin", 0, 0x100, 0x34),
    rom_end(),
};

TEST_F(RomloadTest, ListWalkers)
{
    game.rom_list = walk_list;
    const RomModule *r1 = romlist_of_game(&game);
    EXPECT_EQ(r1, &walk_list[0]);
    const RomModule *r2 = romlist_region_after(r1);
    const RomModule *r3 = romlist_region_after(r2);
    EXPECT_EQ(r2, &walk_list[4]);
    EXPECT_EQ(r3, &walk_list[6]);
    EXPECT_EQ(romlist_region_after(r3), nullptr);

    EXPECT_EQ(romlist_region_first_file(r1), &walk_list[1]);
    EXPECT_EQ(romlist_file_after(&walk_list[1]), &walk_list[2]);
    EXPECT_EQ(romlist_file_after(&walk_list[2]), nullptr);   // the continue is passed over
    // The region holds a fill row alone, and a fill is not a file.
    EXPECT_EQ(romlist_region_first_file(r2), nullptr);
    // The reload in row 8 belongs to x.bin, so the next file is row 9.
    EXPECT_EQ(romlist_file_after(&walk_list[7]), &walk_list[9]);

    EXPECT_EQ(romlist_file_first_piece(&walk_list[2]), &walk_list[2]);
    // The walk over pieces starts at a load row; a continue row is no valid start and gives null.
    EXPECT_EQ(romlist_file_first_piece(&walk_list[3]), nullptr);
    EXPECT_EQ(romlist_piece_after(&walk_list[2]), &walk_list[3]);
    // The next row is a region header, which ends the file.
    EXPECT_EQ(romlist_piece_after(&walk_list[3]), nullptr);
    EXPECT_EQ(romlist_piece_after(&walk_list[7]), nullptr);   // a reload is no piece

    testing::internal::CaptureStdout();
    // A file's size is the sum of its load and continue rows: 785_g05.10c has 0x10000 + 0x10000 =
    // 131072 bytes. The reload of x.bin is not added, so it stays at 256. A CRC of 0 is printed as
    // words.
    romlist_print_required(walk_list, "gradius2");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "This is the list of the ROMs required for driver \"gradius2\".\n"
              "Name              Size       Checksum\n"
              "785_g03.10a    131072 bytes  8f00a5cd\n"
              "785_g05.10c    131072 bytes  NO GOOD DUMP KNOWN\n"
              "x.bin             256 bytes  00000012\n"
              "y.bin             256 bytes  00000034\n");
}

TEST(RomloadRows, LengthWords)
{
    // A length is kept in 11 bits: an 8-bit mantissa below a 3-bit exponent that counts shifts of
    // 4 bits. 0x80000 is 0x80 << 12, which gives exponent 3 and code 0x380. 0x100 does not fit in
    // 8 bits and becomes 0x10 << 4, code 0x110. Zero bytes has its own code, 0x7ff, and a code of
    // 0 says that the length cannot be written exactly, as with 0x101.
    struct Case {
        UINT32 bytes, code;
    } cases[] = {
        { 0, 0x7ff }, { 1, 0x001 }, { 0xff, 0x0ff }, { 0x100, 0x110 }, { 0x10000, 0x310 },
        { 0x80000, 0x380 }, { 0x400000, 0x440 }, { 0x101, 0 },
    };
    for (const Case &c : cases) {
        EXPECT_EQ(romload_length_code(c.bytes), c.code) << c.bytes;
        // Code 0 stands for no length, so there is nothing to turn back into bytes.
        if (c.code) {
            EXPECT_EQ(romload_length_bytes(c.code), c.bytes) << c.bytes;
        }
    }
    // Exponent 7 with a large mantissa goes past 32 bits and stays there.
    EXPECT_EQ(romload_length_bytes(0x7ff - 1), (UINT64)0xfe << 28);
    EXPECT_EQ(rom_row_code(&walk_list[0]), ROM_REGION);
    EXPECT_EQ(rom_row_code(&walk_list[1]), ROM_LOAD);
    EXPECT_EQ(rom_row_code(&walk_list[3]), ROM_CONTINUE);
    EXPECT_EQ(rom_row_code(&walk_list[5]), ROM_FILL);
    EXPECT_EQ(rom_row_code(&walk_list[8]), ROM_RELOAD);
    EXPECT_EQ(rom_row_code(&walk_list[10]), ROM_END);
}

}  // namespace
