#include <gtest/gtest.h>

#include <vector>

#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/cheat.h"
#include "ui/cheatmenu.h"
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

class CheatMenuTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        game.name = "gradius2";
        cheat_cpu_access = {fake_read, fake_write, bits16, width8, little_endian, one_cpu};
    }
    void TearDown() override
    {
        code_table_free();
        UiTest::TearDown();
    }
    int add(int type, UINT8 data)
    {
        cheat_add_from_address(0x100, data, 0);
        int i = cheat_count() - 1;
        subcheat_set_type(&cheat_entry(i)->subcheats[0], type, i, 1);
        return i;
    }
    // The page with keys held for one frame, then a frame without them.
    template <typename Page> int tap(Page page, int state, std::initializer_list<InputCodeId> keys)
    {
        for (InputCodeId k : keys)
            plat_input_press(k, 1);
        state = page(state);
        for (InputCodeId k : keys)
            plat_input_press(k, 0);
        return state > 0 ? page(state) : state;
    }
};

TEST_F(CheatMenuTest, EnableListSkipsCommentsAndSetsOneShots)
{
    add(0, 1);
    add(999, 0);
    int shot = add(1, 2);
    auto page = [&](int s) { return cheat_menu_enable(screen, s); };
    EXPECT_EQ(tap(page, 1, {KEYCODE_DOWN}), 3);
    tap(page, 3, {KEYCODE_LEFT});
    EXPECT_FALSE(cheat_entry(shot)->flags & CHEAT_ACTIVE);
    tap(page, 3, {KEYCODE_ENTER});
    EXPECT_TRUE(cheat_entry(shot)->flags & CHEAT_ACTIVE);
    tap(page, 1, {KEYCODE_RIGHT});
    EXPECT_TRUE(cheat_entry(0)->flags & CHEAT_ACTIVE);
}

TEST_F(CheatMenuTest, BcdValueSkipsHexDigitsAndStaysInRange)
{
    int i = add(93, 0x20);
    EXPECT_EQ(cheat_entry(i)->subcheats[0].max, 0x20);
    cheat_entry(i)->subcheats[0].data = 0x09;
    auto page = [&](int s) { return cheat_menu_select_value(screen, s, i); };
    int r1 = tap(page, 1, {KEYCODE_RIGHT});
    int r2 = tap(page, 1, {KEYCODE_ENTER});
    EXPECT_EQ(r1, 1);
    EXPECT_EQ(r2, 0);
    EXPECT_EQ(cheat_entry(i)->subcheats[0].data, 0x10);
    EXPECT_TRUE(cheat_entry(i)->flags & CHEAT_ACTIVE);
    cheat_set_active(i, 0);
    cheat_entry(i)->subcheats[0].data = 0x20;
    tap(page, 1, {KEYCODE_RIGHT});  // past max wraps to min
    tap(page, 1, {KEYCODE_ENTER});
    EXPECT_EQ(cheat_entry(i)->subcheats[0].data, 0x00);
}

TEST_F(CheatMenuTest, EditPageAddressAndCodeSteps)
{
    int i = add(0, 1);
    auto page = [&](int s) { return cheat_menu_edit(screen, s, i); };
    // Row 4 (selection 5) is the first sub-cheat's Address.
    tap(page, 5, {KEYCODE_LALT, KEYCODE_RIGHT});
    EXPECT_EQ(cheat_entry(i)->subcheats[0].address, 0x200u);
    // Row 6 (selection 7) is its Code.
    tap(page, 7, {KEYCODE_LEFT});
    EXPECT_EQ(cheat_entry(i)->subcheats[0].type, 999);
    tap(page, 7, {KEYCODE_LEFT});
    EXPECT_EQ(cheat_entry(i)->subcheats[0].type, 998);
    tap(page, 7, {KEYCODE_LEFT});
    EXPECT_EQ(cheat_entry(i)->subcheats[0].type, 122);
}

TEST_F(CheatMenuTest, TopMenuOpensPagesAndGoesBack)
{
    auto page = [&](int s) { return cheat_menu(screen, s); };
    EXPECT_EQ(tap(page, 10, {KEYCODE_ENTER}), 0);
    int s = tap(page, 8, {KEYCODE_ENTER});  // General Help
    EXPECT_EQ(s, 8);
    // Config Menu inside the help window closes the whole menu.
    EXPECT_EQ(tap(page, s, {KEYCODE_TAB}), -1);
    EXPECT_EQ(tap(page, 10, {KEYCODE_UP}), 9);
}

// A held key acts at the press, then repeats at its speed; every time a
// countdown of ten times the speed runs out the speed halves. Down starts
// at speed 8: the first repeat comes 3 x 8 + 1 frames after the press, then
// every 9 frames; from frame 80 on the speed is 4: every 5 frames.
TEST_F(CheatMenuTest, HeldKeyRepeatSpeedsUp)
{
    int sel = 1;
    auto hold = [&](int frames) {
        std::vector<int> moves;
        plat_input_press(KEYCODE_DOWN, 1);
        for (int frame = 0; frame < frames; frame++) {
            int next = cheat_menu(screen, sel);
            if (next != sel)
                moves.push_back(frame);
            sel = next;
        }
        plat_input_press(KEYCODE_DOWN, 0);
        sel = cheat_menu(screen, sel);
        return moves;
    };
    EXPECT_EQ(hold(100), (std::vector<int>{ 0, 25, 34, 43, 52, 61, 70, 79, 84, 89, 94, 99 }));
    // Released and held again: the repeat starts over from its start speed.
    EXPECT_EQ(hold(40), (std::vector<int>{ 0, 25, 34 }));
}

// Leaving a page and opening it again finds its cursor where it was left.
TEST_F(CheatMenuTest, OpeningAPageKeepsItsCursor)
{
    for (int i = 0; i < 4; i++)
        add(0, UINT8(i));
    auto top = [&](int s) { return cheat_menu(screen, s); };
    int s = tap(top, 1, {KEYCODE_ENTER});          // the enable list
    s = tap(top, s, {KEYCODE_DOWN});
    s = tap(top, s, {KEYCODE_DOWN});
    s = tap(top, s, {KEYCODE_ESC});                // back to the top menu
    s = tap(top, s, {KEYCODE_ENTER});              // the enable list again
    s = tap(top, s, {KEYCODE_RIGHT});              // toggles the cheat under the cursor
    EXPECT_TRUE(cheat_entry(2)->flags & CHEAT_ACTIVE);
    EXPECT_FALSE(cheat_entry(0)->flags & CHEAT_ACTIVE);
    s = tap(top, s, {KEYCODE_ESC});
    s = tap(top, s, {KEYCODE_DOWN});               // "Add/Edit a Cheat"
    s = tap(top, s, {KEYCODE_ENTER});              // the edit list
    s = tap(top, s, {KEYCODE_ENTER});              // the edit page of cheat 0, on Name
    for (int i = 0; i < 4; i++)
        s = tap(top, s, {KEYCODE_DOWN});           // its first Address
    s = tap(top, s, {KEYCODE_ESC});                // back to the edit list
    s = tap(top, s, {KEYCODE_ENTER});              // the edit page again: still on Address
    s = tap(top, s, {KEYCODE_LALT, KEYCODE_RIGHT});
    EXPECT_EQ(cheat_entry(0)->subcheats[0].address, 0x200u);
}

}  // namespace
