// Zilog Z80 CPU core: the module state, the tables, EI and HALT, interrupts,
// info texts, save states and the CPU type record's operations (the execute
// loop is in z80_loop.h, the handler tables in z80_ops.cpp, z80_cb.cpp,
// z80_ed.cpp and z80_xy.cpp; z80_core.h holds what they share).
#include "cpu/z80/z80_core.h"

#include "base/errorlog.h"
#include "base/reset.h"
#include "state.h"

#include <cstdio>

int z80_cycles_left;
bool z80_whole_space_loop = true;

namespace {
void z80_whole_space_loop_reset() { z80_whole_space_loop = true; }
MODULE_RESET(z80_whole_space_loop_reset);
} // namespace

namespace z80core {

Z80RegisterFile Z;
UINT32 effective_address;
int ei_follow_on;

Z80FetchRun zf;
namespace {
void z80_fetch_run_reset() { zf = {}; }
MODULE_RESET(z80_fetch_run_reset);
} // namespace

// Works the run out again for the bases now loaded (a: the PC they serve).
Z80_COLD void fetch_run_take(UINT32 a)
{
    zf.run = fetch_bounds_a16d8(a);
    zf.pair_span = zf.run.span ? zf.run.span - 1 : 0;
    zf.live_end = zf.run.lo == 0 && zf.run.span > 3 ? zf.run.span - 3 : 0;
    zf.whole = zf.run.lo == 0 && zf.run.span == 0x10000 && mem_address_mask == 0xFFFF;
}
// A byte outside the run: what the bus gives there (after the bases have
// moved, possibly inside the new run).
Z80_COLD UINT8 fetch_outside(UINT32 m, bool opcode)
{
    fetch_run_sync(m);
    if (m - zf.run.lo < zf.run.span) return (opcode ? mem_opcode_base : mem_opcode_arg_base)[m];
    return mem_read_byte_a16d8(m);
}

// ---------------------------------------------------------------------------
// Cycle tables.

// Zilog's counts; conditional branches hold their not-taken time, the four
// prefixes 0 (their dispatchers charge the second table).
constexpr UINT8 cycles_op[256] = {
     4,10, 7, 6, 4, 4, 7, 4,  4,11, 7, 6, 4, 4, 7, 4,
     8,10, 7, 6, 4, 4, 7, 4, 12,11, 7, 6, 4, 4, 7, 4,
     7,10,16, 6, 4, 4, 7, 4,  7,11,16, 6, 4, 4, 7, 4,
     7,10,13, 6,11,11,10, 4,  7,11,13, 6, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     7, 7, 7, 7, 7, 7, 4, 7,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     4, 4, 4, 4, 4, 4, 7, 4,  4, 4, 4, 4, 4, 4, 7, 4,
     5,10,10,10,10,11, 7,11,  5,10,10, 0,10,17, 7,11,
     5,10,10,11,10,11, 7,11,  5, 4,10,11,10, 0, 7,11,
     5,10,10,19,10,11, 7,11,  5, 4,10, 4,10, 0, 7,11,
     5,10,10, 4,10,11, 7,11,  5, 6,10, 4,10, 0, 7,11,
};

// A 256-entry table built by a rule over the opcode byte.
template <typename Rule>
constexpr std::array<UINT8, 256> cycle_table(Rule rule)
{
    std::array<UINT8, 256> t{};
    for (int op = 0; op < 256; op++)
        t[op] = rule(op);
    return t;
}

// Whole CB instruction: 8 on a register, 12 for BIT n,(HL), 15 otherwise.
constexpr auto cycles_cb = cycle_table([](int op) -> UINT8 {
    if ((op & 7) != 6) return 8;
    return (op & 0xC0) == 0x40 ? 12 : 15;
});

// Whole ED instruction; RETN/RETI 8, every undefined opcode 8.
constexpr auto cycles_ed = cycle_table([](int op) -> UINT8 {
    if (op >= 0x40 && op < 0x80) {
        switch (op & 7) {
        case 0: case 1: return 12;                 // IN r,(C) / OUT (C),r
        case 2: return 15;                         // SBC/ADC HL,rr
        case 3: return 20;                         // LD (nn),rr / LD rr,(nn)
        case 7: return op == 0x67 || op == 0x6F ? 18 : op < 0x60 ? 9 : 8;
        default: return 8;                         // NEG, RETN/RETI, IM
        }
    }
    if (op >= 0xA0 && (op & 0x04) == 0 && op < 0xC0) return 16;  // block forms
    return 8;
});

// Whole DD/FD instruction; 4 for the opcodes without an index form.
constexpr auto cycles_xy = cycle_table([](int op) -> UINT8 {
    if (!has_index_form(op)) return 4;
    switch (op) {
    case 0xCB: return 0;
    case 0xE9: return 8;
    case 0x23: case 0x2B: case 0xF9: return 10;
    case 0x21: case 0xE1: return 14;
    case 0x09: case 0x19: case 0x29: case 0x39: case 0xE5: return 15;
    case 0x36: return 19;
    case 0x22: case 0x2A: return 20;
    case 0x34: case 0x35: case 0xE3: return 23;
    }
    if (op >= 0x40 && op < 0xC0 && ((op & 7) == 6 || (op >= 0x70 && op < 0x78))) return 19;
    return 9;  // the undocumented forms on XYh / XYl
});

// Whole DD CB d op / FD CB d op instruction.
constexpr auto cycles_xycb =
    cycle_table([](int op) -> UINT8 { return (op & 0xC0) == 0x40 ? 20 : 23; });

// What a taken branch, a repeating block instruction or an interrupt adds.
constexpr auto cycles_extra = cycle_table([](int op) -> UINT8 {
    if (op == 0x10 || op == 0x20 || op == 0x28 || op == 0x30 || op == 0x38) return 5;
    if ((op & 0xC7) == 0xC0) return 6;   // RET cc
    if ((op & 0xC7) == 0xC4) return 7;   // CALL cc
    if ((op & 0xC7) == 0xC7) return 2;   // RST, interrupt acceptance only
    if ((op & 0xF4) == 0xB0) return 5;   // LDIR CPIR INIR OTIR LDDR CPDR INDR OTDR
    return 0;
});

const UINT8 *const builtin_tables[6] = {
    cycles_op, cycles_cb.data(), cycles_ed.data(), cycles_xy.data(), cycles_xycb.data(),
    cycles_extra.data(),
};
const UINT8 *cycle_tables[6] = {
    builtin_tables[0], builtin_tables[1], builtin_tables[2],
    builtin_tables[3], builtin_tables[4], builtin_tables[5],
};

// ---------------------------------------------------------------------------
// Flag tables (built by init) and the DAA table.

UINT8 flags_sz[256], flags_sz_bit[256], flags_szp[256], flags_inc[256], flags_dec[256];
UINT16 daa_table[2048];

void build_flag_tables()
{
    for (int v = 0; v < 256; v++) {
        int sz = (v & 0x80) | (v == 0 ? FZ : 0) | (v & (F5 | F3));
        int ones = __builtin_popcount(v);
        flags_sz[v] = sz;
        flags_sz_bit[v] = v == 0 ? (FZ | FPV) : (v & (FS | F5 | F3));
        flags_szp[v] = sz | ((ones & 1) ? 0 : FPV);
        flags_inc[v] = sz | (v == 0x80 ? FPV : 0) | ((v & 0x0F) == 0 ? FH : 0);
        flags_dec[v] = sz | FN | (v == 0x7F ? FPV : 0) | ((v & 0x0F) == 0x0F ? FH : 0);
    }
    // DAA: entry A + 256 C + 512 H + 1024 N gives A' << 8 | F'.
    for (int i = 0; i < (int)std::size(daa_table); i++) {
        int a = i & 0xFF, c = (i >> 8) & 1, h = (i >> 9) & 1, n = (i >> 10) & 1;
        int corr = 0, c2 = c;
        if (h || (a & 0x0F) > 9) corr += 0x06;
        if (c || a > 0x99) { corr += 0x60; c2 = 1; }
        int a2 = (n ? a - corr : a + corr) & 0xFF;
        int h2 = n ? (h && (a & 0x0F) < 6) : ((a & 0x0F) > 9);
        daa_table[i] = (UINT16)((a2 << 8) | flags_szp[a2] | (n ? FN : 0) | (h2 ? FH : 0) | c2);
    }
}

// ---------------------------------------------------------------------------
// EI, DI and HALT.

void op_ei()
{
    if (Z.IFF1) {
        Z.IFF2 = 1;
        return;
    }
    Z.IFF1 = Z.IFF2 = 1;
    Z.prev_pc = ZPC;
    Z.R++;
    // A run of EIs executes as one; bounded by one pass over the address
    // space, so memory full of EIs cannot hang the host. Each byte is
    // fetched once.
    UINT8 op = fetch_opcode();
    for (int n = 0; op == 0xFB && n < 0x10000; n++) {
        z80_cycles_left -= CC_OP[0xFB];
        Z.prev_pc = (ZPC - 1) & 0xFFFF;
        Z.R++;
        op = fetch_opcode();
    }
    z80_cycles_left -= CC_OP[op];
    if (Z.irq_state || Z.request_irq >= 0) {
        ei_follow_on = 1;
        Tables::op[op]();
        ei_follow_on = 0;
        z80_take_interrupt();
    } else {
        Tables::op[op]();
    }
}

void op_halt()
{
    ZPC--;
    Z.HALT = 1;
    if (!ei_follow_on) z80_cpu_burn_cycles(z80_cycles_left);
}

// ---------------------------------------------------------------------------
// Interrupts.

void z80_take_interrupt()
{
    if (!Z.IFF1) return;
    Z.prev_pc = 0xFFFFFFFF;
    if (Z.HALT) {
        Z.HALT = 0;
        ZPC++;
    }
    int vector;
    if (Z.irq_max) {
        if (Z.request_irq < 0) return;
        Z.IFF1 = Z.IFF2 = 0;
        const Z80DaisyDevice &dev = Z.daisy[Z.request_irq];
        vector = dev.acknowledge ? dev.acknowledge(dev.param) : 0xFF;
        Z.request_irq = -1;
    } else {
        Z.IFF1 = Z.IFF2 = 0;
        vector = Z.irq_ack_callback ? Z.irq_ack_callback(0) : 0xFF;
    }
    if (Z.IM == 2) {
        push(ZPC);
        ZPC = (UINT16)rd16(((UINT32)Z.I << 8) | (vector & 0xFF));
        Z.extra_cycles += CC_OP[0xCD];
    } else if (Z.IM == 1) {
        push(ZPC);
        ZPC = 0x0038;
        Z.extra_cycles += CC_OP[0xFF] + CC_EX[0xFF];
    } else {
        int kind = (vector >> 16) & 0xFF;
        if (kind == 0xC3) {
            ZPC = (UINT16)vector;
            Z.extra_cycles += CC_OP[0xC3] + CC_EX[0xFF];
        } else if (kind == 0xCD) {
            push(ZPC);
            ZPC = (UINT16)vector;
            Z.extra_cycles += CC_OP[0xCD] + CC_EX[0xFF];
        } else {
            int rst = 0xC7 | (vector & 0x38);
            push(ZPC);
            ZPC = vector & 0x38;
            Z.extra_cycles += CC_OP[rst] + CC_EX[rst];
        }
    }
    recheck_opcode_base();
}

} // namespace z80core

using namespace z80core;

namespace {

void nmi_line(int state)
{
    if (Z.nmi_state == (UINT8)state) return;
    Z.nmi_state = (UINT8)state;
    if (!Z.nmi_state) return;
    Z.prev_pc = 0xFFFFFFFF;
    if (Z.HALT) {
        Z.HALT = 0;
        ZPC++;
    }
    Z.IFF1 = 0;
    push(ZPC);
    ZPC = 0x0066;
    recheck_opcode_base();
    Z.extra_cycles += 11;
}

void irq_line(int line, int state)
{
    Z.irq_state = (UINT8)state;
    if (!Z.irq_state) return;
    if (!Z.irq_max) {
        z80_take_interrupt();
        return;
    }
    // With a chain the acknowledge result is a device's state report.
    if (!Z.irq_ack_callback) return;
    int report = Z.irq_ack_callback(line);
    int device = report >> 8, state_new = report & 0xFF;
    if (device < 0 || device >= Z.irq_max) return;
    if (Z.int_state[device] == state_new) return;
    Z.int_state[device] = (UINT8)state_new;
    Z.request_irq = Z.service_irq = -1;
    for (int d = 0; d < Z.irq_max; d++) {
        if (Z.int_state[d] & 2) {
            Z.request_irq = -1;
            Z.service_irq = (INT8)d;
        }
        if (Z.int_state[d] & 1) Z.request_irq = (INT8)d;
    }
    if (Z.request_irq >= 0) z80_take_interrupt();
}

// ---------------------------------------------------------------------------
// Info texts.

// A ring of answer buffers, so that a few answers can be held at once.
constexpr int INFO_RING = 32, INFO_WIDTH = 48;
char info_ring[INFO_RING][INFO_WIDTH];
int info_index;

const UINT8 reg_layout[] = {
    Z80_PC, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, 255,
    Z80_IX, Z80_IY, Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2, 255,
    Z80_R, Z80_I, Z80_IM, Z80_IFF1, Z80_IFF2, 255,
    Z80_NMI_STATE, Z80_IRQ_STATE, Z80_DC0, Z80_DC1, Z80_DC2, Z80_DC3, 0,
};
const UINT8 win_layout[] = {
    27, 0, 53, 4,   0, 0, 26, 22,   27, 5, 53, 8,   27, 14, 53, 8,   0, 23, 80, 1,
};

// ---------------------------------------------------------------------------
// Save-state items, registered at init under the active CPU's number. The
// state module saves them with that CPU's context live, so each Z80 saves
// its own registers.

// A loaded state must describe the daisy chain this machine has, since its
// device numbers index the chain, and an interrupt mode the core knows.
void state_loaded()
{
    const char *fault = nullptr;
    if (Z.irq_max != Z.daisy_count)
        fault = "irq_max";
    else if (Z.request_irq < -1 || Z.request_irq >= (int)Z.irq_max)
        fault = "request_irq";
    else if (Z.service_irq < -1 || Z.service_irq >= (int)Z.irq_max)
        fault = "service_irq";
    else if (Z.IM > 2)
        fault = "IM";
    if (fault)
        state_save_refuse("Z80 #%d %s out of range", cpu_getactivecpu(), fault);
}

void register_state(int instance)
{
    if (instance < 0) return;   // no CPU of a machine: nothing to save
    const char *m = "z80";
    state_save_add_u16(m, instance, "AF", &Z.AF.w.l, 1);
    state_save_add_u16(m, instance, "BC", &Z.BC.w.l, 1);
    state_save_add_u16(m, instance, "DE", &Z.DE.w.l, 1);
    state_save_add_u16(m, instance, "HL", &Z.HL.w.l, 1);
    state_save_add_u16(m, instance, "IX", &Z.IX.w.l, 1);
    state_save_add_u16(m, instance, "IY", &Z.IY.w.l, 1);
    state_save_add_u16(m, instance, "PC", &Z.PC.w.l, 1);
    state_save_add_u16(m, instance, "SP", &Z.SP.w.l, 1);
    state_save_add_u16(m, instance, "AF2", &Z.AF2.w.l, 1);
    state_save_add_u16(m, instance, "BC2", &Z.BC2.w.l, 1);
    state_save_add_u16(m, instance, "DE2", &Z.DE2.w.l, 1);
    state_save_add_u16(m, instance, "HL2", &Z.HL2.w.l, 1);
    state_save_add_u8(m, instance, "R", &Z.R, 1);
    state_save_add_u8(m, instance, "R2", &Z.R2, 1);
    state_save_add_u8(m, instance, "IFF1", &Z.IFF1, 1);
    state_save_add_u8(m, instance, "IFF2", &Z.IFF2, 1);
    state_save_add_u8(m, instance, "HALT", &Z.HALT, 1);
    state_save_add_u8(m, instance, "IM", &Z.IM, 1);
    state_save_add_u8(m, instance, "I", &Z.I, 1);
    state_save_add_u8(m, instance, "irq_max", &Z.irq_max, 1);
    state_save_add_s8(m, instance, "request_irq", &Z.request_irq, 1);
    state_save_add_s8(m, instance, "service_irq", &Z.service_irq, 1);
    state_save_add_u8(m, instance, "int_state", Z.int_state, 4);
    state_save_add_u8(m, instance, "nmi_state", &Z.nmi_state, 1);
    state_save_add_u8(m, instance, "irq_state", &Z.irq_state, 1);
    state_save_add_load_hook(state_loaded);
}

} // namespace

// ---------------------------------------------------------------------------
// The CPU type record's operations.

void z80_cpu_init()
{
    z80_fetch_run_reset();   // a new machine: its blocks may lie where the last one's did
    build_flag_tables();
    register_state(cpu_getactivecpu());
}

void z80_cpu_reset(void *param)
{
    z80_fetch_run_reset();
    std::memset(&Z, 0, sizeof Z);
    Z.IX.d = Z.IY.d = 0xFFFF;
    Z.AF.d = 0x0040;
    Z.request_irq = Z.service_irq = -1;
    ei_follow_on = 0;
    const Z80DaisyDevice *list = static_cast<const Z80DaisyDevice *>(param);
    for (; list && list->param != -1 && Z.irq_max < 4; list++) {
        Z.daisy[Z.irq_max] = *list;
        if (list->reset_device) list->reset_device(list->param);
        Z.irq_max++;
    }
    Z.daisy_count = Z.irq_max;
    if (mem_read_lookup) recheck_opcode_base();
}

void z80_cpu_exit() {}

int z80_cpu_execute(int cycles)
{
    z80_cycles_left = cycles - Z.extra_cycles;
    Z.extra_cycles = 0;
    fetch_run_sync(ZPC & mem_address_mask);
    if (!zf.whole || !z80_whole_space_loop || loop_run<true>()) loop_run<false>();
    z80_cycles_left -= Z.extra_cycles;
    Z.extra_cycles = 0;
    return cycles - z80_cycles_left;
}

void z80_cpu_burn_cycles(int cycles)
{
    if (cycles <= 0) return;
    INT64 n = ((INT64)cycles + 3) / 4;
    Z.R = (UINT8)(Z.R + n);
    z80_cycles_left = (int)(z80_cycles_left - 4 * n);
}

// A halted Z80 fetches its HALT again every slice and burns the rest of it
// (op_halt): the same slice, worked out at once, when its registers and
// memory are the loaded ones and the slice's op-code base update would do
// nothing (no hook, no PC on I/O, the bases where they are).
CPU_SLICE_PATH int z80_cpu_idle_slice(int cpu, void *, int live, int cycles)
{
    if (!live || !Z.HALT || active_memory.context_cpu != cpu || !memory_opcode_base_settled_in<16, 8>(cpu, ZPC))
        return -1;
    fetch_run_sync(ZPC & mem_address_mask);
    if (!run_holds(ZPC & mem_address_mask, 1, G) || opcode_at(ZPC) != 0x76) return -1;
    z80_cycles_left = cycles - Z.extra_cycles - CC_OP[0x76];
    Z.extra_cycles = 0;
    Z.prev_pc = ZPC;
    Z.R = (UINT8)(Z.R + 1);
    z80_cpu_burn_cycles(z80_cycles_left);
    return cycles - z80_cycles_left;
}

int z80_cpu_get_context(void *buffer)
{
    if (buffer) std::memcpy(buffer, &Z, sizeof Z);
    return (int)sizeof Z;
}

void z80_cpu_set_context(void *buffer)
{
    if (buffer) std::memcpy(&Z, buffer, sizeof Z);
    z80_fetch_run_reset();   // another CPU's bases may be loaded
    if (mem_read_lookup) recheck_opcode_base();
}

const void *z80_cpu_get_cycle_table(int which)
{
    return which >= 0 && which <= Z80_TABLE_XYCB ? cycle_tables[which] : nullptr;
}

void z80_cpu_set_cycle_tbl(int which, const void *table)
{
    if (which >= 0 && which <= Z80_TABLE_EX && table)
        cycle_tables[which] = static_cast<const UINT8 *>(table);
}

CPU_SLICE_PATH UINT32 z80_cpu_get_reg(int id)
{
    switch (id) {
    case Z80_PC: case REG_PC: return ZPC;
    case Z80_SP: case REG_SP: return ZSP;
    case Z80_AF: return ZAF;
    case Z80_BC: return ZBC;
    case Z80_DE: return ZDE;
    case Z80_HL: return ZHL;
    case Z80_IX: return Z.IX.w.l;
    case Z80_IY: return Z.IY.w.l;
    case Z80_AF2: return Z.AF2.w.l;
    case Z80_BC2: return Z.BC2.w.l;
    case Z80_DE2: return Z.DE2.w.l;
    case Z80_HL2: return Z.HL2.w.l;
    case Z80_R: return (Z.R & 0x7F) | (Z.R2 & 0x80);
    case Z80_I: return Z.I;
    case Z80_IM: return Z.IM;
    case Z80_IFF1: return Z.IFF1;
    case Z80_IFF2: return Z.IFF2;
    case Z80_HALT: return Z.HALT;
    case Z80_NMI_STATE: return Z.nmi_state;
    case Z80_IRQ_STATE: return Z.irq_state;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3: return Z.int_state[id - Z80_DC0];
    case REG_PREVIOUSPC: return Z.prev_pc & 0xFFFF;
    }
    if (id <= REG_SP_CONTENTS) {
        UINT32 a = ZSP + 2 * (UINT32)(REG_SP_CONTENTS - id);
        if (a > 0xFFFE) return 0;
        return rd(a) | ((UINT32)rd(a + 1) << 8);
    }
    return 0;
}

void z80_cpu_set_reg(int id, UINT32 value)
{
    UINT16 w = (UINT16)value;
    UINT8 b = (UINT8)value;
    switch (id) {
    case Z80_PC: ZPC = w; return;
    case REG_PC: ZPC = w; recheck_opcode_base(); return;
    case Z80_SP: case REG_SP: ZSP = w; return;
    case Z80_AF: ZAF = w; return;
    case Z80_BC: ZBC = w; return;
    case Z80_DE: ZDE = w; return;
    case Z80_HL: ZHL = w; return;
    case Z80_IX: Z.IX.w.l = w; return;
    case Z80_IY: Z.IY.w.l = w; return;
    case Z80_AF2: Z.AF2.w.l = w; return;
    case Z80_BC2: Z.BC2.w.l = w; return;
    case Z80_DE2: Z.DE2.w.l = w; return;
    case Z80_HL2: Z.HL2.w.l = w; return;
    case Z80_R: Z.R = b; Z.R2 = b & 0x80; return;
    case Z80_I: Z.I = b; return;
    case Z80_IM: Z.IM = b; return;
    case Z80_IFF1: Z.IFF1 = b; return;
    case Z80_IFF2: Z.IFF2 = b; return;
    case Z80_HALT: Z.HALT = b; return;
    case Z80_NMI_STATE: z80_cpu_set_irq_line(IRQ_LINE_NMI, (int)value); return;
    case Z80_IRQ_STATE: z80_cpu_set_irq_line(0, (int)value); return;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3: Z.int_state[id - Z80_DC0] = b; return;
    case REG_PREVIOUSPC: return;
    }
    if (id <= REG_SP_CONTENTS) {
        UINT32 a = ZSP + 2 * (UINT32)(REG_SP_CONTENTS - id);
        if (a > 0xFFFE) return;
        wr(a, w & 0xFF);
        wr(a + 1, w >> 8);
    }
}

void z80_cpu_set_irq_line(int line, int state)
{
    if (line == IRQ_LINE_NMI) nmi_line(state);
    else irq_line(line, state);
}

void z80_cpu_set_irq_ack_callback(int (*callback)(int line)) { Z.irq_ack_callback = callback; }

const char *z80_cpu_info(void *context, int which)
{
    const Z80RegisterFile *r = context ? static_cast<const Z80RegisterFile *>(context) : &Z;
    info_index = (info_index + 1) % INFO_RING;
    char *buf = info_ring[info_index];
    buf[0] = 0;
    static const char *const pair_fmt[12] = {"PC:%04X", "SP:%04X", "AF:%04X", "BC:%04X",
                                             "DE:%04X", "HL:%04X", "IX:%04X", "IY:%04X",
                                             "AF'%04X", "BC'%04X", "DE'%04X", "HL'%04X"};
    const Z80Pair *pairs[12] = {&r->PC, &r->SP, &r->AF, &r->BC, &r->DE, &r->HL,
                                &r->IX, &r->IY, &r->AF2, &r->BC2, &r->DE2, &r->HL2};
    if (which >= Z80_PC && which <= Z80_HL2) {
        std::snprintf(buf, INFO_WIDTH, pair_fmt[which - 1], pairs[which - 1]->w.l);
        return buf;
    }
    switch (which) {
    case Z80_R: std::snprintf(buf, INFO_WIDTH, "R:%02X", (r->R & 0x7F) | (r->R2 & 0x80)); break;
    case Z80_I: std::snprintf(buf, INFO_WIDTH, "I:%02X", r->I); break;
    case Z80_IM: std::snprintf(buf, INFO_WIDTH, "IM:%X", r->IM); break;
    case Z80_IFF1: std::snprintf(buf, INFO_WIDTH, "IFF1:%X", r->IFF1); break;
    case Z80_IFF2: std::snprintf(buf, INFO_WIDTH, "IFF2:%X", r->IFF2); break;
    case Z80_HALT: std::snprintf(buf, INFO_WIDTH, "HALT:%X", r->HALT); break;
    case Z80_NMI_STATE: std::snprintf(buf, INFO_WIDTH, "NMI:%X", r->nmi_state); break;
    case Z80_IRQ_STATE: std::snprintf(buf, INFO_WIDTH, "IRQ:%X", r->irq_state); break;
    case Z80_DC0: case Z80_DC1: case Z80_DC2: case Z80_DC3: {
        int d = which - Z80_DC0;
        if (r->irq_max > d) std::snprintf(buf, INFO_WIDTH, "DC%d:%X", d, r->int_state[d]);
        break;
    }
    case CPU_INFO_FLAGS: {
        static const char letters[] = "SZ5H3PNC";
        for (int i = 0; i < 8; i++) buf[i] = (r->AF.b.l & (0x80 >> i)) ? letters[i] : '.';
        buf[8] = 0;
        break;
    }
    case CPU_INFO_NAME: return "Z80";
    case CPU_INFO_FAMILY: return "Zilog Z80";
    case CPU_INFO_VERSION: return "3.3";
    case CPU_INFO_FILE: return "src/cpu/z80/z80";
    case CPU_INFO_CREDITS: return "Z80 core of the ZYLA emulator, written from the Zilog documentation";
    case CPU_INFO_REG_LAYOUT: return reinterpret_cast<const char *>(reg_layout);
    case CPU_INFO_WIN_LAYOUT: return reinterpret_cast<const char *>(win_layout);
    }
    return buf;
}

int z80_cpu_dasm(char *buffer, UINT32 pc)
{
    fetch_run_sync(pc & mem_address_mask);
    std::snprintf(buffer, 8, "$%02X", opcode_at(pc));
    return 1;
}

const CpuTypeRecord z80_cpu_type = {
    CPU_TYPE_Z80,
    z80_cpu_init, z80_cpu_reset, z80_cpu_exit, z80_cpu_execute, z80_cpu_burn_cycles,
    z80_cpu_get_context, z80_cpu_set_context,
    z80_cpu_get_cycle_table, z80_cpu_set_cycle_tbl,
    z80_cpu_get_reg, z80_cpu_set_reg, z80_cpu_set_irq_line, z80_cpu_set_irq_ack_callback,
    z80_cpu_info, z80_cpu_dasm,
    1,                       // irq_line_count
    0xFF,                    // default_irq_vector
    &z80_cycles_left,
    1.0,                     // clock_scale
    8,                       // databus_width
    mem_read_byte_a16d8, mem_write_byte_a16d8,
    nullptr, nullptr, 0,     // no on-chip memory
    mem_set_opcode_base_a16d8,
    0,                       // address_shift
    16,                      // address_bits
    0,                       // little-endian
    1,                       // align_unit
    4,                       // max_inst_len
    z80_cpu_idle_slice,
};

