/*
 * Checks memory watches from screen text to cheat file and back. The fixture supplies fake memory,
 * input codes and recorded text drawing, and the tests fill watch slots directly or through
 * cheats. A slot with a byte count of 0 is free, and a separate presence flag tells whether there
 * is anything to show; several tests depend on the two staying in step.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "host/config.h"
#include "host/fileio.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/cheat.h"
#include "ui_fixture.h"


namespace {

UINT8 ram[0x400];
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

class WatchTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        game.name = "gradius2";
        // The array is shared by the tests, so it is cleared to keep one test's bytes out of the
        // next.
        memset(ram, 0, sizeof ram);
        cheat_cpu_access = {fake_read, fake_write, bits16, width8, little_endian, one_cpu};
        record_bodies();
    }
    void TearDown() override
    {
        code_table_free();
        UiTest::TearDown();
    }
};

TEST_F(WatchTest, BinaryDisplayAndLabels)
{
    ram[0x10] = 0x81;
    ram[0x11] = 0x00;
    WatchEntry *w = watch_entry(0);
    w->address = 0x10;
    w->num_bytes = 2;
    w->display_type = 2;
    w->label_type = 1;
    // The slot was filled by hand, so the presence flag has to be set by hand as well.
    watch_set_present(1);
    watch_display(screen);
    auto r = rows();
    EXPECT_EQ(r[w->y], "10000001 00000000 (0010)");
    // Dropping the recorded calls leaves only the second drawing in the rows compared below.
    body_calls().clear();
    w->display_type = 1;
    w->label_type = 2;
    strcpy(w->label, "lives");
    watch_display(screen);
    r = rows();
    // Decimal bytes are padded to three digits: 0x81 shows as 129 and 0x00 as 000.
    EXPECT_EQ(r[w->y], "129 000 (lives)");
}

TEST_F(WatchTest, FullWatchListTakesNoMore)
{
    cheat_add_from_address(0x20, 1, 0);
    for (int i = 0; i < MAX_WATCHES; i++)
        cheat_add_watches(0);
    EXPECT_EQ(watch_find_free(), -1);
    EXPECT_TRUE(watches_present());
    cheat_add_watches(0);  // nothing more, no crash
    // Zeroing the byte counts alone makes the slots free again, and the search for one starts from
    // slot 0.
    for (int i = 0; i < MAX_WATCHES; i++)
        watch_entry(i)->num_bytes = 0;
    EXPECT_EQ(watch_find_free(), 0);
}

TEST_F(WatchTest, SavedWatchLoadsAsAWatchCheat)
{
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("zyla_watch_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path old = fs::current_path();
    fs::current_path(dir);
    stat_cache_flush();
    char *saved = path_options.cheat_file;
    // The path option is a plain char pointer, so it gets a writable array that outlives the call
    // rather than a literal.
    static char name[] = "cheat.dat";
    path_options.cheat_file = name;
    cheat_engine_start();
    WatchEntry *w = watch_entry(3);
    w->address = 0x1234;
    w->num_bytes = 1;
    watch_save(3);
    stat_cache_flush();
    // Starting the engine again reads the file just written, so the single cheat found can only be
    // the saved watch.
    cheat_engine_start();
    ASSERT_EQ(cheat_count(), 1);
    EXPECT_STREQ(cheat_entry(0)->name, "Watch - 1234 (0)");
    EXPECT_EQ(cheat_entry(0)->subcheats[0].type, 998);
    cheat_set_active(0, 1);
    // The watch was saved from slot 3 but comes back in slot 0, the first free one. The slot
    // records the number of the cheat that owns it, and -1 once that cheat is switched off.
    EXPECT_EQ(watch_entry(0)->cheat, 0);
    EXPECT_EQ(watch_entry(0)->address, 0x1234u);
    EXPECT_TRUE(watches_present());
    cheat_set_active(0, 0);
    EXPECT_EQ(watch_entry(0)->cheat, -1);
    path_options.cheat_file = saved;
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST_F(WatchTest, EditPageStepsByteCountAndClearsPresence)
{
    WatchEntry *w = watch_entry(0);
    w->num_bytes = 16;
    watch_set_present(1);
    plat_input_press(KEYCODE_RIGHT, 1);
    cheat_menu_watch_edit(screen, 3, 0);  // "Number of bytes"
    plat_input_press(KEYCODE_RIGHT, 0);
    // 16 is the top of the range, so one step right wraps to 0. That frees the last watch in use,
    // and the page must then clear the presence flag too.
    EXPECT_EQ(w->num_bytes, 0);
    EXPECT_FALSE(watches_present());
}

}  // namespace
