// 68000 core: EOR, EORI, EORI to CCR and EORI to SR.
#include "cpu/m68000/m68krows.h"

namespace {

struct M68kEor {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = src ^ dst;
        m68k_flags_logic<S>(res);
        return res;
    }
};

void m68k_op_eori_ccr() { m68k_set_ccr(m68k_get_ccr() ^ m68k_fetch_imm16()); }

// Privileged: in user mode the word is left unread.
void m68k_op_eori_sr()
{
    if (!m68k_check_supervisor()) return;
    m68k_set_sr(m68k_get_sr() ^ m68k_fetch_imm16());
}

struct M68kEoriStatus {
    static constexpr M68kOpcodeEntry rows[] = {
        M68K_ROW(m68k_op_eori_ccr, 0xFFFF, 0x0A3C, 20, 16, 12),
        M68K_ROW(m68k_op_eori_sr, 0xFFFF, 0x0A7C, 20, 16, 12),
    };
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(eor,
    M68kSizedForm<M68kDnEa<M68kEor>, 0xB000, 0xF1C0, M68K_MODES_DATA_ALTERABLE, m68k_shape_dn_ea>,
    M68kImmForm<M68kEor, 0x0A00>, M68kEoriStatus);
