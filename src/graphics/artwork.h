// Artwork: a backdrop picture behind the screen and a coloured overlay film
// in front of it, loaded from PNG files or built from a driver's list of
// rectangles and discs, composed with the screen bitmap every drawn frame
// into the artwork bitmap, which is then shown instead of the screen.
#pragma once

#include "common.h"
#include "zytypes.h"

struct ArtworkLayer {
    Bitmap *output;           // the layer over a black screen
    Bitmap *full_brightness;  // the overlay's colours at full value
    Bitmap *alpha;            // opacity 0-255 per pixel
    Bitmap *colour;           // 5-5-5 below depth 32, 0x00RRGGBB at 32
    int start_pen;            // first pen of the colour cube at depth 16, else 0
    UINT32 *overlay_table;    // max << 24 | base << 16 | colour, per pixel
};

// One row of a driver's overlay list; a row with x1 < 0 ends it.
struct OverlayEntry {
    INT32 x1;                 // left edge, or centre x of a disc
    INT32 x2;                 // right edge, or radius of a disc
    INT32 y1;                 // top edge, or centre y of a disc
    INT32 y2;                 // bottom edge; OVERLAY_DISC_*
    UINT8 red, green, blue;
    UINT16 alpha;             // 0-255; OVERLAY_DEFAULT_ALPHA stands for 24
};
enum : INT32 { OVERLAY_DISC_BLENDED = -1, OVERLAY_DISC_REPLACING = -2 };
constexpr UINT16 OVERLAY_DEFAULT_ALPHA = 0xFFFF;

void overlay_create(const OverlayEntry *list, int start_pen);
void overlay_list_scale(OverlayEntry *list, int width, int height);
void overlay_load(const char *filename, int start_pen);
void backdrop_load(const char *filename, int start_pen);
void artwork_load_screen_size(ArtworkLayer **layer, const char *filename, int start_pen);
// Layers are of the screen's size; this one holds the image scaled to
// width x height at its top left.
void artwork_load_size(ArtworkLayer **layer, const char *filename, int start_pen, int width,
                       int height);
// 1 with out = image width, image height and the four "Screen" numbers.
int artwork_get_screen_location(const char *filename, int out[6]);
void artwork_free(ArtworkLayer **layer);

// Composes the backdrop, then the overlay, over the screen.
void artwork_compose_frame(Bitmap *artwork, Bitmap *screen);
// The machine's shutdown hook.
void artwork_close();

// The artwork bitmap while a backdrop or an overlay exists, else NULL.
Bitmap *artwork_bitmap();
ArtworkLayer *artwork_backdrop();
ArtworkLayer *artwork_overlay();

// Frees every layer and the artwork bitmap (the end of a run, tests).
void artwork_reset();
