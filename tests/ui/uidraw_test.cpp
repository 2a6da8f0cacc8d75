/*
 * Checks the UI drawing calls in two ways: by reading pixels back from a 16-bit bitmap, and by
 * gathering recorded glyph draws into rows of text keyed by their y. Tests that call
 * record_bodies() use the second way. The expected positions follow from the font that area()
 * makes, mostly 6 x 8, and from the row pitch: 12 pixels in menus and wrapped text, 9 in a text
 * list. Since area() rebuilds the font and replaces the screen bitmap, it has to be called before
 * the drawing it is meant for.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ui/uitext.h"
#include "ui_fixture.h"

namespace {

class UiDrawTest : public UiTest {};

TEST_F(UiDrawTest, FontLayoutFollowsAreaAndPixelShape)
{
    // Tall pixels double a glyph's width to keep its shape, 6 to 12; with the axes swapped the
    // doubling moves to the height, 8 to 16. With both pixel flags set, 640 x 480 gives the same
    // 12 x 16 as with neither. The 420 x 419 case stays at the small size.
    struct Case {
        int w, h;
        UINT32 vflags, gflags;
        int cw, ch;
    } cases[] = {
        {320, 224, 0, 0, 6, 8},
        {640, 480, 0, 0, 12, 16},
        {420, 419, 0, 0, 6, 8},
        {320, 224, VIDEO_PIXEL_TALL, 0, 12, 8},
        {320, 224, VIDEO_PIXEL_TALL, ORIENT_SWAP_XY, 6, 16},
        {640, 480, VIDEO_PIXEL_TALL | VIDEO_PIXEL_WIDE, 0, 12, 16},
    };
    for (const Case &c : cases) {
        // The flags must be in place before area(), which creates the font and so fixes its glyph
        // size.
        desc.video_flags = c.vflags;
        game.flags = c.gflags;
        area(c.w, c.h);
        ASSERT_NE(machine.uifont, nullptr);
        EXPECT_EQ(machine.uifontwidth, c.cw) << c.w << "x" << c.h;
        EXPECT_EQ(machine.uifontheight, c.ch) << c.w << "x" << c.h;
        EXPECT_EQ(machine.uifont->total_elements, 256u);
        // Two colours of two pens each: area() fills the normal pair with 0, 1 and the inverse
        // pair with 1, 0.
        EXPECT_EQ(machine.uifont->total_color_codes, 2u);
        EXPECT_EQ(machine.uifont->colortable, ui_font_pens());
    }
}

TEST_F(UiDrawTest, GlyphsDrawnOpaqueAtUiOrigin)
{
    // The origin is added to the text position: (2, 3) becomes (12, 8), which puts the sixth
    // column of the H at x = 17.
    machine.uixmin = 10;
    machine.uiymin = 5;
    ui_draw_text(screen, "H", 2, 3);
    // 'H' has a full-height left column and a blank sixth column.
    for (int row = 0; row < 7; row++) {
        EXPECT_EQ(pixel(12, 8 + row), 1u) << row;
        EXPECT_EQ(pixel(17, 8 + row), 0u) << row;
    }
    EXPECT_EQ(pixel(13, 8), 0u);
    EXPECT_EQ(pixel(13, 11), 1u);  // the cross bar
    // Every printable character has ink; the space and code 0 have none.
    for (int c = 0x21; c < 0x7f; c++) {
        int ink = 0;
        for (int r = 0; r < 8; r++)
            ink += ui_font_data[c * 8 + r] != 0;
        EXPECT_GT(ink, 0) << c;
        // A glyph is six pixels wide and uses the upper six bits of its row byte, so the low two
        // must stay clear.
        for (int r = 0; r < 8; r++)
            EXPECT_EQ(ui_font_data[c * 8 + r] & 3, 0) << c;
    }
    for (int code : {0x00, 0x20, 0x80, 0xa0})
        for (int r = 0; r < 8; r++)
            EXPECT_EQ(ui_font_data[code * 8 + r], 0) << code;
    // The tests below meet 0x18 and 0x19 as the scroll arrows and 0x1a and 0x1b as the marks
    // around a menu's selected row, so these codes need ink although they are control characters.
    for (int code : {0x10, 0x11, 0x18, 0x19, 0x1a, 0x1b})
        EXPECT_NE(ui_font_data[code * 8 + 3], 0) << code;
}

// An inverse item (black on white) keeps one white column before its first
// glyph, so that the D of "Down Enter" does not merge into the black inside
// of the box around it: in a text list, wrapped lines included, and as a
// menu's highlighted sub-item.
TEST_F(UiDrawTest, InverseTextKeepsAMarginBeforeItsFirstGlyph)
{
    ui_draw_box(screen, 10, 10, 100, 40);
    UiTextItem list[] = {{"Down Enter", UI_COLOR_INVERSE, 20, 16}, {nullptr, 0, 0, 0}};
    ui_draw_text_list(screen, list);
    for (int row = 0; row < 7; row++) {
        EXPECT_EQ(pixel(20, 16 + row), 0u) << "the D's first column, row " << row;
        EXPECT_EQ(pixel(19, 16 + row), 1u) << "the margin, row " << row;
        EXPECT_EQ(pixel(18, 16 + row), 0u) << "the box inside, row " << row;
    }
    EXPECT_EQ(pixel(19, 23), 1u) << "the margin spans the glyph's height";
    EXPECT_EQ(pixel(19, 24), 0u);
    // Normal text gets none.
    UiTextItem normal[] = {{"Down", UI_COLOR_NORMAL, 20, 30}, {nullptr, 0, 0, 0}};
    ui_draw_text_list(screen, normal);
    EXPECT_EQ(pixel(19, 30), 0u);
    EXPECT_EQ(pixel(20, 30), 1u);

    // A highlighted sub-item: "Up" with "Down Enter" gives a 17-column box
    // at x (320 - 102) / 2 = 109, the sub-item at 109 + 6 * 6 - 3 = 142, the
    // row at y (224 - 16) / 2 + 4 = 108.
    const char *items[] = {"Up", nullptr};
    const char *subs[] = {"Down Enter", nullptr};
    // A nonzero entry makes the sub-item of the same row inverse.
    const UINT8 highlights[] = {1};
    ui_draw_menu(screen, items, subs, highlights, 0, 0);
    for (int row = 0; row < 7; row++) {
        EXPECT_EQ(pixel(142, 108 + row), 0u) << row;
        EXPECT_EQ(pixel(141, 108 + row), 1u) << row;
        EXPECT_EQ(pixel(140, 108 + row), 0u) << row;
    }
}

TEST_F(UiDrawTest, OrientationNesting)
{
    machine.orientation = ORIENT_MIRROR_X;
    machine.ui_orientation = ORIENT_SWAP_XY;
    // The inner push and pop must leave the UI orientation in force; the game's orientation comes
    // back only with the outermost pop, when the depth is 0 again.
    ui_orientation_push(screen);
    ui_orientation_push(nullptr);
    ui_orientation_pop(nullptr);
    EXPECT_EQ(machine.orientation, ORIENT_SWAP_XY);
    ui_orientation_pop(screen);
    EXPECT_EQ(machine.orientation, ORIENT_MIRROR_X);
    EXPECT_EQ(ui_orientation_depth(), 0);
    // A drawing call restores the game orientation when it returns.
    ui_draw_box(screen, 0, 0, 10, 10);
    EXPECT_EQ(machine.orientation, ORIENT_MIRROR_X);
}

TEST_F(UiDrawTest, VisibleAreaUnderUiOrientation)
{
    desc.screen_w = 320;
    desc.screen_h = 224;
    machine.ui_orientation = ORIENT_MIRROR_X;
    ui_set_visible_area(8, 16, 311, 223);
    EXPECT_EQ(machine.uixmin, 8);
    EXPECT_EQ(machine.uiwidth, 304);
    // With the swap, the game's y range 16..223 becomes the UI's x range, 208 wide. The mirror
    // still acts on the game's 320-pixel x axis, now the UI's y, so the top is 320 - 1 - 299 = 20.
    machine.ui_orientation = ORIENT_MIRROR_X | ORIENT_SWAP_XY;
    ui_set_visible_area(0, 16, 299, 223);
    EXPECT_EQ(machine.uixmin, 16);
    EXPECT_EQ(machine.uiymin, 20);
    EXPECT_EQ(machine.uiwidth, 208);
    EXPECT_EQ(machine.uiheight, 300);
}

TEST_F(UiDrawTest, BoxOutlineAndFill)
{
    // The fill value 7 is neither of the box's pens, so pixels the box did not touch can be told
    // apart.
    bitmap_fill_rect(screen, 7, nullptr);
    // A negative x shifts the box instead of cutting it: it keeps its width of 20 and covers
    // columns 0 to 19. Cutting would have put the right edge at 15.
    ui_draw_box(screen, -4, 2, 20, 10);
    EXPECT_EQ(pixel(0, 2), 1u);
    EXPECT_EQ(pixel(19, 2), 1u);
    EXPECT_EQ(pixel(0, 11), 1u);
    EXPECT_EQ(pixel(19, 11), 1u);
    EXPECT_EQ(pixel(5, 5), 0u);
    EXPECT_EQ(pixel(20, 5), 7u);
    EXPECT_EQ(pixel(5, 12), 7u);
}

TEST_F(UiDrawTest, BarFillAndDefaultTicks)
{
    // With a width of 101 a percentage equals its column: 25 percent of the 100 steps is x = 25,
    // and 50 percent is x = 50.
    ui_draw_bar(screen, 0, 0, 101, 16, 50, 25);
    // m = 2: ticks at x = 25 in rows 0-1 and 14-15; fill to x = 50.
    EXPECT_EQ(pixel(25, 0), 1u);
    EXPECT_EQ(pixel(26, 0), 0u);
    EXPECT_EQ(pixel(25, 15), 1u);
    EXPECT_EQ(pixel(50, 8), 1u);
    EXPECT_EQ(pixel(51, 8), 0u);
    EXPECT_EQ(pixel(100, 2), 1u);   // top line
    EXPECT_EQ(pixel(100, 13), 1u);  // bottom line
}

TEST_F(UiDrawTest, TextListWrapsAtWordsAndStopsAtNewline)
{
    record_bodies();
    area(60, 100);  // ten columns
    // The text before the newline has 11 characters, one more than fits, so it breaks at the last
    // space. The newline ends the item: "zz" must not appear as a third row.
    UiTextItem list[] = {{"aaa bbbb cc\nzz", 0, 0, 0}, {nullptr, 0, 0, 0}};
    ui_draw_text_list(screen, list);
    auto r = rows();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "aaa bbbb");
    EXPECT_EQ(r[9], "cc");
}

TEST_F(UiDrawTest, WrapExtentCutsLongWordsAndConsumesBreaks)
{
    record_bodies();
    const char *t = "abcdefghijkl mn";
    int w, h;
    // The extent has one column of margin, (5 + 1) * 6 = 36, and for three rows a height of 16 +
    // 24 = 40. "kl mn" is exactly five columns and is not broken at its space.
    ui_wrap_extent(&w, &h, t, t + strlen(t), 5);
    // "abcde" "fghij" "kl mn"
    EXPECT_EQ(w, 6 * 6);
    EXPECT_EQ(h, 2 * 8 + (2 * 3 * 8) / 2);
    ui_draw_wrapped_text(screen, t, t + strlen(t), 5, 0, 0, 0);
    auto r = rows();
    EXPECT_EQ(r[0], "abcde");
    EXPECT_EQ(r[12], "fghij");
    EXPECT_EQ(r[24], "kl mn");
    // The empty line between the two breaks counts as a row, so the height is that of three rows,
    // 40.
    const char *u = "one\n\ntwo";
    ui_wrap_extent(&w, &h, u, u + strlen(u), 10);
    EXPECT_EQ(h, 2 * 8 + (2 * 3 * 8) / 2);
}

TEST_F(UiDrawTest, ShortMenuShowsAllRowsWithoutScrollArrows)
{
    record_bodies();
    const char *items[] = {"One", "Two", "Three", nullptr};
    // Three rows need (3 * 3 + 1) * 4 = 40 pixels, which puts them at 96, 108 and 120.
    ui_draw_menu(screen, items, nullptr, nullptr, 1, 0);
    auto r = rows();
    // Rows at top + (3i + 1) * 4 with top = (224 - 40) / 2 = 92.
    EXPECT_EQ(r[96], "One");
    EXPECT_EQ(r[108], "\x1aTwo\x1b");
    EXPECT_EQ(r[120], "Three");
    for (auto &[y, s] : r) {
        EXPECT_EQ(s.find('\x18'), std::string::npos);
        EXPECT_EQ(s.find('\x19'), std::string::npos);
    }
}

TEST_F(UiDrawTest, LongMenuScrollsAroundSelection)
{
    record_bodies();
    area(320, 140);  // 10 visible rows
    static char names[40][16];
    const char *items[41];
    for (int i = 0; i < 40; i++) {
        snprintf(names[i], sizeof names[i], "Row%d", i);
        items[i] = names[i];
    }
    items[40] = nullptr;
    ui_draw_menu(screen, items, nullptr, nullptr, 20, 0);
    auto r = rows();
    // Ten rows take (3 * 10 + 1) * 4 = 124 pixels, so top is 8. The window starts at item 15, but
    // its first and last slots give way to the arrows: Row16 is in slot 1 at y = 24 and the
    // selected Row20 in slot 5 at y = 72.
    int top = (140 - (31 * 8) / 2) / 2;
    EXPECT_EQ(r[top + 4], "\x18");
    EXPECT_EQ(r[top + 4 + 12], "Row16");
    EXPECT_EQ(r[top + 4 + 5 * 12], "\x1aRow20\x1b");
    EXPECT_EQ(r[top + 4 + 9 * 12], "\x19");
}

TEST_F(UiDrawTest, ElidedSubItemPopsUpBelowOrAbove)
{
    record_bodies();
    area(120, 100);  // 20 columns
    const char *items[] = {"Name", "Other", nullptr};
    // The first sub-item has 27 characters for a 20-column area, so its row shows "..." and the
    // words appear in the pop-up.
    const char *subs[] = {"a long text that cannot fit", "On", nullptr};
    ui_draw_menu(screen, items, subs, nullptr, 0, 3);
    auto r = rows();
    bool elided = false, full = false;
    for (auto &[y, s] : r) {
        elided |= s.find("...") != std::string::npos;
        full |= s.find("long") != std::string::npos;
    }
    EXPECT_TRUE(elided);
    EXPECT_TRUE(full);
    // The pop-up sits below the selected row: its text is lower than it.
    int row_y = -1, pop_y = -1;
    for (auto &[y, s] : r) {
        if (s.find("Name") != std::string::npos)
            row_y = y;
        if (s.find("long") != std::string::npos)
            pop_y = y;
    }
    EXPECT_GT(pop_y, row_y);
    // Without this the rows of the first menu would be gathered together with those of the second.
    body_calls().clear();
    // Selecting a last row whose pop-up would not fit below puts it above.
    const char *items2[] = {"Other", "Name", nullptr};
    const char *subs2[] = {"On", "a long text that cannot fit in a line of twenty columns at all", nullptr};
    ui_draw_menu(screen, items2, subs2, nullptr, 1, 0);
    r = rows();
    row_y = pop_y = -1;
    for (auto &[y, s] : r) {
        if (s.find("Name") != std::string::npos)
            row_y = y;
        if (s.find("long") != std::string::npos)
            pop_y = y;
    }
    EXPECT_GE(row_y, 0);
    EXPECT_LT(pop_y, row_y);
}

TEST_F(UiDrawTest, MessageWindowCutsOverlongWordHard)
{
    record_bodies();
    area(60, 100);  // maxcols 9
    // The first word has 14 letters and no space to break at, so it is cut after nine; the rest,
    // "jklmn xy", fits in eight columns.
    ui_message_window(screen, "abcdefghijklmn xy");
    auto r = rows();
    std::vector<std::string> lines;
    for (auto &[y, s] : r)
        lines.push_back(s);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "abcdefghi");
    EXPECT_EQ(lines[1], "jklmn xy");
}

TEST_F(UiDrawTest, MessageWindowBreaksAtSpacesAndCentresTabs)
{
    record_bodies();
    area(60, 100);
    ui_message_window(screen, "\tab\nhello big world");
    auto r = rows();
    std::vector<std::pair<int, std::string>> lines(r.begin(), r.end());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].second, "ab");
    // The tab takes up a column when the line is centred although it draws nothing: three columns
    // give x = 21, while the two letters alone would start at 24.
    EXPECT_EQ(glyph_x(lines[0].first, 'a'), (60 - 3 * 6) / 2);
    // A full line followed by anything but a newline backs up to its last
    // space.
    EXPECT_EQ(lines[1].second, "hello");
    // "hello big" fills the nine columns but is followed by a space, so "big" moves down. "big
    // world" is also nine long, but the text ends there and it stays whole.
    EXPECT_EQ(lines[2].second, "big world");
}

TEST_F(UiDrawTest, ScrollWindowClampsAndShowsArrows)
{
    record_bodies();
    const char *text = "l0\nl1\nl2\nl3\nl4\nl5\nl6\nl7\n";
    // The position is passed by pointer because the window writes the clamped value back, here 8 -
    // 3 = 5.
    int scroll = 100;
    ui_scroll_window(screen, &scroll, 20, 4, text);
    EXPECT_EQ(scroll, 5);  // 8 lines, 3 rows left under the up arrow
    auto r = rows();
    std::vector<std::string> lines;
    for (auto &[y, s] : r)
        lines.push_back(s);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\x18");
    EXPECT_EQ(lines[1], "l5");
    EXPECT_EQ(lines[3], "l7");
    body_calls().clear();
    scroll = 0;
    ui_scroll_window(screen, &scroll, 20, 4, text);
    r = rows();
    lines.clear();
    for (auto &[y, s] : r)
        lines.push_back(s);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "l0");
    // At the top there is no up arrow, but the last of the four rows is given to the down arrow,
    // leaving room for l0 to l2.
    EXPECT_EQ(lines[3], "\x19");
    // Ten rows hold all eight lines, so there is nothing to scroll and the position returns to 0.
    scroll = 3;
    ui_scroll_window(screen, &scroll, 20, 10, text);
    EXPECT_EQ(scroll, 0);
}

TEST_F(UiDrawTest, MessageAndSliderNearTheBottom)
{
    record_bodies();
    ui_draw_message(screen, "Hello");
    auto r = rows();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.begin()->first, 224 - 20);
    // Five glyphs of 6 pixels make 30, centred at x = 145.
    EXPECT_EQ(glyph_x(224 - 20, 'H'), (320 - 30) / 2);
    body_calls().clear();
    ui_slider_display(screen, "Volume", 50, 100);
    r = rows();
    EXPECT_EQ(r[224 - 16 + 2], "Volume");
}

}  // namespace
