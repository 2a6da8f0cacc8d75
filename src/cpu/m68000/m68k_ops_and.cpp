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
M68K_GENERATED_ROW_SET(and, M68kEaDnForm<M68kAnd, 0xC000, M68K_MODES_DATA>, M68kDnEaForm<M68kAnd, 0xC000>,
                       M68kImmForm<M68kAnd, 0x0200, m68k_andi_exceptions>, M68kAndiStatus);
