// The portable drawing path: the block movers with no vector steps, for
// the units that instantiate them (graphics/drawcore_scalar8/16/32.cpp).
#pragma once

#include "graphics/drawcore_blocks.h"
#include "graphics/drawcore_int.h"

namespace dc {
namespace {
namespace scalar {
struct V {
    static constexpr bool handles(int, bool) { return false; }
    static constexpr bool handles32(int, bool) { return false; }
    template <int R, bool RAW, bool PRI>
    static void prepare(VecTables &, const RuleState &, int) {}
    template <int R, bool RAW, bool PRI>
    static void prepare32(VecTables &, const RuleState &, int) {}
};
#define DC_LINES_VECTOR 0
#include "graphics/drawcore_lines.inc"
#undef DC_LINES_VECTOR
}  // namespace scalar
}  // namespace
}  // namespace dc

// ---------------------------------------------------------------------------
// The named members of graphics/drawcore_blocks.h: thin wrappers over the
// portable movers, each with the mover's instantiation, from the header's
// table; a unit defines the portable movers and the members of one depth.
// ---------------------------------------------------------------------------

namespace dc {
namespace {
inline void set_colour(MoverArgs &a, const UINT32 *pens) { a.pens = pens; }
inline void set_colour(MoverArgs &a, UINT32 base) { a.colour_base = base; }
}  // namespace
}  // namespace dc

#define DC_FILL_OPQ_N
#define DC_FILL_OPQ_P a.pri = pri, a.pri_mask = pri_mask;
#define DC_FILL_T_N a.trans = trans;
#define DC_FILL_T_P a.pri = pri, a.pri_mask = pri_mask, a.trans = trans;
#define DC_FILL_TC_N a.pen_colours = pen_colours, a.trans = trans;
#define DC_FILL_TC_P a.pri = pri, a.pri_mask = pri_mask, a.pen_colours = pen_colours, a.trans = trans;
#define DC_FILL_AP_N a.trans = trans, a.alpha_pen = alpha_pen;
#define DC_FILL_AP_P a.pri = pri, a.pri_mask = pri_mask, a.trans = trans, a.alpha_pen = alpha_pen;

#define DC_DEFINE_ONE(D, N, R, K, RS, RW, PS, PK, QS, Q, T, SS, SW)                        \
    template void dc::portable_mover##D<R, RW, PK, Q, SW>(const dc::MoverArgs &);         \
    void drawblock##D##N##RS##PS##QS##SS(DC_GEOM(DC_PIXEL_##D),                            \
                                         DC_TAIL_##K##_##T(DC_COLOUR_##RW))                \
    {                                                                                      \
        dc::MoverArgs a = {};                                                              \
        a.src = src, a.src_width = src_width, a.src_height = src_height;                  \
        a.src_modulo = src_modulo, a.left_skip = left_skip, a.top_skip = top_skip;        \
        a.flipx = flipx, a.flipy = flipy, a.dst = dst, a.dst_width = dst_width;           \
        a.dst_height = dst_height, a.dst_modulo = dst_modulo;                             \
        dc::set_colour(a, colour);                                                         \
        DC_FILL_##K##_##T                                                                  \
        dc::portable_mover##D<R, RW, PK, Q, SW>(a);                                        \
    }
#define DC_DEFINE_RULE(D, N, R, K) DC_COMBOS(DC_DEFINE_ONE, D, N, R, K)
