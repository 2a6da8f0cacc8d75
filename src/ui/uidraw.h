// The UI's font, its orientation switch and the drawing primitives that
// every menu, message and screen is built from. Coordinates are relative to
// the UI area's origin, in pixels of the UI orientation.
#pragma once

#include "zytypes.h"

struct Bitmap;
struct GfxSet;

// One entry of a draw list; a NULL text ends the list.
struct UiTextItem {
    const char *text;
    int color;      // 0 white on black, 1 black on white
    int x, y;
};

enum { UI_COLOR_NORMAL = 0, UI_COLOR_INVERSE = 1 };

// 256 glyphs of 8 rows, bit 7 the leftmost of 6 columns.
extern const UINT8 *const ui_font_data;

// Decodes the UI font in the layout the screen calls for; NULL on failure.
GfxSet *ui_font_create();
// The font's 4 pens (colour 0: black, white; colour 1: white, black).
UINT32 *ui_font_pens();

void ui_orientation_push(Bitmap *bitmap);
void ui_orientation_pop(Bitmap *bitmap);
// Back to the game orientation with no nesting (machine start).
void ui_orientation_reset();
int ui_orientation_depth();

// Sets the UI area from an inclusive rectangle of the screen bitmap.
void ui_set_visible_area(int min_x, int min_y, int max_x, int max_y);

void ui_draw_text(Bitmap *bitmap, const char *text, int x, int y);
void ui_draw_text_list(Bitmap *bitmap, const UiTextItem *items);
void ui_draw_box(Bitmap *bitmap, int x, int y, int w, int h);
void ui_draw_bar(Bitmap *bitmap, int x, int y, int w, int h, int percentage,
                 int default_percentage);
void ui_wrap_extent(int *out_w, int *out_h, const char *begin, const char *end, int maxcols);
void ui_draw_wrapped_text(Bitmap *bitmap, const char *begin, const char *end, int maxcols, int x,
                          int y, int color);
void ui_draw_menu(Bitmap *bitmap, const char **items, const char **subitems,
                  const UINT8 *highlights, int selected, int arrows);
void ui_message_window(Bitmap *bitmap, const char *text);
void ui_scroll_window(Bitmap *bitmap, int *scroll, int maxcols, int maxrows, const char *text);
void ui_slider_display(Bitmap *bitmap, const char *text, int percentage, int default_percentage);
void ui_draw_message(Bitmap *bitmap, const char *text);
