// A flat 16 MB test bus for the 68000 core: RAM in host-order 16-bit words
// (as the memory system keeps it), installed as the live bus adapter and
// the opcode view, with a log of the accesses made through it.
#pragma once

#include "cpu/m68000/m68k.h"

#include <string>
#include <vector>

struct M68kTestAccess {
    char kind;        // 'r' or 'w'
    int size;         // 1 or 2 (a long is two word accesses)
    UINT32 address;
    UINT32 value;
};

constexpr UINT32 M68K_TESTBUS_SIZE = 0x1000000;

// Installs the bus (live adapter and opcode view); RAM keeps its contents.
void m68k_testbus_install();
// Zeroes every byte written since the last clear (or all RAM at first use).
void m68k_testbus_clear();
void m68k_testbus_poke8(UINT32 address, UINT8 value);
void m68k_testbus_poke16(UINT32 address, UINT16 value);
void m68k_testbus_poke32(UINT32 address, UINT32 value);
UINT8 m68k_testbus_peek8(UINT32 address);
UINT16 m68k_testbus_peek16(UINT32 address);
UINT32 m68k_testbus_peek32(UINT32 address);

// Access log, off unless enabled.
void m68k_testbus_log(bool on);
const std::vector<M68kTestAccess> &m68k_testbus_accesses();
// Calls of the change_pc slot.
int m68k_testbus_change_pc_calls();

// Executes one instruction at PC as the execute loop does (prefetch
// refilled first) and returns the cycles it cost.
int m68k_testbus_step();

// Sets up a 68000 of the given model on the test bus: core tables built,
// register file zeroed, default callbacks, model selected.
void m68k_testbus_setup_cpu(int model);

// As m68k_testbus_setup_cpu, then the usual test state: supervisor mode with
// mask 7 on the interrupt stack at 0x2000, USP 0x3000, MSP 0x4000, VBR 0,
// every vector n pointing at 0x10000 + 0x100 * n, PC 0x1000.
void m68k_testbus_setup_standard(int model);
