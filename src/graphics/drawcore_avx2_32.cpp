// The AVX2 path's table for 32-bit bitmaps.
#include "graphics/drawcore_avx2.h"

#if DC_VECTOR
constinit const dc::MoverTable<UINT32> dc::avx2_movers32 = dc::avx2::movers<UINT32>();
#endif
