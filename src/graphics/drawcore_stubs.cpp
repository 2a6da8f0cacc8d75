// Placeholders for the depth bodies until the drawing cores are in the
// build: they draw nothing. Weak, so the real bodies replace them.
#include "graphics/drawcore.h"

// Gives the linker a definition for each of the nine depth entry points that the body table in
// drawgfx.cpp names: three operations at three depths. At link time an ordinary definition of the
// same symbol wins over a weak one without a duplicate-symbol error. Where only the weak one is
// linked, the call returns with the destination untouched.
#define WEAK __attribute__((weak))

WEAK void drawgfx_depth8(Bitmap *, const GfxSet *, UINT32, UINT32, int, int, int, int,
                         const ClipRect *, PenMode, INT32, Bitmap *, UINT32) {}
WEAK void drawgfx_depth16(Bitmap *, const GfxSet *, UINT32, UINT32, int, int, int, int,
                          const ClipRect *, PenMode, INT32, Bitmap *, UINT32) {}
WEAK void drawgfx_depth32(Bitmap *, const GfxSet *, UINT32, UINT32, int, int, int, int,
                          const ClipRect *, PenMode, INT32, Bitmap *, UINT32) {}
// The parameter types must match the declarations exactly: C++ encodes them in the symbol name, so
// a changed type would create a separate overload that no real body replaces.
WEAK void copybitmap_depth8(Bitmap *, const Bitmap *, int, int, int, int, const ClipRect *,
                            PenMode, INT32) {}
WEAK void copybitmap_depth16(Bitmap *, const Bitmap *, int, int, int, int, const ClipRect *,
                             PenMode, INT32) {}
WEAK void copybitmap_depth32(Bitmap *, const Bitmap *, int, int, int, int, const ClipRect *,
                             PenMode, INT32) {}
WEAK void copyrozbitmap_depth8(Bitmap *, const Bitmap *, UINT32, UINT32, INT32, INT32, INT32,
                               INT32, int, const ClipRect *, PenMode, INT32, UINT32) {}
WEAK void copyrozbitmap_depth16(Bitmap *, const Bitmap *, UINT32, UINT32, INT32, INT32, INT32,
                                INT32, int, const ClipRect *, PenMode, INT32, UINT32) {}
WEAK void copyrozbitmap_depth32(Bitmap *, const Bitmap *, UINT32, UINT32, INT32, INT32, INT32,
                                INT32, int, const ClipRect *, PenMode, INT32, UINT32) {}
