// The setup menu opened with the Config Menu key.
#pragma once

struct Bitmap;

// Builds the menu's item list for the running machine.
void setup_menu_init();
// Draws one frame of the menu in state `state` and returns the next state
// (0 = closed).
int setup_menu_step(Bitmap *bitmap, int state);

// The main list's row texts (NULL past the end).
const char *setup_menu_row_text(int row);
// Back to the program-start values of what lives across runs.
void setup_menu_reset_program_state();
