// 68000 core: the live bus adapter, the opcode view, indexed addressing and
// jumps.
#include "cpu/m68000/m68kops.h"

M68kBusAdapter m68k_live_adapter;
M68kOpcodeView m68k_opview;

// Extra cycles of a 68020 full-format index word, by its bits 0-5.
const UINT8 m68k_index_extra_cycles[64] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 5, 7, 7, 0, 5, 7, 7, 0, 5, 7, 7, 0, 5, 7, 7,
    2, 7, 9, 9, 0, 7, 9, 9, 0, 7, 9, 9, 0, 7, 9, 9,
    6, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13, 0, 11, 13, 13,
};

// The index register of an extension word: bits 12-15, whole when bit 11
// is set, else its low word sign-extended.
static UINT32 m68k_index_value(UINT32 ext)
{
    UINT32 x = m68k_regs().dar[ext >> 12];
    return (ext & 0x800) ? x : m68k_sext16(x);
}

UINT32 m68k_index_ea(UINT32 base)
{
    UINT32 ext = m68k_fetch_imm16();
    if (m68k_regs().cpu_model & (M68K_MODEL_68000 | M68K_MODEL_68010))
        return base + m68k_index_value(ext) + m68k_sext8(ext);
    UINT32 scale = (ext >> 9) & 3;
    if (!(ext & 0x100))
        return base + (m68k_index_value(ext) << scale) + m68k_sext8(ext);

    m68k_remaining_cycles -= m68k_index_extra_cycles[ext & 0x3F];
    if (ext & 0x80) base = 0;
    UINT32 x = (ext & 0x40) ? 0 : m68k_index_value(ext) << scale;
    UINT32 bd = 0;
    switch ((ext >> 4) & 3) {
    case 2: bd = m68k_sext16(m68k_fetch_imm16()); break;
    case 3: bd = m68k_fetch_imm32(); break;
    default: break;
    }
    if ((ext & 7) == 0) return base + bd + x;
    UINT32 od = 0;
    switch (ext & 3) {
    case 2: od = m68k_sext16(m68k_fetch_imm16()); break;
    case 3: od = m68k_fetch_imm32(); break;
    default: break;
    }
    if (ext & 4) return m68k_bus_read32(base + bd) + x + od;
    return m68k_bus_read32(base + bd + x) + od;
}

void m68k_jump(UINT32 address)
{
    m68k_regs().pc = address;
    m68k_live_adapter.change_pc(address & m68k_regs().address_mask);
    // Fetches test the window only at an opcode, and the prefetch is not
    // kept lazily at an odd PC (m68kbus.h).
    const M68kFetchWindow &w = m68k_fetch_window;
    if ((address & ~3u) - w.lo >= w.lazy_span || (address & 1)) m68k_prefetch_hold();
}
