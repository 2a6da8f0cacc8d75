// The shared steps of drawgfx and its priority forms, also run by the
// zoomed forms at a scale of 1:1.
#pragma once

#include "graphics/gfx.h"

void drawgfx_core(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                  int flipy, int sx, int sy, const ClipRect *clip, PenMode mode, INT32 arg,
                  Bitmap *pri_bitmap, UINT32 pri_mask);
