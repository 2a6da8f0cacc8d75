// 68000 core: OR and ORI, with ORI to CCR and ORI to SR.
#include "cpu/m68000/m68krows.h"

namespace {

// R = D | S; N and Z from R, V and C cleared, X kept.
struct M68kOpOr {
    static constexpr bool stores = true;
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        UINT32 res = dst | src;
        m68k_flags_logic<S>(res);
        return res;
    }
};

// Sets the condition codes whose bits are 1 in the immediate word.
void m68k_op_ori_ccr() { m68k_set_ccr(m68k_get_ccr() | m68k_fetch_imm16()); }

// Privileged: the immediate is fetched only in supervisor mode; the SR
// write ends with the pending-interrupt service.
void m68k_op_ori_sr()
{
    if (!m68k_check_supervisor()) return;
    UINT32 imm = m68k_fetch_imm16();
    m68k_set_sr(m68k_get_sr() | imm);
}

struct M68kOriStatus {
    static constexpr M68kOpcodeEntry rows[] = {
        M68K_ROW(m68k_op_ori_ccr, 0xFFFF, 0x003C, 20, 16, 12),
        M68K_ROW(m68k_op_ori_sr, 0xFFFF, 0x007C, 20, 16, 12),
    };
};

} // namespace

#define ER(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_ea_dn<M68kOpOr, S, M68K_EA_##M>), mask, match, c0, c1, c2)
#define RE(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_dn_ea<M68kOpOr, S, M68K_EA_##M>), mask, match, c0, c1, c2)
#define IMM(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_imm_ea<M68kOpOr, S, M68K_EA_##M>), mask, match, c0, c1, c2)

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(or, M68kEaDnForm<M68kOpOr, 0x8000, M68K_MODES_DATA>, M68kDnEaForm<M68kOpOr, 0x8000>,
                       M68kImmForm<M68kOpOr, 0x0000>, M68kOriStatus);
