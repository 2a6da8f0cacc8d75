/*
 * Runs the cheat search over a fake address space, so each result can be worked out by hand. Reads
 * and writes go through a small byte array, while a three-entry write map tells the engine which
 * areas exist. A test sets values in the array and options in the shared settings, starts or
 * continues a search, then looks at the match buffers, the match count and the message shown to
 * the user. A continued search compares with the values saved before it, so the order of memory
 * changes and calls matters.
 */
#include <gtest/gtest.h>

#include <map>

#include "driver.h"
#include "memory.h"
#include "ui/cheat.h"
#include "ui/cheatsearch.h"
#include "ui/usrintrf.h"
#include "zyla.h"
#include "support/zyla_test.h"


namespace {

UINT8 ram[0x300];
// Reads past the array give 0 and writes there are dropped, so a stray address cannot disturb
// other test data. The CPU number is ignored.
UINT8 fake_read(int, UINT32 a) { return a < sizeof ram ? ram[a] : 0; }
void fake_write(int, UINT32 a, UINT32 d)
{
    if (a < sizeof ram)
        ram[a] = (UINT8)d;
}
UINT32 bits16(int) { return 16; }
int width8(int) { return 8; }
UINT32 little_endian(int) { return 0; }
int one_cpu() { return 1; }

// The order of the entries gives the area numbers used in area_enabled: 0 is RAM, 1 is ROM and 2
// is the bank.
const MemWriteEntry test_map[] = {
    MEMORY_WRITE_MAP8,
    {0x0000, 0x00ff, MemHandler(MH_RAM)},
    {0x0100, 0x01ff, MemHandler(MH_ROM)},
    {0x0200, 0x020f, MemHandler(MH_BANK1)},
    MAP_END,
};

class CheatSearchTest : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved = nullptr;
    MachineDescription desc{};
    GameRecord game{};

    void SetUp() override
    {
        ZylaTest::SetUp();
        saved = Machine;
        Machine = &machine;
        game.name = "gradius2";
        desc.refresh_rate_hz = 60;
        desc.cpus[0].memory_write = test_map;
        machine.gamedrv = &game;
        machine.drv = &desc;
        memset(ram, 0, sizeof ram);
        cheat_cpu_access = {fake_read, fake_write, bits16, width8, little_endian, one_cpu};
        search_engine_start();
        search_select_areas(0);
    }
    void TearDown() override
    {
        // The reset runs while Machine still points at this fixture's machine. The old pointer
        // goes back afterwards, since the fixture's members die with it.
        cheat_reset();
        Machine = saved;
    }
    SearchSettings &ss() { return *search_settings(); }
    // The address serves directly as the index because the first listed area starts at 0.
    UINT8 match(UINT32 address) { return search_list(SEARCH_MATCHES)[0].buffer[address]; }
};

TEST_F(CheatSearchTest, SpeedChoosesAreas)
{
    EXPECT_EQ(ss().area_enabled[0], 1);
    EXPECT_EQ(ss().area_enabled[1], 0);
    EXPECT_EQ(ss().area_enabled[2], 0);
    ss().speed = 1;
    search_select_areas(0);
    EXPECT_EQ(ss().area_enabled[2], 1);
    ASSERT_EQ(search_alloc_buffers(0), 0);
    const SearchArea *l = search_list(SEARCH_MATCHES);
    // The list holds just the enabled areas, closed up: the bank is area 2 in the map but entry 1
    // here, and a null buffer ends the list.
    EXPECT_EQ(l[0].first, 0u);
    EXPECT_EQ(l[0].last, 0xffu);
    EXPECT_EQ(l[1].first, 0x200u);
    EXPECT_EQ(l[2].buffer, nullptr);
}

TEST_F(CheatSearchTest, LivesTakesValueOrOneLessUnlessExact)
{
    ss().value = 3;
    ram[0x10] = 2;
    ram[0x20] = 3;
    search_start(SEARCH_LIVES, 0);
    EXPECT_NE(match(0x10), 0);
    EXPECT_NE(match(0x20), 0);
    EXPECT_EQ(match(0x30), 0);
    EXPECT_EQ(search_match_count(), 2);
    EXPECT_STREQ(ui_message_text(), "Matches found: 2");
    // With the flag set, the 2 at 0x10 no longer counts for a value of 3, which leaves 0x20 alone.
    // A single match is turned into a cheat at once.
    search_start(SEARCH_LIVES, 1);
    EXPECT_EQ(search_match_count(), 1);
    EXPECT_STREQ(ui_message_text(), "One match found - added to list");
    ASSERT_EQ(cheat_count(), 1);
    EXPECT_STREQ(cheat_entry(0)->name, "0020 (0) = 03");
}

TEST_F(CheatSearchTest, TimersStatusAndRestore)
{
    ram[0x10] = 0x00;
    ram[0x11] = 0x05;
    ram[0x12] = 0x81;
    search_restore();
    EXPECT_STREQ(ui_message_text(), "Search not initialized");
    search_start(SEARCH_TIMERS, 0);
    EXPECT_STREQ(ui_message_text(), "All values saved");
    // One set of saved values is only the starting point; there is something to go back to after a
    // search_continue.
    search_restore();
    EXPECT_STREQ(ui_message_text(), "No previous values saved");
    ram[0x10] = 0xff;
    ram[0x11] = 0x04;
    ram[0x12] = 0x80;
    ss().delta = -1;
    search_continue(SEARCH_TIMERS, 0);
    EXPECT_EQ(match(0x10), 0);  // no wrap from 0x00 to 0xff
    EXPECT_NE(match(0x11), 0);
    search_restore();
    EXPECT_STREQ(ui_message_text(), "Restoration successful");
    EXPECT_NE(match(0x10), 0);
    search_restore();
    EXPECT_STREQ(ui_message_text(), "Previous values already restored");

    search_start(SEARCH_STATUS, 0);
    ram[0x12] = 0x80;
    ram[0x13] = 0x00;
    ram[0x12] = 0x81;
    search_start(SEARCH_STATUS, 0);
    ram[0x12] = 0x80;
    ss().status_op = 1;
    search_continue(SEARCH_STATUS, 0);
    // A status match is a mask of bits, not a yes or no: 0x81 to 0x80 flips bit 0, so 0x01
    // remains. The byte at 0x13 did not change and keeps no bits.
    EXPECT_EQ(match(0x12), 0x01);
    EXPECT_EQ(match(0x13), 0);
}

}  // namespace
