// 68000 core: AND, ANDI, ANDI to CCR and ANDI to SR.
#include "cpu/m68000/m68krows.h"

namespace {

struct M68kAnd {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        UINT32 res = src & dst;
        m68k_flags_logic<S>(h, res);
        return res;
    }
};

// ANDI.L to Dn costs 14 on the 68000 too.
constexpr M68kRowException m68k_andi_exceptions[] = {{4, M68K_EA_DN, {14, 14, 2}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(and, M68kEaDnForm<M68kAnd, 0xC000, M68K_MODES_DATA>, M68kDnEaForm<M68kAnd, 0xC000>,
                       M68kImmForm<M68kAnd, 0x0200, m68k_andi_exceptions>,
                       M68kStatusImmForm<std::bit_and<UINT32>, 0x0200>);
