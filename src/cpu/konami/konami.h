// Konami custom CPU core (a 6809-family processor with its own opcode map and
// a post-byte for every memory operand): plugs into the CPU interface as
// CPU_TYPE_KONAMI through konami_cpu_type (declared in cpuintrf.h).
#pragma once

#include "zytypes.h"

// The context: copied whole by get_context and set_context.
struct KonamiRegisterFile {
    UINT16 pc;
    UINT16 prev_pc;       // first byte of the running instruction
    UINT16 d;             // A in the high byte, B in the low byte
    UINT16 dp;            // DP in the high byte, the low byte stays 0
    UINT16 u, s, x, y;
    UINT8 cc;
    UINT8 opcode;         // main opcode of the running instruction
    UINT8 line_state[2];  // line 0 IRQ, line 1 FIRQ; 0 clear
    INT32 pending_cycles; // interrupt-entry cycles still to be charged
    int (*ack_callback)(int line);
    UINT8 int_flags;      // KONAMI_NMI_ARMED
    UINT8 nmi_line;
};

// Condition-code bits.
enum {
    KONAMI_CC_E = 0x80, KONAMI_CC_F = 0x40, KONAMI_CC_H = 0x20, KONAMI_CC_I = 0x10,
    KONAMI_CC_N = 0x08, KONAMI_CC_Z = 0x04, KONAMI_CC_V = 0x02, KONAMI_CC_C = 0x01
};

// int_flags: set by the first LDS or LEAS after reset.
constexpr UINT8 KONAMI_NMI_ARMED = 0x20;

// Interrupt lines (the NMI is IRQ_LINE_NMI of cpuintrf.h).
enum { KONAMI_IRQ_LINE = 0, KONAMI_FIRQ_LINE = 1 };

// Register ids of get_reg and set_reg (the shared negative ids come from
// cpuintrf.h).
enum {
    KONAMI_PC = 1, KONAMI_S, KONAMI_CC, KONAMI_A, KONAMI_B, KONAMI_U, KONAMI_X, KONAMI_Y,
    KONAMI_DP, KONAMI_NMI_STATE, KONAMI_IRQ_STATE, KONAMI_FIRQ_STATE
};

// Cycles left in the running slice (the record's icount).
extern int konami_icount;

// Whether the execute loop takes its form without the per-instruction run
// test when the op-code bases cover the whole 64 KB space (true, and back
// to true at every module reset). For the tests: false runs every slice in
// the tested form, which must give the same results.
extern bool konami_whole_space_loop;

// Receives the operand of the output-line instruction; a driver installs it
// after the CPU has started. Null: the byte is dropped. Cleared at exit.
extern void (*konami_output_line_callback)(int value);

// The CPU type record's operations.
void konami_cpu_init();
void konami_cpu_reset(void *param);   // param unused
void konami_cpu_exit();
int konami_cpu_execute(int cycles);
int konami_cpu_get_context(void *buffer);
void konami_cpu_set_context(void *buffer);
UINT32 konami_cpu_get_reg(int id);
void konami_cpu_set_reg(int id, UINT32 value);
void konami_cpu_set_irq_line(int line, int state);   // line 127 is the NMI
void konami_cpu_set_irq_ack_callback(int (*callback)(int line));
const char *konami_cpu_info(void *context, int which);
int konami_cpu_dasm(char *buffer, UINT32 pc);

// The base cycle count of a main opcode (the execute loop's charge).
UINT8 konami_base_cycles(UINT8 opcode);
