// The UI font, the UI orientation switch and the drawing primitives.
#include "ui/uidraw.h"

#include <array>
#include <cstring>

#include "common.h"
#include "base/reset.h"
#include "driver.h"
#include "graphics/gfx.h"
#include "graphics/pixel.h"
#include "osd.h"
#include "ui/uitext.h"
#include "zyla.h"

namespace {

// Printable ASCII 0x20-0x7e as 5 columns of 7 rows, bit 0 the top row.
constexpr UINT8 ascii_columns[95][5] = {
    {0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x5f, 0x00, 0x00}, {0x00, 0x07, 0x00, 0x07, 0x00},
    {0x14, 0x7f, 0x14, 0x7f, 0x14}, {0x24, 0x2a, 0x7f, 0x2a, 0x12}, {0x23, 0x13, 0x08, 0x64, 0x62},
    {0x36, 0x49, 0x55, 0x22, 0x50}, {0x00, 0x05, 0x03, 0x00, 0x00}, {0x00, 0x1c, 0x22, 0x41, 0x00},
    {0x00, 0x41, 0x22, 0x1c, 0x00}, {0x08, 0x2a, 0x1c, 0x2a, 0x08}, {0x08, 0x08, 0x3e, 0x08, 0x08},
    {0x00, 0x50, 0x30, 0x00, 0x00}, {0x08, 0x08, 0x08, 0x08, 0x08}, {0x00, 0x60, 0x60, 0x00, 0x00},
    {0x20, 0x10, 0x08, 0x04, 0x02}, {0x3e, 0x51, 0x49, 0x45, 0x3e}, {0x00, 0x42, 0x7f, 0x40, 0x00},
    {0x42, 0x61, 0x51, 0x49, 0x46}, {0x21, 0x41, 0x45, 0x4b, 0x31}, {0x18, 0x14, 0x12, 0x7f, 0x10},
    {0x27, 0x45, 0x45, 0x45, 0x39}, {0x3c, 0x4a, 0x49, 0x49, 0x30}, {0x01, 0x71, 0x09, 0x05, 0x03},
    {0x36, 0x49, 0x49, 0x49, 0x36}, {0x06, 0x49, 0x49, 0x29, 0x1e}, {0x00, 0x36, 0x36, 0x00, 0x00},
    {0x00, 0x56, 0x36, 0x00, 0x00}, {0x08, 0x14, 0x22, 0x41, 0x00}, {0x14, 0x14, 0x14, 0x14, 0x14},
    {0x00, 0x41, 0x22, 0x14, 0x08}, {0x02, 0x01, 0x51, 0x09, 0x06}, {0x32, 0x49, 0x79, 0x41, 0x3e},
    {0x7e, 0x11, 0x11, 0x11, 0x7e}, {0x7f, 0x49, 0x49, 0x49, 0x36}, {0x3e, 0x41, 0x41, 0x41, 0x22},
    {0x7f, 0x41, 0x41, 0x22, 0x1c}, {0x7f, 0x49, 0x49, 0x49, 0x41}, {0x7f, 0x09, 0x09, 0x01, 0x01},
    {0x3e, 0x41, 0x41, 0x51, 0x32}, {0x7f, 0x08, 0x08, 0x08, 0x7f}, {0x00, 0x41, 0x7f, 0x41, 0x00},
    {0x20, 0x40, 0x41, 0x3f, 0x01}, {0x7f, 0x08, 0x14, 0x22, 0x41}, {0x7f, 0x40, 0x40, 0x40, 0x40},
    {0x7f, 0x02, 0x04, 0x02, 0x7f}, {0x7f, 0x04, 0x08, 0x10, 0x7f}, {0x3e, 0x41, 0x41, 0x41, 0x3e},
    {0x7f, 0x09, 0x09, 0x09, 0x06}, {0x3e, 0x41, 0x51, 0x21, 0x5e}, {0x7f, 0x09, 0x19, 0x29, 0x46},
    {0x46, 0x49, 0x49, 0x49, 0x31}, {0x01, 0x01, 0x7f, 0x01, 0x01}, {0x3f, 0x40, 0x40, 0x40, 0x3f},
    {0x1f, 0x20, 0x40, 0x20, 0x1f}, {0x7f, 0x20, 0x18, 0x20, 0x7f}, {0x63, 0x14, 0x08, 0x14, 0x63},
    {0x03, 0x04, 0x78, 0x04, 0x03}, {0x61, 0x51, 0x49, 0x45, 0x43}, {0x00, 0x7f, 0x41, 0x41, 0x00},
    {0x02, 0x04, 0x08, 0x10, 0x20}, {0x00, 0x41, 0x41, 0x7f, 0x00}, {0x04, 0x02, 0x01, 0x02, 0x04},
    {0x40, 0x40, 0x40, 0x40, 0x40}, {0x00, 0x01, 0x02, 0x04, 0x00}, {0x20, 0x54, 0x54, 0x54, 0x78},
    {0x7f, 0x48, 0x44, 0x44, 0x38}, {0x38, 0x44, 0x44, 0x44, 0x20}, {0x38, 0x44, 0x44, 0x48, 0x7f},
    {0x38, 0x54, 0x54, 0x54, 0x18}, {0x08, 0x7e, 0x09, 0x01, 0x02}, {0x08, 0x14, 0x54, 0x54, 0x3c},
    {0x7f, 0x08, 0x04, 0x04, 0x78}, {0x00, 0x44, 0x7d, 0x40, 0x00}, {0x20, 0x40, 0x44, 0x3d, 0x00},
    {0x7f, 0x10, 0x28, 0x44, 0x00}, {0x00, 0x41, 0x7f, 0x40, 0x00}, {0x7c, 0x04, 0x18, 0x04, 0x78},
    {0x7c, 0x08, 0x04, 0x04, 0x78}, {0x38, 0x44, 0x44, 0x44, 0x38}, {0x7c, 0x14, 0x14, 0x14, 0x08},
    {0x08, 0x14, 0x14, 0x18, 0x7c}, {0x7c, 0x08, 0x04, 0x04, 0x08}, {0x48, 0x54, 0x54, 0x54, 0x20},
    {0x04, 0x3f, 0x44, 0x40, 0x20}, {0x3c, 0x40, 0x40, 0x20, 0x7c}, {0x1c, 0x20, 0x40, 0x20, 0x1c},
    {0x3c, 0x40, 0x30, 0x40, 0x3c}, {0x44, 0x28, 0x10, 0x28, 0x44}, {0x0c, 0x50, 0x50, 0x50, 0x3c},
    {0x44, 0x64, 0x54, 0x4c, 0x44}, {0x00, 0x08, 0x36, 0x41, 0x00}, {0x00, 0x00, 0x7f, 0x00, 0x00},
    {0x00, 0x41, 0x36, 0x08, 0x00}, {0x02, 0x01, 0x02, 0x04, 0x02},
};

// The UI's symbols, in the same column form.
struct SymbolGlyph {
    UINT8 code;
    UINT8 columns[5];
};
constexpr SymbolGlyph symbol_glyphs[] = {
    {0x10, {0x7f, 0x3e, 0x1c, 0x08, 0x00}},  // triangle right
    {0x11, {0x08, 0x1c, 0x3e, 0x7f, 0x00}},  // triangle left
    {0x18, {0x04, 0x02, 0x7f, 0x02, 0x04}},  // arrow up
    {0x19, {0x10, 0x20, 0x7f, 0x20, 0x10}},  // arrow down
    {0x1a, {0x08, 0x08, 0x2a, 0x1c, 0x08}},  // arrow right
    {0x1b, {0x08, 0x1c, 0x2a, 0x08, 0x08}},  // arrow left
};

constexpr void glyph_from_columns(std::array<UINT8, 2048> &font, int code, const UINT8 *columns)
{
    for (int row = 0; row < 7; row++) {
        UINT8 bits = 0;
        for (int col = 0; col < 5; col++)
            if (columns[col] >> row & 1)
                bits |= (UINT8)(0x80 >> col);
        font[(size_t)code * 8 + (size_t)row] = bits;
    }
}

constexpr std::array<UINT8, 2048> font_build()
{
    std::array<UINT8, 2048> font{};
    for (int c = 0; c < 95; c++)
        glyph_from_columns(font, 0x20 + c, ascii_columns[c]);
    for (const SymbolGlyph &s : symbol_glyphs)
        glyph_from_columns(font, s.code, s.columns);
    return font;
}

constexpr std::array<UINT8, 2048> font_bits = font_build();

// The font's two pens and the orientation saved while the interface draws
// upright (nested; restored when the outermost drawing ends).
struct UiDrawState {
    UINT32 font_pens[4];
    int saved_orientation;
    int orientation_depth;
};
UiDrawState ud;

void ui_draw_reset_state() { ud = {}; }
MODULE_RESET(ui_draw_reset_state);

int cw() { return Machine->uifontwidth > 0 ? Machine->uifontwidth : 6; }
int ch() { return Machine->uifontheight > 0 ? Machine->uifontheight : 8; }
int ui_w() { return Machine->uiwidth; }
int ui_h() { return Machine->uiheight; }
UINT32 ui_black() { return ud.font_pens[0]; }
UINT32 ui_white() { return ud.font_pens[1]; }

// One glyph at UI coordinates, opaque, unclipped but for the bitmap.
void draw_char(Bitmap *bitmap, UINT8 code, int color, int x, int y)
{
    if (!Machine->uifont)
        return;
    drawgfx(bitmap, Machine->uifont, code, (UINT32)color, 0, 0, x + Machine->uixmin,
            y + Machine->uiymin, nullptr, PEN_MODE_OPAQUE, 0);
}

// The font's blank column is on the right of each glyph: an inverse line
// gets one column of its background before its first glyph, so that the
// glyph's first column does not run into a black box around it.
void inverse_margin(Bitmap *bitmap, int color, int x, int y)
{
    if (color != UI_COLOR_INVERSE || !bitmap->plot_box)
        return;
    const int column = cw() / 6 > 0 ? cw() / 6 : 1;
    if (x - column >= 0)
        bitmap->plot_box(bitmap, x - column + Machine->uixmin, y + Machine->uiymin, column, ch(),
                         ud.font_pens[2 * UI_COLOR_INVERSE]);
}

void draw_chars(Bitmap *bitmap, const char *s, int n, int color, int x, int y)
{
    if (n > 0)
        inverse_margin(bitmap, color, x, y);
    for (int i = 0; i < n; i++)
        draw_char(bitmap, (UINT8)s[i], color, x + i * cw(), y);
}

void fill_box(Bitmap *bitmap, int x, int y, int w, int h, UINT32 pen)
{
    if (w <= 0 || h <= 0 || !bitmap->plot_box)
        return;
    bitmap->plot_box(bitmap, x + Machine->uixmin, y + Machine->uiymin, w, h, pen);
}

void clamp_box(int *x, int *y, int *w, int *h)
{
    if (*x < 0)
        *x = 0;
    if (*y < 0)
        *y = 0;
    if (*w > ui_w())
        *w = ui_w();
    if (*h > ui_h())
        *h = ui_h();
}

// Cuts the next line of a word-wrapped text: *line and *len describe it and
// *p moves past it (and past the space or newline that ended it). false at
// the end of the text.
bool wrap_next_line(const char **p, const char *end, int maxcols, const char **line, int *len)
{
    if (maxcols < 1)
        maxcols = 1;
    const char *s = *p;
    if (s >= end)
        return false;
    *line = s;
    int n = 0;
    while (s < end && n < maxcols) {
        char c = *s;
        if (c == '\n') {
            *p = s + 1;
            *len = n;
            return true;
        }
        if (c == ' ') {
            const char *q = s + 1;
            while (q < end && *q != ' ' && *q != '\n')
                q++;
            int taken = (int)(q - s);
            if (n + taken <= maxcols) {
                n += taken;
                s = q;
                continue;
            }
            if (n > 0) {
                *p = s + 1;
                *len = n;
                return true;
            }
            int rest = (int)(end - s);
            n = rest < maxcols ? rest : maxcols;
            s += n;
            break;
        }
        n++;
        s++;
    }
    if (n >= maxcols && s < end && (*s == ' ' || *s == '\n'))
        s++;
    *p = s;
    *len = n;
    return true;
}

struct OrientationScope {
    Bitmap *bitmap;
    explicit OrientationScope(Bitmap *b) : bitmap(b) { ui_orientation_push(b); }
    ~OrientationScope() { ui_orientation_pop(bitmap); }
};

void centre_item(UiTextItem *item, const char *text, int color, int y)
{
    item->text = text;
    item->color = color;
    item->x = (ui_w() - (int)strlen(text) * cw()) / 2;
    item->y = y;
}

}  // namespace

const UINT8 *const ui_font_data = font_bits.data();

UINT32 *ui_font_pens() { return ud.font_pens; }

GfxSet *ui_font_create()
{
    static const UINT16 wide_x[12] = {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5};
    GfxPlaneLayout layout{};
    layout.total = 256;
    layout.planes = 1;
    layout.plane_offset[0] = 0;
    layout.element_increment = 64;

    ui_orientation_push(nullptr);
    bool wide = false, tall = false;
    UINT32 vflags = Machine->drv ? Machine->drv->video_flags : 0;
    if ((vflags & (VIDEO_PIXEL_TALL | VIDEO_PIXEL_WIDE)) == VIDEO_PIXEL_TALL) {
        if (Machine->gamedrv && (Machine->gamedrv->flags & ORIENT_SWAP_XY))
            tall = true;
        else
            wide = true;
    } else if (ui_w() > 419 && ui_h() > 419) {
        wide = tall = true;
    }
    layout.width = wide ? 12 : 6;
    layout.height = tall ? 16 : 8;
    for (int i = 0; i < layout.width; i++)
        layout.x_offset[i] = wide ? wide_x[i] : (UINT32)i;
    for (int i = 0; i < layout.height; i++)
        layout.y_offset[i] = 8u * (UINT32)(tall ? i / 2 : i);
    GfxSet *font = gfx_element_decode(ui_font_data, &layout);
    ui_orientation_pop(nullptr);
    if (!font)
        return nullptr;
    Machine->uifontwidth = layout.width;
    Machine->uifontheight = layout.height;
    memset(ud.font_pens, 0, sizeof(ud.font_pens));
    font->colortable = ud.font_pens;
    font->total_color_codes = 2;
    return font;
}

void ui_orientation_push(Bitmap *bitmap)
{
    if (ud.orientation_depth++ == 0) {
        ud.saved_orientation = Machine->orientation;
        Machine->orientation = Machine->ui_orientation;
        if (bitmap)
            bitmap_install_pixel_functions(bitmap);
    }
}

void ui_orientation_pop(Bitmap *bitmap)
{
    if (ud.orientation_depth <= 0)
        return;
    if (--ud.orientation_depth == 0) {
        Machine->orientation = ud.saved_orientation;
        if (bitmap)
            bitmap_install_pixel_functions(bitmap);
    }
}

void ui_orientation_reset() { ud.orientation_depth = 0; }
int ui_orientation_depth() { return ud.orientation_depth; }

void ui_set_visible_area(int min_x, int min_y, int max_x, int max_y)
{
    const MachineDescription *drv = Machine->drv;
    int uo = Machine->ui_orientation;
    if (drv && !(drv->video_flags & VIDEO_IS_VECTOR)) {
        int X = drv->screen_w, Y = drv->screen_h;
        if (Machine->orientation & ORIENT_SWAP_XY)
            std::swap(X, Y);
        if (uo & ORIENT_MIRROR_X) {
            int t = X - 1 - max_x;
            max_x = X - 1 - min_x;
            min_x = t;
        }
        if (uo & ORIENT_MIRROR_Y) {
            int t = Y - 1 - max_y;
            max_y = Y - 1 - min_y;
            min_y = t;
        }
    }
    if (uo & ORIENT_SWAP_XY) {
        std::swap(min_x, min_y);
        std::swap(max_x, max_y);
    }
    Machine->uixmin = min_x;
    Machine->uiymin = min_y;
    Machine->uiwidth = max_x - min_x + 1;
    Machine->uiheight = max_y - min_y + 1;
}

void ui_draw_text(Bitmap *bitmap, const char *text, int x, int y)
{
    OrientationScope scope(bitmap);
    draw_chars(bitmap, text, (int)strlen(text), UI_COLOR_NORMAL, x, y);
}

void ui_draw_text_list(Bitmap *bitmap, const UiTextItem *items)
{
    OrientationScope scope(bitmap);
    osd_dirty_rect(Machine->uixmin, Machine->uiymin, Machine->uixmin + ui_w() - 1,
                   Machine->uiymin + ui_h() - 1);
    for (; items->text; items++) {
        int x = items->x, y = items->y;
        for (const char *s = items->text; *s && *s != '\n'; s++) {
            if (*s == ' ' && x != items->x) {
                int wl = (int)strcspn(s + 1, " \n");
                if (x + cw() + wl * cw() > ui_w()) {
                    x = items->x;
                    y += ch() + 1;
                    continue;
                }
            }
            if (x == items->x)
                inverse_margin(bitmap, items->color, x, y);
            draw_char(bitmap, (UINT8)*s, items->color, x, y);
            x += cw();
        }
    }
}

void ui_draw_box(Bitmap *bitmap, int x, int y, int w, int h)
{
    OrientationScope scope(bitmap);
    clamp_box(&x, &y, &w, &h);
    fill_box(bitmap, x, y, w, 1, ui_white());
    fill_box(bitmap, x, y + h - 1, w, 1, ui_white());
    fill_box(bitmap, x, y, 1, h, ui_white());
    fill_box(bitmap, x + w - 1, y, 1, h, ui_white());
    fill_box(bitmap, x + 1, y + 1, w - 2, h - 2, ui_black());
}

void ui_draw_bar(Bitmap *bitmap, int x, int y, int w, int h, int percentage,
                 int default_percentage)
{
    OrientationScope scope(bitmap);
    clamp_box(&x, &y, &w, &h);
    int m = h / 8;
    int d = x + (w - 1) * default_percentage / 100;
    fill_box(bitmap, d, y, 1, m, ui_white());
    fill_box(bitmap, x, y + m, w, 1, ui_white());
    fill_box(bitmap, x, y + m, (w - 1) * percentage / 100 + 1, h - 2 * m, ui_white());
    fill_box(bitmap, x, y + h - m - 1, w, 1, ui_white());
    fill_box(bitmap, d, y + h - m, 1, m, ui_white());
}

void ui_wrap_extent(int *out_w, int *out_h, const char *begin, const char *end, int maxcols)
{
    int lines = 0, longest = 0, len;
    const char *line;
    while (wrap_next_line(&begin, end, maxcols, &line, &len)) {
        lines++;
        if (len > longest)
            longest = len;
    }
    *out_w = (longest + 1) * cw();
    *out_h = 2 * ch() + ((lines - 1) * 3 * ch()) / 2;
}

void ui_draw_wrapped_text(Bitmap *bitmap, const char *begin, const char *end, int maxcols, int x,
                          int y, int color)
{
    OrientationScope scope(bitmap);
    int len;
    const char *line;
    while (wrap_next_line(&begin, end, maxcols, &line, &len)) {
        draw_chars(bitmap, line, len, color, x, y);
        y += (3 * ch()) / 2;
    }
}

void ui_draw_menu(Bitmap *bitmap, const char **items, const char **subitems,
                  const UINT8 *highlights, int selected, int arrows)
{
    OrientationScope scope(bitmap);
    const int W = ui_w(), H = ui_h(), CW = cw(), CH = ch();
    const char *up = ui_text(UI_uparrow), *down = ui_text(UI_downarrow);
    const char *right = ui_text(UI_rightarrow), *left = ui_text(UI_leftarrow);
    const char *tri_left = ui_text(UI_lefttriangle), *tri_right = ui_text(UI_righttriangle);

    int rows = 0, maxlen = 0;
    for (; items[rows]; rows++) {
        int len = (int)strlen(items[rows]) + 3;
        if (subitems && subitems[rows])
            len = (int)strlen(items[rows]) + (int)strlen(subitems[rows]) + 5;
        if (len > maxlen && len <= W / CW)
            maxlen = len;
    }
    if (rows == 0)
        return;
    int visible = H / ((3 * CH) / 2) - 1;
    int first = 0;
    if (visible >= rows) {
        visible = rows;
    } else {
        if (visible < 1)
            visible = 1;
        first = selected - visible / 2;
        if (first > rows - visible)
            first = rows - visible;
        if (first < 0)
            first = 0;
    }
    int left_x = (W - maxlen * CW) / 2;
    int bh = (3 * visible + 1) * CH / 2;
    int top = (H - bh) / 2;
    ui_draw_box(bitmap, left_x, top, maxlen * CW, bh);

    // Each row takes at most two items, the selected row four more.
    UiTextItem list[2 * 64 + 8];
    int n = 0;
    const int max_items = (int)(sizeof(list) / sizeof(list[0])) - 5;
    bool popup = false;
    int selected_sublen = 0;
    for (int i = 0; i < visible && n < max_items; i++) {
        int k = first + i;
        int y = top + (3 * i + 1) * CH / 2;
        if (i == 0 && first > 0) {
            centre_item(&list[n++], up, 0, y);
        } else if (i == visible - 1 && k < rows - 1) {
            centre_item(&list[n++], down, 0, y);
        } else if (subitems && subitems[k]) {
            int itemlen = (int)strlen(items[k]);
            const char *sub = subitems[k];
            int sublen = (int)strlen(sub);
            if (sublen > maxlen - (itemlen + 5)) {
                sub = "...";
                sublen = 3;
                if (k == selected)
                    popup = true;
            }
            list[n++] = {items[k], 0, left_x + (3 * CW) / 2, y};
            list[n++] = {sub, highlights && highlights[k] ? 1 : 0,
                         left_x + (maxlen - sublen - 1) * CW - CW / 2, y};
            if (k == selected)
                selected_sublen = sublen;
        } else {
            centre_item(&list[n++], items[k], 0, y);
        }
    }
    if (selected >= first && selected < first + visible) {
        int y = top + (3 * (selected - first) + 1) * CH / 2;
        list[n++] = {right, 0, left_x + CW / 2, y};
        if (subitems && subitems[selected] && arrows) {
            if (arrows & 1)
                list[n++] = {tri_left, 0,
                             left_x + (maxlen - selected_sublen - 2) * CW - CW / 2 - 1, y};
            if (arrows & 2)
                list[n++] = {tri_right, 0, left_x + (maxlen - 1) * CW - CW / 2, y};
        } else {
            list[n++] = {left, 0, left_x + (maxlen - 1) * CW - CW / 2, y};
        }
    }
    list[n].text = nullptr;
    ui_draw_text_list(bitmap, list);

    if (popup) {
        const char *sub = subitems[selected];
        const char *end = sub + strlen(sub);
        int maxcols = W / CW - 2;
        int w, h;
        ui_wrap_extent(&w, &h, sub, end, maxcols);
        int x = W - w;
        int y = top + ((selected - first + 1) * 3 * CH) / 2;
        if (y + h > H)
            y = top + ((selected - first) * 3 * CH) / 2 - h;
        ui_draw_box(bitmap, x, y, w, h);
        ui_draw_wrapped_text(bitmap, sub, end, maxcols, x + CW / 2, y + CH / 2, 0);
    }
}

namespace {

// Draws a line that may start with a tab (centred) at row y of a window.
void window_line(Bitmap *bitmap, const char *s, int len, bool newline, int left, int y)
{
    if (len > 0 && s[0] == '\t') {
        int n = len - 1 + (newline ? 1 : 0);
        draw_chars(bitmap, s + 1, len - 1, 0, (ui_w() - n * cw()) / 2, y);
    } else {
        draw_chars(bitmap, s, len, 0, left + cw() / 2, y);
    }
}

enum { WINDOW_BUFFER = 2048, WINDOW_MAX_LINES = 256 };

struct WindowLine {
    int start, len;
    bool newline;
};

}  // namespace

void ui_message_window(Bitmap *bitmap, const char *text)
{
    OrientationScope scope(bitmap);
    const int W = ui_w(), H = ui_h(), CW = cw(), CH = ch();
    int maxcols = W / CW - 1;
    int maxlines = (2 * H - CH) / (3 * CH);
    if (maxcols < 1)
        maxcols = 1;
    if (maxlines > WINDOW_MAX_LINES)
        maxlines = WINDOW_MAX_LINES;
    // Lines are kept as ranges of the text; the total is held to the size
    // of the line buffer.
    WindowLine lines[WINDOW_MAX_LINES];
    int count = 0, used = 0;
    const char *s = text;
    while (*s && count < maxlines && used < WINDOW_BUFFER) {
        WindowLine &l = lines[count];
        l.start = (int)(s - text);
        if (*s == '\n') {
            l.len = 0;
            l.newline = true;
            s++;
        } else {
            int n = 0;
            while (s[n] && s[n] != '\n' && n < maxcols)
                n++;
            if (n == maxcols && s[n] && s[n] != '\n') {
                int k = n - 1;
                while (k > 0 && s[k] != ' ')
                    k--;
                if (k > 0) {
                    l.len = k;
                    s += k + 1;
                } else {
                    l.len = n;
                    s += n;
                }
                l.newline = true;
            } else {
                l.len = n;
                s += n;
                l.newline = *s == '\n';
                if (*s == '\n')
                    s++;
            }
        }
        used += l.len + 1;
        count++;
    }
    int longest = 0;
    for (int i = 0; i < count; i++)
        if (lines[i].len > longest)
            longest = lines[i].len;
    int width = (longest + 1) * CW;
    int left = (W - width) / 2;
    if (left < 0)
        left = 0;
    int height = (3 * count + 1) * CH / 2;
    int top = (H - height) / 2;
    ui_draw_box(bitmap, left, top, width, height);
    for (int i = 0; i < count; i++)
        window_line(bitmap, text + lines[i].start, lines[i].len, lines[i].newline, left,
                    top + (3 * i + 1) * CH / 2);
}

void ui_scroll_window(Bitmap *bitmap, int *scroll, int maxcols, int maxrows, const char *text)
{
    OrientationScope scope(bitmap);
    const int W = ui_w(), H = ui_h(), CW = cw(), CH = ch();
    int width = (maxcols + 1) * CW;
    int left = (W - width) / 2;
    if (left < 0)
        left = 0;
    int height = (3 * maxrows + 1) * CH / 2;
    int top = (H - height) / 2;
    ui_draw_box(bitmap, left, top, width, height);

    int lines = 0;
    for (const char *p = text; *p; p++)
        if (*p == '\n')
            lines++;
    if (*scroll < 0)
        *scroll = 0;
    if (*scroll > 0) {
        if (lines <= maxrows)
            *scroll = 0;
        else if (*scroll > lines - (maxrows - 1))
            *scroll = lines - (maxrows - 1);
    }
    int row = 0, rows_left = maxrows;
    if (*scroll > 0) {
        UiTextItem up[2] = {{}, {nullptr, 0, 0, 0}};
        centre_item(&up[0], ui_text(UI_uparrow), 0, top + CH / 2);
        ui_draw_text_list(bitmap, up);
        row++;
        rows_left--;
    }
    const char *p = text;
    for (int skip = *scroll; skip > 0 && *p; p++)
        if (*p == '\n')
            skip--;
    int remaining = lines - *scroll;
    bool more = remaining > rows_left;
    int text_rows = more ? rows_left - 1 : rows_left;
    for (int r = 0; r < text_rows && *p; r++, row++) {
        int len = (int)strcspn(p, "\n");
        int shown = len < WINDOW_BUFFER - 1 ? len : WINDOW_BUFFER - 1;
        int y = top + (3 * row + 1) * CH / 2;
        if (shown > 0 && p[0] == '\t')
            draw_chars(bitmap, p + 1, shown - 1, 0, (W - shown * CW) / 2, y);
        else
            draw_chars(bitmap, p, shown, 0, left + CW / 2, y);
        p += len;
        if (*p == '\n')
            p++;
    }
    if (more) {
        UiTextItem down[2] = {{}, {nullptr, 0, 0, 0}};
        centre_item(&down[0], ui_text(UI_downarrow), 0, top + (3 * (maxrows - 1) + 1) * CH / 2);
        ui_draw_text_list(bitmap, down);
    }
}

void ui_slider_display(Bitmap *bitmap, const char *text, int percentage, int default_percentage)
{
    OrientationScope scope(bitmap);
    const int W = ui_w(), H = ui_h(), CW = cw(), CH = ch();
    int k = (W / CW) * 19 / 20;
    ui_draw_box(bitmap, (W - k * CW) / 2, H - (7 * CH) / 2, k * CW, 3 * CH);
    ui_draw_bar(bitmap, (W - (k - 1) * CW) / 2, H - 3 * CH, (k - 1) * CW, CH, percentage,
                default_percentage);
    UiTextItem list[2] = {{}, {nullptr, 0, 0, 0}};
    centre_item(&list[0], text, 0, H - 2 * CH + 2);
    ui_draw_text_list(bitmap, list);
}

void ui_draw_message(Bitmap *bitmap, const char *text)
{
    const int W = ui_w(), H = ui_h(), CW = cw(), CH = ch();
    int len = (int)strlen(text);
    if (len * CW > W) {
        ui_message_window(bitmap, text);
        return;
    }
    OrientationScope scope(bitmap);
    ui_draw_box(bitmap, (W - (len + 2) * CW) / 2, H - 3 * CH, (len + 2) * CW, 2 * CH);
    UiTextItem list[2] = {{}, {nullptr, 0, 0, 0}};
    centre_item(&list[0], text, 0, H - (5 * CH) / 2);
    ui_draw_text_list(bitmap, list);
}
