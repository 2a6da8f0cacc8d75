// The 68000 row of the CPU type table and the functions behind its slots.
#pragma once

#include "cpuintrf.h"
#include "zytypes.h"

extern const CpuTypeRecord m68000_cpu_type;

void m68000_cpu_init();
void m68000_cpu_reset(void *param);
void m68000_cpu_exit();
int m68000_cpu_execute(int cycles);
int m68000_cpu_get_context(void *buffer);
void m68000_cpu_set_context(void *buffer);
int m68000_cpu_idle_slice(int cpu, void *context, int live, int cycles);
UINT32 m68000_cpu_get_reg(int id);
void m68000_cpu_set_reg(int id, UINT32 value);
void m68000_cpu_set_irq_line(int line, int state);
void m68000_cpu_set_irq_ack_callback(irq_ack_callback callback);
const char *m68000_cpu_info(void *context, int which);
int m68000_cpu_dasm(char *buffer, UINT32 pc);

// The 68000's own register ids (the shared ones are REG_PREVIOUSPC ...).
enum {
    M68K_PC = 1, M68K_SP = 2, M68K_ISP = 3, M68K_USP = 4, M68K_SR = 6,
    M68K_PREF_ADDR = 12, M68K_PREF_DATA = 13, M68K_D0 = 14, M68K_A0 = 22,
};

// The save-state services the core registers its items with: the
// save-state module's own functions; a test may put a recorder in their
// place. A null slot registers nothing.
struct M68kStateSaveOps {
    void (*add_u16)(const char *module, int instance, const char *name, UINT16 *data, unsigned count);
    void (*add_u32)(const char *module, int instance, const char *name, UINT32 *data, unsigned count);
    void (*add_int)(const char *module, int instance, const char *name, int *data);
    void (*add_save_hook)(void (*hook)());
    void (*add_load_hook)(void (*hook)());
    // Refuses the load in progress (a restored value out of its range).
    void (*refuse)(const char *format, ...);
};

extern M68kStateSaveOps m68k_state_save_ops;

void m68k_register_save_state(const char *module);
void m68k_pack_state_for_save();
void m68k_unpack_state_after_load();
