// The portable movers of 8-bit bitmaps, the table of every path (no path
// has vector rows of bytes), and the named members.
#include "graphics/drawcore_scalar.h"

DC_RULES_BASE(DC_DEFINE_RULE, 8)

constinit const dc::MoverTable<UINT8> dc::scalar_movers8 = dc::scalar::movers<UINT8>();
