/*
 * Checks the cheat engine from the text of a cheat file to the bytes it puts in memory. The
 * fixture swaps in its own Machine, a scratch working folder and an access table whose reads and
 * writes go to a map and are counted. A test loads or builds a cheat, activates it and calls
 * frames(), which stands for the screen refreshes that drive the engine, and then looks at the
 * map, the counter or the cheat's flags. The last test describes a 68000 and a Z80 instead and
 * compares whole memory blocks, because those cheat types bypass the counted writes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpuintrf.h"
#include "driver.h"
#include "memory.h"
#include "romload.h"
#include "host/config.h"
#include "host/fileio.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/cheat.h"
#include "ui/usrintrf.h"
#include "zyla.h"
#include "support/zyla_test.h"


namespace {

// One memory for every CPU number. Reading an address not set before yields 0, as the map creates
// the entry.
std::map<UINT32, UINT8> ram;
int writes;
UINT8 fake_read(int, UINT32 a) { return ram[a]; }
void fake_write(int, UINT32 a, UINT32 d)
{
    // Keeps the low 8 bits. The counter tells a repeated write of the same value from no write at
    // all.
    ram[a] = (UINT8)d;
    writes++;
}
// Together these describe a machine with one CPU, 16 address bits and an 8-bit bus. The loading
// test depends on it: addresses are masked to 16 bits and CPU 3 does not exist.
UINT32 bits16(int) { return 16; }
int width8(int) { return 8; }
UINT32 little_endian(int) { return 0; }
int one_cpu() { return 1; }

class CheatTest : public ZylaTest {
protected:
    RunningMachine machine{};
    RunningMachine *saved = nullptr;
    MachineDescription desc{};
    GameRecord game{};
    std::filesystem::path dir, old;
    char *saved_option = nullptr;
    std::string option;

    void SetUp() override
    {
        ZylaTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        // The real pointer is kept for TearDown, since Machine is about to point into the fixture.
        saved = Machine;
        Machine = &machine;
        game.name = "gradius2";
        desc.refresh_rate_hz = 60;
        machine.gamedrv = &game;
        machine.drv = &desc;
        namespace fs = std::filesystem;
        // The process number keeps test programs running side by side apart, and the folder is
        // emptied first in case an earlier run left one of that name.
        dir = fs::temp_directory_path() / ("zyla_cheat_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        old = fs::current_path();
        // The tests give bare names such as cheat.dat, which resolve against the working folder.
        fs::current_path(dir);
        stat_cache_flush();
        saved_option = path_options.cheat_file;
        ram.clear();
        writes = 0;
        cheat_cpu_access = {fake_read, fake_write, bits16, width8, little_endian, one_cpu};
    }
    void TearDown() override
    {
        // The engine is reset while Machine still points at the fixture's data. The working folder
        // is left before it is deleted, and the real Machine comes back last.
        cheat_reset();
        path_options.cheat_file = saved_option;
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
        stat_cache_flush();
        code_table_free();
        Machine = saved;
    }
    void use_files(const char *list)
    {
        // cheat_file is a bare pointer into this member, so the text must live as long as the
        // setting does; TearDown puts the old pointer back before the string goes.
        option = list;
        path_options.cheat_file = option.data();
    }
    static void write(const char *name, const std::string &text)
    {
        // Binary mode lets a "\r\n" reach the parser as written. The stream is a temporary and
        // closes at the end of the statement, so the file is complete before the cache is flushed.
        std::ofstream(name, std::ios::binary) << text;
        stat_cache_flush();
    }
    static std::string read(const char *name)
    {
        std::ifstream f(name, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // One cheat of one sub-cheat of the given type at address 0x100.
    int one(int type, UINT8 data)
    {
        // The new cheat goes to the end of the list, so its index is the count less one. The index
        // holds until an earlier cheat is deleted.
        cheat_add_from_address(0x100, data, 0);
        int i = cheat_count() - 1;
        subcheat_set_type(&cheat_entry(i)->subcheats[0], type, i, 1);
        return i;
    }
    void frames(int n)
    {
        // Each call is one frame, so the counts in the timed tests are numbers of calls.
        for (int i = 0; i < n; i++)
            cheat_periodic(nullptr);
    }
};

TEST_F(CheatTest, LoadsLinkedLinesAndSavesThemBack)
{
    use_files("cheat.dat");
    write("cheat.dat",
          "; comment\n"
          "gradius2:0:8a10:05:000:Infinite Lives:Player 1\r\n"
          "gradius2:0:8a11:09:500:Infinite Lives\n"
          "grdius2a:0:1234:01:000:Other game\n"
          "gradius2x:0:1234:01:000:Longer name\n"
          "gradius2:0:1234:01\n"
          "gradius2:3:1234:01:000:No such CPU\n"
          "gradius2:0:12345:ff:093:Select:\n");
    cheat_engine_start();
    // The second line is of type 500 and joins the cheat before it. The comment, the two other
    // game names, the short line and the unknown CPU give nothing, which leaves two cheats from
    // eight lines.
    ASSERT_EQ(cheat_count(), 2);
    CheatEntry *c = cheat_entry(0);
    EXPECT_STREQ(c->name, "Infinite Lives");
    EXPECT_STREQ(c->comment, "Player 1");
    ASSERT_EQ(c->last, 1);
    EXPECT_EQ(c->subcheats[0].address, 0x8a10u);
    EXPECT_EQ(c->subcheats[1].data, 9);
    // The 500 that marks a linked line is stripped, leaving type 0; saving puts it back.
    EXPECT_EQ(c->subcheats[1].type, 0);
    EXPECT_EQ(c->key, -1);
    CheatEntry *sel = cheat_entry(1);
    EXPECT_EQ(sel->subcheats[0].address, 0x2345u);  // masked to 16 bits
    // For a selectable cheat the data in the file is the upper limit, not the value to write.
    EXPECT_EQ(sel->subcheats[0].max, 0xff);
    EXPECT_TRUE(sel->flags & CHEAT_SELECT_BCD);

    // Emptied so that the file shows just what the two saves add. Each save appends, as both
    // cheats are found there at the end.
    write("cheat.dat", "");
    cheat_save(0);
    sel->subcheats[0].data = 0x12;  // the user's selection is not saved
    cheat_save(1);
    // Saving writes upper-case hex and repeats the cheat's comment on the linked line, which had
    // none when loaded. An empty comment leaves out its field, and Select keeps its limit FF
    // although 12 was chosen.
    EXPECT_EQ(read("cheat.dat"),
              "gradius2:0:8A10:05:000:Infinite Lives:Player 1\n"
              "gradius2:0:8A11:09:500:Infinite Lives:Player 1\n"
              "gradius2:0:2345:FF:093:Select\n");
}

// A user-value cheat of linked sub-cheats: the chosen value goes to the
// first address only; the linked ones write their data as loaded.
TEST_F(CheatTest, LinkedUserValueWritesTheChoiceToTheFirstOnly)
{
    use_files("cheat.dat");
    write("cheat.dat",
          "gradius2:0:30:09:090:Sel\n"
          "gradius2:0:31:05:590:Sel\n");
    cheat_engine_start();
    ASSERT_EQ(cheat_count(), 1);
    CheatEntry *c = cheat_entry(0);
    ASSERT_EQ(c->last, 1);
    c->subcheats[0].data = 3;              // as the value window sets it
    cheat_set_active(0, 1);
    frames(1);
    // The choice 3 replaces the loaded 09 at the first address. The linked line, 590, keeps its
    // own 05.
    EXPECT_EQ(ram[0x30], 3);
    EXPECT_EQ(ram[0x31], 5);
}

TEST_F(CheatTest, FileListSkipsEmptyNamesAndSavesToTheFirst)
{
    use_files("a.dat;;b.dat");
    write("a.dat", "gradius2:0:0001:01:000:From A\n");
    write("b.dat", "gradius2:0:0002:02:000:From B\n");
    cheat_engine_start();
    // The empty name between the two semicolons is passed over, and the cheats follow the order of
    // the files.
    ASSERT_EQ(cheat_count(), 2);
    EXPECT_STREQ(cheat_entry(0)->name, "From A");
    EXPECT_STREQ(cheat_entry(1)->name, "From B");
    EXPECT_STREQ(cheat_save_file(), "a.dat");
}

TEST_F(CheatTest, ListEdits)
{
    // A position past the end is accepted: inserting at 5 in an empty list makes entry 0.
    cheat_insert_new(5);
    cheat_insert_new(0);
    ASSERT_EQ(cheat_count(), 2);
    EXPECT_STREQ(cheat_entry(0)->name, "(none)");
    // last is the index of the last sub-cheat and not a count, so two sub-cheats give 1.
    subcheat_insert_new(0, 9);
    EXPECT_EQ(cheat_entry(0)->last, 1);
    subcheat_delete(0, 9);
    // After two deletes from a last of 1 it stands at 0: a cheat keeps at least one sub-cheat.
    subcheat_delete(0, 0);
    EXPECT_EQ(cheat_entry(0)->last, 0);
    // Five more inserts than there is room for; growth must stop at the last valid index.
    for (int i = 0; i < MAX_SUBCHEATS + 5; i++)
        subcheat_insert_new(1, 0);
    EXPECT_EQ(cheat_entry(1)->last, MAX_SUBCHEATS - 1);
    cheat_set_active(1, 1);
    EXPECT_EQ(cheat_active_count(), 1);
    // Index 7 is taken as the last entry, which is the active one, so the active count has to fall
    // along with the list.
    cheat_delete(7);
    EXPECT_EQ(cheat_count(), 1);
    EXPECT_EQ(cheat_active_count(), 0);
    cheat_add_from_address(0xbeef, 0x42, 0);
    EXPECT_STREQ(cheat_entry(1)->name, "BEEF (0) = 42");
}

TEST_F(CheatTest, TimedWritesOnceEverySixtyOneFrames)
{
    int i = one(2, 0x33);
    // One second at the fixture's 60 Hz. Type 3 below waits two seconds, 120 frames.
    EXPECT_EQ(cheat_entry(i)->subcheats[0].frames, 60);
    cheat_set_active(i, 1);
    EXPECT_TRUE(cheat_was_used());
    frames(1);
    EXPECT_EQ(writes, 1);
    // The write on the first frame is followed by 60 frames of waiting, so the second comes on
    // frame 62, a distance of 61.
    frames(60);
    EXPECT_EQ(writes, 1);
    frames(1);
    EXPECT_EQ(writes, 2);
    subcheat_set_type(&cheat_entry(i)->subcheats[0], 3, i, 0);
    EXPECT_EQ(cheat_entry(i)->subcheats[0].frames, 120);
}

TEST_F(CheatTest, ChangeWatchingValueTypeWritesOnceAndSwitchesOff)
{
    int i = one(60, 0x07);
    EXPECT_TRUE(cheat_entry(i)->flags & CHEAT_ONE_SHOT);
    // The value is set before activation, so it is the one watched: ten frames at 3 write nothing,
    // and the change to 4 sets off the single write.
    ram[0x100] = 3;
    cheat_set_active(i, 1);
    frames(10);
    EXPECT_EQ(writes, 0);
    ram[0x100] = 4;
    frames(1);
    EXPECT_EQ(ram[0x100], 0x07);
    EXPECT_FALSE(cheat_entry(i)->flags & CHEAT_ACTIVE);
    EXPECT_EQ(cheat_active_count(), 0);
}

TEST_F(CheatTest, BitTypesAndOneShot)
{
    int set = one(21, 0x81);
    ram[0x100] = 0x10;
    cheat_set_active(set, 1);
    frames(1);
    // Type 21 sets bits: 0x10 | 0x81 = 0x91. It is done after one write and switches itself off.
    EXPECT_EQ(ram[0x100], 0x91);
    EXPECT_FALSE(cheat_entry(set)->flags & CHEAT_ACTIVE);
    int clear = one(40, 0x11);
    cheat_set_active(clear, 1);
    frames(1);
    // Type 40 clears bits: 0x91 & ~0x11 = 0x80. Unlike the one above it stays active and goes on
    // each frame.
    EXPECT_EQ(ram[0x100], 0x80);
    EXPECT_TRUE(cheat_entry(clear)->flags & CHEAT_ACTIVE);
}

TEST_F(CheatTest, ActivationKeyTogglesOncePerPress)
{
    int i = one(0, 0x01);
    cheat_entry(i)->key = KEYCODE_F;
    // The selectable cheat shares the key but must not react to it, since it needs a value chosen
    // first.
    int sel = one(90, 0x05);
    cheat_entry(sel)->key = KEYCODE_F;
    plat_input_press(KEYCODE_F, 1);
    // Held for five frames, the key counts as one press; toggling on every frame would be caught
    // by the next press, which must switch off.
    frames(5);
    EXPECT_TRUE(cheat_entry(i)->flags & CHEAT_ACTIVE);
    EXPECT_FALSE(cheat_entry(sel)->flags & CHEAT_ACTIVE);
    plat_input_press(KEYCODE_F, 0);
    // The engine looks at keys once a frame, so a frame must pass with the key up before a new
    // press counts.
    frames(1);
    plat_input_press(KEYCODE_F, 1);
    frames(3);
    EXPECT_FALSE(cheat_entry(i)->flags & CHEAT_ACTIVE);
}

TEST_F(CheatTest, ToggleCheatKey)
{
    ui_reset();
    ui_show_message("before");
    plat_input_press(KEYCODE_F6, 1);
    frames(1);
    plat_input_press(KEYCODE_F6, 0);
    frames(1);
    // With no active cheat the key changes nothing, and the earlier message is still there.
    EXPECT_TRUE(cheats_enabled());
    EXPECT_STREQ(ui_message_text(), "before");
    int i = one(0, 0x01);
    cheat_set_active(i, 1);
    plat_input_press(KEYCODE_F6, 1);
    frames(1);
    EXPECT_FALSE(cheats_enabled());
    EXPECT_STREQ(ui_message_text(), "Cheats Off");
    plat_input_press(KEYCODE_F6, 0);
    frames(1);
    // With shift held the same key switches the watchpoints and leaves the cheats off, as the
    // write count below confirms.
    plat_input_press(KEYCODE_LSHIFT, 1);
    plat_input_press(KEYCODE_F6, 1);
    frames(1);
    EXPECT_FALSE(watches_shown());
    EXPECT_STREQ(ui_message_text(), "Watchpoints Off");
    // With cheats off nothing is written.
    writes = 0;
    frames(3);
    EXPECT_EQ(writes, 0);
}

// The direct types on a machine of a 68000 (CPU 0: a big-endian 16-bit bus,
// its words held in host order) and a Z80 (CPU 1). Each CPU's region and one
// RAM row of its write map hold a counting pattern.
UINT8 m68k_ram[0x4000], z80_ram[0x800];
// The map rows take the address of a base pointer, not of the array itself. Each array is exactly
// as long as its row: 0x4000 bytes for 0x0b0000-0x0b3fff and 0x800 for 0xc000-0xc7ff.
UINT8 *m68k_ram_base = m68k_ram, *z80_ram_base = z80_ram;
const MemWriteEntry m68k_map[] = {
    MEMORY_WRITE_MAP16,
    {0x0b0000, 0x0b3fff, MemHandler(), &m68k_ram_base},
    MAP_END,
};
const MemWriteEntry z80_map[] = {
    MEMORY_WRITE_MAP8,
    {0xc000, 0xc7ff, MemHandler(), &z80_ram_base},
    MAP_END,
};
// These replace the fake 16-bit machine with the real properties of the two CPU types, so width
// and byte order come from the CPU interface.
UINT32 machine_cpu_type(int cpu) { return cpu == 0 ? CPU_TYPE_M68000 : CPU_TYPE_Z80; }
UINT32 real_bits(int cpu) { return cputype_address_bits(machine_cpu_type(cpu)); }
int real_width(int cpu) { return cputype_databus_width(machine_cpu_type(cpu)); }
UINT32 real_endianess(int cpu) { return cputype_endianess(machine_cpu_type(cpu)); }
int two_cpus() { return 2; }

// The byte a CPU sees at an address of host memory: on the 68000 the high
// half of the host word at the even address holds the even byte.
UINT8 cpu_view(int cpu, const UINT8 *host, UINT32 offset)
{
    if (cpu == 1)
        return host[offset];
    UINT16 word;
    // Copies the whole word from the even address, which works whatever the alignment of the host
    // memory.
    memcpy(&word, host + (offset & ~1u), 2);
    return offset & 1 ? (UINT8)word : (UINT8)(word >> 8);
}

TEST_F(CheatTest, DirectTypesWriteTheirBytesOnBothCpus)
{
    desc.cpus[0].memory_write = m68k_map;
    desc.cpus[1].memory_write = z80_map;
    // Reads and writes still go to the fake pair, so a cheat that used the CPU route would show up
    // in writes.
    cheat_cpu_access = {fake_read, fake_write, real_bits, real_width, real_endianess, two_cpus};
    ASSERT_EQ(region_new(REGION_CPU1, 0x40000, 0), 0);
    ASSERT_EQ(region_new(REGION_CPU2, 0x10000, 0), 0);

    enum Route { NONE, REGION, MAP };
    struct Case {
        int type;
        Route route;
        bool lane;      // the byte at the address itself, else the host byte
        bool one_shot;  // done after one write, not restored
    };
    static const Case cases[] = {
        {100, REGION, true, false}, {101, REGION, true, true},
        {102, REGION, false, false}, {103, REGION, false, true},
        {104, NONE, false, false}, {109, NONE, false, false},
        {110, MAP, true, false}, {111, MAP, true, true},
        {112, MAP, false, false}, {113, MAP, false, true},
    };
    // An even and an odd address for each CPU, since the two halves of a 68000 word lie the other
    // way round in host memory.
    struct Place {
        int cpu;
        UINT32 region_address, map_address, map_start;
    };
    static const Place places[] = {
        {0, 0x03ff00, 0x0b0010, 0x0b0000}, {0, 0x03ff01, 0x0b0011, 0x0b0000},
        {1, 0x1234, 0xc010, 0xc000}, {1, 0x1235, 0xc011, 0xc000},
    };
    for (const Place &p : places) {
        UINT8 *region = region_data(REGION_CPU1 + p.cpu);
        UINT32 region_size = region_length(REGION_CPU1 + p.cpu);
        UINT8 *ram = p.cpu == 0 ? m68k_ram : z80_ram;
        UINT32 ram_size = p.cpu == 0 ? sizeof m68k_ram : sizeof z80_ram;
        for (const Case &c : cases) {
            SCOPED_TRACE("cpu " + std::to_string(p.cpu) + " type " + std::to_string(c.type) +
                         " address " + std::to_string(c.route == MAP ? p.map_address : p.region_address));
            // Both blocks are refilled for every case, as a one-shot leaves its byte behind. At
            // the addresses used, neither pattern holds 0xab, so a write cannot go unnoticed.
            for (UINT32 i = 0; i < region_size; i++)
                region[i] = (UINT8)i;
            for (UINT32 i = 0; i < ram_size; i++)
                ram[i] = (UINT8)(i * 3);
            std::vector<UINT8> region_before(region, region + region_size);
            std::vector<UINT8> ram_before(ram, ram + ram_size);
            UINT8 *mem = c.route == MAP ? ram : region;
            // Map addresses become offsets from the start of their row, 0x0b0011 giving 0x11;
            // region addresses are used as they are.
            UINT32 offset = c.route == MAP ? p.map_address - p.map_start : p.region_address;

            // Clearing the list makes the new cheat entry 0.
            cheat_list_clear();
            cheat_add_from_address(c.route == MAP ? p.map_address : p.region_address, 0xab, p.cpu);
            ASSERT_EQ(cheat_count(), 1);
            subcheat_set_type(&cheat_entry(0)->subcheats[0], c.type, 0, 1);
            cheat_set_active(0, 1);
            frames(1);
            EXPECT_EQ(writes, 0);  // never through the CPU

            std::vector<UINT8> region_want = region_before, ram_want = ram_before;
            std::vector<UINT8> &want = c.route == MAP ? ram_want : region_want;
            if (c.route != NONE) {
                if (c.lane) {
                    EXPECT_EQ(cpu_view(p.cpu, mem, offset), 0xab);
                    // On the 68000 a byte lies at the other half of its host word, so address
                    // 0x03ff00 is expected at index 0x03ff01; on the Z80 the index is unchanged.
                    want[offset ^ (p.cpu == 0 ? 1u : 0u)] = 0xab;
                } else {
                    EXPECT_EQ(mem[offset], 0xab);
                    want[offset] = 0xab;
                }
            }
            // The whole blocks are compared, so a stray byte anywhere, or any write by the types
            // that have no route, fails the case.
            EXPECT_TRUE(std::vector<UINT8>(region, region + region_size) == region_want);
            EXPECT_TRUE(std::vector<UINT8>(ram, ram + ram_size) == ram_want);
            EXPECT_EQ((cheat_entry(0)->flags & CHEAT_ACTIVE) != 0, !c.one_shot);

            // Switching off puts back what was there at activation; a
            // one-shot keeps its byte.
            cheat_set_active(0, 0);
            EXPECT_TRUE(std::vector<UINT8>(region, region + region_size) ==
                        (c.one_shot ? region_want : region_before));
            EXPECT_TRUE(std::vector<UINT8>(ram, ram + ram_size) == (c.one_shot ? ram_want : ram_before));
        }
    }
    region_free(REGION_CPU1);
    region_free(REGION_CPU2);
}

}  // namespace
