// 68000 core: OR and ORI, with ORI to CCR and ORI to SR.
#include "cpu/m68000/m68krows.h"

namespace {

// R = D | S; N and Z from R, V and C cleared, X kept.
struct M68kOpOr {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        UINT32 res = dst | src;
        m68k_flags_logic<S>(h, res);
        return res;
    }
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(or, M68kEaDnForm<M68kOpOr, 0x8000, M68K_MODES_DATA>, M68kDnEaForm<M68kOpOr, 0x8000>,
                       M68kImmForm<M68kOpOr, 0x0000>,
                       M68kStatusImmForm<std::bit_or<UINT32>, 0x0000>);
