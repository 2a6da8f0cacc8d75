// 68000 core: EOR, EORI, EORI to CCR and EORI to SR.
#include "cpu/m68000/m68krows.h"

namespace {

struct M68kEor {
    static constexpr bool stores = true;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        UINT32 res = src ^ dst;
        m68k_flags_logic<S>(h, res);
        return res;
    }
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(eor,
    M68kSizedForm<M68kDnEa<M68kEor>, 0xB000, 0xF1C0, M68K_MODES_DATA_ALTERABLE, m68k_shape_dn_ea>,
    M68kImmForm<M68kEor, 0x0A00>, M68kStatusImmForm<std::bit_xor<UINT32>, 0x0A00>);
