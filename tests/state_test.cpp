// Save states: registration, the layout signature, the state file and its
// checks.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <zlib.h>

#include "driver.h"
#include "host/fileio.h"
#include "state.h"
#include "support/file_limit.h"
#include "support/zyla_test.h"
#include "ui/usrintrf.h"
#include "zyla.h"


namespace {

using Bytes = std::vector<UINT8>;

// Hooks take no arguments, so they log to this global. Entries stand in call order, which the
// tests compare, and SetUp empties it before each test.
std::vector<std::string> hook_calls;
void save_hook_a() { hook_calls.push_back("save a"); }
void save_hook_b() { hook_calls.push_back("save b"); }
void load_hook_a() { hook_calls.push_back("load a"); }

// Points the global Machine at a small machine of its own and sends state files to a temporary
// directory. The members below are the memory being saved: a test registers them, saves, changes
// them, loads and compares. Registration keeps pointers to them, so they must outlive the
// registry's use.
class SaveStates : public ZylaTest {
protected:
    GameRecord game{};
    MachineDescription drv{};
    RunningMachine machine{};
    RunningMachine *saved = nullptr;
    std::string dir;

    // Negative numbers and values with differing bytes make a lost sign or a wrong byte order
    // visible: 0x1234 swapped reads 0x3412.
    INT8 s8[3] = { -1, 2, -3 };
    UINT8 u8[2] = { 0xAB, 0xCD };
    INT16 s16[2] = { -2, 300 };
    UINT16 u16[2] = { 0x1234, 0xBEEF };
    INT32 s32 = -70000;
    UINT32 u32[2] = { 0xDEADBEEF, 1 };
    int native = -5;
    double dbl = 3.25;

    void SetUp() override
    {
        ZylaTest::SetUp();
        dir = test_temp_dir("sta");
        ASSERT_FALSE(dir.empty());
        fileio_set_option("state_directory", dir.c_str());
        game.name = "gradius2";
        drv.refresh_rate_hz = 60;
        machine.drv = &drv;
        machine.gamedrv = &game;
        // A nonzero rate counts as sound on, which leaves bit 0 of the header's flag byte clear.
        machine.sample_rate = 44100;
        saved = Machine;
        Machine = &machine;
        hook_calls.clear();
    }
    void TearDown() override
    {
        // The registry still points into this fixture, so it is emptied before the members go
        // away.
        state_save_clear_registry();
        Machine = saved;
        fileio_reset();
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Registers out of order on purpose: "z" comes first and instance 1 of "a" precedes instance
    // 0. The file must nevertheless come out sorted by module, instance and name. Instance 24 is
    // the highest one accepted.
    void register_all()
    {
        state_save_add_s8("z", 0, "s8", s8, 3);
        state_save_add_u8("a", 1, "u8", u8, 2);
        state_save_add_s16("a", 0, "s16", s16, 2);
        state_save_add_u16("a", 0, "u16", u16, 2);
        state_save_add_s32("m", 24, "s32", &s32, 1);
        state_save_add_u32("m", 0, "u32", u32, 2);
        state_save_add_int("m", 0, "int", &native);
        state_save_add_double("m", 0, "dbl", &dbl, 1);
    }
    // The run loop's save with no CPUs.
    void save(const char *slot = "1")
    {
        // The last argument is 1 for writing and 0 for reading. A failed ASSERT leaves only this
        // helper, so the calling test carries on.
        OsdFile *f = osd_fopen(game.name, slot, FT_STATE, 1);
        ASSERT_NE(f, nullptr);
        state_save_save_begin(f);
        state_save_select_tag(0);
        state_save_store_tag();
        state_save_write_file();
        osd_file_close(f);
    }
    // Returns -1 when the slot cannot be opened, otherwise the answer of state_save_check_file.
    // Only a 0 from that check leads to restoring and releasing; a refused file leaves the
    // registered memory alone.
    int load(const char *slot = "1")
    {
        OsdFile *f = osd_fopen(game.name, slot, FT_STATE, 0);
        if (!f)
            return -1;
        int r = state_save_check_file(f);
        if (r == 0) {
            state_save_select_tag(0);
            state_save_restore_tag();
            state_save_release();
        }
        osd_file_close(f);
        return r;
    }
    // The game name is fixed here, so a test that changes game.name has to build its own path.
    std::string path(const char *slot = "1") { return dir + "/gradius2-" + slot + ".sta"; }
    // A file that cannot be opened gives an empty vector, so callers compare the size before they
    // index.
    Bytes read_file(const char *slot = "1")
    {
        Bytes b;
        FILE *f = fopen(path(slot).c_str(), "rb");
        if (!f)
            return b;
        // An int keeps EOF apart from a data byte of 0xFF.
        int c;
        while ((c = fgetc(f)) != EOF)
            b.push_back(UINT8(c));
        fclose(f);
        return b;
    }
    void write_file(const Bytes &b, const char *slot = "1")
    {
        FILE *f = fopen(path(slot).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
    }
    // Zeroes all the registered members, so that a later match can only come from the load and not
    // from values left in place.
    void scramble()
    {
        memset(s8, 0, sizeof s8);
        memset(u8, 0, sizeof u8);
        memset(s16, 0, sizeof s16);
        memset(u16, 0, sizeof u16);
        s32 = 0;
        memset(u32, 0, sizeof u32);
        native = 0;
        dbl = 0;
    }
    // Samples each array rather than checking it whole, with elements whose sign or bytes would
    // show a bad restore.
    void expect_original()
    {
        EXPECT_EQ(s8[2], -3);
        EXPECT_EQ(u8[1], 0xCD);
        EXPECT_EQ(s16[0], -2);
        EXPECT_EQ(s16[1], 300);
        EXPECT_EQ(u16[1], 0xBEEF);
        EXPECT_EQ(s32, -70000);
        EXPECT_EQ(u32[0], 0xDEADBEEFu);
        EXPECT_EQ(native, -5);
        EXPECT_EQ(dbl, 3.25);
    }
};

// The signature as the file format defines it, built independently.
UINT32 reference_crc(const std::vector<std::pair<std::string, std::vector<std::tuple<int, std::string, int, UINT32>>>> &mods)
{
    // Each module gives its name and a zero, then 25 instance numbers, each followed by the
    // entries of that instance. Module "z" with three s8 values at instance 0 starts: 'z', 0, 0,
    // 's', '8', 0, type 0, then 3, 0, 0, 0. The caller must list modules, and the entries within
    // an instance, already sorted.
    Bytes b;
    for (const auto &[name, entries] : mods) {
        b.insert(b.end(), name.begin(), name.end());
        b.push_back(0);
        for (int i = 0; i < 25; i++) {
            // The instance number goes in even when the instance has no entries, so an entry moved
            // to another instance changes the signature.
            b.push_back(UINT8(i));
            for (const auto &[inst, ename, type, count] : entries) {
                if (inst != i)
                    continue;
                b.insert(b.end(), ename.begin(), ename.end());
                b.push_back(0);
                b.push_back(UINT8(type));
                // The count is fed in as four bytes, lowest first, which makes the signature
                // independent of the host's byte order.
                for (int k = 0; k < 4; k++)
                    b.push_back(UINT8(count >> (8 * k)));
            }
        }
    }
    return UINT32(crc32(0, b.data(), uInt(b.size())));
}

TEST_F(SaveStates, EveryElementTypeRoundTrips)
{
    register_all();
    save();
    Bytes file = read_file();
    // A 24-byte header and then the data in file order with no padding: 61 bytes in all.
    EXPECT_EQ(file.size(), size_t(24 + 4 + 4 + 2 + 8 + 4 + 8 + 4 + 3));
    EXPECT_EQ(file.size(), state_save_file_size());
    EXPECT_EQ(memcmp(file.data(), "ZYLASAVE", 8), 0);
    EXPECT_EQ(file[8], 1);
    EXPECT_EQ(file[9], 0);   // sound on
    // Reading the name as a C string relies on the zero at offset 18, right after the eight
    // letters of "gradius2".
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&file[10])), "gradius2");
    EXPECT_EQ(file[18], 0);
    EXPECT_EQ(file[19], 0);
    UINT32 sig = UINT32(file[20]) | UINT32(file[21]) << 8 | UINT32(file[22]) << 16 | UINT32(file[23]) << 24;
    EXPECT_EQ(sig, state_save_layout_crc());
    // The third number in each entry is its type code: s8 is 0, u8 1, s16 2, u16 3, s32 4, u32 5,
    // int 6 and double 7.
    EXPECT_EQ(sig, reference_crc({
                       { "a", { { 0, "s16", 2, 2 }, { 0, "u16", 3, 2 }, { 1, "u8", 1, 2 } } },
                       { "m", { { 0, "dbl", 7, 1 }, { 0, "int", 6, 1 }, { 0, "u32", 5, 2 }, { 24, "s32", 4, 1 } } },
                       { "z", { { 0, "s8", 0, 3 } } },
                   }));
    // File order: a/0 s16, a/0 u16, a/1 u8, m/0 dbl, m/0 int, m/0 u32, m/24 s32, z/0 s8.
    INT16 first;
    memcpy(&first, &file[24], 2);
    EXPECT_EQ(first, -2);
    // The two 16-bit arrays of a/0 take 4 bytes each, so a/1 begins 8 bytes into the data.
    EXPECT_EQ(file[24 + 8], 0xAB);
    // The native int as 4 little-endian bytes.
    size_t int_at = 24 + 4 + 4 + 2 + 8;
    // In 32 bits -5 is 0xFFFFFFFB, so 0xFB comes first. The int sits at offset 42, after the
    // header, 10 bytes of "a" and the 8-byte double.
    EXPECT_EQ(file[int_at], 0xFB);
    EXPECT_EQ(file[int_at + 3], 0xFF);

    scramble();
    EXPECT_EQ(load(), 0);
    expect_original();
    EXPECT_STREQ(ui_message_text(), "");
}

TEST_F(SaveStates, NamesSortAndDuplicatesChangeNothing)
{
    UINT8 a = 1, b = 2, dup = 9;
    state_save_add_u8("mod", 0, "b", &b, 1);
    state_save_add_u8("mod", 0, "a", &a, 1);
    UINT32 sig = state_save_layout_crc();
    // The repeated name points at other memory. Had it replaced the first entry, the file would
    // hold 9 and the load would write to dup.
    state_save_add_u8("mod", 0, "a", &dup, 1);
    EXPECT_EQ(state_save_layout_crc(), sig);
    save();
    Bytes file = read_file();
    ASSERT_EQ(file.size(), 26u);
    EXPECT_EQ(file[24], 1);   // "a" first
    EXPECT_EQ(file[25], 2);
    a = b = 0;
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(dup, 9);   // the second registration was not kept

    // Out-of-range instances are not registered.
    state_save_add_u8("mod", 25, "c", &a, 1);
    state_save_add_u8("mod", -1, "c", &a, 1);
    // Instances run from 0 to 24, so both calls above leave the layout as it was.
    EXPECT_EQ(state_save_layout_crc(), sig);
}

TEST_F(SaveStates, LayoutChangesAreRefusedWithTheSignatureMessage)
{
    UINT16 v[4] = {};
    state_save_add_u16("m", 0, "v", v, 4);
    save();
    UINT32 old_sig = state_save_layout_crc();
    // Each change is applied to an empty registry, so "added" has to register the original entry
    // again, and "removed" registers nothing at all. The file saved above stays in the slot for
    // every case.
    struct Change {
        const char *what;
        void (*apply)(UINT16 *);
    } changes[] = {
        { "resized", [](UINT16 *p) { state_save_add_u16("m", 0, "v", p, 3); } },
        { "added", [](UINT16 *p) { state_save_add_u16("m", 0, "v", p, 4); state_save_add_u16("m", 0, "w", p, 1); } },
        { "other instance", [](UINT16 *p) { state_save_add_u16("m", 1, "v", p, 4); } },
        { "other type", [](UINT16 *p) { state_save_add_s16("m", 0, "v", reinterpret_cast<INT16 *>(p), 4); } },
        { "removed", [](UINT16 *) {} },
    };
    for (const Change &c : changes) {
        state_save_clear_registry();
        c.apply(v);
        UINT32 sig = state_save_layout_crc();
        EXPECT_NE(sig, old_sig) << c.what;
        EXPECT_EQ(load(), 1) << c.what;
        char want[128];
        // The first signature is the one stored in the file, the second that of the present
        // registry.
        snprintf(want, sizeof want, "Error: Incompatible save file (signature %08x, expected %08x)", old_sig, sig);
        EXPECT_STREQ(ui_message_text(), want) << c.what;
    }
}

TEST_F(SaveStates, DamagedFilesAreRefusedAndNothingIsRestored)
{
    register_all();
    save();
    Bytes good = read_file();
    scramble();
    struct Case {
        const char *what;
        Bytes bytes;
        const char *message;
    };
    // Each damaged copy differs from the good file in one respect, so the message tells which
    // check refused it. The ten-byte copy ends before the 24-byte header is complete.
    Bytes not_ours = good;
    not_ours[3] = 'X';
    Bytes version = good;
    version[8] = 2;
    Bytes shorter(good.begin(), good.end() - 1);
    Bytes longer = good;
    longer.push_back(0);
    Bytes tiny(good.begin(), good.begin() + 10);
    char size_short[96], size_long[96];
    snprintf(size_short, sizeof size_short, "Error: Save file has the wrong size (%zu bytes, %zu expected)",
             shorter.size(), good.size());
    snprintf(size_long, sizeof size_long, "Error: Save file has the wrong size (%zu bytes, %zu expected)",
             longer.size(), good.size());
    Case cases[] = {
        { "signature", not_ours, "Error: This is not a zyla save file" },
        { "too short for a header", tiny, "Error: This is not a zyla save file" },
        { "version", version, "Error: Wrong version in save file (2, 1 expected)" },
        { "short", shorter, size_short },
        { "long", longer, size_long },
    };
    for (const Case &c : cases) {
        write_file(c.bytes);
        // Clears the previous case's message, which could otherwise pass for this one's.
        ui_reset();
        EXPECT_EQ(load(), 1) << c.what;
        EXPECT_STREQ(ui_message_text(), c.message) << c.what;
        // scramble() left zeros, so a zero here shows that the refused file wrote nothing.
        EXPECT_EQ(native, 0) << c.what;
        EXPECT_EQ(dbl, 0) << c.what;
    }
    // Another game's file of the same layout loads: the name is not compared.
    Bytes other = good;
    // Ten bytes cover the whole name field, offsets 10 to 19, so nothing of "gradius2" remains
    // behind the shorter name. The signature at offset 20 is untouched.
    memcpy(&other[10], "twin16\0\0\0\0", 10);
    write_file(other);
    EXPECT_EQ(load(), 0);
    expect_original();
}

TEST_F(SaveStates, SoundMismatchWarnsAndLoads)
{
    register_all();
    machine.sample_rate = 0;
    save();
    // Bit 0 of the flag byte is set when the sample rate was 0 at the time of saving.
    EXPECT_EQ(read_file()[9], 1);
    machine.sample_rate = 22050;
    scramble();
    EXPECT_EQ(load(), 0);
    EXPECT_STREQ(ui_message_text(),
                 "Warning: Game was saved with sound off, but sound is on.  Result may be interesting.");
    expect_original();

    // This save is made at 22050, so the file says sound on and the load below meets the opposite
    // mismatch.
    save();
    machine.sample_rate = 0;
    EXPECT_EQ(load(), 0);
    EXPECT_STREQ(ui_message_text(),
                 "Warning: Game was saved with sound on, but sound is off.  Result may be interesting.");
}

TEST_F(SaveStates, OtherByteOrderIsSwappedPerElement)
{
    register_all();
    save();
    Bytes file = read_file();
    // Bit 1 marks data of the other byte order. The data itself is left as written, so the load
    // swaps values that were right and they come out reversed, which proves the swap took place.
    file[9] |= 2;
    write_file(file);
    scramble();
    EXPECT_EQ(load(), 0);
    EXPECT_EQ(u16[0], 0x3412);
    EXPECT_EQ(u16[1], 0xEFBE);
    EXPECT_EQ(u32[0], 0xEFBEADDEu);
    EXPECT_EQ(u8[0], 0xAB);
    EXPECT_EQ(s8[2], -3);
    EXPECT_EQ(native, -5);   // stored little-endian whatever the order
    double swapped;
    double original = 3.25;
    UINT8 bytes[8];
    memcpy(bytes, &original, 8);
    // Exchanges bytes 0 and 7, 1 and 6, 2 and 5, 3 and 4, reversing the double.
    for (int i = 0; i < 4; i++)
        std::swap(bytes[i], bytes[7 - i]);
    memcpy(&swapped, bytes, 8);
    // Compares the bytes, since the reversed pattern matters here and not its value as a number.
    EXPECT_EQ(memcmp(&dbl, &swapped, 8), 0);
}

TEST_F(SaveStates, GameNamesAreCutToTheField)
{
    UINT8 v = 1;
    state_save_add_u8("m", 0, "v", &v, 1);
    // The field has ten bytes including the closing zero, so nine letters fit whole and the tenth
    // of "abcdefghij" is dropped.
    struct { const char *name; const char *stored; } cases[] = {
        { "abcdefgh", "abcdefgh" },
        { "abcdefghi", "abcdefghi" },
        { "abcdefghij", "abcdefghi" },
        { "averyveryverylongname", "averyvery" },
    };
    for (auto c : cases) {
        game.name = c.name;
        save();
        // The file on disk carries the full name; only the header's copy is cut.
        std::string p = dir + "/" + c.name + "-1.sta";
        FILE *f = fopen(p.c_str(), "rb");
        ASSERT_NE(f, nullptr) << c.name;
        UINT8 h[24];
        ASSERT_EQ(fread(h, 1, 24, f), 24u);
        fclose(f);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(&h[10])), c.stored);
        EXPECT_EQ(h[19], 0);
        UINT32 sig = UINT32(h[20]) | UINT32(h[21]) << 8 | UINT32(h[22]) << 16 | UINT32(h[23]) << 24;
        // A matching signature shows that a long name did not spill into the bytes behind its
        // field.
        EXPECT_EQ(sig, state_save_layout_crc()) << c.name;
    }
}

TEST_F(SaveStates, HooksRunNewestFirstForTheirTag)
{
    UINT8 common = 5, cpu = 7;
    state_save_add_u8("common", 0, "v", &common, 1);
    state_save_add_save_hook(save_hook_a);
    state_save_add_save_hook(save_hook_b);
    state_save_add_load_hook(load_hook_a);
    // The selected tag applies to the registrations that follow, so "cpu" and its hook belong to
    // tag 1.
    state_save_select_tag(1);
    state_save_add_u8("cpu", 0, "v", &cpu, 1);
    state_save_add_save_hook(save_hook_a);   // the same function under another tag
    state_save_select_tag(0);

    OsdFile *f = osd_fopen(game.name, "2", FT_STATE, 1);
    ASSERT_NE(f, nullptr);
    state_save_save_begin(f);
    state_save_select_tag(0);
    state_save_store_tag();
    EXPECT_EQ(hook_calls, (std::vector<std::string>{ "save b", "save a" }));
    // Storing a tag copies the values as they are at that moment, so tag 1 may still change after
    // tag 0 is stored.
    cpu = 8;   // changed before its tag is stored: the file holds 8
    state_save_select_tag(1);
    state_save_store_tag();
    state_save_write_file();
    osd_file_close(f);
    // The third call is save_hook_a again, this time for tag 1.
    EXPECT_EQ(hook_calls.size(), 3u);

    common = cpu = 0;
    hook_calls.clear();
    f = osd_fopen(game.name, "2", FT_STATE, 0);
    ASSERT_EQ(state_save_check_file(f), 0);
    state_save_select_tag(0);
    state_save_restore_tag();
    EXPECT_EQ(common, 5);
    EXPECT_EQ(cpu, 0);   // only tag 0 so far
    EXPECT_EQ(hook_calls, (std::vector<std::string>{ "load a" }));
    state_save_select_tag(1);
    state_save_restore_tag();
    EXPECT_EQ(cpu, 8);
    state_save_release();
    osd_file_close(f);
}

namespace {
UINT8 shift_count;
// A load hook whose value is a shift count of a 32-bit word.
void shift_count_loaded()
{
    hook_calls.push_back("load " + std::to_string(shift_count));
    // Shifting a 32-bit word by 32 or more is undefined in C++, so 31 is the largest count
    // accepted. The call is logged first, so refused values show up in hook_calls too.
    if (shift_count > 31)
        state_save_refuse("shift count %u out of range", shift_count);
}
}  // namespace

TEST_F(SaveStates, ARefusedLoadIsRolledBackAndTold)
{
    register_all();
    state_save_add_u8("shift", 0, "count", &shift_count, 1);
    state_save_add_load_hook(shift_count_loaded);
    // Saving does not run load hooks, so the bad count reaches the file and is met only on
    // loading.
    shift_count = 40;
    u8[0] = 7;
    save("6");
    shift_count = 3;
    u8[0] = 1;
    hook_calls.clear();
    ui_reset();

    OsdFile *f = osd_fopen(game.name, "6", FT_STATE, 0);
    ASSERT_EQ(state_save_check_file(f), 0);
    state_save_select_tag(0);
    state_save_restore_tag();
    EXPECT_EQ(state_save_refused(), 1);
    // Rollback comes after the restore and before the release. It puts the earlier values back and
    // reruns the load hooks, so that anything derived from them fits again; the hook then sees 3,
    // which it accepts.
    state_save_rollback_tag();
    state_save_release();
    osd_file_close(f);
    // every value back as it was, and the hooks run again on them
    EXPECT_EQ(shift_count, 3);
    EXPECT_EQ(u8[0], 1);
    EXPECT_EQ(hook_calls, (std::vector<std::string>{ "load 40", "load 3" }));
    EXPECT_EQ(state_save_refused(), 0);
    EXPECT_STREQ(ui_message_text(), "Error: Save file refused: shift count 40 out of range");

    // a good load is not refused and keeps its values
    shift_count = 20;
    save("7");
    shift_count = 3;
    // load() returns only the file check's answer, so the refusal has to be asked for separately
    // below.
    EXPECT_EQ(load("7"), 0);
    EXPECT_EQ(shift_count, 20);
    EXPECT_EQ(state_save_refused(), 0);
}

TEST_F(SaveStates, DuplicateHookEndsTheProgram)
{
    state_save_add_load_hook(load_hook_a);
    // The statement runs in a child process, so its exit does not end the test program.
    EXPECT_EXIT(state_save_add_load_hook(load_hook_a), ::testing::ExitedWithCode(1), "");
}

TEST_F(SaveStates, FailedSavesAreReportedAndKeepTheSlotsOldState)
{
    // Twice the 4096-byte limit used below, so the limited save cannot fit.
    std::vector<UINT8> big(8192, 0x11);
    register_all();
    state_save_add_u8("big", 0, "ram", big.data(), (unsigned)big.size());
    state_save_open_failed("gradius2", "3");
    EXPECT_STREQ(ui_message_text(), "Error: Could not create save file gradius2-3");
    state_save_load_open_failed("gradius2", "5");
    EXPECT_STREQ(ui_message_text(), "Error: Could not open save file gradius2-5");

    save("4");
    const Bytes old = read_file("4");
    ASSERT_GT(old.size(), 8192u);

    // A save cut short by the file-size limit, as on a full disk: the slot
    // keeps the state it held, and the failure is reported.
    std::fill(big.begin(), big.end(), 0x22);
    // The lambda runs in a forked child, where a failed expectation would not reach this process.
    // Each step therefore has its own exit code: 10 for the open, 11 for the failure reports, 12
    // for the message.
    LimitedRun run = run_with_file_size_limit(4096, [this] {
        ui_reset();
        OsdFile *f = osd_fopen(game.name, "4", FT_STATE, 1);
        if (!f)
            return 10;
        state_save_save_begin(f);
        state_save_select_tag(0);
        state_save_store_tag();
        state_save_write_file();
        int closed = osd_file_close_checked(f);
        if (state_save_write_failed() != 1 || closed != -1)
            return 11;
        return strcmp(ui_message_text(), "Error: Could not write the save file") == 0 ? 0 : 12;
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "Error writing " + path("4") + ": File too large\n");
    EXPECT_EQ(read_file("4"), old);

    save("5");
    // The child's failure stayed in its own copy of memory; this checks that a completed save here
    // reports none.
    EXPECT_EQ(state_save_write_failed(), 0);
}

} // namespace
