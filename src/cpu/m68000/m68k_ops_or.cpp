// 68000 core: OR and ORI, with ORI to CCR and ORI to SR.
#include "cpu/m68000/m68kops.h"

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

} // namespace

#define ER(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_ea_dn<M68kOpOr, S, M68K_EA_##M>), mask, match, c0, c1, c2)
#define RE(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_dn_ea<M68kOpOr, S, M68K_EA_##M>), mask, match, c0, c1, c2)
#define IMM(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_imm_ea<M68kOpOr, S, M68K_EA_##M>), mask, match, c0, c1, c2)

// Rows of this family; the builder applies them in mask-group order.
M68K_ROW_SET(or) = {
    ER(1, DN, 0xF1F8, 0x8000, 4, 4, 2),
    ER(2, DN, 0xF1F8, 0x8040, 4, 4, 2),
    ER(4, DN, 0xF1F8, 0x8080, 6, 6, 2),
    ER(1, AI, 0xF1F8, 0x8010, 8, 8, 6),
    ER(2, AI, 0xF1F8, 0x8050, 8, 8, 6),
    ER(4, AI, 0xF1F8, 0x8090, 14, 14, 6),
    ER(1, PI, 0xF1F8, 0x8018, 8, 8, 6),
    ER(2, PI, 0xF1F8, 0x8058, 8, 8, 6),
    ER(4, PI, 0xF1F8, 0x8098, 14, 14, 6),
    ER(1, PI7, 0xF1FF, 0x801F, 8, 8, 6),
    ER(1, PD, 0xF1F8, 0x8020, 10, 10, 7),
    ER(2, PD, 0xF1F8, 0x8060, 10, 10, 7),
    ER(4, PD, 0xF1F8, 0x80A0, 16, 16, 7),
    ER(1, PD7, 0xF1FF, 0x8027, 10, 10, 7),
    ER(1, DI, 0xF1F8, 0x8028, 12, 12, 7),
    ER(2, DI, 0xF1F8, 0x8068, 12, 12, 7),
    ER(4, DI, 0xF1F8, 0x80A8, 18, 18, 7),
    ER(1, IX, 0xF1F8, 0x8030, 14, 14, 9),
    ER(2, IX, 0xF1F8, 0x8070, 14, 14, 9),
    ER(4, IX, 0xF1F8, 0x80B0, 20, 20, 9),
    ER(1, AW, 0xF1FF, 0x8038, 12, 12, 6),
    ER(2, AW, 0xF1FF, 0x8078, 12, 12, 6),
    ER(4, AW, 0xF1FF, 0x80B8, 18, 18, 6),
    ER(1, AL, 0xF1FF, 0x8039, 16, 16, 6),
    ER(2, AL, 0xF1FF, 0x8079, 16, 16, 6),
    ER(4, AL, 0xF1FF, 0x80B9, 22, 22, 6),
    ER(1, PCDI, 0xF1FF, 0x803A, 12, 12, 7),
    ER(2, PCDI, 0xF1FF, 0x807A, 12, 12, 7),
    ER(4, PCDI, 0xF1FF, 0x80BA, 18, 18, 7),
    ER(1, PCIX, 0xF1FF, 0x803B, 14, 14, 9),
    ER(2, PCIX, 0xF1FF, 0x807B, 14, 14, 9),
    ER(4, PCIX, 0xF1FF, 0x80BB, 20, 20, 9),
    ER(1, IMM, 0xF1FF, 0x803C, 10, 8, 4),
    ER(2, IMM, 0xF1FF, 0x807C, 10, 8, 4),
    ER(4, IMM, 0xF1FF, 0x80BC, 16, 14, 6),
    RE(1, AI, 0xF1F8, 0x8110, 12, 12, 8),
    RE(2, AI, 0xF1F8, 0x8150, 12, 12, 8),
    RE(4, AI, 0xF1F8, 0x8190, 20, 20, 8),
    RE(1, PI, 0xF1F8, 0x8118, 12, 12, 8),
    RE(2, PI, 0xF1F8, 0x8158, 12, 12, 8),
    RE(4, PI, 0xF1F8, 0x8198, 20, 20, 8),
    RE(1, PI7, 0xF1FF, 0x811F, 12, 12, 8),
    RE(1, PD, 0xF1F8, 0x8120, 14, 14, 9),
    RE(2, PD, 0xF1F8, 0x8160, 14, 14, 9),
    RE(4, PD, 0xF1F8, 0x81A0, 22, 22, 9),
    RE(1, PD7, 0xF1FF, 0x8127, 14, 14, 9),
    RE(1, DI, 0xF1F8, 0x8128, 16, 16, 9),
    RE(2, DI, 0xF1F8, 0x8168, 16, 16, 9),
    RE(4, DI, 0xF1F8, 0x81A8, 24, 24, 9),
    RE(1, IX, 0xF1F8, 0x8130, 18, 18, 11),
    RE(2, IX, 0xF1F8, 0x8170, 18, 18, 11),
    RE(4, IX, 0xF1F8, 0x81B0, 26, 26, 11),
    RE(1, AW, 0xF1FF, 0x8138, 16, 16, 8),
    RE(2, AW, 0xF1FF, 0x8178, 16, 16, 8),
    RE(4, AW, 0xF1FF, 0x81B8, 24, 24, 8),
    RE(1, AL, 0xF1FF, 0x8139, 20, 20, 8),
    RE(2, AL, 0xF1FF, 0x8179, 20, 20, 8),
    RE(4, AL, 0xF1FF, 0x81B9, 28, 28, 8),
    IMM(1, DN, 0xFFF8, 0x0000, 8, 8, 2),
    IMM(2, DN, 0xFFF8, 0x0040, 8, 8, 2),
    IMM(4, DN, 0xFFF8, 0x0080, 16, 14, 2),
    IMM(1, AI, 0xFFF8, 0x0010, 16, 16, 8),
    IMM(2, AI, 0xFFF8, 0x0050, 16, 16, 8),
    IMM(4, AI, 0xFFF8, 0x0090, 28, 28, 8),
    IMM(1, PI, 0xFFF8, 0x0018, 16, 16, 8),
    IMM(2, PI, 0xFFF8, 0x0058, 16, 16, 8),
    IMM(4, PI, 0xFFF8, 0x0098, 28, 28, 8),
    IMM(1, PI7, 0xFFFF, 0x001F, 16, 16, 8),
    IMM(1, PD, 0xFFF8, 0x0020, 18, 18, 9),
    IMM(2, PD, 0xFFF8, 0x0060, 18, 18, 9),
    IMM(4, PD, 0xFFF8, 0x00A0, 30, 30, 9),
    IMM(1, PD7, 0xFFFF, 0x0027, 18, 18, 9),
    IMM(1, DI, 0xFFF8, 0x0028, 20, 20, 9),
    IMM(2, DI, 0xFFF8, 0x0068, 20, 20, 9),
    IMM(4, DI, 0xFFF8, 0x00A8, 32, 32, 9),
    IMM(1, IX, 0xFFF8, 0x0030, 22, 22, 11),
    IMM(2, IX, 0xFFF8, 0x0070, 22, 22, 11),
    IMM(4, IX, 0xFFF8, 0x00B0, 34, 34, 11),
    IMM(1, AW, 0xFFFF, 0x0038, 20, 20, 8),
    IMM(2, AW, 0xFFFF, 0x0078, 20, 20, 8),
    IMM(4, AW, 0xFFFF, 0x00B8, 32, 32, 8),
    IMM(1, AL, 0xFFFF, 0x0039, 24, 24, 8),
    IMM(2, AL, 0xFFFF, 0x0079, 24, 24, 8),
    IMM(4, AL, 0xFFFF, 0x00B9, 36, 36, 8),
    M68K_ROW(m68k_op_ori_ccr, 0xFFFF, 0x003C, 20, 16, 12),
    M68K_ROW(m68k_op_ori_sr, 0xFFFF, 0x007C, 20, 16, 12),
    M68K_ROWS_END
};
