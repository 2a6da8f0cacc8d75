// Game coordinates to bitmap coordinates for the drawing entry points: the
// axis swap, then the mirrors against the destination's size.
#pragma once

#include <utility>

#include "common.h"
#include "driver.h"
#include "zyla.h"

// Moves (x, y), the flips and the clip (copied into *out; the result is
// out, or NULL without a clip) through the machine orientation. w and h are
// the drawn size in bitmap orientation; the mirrors invert the flips when
// invert_flips is set (element drawing) and leave them as they are for
// bitmap copies.
inline const ClipRect *gfx_orient(const Bitmap *dest, int w, int h, bool invert_flips, int *x,
                                  int *y, int *flipx, int *flipy, const ClipRect *clip,
                                  ClipRect *out)
{
    int o = Machine->orientation;
    if (clip)
        *out = *clip;
    if (o & ORIENT_SWAP_XY) {
        std::swap(*x, *y);
        std::swap(*flipx, *flipy);
        if (clip)
            *out = ClipRect{clip->min_y, clip->max_y, clip->min_x, clip->max_x};
    }
    if (o & ORIENT_MIRROR_X) {
        *x = dest->width - w - *x;
        if (clip) {
            int mn = out->min_x;
            out->min_x = dest->width - 1 - out->max_x;
            out->max_x = dest->width - 1 - mn;
        }
        if (invert_flips)
            *flipx = !*flipx;
    }
    if (o & ORIENT_MIRROR_Y) {
        *y = dest->height - h - *y;
        if (clip) {
            int mn = out->min_y;
            out->min_y = dest->height - 1 - out->max_y;
            out->max_y = dest->height - 1 - mn;
        }
        if (invert_flips)
            *flipy = !*flipy;
    }
    return clip ? out : nullptr;
}
