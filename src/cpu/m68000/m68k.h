// 68000 core: register file, models, flags, execution, exceptions, bus
// adapter and the opcode handler table. One register file is live: the
// registers of whichever 68000 runs. A CPU's context buffer is itself the
// live register file while that CPU runs, so a switch moves a pointer.
#pragma once

#include "zytypes.h"

#include <cstddef>

// ---------------------------------------------------------------------------
// Register file
// ---------------------------------------------------------------------------

using m68k_handler = void (*)();
// The body of an opcode handler: the instruction on the hot state of the
// execute loop (m68kops.h).
struct M68kHot;
using m68k_body = void (*)(M68kHot &);
using m68k_int_ack_fn = int (*)(int level);
using m68k_arg_fn = void (*)(UINT32 arg);
using m68k_void_fn = void (*)();

enum : UINT32 {
    M68K_MODEL_68000 = 1,
    M68K_MODEL_68010 = 2,
    M68K_MODEL_68EC020 = 4,
    M68K_MODEL_68020 = 8,
};

enum : UINT32 {
    M68K_STOP_STOPPED = 1,
    M68K_STOP_HALTED = 2,
};

struct M68kRegisterFile {
    UINT32 cpu_model;
    UINT32 dar[16];          // D0-D7 then A0-A7; A7 is the active stack pointer
    UINT32 ppc;
    UINT32 pc;
    UINT32 stack_bank[7];    // USP slot 0, ISP slot 4, MSP slot 6
    UINT32 vbr;
    UINT32 sfc, dfc;
    UINT32 cacr, caar;
    UINT32 ir;
    UINT32 flag_T1, flag_T0, flag_S, flag_M;
    UINT32 flag_X;           // bit 8
    UINT32 flag_N;           // bit 7
    UINT32 flag_not_Z;       // 0 when Z is set
    UINT32 flag_V;           // bit 7
    UINT32 flag_C;           // bit 8
    UINT32 int_mask;         // mask << 8
    UINT32 int_level;        // pending level << 8
    UINT32 int_cycles;
    UINT32 stop_bits;
    UINT32 pref_addr;
    UINT32 pref_data;
    UINT32 address_mask;
    UINT32 sr_mask;
    INT32 adj_short_branch_fallthrough;
    INT32 adj_word_branch_fallthrough;
    INT32 adj_dbcc_branch;
    INT32 adj_dbcc_exhausted;
    INT32 adj_scc_true;      // extra cost of a true Scc on a data register
    INT32 movem_word_cycle_shift;
    INT32 movem_long_cycle_shift;
    INT32 shift_count_cycle_shift;
    INT32 reset_instruction_cycles;
    const UINT8 *cycle_table;
    const UINT8 *exception_cycle_table;
    m68k_int_ack_fn int_ack_callback;
    m68k_arg_fn spare_callback_1;
    m68k_void_fn reset_instruction_callback;
    m68k_arg_fn spare_callback_2;
    m68k_arg_fn spare_callback_3;
    m68k_void_fn spare_callback_4;
};

// The live register file: the core's own, or the buffer m68k_use_registers
// set.
extern M68kRegisterFile *m68k_live_regs;
inline M68kRegisterFile &m68k_regs() { return *m68k_live_regs; }
extern INT32 m68k_remaining_cycles;     // cycles left in the running slice
extern INT32 m68k_slice_budget;         // budget of the running slice

// Registers by number (m68k_get_register / m68k_set_register).
enum M68kCoreRegister {
    M68K_REG_D0 = 0, M68K_REG_A0 = 8,
    M68K_REG_PC = 16, M68K_REG_SR, M68K_REG_SP, M68K_REG_USP, M68K_REG_ISP,
    M68K_REG_MSP, M68K_REG_SFC, M68K_REG_DFC, M68K_REG_VBR, M68K_REG_CACR,
    M68K_REG_CAAR, M68K_REG_PREF_ADDR, M68K_REG_PREF_DATA, M68K_REG_PPC,
    M68K_REG_IR, M68K_REG_CPU_MODEL,
};

// ---------------------------------------------------------------------------
// State, models and flags
// ---------------------------------------------------------------------------

void m68k_select_model(int model);   // 1 68000, 2 68010, 3 68EC020, 4 68020
UINT32 m68k_get_sr();
UINT32 m68k_get_sr_of(const M68kRegisterFile *r);
void m68k_set_sr(UINT32 value);      // stack swap, then pending-interrupt service
void m68k_set_sr_no_service(UINT32 value);   // the same without the service
void m68k_set_ccr(UINT32 value);
bool m68k_condition_true(int cc);
void m68k_set_supervisor(UINT32 s, UINT32 m);   // S 0/4, M 0/2: swaps A7
UINT32 m68k_get_register(const M68kRegisterFile *r, int n);  // null: live
void m68k_set_register(int n, UINT32 value);
size_t m68k_register_file_size();
// Copies the live register file into buffer (nothing when it is the live
// one) and the buffer into the live file.
size_t m68k_copy_registers_out(void *buffer);
void m68k_copy_registers_in(const void *buffer);
// Makes buffer (a register file, aligned for it) the live register file,
// without a copy: a switch between CPUs moves this pointer. The buffer stays
// in use until another is set or m68k_release_registers; its owner keeps it
// alive that long.
void m68k_use_registers(void *buffer);
// Copies the live register file into the core's own and makes that live
// (before a buffer in use is freed).
void m68k_release_registers();

void m68k_set_interrupt_ack_callback(m68k_int_ack_fn fn);
void m68k_set_spare_callback_1(m68k_arg_fn fn);
void m68k_set_reset_callback(m68k_void_fn fn);
void m68k_set_spare_callback_2(m68k_arg_fn fn);
void m68k_set_spare_callback_3(m68k_arg_fn fn);
void m68k_set_spare_callback_4(m68k_void_fn fn);
int m68k_autovector_ack(int level);
void m68k_ignore_reset_instruction();

// ---------------------------------------------------------------------------
// Execution, exceptions, interrupts
// ---------------------------------------------------------------------------

int m68k_run_cycles(int budget);
void m68k_set_interrupt_level(int level);
void m68k_service_pending_interrupt();
void m68k_accept_interrupt(int level, int new_mask);
void m68k_reset_core();
void m68k_raise_exception(int vector, UINT32 stacked_pc, int format);
void m68k_raise_illegal_instruction();
void m68k_raise_privilege_violation();
void m68k_raise_line_a();
void m68k_raise_line_f();
void m68k_raise_format_error();   // vector 14, in place of the instruction (RTE)
void m68k_raise_trap(int vector);
int m68k_slice_cycles_used();
int m68k_slice_cycles_left();
void m68k_extend_slice(int count);
void m68k_cut_slice();
void m68k_enter_halt();

// Two switches of the execute loop's fast paths, for tests that run one
// program each way and compare. Window shut: the loop never opens its
// fetch window, so every opcode and extension word takes the whole
// prefetch rule; the opcode view follows the memory system as it does with
// the window open. Table dispatch: every opcode runs through
// m68k_jump_table, none through the loop's inline cases. Both are off
// after a module reset.
void m68k_set_window_shut(bool shut);
void m68k_set_table_dispatch(bool all);

// Exception-cycle tables by model: 0 68000, 1 68010, 2 68EC020/68020.
extern const UINT8 (&m68k_exception_cycle_tables)[3][256];

// ---------------------------------------------------------------------------
// Bus adapter and opcode view
// ---------------------------------------------------------------------------

struct M68kBusAdapter {
    UINT32 opcode_address_xor;
    UINT8 (*read_byte)(UINT32 address);
    UINT16 (*read_word)(UINT32 address);
    UINT32 (*read_long)(UINT32 address);
    void (*write_byte)(UINT32 address, UINT8 value);
    void (*write_word)(UINT32 address, UINT16 value);
    void (*write_long)(UINT32 address, UINT32 value);
    void (*change_pc)(UINT32 address);
    UINT32 reserved[5];
};

extern M68kBusAdapter m68k_live_adapter;

// The host memory behind the opcode view: the 16-bit word of CPU address A
// is the host-order word at base + ((A xor opcode_address_xor) and mask),
// valid when that offset lies in [lo, hi - 2]. Outside, a fetch reads 0xFFFF.
// The change_pc slot of the installed adapter keeps it current.
struct M68kOpcodeView {
    const UINT8 *base;
    UINT32 mask;
    UINT32 lo;
    UINT32 hi;
};

extern M68kOpcodeView m68k_opview;

// The bus operations, the prefetch and the fetches are inline in m68kops.h.
UINT32 m68k_index_ea(UINT32 base);
void m68k_jump(UINT32 address);

extern const UINT8 m68k_index_extra_cycles[64];

// ---------------------------------------------------------------------------
// Opcode handler table
// ---------------------------------------------------------------------------

struct M68kOpcodeEntry {
    m68k_handler handler;
    UINT32 mask;
    UINT32 match;
    UINT8 cycles[3];     // 68000, 68010, 68020
    UINT8 pad;
    m68k_body body;      // handler's body, run inline by the execute loop
    bool has_body;       // body is set (a test the compiler can make at compile time)
};

// One family's rows, ending with an all-zero row.
struct M68kRowSet {
    const char *name;
    const M68kOpcodeEntry *rows;
};

extern const M68kRowSet m68k_row_sets[];       // ends with a null name
extern const M68kOpcodeEntry *m68k_opcode_table;   // all rows, group order
extern int m68k_opcode_table_rows;
// The jump table and the cycle tables share one large page (m68ktable.cpp).
extern m68k_handler (&m68k_jump_table)[0x10000];
extern UINT8 (&m68k_cycle_tables)[3][0x10000];
// The execute loop's case address of every opcode (m68kloop.cpp).
extern void *m68k_loop_targets[0x10000];
extern bool m68k_tables_built;

void m68k_build_jump_table();
// The same from other row sets (the table's tests build small ones).
void m68k_build_jump_table_from(const M68kRowSet *sets);
void m68k_core_init();
// Brings the execute loop's opcode cases in step with the jump table and the
// cycle tables (after they are built or changed by hand).
void m68k_build_loop_cases();
