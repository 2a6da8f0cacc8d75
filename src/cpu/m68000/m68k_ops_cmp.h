// 68000 core: CMP, CMPA, CMPI and CMPM. Flags only; X is never written.
#include "cpu/m68000/m68krows.h"

namespace {

struct M68kCmp {
    static constexpr bool stores = false;
    template <int S> M68K_ALWAYS_INLINE static UINT32 run(M68kHot &h, UINT32 src, UINT32 dst)
    {
        return m68k_compare_flagged<S>(h, src, dst);
    }
};

// CMPA: a long compare with the whole An; a word source sign-extended.
template <int S, int M> M68K_ALWAYS_INLINE void m68k_op_cmpa(M68kHot &h)
{
    UINT32 src = m68k_sext<S>(m68k_ea_read<M, S>(h, m68k_ir_ry(h)));
    M68kCmp::run<4>(h, src, m68k_areg(m68k_ir_rx(h)));
}

struct M68kCmpa {
    template <int S, int M> static constexpr auto handler() { return m68k_op_cmpa<S, M>; }
};

// CMPA.W and CMPA.L <ea>,An; CMPI #imm,<ea> (no write: the memory forms cost
// as the <ea>,Dn reads); CMPM (Ay)+,(Ax)+.
constexpr M68kSizeShape m68k_shape_cmpa = {
    {M68K_NO_SIZE, 0xC0, 0x1C0}, {{}, {6, 6, 4}, {6, 6, 4}}, {{}, {6, 6, 4}, {6, 6, 4}}};
constexpr M68kSizeShape m68k_shape_cmpi = {
    {0x00, 0x40, 0x80}, {{8, 8, 2}, {8, 8, 2}, {14, 12, 2}}, {{8, 8, 2}, {8, 8, 2}, {12, 12, 2}}};
constexpr M68kSizeShape m68k_shape_cmpm = {
    {0x100, 0x140, 0x180}, {}, {{12, 12, 9}, {12, 12, 9}, {20, 20, 9}}};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(cmp,
    M68kSizedForm<M68kEaDn<M68kCmp>, 0xB000, 0xF1C0, M68K_MODES_ALL, m68k_shape_ea_dn>,
    M68kSizedForm<M68kCmpa, 0xB000, 0xF1C0, M68K_MODES_ALL, m68k_shape_cmpa>,
    M68kSizedForm<M68kImmEa<M68kCmp>, 0x0C00, 0xFFC0, M68K_MODES_DATA_ALTERABLE, m68k_shape_cmpi>,
    M68kPairForm<M68kCmp, 0xB000, M68K_EA_PI, M68K_EA_PI7, m68k_shape_cmpm>);
