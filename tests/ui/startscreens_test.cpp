/*
 * Runs the start-up and information screens under a scripted keyboard and checks the text they
 * draw. show_frame replaces the vh_show_frame service, so a frame shown inside a screen's loop
 * bumps the counter and lets the test's hook press or release keys for the loop to see. Glyph
 * draws are recorded rather than drawn, and the tests search the joined rows for phrases that must
 * or must not be there. A script has to be installed after SetUp, which clears the hook, and
 * before the call to a screen that waits for keys, because that call does not return in between.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common.h"
#include "core_hooks.h"
#include "cpuintrf.h"
#include "drivers/twin16.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/infoscreens.h"
#include "ui/usrintrf.h"
#include "ui_fixture.h"


namespace {

std::function<void(int)> on_frame;
int frames;
// Counts before calling the hook, so the first frame is number 1 and a script step {1, key} acts
// in it.
void show_frame()
{
    frames++;
    if (on_frame)
        on_frame(frames);
}

class StartScreenTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        core_services = core_services_default;
        core_services.vh_show_frame = show_frame;
        frames = 0;
        on_frame = nullptr;
        game.description = "Test Game";
        game.year = "1988";
        game.manufacturer = "Konami";
        record_bodies();
    }
    // The text shown at the first frame of the confirmation.
    std::string confirm_text;
    // rows() keeps the last glyph recorded at a position, so text of the information screen that
    // follows would mix with the confirmation; the snapshot at frame 1 comes before that.
    void capture_first_frame(std::vector<std::pair<int, InputCodeId>> steps)
    {
        script(steps);
        // The copy is needed because on_frame is replaced next; calling on_frame from the new hook
        // would recurse into itself.
        auto inner = on_frame;
        on_frame = [this, inner](int n) {
            if (n == 1)
                confirm_text = shown();
            inner(n);
        };
    }
    void TearDown() override
    {
        // The hook may hold a pointer to this fixture, so it must not outlive the test.
        on_frame = nullptr;
        core_services = core_services_default;
        code_table_free();
        UiTest::TearDown();
    }
    // The recorded text rows joined by newlines.
    std::string shown()
    {
        std::string s;
        for (auto &[y, line] : rows())
            s += line + "\n";
        return s;
    }
    // Presses key k at frame n of a script, releasing the previous one.
    static void script(std::vector<std::pair<int, InputCodeId>> steps)
    {
        // The steps are captured by value since they are used after script() has returned. A step
        // {3, O} presses in frame 3 and releases in frame 4.
        on_frame = [steps](int n) {
            for (auto &[at, key] : steps) {
                if (n == at)
                    plat_input_press(key, 1);
                if (n == at + 1)
                    plat_input_press(key, 0);
            }
        };
    }
};

TEST_F(StartScreenTest, DisclaimerNeedsOThenK)
{
    // K first does nothing; O then UI Right confirms.
    script({{1, KEYCODE_K}, {3, KEYCODE_O}, {5, KEYCODE_RIGHT}});
    EXPECT_EQ(ui_disclaimer_screen(screen), 0);
    EXPECT_EQ(frames, 6);  // 5 frames of the loop and the cleared frame
    std::string s = shown();
    EXPECT_NE(s.find("PLAY \"Test Game\""), std::string::npos) << s;
}

TEST_F(StartScreenTest, DisclaimerCancelled)
{
    script({{2, KEYCODE_ESC}});
    EXPECT_EQ(ui_disclaimer_screen(screen), 1);
}

TEST_F(StartScreenTest, SilentGameShowsOnlyItsProblem)
{
    game.flags = GAMEFLAG_SILENT;
    capture_first_frame({{1, KEYCODE_O}, {3, KEYCODE_K}, {5, KEYCODE_SPACE}});
    EXPECT_EQ(ui_known_problems_screen(screen), 0);
    std::string s = confirm_text;
    EXPECT_NE(s.find("There are known problems"), std::string::npos) << s;
    EXPECT_NE(s.find("The game lacks sound."), std::string::npos) << s;
    EXPECT_EQ(s.find("working clones"), std::string::npos) << s;
}

TEST_F(StartScreenTest, BrokenCloneListsWorkingSiblings)
{
    game.parent = &twin16_game_vulcan;
    game.name = "broken";
    game.flags = GAMEFLAG_BROKEN | GAMEFLAG_SILENT;
    capture_first_frame({{1, KEYCODE_O}, {3, KEYCODE_K}, {5, KEYCODE_SPACE}});
    EXPECT_EQ(ui_known_problems_screen(screen), 0);
    std::string s = confirm_text;
    EXPECT_NE(s.find("THIS GAME DOESN'T WORK PROPERLY"), std::string::npos) << s;
    // With both flags set the broken notice stands alone and the sound line is left out.
    EXPECT_EQ(s.find("lacks sound"), std::string::npos) << s;
    EXPECT_NE(s.find("gradius2"), std::string::npos) << s;
    EXPECT_NE(s.find("grdius2a"), std::string::npos) << s;
    // The search is case sensitive, so this looks for the set name "broken": the game must not be
    // listed among its own working siblings.
    EXPECT_EQ(s.find("broken"), std::string::npos) << s;
}

TEST_F(StartScreenTest, NoProblemsGoesStraightToInformation)
{
    // A key held from before is discarded; a new press ends the screen.
    plat_input_press(KEYCODE_SPACE, 1);
    script({{2, KEYCODE_A}});
    EXPECT_EQ(ui_known_problems_screen(screen), 0);
    EXPECT_EQ(frames, 2 + 4);
    std::string s = shown();
    EXPECT_NE(s.find("Press Any Key"), std::string::npos) << s;
    EXPECT_EQ(s.find("known problems"), std::string::npos) << s;
}

TEST_F(StartScreenTest, GameInformationText)
{
    desc.cpus[0].type = UINT32(CPU_TYPE_Z80) | CPUFLAG_AUDIO;
    desc.cpus[0].clock = 3579545;
    desc.cpus[1].type = CPU_TYPE_M68000;
    desc.cpus[1].clock = 640000;
    // The bounds are inclusive: 319 - 0 + 1 = 320 and 239 - 16 + 1 = 224. The swap flag set below
    // adds "(V)" without exchanging the two numbers.
    machine.visible_area = {0, 319, 16, 239};
    area(640, 480);
    record_bodies();
    game.flags = ORIENT_SWAP_XY;
    ui_screen_game_info(screen, 1);
    std::string s = shown();
    EXPECT_NE(s.find("3.579545 MHz (sound)"), std::string::npos) << s;
    EXPECT_NE(s.find("640.000 kHz"), std::string::npos) << s;
    EXPECT_NE(s.find("320 x 224 (V)"), std::string::npos) << s;
}

TEST_F(StartScreenTest, BookkeepingCoins)
{
    coin_count[0] = 3;
    coin_count[1] = 0;
    coin_lockedout[1] = 1;
    dispensed_tickets = 0;
    ui_screen_bookkeeping(screen, 1);
    std::string s = shown();
    // The newline in the pattern proves that nothing, such as a lock note, follows the count. A
    // count of zero reads "NA" instead, as for coin B.
    EXPECT_NE(s.find("Coin A: 3\n"), std::string::npos) << s;
    EXPECT_NE(s.find("Coin B: NA (locked)"), std::string::npos) << s;
    EXPECT_EQ(s.find("Tickets"), std::string::npos) << s;
    coin_count[0] = 0;
    coin_lockedout[1] = 0;
}

}  // namespace

namespace {

TEST_F(StartScreenTest, HistoryWithoutTextAndScrolling)
{
    // No data files in the working directory: "History not available".
    int s = ui_screen_history(screen, 1);
    EXPECT_EQ(s, 1);
    std::string t = shown();
    EXPECT_NE(t.find("History not available"), std::string::npos) << t;
    plat_input_press(KEYCODE_ESC, 1);
    // The history screen is stepped by its caller, one call at a time: 1 means it stays open, 0
    // that Cancel closed it.
    EXPECT_EQ(ui_screen_history(screen, 1), 0);
    plat_input_press(KEYCODE_ESC, 0);
}

}  // namespace
