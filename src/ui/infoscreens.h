// The text screens: bookkeeping, game information and game history. Each
// takes (bitmap, state) and returns the next state: 0 back to the main
// list, -1 close the menu.
#pragma once

#include <cstddef>

struct Bitmap;

int ui_screen_bookkeeping(Bitmap *bitmap, int state);
// With state 0 the start-up form: 1 while it goes on showing, 0 after a key.
int ui_screen_game_info(Bitmap *bitmap, int state);
// The start-up form's text: the game information and the line asking for a key.
void ui_game_info_start_text(char *buf, size_t size);
int ui_screen_history(Bitmap *bitmap, int state);
// Frees the history text held while the history screen is open.
void ui_screen_history_reset();
