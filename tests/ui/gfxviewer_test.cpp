#include <gtest/gtest.h>

#include <functional>

#include "core_hooks.h"
#include "inptport.h"
#include "input.h"
#include "platform/plat_input.h"
#include "ui/gfxviewer.h"
#include "ui_fixture.h"


namespace {

std::function<void(int)> on_frame;
int frames;
void show_frame()
{
    frames++;
    if (on_frame)
        on_frame(frames);
}

class GfxViewerTest : public UiTest {
protected:
    UINT32 pens[1024];
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_EQ(code_init(), 0);
        core_services = core_services_default;
        core_services.vh_show_frame = show_frame;
        frames = 0;
        for (int i = 0; i < 1024; i++)
            pens[i] = (UINT32)i;
        machine.pens = pens;
        desc.total_colors = 1024;
        record_bodies();
    }
    void TearDown() override
    {
        on_frame = nullptr;
        core_services = core_services_default;
        code_table_free();
        machine.pens = nullptr;   // the fixture's own pens: not the palette's to free
        UiTest::TearDown();
    }
    // Taps key at each of the given frames (held for one frame), then Cancel.
    void script(std::vector<std::pair<int, InputCodeId>> taps, int end)
    {
        on_frame = [taps, end](int n) {
            plat_input_release_all();
            for (auto &[at, key] : taps)
                if (n == at)
                    plat_input_press(key, 1);
            if (n == end)
                plat_input_press(KEYCODE_ESC, 1);
        };
    }
    int shown_page()
    {
        // The first row label of the swatch table shows page x 16.
        for (auto &[y, s] : rows())
            if (y == 3 * 8)
                return (int)strtol(s.c_str(), nullptr, 16) / 16;
        return -1;
    }
};

TEST_F(GfxViewerTest, ColourPagesStopAtTheLast)
{
    script({{1, KEYCODE_PGDN}, {3, KEYCODE_PGDN}, {5, KEYCODE_PGDN}, {7, KEYCODE_PGDN},
            {9, KEYCODE_PGDN}}, 11);
    ui_graphics_viewer(screen);
    // The last drawn page is 3: its row labels start at 0x30.
    EXPECT_EQ(shown_page(), 3);
    EXPECT_EQ(pixel(3 * 6, 3 * 8), 768u);  // first swatch of page 3
}

TEST_F(GfxViewerTest, LeftOnThePaletteChangesNothing)
{
    script({{1, KEYCODE_LEFT}}, 3);
    ui_graphics_viewer(screen);
    auto r = rows();
    EXPECT_EQ(r[0].substr(0, 7), "PALETTE");
    EXPECT_EQ(frames, 3);
}

}  // namespace
