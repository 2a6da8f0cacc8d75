// The 68000 in the CPU interface: slots, register ids, info texts and the
// save-state items.
#include "cpu/m68000/m68kzyla.h"

#include "cpu/m68000/m68kbus.h"
#include "cpu/m68000/m68kops.h"
#include "memory.h"
#include "memory_opbase.h"
#include "state.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>

M68kStateSaveOps m68k_state_save_ops = {
    state_save_add_u16, state_save_add_u32, state_save_add_int,
    state_save_add_save_hook, state_save_add_load_hook, state_save_refuse,
};

// ---------------------------------------------------------------------------
// Save state
// ---------------------------------------------------------------------------

static UINT16 m68k_saved_sr;
static int m68k_saved_stopped;
static int m68k_saved_halted;

// The items point into this copy, not into the live register file (a
// context buffer is live while its CPU's tag is saved or loaded): the save
// hook copies the items' words from the live file, the load hook back.
static M68kRegisterFile m68k_saved_regs;

struct M68kU32Item {
    const char *name;
    size_t offset;   // in the register file
    unsigned count;
};

// In registration order: the first 12 before "SR", 2 before "STOPPED" and
// "HALTED", 2 after them.
static const M68kU32Item m68k_u32_items[] = {
    {"D", offsetof(M68kRegisterFile, dar[0]), 8}, {"A", offsetof(M68kRegisterFile, dar[8]), 8},
    {"PPC", offsetof(M68kRegisterFile, ppc), 1}, {"PC", offsetof(M68kRegisterFile, pc), 1},
    {"USP", offsetof(M68kRegisterFile, stack_bank[0]), 1},
    {"ISP", offsetof(M68kRegisterFile, stack_bank[4]), 1},
    {"MSP", offsetof(M68kRegisterFile, stack_bank[6]), 1},
    {"VBR", offsetof(M68kRegisterFile, vbr), 1}, {"SFC", offsetof(M68kRegisterFile, sfc), 1},
    {"DFC", offsetof(M68kRegisterFile, dfc), 1}, {"CACR", offsetof(M68kRegisterFile, cacr), 1},
    {"CAAR", offsetof(M68kRegisterFile, caar), 1},
    {"INT_LEVEL", offsetof(M68kRegisterFile, int_level), 1},
    {"INT_CYCLES", offsetof(M68kRegisterFile, int_cycles), 1},
    {"PREF_ADDR", offsetof(M68kRegisterFile, pref_addr), 1},
    {"PREF_DATA", offsetof(M68kRegisterFile, pref_data), 1},
};

static UINT32 *m68k_item_words(M68kRegisterFile &r, const M68kU32Item &i)
{
    return reinterpret_cast<UINT32 *>(reinterpret_cast<UINT8 *>(&r) + i.offset);
}

static void m68k_copy_item_words(M68kRegisterFile &to, M68kRegisterFile &from)
{
    for (const M68kU32Item &i : m68k_u32_items)
        std::memcpy(m68k_item_words(to, i), m68k_item_words(from, i), i.count * sizeof(UINT32));
}

void m68k_register_save_state(const char *module)
{
    const M68kStateSaveOps &s = m68k_state_save_ops;
    int cpu = activecpu;
    auto add_u32 = [&](size_t first, size_t last) {
        if (!s.add_u32) return;
        for (size_t n = first; n < last; n++) {
            const M68kU32Item &i = m68k_u32_items[n];
            s.add_u32(module, cpu, i.name, m68k_item_words(m68k_saved_regs, i), i.count);
        }
    };
    add_u32(0, 12);
    if (s.add_u16) s.add_u16(module, cpu, "SR", &m68k_saved_sr, 1);
    add_u32(12, 14);
    if (s.add_int) {
        s.add_int(module, cpu, "STOPPED", &m68k_saved_stopped);
        s.add_int(module, cpu, "HALTED", &m68k_saved_halted);
    }
    add_u32(14, std::size(m68k_u32_items));
    if (s.add_save_hook) s.add_save_hook(m68k_pack_state_for_save);
    if (s.add_load_hook) s.add_load_hook(m68k_unpack_state_after_load);
}

void m68k_pack_state_for_save()
{
    m68k_copy_item_words(m68k_saved_regs, m68k_regs());
    m68k_saved_sr = (UINT16)m68k_get_sr();
    m68k_saved_stopped = (m68k_regs().stop_bits & M68K_STOP_STOPPED) ? 1 : 0;
    m68k_saved_halted = (m68k_regs().stop_bits & M68K_STOP_HALTED) ? 1 : 0;
}

void m68k_unpack_state_after_load()
{
    M68kRegisterFile &r = m68k_regs();
    const M68kRegisterFile &in = m68k_saved_regs;
    // The pending level (a level 0-7 shifted by 8) reaches the interrupt
    // acknowledge as a line number; the interrupt cycles are taken from an
    // int budget.
    if ((in.int_level & ~0x700u) != 0 || in.int_cycles > 0xffff) {
        if (m68k_state_save_ops.refuse)
            m68k_state_save_ops.refuse("68000 #%d %s out of range", activecpu,
                                       (in.int_level & ~0x700u) ? "INT_LEVEL" : "INT_CYCLES");
        return;
    }
    m68k_copy_item_words(r, m68k_saved_regs);
    r.sfc &= 7;
    r.dfc &= 7;
    UINT32 value = m68k_saved_sr & r.sr_mask;
    r.flag_T1 = value & 0x8000;
    r.flag_T0 = value & 0x4000;
    r.int_mask = value & 0x700;
    m68k_set_ccr(value);
    r.flag_S = (value >> 11) & 4;
    r.flag_M = (value >> 11) & 2;
    // Both bits are kept: a CPU may be stopped and halted at once.
    r.stop_bits = (m68k_saved_stopped ? (UINT32)M68K_STOP_STOPPED : 0u) |
                  (m68k_saved_halted ? (UINT32)M68K_STOP_HALTED : 0u);
    m68k_live_adapter.change_pc(r.pc & r.address_mask);
}

// ---------------------------------------------------------------------------
// Slots
// ---------------------------------------------------------------------------

void m68000_cpu_init()
{
    // The file live now may be another CPU's context buffer. Every CPU
    // starts from a cleared file, as the first one in the process does: a
    // machine started after another inherits none of its registers (reset
    // keeps D0-D7, A0-A6, INT_LEVEL and INT_CYCLES).
    m68k_release_registers();
    m68k_regs() = M68kRegisterFile{};
    m68k_core_init();
    m68k_select_model(1);
    m68k_live_adapter = m68k_bus_a24d16be;
    m68k_register_save_state("m68000");
}

// Slices under way: more than none while a handler of a running slice
// switches to another CPU and back; the CPU of the innermost one.
static int m68k_slices_running;
static int m68k_slice_cpu = -1;

// Reset ends the slice of the CPU it resets. The cycle counters are the
// running slice's: a handler's reset of another CPU leaves them as they are.
void m68000_cpu_reset(void *)
{
    if (!m68k_slices_running || activecpu == m68k_slice_cpu) {
        m68k_reset_core();
        return;
    }
    INT32 left = m68k_remaining_cycles;
    m68k_reset_core();
    m68k_remaining_cycles = left;
}
// The context buffer of this CPU may be the live register file; the CPU
// interface frees it after this slot.
void m68000_cpu_exit() { m68k_release_registers(); }
// A slice nested in another (a handler runs another CPU) keeps the outer
// slice's cycle counters for it.
static __attribute__((noinline, cold)) int m68k_run_nested_slice(int cycles)
{
    INT32 left = m68k_remaining_cycles, budget = m68k_slice_budget;
    int outer = m68k_slice_cpu;
    m68k_slice_cpu = activecpu;
    int ran = m68k_run_cycles(cycles);
    m68k_slice_cpu = outer;
    m68k_remaining_cycles = left;
    m68k_slice_budget = budget;
    return ran;
}

int m68000_cpu_execute(int cycles)
{
    int ran;
    if (m68k_slices_running++) [[unlikely]] {
        ran = m68k_run_nested_slice(cycles);
    } else {
        m68k_slice_cpu = activecpu;
        ran = m68k_run_cycles(cycles);
        m68k_slice_cpu = -1;
    }
    m68k_slices_running--;
    return ran;
}
// A switch saves the live CPU into its own buffer, which is the live file:
// nothing to copy then.
CPU_SLICE_PATH int m68000_cpu_get_context(void *buffer)
{
    if (buffer == m68k_live_regs) return (int)sizeof(M68kRegisterFile);
    return (int)m68k_copy_registers_out(buffer);
}

CPU_SLICE_PATH void m68000_cpu_set_context(void *buffer)
{
    if (m68k_live_adapter.read_byte != mem_read_byte_a24d16be) m68k_live_adapter = m68k_bus_a24d16be;
    // A switch nested in a slice (a handler working on another CPU): the
    // prefetch kept lazily is the leaving CPU's, stored in its own file.
    // Between slices it is always stored.
    if (m68k_slices_running) m68k_prefetch_hold();
    // The CPU's own context buffer (kept by the CPU interface until the CPU
    // exits) becomes the live register file; any other buffer is copied in.
    if (buffer && buffer == cpunum_context_buffer(activecpu)) m68k_use_registers(buffer);
    else m68k_copy_registers_in(buffer);
    // Nested, the CPU now live takes the bus and the opcode view of the
    // memory context just loaded; between slices the next slice's start
    // does.
    if (m68k_slices_running) m68k_slice_switched();
}

// A stopped or halted 68000 waits the slice out as the execute loop would,
// on its registers where they are. Not when the slice's op-code base update
// would do something (call a hook, log a PC on I/O, move the bases).
CPU_SLICE_PATH int m68000_cpu_idle_slice(int cpu, void *context, int live, int cycles)
{
    M68kRegisterFile *r = live ? &m68k_regs() : static_cast<M68kRegisterFile *>(context);
    if (!r || !r->stop_bits || !memory_opcode_base_settled_in<24, 16>(cpu, r->pc & 0xFFFFFF)) return -1;
    r->int_cycles = 0;
    m68k_remaining_cycles = 0;
    return cycles;
}

void m68000_cpu_set_irq_line(int line, int state)
{
    if (line == IRQ_LINE_NMI) line = 7;
    m68k_set_interrupt_level(state ? line : 0);
}

void m68000_cpu_set_irq_ack_callback(irq_ack_callback callback) { m68k_set_interrupt_ack_callback(callback); }

int m68000_cpu_dasm(char *buffer, UINT32 pc)
{
    // change_pc takes an address the CPU puts on its bus.
    m68k_live_adapter.change_pc(pc & m68k_regs().address_mask);
    std::snprintf(buffer, 6, "$%04X", (unsigned)m68k_opview_word(pc));
    return 2;
}

// The address of stack entry n of a get_reg / set_reg id of -5 and below,
// or false when it lies above 0xFFFFFC.
static bool m68k_stack_entry(int id, UINT32 *address)
{
    UINT64 a = (UINT64)m68k_regs().dar[15] + 4 * (UINT64)(-4 - (INT64)id);
    if (a > 0xFFFFFC) return false;
    *address = (UINT32)a;
    return true;
}

CPU_SLICE_PATH UINT32 m68000_cpu_get_reg(int id)
{
    const M68kRegisterFile &r = m68k_regs();
    // Asked at the start of every slice.
    if (id == REG_PC) return r.pc & 0xFFFFFF;
    if (id >= M68K_D0 && id < M68K_D0 + 8) return r.dar[id - M68K_D0];
    if (id >= M68K_A0 && id < M68K_A0 + 8) return r.dar[8 + id - M68K_A0];
    switch (id) {
    case M68K_PC: return r.pc;
    case M68K_SP: case REG_SP: return r.dar[15];
    case M68K_ISP: return m68k_get_register(nullptr, M68K_REG_ISP);
    case M68K_USP: return m68k_get_register(nullptr, M68K_REG_USP);
    case M68K_SR: return m68k_get_sr();
    case M68K_PREF_ADDR: return r.pref_addr;
    case M68K_PREF_DATA: return r.pref_data;
    case REG_PREVIOUSPC: return r.ppc;
    default: break;
    }
    UINT32 a;
    if (id <= -5 && m68k_stack_entry(id, &a)) return m68k_live_adapter.read_long(a);
    return 0;
}

void m68000_cpu_set_reg(int id, UINT32 value)
{
    M68kRegisterFile &r = m68k_regs();
    if (id >= M68K_D0 && id < M68K_D0 + 8) { r.dar[id - M68K_D0] = value; return; }
    if (id >= M68K_A0 && id < M68K_A0 + 8) { r.dar[8 + id - M68K_A0] = value; return; }
    switch (id) {
    case M68K_PC: m68k_jump(value); return;
    case M68K_SP: case REG_SP: r.dar[15] = value; return;
    case M68K_ISP: m68k_set_register(M68K_REG_ISP, value); return;
    case M68K_USP: m68k_set_register(M68K_REG_USP, value); return;
    case M68K_SR: m68k_set_sr(value); return;
    case REG_PC: m68k_jump(value & 0xFFFFFF); return;
    default: break;
    }
    UINT32 a;
    if (id <= -5 && m68k_stack_entry(id, &a)) m68k_live_adapter.write_word(a, (UINT16)value);
}

// ---------------------------------------------------------------------------
// Info texts
// ---------------------------------------------------------------------------

static char m68k_info_buffers[32][48];
static int m68k_info_last;

static const UINT8 m68k_reg_layout[] = {
    1, 3, 255, 6, 4, 255, 14, 22, 255, 15, 23, 255, 16, 24, 255, 17, 25, 255,
    18, 26, 255, 19, 27, 255, 20, 28, 255, 21, 29, 0,
};

static const UINT8 m68k_win_layout[] = {
    48, 0, 32, 13, 0, 0, 47, 13, 0, 14, 47, 8, 48, 14, 32, 8, 0, 23, 80, 1,
};

const char *m68000_cpu_info(void *context, int which)
{
    const M68kRegisterFile *r = (const M68kRegisterFile *)context;
    m68k_info_last = (m68k_info_last + 1) % 32;
    char *buf = m68k_info_buffers[m68k_info_last];
    buf[0] = 0;
    auto reg = [r](int n) { return (unsigned)m68k_get_register(r, n); };
    const size_t n = sizeof m68k_info_buffers[0];
    if (which >= M68K_D0 && which < M68K_D0 + 8) {
        std::snprintf(buf, n, "D%d :%08X", which - M68K_D0, reg(M68K_REG_D0 + which - M68K_D0));
        return buf;
    }
    if (which >= M68K_A0 && which < M68K_A0 + 8) {
        std::snprintf(buf, n, "A%d :%08X", which - M68K_A0, reg(M68K_REG_A0 + which - M68K_A0));
        return buf;
    }
    switch (which) {
    case M68K_PC: std::snprintf(buf, n, "PC :%08X", reg(M68K_REG_PC)); break;
    case M68K_SP: std::snprintf(buf, n, "SP :%08X", reg(M68K_REG_SP)); break;
    case M68K_ISP: std::snprintf(buf, n, "ISP:%08X", reg(M68K_REG_ISP)); break;
    case M68K_USP: std::snprintf(buf, n, "USP:%08X", reg(M68K_REG_USP)); break;
    case M68K_SR: std::snprintf(buf, n, "SR :%04X", reg(M68K_REG_SR)); break;
    case M68K_PREF_ADDR: std::snprintf(buf, n, "PAR:%08X", reg(M68K_REG_PREF_ADDR)); break;
    case M68K_PREF_DATA: std::snprintf(buf, n, "PDA:%08X", reg(M68K_REG_PREF_DATA)); break;
    case CPU_INFO_FLAGS: {
        static const char names[] = "T?S??III???XNZVC";
        UINT32 sr = reg(M68K_REG_SR);
        for (int i = 0; i < 16; i++) buf[i] = (sr & (0x8000u >> i)) ? names[i] : '.';
        buf[16] = 0;
        break;
    }
    case CPU_INFO_NAME: return "68000";
    case CPU_INFO_FAMILY: return "Motorola 68K";
    case CPU_INFO_VERSION: return "3.2";
    case CPU_INFO_FILE: return "src/cpu/m68000/m68kzyla";
    case CPU_INFO_CREDITS: return "ZYLA 68000 core: table-driven interpreter with a 32-bit prefetch";
    case CPU_INFO_REG_LAYOUT: return (const char *)m68k_reg_layout;
    case CPU_INFO_WIN_LAYOUT: return (const char *)m68k_win_layout;
    default: break;
    }
    return buf;
}

// ---------------------------------------------------------------------------
// The row of the CPU type table
// ---------------------------------------------------------------------------

const CpuTypeRecord m68000_cpu_type = {
    CPU_TYPE_M68000,
    m68000_cpu_init,
    m68000_cpu_reset,
    m68000_cpu_exit,
    m68000_cpu_execute,
    nullptr,
    m68000_cpu_get_context,
    m68000_cpu_set_context,
    nullptr,
    nullptr,
    m68000_cpu_get_reg,
    m68000_cpu_set_reg,
    m68000_cpu_set_irq_line,
    m68000_cpu_set_irq_ack_callback,
    m68000_cpu_info,
    m68000_cpu_dasm,
    8,
    -1,
    &m68k_remaining_cycles,
    1.0,
    16,
    mem_read_byte_a24d16be,
    mem_write_byte_a24d16be,
    nullptr,
    nullptr,
    0,
    mem_set_opcode_base_a24d16be,
    0,
    24,
    1,
    2,
    10,
    m68000_cpu_idle_slice,
};
