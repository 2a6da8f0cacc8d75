// The portable movers of 8-bit bitmaps, the table of every path (no path
// has vector rows of bytes), and the named members.
#include "graphics/drawcore_scalar.h"

template <int R, bool RAW, bool PK, bool PRI, bool SW>
void dc::portable_mover8(const MoverArgs &a)
{
    scalar::block_mover<UINT8, R, RAW, PK, PRI, SW>(a);
}

DC_RULES_BASE(DC_DEFINE_RULE, 8)

constinit const dc::MoverTable<UINT8> dc::scalar_movers8 = dc::scalar::movers<UINT8>();
