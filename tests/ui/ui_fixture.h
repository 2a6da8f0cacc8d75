// A running machine with a UI area and a screen bitmap for the UI tests;
// glyph draws can be recorded instead of drawn.
#pragma once

#include <map>
#include <string>

#include "graphics/gfx_fixture.h"
#include "ui/uidraw.h"

class UiTest : public GfxTest {
protected:
    Bitmap *screen = nullptr;

    void SetUp() override
    {
        GfxTest::SetUp();
        ui_orientation_reset();
        area(320, 224);
    }

    void TearDown() override
    {
        if (machine.uifont)
            gfx_element_free(machine.uifont);
        machine.uifont = nullptr;
        ui_orientation_reset();
        GfxTest::TearDown();
    }

    // A screen and UI area of w x h with a freshly made font (pens 0 black,
    // 1 white).
    void area(int w, int h)
    {
        desc.screen_w = w;
        desc.screen_h = h;
        machine.uixmin = machine.uiymin = 0;
        machine.uiwidth = w;
        machine.uiheight = h;
        if (machine.uifont)
            gfx_element_free(machine.uifont);
        machine.uifont = ui_font_create();
        UINT32 *pens = ui_font_pens();
        pens[0] = 0;
        pens[1] = 1;
        pens[2] = 1;
        pens[3] = 0;
        screen = bitmap(w, h, 16);
    }

    UINT32 pixel(int x, int y) { return ((UINT16 *)screen->line[y])[x]; }

    // Recorded glyphs gathered into text rows: y -> text ordered by x.
    std::map<int, std::string> rows()
    {
        std::map<int, std::map<int, char>> cells;
        for (const BodyCall &c : body_calls())
            if (c.kind == BodyCall::DRAWGFX)
                cells[c.sy][c.sx] = (char)c.code;
        std::map<int, std::string> out;
        for (auto &[y, line] : cells)
            for (auto &[x, ch] : line)
                out[y] += ch;
        return out;
    }

    // x of the first recorded glyph with this code on row y, -1 if none.
    int glyph_x(int y, char code)
    {
        for (const BodyCall &c : body_calls())
            if (c.kind == BodyCall::DRAWGFX && c.sy == y && (char)c.code == code)
                return c.sx;
        return -1;
    }
};
