// 68000 core: NEG, NEGX and NOT.
#include "cpu/m68000/m68kshapes.h"

namespace {

// R = 0 - S; all five flags, X = C.
struct M68kOpNeg {
    // S is the operand size in bytes (1, 2 or 4), and it selects only how the flags are derived;
    // the subtraction is 32 bits wide at every size.
    template <int S> static UINT32 run(UINT32 v)
    {
        // Unsigned arithmetic wraps, so any nonzero v leaves the borrow in the bits above a byte
        // or word operand: v = 1 gives 0xFFFFFFFF, whose low byte 0xFF is the byte result. The
        // value is handed on unmasked, both to the flag helper and to the caller.
        UINT32 res = 0u - v;
        // The arguments run source, destination, result: v is what is subtracted and 0 is what it
        // is subtracted from. Swapping the first two would describe v - 0 and give the wrong
        // borrow and overflow.
        m68k_flags_sub<S>(v, 0, res);
        return res;
    }
};

// R = 0 - S - X; Z only ever cleared, X = C.
struct M68kOpNegx {
    template <int S> static UINT32 run(UINT32 v)
    {
        // X has to be read before the flag call below replaces it. With v = 0 and X = 1 the result
        // is 0xFFFFFFFF, a borrow even though the operand is zero; with v = 0 and X = 0 it stays
        // 0.
        UINT32 res = 0u - v - m68k_x_bit();
        // Because a zero result leaves Z alone, a negation chained over several operands, low part
        // first, ends with Z telling whether the whole value is zero. The plain subtract flags
        // used by NEG would report just the last part.
        m68k_flags_subx<S>(v, 0, res);
        return res;
    }
};

// R = ~S; N and Z from R, V and C cleared, X kept.
struct M68kOpNot {
    template <int S> static UINT32 run(UINT32 v)
    {
        // The complement sets every bit above a byte or word operand, so it is cut to size before
        // the flags are taken: for a byte, v = 0xFF gives 0xFFFFFF00, which must become 0 for Z to
        // be set.
        UINT32 res = m68k_mask<S>(~v);
        m68k_flags_logic<S>(res);
        return res;
    }
};

} // namespace

// The inner parentheses keep the commas of the template arguments from splitting the M68K_ROW
// arguments. M is pasted onto M68K_EA_, so a row names just the mode suffix.
#define NEGX(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_unary<M68kOpNegx, S, M68K_EA_##M>), mask, match, c0, c1, c2)
// S and match are given separately and must agree: bits 6-7 of match hold 0, 1 or 2 for S = 1, 2
// or 4, as in 0x4400, 0x4440 and 0x4480.
#define NEG(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_unary<M68kOpNeg, S, M68K_EA_##M>), mask, match, c0, c1, c2)
// A mask of 0xFFF8 leaves the low three bits free for the register, so match 0x4618 covers
// 0x4618-0x461F; the PI7 row with mask 0xFFFF claims 0x461F alone.
#define NOT(S, M, mask, match, c0, c1, c2) \
    M68K_ROW((m68k_op_unary<M68kOpNot, S, M68K_EA_##M>), mask, match, c0, c1, c2)

// Rows of this family; the builder applies them in mask-group order.
M68K_ROW_SET(neg_not) = {
    NEGX(1, DN, 0xFFF8, 0x4000, 4, 4, 2),
    NEGX(2, DN, 0xFFF8, 0x4040, 4, 4, 2),
    NEGX(4, DN, 0xFFF8, 0x4080, 6, 6, 2),
    NEGX(1, AI, 0xFFF8, 0x4010, 12, 12, 8),
    NEGX(2, AI, 0xFFF8, 0x4050, 12, 12, 8),
    NEGX(4, AI, 0xFFF8, 0x4090, 20, 20, 8),
    NEGX(1, PI, 0xFFF8, 0x4018, 12, 12, 8),
    NEGX(2, PI, 0xFFF8, 0x4058, 12, 12, 8),
    NEGX(4, PI, 0xFFF8, 0x4098, 20, 20, 8),
    NEGX(1, PI7, 0xFFFF, 0x401F, 12, 12, 8),
    NEGX(1, PD, 0xFFF8, 0x4020, 14, 14, 9),
    NEGX(2, PD, 0xFFF8, 0x4060, 14, 14, 9),
    NEGX(4, PD, 0xFFF8, 0x40A0, 22, 22, 9),
    NEGX(1, PD7, 0xFFFF, 0x4027, 14, 14, 9),
    NEGX(1, DI, 0xFFF8, 0x4028, 16, 16, 9),
    NEGX(2, DI, 0xFFF8, 0x4068, 16, 16, 9),
    NEGX(4, DI, 0xFFF8, 0x40A8, 24, 24, 9),
    NEGX(1, IX, 0xFFF8, 0x4030, 18, 18, 11),
    NEGX(2, IX, 0xFFF8, 0x4070, 18, 18, 11),
    NEGX(4, IX, 0xFFF8, 0x40B0, 26, 26, 11),
    NEGX(1, AW, 0xFFFF, 0x4038, 16, 16, 8),
    NEGX(2, AW, 0xFFFF, 0x4078, 16, 16, 8),
    NEGX(4, AW, 0xFFFF, 0x40B8, 24, 24, 8),
    NEGX(1, AL, 0xFFFF, 0x4039, 20, 20, 8),
    NEGX(2, AL, 0xFFFF, 0x4079, 20, 20, 8),
    NEGX(4, AL, 0xFFFF, 0x40B9, 28, 28, 8),
    NEG(1, DN, 0xFFF8, 0x4400, 4, 4, 2),
    NEG(2, DN, 0xFFF8, 0x4440, 4, 4, 2),
    NEG(4, DN, 0xFFF8, 0x4480, 6, 6, 2),
    NEG(1, AI, 0xFFF8, 0x4410, 12, 12, 8),
    NEG(2, AI, 0xFFF8, 0x4450, 12, 12, 8),
    NEG(4, AI, 0xFFF8, 0x4490, 20, 20, 8),
    NEG(1, PI, 0xFFF8, 0x4418, 12, 12, 8),
    NEG(2, PI, 0xFFF8, 0x4458, 12, 12, 8),
    NEG(4, PI, 0xFFF8, 0x4498, 20, 20, 8),
    NEG(1, PI7, 0xFFFF, 0x441F, 12, 12, 8),
    NEG(1, PD, 0xFFF8, 0x4420, 14, 14, 9),
    NEG(2, PD, 0xFFF8, 0x4460, 14, 14, 9),
    NEG(4, PD, 0xFFF8, 0x44A0, 22, 22, 9),
    NEG(1, PD7, 0xFFFF, 0x4427, 14, 14, 9),
    NEG(1, DI, 0xFFF8, 0x4428, 16, 16, 9),
    NEG(2, DI, 0xFFF8, 0x4468, 16, 16, 9),
    NEG(4, DI, 0xFFF8, 0x44A8, 24, 24, 9),
    NEG(1, IX, 0xFFF8, 0x4430, 18, 18, 11),
    NEG(2, IX, 0xFFF8, 0x4470, 18, 18, 11),
    NEG(4, IX, 0xFFF8, 0x44B0, 26, 26, 11),
    NEG(1, AW, 0xFFFF, 0x4438, 16, 16, 8),
    NEG(2, AW, 0xFFFF, 0x4478, 16, 16, 8),
    NEG(4, AW, 0xFFFF, 0x44B8, 24, 24, 8),
    NEG(1, AL, 0xFFFF, 0x4439, 20, 20, 8),
    NEG(2, AL, 0xFFFF, 0x4479, 20, 20, 8),
    NEG(4, AL, 0xFFFF, 0x44B9, 28, 28, 8),
    NOT(1, DN, 0xFFF8, 0x4600, 4, 4, 2),
    NOT(2, DN, 0xFFF8, 0x4640, 4, 4, 2),
    NOT(4, DN, 0xFFF8, 0x4680, 6, 6, 2),
    NOT(1, AI, 0xFFF8, 0x4610, 12, 12, 8),
    NOT(2, AI, 0xFFF8, 0x4650, 12, 12, 8),
    NOT(4, AI, 0xFFF8, 0x4690, 20, 20, 8),
    NOT(1, PI, 0xFFF8, 0x4618, 12, 12, 8),
    NOT(2, PI, 0xFFF8, 0x4658, 12, 12, 8),
    NOT(4, PI, 0xFFF8, 0x4698, 20, 20, 8),
    NOT(1, PI7, 0xFFFF, 0x461F, 12, 12, 8),
    NOT(1, PD, 0xFFF8, 0x4620, 14, 14, 9),
    NOT(2, PD, 0xFFF8, 0x4660, 14, 14, 9),
    NOT(4, PD, 0xFFF8, 0x46A0, 22, 22, 9),
    NOT(1, PD7, 0xFFFF, 0x4627, 14, 14, 9),
    NOT(1, DI, 0xFFF8, 0x4628, 16, 16, 9),
    NOT(2, DI, 0xFFF8, 0x4668, 16, 16, 9),
    NOT(4, DI, 0xFFF8, 0x46A8, 24, 24, 9),
    NOT(1, IX, 0xFFF8, 0x4630, 18, 18, 11),
    NOT(2, IX, 0xFFF8, 0x4670, 18, 18, 11),
    NOT(4, IX, 0xFFF8, 0x46B0, 26, 26, 11),
    NOT(1, AW, 0xFFFF, 0x4638, 16, 16, 8),
    NOT(2, AW, 0xFFFF, 0x4678, 16, 16, 8),
    NOT(4, AW, 0xFFFF, 0x46B8, 24, 24, 8),
    NOT(1, AL, 0xFFFF, 0x4639, 20, 20, 8),
    NOT(2, AL, 0xFFFF, 0x4679, 20, 20, 8),
    NOT(4, AL, 0xFFFF, 0x46B9, 28, 28, 8),
    M68K_ROWS_END
};
