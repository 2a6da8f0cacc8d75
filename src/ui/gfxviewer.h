// The graphics viewer opened with the Show Gfx key.
#pragma once

struct Bitmap;

void ui_graphics_viewer(Bitmap *bitmap);
