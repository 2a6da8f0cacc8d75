// The graphics viewer in its least form: it returns at once.
#include "ui/gfxviewer.h"

void ui_graphics_viewer(Bitmap *) {}
