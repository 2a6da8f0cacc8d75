// The depth-specific drawing bodies that the entry points of graphics/gfx.h
// dispatch to: 8 bits; 15 or 16 bits; every other depth (32). They take
// bitmap coordinates: the entry points have validated the set, reduced code
// and colour, adapted the alpha modes and applied the machine orientation.
#pragma once

#include "graphics/gfx.h"

struct Bitmap;
struct ClipRect;

// One element: clip to the bitmap and the clip, mark the dirty area, draw in
// the pen mode. pri_bitmap is NULL for drawing without priority.
void drawgfx_depth8(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                    int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                    INT32 transparency, Bitmap *pri_bitmap, UINT32 pri_mask);
void drawgfx_depth16(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                     int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                     INT32 transparency, Bitmap *pri_bitmap, UINT32 pri_mask);
void drawgfx_depth32(Bitmap *dest, const GfxSet *gfx, UINT32 code, UINT32 color, int flipx,
                     int flipy, int sx, int sy, const ClipRect *clip, PenMode mode,
                     INT32 transparency, Bitmap *pri_bitmap, UINT32 pri_mask);

// A whole bitmap at (sx, sy); the mode already mapped (modes 1, 3, 9, 10
// are served, others refused with "copybitmap pen mode not supported").
void copybitmap_depth8(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                       const ClipRect *clip, PenMode mode, INT32 arg);
void copybitmap_depth16(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                        const ClipRect *clip, PenMode mode, INT32 arg);
void copybitmap_depth32(Bitmap *dest, const Bitmap *src, int flipx, int flipy, int sx, int sy,
                        const ClipRect *clip, PenMode mode, INT32 arg);

// Rotate/zoom copy; mode is always PEN_MODE_PEN, transparent_pen -1 draws
// every pixel, a non-zero priority is ORed into priority_bitmap. These
// bodies apply the machine orientation themselves.
void copyrozbitmap_depth8(Bitmap *dest, const Bitmap *src, UINT32 startx, UINT32 starty,
                          INT32 incxx, INT32 incxy, INT32 incyx, INT32 incyy, int wraparound,
                          const ClipRect *clip, PenMode mode, INT32 transparent_pen,
                          UINT32 priority);
void copyrozbitmap_depth16(Bitmap *dest, const Bitmap *src, UINT32 startx, UINT32 starty,
                           INT32 incxx, INT32 incxy, INT32 incyx, INT32 incyy, int wraparound,
                           const ClipRect *clip, PenMode mode, INT32 transparent_pen,
                           UINT32 priority);
void copyrozbitmap_depth32(Bitmap *dest, const Bitmap *src, UINT32 startx, UINT32 starty,
                           INT32 incxx, INT32 incxy, INT32 incyx, INT32 incyy, int wraparound,
                           const ClipRect *clip, PenMode mode, INT32 transparent_pen,
                           UINT32 priority);

// The bodies the entry points call, one row per depth class (0: 8 bits,
// 1: 15/16 bits, 2: any other). Filled with the functions above; a test
// may stand in its own and put gfx_depth_bodies_default back.
typedef void (*drawgfx_body_fn)(Bitmap *, const GfxSet *, UINT32, UINT32, int, int, int, int,
                                const ClipRect *, PenMode, INT32, Bitmap *, UINT32);
typedef void (*copybitmap_body_fn)(Bitmap *, const Bitmap *, int, int, int, int,
                                   const ClipRect *, PenMode, INT32);
typedef void (*copyrozbitmap_body_fn)(Bitmap *, const Bitmap *, UINT32, UINT32, INT32, INT32,
                                      INT32, INT32, int, const ClipRect *, PenMode, INT32,
                                      UINT32);
struct GfxDepthBodies {
    drawgfx_body_fn drawgfx[3];
    copybitmap_body_fn copybitmap[3];
    copyrozbitmap_body_fn copyrozbitmap[3];
};
extern GfxDepthBodies gfx_depth_bodies;
extern const GfxDepthBodies gfx_depth_bodies_default;

// The depth class of a bitmap depth: 8 -> 0, 15 or 16 -> 1, else 2.
inline int gfx_depth_class(int depth) { return depth == 8 ? 0 : (depth == 15 || depth == 16) ? 1 : 2; }
