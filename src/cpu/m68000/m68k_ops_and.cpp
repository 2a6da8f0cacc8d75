// 68000 core: AND, ANDI, ANDI to CCR and ANDI to SR.
#include "cpu/m68000/m68krows.h"

namespace {

struct M68kAnd {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = src & dst;
        m68k_flags_logic<S>(res);
        return res;
    }
};

void m68k_op_andi_ccr() { m68k_set_ccr(m68k_get_ccr() & m68k_fetch_imm16()); }

// Privileged: in user mode the word is left unread.
void m68k_op_andi_sr()
{
    if (!m68k_check_supervisor()) return;
    m68k_set_sr(m68k_get_sr() & m68k_fetch_imm16());
}

struct M68kAndiStatus {
    static constexpr M68kOpcodeEntry rows[] = {
        M68K_ROW(m68k_op_andi_ccr, 0xFFFF, 0x023C, 20, 16, 12),
        M68K_ROW(m68k_op_andi_sr, 0xFFFF, 0x027C, 20, 16, 12),
    };
};

// ANDI.L to Dn costs 14 on the 68000 too.
constexpr M68kRowException m68k_andi_exceptions[] = {{4, M68K_EA_DN, {14, 14, 2}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(and,
    M68kSizedForm<M68kEaDn<M68kAnd>, 0xC000, 0xF1C0, M68K_MODES_DATA, m68k_shape_ea_dn,
                  m68k_imm_source_exceptions>,
    M68kSizedForm<M68kDnEa<M68kAnd>, 0xC000, 0xF1C0, M68K_MODES_MEMORY_ALTERABLE, m68k_shape_dn_ea>,
    M68kSizedForm<M68kImmEa<M68kAnd>, 0x0200, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_imm_ea,
                  m68k_andi_exceptions>,
    M68kAndiStatus);
