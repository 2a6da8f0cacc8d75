// Zilog Z80 CPU core: plugs into the CPU interface as CPU_TYPE_Z80 through
// z80_cpu_type (declared in cpuintrf.h).
#pragma once

#include "zytypes.h"

// One peripheral of the interrupt daisy chain. A device list is an array of
// these ended by a record whose param is -1 (at most four are installed).
struct Z80DaisyDevice {
    void (*reset_device)(int param);          // may be null
    int (*acknowledge)(int param);            // returns the vector
    void (*return_from_interrupt)(int param); // RETI while in service
    int param;
};

// A register pair in a 32-bit word: low 16 bits the pair, byte views for the
// two halves (l = F, C, E, L, IXl, IYl). The upper 16 bits stay zero.
union Z80Pair {
    struct { UINT8 l, h, h2, h3; } b;
    struct { UINT16 l, h; } w;
    UINT32 d;
};

// The context: copied whole by get_context and set_context.
struct Z80RegisterFile {
    UINT32 prev_pc;   // first byte of the running instruction; ~0 after an interrupt
    Z80Pair PC, SP, AF, BC, DE, HL, IX, IY;
    Z80Pair AF2, BC2, DE2, HL2;
    UINT8 R;          // refresh counter, the whole byte counts
    UINT8 R2;         // bit 7 as last written
    UINT8 IFF1, IFF2, HALT, IM, I;
    UINT8 irq_max;    // daisy-chain devices installed
    UINT8 daisy_count; // devices the reset installed (never loaded from a state)
    INT8 request_irq; // device requesting, -1 none
    INT8 service_irq; // device in service, -1 none
    UINT8 nmi_state, irq_state;
    UINT8 int_state[4];  // per device: bit 0 requesting, bit 1 in service
    Z80DaisyDevice daisy[4];
    int (*irq_ack_callback)(int line);
    INT32 extra_cycles;  // interrupt-entry cycles still to be charged
};

// Register ids of get_reg and set_reg (the shared negative ids come from
// cpuintrf.h).
enum {
    Z80_PC = 1, Z80_SP, Z80_AF, Z80_BC, Z80_DE, Z80_HL, Z80_IX, Z80_IY,
    Z80_AF2, Z80_BC2, Z80_DE2, Z80_HL2,
    Z80_R, Z80_I, Z80_IM, Z80_IFF1, Z80_IFF2, Z80_HALT,
    Z80_NMI_STATE, Z80_IRQ_STATE,
    Z80_DC0, Z80_DC1, Z80_DC2, Z80_DC3
};

// Flag bits of F.
enum {
    Z80_FLAG_C = 0x01, Z80_FLAG_N = 0x02, Z80_FLAG_PV = 0x04, Z80_FLAG_3 = 0x08,
    Z80_FLAG_H = 0x10, Z80_FLAG_5 = 0x20, Z80_FLAG_Z = 0x40, Z80_FLAG_S = 0x80
};

// Indexes of the cycle tables (get_cycle_table, set_cycle_tbl).
enum {
    Z80_TABLE_OP = 0, Z80_TABLE_CB, Z80_TABLE_ED, Z80_TABLE_XY, Z80_TABLE_XYCB, Z80_TABLE_EX
};

// Cycles left in the running slice (the record's icount).
extern int z80_cycles_left;

// Whether the execute loop takes its form without the per-instruction bound
// test when the op-code bases cover the whole 64 KB space (true, and back
// to true at every module reset). For the tests: false runs every slice in
// the tested form, which must give the same results.
extern bool z80_whole_space_loop;

// The CPU type record's operations.
void z80_cpu_init();
void z80_cpu_reset(void *param);   // param: Z80DaisyDevice list or null
void z80_cpu_exit();
int z80_cpu_execute(int cycles);
void z80_cpu_burn_cycles(int cycles);
int z80_cpu_idle_slice(int cpu, void *context, int live, int cycles);
int z80_cpu_get_context(void *buffer);
void z80_cpu_set_context(void *buffer);
const void *z80_cpu_get_cycle_table(int which);
void z80_cpu_set_cycle_tbl(int which, const void *table);
UINT32 z80_cpu_get_reg(int id);
void z80_cpu_set_reg(int id, UINT32 value);
void z80_cpu_set_irq_line(int line, int state);   // line 127 is the NMI
void z80_cpu_set_irq_ack_callback(int (*callback)(int line));
const char *z80_cpu_info(void *context, int which);
int z80_cpu_dasm(char *buffer, UINT32 pc);
