// The portable movers of 32-bit bitmaps: the portable path's table, whose
// movers the vector paths' tables share wherever their vector steps do not
// draw, and the named members.
#include "graphics/drawcore_scalar.h"

template <int R, bool RAW, bool PK, bool PRI, bool SW>
void dc::portable_mover32(const MoverArgs &a)
{
    scalar::block_mover<UINT32, R, RAW, PK, PRI, SW>(a);
}

DC_RULES_BASE(DC_DEFINE_RULE, 32)
DC_RULES_ALPHA(DC_DEFINE_RULE, 32)

constinit const dc::MoverTable<UINT32> dc::scalar_movers32 = dc::scalar::movers<UINT32>();
