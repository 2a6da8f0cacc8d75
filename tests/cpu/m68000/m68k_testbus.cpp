/*
 * Emulates a flat 16 MB memory that the 68000 core accesses through its live adapter and fetches
 * opcodes from through m68k_opview. Both lead to one static word array, allocated at first use and
 * shared by every caller. Bus writes and pokes alike record the words they touch, so a clear costs
 * only what was written, while pokes and peeks stay out of the access log. A setup call comes
 * first, then pokes place code and data, then m68k_testbus_step runs it.
 */
#include "m68k_testbus.h"

#include "cpu/m68000/m68kops.h"

#include <cstring>

static std::vector<UINT16> m68k_test_ram;
static std::vector<UINT32> m68k_test_dirty;   // word indices written
// One flag per word keeps an index from entering the dirty list twice, however often the word is
// written.
static std::vector<UINT8> m68k_test_dirty_mark;
static std::vector<M68kTestAccess> m68k_test_log;
static bool m68k_test_logging;
static int m68k_test_change_pc;

static void m68k_test_ensure()
{
    if (m68k_test_ram.empty()) {
        m68k_test_ram.assign(M68K_TESTBUS_SIZE / 2, 0);
        m68k_test_dirty_mark.assign(M68K_TESTBUS_SIZE / 2, 0);
    }
}

static void m68k_test_mark(UINT32 index)
{
    if (!m68k_test_dirty_mark[index]) {
        m68k_test_dirty_mark[index] = 1;
        m68k_test_dirty.push_back(index);
    }
}

static void m68k_test_note(char kind, int size, UINT32 address, UINT32 value)
{
    if (m68k_test_logging) m68k_test_log.push_back({kind, size, address, value});
}

static UINT8 m68k_test_read8(UINT32 a)
{
    a &= M68K_TESTBUS_SIZE - 1;
    UINT16 w = m68k_test_ram[a >> 1];
    // The even address is the high half of the word: with 0x1234 stored at 0x1000, address 0x1000
    // reads 0x12 and 0x1001 reads 0x34.
    UINT8 v = (a & 1) ? (UINT8)w : (UINT8)(w >> 8);
    m68k_test_note('r', 1, a, v);
    return v;
}

static UINT16 m68k_test_read16(UINT32 a)
{
    a &= M68K_TESTBUS_SIZE - 1;
    UINT16 v = m68k_test_ram[a >> 1];
    m68k_test_note('r', 2, a, v);
    return v;
}

static UINT32 m68k_test_read32(UINT32 a)
{
    UINT32 hi = m68k_test_read16(a);
    return (hi << 16) | m68k_test_read16(a + 2);
}

static void m68k_test_write8(UINT32 a, UINT8 v)
{
    a &= M68K_TESTBUS_SIZE - 1;
    UINT16 &w = m68k_test_ram[a >> 1];
    w = (a & 1) ? (UINT16)((w & 0xFF00) | v) : (UINT16)((w & 0x00FF) | (v << 8));
    m68k_test_mark(a >> 1);
    m68k_test_note('w', 1, a, v);
}

static void m68k_test_write16(UINT32 a, UINT16 v)
{
    a &= M68K_TESTBUS_SIZE - 1;
    m68k_test_ram[a >> 1] = v;
    m68k_test_mark(a >> 1);
    m68k_test_note('w', 2, a, v);
}

static void m68k_test_write32(UINT32 a, UINT32 v)
{
    m68k_test_write16(a, (UINT16)(v >> 16));
    m68k_test_write16(a + 2, (UINT16)v);
}

static void m68k_test_change_pc_slot(UINT32)
{
    m68k_test_change_pc++;
    // The pointer stays valid because the vector is sized once and never grows afterwards.
    m68k_opview.base = (const UINT8 *)m68k_test_ram.data();
    m68k_opview.mask = M68K_TESTBUS_SIZE - 1;
    m68k_opview.lo = 0;
    m68k_opview.hi = M68K_TESTBUS_SIZE;
}

static const M68kBusAdapter m68k_test_adapter = {
    0, m68k_test_read8, m68k_test_read16, m68k_test_read32,
    m68k_test_write8, m68k_test_write16, m68k_test_write32,
    m68k_test_change_pc_slot, {0, 0, 0, 0, 0},
};

void m68k_testbus_install()
{
    m68k_test_ensure();
    m68k_live_adapter = m68k_test_adapter;
    m68k_test_change_pc_slot(0);
    // The direct call above only sets the opcode view, so it is taken out of the count.
    m68k_test_change_pc = 0;
}

void m68k_testbus_clear()
{
    m68k_test_ensure();
    for (UINT32 i : m68k_test_dirty) {
        m68k_test_ram[i] = 0;
        m68k_test_dirty_mark[i] = 0;
    }
    m68k_test_dirty.clear();
    m68k_test_log.clear();
}

void m68k_testbus_poke8(UINT32 a, UINT8 v)
{
    m68k_test_ensure();
    bool was = m68k_test_logging;
    // The poke uses the bus write for its dirty mark, with logging held off meanwhile.
    m68k_test_logging = false;
    m68k_test_write8(a, v);
    m68k_test_logging = was;
}

void m68k_testbus_poke16(UINT32 a, UINT16 v)
{
    // Going byte by byte lets an odd address span two words, where the 16-bit bus write drops bit
    // 0.
    m68k_testbus_poke8(a, (UINT8)(v >> 8));
    m68k_testbus_poke8(a + 1, (UINT8)v);
}

void m68k_testbus_poke32(UINT32 a, UINT32 v)
{
    m68k_testbus_poke16(a, (UINT16)(v >> 16));
    m68k_testbus_poke16(a + 2, (UINT16)v);
}

UINT8 m68k_testbus_peek8(UINT32 a)
{
    m68k_test_ensure();
    a &= M68K_TESTBUS_SIZE - 1;
    UINT16 w = m68k_test_ram[a >> 1];
    return (a & 1) ? (UINT8)w : (UINT8)(w >> 8);
}

UINT16 m68k_testbus_peek16(UINT32 a) { return (UINT16)((m68k_testbus_peek8(a) << 8) | m68k_testbus_peek8(a + 1)); }
UINT32 m68k_testbus_peek32(UINT32 a) { return ((UINT32)m68k_testbus_peek16(a) << 16) | m68k_testbus_peek16(a + 2); }

void m68k_testbus_log(bool on)
{
    m68k_test_logging = on;
    // Switching the log off empties it too, so the accesses have to be read first.
    m68k_test_log.clear();
}

const std::vector<M68kTestAccess> &m68k_testbus_accesses() { return m68k_test_log; }
int m68k_testbus_change_pc_calls() { return m68k_test_change_pc; }

void m68k_testbus_setup_cpu(int model)
{
    // Zeroing must precede the init, which puts the default callbacks into this same structure.
    std::memset(&m68k_regs(), 0, sizeof m68k_regs());
    m68k_remaining_cycles = 0;
    m68k_slice_budget = 0;
    m68k_core_init();
    m68k_select_model(model);
    m68k_testbus_install();
    m68k_testbus_clear();
    m68k_test_logging = false;
}

void m68k_testbus_setup_standard(int model)
{
    m68k_testbus_setup_cpu(model);
    for (UINT32 v = 0; v < 256; v++) m68k_testbus_poke32(v * 4, 0x10000 + 0x100 * v);
    m68k_regs().stack_bank[0] = 0x3000;
    m68k_regs().stack_bank[4] = 0x2000;
    m68k_regs().stack_bank[6] = 0x4000;
    // The S flag and A7 are set before the SR write, so the registers already describe supervisor
    // mode on the 0x2000 stack when 0x2700 selects it.
    m68k_regs().flag_S = 4;
    m68k_regs().dar[15] = 0x2000;
    m68k_set_sr(0x2700);
    m68k_regs().pc = 0x1000;
    m68k_regs().pref_addr = 1;
}

int m68k_testbus_step()
{
    m68k_remaining_cycles = 0;
    m68k_execute_one();
    // The count starts at 0 and runs down, so a 4-cycle instruction leaves -4 and returns 4.
    return -m68k_remaining_cycles;
}
