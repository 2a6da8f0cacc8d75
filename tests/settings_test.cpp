// Input settings files: the "default" and per-game files, byte for byte,
// their older forms and damaged files.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common.h"
#include "driver.h"
#include "host/fileio.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "settings.h"
#include "support/file_limit.h"
#include "support/zyla_test.h"
#include "zyla.h"


namespace {

using Bytes = std::vector<UINT8>;

// Appends the high byte first, so each number in a built file is big-endian. The casts drop any
// higher bits, which lets put32 hand over its low half unmasked: 0x01020304 goes out as 01 02,
// then 03 04.
void put16(Bytes &b, UINT32 v)
{
    b.push_back(UINT8(v >> 8));
    b.push_back(UINT8(v));
}
void put32(Bytes &b, UINT32 v)
{
    put16(b, v >> 16);
    put16(b, v);
}
// Takes exactly seven signature characters and no terminator, so the version lands at offset 7 and
// the first field at offset 8. Tests that patch b[7] or b[8] rely on this.
void put_header(Bytes &b, const char *sig, int version)
{
    b.insert(b.end(), sig, sig + 7);
    b.push_back(UINT8(version));
}

// The tests address these rows by position: 1 is the button, 2 the coin, 4 the DIP name, 8 the
// paddle and 9 the paddle's range. Inserting a row shifts those indexes.
const InputPortDef game_defs[] = {
    ipd_port_start(),
    ipd_bit(0x01, 0xFF, IPT_BUTTON1),
    ipd_bit(0x02, 0xFF, IPT_COIN1),
    ipd_port_start(),
    ipd_dip_name(0x03, 0x02, "Lives"),
    ipd_dip_setting(0x03, "2"),
    ipd_dip_setting(0x02, "3"),
    ipd_port_start(),
    ipd_analog(0xFF, 0x80, IPT_PADDLE),
    ipd_analog_range(0x10, 0xF0, 50, 4),
    ipd_end(),
};
// Leaves out the closing ipd_end() row, because the files neither count nor store it. It must
// follow any change to game_defs.
const int GAME_ROWS = 10;

// Runs each test against a machine of its own, with a private settings directory and freshly
// expanded input lists. Tests change the live rows or write a file by hand, then call restart()
// and look at what the loader made of it.
class Settings : public ZylaTest {
protected:
    GameRecord game{};
    MachineDescription drv{};
    RunningMachine machine{};
    // The global Machine as it was before the test. TearDown puts it back, since the fixture's own
    // machine is destroyed with the fixture.
    RunningMachine *saved = nullptr;
    std::string dir;

    void SetUp() override
    {
        ZylaTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        dir = test_temp_dir("cfg");
        ASSERT_FALSE(dir.empty());
        fileio_set_option("cfg_directory", dir.c_str());
        game.name = "gradius2";
        drv.refresh_rate_hz = 60;
        machine.drv = &drv;
        machine.gamedrv = &game;
        saved = Machine;
        Machine = &machine;
        start();
        // These counters are globals that go into the game file, so values left by an earlier test
        // would change the saved bytes.
        for (int i = 0; i < COIN_COUNTERS; i++)
            coin_count[i] = coin_lockedout[i] = coin_lastcoin[i] = 0;
        dispensed_tickets = 0;
    }
    void TearDown() override
    {
        stop();
        Machine = saved;
        code_table_free();
        fileio_reset();
        std::string cmd = "rm -rf " + dir;
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Expands the same definitions twice. A test can then edit the live list while the default
    // list still holds the built-in rows to compare with.
    void start()
    {
        machine.input_ports = input_port_expand(game_defs);
        machine.input_ports_default = input_port_expand(game_defs);
    }
    // Both pointers are cleared after the release so that nothing stale is left in the machine
    // until start() fills them again.
    void stop()
    {
        input_port_release(machine.input_ports);
        input_port_release(machine.input_ports_default);
        machine.input_ports = machine.input_ports_default = nullptr;
    }
    // A fresh run: new lists, the built-in table, then the settings.
    int restart()
    {
        // Frees both lists, so any row pointer taken before a restart is dead afterwards and
        // live() must be asked again. Files and coin counters are left alone, and a test that
        // wants to see counters come from the file has to zero them first.
        stop();
        input_port_default_table_reset();
        // Emptying the code table forgets platform keys registered earlier, so they have to be
        // registered again from what the file says.
        code_table_free();
        EXPECT_EQ(code_init(), 0);
        start();
        return settings_load_game();
    }
    // A file that cannot be opened gives the same empty result as an empty one; the tests use that
    // to see that a file has been moved away.
    Bytes read_file(const char *name)
    {
        Bytes b;
        FILE *f = fopen((dir + "/" + name).c_str(), "rb");
        if (!f)
            return b;
        // Kept as int so that a 0xFF byte is not mistaken for EOF.
        int c;
        while ((c = fgetc(f)) != EOF)
            b.push_back(UINT8(c));
        fclose(f);
        return b;
    }
    void write_file(const char *name, const Bytes &b)
    {
        FILE *f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(b.data(), 1, b.size(), f);
        fclose(f);
    }
    // The untouched rows of the game in the version 5 form (k = 1).
    Bytes untouched_v5()
    {
        // Each row takes 12 bytes: type, mask and default value, then one keyboard and one
        // joystick code. A sequence that starts with CODE_DEFAULT is written as 0xFFFF on the
        // keyboard side, and other rows as 0, the old form of "none".
        Bytes b;
        for (const InputPort *r = machine.input_ports_default; r->type != IPT_LIST_END; r++) {
            put32(b, r->type);
            put16(b, r->mask);
            put16(b, r->default_value);
            put16(b, r->seq.code[0] == CODE_DEFAULT ? 0xFFFF : 0);
            put16(b, 0);
        }
        return b;
    }
    InputPort *live() { return machine.input_ports; }
};

// Clears the whole sequence first, so the places after the given codes hold the cleared value and
// seq_differs can compare the result with a loaded one. A sequence has 16 places, and the caller
// must not pass more codes than that.
CodeSequence make_seq(std::initializer_list<InputCodeId> codes)
{
    CodeSequence s;
    seq_clear(&s);
    int i = 0;
    for (InputCodeId c : codes)
        s.code[i++] = c;
    return s;
}

TEST_F(Settings, GameFileRoundTripsByteForByte)
{
    EXPECT_EQ(settings_load_game(), 0);
    InputPort *p = live();
    // The shift binds tighter than the "or", so the platform key is 124 * 256 + 100 = 31844.
    p[1].seq = make_seq({ KEYCODE_Q, CODE_OR, code_from_os_key(100 | 124 << 8) });   // Q or F13
    p[4].default_value = 0x03;                                                       // Lives: 2
    // The sensitivity sits in bits 8 to 15 of the range row's type. Those bits are cleared before
    // 75 replaces the built-in 50.
    p[9].type = (p[9].type & ~0xFF00u) | 75 << 8;                                    // sensitivity
    p[8].type |= IPF_REVERSE;
    coin_count[0] = 7;
    // Four different bytes, so the checks on the tail can tell the byte order as well as the
    // position.
    coin_count[3] = 0x01020304;
    dispensed_tickets = 12;
    settings_save_game();
    Bytes first = read_file("gradius2.cfg");
    ASSERT_GT(first.size(), 12u);
    EXPECT_EQ(memcmp(first.data(), "ZYLACFG\x08", 8), 0);
    EXPECT_EQ(first[8] << 24 | first[9] << 16 | first[10] << 8 | first[11], GAME_ROWS);
    // Coins, tickets and 32 bytes of mixer levels close the file.
    size_t tail = first.size() - 32 - 20;
    EXPECT_EQ(first[tail + 3], 7);
    EXPECT_EQ(first[tail + 12], 1);
    EXPECT_EQ(first[tail + 15], 4);
    EXPECT_EQ(first[tail + 19], 12);

    // Mixer levels of our own in the file's last 32 bytes.
    for (size_t i = 0; i < 32; i++)
        first[first.size() - 32 + i] = UINT8(0x40 + i);
    write_file("gradius2.cfg", first);

    // Zeroed because restart() keeps the counters; without this the checks below would pass even
    // if the file were never read.
    coin_count[0] = coin_count[3] = dispensed_tickets = 0;
    EXPECT_EQ(restart(), 1);
    p = live();
    EXPECT_EQ(p[4].default_value, 0x03);
    EXPECT_EQ((p[9].type >> 8) & 0xFF, 75u);
    EXPECT_TRUE(p[8].type & IPF_REVERSE);
    // Compared by text, not by number, because the platform key was registered anew in the emptied
    // code table.
    EXPECT_STREQ(code_text(p[1].seq.code[2]), "F13");
    EXPECT_EQ(coin_count[0], 7);
    EXPECT_EQ(coin_count[3], 0x01020304);
    EXPECT_EQ(dispensed_tickets, 12);
    // Saving straight after loading has to reproduce every byte, including the mixer levels
    // patched in above, which this test sets nowhere but in the file.
    settings_save_game();
    EXPECT_EQ(read_file("gradius2.cfg"), first);
}

TEST_F(Settings, SettingsCutShortKeepTheOldFiles)
{
    EXPECT_EQ(settings_load_game(), 0);
    coin_count[0] = 3;
    settings_save_game();
    const Bytes old_game = read_file("gradius2.cfg"), old_default = read_file("default.cfg");
    // Both files must be longer than the 64-byte limit used below, or the limited save would
    // succeed and prove nothing.
    ASSERT_GT(old_game.size(), 64u);
    ASSERT_GT(old_default.size(), 64u);

    // A full disk: each file gets only its first 64 bytes written.
    coin_count[0] = 9;
    // With the new coin count, this makes the contents to be saved differ from the old file, so an
    // overwrite would show.
    live()[4].default_value = 0x03;
    LimitedRun run = run_with_file_size_limit(64, [] {
        settings_save_game();
        return 0;
    });
    EXPECT_EQ(run.status, 0);
    // The order of the two messages also fixes the order of saving: the default file first, then
    // the game's. A failure on the first does not stop the second.
    EXPECT_EQ(run.err, "Error writing " + dir + "/default.cfg: File too large\n"
                       "Error writing " + dir + "/gradius2.cfg: File too large\n");
    EXPECT_EQ(read_file("gradius2.cfg"), old_game);
    EXPECT_EQ(read_file("default.cfg"), old_default);
    // grep -x needs the whole line to be "2", so the command succeeds only when the directory
    // holds exactly the two settings files.
    std::string count = "ls " + dir + " | wc -l | grep -qx 2";
    EXPECT_EQ(system(count.c_str()), 0);   // no temporary left behind
}

TEST_F(Settings, DefaultFileKeepsUserChangesAgainstTheirBuiltIns)
{
    settings_load_game();
    InputPortDefault *t = input_port_default_table();
    t[0].seq = make_seq({ KEYCODE_F1 });   // "Config Menu" on F1
    settings_save_game();
    Bytes file = read_file("default.cfg");
    EXPECT_EQ(memcmp(file.data(), "ZYLADEF\x07", 8), 0);
    // The table is back to the built-in (adjusted) form after a save.
    EXPECT_EQ(t[0].seq.code[0], KEYCODE_TAB);
    // The first record: type 60, built-in (Tab), user's (F1).
    Bytes want;
    // A record holds the type, then the built-in and the user's sequence, each as a 16-bit count
    // followed by 32-bit codes. With one code in each, that is 4 + 6 + 6 = 16 bytes, right after
    // the 8-byte header.
    put32(want, IPT_UI_CONFIGURE);
    put16(want, 1);
    put32(want, 0x10000000u | KEYCODE_TAB);
    put16(want, 1);
    put32(want, 0x10000000u | KEYCODE_F1);
    EXPECT_EQ(Bytes(file.begin() + 8, file.begin() + 8 + long(want.size())), want);

    restart();
    EXPECT_EQ(input_port_default_table()[0].seq.code[0], KEYCODE_F1);
    // The reserved row became the platform's own key and is saved; the
    // three reserved rows left are not.
    size_t records = 0;
    for (int i = 0; i < input_port_default_count(); i++)
        records += input_port_default_table()[i].type != IPT_OSD_RESERVED;
    EXPECT_EQ(records, 176u);

    // A change made against another built-in default is dropped.
    Bytes stale;
    put_header(stale, "ZYLADEF", 7);
    put32(stale, IPT_UI_PAUSE);
    put16(stale, 1);
    // The record claims O as the built-in key for pause, while the table has P. Since the two
    // differ, the user's F2 is ignored and P stays.
    put32(stale, 0x10000000u | KEYCODE_O);
    put16(stale, 1);
    put32(stale, 0x10000000u | KEYCODE_F2);
    write_file("default.cfg", stale);
    restart();
    EXPECT_EQ(default_seq_for_type(IPT_UI_PAUSE)->code[0], KEYCODE_P);
}

TEST_F(Settings, EveryRunAdjustsTheTableOnce)
{
    // Loads and saves in turn without resetting the table. If a save did not undo the adjustment
    // made by the load, later rounds would add further IPT_OSD_1 rows and the count below would
    // exceed one.
    for (int run = 0; run < 3; run++) {
        settings_load_game();
        settings_save_game();
    }
    settings_load_game();
    int platform_rows = 0;
    for (int i = 0; i < input_port_default_count(); i++)
        platform_rows += input_port_default_table()[i].type == IPT_OSD_1;
    EXPECT_EQ(platform_rows, 1);
    const CodeSequence *s = default_seq_for_type(IPT_OSD_1);
    EXPECT_EQ(s->code[0], KEYCODE_LALT);
    EXPECT_EQ(s->code[1], KEYCODE_ENTER);
}

TEST_F(Settings, OlderDefaultFileForms)
{
    // Version 4 (k = 1): type, built-in (kb, joy), user's (kb, joy).
    Bytes b;
    put_header(b, "ZYLADEF", 4);
    put32(b, IPT_UI_CANCEL);
    // Old standard codes count up from 0xFF01, so adding the current code number gives the old
    // form. For joysticks, offsets 0 to 3 are the directions, which makes offset 4 the first
    // button.
    put16(b, 0xFF01 + KEYCODE_ESC);
    put16(b, 0);
    put16(b, 0xFF01 + KEYCODE_Q);
    put16(b, 0xFF01 + 4);   // joystick 1 button 1
    write_file("default.cfg", b);
    restart();
    const CodeSequence *s = default_seq_for_type(IPT_UI_CANCEL);
    // The user's keyboard and joystick codes, stored apart in the old form, come back as one
    // sequence joined by CODE_OR.
    CodeSequence want = make_seq({ KEYCODE_Q, CODE_OR, joycode_button(1, 1) });
    EXPECT_EQ(seq_differs(s, &want), 0);
}

TEST_F(Settings, VersionFiveGameFile)
{
    Bytes b;
    put_header(b, "ZYLACFG", 5);
    put32(b, GAME_ROWS);
    Bytes rows = untouched_v5();
    b.insert(b.end(), rows.begin(), rows.end());
    // Live rows: the button gets keyboard 0xFF01 (A) and joystick 0xFF01;
    // the coin keeps "use default" on the keyboard and takes a joystick
    // code; the rest as built.
    for (const InputPort *r = machine.input_ports_default; r->type != IPT_LIST_END; r++) {
        // The second copy of the rows, the live one, must repeat type, mask and default value;
        // only the codes of rows 1 and 2 differ from the untouched copy.
        put32(b, r->type);
        put16(b, r->mask);
        put16(b, r->default_value);
        if (r == machine.input_ports_default + 1) {
            put16(b, 0xFF01);
            put16(b, 0xFF01);
        } else if (r == machine.input_ports_default + 2) {
            // A "use default" on the keyboard side gives way to a real joystick code, so the row
            // is expected to hold joystick right alone, with no CODE_OR.
            put16(b, 0xFFFF);
            put16(b, 0xFF02);
        } else {
            put16(b, r->seq.code[0] == CODE_DEFAULT ? 0xFFFF : 0);
            put16(b, 0);
        }
    }
    // Version 5 ends after the five counters, without mixer levels. The values 1 to 5 show the
    // order: coin_count[2] gets 3 and the tickets get 5.
    for (int i = 0; i < 5; i++)
        put32(b, UINT32(i + 1));
    write_file("gradius2.cfg", b);
    EXPECT_EQ(restart(), 1);
    CodeSequence a_or_j1 = make_seq({ KEYCODE_A, CODE_OR, joycode(1, JOYCODE_LEFT) });
    CodeSequence j1_right = make_seq({ joycode(1, JOYCODE_RIGHT) });
    EXPECT_EQ(seq_differs(&live()[1].seq, &a_or_j1), 0);
    EXPECT_EQ(seq_differs(&live()[2].seq, &j1_right), 0);
    EXPECT_EQ(coin_count[2], 3);
    EXPECT_EQ(dispensed_tickets, 5);
}

TEST_F(Settings, OldCodeConverters)
{
    // The code number is the old value minus 0xFF01: 0xFF28 gives 39, which for joysticks is the
    // last of 4 * 10 codes, joystick 4 button 6. The rows around the upper ends check where a code
    // becomes CODE_OTHER and then CODE_NONE. A joy value of -2 marks rows whose joystick result is
    // not checked.
    struct { UINT32 old; INT64 kb, joy; } cases[] = {
        { 0, CODE_NONE, CODE_NONE },
        { 0xFF01, KEYCODE_A, joycode(1, JOYCODE_LEFT) },
        { 0xFF28, 39, joycode_button(4, 6) },
        { 0xFF29, 40, CODE_OTHER },
        { 0xFF2A, 41, CODE_NONE },
        { 0xFF66, 101, -2 },
        { 0xFF67, CODE_OTHER, -2 },
        { 0xFF68, CODE_NONE, -2 },
        { 0xFFFF, CODE_DEFAULT, CODE_DEFAULT },
        { 0xFFFE, CODE_NONE, CODE_NONE },
        { 0xFFFD, CODE_PREVIOUS, CODE_PREVIOUS },
        { 0xFFFC, CODE_NOT, CODE_NOT },
        { 0xFFFB, CODE_OR, CODE_OR },
    };
    for (auto c : cases) {
        EXPECT_EQ(old_keyboard_code(c.old), c.kb) << std::hex << c.old;
        if (c.joy != -2) {
            EXPECT_EQ(old_joystick_code(c.old), c.joy) << std::hex << c.old;
        }
    }
    // Anything else is a platform code and gets a row.
    INT64 f13 = old_keyboard_code(100 | 124 << 8);
    EXPECT_GE(f13, 145);
    // Looking the same platform code up again must find the row the converter made, not add a
    // second one.
    EXPECT_EQ(f13, INT64(code_find_os(100 | 124 << 8, CODE_KIND_KEYBOARD)));
    EXPECT_GE(old_joystick_code(0x0607), 145);
}

class SettingsFile : public Settings {
protected:
    // Opens bytes as a settings file for the readers.
    OsdFile *open(const Bytes &b)
    {
        // The bytes go in without a header, so a reader called on the result starts at the first
        // byte of a sequence. The caller closes the file.
        write_file("probe.cfg", b);
        return osd_fopen("probe", nullptr, FT_CONFIG, 0);
    }
};

TEST_F(SettingsFile, VersionSixFormReadsTwoCodesPerList)
{
    Bytes b;
    // Version 6 stores two keyboard codes and then two joystick codes, 16 bits each, so one
    // sequence takes 8 bytes. A zero fills an unused place and adds nothing to the result.
    put16(b, 0xFF01 + KEYCODE_F11);
    put16(b, 0xFF01 + KEYCODE_LSHIFT);
    put16(b, 0xFF01 + 9);   // joystick 1 button 6
    put16(b, 0);
    put16(b, 0xFFFF);       // use default, then a joystick code that replaces it
    put16(b, 0);
    put16(b, 0xFF02);
    put16(b, 0xFF03);
    OsdFile *f = open(b);
    ASSERT_NE(f, nullptr);
    CodeSequence s;
    ASSERT_EQ(seq_read_ver(f, &s, 6), 0);
    CodeSequence want = make_seq({ KEYCODE_F11, KEYCODE_LSHIFT, CODE_OR, joycode_button(1, 6) });
    EXPECT_EQ(seq_differs(&s, &want), 0);
    // The first read used up exactly 8 bytes, so this one starts at the second sequence. After it
    // all 16 bytes are gone and the third read fails.
    ASSERT_EQ(seq_read_ver(f, &s, 6), 0);
    want = make_seq({ joycode(1, JOYCODE_RIGHT), joycode(1, JOYCODE_UP) });
    EXPECT_EQ(seq_differs(&s, &want), 0);
    EXPECT_EQ(seq_read_ver(f, &s, 6), -1);   // end of the file
    osd_file_close(f);
}

TEST_F(SettingsFile, SequenceCountsBeyondSixteenAreRefused)
{
    Bytes b;
    // All 17 codes really follow the count, so the refusal comes from the count and not from
    // reaching the end of the file.
    put16(b, 17);
    for (int i = 0; i < 17; i++)
        put32(b, 0x10000000u | KEYCODE_A);
    OsdFile *f = open(b);
    ASSERT_NE(f, nullptr);
    CodeSequence s;
    EXPECT_EQ(seq_read(f, &s), -1);
    osd_file_close(f);

    // Version 7 (k = 8): eight keys, "or", eight joystick codes would need
    // a 17th place.
    Bytes old;
    for (int i = 0; i < 8; i++)
        put16(old, 0xFF01 + UINT32(i));
    for (int i = 0; i < 8; i++)
        put16(old, 0xFF01 + UINT32(i));
    f = open(old);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(seq_read_ver(f, &s, 7), -1);
    osd_file_close(f);

    // Seven keys and eight joystick codes fill all 16 places.
    old.clear();
    for (int i = 0; i < 7; i++)
        put16(old, 0xFF01 + UINT32(i));
    // Fills the eighth keyboard place, so the joystick codes still start at the ninth. The result
    // is 7 keys, CODE_OR and 8 joystick codes: CODE_OR is at index 7 and the last joystick code,
    // offset 7 or button 4, at index 15.
    put16(old, 0);
    for (int i = 0; i < 8; i++)
        put16(old, 0xFF01 + UINT32(i));
    f = open(old);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(seq_read_ver(f, &s, 7), 0);
    EXPECT_EQ(s.code[7], CODE_OR);
    EXPECT_EQ(s.code[15], joycode_button(1, 4));
    osd_file_close(f);
}

// A current-form game file with the live rows as given.
Bytes game_file(const InputPort *untouched, const std::vector<InputPort> &rows, bool tail = true)
{
    Bytes b;
    // The layout is header, row count, all untouched rows, all live rows and the optional tail.
    // The untouched list must have at least as many rows as the live one.
    put_header(b, "ZYLACFG", 8);
    put32(b, UINT32(rows.size()));
    // A record takes 10 bytes plus 4 for each code in its sequence; the tests that cut files short
    // compute their offsets from this.
    auto row = [&](const InputPort &r) {
        put32(b, r.type);
        put16(b, r.mask);
        put16(b, r.default_value);
        int n = seq_length(&r.seq);
        put16(b, UINT32(n));
        for (int i = 0; i < n; i++)
            put32(b, code_to_saved(r.seq.code[i]));
    };
    for (size_t i = 0; i < rows.size(); i++)
        row(untouched[i]);
    for (const InputPort &r : rows)
        row(r);
    // The 13 zeros are the five counters (20 bytes) and the mixer levels (32 bytes).
    if (tail)
        for (int i = 0; i < 5 + 8; i++)
            put32(b, 0);
    return b;
}

TEST_F(Settings, RecordsMustMatchTheirDefinitionRows)
{
    // A copy: every restart builds new lists.
    const std::vector<InputPort> untouched(machine.input_ports_default, machine.input_ports_default + GAME_ROWS);
    const InputPort *defs = untouched.data();
    std::vector<InputPort> rows = untouched;
    rows[1].seq = make_seq({ KEYCODE_B });      // allowed
    rows[2].type = IPT_SERVICE1;                // a coin turned into a service key
    rows[3].seq = make_seq({ KEYCODE_C });
    write_file("gradius2.cfg", game_file(defs, rows));
    restart();
    // Row 1 comes before the bad record and keeps its new key, because records take effect one by
    // one as they are read.
    EXPECT_EQ(live()[1].seq.code[0], KEYCODE_B);
    EXPECT_EQ(live()[2].type, UINT32(IPT_COIN1));
    EXPECT_EQ(live()[3].seq.code[0], CODE_NONE);   // loading stopped at the bad record

    // Row 2 is made valid again, so that loading gets as far as the next fault, in row 4.
    rows[2] = defs[2];
    rows[4].default_value = 0xFF;   // bits outside the DIP's mask
    write_file("gradius2.cfg", game_file(defs, rows));
    restart();
    EXPECT_EQ(live()[4].default_value, 0x02);
    rows[4].default_value = 0x03;
    rows[8].type |= 0x10000;        // another player
    write_file("gradius2.cfg", game_file(defs, rows));
    restart();
    // Now that 0x03 lies within the mask, row 4 is accepted, and it stays accepted although row 8
    // is then turned down.
    EXPECT_EQ(live()[4].default_value, 0x03);
    EXPECT_EQ(live()[8].type, UINT32(IPT_PADDLE));
}

TEST_F(Settings, ZeroSensitivityAndFirstRowPreviousAreSafe)
{
    const InputPort *defs = machine.input_ports_default;
    std::vector<InputPort> rows(defs, defs + GAME_ROWS);
    rows[9].type &= ~0xFF00u;                       // sensitivity 0
    rows[0].seq = make_seq({ CODE_PREVIOUS });      // "same as previous" on the first row
    write_file("gradius2.cfg", game_file(defs, rows));
    // The first hook does nothing and the second returns its value unchanged, so the frame update
    // below works without a platform behind it.
    const InputPortHooks whole_frame = { [] {}, [](int v) { return v; } };
    input_port_set_hooks(&whole_frame);
    restart();
    // The loader raises a sensitivity of 0 to 1.
    EXPECT_EQ((live()[9].type >> 8) & 0xFF, 1u);
    // The first row has no row before it to copy from, so the lookup must return the row's own
    // sequence.
    EXPECT_EQ(port_effective_seq(&live()[0])->code[0], CODE_PREVIOUS);
    input_port_frame_update();
    input_port_vblank_restore();
    // Port 2 is the third one, the paddle's; with no input it rests at its default of 0x80.
    EXPECT_EQ(input_port_current(2), 0x80);
    // The hooks are a local of this test, so they must be unhooked before it returns.
    input_port_set_hooks(nullptr);
}

TEST_F(Settings, TruncatedFileCommitsOnlyWholeRecords)
{
    const InputPort *defs = machine.input_ports_default;
    std::vector<InputPort> rows(defs, defs + GAME_ROWS);
    rows[1].seq = make_seq({ KEYCODE_B });
    rows[4].default_value = 0x03;
    rows[4].seq = make_seq({ KEYCODE_F1, KEYCODE_F2 });
    coin_count[1] = 9;
    Bytes b = game_file(defs, rows, false);
    size_t after = 0;   // bytes of the live records from row 4 on
    for (int i = 4; i < GAME_ROWS; i++)
        after += 10 + 4 * size_t(seq_length(&rows[size_t(i)].seq));
    // Keeps 12 bytes of row 4: its 10 fixed bytes and half of the first 4-byte code. The new
    // default value is thus complete in the file, yet it must not be applied, because its record
    // is not.
    b.resize(b.size() - after + 12);   // cut inside row 4's sequence
    write_file("gradius2.cfg", b);
    restart();
    EXPECT_EQ(live()[1].seq.code[0], KEYCODE_B);
    EXPECT_EQ(live()[4].default_value, 0x02);
    EXPECT_EQ(live()[4].seq.code[0], CODE_NONE);
    EXPECT_EQ(coin_count[1], 9);   // counters are read only after every row

    // Saving after such a load writes whole, valid rows.
    settings_save_game();
    EXPECT_EQ(restart(), 1);
    EXPECT_EQ(live()[4].default_value, 0x02);
    EXPECT_EQ(coin_count[1], 9);
}

// A file the loader refuses is told on the console (and in the error log)
// with the reason, and kept: moved aside to the next free ".bad" name
// before the new one is written, so the user's own assignments survive.
TEST_F(Settings, RefusedFilesAreToldAndMovedAside)
{
    const InputPort *defs = machine.input_ports_default;
    std::vector<InputPort> rows(defs, defs + GAME_ROWS);
    rows[1].seq = make_seq({ KEYCODE_B });
    const Bytes good = game_file(defs, rows);
    auto changed = [&](size_t at, UINT8 value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    // The count bytes become 80 00 00 00, that is 2147483648. Byte 11 held the 10 and has to be
    // cleared.
    Bytes huge_count = good;
    huge_count[8] = 0x80;
    huge_count[11] = 0;
    Bytes cut_counters = good;
    // Drops the 52-byte tail and puts 10 bytes back, which ends the file in the middle of the
    // third counter.
    cut_counters.resize(good.size() - 13 * 4 + 10);
    // cut inside the second live record, the file's 12th
    size_t live_bytes = 0;
    for (const InputPort &r : rows)
        live_bytes += 10 + 4 * size_t(seq_length(&r.seq));
    Bytes cut_live = good;
    // Keeps everything up to the live rows, then the whole first live record and 3 bytes of the
    // second. After 10 untouched records that is record 12.
    cut_live.resize(good.size() - 13 * 4 - live_bytes + 10 + 4 * size_t(seq_length(&rows[0].seq)) + 3);
    struct Case {
        const char *what;
        Bytes bytes;
        const char *why;
    };
    const Case cases[] = {
        {"unknown version", changed(7, 9), "unknown version 9"},
        {"older version unknown", changed(7, 4), "unknown version 4"},
        {"signature", changed(0, 'z'), "it does not begin with \"ZYLACFG\""},
        {"header cut", Bytes(good.begin(), good.begin() + 5), "it is too short for its header"},
        {"port count 2^31", huge_count, "it holds 2147483648 input rows, the game has 10"},
        {"no row count", Bytes(good.begin(), good.begin() + 10), "it ends before its row count"},
        {"flipped mask bit", changed(12 + 4 + 1, good[12 + 4 + 1] ^ 0x40),
         "record 1 does not fit the game's input definition"},
        {"live row cut", cut_live, "record 12 is cut short or damaged"},
        {"counters cut", cut_counters, "it ends inside its coin counters"},
    };
    const std::string cfg = dir + "/gradius2.cfg";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Also removes the ".bad" files of the case before, so that each case starts with ".bad"
        // free.
        std::string cmd = "rm -f " + cfg + "*";
        ASSERT_EQ(system(cmd.c_str()), 0);
        // The second round finds ".bad" taken by the first and must go on to ".bad1".
        for (const char *bad : {".bad", ".bad1"}) {
            write_file("gradius2.cfg", c.bytes);
            testing::internal::CaptureStderr();
            // A refused file still gives 1; the result tells that a file was there, not that it
            // was used.
            EXPECT_EQ(restart(), 1);
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      "settings file " + cfg + " refused: " + c.why + "; kept as " + cfg + bad + "\n");
            EXPECT_EQ(read_file((std::string("gradius2.cfg") + bad).c_str()), c.bytes);
            // Empty here means gone: the refused file was moved, not copied.
            EXPECT_TRUE(read_file("gradius2.cfg").empty());
            settings_save_game();
            EXPECT_EQ(read_file((std::string("gradius2.cfg") + bad).c_str()), c.bytes);
            EXPECT_GT(read_file("gradius2.cfg").size(), 12u);
        }
    }

    // the "default" file likewise
    Bytes def = {'Z', 'Y', 'L', 'A', 'D', 'E', 'F', 7, 0, 0};
    write_file("default.cfg", def);
    testing::internal::CaptureStderr();
    // The default file ends two bytes into its first record's type. The game file was saved whole
    // at the end of the loop above, so it adds no message of its own.
    restart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "settings file " + dir + "/default.cfg refused: record 1 is cut short or damaged; kept as " +
                  dir + "/default.cfg.bad\n");
    EXPECT_EQ(read_file("default.cfg.bad"), def);
    settings_save_game();
    EXPECT_GT(read_file("default.cfg").size(), 8u);

    // every ".bad" name taken: the file stays, and is not written over
    std::string cmd = "rm -f " + cfg + "*; for i in '' $(seq 1 999); do : > " + cfg + ".bad$i; done";
    ASSERT_EQ(system(cmd.c_str()), 0);
    write_file("gradius2.cfg", changed(7, 9));
    testing::internal::CaptureStderr();
    restart();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "settings file " + cfg +
                  " refused: unknown version 9; it cannot be moved aside (File exists), so it is not "
                  "written over\n");
    // The failed move has to be remembered until now, because this save must leave the refused
    // file as it is.
    settings_save_game();
    EXPECT_EQ(read_file("gradius2.cfg"), changed(7, 9));
}

TEST_F(Settings, WrongFilesLeaveTheBuiltInAssignments)
{
    const InputPort *defs = machine.input_ports_default;
    std::vector<InputPort> rows(defs, defs + GAME_ROWS);
    rows[1].seq = make_seq({ KEYCODE_B });
    Bytes good = game_file(defs, rows);

    Bytes wrong_version = good;
    wrong_version[7] = 4;
    Bytes wrong_count = good;
    wrong_count[11] = GAME_ROWS + 1;
    Bytes other_list = good;
    other_list[12 + 4 + 1] = 0x7F;   // the first untouched record's mask
    for (const Bytes &b : { wrong_version, wrong_count, other_list }) {
        write_file("gradius2.cfg", b);
        EXPECT_EQ(restart(), 1);
        // CODE_DEFAULT is the button's built-in sequence, so KEYCODE_B from the refused file has
        // not come through.
        EXPECT_EQ(live()[1].seq.code[0], CODE_DEFAULT);
    }
    unlink((dir + "/gradius2.cfg").c_str());
    // With the file gone the load returns 0, in contrast to the 1 for a file that is present but
    // refused.
    EXPECT_EQ(restart(), 0);
}

} // namespace
