// 68000 core: SUB, SUBI and SUBQ.
#include "cpu/m68000/m68kshapes.h"

namespace {

// R = D - S; all five flags, X = C.
struct M68kOpSub {
    // SUB keeps its difference as the new destination, where a compare does the same subtraction
    // and drops the result.
    static constexpr bool stores = true;
    // The argument order matters: src is always what is taken away. For SUB to a register that is
    // the effective address operand, and for SUB to memory it is Dn.
    template <int S> static UINT32 run(UINT32 src, UINT32 dst)
    {
        // Unsigned arithmetic wraps modulo 2^32 and nothing is masked to S here, so only the low S
        // bytes of res are the result. A byte 0x10 less 0x20 gives 0xFFFFFFF0, of which 0xF0
        // counts.
        UINT32 res = dst - src;
        // Borrow and overflow can't be told from res alone, so both operands go along. As bytes,
        // 0x00 - 0x01 = 0xFF borrows (C, X and N set, V clear), while 0x80 - 0x01 = 0x7F overflows
        // (V set, C clear).
        m68k_flags_sub<S>(src, dst, res);
        return res;
    }
};

// SUBQ to an address register: all 32 bits, no flags, for both sizes.
void m68k_op_subq_an() { m68k_areg(m68k_ir_ry()) -= m68k_quick_data(); }

} // namespace

// Dn less the operand. Mask 0xF1F8 leaves bits 9-11 (Dn) and 0-2 (address register) free: 0x9451
// masks to 0x9050, the word AI row, with D2 and A1. Opcode 0x901F fits both the PI row and the PI7
// row, so the fuller mask 0xF1FF has to win: a byte step on A7 is 2, to keep the stack even. The
// handler stands in parentheses because the commas of its template arguments would otherwise split
// the macro argument.
#define ER(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_ea_dn<M68kOpSub, S, M68K_EA_##M>), mask, match, c0, c1, c2)
// The memory operand less Dn, told from the ER rows by bit 8. There are no DN or AN rows, since
// those encodings belong to SUBX, and no PC-relative or immediate ones, which can't be written.
#define RE(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_dn_ea<M68kOpSub, S, M68K_EA_##M>), mask, match, c0, c1, c2)
// SUBI has no Dn field, so bits 9-11 are fixed and the masks are 0xFFF8 or 0xFFFF. The ER rows
// that name IMM as their mode do not expand this macro: the name is pasted onto M68K_EA_ as it
// stands.
#define IMM(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_imm_ea<M68kOpSub, S, M68K_EA_##M>), mask, match, c0, c1, c2)
// Bits 9-11 hold the count here, with 0 standing for 8: 0x5340 masks to 0x5140 and takes 1 from
// D0, while 0x5140 itself takes 8.
#define QUICK(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_quick_ea<M68kOpSub, S, M68K_EA_##M>), mask, match, c0, c1, c2)
// S and M do not reach the expansion: both sizes share one handler and differ only in match and
// cost. A word SUBQ of 1 on An = 0x00010000 must give 0x0000FFFF, which a 16-bit store would get
// wrong.
#define QUICK_AN(S, M, mask, match, c0, c1, c2) M68K_ROW(m68k_op_subq_an, mask, match, c0, c1, c2)

// Rows of this family; the builder applies them in mask-group order.
M68K_ROW_SET(sub) = {
    ER(1, DN, 0xF1F8, 0x9000, 4, 4, 2),
    ER(2, DN, 0xF1F8, 0x9040, 4, 4, 2),
    ER(4, DN, 0xF1F8, 0x9080, 6, 6, 2),
    ER(2, AN, 0xF1F8, 0x9048, 4, 4, 2),
    ER(4, AN, 0xF1F8, 0x9088, 6, 6, 2),
    ER(1, AI, 0xF1F8, 0x9010, 8, 8, 6),
    ER(2, AI, 0xF1F8, 0x9050, 8, 8, 6),
    ER(4, AI, 0xF1F8, 0x9090, 14, 14, 6),
    ER(1, PI, 0xF1F8, 0x9018, 8, 8, 6),
    ER(2, PI, 0xF1F8, 0x9058, 8, 8, 6),
    ER(4, PI, 0xF1F8, 0x9098, 14, 14, 6),
    ER(1, PI7, 0xF1FF, 0x901F, 8, 8, 6),
    ER(1, PD, 0xF1F8, 0x9020, 10, 10, 7),
    ER(2, PD, 0xF1F8, 0x9060, 10, 10, 7),
    ER(4, PD, 0xF1F8, 0x90A0, 16, 16, 7),
    ER(1, PD7, 0xF1FF, 0x9027, 10, 10, 7),
    ER(1, DI, 0xF1F8, 0x9028, 12, 12, 7),
    ER(2, DI, 0xF1F8, 0x9068, 12, 12, 7),
    ER(4, DI, 0xF1F8, 0x90A8, 18, 18, 7),
    ER(1, IX, 0xF1F8, 0x9030, 14, 14, 9),
    ER(2, IX, 0xF1F8, 0x9070, 14, 14, 9),
    ER(4, IX, 0xF1F8, 0x90B0, 20, 20, 9),
    ER(1, AW, 0xF1FF, 0x9038, 12, 12, 6),
    ER(2, AW, 0xF1FF, 0x9078, 12, 12, 6),
    ER(4, AW, 0xF1FF, 0x90B8, 18, 18, 6),
    ER(1, AL, 0xF1FF, 0x9039, 16, 16, 6),
    ER(2, AL, 0xF1FF, 0x9079, 16, 16, 6),
    ER(4, AL, 0xF1FF, 0x90B9, 22, 22, 6),
    ER(1, PCDI, 0xF1FF, 0x903A, 12, 12, 7),
    ER(2, PCDI, 0xF1FF, 0x907A, 12, 12, 7),
    ER(4, PCDI, 0xF1FF, 0x90BA, 18, 18, 7),
    ER(1, PCIX, 0xF1FF, 0x903B, 14, 14, 9),
    ER(2, PCIX, 0xF1FF, 0x907B, 14, 14, 9),
    ER(4, PCIX, 0xF1FF, 0x90BB, 20, 20, 9),
    ER(1, IMM, 0xF1FF, 0x903C, 10, 8, 4),
    ER(2, IMM, 0xF1FF, 0x907C, 10, 8, 4),
    ER(4, IMM, 0xF1FF, 0x90BC, 16, 14, 6),
    RE(1, AI, 0xF1F8, 0x9110, 12, 12, 8),
    RE(2, AI, 0xF1F8, 0x9150, 12, 12, 8),
    RE(4, AI, 0xF1F8, 0x9190, 20, 20, 8),
    RE(1, PI, 0xF1F8, 0x9118, 12, 12, 8),
    RE(2, PI, 0xF1F8, 0x9158, 12, 12, 8),
    RE(4, PI, 0xF1F8, 0x9198, 20, 20, 8),
    RE(1, PI7, 0xF1FF, 0x911F, 12, 12, 8),
    RE(1, PD, 0xF1F8, 0x9120, 14, 14, 9),
    RE(2, PD, 0xF1F8, 0x9160, 14, 14, 9),
    RE(4, PD, 0xF1F8, 0x91A0, 22, 22, 9),
    RE(1, PD7, 0xF1FF, 0x9127, 14, 14, 9),
    RE(1, DI, 0xF1F8, 0x9128, 16, 16, 9),
    RE(2, DI, 0xF1F8, 0x9168, 16, 16, 9),
    RE(4, DI, 0xF1F8, 0x91A8, 24, 24, 9),
    RE(1, IX, 0xF1F8, 0x9130, 18, 18, 11),
    RE(2, IX, 0xF1F8, 0x9170, 18, 18, 11),
    RE(4, IX, 0xF1F8, 0x91B0, 26, 26, 11),
    RE(1, AW, 0xF1FF, 0x9138, 16, 16, 8),
    RE(2, AW, 0xF1FF, 0x9178, 16, 16, 8),
    RE(4, AW, 0xF1FF, 0x91B8, 24, 24, 8),
    RE(1, AL, 0xF1FF, 0x9139, 20, 20, 8),
    RE(2, AL, 0xF1FF, 0x9179, 20, 20, 8),
    RE(4, AL, 0xF1FF, 0x91B9, 28, 28, 8),
    IMM(1, DN, 0xFFF8, 0x0400, 8, 8, 2),
    IMM(2, DN, 0xFFF8, 0x0440, 8, 8, 2),
    IMM(4, DN, 0xFFF8, 0x0480, 16, 14, 2),
    IMM(1, AI, 0xFFF8, 0x0410, 16, 16, 8),
    IMM(2, AI, 0xFFF8, 0x0450, 16, 16, 8),
    IMM(4, AI, 0xFFF8, 0x0490, 28, 28, 8),
    IMM(1, PI, 0xFFF8, 0x0418, 16, 16, 8),
    IMM(2, PI, 0xFFF8, 0x0458, 16, 16, 8),
    IMM(4, PI, 0xFFF8, 0x0498, 28, 28, 8),
    IMM(1, PI7, 0xFFFF, 0x041F, 16, 16, 8),
    IMM(1, PD, 0xFFF8, 0x0420, 18, 18, 9),
    IMM(2, PD, 0xFFF8, 0x0460, 18, 18, 9),
    IMM(4, PD, 0xFFF8, 0x04A0, 30, 30, 9),
    IMM(1, PD7, 0xFFFF, 0x0427, 18, 18, 9),
    IMM(1, DI, 0xFFF8, 0x0428, 20, 20, 9),
    IMM(2, DI, 0xFFF8, 0x0468, 20, 20, 9),
    IMM(4, DI, 0xFFF8, 0x04A8, 32, 32, 9),
    IMM(1, IX, 0xFFF8, 0x0430, 22, 22, 11),
    IMM(2, IX, 0xFFF8, 0x0470, 22, 22, 11),
    IMM(4, IX, 0xFFF8, 0x04B0, 34, 34, 11),
    IMM(1, AW, 0xFFFF, 0x0438, 20, 20, 8),
    IMM(2, AW, 0xFFFF, 0x0478, 20, 20, 8),
    IMM(4, AW, 0xFFFF, 0x04B8, 32, 32, 8),
    IMM(1, AL, 0xFFFF, 0x0439, 24, 24, 8),
    IMM(2, AL, 0xFFFF, 0x0479, 24, 24, 8),
    IMM(4, AL, 0xFFFF, 0x04B9, 36, 36, 8),
    QUICK(1, DN, 0xF1F8, 0x5100, 4, 4, 2),
    QUICK(2, DN, 0xF1F8, 0x5140, 4, 4, 2),
    QUICK(4, DN, 0xF1F8, 0x5180, 8, 8, 2),
    QUICK_AN(2, AN, 0xF1F8, 0x5148, 8, 4, 2),
    QUICK_AN(4, AN, 0xF1F8, 0x5188, 8, 8, 2),
    QUICK(1, AI, 0xF1F8, 0x5110, 12, 12, 8),
    QUICK(2, AI, 0xF1F8, 0x5150, 12, 12, 8),
    QUICK(4, AI, 0xF1F8, 0x5190, 20, 20, 8),
    QUICK(1, PI, 0xF1F8, 0x5118, 12, 12, 8),
    QUICK(2, PI, 0xF1F8, 0x5158, 12, 12, 8),
    QUICK(4, PI, 0xF1F8, 0x5198, 20, 20, 8),
    QUICK(1, PI7, 0xF1FF, 0x511F, 12, 12, 8),
    QUICK(1, PD, 0xF1F8, 0x5120, 14, 14, 9),
    QUICK(2, PD, 0xF1F8, 0x5160, 14, 14, 9),
    QUICK(4, PD, 0xF1F8, 0x51A0, 22, 22, 9),
    QUICK(1, PD7, 0xF1FF, 0x5127, 14, 14, 9),
    QUICK(1, DI, 0xF1F8, 0x5128, 16, 16, 9),
    QUICK(2, DI, 0xF1F8, 0x5168, 16, 16, 9),
    QUICK(4, DI, 0xF1F8, 0x51A8, 24, 24, 9),
    QUICK(1, IX, 0xF1F8, 0x5130, 18, 18, 11),
    QUICK(2, IX, 0xF1F8, 0x5170, 18, 18, 11),
    QUICK(4, IX, 0xF1F8, 0x51B0, 26, 26, 11),
    QUICK(1, AW, 0xF1FF, 0x5138, 16, 16, 8),
    QUICK(2, AW, 0xF1FF, 0x5178, 16, 16, 8),
    QUICK(4, AW, 0xF1FF, 0x51B8, 24, 24, 8),
    QUICK(1, AL, 0xF1FF, 0x5139, 20, 20, 8),
    QUICK(2, AL, 0xF1FF, 0x5179, 20, 20, 8),
    QUICK(4, AL, 0xF1FF, 0x51B9, 28, 28, 8),
    M68K_ROWS_END
};
