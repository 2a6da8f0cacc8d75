#include <gtest/gtest.h>

#include "core_hooks.h"
#include "host/config.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/setupmenu.h"
#include "ui/usrintrf.h"
#include "ui_fixture.h"


namespace {

class SetupMenuTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        core_options.cheat_enabled = 0;
        setup_menu_init();
    }
    void TearDown() override
    {
        code_table_free();
        UiTest::TearDown();
    }
    // One frame with the key held, one with it released.
    int tap(int state, InputCodeId key)
    {
        plat_input_press(key, 1);
        state = setup_menu_step(screen, state);
        plat_input_press(key, 0);
        return state ? setup_menu_step(screen, state) : 0;
    }
};

TEST_F(SetupMenuTest, RowsFollowTheMachine)
{
    const char *want[] = {"Input (general)", "Input (this game)", "Dip Switches",
                          "Bookkeeping Info", "Game Information", "Game History",
                          "Reset Game", "Return to Game"};
    for (int i = 0; i < 8; i++)
        EXPECT_STREQ(setup_menu_row_text(i), want[i]) << i;
    EXPECT_EQ(setup_menu_row_text(8), nullptr);
    core_options.cheat_enabled = 1;
    setup_menu_init();
    EXPECT_STREQ(setup_menu_row_text(6), "Cheat");
    core_options.cheat_enabled = 0;
}

TEST_F(SetupMenuTest, ReturnToGameClosesAndReopensAtTheFirstRow)
{
    int s = setup_menu_step(screen, -1);
    EXPECT_EQ(s, 1);
    s = tap(s, KEYCODE_UP);  // wraps to "Return to Game"
    EXPECT_EQ(s, 8);
    EXPECT_EQ(tap(s, KEYCODE_ENTER), 0);
    EXPECT_EQ(setup_menu_step(screen, -1), 1);
}

TEST_F(SetupMenuTest, ClosingFromAScreenReopensThere)
{
    int s = 5;  // "Game Information"
    s = tap(s, KEYCODE_ENTER);
    EXPECT_EQ(s, ((1 << 12) | 4) + 1);
    EXPECT_EQ(tap(s, KEYCODE_TAB), 0);
    EXPECT_EQ(setup_menu_step(screen, -1), s);
    // Cancel in the screen goes back to the main list at that row.
    EXPECT_EQ(tap(s, KEYCODE_ESC), 5);
    // Cancel from the main list closes and keeps the row.
    EXPECT_EQ(tap(5, KEYCODE_ESC), 0);
    EXPECT_EQ(setup_menu_step(screen, -1), 5);
}

}  // namespace
