// The cheat menu behind the setup menu's "Cheat" item and its pages. Pages
// take (bitmap, selection + 1) and return the new selection + 1, 0 to go
// back or -1 to close the setup menu.
#pragma once

#include "zytypes.h"

struct Bitmap;

int cheat_menu(Bitmap *bitmap, int selection);
int cheat_menu_enable(Bitmap *bitmap, int selection);
int cheat_menu_select_value(Bitmap *bitmap, int state, int cheat);
int cheat_menu_more_info(Bitmap *bitmap, int state, int cheat);
int cheat_menu_edit_list(Bitmap *bitmap, int selection);
int cheat_menu_edit(Bitmap *bitmap, int selection, int cheat);
int cheat_menu_help(Bitmap *bitmap, int selection);
void cheat_menu_reset();

// A held page key: once at the press, then repeating at a speed that starts
// at `start_speed` and halves each time a countdown of ten times the speed
// runs out. Every cheat page reads its repeating keys through this.
int cheat_key_repeat(UINT32 type, int start_speed);
