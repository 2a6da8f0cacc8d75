// 68000 core: MOVE from SR, MOVE from CCR, MOVE to CCR, MOVE to SR and
// MOVE USP. The model and privilege tests come before any extension word.
#include "cpu/m68000/m68krows.h"

namespace {

// Privileged from the 68010 on; the 68000 lets user mode read SR.
template <int M> M68K_ALWAYS_INLINE void m68k_op_move_from_sr(M68kHot &h)
{
    if (m68k_regs().cpu_model != M68K_MODEL_68000 && !m68k_check_supervisor(h)) return;
    m68k_ea_write<M, 2>(h, m68k_ir_ry(h), m68k_sr_inline(h));
}

// From the 68010 on, in either mode.
template <int M> M68K_ALWAYS_INLINE void m68k_op_move_from_ccr(M68kHot &h)
{
    if (!m68k_check_68010(h)) return;
    m68k_ea_write<M, 2>(h, m68k_ir_ry(h), m68k_get_ccr(h));
}

template <int M> M68K_ALWAYS_INLINE void m68k_op_move_to_ccr(M68kHot &h) { m68k_put_ccr(h, m68k_ea_read<M, 2>(h, m68k_ir_ry(h))); }

// The SR write ends with the pending-interrupt check.
template <int M> M68K_ALWAYS_INLINE void m68k_op_move_to_sr(M68kHot &h)
{
    if (!m68k_check_supervisor(h)) return;
    m68k_outside<m68k_set_sr>(h, m68k_ea_read<M, 2>(h, m68k_ir_ry(h)));
}

// In supervisor mode the user stack pointer is bank slot 0.
template <bool ToUsp> M68K_ALWAYS_INLINE void m68k_op_move_usp(M68kHot &h)
{
    if (!m68k_check_supervisor(h)) return;
    if constexpr (ToUsp) m68k_regs().stack_bank[0] = m68k_areg(m68k_ir_ry(h));
    else m68k_areg(m68k_ir_ry(h)) = m68k_regs().stack_bank[0];
}

M68K_MODE_HANDLER(M68kMoveFromSr, m68k_op_move_from_sr);
M68K_MODE_HANDLER(M68kMoveFromCcr, m68k_op_move_from_ccr);
M68K_MODE_HANDLER(M68kMoveToCcr, m68k_op_move_to_ccr);
M68K_MODE_HANDLER(M68kMoveToSr, m68k_op_move_to_sr);

struct M68kMoveUsp {
    static constexpr M68kOpcodeEntry rows[] = {
        M68K_ROW((m68k_op_move_usp<true>), 0xFFF8, 0x4E60, 4, 6, 2),
        M68K_ROW((m68k_op_move_usp<false>), 0xFFF8, 0x4E68, 4, 6, 2),
    };
};

} // namespace

// Rows of this family (see m68krows.h).
M68K_GENERATED_ROW_SET(move_sr,
    M68kSingleForm<M68kMoveFromSr, 0x40C0, 0xFFC0, 2, M68K_MODES_DATA_ALTERABLE, M68kCost{6, 4, 8}, M68kCost{8, 8, 8}>,
    M68kSingleForm<M68kMoveFromCcr, 0x42C0, 0xFFC0, 2, M68K_MODES_DATA_ALTERABLE, M68kCost{0, 4, 4}, M68kCost{0, 8, 4}>,
    M68kSingleForm<M68kMoveToCcr, 0x44C0, 0xFFC0, 2, M68K_MODES_DATA, M68kCost{12, 12, 4}, M68kCost{12, 12, 4}>,
    M68kSingleForm<M68kMoveToSr, 0x46C0, 0xFFC0, 2, M68K_MODES_DATA, M68kCost{12, 12, 8}, M68kCost{12, 12, 8}>,
    M68kMoveUsp);
