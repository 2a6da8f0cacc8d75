// The cheat menu behind the setup menu's "Cheat" item and its pages. Pages
// take (bitmap, selection + 1) and return the new selection + 1, 0 to go
// back or -1 to close the setup menu.
#pragma once

struct Bitmap;

int cheat_menu(Bitmap *bitmap, int selection);
int cheat_menu_enable(Bitmap *bitmap, int selection);
int cheat_menu_select_value(Bitmap *bitmap, int state, int cheat);
int cheat_menu_more_info(Bitmap *bitmap, int state, int cheat);
int cheat_menu_edit_list(Bitmap *bitmap, int selection);
int cheat_menu_edit(Bitmap *bitmap, int selection, int cheat);
int cheat_menu_help(Bitmap *bitmap, int selection);
void cheat_menu_reset();
