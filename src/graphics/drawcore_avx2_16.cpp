// The AVX2 path's table for 15/16-bit bitmaps.
#include "graphics/drawcore_avx2.h"

#if DC_VECTOR
constinit const dc::MoverTable<UINT16> dc::avx2_movers16 = dc::avx2::movers<UINT16>();
#endif
